#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/DateTime.h"

#include <cmath>
#include <limits>
#include <random>

using namespace ical;

namespace {

std::string Text(const DateTime& t) {
    char text[40];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d%s%s", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.isDate ? " date" : "", t.utc ? " Z" : "");
    return text;
}

DateTime Utc(int year, int month, int day, int hour, int minute) {
    DateTime time = Wall(year, month, day, hour, minute);
    time.utc = true;
    return time;
}

Zone NamedZone(const char* tzid) {
    Zone zone;
    EXPECT_TRUE(FindZone(tzid, zone)) << tzid;
    return zone;
}

}  // namespace

TEST(IcalDateTime, ReadsDatesAndTimes) {
    struct Case {
        const char* value;
        DateTime expected;
    };
    DateTime date = Wall(2024, 3, 12);
    date.isDate = true;
    DateTime leapDay = Wall(2024, 2, 29);
    leapDay.isDate = true;
    const Case cases[] = {
        {"20240312", date},
        {"20240229", leapDay},
        {"20240312T090000", Wall(2024, 3, 12, 9, 0, 0)},
        {"20240312T090000Z", Utc(2024, 3, 12, 9, 0)},
        {"16010101T000000", Wall(1601, 1, 1)},
        {"99991231T235959", Wall(9999, 12, 31, 23, 59, 59)},
        {"20161231T235960", Wall(2016, 12, 31, 23, 59, 59)},  // a leap second
    };
    for (const Case& c : cases) {
        DateTime time;
        std::string whatWrong;
        ASSERT_TRUE(ParseDateTimeValue(c.value, time, whatWrong)) << c.value << ": " << whatWrong;
        EXPECT_EQ(Text(c.expected), Text(time)) << c.value;
    }
    EXPECT_EQ("20240312", FormatDateTimeValue(date));
    EXPECT_EQ("20240312T090500Z", FormatDateTimeValue(Utc(2024, 3, 12, 9, 5)));
    // Fields past what the forms hold are written as printf pads them.
    const DateTime odd[] = {Wall(0, 1, 1), Wall(10000, 1, 1), Wall(-5, 1, 1), Wall(2024, 100, 1),
                            Wall(2024, 1, 1, -1, 0, 0), Utc(2024, 3, 12, 9, 99)};
    const char* const written[] = {"00000101T000000", "100000101T000000", "-0050101T000000", "202410001T000000",
                                   "20240101T-10000", "20240312T099900Z"};
    for (size_t i = 0; i < std::size(odd); ++i) EXPECT_EQ(written[i], FormatDateTimeValue(odd[i]));
}

TEST(IcalDateTime, RefusesWhatIsNoDateOrTime) {
    const char* const bad[] = {"", "2024031", "2024-03-12", "20240312T0900", "20240312T090000X", "20240312t090000",
                               "20240230", "20230229", "20241301", "20240012", "20240312T240000", "20240312T126000",
                               "16001231", "abcdefgh", "20240312T09000Z", "+2024031"};
    for (const char* value : bad) {
        DateTime time;
        std::string whatWrong;
        EXPECT_FALSE(ParseDateTimeValue(value, time, whatWrong)) << value;
        EXPECT_NE(std::string::npos, whatWrong.find(value)) << whatWrong;
    }
}

