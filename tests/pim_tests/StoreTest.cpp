#include "AllocationCount.h"
#include "PimTestSupport.h"
#include "StoreMembers.h"

#include "pim/store/AppointmentStore.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

// The first record fills the modelled fields and adds the unmodelled "ical" and "color"; the
// second leaves out what may be left out. Times come with and without seconds. "nextOid" is 8
// although the largest oid is 5, which tells a kept number from a recomputed one. Other tests cut
// this text at byte 48, at byte 50 and inside "Board", so a change to its first seven lines moves
// the positions they expect.
const char kSample[] =
    "{\n"
    "  \"format\": \"tarvix-pim-store\",\n"
    "  \"version\": 1,\n"
    "  \"nextOid\": 8,\n"
    "  \"owner\": {\"name\": \"Ana\", \"devices\": [1, 2.5, null, true]},\n"
    "  \"appointments\": [\n"
    "    {\"oid\": 3, \"subject\": \"Board meeting\", \"location\": \"Z\xC3\xBCrich\",\n"
    "     \"start\": \"2024-03-05 09:05:00\", \"end\": \"2024-03-05 10:30\", \"allDay\": false,\n"
    "     \"recurring\": true, \"patternStart\": \"2024-03-05 08:00:00\",\n"
    "     \"ical\": \"BEGIN:VEVENT\\r\\nEND:VEVENT\", \"color\": [255, 0, 0]},\n"
    "    {\"oid\": 5, \"start\": \"2024-03-06 00:00\", \"end\": \"2024-03-07 00:00\", \"allDay\": true}\n"
    "  ]\n"
    "}\n";

// Turns wide text into UTF-8, so that it can be streamed into assertion messages and searched with
// narrow literals.
std::string Wide8(const std::wstring& text) { return win32::ToUtf8(text); }

// Lists in lists, this many levels deep.
json Nested(int levels) {
    // The innermost empty list is already level one, so the loop starts at 1: Nested(1) is [] and
    // Nested(3) is [[[]]].
    json value = json::array();
    // json::array wraps the old value in a new list.
    for (int i = 1; i < levels; ++i) value = json::array({value});
    return value;
}

// 32 hexadecimal digits, lower and upper case mixed, the form that marks a temporary of the store.
// Dropping the first leaves 31, which must no longer match.
const std::string kLeftoverDigits = "0123456789abcdef0123456789ABCDEF";

// Uses EXPECT and not ASSERT, because an ASSERT can only return from a function without a result.
// Text that does not parse therefore fails the test but does not stop it.
DATE Date(const wchar_t* text) {
    DATE value = 0;
    EXPECT_TRUE(pim::ParseDateText(text, value)) << text;
    return value;
}

// GoogleTest builds a new fixture for each test, so the folder, path and error are never shared
// between tests.
class StoreTest : public testing::Test {
protected:
    TempFolder folder;
    // Initialised from folder, so it must stay declared after it: members are constructed in the
    // order of their declarations.
    std::wstring path = folder.File(L"calendar.json");
    pim::StoreError error;

    // Nothing but the store itself may be left in the folder: no temporary, no lock.
    void ExpectOnlyTheStore() {
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});
    }
};

TEST_F(StoreTest, LoadsEveryFieldAndKeepsUnknownMembersThroughASave) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    ASSERT_EQ(store.Items().size(), 2u);
    const pim::Appointment& first = store.Items()[0];
    EXPECT_EQ(first.oid, 3);
    EXPECT_EQ(first.subject, L"Board meeting");
    EXPECT_EQ(first.location, L"Z\x00FCrich");
    EXPECT_EQ(first.start, Date(L"2024-03-05 09:05:00"));
    EXPECT_EQ(first.end, Date(L"2024-03-05 10:30"));
    EXPECT_FALSE(first.allDay);
    EXPECT_TRUE(first.recurring);
    EXPECT_EQ(first.patternStart, Date(L"2024-03-05 08:00"));
    EXPECT_EQ(MemberValues(first.extra), json::parse(R"({"ical": "BEGIN:VEVENT\r\nEND:VEVENT", "color": [255, 0, 0]})"));
    // Left out: empty texts, false, and the pattern starting with the appointment.
    const pim::Appointment& second = store.Items()[1];
    EXPECT_EQ(second.subject, L"");
    EXPECT_EQ(second.location, L"");
    EXPECT_TRUE(second.allDay);
    EXPECT_FALSE(second.recurring);
    EXPECT_EQ(second.patternStart, second.start);
    EXPECT_EQ(MemberValues(store.Extra()), json::parse(R"({"owner": {"name": "Ana", "devices": [1, 2.5, null, true]}})"));

    store.Items()[0].subject = L"Board meeting, moved";
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    ExpectOnlyTheStore();

    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error)) << Wide8(error.message);
    ASSERT_EQ(again.Items().size(), 2u);
    EXPECT_EQ(again.Items()[0].subject, L"Board meeting, moved");
    EXPECT_EQ(again.Items()[0].location, first.location);
    EXPECT_EQ(again.Items()[0].patternStart, first.patternStart);
    EXPECT_EQ(again.Items()[0].extra, first.extra);
    EXPECT_TRUE(again.Items()[1].extra.Empty());
    EXPECT_EQ(again.Extra(), store.Extra());
    EXPECT_EQ(again.Add(pim::Appointment()), 8);  // nextOid survives the save
}

