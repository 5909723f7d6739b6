// OK in the dialog: the start moves from the target city's clock to the source clock, the
// Location note is written and read back by the next correction, and the choices are kept.
#include "EndToEnd.h"

#include "resources/resource.h"

namespace e2e {
namespace {

// Pocket Outlook's zones asked for while resolving the device's zone on a +01:00 device:
// the held keys 1, 2, 9, 35, 45, 85, 90 and 95, where the scan stops.
const LONG kDeviceLookups = 8;

struct Correction {
    const char* city;
    WORD key;
    LONG zoneLookups;  // 0 when the noted zone is the source
    const char* startAfter;
    const char* locationAfter;
    bool dstSource = false;
    bool dstTarget = false;
};

struct MoveCase {
    const char* name;
    const char* location;
    const char* start;
    std::vector<Correction> corrections;
};

class Move : public CentralEurope, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Move, WritesTheStartAndTheNote) {
    const MoveCase& c = GetParam();
    Calendar calendar;
    NewAppointment added;
    added.location = c.location;
    added.start = c.start;
    LONG oid = calendar.Add(added);
    for (const Correction& step : c.corrections) {
        SCOPED_TRACE(step.city);
        json before = calendar.Show(oid);
        RunResult run = calendar.Run(MoveScript(step.city, step.dstSource, step.dstTarget), {oid});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.Kinds(),
                  std::vector<std::string>({"dialog-shown", "state", "state", "state", "dialog-closed", "done"}));
        EXPECT_EQ(run.Calls(L"GetTimeZoneInformationFromIndex"), step.zoneLookups);
        EXPECT_EQ(run.Calls(L"Save"), 1);

        json expected = before;
        expected["start"] = step.startAfter;
        expected["end"] = Shifted(step.startAfter, 60);
        expected["location"] = step.locationAfter;
        EXPECT_EQ(calendar.Show(oid), expected);
        // The transcript tells the same from the store.
        auto moved = [](const json& shown) {
            return json{{"start", shown["start"]}, {"end", shown["end"]}, {"location", shown["location"]},
                        {"patternStart", shown["patternStart"]}};
        };
        EXPECT_EQ(run.changes, std::vector<json>({json{{"event", "changed"}, {"oid", oid}, {"before", moved(before)},
                                                       {"after", moved(expected)}}}));
        EXPECT_EQ(SettingBytes(L"SelCityInd"), StoredUnit(step.key));
        EXPECT_EQ(SettingBytes(L"DSTsrc"), StoredUnit(step.dstSource));
        EXPECT_EQ(SettingBytes(L"DSTdest"), StoredUnit(step.dstTarget));
    }
}

NewAppointment AllDay() {
    NewAppointment added;
    added.start = "2027-01-05 00:00";
    added.allDay = true;
    added.patternStart = "2026-12-29 00:00";
    return added;
}

// Beside the transcript the run tells people which appointment it is about and, from the
// store, what changed in it.
TEST_F(CentralEurope, TheRunNamesTheAppointmentAndSaysWhatChanged) {
    struct Case {
        const char* script;
        NewAppointment added;
        const char* told;
    } cases[] = {
        {"select lima\npress OK\n", NewAppointment(),
         u8"Appointment 1: Call, 2027-01-05 09:05–10:05, Location \"Office\"\n"
         u8"Call: start 09:05 → 15:05, Location \"Office\" → \"Office-->Lima - 9:05 (45)\"\n"},
        {"press Cancel\n", NewAppointment(),
         u8"Appointment 1: Call, 2027-01-05 09:05–10:05, Location \"Office\"\nCall: nothing changed\n"},
        // An all-day event: its hidden start and its pattern's start go to midnight in GMT-10.
        {"yes\n", AllDay(),
         u8"Appointment 1: Call, 2027-01-05 00:00–2027-01-06 00:00, Location \"Office\", all-day\n"
         u8"Call: start 00:00 → 11:00, pattern start 00:00 → 11:00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ClearSettings();
        PutSetting(L"DSTsrc", 0);
        Calendar calendar;
        LONG oid = calendar.Add(c.added);
        RunResult run = calendar.Run(c.script, {oid});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.told);
    }
}

