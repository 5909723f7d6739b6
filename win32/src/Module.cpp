#include "win32/Module.h"

namespace win32 {

std::wstring ModulePath(HMODULE module) {
    std::wstring path;
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        path.assign(size, L'\0');
        DWORD length = GetModuleFileNameW(module, &path[0], size);
        if (length == 0) break;
        // A cut-off path reports the full buffer size, so only a smaller length proves it
        // complete; otherwise the buffer doubles, 260 to 520 and on.
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return std::wstring();
}

std::wstring ModuleFolder(HMODULE module) {
    std::wstring path = ModulePath(module);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

HMODULE ModuleAt(const void* address) {
    HMODULE module = NULL;
    // The reference count stays unchanged, so the caller must not free the handle.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return NULL;
    return module;
}

bool Library::Load(const std::wstring& path, DWORD flags) {
    Free();
    m_module = ::LoadLibraryExW(path.c_str(), NULL, flags);
    m_loadError = m_module == NULL ? ::GetLastError() : 0;
    return m_module != NULL;
}

void Library::Free() {
    if (m_module != NULL) ::FreeLibrary(m_module);
    m_module = NULL;
}

}  // namespace win32
