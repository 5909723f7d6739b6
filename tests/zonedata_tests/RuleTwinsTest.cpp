// The add-in's reading of a zone's daylight rule (DaylightRule, in the class library's
// dialect) and the iCalendar library's (PlatformZones) evaluate the same platform records;
// here each is held to the other over many zones and instants, so that neither drifts.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

#include "ical/PlatformZones.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/YearRule.h"
#include "win32/TimeZones.h"

namespace {

const wchar_t* const kZones[] = {
    L"W. Europe Standard Time",      L"GMT Standard Time",         L"Eastern Standard Time",
    L"Pacific Standard Time",        L"AUS Eastern Standard Time", L"Lord Howe Standard Time",
    L"E. South America Standard Time", L"Pacific SA Standard Time", L"Paraguay Standard Time",
    L"New Zealand Standard Time",    L"Egypt Standard Time",       L"Morocco Standard Time",
    L"Iran Standard Time",           L"Israel Standard Time",      L"Greenland Standard Time",
    L"Cuba Standard Time",           L"Fiji Standard Time",        L"Central Standard Time (Mexico)",
    L"Samoa Standard Time",          L"Tokyo Standard Time",
};
const int kYears[] = {1970, 1995, 2000, 2011, 2016, 2023, 2027, 2035, 2037};

// Seconds from 1970 as a DATE on the UTC clock.
DATE DateOfInstant(long long llInstant) { return 25569.0 + static_cast<double>(llInstant) / 86400.0; }

long long YearStart(int nYear) {
    long long llDays = 0;
    for (int y = 1970; y < nYear; y++) llDays += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    return llDays * 86400;
}

}  // namespace

TEST(RuleTwins, GiveTheSameOffsetForEveryZoneAndInstant) {
    for (const wchar_t* key : kZones) {
        TIME_ZONE_INFORMATION current;
        ASSERT_EQ(win32::ReadTimeZone(key, current), ERROR_SUCCESS) << std::string(key, key + wcslen(key));
        std::wstring wide(key);
        ical::ZoneRulesPtr rules = ical::FindPlatformZone(std::string(wide.begin(), wide.end()));
        ASSERT_TRUE(rules);
        for (int nYear : kYears) {
            TIME_ZONE_INFORMATION year = RuleOfYear(current, nYear);
            const int nStandard = -(year.Bias + year.StandardBias) * 60;
            const int nShift = (year.StandardBias - year.DaylightBias) * 60;
            // Every 97 minutes across the year's middle: each hour of the day, both sides
            // of every switch within a few days. The year's first and last day are left
            // out, where the year of the standard clock and of UTC differ.
            for (long long llAt = YearStart(nYear) + 86400 * 2; llAt < YearStart(nYear + 1) - 86400 * 2; llAt += 97 * 60) {
                const int nAddin = nStandard + (IsDaylightAtUtc(year, DateOfInstant(llAt)) ? nShift : 0);
                ASSERT_EQ(nAddin, rules->OffsetAt(llAt))
                    << std::string(wide.begin(), wide.end()) << " at " << llAt << " (" << nYear << ")";
            }
        }
    }
}

// Where the platform keeps a rule per year, the add-in reads the year's rule: Egypt had no
// daylight saving in 2015 and has it again since 2023.
TEST(RuleTwins, TheAddinReadsTheRuleOfTheYear) {
    TIME_ZONE_INFORMATION egypt;
    ASSERT_EQ(win32::ReadTimeZone(L"Egypt Standard Time", egypt), ERROR_SUCCESS);
    EXPECT_EQ(RuleOfYear(egypt, 2015).DaylightDate.wMonth, 0);
    EXPECT_NE(RuleOfYear(egypt, 2024).DaylightDate.wMonth, 0);
    EXPECT_STREQ(RuleOfYear(egypt, 2015).StandardName, egypt.StandardName);
    // A record the platform has no key for keeps its own rule.
    TIME_ZONE_INFORMATION unknown = egypt;
    wcscpy(unknown.StandardName, L"No Such Standard Time");
    EXPECT_EQ(RuleOfYear(unknown, 2015).DaylightDate.wMonth, egypt.DaylightDate.wMonth);
}
