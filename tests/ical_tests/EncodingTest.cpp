#include <gtest/gtest.h>

#include "ical/Encoding.h"

namespace {

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace

TEST(IcalEncoding, ReadsUtf8Utf16AndWindows1252) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;  // UTF-8
        const char* assumed;
    };
    const Case cases[] = {
        {"UTF-8", "SUMMARY:Caf\xC3\xA9\r\n", "SUMMARY:Caf\xC3\xA9\r\n", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBFSUMMARY:x", "\xEF\xBB\xBFSUMMARY:x", ""},
        {"UTF-16, little end first", Utf16(u"SUMMARY:Caf\u00E9 \u6771", false),
         "\xEF\xBB\xBFSUMMARY:Caf\xC3\xA9 \xE6\x9D\xB1", "UTF-16"},
        {"UTF-16, big end first", Utf16(u"SUMMARY:\u00D8", true), "\xEF\xBB\xBFSUMMARY:\xC3\x98", "UTF-16"},
        {"Windows-1252", "SUMMARY:Caf\xE9 \x80 \x93\r\n", "SUMMARY:Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C\r\n",
         "Windows-1252"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string assumed = "unset";
        EXPECT_EQ(c.text, ical::DecodeCalendarText(c.bytes, assumed)) << c.what;
        EXPECT_EQ(c.assumed, assumed) << c.what;
    }
}
