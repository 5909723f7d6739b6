// The versions the host tells of: its own, and an add-in's from its version resource.
#pragma once

#include <string>

// "1.1.0"
const char* HostVersion();

struct ModuleVersion {
    std::string name;     // InternalName ("Tarvix"), else the file's name without its extension
    std::string version;  // ProductVersion as dotted numbers ("1.1.0.0"), else empty
};
ModuleVersion AddinVersion(const std::wstring& path);
