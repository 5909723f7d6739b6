// The run command on the fixture add-in: every event of the transcript, the script's
// actions on the real controls, the fallbacks that keep a run from hanging.
#include "HostHarness.h"

#include "resources/resource.h"
#include "win32/Module.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Runs the host's run command on the fixture add-in and compares transcript, exit status and error
// text with what the script should bring about. RunFixture writes the script, starts the host and
// parses its output into events; Message builds the event a box should leave, and Kinds reduces a
// transcript to its event names, so that the order is settled before single events are indexed.
// The identifiers choose what the fixture does: 1 to 4 show boxes, 5 opens the city dialog, 6 a
// dialog that ends during set-up, 7 uses the object model. Status 3 stands for a script that did
// not match the run, 2 for one that cannot be read.
struct FixtureRun {
    HostResult result;
    std::vector<json> events;
};

// Options in extra go behind the script and before the identifiers, so that --fail and its value
// are not taken for positional arguments. The status is not checked here: several callers expect a
// failure.
FixtureRun RunFixture(const std::string& script, const std::vector<std::wstring>& oids,
                      const std::vector<std::wstring>& extra = {}) {
    TempFolder folder;
    // The script file has to exist before the host starts, so Write creates it; File merely names
    // the store.
    std::vector<std::wstring> args = {L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath(),
                                      L"--script", folder.Write(L"script.txt", script)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), oids.begin(), oids.end());
    FixtureRun run;
    run.result = RunHost(args);
    // Standard output is the transcript, one JSON object a line; a run refused before it begins
    // leaves this empty.
    run.events = JsonLines(run.result.out);
    return run;
}

// Builds the complete event, so that a comparison with it also fails on a key too many or too few,
// not just on a wrong value.
json Message(const std::string& owner, const std::string& text, const std::string& icon, const std::string& buttons,
             const std::string& answer, bool unscripted = false) {
    json m = {{"event", "message"}, {"owner", owner},     {"caption", "Fixture"}, {"text", text},
              {"icon", icon},       {"buttons", buttons}, {"answer", answer}};
    // The key is left out for a scripted answer rather than set to false; writing false here would
    // make the equality fail.
    if (unscripted) m["unscripted"] = true;
    return m;
}

std::vector<std::string> Kinds(const std::vector<json>& events) {
    std::vector<std::string> kinds;
    // On a const json, at() throws for a missing key, which fails the test, while operator[] has
    // no defined result there.
    for (const json& e : events) kinds.push_back(e.at("event").get<std::string>());
    return kinds;
}

// The rows in the order the list shows them. The "selected" numbers in the events count from 0 in
// this order: Berlin is 1, Tokyo 3, Zürich 4.
const json kRows = json::parse(u8R"([
    {"city":"Abidjan","country":"Côte d'Ivoire","key":12},
    {"city":"Berlin","country":"Germany","key":3},
    {"city":"New York","country":"USA","key":20},
    {"city":"Tokyo","country":"Japan","key":10},
    {"city":"Zürich","country":"Switzerland","key":7}])");

}  // namespace

TEST(Driver, RecordsOwnerIconButtonsAndAnswerOfEachMessageBox) {
    FixtureRun run = RunFixture("ok\nok\ncancel\n", {L"1", L"2", L"4"});
    ASSERT_EQ(run.result.status, 4) << run.result.err;  // an error showed, nothing changed
    ASSERT_EQ(run.events.size(), 4u) << run.result.out;
    EXPECT_EQ(run.events[0], Message("calendar", "Calendar warning", "warning", "ok", "ok"));
    EXPECT_EQ(run.events[1], Message("none", "Ownerless information", "information", "ok", "ok"));
    EXPECT_EQ(run.events[2], Message("calendar", "Error with choices", "error", "okcancel", "cancel"));
    EXPECT_EQ(run.events[3], json({{"event", "done"}}));
}

// Which status a run ends with: an error that the add-in showed counts when nothing else
// went wrong and nothing changed (the fixture changes nothing).
TEST(Driver, ExitStatusTellsWhatTheRunCameTo) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::wstring> oids;
        int status;
    } cases[] = {
        {"a warning answered", "ok\n", {L"1"}, 0},
        {"an error answered", "ok\n", {L"4"}, 4},
        {"an error of an unknown item", "ok\n", {L"99"}, 4},
        {"an error left unanswered", "", {L"4"}, 3},
        {"an answer no button has", "yes\n", {L"4"}, 3},
        {"a warning, then an error", "ok\nok\n", {L"1", L"4"}, 4},
    };
    for (const Case& c : cases) {
        FixtureRun run = RunFixture(c.script, c.oids);
        EXPECT_EQ(run.result.status, c.status) << c.name << "\n" << run.result.err;
    }
}

