/*
 * Shows a top-level window that paints a list of strings, one per row. CreateCalendarWindow copies
 * the strings into a heap object and passes it as the creation parameter. CalendarProc keeps that
 * pointer in the window's user data from WM_NCCREATE on, reads it to paint and deletes it in
 * WM_NCDESTROY, so the text lives as long as the window.
 */
#include "CalendarWindow.h"

namespace {

const wchar_t kClassName[] = L"PimhostCalendar";

struct CalendarLines {
    std::vector<std::wstring> lines;
};

LRESULT CALLBACK CalendarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* data = reinterpret_cast<CalendarLines*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // DefWindowProcW must still see this message: its nonzero result lets creation go on,
        // while returning 0 here would end it.
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(hwnd, &paint);
        if (data != nullptr) {
            HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
            TEXTMETRICW metrics;
            ::GetTextMetricsW(dc, &metrics);
            int y = 4;
            for (const std::wstring& line : data->lines) {
                ::TextOutW(dc, 4, y, line.c_str(), static_cast<int>(line.size()));
                // With a text height of 16, the rows start at y = 4, 22, 40 and so on.
                y += metrics.tmHeight + 2;
            }
            ::SelectObject(dc, oldFont);
        }
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        delete data;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateCalendarWindow(const std::vector<std::wstring>& lines) {
    HINSTANCE instance = ::GetModuleHandleW(NULL);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CalendarProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    // A system colour index used as a class brush must have one added to it.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);  // fails harmlessly when an earlier run registered it

    auto* data = new CalendarLines{lines};
    // The size of a Pocket PC screen.
    HWND hwnd = ::CreateWindowExW(0, kClassName, L"Calendar", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 240,
                                  320, NULL, NULL, instance, data);
    if (hwnd == NULL) {
        delete data;
        return NULL;
    }
    ::ShowWindow(hwnd, SW_SHOW);
    ::UpdateWindow(hwnd);
    return hwnd;
}
