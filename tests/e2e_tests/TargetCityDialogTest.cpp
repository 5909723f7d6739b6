// The target-city dialog as the user meets it: the list from the data files, the choice
// restored from the registry, taps, and the set-up failures.
#include "EndToEnd.h"

namespace e2e {
namespace {

const char kLoadFailed[] = "Due to error in city list processing, action is not possible";
const char kNoStoredCity[] = "City for the stored key isn't defined.";
const char kSelectCity[] = "Please select a target city";
// Differs from the text after a tap by its final full stop. The tests compare whole strings, so
// the two can't be merged.
const char kNoZoneAtStart[] = "Error: Time zone for this city isn't defined.";
const char kNoZoneAfterTap[] = "Error: Time zone for this city isn't defined";
const char kBerlinZone[] = "Western Europe: Amsterdam, Berlin, Rome";
const char kTokyoZone[] = "Japan: Osaka, Sapporo, Tokyo";
const char kEasternZone[] = "Eastern Time of the United States and Canada";

// The script has to answer this box with an "ok" line, which is the answer recorded here.
json DialogError(const char* text) { return Message("dialog", text, "error", "ok", "ok"); }

bool MonthRuleNow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    // April to October inclusive counts as summer time, by the local clock. Tests use it for a box
    // that has neither a stored setting nor a fallback.
    return now.wMonth >= 4 && now.wMonth <= 10;
}

// The city of the first selected row, as the dialog-shown and state events name it.
json SelectedCity(const json& rows, const json& selected) {
    // With no row selected the event carries a JSON null, not an empty object.
    if (selected.empty()) return nullptr;
    // The selection holds row positions, not city keys: [2] in the fixture rows gives Berlin,
    // Germany. A position outside the rows throws and so fails the test.
    const json& row = rows.at(selected.at(0).get<size_t>());
    return json{{"city", row["city"]}, {"country", row["country"]}};
}

// Builds the whole event, so comparing with it also catches a field that is extra or absent. Pass
// the rows when the city file differs from the fixture, since the selected city is looked up in
// them.
json Shown(const json& selected, const std::string& zone, bool dstSource, bool dstTarget, json rows = FixtureRows()) {
    return json{{"event", "dialog-shown"}, {"rows", rows},           {"selected", selected},
                {"selectedCity", SelectedCity(rows, selected)},     {"zone", zone},
                {"dstSource", dstSource},  {"dstTarget", dstTarget}};
}

TEST_F(CentralEurope, FirstRunListsTheCitiesByNameAndSelectsKeyTen) {
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    json before = calendar.Show(oid);
    RunResult run = calendar.Run("press Cancel\n", {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    // The exact list also shows that no message box came up, and stopping here on a mismatch
    // protects the indexing below.
    ASSERT_EQ(run.Kinds(), std::vector<std::string>({"dialog-shown", "dialog-closed", "done"}));
    // Nothing remembered and no HomeDST: both boxes follow the month.
    EXPECT_EQ(run.events[0], Shown(json::array({2}), kBerlinZone, MonthRuleNow(), MonthRuleNow()));
    EXPECT_TRUE(run.gdi.seen && run.gdi.ownFont && run.gdi.ownBrush);
    // Cancel must leave both the appointment and, as checked at the end, the registry as they
    // were.
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(run.changes, std::vector<json>({json{{"event", "unchanged"}, {"oid", oid}}}));
    EXPECT_EQ(AllSettings(), NothingStored());
}

// Files written on a desktop, with a carriage return before each line feed, read the same.
TEST_F(CentralEurope, DataFilesWithCarriageReturnsReadTheSame) {
    auto crlf = [](const char* text) {
        std::string converted;
        // The fixture texts hold bare line feeds, so each one can be replaced without doubling a
        // carriage return.
        for (const char* c = text; *c; ++c) converted += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
        return converted;
    };
    std::string cities = crlf(kCities), zones = crlf(kZones);
    Calendar calendar(cities.c_str(), zones.c_str());
    LONG oid = calendar.Add(NewAppointment());
    RunResult run = calendar.Run(MoveScript("Lima", false, false), {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.Of("dialog-shown").empty());
    EXPECT_EQ(run.Of("dialog-shown")[0]["rows"], FixtureRows());
    // The description is the last field of its line, so a carriage return left on it would show up
    // here.
    EXPECT_EQ(run.Of("dialog-shown")[0]["zone"], kBerlinZone);
    // The default start 09:05 appears as 9:05, without the leading zero, and 45 is Lima's zone key
    // in kCities.
    EXPECT_EQ(calendar.Show(oid)["location"], "Office-->Lima - 9:05 (45)");
}

TEST_F(CentralEurope, DstSourceFallsBackToTheClocksHomeDst) {
    HKEY clock = NULL;
    // Creates the key if the device has none, and opens it otherwise.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Clock", 0, NULL, 0, KEY_SET_VALUE, NULL,
                                &clock, NULL),
              ERROR_SUCCESS);
    // Both values are tried because the month rule alone would agree with one of them. Cancel
    // stores nothing, so the second pass still finds no DSTsrc and falls back again.
    for (DWORD homeDst : {1u, 0u}) {
        ::RegSetValueExW(clock, L"HomeDST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&homeDst), sizeof homeDst);
        Calendar calendar;
        RunResult run = calendar.Run("press Cancel\n", {calendar.Add(NewAppointment())});
        ASSERT_FALSE(run.Of("dialog-shown").empty());
        EXPECT_EQ(run.Of("dialog-shown")[0]["dstSource"], homeDst == 1);
        // The target box takes no notice of HomeDST and keeps to the month.
        EXPECT_EQ(run.Of("dialog-shown")[0]["dstTarget"], MonthRuleNow());
    }
    ::RegDeleteValueW(clock, L"HomeDST");
    ::RegCloseKey(clock);
}

TEST_F(CentralEurope, TheNextRunRestoresTheLastChoice) {
    struct Choice {
        const char* city;
        bool dstSource, dstTarget;
        WORD key;
        int row;
        // The two choices set the boxes in opposite ways, so neither box can pass by keeping a
        // fixed value. Key 300 needs both bytes of the stored unit, where 12 fits in one.
        const char* zone;
    } choices[] = {{"Tokyo", true, false, 12, 8, kTokyoZone}, {"Washington, D.C.", false, true, 300, 9, kEasternZone}};
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    for (const Choice& choice : choices) {
        // One calendar and one appointment serve both choices, so the second run opens on Tokyo
        // and must replace it.
        RunResult chosen = calendar.Run(MoveScript(choice.city, choice.dstSource, choice.dstTarget), {oid});
        EXPECT_EQ(chosen.status, 0) << chosen.err;
        EXPECT_EQ(SettingBytes(L"SelCityInd"), StoredUnit(choice.key));
        // The bool becomes 1 or 0, and 0 is stored as a terminator alone.
        EXPECT_EQ(SettingBytes(L"DSTsrc"), StoredUnit(choice.dstSource));
        EXPECT_EQ(SettingBytes(L"DSTdest"), StoredUnit(choice.dstTarget));

        // Run has checked that the add-in was unloaded, so what this run restores comes from the
        // registry and not from memory kept between runs.
        RunResult next = calendar.Run("press Cancel\n", {oid});
        ASSERT_FALSE(next.Of("dialog-shown").empty()) << choice.city;
        EXPECT_EQ(next.Of("dialog-shown")[0], Shown(json::array({choice.row}), choice.zone, choice.dstSource, choice.dstTarget))
            << choice.city;
    }
}

// Either data file missing: the dialog closes before it shows; an all-day event is then
// not moved either.
struct LoadCase {
    const char* name;
    // A null pointer leaves the file out, for the cities here and for the zones below.
    const char* cities;
    const char* zones;
    bool allDay;
};

class DataFileMissing : public CentralEurope, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DataFileMissing, EndsTheDialogBeforeItShows) {
    const LoadCase& c = GetParam();
    Calendar calendar(c.cities, c.zones);
    NewAppointment added;
    added.allDay = c.allDay;
    LONG oid = calendar.Add(added);
    json before = calendar.Show(oid);
    RunResult run = calendar.Run(c.allDay ? "yes\nok\n" : "ok\n", {oid});
    EXPECT_EQ(run.status, 4) << run.err;
    std::vector<json> messages = run.Of("message");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), DialogError(kLoadFailed));
    EXPECT_EQ(messages.size(), c.allDay ? 2u : 1u);
    EXPECT_TRUE(run.Of("dialog-shown").empty());
    EXPECT_TRUE(run.gdi.seen);
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(AllSettings(), NothingStored());
}

