// CUtcOffset: the positional reader, totals, equality and the normalised difference.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AddinCopy.h"
#include "TempFolder.h"
#include "support/TextLog.h"
#include "zonedata/UtcOffset.h"

namespace {

// The log lies in the BinFolder directory and is named after the application, so its name depends
// on the application object of the test executable.
std::wstring LogPath() { return BinFolder() + L"\\" + AfxGetAppName() + L".log"; }

bool LogExists() { return ::GetFileAttributesW(LogPath().c_str()) != INVALID_FILE_ATTRIBUTES; }

struct ParseCase {
    const wchar_t* text;
    int sign, days, hours, minutes, seconds;
    bool logged;  // a field had nothing to convert
};

// The log is deleted before and after each case, so its presence tells only whether this case's
// parse wrote to it.
class ParseOffset : public ::testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override { ::DeleteFileW(LogPath().c_str()); }
    void TearDown() override { ::DeleteFileW(LogPath().c_str()); }
};

}  // namespace

TEST_P(ParseOffset, ReadsByCharacterPosition) {
    const ParseCase& c = GetParam();
    CUtcOffset offset{CString(c.text)};
    EXPECT_EQ(offset.m_nSign, c.sign);
    EXPECT_EQ(offset.m_nDays, c.days);
    EXPECT_EQ(offset.m_nHours, c.hours);
    EXPECT_EQ(offset.m_nMinutes, c.minutes);
    EXPECT_EQ(offset.m_nSeconds, c.seconds);
    // The hours alone mark an offset as undefined, whatever the other members hold.
    EXPECT_EQ(offset.IsUndefined(), c.hours == UNDEFINED_OFFSET_HOURS);
    EXPECT_EQ(LogExists(), c.logged);
}

// Character 0 is the sign, 1 and 2 the hours, 4 and 5 the minutes, 7 and 8 the seconds. A missing
// digit therefore shifts the fields: in "+1:30" the hours field is "1:", read as 1, while the 3
// falls on a separator's place and the minutes field is "0". Likewise " 999" has only "99" in its
// hours field and is not undefined.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOffset,
    ::testing::Values(
        ParseCase{L"+05:30", 1, 0, 5, 30, 0, false}, ParseCase{L"-03:30", -1, 0, 3, 30, 0, false},
        ParseCase{L"+05:45:30", 1, 0, 5, 45, 30, false}, ParseCase{L"-10:00", -1, 0, 10, 0, 0, false},
        ParseCase{L"+14:00", 1, 0, 14, 0, 0, false},
        // The undefined value, and the same digits that are not exactly "999".
        ParseCase{L"999", 1, 0, 999, 0, 0, false}, ParseCase{L" 999", 1, 0, 99, 0, 0, false},
        ParseCase{L"9999", 1, 0, 99, 0, 0, false}, ParseCase{L"-999", -1, 0, 99, 0, 0, false},
        // Empty: a zero offset, nothing read.
        ParseCase{L"", 1, 0, 0, 0, 0, false},
        // Short texts take only the characters that exist.
        ParseCase{L"+10", 1, 0, 10, 0, 0, false}, ParseCase{L"+1:30", 1, 0, 1, 0, 0, false},
        ParseCase{L"+05:3", 1, 0, 5, 3, 0, false}, ParseCase{L"+05:30:4", 1, 0, 5, 30, 4, false},
        ParseCase{L"+05:30:", 1, 0, 5, 30, 0, false},
        // Character 0 is always the sign.
        ParseCase{L"5:30", 1, 0, 0, 0, 0, false}, ParseCase{L"05:30", 1, 0, 5, 0, 0, false},
        ParseCase{L"x05:30", 1, 0, 5, 30, 0, false},
        // The separators are never looked at; nothing after character 8 is read.
        ParseCase{L"+05x30y15", 1, 0, 5, 30, 15, false}, ParseCase{L"+05:30:15:99", 1, 0, 5, 30, 15, false},
        ParseCase{L"+05:75", 1, 0, 5, 75, 0, false},
        // Each field as atoi reads it.
        ParseCase{L"+ 5: 7", 1, 0, 5, 7, 0, false}, ParseCase{L"+5::3", 1, 0, 5, 3, 0, false},
        ParseCase{L"+-5:-3", 1, 0, -5, -3, 0, false}, ParseCase{L"+ab:cd", 1, 0, 0, 0, 0, false},
        ParseCase{L"-00:00", -1, 0, 0, 0, 0, false},
        // A sign alone has an empty hours field, whose conversion fails and is logged.
        ParseCase{L"+", 1, 0, 0, 0, 0, true}, ParseCase{L"-", -1, 0, 0, 0, 0, true}));

