// The Calendar's main window: the owner that Pocket Outlook hands to its add-ins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A shown top-level window titled "Calendar" that lists the lines given (the selected
// appointments); destroyed with this object.
class CalendarWindow {
public:
    explicit CalendarWindow(std::vector<std::wstring> lines);
    ~CalendarWindow();
    CalendarWindow(const CalendarWindow&) = delete;
    CalendarWindow& operator=(const CalendarWindow&) = delete;

    HWND Handle() const { return m_hwnd; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<std::wstring> m_lines;
    HWND m_hwnd = NULL;
};
