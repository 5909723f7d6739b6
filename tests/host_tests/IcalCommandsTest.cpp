// import and export as the user meets them: what they print, what they refuse, their
// exit statuses. The files' content is the iCalendar library's (tests/ical_tests).
#include "HostHarness.h"

#include "win32/Module.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Runs the host's import and export commands on a store of the test's own and checks identifiers,
// messages, exit statuses and the files left behind. Host puts the store before the words of a
// command, so the runs of one test build on each other through store.json. Import prints
// identifiers on standard output and tells its outcome on standard error; export tells its count
// on standard output. Status 2 stands for a refused command, 1 for an export file that cannot be
// written. Several tests alter the text of kTwoEvents to get a faulty or a newer copy; kSeries
// holds a series with exceptions.
const char kTwoEvents[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART:20240305T090000Z\r\nDTEND:20240305T100000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART;VALUE=DATE:20240306\r\nSUMMARY:Two\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// GoogleTest makes a new object for each test, so no test sees the store of another.
class IcalCommands : public ::testing::Test {
protected:
    // This forms the path and creates nothing: the store file appears when a command first saves
    // it, which the tests of refused imports rely on.
    IcalCommands() : m_store(m_folder.File(L"store.json")) {}

    // --store is an option of the program, not of a command, so it stands before the command's
    // name.
    HostResult Host(const std::vector<std::wstring>& words) {
        std::vector<std::wstring> args = {L"--store", m_store};
        args.insert(args.end(), words.begin(), words.end());
        return RunHost(args);
    }

    // Must stay declared before m_store: members are initialised in the order of declaration, and
    // the path of m_store is made from this folder.
    TempFolder m_folder;
    std::wstring m_store;
};

TEST_F(IcalCommands, ImportPrintsTheNewIdentifiersAndExportCountsWhatItWrote) {
    const std::wstring calendar = m_folder.Write(L"two.ics", kTwoEvents);
    HostResult imported = Host({L"import", calendar});
    EXPECT_EQ(imported.status, 0) << imported.err;
    // One identifier a line, in the order of the events in the file.
    EXPECT_EQ(imported.out, "1\n2\n");
    EXPECT_EQ(imported.err, "pimhost: " + win32::ToUtf8(calendar) + ": imported 2 events\n");

    const std::wstring out = m_folder.File(L"out.ics");
    HostResult all = Host({L"export", out});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "wrote 2 events to " + win32::ToUtf8(out) + "\n");
    HostResult one = Host({L"export", out, L"2", L"2"});  // an identifier given twice is written once
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "wrote 1 event to " + win32::ToUtf8(out) + "\n");
    // The exact list shows that neither saving the store nor the two exports left a temporary file
    // behind.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"out.ics", "store.json", "two.ics"}));
}

// export replaces its file through a temporary that no file is named like: a user's own
// out.ics.tmp, the name a plain temporary would have, keeps its bytes.
TEST_F(IcalCommands, ExportKeepsAFileNamedLikeATemporary) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    m_folder.Write(L"out.ics", "old export");
    m_folder.Write(L"out.ics.tmp", "my own notes");
    HostResult exported = Host({L"export", m_folder.File(L"out.ics")});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // Position 0 means that the file now begins with the calendar, so the old text was replaced
    // and not added to.
    EXPECT_EQ(m_folder.Read(L"out.ics").find("BEGIN:VCALENDAR\r\n"), 0u);
    EXPECT_EQ(m_folder.Read(L"out.ics.tmp"), "my own notes");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"out.ics", "out.ics.tmp", "store.json", "two.ics"}));
}

