// The host's words: help for every command, and arguments that are refused with a reason.
#include "HostHarness.h"

#include "host/cli/CommandLine.h"

#include "win32/Utf8.h"

#include <gtest/gtest.h>

// Runs the host with argument lists and checks its exit status and both output streams, mostly
// from tables of cases. Help must end with status 0 and its text on the output stream; a refusal
// must end with status 2 and its reason on the error stream. The last test calls the two number
// parsers directly, without a host run. Tests that need files make their own temporary folder, so
// no test depends on another or on their order.
TEST(CommandLine, EveryCommandHasHelp) {
    for (const wchar_t* command : {L"add", L"show", L"list", L"edit", L"delete", L"run", L"import", L"export"}) {
        HostResult result = RunHost({command, L"--help"});
        EXPECT_EQ(result.status, 0) << result.err;
        std::string name = win32::ToUtf8(command);
        // The first letter is left out so that "Usage" and "usage" both match.
        EXPECT_NE(result.out.find("sage: pimhost"), std::string::npos) << name << ": " << result.out;
        EXPECT_NE(result.out.find(name), std::string::npos) << result.out;
    }
    HostResult overall = RunHost({L"--help"});
    EXPECT_EQ(overall.status, 0);
    // The two leading blanks tie the match to an indented entry of the command list, not to the
    // same word in running text.
    for (const char* command : {"add", "show", "list", "edit", "delete", "run", "import", "export"})
        EXPECT_NE(overall.out.find(std::string("  ") + command), std::string::npos) << command;
}

TEST(CommandLine, EveryHelpListsEveryOptionOfItsCommand) {
    struct Case {
        const wchar_t* command;
        std::vector<const char*> options;
    } cases[] = {
        {L"add",
         {"--subject", "--start", "--end", "--location", "--all-day", "--recurring", "--pattern-start", "--store"}},
        {L"show", {"--store"}},
        {L"list", {"--json", "--store"}},
        {L"edit",
         {"--subject", "--location", "--start", "--end", "--all-day", "--no-all-day", "--recurring", "--no-recurring",
          "--pattern-start", "--store"}},
        {L"delete", {"--store"}},
        {L"run", {"--addin", "--ui", "--script", "--transcript", "--fail", "--version", "--store"}},
        {L"import", {"--strict", "--duplicate", "--quiet", "--store"}},
        {L"export", {"--quiet", "--store"}},
        {L"agenda", {"--ui", "--script", "--addin", "--store"}},
        {L"settings", {"--auto-dst", "--home-dst", "--reset", "--addin"}},
    };
    for (const Case& c : cases) {
        HostResult help = RunHost({c.command, L"--help"});
        EXPECT_EQ(help.status, 0) << win32::ToUtf8(c.command);
        for (const char* option : c.options)
            EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos)
                << win32::ToUtf8(c.command) << " " << option << "\n" << help.out;
    }
    // The script's actions, every one of them.
    HostResult run = RunHost({L"run", L"--help"});
    for (const char* action :
         {"yes | no | ok | cancel", "select CITY[, COUNTRY]", "double CITY[, COUNTRY]", "tap-empty",
          "check \"DST Source\" on|off", "press OK | press Cancel | press IDOK", "wait SECONDS"})
        EXPECT_NE(run.out.find(action), std::string::npos) << action;
}