// A series keeps its moved occurrences; an appointment without any writes no list.
TEST_F(StoreTest, ExceptionsStayWithTheirSeriesThroughASave) {
    WriteFileBytes(path, StoreText(
        "\n    {\"oid\": 1, \"subject\": \"Standup\", \"start\": \"2024-01-08 10:00\", \"end\": \"2024-01-08 11:00\",\n"
        "     \"recurring\": true, \"exceptions\": [{\"originalStart\": \"2024-01-15 10:00\",\n"
        "     \"start\": \"2024-01-15 15:00\", \"end\": \"2024-01-15 16:00\", \"subject\": \"Standup (moved)\",\n"
        "     \"ical\": {\"event\": [\"UID:s\"]}}]},\n"
        "    {\"oid\": 2, \"start\": \"2024-01-09 10:00\", \"end\": \"2024-01-09 11:00\"}\n  "));
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    ASSERT_EQ(store.Items()[0].exceptions.size(), 1u);
    const pim::AppointmentException& moved = store.Items()[0].exceptions[0];
    EXPECT_EQ(moved.originalStart, Date(L"2024-01-15 10:00"));
    EXPECT_EQ(moved.start, Date(L"2024-01-15 15:00"));
    EXPECT_EQ(moved.end, Date(L"2024-01-15 16:00"));
    EXPECT_EQ(moved.subject, L"Standup (moved)");
    EXPECT_EQ(moved.location, L"");
    EXPECT_EQ(MemberValues(moved.extra), json::parse(R"({"ical": {"event": ["UID:s"]}})"));
    EXPECT_TRUE(store.Items()[1].exceptions.empty());

    pim::ShiftExceptions(store.Items()[0], 1.0 / 24);
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.find("\"exceptions\""), text.rfind("\"exceptions\""));  // the one series only
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error)) << Wide8(error.message);
    ASSERT_EQ(again.Items()[0].exceptions.size(), 1u);
    const pim::AppointmentException& back = again.Items()[0].exceptions[0];
    EXPECT_EQ(pim::FormatDateText(back.originalStart), L"2024-01-15 11:00:00");
    EXPECT_EQ(pim::FormatDateText(back.start), L"2024-01-15 16:00:00");
    EXPECT_EQ(pim::FormatDateText(back.end), L"2024-01-15 17:00:00");
    EXPECT_EQ(back.subject, moved.subject);
    EXPECT_EQ(back.extra, moved.extra);
}

TEST_F(StoreTest, AByteOrderMarkAsEditorsWriteItIsAccepted) {
    WriteFileBytes(path, "\xEF\xBB\xBF" + std::string(kSample));
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    EXPECT_EQ(store.Items().size(), 2u);
    ASSERT_TRUE(store.Save(error));
    // The mark is accepted on reading but not written back: the saved file starts directly with
    // the brace.
    EXPECT_EQ(ReadFileBytes(path)[0], '{');
}

TEST_F(StoreTest, WritesTextThatPeopleCanRead) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    ASSERT_TRUE(store.Save(error));
    std::string text = ReadFileBytes(path);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // opening lines and their order.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": 1,\n  \"nextOid\": 8,\n", 0), 0u)
        << text;
    // Two spaces for each level: the object, the list and the record put a member six columns in.
    EXPECT_NE(text.find("      \"oid\": 3,\n      \"subject\": \"Board meeting\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"start\": \"2024-03-05 09:05:00\""), std::string::npos);
    // The sample has this time without seconds; the store writes them out.
    EXPECT_NE(text.find("\"end\": \"2024-03-05 10:30:00\""), std::string::npos);
    EXPECT_NE(text.find("\"location\": \"Z\xC3\xBCrich\""), std::string::npos);  // not escaped
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(StoreTest, TextsAreWrittenAsTheJsonLibraryWritesThem) {
    const std::wstring texts[] = {L"",
                                  L"plain ASCII",
                                  L"quote \" backslash \\ slash /",
                                  std::wstring(L"controls \x01\b\f\n\r\t\x1F nul \0 end", 26),
                                  L"Z\u00FCrich \u20AC \"quoted\"\r\n",
                                  L"\U0001F600 and \x7F"};
    pim::AppointmentStore store(path);
    for (const std::wstring& text : texts) {
        pim::Appointment appointment;
        appointment.subject = text;
        appointment.location = text + L"!";
        appointment.start = appointment.end = appointment.patternStart = 45000.5;
        store.Add(appointment);
    }
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    const std::string file = ReadFileBytes(path);
    for (const std::wstring& text : texts) {
        EXPECT_NE(file.find("\"subject\": " + json(Wide8(text)).dump() + ",\n"), std::string::npos) << Wide8(text);
        EXPECT_NE(file.find("\"location\": " + json(Wide8(text + L"!")).dump() + ",\n"), std::string::npos);
    }
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error)) << Wide8(error.message);
    ASSERT_EQ(std::size(texts), again.Items().size());
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(texts[i], again.Items()[i].subject);
        EXPECT_EQ(texts[i] + L"!", again.Items()[i].location);
    }
}

// A file that is not there counts as a successful load of an empty store, whose numbering starts
// at 1.
TEST_F(StoreTest, AMissingFileIsAnEmptyStoreAndTheFirstSaveMakesIt) {
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    EXPECT_TRUE(store.Items().empty());
    pim::Appointment appointment;
    appointment.subject = L"First";
    appointment.start = Date(L"2024-05-01 09:00");
    appointment.end = Date(L"2024-05-01 10:00");
    EXPECT_EQ(store.Add(appointment), 1);
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error));
    ASSERT_EQ(again.Items().size(), 1u);
    EXPECT_EQ(again.Items()[0].subject, L"First");
}

TEST_F(StoreTest, KnowsWhetherItsFileIsStillTheOneItRead) {
    pim::AppointmentStore store(path);
    // A missing file is not enough to be unchanged: before the first Load the store has nothing to
    // compare with.
    EXPECT_FALSE(store.FileUnchanged());  // nothing read yet
    ASSERT_TRUE(store.Load(error));
    EXPECT_TRUE(store.FileUnchanged());  // missing then, missing now
    WriteFileBytes(path, kSample);
    EXPECT_FALSE(store.FileUnchanged());
    ASSERT_TRUE(store.Load(error));
    EXPECT_TRUE(store.FileUnchanged());
    // Replaced by another program's save, even with the same bytes.
    pim::AppointmentStore other(path);
    ASSERT_TRUE(other.Load(error));
    ASSERT_TRUE(other.Save(error));
    // The other store's save put a new file in place, so this store no longer holds the current
    // one.
    EXPECT_FALSE(store.FileUnchanged());
    // After its own change, the file is the one it wrote.
    ASSERT_TRUE(store.Update([](pim::AppointmentStore& s) { return s.Add(pim::Appointment()) != 0; }, error));
    EXPECT_TRUE(store.FileUnchanged());
    // A damaged file is nothing it holds.
    WriteFileBytes(path, "{");
    EXPECT_FALSE(store.Load(error));
    // A failed load also drops what was known of the earlier file, so the store cannot pass for
    // current.
    EXPECT_FALSE(store.FileUnchanged());
}

