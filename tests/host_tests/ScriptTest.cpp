// Scripts that name cities as people write them, that pause with the dialog open, and the
// transcript and the lines for people each in their place, in every user interface.
#include "HostHarness.h"

#include "win32/File.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using nlohmann::json;

namespace {

const wchar_t kTwinCities[] = L"9";  // the fixture's dialog over cities that share names
const wchar_t kNothing[] = L"10";    // the fixture shows nothing

// Keeps the host's raw result beside the transcript parsed from it, so a failed check can print
// the output it came from.
struct ScriptRun {
    HostResult result;
    std::vector<json> events;
    // Picks the events of one kind in transcript order. An empty vector means that none was
    // written, so callers check the size before they index it.
    std::vector<json> Of(const std::string& kind) const {
        std::vector<json> found;
        // The events are read through const references, where operator[] on a missing key is
        // undefined in nlohmann::json. Every transcript line must therefore carry "event".
        for (const json& e : events)
            if (e["event"] == kind) found.push_back(e);
        return found;
    }
};

// Runs one script against the fixture with a store path where no file has been written. The oid
// thus stands for no stored appointment and serves only to choose which dialog the fixture shows.
// Tests that look at changes to an appointment must build a store and call RunHost themselves.
ScriptRun RunScript(const std::string& script, const std::wstring& oid) {
    TempFolder folder;
    ScriptRun run;
    run.result = RunHost({L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath(), L"--script",
                          folder.Write(L"script.txt", script), oid});
    // Without --transcript a scripted run writes its events to standard output, one JSON object a
    // line.
    run.events = JsonLines(run.result.out);
    return run;
}

json City(const char* city, const char* country) { return json{{"city", city}, {"country", country}}; }

// Appointments 1 to count in a new store.
void AddAppointments(const std::wstring& store, int count) {
    // A fresh store numbers from 1, so a count of 5 ends with oid 5. ASSERT_EQ leaves only this
    // helper when it fails: the calling test goes on with fewer appointments, and its own checks
    // then fail too.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Call", L"--start", L"2027-01-05 09:05", L"--end",
                           L"2027-01-05 10:00", L"--location", L"Office"}).status,
                  0);
}

// #32770 is the window class that Windows gives to dialogs. The title narrows the search to the
// fixture's, and the result is NULL while no such window is open.
HWND FixtureDialog() { return ::FindWindowW(L"#32770", L"Fixture"); }

}  // namespace

// Matching ignores case and accents, and a country may follow the city after a comma. The hard
// case is a city with a comma of its own: "Washington, D.C." must be tried as a whole name before
// "D.C." is taken for a country, and quotes let a country follow it.
TEST(Script, NamesCitiesAsPeopleWriteThem) {
    struct Case {
        const char* line;
        // The expected city is spelled as in the dialog's list, not as in the script: "SAO PAULO"
        // has to come back as "São Paulo".
        json city;
    } cases[] = {{"select hamilton, new zealand", City("Hamilton", "New Zealand")},
                 {"select Hamilton, BERMUDA", City("Hamilton", "Bermuda")},
                 {"double SAO PAULO", City(u8"São Paulo", "Brazil")},
                 {"select munchen", City(u8"München", "Germany")},
                 {"select Washington, D.C.", City("Washington, D.C.", "USA")},  // a comma of the name
                 {"select \"Washington, D.C.\", usa", City("Washington, D.C.", "USA")}};
    for (const Case& c : cases) {
        // The two added lines finish the run: Cancel closes the dialog, and ok answers the message
        // in which the add-in tells its result.
        ScriptRun run = RunScript(std::string(c.line) + "\npress Cancel\nok\n", kTwinCities);
        EXPECT_EQ(run.result.status, 0) << c.line << "\n" << run.result.err;
        // The select or double line gives one state event, while press Cancel and ok give none.
        // The check is fatal because the next line indexes the first element.
        ASSERT_EQ(run.Of("state").size(), 1u) << c.line << "\n" << run.result.out;
        EXPECT_EQ(run.Of("state")[0]["selectedCity"], c.city) << c.line;
    }
}