TEST(CommandLine, RefusesBadArgumentsWithStatusTwoAndAReason) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    // The rows that edit identifier 1 need this appointment, and its start makes an end of
    // 2024-04-01 too early. If adding it failed, those rows would be refused for another reason,
    // so the test stops here.
    ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Known", L"--start", L"2024-05-01 10:00"}).status, 0);
    struct Case {
        std::vector<std::wstring> args;
        const char* reason;
    } cases[] = {
        {{}, "Usage: pimhost"},
        {{L"frobnicate"}, "unknown command \"frobnicate\""},
        // An empty name names no store; the default one is not meant.
        {{L"--store", L"", L"list"}, "option --store needs a FILE"},
        {{L"--store=", L"import", L"x.ics"}, "--store needs a FILE"},
        {{L"--store", folder.Path(), L"list"}, "is a folder, not a file"},
        {{L"add", L"--store", L"", L"--subject", L"X", L"--start", L"2024-05-01 10:00"}, "--store needs a FILE"},
        {{L"--colour", L"list"}, "unknown option --colour"},
        {{L"list", L"--colour"}, "unknown option --colour"},
        {{L"add", L"--start", L"2024-05-01 10:00"}, "--subject is required"},
        {{L"add", L"--subject", L"X"}, "--start is required"},
        {{L"add", L"--subject", L"X", L"--start", L"2024-13-01 10:00"}, "bad date \"2024-13-01 10:00\" for --start"},
        {{L"add", L"--subject", L"X", L"--start", L"tomorrow"}, "bad date \"tomorrow\""},
        {{L"add", L"--subject", L"X", L"--start", L"2024-05-01 10:00", L"--end", L"2024-05-01 09:00"},
         "--end is before --start"},
        {{L"add", L"--subject"}, "option --subject needs a value"},
        {{L"show"}, "give its OID"},
        {{L"show", L"abc"}, "not an appointment identifier: \"abc\""},
        {{L"show", L"1", L"2"}, "give exactly one OID"},
        {{L"show", L"99"}, "no appointment with identifier 99"},
        {{L"edit", L"99", L"--subject", L"Y"}, "no appointment with identifier 99"},
        {{L"edit", L"1"}, "nothing to change"},
        {{L"edit", L"1", L"--all-day", L"--no-all-day"}, "contradict"},
        {{L"edit", L"1", L"--end", L"2024-04-01 10:00"}, "the end would be before the start"},
        {{L"delete", L"99"}, "no appointment with identifier 99"},
        {{L"run", L"--script", L"x", L"abc"}, "not an appointment identifier: \"abc\""},
        {{L"run", L"--fail", L"Logon", L"1"}, "--fail wants OPERATION=STATUS"},
        {{L"run", L"--fail", L"Logon=zero", L"1"}, "--fail wants OPERATION=STATUS"},
        {{L"run", L"--ui", L"paper", L"1"}, "--ui is window, console or script"},
        {{L"run", L"--ui", L"console", L"--script", L"x", L"1"}, "--script goes with --ui script"},
        {{L"run", L"1"}, "give --script FILE"},
        {{L"run", L"--ui", L"window", L"1"}, "needs a display"},
        {{L"run", L"--script", folder.File(L"missing.txt"), L"1"}, "cannot read the script"},
        {{L"run", L"--ui", L"script", L"1"}, "--ui script needs --script FILE"},
        {{L"--store"}, "option --store needs a FILE"},
        {{L"--store=", L"list"}, "option --store needs a FILE"},
        {{L"--store", L"list"}, "option --store needs a FILE before the command (it took \"list\")"},
        {{L"list", L"--store"}, "pimhost list: option --store needs a value"},
        {{L"list", L"--store", L"--json"}, "pimhost list: option --store needs a value"},
        {{L"import", L"--store"}, "pimhost import: option --store needs a value"},
        {{L"add", L"--subject", L"X", L"--start", L"2024-05-01", L"--recurring=hourly"},
         "option --recurring takes daily, weekly, monthly or yearly, not \"hourly\""},
    };
    for (const Case& c : cases) {
        // A good store goes in front of every row, so a row with its own --store gives the option
        // twice. The row {--store, "", list} becomes --store store.json --store "" list, and the
        // empty name must be refused although a usable one came before it.
        std::vector<std::wstring> args = {L"--store", store};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The empty row means a call with no arguments at all, so the store is taken away again.
        if (c.args.empty()) args.clear();
        HostResult result = RunHost(args);
        std::string shown;
        for (const std::wstring& a : c.args) shown += win32::ToUtf8(a) + " ";
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << shown << "\n" << result.err;
        // Nothing may reach the output stream, not even the usage text of the bare call, which
        // belongs on the error stream here.
        EXPECT_TRUE(result.out.empty()) << shown << "\n" << result.out;
    }
}