// Numbers are kept apart from the items: removing the record with the largest oid does not free
// its number, not even after a save and a reload.
TEST_F(StoreTest, IdentifiersAreNeverHandedOutTwice) {
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    for (int i = 0; i < 3; ++i) store.Add(pim::Appointment());
    // The three additions got 1, 2 and 3, so this removes the newest. The second attempt finds
    // nothing and returns false.
    EXPECT_TRUE(store.Remove(3));
    EXPECT_FALSE(store.Remove(3));
    ASSERT_TRUE(store.Save(error));
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error));
    // 4 and not 3: the items now end at 2, so only the saved "nextOid" can have carried the count.
    EXPECT_EQ(again.Add(pim::Appointment()), 4);
    EXPECT_EQ(again.Find(4)->oid, 4);
    EXPECT_EQ(again.Find(3), nullptr);
    // One put in by hand with an identifier ahead of the next: the next one passes it.
    pim::Appointment pushed;
    pushed.oid = 10;
    again.Items().push_back(pushed);
    // The item pushed directly carries 10 while the count stood at 5, so the result is one more
    // than 10.
    EXPECT_EQ(again.Add(pim::Appointment()), 11);
    ASSERT_TRUE(again.Remove(11));
    again.Items().push_back(pushed);
    // The pushed copy arrives with oid 10 again and gets 20 before anything looks at it. The
    // number after 11 would be 12; the 20 moves it on to 21, so Add takes the items into account
    // again and not just the first time.
    again.Items().back().oid = 20;
    EXPECT_EQ(again.Add(pim::Appointment()), 21);
}

// One damaged text and the report expected for it. The text is a std::string because some cases
// hold NUL bytes, at which a C string would end. Lines and columns count from 1, and says is only
// a part of the message.
struct DamagedStore {
    const char* name;
    std::string text;
    int line;
    int column;
    const char* says;
};

// Puts a record on a line of its own, which fixes the columns: its brace is at 5, its first member
// at 6, and whatever follows "oid": 1 and a comma at 16.
std::string Appointment(const std::string& members) { return "\n    {" + members + "}\n  "; }
// A valid start and end, added to a damaged record so that the one intended flaw is what gets
// reported.
const std::string kTimes = "\"start\": \"2024-01-01 10:00\", \"end\": \"2024-01-01 11:00\"";

// Members "m1" to "mCOUNT" of no meaning to the store, each followed by a comma.
std::string ManyMembers(int count) {
    std::string members;
    for (int i = 1; i <= count; ++i) members += "\"m" + std::to_string(i) + "\": 0, ";
    return members;
}

