#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/DeviceTimeZone.h"
#include "ical/Event.h"

#include <algorithm>
#include <functional>
#include <limits>

using namespace ical;

namespace {

const double kHour = 1.0 / 24;

// The calendars of every file the tests imported, as a store keeps them: each once.
CalendarTable& Calendars() {
    static CalendarTable calendars;
    return calendars;
}

void NameCalendar(Event& event, const std::string& prefix) {
    event.calendar = prefix + event.calendar;
    nlohmann::json source = ParseSource(event.source);
    source["calendar"] = event.calendar;
    event.source = source.dump();
    for (Event& exception : event.exceptions) NameCalendar(exception, prefix);
}

std::vector<Event> Import(const std::string& text) {
    ImportResult result;
    Error error;
    EXPECT_TRUE(ImportCalendar(text, result, error)) << "line " << error.line << ": " << error.message;
    static int imports = 0;
    const std::string prefix = std::to_string(++imports) + "/";
    for (const auto& calendar : result.calendars) Calendars().emplace_back(prefix + calendar.first, calendar.second);
    for (Event& event : result.events) NameCalendar(event, prefix);
    return result.events;
}

std::string Export(const std::vector<Event>& events, std::vector<std::string>* notesOut = nullptr) {
    std::vector<std::string> notes;
    const std::string text = ExportCalendar(events, Calendars(), notes);
    if (notesOut) {
        *notesOut = notes;
    } else {
        EXPECT_TRUE(notes.empty()) << notes.front();
    }
    EXPECT_TRUE(FoldedAt75(text));
    return text;
}

// A store keeps its members as JSON text: the source and the DATEs go through it.
std::vector<Event> ThroughJson(std::vector<Event> events) {
    for (Event& event : events) {
        nlohmann::json record = {{"start", event.start}, {"end", event.end}, {"ical", ParseSource(event.source)}};
        record = nlohmann::json::parse(record.dump(2));
        event.start = record["start"].get<double>();
        event.end = record["end"].get<double>();
        event.source = record["ical"].dump();
    }
    return events;
}

// The lines of the index-th VEVENT that start with each prefix replaced, or removed when
// the replacement is empty; the rest of the file stays.
void ReplaceInEvent(std::vector<std::string>& lines, size_t index,
                    const std::vector<std::pair<std::string, std::string>>& replacements) {
    size_t begin = 0;
    for (size_t seen = 0; begin < lines.size(); ++begin) {
        if (lines[begin] == "BEGIN:VEVENT" && seen++ == index) break;
    }
    size_t end = begin;
    while (end < lines.size() && lines[end] != "END:VEVENT") ++end;
    ASSERT_LT(end, lines.size());
    std::vector<std::string> event(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                   lines.begin() + static_cast<std::ptrdiff_t>(end));
    for (const auto& replacement : replacements) ReplaceLine(event, replacement.first, replacement.second);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin), lines.begin() + static_cast<std::ptrdiff_t>(end));
    for (auto line = event.rbegin(); line != event.rend(); ++line) {
        if (!line->empty()) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(begin), *line);
    }
}

}  // namespace

TEST(IcalExport, WritesImportedFilesBackAsTheyWere) {
    for (const char* fixture : {"google.ics", "outlook.ics", "apple.ics"}) {
        const std::string original = ReadFixture(fixture);
        EXPECT_EQ(original, Export(ThroughJson(Import(original)))) << fixture;
    }
}