// One faulty event is tried in three ways: refused with --strict, skipped beside a sound event,
// and refused again when it is the only one in the file.
TEST_F(IcalCommands, ImportsWhatIsSoundAndNamesWhatItLeftOut) {
    std::string text = kTwoEvents;
    text.replace(text.find("DTSTART:20240305T090000Z"), 24, "DTSTART;TZID=Europe/Gondor:20240305T090000");
    const std::wstring bad = m_folder.Write(L"bad.ics", text);
    const std::string name = win32::ToUtf8(bad);
    const std::string why =
        "line 6: unknown time zone \"Europe/Gondor\" in DTSTART: the file has no VTIMEZONE for it, and it is neither "
        "a zone of this system's table (such as \"W. Europe Standard Time\") nor one's display name nor an IANA zone "
        "(such as \"Europe/Berlin\")";

    // All or nothing: nothing.
    HostResult refused = Host({L"import", L"--strict", bad});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pimhost: cannot import " + name + ": " + why + ". Nothing was imported.\n");
    // With --strict the second event is kept out too, although nothing is wrong with it.
    EXPECT_EQ(ReadFileBytes(m_store), "");

    // What is sound comes in; the rest is named with its line and reason.
    HostResult partly = Host({L"import", bad});
    // Skipping a component is reported but is no failure as long as some event comes in.
    EXPECT_EQ(partly.status, 0);
    // The skipped event uses up no identifier, so the second event of the file gets 1.
    EXPECT_EQ(partly.out, "1\n");
    EXPECT_EQ(partly.err, "pimhost: " + name + ": " + why + "; the VEVENT is left out\npimhost: " + name +
                              ": imported 1 event, skipped 1 component\n");

    // A file of which nothing can come in is refused, and says why.
    text.erase(text.find("BEGIN:VEVENT\r\nUID:b@test"),
               text.find("END:VCALENDAR") - text.find("BEGIN:VEVENT\r\nUID:b@test"));
    // The second event has been cut out, so the faulty one is all that remains.
    m_folder.Write(L"bad.ics", text);
    HostResult none = Host({L"import", bad});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "pimhost: " + name + ": " + why + "; the VEVENT is left out\npimhost: cannot import " + name +
                            ": no event in it can be imported, skipped 1 component. Nothing was imported.\n");

    const std::wstring missing = m_folder.File(L"missing.ics");
    HostResult unread = Host({L"import", missing});
    EXPECT_EQ(unread.status, 2);
    // Only the start is compared, as the reason for the failed read follows it.
    EXPECT_EQ(unread.err.find("pimhost: cannot import " + win32::ToUtf8(missing) + ": "), 0u) << unread.err;
    EXPECT_EQ(unread.err.find("Nothing was imported"), std::string::npos) << unread.err;
}

// A VTODO is valid iCalendar but no event. It is counted as skipped, and with nothing else in the
// file the import is refused.
TEST_F(IcalCommands, AFileWithoutEventsIsRefusedAndSaysWhatItLeftOut) {
    const std::wstring file = m_folder.Write(
        L"tasks.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    HostResult result = Host({L"import", file});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    const std::string name = win32::ToUtf8(file);
    EXPECT_EQ(result.err, "pimhost: " + name +
                              ": skipped 1 VTODO component: only events are imported\npimhost: cannot import " + name +
                              ": no event in it can be imported, skipped 1 component. Nothing was imported.\n");
    // A refused import must not even leave an empty store behind.
    EXPECT_EQ(::GetFileAttributesW(m_store.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The UIDs stay the same in all these copies, which is how a repeated event can be told from a new
// one. Each import reports how many events were added, updated or already there.
TEST_F(IcalCommands, ImportingAgainUpdatesWhatItBroughtInsteadOfAddingCopies) {
    const std::wstring file = m_folder.Write(L"two.ics", kTwoEvents);
    const std::string name = win32::ToUtf8(file);
    ASSERT_EQ(Host({L"import", file}).out, "1\n2\n");
    HostResult again = Host({L"import", file});
    EXPECT_EQ(again.status, 0);
    // Standard output names what was added or changed, so a repeat without news prints nothing.
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "pimhost: " + name + ": imported 2 events: 0 added, 0 updated, 2 already in the store\n");

    // A newer copy of one event (a higher SEQUENCE) replaces it; the other stays.
    std::string newer = kTwoEvents;
    // 11 is the length of "SUMMARY:One". An event without SEQUENCE counts as 0 in iCalendar, so 1
    // makes this copy the newer one.
    newer.replace(newer.find("SUMMARY:One"), 11, "SEQUENCE:1\r\nSUMMARY:One, moved");
    HostResult updated = Host({L"import", m_folder.Write(L"two.ics", newer)});
    // The update keeps the identifier the event had; the untouched second event is not listed.
    EXPECT_EQ(updated.out, "1\n");
    EXPECT_EQ(updated.err, "pimhost: " + name + ": imported 2 events: 0 added, 1 updated, 1 already in the store\n");
    // An older one does not.
    HostResult older = Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)});
    EXPECT_EQ(older.out, "");
    HostResult shown = Host({L"show", L"1"});
    EXPECT_NE(shown.out.find("\"subject\":\"One, moved\""), std::string::npos) << shown.out;

    // Copies when asked for.
    HostResult copies = Host({L"import", L"--duplicate", file});
    // The file holds the original text again by now. --duplicate adds both events under new
    // identifiers, even though 1 and 2 have the same UIDs.
    EXPECT_EQ(copies.out, "3\n4\n");
    EXPECT_EQ(copies.err, "pimhost: " + name + ": imported 2 events\n");
}

