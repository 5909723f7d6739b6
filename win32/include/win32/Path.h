// Paths as the user gave them, made absolute and compared as the file system does.
#pragma once

#include <string>

namespace win32 {

// The absolute form of a path (relative to the current folder); the path itself when
// the system cannot make one.
std::wstring FullPath(const std::wstring& path);
// Both name the same file: their full paths are equal, ignoring case.
bool SamePath(const std::wstring& a, const std::wstring& b);
// Both lead to one existing file, however named (a link, another drive's name for the
// folder, a \\?\ path): the same volume and file index.
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace win32
