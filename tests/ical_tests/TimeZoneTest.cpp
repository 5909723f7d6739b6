#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/PlatformZones.h"
#include "ical/VTimeZone.h"

using namespace ical;

namespace {

long long Instant(int year, int month, int day, int hour, int minute = 0) {
    return ToCivilSeconds(Wall(year, month, day, hour, minute));
}

std::string Iso(long long seconds) {
    const DateTime t = FromCivilSeconds(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The rules of the one VTIMEZONE of a calendar made of these lines.
ZoneRulesPtr Rules(const std::string& vtimezone, std::string* whatWrong = nullptr) {
    Document document;
    Error error;
    EXPECT_TRUE(ParseDocument("BEGIN:VCALENDAR\r\n" + vtimezone + "END:VCALENDAR\r\n", document, error))
        << error.line << ": " << error.message;
    std::string problem;
    ZoneRulesPtr rules = ReadVTimeZone(document, document.calendars.at(0).children.at(0), problem);
    if (whatWrong) *whatWrong = problem;
    return rules;
}

// New York as a program writes it with the rules before and after 2007.
const char kNewYork[] =
    "BEGIN:VTIMEZONE\r\nTZID:US-Eastern\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19671029T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10;UNTIL=20061029T060000Z\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19870405T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4;UNTIL=20060402T070000Z\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY="
    "SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n";

// Sydney: daylight saving over the turn of the year; its first onset in 1971.
const char kSydney[] =
    "BEGIN:VTIMEZONE\r\nTZID:Canberra, Melbourne, Sydney\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19710404T030000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4\r\n"
    "TZOFFSETFROM:+1100\r\nTZOFFSETTO:+1000\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19711003T020000\r\nRRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=10\r\n"
    "TZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\nEND:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n";

// Onsets listed one by one (RDATE), as older programs write them, and a counted rule.
const char kListed[] =
    "BEGIN:VTIMEZONE\r\nTZID:Listed\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19970406T020000\r\nRDATE:19970406T020000,19980405T020000\r\n"
    "RDATE:19990404T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19971026T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10;COUNT=2\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

// A rule from 1601 that never yields a day (February 30th), a summer of 1700 and a rule
// of two autumns after which nothing changes again.
const char kSparse[] =
    "BEGIN:VTIMEZONE\r\nTZID:Sparse\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:17000328T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=17001231T000000Z\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nDTSTART:17001031T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=17011231T000000Z\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

}  // namespace

TEST(IcalVTimeZone, FollowsTheObservancesOfEachYear) {
    struct Case {
        const char* zone;
        long long instant;
        int offsetHours;
    };
    const Case cases[] = {
        // The rules before 2007: summer time from the first Sunday of April to the last of October.
        {kNewYork, Instant(2006, 4, 2, 6, 59), -5},  {kNewYork, Instant(2006, 4, 2, 7, 0), -4},
        {kNewYork, Instant(2006, 10, 29, 5, 59), -4}, {kNewYork, Instant(2006, 10, 29, 6, 0), -5},
        {kNewYork, Instant(2006, 10, 30, 17, 0), -5}, {kNewYork, Instant(1997, 3, 24, 12, 30), -5},
        // Since 2007: the second Sunday of March (as BYMONTHDAY 8 to 14) to the first of November.
        {kNewYork, Instant(2024, 3, 10, 6, 59), -5}, {kNewYork, Instant(2024, 3, 10, 7, 0), -4},
        {kNewYork, Instant(2024, 6, 10, 13, 0), -4},  {kNewYork, Instant(2024, 11, 3, 5, 59), -4},
        {kNewYork, Instant(2024, 11, 3, 6, 0), -5},   {kNewYork, Instant(2099, 7, 1, 0, 0), -4},
        // Before the first onset, the first onset's TZOFFSETFROM.
        {kNewYork, Instant(1950, 7, 1, 0, 0), -4},
        // South of the equator.
        {kSydney, Instant(2024, 1, 15, 0, 0), 11}, {kSydney, Instant(2024, 6, 15, 0, 0), 10},
        {kSydney, Instant(2024, 10, 5, 15, 59), 10}, {kSydney, Instant(2024, 10, 5, 16, 0), 11},
        // RDATEs and a counted rule: 1997, 1998; the standard time of 1999 never came.
        {kListed, Instant(1997, 7, 1, 0, 0), -4}, {kListed, Instant(1997, 12, 1, 0, 0), -5},
        {kListed, Instant(1998, 7, 1, 0, 0), -4}, {kListed, Instant(1998, 12, 1, 0, 0), -5},
        {kListed, Instant(1999, 12, 1, 0, 0), -4},
        // Centuries without an onset, and a rule that never yields one, on both sides.
        {kSparse, Instant(1650, 7, 1, 0, 0), 1}, {kSparse, Instant(1700, 3, 28, 0, 59), 1},
        {kSparse, Instant(1700, 3, 28, 1, 0), 2}, {kSparse, Instant(1700, 10, 31, 0, 59), 2},
        {kSparse, Instant(1700, 10, 31, 1, 0), 3}, {kSparse, Instant(1701, 6, 15, 0, 0), 3},
        {kSparse, Instant(2500, 1, 1, 0, 0), 3}, {kSparse, Instant(9999, 12, 31, 0, 0), 3},
        {kSparse, Instant(1601, 1, 1, 0, 0), 1},
    };
    for (const Case& c : cases) {
        const ZoneRulesPtr rules = Rules(c.zone);
        ASSERT_TRUE(rules);
        EXPECT_EQ(c.offsetHours * 3600, rules->OffsetAt(c.instant)) << Iso(c.instant);
    }
}

TEST(IcalVTimeZone, ReadsLocalTimesAtTheSwitchAsTheStandardSays) {
    const ZoneRulesPtr newYork = Rules(kNewYork);
    ASSERT_TRUE(newYork);
    struct Case {
        DateTime wall;
        long long instant;
        bool repeated;
    };
    const Case cases[] = {
        // 02:15 on 8 March 2026 does not exist: the offset before the gap (-05:00) counts.
        {Wall(2026, 3, 8, 2, 15), Instant(2026, 3, 8, 7, 15), false},
        {Wall(2026, 3, 8, 3, 0), Instant(2026, 3, 8, 7, 0), false},
        // 01:30 on 1 November 2026 exists twice: the first (-04:00) counts.
        {Wall(2026, 11, 1, 1, 30), Instant(2026, 11, 1, 5, 30), true},
        {Wall(2026, 11, 1, 2, 0), Instant(2026, 11, 1, 7, 0), false},
        {Wall(2026, 11, 1, 0, 59), Instant(2026, 11, 1, 4, 59), false},
    };
    for (const Case& c : cases) {
        const long long wall = ToCivilSeconds(c.wall);
        EXPECT_EQ(Iso(c.instant), Iso(WallToInstant(*newYork, wall))) << Iso(wall);
        EXPECT_EQ(c.repeated, IsRepeatedWallTime(*newYork, wall)) << Iso(wall);
    }
    // An instant reads back as the wall clock it came from, the repeated hour included.
    EXPECT_EQ("2026-11-01 01:30:00", Iso(InstantToWall(*newYork, Instant(2026, 11, 1, 6, 30))));
}

TEST(IcalVTimeZone, LeavesOutWhatCannotBeRead) {
    std::string whatWrong;
    EXPECT_FALSE(Rules("BEGIN:VTIMEZONE\r\nTZID:Empty\r\nEND:VTIMEZONE\r\n", &whatWrong));
    EXPECT_NE(std::string::npos, whatWrong.find("no STANDARD or DAYLIGHT")) << whatWrong;
    EXPECT_FALSE(Rules("BEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                       "TZOFFSETTO:+01\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                       &whatWrong));
    EXPECT_NE(std::string::npos, whatWrong.find("offset")) << whatWrong;
    // An observance that cannot be followed is left out; the others still count.
    const ZoneRulesPtr rules =
        Rules("BEGIN:VTIMEZONE\r\nTZID:X\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
              "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700301T020000\r\n"
              "RRULE:FREQ=MONTHLY;BYDAY=1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
              "END:VTIMEZONE\r\n");
    ASSERT_TRUE(rules);
    EXPECT_EQ(3600, rules->OffsetAt(Instant(2024, 7, 1, 0)));
}

TEST(IcalCalendarZones, PrefersTheFilesDefinitionToThePlatformsZone) {
    Document document;
    Error error;
    // A file that calls its own zone "Europe/Berlin" but gives it New York's rules.
    std::string text = std::string("BEGIN:VCALENDAR\r\n") + kNewYork + "END:VCALENDAR\r\n";
    text.replace(text.find("TZID:US-Eastern"), 15, "TZID:Europe/Berlin");
    ASSERT_TRUE(ParseDocument(text, document, error)) << error.message;
    CalendarZones zones;
    zones.Define(document, document.calendars[0]);
    Zone zone;
    std::string whatWrong;
    ASSERT_TRUE(zones.Find("Europe/Berlin", zone, whatWrong));
    EXPECT_EQ(-4 * 3600, zone.rules->OffsetAt(Instant(2024, 6, 10, 12)));
    // Names it does not define are the platform's.
    ASSERT_TRUE(zones.Find("Asia/Tokyo", zone, whatWrong));
    EXPECT_EQ(9 * 3600, zone.rules->OffsetAt(Instant(2024, 6, 10, 12)));
    // A name written with a space after it in one place.
    text.replace(text.find("TZID:Europe/Berlin"), 18, "TZID:Mitteleurop\xC3\xA4ische Zeit ");
    ASSERT_TRUE(ParseDocument(text, document, error)) << error.message;
    CalendarZones german;
    german.Define(document, document.calendars[0]);
    ASSERT_TRUE(german.Find("Mitteleurop\xC3\xA4ische Zeit", zone, whatWrong));
    EXPECT_EQ(-4 * 3600, zone.rules->OffsetAt(Instant(2024, 6, 10, 12)));
    EXPECT_FALSE(zones.Find("Atlantis/Capital", zone, whatWrong));
    EXPECT_NE(std::string::npos, whatWrong.find("no VTIMEZONE")) << whatWrong;
}

TEST(IcalPlatformZone, TakesTheRulesOfTheEventsYear) {
    struct Case {
        const char* tzid;
        long long instant;
        int offsetMinutes;
    };
    const Case cases[] = {
        // Before the first year the platform keeps: the rules of that first year (summer time
        // in the United States from April then), not today's.
        {"America/New_York", Instant(1997, 3, 24, 12, 30), -300},
        {"Pacific Standard Time", Instant(2006, 10, 30, 17, 0), -480},
        {"Pacific Standard Time", Instant(2006, 4, 1, 17, 0), -480},
        {"Pacific Standard Time", Instant(2024, 3, 11, 17, 0), -420},
        // Moscow kept UTC+4 from 2011 to 2014.
        {"Europe/Moscow", Instant(2010, 1, 15, 9, 0), 180},
        {"Europe/Moscow", Instant(2013, 1, 15, 9, 0), 240},
        {"Europe/Moscow", Instant(2013, 7, 15, 9, 0), 240},
        {"Europe/Moscow", Instant(2015, 1, 15, 9, 0), 180},
        // After the last year it keeps: that last year's rules.
        {"Europe/Moscow", Instant(2090, 1, 15, 9, 0), 180},
        {"America/New_York", Instant(2090, 7, 1, 12, 0), -240},
    };
    for (const Case& c : cases) {
        const ZoneRulesPtr rules = FindPlatformZone(c.tzid);
        ASSERT_TRUE(rules) << c.tzid;
        EXPECT_EQ(c.offsetMinutes * 60, rules->OffsetAt(c.instant)) << c.tzid << " " << Iso(c.instant);
    }
}

TEST(IcalPlatformZone, TheDeviceZoneTakesTheRulesOfTheEventsYear) {
    const ZoneRulesPtr device = DeviceZone();
    ASSERT_TRUE(device);
    // The platform's own conversion agrees for this year.
    const DateTime expected = PlatformUtcToDevice(2024, 7, 15, 12, 0);
    EXPECT_EQ(ToCivilSeconds(expected), InstantToWall(*device, Instant(2024, 7, 15, 12)));
    if (TestZone() == "America/New_York") {
        EXPECT_EQ(-5 * 3600, device->OffsetAt(Instant(1997, 3, 24, 12, 30)));
        EXPECT_EQ(-5 * 3600, device->OffsetAt(Instant(2006, 10, 30, 17, 0)));
        EXPECT_EQ(-4 * 3600, device->OffsetAt(Instant(2024, 6, 10, 13, 0)));
    }
    if (TestZone() == "Asia/Tokyo") {
        EXPECT_EQ(9 * 3600, device->OffsetAt(Instant(1997, 3, 24, 12, 30)));
    }
    // Wine names São Paulo's zone by Argentina's; Brazil kept summer time until 2019.
    if (TestZone() == "America/Sao_Paulo") {
        EXPECT_EQ(-2 * 3600, device->OffsetAt(Instant(2015, 1, 15, 12, 0)));
        EXPECT_EQ(-3 * 3600, device->OffsetAt(Instant(2015, 7, 15, 12, 0)));
        EXPECT_EQ(-3 * 3600, device->OffsetAt(Instant(2024, 1, 15, 12, 0)));
    }
}
