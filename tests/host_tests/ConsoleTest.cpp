// The console user interface on the fixture: keys as a terminal sends them, acting on the
// real controls, and what the console then shows.
#include "HostHarness.h"

#include "host/ui/TerminalText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

const std::string kUp = "\x1b[A", kDown = "\x1b[B", kBackTab = "\x1b[Z", kEscape = "\x1b";
const std::string kPageUp = "\x1b[5~", kPageDown = "\x1b[6~", kHome = "\x1b[H", kEnd = "\x1b[F";
const std::string kEnterAlternate = "\x1b[?1049h", kLeaveAlternate = "\x1b[?1049l", kScreenHome = "\x1b[H";

// A terminal of this size that draws VT sequences, a person typing at it.
HostTerminal Terminal(int columns, int rows) {
    HostTerminal terminal;
    terminal.stdinIsTerminal = true;
    terminal.stdoutIsTerminal = true;
    terminal.columns = columns;
    terminal.rows = rows;
    return terminal;
}

HostResult RunOnTerminal(const std::string& keys, const std::wstring& oid, const HostTerminal& terminal) {
    TempFolder folder;
    return RunHost({L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath(), oid}, keys, terminal);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The screens drawn in place: what follows each move to the top-left corner, without the
// sequences, a line each.
std::vector<std::vector<std::string>> Screens(const std::string& out) {
    std::vector<std::vector<std::string>> screens;
    size_t begin = out.find(kEnterAlternate), end = out.find(kLeaveAlternate);
    std::string drawn = out.substr(begin, end - begin);
    for (size_t at = drawn.find(kScreenHome); at != std::string::npos;) {
        size_t next = drawn.find(kScreenHome, at + 1);
        std::string frame = drawn.substr(at, next == std::string::npos ? std::string::npos : next - at);
        for (const char* sequence : {"\x1b[H", "\x1b[J", "\r\n", "\r"}) {
            std::string replacement = std::string(sequence) == "\r\n" ? "\n" : "";
            for (size_t p = frame.find(sequence); p != std::string::npos; p = frame.find(sequence, p))
                frame.replace(p, strlen(sequence), replacement);
        }
        std::vector<std::string> lines;
        std::istringstream text(frame);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        screens.push_back(lines);
        at = next;
    }
    return screens;
}

HostResult RunConsole(const std::string& keys, const std::wstring& oid, bool terminal = false) {
    TempFolder folder;
    HostTerminal where;
    where.stdinIsTerminal = terminal;
    std::vector<std::wstring> args = {L"--store", folder.File(L"store.json"), L"run", L"--addin", FixturePath()};
    if (!terminal) args.insert(args.end(), {L"--ui", L"console"});
    args.push_back(oid);
    return RunHost(args, keys, where);
}

// The last drawing of the dialog before the text that follows it.
std::string LastDrawingBefore(const std::string& out, const std::string& marker) {
    size_t end = out.find(marker);
    size_t start = out.rfind("=== Fixture ===", end);
    return start == std::string::npos ? std::string() : out.substr(start, end - start);
}

}  // namespace

TEST(Console, AnswersMessageBoxesWithKeys) {
    struct Case {
        std::string keys;
        const char* follow;
    } cases[] = {{"n\r", "Answer was no"}, {"Y\n", "Answer was yes"}, {"\r\r", "Answer was yes"}};
    for (const Case& c : cases) {
        HostResult result = RunConsole(c.keys, L"3", true);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("--- Fixture [question] ---\nGo on?\n  (Y)es [Enter]  (N)o"), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(c.follow), std::string::npos) << result.out;
    }
}

