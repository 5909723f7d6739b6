// The start-up baseline: a bare Win32 program that does what any windowed program must,
// registers nothing, reads nothing, shows one window and ends.
#include <windows.h>

int main() {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Bare", WS_POPUP | WS_CAPTION, 0, 0, 240, 320, NULL, NULL, NULL, NULL);
    ::ShowWindow(window, SW_SHOW);
    ::UpdateWindow(window);
    ::DestroyWindow(window);
    return 0;
}
