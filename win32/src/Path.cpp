/*
 * Compares paths in two ways: SamePath by their full spelling, without needing the files to exist,
 * and SameFile by the identity the file system gives to what they open.
 */
#include "win32/Path.h"

#include <windows.h>

namespace win32 {

std::wstring FullPath(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, NULL, NULL);
    if (needed == 0) return path;
    // The first call's size counts the terminating zero but the second call's length does not, so
    // success means length < needed.
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, &full[0], NULL);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignoring case, independent of the user's locale.
    return CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

namespace {

// The volume and the file index of an existing file or folder, following links.
bool IdentityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& identity) {
    // No access rights are requested, since only attributes are read; FILE_FLAG_BACKUP_SEMANTICS
    // is what lets a folder be opened.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOOL known = GetFileInformationByHandle(file, &identity);
    CloseHandle(file);
    return known != FALSE;
}

}  // namespace

bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return IdentityOf(a, first) && IdentityOf(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace win32
