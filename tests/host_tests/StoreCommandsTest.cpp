// add, show, list, edit and delete on stores of their own, and a store that cannot be read.
#include "HostHarness.h"

#include "host/ui/TerminalText.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using nlohmann::json;

namespace {

// add prints the new oid and a line break, as in "1\n". What is left can go straight back to the
// command line.
std::string OidOf(const HostResult& added) {
    std::string line = added.out;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Widens the oid character by character, which holds for plain digits. A failing show is recorded
// without ending the test, and the caller gets a null json, since parsing output that is not JSON
// would throw.
json Show(const std::wstring& store, const std::string& oid) {
    HostResult shown = RunHost({L"--store", store, L"show", std::wstring(oid.begin(), oid.end())});
    EXPECT_EQ(shown.status, 0) << shown.err;
    return shown.status == 0 ? json::parse(shown.out) : json();
}

// list in a terminal of that many columns, none of its lines wider.
HostResult ListInColumns(const std::wstring& store, int columns) {
    HostTerminal terminal;
    terminal.columns = columns;
    HostResult table = RunHost({L"--store", store, L"list"}, "", terminal);
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(DisplayWidth(line), static_cast<size_t>(columns)) << line;
    return table;
}

}  // namespace

TEST(StoreCommands, AddThenShowGivesEveryField) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    // No end is given, so the appointment lasts an hour, 09:30 to 10:30, and the pattern starts
    // with it. The letters outside ASCII must survive the command line, the store file and the
    // output.
    HostResult added = RunHost({L"--store", store, L"add", L"--subject", L"Call S\u00E3o Paulo", L"--start",
                                L"2024-03-05 09:30", L"--location", L"Office \u2192 \u6771\u4EAC"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "1\n");
    json expected = json::parse(u8R"({"oid":1,"subject":"Call São Paulo","location":"Office → 東京",
        "start":"2024-03-05 09:30:00","end":"2024-03-05 10:30:00","allDay":false,"recurring":false,
        "recurrence":null,"patternStart":"2024-03-05 09:30:00"})");
    EXPECT_EQ(Show(store, "1"), expected);
    // The fields come in the order people read them.
    HostResult raw = RunHost({L"--store", store, L"show", L"1"});
    // Parsing into json sorts the keys, so the comparison above cannot see their order. The raw
    // text has to begin with these two fields.
    EXPECT_EQ(raw.out.find("{\"oid\":1,\"subject\":"), 0u) << raw.out;
}

TEST(StoreCommands, AddKnowsAllDayRecurringAndExplicitTimes) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    // Lists only the fields that a set of options should decide. An all-day appointment runs from
    // midnight to the next midnight; --recurring alone means weekly, and its rule may follow as a
    // word or after an equals sign; an explicit end or pattern start replaces the derived one.
    struct Case {
        std::vector<std::wstring> options;
        json fields;
    } cases[] = {
        {{L"--start", L"2024-06-01", L"--all-day"},
         {{"start", "2024-06-01 00:00:00"}, {"end", "2024-06-02 00:00:00"}, {"allDay", true}}},
        {{L"--start", L"2024-06-03 08:00", L"--recurring"},
         {{"recurring", true}, {"recurrence", "weekly"}, {"patternStart", "2024-06-03 08:00:00"}}},
        {{L"--recurring", L"monthly", L"--start", L"2024-06-03 08:00"},
         {{"recurring", true}, {"recurrence", "monthly"}}},
        {{L"--start", L"2024-06-03 08:00", L"--recurring=daily"}, {{"recurring", true}, {"recurrence", "daily"}}},
        {{L"--start", L"2024-06-04 08:00:15", L"--end", L"2024-06-04 12:00", L"--pattern-start", L"2024-06-04 07:00"},
         {{"start", "2024-06-04 08:00:15"}, {"end", "2024-06-04 12:00:00"}, {"patternStart", "2024-06-04 07:00:00"}}},
    };
    // All cases add to one store, so the oids rise from case to case and must be taken from what
    // add prints.
    for (const Case& c : cases) {
        std::vector<std::wstring> args = {L"--store", store, L"add", L"--subject", L"Case"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        HostResult added = RunHost(args);
        ASSERT_EQ(added.status, 0) << added.err;
        json shown = Show(store, OidOf(added));
        // Compares just the named fields, so a case says nothing about the others.
        for (auto& field : c.fields.items()) EXPECT_EQ(shown[field.key()], field.value()) << field.key();
    }
}

