// build/bin/Tarvix.dll as a file: loaded as data only (nothing of it runs).
#pragma once

#include "win32/Module.h"

#include <windows.h>

#include <string>
#include <vector>

class AddinFile {
public:
    AddinFile();

    const std::string& Path() const { return m_path; }
    bool Loaded() const { return m_module.Loaded(); }
    HMODULE Module() const { return m_module.Get(); }
    // The names of the resources of a type, "#" and the number for numbered ones.
    std::vector<std::wstring> ResourceIds(LPCWSTR type) const;

private:
    std::wstring m_widePath;
    std::string m_path;
    win32::Library m_module;
};
