#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/Component.h"
#include "ical/Event.h"
#include "win32/Utf8.h"

#include <functional>

using namespace ical;

namespace {

std::vector<Event> Import(const std::string& text) {
    ImportResult result;
    Error error;
    EXPECT_TRUE(ImportCalendar(text, result, error)) << "line " << error.line << ": " << error.message;
    return result.events;
}

DATE DeviceFromUtc(int year, int month, int day, int hour, int minute) {
    const DateTime local = PlatformUtcToDevice(year, month, day, hour, minute);
    return OleDate(local.year, local.month, local.day, local.hour, local.minute, local.second);
}

bool Tokyo() { return TestZone() == "Asia/Tokyo"; }

struct Expected {
    std::wstring subject;
    std::wstring location;
    DATE start;
    DATE end;
    bool allDay;
    bool recurring;
    std::string uid;
};

void ExpectEvent(const Expected& expected, const Event& event) {
    EXPECT_EQ(expected.subject, event.subject);
    EXPECT_EQ(expected.location, event.location) << win32::ToUtf8(expected.subject);
    EXPECT_EQ(FormatOle(expected.start), FormatOle(event.start)) << win32::ToUtf8(expected.subject);
    EXPECT_EQ(FormatOle(expected.end), FormatOle(event.end)) << win32::ToUtf8(expected.subject);
    EXPECT_EQ(expected.allDay, event.allDay) << win32::ToUtf8(expected.subject);
    EXPECT_EQ(expected.recurring, event.recurring) << win32::ToUtf8(expected.subject);
    EXPECT_EQ(expected.uid, event.uid);
}

std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// BEGIN:VEVENT is line 4 of Calendar(VEvent(...)); its first property line 5.
std::string VEvent(const std::string& lines) { return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n"; }

}  // namespace

TEST(IcalImport, ReadsAGoogleCalendarExport) {
    const std::vector<Event> events = Import(ReadFixture("google.ics"));
    ASSERT_EQ(3u, events.size());
    // UTC times become device-local; an escaped comma is a comma.
    ExpectEvent({L"Quarterly planning", L"Marina Bay Financial Centre, Tower 3, 12 Marina Boulevard, Singapore 018982",
                 DeviceFromUtc(2024, 3, 12, 9, 0), DeviceFromUtc(2024, 3, 12, 10, 0), false, false,
                 "4kq1m0h8ks2g3vb5c9b6u3e2jd@google.com"},
                events[0]);
    ExpectEvent({L"Easter Monday", L"", OleDate(2024, 4, 1), OleDate(2024, 4, 2), true, false,
                 "20240401_60o30c9o6so30e1g60o30dr56g@google.com"},
                events[1]);
    // 10:00 in Berlin in January is 09:00 UTC.
    ExpectEvent({L"Weekly sync", L"Room 4.12", DeviceFromUtc(2024, 1, 8, 9, 0), DeviceFromUtc(2024, 1, 8, 9, 30),
                 false, true, "7h2b0e6t1pm9n4s3k8c5d2f1ab@google.com"},
                events[2]);
    if (Tokyo()) {
        EXPECT_EQ(FormatOle(OleDate(2024, 3, 12, 18, 0)), FormatOle(events[0].start));
        EXPECT_EQ(FormatOle(OleDate(2024, 1, 8, 18, 0)), FormatOle(events[2].start));
    }
}

TEST(IcalImport, ReadsAnOutlookExport) {
    const std::vector<Event> events = Import(ReadFixture("outlook.ics"));
    ASSERT_EQ(2u, events.size());
    ExpectEvent({L"Projektbesprechung Gr\u00F6\u00DFe & Ma\u00DFe", L"Besprechungsraum Z\u00FCrich, 3. Stock",
                 DeviceFromUtc(2024, 2, 14, 9, 0), DeviceFromUtc(2024, 2, 14, 10, 30), false, false,
                 "040000008200E00074C5B7101A82E0080000000010D6E5A3C55DDA01000000000000000010000000A1B2C3D4E5F60718293A4"
                 "B5C6D7E8F90"},
                events[0]);
    EXPECT_TRUE(events[1].allDay);
    EXPECT_EQ(FormatOle(OleDate(2024, 5, 1)), FormatOle(events[1].start));
    EXPECT_EQ(FormatOle(OleDate(2024, 5, 2)), FormatOle(events[1].end));
    if (Tokyo()) {
        EXPECT_EQ(FormatOle(OleDate(2024, 2, 14, 18, 0)), FormatOle(events[0].start));
    }
}

TEST(IcalImport, ReadsAnAppleCalendarExport) {
    const std::vector<Event> events = Import(ReadFixture("apple.ics"));
    ASSERT_EQ(3u, events.size());
    ExpectEvent({L"Kickoff \u6771\u4EAC\u30AA\u30D5\u30A3\u30B9", L"Shibuya Scramble Square, 2-24-12 Shibuya, Tokyo",
                 DeviceFromUtc(2024, 6, 20, 5, 0), DeviceFromUtc(2024, 6, 20, 7, 0), false, false,
                 "9A3F0C1E-6B2D-4F7A-8E51-2C4D6B8A0F13"},
                events[0]);
    // Floating: as it stands on the device; DURATION gives the end.
    ExpectEvent({L"Dinner at Caf\u00E9 \u00D8rsted", L"Caf\u00E9 \u00D8rsted; back room", OleDate(2024, 7, 4, 18, 30),
                 OleDate(2024, 7, 4, 20, 30), false, false, "0C2B7E94-1D5F-4A36-9B28-7F1E3D6C5A40"},
                events[1]);
    ExpectEvent({L"Birthday: Zo\u00EB", L"", OleDate(1985, 9, 17), OleDate(1985, 9, 18), true, true,
                 "5E8D1A2B-3C4F-4B6A-8D9E-0F1A2B3C4D5E"},
                events[2]);
    if (Tokyo()) {
        EXPECT_EQ(FormatOle(OleDate(2024, 6, 20, 14, 0)), FormatOle(events[0].start));
    }
}

TEST(IcalImport, TakesEveryCalendarOfAFileAndNamesWhatItSkips) {
    const std::string text =
        Calendar(VEvent("DTSTART:20240101T100000\r\nSUMMARY:first\r\n") +
                 "BEGIN:VTODO\r\nSUMMARY:a task\r\nEND:VTODO\r\nBEGIN:VTODO\r\nSUMMARY:another\r\nEND:VTODO\r\n") +
        Calendar("BEGIN:VJOURNAL\r\nSUMMARY:notes\r\nEND:VJOURNAL\r\n" + VEvent("DTSTART;VALUE=DATE:20240102\r\n"));
    ImportResult result;
    Error error;
    ASSERT_TRUE(ImportCalendar(text, result, error)) << error.message;
    ASSERT_EQ(2u, result.events.size());
    EXPECT_EQ(L"first", result.events[0].subject);
    EXPECT_TRUE(result.events[1].allDay);
    // Without an end, an all-day event covers its day and a timed one is a moment.
    EXPECT_EQ(FormatOle(OleDate(2024, 1, 3)), FormatOle(result.events[1].end));
    EXPECT_EQ(result.events[0].start, result.events[0].end);
    std::vector<std::string> skipped;
    for (const Skipped& s : result.skipped) {
        skipped.push_back(std::to_string(s.line) + " " + s.component + " " + s.reason + (s.fault ? " (fault)" : ""));
    }
    EXPECT_EQ((std::vector<std::string>{"8 VTODO only events are imported", "11 VTODO only events are imported",
                                        "18 VJOURNAL only events are imported"}),
              skipped);
    EXPECT_TRUE(result.notes.empty());
    // Each calendar with its header, the events knowing theirs.
    ASSERT_EQ(2u, result.calendars.size());
    EXPECT_EQ("1", result.events[0].calendar);
    EXPECT_EQ("2", result.events[1].calendar);
    EXPECT_EQ((std::vector<std::string>{"VERSION:2.0", "PRODID:-//Test//EN"}), result.calendars[1].second.header);
}

// Strict: the first fault refuses the whole file, with its line. Otherwise only a file
// that is no iCalendar at all is refused; a component that cannot be read is left out
// with its line and reason, and so is a line that is no content line (the rest of its
// component still counts); other faults are told as notes.
TEST(IcalImport, AFaultRefusesTheFileWhenStrictAndOtherwiseOnlyWhatItSpoils) {
    enum Lenient { kRefused, kSkipped, kNote };
    struct Case {
        Lenient lenient;
        const char* what;
        std::string text;
        int line;
        const char* message;      // a part of the message
        const char* lenientMessage = nullptr;  // when it says something else without strict
    };
    const std::string start = "DTSTART:20240101T100000\r\n";
    const Case cases[] = {
        {kRefused, "plain text", "hello world\r\n", 1, "not an iCalendar file"},
        {kRefused, "empty file", "", 1, "not an iCalendar file"},
        {kRefused, "a JSON file", "{\"version\": 1}\r\n", 1, "not an iCalendar file"},
        {kNote, "a vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", 1, "not an iCalendar file",
         "components without BEGIN:VCALENDAR"},
        {kRefused, "continuation first", " BEGIN:VCALENDAR\r\n", 1, "continuation line"},
        {kSkipped, "event never ended", Calendar("BEGIN:VEVENT\r\n" + start), 4, "BEGIN:VEVENT is never ended"},
        {kNote, "calendar never ended", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + VEvent(start), 1,
         "BEGIN:VCALENDAR is never ended"},
        {kSkipped, "END of another component", Calendar("BEGIN:VEVENT\r\n" + start + "END:VTODO\r\n"), 6,
         "END:VTODO does not match BEGIN:VEVENT of line 4"},
        {kNote, "text after the calendar", Calendar(VEvent(start)) + "SUMMARY:stray\r\n", 8,
         "after the end of the calendar"},
        {kNote, "BEGIN without a name", Calendar("BEGIN:\r\nEND:\r\n"), 4, "BEGIN without a component name"},
        {kNote, "calendar in a calendar", Calendar("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"), 4,
         "inside another component"},
        {kNote, "property without colon", Calendar(VEvent(start + "SUMMARY Meeting\r\n")), 6,
         "\"SUMMARY Meeting\" is not a property: it has no colon"},
        {kNote, "bad property name", Calendar(VEvent(start + "SUM MARY:x\r\n")), 6,
         "does not start with a property name"},
        {kNote, "unterminated quote", Calendar(VEvent("DTSTART;TZID=\"Tokyo Standard Time:20240101T100000\r\n")), 5,
         "bad value of parameter TZID"},
        {kSkipped, "impossible date", Calendar(VEvent("DTSTART:20240231T100000\r\n")), 5,
         "\"20240231T100000\" is not a valid date"},
        {kSkipped, "date with dashes", Calendar(VEvent("DTSTART:2024-03-12\r\n")), 5, "\"2024-03-12\" is not a date"},
        {kSkipped, "fault after a folded line",
         Calendar(VEvent("DESCRIPTION:a long text that a calendar program\r\n  folded onto two lines\r\n"
                         "DTSTART:20241301T100000\r\n")),
         7, "not a valid date"},
        {kSkipped, "unknown TZID", Calendar(VEvent("DTSTART;TZID=Mars/Olympus_Mons:20240101T100000\r\n")), 5,
         "unknown time zone \"Mars/Olympus_Mons\" in DTSTART"},
        {kSkipped, "unknown TZID of DTEND",
         Calendar(VEvent(start + "DTEND;TZID=Atlantis Standard Time:20240101T110000\r\n")), 6,
         "unknown time zone \"Atlantis Standard Time\" in DTEND"},
        {kSkipped, "display name as TZID",
         Calendar(VEvent("DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin\":20240101T100000\r\n")), 5,
         "unknown time zone \"(UTC+01:00) Amsterdam, Berlin\""},
        {kSkipped, "UTC time with TZID", Calendar(VEvent("DTSTART;TZID=Tokyo Standard Time:20240101T100000Z\r\n")), 5,
         "cannot have a TZID"},
        {kSkipped, "VALUE against the value", Calendar(VEvent("DTSTART;VALUE=DATE:20240101T100000\r\n")), 5,
         "VALUE=DATE does not fit"},
        {kSkipped, "no DTSTART", Calendar(VEvent("SUMMARY:when?\r\n")), 4, "the VEVENT of line 4 has no DTSTART"},
        {kSkipped, "end before start", Calendar(VEvent(start + "DTEND:20240101T090000\r\n")), 6,
         "DTEND is before DTSTART"},
        {kSkipped, "DATE end of a timed event", Calendar(VEvent(start + "DTEND;VALUE=DATE:20240102\r\n")), 6,
         "DTEND must be a DATE-TIME"},
        {kSkipped, "timed end of an all-day event",
         Calendar(VEvent("DTSTART;VALUE=DATE:20240101\r\nDTEND:20240102T000000\r\n")), 6,
         "DTEND must be a DATE like DTSTART"},
        {kSkipped, "DTEND and DURATION", Calendar(VEvent(start + "DTEND:20240101T110000\r\nDURATION:PT1H\r\n")), 7,
         "both DTEND and DURATION"},
        {kSkipped, "bad duration", Calendar(VEvent(start + "DURATION:PT1X\r\n")), 6, "\"PT1X\" is not a duration"},
        {kSkipped, "negative duration", Calendar(VEvent(start + "DURATION:-PT1H\r\n")), 6, "negative duration"},
        {kSkipped, "hours for an all-day event", Calendar(VEvent("DTSTART;VALUE=DATE:20240101\r\nDURATION:PT1H\r\n")),
         6, "whole days"},
        {kSkipped, "two summaries", Calendar(VEvent(start + "SUMMARY:a\r\nSUMMARY:b\r\n")), 7, "SUMMARY appears twice"},
        {kSkipped, "RRULE without FREQ", Calendar(VEvent(start + "RRULE:COUNT=3\r\n")), 6, "RRULE without FREQ"},
        {kNote, "not UTF-8", Calendar(VEvent(start + "SUMMARY:caf\xE9\r\n")), 6, "not valid UTF-8"},
        {kNote, "control character",
         Calendar(VEvent(start + "SUMMARY:a\x01"
                                 "b\r\n")),
         6, "control character"},
        {kSkipped, "second event bad", Calendar(VEvent(start) + VEvent("DTSTART:20240101T250000\r\n")), 8,
         "not a valid date"},
    };
    for (const Case& c : cases) {
        ImportResult result;
        Error error;
        EXPECT_FALSE(ImportCalendar(c.text, result, error)) << c.what;
        EXPECT_EQ(c.line, error.line) << c.what << ": " << error.message;
        EXPECT_NE(std::string::npos, error.message.find(c.message)) << c.what << ": " << error.message;
        EXPECT_TRUE(result.events.empty()) << c.what;

        ImportOptions lenient;
        const bool read = ImportCalendar(c.text, lenient, result, error);
        EXPECT_EQ(c.lenient != kRefused, read) << c.what;
        const std::string says = c.lenientMessage ? c.lenientMessage : c.message;
        if (c.lenient == kSkipped) {
            bool named = false;
            for (const Skipped& s : result.skipped)
                named = named || (s.fault && s.line == c.line && s.reason.find(says) != std::string::npos);
            EXPECT_TRUE(named) << c.what;
        } else if (c.lenient == kNote) {
            bool noted = false;
            for (const std::string& note : result.notes) {
                noted = noted || (note.find("line " + std::to_string(c.line) + ": ") == 0 &&
                                  note.find(says) != std::string::npos);
            }
            EXPECT_TRUE(noted) << c.what << ": " << (result.notes.empty() ? std::string("no notes") : result.notes[0]);
        }
    }
}

namespace {

ImportResult Lenient(const std::string& text) {
    ImportResult result;
    Error error;
    EXPECT_TRUE(ImportCalendar(text, ImportOptions(), result, error)) << "line " << error.line << ": " << error.message;
    return result;
}

long long Minutes(const Event& event) {
    const nlohmann::json imported = ParseSource(event.source)["imported"];
    return (imported["endInstant"].get<long long>() - imported["startInstant"].get<long long>()) / 60;
}

long long Instant(const Event& event, const char* which) {
    return ParseSource(event.source)["imported"][which].get<long long>();
}

}  // namespace

// What other readers of the standard accept comes in, in either mode.
TEST(IcalImport, ReadsWhatTheStandardsOwnReadersAccept) {
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const std::vector<Event>&)> check;
    };
    const Case cases[] = {
        {"\\; and \\, inside a parameter value",
         Calendar(VEvent("DTSTART:20240610T090000Z\r\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hauptstr. 1\\; "
                         "4041 Linz\\, AT:geo:48.3,14.2\r\n")),
         [](const std::vector<Event>& events) {
             ASSERT_EQ(1u, events.size());
             EXPECT_EQ("X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Hauptstr. 1\\; 4041 Linz\\, AT:geo:48.3,14.2",
                       ParseSource(events[0].source)["event"][1]);
         }},
        {"whole days given in seconds",
         Calendar(VEvent("DTSTART;VALUE=DATE:20041225\r\nDURATION:PT86400S\r\n") +
                  VEvent("DTSTART;VALUE=DATE:20041225\r\nDURATION:P1DT86400S\r\n")),
         [](const std::vector<Event>& events) {
             ASSERT_EQ(2u, events.size());
             EXPECT_EQ(FormatOle(OleDate(2004, 12, 26)), FormatOle(events[0].end));
             EXPECT_EQ(FormatOle(OleDate(2004, 12, 27)), FormatOle(events[1].end));
         }},
        {"_ in a property name", Calendar(VEvent("DTSTART:20240610T090000Z\r\nX-MS_OLK-SENDER:a\r\n")),
         [](const std::vector<Event>& events) {
             ASSERT_EQ(1u, events.size());
             EXPECT_EQ("X-MS_OLK-SENDER:a", ParseSource(events[0].source)["event"][1]);
         }},
        {"names in lower case",
         "begin:vcalendar\r\nversion:2.0\r\nbegin:vevent\r\ndtstart:20240610T090000\r\nsummary:quiet\r\n"
         "end:vevent\r\nend:vcalendar\r\n",
         [](const std::vector<Event>& events) {
             ASSERT_EQ(1u, events.size());
             EXPECT_EQ(L"quiet", events[0].subject);
             EXPECT_EQ(FormatOle(OleDate(2024, 6, 10, 9, 0)), FormatOle(events[0].start));
         }},
        {"dates alone make a series", Calendar(VEvent("DTSTART:20240610T090000Z\r\nRDATE:20240617T090000Z\r\n")),
         [](const std::vector<Event>& events) {
             ASSERT_EQ(1u, events.size());
             EXPECT_TRUE(events[0].recurring);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Import(c.text));
        c.check(Lenient(c.text).events);
    }
}