// The second box repeats what the add-in got back, so this shows that the answer reached the
// caller and not merely the transcript.
TEST(Driver, AnswersQuestionsAsScripted) {
    struct Case {
        const char* script;
        const char* answer;
        const char* follow;
    } cases[] = {{"yes\nok\n", "yes", "Answer was yes"}, {"no\nok\n", "no", "Answer was no"}};
    for (const Case& c : cases) {
        FixtureRun run = RunFixture(c.script, {L"3"});
        ASSERT_EQ(run.result.status, 0) << c.script << run.result.err;
        ASSERT_EQ(run.events.size(), 3u) << run.result.out;
        EXPECT_EQ(run.events[0], Message("calendar", "Go on?", "question", "yesno", c.answer));
        EXPECT_EQ(run.events[1], Message("calendar", c.follow, "none", "ok", "ok"));
    }
}

TEST(Driver, UnansweredBoxGetsItsSafeChoiceAndTheRunExitsThree) {
    // No to a question even where Yes is the default, Cancel where there is one, else OK.
    FixtureRun run = RunFixture("", {L"4", L"3", L"1"});
    EXPECT_EQ(run.result.status, 3);
    ASSERT_EQ(run.events.size(), 5u) << run.result.out;
    EXPECT_EQ(run.events[0], Message("calendar", "Error with choices", "error", "okcancel", "cancel", true));
    EXPECT_EQ(run.events[1], Message("calendar", "Go on?", "question", "yesno", "no", true));
    EXPECT_EQ(run.events[2], Message("calendar", "Answer was no", "none", "ok", "ok", true));
    EXPECT_EQ(run.events[3], Message("calendar", "Calendar warning", "warning", "ok", "ok", true));
}

// A box with nothing but OK cannot take "yes". It falls back to its default as if the script had
// been silent, and the error text names the script line.
TEST(Driver, AnswerThatFitsNoButtonIsUnscripted) {
    FixtureRun run = RunFixture("yes\n", {L"1"});
    EXPECT_EQ(run.result.status, 3);
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0], Message("calendar", "Calendar warning", "warning", "ok", "ok", true));
    EXPECT_NE(run.result.err.find("line 1"), std::string::npos) << run.result.err;
}

// The fixture tells its arguments in a box. No identifiers at all is a valid call with count 0,
// and 4294967295, the largest unsigned 32-bit value, would come back as -1 if it were handled as
// signed.
TEST(Driver, PassesKindCountAndEveryIdentifierAsGiven) {
    struct Case {
        std::vector<std::wstring> oids;
        const char* text;
    } cases[] = {{{}, "kind=1 count=0 oids="},
                 {{L"8"}, "kind=1 count=1 oids=8"},
                 {{L"8", L"77", L"4294967295"}, "kind=1 count=3 oids=8,77,4294967295"}};
    for (const Case& c : cases) {
        FixtureRun run = RunFixture("ok\n", c.oids);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        ASSERT_FALSE(run.events.empty());
        EXPECT_EQ(run.events[0]["text"], c.text);
    }
}