TEST(IcalExport, WritesOnlyTheCorrectedFieldsAnew) {
    struct Case {
        const char* what;
        const char* fixture;
        size_t index;  // the event changed
        std::function<void(Event&)> change;
        // Logical lines of the original replaced (or removed, when the replacement is
        // empty), by their start.
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {"UTC start moved, note added to the location", "google.ics", 0,
         [](Event& e) {
             e.start += kHour;
             e.end += kHour;
             e.location += L" -->Singapore - 17:00 (215)";
         },
         {{"DTSTART:", "DTSTART:20240312T100000Z"},
          {"DTEND:", "DTEND:20240312T110000Z"},
          {"LOCATION:", "LOCATION:Marina Bay Financial Centre\\, Tower 3\\, 12 Marina Boulevard\\, Singapore "
                        "018982 -->Singapore - 17:00 (215)"}}},
        {"start in a named zone moved", "google.ics", 2,
         [](Event& e) {
             e.start += 2 * kHour;
             e.end += 2 * kHour;
         },
         // The date the series leaves out moves with it.
         {{"DTSTART;", "DTSTART;TZID=Europe/Berlin:20240108T120000"},
          {"DTEND;", "DTEND;TZID=Europe/Berlin:20240108T123000"},
          {"EXDATE;", "EXDATE;TZID=Europe/Berlin:20240401T120000"}}},
        {"recurrence turned off", "google.ics", 2, [](Event& e) { e.recurring = false; },
         {{"RRULE:", ""}, {"EXDATE;", ""}}},
        {"all-day event given a time", "google.ics", 1,
         [](Event& e) {
             e.allDay = false;
             e.start = OleDate(2024, 4, 1, 9, 0);
             e.end = OleDate(2024, 4, 1, 10, 0);
         },
         {{"DTSTART;", "DTSTART:20240401T090000"}, {"DTEND;", "DTEND:20240401T100000"}}},
        {"quoted TZID and LANGUAGE kept", "outlook.ics", 0,
         [](Event& e) {
             e.subject = L"Projektbesprechung, verschoben";
             e.start += 0.5 * kHour;
         },
         {{"SUMMARY;", "SUMMARY;LANGUAGE=de-ch:Projektbesprechung\\, verschoben"},
          {"DTSTART;", "DTSTART;TZID=\"W. Europe Standard Time\":20240214T103000"}}},
        {"all-day event moved a day", "outlook.ics", 1,
         [](Event& e) {
             e.start += 1;
             e.end += 1;
         },
         {{"DTSTART;", "DTSTART;VALUE=DATE:20240502"}, {"DTEND;", "DTEND;VALUE=DATE:20240503"}}},
        {"all-day start moved within its day", "outlook.ics", 1, [](Event& e) { e.start += 10 * kHour; }, {}},
        {"duration kept when the event moves", "apple.ics", 1,
         [](Event& e) {
             e.start += kHour;
             e.end += kHour;
         },
         {{"DTSTART:", "DTSTART:20240704T193000"}}},
        {"duration rewritten when the end moves", "apple.ics", 1, [](Event& e) { e.end += kHour; },
         {{"DURATION:", "DURATION:PT3H"}}},
        {"location emptied, subject given", "apple.ics", 0,
         [](Event& e) {
             e.location.clear();
             e.subject = L"Kickoff";
         },
         {{"LOCATION:", ""}, {"SUMMARY:", "SUMMARY:Kickoff"}}},
    };
    for (const Case& c : cases) {
        const std::string original = ReadFixture(c.fixture);
        std::vector<Event> events = ThroughJson(Import(original));
        ASSERT_LT(c.index, events.size());
        c.change(events[c.index]);
        std::vector<std::string> expected = LogicalLines(original);
        ReplaceInEvent(expected, c.index, c.lines);
        EXPECT_EQ(expected, LogicalLines(Export(events))) << c.what;
    }
}