TEST(IcalImport, AnEventWithoutStartUnderMethodIsAMessageLeftOut) {
    const std::string text = Calendar(VEvent("UID:a\r\nDTSTART:20240610T090000Z\r\nSUMMARY:meeting\r\n")) +
                             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nMETHOD:CANCEL\r\n" +
                             VEvent("UID:b\r\nSEQUENCE:1\r\nSTATUS:CANCELLED\r\n") + "END:VCALENDAR\r\n";
    ImportResult result;
    Error error;
    ASSERT_TRUE(ImportCalendar(text, result, error)) << error.message;  // not a fault, even when strict
    ASSERT_EQ(1u, result.events.size());
    EXPECT_EQ(L"meeting", result.events[0].subject);
    ASSERT_EQ(1u, result.skipped.size());
    EXPECT_FALSE(result.skipped[0].fault);
    EXPECT_EQ(14, result.skipped[0].line);
    EXPECT_EQ("the VEVENT of line 14 has no DTSTART: under METHOD:CANCEL it is a message about an event, not an event",
              result.skipped[0].reason);
    // Without METHOD the same event is a fault.
    EXPECT_FALSE(ImportCalendar(Calendar(VEvent("UID:b\r\nSUMMARY:x\r\n")), result, error));
}

// A calendar's METHOD and VTIMEZONEs count for all its events, those before them too, and
// what is told of its events is told once.
TEST(IcalImport, WhatACalendarSaysAfterItsEventsCountsForThem) {
    const std::string text =
        Calendar(VEvent("UID:a\r\nDTSTART;TZID=Custom:20240610T090000\r\nBROKEN\r\nSUMMARY:zoned\r\n") +
                 "BEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\n" + VEvent("UID:b\r\nSEQUENCE:1\r\n") +
                 "BEGIN:VTIMEZONE\r\nTZID:Custom\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                 "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nMETHOD:CANCEL\r\n");
    ImportResult result;
    Error error;
    ASSERT_TRUE(ImportCalendar(text, ImportOptions(), result, error)) << error.message;
    ASSERT_EQ(1u, result.events.size());
    EXPECT_EQ(L"zoned", result.events[0].subject);
    EXPECT_EQ(FormatOle(DeviceFromUtc(2024, 6, 10, 3, 30)), FormatOle(result.events[0].start));
    ASSERT_EQ(2u, result.skipped.size());
    EXPECT_EQ("VTODO", result.skipped[0].component);
    EXPECT_FALSE(result.skipped[1].fault) << result.skipped[1].reason;  // a message under METHOD:CANCEL
    EXPECT_EQ((std::vector<std::string>{"line 7: \"BROKEN\" is not a property: it has no colon; the line is left out"}),
              result.notes);
    ASSERT_EQ(1u, result.calendars.size());
    EXPECT_EQ(1u, result.calendars[0].second.timezones.size());
    EXPECT_EQ("CANCEL", result.calendars[0].second.Property("METHOD"));
}

// Broken lines by the million are told of by the first of them and their number.
TEST(IcalImport, ManyBrokenLinesAreCountedAfterTheFirst) {
    std::string broken;
    for (int i = 0; i < 250; ++i) broken += "BROKEN\r\n";
    const std::string text = Calendar(broken + VEvent("DTSTART:20240610T090000Z\r\n" + broken)) + broken;
    ImportResult result;
    Error error;
    ASSERT_TRUE(ImportCalendar(text, ImportOptions(), result, error)) << error.message;
    ASSERT_EQ(1u, result.events.size());
    ASSERT_EQ(3 * (kMaxListedLines + 1), result.notes.size());
    EXPECT_EQ("line 508: \"BROKEN\" is not a property: it has no colon", result.notes.front());
    EXPECT_EQ("and 150 more lines like these outside every calendar", result.notes[kMaxListedLines]);
    EXPECT_EQ("and 150 more lines like these in the VCALENDAR of line 1", result.notes[2 * kMaxListedLines + 1]);
    EXPECT_EQ("and 150 more lines like these in the VEVENT of line 254", result.notes.back());
    // Strict, the first of them refuses the file.
    EXPECT_FALSE(ImportCalendar(text, result, error));
    EXPECT_EQ(4, error.line);
}

TEST(IcalImport, ComponentsWithoutTheirCalendarAreReadAsOne) {
    const std::string text = VEvent("DTSTART:20240610T090000\r\nSUMMARY:alone\r\n") + Calendar(VEvent(
        "DTSTART:20240611T090000\r\nSUMMARY:inside\r\n")) + VEvent("DTSTART:20240612T090000\r\nSUMMARY:after\r\n");
    const ImportResult result = Lenient(text);
    ASSERT_EQ(3u, result.events.size());
    EXPECT_EQ(L"after", result.events[2].subject);
    EXPECT_EQ(3u, result.calendars.size());
    EXPECT_EQ((std::vector<std::string>{
                  "line 1: components without BEGIN:VCALENDAR before them are read as one calendar",
                  "line 13: components without BEGIN:VCALENDAR before them are read as one calendar"}),
              result.notes);
    ImportResult strict;
    Error error;
    EXPECT_FALSE(ImportCalendar(text, strict, error));
    EXPECT_EQ(1, error.line);
}

TEST(IcalImport, AMovedOccurrenceBelongsToItsSeries) {
    const std::string series = VEvent("UID:s\r\nDTSTART:20240108T090000Z\r\nDTEND:20240108T100000Z\r\n"
                                      "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE:20240122T090000Z\r\nSUMMARY:standup\r\n");
    const std::string moved = VEvent("UID:s\r\nRECURRENCE-ID:20240115T090000Z\r\nDTSTART:20240115T140000Z\r\n"
                                     "DTEND:20240115T150000Z\r\nSUMMARY:standup (moved)\r\n");
    // The occurrence may come before its series.
    for (const std::string& text : {Calendar(series + moved), Calendar(moved + series)}) {
        const std::vector<Event> events = Import(text);
        ASSERT_EQ(1u, events.size());
        EXPECT_TRUE(events[0].recurring);
        ASSERT_EQ(1u, events[0].exceptions.size());
        const Event& exception = events[0].exceptions[0];
        EXPECT_TRUE(exception.isOccurrence);
        EXPECT_EQ(L"standup (moved)", exception.subject);
        EXPECT_EQ(FormatOle(DeviceFromUtc(2024, 1, 15, 9, 0)), FormatOle(exception.recurrenceId));
        EXPECT_EQ(FormatOle(DeviceFromUtc(2024, 1, 15, 14, 0)), FormatOle(exception.start));
    }
    // Without its series it stands on its own, after the events.
    const std::vector<Event> alone = Import(Calendar(moved));
    ASSERT_EQ(1u, alone.size());
    EXPECT_TRUE(alone[0].isOccurrence);
    const std::string stray = VEvent("UID:x\r\nRECURRENCE-ID:20240301T090000Z\r\nDTSTART:20240301T100000Z\r\n"
                                     "SUMMARY:stray\r\n");
    const std::vector<Event> mixed = Import(Calendar(stray + moved + series));
    ASSERT_EQ(2u, mixed.size());
    EXPECT_EQ(L"standup", mixed[0].subject);
    ASSERT_EQ(1u, mixed[0].exceptions.size());
    EXPECT_EQ(L"standup (moved)", mixed[0].exceptions[0].subject);
    EXPECT_EQ(L"stray", mixed[1].subject);
    EXPECT_TRUE(mixed[1].isOccurrence);
}

// A floating start with a zoned end reads the same on every device: the end on the
// start's clock; so does a zoned start with a floating end.
TEST(IcalImport, StartAndEndOnDifferentClocksCountOnTheStartsClock) {
    const std::vector<Event> floating =
        Import(Calendar(VEvent("DTSTART:20250814T180000\r\nDTEND;TZID=Europe/Brussels:20250814T190000\r\n")));
    ASSERT_EQ(1u, floating.size());
    EXPECT_EQ(FormatOle(OleDate(2025, 8, 14, 18, 0)), FormatOle(floating[0].start));
    EXPECT_EQ(FormatOle(OleDate(2025, 8, 14, 19, 0)), FormatOle(floating[0].end));
    const std::vector<Event> zoned =
        Import(Calendar(VEvent("DTSTART;TZID=Asia/Tokyo:20240610T090000\r\nDTEND:20240610T100000\r\n")));
    ASSERT_EQ(1u, zoned.size());
    EXPECT_EQ(60, Minutes(zoned[0]));
    EXPECT_EQ(FormatOle(DeviceFromUtc(2024, 6, 10, 0, 0)), FormatOle(zoned[0].start));
}

// A local time in the gap of a spring-forward night counts with the offset before it; one
// in the repeated hour of a fall-back night is the first; the exact instants are kept.
TEST(IcalImport, TimesAtTheSwitchOfDaylightSavingKeepTheirInstants) {
    const std::vector<Event> spring = Import(Calendar(VEvent(
        "DTSTART;TZID=America/New_York:20260308T013000\r\nDTEND;TZID=America/New_York:20260308T021500\r\n")));
    ASSERT_EQ(1u, spring.size());
    EXPECT_EQ(ToCivilSeconds(Wall(2026, 3, 8, 6, 30)), Instant(spring[0], "startInstant"));
    EXPECT_EQ(ToCivilSeconds(Wall(2026, 3, 8, 7, 15)), Instant(spring[0], "endInstant"));
    EXPECT_EQ(FormatOle(DeviceFromUtc(2026, 3, 8, 7, 15)), FormatOle(spring[0].end));

    const std::vector<Event> autumn = Import(Calendar(VEvent(
        "DTSTART;TZID=America/New_York:20261101T013000\r\nDURATION:PT1H\r\n")));
    ASSERT_EQ(1u, autumn.size());
    EXPECT_EQ(ToCivilSeconds(Wall(2026, 11, 1, 5, 30)), Instant(autumn[0], "startInstant"));
    EXPECT_EQ(60, Minutes(autumn[0]));

    // Tokyo 14:30 to 15:15 on 1 November 2026 is 01:30 EDT to 01:15 EST in New York.
    const std::vector<Event> tokyo = Import(Calendar(VEvent(
        "DTSTART;TZID=Asia/Tokyo:20261101T143000\r\nDTEND;TZID=Asia/Tokyo:20261101T151500\r\n")));
    ASSERT_EQ(1u, tokyo.size());
    EXPECT_EQ(45, Minutes(tokyo[0]));
    if (TestZone() == "America/New_York") {
        EXPECT_EQ(FormatOle(OleDate(2026, 11, 1, 1, 30)), FormatOle(tokyo[0].start));
        EXPECT_EQ(FormatOle(OleDate(2026, 11, 1, 1, 15)), FormatOle(tokyo[0].end));
    }
}

// What every other reader takes is read so too, and told as a repair; refused when strict.
TEST(IcalImport, RepairsWhatEveryReaderTakes) {
    const std::string blankZone =
        "BEGIN:VTIMEZONE\r\nTZID:\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0300\r\n"
        "TZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    struct Case {
        const char* what;
        std::string text;
        DATE start, end;  // device-local
    };
    const Case cases[] = {
        {"a duration with a trailing T", Calendar(VEvent("UID:a\r\nDTSTART;VALUE=DATE:20240610\r\nDURATION:P3DT\r\n")),
         OleDate(2024, 6, 10), OleDate(2024, 6, 13)},
        {"TZID=UTC on a UTC time",
         Calendar(VEvent("UID:b\r\nDTSTART;TZID=UTC;VALUE=DATE-TIME:20240610T090000Z\r\n"
                         "DTEND;TZID=UTC;VALUE=DATE-TIME:20240610T100000Z\r\n")),
         DeviceFromUtc(2024, 6, 10, 9, 0), DeviceFromUtc(2024, 6, 10, 10, 0)},
        {"TZID=Etc/UTC", Calendar(VEvent("UID:c\r\nDTSTART;TZID=Etc/UTC:20240610T090000Z\r\n")),
         DeviceFromUtc(2024, 6, 10, 9, 0), DeviceFromUtc(2024, 6, 10, 9, 0)},
        {"TZID=GMT", Calendar(VEvent("UID:d\r\nDTSTART;TZID=GMT:20240610T090000Z\r\n")),
         DeviceFromUtc(2024, 6, 10, 9, 0), DeviceFromUtc(2024, 6, 10, 9, 0)},
        {"TZID=Z", Calendar(VEvent("UID:e\r\nDTSTART;TZID=Z:20240610T090000Z\r\n")),
         DeviceFromUtc(2024, 6, 10, 9, 0), DeviceFromUtc(2024, 6, 10, 9, 0)},
        {"a blank TZID that a blank-named VTIMEZONE defines",
         Calendar(blankZone + VEvent("UID:f\r\nDTSTART;TZID=:20240610T120000\r\nDTEND;TZID=\"\":20240610T130000\r\n")),
         DeviceFromUtc(2024, 6, 10, 9, 0), DeviceFromUtc(2024, 6, 10, 10, 0)},
        // Newer than CLDR's table; the IANA database keeps it on Mountain time.
        {"an IANA zone that only the IANA database names",
         Calendar(VEvent("UID:g\r\nDTSTART;TZID=America/Ciudad_Juarez:20240610T090000\r\n")),
         DeviceFromUtc(2024, 6, 10, 15, 0), DeviceFromUtc(2024, 6, 10, 15, 0)},
    };
    for (const Case& c : cases) {
        ImportOptions lenient;
        ImportResult result;
        Error error;
        ASSERT_TRUE(ImportCalendar(c.text, lenient, result, error)) << c.what << ": " << error.message;
        ASSERT_EQ(1u, result.events.size()) << c.what;
        EXPECT_EQ(FormatOle(c.start), FormatOle(result.events[0].start)) << c.what;
        EXPECT_EQ(FormatOle(c.end), FormatOle(result.events[0].end)) << c.what;
        ASSERT_FALSE(result.repairs.empty()) << c.what;
        for (const std::string& repair : result.repairs) {
            EXPECT_EQ(0u, repair.find("line ")) << repair;
            EXPECT_NE(std::string::npos, repair.find("read as")) << repair;
        }
        EXPECT_FALSE(ImportCalendar(c.text, result, error)) << c.what << " when strict";
    }
}

