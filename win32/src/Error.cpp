/*
 * Turns a Win32 error code into the system's own message text, trimmed so that it can stand inside
 * a sentence, with the bare number as fallback.
 */
#include "win32/Error.h"

namespace win32 {

std::wstring SystemMessage(DWORD error) {
    wchar_t* buffer = NULL;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, NULL);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    // FormatMessageW allocated this buffer itself, so it is released with LocalFree once the text
    // is copied.
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    return text.empty() ? L"system error " + std::to_wstring(error) : text;
}

}  // namespace win32
