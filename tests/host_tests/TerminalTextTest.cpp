// Text for a terminal: columns taken, cutting with an ellipsis, wrapping at words, and the
// folding that lets a search ignore case and accents.
#include "host/ui/TerminalText.h"

#include "win32/Utf8.h"

#include <gtest/gtest.h>

TEST(TerminalText, CountsColumnsAsATerminalDrawsThem) {
    struct Case {
        const char* text;
        size_t width;
    } cases[] = {{"Lima", 4},
                 {u8"Zürich", 6},
                 {u8"Zu\u0308rich", 6},     // a combining mark takes no column
                 {u8"東京", 4},             // ideographs take two
                 {u8"서울", 4},             // so do Hangul syllables
                 {u8"ｱ", 1},                // half-width katakana one
                 {u8"a\U0001F600b", 4}};  // beyond the basic plane: two
    for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(TerminalText, CutsWithAnEllipsisAndPads) {
    EXPECT_EQ(FitToWidth("Office", 10), "Office");
    EXPECT_EQ(FitToWidth("Office-->Lima", 8), u8"Office-…");
    EXPECT_EQ(FitToWidth(u8"東京都庁", 5), u8"東京…");  // never half a wide character
    EXPECT_EQ(DisplayWidth(FitToWidth(u8"東京都庁", 4)), 3u);
    EXPECT_EQ(PadToWidth(u8"Zürich", 8), u8"Zürich  ");
    EXPECT_EQ(SingleLine("a\tb\r\nc\nd\x01"), "a b / c / d");
}

TEST(TerminalText, WrapsAtWordsToTheWidth) {
    struct Case {
        const char* text;
        size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"Tap target city and push OK button below", 16, {"Tap target city", "and push OK", "button below"}},
        {"short", 16, {"short"}},
        {"first line\nsecond\r\nthird", 40, {"first line", "second", "third"}},
        {"Antananarivo", 5, {"Antan", "anari", "vo"}},  // a word wider than the line breaks
        {u8"東京 東京都庁", 5, {u8"東京", u8"東京", u8"都庁"}},  // by columns, not characters
    };
    for (const Case& c : cases) EXPECT_EQ(WrapToWidth(c.text, c.width), c.lines) << c.text;
}

TEST(TerminalText, FoldsCaseAndAccentsForASearch) {
    struct Case {
        const wchar_t* text;
        const wchar_t* folded;
    } cases[] = {{L"S\u00E3o Paulo", L"sao paulo"}, {L"M\u00DCNCHEN", L"munchen"}, {L"Montr\u00E9al", L"montreal"},
                 {L"Reykjav\u00EDk", L"reykjavik"}, {L"\u00C5land", L"aland"},     {L"Tokyo", L"tokyo"}};
    for (const Case& c : cases) EXPECT_EQ(FoldForSearch(c.text), c.folded) << win32::ToUtf8(c.text);
    EXPECT_EQ(FindFolded(L"S\u00E3o Paulo", L"SAO"), 0u);
    EXPECT_EQ(FindFolded(L"New York", L"york"), 4u);
    EXPECT_EQ(FindFolded(L"Lima", L"x"), std::wstring::npos);
}
