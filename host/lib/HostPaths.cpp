/*
 * Finds the running executable's folder and makes paths absolute through Win32 calls.
 */
#include "HostPaths.h"

#include <windows.h>

std::wstring HostFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = ::GetModuleFileNameW(NULL, &path[0], static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means a cut-off path, so the buffer doubles: 260, 520,
        // 1040.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring FullPath(const std::wstring& path) {
    // This count includes the terminating null; the later length does not.
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, NULL, NULL);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), needed, &full[0], NULL);
    full.resize(length < needed ? length : 0);
    return full.empty() ? path : full;
}