// The device is at +01:00; Lima's zone 45 and Montréal's 35 are at -05:00, Tokyo's 235 at
// +09:00, Baden-Baden's 110 at +01:00.
TEST_F(CentralEurope, PickingTheNotedCityAgainChangesNothing) {
    // Unsure whether it was done, the user corrects to Lima a second time.
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    ASSERT_EQ(calendar.Run(MoveScript("Lima", false, false), {oid}).status, 0);
    json corrected = calendar.Show(oid);
    EXPECT_EQ(corrected["start"], "2027-01-05 15:05:00");
    RunResult again = calendar.Run(MoveScript("Lima", false, false), {oid});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.changes, std::vector<json>({json{{"event", "unchanged"}, {"oid", oid}}}));
    EXPECT_EQ(calendar.Show(oid), corrected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Move,
    ::testing::Values(
        MoveCase{"FirstCorrectionToLima",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Office-->Lima - 9:05 (45)"}}},
        // The noted zone is the source: back by 840 minutes, the first time kept.
        MoveCase{"SecondCorrectionToTokyoKeepsTheFirstTime",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Office-->Lima - 9:05 (45)"},
                  {"Tokyo", 12, 0, "2027-01-05 01:05:00", "Office-->Tokyo - 9:05 (235)"}}},
        // The noted zone has the target's offset and the start is where the note put it:
        // the correction is made already, and nothing moves.
        MoveCase{"SecondCorrectionToTheNotedOffsetMovesNothing",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Office-->Lima - 9:05 (45)"},
                  {u8"Montréal", 13, kDeviceLookups, "2027-01-05 15:05:00", u8"Office-->Montréal - 9:05 (35)"}}},
        MoveCase{"HyphenInTheNotedCityName",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Baden-Baden", 14, kDeviceLookups, "2027-01-05 09:05:00", "Office-->Baden-Baden - 9:05 (110)"},
                  {"Tokyo", 12, 0, "2027-01-05 01:05:00", "Office-->Tokyo - 9:05 (235)"}}},
        MoveCase{"CommaInTheNotedCityName",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Washington, D.C.", 300, kDeviceLookups, "2027-01-05 15:05:00",
                   "Office-->Washington, D.C. - 9:05 (35)"},
                  {"Tokyo", 12, 0, "2027-01-05 01:05:00", "Office-->Tokyo - 9:05 (235)"}}},
        MoveCase{"EmptyLocationGetsTheNoteAlone",
                 "",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "-->Lima - 9:05 (45)"}}},
        // Arrows the user typed are kept with their text, read as nothing; the note goes
        // after them and is found there by the next correction.
        MoveCase{"ArrowsTypedByTheUserAreKept",
                 "Room 5-->old --> older",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Room 5-->old --> older-->Lima - 9:05 (45)"}}},
        MoveCase{"NoteAfterAnArrowTypedByTheUser",
                 "Meet at gate-->terminal 2",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Meet at gate-->terminal 2-->Lima - 9:05 (45)"},
                  {"Tokyo", 12, 0, "2027-01-05 01:05:00", "Meet at gate-->terminal 2-->Tokyo - 9:05 (235)"}}},
        // What looks like a note without a time names no zone: the device is the source.
        MoveCase{"ZoneInTextThatIsNoNote",
                 "Office-->Tokyo (235)",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Office-->Tokyo (235)-->Lima - 9:05 (45)"}}},
        // Text typed inside a note makes it the user's own text: the device is the source.
        MoveCase{"SeparatorTypedAfterTheTimeMakesNoNote",
                 "Office-->Lima - 9:05 - confirmed (45)",
                 "2027-01-05 15:05",
                 {{"Tokyo", 12, kDeviceLookups, "2027-01-05 07:05:00",
                   "Office-->Lima - 9:05 - confirmed (45)-->Tokyo - 15:05 (235)"}}},
        MoveCase{"ArrowTextWithoutAZoneIsTheUsers",
                 "Lobby-->Paris - 9:00 room 5",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", "Lobby-->Paris - 9:00 room 5-->Lima - 9:05 (45)"},
                  {"Tokyo", 12, 0, "2027-01-05 01:05:00", "Lobby-->Paris - 9:00 room 5-->Tokyo - 9:05 (235)"}}},
        // Text typed after the note is the user's remark: kept after the new note.
        MoveCase{"RemarkTypedAfterTheNote",
                 "Office-->Lima - 9:05 (45) bring laptop",
                 "2027-01-05 15:05",
                 {{"Tokyo", 12, 0, "2027-01-05 01:05:00", "Office-->Tokyo - 9:05 (235) bring laptop"},
                  {"Lima", 11, 0, "2027-01-05 15:05:00", "Office-->Lima - 9:05 (45) bring laptop"}}},
        MoveCase{"ParenthesisTypedAfterTheNote",
                 "Office-->Lima - 9:05 (45) (room 2",
                 "2027-01-05 15:05",
                 {{"Tokyo", 12, 0, "2027-01-05 01:05:00", "Office-->Tokyo - 9:05 (235) (room 2"}}},
        MoveCase{"HourWithoutLeadingZero",
                 "Office",
                 "2027-01-05 00:07",
                 {{"Berlin", 10, kDeviceLookups, "2027-01-05 00:07:00", "Office-->Berlin - 0:07 (110)"}}},
        MoveCase{"LocationBeyondTheAnsiCodePage",
                 u8"Büro ☎ 3",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:00", u8"Büro ☎ 3-->Lima - 9:05 (45)"}}},
        // Seconds are kept; the note has hours and minutes.
        MoveCase{"StartWithSeconds",
                 "Office",
                 "2027-01-05 09:05:30",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 15:05:30", "Office-->Lima - 9:05 (45)"}}},
        MoveCase{"IntoTheNextDay",
                 "Office",
                 "2027-01-05 23:30",
                 {{"Lima", 11, kDeviceLookups, "2027-01-06 05:30:00", "Office-->Lima - 23:30 (45)"}}},
        // Before 1899-12-30 a DATE's day counts back but its time of day forward: the start,
        // and the end with it, still move forward by the six hours.
        MoveCase{"StartBeforeTheDateOrigin",
                 "Office",
                 "1899-12-29 09:05",
                 {{"Lima", 11, kDeviceLookups, "1899-12-29 15:05:00", "Office-->Lima - 9:05 (45)"}}},
        MoveCase{"StartAcrossTheDateOrigin",
                 "Office",
                 "1899-12-29 20:05",
                 {{"Lima", 11, kDeviceLookups, "1899-12-30 02:05:00", "Office-->Lima - 20:05 (45)"}}},
        MoveCase{"DaylightSavingAtTheSource",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 16:05:00", "Office-->Lima - 9:05 (45)", true, false}}},
        MoveCase{"DaylightSavingAtTheTarget",
                 "Office",
                 "2027-01-05 09:05",
                 {{"Lima", 11, kDeviceLookups, "2027-01-05 14:05:00", "Office-->Lima - 9:05 (45)", false, true}}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// OK refused: a message, the dialog stays open, nothing is moved or stored.
struct RefusalCase {
    const char* name;
    std::string zones;
    const char* location;
    std::vector<std::wstring> options;
    const char* before;  // script lines before OK
    json message;        // what OK shows
    const char* sip;     // the input panel after OK
    bool listFocused = false;  // OK gave the city list the focus back
    const char* log = "";      // what the run writes to the add-in's log
};

class MoveRefused : public CentralEurope, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MoveRefused, KeepsTheDialogOpen) {
    const RefusalCase& c = GetParam();
    Calendar calendar(kCities, c.zones.c_str());
    calendar.ExpectLog(c.log);
    NewAppointment added;
    added.location = c.location;
    LONG oid = calendar.Add(added);
    json before = calendar.Show(oid);
    RunResult run = calendar.Run(std::string(c.before) + "press OK\nok\npress Cancel\n", {oid}, c.options);
    // An error told of and nothing moved: the run says so.
    EXPECT_EQ(run.status, c.message["icon"] == "error" ? 4 : 0) << run.err;
    std::vector<json> messages = run.Of("message");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), c.message);
    std::vector<json> states = run.Of("state");
    ASSERT_FALSE(states.empty());
    const json& afterOk = states.back();
    EXPECT_EQ(afterOk["action"], "press OK") << "the dialog closed";
    EXPECT_EQ(afterOk["sip"], c.sip);
    if (c.listFocused) {
        EXPECT_EQ(afterOk["focus"], IDC_CITY_LIST);
    }
    EXPECT_EQ(run.Calls(L"Save"), 0);
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(AllSettings(), NothingStored());
}

json OkError(const char* text) { return Message("dialog", text, "error", "ok", "ok"); }

// An error answered, then a city that works: the move is made and the run is done.
TEST_F(CentralEurope, MoveAfterARefusedOkIsDone) {
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    RunResult run = calendar.Run("select Atlantis\npress OK\nok\n" + MoveScript("Tokyo", true, false), {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.Of("message"), std::vector<json>({OkError("No data for time zone of this city")}));
    EXPECT_EQ(calendar.Show(oid)["start"], "2027-01-05 02:05:00");
}

const char kNoTargetZone[] = "No data for time zone of this city";
const char kNoNotedZone[] = "No data for current appointment time zone";
const char kNoLocation[] = "Appointment's Location is not received";

INSTANTIATE_TEST_SUITE_P(
    Table, MoveRefused,
    ::testing::Values(
        RefusalCase{"NoRowSelected", kZones, "Office", {}, "tap-empty\nok\n",
                    Message("dialog", "Please select a target city", "none", "ok", "ok"), "up"},
        RefusalCase{"TargetZoneMissing", kZones, "Office", {}, "select Atlantis\n", OkError(kNoTargetZone), "down"},
        RefusalCase{"TargetZoneUndefined", kZones, "Office", {}, "select Limbo\n", OkError(kNoTargetZone), "down"},
        // Read by position, +24:00 would move the start by a day less an hour.
        RefusalCase{"TargetZoneOffsetIsNoOffset", std::string(kZones) + "235,+24:00,Japan\n", "Office", {},
                    "select Tokyo\n", OkError(kNoTargetZone), "down", false,
                    "timezones.txt, line 12, offset undefined: 235,+24:00,Japan\r\n"},
        RefusalCase{"LocationUnreadable", kZones, "Office", {L"--fail", L"get_Location=0x80004005"}, "select Tokyo\n",
                    OkError(kNoLocation), "down"},
        RefusalCase{"LocationStatusNotZero", kZones, "Office", {L"--fail", L"get_Location=1"}, "select Tokyo\n",
                    OkError(kNoLocation), "down"},
        RefusalCase{"NotedZoneMissing", kZones, "Office-->Mars - 9:05 (77)", {}, "select Tokyo\n", OkError(kNoNotedZone),
                    "down"},
        RefusalCase{"NotedZoneUndefined", kZones, "Office-->Limbo - 9:05 (9)", {}, "select Tokyo\n",
                    OkError(kNoNotedZone), "down"},
        // The zone table lacks the device's zone and Western Europe, of the same rule: the
        // device-zone message, then the input panel rises and the list has the focus.
        RefusalCase{"DeviceZoneNotInTheTable", Without(Without(kZones, "95,").c_str(), "110,"), "Office", {},
                    "select Tokyo\n",
                    Message("none",
                            "Invalid timezone information (\"Central Europe Standard Time\") for current city. "
                            "Correction will be cancelled.",
                            "error", "ok", "ok", "Error"),
                    "up", true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A move attempted: "Failed to change appointment" unless every step worked; either way the
// choices are stored and the dialog closes.
struct AttemptCase {
    const char* name;
    const wchar_t* fault;
    bool failed;
};

class MoveAttempt : public CentralEurope, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(MoveAttempt, StoresTheChoicesAndCloses) {
    const AttemptCase& c = GetParam();
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    json before = calendar.Show(oid);
    std::string script = MoveScript("Tokyo", true, false) + (c.failed ? "ok\n" : "");
    RunResult run = calendar.Run(script, {oid}, {L"--fail", c.fault});
    EXPECT_EQ(run.status, c.failed ? 4 : 0) << run.err;
    std::vector<json> messages;
    if (c.failed) messages.push_back(Message("dialog", "Failed to change appointment", "error", "ok", "ok"));
    EXPECT_EQ(run.Of("message"), messages);
    EXPECT_EQ(run.Kinds().back(), "done");
    EXPECT_EQ(run.Of("dialog-closed").size(), 1u);
    EXPECT_EQ(run.Of("state").size(), 3u) << "the dialog stayed open after OK";

    json expected = before;
    if (!c.failed) {
        // 9:05 on Tokyo's clock with "DST Source": 60 - 540 + 60 minutes.
        expected["start"] = "2027-01-05 02:05:00";
        expected["end"] = "2027-01-05 03:05:00";
        expected["location"] = "Office-->Tokyo - 9:05 (235)";
    }
    EXPECT_EQ(calendar.Show(oid), expected);
    EXPECT_EQ(SettingBytes(L"SelCityInd"), StoredUnit(12));
    EXPECT_EQ(SettingBytes(L"DSTsrc"), StoredUnit(1));
    EXPECT_EQ(SettingBytes(L"DSTdest"), StoredUnit(0));
}

INSTANTIATE_TEST_SUITE_P(Table, MoveAttempt,
                         ::testing::Values(AttemptCase{"StartUnreadable", L"get_Start=0x80004005", true},
                                           AttemptCase{"StartNotWritten", L"put_Start=0x80004005", true},
                                           AttemptCase{"LocationNotWritten", L"put_Location=0x80070005", true},
                                           AttemptCase{"SaveFails", L"Save=0x80004005", true},
                                           AttemptCase{"SaveAnswersNotZero", L"Save=1", true},
                                           // Writing needs only a status that is not negative.
                                           AttemptCase{"StartWrittenWithStatusOne", L"put_Start=1", false},
                                           AttemptCase{"LocationWrittenWithStatusOne", L"put_Location=1", false}),
                         [](const ::testing::TestParamInfo<AttemptCase>& info) { return std::string(info.param.name); });

// The daylight-saving shifts on a +00:00 device to Tokyo at +09:00 (TZ=UTC).
class GreenwichDevice : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        ASSERT_EQ(DeviceZoneName(), L"Greenwich Standard Time") << "run with TZ=UTC";
    }
};

TEST_F(GreenwichDevice, DaylightSavingBoxesShiftByAnHourEach) {
    struct Shift {
        bool dstSource, dstTarget;
        int minutes;
    } shifts[] = {{false, false, -540}, {true, false, -480}, {false, true, -600}, {true, true, -540}};
    for (const Shift& shift : shifts) {
        SCOPED_TRACE(::testing::Message() << "DST Source " << shift.dstSource << ", DST Target " << shift.dstTarget);
        ClearSettings();
        Calendar calendar;
        NewAppointment added;
        added.location = "";
        added.start = "2027-01-05 12:00";
        LONG oid = calendar.Add(added);
        RunResult run = calendar.Run(MoveScript("Tokyo", shift.dstSource, shift.dstTarget), {oid});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.Of("message").empty());
        // Keys 1, 2, 9, 35, 45, 85 and 90, the device's zone.
        EXPECT_EQ(run.Calls(L"GetTimeZoneInformationFromIndex"), 7);
        json after = calendar.Show(oid);
        EXPECT_EQ(after["start"], Shifted("2027-01-05 12:00:00", shift.minutes));
        EXPECT_EQ(after["location"], "-->Tokyo - 12:00 (235)");
        EXPECT_EQ(SettingBytes(L"DSTsrc"), StoredUnit(shift.dstSource));
        EXPECT_EQ(SettingBytes(L"DSTdest"), StoredUnit(shift.dstTarget));
    }
}

// The stand-in's own default: an appointment added without an end lasts an hour (a day
// when all-day), also on the days before 1899-12-30.
TEST_F(EndToEnd, AddedWithoutAnEndBeforeTheDateOriginLastsItsHour) {
    struct {
        const char* start;
        bool allDay;
        const char* end;
    } cases[] = {{"1899-12-29 10:00", false, "1899-12-29 11:00:00"},
                 {"1899-12-29 23:30", false, "1899-12-30 00:30:00"},
                 {"1899-12-29 00:00", true, "1899-12-30 00:00:00"},
                 {"1850-06-01 09:05", false, "1850-06-01 10:05:00"}};
    Calendar calendar;
    for (const auto& c : cases) {
        NewAppointment added;
        added.start = c.start;
        added.allDay = c.allDay;
        EXPECT_EQ(calendar.Show(calendar.Add(added))["end"], c.end) << c.start;
    }
}

}  // namespace
}  // namespace e2e