TEST(IcalExport, AddsPropertiesTheImportDidNotHave) {
    std::vector<Event> events = Import(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:a1\r\n"
        "DTSTART;TZID=Tokyo Standard Time:20240105T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(1u, events.size());
    events[0].end = events[0].start + kHour;
    events[0].subject = L"Standup";
    events[0].location = L"Room 3; east wing";
    EXPECT_EQ((std::vector<std::string>{"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Test//EN", "BEGIN:VEVENT",
                                        "UID:a1", "DTSTART;TZID=Tokyo Standard Time:20240105T090000",
                                        "DTEND;TZID=Tokyo Standard Time:20240105T100000", "SUMMARY:Standup",
                                        "LOCATION:Room 3\\; east wing", "END:VEVENT", "END:VCALENDAR"}),
              LogicalLines(Export(events)));
}

TEST(IcalExport, MeasuresTimesBefore1900OnTheClock) {
    // DATEs before day 0 count their days backwards and their hours forwards.
    std::vector<Event> events = Import(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:18991229T060000\r\nDURATION:PT12H\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(-1.25, events[0].start);
    EXPECT_EQ(FormatOle(OleDate(1899, 12, 29, 18, 0)), FormatOle(events[0].end));
    events[0].end = OleDate(1899, 12, 29, 19, 0);
    const std::vector<std::string> lines = LogicalLines(Export(events));
    EXPECT_EQ((std::vector<std::string>{"BEGIN:VCALENDAR", "PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0",
                                        "BEGIN:VEVENT", "DTSTART:18991229T060000",
                                        "DURATION:PT13H", "END:VEVENT", "END:VCALENDAR"}),
              lines);
}

TEST(IcalExport, WritesEventsOfTheStoreThatCameFromNoFile) {
    Event meeting;
    meeting.subject = L"Call with M\u00FCnchen, \u6771\u4EAC";
    meeting.location = L"Line one\r\nline two";
    meeting.start = OleDate(2024, 9, 2, 8, 15);
    meeting.end = OleDate(2024, 9, 2, 9, 0);
    meeting.uid = "pimhost-7@tarvix";
    Event holiday;
    holiday.subject = L"Holiday";
    holiday.allDay = true;
    holiday.start = OleDate(2024, 12, 24);
    holiday.end = OleDate(2024, 12, 24);  // no length: still its whole day
    holiday.uid = "pimhost-8@tarvix";
    const std::string text = Export({meeting, holiday});

    std::vector<std::string> lines = LogicalLines(text);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ("BEGIN:VCALENDAR", lines[0]);
    EXPECT_EQ("PRODID:-//Korvane//Tarvix pimhost//EN", lines[1]);
    EXPECT_EQ("VERSION:2.0", lines[2]);
    const std::string body = text.substr(text.find("BEGIN:VEVENT"));
    // A time of day in the device's zone, with its VTIMEZONE; in UTC on a device whose
    // zone has no name.
    const std::string zone = DeviceZoneName();
    if (zone.empty()) {
        EXPECT_EQ(std::string::npos, text.find("BEGIN:VTIMEZONE"));
    } else {
        EXPECT_NE(std::string::npos, text.find("BEGIN:VTIMEZONE\r\nTZID:" + zone + "\r\n"));
        const std::vector<Parameter> tzid = {Parameter{"TZID", {zone}, std::string()}};
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                         FormatContentLine("DTSTART", tzid, "20240902T081500")));
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                         FormatContentLine("DTEND", tzid, "20240902T090000")));
    }
    EXPECT_NE(std::string::npos, body.find("SUMMARY:Call with M\xC3\xBCnchen\\, \xE6\x9D\xB1\xE4\xBA\xAC\r\n"));
    EXPECT_NE(std::string::npos, body.find("LOCATION:Line one\\nline two\r\n"));
    EXPECT_NE(std::string::npos, body.find("DTSTART;VALUE=DATE:20241224\r\nDTEND;VALUE=DATE:20241225\r\n"));
    EXPECT_NE(std::string::npos, body.find("UID:pimhost-7@tarvix\r\nDTSTAMP:"));

    // Read back, they are what they were.
    const std::vector<Event> back = Import(text);
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(meeting.subject, back[0].subject);
    EXPECT_EQ(meeting.location, back[0].location);
    EXPECT_EQ(FormatOle(meeting.start), FormatOle(back[0].start));
    EXPECT_EQ(FormatOle(meeting.end), FormatOle(back[0].end));
    EXPECT_TRUE(back[1].allDay);
    EXPECT_EQ(FormatOle(OleDate(2024, 12, 25)), FormatOle(back[1].end));
}

