// UTF-8 <-> UTF-16, the two encodings every text of the host and its files uses.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// What cannot be converted (a lone surrogate, a broken sequence) becomes U+FFFD.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(std::string_view text);

}  // namespace win32