TEST(StoreCommands, ListShowsATableOrOneObjectALineByStart) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"Later", L"--start", L"2024-07-02 10:00"});
    RunHost({L"--store", store, L"add", L"--subject", L"Earlier", L"--start", L"2024-07-01 10:00", L"--location",
             L"Z\u00FCrich"});
    HostResult table = RunHost({L"--store", store, L"list"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_LT(table.out.find("Earlier"), table.out.find("Later")) << table.out;
    // The end without the date it shares with the start.
    EXPECT_NE(table.out.find(u8"2024-07-01 10:00  11:00"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(u8"Zürich"), std::string::npos);

    std::vector<json> lines = JsonLines(RunHost({L"--store", store, L"list", L"--json"}).out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["oid"], 2);
    EXPECT_EQ(lines[1]["oid"], 1);
    EXPECT_EQ(lines[0], Show(store, "2"));

    TempFolder empty;
    HostResult none = RunHost({L"--store", empty.File(L"new.json"), L"list", L"--json"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

TEST(StoreCommands, ListFitsTheTerminalsWidth) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"Call\twith\ttabs", L"--start", L"2024-07-01 10:00",
             L"--location", L"A meeting room on the far side of the building, past the kitchen"});
    RunHost({L"--store", store, L"add", L"--subject", L"Weekly", L"--start", L"2024-07-02 10:00", L"--recurring"});
    HostResult table = ListInColumns(store, 80);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(u8"…"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(u8"Call with t…"), std::string::npos) << table.out;  // tabs as spaces
    EXPECT_EQ(table.out.find('\t'), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("recurring weekly"), std::string::npos) << table.out;
    // Where there is no terminal, nothing is cut.
    HostResult whole = RunHost({L"--store", store, L"list"});
    EXPECT_NE(whole.out.find("Call with tabs"), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("past the kitchen"), std::string::npos) << whole.out;
}

TEST(StoreCommands, ListAtEightyColumnsShowsTheNoteWhole) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"Call with the Tokyo office", L"--start", L"2027-01-05 09:00",
             L"--location", L"Office-->Tokyo - 9:00 (235)"});
    HostTerminal terminal;
    terminal.columns = 80;
    HostResult table = RunHost({L"--store", store, L"list"}, "", terminal);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("Office-->Tokyo - 9:00 (235)"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("2027-01-05 09:00  10:00"), std::string::npos) << table.out;
    // An end on another day keeps its date.
    RunHost({L"--store", store, L"add", L"--subject", L"Late", L"--start", L"2027-01-05 23:30", L"--end",
             L"2027-01-06 00:30"});
    HostResult late = RunHost({L"--store", store, L"list"});
    EXPECT_NE(late.out.find("2027-01-05 23:30  2027-01-06 00:30"), std::string::npos) << late.out;
}

TEST(StoreCommands, ListAtEightyColumnsKeepsTheNoteBesideASeriesAndAllDayEvents) {
    // The demo's calendar: a weekly series, a note, a one-day and a three-day all-day event.
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    const std::vector<std::vector<std::wstring>> adds = {
        {L"--subject", L"Weekly team meeting", L"--start", L"2024-03-04 10:00", L"--recurring"},
        {L"--subject", L"Review with New York", L"--start", L"2024-03-06 14:30", L"--location",
         L"Office-->New York - 9:30 (35)"},
        {L"--subject", L"Company holiday", L"--start", L"2024-03-08", L"--all-day"},
        {L"--subject", L"Trip", L"--start", L"2024-03-11", L"--end", L"2024-03-14", L"--all-day"}};
    for (std::vector<std::wstring> add : adds) {
        add.insert(add.begin(), {L"--store", store, L"add"});
        ASSERT_EQ(RunHost(add).status, 0);
    }
    HostResult table = ListInColumns(store, 80);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("-->New York - 9:30 (35)\n"), std::string::npos) << table.out;
    // An all-day event ends with its day: its last day only when it has more than one.
    EXPECT_TRUE(std::regex_search(table.out, std::regex("\n3 +2024-03-08 00:00 +all-day "))) << table.out;
    EXPECT_TRUE(std::regex_search(table.out, std::regex("\n4 +2024-03-11 00:00  2024-03-13  all-day "))) << table.out;
}