TEST_F(StoreTest, DamagedStoresAreRefusedWithTheirLineAndColumn) {
    std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::string sample = kSample;
    // Syntax errors are reported where the parser stopped: at the end of the token that
    // did not fit, or at the end of the input. Other problems at the member's name, or
    // at the start of the appointment that lacks something.
    const DamagedStore cases[] = {
        {"empty file", "", 1, 1, "unexpected end of input"},
        {"byte-order mark only", "\xEF\xBB\xBF{", 1, 2, "unexpected end of input"},
        {"truncated after a line", sample.substr(0, 50), 4, 1, "unexpected end of input"},
        {"truncated in a line", sample.substr(0, 48), 3, 15, "unexpected end of input"},
        {"truncated in a text", sample.substr(0, sample.find("Board") + 3), 7, 31, "missing closing quote"},
        {"missing comma", "{\n  \"format\": \"tarvix-pim-store\"\n  \"version\": 1\n}\n", 3, 11,
         "unexpected string literal; expected '}'"},
        {"trailing garbage", StoreText("") + "x", 6, 1, "expected end of input"},
        // The parser would stop at a NUL and never see what follows it.
        {"NUL after the store", StoreText("") + std::string("\0{\"hidden\": 1}", 14), 6, 1, "a NUL byte"},
        {"NUL in a text",
         StoreText(Appointment("\"oid\": 1, \"subject\": \"a" + std::string(1, '\0') + "b\", " + kTimes)), 5, 29,
         "a NUL byte"},
        {"invalid UTF-8", StoreText(Appointment("\"oid\": 1, \"subject\": \"a\xFF\", " + kTimes)), 5, 29,
         "ill-formed UTF-8"},
        {"number overflow", StoreText("", "  \"huge\": 1e999,\n"), 4, 15, "number overflow parsing '1e999'"},
        {"duplicate member", "{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": 1,\n  \"version\": 1,\n}", 4, 11,
         "the member \"version\" appears twice"},
        // Past the few members that are looked through one by one.
        {"duplicate written with an escape",
         StoreText(Appointment("\"oid\": 1, \"subject\": \"a\", " + kTimes + ",\n     \"subj\\u0065ct\": \"b\"")),
         6, 19, "the member \"subject\" appears twice"},
        {"duplicate among many members",
         StoreText(Appointment("\"oid\": 1, " + ManyMembers(16) + kTimes + ",\n     \"m3\": 1")), 6, 9,
         "the member \"m3\" appears twice"},
        {"nested too deeply", StoreText("", "  \"deep\": " + deep + ",\n"), 4, 74, "nested more than 64 levels"},
        {"not an object", "[]", 1, 1, "does not hold a JSON object"},
        {"another format", "{\n  \"format\": \"other\",\n  \"version\": 1,\n  \"appointments\": []\n}", 2, 3,
         "not an appointment store"},
        {"newer version", "{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": 2,\n  \"appointments\": []\n}", 3, 3,
         "newer version of the program (format version 2)"},
        {"no appointments", "{\"format\": \"tarvix-pim-store\", \"version\": 1}", 1, 1,
         "\"appointments\" must be a list"},
        {"bad nextOid", StoreText("", "  \"nextOid\": 0,\n"), 4, 3, "\"nextOid\" must be a whole number"},
        {"appointment not an object", StoreText("\n    5\n  "), 5, 5, "appointment number 1 is not an object"},
        {"oid zero", StoreText(Appointment("\"oid\": 0, " + kTimes)), 5, 6, "\"oid\" of appointment number 1"},
        {"oid a text", StoreText(Appointment("\"oid\": \"1\", " + kTimes)), 5, 6, "must be a whole number"},
        {"oid twice", StoreText(Appointment("\"oid\": 1, " + kTimes) + "," + Appointment("\"oid\": 1, " + kTimes)), 7,
         6, "the oid 1 is used by two appointments"},
        {"oid twice, out of order",
         StoreText(Appointment("\"oid\": 3, " + kTimes) + "," + Appointment("\"oid\": 1, " + kTimes) + "," +
                   Appointment("\"oid\": 3, " + kTimes)),
         9, 6, "the oid 3 is used by two appointments"},
        {"impossible day", StoreText(Appointment("\"oid\": 1, \"start\": \"2024-02-30 10:00\", \"end\": \"x\"")), 5, 16,
         "\"start\" of the appointment with oid 1 must be a time"},
        {"no end", StoreText(Appointment("\"oid\": 1, \"start\": \"2024-01-01 10:00\"")), 5, 5,
         "the appointment with oid 1 has no \"end\""},
        {"subject a number", StoreText(Appointment("\"oid\": 1, \"subject\": 5, " + kTimes)), 5, 16,
         "\"subject\" of the appointment with oid 1 must be a text"},
        {"flag a text", StoreText(Appointment("\"oid\": 1, \"allDay\": \"yes\", " + kTimes)), 5, 16,
         "must be true or false"},
        {"exceptions not a list", StoreText(Appointment("\"oid\": 1, \"exceptions\": 5, " + kTimes)), 5, 16,
         "\"exceptions\" of the appointment with oid 1 must be a list"},
        {"exception without an end",
         StoreText(Appointment("\"oid\": 1, \"exceptions\": [{\"originalStart\": \"2024-01-08 10:00\", "
                               "\"start\": \"2024-01-08 12:00\"}], " +
                               kTimes)),
         5, 31, "exception number 1 of the appointment with oid 1 has no \"end\""},
        {"exception at no time",
         StoreText(Appointment("\"oid\": 1, \"exceptions\": [{\"originalStart\": \"soon\", \"start\": \"x\", "
                               "\"end\": \"y\"}], " +
                               kTimes)),
         5, 32, "\"originalStart\" of exception number 1 of the appointment with oid 1 must be a time"},
        {"revision below 0", StoreText(Appointment("\"oid\": 1, \"revision\": -1, " + kTimes)), 5, 16,
         "\"revision\" of the appointment with oid 1 must be a whole number"},
        // Numbers at the edges of what each member takes, and whole numbers written as
        // fractions or with an exponent.
        {"revision past 2^53", StoreText(Appointment("\"oid\": 1, \"revision\": 9007199254740992, " + kTimes)), 5,
         16, "\"revision\" of the appointment with oid 1 must be a whole number"},
        {"revision past 2^64", StoreText(Appointment("\"oid\": 1, \"revision\": 18446744073709551616, " + kTimes)),
         5, 16, "\"revision\" of the appointment with oid 1 must be a whole number"},
        {"oid with a fraction", StoreText(Appointment("\"oid\": 1.0, " + kTimes)), 5, 6,
         "\"oid\" of appointment number 1 must be a whole number"},
        {"oid with an exponent", StoreText(Appointment("\"oid\": 1e0, " + kTimes)), 5, 6,
         "\"oid\" of appointment number 1 must be a whole number"},
        {"nextOid past the last", StoreText("", "  \"nextOid\": 2147483648,\n"), 4, 3,
         "\"nextOid\" must be a whole number"},
        {"version -0", "{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": -0,\n  \"appointments\": []\n}", 3, 3,
         "unknown format version 0"},
    };
    for (const DamagedStore& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, kSample);
        pim::AppointmentStore store(path);
        ASSERT_TRUE(store.Load(error));
        WriteFileBytes(path, c.text);

        EXPECT_FALSE(store.Load(error));
        EXPECT_TRUE(store.Items().empty());
        EXPECT_TRUE(store.Extra().Empty());
        EXPECT_EQ(ReadFileBytes(path), c.text);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        std::string message = Wide8(error.message);
        EXPECT_NE(message.find(Wide8(path)), std::string::npos) << message;
        std::string at = "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
        EXPECT_NE(message.find(at), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// Names and texts are read where they stand in the file unless an escape is in them; an
// escaped name is the name it spells.
TEST_F(StoreTest, EscapedNamesAndTextsAreTheNamesAndTextsTheySpell) {
    WriteFileBytes(path, StoreText(Appointment("\"oid\": 1, \"subj\\u0065ct\": \"Tab\\there\", " +
                                               std::string("\"location\": \"Room \\\"4\\\"\", ") + kTimes)));
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    ASSERT_EQ(store.Items().size(), 1u);
    EXPECT_EQ(store.Items()[0].subject, L"Tab\there");
    EXPECT_EQ(store.Items()[0].location, L"Room \"4\"");
    EXPECT_TRUE(store.Items()[0].extra.Empty());
}

// The reader builds each appointment in the memory of the one before: one more appointment
// costs the allocations of what it keeps (its subject and location), not one for each
// value of the file.
TEST_F(StoreTest, LoadingAnAppointmentAllocatesOnlyWhatItKeeps) {
    auto allocationsToLoad = [&](int count) {
        std::string items;
        for (int oid = 1; oid <= count; ++oid)
            items += (oid > 1 ? "," : "") +
                     Appointment("\"oid\": " + std::to_string(oid) + ", \"subject\": \"Quarterly review " +
                                 std::to_string(oid) + "\", \"location\": \"Office-->Tokyo - 9:30 (235)\", " +
                                 "\"allDay\": false, \"recurring\": false, " +
                                 "\"patternStart\": \"2024-01-01 10:00:00\", " + kTimes);
        WriteFileBytes(path, StoreText(items));
        pim::AppointmentStore store(path);
        const long before = AllocationsMade();
        EXPECT_TRUE(store.Load(error));
        const long made = AllocationsMade() - before;
        EXPECT_EQ(store.Items().size(), static_cast<size_t>(count));
        return made;
    };
    const long few = allocationsToLoad(100);
    const long many = allocationsToLoad(1100);
    // Two texts each, and the list of appointments growing in steps.
    EXPECT_LE(many - few, 2 * 1000 + 20);
}

TEST_F(StoreTest, AReadOnlyStoreLoadsButRefusesToSave) {
    WriteFileBytes(path, kSample);
    // Set after the content is written, since Windows does not open a read-only file for writing.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    EXPECT_EQ(store.Items().size(), 2u);
    store.Items()[0].subject = L"Changed";

    EXPECT_FALSE(store.Save(error));
    std::string message = Wide8(error.message);
    EXPECT_NE(message.find(Wide8(path)), std::string::npos) << message;
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;

    // The callback would remove oid 3 and leave one item; the count of two below shows that the
    // failed change does not stay in memory.
    EXPECT_FALSE(store.Update([](pim::AppointmentStore& s) { return s.Remove(3); }, error));
    EXPECT_NE(Wide8(error.message).find("read-only"), std::string::npos);
    EXPECT_EQ(store.Items().size(), 2u);  // back to what the file holds
    EXPECT_EQ(ReadFileBytes(path), kSample);
    ExpectOnlyTheStore();
}

TEST_F(StoreTest, ASaveThatCannotReplaceTheFileLeavesTheOldOne) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    // Emptied so that a save that did reach the file would show in its bytes.
    store.Items().clear();
    // Another program holds the store open without letting it be replaced.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The result is kept for later, so that the handle is closed before the checks read the file
    // and list the folder.
    bool saved = store.Save(error);
    CloseHandle(holder);
    EXPECT_FALSE(saved);
    EXPECT_NE(Wide8(error.message).find("could not be saved"), std::string::npos) << Wide8(error.message);
    EXPECT_EQ(ReadFileBytes(path), kSample);
    ExpectOnlyTheStore();
}

TEST_F(StoreTest, ASaveIntoAMissingFolderFails) {
    std::wstring nowhere = folder.File(L"missing\\calendar.json");
    pim::AppointmentStore store(nowhere);
    // Loading cannot tell a missing folder from a missing file; the failure comes with the save,
    // which does not create the folder.
    ASSERT_TRUE(store.Load(error));
    store.Add(pim::Appointment());
    EXPECT_FALSE(store.Save(error));
    EXPECT_NE(error.message.find(nowhere), std::wstring::npos);
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(StoreTest, RecordsThatWouldNotLoadAgainAreNotSaved) {
    WriteFileBytes(path, kSample);
    struct Breakage {
        const char* name;
        void (*apply)(pim::AppointmentStore&);
        const char* says;
    };
    const Breakage cases[] = {
        {"no identifier", [](pim::AppointmentStore& s) { s.Items()[0].oid = 0; }, "no valid identifier"},
        {"twice the same", [](pim::AppointmentStore& s) { s.Items()[1].oid = 3; }, "two appointments have the oid 3"},
        {"no time", [](pim::AppointmentStore& s) { s.Items()[0].start = std::nan(""); }, "outside the years"},
        {"year 10000", [](pim::AppointmentStore& s) { s.Items()[1].end = 2958466.0; }, "outside the years"},
        {"text not UTF-8", [](pim::AppointmentStore& s) { s.Extra().Set("bad", "\"\xFF\""); }, "UTF-8"},
        {"member not JSON", [](pim::AppointmentStore& s) { s.Items()[0].extra.Set("color", "red"); },
         "the member \"color\" of the appointment with oid 3 is not JSON in UTF-8"},
        // The reader takes 64 levels: the file, the list and the appointment are three.
        {"nested too deeply", [](pim::AppointmentStore& s) { SetMemberValue(s.Items()[0].extra, "deep", Nested(62)); },
         "the member \"deep\" of the appointment with oid 3 is nested too deeply"},
        {"member of an exception not JSON",
         [](pim::AppointmentStore& s) {
             pim::AppointmentException exception;
             exception.originalStart = exception.start = exception.end = s.Items()[0].start;
             exception.extra.Set("note", "nope");
             s.Items()[0].exceptions.push_back(exception);
         },
         "the member \"note\" of an exception of the appointment with oid 3 is not JSON in UTF-8"},
        {"nested too deeply at the top", [](pim::AppointmentStore& s) { SetMemberValue(s.Extra(), "deep", Nested(64)); },
         "the member \"deep\" of the store is nested too deeply"},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.name);
        pim::AppointmentStore store(path);
        ASSERT_TRUE(store.Load(error));
        c.apply(store);
        EXPECT_FALSE(store.Save(error));
        EXPECT_NE(Wide8(error.message).find(c.says), std::string::npos) << Wide8(error.message);
        EXPECT_EQ(ReadFileBytes(path), kSample);
        ExpectOnlyTheStore();
    }
}

TEST_F(StoreTest, UpdateAppliesTheChangeToWhatTheFileHoldsNow) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore stale(path);
    ASSERT_TRUE(stale.Load(error));
    pim::AppointmentStore other(path);
    // This store was never loaded; Update reads the file on its own.
    ASSERT_TRUE(other.Update([](pim::AppointmentStore& s) { return s.Remove(5); }, error));

    ASSERT_TRUE(stale.Update(
        [](pim::AppointmentStore& s) {
            // Looks the record up through s, whose items are by then those just read from the
            // file. A pointer taken before the call would belong to the earlier contents.
            s.Find(3)->location = L"Bern";
            return true;
        },
        error))
        << Wide8(error.message);
    EXPECT_EQ(stale.Items().size(), 1u);  // the other program's removal is kept
    pim::AppointmentStore check(path);
    ASSERT_TRUE(check.Load(error));
    ASSERT_EQ(check.Items().size(), 1u);
    EXPECT_EQ(check.Items()[0].location, L"Bern");
    ExpectOnlyTheStore();
}

