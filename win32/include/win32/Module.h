// Where a loaded module (an executable or a DLL) lies, its exports, and an owner for a
// DLL that this program loads.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The module's file, in full; NULL for the executable of this process. Empty on failure.
std::wstring ModulePath(HMODULE module = NULL);
// The folder of that file without a trailing backslash; "." when it has none.
std::wstring ModuleFolder(HMODULE module = NULL);
// The module that holds this address (code or data of it), without taking a reference.
HMODULE ModuleAt(const void* address);

// The module's export as a function of type F; null when the module or the export is not there.
template <typename F>
F FindExport(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// A DLL loaded by this object and freed with it (or by Free): one LoadLibraryExW, one
// FreeLibrary.
class Library {
public:
    Library() = default;
    // flags as LoadLibraryExW takes them (LOAD_LIBRARY_AS_DATAFILE: its code never runs).
    explicit Library(const std::wstring& path, DWORD flags = 0) { Load(path, flags); }
    ~Library() { Free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Frees the one held and loads path; false with LoadError() set when it cannot.
    bool Load(const std::wstring& path, DWORD flags = 0);
    void Free();

    bool Loaded() const { return m_module != NULL; }
    HMODULE Get() const { return m_module; }
    // The system's code for why the last Load failed; 0 when it did not.
    DWORD LoadError() const { return m_loadError; }
    template <typename F>
    F Find(const char* name) const {
        return FindExport<F>(m_module, name);
    }

private:
    HMODULE m_module = NULL;
    DWORD m_loadError = 0;
};

}  // namespace win32
