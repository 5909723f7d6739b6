// The system's own words for an error code, to go inside a message for the user.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// Without the trailing period and line break; "system error N" when the system has none.
std::wstring SystemMessage(DWORD error);

}  // namespace win32
