// A store with a syntax error or cut short, met by pimhost.exe itself: every command names
// the file, the line and the column, exits 2, prints nothing on standard output and leaves
// the file (and everything beside it) as it was.
#include "CliSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The byte offset of a line and column (from 1) in the text; npos when there is no such place.
size_t OffsetOf(const std::string& text, int line, int column) {
    size_t lineStart = 0;
    for (int l = 1; l < line; ++l) {
        lineStart = text.find('\n', lineStart);
        if (lineStart == std::string::npos) return std::string::npos;
        ++lineStart;
    }
    size_t offset = lineStart + static_cast<size_t>(column - 1);
    return offset <= text.size() ? offset : std::string::npos;
}

// The place that a message names ("line L, column C"), as an offset into the text.
size_t NamedOffset(const std::string& message, const std::string& text) {
    int line = 0, column = 0;
    size_t at = message.find("is damaged at line ");
    if (at == std::string::npos ||
        std::sscanf(message.c_str() + at, "is damaged at line %d, column %d: ", &line, &column) != 2)
        return std::string::npos;
    return OffsetOf(text, line, column);
}

// A damaged store and the stretch of it that a message must point into: the token that
// does not fit, or the end of a file that stops short.
struct Damage {
    const char* name;
    std::string text;
    size_t first, last;
};

// Both from a store the host wrote itself: a comma dropped between two members, and the
// file cut off inside a value, as a crash of some other writer could leave it.
std::vector<Damage> Damages(const std::string& good) {
    std::vector<Damage> damages;
    std::string missingComma = good;
    size_t comma = missingComma.find("\"Stand-up\",");
    EXPECT_NE(comma, std::string::npos) << good;
    missingComma.erase(comma + 10, 1);
    size_t next = missingComma.find('"', comma + 10);  // the member that now follows without a comma
    size_t nextEnd = missingComma.find('"', next + 1);
    damages.push_back({"missing comma", missingComma, next, nextEnd});
    std::string cut = good.substr(0, good.find("2024-03-06") + 5);
    damages.push_back({"cut short", cut, cut.size() - 1, cut.size()});
    return damages;
}

const char kEvent[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//Store faults//EN\r\nBEGIN:VEVENT\r\nUID:one@tests\r\n"
    "DTSTAMP:20240301T120000Z\r\nDTSTART:20240312T090000Z\r\nDTEND:20240312T100000Z\r\nSUMMARY:Imported\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

}  // namespace

TEST(DamagedStore, EveryCommandNamesTheFileLineAndColumnAndTouchesNothing) {
    TempFolder folder;
    std::wstring store = folder.File(L"calendar.json");
    ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Stand-up", L"--start", L"2024-03-05 09:00"}).status, 0);
    ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Review", L"--start", L"2024-03-06 14:00"}).status, 0);
    std::string good = folder.Read(L"calendar.json");

    TempFolder inputs;  // the script and the iCalendar file, away from the store's folder
    std::wstring script = inputs.Write(L"tokyo.txt", CorrectToTokyoScript(true));
    std::wstring event = inputs.Write(L"event.ics", kEvent);
    std::wstring exported = folder.File(L"exported.ics");
    std::vector<std::vector<std::wstring>> commands = {
        {L"show", L"1"},
        {L"list"},
        {L"list", L"--json"},
        {L"add", L"--subject", L"New", L"--start", L"2024-03-07 09:00"},
        {L"edit", L"1", L"--subject", L"Renamed"},
        {L"delete", L"2"},
        {L"run", L"--script", script, L"1"},
        {L"import", event},
        {L"export", exported},
    };
    TempFolder scratch;
    for (const Damage& damage : Damages(good)) {
        folder.Write(L"calendar.json", damage.text);
        for (const auto& command : commands) {
            std::vector<std::wstring> args = {L"--store", store};
            args.insert(args.end(), command.begin(), command.end());
            HostResult result = RunExe(args, scratch.Path());
            std::string what = std::string(damage.name) + ": " + win32::ToUtf8(command[0]);
            EXPECT_EQ(result.status, 2) << what << "\n" << result.err;
            EXPECT_TRUE(Contains(result.err, "The appointment store " + win32::ToUtf8(store) + " is damaged at line "))
                << what << "\n" << result.err;
            size_t named = NamedOffset(result.err, damage.text);
            EXPECT_TRUE(named != std::string::npos && named >= damage.first && named <= damage.last)
                << what << ": points at " << named << ", not into " << damage.first << ".." << damage.last << "\n"
                << result.err;
            EXPECT_EQ(result.out, "") << what;
            EXPECT_EQ(folder.Read(L"calendar.json"), damage.text) << what;
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"}) << what;
        }
    }
}