TEST(IcalDuration, ReadsAndWritesDurations) {
    struct Case {
        const char* value;
        long long days;
        long long seconds;
    };
    const Case cases[] = {
        {"PT1H", 0, 3600}, {"P1D", 1, 0}, {"P2W", 14, 0}, {"P1DT2H30M15S", 1, 9015},
        {"+PT15M", 0, 900}, {"PT0S", 0, 0},
    };
    for (const Case& c : cases) {
        Duration duration;
        std::string whatWrong;
        ASSERT_TRUE(ParseDuration(c.value, duration, whatWrong)) << c.value << ": " << whatWrong;
        EXPECT_EQ(c.days, duration.days) << c.value;
        EXPECT_EQ(c.seconds, duration.seconds) << c.value;
    }
    const char* const bad[] = {"", "P", "PT", "P1H", "PT1D", "-PT15M", "P1DT", "PT1H2H", "PT2M1H", "1H", "P1.5D",
                               "P1W2W", "PTH", "-P0D"};
    for (const char* value : bad) {
        Duration duration;
        std::string whatWrong;
        EXPECT_FALSE(ParseDuration(value, duration, whatWrong)) << value;
    }
    EXPECT_EQ("P1D", FormatDuration({1, 0}));
    EXPECT_EQ("PT1H30M", FormatDuration({0, 5400}));
    EXPECT_EQ("P1DT1M1S", FormatDuration({1, 61}));
    EXPECT_EQ("PT0S", FormatDuration({0, 0}));
}

TEST(IcalOleDate, AgreesWithThePlatformsVariantTime) {
    std::mt19937 random(1601);
    for (int round = 0; round < 2000; ++round) {
        const DateTime wall = FromCivilSeconds(ToCivilSeconds(Wall(1601, 1, 1)) +
                                               static_cast<long long>(random() % 2000000000u) * 131);
        if (wall.year > 9999) continue;
        const DATE platform = OleDate(wall.year, wall.month, wall.day, wall.hour, wall.minute, wall.second);
        EXPECT_NEAR(platform, ToOleDate(wall), 1e-9) << Text(wall);
        DateTime back;
        ASSERT_TRUE(FromOleDate(platform, back)) << Text(wall);
        EXPECT_EQ(Text(wall), Text(back));
    }
    EXPECT_EQ(0.0, ToOleDate(Wall(1899, 12, 30)));
    EXPECT_EQ(-1.25, ToOleDate(Wall(1899, 12, 29, 6, 0)));
    DateTime time;
    EXPECT_FALSE(FromOleDate(std::numeric_limits<double>::quiet_NaN(), time));
    EXPECT_FALSE(FromOleDate(1e7, time));
    EXPECT_FALSE(FromOleDate(-1e6, time));
}

TEST(IcalZone, FindsPlatformZonesByKeyDisplayNameIanaNameAndPrefixedName) {
    struct Case {
        const char* tzid;
        int januaryOffsetMinutes;  // east of UTC, on 15 January 2024
        int julyOffsetMinutes;
    };
    const Case cases[] = {
        // Keys of the platform's table, without case.
        {"Tokyo Standard Time", 540, 540}, {"tokyo standard time", 540, 540}, {"India Standard Time", 330, 330},
        {"W. Europe Standard Time", 60, 120}, {" Eastern Standard Time ", -300, -240},
        // Display names, with and without the offset in front.
        {"(UTC+07:00) Bangkok, Hanoi, Jakarta", 420, 420}, {"Canberra, Melbourne, Sydney", 660, 600},
        {"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", 60, 120},
        // IANA names and their links.
        {"Europe/Berlin", 60, 120}, {"America/New_York", -300, -240}, {"US/Eastern", -300, -240},
        {"Japan", 540, 540}, {"Asia/Manila", 480, 480}, {"America/Indiana/Indianapolis", -300, -240},
        {"Etc/GMT-2", 120, 120}, {"Africa/Ceuta", 60, 120}, {"UTC", 0, 0}, {"Europe/Kyiv", 120, 180},
        // Globally unique names with a prefix.
        {"/mozilla.org/20050126_1/America/Boise", -420, -360},
        {"/softwarestudio.org/Tzfile/America/Chicago", -360, -300},
        {"/softwarestudio.org/Olson_20011030_5/Europe/Berlin", 60, 120},
    };
    const long long january = ToCivilSeconds(Wall(2024, 1, 15, 12, 0));
    const long long july = ToCivilSeconds(Wall(2024, 7, 15, 12, 0));
    for (const Case& c : cases) {
        Zone zone;
        ASSERT_TRUE(FindZone(c.tzid, zone)) << c.tzid;
        EXPECT_EQ(Zone::Named, zone.kind);
        EXPECT_EQ(c.januaryOffsetMinutes * 60, zone.rules->OffsetAt(january)) << c.tzid;
        EXPECT_EQ(c.julyOffsetMinutes * 60, zone.rules->OffsetAt(july)) << c.tzid;
    }
    const char* const unknown[] = {"Mars/Olympus_Mons", "", "Tokyo Standard Time\\..\\UTC", "US-Eastern", "Eastern",
                                   "/mozilla.org/20050126_1/Mars/Olympus_Mons", "America/"};
    for (const char* tzid : unknown) {
        Zone zone;
        EXPECT_FALSE(FindZone(tzid, zone)) << tzid;
    }
}

