// A store made read-only: every change is refused with the file's name and reason, the add-in
// says "Failed to change appointment", and the file keeps every byte and its read-only flag.
#include "CliSupport.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

class ReadOnlyStore : public ::testing::Test {
protected:
    void SetUp() override {
        store = folder.File(L"calendar.json");
        ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Call with Tokyo", L"--start", L"2024-03-05 09:00",
                           L"--location", L"Office"}).status, 0);
        ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Second", L"--start", L"2024-03-06 10:00"}).status,
                  0);
        // Taken after both adds and before the flag is set, since a read-only store would refuse
        // the adds.
        before = folder.Read(L"calendar.json");
        ASSERT_TRUE(::SetFileAttributesW(store.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    // Checks content, folder and flag separately, because a save could restore the same bytes yet
    // leave a file behind or clear the flag.
    void ExpectUntouched(const std::string& what) {
        EXPECT_EQ(folder.Read(L"calendar.json"), before) << what;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"}) << what;  // no temporary, no lock
        EXPECT_TRUE(::GetFileAttributesW(store.c_str()) & FILE_ATTRIBUTE_READONLY) << what;
    }

    std::string Refusal() const {
        return "The appointment store " + win32::ToUtf8(store) + " could not be saved: the file is read-only.";
    }

    TempFolder folder;
    std::wstring store;
    std::string before;
};

}  // namespace

TEST_F(ReadOnlyStore, AddEditAndDeleteAreRefusedWithStatusTwo) {
    std::vector<std::vector<std::wstring>> commands = {
        {L"add", L"--subject", L"New", L"--start", L"2024-03-07 09:00"},
        {L"edit", L"1", L"--subject", L"Renamed"},
        {L"edit", L"2", L"--start", L"2024-03-06 12:00", L"--all-day"},
        {L"delete", L"1"},
    };
    for (const auto& command : commands) {
        std::vector<std::wstring> args = {L"--store", store};
        args.insert(args.end(), command.begin(), command.end());
        HostResult result = RunHost(args);
        // The second word tells the two edits apart in a failure message: "edit 1" and "edit 2".
        std::string what = win32::ToUtf8(command[0]) + " " + win32::ToUtf8(command[1]);
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(result.err, "pimhost: " + Refusal() + "\n") << what;
        EXPECT_EQ(result.out, "") << what;
        ExpectUntouched(what);
    }
    // Reading still works.
    HostResult shown = RunHost({L"--store", store, L"show", L"1"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(json::parse(shown.out)["subject"], "Call with Tokyo");
    EXPECT_EQ(JsonLines(RunHost({L"--store", store, L"list", L"--json"}).out).size(), 2u);
}

TEST_F(ReadOnlyStore, ACorrectionSaysFailedToChangeAndMovesNothing) {
    TempFolder scripts;  // beside the store the script would be one more file left behind
    // True adds the answer to the message box that the refused save brings up.
    std::wstring script = scripts.Write(L"tokyo.txt", CorrectToTokyoScript(true));
    HostResult run = RunHost({L"--store", store, L"run", L"--script", script, L"1"});
    std::vector<json> events = JsonLines(run.out);
    // Guards the indexing from the end below, which checks the last three events whatever came
    // before them.
    ASSERT_GE(events.size(), 3u) << run.out;
    EXPECT_EQ(events[events.size() - 3], FailedToChangeMessage());
    EXPECT_EQ(events[events.size() - 2], json({{"event", "dialog-closed"}}));
    EXPECT_EQ(events.back(), json({{"event", "done"}}));
    EXPECT_EQ(run.status, 2);
    // The reason is the same as for a direct command, but here it follows "the object model
    // failed", because the save was made through the add-in.
    EXPECT_EQ(run.err, "pimhost: the object model failed: " + Refusal() + "\n");
    ExpectUntouched("run");

    // Writable again, the same correction starts from the appointment as it was.
    ASSERT_TRUE(::SetFileAttributesW(store.c_str(), FILE_ATTRIBUTE_NORMAL));
    // This save succeeds and shows no message box, so the script carries no answer for one.
    script = scripts.Write(L"tokyo.txt", CorrectToTokyoScript(false));
    HostResult again = RunHost({L"--store", store, L"run", L"--script", script, L"1"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    json shown = json::parse(RunHost({L"--store", store, L"show", L"1"}).out);
    // Tokyo is nine hours ahead of London in March, so 09:00 read as Tokyo time is 00:00 in
    // London. Had the refused run moved the appointment, this one would have started from 00:00
    // and ended at 15:00 the day before.
    EXPECT_EQ(shown["start"], "2024-03-05 00:00:00");
    // The location keeps its old text and gains the city and the start time before the correction,
    // 9:00.
    EXPECT_EQ(shown["location"], "Office-->Tokyo - 9:00 (235)");
}
