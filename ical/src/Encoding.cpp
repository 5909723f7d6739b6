#include "ical/Encoding.h"

#include "win32/Utf8.h"

#include <windows.h>

namespace ical {

namespace {

const UINT kWindows1252 = 1252;

bool IsUtf8(const std::string& bytes) {
    // The Windows call fails on a length of zero, so empty text is accepted here.
    if (bytes.empty()) return true;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                               0) > 0;
}

std::string FromUtf16(const std::string& bytes, bool bigEndian) {
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    // Starts at the byte order mark itself; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
        wide += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return win32::ToUtf8(wide);
}

std::string FromCodePage(const std::string& bytes, UINT codePage) {
    const int size = static_cast<int>(bytes.size());
    const int count = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    // Empty input or a failed conversion gives an empty string.
    if (count <= 0) return std::string();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, &wide[0], count);
    return win32::ToUtf8(wide);
}

}  // namespace

std::string DecodeCalendarText(std::string bytes, std::string& assumed) {
    assumed.clear();
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        assumed = "UTF-16";
        return FromUtf16(bytes, bytes[0] == '\xFE');
    }
    if (IsUtf8(bytes)) return bytes;  // moved, not copied
    assumed = "Windows-1252";
    return FromCodePage(bytes, kWindows1252);
}

}  // namespace ical
