#include "win32/Utf8.h"

#include <windows.h>

namespace win32 {

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = static_cast<int>(text.size());
    // With an explicit size no terminating zero is counted and embedded zeros survive; "é"
    // measures 2 bytes from one unit.
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, NULL, 0, NULL, NULL);
    if (length <= 0) return std::string();
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &result[0], length, NULL, NULL);
    return result;
}

std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) return std::wstring();
    // ASCII, as most texts are, widens byte for byte, without two calls of the system.
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::wstring(text.begin(), text.end());
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, NULL, 0);
    if (length <= 0) return std::wstring();
    std::wstring result(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &result[0], length);
    return result;
}

}  // namespace win32