TEST(IcalZone, ConvertsBetweenZonesAndTheDevice) {
    struct Case {
        const char* tzid;  // null for UTC
        DateTime wall;
        DateTime utc;          // known from the zone's rules
        DateTime tokyoDevice;  // what a device in Tokyo shows
    };
    const Case cases[] = {
        {"Europe/Berlin", Wall(2024, 7, 15, 12, 0), Wall(2024, 7, 15, 10, 0), Wall(2024, 7, 15, 19, 0)},
        {"W. Europe Standard Time", Wall(2024, 1, 15, 12, 0), Wall(2024, 1, 15, 11, 0), Wall(2024, 1, 15, 20, 0)},
        {"America/New_York", Wall(2024, 7, 15, 22, 30), Wall(2024, 7, 16, 2, 30), Wall(2024, 7, 16, 11, 30)},
        {"Tokyo Standard Time", Wall(2024, 3, 1, 9, 0), Wall(2024, 3, 1, 0, 0), Wall(2024, 3, 1, 9, 0)},
        {nullptr, Utc(2024, 12, 31, 20, 0), Wall(2024, 12, 31, 20, 0), Wall(2025, 1, 1, 5, 0)},
    };
    for (const Case& c : cases) {
        Zone zone;
        if (c.tzid) zone = NamedZone(c.tzid);
        else zone.kind = Zone::Utc;
        DateTime device;
        ASSERT_TRUE(ZoneToDevice(zone, c.wall, device)) << Text(c.wall);
        const DateTime expected = PlatformUtcToDevice(c.utc.year, c.utc.month, c.utc.day, c.utc.hour, c.utc.minute);
        EXPECT_EQ(Text(expected), Text(device)) << (c.tzid ? c.tzid : "UTC");
        if (TestZone() == "Asia/Tokyo") {
            EXPECT_EQ(Text(c.tokyoDevice), Text(device));
        }

        DateTime back;
        ASSERT_TRUE(DeviceToZone(zone, device, back));
        EXPECT_EQ(Text(c.wall), Text(back)) << (c.tzid ? c.tzid : "UTC");
    }
    // Floating times stand as they are.
    DateTime device;
    ASSERT_TRUE(ZoneToDevice(Zone(), Wall(2024, 7, 4, 18, 30), device));
    EXPECT_EQ(Text(Wall(2024, 7, 4, 18, 30)), Text(device));
}

TEST(IcalZone, DurationCountsDaysOnTheZonesCalendar) {
    // Berlin moves to summer time in the night to 31 March 2024.
    const Zone berlin = NamedZone("Europe/Berlin");
    const DateTime start = Wall(2024, 3, 30, 12, 0);
    long long end = 0;
    ASSERT_TRUE(AddDurationToInstant(berlin, start, {1, 0}, end));
    EXPECT_EQ(ToCivilSeconds(Wall(2024, 3, 31, 10, 0)), end);  // 12:00 CEST
    ASSERT_TRUE(AddDurationToInstant(berlin, start, {0, 24 * 3600}, end));
    EXPECT_EQ(ToCivilSeconds(Wall(2024, 3, 31, 11, 0)), end);  // 13:00 CEST
    EXPECT_FALSE(AddDurationToInstant(Zone(), start, {0, 3600}, end));
}
