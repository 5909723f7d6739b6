// import and export as the user meets them: what they print, what they refuse, their
// exit statuses. The files' content is the iCalendar library's (tests/ical_tests).
#include "HostHarness.h"

#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const char kTwoEvents[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART:20240305T090000Z\r\nDTEND:20240305T100000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART;VALUE=DATE:20240306\r\nSUMMARY:Two\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class IcalCommands : public ::testing::Test {
protected:
    IcalCommands() : m_store(m_folder.File(L"store.json")) {}

    HostResult Host(const std::vector<std::wstring>& words) {
        std::vector<std::wstring> args = {L"--store", m_store};
        args.insert(args.end(), words.begin(), words.end());
        return RunHost(args);
    }

    TempFolder m_folder;
    std::wstring m_store;
};

TEST_F(IcalCommands, ImportPrintsTheNewIdentifiersAndExportCountsWhatItWrote) {
    const std::wstring calendar = m_folder.Write(L"two.ics", kTwoEvents);
    HostResult imported = Host({L"import", calendar});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "1\n2\n");
    EXPECT_EQ(imported.err, "");

    const std::wstring out = m_folder.File(L"out.ics");
    HostResult all = Host({L"export", out});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "wrote 2 events to " + win32::ToUtf8(out) + "\n");
    HostResult one = Host({L"export", out, L"2", L"2"});  // an identifier given twice is written once
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "wrote 1 event to " + win32::ToUtf8(out) + "\n");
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
    EXPECT_EQ(m_folder.Read(L"out.ics").find("BEGIN:VCALENDAR\r\n"), 0u);
    EXPECT_EQ(m_folder.Read(L"out.ics.tmp"), "my own notes");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"out.ics", "out.ics.tmp", "store.json", "two.ics"}));
}

TEST_F(IcalCommands, ARefusedFileNamesItsLineAndImportsNothing) {
    std::string text = kTwoEvents;
    text.replace(text.find("DTSTART:20240305T090000Z"), 24, "DTSTART;TZID=Europe/Gondor:20240305T090000");
    const std::wstring bad = m_folder.Write(L"bad.ics", text);
    HostResult refused = Host({L"import", bad});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pimhost: cannot import " + win32::ToUtf8(bad) +
                               ": line 6: unknown time zone \"Europe/Gondor\" in DTSTART: a TZID must name a zone of "
                               "this system's time-zone table (such as \"W. Europe Standard Time\") or a common IANA "
                               "zone (such as \"Europe/Berlin\"). Nothing was imported.\n");
    EXPECT_EQ(ReadFileBytes(m_store), "");

    const std::wstring missing = m_folder.File(L"missing.ics");
    HostResult unread = Host({L"import", missing});
    EXPECT_EQ(unread.status, 2);
    EXPECT_EQ(unread.err.find("pimhost: cannot import " + win32::ToUtf8(missing) + ": "), 0u) << unread.err;
    EXPECT_EQ(unread.err.find("Nothing was imported"), std::string::npos) << unread.err;
}

TEST_F(IcalCommands, AFileWithoutEventsSaysWhatItLeftOut) {
    const std::wstring file = m_folder.Write(
        L"tasks.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    HostResult result = Host({L"import", file});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const std::string name = win32::ToUtf8(file);
    EXPECT_EQ(result.err, "pimhost: " + name + ": skipped 1 VTODO component: only events are imported\npimhost: " +
                              name + ": no events to import\n");
    EXPECT_EQ(::GetFileAttributesW(m_store.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(IcalCommands, AStoreThatCannotBeSavedImportsNothing) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::string before = ReadFileBytes(m_store);
    ASSERT_TRUE(::SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_READONLY));
    HostResult result = Host({L"import", m_folder.File(L"two.ics")});
    ::SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Nothing was imported."), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(m_store), before);
}

TEST_F(IcalCommands, AFileThatCannotBeWrittenEndsWithStatusOne) {
    ASSERT_EQ(Host({L"import", m_folder.Write(L"two.ics", kTwoEvents)}).status, 0);
    const std::wstring locked = m_folder.Write(L"locked.ics", "kept");
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    HostResult result = Host({L"export", locked});
    EXPECT_EQ(result.status, 1);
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
        {"import with an option", {L"import", L"--all"}, "expected one iCalendar file"},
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
    for (const wchar_t* command : {L"import", L"export"}) {
        HostResult help = Host({command, L"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.find("Usage: pimhost [--store FILE] " + win32::ToUtf8(command) + " FILE.ics"), 0u);
    }
}

// Where Wine keeps the file on the Unix side, or empty off Wine.
std::string UnixNameOf(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(path.c_str()) : nullptr;
    std::string text = name ? name : "";
    if (name) ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

TEST_F(IcalCommands, ExportRefusesTheStoreUnderAnyName) {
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
        if (::GetFileAttributesW((L"Z:" + onZ).c_str()) != INVALID_FILE_ATTRIBUTES) names.push_back(L"\\\\?\\Z:" + onZ);
    }
    for (const std::wstring& name : names) {
        HostResult result = Host({L"export", name});
        EXPECT_EQ(result.status, 2) << win32::ToUtf8(name) << ": " << result.err;
        EXPECT_EQ(result.err,
                  "pimhost: export: " + win32::ToUtf8(name) + " is the store itself; choose another file\n");
        EXPECT_EQ(ReadFileBytes(m_store), before) << win32::ToUtf8(name);
    }
    EXPECT_GE(names.size(), 4u);  // the long form, the hard link and the two Unix forms at least
}

}  // namespace