TEST(Driver, ShowsTheDialogAndWorksItsControls) {
    FixtureRun run = RunFixture(
        "check \"DST Target\" on\n"
        "select Berlin\n"
        "tap-empty\n"
        "ok\n"
        "double Zürich\n"
        "check \"DST Source\" off\n"
        "check \"DST Source\" on\n"
        "press IDOK\n"
        "press OK\n"
        "ok\n",
        {L"5"});
    ASSERT_EQ(run.result.status, 0) << run.result.err << run.result.out;
    std::vector<std::string> expected = {"dialog-shown", "state",   "state", "message", "state", "state", "state",
                                         "state",        "state",   "dialog-closed", "message", "done"};
    ASSERT_EQ(Kinds(run.events), expected) << run.result.out;

    json shown = run.events[0];
    EXPECT_EQ(shown, json({{"event", "dialog-shown"}, {"rows", kRows}, {"selected", {3}},
                           {"selectedCity", {{"city", "Tokyo"}, {"country", "Japan"}}}, {"zone", "Zone of Tokyo"},
                           {"dstSource", true}, {"dstTarget", false}}));

    const json& target = run.events[1];  // the input panel is still up from the dialog's set-up
    EXPECT_EQ(target["action"], "check \"DST Target\" on");
    EXPECT_EQ(target["dstTarget"], true);
    EXPECT_EQ(target["sip"], "up");
    EXPECT_EQ(target["focus"], IDC_DST_TARGET);
    EXPECT_FALSE(target.contains("rows"));  // the rows are in dialog-shown alone
    EXPECT_EQ(target["selectedCity"], json({{"city", "Tokyo"}, {"country", "Japan"}}));

    const json& berlin = run.events[2];  // a tap lowers the input panel
    EXPECT_EQ(berlin["selected"], json({1}));
    EXPECT_EQ(berlin["zone"], "Zone of Berlin");
    EXPECT_EQ(berlin["sip"], "down");
    EXPECT_EQ(berlin["focus"], IDC_CITY_LIST);

    EXPECT_EQ(run.events[3], Message("dialog", "Please select a target city", "none", "ok", "ok"));
    EXPECT_EQ(run.events[4]["selected"], json::array());
    EXPECT_EQ(run.events[4]["selectedCity"], nullptr);
    EXPECT_EQ(run.events[4]["zone"], "Zone of Berlin");

    EXPECT_EQ(run.events[5]["selected"], json({4}));
    EXPECT_EQ(run.events[5]["zone"], u8"Zone of Zürich (double)");
    EXPECT_EQ(run.events[6]["dstSource"], false);
    EXPECT_EQ(run.events[7]["dstSource"], true);
    EXPECT_EQ(run.events[8]["action"], "press IDOK");  // the IDOK command leaves the dialog open
    EXPECT_EQ(run.events[9], json({{"event", "dialog-closed"}}));
    EXPECT_EQ(run.events[10], Message("calendar", u8"Result: ok Zürich source=on target=on", "none", "ok", "ok"));
}

// The box comes up while "press OK" is still being handled, so the next script line must answer it
// before that action is finished. "no" keeps the dialog open and the action ends in a state; "yes"
// lets it close, so dialog-closed follows the second box.
TEST(Driver, AnswersBoxesShownInsideTheDialogsHandlers) {
    FixtureRun run = RunFixture("select Berlin\npress OK\nno\npress OK\nyes\nok\n", {L"5"});
    ASSERT_EQ(run.result.status, 0) << run.result.err << run.result.out;
    std::vector<std::string> expected = {"dialog-shown", "state",         "message", "state",
                                         "message",      "dialog-closed", "message", "done"};
    ASSERT_EQ(Kinds(run.events), expected) << run.result.out;
    EXPECT_EQ(run.events[2], Message("dialog", "Move to Berlin?", "question", "yesno", "no"));
    EXPECT_EQ(run.events[3]["action"], "press OK");
    EXPECT_EQ(run.events[4], Message("dialog", "Move to Berlin?", "question", "yesno", "yes"));
    EXPECT_EQ(run.events[6]["text"], "Result: ok Berlin source=on target=off");
}

// The script runs out while the dialog is open, and nobody is there to close it. It is cancelled
// and marked, the add-in sees an ordinary cancel, and its box gets the default in turn; done is
// still written although the status is 3.
TEST(Driver, ExhaustedScriptCancelsTheDialog) {
    FixtureRun run = RunFixture("select Tokyo\n", {L"5"});
    EXPECT_EQ(run.result.status, 3);
    std::vector<std::string> expected = {"dialog-shown", "state", "dialog-closed", "message", "done"};
    ASSERT_EQ(Kinds(run.events), expected) << run.result.out;
    EXPECT_EQ(run.events[2], json({{"event", "dialog-closed"}, {"unscripted", true}}));
    EXPECT_EQ(run.events[3], Message("calendar", "Result: cancel", "none", "ok", "ok", true));
}