TEST_F(StoreTest, ADeclinedChangeSavesNothing) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore store(path);
    // Returning false means the change is declined. The callback has emptied the items by then,
    // yet two are there afterwards: the store goes back to what the file holds.
    EXPECT_FALSE(store.Update(
        [](pim::AppointmentStore& s) {
            s.Items().clear();
            return false;
        },
        error));
    EXPECT_NE(Wide8(error.message).find("No change was made"), std::string::npos);
    EXPECT_EQ(store.Items().size(), 2u);
    EXPECT_EQ(ReadFileBytes(path), kSample);

    // A change may say why itself.
    EXPECT_FALSE(store.Update(
        [&](pim::AppointmentStore&) {
            // This is the object that is also passed to Update, so a text set here is the one the
            // caller sees, in place of the general one checked above.
            error.message = L"no such appointment";
            return false;
        },
        error));
    EXPECT_EQ(error.message, L"no such appointment");
    ExpectOnlyTheStore();
}

TEST_F(StoreTest, UpdateOfADamagedStoreChangesNothing) {
    WriteFileBytes(path, "{\"format\": ");
    pim::AppointmentStore store(path);
    bool called = false;
    EXPECT_FALSE(store.Update(
        [&](pim::AppointmentStore&) {
            called = true;
            return true;
        },
        error));
    // The file is read and judged before the callback runs, so a change is never applied to a
    // damaged store.
    EXPECT_FALSE(called);
    EXPECT_NE(Wide8(error.message).find("is damaged at line 1"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), "{\"format\": ");
    ExpectOnlyTheStore();
}

