// Where the host finds its companions and how it names files.
#pragma once

#include <string>

// The folder of the running executable (pimhost.exe, or a test), without a trailing backslash.
std::wstring HostFolder();
// An absolute path for a path given on the command line.
std::wstring FullPath(const std::wstring& path);