TEST(Script, ANameSeveralRowsCarryIsAMistakeThatChangesNothing) {
    ScriptRun run = RunScript("select Hamilton\npress OK\nok\n", kTwinCities);
    EXPECT_EQ(run.result.status, 2);
    // The rows are named in the list's order.
    for (const char* part : {"script line 1: \"Hamilton\" is the name of 2 rows: Hamilton, ", "Hamilton, Bermuda",
                             "Hamilton, New Zealand", "; give the country too: select Hamilton, COUNTRY\n"})
        EXPECT_NE(run.result.err.find(part), std::string::npos) << part << "\n" << run.result.err;
    // Nothing was tapped: the dialog was cancelled, and the add-in said so.
    EXPECT_TRUE(run.Of("state").empty()) << run.result.out;
    ASSERT_EQ(run.Of("dialog-closed").size(), 1u);
    EXPECT_EQ(run.Of("dialog-closed")[0]["unscripted"], true);
    ASSERT_EQ(run.Of("message").size(), 1u);
    EXPECT_EQ(run.Of("message")[0]["text"], "Result: cancel");

    // A country that none of them has is a row the dialog lacks, as any unknown city is,
    // A mistake of the script as an ambiguous name is: status 2.
    ScriptRun none = RunScript("select Hamilton, Canada\n", kTwinCities);
    EXPECT_EQ(none.result.status, 2);
    EXPECT_NE(none.result.err.find("no row with the city \"Hamilton, Canada\""), std::string::npos) << none.result.err;
}

TEST(Script, WaitPausesWithTheDialogOpenAndTheStoreTellsWhatChangedMeanwhile) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    // The store needs a real appointment 5 here, because the other host edits it and the run
    // compares it before and after.
    AddAppointments(store, 5);  // appointment 5 is the fixture's dialog
    // Written by the helper thread and read by the test after join.
    std::atomic<bool> editedWhileOpen(false);
    std::thread other([&] {
        // Another host changes the appointment while the dialog shows.
        for (int i = 0; i < 1000 && FixtureDialog() == NULL; ++i) ::Sleep(10);
        // The loop above gives up after 1000 sleeps of 10 ms, about ten seconds, so the handle may
        // still be NULL. The edit runs even then, and the flag below records the failure.
        HWND dialog = FixtureDialog();
        HostResult edited = RunHost({L"--store", store, L"edit", L"5", L"--location", L"Elsewhere"});
        // The dialog is looked at again after the edit has returned. Only a window that is still
        // there proves that the edit was finished during the pause and not after the run.
        editedWhileOpen = dialog != NULL && edited.status == 0 && ::IsWindow(dialog);
    });
    // The two seconds of wait are the time the other thread has to find the dialog and finish its
    // edit. A shorter pause would make the test depend on the machine's speed.
    HostResult result = RunHost({L"--store", store, L"run", L"--addin", FixturePath(), L"--script",
                                 folder.Write(L"script.txt", "wait 2\npress Cancel\nok\n"), L"5"});
    // The thread uses the store path and the flag by reference, so it must end before the flag is
    // read and before these locals go away.
    other.join();
    EXPECT_TRUE(editedWhileOpen);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<json> events = JsonLines(result.out);
    // The five are dialog-shown, dialog-closed, message, changed and done. The wait itself leaves
    // no event.
    ASSERT_EQ(events.size(), 5u) << result.out;
    EXPECT_EQ(events[0]["event"], "dialog-shown");
    EXPECT_EQ(events[1]["event"], "dialog-closed");
    EXPECT_EQ(events[2]["text"], "Result: cancel");
    // The comparison covers the whole object, so a field added to "before" or "after" breaks it.
    // Both sides list the times although only the location differs.
    EXPECT_EQ(events[3], json({{"event", "changed"},
                               {"oid", 5},
                               {"before",
                                {{"start", "2027-01-05 09:05:00"},
                                 {"end", "2027-01-05 10:00:00"},
                                 {"location", "Office"},
                                 {"patternStart", "2027-01-05 09:05:00"}}},
                               {"after",
                                {{"start", "2027-01-05 09:05:00"},
                                 {"end", "2027-01-05 10:00:00"},
                                 {"location", "Elsewhere"},
                                 {"patternStart", "2027-01-05 09:05:00"}}}}));
    EXPECT_EQ(events[4], json({{"event", "done"}}));
    // The lines for people go beside the transcript.
    EXPECT_EQ(result.err, u8"Appointment 5: Call, 2027-01-05 09:05–10:00, Location \"Office\"\n"
                          u8"Call: Location \"Office\" → \"Elsewhere\"\n");
}