TEST_F(StoreTest, UpdateGivesUpWhileAnotherProgramHoldsTheLock) {
    WriteFileBytes(path, kSample);
    std::wstring lockPath = path + L".lock";
    // A holder in this Wine server keeps the file to itself; one of another server (another
    // prefix, architecture or TMPDIR) shares it and holds only its byte-range lock.
    const struct {
        const char* holder;
        DWORD share;
        bool locks;
    } holders[] = {{"sharing nothing", 0, false},
                   {"of another server", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.holder);
        const std::string before = ReadFileBytes(path);
        win32::FileHandle lock(CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, holder.share, NULL,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
        ASSERT_TRUE(lock.Valid());
        if (holder.locks) {
            ASSERT_TRUE(win32::TryLockFile(lock.Get()));
        }
        pim::AppointmentStore store(path);
        store.SetLockTimeout(100);
        bool called = false;
        auto change = [&](pim::AppointmentStore& s) {
            called = true;
            return s.Find(3) != nullptr;
        };
        EXPECT_FALSE(store.Update(change, error));
        EXPECT_FALSE(called);
        EXPECT_EQ(error.message,
                  L"The appointment store " + path + L" is in use by another program. Try again later.");
        EXPECT_EQ(ReadFileBytes(path), before);

        lock.Close();
        EXPECT_TRUE(store.Update(change, error)) << Wide8(error.message);
        EXPECT_TRUE(called);
        DeleteFileW(lockPath.c_str());
        ExpectOnlyTheStore();
    }
}

// A person's editor (or any program that does not take the lock) saved the file while a
// change was being made: the file keeps the edit and the change fails, saying so. Also when
// the edit keeps the size and sets the file's time back.
TEST_F(StoreTest, AnEditWithoutTheLockDuringAnUpdateIsKept) {
    const std::string sample = kSample;
    const size_t at = sample.find("Board meeting");
    const struct {
        const char* edit;
        std::wstring subject;
        bool sameTime;
    } edits[] = {{"another subject", L"Board lunch", false}, {"the same size and time", L"Board Meeting", true}};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.edit);
        const std::string edited = std::string(sample).replace(at, 13, Wide8(edit.subject));
        WriteFileBytes(path, kSample);
        pim::AppointmentStore store(path);
        EXPECT_FALSE(store.Update(
            [&](pim::AppointmentStore& s) {
                FILETIME written = {};
                win32::FileHandle before(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                                     OPEN_EXISTING, 0, NULL));
                GetFileTime(before.Get(), NULL, NULL, &written);
                before.Close();
                WriteFileBytes(path, edited);
                if (edit.sameTime) {
                    win32::FileHandle after(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING,
                                                        0, NULL));
                    SetFileTime(after.Get(), NULL, NULL, &written);
                }
                s.Find(5)->subject = L"Holiday";
                return true;
            },
            error));
        EXPECT_EQ(error.message, L"The appointment store " + path +
                                     L" could not be saved: another program changed it while this change was being"
                                     L" made; nothing was written. Try again.");
        EXPECT_EQ(ReadFileBytes(path), edited);
        ASSERT_EQ(store.Items().size(), 2u);
        EXPECT_EQ(store.Items()[1].subject, L"");  // back to what the file held
        ExpectOnlyTheStore();

        // Made afresh, over the edited file, it is saved.
        EXPECT_TRUE(store.Update([](pim::AppointmentStore& s) { return s.Remove(5); }, error))
            << Wide8(error.message);
        pim::AppointmentStore check(path);
        ASSERT_TRUE(check.Load(error));
        ASSERT_EQ(check.Items().size(), 1u);
        EXPECT_EQ(check.Items()[0].subject, edit.subject);
    }
}

