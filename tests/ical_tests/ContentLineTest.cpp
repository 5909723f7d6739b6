#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/Component.h"
#include "ical/ContentLine.h"
#include "ical/TextValue.h"

#include <random>

using namespace ical;

namespace {

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace

TEST(IcalFold, BreaksAt75OctetsWithoutSplittingUtf8) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<size_t> physicalOctets;  // without CRLF, leading space included
    };
    const Case cases[] = {
        {"fits", Repeat("a", 75), {75}},
        {"one over", Repeat("a", 76), {75, 2}},
        {"continuations hold 74 more", Repeat("a", 75 + 74 + 1), {75, 75, 2}},
        {"two-octet character on the edge", Repeat("a", 74) + "\xC3\xA9" + "b", {74, 4}},
        {"three-octet characters", Repeat("\xE6\x9D\xB1", 30), {75, 16}},
        {"four-octet characters", Repeat("\xF0\x9F\x93\x85", 40), {72, 73, 17}},
        {"empty", "", {0}},
    };
    for (const Case& c : cases) {
        std::string folded;
        AppendFoldedLine(folded, c.line);
        std::vector<size_t> octets;
        for (size_t pos = 0; pos < folded.size();) {
            const size_t end = folded.find("\r\n", pos);
            ASSERT_NE(std::string::npos, end) << c.what;
            octets.push_back(end - pos);
            pos = end + 2;
        }
        EXPECT_EQ(c.physicalOctets, octets) << c.what;
        if (!c.line.empty()) {
            EXPECT_EQ(std::vector<std::string>{c.line}, LogicalLines(folded)) << c.what;
        }
    }
}

TEST(IcalFold, RandomTextSurvivesFoldAndUnfold) {
    const std::vector<std::string> pieces = {"a", "Z", " ", ",", ";", ":", "\\", "\xC3\xBC", "\xE6\x9D\xB1",
                                             "\xF0\x9F\x93\x85", "\t"};
    std::mt19937 random(20240615);
    for (int round = 0; round < 300; ++round) {
        std::string line = "X-TEST:";
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) line += pieces[random() % pieces.size()];
        std::string folded;
        AppendFoldedLine(folded, line);
        ASSERT_TRUE(FoldedAt75(folded)) << line;
        // Each physical line on its own is whole UTF-8.
        for (size_t pos = 0; pos < folded.size();) {
            const size_t end = folded.find("\r\n", pos);
            EXPECT_TRUE(IsValidLineText(folded.substr(pos, end - pos))) << line;
            pos = end + 2;
        }
        ASSERT_EQ(std::vector<std::string>{line}, LogicalLines(folded));
    }
}

TEST(IcalUnfold, AcceptsTheLineEndingsAndMarksOfRealFiles) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        std::vector<int> physical;
    };
    const Case cases[] = {
        {"CRLF with a fold", "A:1\r\nB:2\r\n 3\r\nC:4\r\n", {"A:1", "B:23", "C:4"}, {1, 2, 4}},
        {"LF only, tab fold", "A:1\nB:2\n\t3\n", {"A:1", "B:23"}, {1, 2}},
        {"byte order mark", "\xEF\xBB\xBFX:1\r\n", {"X:1"}, {1}},
        {"no final line break", "A:1\r\nB:2", {"A:1", "B:2"}, {1, 2}},
        {"blank lines skipped", "A:1\r\n\r\nB:2\r\n\r\n", {"A:1", "B:2"}, {1, 3}},
        {"fold keeps a split UTF-8 sequence whole", "S:\xC3\r\n \xBC\r\n", {"S:\xC3\xBC"}, {1}},
        {"blank lines inside a fold", "A:1\r\n\r\n\n 2\r\nB:3\r\n", {"A:12", "B:3"}, {1, 5}},
        {"a line of spaces and tabs continues", "A:1\r\n \t \r\nB:2", {"A:1\t ", "B:2"}, {1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<RawLine> raws;
        Error error;
        ASSERT_TRUE(UnfoldLines(c.text, raws, error)) << c.what << ": " << error.message;
        std::vector<std::string> lines;
        std::vector<int> physical;
        for (const RawLine& raw : raws) {
            lines.push_back(raw.text);
            physical.push_back(raw.line);
        }
        EXPECT_EQ(c.lines, lines) << c.what;
        EXPECT_EQ(c.physical, physical) << c.what;
    }
}

TEST(IcalUnfold, TellsTheLinesThatCannotBeRead) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> problems;  // of each logical line, in order
    };
    const Case cases[] = {
        {"a fold before any line", " A:1\r\nB:2\r\n", {"a continuation line with no line before it", ""}},
        {"a control character", "A:1\x01\r\nB:2\r\n", {"control character in the line", ""}},
        {"delete is a control character", "A:\x7F\r\n", {"control character in the line"}},
        {"bad UTF-8 in a fold only", "A:1\r\n \xFF\r\nB:\xC3\xBC\r\n", {"the text is not valid UTF-8", ""}},
        {"the first fault of a folded line", "A:\xC3\x01\r\n \x02\r\n", {"the text is not valid UTF-8"}},
        {"an overlong form", "A:\xC0\xAF\r\n", {"the text is not valid UTF-8"}},
        {"tabs are text", "A:\t1\t\r\n", {""}},
    };
    for (const Case& c : cases) {
        std::vector<RawLine> raws;
        SplitLines(c.text, raws);
        std::vector<std::string> problems;
        for (const RawLine& raw : raws) problems.push_back(raw.problem);
        EXPECT_EQ(c.problems, problems) << c.what;
    }
}

