#include "win32/Window.h"

#include <commctrl.h>

namespace win32 {

std::wstring WindowText(HWND hwnd) {
    if (hwnd == NULL) return std::wstring();
    int length = ::GetWindowTextLengthW(hwnd);
    // The extra character holds the terminating zero, which the resize then removes.
    std::wstring text(length + 1, L'\0');
    int copied = ::GetWindowTextW(hwnd, &text[0], length + 1);
    text.resize(copied > 0 ? copied : 0);
    return text;
}

std::wstring ClassName(HWND hwnd) {
    WCHAR name[64] = L"";
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring ListViewText(HWND list, int row, int column) {
    WCHAR text[512] = L"";
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

}  // namespace win32
