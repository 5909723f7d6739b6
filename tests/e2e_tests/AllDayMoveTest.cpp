// All-day events: the hidden start and the pattern's start go to midnight in GMT-10 while
// the dialog sets up, and the dialog never shows.
#include "EndToEnd.h"

#include <cstdlib>

namespace e2e {
namespace {

// The tests compare whole messages, so this text has to match the program's word for word,
// including the quotes around the zone name.
const char kAllDayQuestion[] =
    "The hidden start time for the period of this all-day event will be moved so that in GMT-10 time zone "
    "(\"Hawaii\") it will be 00.00-00.01 a.m. of the same date. Is it OK?";
const char kRecurringQuestion[] =
    "Program can move only all the instances of selected recurring appointment. Is it OK?";

json Question(const char* text) { return Message("calendar", text, "question", "yesno", "yes"); }

// The same days as in AllDayEvent, here with seconds because they are the base for the values
// compared with what Show returns. Changing a day means changing both places.
const char kDay[] = "2027-01-05 00:00:00";
const char kPatternDay[] = "2026-12-29 00:00:00";

// An all-day event of 5 January 2027 whose pattern starts a week earlier.
NewAppointment AllDayEvent(bool recurring) {
    // patternStart is set even when recurring is false, because the tests expect the pattern to
    // move for a single event too.
    NewAppointment added;
    added.start = "2027-01-05 00:00";
    added.allDay = true;
    added.recurring = recurring;
    added.patternStart = "2026-12-29 00:00";
    return added;
}

// The device zones of the runs (TZ), the Windows zone Wine gives each, and the shift with
// "DST Source" clear: 600 minutes plus the device's standard offset.
struct DeviceZone {
    // Matched exactly against the TZ variable; one process sees one device zone, so covering the
    // table takes a run per zone.
    const char* tz;
    const wchar_t* windowsName;
    // Berlin, for example, is 600 + 60 = 660: midnight in GMT-10 is 10:00 GMT, which is 11:00 at
    // GMT+1, eleven hours after local midnight.
    int minutes;
};

const DeviceZone kDeviceZones[] = {
    {"Asia/Riyadh", L"Arab Standard Time", 780},                // GMT+3, index 150
    {"Europe/Berlin", L"Central Europe Standard Time", 660},    // GMT+1, index 95
    {"UTC", L"Greenwich Standard Time", 600},                   // GMT, index 90
    {"America/New_York", L"Eastern Standard Time", 300},        // GMT-5, index 35
    {"Pacific/Honolulu", L"Hawaiian Standard Time", 0},         // GMT-10, index 2
    {"Pacific/Pago_Pago", L"UTC-11", -60},                      // GMT-11, index 1
};

TEST(AllDayDeviceZone, MovesStartAndPatternToMidnightInGmtMinus10) {
    const char* tz = std::getenv("TZ");
    const DeviceZone* zone = nullptr;
    for (const DeviceZone& known : kDeviceZones)
        if (tz != nullptr && strcmp(known.tz, tz) == 0) zone = &known;
    if (zone == nullptr) GTEST_SKIP() << "no all-day case for TZ=" << (tz ? tz : "(unset)");
    ASSERT_EQ(DeviceZoneName(), zone->windowsName);

    // Recurring or not, the pattern moves; "DST Target" plays no part.
    for (bool dstSource : {false, true}) {
        SCOPED_TRACE(dstSource ? "DST Source checked" : "DST Source clear");
        ClearSettings();
        PutSetting(L"DSTsrc", dstSource);
        PutSetting(L"DSTdest", !dstSource);
        json stored = AllSettings();
        bool recurring = dstSource;
        Calendar calendar;
        LONG oid = calendar.Add(AllDayEvent(recurring));
        json before = calendar.Show(oid);
        RunResult run = calendar.Run(recurring ? "yes\nyes\n" : "yes\n", {oid});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<json> questions = {Question(kAllDayQuestion)};
        if (recurring) questions.push_back(Question(kRecurringQuestion));
        EXPECT_EQ(run.Of("message"), questions);
        EXPECT_TRUE(run.Of("dialog-shown").empty());
        EXPECT_TRUE(run.gdi.seen);
        // Written and saved even when the shift is 0.
        EXPECT_EQ(run.Calls(L"GetRecurrencePattern"), 1);
        EXPECT_EQ(run.Calls(L"put_StartTime"), 1);
        EXPECT_EQ(run.Calls(L"put_Start"), 1);
        EXPECT_EQ(run.Calls(L"Save"), 1);

        int minutes = zone->minutes + (dstSource ? 60 : 0);
        json expected = before;
        expected["start"] = Shifted(kDay, minutes);
        expected["end"] = Shifted(kDay, minutes + 24 * 60);
        expected["patternStart"] = Shifted(kPatternDay, minutes);
        EXPECT_EQ(calendar.Show(oid), expected);
        EXPECT_EQ(AllSettings(), stored);

        // Run again, the event stays where the first run put it, on its own date.
        RunResult again = calendar.Run(recurring ? "yes\nyes\n" : "yes\n", {oid});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.Calls(L"put_Start"), minutes == 0 ? 1 : 0);
        EXPECT_EQ(calendar.Show(oid), expected);
    }
}

TEST_F(CentralEurope, ASecondAllDayRunWithAutoDstKeepsTheDate) {
    // 12 April in Paris's summer time: 00:00 to 12:00 once, and there it stays.
    PutAutoDst(1);
    Calendar calendar;
    NewAppointment added = AllDayEvent(false);
    added.start = "2027-04-12 00:00";
    added.patternStart = "2027-04-12 00:00";
    LONG oid = calendar.Add(added);
    for (int run = 1; run <= 2; ++run) {
        RunResult moved = calendar.Run("yes\n", {oid});
        EXPECT_EQ(moved.status, 0) << moved.err;
        json after = calendar.Show(oid);
        EXPECT_EQ(after["start"], "2027-04-12 12:00:00") << run;
        EXPECT_EQ(after["patternStart"], "2027-04-12 12:00:00") << run;
        EXPECT_EQ(moved.Calls(L"Save"), run == 1 ? 1 : 0);
    }
}

// A failure ends the move with its message and closes the dialog; the event is not saved.
struct FailureCase {
    const char* name;
    std::vector<std::wstring> options;
    std::string zones;
    json message;
    // Shows how far the move got: 0 when it ends before the pattern is fetched, 1 when it fails at
    // the pattern or later.
    LONG patterns;  // GetRecurrencePattern calls
};

class AllDayFails : public CentralEurope, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AllDayFails, SaysSoAndLeavesTheEventAsItWas) {
    const FailureCase& c = GetParam();
    PutSetting(L"DSTsrc", 0);
    Calendar calendar(kCities, c.zones.c_str());
    LONG oid = calendar.Add(AllDayEvent(false));
    json before = calendar.Show(oid);
    RunResult run = calendar.Run("yes\nok\n", {oid}, c.options);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.Of("message"), std::vector<json>({Question(kAllDayQuestion), c.message}));
    EXPECT_TRUE(run.Of("dialog-shown").empty());
    EXPECT_TRUE(run.gdi.seen);
    EXPECT_EQ(run.Calls(L"GetRecurrencePattern"), c.patterns);
    EXPECT_EQ(calendar.Show(oid), before);
}