TEST(IcalExport, WritesARuleGivenInTheHostAsTheRrule) {
    // Made in the host: the rule alone, read back as a recurring event.
    Event weekly;
    weekly.subject = L"Team";
    weekly.start = OleDate(2024, 9, 2, 8, 15);
    weekly.end = OleDate(2024, 9, 2, 9, 0);
    weekly.recurring = true;
    weekly.recurrence = "weekly";
    weekly.uid = "pimhost-9@tarvix";
    const std::string made = Export({weekly});
    EXPECT_NE(std::string::npos, made.find("SUMMARY:Team\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT"));
    std::vector<Event> back = Import(made);
    ASSERT_EQ(1u, back.size());
    EXPECT_TRUE(back[0].recurring);

    // Imported with a rule of its own that the host then changed: the host's replaces it,
    // with the dates the old rule left out or added.
    std::vector<Event> imported = Import(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:a@b\r\n"
        "DTSTART:20240902T081500\r\nDTEND:20240902T090000\r\nSUMMARY:Review\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
        "EXDATE:20240903T081500\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(1u, imported.size());
    EXPECT_EQ(std::string::npos, Export(imported).find("FREQ=YEARLY"));
    imported[0].recurrence = "yearly";
    const std::string changed = Export(imported);
    EXPECT_NE(std::string::npos, changed.find("RRULE:FREQ=YEARLY\r\n"));
    EXPECT_EQ(std::string::npos, changed.find("FREQ=DAILY"));
    EXPECT_EQ(std::string::npos, changed.find("EXDATE"));
}

TEST(IcalExport, FoldsLongTextsOfManyLanguages) {
    std::vector<Event> events = Import(ReadFixture("apple.ics"));
    std::wstring location;
    for (int i = 0; i < 12; ++i) location += L"\u6E0B\u8C37\u30B9\u30AF\u30E9\u30F3\u30D6\u30EB, Zo\u00EB; ";
    events[0].location = location;
    const std::string text = Export(events);  // checks the folding
    EXPECT_EQ(location, Import(text)[0].location);
}

TEST(IcalExport, KeepsTheCalendarsOfAFileApart) {
    std::vector<Event> google = Import(ReadFixture("google.ics"));
    std::vector<Event> apple = Import(ReadFixture("apple.ics"));
    std::vector<std::string> notes;
    // Each calendar with its own header and zones, its events in the order they came.
    const std::string text = Export({google[0], apple[0], google[2]}, &notes);
    EXPECT_TRUE(notes.empty());
    std::vector<std::string> calendars;
    const std::vector<std::string> lines = LogicalLines(text);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "BEGIN:VCALENDAR") calendars.push_back(lines[i + 1] + " " + lines[i + 2]);
        if (lines[i] == "BEGIN:VTIMEZONE") calendars.push_back(lines[i + 1]);
        if (lines[i].compare(0, 8, "SUMMARY:") == 0) calendars.push_back(lines[i]);
    }
    EXPECT_EQ((std::vector<std::string>{
                  "PRODID:-//Google Inc//Google Calendar 70.9054//EN VERSION:2.0", "TZID:Europe/Berlin",
                  "SUMMARY:Quarterly planning", "SUMMARY:Weekly sync",
                  "VERSION:2.0 PRODID:-//Apple Inc.//macOS 14.2.1//EN", "TZID:Asia/Tokyo",
                  "SUMMARY:Kickoff \xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xAA\xE3\x83\x95\xE3\x82\xA3\xE3\x82\xB9"}),
              calendars);
    EXPECT_EQ(3u, Import(text).size());

    // Events of no calendar join the first that is no iTIP message (Apple's here: Google's
    // says METHOD:PUBLISH); without one, they have one of their own.
    Event added;
    added.subject = L"Added";
    added.start = OleDate(2024, 5, 6, 7, 8);
    added.end = OleDate(2024, 5, 6, 8, 8);
    added.uid = "pimhost-9@tarvix";
    const std::vector<std::string> joined = LogicalLines(Export({google[0], apple[0], added}, &notes));
    EXPECT_EQ("SUMMARY:Added", joined[joined.size() - 3]);
    EXPECT_EQ(2, std::count(joined.begin(), joined.end(), "BEGIN:VCALENDAR"));
    const std::vector<std::string> own = LogicalLines(Export({google[0], added}, &notes));
    EXPECT_EQ(2, std::count(own.begin(), own.end(), "BEGIN:VCALENDAR"));
    EXPECT_NE(own.end(), std::find(own.begin(), own.end(), "PRODID:-//Korvane//Tarvix pimhost//EN"));
}

