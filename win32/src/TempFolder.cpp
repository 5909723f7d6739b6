/*
 * Makes a temporary folder that lives as long as its object: the constructor creates it and the
 * destructor deletes it with its contents through RemoveTree.
 */
#include "win32/TempFolder.h"

#include <windows.h>

namespace win32 {

TempFolder::TempFolder(const std::wstring& prefix) {
    WCHAR base[MAX_PATH + 1] = L"";
    GetTempPathW(MAX_PATH + 1, base);
    static LONG s_count = 0;
    // The process id separates running processes and the counter separates objects within one,
    // giving names like prefix-1234-1.
    m_path = std::wstring(base) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(InterlockedIncrement(&s_count));
    // Process ids are reused, so a folder left by an earlier process may bear this name.
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), NULL);
}

TempFolder::~TempFolder() { RemoveTree(m_path); }

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace win32
