// The daylight-time rule over a zone's record, against the IANA database. The records are
// the platform's own (its Time Zones keys, as the object model's stand-in reads them); the
// expected answers were worked out on the build machine with Python's zoneinfo, e.g.
//   datetime(2027, 3, 28, 2, 30, tzinfo=ZoneInfo("Europe/Berlin")).dst()    -> 0 (fold 0)
//   datetime(2027, 10, 3, 16, 0, tzinfo=timezone.utc).astimezone(ZoneInfo("Australia/Sydney")).dst()
#include <gtest/gtest.h>

#include <afx.h>

#include <string>

#include "zonedata/DaylightRule.h"
#include "zonedata/OleDate.h"
#include "win32/TimeZones.h"

namespace {

DATE Date(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    DATE midnight = 0;
    ::SystemTimeToVariantTime(&st, &midnight);
    return ShiftDate(midnight, (hour * 60 + minute) / 1440.0);
}

TIME_ZONE_INFORMATION PlatformZone(int index) {
    TIME_ZONE_INFORMATION tzi = {};
    EXPECT_EQ(win32::ReadTimeZoneByIndex(index, tzi), S_OK) << index;
    return tzi;
}

// Pocket Outlook's indices of the zones.
const int kWesternEurope = 110;  // Europe/Berlin
const int kEastern = 35;         // America/New_York
const int kAusEastern = 255;     // Australia/Sydney
const int kGmt = 85;             // Europe/London
const int kTokyo = 235;          // Asia/Tokyo
const int kSaPacific = 45;       // America/Lima

struct RuleCase {
    int zone;
    bool utc;  // the time is UTC, else the zone's own clock
    int year, month, day, hour, minute;
    bool daylight;
};

std::string Describe(const RuleCase& c) {
    char text[80];
    snprintf(text, sizeof text, "zone %d %04d-%02d-%02d %02d:%02d %s", c.zone, c.year, c.month, c.day, c.hour,
             c.minute, c.utc ? "UTC" : "local");
    return text;
}

class DaylightRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DaylightRule, AgreesWithTheZoneDatabase) {
    const RuleCase& c = GetParam();
    TIME_ZONE_INFORMATION tzi = PlatformZone(c.zone);
    DATE dt = Date(c.year, c.month, c.day, c.hour, c.minute);
    BOOL daylight = c.utc ? IsDaylightAtUtc(tzi, dt) : IsDaylightAtLocalTime(tzi, dt);
    EXPECT_EQ(daylight != FALSE, c.daylight) << Describe(c);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DaylightRule,
    ::testing::Values(
        // Berlin: the last Sunday of March (28th, a month of four Sundays) 02:00 to the last
        // of October (31st, a month of five) 03:00; the skipped hour counts as standard, the
        // repeated one as daylight.
        RuleCase{kWesternEurope, false, 2027, 1, 15, 12, 0, false},
        RuleCase{kWesternEurope, false, 2027, 7, 15, 12, 0, true},
        RuleCase{kWesternEurope, false, 2027, 3, 28, 1, 59, false},
        RuleCase{kWesternEurope, false, 2027, 3, 28, 2, 30, false},
        RuleCase{kWesternEurope, false, 2027, 3, 28, 3, 0, true},
        RuleCase{kWesternEurope, false, 2027, 10, 31, 1, 59, true},
        RuleCase{kWesternEurope, false, 2027, 10, 31, 2, 59, true},
        RuleCase{kWesternEurope, false, 2027, 10, 31, 3, 0, false},
        RuleCase{kWesternEurope, true, 2027, 3, 28, 0, 59, false},
        RuleCase{kWesternEurope, true, 2027, 3, 28, 1, 0, true},
        RuleCase{kWesternEurope, true, 2027, 10, 31, 0, 59, true},
        RuleCase{kWesternEurope, true, 2027, 10, 31, 1, 0, false},
        // New York: the second Sunday of March to the first of November, both at 02:00.
        RuleCase{kEastern, false, 2027, 3, 14, 1, 59, false},
        RuleCase{kEastern, false, 2027, 3, 14, 3, 0, true},
        RuleCase{kEastern, false, 2027, 11, 7, 1, 30, true},
        RuleCase{kEastern, false, 2027, 11, 7, 2, 0, false},
        RuleCase{kEastern, true, 2027, 3, 14, 6, 59, false},
        RuleCase{kEastern, true, 2027, 3, 14, 7, 0, true},
        RuleCase{kEastern, true, 2027, 11, 7, 5, 59, true},
        RuleCase{kEastern, true, 2027, 11, 7, 6, 0, false},
        // Sydney: daylight time across the new year, from the first Sunday of October to
        // the first of April.
        RuleCase{kAusEastern, false, 2027, 1, 15, 12, 0, true},
        RuleCase{kAusEastern, false, 2027, 4, 4, 2, 30, true},
        RuleCase{kAusEastern, false, 2027, 4, 4, 3, 0, false},
        RuleCase{kAusEastern, false, 2027, 7, 15, 12, 0, false},
        RuleCase{kAusEastern, false, 2027, 10, 3, 1, 59, false},
        RuleCase{kAusEastern, false, 2027, 10, 3, 2, 30, false},
        RuleCase{kAusEastern, false, 2027, 10, 3, 3, 0, true},
        RuleCase{kAusEastern, false, 2027, 12, 31, 23, 0, true},
        RuleCase{kAusEastern, true, 2027, 4, 3, 15, 59, true},
        RuleCase{kAusEastern, true, 2027, 4, 3, 16, 0, false},
        RuleCase{kAusEastern, true, 2027, 10, 2, 15, 59, false},
        RuleCase{kAusEastern, true, 2027, 10, 2, 16, 0, true},
        // London: the same Sundays as Berlin, an hour earlier on the clock.
        RuleCase{kGmt, false, 2027, 3, 28, 0, 59, false},
        RuleCase{kGmt, false, 2027, 3, 28, 2, 0, true},
        RuleCase{kGmt, false, 2027, 10, 31, 1, 30, true},
        RuleCase{kGmt, false, 2027, 10, 31, 2, 0, false},
        // Zones without daylight time.
        RuleCase{kTokyo, false, 2027, 7, 15, 12, 0, false},
        RuleCase{kSaPacific, true, 2027, 1, 15, 12, 0, false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) {
        std::string name = Describe(info.param);
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Records no platform zone has today: the rule's own forms and limits.
TIME_ZONE_INFORMATION CentralEuropeanRule() {
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = -60;
    tzi.DaylightBias = -60;
    tzi.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    tzi.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    return tzi;
}

TEST(DaylightRuleForms, AnAbsoluteDateHoldsForItsOwnYearAlone) {
    TIME_ZONE_INFORMATION tzi = CentralEuropeanRule();
    tzi.DaylightDate = {2027, 3, 0, 28, 2, 0, 0, 0};
    tzi.StandardDate = {2027, 10, 0, 31, 3, 0, 0, 0};
    EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(2027, 3, 28, 1, 59)));
    EXPECT_TRUE(IsDaylightAtLocalTime(tzi, Date(2027, 3, 28, 3, 0)));
    EXPECT_TRUE(IsDaylightAtLocalTime(tzi, Date(2027, 10, 31, 2, 59)));
    EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(2027, 10, 31, 3, 0)));
    EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(2028, 7, 15, 12, 0)));
}