// An empty text and the default constructor agree on zero with a positive sign. Code that needs
// "no offset known" must ask for "999" explicitly.
TEST(UtcOffset, DefaultIsAZeroOffsetNotTheUndefinedOne) {
    CUtcOffset zero;
    EXPECT_EQ(zero.m_nSign, 1);
    EXPECT_EQ(zero.GetTotalSeconds(), 0);
    EXPECT_NE(zero.GetHours(), UNDEFINED_OFFSET_HOURS);
    EXPECT_FALSE(zero.IsUndefined());
    EXPECT_TRUE(zero == CUtcOffset(CString(L"")));
    EXPECT_FALSE(zero == CUtcOffset(CString(L"999")));
}

struct TotalsCase {
    const wchar_t* text;
    int minutes;
    int seconds;
};

class Totals : public ::testing::TestWithParam<TotalsCase> {};

// Minutes are cut towards zero, not rounded down: "-05:45:30" is -20730 seconds and gives -345
// minutes, not -346. The undefined value is not special here and counts as 999 hours.
TEST_P(Totals, DropTheSecondsFromTheMinutes) {
    CUtcOffset offset{CString(GetParam().text)};
    EXPECT_EQ(offset.GetTotalMinutes(), GetParam().minutes);
    EXPECT_EQ(offset.GetTotalSeconds(), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Table, Totals,
                         ::testing::Values(TotalsCase{L"+05:30", 330, 19800}, TotalsCase{L"-03:30", -210, -12600},
                                           TotalsCase{L"+05:45:30", 345, 345 * 60 + 30},
                                           TotalsCase{L"-05:45:30", -345, -(345 * 60 + 30)},
                                           TotalsCase{L"+05:75", 375, 375 * 60},
                                           TotalsCase{L"999", 999 * 60, 3596400}));

// Equality looks at members, not at the moment they describe, so "-00:00" differs from "+00:00"
// although both total zero.
TEST(UtcOffset, EqualityComparesAllFiveMembers) {
    EXPECT_TRUE(CUtcOffset(CString(L"+05:30")) == CUtcOffset(CString(L"+05:30:00")));
    EXPECT_FALSE(CUtcOffset(CString(L"+00:00")) == CUtcOffset(CString(L"-00:00")));
    EXPECT_TRUE(CUtcOffset(CString(L"999")) == CUtcOffset(CString(L"999")));
    EXPECT_FALSE(CUtcOffset(CString(L"+05:30")) == CUtcOffset(CString(L"+05:30:01")));
    // Same total, different members.
    EXPECT_FALSE(CUtcOffset(CString(L"+01:60")) == CUtcOffset(CString(L"+02:00")));
    CUtcOffset a{CString(L"+05:30")}, b = a;
    // Set by hand, since parsing a text leaves the days at 0.
    b.m_nDays = 1;
    EXPECT_FALSE(a == b);
}

TEST(UtcOffset, CopiesTakeAllFiveMembers) {
    CUtcOffset source{CString(L"-05:45:30")};
    // A non-zero day count is needed here; with the parsed 0, a copy that forgot this member would
    // pass unnoticed.
    source.m_nDays = 2;
    CUtcOffset copy(source);
    CUtcOffset assigned;
    assigned = source;
    for (const CUtcOffset* p : {&copy, &assigned}) {
        EXPECT_EQ(p->m_nSign, -1);
        EXPECT_EQ(p->m_nDays, 2);
        EXPECT_EQ(p->m_nHours, 5);
        EXPECT_EQ(p->m_nMinutes, 45);
        EXPECT_EQ(p->m_nSeconds, 30);
    }
}

struct DifferenceCase {
    const wchar_t* first;
    const wchar_t* second;
    int sign, days, hours, minutes, seconds;
    int totalMinutes;
};

class Difference : public ::testing::TestWithParam<DifferenceCase> {};

// The sign carries the direction and the other members stay non-negative. A difference of zero has
// sign 1, even for "-00:00" minus "+00:00".
TEST_P(Difference, IsNormalised) {
    const DifferenceCase& c = GetParam();
    CUtcOffset d = CUtcOffset(CString(c.first)) - CUtcOffset(CString(c.second));
    EXPECT_EQ(d.m_nSign, c.sign);
    EXPECT_EQ(d.m_nDays, c.days);
    EXPECT_EQ(d.m_nHours, c.hours);
    EXPECT_EQ(d.m_nMinutes, c.minutes);
    EXPECT_EQ(d.m_nSeconds, c.seconds);
    EXPECT_EQ(d.GetTotalMinutes(), c.totalMinutes);
}

// From +14:00 to -12:00 is 26 hours, held as 1 day and 2 hours, 1560 minutes in all. "+05:45:30"
// less 45 seconds is 20685 seconds, held as 5:44:45, and its total of 344 minutes drops the
// seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, Difference,
    ::testing::Values(DifferenceCase{L"+05:30", L"-03:00", 1, 0, 8, 30, 0, 510},
                      DifferenceCase{L"-03:00", L"+05:30", -1, 0, 8, 30, 0, -510},
                      DifferenceCase{L"+05:30", L"+05:30", 1, 0, 0, 0, 0, 0},
                      DifferenceCase{L"-00:00", L"+00:00", 1, 0, 0, 0, 0, 0},
                      // Across a day.
                      DifferenceCase{L"+14:00", L"-12:00", 1, 1, 2, 0, 0, 1560},
                      DifferenceCase{L"-12:00", L"+14:00", -1, 1, 2, 0, 0, -1560},
                      DifferenceCase{L"+12:00", L"-12:00", 1, 1, 0, 0, 0, 1440},
                      DifferenceCase{L"+11:59:59", L"-12:00", 1, 0, 23, 59, 59, 1439},
                      // Minutes above 59 and seconds are carried.
                      DifferenceCase{L"+01:90", L"+00:00", 1, 0, 2, 30, 0, 150},
                      DifferenceCase{L"+05:45:30", L"+00:00:45", 1, 0, 5, 44, 45, 344},
                      DifferenceCase{L"+00:00", L"+05:45:30", -1, 0, 5, 45, 30, -345}));

