// The add-in's library as a Calendar session holds it: loaded at the first call, kept while
// the calls name the same file, since every load of a library that has thread-local data
// takes a TLS slot that its unload never gives back (the process dies when they run out).
#pragma once

#include "win32/Module.h"

#include <pimstore.h>

#include <windows.h>

#include <string>

class AddinModule {
public:
    // The add-in's command, loading path unless it is the one held (another one held is
    // freed first); null with why when it cannot be loaded or has no CePimCommand.
    PFN_CePimCommand Command(const std::wstring& path, std::string& why);
    HMODULE Handle() const { return m_library.Get(); }
    void Free();

private:
    win32::Library m_library;
    std::wstring m_path;  // the one held, as the caller named it
};
