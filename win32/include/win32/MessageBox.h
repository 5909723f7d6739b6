// Message boxes read through their controls, as the system builds them: the caption, the
// text, the icon, the buttons and which of them is the default.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

struct MessageBoxInfo {
    std::string owner;  // "calendar" (the main window), "dialog", "none" or "other"
    std::wstring caption;
    std::wstring text;
    std::string icon;     // "error", "warning", "question", "information", "none" or "other"
    std::string buttons;  // "ok", "okcancel", "yesno", "yesnocancel", ...
    std::vector<int> buttonIds;  // in the box's order
    int defaultId = IDOK;
};

// Any dialog-class window (message boxes included).
bool IsDialogClassWindow(HWND hwnd);
// A message box, as opposed to a dialog built from a template.
bool IsMessageBoxWindow(HWND hwnd);
// The box as it shows; its owner is named "calendar" when it is mainWindow.
MessageBoxInfo ReadMessageBox(HWND box, HWND mainWindow);
// "ok", "yes", … for a button id; "none" for 0.
std::string AnswerName(int id);

}  // namespace win32