TEST(UtcOffset, RandomTextsGiveWellFormedValues) {
    ::DeleteFileW(LogPath().c_str());
    std::mt19937 random(4242);
    const wchar_t alphabet[] = L"+-0123456789: 9\u00e9\u4e2d\tx";
    const int nAlphabet = static_cast<int>(wcslen(alphabet));
    CMemoryState before, after, difference;
    before.Checkpoint();
    CUtcOffset previous;
    for (int i = 0; i < 5000; i++) {
        std::wstring text;
        for (int n = random() % 13; n > 0; n--) text += alphabet[random() % nAlphabet];
        CUtcOffset offset{CString(text.c_str())};
        ASSERT_TRUE(offset.m_nSign == 1 || offset.m_nSign == -1) << i;
        ASSERT_EQ(offset.m_nDays, 0);
        if (text == L"999") {
            ASSERT_EQ(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
        } else {
            ASSERT_LE(abs(offset.m_nHours), 99) << i;
            ASSERT_LE(abs(offset.m_nMinutes), 99) << i;
            ASSERT_LE(abs(offset.m_nSeconds), 99) << i;
        }
        CUtcOffset d = offset - previous;
        ASSERT_EQ(d.m_nSign * (((d.m_nDays * 24 + d.m_nHours) * 60 + d.m_nMinutes) * 60 + d.m_nSeconds),
                  offset.GetTotalSeconds() - previous.GetTotalSeconds());
        ASSERT_TRUE(d.m_nHours >= 0 && d.m_nHours < 24 && d.m_nMinutes >= 0 && d.m_nMinutes < 60 &&
                    d.m_nSeconds >= 0 && d.m_nSeconds < 60);
        previous = offset;
    }
    after.Checkpoint();
    EXPECT_FALSE(difference.Difference(before, after));
    EXPECT_TRUE(LogExists());
    EXPECT_TRUE(NoHandleOpenOn(LogPath()));
    ::DeleteFileW(LogPath().c_str());
}