TEST(Script, WaitTakesSecondsUpToAnHour) {
    // These are a missing number, a word, a negative number, one second past the hour (3600 + 1)
    // and a number with two points.
    for (const char* bad : {"wait", "wait soon", "wait -1", "wait 3601", "wait 1.2.3"}) {
        ScriptRun run = RunScript(std::string(bad) + "\n", L"5");
        // A bad wait is refused as a line that is no action at all, with the same status 2 as
        // other script mistakes.
        EXPECT_EQ(run.result.status, 2) << bad;
        EXPECT_NE(run.result.err.find("line 1: not an action"), std::string::npos) << bad << run.result.err;
    }
}

TEST(Script, TheTranscriptGoesToItsFileAndThePeopleLinesToStandardOutput) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    AddAppointments(store, 5);
    std::wstring transcript = folder.File(L"transcript.jsonl");
    // With --transcript the events leave standard output, and the lines for people move there from
    // standard error, which stays empty.
    HostResult result = RunHost({L"--store", store, L"run", L"--addin", FixturePath(), L"--transcript", transcript,
                                 L"--script", folder.Write(L"script.txt", "press Cancel\nok\n"), L"5"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              u8"Appointment 5: Call, 2027-01-05 09:05–10:00, Location \"Office\"\nCall: nothing changed\n");
    EXPECT_EQ(result.err, "");
    std::vector<json> events = JsonLines(folder.Read(L"transcript.jsonl"));
    // The sequence is that of the waiting script above, except that the fourth event is
    // "unchanged", since nobody edits the store this time.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3], json({{"event", "unchanged"}, {"oid", 5}}));
    EXPECT_EQ(events[4], json({{"event", "done"}}));
}

TEST(Script, TheWindowModeWritesATranscriptOnlyWhenAskedFor) {
    TempFolder folder;
    // The window interface is run with a terminal that reports a display.
    HostTerminal display;
    display.hasDisplay = true;
    std::vector<std::wstring> run = {L"--store", folder.File(L"store.json"), L"run", L"--ui", L"window",
                                     L"--addin", FixturePath()};
    // Both runs start from the same arguments. The oid is the last word, so it is added after any
    // further options.
    std::vector<std::wstring> plain = run;
    plain.push_back(kNothing);
    HostResult quiet = RunHost(plain, "", display);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    // The lines for people are on standard output in both runs. Asking for a transcript adds a
    // file and takes nothing from them.
    EXPECT_EQ(quiet.out, "Appointment 10: not in the store\n");

    std::vector<std::wstring> asked = run;
    asked.insert(asked.end(), {L"--transcript", folder.File(L"window.jsonl"), kNothing});
    HostResult recorded = RunHost(asked, "", display);
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(recorded.out, "Appointment 10: not in the store\n");
    // The fixture shows nothing for this oid and the store has no such appointment, so no dialog,
    // message or comparison is recorded and "done" stands alone.
    EXPECT_EQ(JsonLines(folder.Read(L"window.jsonl")), std::vector<json>({json{{"event", "done"}}}));
}

TEST(Script, ATranscriptThatCannotBeWrittenStopsTheRunBeforeIt) {
    TempFolder folder;
    // The folder named in the transcript's path does not exist, so the file cannot be created. The
    // script, the add-in and the other arguments are valid, which leaves the transcript as the one
    // reason to stop.
    HostResult result = RunHost({L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath(),
                                 L"--transcript", folder.File(L"no such folder\\t.jsonl"), L"--script",
                                 folder.Write(L"script.txt", "ok\n"), L"1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot write the transcript"), std::string::npos) << result.err;
    // Even the line about the appointment, which a run with a transcript prints here, must be
    // absent: the host fails before it starts.
    EXPECT_EQ(result.out, "");
}

TEST(Script, ComesFromStandardInputAsDashOrDevStdinAndAnEmptyOneSaysSo) {
    struct Case {
        const wchar_t* path;
        std::string input;
        int status;
        const char* err;  // a part of standard error, or ""
    } cases[] = {{L"-", "ok\n", 0, ""},
                 {L"/dev/stdin", "# answers\nok\n", 0, ""},
                 {L"-", "", 3, "the script has no actions"},
                 {L"-", "jump\n", 2, "standard input: line 1: not an action"}};
    for (const Case& c : cases) {
        TempFolder folder;
        HostResult run = RunHost({L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath(),
                                  L"--script", c.path, L"1"},
                                 c.input);
        EXPECT_EQ(run.status, c.status) << win32::ToUtf8(c.path) << " " << c.input << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.status == 0) {
            std::vector<json> events = JsonLines(run.out);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events[0]["answer"], "ok");
        }
    }
}