TEST(Console, DrawsTheDialogAsItsControlsHoldIt) {
    HostResult result = RunConsole(kEscape + "o", L"5");
    EXPECT_EQ(result.status, 0) << result.err;
    std::string drawing = LastDrawingBefore(result.out, "Result: cancel");
    EXPECT_NE(drawing.find(u8"    Abidjan   Côte d'Ivoire\n"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find(u8"  * Tokyo     Japan\n"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("(rows 1-5 of 5)"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("Zone: Zone of Tokyo\n"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("[ ] DST Target"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("[x] DST Source"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("< OK >"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("< Cancel >"), std::string::npos) << drawing;
}

TEST(Console, KeysMoveJumpTapToggleAndPress) {
    // Up from Tokyo to New York and tap; jump to Zürich by typing and tap; Tab to
    // "DST Target" and toggle it; back to OK and press it; confirm the result.
    std::string keys = kUp + "\r" + "z\r" + "\t\t\t " + kBackTab + kBackTab + "\r" + "o";
    HostResult result = RunConsole(keys, L"5");
    EXPECT_EQ(result.status, 0) << result.err << result.out;
    EXPECT_NE(result.out.find("Zone: Zone of New York"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(u8"Zone: Zone of Zürich"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(">[x] DST Target<"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(u8"Result: ok Zürich source=on target=on"), std::string::npos) << result.out;
}

TEST(Console, TypeAheadFindsWhatThePersonMeans) {
    struct Case {
        std::string keys;
        const char* zone;   // the row tapped with Enter
        const char* shown;  // what the view says of the typed text
    } cases[] = {
        {"ne\r", "Zone of New York", "Find: ne\n"},
        {"ZU\r", u8"Zone of Zürich", "Find: ZU\n"},                 // case and accents aside
        {u8"ürich\r", u8"Zone of Zürich", u8"Find: ürich\n"},        // no city starts so: one contains it
        {"york\r", "Zone of New York", "Find: york\n"},
        {"nex\r", "Zone of New York", "Find: nex   (no city has it)"},  // the selection stays
        {"nex\x7f\x7f\x7f" "b\r", "Zone of Berlin", "Find: b\n"},  // Backspace takes letters back
        {"x\r", "Zone of Tokyo", "(no city has it)"},                 // nothing: Tokyo stays
    };
    for (const Case& c : cases) {
        HostResult result = RunConsole(c.keys + kEscape + "o", L"5");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(c.shown), std::string::npos) << c.keys << "\n" << result.out;
        std::string drawing = LastDrawingBefore(result.out, "Result: cancel");
        EXPECT_NE(drawing.find(std::string("Zone: ") + c.zone + "\n"), std::string::npos) << c.keys << "\n" << drawing;
    }
}

TEST(Console, EndOfInputCancelsAndExitsThree) {
    HostResult result = RunConsole(kDown, L"5");
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.out.find("(end of input: Cancel)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Result: cancel"), std::string::npos) << result.out;
}

TEST(Console, OnATerminalOneScreenIsRedrawnInPlaceAndLeftClean) {
    HostResult result = RunOnTerminal(kDown + kDown + kEscape + "o", L"5", Terminal(60, 22));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(Count(out, kEnterAlternate), 1u);
    EXPECT_EQ(Count(out, kLeaveAlternate), 1u);
    // Before: the appointment on the normal screen; after: what showed and what changed.
    EXPECT_EQ(out.substr(0, out.find(kEnterAlternate)), "Appointment 5: not in the store\n");
    std::string after = out.substr(out.find(kLeaveAlternate) + kLeaveAlternate.size());
    EXPECT_EQ(after.find("==="), std::string::npos) << after;
    EXPECT_NE(after.find(u8"Fixture: Result: cancel [none] → ok\n"), std::string::npos) << after;

    // A screen for the dialog before each key and one for the box: each the whole view, on
    // the terminal's lines and columns.
    std::vector<std::vector<std::string>> screens = Screens(out);
    ASSERT_EQ(screens.size(), 4u);
    for (const std::vector<std::string>& screen : screens) {
        EXPECT_LE(screen.size(), 22u);
        EXPECT_EQ(screen.front(), PadToWidth("Appointment 5: not in the store", 59));
        for (const std::string& line : screen) EXPECT_LE(DisplayWidth(line), 59u) << line;
    }
    std::string last;
    for (const std::string& line : screens[2]) last += line + "\n";
    EXPECT_EQ(Count(last, "=== Fixture ==="), 1u);
    EXPECT_EQ(Count(last, "Keys:"), 1u);
    EXPECT_NE(last.find("  * Zürich"), std::string::npos) << last;
}

TEST(Console, HomeAndEndForEverySequenceTerminalsSend) {
    struct Case {
        std::string key;
        const char* zone;
    } cases[] = {{"\x1b[1~", "Zone of Abidjan"}, {"\x1b[7~", "Zone of Abidjan"}, {"\x1b[H", "Zone of Abidjan"},
                 {"\x1bOH", "Zone of Abidjan"},  {"\x1b[4~", u8"Zone of Zürich"}, {"\x1b[8~", u8"Zone of Zürich"},
                 {"\x1b[F", u8"Zone of Zürich"}, {"\x1bOF", u8"Zone of Zürich"}};
    for (const Case& c : cases) {
        HostResult result = RunConsole(c.key + "\r" + kEscape + "o", L"5");
        EXPECT_EQ(result.status, 0) << result.err;
        std::string drawing = LastDrawingBefore(result.out, "Result: cancel");
        EXPECT_NE(drawing.find(std::string("Zone: ") + c.zone + "\n"), std::string::npos) << drawing;
    }
}

TEST(Console, PagesMoveAWholeScreenOfRows) {
    // Twelve lines leave room for three rows of the list under the keys' help.
    HostTerminal small = Terminal(200, 12);
    struct Case {
        std::string keys;
        const char* zone;
    } cases[] = {{kHome + kPageDown, "Zone of Tokyo"},       // rows 1 to 3 seen: on to the fourth
                 {kEnd + kPageUp, "Zone of Berlin"},         // and back from the fifth to the second
                 {kHome + kPageDown + kPageDown, u8"Zone of Zürich"}};  // no further than the last
    for (const Case& c : cases) {
        HostResult result = RunOnTerminal(c.keys + "\r" + kEscape + "o", L"5", small);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> screens = Screens(result.out);
        ASSERT_GE(screens.size(), 2u);
        std::string tapped;
        for (const std::string& line : screens[screens.size() - 2]) tapped += line + "\n";
        EXPECT_NE(tapped.find(std::string("Zone: ") + c.zone), std::string::npos) << tapped;
    }
    // Without a terminal's size, a page is the twelve rows a frame shows.
    HostResult frames = RunConsole(kHome + kPageDown + "\r" + kEscape + "o", L"5");
    EXPECT_NE(LastDrawingBefore(frames.out, "Result: cancel").find(u8"Zone: Zone of Zürich"), std::string::npos);
}

TEST(Console, ColumnsKeepTheirWidthForTheWholeRun) {
    // Three rows in view from the top: the widest city, Washington, D.C., is not among them.
    HostResult result = RunOnTerminal(kHome + kDown + kEscape + "o", L"9", Terminal(200, 11));
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::vector<std::string>> screens = Screens(result.out);
    ASSERT_EQ(screens.size(), 4u);
    for (size_t i = 1; i < 3; ++i) {
        std::string text;
        for (const std::string& line : screens[i]) text += line + "\n";
        // Both of the same name, each its country as far to the right as Washington, D.C. would need.
        EXPECT_EQ(Count(text, "Hamilton" + std::string(10, ' ')), 2u) << text;
        EXPECT_EQ(text.find("Washington"), std::string::npos) << text;
    }
}

TEST(Console, TextWrapsAtWordsToTheTerminalsWidth) {
    HostResult result = RunOnTerminal(kEscape + "o", L"5", Terminal(40, 60));
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::vector<std::string>> screens = Screens(result.out);
    ASSERT_FALSE(screens.empty());
    std::string text;
    for (const std::string& line : screens[0]) {
        EXPECT_LE(DisplayWidth(line), 39u) << line;
        std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
        text += trimmed + "\n";
    }
    // The help, broken between words only.
    EXPECT_NE(text.find("Keys: Up/Down, PgUp/PgDn and Home/End\nmove in the list;"), std::string::npos) << text;
    EXPECT_NE(text.find("Esc is Cancel;\nCtrl+C stops with nothing changed."), std::string::npos) << text;
    // The controls break between controls.
    EXPECT_NE(text.find(" < OK >    < Cancel >\n [ ] DST Target    [x] DST Source"), std::string::npos) << text;
}

TEST(Console, CtrlCStopsWithNothingChangedAndExits130) {
    struct Case {
        std::string keys;
        const wchar_t* oid;
        const char* told;
    } cases[] = {{kDown + "\x03", L"5", "Fixture: cancelled (interrupted)"},
                 // A question gets No, and what follows is answered without a key.
                 {"\x03", L"3", u8"Fixture: Go on? [question] → no (interrupted)"}};
    for (const Case& c : cases) {
        HostResult result = RunOnTerminal(c.keys, c.oid, Terminal(80, 24));
        EXPECT_EQ(result.status, 130) << result.err;
        std::string after = result.out.substr(result.out.find(kLeaveAlternate));
        EXPECT_NE(after.find(c.told), std::string::npos) << after;
    }
    HostResult answered = RunConsole("\x03", L"3");
    EXPECT_EQ(answered.status, 130);
    EXPECT_NE(answered.out.find("Answer was no"), std::string::npos) << answered.out;
}

TEST(Console, AResizedTerminalGetsTheViewRedrawnToItsSize) {
    // xterm's report of its size, as scripts/pimhost sends it on SIGWINCH, after a key that
    // selects a row, then Esc. However low the screen, the selected row and the buttons stay.
    struct Case {
        int columns, rows;
    } cases[] = {{50, 12}, {40, 9}, {30, 6}};
    for (const Case& c : cases) {
        const std::string report = "\x1b[8;" + std::to_string(c.rows) + ";" + std::to_string(c.columns) + "t";
        HostResult result = RunOnTerminal(kDown + report + kEscape + "o", L"5", Terminal(100, 30));
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> screens = Screens(result.out);
        ASSERT_EQ(screens.size(), 4u);  // the first drawing, after the key, after the resize, and the box
        EXPECT_EQ(screens[0].front(), PadToWidth("Appointment 5: not in the store", 99));
        std::string resized;
        for (const std::string& line : screens[2]) {
            EXPECT_LE(DisplayWidth(line), static_cast<size_t>(c.columns - 1)) << line;
            resized += line + "\n";
        }
        EXPECT_LE(screens[2].size(), static_cast<size_t>(c.rows)) << resized;
        EXPECT_NE(resized.find("  * "), std::string::npos) << c.columns << "x" << c.rows << "\n" << resized;
        EXPECT_NE(resized.find("< OK >"), std::string::npos) << resized;
        EXPECT_NE(resized.find("< Cancel >"), std::string::npos) << resized;
        // What was drawn at the old size is cleared first.
        EXPECT_NE(result.out.find("\x1b[2J"), std::string::npos);
    }
}

TEST(Console, OnlyAWholeSizeReportIsAResize) {
    // Each is ignored as a key: the view stays at the terminal's size.
    for (const char* report : {"\x1b[8;0;50t", "\x1b[8;12t", "\x1b[8;12;99999t", "\x1b[8;12;50;1t", "\x1b[8;-1;50t",
                               "\x1b[9;12;50t"}) {
        HostResult result = RunOnTerminal(report + kEscape + "o", L"5", Terminal(100, 30));
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> screens = Screens(result.out);
        ASSERT_FALSE(screens.empty());
        for (const std::vector<std::string>& screen : screens)
            EXPECT_EQ(screen.front(), PadToWidth("Appointment 5: not in the store", 99)) << report;
        EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << report;
    }
}