TEST(DaylightRuleForms, NoMonthOrNoShiftMeansNoDaylightTime) {
    TIME_ZONE_INFORMATION noDaylightMonth = CentralEuropeanRule();
    noDaylightMonth.DaylightDate.wMonth = 0;
    TIME_ZONE_INFORMATION noStandardMonth = CentralEuropeanRule();
    noStandardMonth.StandardDate.wMonth = 0;
    TIME_ZONE_INFORMATION noShift = CentralEuropeanRule();
    noShift.DaylightBias = 0;
    for (const TIME_ZONE_INFORMATION& tzi : {noDaylightMonth, noStandardMonth, noShift}) {
        EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(2027, 7, 15, 12, 0)));
        EXPECT_FALSE(IsDaylightAtUtc(tzi, Date(2027, 7, 15, 12, 0)));
    }
    EXPECT_TRUE(IsDaylightAtLocalTime(CentralEuropeanRule(), Date(2027, 7, 15, 12, 0)));
}

TEST(DaylightRuleForms, DatesBeforeTheDateOriginFollowTheRuleToo) {
    // The last Sundays of March and October 1850 were the 31st and the 27th.
    TIME_ZONE_INFORMATION tzi = CentralEuropeanRule();
    EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(1850, 3, 31, 1, 59)));
    EXPECT_TRUE(IsDaylightAtLocalTime(tzi, Date(1850, 3, 31, 3, 0)));
    EXPECT_TRUE(IsDaylightAtLocalTime(tzi, Date(1850, 10, 27, 2, 59)));
    EXPECT_FALSE(IsDaylightAtLocalTime(tzi, Date(1850, 10, 27, 3, 0)));
    EXPECT_FALSE(IsDaylightAtUtc(tzi, Date(1850, 3, 31, 0, 59)));
    EXPECT_TRUE(IsDaylightAtUtc(tzi, Date(1850, 3, 31, 1, 0)));
}

// A DATE's day count before 30 December 1899 runs back while its time of day runs forward.
struct ShiftCase {
    const char* name;
    DATE start;
    double days;
    DATE expected;
};

TEST(OleDate, ShiftsThroughAnEvenDayCount) {
    const ShiftCase cases[] = {
        {"later on 29 December 1899", -1.25, 0.25, -1.5},          // 06:00 -> 12:00
        {"earlier on 29 December 1899", -1.5, -0.25, -1.25},       // 12:00 -> 06:00
        {"across day 0 forward", -1.75, 0.5, 0.25},                // 29 Dec 18:00 -> 30 Dec 06:00
        {"across day 0 back", 0.25, -0.5, -1.75},                  // 30 Dec 06:00 -> 29 Dec 18:00
        {"into the days before", -2.5, -1.0, -3.5},                // 28 Dec 12:00 -> 27 Dec 12:00
        {"after the origin unchanged", 46392.25, 0.25, 46392.5},   // 2027-01-05 06:00 -> 12:00
        {"the origin's own time of day", -0.25, 0.25, 0.5},        // -0.25 is 30 Dec 06:00
    };
    for (const ShiftCase& c : cases) {
        EXPECT_DOUBLE_EQ(ShiftDate(c.start, c.days), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(LinearDays(DateFromLinearDays(LinearDays(c.start))), LinearDays(c.start)) << c.name;
    }
    EXPECT_DOUBLE_EQ(LinearDays(-1.25), -0.75);
    EXPECT_DOUBLE_EQ(DateFromLinearDays(-0.75), -1.25);
}

}  // namespace
