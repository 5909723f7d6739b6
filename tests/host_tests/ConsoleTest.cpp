// The console user interface on the fixture: keys as a terminal sends them, acting on the
// real controls, and what the console then shows.
#include "HostHarness.h"

#include <gtest/gtest.h>

namespace {

const std::string kUp = "\x1b[A", kDown = "\x1b[B", kBackTab = "\x1b[Z", kEscape = "\x1b";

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
