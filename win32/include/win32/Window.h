// Small readers of any window.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The window's text (a control's caption, an edit's content); empty for NULL.
std::wstring WindowText(HWND hwnd);
// The name of its window class ("#32770" for a dialog, "Button" ...).
std::wstring ClassName(HWND hwnd);
// The text of a report list view's cell (up to 511 characters); empty for none.
std::wstring ListViewText(HWND list, int row, int column);

}  // namespace win32
