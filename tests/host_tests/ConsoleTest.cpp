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

TEST(Console, TypeAheadFollowsTheLettersTyped) {
    // "ne" goes to New York; "b" matches nothing after "ne", so it starts again at Berlin.
    HostResult result = RunConsole("ne\rb\r" + kEscape + "o", L"5");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Typed: ne"), std::string::npos) << result.out;
    size_t newYork = result.out.find("Zone: Zone of New York");
    size_t berlin = result.out.find("Zone: Zone of Berlin");
    EXPECT_NE(newYork, std::string::npos) << result.out;
    EXPECT_NE(berlin, std::string::npos) << result.out;
    EXPECT_LT(newYork, berlin);
}

TEST(Console, EndOfInputCancelsAndExitsThree) {
    HostResult result = RunConsole(kDown, L"5");
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.out.find("(end of input: Cancel)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Result: cancel"), std::string::npos) << result.out;
}
