/*
 * Builds a directory name from the process id and a counter, so concurrent runs and several
 * objects in one run get different names, and deletes the directory on destruction.
 */
#include "TempDir.h"

TempDir::TempDir() {
    WCHAR szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    static int s_nMade = 0;
    m_path = std::wstring(szTemp) + L"platform_tests_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
             std::to_wstring(++s_nMade);
    ::CreateDirectoryW(m_path.c_str(), NULL);
}

TempDir::~TempDir() {
    WIN32_FIND_DATAW found;
    HANDLE hFind = ::FindFirstFileW(Path(L"*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            // Skipping directories also skips the "." and ".." entries.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW(Path(found.cFileName).c_str());
        } while (::FindNextFileW(hFind, &found));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryW(m_path.c_str());
}
