// Where a loaded module (an executable or a DLL) lies.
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

}  // namespace win32