// A dialog closed by the script carries no "unscripted" mark and the status stays 0, unlike the
// cancel forced by an exhausted script. No state follows, as the dialog is gone.
TEST(Driver, PressCancelClosesTheDialog) {
    FixtureRun run = RunFixture("press Cancel\nok\n", {L"5"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::vector<std::string> expected = {"dialog-shown", "dialog-closed", "message", "done"};
    ASSERT_EQ(Kinds(run.events), expected) << run.result.out;
    EXPECT_EQ(run.events[2]["text"], "Result: cancel");
}

TEST(Driver, DialogThatEndsWhileSettingUpShowsOnlyItsMessage) {
    FixtureRun run = RunFixture("ok\n", {L"6"});
    ASSERT_EQ(run.result.status, 4) << run.result.err;
    ASSERT_EQ(run.events.size(), 2u) << run.result.out;
    EXPECT_EQ(run.events[0], Message("dialog", "Closing at once", "error", "ok", "ok"));
}

TEST(Driver, FailingActionAbandonsTheScript) {
    struct Case {
        const char* script;
        const char* why;
        int status;  // 2: a city the list does not have is the script's mistake
    } cases[] = {{"select Atlantis\npress OK\n", "no row with the city \"Atlantis\"\n", 2},
                 {"select berln\npress OK\n", "no row with the city \"berln\"; did you mean \"Berlin\"?", 2},
                 {"select Zurik\npress OK\n", "did you mean \"Z\u00fcrich\"?", 2},
                 {"check \"DST Nowhere\" on\n", "no check box", 3}};
    for (const Case& c : cases) {
        FixtureRun run = RunFixture(c.script, {L"5"});
        EXPECT_EQ(run.result.status, c.status) << c.script;
        EXPECT_NE(run.result.err.find(c.why), std::string::npos) << run.result.err;
        ASSERT_GE(run.events.size(), 2u);
        EXPECT_EQ(run.events[1], json({{"event", "dialog-closed"}, {"unscripted", true}}));
    }
}

TEST(Driver, ActionsLeftOverOrOutOfPlaceExitThree) {
    FixtureRun leftover = RunFixture("ok\nyes\n", {L"1"});
    EXPECT_EQ(leftover.result.status, 3);
    EXPECT_NE(leftover.result.err.find("line 2: \"yes\" was never used"), std::string::npos) << leftover.result.err;

    // "yes" is met while the dialog waits for an action, so it is out of place even though a box
    // comes later.
    FixtureRun early = RunFixture("yes\npress Cancel\nok\n", {L"5"});
    EXPECT_EQ(early.result.status, 3);
    EXPECT_NE(early.result.err.find("no message box is showing"), std::string::npos) << early.result.err;
}

TEST(Driver, ScriptThatCannotBeReadIsAUsageError) {
    FixtureRun run = RunFixture("select Berlin\npress Maybe\n", {L"5"});
    EXPECT_EQ(run.result.status, 2);
    EXPECT_NE(run.result.err.find("line 2"), std::string::npos) << run.result.err;
    EXPECT_TRUE(run.events.empty());
}

// The version is handed on as text, so 05.12 keeps its leading zero. A fault code may be
// hexadecimal or signed decimal: -2147467259 + 4294967296 = 2147500037, which is 0x80004005. The
// failure is for the add-in to report, so the run itself ends with 0.
TEST(Driver, ObjectModelIsRegisteredWithTheVersionAndFaultsGiven) {
    struct Case {
        std::vector<std::wstring> options;
        const char* text;
    } cases[] = {{{}, "Version: 3.0"},
                 {{L"--version", L"05.12"}, "Version: 05.12"},
                 {{L"--fail", L"Logon=0x80004005"}, "Logon failed 0x80004005"},
                 {{L"--fail", L"CoCreateInstance=-2147467259"}, "CoCreateInstance failed 0x80004005"}};
    for (const Case& c : cases) {
        FixtureRun run = RunFixture("ok\n", {L"7"}, c.options);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        ASSERT_FALSE(run.events.empty());
        EXPECT_EQ(run.events[0]["text"], c.text);
        EXPECT_EQ(run.events[0]["icon"], "information");
    }
}

TEST(Driver, LeavesNoObjectWindowOrModuleBehind) {
    // Held here so the stand-in's counters can still be read once the run has let go of it.
    win32::Library standin(L"pimstore.dll");
    ASSERT_TRUE(standin.Loaded());
    auto liveObjects = standin.Find<LONG(WINAPI*)()>("PimStandinLiveObjects");
    ASSERT_NE(liveObjects, nullptr);
    int windowsBefore = ThreadWindows();
    struct Case {
        const wchar_t* oid;
        const char* script;
    } cases[] = {{L"7", "ok\n"}, {L"5", "press Cancel\nok\n"}};
    for (const Case& c : cases) {
        const wchar_t* oid = c.oid;
        FixtureRun run = RunFixture(c.script, {oid});
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(liveObjects(), 0) << win32::ToUtf8(oid);
        EXPECT_EQ(ThreadWindows(), windowsBefore) << win32::ToUtf8(oid);
        EXPECT_EQ(::GetModuleHandleW(FixturePath().c_str()), (HMODULE)NULL) << win32::ToUtf8(oid);
    }
}