json Failed(const char* text) { return Message("dialog", text, "error", "ok", "ok"); }

const char kNoStart[] = "Failed to read appointment start time";
const char kNoPattern[] = "Failed to get recurrency";
const char kNotSaved[] = "Failed to save changed appointment";

// Each fault is a call name and the status it is to return.
std::vector<std::wstring> Fail(const wchar_t* fault) { return {L"--fail", fault}; }

INSTANTIATE_TEST_SUITE_P(
    Table, AllDayFails,
    ::testing::Values(
        FailureCase{"StartUnreadable", Fail(L"get_Start=0x80004005"), kZones, Failed(kNoStart), 0},
        FailureCase{"NoPattern", Fail(L"GetRecurrencePattern=0x80004005"), kZones, Failed(kNoPattern), 1},
        FailureCase{"PatternUnreadable", Fail(L"get_StartTime=0x80004005"), kZones, Failed(kNoPattern), 1},
        FailureCase{"PatternNotWritten", Fail(L"put_StartTime=0x80004005"), kZones, Failed(kNoPattern), 1},
        FailureCase{"PatternWrittenWithStatusOne", Fail(L"put_StartTime=1"), kZones, Failed(kNoPattern), 1},
        FailureCase{"StartNotWritten", Fail(L"put_Start=0x80004005"), kZones, Failed(kNotSaved), 1},
        FailureCase{"StartWrittenWithStatusOne", Fail(L"put_Start=1"), kZones, Failed(kNotSaved), 1},
        FailureCase{"SaveFails", Fail(L"Save=0x80004005"), kZones, Failed(kNotSaved), 1},
        FailureCase{"SaveAnswersNotZero", Fail(L"Save=1"), kZones, Failed(kNotSaved), 1},
        // The zone table lacks the device's zone and Western Europe, of the same rule: only
        // the device-zone message.
        FailureCase{"DeviceZoneNotInTheTable", {}, Without(Without(kZones, "95,").c_str(), "110,"),
                    Message("none",
                            "Invalid timezone information (\"Central Europe Standard Time\") for current city. "
                            "Correction will be cancelled.",
                            "error", "ok", "ok", "Error"),
                    0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