TEST(StoreCommands, RecurrenceRuleIsKeptAndExportedAsAnRrule) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"Monthly", L"--start", L"2024-07-01 10:00", L"--recurring",
             L"monthly"});
    // The single appointment is exported along with the monthly one, to show that it gets no rule.
    RunHost({L"--store", store, L"add", L"--subject", L"Single", L"--start", L"2024-07-02 10:00"});
    EXPECT_EQ(Show(store, "1")["recurrence"], "monthly");
    EXPECT_EQ(Show(store, "2")["recurrence"], nullptr);
    std::wstring ics = folder.File(L"out.ics");
    ASSERT_EQ(RunHost({L"--store", store, L"export", ics}).status, 0);
    std::string exported = folder.Read(L"out.ics");
    // First and last position agree when the text occurs once, but also when it does not occur at
    // all. The next check rules out the second case.
    EXPECT_EQ(exported.find("RRULE:"), exported.rfind("RRULE:")) << exported;  // the monthly one alone
    // The line ends are CRLF, as iCalendar requires, and the rule must directly follow the
    // summary.
    EXPECT_NE(exported.find("SUMMARY:Monthly\r\nRRULE:FREQ=MONTHLY\r\n"), std::string::npos) << exported;

    // Made recurring without a word it repeats weekly; a rule it has stays; single again, it has none.
    ASSERT_EQ(RunHost({L"--store", store, L"edit", L"2", L"--recurring"}).status, 0);
    EXPECT_EQ(Show(store, "2")["recurrence"], "weekly");
    // The word after --recurring is another option here, so it is not taken for a rule, and the
    // stored monthly one stays.
    ASSERT_EQ(RunHost({L"--store", store, L"edit", L"1", L"--recurring", L"--subject", L"Still monthly"}).status, 0);
    EXPECT_EQ(Show(store, "1")["recurrence"], "monthly");
    ASSERT_EQ(RunHost({L"--store", store, L"edit", L"1", L"--no-recurring"}).status, 0);
    EXPECT_EQ(Show(store, "1")["recurrence"], nullptr);
    // The file still holds the first export with its monthly rule. That FREQ=MONTHLY is missing
    // afterwards shows that an export replaces the file rather than adding to it.
    ASSERT_EQ(RunHost({L"--store", store, L"export", ics, L"1", L"2"}).status, 0);
    exported = folder.Read(L"out.ics");
    EXPECT_EQ(exported.find("FREQ=MONTHLY"), std::string::npos) << exported;
    EXPECT_NE(exported.find("RRULE:FREQ=WEEKLY\r\n"), std::string::npos) << exported;
}

