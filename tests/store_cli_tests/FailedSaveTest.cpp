// Saves that fail while the store itself is sound: another program holds the file open so
// that it cannot be replaced, or holds the store's lock. Every change reports the failure,
// the add-in says "Failed to change appointment", and the old content stays byte for byte.
#include "CliSupport.h"

#include "win32/File.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using nlohmann::json;

namespace {

class FailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        store = folder.File(L"calendar.json");
        ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Call with Tokyo", L"--start", L"2024-03-05 09:00",
                           L"--location", L"Office"}).status, 0);
        before = folder.Read(L"calendar.json");
        script = inputs.Write(L"tokyo.txt", CorrectToTokyoScript(true));
    }

    // The store's own prefix of every refusal; what follows says why.
    std::string StorePrefix() const { return "The appointment store " + win32::ToUtf8(store) + " "; }

    void ExpectUntouched(const std::string& what) {
        EXPECT_EQ(folder.Read(L"calendar.json"), before) << what;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"}) << what;  // no temporary left
    }

    void ExpectFailedCorrection(const HostResult& run, const std::string& why) {
        std::vector<json> events = JsonLines(run.out);
        ASSERT_GE(events.size(), 4u) << run.out;
        EXPECT_EQ(events[events.size() - 4], FailedToChangeMessage());
        EXPECT_EQ(events[events.size() - 2], json({{"event", "unchanged"}, {"oid", 1}}));
        EXPECT_EQ(events.back(), json({{"event", "done"}}));
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, "pimhost: the object model failed: " + StorePrefix() + why)) << run.err;
    }

    TempFolder folder, inputs;
    std::wstring store, script;
    std::string before;
};

}  // namespace

TEST_F(FailedSave, AStoreThatCannotBeReplacedKeepsItsOldContent) {
    // As a backup program or an editor may hold it: open, readable, not to be replaced.
    HANDLE holder = ::CreateFileW(store.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::vector<std::vector<std::wstring>> commands = {
        {L"add", L"--subject", L"New", L"--start", L"2024-03-07 09:00"},
        {L"edit", L"1", L"--start", L"2024-03-05 11:00"},
        {L"delete", L"1"},
    };
    for (const auto& command : commands) {
        std::vector<std::wstring> args = {L"--store", store};
        args.insert(args.end(), command.begin(), command.end());
        HostResult result = RunHost(args);
        std::string what = win32::ToUtf8(command[0]);
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_TRUE(Contains(result.err, "pimhost: " + StorePrefix() + "could not be saved: ")) << what << result.err;
        EXPECT_EQ(result.out, "") << what;
        ExpectUntouched(what);
    }
    ExpectFailedCorrection(RunHost({L"--store", store, L"run", L"--script", script, L"1"}), "could not be saved: ");
    ExpectUntouched("run");
    ::CloseHandle(holder);

    // Let go of, the store takes the same change: nothing was left half done.
    HostResult edited = RunHost({L"--store", store, L"edit", L"1", L"--start", L"2024-03-05 11:00"});
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(json::parse(edited.out)["end"], "2024-03-05 12:00:00");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});
}

TEST_F(FailedSave, AStoreLockedByAnotherProgramIsRefusedOnceTheWaitIsOver) {
    // Another program in the middle of its own change, and it stays there.
    std::wstring lockPath = store + L".lock";
    HANDLE lock = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // Both wait out the lock at once, each in a pimhost.exe of its own.
    HostResult edited, run;
    std::thread editor([&] {
        edited = RunExe({L"--store", store, L"edit", L"1", L"--subject", L"Renamed"}, inputs.Path());
    });
    run = RunExe({L"--store", store, L"run", L"--script", script, L"1"}, inputs.Path());
    editor.join();
    ::CloseHandle(lock);
    ::DeleteFileW(lockPath.c_str());

    std::string busy = "is in use by another program. Try again later.";
    EXPECT_EQ(edited.status, 2);
    EXPECT_EQ(edited.err, "pimhost: " + StorePrefix() + busy + "\n");
    EXPECT_EQ(edited.out, "");
    ExpectFailedCorrection(run, busy);
    EXPECT_TRUE(Contains(run.err, busy + "\n")) << run.err;
    ExpectUntouched("locked");
}

// Another program moves the appointment while the dialog is open (through the host, which
// counts a revision, or by hand, which does not): the correction read it before, so its
// save fails, and the other program's edit stays.
TEST_F(FailedSave, AnEditMadeWhileTheDialogIsOpenIsNotOverwritten) {
    const std::string handEdited = [&] {
        std::string text = before;
        text.replace(text.find("\"Office\""), 8, "\"Room 5 (moved)\"");
        text.replace(text.find("2024-03-05 09:00:00"), 19, "2024-03-05 11:30:00");
        return text;
    }();
    const struct {
        const char* by;
        std::function<bool()> edit;
    } editors[] = {
        {"the host",
         [&] {
             HostResult edited = RunExe({L"--store", store, L"edit", L"1", L"--location", L"Room 5 (moved)",
                                         L"--start", L"2024-03-05 11:30"},
                                        inputs.Path());
             return edited.status == 0;
         }},
        {"hand",
         [&] {
             Sleep(50);  // past the clock's tick, which file times count in
             std::wstring why;
             return win32::WriteFileAtomically(store, handEdited, why);
         }},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.by);
        std::wstring why;
        ASSERT_TRUE(win32::WriteFileAtomically(store, before, why)) << win32::ToUtf8(why);
        bool edited = false;
        // Tokyo, then Tab to OK and press it; answer the message; Esc leaves the dialog.
        HostResult run = RunHostWithKeys({L"--store", store, L"run", L"--ui", L"console", L"1"}, "tokyo\r\t\r\r\x1b",
                                         [&] { edited = editor.edit(); });
        EXPECT_TRUE(edited);
        EXPECT_TRUE(Contains(run.out, "Failed to change appointment")) << run.out;
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, "was changed by another program after it was read")) << run.err;
        HostResult shown = RunHost({L"--store", store, L"show", L"1"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        json appointment = json::parse(shown.out);
        EXPECT_EQ(appointment["location"], "Room 5 (moved)");
        EXPECT_EQ(appointment["start"], "2024-03-05 11:30:00");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});
    }
}