// Zoned times by the platform's records, which come from the IANA database for every year
// since 1970: the expected instants are zoneinfo's (tzdata 2026f).
TEST(IcalImport, ZonedTimesFollowTheIanaDatabaseInEveryYear) {
    struct Case {
        const char* tzid;
        const char* wall;
        int year, month, day, hour, minute;  // UTC
    };
    const Case cases[] = {
        {"Europe/Berlin", "19951015T130000", 1995, 10, 15, 12, 0},  // summer time ended in September
        {"America/New_York", "19951015T080000", 1995, 10, 15, 12, 0},
        {"Africa/Cairo", "20240610T090000", 2024, 6, 10, 6, 0},  // summer time again since 2023
        {"America/Nuuk", "20240610T090000", 2024, 6, 10, 10, 0},  // UTC-02 with summer time since 2023
        {"Australia/Sydney", "20000915T090000", 2000, 9, 14, 22, 0},  // the Olympic start of summer time
        {"America/Mexico_City", "20000415T090000", 2000, 4, 15, 14, 0},
    };
    for (const Case& c : cases) {
        const std::string text =
            Calendar(VEvent(std::string("UID:z\r\nDTSTART;TZID=") + c.tzid + ":" + c.wall + "\r\n"));
        ImportResult result;
        Error error;
        ASSERT_TRUE(ImportCalendar(text, result, error)) << c.tzid << ": " << error.message;
        ASSERT_EQ(1u, result.events.size()) << c.tzid;
        EXPECT_EQ(FormatOle(DeviceFromUtc(c.year, c.month, c.day, c.hour, c.minute)),
                  FormatOle(result.events[0].start))
            << c.tzid << " " << c.wall;
        EXPECT_TRUE(result.repairs.empty()) << c.tzid;
    }
}
