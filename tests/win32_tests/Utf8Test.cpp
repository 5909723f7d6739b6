// UTF-8 <-> UTF-16 as every text of the host, its store and its files goes through it.
#include "win32/Utf8.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    std::wstring wide;
    std::string utf8;
};

TEST(Utf8, ConvertsBothWays) {
    const Utf8Case cases[] = {
        {L"", ""},
        {L"Board meeting", "Board meeting"},
        {L"Z\x00FCrich", "Z\xC3\xBCrich"},
        {L"\x6771\x4EAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // outside the basic plane: a surrogate pair
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(win32::ToUtf8(c.wide), c.utf8);
        EXPECT_EQ(win32::FromUtf8(c.utf8), c.wide);
    }
}

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(win32::ToUtf8(std::wstring(L"\xD800" L"a")), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(win32::FromUtf8("\xC3" "a"), std::wstring(L"\xFFFD" L"a"));
}

}  // namespace