TEST_F(StoreTest, TheDefaultStoreLiesInTheHostsDataFolder) {
    std::wstring defaultPath = pim::DefaultStorePath();
    const std::wstring tail = L"\\Tarvix PIM Host\\calendar.json";
    // An ASSERT, because with a shorter path the unsigned subtraction below would wrap around and
    // substr would throw.
    ASSERT_GT(defaultPath.size(), tail.size());
    // Only the end is compared, since the front depends on the user and the machine.
    EXPECT_EQ(defaultPath.substr(defaultPath.size() - tail.size()), tail);
    std::wstring folderPath = defaultPath.substr(0, defaultPath.size() - std::wstring(L"\\calendar.json").size());
    DWORD attributes = GetFileAttributesW(folderPath.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, so the directory test alone would also pass
    // for a folder that does not exist.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(StoreTest, UnmodelledMembersComeBackByteForByte) {
    const std::string top = "  \"scale\": 1e5,\n  \"serial\": 123456789012345678901234567890,\n"
                            "  \"layout\": {\"z\": [1.50, -0.0], \"a\": \"\\u00e9\\/\"},\n";
    // An exception's members and the host's own unmodelled "recurrence" too.
    const std::string mine = "\"oid\": 3, " + kTimes + ", \"weight\": 2E+3, \"id\": 18446744073709551616, "
                             "\"tags\": {\"b\": 1, \"a\": [true, null]}, \"recurrence\": \"weekly\", "
                             "\"exceptions\": [{\"originalStart\": \"2024-03-12 09:00\", "
                             "\"start\": \"2024-03-12 11:00\", \"end\": \"2024-03-12 12:00\", "
                             "\"ical\": {\"seq\": 12345678901234567890123}, \"scale\": 1E5}]";
    WriteFileBytes(path, StoreText(Appointment(mine), top));
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error)) << Wide8(error.message);
    EXPECT_EQ(MemberValue(store.Extra(), "scale"), 100000.0);
    EXPECT_EQ(MemberValue(store.Items()[0].extra, "tags"), json::parse(R"({"a": [true, null], "b": 1})"));
    store.Items()[0].subject = L"Renamed";
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);

    std::string text = ReadFileBytes(path);
    for (const char* asWritten : {"\"scale\": 1e5,\n", "\"serial\": 123456789012345678901234567890,\n",
                                  "\"layout\": {\"z\": [1.50, -0.0], \"a\": \"\\u00e9\\/\"},\n",
                                  "\"id\": 18446744073709551616,\n", "\"tags\": {\"b\": 1, \"a\": [true, null]},\n",
                                  "\"weight\": 2E+3\n", "\"recurrence\": \"weekly\",\n",
                                  "\"ical\": {\"seq\": 12345678901234567890123},\n", "\"scale\": 1E5\n"})
        EXPECT_NE(text.find(asWritten), std::string::npos) << asWritten << "\n" << text;
    EXPECT_NE(text.find("\"subject\": \"Renamed\""), std::string::npos);

    // Saved again unchanged, the file stays as it is; a member set anew is written anew.
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error)) << Wide8(error.message);
    ASSERT_TRUE(again.Save(error));
    EXPECT_EQ(ReadFileBytes(path), text);
    again.Extra().Set("scale", "7");
    ASSERT_TRUE(again.Save(error));
    EXPECT_NE(ReadFileBytes(path).find("\"scale\": 7,\n"), std::string::npos);
}

TEST_F(StoreTest, MembersNestedAsDeeplyAsTheReaderTakesAreSavedAndReadBack) {
    WriteFileBytes(path, kSample);
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    SetMemberValue(store.Items()[0].extra, "deep", Nested(61));
    SetMemberValue(store.Extra(), "deep", Nested(63));
    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    pim::AppointmentStore again(path);
    ASSERT_TRUE(again.Load(error)) << Wide8(error.message);
    EXPECT_EQ(MemberValue(again.Items()[0].extra, "deep"), Nested(61));
    EXPECT_EQ(MemberValue(again.Extra(), "deep"), Nested(63));
}

TEST_F(StoreTest, EachSavedChangeCountsARevisionOfItsAppointment) {
    WriteFileBytes(path, kSample);  // written before revisions were kept
    pim::AppointmentStore store(path);
    ASSERT_TRUE(store.Load(error));
    EXPECT_EQ(store.Find(3)->revision, 0);

    auto revisions = [&] {
        pim::AppointmentStore check(path);
        EXPECT_TRUE(check.Load(error)) << Wide8(error.message);
        std::vector<long long> found;
        for (const pim::Appointment& appointment : check.Items()) found.push_back(appointment.revision);
        return found;
    };
    ASSERT_TRUE(store.Update([](pim::AppointmentStore& s) {
        s.Find(3)->subject = L"Moved";
        return true;
    }, error));
    EXPECT_EQ(revisions(), (std::vector<long long>{1, 0}));
    LONG added = 0;
    ASSERT_TRUE(store.Update([&](pim::AppointmentStore& s) {
        s.Find(3)->subject = L"Moved";  // as it is: no change
        s.Find(5)->extra.Set("color", "\"red\"");
        added = s.Add(pim::Appointment());
        return true;
    }, error));
    EXPECT_EQ(added, 8);
    EXPECT_EQ(revisions(), (std::vector<long long>{1, 1, 1}));
    ASSERT_TRUE(store.Update([](pim::AppointmentStore& s) {
        s.Find(3)->start += 1;
        s.Find(3)->revision = 40;  // set by hand: the store counts on from what was read
        return true;
    }, error));
    EXPECT_EQ(revisions(), (std::vector<long long>{2, 1, 1}));
}

