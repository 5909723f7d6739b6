// Resolution of the device's time zone by the name of its standard time.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zonedata/DeviceZone.h"
#include "FakeZoneApp.h"
#include "entry/PimSession.h"
#include "UiRecorder.h"

namespace {

// Fills the record the device is said to have. At most 32 characters are copied, the full size of
// the field, so a 32-character name ends without a terminator and a shorter one is padded with
// zeros. Since the bias here is nonsense, a right offset can only have come from the application's
// record.
TIME_ZONE_INFORMATION DeviceRecord(const std::wstring& name) {
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = 12345;  // never read
    wcsncpy(tzi.StandardName, name.c_str(), 32);
    return tzi;
}

// Each zone gets a default offset of zero. The keys decide which indices are tried, while the
// expected offsets come from the application's records, so a result taken from this table by
// mistake would show as zero.
void AddZoneKeys(CZoneMap& zones, std::initializer_list<int> keys) {
    for (int nKey : keys) {
        CZone* pZone = new CZone;
        pZone->m_nKey = nKey;
        pZone->m_pOffset = new CUtcOffset;
        zones.SetAt(nKey, pZone);
    }
}

// The whole warning, with the device name between quotes just as it was given, blanks included.
std::wstring MessageFor(const std::wstring& deviceName) {
    return L"Invalid timezone information (\"" + deviceName + L"\") for current city. Correction will be cancelled.";
}

// Writes sign, hours and minutes and leaves out days and seconds. Sign -1 with 3 hours and 30
// minutes gives "-03:30"; zero with sign 1 gives "+00:00".
std::wstring TextOf(const CUtcOffset& offset) {
    wchar_t sz[32];
    swprintf(sz, 32, L"%c%02d:%02d", offset.m_nSign < 0 ? L'-' : L'+', offset.m_nHours, offset.m_nMinutes);
    return sz;
}

}  // namespace

// The width is a minimum, so 123 at width 2 keeps its three digits. A minus sign counts towards
// it: -5 at width 3 has one zero, "-05".
TEST(FormatPadded, PadsWithZerosToTheWidth) {
    EXPECT_STREQ(FormatPadded(5, 2), L"05");
    EXPECT_STREQ(FormatPadded(0, 2), L"00");
    EXPECT_STREQ(FormatPadded(30, 2), L"30");
    EXPECT_STREQ(FormatPadded(123, 2), L"123");
    EXPECT_STREQ(FormatPadded(7, 3), L"007");
    EXPECT_STREQ(FormatPadded(-5, 3), L"-05");
    EXPECT_STREQ(FormatPadded(42, 0), L"42");
}

// A Windows bias is what must be added to local time to reach UTC, so the offset is the negated
// sum of both biases. Bias 480 with standard bias 60 makes 540, hence "-09:00"; 60 with -60
// cancels to "+00:00".
struct BiasCase {
    LONG bias;
    LONG standardBias;
    const wchar_t* text;
    int totalMinutes;
};

class BiasToOffset : public ::testing::TestWithParam<BiasCase> {};

TEST_P(BiasToOffset, GivesTheStandardOffset) {
    const BiasCase& c = GetParam();
    FakeZoneApp app;
    app.AddZone(5, L"Device Standard Time", c.bias, c.standardBias);
    CZoneMap zones;
    AddZoneKeys(zones, {5});
    TIME_ZONE_INFORMATION device = DeviceRecord(L"Device Standard Time");
    CUtcOffset offset = ResolveDeviceZoneOffset(&device, &app, zones);
    EXPECT_EQ(TextOf(offset), c.text);
    // TextOf shows no days or seconds; comparing with the parsed text also requires those to be
    // zero, and a zero offset to carry the positive sign.
    EXPECT_TRUE(offset == CUtcOffset(CString(c.text)));
    EXPECT_EQ(offset.GetTotalMinutes(), c.totalMinutes);
}

INSTANTIATE_TEST_SUITE_P(Table, BiasToOffset,
                         ::testing::Values(BiasCase{-330, 0, L"+05:30", 330}, BiasCase{300, 0, L"-05:00", -300},
                                           BiasCase{210, 0, L"-03:30", -210}, BiasCase{0, 0, L"+00:00", 0},
                                           BiasCase{-30, 0, L"+00:30", 30}, BiasCase{60, -60, L"+00:00", 0},
                                           BiasCase{-345, 0, L"+05:45", 345}, BiasCase{-780, 0, L"+13:00", 780},
                                           BiasCase{720, 0, L"-12:00", -720}, BiasCase{480, 60, L"-09:00", -540}));

