// AutoDST end to end: with the switch on, a correction takes daylight saving from the
// zones' own rules and lands where the IANA zone database says. Each expected start was
// worked out on the build machine with Python's zoneinfo, the typed time read on the
// city's clock (fold 0) and converted to the device's:
//   datetime(2027, 7, 14, 9, 5, tzinfo=ZoneInfo("America/New_York"))
//       .astimezone(ZoneInfo("Europe/Berlin"))                      -> 2027-07-14 15:05+02:00
// and each box is that zone's dst() at the typed time (target) or at the result (source).
#include "EndToEnd.h"

namespace e2e {
namespace {

// The zone keys are Pocket Outlook's indices: the rules come from the platform's records.
const char kAutoDstCities[] =
    "10,Berlin,Germany,110\n"
    "11,Lima,Peru,45\n"
    "12,Tokyo,Japan,235\n"
    "20,New York,United States,35\n"
    "21,London,United Kingdom,85\n"
    "22,Sydney,Australia,255\n";
const char kAutoDstZones[] =
    "35,-05:00,Eastern Time of the United States and Canada\n"
    "45,-05:00,Colombia, Ecuador and Peru\n"
    "85,+00:00,\"Dublin, Lisbon, London\"\n"
    "95,+01:00,Central Europe: Budapest, Prague\n"
    "110,+01:00,Western Europe: Amsterdam, Berlin, Rome\n"
    "235,+09:00,Japan: Osaka, Sapporo, Tokyo\n"
    "255,+10:00,Australia East: Canberra, Melbourne, Sydney\n";

struct AutoDstCase {
    const char* device;  // the platform's name of the device's zone (TZ of the run)
    const char* city;
    const char* typed;
    const char* start;  // after the correction, on the device's clock
    bool source, target;
};

class AutoDst : public EndToEnd, public ::testing::WithParamInterface<AutoDstCase> {};

TEST_P(AutoDst, MovesAsTheZoneDatabaseDoes) {
    const AutoDstCase& c = GetParam();
    std::string device(c.device);
    ASSERT_EQ(DeviceZoneName(), std::wstring(device.begin(), device.end())) << "run with the device's TZ";
    PutAutoDst(1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = c.typed;
    LONG oid = calendar.Add(added);
    RunResult run = calendar.Run("select " + std::string(c.city) + "\npress OK\n", {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.Of("message").empty());
    std::vector<json> states = run.Of("state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front()["dstSource"], c.source);
    EXPECT_EQ(states.front()["dstTarget"], c.target);
    json shown = calendar.Show(oid);
    EXPECT_EQ(shown["start"], c.start);
    EXPECT_EQ(SettingBytes(L"DSTsrc"), StoredUnit(c.source));
    EXPECT_EQ(SettingBytes(L"DSTdest"), StoredUnit(c.target));
}

std::string CaseName(const ::testing::TestParamInfo<AutoDstCase>& info) {
    std::string name = std::string(info.param.city) + "_" + info.param.typed;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

const char kBerlin[] = "Central Europe Standard Time";
const char kNewYork[] = "Eastern Standard Time";
const char kTokyo[] = "Tokyo Standard Time";

// TZ=Europe/Berlin.
INSTANTIATE_TEST_SUITE_P(
    Berlin, AutoDst,
    ::testing::Values(AutoDstCase{kBerlin, "New York", "2027-01-13 09:05", "2027-01-13 15:05:00", false, false},
                      AutoDstCase{kBerlin, "New York", "2027-07-14 09:05", "2027-07-14 15:05:00", true, true},
                      AutoDstCase{kBerlin, "Lima", "2027-01-13 09:05", "2027-01-13 15:05:00", false, false},
                      AutoDstCase{kBerlin, "Lima", "2027-07-14 09:05", "2027-07-14 16:05:00", true, false},
                      AutoDstCase{kBerlin, "Sydney", "2027-01-13 09:05", "2027-01-12 23:05:00", false, true},
                      AutoDstCase{kBerlin, "Sydney", "2027-07-14 09:05", "2027-07-14 01:05:00", true, false},
                      AutoDstCase{kBerlin, "Tokyo", "2027-01-13 09:05", "2027-01-13 01:05:00", false, false},
                      AutoDstCase{kBerlin, "Tokyo", "2027-07-14 09:05", "2027-07-14 02:05:00", true, false},
                      // Other years keep their own rules: in 2000 New York's summer time
                      // began in April and Sydney's in August, for the Olympics.
                      AutoDstCase{kBerlin, "New York", "2000-03-20 09:05", "2000-03-20 15:05:00", false, false},
                      AutoDstCase{kBerlin, "New York", "2000-10-30 09:05", "2000-10-30 15:05:00", false, false},
                      AutoDstCase{kBerlin, "Sydney", "2000-09-15 09:05", "2000-09-15 00:05:00", true, true},
                      AutoDstCase{kBerlin, "New York", "2030-11-01 09:05", "2030-11-01 14:05:00", false, true},
                      AutoDstCase{kBerlin, "Sydney", "2030-04-07 09:05", "2030-04-07 01:05:00", true, false},
                      AutoDstCase{kBerlin, "Lima", "2030-07-15 09:05", "2030-07-15 16:05:00", true, false}),
    CaseName);

// TZ=America/New_York: the weeks in which New York, London and Sydney change their clocks,
// on the device's side (03-14, 11-07 before and after 07:00 and 06:00 UTC) and the city's.
INSTANTIATE_TEST_SUITE_P(
    NewYork, AutoDst,
    ::testing::Values(AutoDstCase{kNewYork, "London", "2027-03-13 09:05", "2027-03-13 04:05:00", false, false},
                      AutoDstCase{kNewYork, "London", "2027-03-20 09:05", "2027-03-20 05:05:00", true, false},
                      AutoDstCase{kNewYork, "London", "2027-03-28 09:05", "2027-03-28 04:05:00", true, true},
                      AutoDstCase{kNewYork, "London", "2027-10-30 09:05", "2027-10-30 04:05:00", true, true},
                      AutoDstCase{kNewYork, "London", "2027-11-03 09:05", "2027-11-03 05:05:00", true, false},
                      AutoDstCase{kNewYork, "London", "2027-11-07 09:05", "2027-11-07 04:05:00", false, false},
                      AutoDstCase{kNewYork, "Sydney", "2027-03-14 17:30", "2027-03-14 01:30:00", false, true},
                      AutoDstCase{kNewYork, "Sydney", "2027-03-14 18:30", "2027-03-14 03:30:00", true, true},
                      AutoDstCase{kNewYork, "Sydney", "2027-04-03 09:05", "2027-04-02 18:05:00", true, true},
                      AutoDstCase{kNewYork, "Sydney", "2027-04-04 09:05", "2027-04-03 19:05:00", true, false},
                      AutoDstCase{kNewYork, "Sydney", "2027-10-02 09:05", "2027-10-01 19:05:00", true, false},
                      AutoDstCase{kNewYork, "Sydney", "2027-10-03 09:05", "2027-10-02 18:05:00", true, true},
                      AutoDstCase{kNewYork, "Sydney", "2027-11-07 16:30", "2027-11-07 01:30:00", true, true},
                      AutoDstCase{kNewYork, "Sydney", "2027-11-07 17:30", "2027-11-07 01:30:00", false, true}),
    CaseName);

// TZ=Asia/Tokyo: Berlin on the last Sundays of March and October, around 01:00 UTC. 02:30
// on 28 March does not exist in Berlin and reads as standard time; 02:30 on 31 October
// happens twice and reads as its first, daylight, showing.
INSTANTIATE_TEST_SUITE_P(
    Tokyo, AutoDst,
    ::testing::Values(AutoDstCase{kTokyo, "Berlin", "2027-03-28 01:30", "2027-03-28 09:30:00", false, false},
                      AutoDstCase{kTokyo, "Berlin", "2027-03-28 02:30", "2027-03-28 10:30:00", false, false},
                      AutoDstCase{kTokyo, "Berlin", "2027-03-28 03:30", "2027-03-28 10:30:00", false, true},
                      AutoDstCase{kTokyo, "Berlin", "2027-10-31 01:30", "2027-10-31 08:30:00", false, true},
                      AutoDstCase{kTokyo, "Berlin", "2027-10-31 02:30", "2027-10-31 09:30:00", false, true},
                      AutoDstCase{kTokyo, "Berlin", "2027-10-31 03:30", "2027-10-31 11:30:00", false, false}),
    CaseName);

class AutoDstBerlin : public CentralEurope {};

TEST_F(AutoDstBerlin, SecondCorrectionEndsWhereASingleOneWould) {
    // 9:05 typed as Lima's time in July, then corrected to Sydney's: 9:05 AEST is 23:05 UTC
    // the day before, 01:05 CEST in Berlin.
    PutAutoDst(1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = "2027-07-14 09:05";
    LONG oid = calendar.Add(added);
    EXPECT_EQ(calendar.Run("select Lima\npress OK\n", {oid}).status, 0);
    EXPECT_EQ(calendar.Show(oid)["start"], "2027-07-14 16:05:00");
    EXPECT_EQ(calendar.Run("select Sydney\npress OK\n", {oid}).status, 0);
    json shown = calendar.Show(oid);
    EXPECT_EQ(shown["start"], "2027-07-14 01:05:00");
    EXPECT_EQ(shown["location"], "Office-->Sydney - 9:05 (255)");
}

// Two corrections in a row whose typed moments lie on either side of the device's switch
// to or from summer time: the second lands where a first correction to its city would.
struct TwoCorrections {
    const char* typed;
    const char* first;
    const char* firstStart;
    const char* second;
    const char* secondStart;
};

class AutoDstTwice : public CentralEurope, public ::testing::WithParamInterface<TwoCorrections> {};

TEST_P(AutoDstTwice, SecondCorrectionTakesTheDevicesDaylightSavingAtTheNewStart) {
    const TwoCorrections& c = GetParam();
    PutAutoDst(1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = c.typed;
    LONG oid = calendar.Add(added);
    ASSERT_EQ(calendar.Run("select " + std::string(c.first) + "\npress OK\n", {oid}).status, 0);
    EXPECT_EQ(calendar.Show(oid)["start"], c.firstStart);
    ASSERT_EQ(calendar.Run("select " + std::string(c.second) + "\npress OK\n", {oid}).status, 0);
    EXPECT_EQ(calendar.Show(oid)["start"], c.secondStart);
}

// zoneinfo: 20:00 in Lima on 27 March is 01:00 UTC on the 28th, the instant Berlin goes to
// summer time (03:00); 20:00 in Tokyo on the 27th is 11:00 UTC, 12:00 in Berlin. Back the
// other way: 09:00 in Tokyo on the 28th is 00:00 UTC, 01:00 in Berlin's winter time;
// 09:00 in Lima is 14:00 UTC, 16:00 in Berlin's summer time. In October, the switch back.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoDstTwice,
    ::testing::Values(
        TwoCorrections{"2027-03-27 20:00", "Lima", "2027-03-28 03:00:00", "Tokyo", "2027-03-27 12:00:00"},
        TwoCorrections{"2027-03-28 09:00", "Tokyo", "2027-03-28 01:00:00", "Lima", "2027-03-28 16:00:00"},
        TwoCorrections{"2027-10-30 20:30", "Lima", "2027-10-31 02:30:00", "Tokyo", "2027-10-30 13:30:00"},
        TwoCorrections{"2027-10-31 09:30", "Tokyo", "2027-10-31 02:30:00", "Lima", "2027-10-31 15:30:00"}),
    [](const ::testing::TestParamInfo<TwoCorrections>& info) { return "Case" + std::to_string(info.index); });

TEST_F(CentralEurope, AFreshInstallHasAutoDstOn) {
    // A prefix the add-in was never installed in: the first run installs it, AutoDST on.
    // zoneinfo: 08:00 in Sydney on 10 February (summer time, +11) is 21:00 UTC on the 9th,
    // 22:00 in Paris; 09:05 in New York on 14 July is 15:05 in Paris.
    const struct {
        const char* city;
        const char* typed;
        const char* start;
    } cases[] = {{"Sydney", "2027-02-10 08:00", "2027-02-09 22:00:00"},
                 {"New York", "2027-07-14 09:05", "2027-07-14 15:05:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.city);
        ClearSettings();
        UninstallAddin();
        Calendar calendar(kAutoDstCities, kAutoDstZones);
        NewAppointment added;
        added.start = c.typed;
        LONG oid = calendar.Add(added);
        RunResult run = calendar.Run("select " + std::string(c.city) + "\npress OK\n", {oid});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(calendar.Show(oid)["start"], c.start);
    }
}

// What AutoDST did, as the transcript's state and the before/after line tell it; a box the
// user changed, or a run with AutoDST off, has no reason.
struct ToldCase {
    const char* city;
    const char* typed;
    const char* script;  // after the select, before OK
    const char* target;  // the state's dstTargetReason, null for none
    const char* source;  // its dstSourceReason
    const char* rule;    // what the before/after line adds, null for nothing
    const char* first = nullptr;     // the city of a correction made before, if any
    const char* location = "Office";  // as typed in, a note included
};

class AutoDstTold : public CentralEurope, public ::testing::WithParamInterface<ToldCase> {};

TEST_P(AutoDstTold, StateAndChangeLineSayWhy) {
    const ToldCase& c = GetParam();
    PutAutoDst(1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = c.typed;
    added.location = c.location;
    LONG oid = calendar.Add(added);
    if (c.first != nullptr) {
        ASSERT_EQ(calendar.Run("select " + std::string(c.first) + "\npress OK\n", {oid}).status, 0);
    }
    RunResult run = calendar.Run("select " + std::string(c.city) + "\n" + c.script + "press OK\n", {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<json> states = run.Of("state");
    ASSERT_GE(states.size(), 1u);
    const json& last = states.back();  // the boxes as OK reads them
    // A box without a reason has no member for it.
    auto reason = [&](const char* member) { return last.contains(member) ? last[member] : json(); };
    auto expected = [](const char* text) { return text == nullptr ? json() : json(text); };
    EXPECT_EQ(reason("dstTargetReason"), expected(c.target));
    EXPECT_EQ(reason("dstSourceReason"), expected(c.source));
    ASSERT_EQ(run.changes.size(), 1u);
    if (c.rule != nullptr) {
        EXPECT_NE(run.err.find(std::string(" (") + c.rule + ")\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.changes.front()["autoDst"], c.rule);
    } else {
        EXPECT_EQ(run.err.find("(AutoDST"), std::string::npos) << run.err;
        EXPECT_FALSE(run.changes.front().contains("autoDst"));
    }
}

// zoneinfo: New York keeps summer time on 14 July (15:05 in Berlin, summer time too) and
// none on 13 January; 9:05 in Sydney on 13 January (summer time, +11) is 23:05 in Berlin
// on the 12th, in winter.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoDstTold,
    ::testing::Values(
        ToldCase{"New York", "2027-07-14 09:05", "", "New York, summer time on 2027-07-14",
                 "device, summer time on 2027-07-14", "AutoDST: New York summer time, device summer time on 2027-07-14"},
        ToldCase{"New York", "2027-01-13 09:05", "", "New York, standard time on 2027-01-13",
                 "device, standard time on 2027-01-13",
                 "AutoDST: New York standard time, device standard time on 2027-01-13"},
        ToldCase{"Sydney", "2027-01-13 09:05", "", "Sydney, summer time on 2027-01-13",
                 "device, standard time on 2027-01-12",
                 "AutoDST: Sydney summer time on 2027-01-13, device standard time on 2027-01-12"},
        ToldCase{"Tokyo", "2027-07-14 09:05", "", "Tokyo, standard time on 2027-07-14",
                 "device, summer time on 2027-07-14", "AutoDST: Tokyo standard time, device summer time on 2027-07-14"},
        // The user turned the target's box off: that box is the user's, the source's still AutoDST's.
        ToldCase{"New York", "2027-07-14 09:05", "check \"DST Target\" off\n", nullptr,
                 "device, summer time on 2027-07-14", nullptr},
        // Second corrections start again from the noted time on the noted city's clock. After
        // New York in January the start holds no daylight hour: the reasons of a first one.
        ToldCase{"Tokyo", "2027-01-13 09:05", "", "Tokyo, standard time on 2027-01-13",
                 "device, standard time on 2027-01-13",
                 "AutoDST: Tokyo standard time, device standard time on 2027-01-13", "New York"},
        // After Lima in July the start holds the device's summer hour (16:05): 9:05 in Tokyo
        // is 02:05 in Berlin's summer time, which the start has already.
        ToldCase{"Tokyo", "2027-07-14 09:05", "", "Tokyo, standard time on 2027-07-14",
                 "device, summer time on 2027-07-14, taking back the hour of the correction to Lima",
                 "AutoDST: Tokyo standard time, device summer time on 2027-07-14, taking back the hour of the "
                 "correction to Lima",
                 "Lima"},
        // After Sydney in January the start is an hour early (23:05 on the 12th, Sydney's
        // summer hour): 9:05 in Tokyo is 01:05 in Berlin's winter.
        ToldCase{"Tokyo", "2027-01-13 09:05", "", "Tokyo, standard time on 2027-01-13",
                 "device, standard time on 2027-01-13, taking back the hour of the correction to Sydney",
                 "AutoDST: Tokyo standard time, device standard time on 2027-01-13, taking back the hour of the "
                 "correction to Sydney",
                 "Sydney"},
        // Across the device's switch: 20:00 in Lima on 27 March is 03:00 on the 28th in
        // Berlin's summer time; 20:00 in Tokyo on the 27th is 12:00 in its winter, so the
        // target's box takes the summer hour back.
        ToldCase{"Tokyo", "2027-03-27 20:00", "",
                 "Tokyo, standard time on 2027-03-27, taking back the hour of the correction to Lima",
                 "device, standard time on 2027-03-27",
                 "AutoDST: Tokyo standard time, device standard time on 2027-03-27, taking back the hour of the "
                 "correction to Lima",
                 "Lima"},
        // A start retyped since the note (not where it put 9:05 Lima time): the noted city's
        // clock at the noted time is the source.
        ToldCase{"Tokyo", "2027-07-14 12:00", "", "Tokyo, standard time on 2027-07-14",
                 "Lima, standard time on 2027-07-14", "AutoDST: Tokyo standard time, Lima standard time on 2027-07-14",
                 nullptr, "Office-->Lima - 9:05 (45)"}),
    [](const ::testing::TestParamInfo<ToldCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(AutoDstBerlin, TheConsoleViewSaysWhy) {
    // Typing "new" finds New York, Enter taps it, Tab and Enter press OK.
    PutAutoDst(1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = "2027-07-14 09:05";
    std::string out = calendar.RunConsole("new\r\t\r", calendar.Add(added));
    EXPECT_NE(out.find("[x] DST Target    [x] DST Source \nDST Target: on (New York, summer time on 2027-07-14)\n"
                       "DST Source: on (device, summer time on 2027-07-14)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(u8"start 09:05 → 15:05, Location \"Office\" → \"Office-->New York - 9:05 (35)\" "
                       "(AutoDST: New York summer time, device summer time on 2027-07-14)\n"),
              std::string::npos)
        << out;
}

TEST_F(AutoDstBerlin, OffTellsNoReason) {
    PutAutoDst(0);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = "2027-07-14 09:05";
    LONG oid = calendar.Add(added);
    RunResult run = calendar.Run("select New York\npress OK\n", {oid});
    std::vector<json> states = run.Of("state");
    ASSERT_FALSE(states.empty());
    EXPECT_FALSE(states.front().contains("dstTargetReason"));
    EXPECT_FALSE(states.front().contains("dstSourceReason"));
    EXPECT_EQ(run.err.find("(AutoDST"), std::string::npos) << run.err;
}

TEST_F(AutoDstBerlin, OffLeavesTheRememberedBoxes) {
    // The same July call to New York with the switch at 0 keeps the boxes as remembered.
    PutAutoDst(0);
    PutSetting(L"DSTsrc", 0);
    PutSetting(L"DSTdest", 1);
    Calendar calendar(kAutoDstCities, kAutoDstZones);
    NewAppointment added;
    added.start = "2027-07-14 09:05";
    LONG oid = calendar.Add(added);
    RunResult run = calendar.Run("select New York\npress OK\n", {oid});
    std::vector<json> states = run.Of("state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front()["dstSource"], false);
    EXPECT_EQ(states.front()["dstTarget"], true);
    EXPECT_EQ(calendar.Show(oid)["start"], "2027-07-14 14:05:00");
    EXPECT_EQ(run.Calls(L"GetTimeZoneInformationFromIndex"), 4);  // the device's zone alone
}

}  // namespace
}  // namespace e2e