TEST(IcalExport, WritesEventsWithADamagedSourceFromTheirFields) {
    const std::vector<nlohmann::json> damaged = {
        5,
        "BEGIN:VEVENT",
        nlohmann::json::object(),
        {{"event", "SUMMARY:x"}},
        {{"event", {1, 2}}},
        {{"event", {"END:VALARM"}}},
        {{"event", {"BEGIN:VALARM", "ACTION:DISPLAY"}}},
        {{"event", {"SUMMARY:x\r\nEND:VEVENT\r\nBEGIN:VEVENT"}}},
        {{"event", {"no colon here"}}},
    };
    std::vector<std::string> texts = {
        "{\"event\": [\"SUMMARY:x\"",                                      // no JSON at all
        "{\"event\": [\"SUMMARY:\xC3\"]}",                                 // no UTF-8
        "{\"event\": [\"SUMMARY:\\ud800\"]}",                             // half a character
        "{\"event\": [\"SUMMARY:x\"], \"imported\": {\"start\": 1e400}}",  // no number
        "{\"event\": [\"SUMMARY:x\"], \"event\": 5}",                      // the last of two counts
    };
    for (const nlohmann::json& source : damaged) texts.push_back(source.dump());
    for (const std::string& source : texts) {
        Event event;
        event.subject = L"Kept";
        event.start = OleDate(2024, 5, 6, 7, 8);
        event.end = OleDate(2024, 5, 6, 8, 8);
        event.uid = "pimhost-3@tarvix";
        event.source = source;
        std::vector<std::string> notes;
        const std::string text = Export({event}, &notes);
        EXPECT_EQ(
            (std::vector<std::string>{"\"Kept\" is written from its fields alone: its iCalendar source is damaged"}),
            notes)
            << source;
        const std::vector<Event> back = Import(text);
        ASSERT_EQ(1u, back.size()) << source;
        EXPECT_EQ(L"Kept", back[0].subject);
        EXPECT_EQ(FormatOle(event.start), FormatOle(back[0].start));
    }
    // A source of null is none, as an empty one is.
    Event unsourced;
    unsourced.start = unsourced.end = OleDate(2024, 5, 6, 7, 8);
    unsourced.source = "null";
    std::vector<std::string> none;
    Export({unsourced}, &none);
    EXPECT_TRUE(none.empty());
    // Damaged pieces beside a good event list are left out; the event is written as it was.
    std::vector<Event> events = Import(ReadFixture("apple.ics"));
    nlohmann::json source = ParseSource(events[1].source);
    source["calendar"] = {"VERSION:2.0", "BEGIN:VTODO", 7, "PRODID:x\nX:y"};
    source["timezones"] = {{"BEGIN:VTIMEZONE", "TZID:x"}, "junk"};
    source["imported"]["start"] = "not a number";
    events[1].source = source.dump();
    std::vector<std::string> notes;
    const std::vector<std::string> lines = LogicalLines(Export({events[1]}, &notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ((std::vector<std::string>{
                  "BEGIN:VCALENDAR", "PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0", "BEGIN:VEVENT",
                  "UID:0C2B7E94-1D5F-4A36-9B28-7F1E3D6C5A40", "DTSTART:20240704T183000", "DURATION:PT2H",
                  "SUMMARY:Dinner at Caf\xC3\xA9 \xC3\x98rsted", "LOCATION:Caf\xC3\xA9 \xC3\x98rsted\\; back room",
                  "DTSTAMP:20240610T073100Z", "SEQUENCE:0", "END:VEVENT", "END:VCALENDAR"}),
              lines);
}

TEST(IcalExport, NamesWhatItCannotWriteAsItWas) {
    Event weekly;
    weekly.subject = L"Weekly";
    weekly.recurring = true;
    weekly.start = OleDate(2024, 1, 1, 9, 0);
    weekly.end = OleDate(2024, 1, 1, 10, 0);
    Event broken;
    broken.subject = L"Broken";
    broken.start = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::string> notes;
    const std::string text = Export({weekly, broken}, &notes);
    EXPECT_EQ(
        (std::vector<std::string>{"\"Weekly\" is recurring, but its rule is not known: it is written as a single event",
                                  "\"Broken\" is left out: its start or end is not a valid date"}),
        notes);
    EXPECT_EQ(1u, Import(text).size());

    // A zone that this system no longer knows: the corrected time is written device-local.
    std::vector<Event> events = Import(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Moved\r\n"
        "DTSTART;TZID=Tokyo Standard Time:20240105T090000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    nlohmann::json source = ParseSource(events[0].source);
    source["event"][1] = "DTSTART;TZID=Old Zone:20240105T090000";
    events[0].source = source.dump();
    events[0].start = OleDate(2024, 1, 5, 9, 30);
    events[0].end = events[0].start;
    const std::vector<std::string> lines = LogicalLines(Export(events, &notes));
    EXPECT_EQ((std::vector<std::string>{"DTSTART of \"Moved\" is written as device-local time: the time zone "
                                        "\"Old Zone\" is not known here",
                                        "DTEND of \"Moved\" is written as device-local time: the time zone "
                                        "\"Old Zone\" is not known here"}),
              notes);
    // A calendar without PRODID gets this program's.
    EXPECT_EQ((std::vector<std::string>{"BEGIN:VCALENDAR", "PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0",
                                        "BEGIN:VEVENT", "SUMMARY:Moved",
                                        "DTSTART:20240105T093000", "DTEND:20240105T093000", "END:VEVENT",
                                        "END:VCALENDAR"}),
              lines);
}

namespace {

std::string OneEvent(const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

}  // namespace

// Each form an event goes out in: as it came while unchanged; as its newer version once
// the store changed it; with its changed fields alone when the store does not know when;
// and, made on the device, in the device's zone.
TEST(IcalExport, WritesEachEventInTheFormItsStateCallsFor) {
    const std::string stamp = "20270102T101500Z";
    const std::string meeting = OneEvent(
        "UID:m@test\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\n"
        "SEQUENCE:3\r\nLAST-MODIFIED:20240101T000000Z\r\nSUMMARY:Meeting\r\n");
    const std::string bare = OneEvent("UID:b@test\r\nDTSTART:20240610T090000Z\r\nSUMMARY:Bare\r\n");
    struct Case {
        const char* what;
        std::string text;     // imported from
        std::string changed;  // when the store changed it
        std::wstring subject;   // what it has now
        std::vector<std::string> expected;  // the event's lines as written
    };
    const Case cases[] = {
        {"unchanged: as it came, though the store knows a change", meeting, stamp, L"Meeting",
         {"UID:m@test", "DTSTAMP:20240101T000000Z", "DTSTART:20240610T090000Z", "DTEND:20240610T100000Z", "SEQUENCE:3",
          "LAST-MODIFIED:20240101T000000Z", "SUMMARY:Meeting"}},
        {"changed: the next SEQUENCE, stamped in place", meeting, stamp, L"Renamed",
         {"UID:m@test", "DTSTAMP:" + stamp, "DTSTART:20240610T090000Z", "DTEND:20240610T100000Z", "SEQUENCE:4",
          "LAST-MODIFIED:" + stamp, "SUMMARY:Renamed"}},
        {"changed, with no SEQUENCE or stamps of its own: they are added", bare, stamp, L"Renamed",
         {"UID:b@test", "DTSTART:20240610T090000Z", "SUMMARY:Renamed", "DTSTAMP:" + stamp, "LAST-MODIFIED:" + stamp,
          "SEQUENCE:1"}},
        {"changed when the store does not know: the field alone", meeting, "", L"Renamed",
         {"UID:m@test", "DTSTAMP:20240101T000000Z", "DTSTART:20240610T090000Z", "DTEND:20240610T100000Z", "SEQUENCE:3",
          "LAST-MODIFIED:20240101T000000Z", "SUMMARY:Renamed"}},
    };
    for (const Case& c : cases) {
        std::vector<Event> events = Import(c.text);
        ASSERT_EQ(1u, events.size()) << c.what;
        events[0].changed = c.changed;
        events[0].subject = c.subject;
        const std::vector<std::string> lines = LogicalLines(Export(events));
        const auto begin = std::find(lines.begin(), lines.end(), "BEGIN:VEVENT");
        const auto end = std::find(lines.begin(), lines.end(), "END:VEVENT");
        ASSERT_TRUE(begin != lines.end() && end != lines.end()) << c.what;
        EXPECT_EQ(c.expected, std::vector<std::string>(begin + 1, end)) << c.what;
    }
}

// Appointments made on the device go out in its zone, with a VTIMEZONE for the years they
// span, summer and winter; read back by that VTIMEZONE they are where they were. Their
// UID and DTSTAMP stay the same at every export.
TEST(IcalExport, WritesTheDevicesAppointmentsInItsZone) {
    std::vector<Event> events;
    for (const DATE start : {OleDate(2024, 1, 15, 9, 30), OleDate(2024, 7, 15, 9, 30), OleDate(2031, 7, 15, 23, 45)}) {
        Event event;
        event.subject = L"Call";
        event.start = start;
        event.end = start + kHour;
        event.uid = "pimhost-" + std::to_string(events.size() + 1) + "@tarvix";
        event.changed = "20270102T101500Z";
        events.push_back(event);
    }
    const std::string text = Export(events);
    EXPECT_EQ(text, Export(events));
    const std::string zone = DeviceZoneName();
    const size_t zones = text.find("BEGIN:VTIMEZONE");
    EXPECT_EQ(zone.empty(), zones == std::string::npos) << zone;
    if (!zone.empty()) {
        EXPECT_EQ(zones, text.rfind("BEGIN:VTIMEZONE")) << "one VTIMEZONE";
        // Readers differ on a time before every onset of its zone: there is none.
        const size_t onset = text.find("DTSTART:", zones);
        ASSERT_NE(std::string::npos, onset);
        EXPECT_LT(text.substr(onset + 8, 15), "20240115T093000");
        EXPECT_NE(std::string::npos, text.find("DTSTAMP:20270102T101500Z"));
    }
    const std::vector<Event> back = Import(text);
    ASSERT_EQ(events.size(), back.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(FormatOle(events[i].start), FormatOle(back[i].start)) << i;
        EXPECT_EQ(FormatOle(events[i].end), FormatOle(back[i].end)) << i;
        EXPECT_EQ(events[i].uid, back[i].uid);
    }
}