TEST_F(IcalCommands, AStoreThatCannotBeSavedImportsNothing) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::string before = ReadFileBytes(m_store);
    // A read-only file makes the save fail. The attribute is taken off again before the results
    // are checked.
    ASSERT_TRUE(::SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_READONLY));
    HostResult result = Host({L"import", m_folder.File(L"two.ics")});
    ::SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.status, 2);
    // No identifier may be printed for a store that was not saved, as the caller would take the
    // events for imported.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Nothing was imported."), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(m_store), before);
}

// Status 1 is for a host that could not start its parts; a file it cannot write is the user's.
TEST_F(IcalCommands, AFileThatCannotBeWrittenEndsWithStatusTwo) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::wstring locked = m_folder.Write(L"locked.ics", "kept");
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    HostResult result = Host({L"export", locked});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pimhost: cannot write " + win32::ToUtf8(locked) + ": the file is read-only\n");
    EXPECT_EQ(ReadFileBytes(locked), "kept");
}

TEST_F(IcalCommands, ArgumentFaultsEndWithStatusTwo) {
    struct Case {
        const char* what;
        std::vector<std::wstring> args;
        const char* message;
    };
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::wstring out = m_folder.File(L"out.ics");
    const Case cases[] = {
        {"import without a file", {L"import"}, "import: the iCalendar file is missing"},
        {"import of two files", {L"import", L"a.ics", L"b.ics"}, "expected one iCalendar file"},
        {"import with an option", {L"import", L"--all", L"a.ics"}, "unknown option --all"},
        {"export without a file", {L"export"}, "export: the iCalendar file to write is missing"},
        {"export of an unknown identifier", {L"export", out, L"2", L"99"}, "no appointment has the identifier 99"},
        {"export of identifier 0", {L"export", out, L"0"}, "no appointment has the identifier 0"},
        {"export of a word", {L"export", out, L"two"}, "\"two\" is not an appointment identifier"},
        {"export of a negative number", {L"export", out, L"-3"}, "\"-3\" is not an appointment identifier"},
        {"export over the store", {L"export", m_store}, "is the store itself"},
    };
    for (const Case& c : cases) {
        HostResult result = Host(c.args);
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(::GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
    }
    for (const char* usage : {"import [--strict] [--duplicate] [-q] FILE.ics", "export [-q] FILE.ics"}) {
        const std::string command = std::string(usage).substr(0, 6);
        HostResult help = Host({win32::FromUtf8(command), L"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.find(std::string("Usage: pimhost [--store FILE] ") + usage), 0u) << help.out;
    }
}

// Where Wine keeps the file on the Unix side, or empty off Wine.
std::string UnixNameOf(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = win32::FindExport<UnixName>(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    char* name = unixName ? unixName(path.c_str()) : nullptr;
    std::string text = name ? name : "";
    if (name) ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

// Every command that writes a file: export, and the transcript of a run.
TEST_F(IcalCommands, ExportAndTheTranscriptRefuseTheStoreUnderAnyName) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::string before = ReadFileBytes(m_store);
    std::vector<std::wstring> names = {L"\\\\?\\" + m_store};
    const std::wstring hardLink = m_folder.File(L"linked.json");
    ASSERT_TRUE(::CreateHardLinkW(hardLink.c_str(), m_store.c_str(), NULL));
    names.push_back(hardLink);
    const std::wstring symbolic = m_folder.File(L"pointing.json");
    // Wine 8 says it made the link and makes none; Unix links are tried by tests/wrapper_tests.
    if (::CreateSymbolicLinkW(symbolic.c_str(), m_store.c_str(), 0) &&
        ::GetFileAttributesW(symbolic.c_str()) != INVALID_FILE_ATTRIBUTES)
        names.push_back(symbolic);
    const std::string unixName = UnixNameOf(m_store);
    if (!unixName.empty()) {
        std::wstring unixPath = win32::FromUtf8(unixName), onZ = unixPath;
        for (wchar_t& c : onZ) c = c == L'/' ? L'\\' : c;
        names.push_back(L"\\\\?\\unix" + unixPath);
        names.push_back(L"//?/unix" + unixPath);
        if (::GetFileAttributesW((L"Z:" + onZ).c_str()) != INVALID_FILE_ATTRIBUTES) {
            names.push_back(L"\\\\?\\Z:" + onZ);
            names.push_back(L"\\\\.\\Z:" + onZ);
        }
    }
    const std::wstring script = m_folder.Write(L"cancel.txt", "press Cancel\n");
    for (const std::wstring& name : names) {
        HostResult result = Host({L"export", name});
        EXPECT_EQ(result.status, 2) << win32::ToUtf8(name) << ": " << result.err;
        EXPECT_EQ(result.err,
                  "pimhost: export: " + win32::ToUtf8(name) + " is the store itself; choose another file\n");
        EXPECT_EQ(ReadFileBytes(m_store), before) << win32::ToUtf8(name);
        result = Host({L"run", L"--script", script, L"--transcript", name, L"1"});
        EXPECT_EQ(result.status, 2) << win32::ToUtf8(name) << ": " << result.err;
        EXPECT_NE(result.err.find("--transcript names the store itself"), std::string::npos)
            << win32::ToUtf8(name) << ": " << result.err;
        EXPECT_EQ(ReadFileBytes(m_store), before) << win32::ToUtf8(name);
    }
    EXPECT_GE(names.size(), 4u);  // the long form, the hard link and the two Unix forms at least
}

}  // namespace

namespace {

// Five weekly meetings from 8 January 2024 at 09:00: 8, 15, 22 and 29 January and 5 February. The
// other two events share the UID and replace one occurrence each, chosen by RECURRENCE-ID: the
// 15th moves to 14:00, the 22nd keeps its start and lasts an hour instead of half. The times have
// neither Z nor TZID, so they are local times and read the same in any zone.
const char kSeries[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:s@test\r\nDTSTART:20240108T090000\r\nDTEND:20240108T093000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
    "SUMMARY:Standup\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s@test\r\nRECURRENCE-ID:20240115T090000\r\nDTSTART:20240115T140000\r\n"
    "DTEND:20240115T143000\r\nSUMMARY:Standup (moved)\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:s@test\r\nRECURRENCE-ID:20240122T090000\r\nDTSTART:20240122T090000\r\n"
    "DTEND:20240122T100000\r\nSUMMARY:Standup (long)\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST_F(IcalCommands, ASeriesIsListedOnceWithItsExceptionsAndShowsThem) {
    HostResult imported = Host({L"import", m_folder.Write(L"series.ics", kSeries)});
    // Three events in the file become one appointment with one identifier, while the message still
    // counts three.
    EXPECT_EQ(imported.out, "1\n");
    EXPECT_NE(imported.err.find(": imported 3 events\n"), std::string::npos) << imported.err;

    HostResult table = Host({L"list"});
    EXPECT_NE(table.out.find("recurring, 2 exceptions  Standup"), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("(moved)"), std::string::npos) << table.out;

    const nlohmann::json shown = nlohmann::json::parse(Host({L"show", L"1"}).out);
    ASSERT_EQ(shown["exceptions"].size(), 2u);
    // originalStart is the time the series would have had, from RECURRENCE-ID; start and end are
    // those of the exception. The missing LOCATION shows as an empty string.
    const nlohmann::json first = {{"originalStart", "2024-01-15 09:00:00"}, {"start", "2024-01-15 14:00:00"},
                                   {"end", "2024-01-15 14:30:00"}, {"subject", "Standup (moved)"}, {"location", ""}};
    EXPECT_EQ(shown["exceptions"][0], first);

    // Moved by hand, the series takes its exceptions along.
    ASSERT_EQ(Host({L"edit", L"1", L"--start", L"2024-01-08 11:00"}).status, 0);
    const nlohmann::json moved = nlohmann::json::parse(Host({L"show", L"1"}).out);
    // The series moved from 09:00 to 11:00, so the original start of the 22nd moves by the same
    // two hours. Were it left at 09:00, the exception would no longer match an occurrence.
    EXPECT_EQ(moved["exceptions"][1]["originalStart"], "2024-01-22 11:00:00");
    EXPECT_EQ(moved["exceptions"][1]["start"], "2024-01-22 11:00:00");
}

}  // namespace

// What every other reader takes is read so too: each repair is named with its line and
// counted, and --strict refuses it.
TEST_F(IcalCommands, ImportNamesAndCountsItsRepairs) {
    const std::wstring file = m_folder.Write(
        L"ics.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:a@test\r\n"
                    "DTSTART;VALUE=DATE:20240610\r\nDURATION:P3DT\r\nSUMMARY:Three days\r\nEND:VEVENT\r\n"
                    "END:VCALENDAR\r\n");
    const std::string name = win32::ToUtf8(file);
    HostResult strict = Host({L"import", L"--strict", file});
    EXPECT_EQ(strict.status, 2);
    EXPECT_NE(strict.err.find("P3DT"), std::string::npos) << strict.err;
    HostResult repaired = Host({L"import", file});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(repaired.out, "1\n");
    EXPECT_EQ(repaired.err, "pimhost: " + name + ": line 7: DURATION \"P3DT\" read as \"P3D\"\npimhost: " + name +
                                ": imported 1 event, 1 repair\n");
}

// The corrected calendar goes back out: a copy of the store from before the correction
// takes the export as the newer version, the series and its moved occurrence once each.
TEST_F(IcalCommands, ACorrectionReachesACopyOfTheStoreFromBefore) {
    const std::wstring file = m_folder.Write(
        L"weekly.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTART:20240506T090000\r\nDTEND:20240506T100000\r\n"
        "RRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:w@test\r\nRECURRENCE-ID:20240513T090000\r\nDTSTART:20240513T140000\r\n"
        "DTEND:20240513T150000\r\nSUMMARY:Weekly (moved)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(Host({L"import", file}).status, 0);
    const std::wstring copy = m_folder.File(L"copy.json");
    ASSERT_TRUE(::CopyFileW(m_store.c_str(), copy.c_str(), TRUE));
    ASSERT_EQ(Host({L"edit", L"1", L"--start", L"2024-05-06 11:00"}).status, 0);
    const std::wstring out = m_folder.File(L"corrected.ics");
    ASSERT_EQ(Host({L"export", out}).status, 0);
    const std::string corrected = Host({L"show", L"1"}).out;

    m_store = copy;
    HostResult imported = Host({L"import", out});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err,
              "pimhost: " + win32::ToUtf8(out) + ": imported 2 events: 0 added, 1 updated, 0 already in the store\n");
    EXPECT_EQ(Host({L"show", L"1"}).out, corrected);
    EXPECT_NE(corrected.find("\"start\":\"2024-05-06 11:00:00\""), std::string::npos) << corrected;
    EXPECT_NE(corrected.find("\"originalStart\":\"2024-05-13 11:00:00\""), std::string::npos) << corrected;
}

// The progress line is for a person at a terminal: a pipe and -q get none of it, and on a
// terminal whatever of it was drawn is gone before the summary, which starts a clean line.
TEST_F(IcalCommands, ProgressIsForAPersonAtATerminalAndGoneBeforeTheSummary) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "@test\r\nDTSTART:20240305T090000Z\r\nSUMMARY:E" +
                std::to_string(i) + "\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    const std::wstring calendar = m_folder.Write(L"many.ics", text);
    const std::wstring out = m_folder.File(L"out.ics");
    struct Case {
        std::vector<std::wstring> words;
        bool terminal;
        const char* summary;
    } cases[] = {{{L"import", calendar}, false, "imported 3000 events\n"},
                 {{L"import", L"-q", L"--duplicate", calendar}, true, "imported 3000 events\n"},
                 {{L"import", L"--duplicate", calendar}, true, "imported 3000 events\n"},
                 {{L"export", L"-", L"1"}, true, "wrote 1 event to standard output\n"}};
    for (const Case& c : cases) {
        HostTerminal where;
        where.stderrIsTerminal = c.terminal;
        std::vector<std::wstring> args = {L"--store", m_store};
        args.insert(args.end(), c.words.begin(), c.words.end());
        HostResult result = RunHost(args, "", where);
        const std::string words = win32::ToUtf8(c.words[0] + L" " + c.words[1]);
        EXPECT_EQ(result.status, 0) << words << result.err;
        const bool quiet = !c.terminal || c.words[1] == L"-q";
        if (quiet) {
            EXPECT_EQ(result.err.find('\r'), std::string::npos) << words << result.err;
        }
        // What follows the last carriage return is the clearing's end: the summary alone.
        const std::string last = result.err.substr(result.err.rfind('\r') + 1);
        EXPECT_EQ(last.find("pimhost: "), 0u) << words << result.err;
        EXPECT_EQ(last.find("porting: "), std::string::npos) << words << result.err;
        EXPECT_NE(last.find(c.summary), std::string::npos) << words << result.err;
    }
}