TEST(IcalText, EscapesAndUnescapesTextValues) {
    struct Case {
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {"Room 1, Building 2", "Room 1\\, Building 2"},
        {"a;b", "a\\;b"},
        {"C:\\temp", "C:\\\\temp"},
        {"line one\r\nline two", "line one\\nline two"},
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.escaped, EscapeText(c.plain)) << c.plain;
        EXPECT_EQ(c.plain, UnescapeText(c.escaped)) << c.escaped;
    }
    // Other programs' line breaks and escapes.
    EXPECT_EQ("a\\nb\\nc", EscapeText("a\nb\rc"));
    EXPECT_EQ("a\r\nb", UnescapeText("a\\Nb"));
    EXPECT_EQ("keep \\x as written\\", UnescapeText("keep \\x as written\\"));
}

TEST(IcalContentLine, SplitsNameParametersAndValue) {
    ContentLine line;
    Error error;
    ASSERT_TRUE(ParseContentLine({"DTSTART;TZID=\"W. Europe Standard Time\";X-A=1,\"b;c\":20240214T100000", 7},
                                 line, error));
    EXPECT_EQ("DTSTART", line.name);
    EXPECT_EQ(7, line.line);
    ASSERT_EQ(2u, line.params.size());
    EXPECT_EQ("W. Europe Standard Time", line.ParamValue("TZID"));
    EXPECT_EQ("TZID=\"W. Europe Standard Time\"", line.params[0].text);
    EXPECT_EQ((std::vector<std::string>{"1", "b;c"}), line.params[1].values);
    EXPECT_EQ("20240214T100000", line.value);
    EXPECT_TRUE(line.Is("DTSTART"));

    ASSERT_TRUE(ParseContentLine({"description:a:b;c", 1}, line, error));
    EXPECT_TRUE(line.Is("DESCRIPTION"));
    EXPECT_EQ("a:b;c", line.value);

    // One line object read again and again holds only the last line's parts.
    ASSERT_TRUE(ParseContentLine({"X-A;P=1,2,3;Q=\"x\";R=a\\;b\\,c:v", 2}, line, error));
    ASSERT_EQ(3u, line.params.size());
    EXPECT_EQ((std::vector<std::string>{"a;b,c"}), line.params[2].values);
    ASSERT_TRUE(ParseContentLine({"X-B;Q=9:w", 3}, line, error));
    ASSERT_EQ(1u, line.params.size());
    EXPECT_EQ("Q", line.params[0].name);
    EXPECT_EQ((std::vector<std::string>{"9"}), line.params[0].values);
    EXPECT_EQ("Q=9", line.params[0].text);
    EXPECT_FALSE(ParseContentLine({"X-C;P=1;Q=\"open:v", 4}, line, error));
    ASSERT_TRUE(ParseContentLine({"X-D:u", 5}, line, error));
    EXPECT_TRUE(line.params.empty());
    EXPECT_EQ("u", line.value);

    // Written back, parameters keep their own spelling; new ones are quoted when needed.
    std::vector<Parameter> params = line.params;
    ASSERT_TRUE(ParseContentLine({"LOCATION;ALTREP=\"cid:x\":old", 1}, line, error));
    params = line.params;
    params.push_back(Parameter{"X-NOTE", {"a,b"}, std::string()});
    EXPECT_EQ("LOCATION;ALTREP=\"cid:x\";X-NOTE=\"a,b\":new", FormatContentLine("LOCATION", params, "new"));
}

TEST(IcalContentLine, FindsAPartInAnyCase) {
    const struct {
        const char* text;
        const char* part;
        bool found;
    } cases[] = {
        {"RECURRENCE-ID:1", "RECURRENCE-ID", true},   {"x\"recurrence-Id;", "RECURRENCE-ID", true},
        {"a RECURRENCE-I", "RECURRENCE-ID", false},   {"RECURRENCE ID", "RECURRENCE-ID", false},
        {"--ID-ID", "-ID", true},                     {"-i", "-ID", false},
        {"RRULE:freq=DAILY", "FREQ=", true},          {"FREQ", "FREQ=", false},
        {"BYDAY=MO", "FREQ=", false},                 {"", "X", false},
        {"xx", "", true},                             {"ab", "ABC", false},
        {"summary", "SUMMARY", true},                 {"SUMMAR", "SUMMARY", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, ContainsNoCase(c.text, c.part)) << c.text << " / " << c.part;
}

TEST(IcalDocument, BuildsTheComponentTree) {
    Document document;
    Error error;
    ASSERT_TRUE(ParseDocument(ReadFixture("google.ics"), document, error)) << error.line << ": " << error.message;
    ASSERT_EQ(1u, document.calendars.size());
    const Component& calendar = document.calendars[0];
    EXPECT_EQ(6u, calendar.properties.size());
    std::vector<std::string> children;
    for (const Component& child : calendar.children) children.push_back(child.name);
    EXPECT_EQ((std::vector<std::string>{"VTIMEZONE", "VEVENT", "VEVENT", "VEVENT"}), children);
    ASSERT_EQ(1u, calendar.children[1].children.size());
    EXPECT_EQ("VALARM", calendar.children[1].children[0].name);
    EXPECT_EQ("BEGIN:VALARM", document.lines[calendar.children[1].children[0].begin].text);
}
