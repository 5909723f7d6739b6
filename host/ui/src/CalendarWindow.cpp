/*
 * Registers a window class, creates the window and paints its lines one below the other. The
 * constructor passes the object's own pointer to window creation, and the window procedure stores
 * it in the window at WM_NCCREATE, so that later messages find the lines. Since WM_CLOSE is
 * swallowed, the window stays until the destructor destroys it.
 */
#include "host/ui/CalendarWindow.h"

#include "win32/Guard.h"

namespace {

const wchar_t kClassName[] = L"PimhostCalendar";

}  // namespace

CalendarWindow::CalendarWindow(std::vector<std::wstring> lines) : m_lines(std::move(lines)) {
    HINSTANCE instance = ::GetModuleHandleW(NULL);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);  // fails harmlessly when an earlier run registered it
    // The size of a Pocket PC screen.
    m_hwnd = ::CreateWindowExW(0, kClassName, L"Calendar", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 240, 320,
                               NULL, NULL, instance, this);
    if (m_hwnd == NULL) return;
    ::ShowWindow(m_hwnd, SW_SHOW);
    ::UpdateWindow(m_hwnd);
}

CalendarWindow::~CalendarWindow() {
    // Runs while m_lines still exists, so a message sent during the destruction finds a whole
    // object.
    if (m_hwnd != NULL) ::DestroyWindow(m_hwnd);
}

LRESULT CALLBACK CalendarWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CalendarWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE find no stored pointer, hence the null check.
    if (message == WM_PAINT && self != nullptr) {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(hwnd, &paint);
        HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        win32::Guarded("the Calendar window", [&] {
            TEXTMETRICW metrics;
            ::GetTextMetricsW(dc, &metrics);
            // With a font 13 pixels high, the lines start at y = 4, 19 and 34.
            int y = 4;
            for (const std::wstring& line : self->m_lines) {
                ::TextOutW(dc, 4, y, line.c_str(), static_cast<int>(line.size()));
                y += metrics.tmHeight + 2;
            }
        });
        ::SelectObject(dc, oldFont);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    // The add-in holds this window as its owner until its command returns.
    if (message == WM_CLOSE) return 0;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
