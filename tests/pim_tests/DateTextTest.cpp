#include "pim/store/AppointmentStore.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// One second as a fraction of a day, the unit of a DATE. The tolerances below are parts of it,
// since sums of such fractions are rarely exact in binary.
const double kSecond = 1.0 / 86400;

struct ValidDate {
    const wchar_t* text;
    double value;
    const wchar_t* formatted;
};

TEST(DateText, ValidTextsReadAndFormatBack) {
    const ValidDate cases[] = {
        {L"1899-12-30 00:00", 0.0, L"1899-12-30 00:00:00"},
        {L"1899-12-31 06:00", 1.25, L"1899-12-31 06:00:00"},
        // Before the epoch the day counts down, the time of day still up.
        {L"1899-12-29 06:00", -1.25, L"1899-12-29 06:00:00"},
        {L"1899-12-28 18:00:00", -2.75, L"1899-12-28 18:00:00"},
        {L"2000-01-01 00:00:00", 36526.0, L"2000-01-01 00:00:00"},
        {L"2024-02-29 23:59:59", 45351.0 + 86399 * kSecond, L"2024-02-29 23:59:59"},
        {L"2000-02-29 12:00", 36585.5, L"2000-02-29 12:00:00"},
        {L"0100-01-01 00:00", -657434.0, L"0100-01-01 00:00:00"},
        {L"9999-12-31 23:59:59", 2958465.0 + 86399 * kSecond, L"9999-12-31 23:59:59"},
    };
    for (const ValidDate& c : cases) {
        DATE value = -1e9;
        EXPECT_TRUE(pim::ParseDateText(c.text, value)) << c.text;
        EXPECT_NEAR(value, c.value, kSecond / 100) << c.text;
        DATE fromUtf8 = -1e9;  // as the store's file holds it
        EXPECT_TRUE(pim::ParseDateText(win32::ToUtf8(c.text), fromUtf8)) << c.text;
        EXPECT_EQ(fromUtf8, value) << c.text;
        EXPECT_EQ(pim::FormatDateText(c.value), c.formatted) << c.text;
    }
}

TEST(DateText, MalformedAndImpossibleTextsAreRefused) {
    const wchar_t* const cases[] = {
        L"",
        L"2024-02-30 10:00",     // no such day
        L"2023-02-29 10:00",     // not a leap year
        L"1900-02-29 10:00",     // century, not a leap year
        L"2024-04-31 10:00",
        L"2024-13-01 10:00",
        L"2024-00-10 10:00",
        L"2024-01-00 10:00",
        L"2024-01-32 10:00",
        L"2024-01-01 24:00",
        L"2024-01-01 23:60",
        L"2024-01-01 23:59:60",
        L"0099-12-31 23:59",     // before the automation date's range
        L"2024-1-01 10:00",
        L"2024-01-01T10:00",
        L"2024/01/01 10:00",
        L"2024-01-01 10.00",
        L"2024-01-01 10:00 ",
        L" 2024-01-01 10:00",
        L"2024-01-01 10:00:5",
        L"2024-01-01 10:00:000",
        L"2024-01-01",
        L"+024-01-01 10:00",
        L"2024-01-01 10:0a",
        L"2024-01-01 -1:00",
        L"\xFF12\xFF10\xFF12\xFF14-01-01 10:00",  // full-width digits
    };
    for (const wchar_t* text : cases) {
        DATE value = 0;
        EXPECT_FALSE(pim::ParseDateText(text, value)) << text;
        EXPECT_FALSE(pim::ParseDateText(win32::ToUtf8(text), value)) << text;
    }
}

// A DATE made by adding hours and minutes is rarely exact; the text must still show
// the minute that was meant, with :00 seconds, on either side of the epoch.
TEST(DateText, EveryMinuteOfADayFormatsExactly) {
    for (double day : {45000.0, -1000.0}) {
        for (int minute = 0; minute < 24 * 60; ++minute) {
            double fraction = (minute / 60) * (1.0 / 24) + (minute % 60) * (1.0 / 1440);
            // Below the epoch the fraction is subtracted, because a negative DATE carries its time
            // of day in the magnitude: -1000.25 is 06:00 of day -1000, not 18:00 of the day
            // before.
            DATE value = day < 0 ? day - fraction : day + fraction;
            std::wstring text = pim::FormatDateText(value);
            wchar_t clock[16];
            swprintf(clock, 16, L" %02d:%02d:00", minute / 60, minute % 60);
            // The date takes ten characters, so the rest is the blank and the clock: minute 605
            // must give " 10:05:00".
            ASSERT_EQ(text.substr(10), clock) << value;
            DATE back = 0;
            ASSERT_TRUE(pim::ParseDateText(text, back));
            ASSERT_NEAR(back, value, kSecond / 2);
        }
    }
}

TEST(DateText, AFractionJustBeforeMidnightRoundsToTheNextDay) {
    EXPECT_EQ(pim::FormatDateText(45000.0 + 1 - 1e-9), L"2023-03-16 00:00:00");  // 45000 is 2023-03-15
    // This is day -1 just before midnight, so it must round up to day 0, although the plain number
    // is nearest to -2.
    EXPECT_EQ(pim::FormatDateText(-1.0 - (1 - 1e-9)), L"1899-12-30 00:00:00");
}

TEST(DateText, UnrepresentableValuesFormatAsNothing) {
    // -657435 is the day before 0100-01-01 and 2958466 the day after 9999-12-31, the first whole
    // days outside the range.
    const double cases[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -657435.0, 2958466.0, 1e300, -1e300,
    };
    for (double value : cases) EXPECT_EQ(pim::FormatDateText(value), L"") << value;
}

TEST(DateText, RandomTextsNeverCrashAndWhatIsReadFormatsBack) {
    std::mt19937 random(20240501);
    const wchar_t alphabet[] = L"0123456789-: T/x";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(wcslen(alphabet)) - 1);
    std::uniform_int_distribution<int> length(0, 21);
    std::wstring seed = L"2024-06-15 12:34:56";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::wstring text = seed;
        // Mostly small damage to a valid text, so that many stay valid.
        int edits = i % 4;
        for (int e = 0; e < edits && !text.empty(); ++e)
            text[static_cast<size_t>(pick(random)) % text.size()] = alphabet[pick(random)];
        // The text has 19 characters here, so the modulus 20 allows lengths 0 to 19. A cut to 16
        // leaves a text without seconds, which is valid too.
        if (i % 7 == 0) text.resize(static_cast<size_t>(length(random)) % (text.size() + 1));
        DATE value = 0;
        if (!pim::ParseDateText(text, value)) continue;
        ++accepted;
        std::wstring canonical = text.size() == 16 ? text + L":00" : text;
        ASSERT_EQ(pim::FormatDateText(value), canonical) << text;
    }
    // Guards the test itself: the 4285 rounds with neither edit nor cut keep the valid seed, so a
    // small count would mean that good input is refused.
    EXPECT_GT(accepted, 1000);
}

}  // namespace