// One lookup: the keys held, the application's records, the indices it refuses, and the exact
// sequence of indices it should be asked for.
struct MatchCase {
    const char* what;
    std::vector<int> tableKeys;
    std::vector<std::pair<int, std::wstring>> records;  // index and standard name, bias = -index
    std::vector<int> failing;
    std::wstring deviceName;
    int matchedIndex;  // 0: no match
    std::vector<int> asked;
};

class NameMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(NameMatch, LowestHeldKeyWithTheDeviceNameWins) {
    const MatchCase& c = GetParam();
    FakeZoneApp app;
    // With a bias of minus the index, the offset in minutes equals the index, so the result tells
    // which record was used: index 35 has bias -35 and resolves to 35 minutes.
    for (const auto& r : c.records) app.AddZone(r.first, r.second, -r.first);
    app.failing.insert(c.failing.begin(), c.failing.end());
    CZoneMap zones;
    // Keys go in one by one in the order listed. For {40, 35} the lookup must still try 35 first,
    // so the order of trial cannot depend on the order of insertion.
    for (int nKey : c.tableKeys) AddZoneKeys(zones, {nKey});
    TIME_ZONE_INFORMATION device = DeviceRecord(c.deviceName);
    UiRecorder ui;
    CUtcOffset offset = ResolveDeviceZoneOffset(&device, &app, zones);
    // The sequence proves both the rising order and the early stop: for name B among keys 5, 35
    // and 190, the lookup asks 5 and 35 and never reaches 190.
    EXPECT_EQ(app.asked, c.asked);
    if (c.matchedIndex != 0) {
        EXPECT_EQ(offset.GetTotalMinutes(), c.matchedIndex);
        EXPECT_TRUE(ui.Messages().empty());
    } else {
        EXPECT_EQ(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
        // A fatal check, because the next line reads element 0.
        ASSERT_EQ(ui.Messages().size(), 1u);
        const RecordedMessage& m = ui.Messages()[0];
        // The name as the platform gave it, untrimmed.
        EXPECT_EQ(m.text, MessageFor(c.deviceName));
        EXPECT_EQ(m.caption, L"Error");
        EXPECT_EQ(m.icon, L"error");
        EXPECT_EQ(m.buttons, L"ok");
        EXPECT_EQ(m.hwndOwner, (HWND)NULL);
    }
    // The fake starts with one reference, so any that the lookup took must have been released
    // again.
    EXPECT_EQ(app.RefCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameMatch,
    ::testing::Values(
        MatchCase{"first held key that matches", {5, 35, 190}, {{5, L"A"}, {35, L"B"}, {190, L"C"}}, {}, L"B", 35, {5, 35}},
        MatchCase{"two indices with the name", {40, 35}, {{35, L"Eastern"}, {40, L"Eastern"}}, {}, L"Eastern", 35, {35}},
        MatchCase{"keys the table lacks are not asked", {190}, {{35, L"India"}, {190, L"India"}}, {}, L"India", 190, {190}},
        MatchCase{"keys above 300 never tried", {300, 301, 500}, {{301, L"X"}, {500, L"X"}}, {}, L"X", 0, {300}},
        MatchCase{"key 0 and negative keys never tried", {0, -5, 2}, {{0, L"X"}, {2, L"Y"}}, {}, L"X", 0, {2}},
        MatchCase{"300 is the last key tried", {300}, {{300, L"Tonga"}}, {}, L"Tonga", 300, {300}},
        MatchCase{"trailing spaces on both sides", {4}, {{4, L"Pacific  \t"}}, {}, L"Pacific ", 4, {4}},
        MatchCase{"leading spaces differ", {4}, {{4, L" Pacific"}}, {}, L"Pacific", 0, {4}},
        MatchCase{"case differs", {4}, {{4, L"pacific"}}, {}, L"Pacific", 0, {4}},
        MatchCase{"failing index is skipped", {3, 4}, {{3, L"Z"}, {4, L"Z"}}, {3}, L"Z", 4, {3, 4}},
        MatchCase{"index without a record", {3, 4}, {{4, L"Z"}}, {}, L"Z", 4, {3, 4}},
        MatchCase{"empty table asks nothing", {}, {{4, L"Z"}}, {}, L"Z", 0, {}},
        MatchCase{"device name of blanks matches no blank record", {4}, {{4, L""}}, {}, L"  ", 0, {4}},
        MatchCase{"a name filling the field", {7}, {{7, std::wstring(32, L'N')}}, {}, std::wstring(32, L'N'), 7, {7}}));

// A zone's record: daylight time an hour (or nDaylightBias) ahead from the last Sunday of
// March to the last Sunday of October, or in the south from the first Sunday of October
// to the first Sunday of April, or none.
enum Daylight { NO_DAYLIGHT, NORTHERN, SOUTHERN, AMERICAN };

TIME_ZONE_INFORMATION ZoneRecord(const std::wstring& name, LONG lBias, Daylight daylight, LONG lDaylightBias = -60) {
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = lBias;
    wcsncpy(tzi.StandardName, name.c_str(), 32);
    if (daylight == NO_DAYLIGHT) return tzi;
    tzi.DaylightBias = lDaylightBias;
    SYSTEMTIME begins = {0, 3, 0, 5, 2, 0, 0, 0}, ends = {0, 10, 0, 5, 3, 0, 0, 0};
    if (daylight == SOUTHERN) begins = {0, 10, 0, 1, 2, 0, 0, 0}, ends = {0, 4, 0, 1, 3, 0, 0, 0};
    if (daylight == AMERICAN) begins = {0, 3, 0, 2, 2, 0, 0, 0}, ends = {0, 11, 0, 1, 2, 0, 0, 0};
    tzi.DaylightDate = begins;
    tzi.StandardDate = ends;
    return tzi;
}

struct SameRuleCase {
    const char* what;
    TIME_ZONE_INFORMATION device;
    std::vector<std::pair<int, TIME_ZONE_INFORMATION>> records;
    int matchedMinutes;  // 1: refused
    std::vector<int> asked;
};

class SameRule : public ::testing::TestWithParam<SameRuleCase> {};

// When no zone bears the device's name, the first key whose record gives the device's
// rule this year is the device's zone; a zone that nothing equals is refused as before.
TEST_P(SameRule, FirstHeldKeyWithTheDevicesRuleWhenNoNameMatches) {
    const SameRuleCase& c = GetParam();
    FakeZoneApp app;
    CZoneMap zones;
    for (const auto& r : c.records) {
        app.zones[r.first] = r.second;
        AddZoneKeys(zones, {r.first});
    }
    UiRecorder ui;
    CUtcOffset offset = ResolveDeviceZoneOffset(&c.device, &app, zones);
    EXPECT_EQ(app.asked, c.asked);
    if (c.matchedMinutes != 1) {
        EXPECT_EQ(offset.GetTotalMinutes(), c.matchedMinutes);
        EXPECT_TRUE(ui.Messages().empty());
    } else {
        EXPECT_EQ(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
        EXPECT_EQ(ui.Texts(), std::vector<std::wstring>{MessageFor(c.device.StandardName)});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameRule,
    ::testing::Values(
        // Sao Paulo: the platform names the zone by Argentina, which has no index.
        SameRuleCase{"Sao Paulo",
                     ZoneRecord(L"Argentina Standard Time", 180, NO_DAYLIGHT),
                     {{55, ZoneRecord(L"SA Western Standard Time", 240, NO_DAYLIGHT)},
                      {65, ZoneRecord(L"E. South America Standard Time", 180, NO_DAYLIGHT)},
                      {70, ZoneRecord(L"SA Eastern Standard Time", 180, NO_DAYLIGHT)}},
                     -180, {55, 65, 70}},
        SameRuleCase{"a name beats an earlier key of the same rule",
                     ZoneRecord(L"SA Eastern Standard Time", 180, NO_DAYLIGHT),
                     {{65, ZoneRecord(L"E. South America Standard Time", 180, NO_DAYLIGHT)},
                      {70, ZoneRecord(L"SA Eastern Standard Time", 180, NO_DAYLIGHT)}},
                     -180, {65, 70}},
        SameRuleCase{"a daylight rule equal in the south",
                     ZoneRecord(L"", -600, SOUTHERN),
                     {{250, ZoneRecord(L"Cen. Australia Standard Time", -570, SOUTHERN)},
                      {260, ZoneRecord(L"E. Australia Standard Time", -600, NO_DAYLIGHT)},
                      {265, ZoneRecord(L"Tasmania Standard Time", -600, SOUTHERN)}},
                     600, {250, 260, 265}},
        // Lord Howe: half an hour of daylight time, which no zone with an index keeps.
        SameRuleCase{"Lord Howe",
                     ZoneRecord(L"Lord Howe Standard Time", -630, SOUTHERN, -30),
                     {{250, ZoneRecord(L"Cen. Australia Standard Time", -570, SOUTHERN)},
                      {255, ZoneRecord(L"AUS Eastern Standard Time", -600, SOUTHERN)}},
                     1, {250, 255}},
        SameRuleCase{"Lord Howe without a name",
                     ZoneRecord(L"", -630, SOUTHERN, -30),
                     {{255, ZoneRecord(L"AUS Eastern Standard Time", -600, SOUTHERN)}},
                     1, {255}},
        SameRuleCase{"same offset, no daylight time",
                     ZoneRecord(L"Device", -60, NORTHERN),
                     {{113, ZoneRecord(L"W. Central Africa Standard Time", -60, NO_DAYLIGHT)}},
                     1, {113}},
        SameRuleCase{"same offset, daylight time on other dates",
                     ZoneRecord(L"Device", 300, AMERICAN),
                     {{35, ZoneRecord(L"Eastern", 300, NORTHERN)}, {45, ZoneRecord(L"SA Pacific", 300, NO_DAYLIGHT)}},
                     1, {35, 45}},
        SameRuleCase{"same dates, daylight time of another length",
                     ZoneRecord(L"Device", -60, NORTHERN, -120),
                     {{95, ZoneRecord(L"Central Europe", -60, NORTHERN)}},
                     1, {95}}));

// The application holds a record with an empty name, which a missing device record must not match
// by being taken as an empty name. No index is asked at all, and the warning shows empty quotes.
TEST(DeviceZone, UnreadableDeviceRecordMatchesNothing) {
    FakeZoneApp app;
    app.AddZone(4, L"", 480);
    CZoneMap zones;
    AddZoneKeys(zones, {4});
    UiRecorder ui;
    CUtcOffset offset = ResolveDeviceZoneOffset(NULL, &app, zones);
    EXPECT_EQ(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
    EXPECT_TRUE(app.asked.empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::wstring>{MessageFor(L"")});
}

// Without an application there are no records to compare, yet the warning still carries the
// device's name.
TEST(DeviceZone, NoApplicationMatchesNothing) {
    CZoneMap zones;
    AddZoneKeys(zones, {4});
    TIME_ZONE_INFORMATION device = DeviceRecord(L"Pacific");
    UiRecorder ui;
    EXPECT_EQ(ResolveDeviceZoneOffset(&device, NULL, zones).GetHours(), UNDEFINED_OFFSET_HOURS);
    EXPECT_EQ(ui.Texts(), std::vector<std::wstring>{MessageFor(L"Pacific")});
}

// The session's application and zone table, with the platform's own device record.
TEST(DeviceZone, UsesTheSessionAndTheDeviceRecord) {
    TIME_ZONE_INFORMATION device = {};
    ASSERT_NE(::GetTimeZoneInformation(&device), TIME_ZONE_ID_INVALID);
    FakeZoneApp app;
    app.AddZone(5, device.StandardName, -330);
    {
        CPimSession session(NULL);
        ASSERT_EQ(session.m_pOutlookApp, nullptr);  // no object model is registered here
        session.m_pOutlookApp = &app;
        // The session gives up one reference and logs off once when it ends, as the counts after
        // the block show. Without this call the fake's count would drop to 0.
        app.AddRef();
        AddZoneKeys(session.m_mapZones, {5});
        g_pSession = &session;
        UiRecorder ui;
        CUtcOffset offset = GetDeviceZoneOffset();
        EXPECT_EQ(offset.GetTotalMinutes(), 330);
        EXPECT_TRUE(ui.Messages().empty());

        // With no keys left, the second lookup asks for nothing, which is why the list checked at
        // the end holds a single 5.
        session.m_mapZones.RemoveAll();
        EXPECT_EQ(GetDeviceZoneOffset().GetHours(), UNDEFINED_OFFSET_HOURS);
        EXPECT_EQ(ui.Texts(), std::vector<std::wstring>{MessageFor(device.StandardName)});
        // Cleared while the session still exists, so the global never points at a destroyed
        // object.
        g_pSession = NULL;
    }
    EXPECT_EQ(app.RefCount(), 1);
    EXPECT_EQ(app.logoffs, 1);
    EXPECT_EQ(app.asked, std::vector<int>{5});
}

// The fixed seed repeats the same 2000 records on each run. One record serves as both the device's
// and the application's, so every round must find a match.
TEST(DeviceZone, RandomRecordsNeverCrash) {
    srand(777);
    FakeZoneApp app;
    CZoneMap zones;
    for (int nKey = 1; nKey <= 300; nKey += 7) AddZoneKeys(zones, {nKey});
    for (int i = 0; i < 2000; i++) {
        app.zones.clear();
        // Gives 1, 8, and so on up to 1 + 7 * 42 = 295, which are exactly the 43 keys put in the
        // table above.
        int nIndex = 1 + 7 * (rand() % 43);
        TIME_ZONE_INFORMATION tzi = {};
        tzi.Bias = (rand() << 16) ^ rand();
        tzi.StandardBias = (rand() << 16) ^ rand();
        // All 32 characters are filled, leaving no terminator, and about a third are blanks, so
        // many names end in white space that has to be trimmed.
        for (int n = 0; n < 32; n++) tzi.StandardName[n] = static_cast<WCHAR>(rand() % 3 == 0 ? L' ' : L'a' + rand() % 2);
        app.zones[nIndex] = tzi;
        CUtcOffset offset = ResolveDeviceZoneOffset(&tzi, &app, zones);
        ASSERT_NE(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
        // Added in 64 bits because two large biases can exceed the range of a LONG. A positive sum
        // lies west of UTC and has sign -1; zero and negative sums have sign 1.
        LONGLONG llBias = static_cast<LONGLONG>(tzi.Bias) + tzi.StandardBias;
        ASSERT_EQ(offset.m_nSign, llBias > 0 ? -1 : 1);
    }
}

// ---------------------------------------------------------------------------
// Against the platform: run with TZ set and TARVIX_EXPECTED_DEVICE_OFFSET naming the
// offset the device's zone must resolve to, or "refused".

TEST(DevicePlatform, ResolvesTheDeviceZoneThroughThePlatformsZoneTable) {
    const char* expected = getenv("TARVIX_EXPECTED_DEVICE_OFFSET");
    if (expected == NULL) GTEST_SKIP() << "needs TZ and TARVIX_EXPECTED_DEVICE_OFFSET";
    TIME_ZONE_INFORMATION device = {};
    ::GetTimeZoneInformation(&device);

    FakeZoneApp app;
    app.AddRegistryZones();
    {
        CPimSession session(NULL);
        session.m_pOutlookApp = &app;
        app.AddRef();
        g_strDataDirectory.Empty();
        ASSERT_EQ(LoadZoneList(session.m_mapZones), 0);
        // Set only after the fatal check on the zone list: a failed ASSERT returns at once and
        // would leave the global pointing at a session that is gone.
        g_pSession = &session;
        UiRecorder ui;
        CUtcOffset offset = GetDeviceZoneOffset();
        g_pSession = NULL;
        if (std::string(expected) == "refused") {
            EXPECT_EQ(offset.GetHours(), UNDEFINED_OFFSET_HOURS);
            EXPECT_EQ(ui.Texts(), std::vector<std::wstring>{MessageFor(device.StandardName)});
            // Every zone of the table from 1 to 300 was asked once.
            EXPECT_EQ(app.asked.size(), app.zones.size() - (app.zones.count(0) ? 1 : 0));
        } else {
            std::wstring text(expected, expected + strlen(expected));
            EXPECT_EQ(TextOf(offset), text) << "device zone: " << std::string(device.StandardName, device.StandardName + wcslen(device.StandardName));
            EXPECT_TRUE(ui.Messages().empty());
        }
    }
    EXPECT_EQ(app.RefCount(), 1);
}