// Covers each file alone and both together, then repeats the single ones for an all-day event.
INSTANTIATE_TEST_SUITE_P(Table, DataFileMissing,
                         ::testing::Values(LoadCase{"CityFile", nullptr, kZones, false},
                                           LoadCase{"ZoneFile", kCities, nullptr, false},
                                           LoadCase{"BothFiles", nullptr, nullptr, false},
                                           LoadCase{"CityFileForAnAllDayEvent", nullptr, kZones, true},
                                           LoadCase{"ZoneFileForAnAllDayEvent", kCities, nullptr, true}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// What the dialog shows when the remembered city, or its zone, is not in the data.
struct RestoreCase {
    const char* name;
    int storedKey;  // -1: nothing stored, the default key 10 applies
    // Held as a string because Without returns a temporary, to which a plain pointer would not
    // stay valid.
    std::string cities;
    bool unknownCity;  // "City for the stored key isn't defined." comes first
    // Row positions in the list as JSON: [5] is Limbo, and an empty array means that no row is
    // selected.
    json selected;
    const char* zone;
    json rows;
};

class RestoredChoice : public CentralEurope, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoredChoice, ShowsWhatTheDataHolds) {
    const RestoreCase& c = GetParam();
    PutSetting(L"DSTsrc", 1);
    PutSetting(L"DSTdest", 0);
    if (c.storedKey >= 0) PutSetting(L"SelCityInd", static_cast<WORD>(c.storedKey));
    json stored = AllSettings();
    Calendar calendar(c.cities.c_str(), kZones);
    LONG oid = calendar.Add(NewAppointment());
    json before = calendar.Show(oid);
    RunResult run = calendar.Run(c.unknownCity ? "ok\npress Cancel\n" : "press Cancel\n", {oid});
    EXPECT_EQ(run.status, c.unknownCity ? 4 : 0) << run.err;  // 4: an error, then nothing changed
    std::vector<json> messages;
    if (c.unknownCity) messages.push_back(DialogError(kNoStoredCity));
    EXPECT_EQ(run.Of("message"), messages);
    ASSERT_EQ(run.Of("dialog-shown").size(), 1u);
    EXPECT_EQ(run.Of("dialog-shown")[0], Shown(c.selected, c.zone, true, false, c.rows));
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(AllSettings(), stored);
}

// The counterpart of Without for the listed rows: the remaining rows keep their order, though
// those after the dropped one move up by one place.
json RowsWithout(int key) {
    json rows = json::array();
    for (const json& row : FixtureRows())
        if (row["key"] != key) rows.push_back(row);
    return rows;
}

// Key 99 is in no city line, and dropping "10," takes away Berlin, to which the default key
// points. An empty city file loads without the load error, unlike a missing one. City 17 names
// zone 77, which kZones lacks, while zone 9 is listed. Key 300 cut to one byte would be 44, which
// is no city either, so that case would then show the unknown-city message.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoredChoice,
    ::testing::Values(
        RestoreCase{"StoredKeyOfNoCity", 99, kCities, true, json::array(), kNoZoneAtStart, FixtureRows()},
        RestoreCase{"DefaultKeyOfNoCity", -1, Without(kCities, "10,"), true, json::array(), kNoZoneAtStart,
                    RowsWithout(10)},
        RestoreCase{"EmptyCityList", -1, "", true, json::array(), kNoZoneAtStart, json::array()},
        RestoreCase{"StoredCityWithoutZone", 17, kCities, false, json::array({0}), kNoZoneAtStart, FixtureRows()},
        // The zone is there, though its offset is undefined: its description shows.
        RestoreCase{"StoredCityWithUndefinedZone", 18, kCities, false, json::array({5}), "Not defined", FixtureRows()},
        RestoreCase{"StoredKeyAbove255", 300, kCities, false, json::array({9}), kEasternZone, FixtureRows()}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// Taps change only the selection and the zone text; IDOK and a double tap leave the
// dialog open; Cancel changes nothing.
TEST_F(CentralEurope, TapsShowTheZoneOfTheTappedCity) {
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    json before = calendar.Show(oid);
    // The "ok" answers the message that a tap beside the rows brings up. The four other steps
    // before Cancel each leave one state event.
    RunResult run = calendar.Run("tap-empty\nok\nselect Atlantis\ndouble Tokyo\npress IDOK\npress Cancel\n", {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.Kinds(), std::vector<std::string>({"dialog-shown", "message", "state", "state", "state", "state",
                                                     "dialog-closed", "done"}));
    EXPECT_EQ(run.events[1], Message("dialog", kSelectCity, "none", "ok", "ok"));

    struct Expected {
        const char* action;
        json selected;
        const char* zone;
        const char* sip;
    } expected[] = {// No row: the zone text and the input panel stay as they were.
                    {"tap-empty", json::array(), kBerlinZone, "up"},
                    {"select Atlantis", json::array({0}), kNoZoneAfterTap, "down"},
                    {"double Tokyo", json::array({8}), kTokyoZone, "down"},
                    {"press IDOK", json::array({8}), kTokyoZone, "down"}};
    for (size_t i = 0; i < 4; ++i) {
        // Events 0 and 1 are dialog-shown and the message, so the first state is event 2.
        const json& state = run.events[2 + i];
        EXPECT_EQ(state["action"], expected[i].action);
        EXPECT_EQ(state["selected"], expected[i].selected) << expected[i].action;
        // After the empty tap the selection is gone but Berlin's zone text stays, so the text
        // can't be derived from the selection.
        EXPECT_EQ(state["zone"], expected[i].zone) << expected[i].action;
        EXPECT_EQ(state["sip"], expected[i].sip) << expected[i].action;
        EXPECT_EQ(state["selectedCity"], SelectedCity(FixtureRows(), expected[i].selected)) << expected[i].action;
        // The full list comes with dialog-shown; state events leave it out.
        EXPECT_FALSE(state.contains("rows")) << expected[i].action;
    }
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(AllSettings(), NothingStored());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Typing in the list finds a city by the start of its name, spaces included; after a
// pause a new search begins.
TEST_F(CentralEurope, TypingInTheListFindsTheCityWithASpaceInItsName) {
    Calendar calendar("10,Berlin,Germany,110\n20,New Delhi,India,110\n21,New York,United States,35\n"
                      "22,Newcastle,United Kingdom,85\n23,Yerevan,Armenia,150\n");
    LONG oid = calendar.Add(NewAppointment());
    RunResult run = calendar.Run("type new y\nwait 1.2\ntype NEWC\ntype z\npress Cancel\n", {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<json> states = run.Of("state");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0]["selectedCity"], json({{"city", "New York"}, {"country", "United States"}}));
    EXPECT_EQ(states[1]["selectedCity"], json({{"city", "Newcastle"}, {"country", "United Kingdom"}}));
    // Nothing starts so: the selection stays.
    EXPECT_EQ(states[2]["selectedCity"], json({{"city", "Newcastle"}, {"country", "United Kingdom"}}));
}

}  // namespace
}  // namespace e2e