TEST_F(StoreTest, TemporariesThatKilledWritersLeftAreRemovedByTheNextChange) {
    WriteFileBytes(path, kSample);
    const std::vector<std::string> leftovers = {"calendar.json.~" + kLeftoverDigits + ".tmp",
                                                "calendar.json.~" + std::string(32, 'f') + ".tmp"};
    // Files of other names, however alike, are someone's own; a temporary still open is
    // being written by someone.
    const std::vector<std::string> kept = {"calendar.json.tmp", "calendar.json.~notes.tmp",
                                           "calendar.json.~" + kLeftoverDigits.substr(1) + ".tmp",
                                           "calendar.json.~" + kLeftoverDigits + ".tmp.bak",
                                           "other.json.~" + kLeftoverDigits + ".tmp", "calendar.json.4242-1.tmp"};
    for (const std::string& name : leftovers) WriteFileBytes(folder.File(win32::FromUtf8(name)), "half a store");
    for (const std::string& name : kept) WriteFileBytes(folder.File(win32::FromUtf8(name)), "someone's own");
    std::wstring open = folder.File(L"calendar.json.~" + std::wstring(32, L'0') + L".tmp");
    win32::FileHandle writing(
        CreateFileW(open.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_TRUE(writing.Valid());
    // A writer of another Wine server shares nothing with this one's: only its lock shows.
    std::wstring locked = folder.File(L"calendar.json.~" + std::wstring(32, L'1') + L".tmp");
    win32::FileHandle writingElsewhere(CreateFileW(locked.c_str(), GENERIC_WRITE,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
    ASSERT_TRUE(writingElsewhere.Valid() && win32::TryLockFile(writingElsewhere.Get()));

    pim::AppointmentStore store(path);
    EXPECT_TRUE(store.Update([](pim::AppointmentStore& s) { return s.Remove(5); }, error)) << Wide8(error.message);
    writing.Close();
    writingElsewhere.Close();
    std::vector<std::string> expected = {"calendar.json", win32::ToUtf8(open.substr(folder.Path().size() + 1)),
                                         win32::ToUtf8(locked.substr(folder.Path().size() + 1))};
    expected.insert(expected.end(), kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
    for (const std::string& name : kept) EXPECT_EQ(ReadFileBytes(folder.File(win32::FromUtf8(name))), "someone's own");
}

TEST_F(StoreTest, AFolderWhereTheLockFileBelongsIsReportedAtOnce) {
    WriteFileBytes(path, kSample);
    std::wstring lockPath = path + L".lock";
    ASSERT_TRUE(CreateDirectoryW(lockPath.c_str(), NULL));
    pim::AppointmentStore store(path);
    store.SetLockTimeout(20000);  // what a lock that is only taken would be waited for
    bool called = false;
    // The callback's assignment also serves as its result, true. It is not expected to run, since
    // the lock comes before the change.
    EXPECT_FALSE(store.Update([&](pim::AppointmentStore&) { return called = true; }, error));
    EXPECT_FALSE(called);
    EXPECT_EQ(error.message, L"The appointment store " + path + L" cannot be locked for a change: " + lockPath +
                                 L" is a folder where its lock file belongs. Remove or rename that folder.");
    EXPECT_EQ(ReadFileBytes(path), kSample);
    // Takes away the folder this test put in the lock file's place.
    RemoveDirectoryW(lockPath.c_str());
}

// Members set by a program, nested deeply, with many elements at the bottom: indented,
// each element stands on a line of its own behind more than a hundred spaces, so the
// indented file would pass the limit where the compact one takes a few megabytes.
TEST_F(StoreTest, AStoreWhoseIndentedFormWouldPassTheLimitIsWrittenCompactly) {
    const size_t kAppointments = 2100, kElements = 1100, kNesting = 58;
    json value(std::vector<int>(kElements, 7));
    for (size_t level = 0; level < kNesting; ++level) {
        json outer = json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    const std::string layers = value.dump();
    pim::AppointmentStore store(path);
    for (size_t i = 0; i < kAppointments; ++i) {
        pim::Appointment appointment;
        appointment.start = 45000.5;
        appointment.end = 45000.75;
        appointment.extra.Set("layers", layers);
        store.Add(std::move(appointment));
    }

    ASSERT_TRUE(store.Save(error)) << Wide8(error.message);
    const std::string written = ReadFileBytes(path);
    EXPECT_LT(written.size(), pim::kLargestStoreBytes / 20);
    EXPECT_EQ(written.find('\n'), written.size() - 1) << "one line";
    EXPECT_EQ(written.compare(0, 30, "{\"format\":\"tarvix-pim-store\",\""), 0);

    pim::AppointmentStore loaded(path);
    ASSERT_TRUE(loaded.Load(error)) << Wide8(error.message);
    ASSERT_EQ(loaded.Items().size(), kAppointments);
    json innermost = json::parse(loaded.Items().back().extra.Get("layers"));
    for (size_t level = 0; level < kNesting; ++level) innermost = json(innermost.at(0));
    EXPECT_EQ(innermost, json(std::vector<int>(kElements, 7)));
    // Read back, the members keep their compact text, so the indented form fits again.
    ASSERT_TRUE(loaded.Save(error)) << Wide8(error.message);
    EXPECT_TRUE(pim::AppointmentStore(path).Load(error)) << Wide8(error.message);
}

TEST_F(StoreTest, AStoreOverTheLimitIsRefusedWithTheLimit) {
    // Sparse: as large as it says, without the disk space.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // One byte over the limit. The cast comes before the addition, so the sum is made in signed 64
    // bits.
    size.QuadPart = static_cast<LONGLONG>(pim::kLargestStoreBytes) + 1;
    EXPECT_TRUE(SetFilePointerEx(file, size, NULL, FILE_BEGIN) && SetEndOfFile(file));
    // Closed before the load: the handle shares nothing, so Load could not open the file and would
    // report another error than the size.
    CloseHandle(file);
    pim::AppointmentStore store(path);
    EXPECT_FALSE(store.Load(error));
    EXPECT_EQ(error.message,
              L"The appointment store " + path + L" is larger than 256 MB, the most a store may hold.");
}

}  // namespace