TEST(CommandLine, RunRefusesAnAddinItCannotUse) {
    TempFolder folder;
    // The script exists, though empty, so it cannot be what the host refuses.
    std::wstring script = folder.Write(L"script.txt", "");
    struct Case {
        std::wstring addin;
        const char* reason;
    } cases[] = {{folder.File(L"nowhere.dll"), "no add-in at"},
                 {folder.Write(L"broken.dll", "not a library"), "cannot load the add-in"}};
    for (const Case& c : cases) {
        // The new store holds no appointment 1 either, yet the reason must name the add-in. A
        // missing file and a file that is no library get different reasons.
        HostResult result =
            RunHost({L"--store", folder.File(L"s.json"), L"run", L"--addin", c.addin, L"--script", script, L"1"});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
    // The add-in is the usable fixture and "Teleport=1" has the OPERATION=STATUS form, so only the
    // operation's name is left to refuse.
    HostResult unknownFault = RunHost({L"--store", folder.File(L"s.json"), L"run", L"--addin", FixturePath(),
                                       L"--script", script, L"--fail", L"Teleport=1", L"1"});
    EXPECT_EQ(unknownFault.status, 2);
    EXPECT_NE(unknownFault.err.find("no operation \"Teleport\""), std::string::npos) << unknownFault.err;
}

TEST(CommandLine, ReadsIdentifiersAndStatuses) {
    // 4294967295 is the largest DWORD; one more must be refused, not wrapped to 0. Signs, trailing
    // letters and hexadecimal are refused too.
    struct OidCase {
        const wchar_t* text;
        bool ok;
        DWORD value;
    } oids[] = {{L"0", true, 0},       {L"42", true, 42},     {L"4294967295", true, 0xFFFFFFFF},
                {L"4294967296", false, 0}, {L"-1", false, 0}, {L"", false, 0},
                {L"12a", false, 0},    {L"0x10", false, 0}};
    for (const OidCase& c : oids) {
        // 7 is not an expected value in either table, so a parser that reports success without
        // storing a result is caught. After a refusal the value is not checked.
        DWORD value = 7;
        EXPECT_EQ(ParseOid(c.text, value), c.ok) << win32::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    // One status can be written three ways: 0x80004005, 2147500037 and -2147467259 are the same 32
    // bits. The range therefore runs from the lowest signed to the highest unsigned 32-bit number,
    // and -2147483649 and 0x100000000 lie one step outside it. Symbolic names are not read.
    struct StatusCase {
        const wchar_t* text;
        bool ok;
        HRESULT value;
    } statuses[] = {{L"0", true, 0},
                    {L"1", true, 1},
                    {L"0x80004005", true, static_cast<HRESULT>(0x80004005)},
                    {L"0X8000FFFF", true, static_cast<HRESULT>(0x8000FFFF)},
                    {L"-2147467259", true, static_cast<HRESULT>(0x80004005)},
                    {L"2147500037", true, static_cast<HRESULT>(0x80004005)},
                    {L"0x100000000", false, 0},
                    {L"-2147483649", false, 0},
                    {L"0x", false, 0},
                    {L"E_FAIL", false, 0}};
    for (const StatusCase& c : statuses) {
        HRESULT value = 7;
        EXPECT_EQ(ParseStatus(c.text, value), c.ok) << win32::ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value) << win32::ToUtf8(c.text);
        }
    }
}

TEST(CommandLine, WhatAFirstDayMetIsSaidPlainly) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Call", L"--start", L"2027-01-05 09:05"}).status, 0);
    std::wstring calendar = folder.Write(L"one.ics",
                                         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\n"
                                         "UID:a@t\r\nDTSTART:20270106T100000\r\nSUMMARY:Piped\r\nEND:VEVENT\r\n"
                                         "END:VCALENDAR\r\n");
    std::string ics = ReadFileBytes(calendar);
    struct Case {
        std::vector<std::wstring> args;
        std::string input;
        int status;
        const char* out;  // a part of standard output ("" for none expected)
        const char* err;  // a part of standard error
    } cases[] = {
        {{L"edit", L"1", L"--recurring", L"fortnightly"}, "", 2, "",
         "--recurring takes daily, weekly, monthly or yearly, not \"fortnightly\""},
        {{L"--store", folder.File(L"missing\\store.json"), L"list"}, "", 2, "", "missing does not exist"},
        {{L"--version"}, "", 0, "pimhost 1.1.0", ""},
        {{L"help", L"list"}, "", 0, "Usage: pimhost [--store FILE] list", ""},
        {{L"lsit"}, "", 2, "", "unknown command \"lsit\"; did you mean \"list\"?"},
        {{L"help", L"improt"}, "", 2, "", "did you mean \"import\"?"},
        {{L"import", folder.Path()}, "", 2, "", "it is a folder, not an iCalendar file"},
        {{L"export", folder.Path()}, "", 2, "", "is a folder; name a file in it"},
        {{L"import", L"-"}, ics, 0, "2\n", "standard input: imported 1 event"},
        {{L"import", L"-q", L"--duplicate", calendar}, "", 0, "", "imported 1 event"},
        {{L"export", L"-", L"1"}, "", 0, "BEGIN:VCALENDAR", "wrote 1 event to standard output"},
        {{L"export", L"/dev/stdout", L"1"}, "", 0, "SUMMARY:Call", "wrote 1 event to standard output"},
        // A path on Wine's drive of the Unix root as the person typed it, not as Z:\...
        {{L"--store", L"Z:\\tmp\\tarvix-no-such-store.json", L"show", L"99"}, "", 2, "",
         "no appointment with identifier 99 in /tmp/tarvix-no-such-store.json"},
        // ... under folders that do not exist too.
        {{L"--store", L"Z:\\tmp\\tarvix-no-such-folder\\deeper\\store.json", L"list"}, "", 2, "",
         "no store at /tmp/tarvix-no-such-folder/deeper/store.json: the folder /tmp/tarvix-no-such-folder/deeper does "
         "not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> args = {L"--store", store};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args.front() == L"--store" || c.args.front() == L"--version") args = c.args;
        HostResult result = RunHost(args, c.input);
        std::string words;
        for (const std::wstring& a : c.args) words += win32::ToUtf8(a) + " ";
        EXPECT_EQ(result.status, c.status) << words << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << words << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << words << result.err;
        if (*c.out == 0) {
            EXPECT_EQ(result.out, "") << words;
        }
    }
}
