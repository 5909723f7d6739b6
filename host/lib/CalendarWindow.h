// The Calendar's main window: the owner that Pocket Outlook hands to its add-ins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A top-level window titled "Calendar", shown, listing the lines given (the selected
// appointments). Destroy it with DestroyWindow.
HWND CreateCalendarWindow(const std::vector<std::wstring>& lines);