TEST(StoreCommands, EditChangesWhatIsGivenAndMovesTheRestWithTheStart) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"Weekly", L"--start", L"2024-03-05 09:00", L"--end",
             L"2024-03-05 10:30", L"--recurring"});
    // Moving the start from 09:00 to 14:00 is a shift of five hours. The end goes from 10:30 to
    // 15:30, which keeps the 90 minutes, and the pattern start goes along.
    HostResult moved = RunHost({L"--store", store, L"edit", L"1", L"--start", L"2024-03-05 14:00"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    // edit prints the appointment as it now stands, the same object that show gives.
    EXPECT_EQ(json::parse(moved.out), Show(store, "1"));
    json shown = Show(store, "1");
    EXPECT_EQ(shown["start"], "2024-03-05 14:00:00");
    EXPECT_EQ(shown["end"], "2024-03-05 15:30:00");
    EXPECT_EQ(shown["patternStart"], "2024-03-05 14:00:00");

    ASSERT_EQ(RunHost({L"--store", store, L"edit", L"1", L"--subject", L"Renamed", L"--location", L"Here",
                       L"--no-recurring", L"--all-day"}).status, 0);
    shown = Show(store, "1");
    EXPECT_EQ(shown["subject"], "Renamed");
    EXPECT_EQ(shown["location"], "Here");
    EXPECT_EQ(shown["recurring"], false);
    EXPECT_EQ(shown["allDay"], true);
    // --all-day given to an existing appointment sets the flag alone; the start is not moved to
    // midnight.
    EXPECT_EQ(shown["start"], "2024-03-05 14:00:00");
}

TEST(StoreCommands, EditChecksOnlyWhatItChanges) {
    TempFolder folder;
    // Another program stored an end before the start.
    std::wstring store = folder.Write(
        L"store.json",
        "{\"format\": \"tarvix-pim-store\", \"version\": 1, \"appointments\": [{\"oid\": 1, \"subject\": \"Reversed\", "
        "\"start\": \"2024-03-05 10:00\", \"end\": \"2024-03-05 09:00\"}]}");
    // The reversed times are not touched by this edit, so they must not stop it.
    HostResult renamed = RunHost({L"--store", store, L"edit", L"1", L"--subject", L"Renamed"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    // The shift of one day is applied to the end as well, from 09:00 on the 5th to 09:00 on the
    // 6th. It is still an hour before the start and still accepted, because no end was given.
    HostResult moved = RunHost({L"--store", store, L"edit", L"1", L"--start", L"2024-03-06 10:00"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    json shown = Show(store, "1");
    EXPECT_EQ(shown["subject"], "Renamed");
    EXPECT_EQ(shown["start"], "2024-03-06 10:00:00");
    EXPECT_EQ(shown["end"], "2024-03-06 09:00:00");
    // A new end is checked.
    HostResult early = RunHost({L"--store", store, L"edit", L"1", L"--end", L"2024-03-06 09:30"});
    // The given end of 09:30 lies before the start of 10:00. The edit is refused, although 09:30
    // is nearer to a valid end than the stored 09:00.
    EXPECT_EQ(early.status, 2);
    EXPECT_NE(early.err.find("the end would be before the start"), std::string::npos) << early.err;
    HostResult mended = RunHost({L"--store", store, L"edit", L"1", L"--end", L"2024-03-06 11:00"});
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(Show(store, "1")["end"], "2024-03-06 11:00:00");
}

TEST(StoreCommands, DeleteRemovesOnlyThatAppointment) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    RunHost({L"--store", store, L"add", L"--subject", L"One", L"--start", L"2024-03-05 09:00"});
    RunHost({L"--store", store, L"add", L"--subject", L"Two", L"--start", L"2024-03-06 09:00"});
    HostResult deleted = RunHost({L"--store", store, L"delete", L"1"});
    EXPECT_EQ(deleted.status, 0) << deleted.err;
    // Showing an oid that the store no longer has is an error with status 2, not an empty result.
    EXPECT_EQ(RunHost({L"--store", store, L"show", L"1"}).status, 2);
    EXPECT_EQ(Show(store, "2")["subject"], "Two");
    // Identifiers are not handed out again.
    EXPECT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Three", L"--start", L"2024-03-07 09:00"}).out, "3\n");
}

TEST(StoreCommands, MalformedStoreIsNamedWithLineAndColumnAndLeftAsItWas) {
    TempFolder folder;
    // The second comma in a row is the mistake, and it stands on the fourth line of the text,
    // which the messages must name.
    const std::string broken = "{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": 1,\n  \"appointments\": [ {\"oid\": 1,, } ]\n}\n";
    std::wstring store = folder.Write(L"broken.json", broken);
    TempFolder scripts;
    std::wstring script = scripts.Write(L"script.txt", "");
    // Covers commands that only read the store and commands that would rewrite it. Their other
    // arguments are well formed, so the store is the reason for each failure.
    std::vector<std::vector<std::wstring>> commands = {
        {L"show", L"1"},
        {L"list"},
        {L"add", L"--subject", L"X", L"--start", L"2024-03-05 09:00"},
        {L"edit", L"1", L"--subject", L"Y"},
        {L"delete", L"1"},
        {L"run", L"--addin", FixturePath(), L"--script", script, L"1"},
    };
    for (const auto& command : commands) {
        std::vector<std::wstring> args = {L"--store", store};
        args.insert(args.end(), command.begin(), command.end());
        HostResult result = RunHost(args);
        EXPECT_EQ(result.status, 2) << win32::ToUtf8(command[0]);
        EXPECT_NE(result.err.find("broken.json"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("line 4"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("column"), std::string::npos) << result.err;
        // Nothing may reach standard output, where a caller would look for an oid or an
        // appointment.
        EXPECT_TRUE(result.out.empty()) << result.out;
        // The file is compared as text after each command, so a command that rewrites or tidies
        // the broken store fails here.
        EXPECT_EQ(folder.Read(L"broken.json"), broken);
    }
}
