#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "ical/Event.h"
#include "win32/Utf8.h"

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
                 "040000008200E00074C5B7101A82E0080000000010D6E5A3C55DDA01000000000000000010000000A1B2C3D4E5F60718293A4B5C6D7E8F90"},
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
    EXPECT_EQ((std::vector<std::string>{"skipped 1 VJOURNAL component: only events are imported",
                                        "skipped 2 VTODO components: only events are imported"}),
              result.notes);
}

TEST(IcalImport, RefusesMalformedFilesWithTheLineAndTheFault) {
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* message;  // a part of the message
    };
    const std::string start = "DTSTART:20240101T100000\r\n";
    const Case cases[] = {
        {"plain text", "hello world\r\n", 1, "not an iCalendar file"},
        {"empty file", "", 1, "not an iCalendar file"},
        {"a JSON file", "{\"version\": 1}\r\n", 1, "not an iCalendar file"},
        {"a vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", 1, "not an iCalendar file"},
        {"continuation first", " BEGIN:VCALENDAR\r\n", 1, "continuation line"},
        {"event never ended", Calendar("BEGIN:VEVENT\r\n" + start), 4, "BEGIN:VEVENT is never ended"},
        {"calendar never ended", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + VEvent(start), 1,
         "BEGIN:VCALENDAR is never ended"},
        {"END of another component", Calendar("BEGIN:VEVENT\r\n" + start + "END:VTODO\r\n"), 6,
         "END:VTODO does not match BEGIN:VEVENT of line 4"},
        {"text after the calendar", Calendar(VEvent(start)) + "SUMMARY:stray\r\n", 8, "after the end of the calendar"},
        {"BEGIN without a name", Calendar("BEGIN:\r\nEND:\r\n"), 4, "BEGIN without a component name"},
        {"calendar in a calendar", Calendar("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"), 4, "inside another component"},
        {"property without colon", Calendar(VEvent(start + "SUMMARY Meeting\r\n")), 6,
         "\"SUMMARY Meeting\" is not a property: it has no colon"},
        {"bad property name", Calendar(VEvent(start + "SUM MARY:x\r\n")), 6, "does not start with a property name"},
        {"unterminated quote", Calendar(VEvent("DTSTART;TZID=\"Tokyo Standard Time:20240101T100000\r\n")), 5,
         "bad value of parameter TZID"},
        {"impossible date", Calendar(VEvent("DTSTART:20240231T100000\r\n")), 5, "\"20240231T100000\" is not a valid date"},
        {"date with dashes", Calendar(VEvent("DTSTART:2024-03-12\r\n")), 5, "\"2024-03-12\" is not a date"},
        {"fault after a folded line",
         Calendar(VEvent("DESCRIPTION:a long text that a calendar program\r\n  folded onto two lines\r\n"
                         "DTSTART:20241301T100000\r\n")),
         7, "not a valid date"},
        {"unknown TZID", Calendar(VEvent("DTSTART;TZID=Mars/Olympus_Mons:20240101T100000\r\n")), 5,
         "unknown time zone \"Mars/Olympus_Mons\" in DTSTART"},
        {"unknown TZID of DTEND", Calendar(VEvent(start + "DTEND;TZID=Atlantis Standard Time:20240101T110000\r\n")), 6,
         "unknown time zone \"Atlantis Standard Time\" in DTEND"},
        {"display name as TZID",
         Calendar(VEvent("DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin\":20240101T100000\r\n")), 5,
         "unknown time zone \"(UTC+01:00) Amsterdam, Berlin\""},
        {"UTC time with TZID", Calendar(VEvent("DTSTART;TZID=Tokyo Standard Time:20240101T100000Z\r\n")), 5,
         "cannot have a TZID"},
        {"VALUE against the value", Calendar(VEvent("DTSTART;VALUE=DATE:20240101T100000\r\n")), 5,
         "VALUE=DATE does not fit"},
        {"no DTSTART", Calendar(VEvent("SUMMARY:when?\r\n")), 4, "the VEVENT of line 4 has no DTSTART"},
        {"end before start", Calendar(VEvent(start + "DTEND:20240101T090000\r\n")), 6, "DTEND is before DTSTART"},
        {"DATE end of a timed event", Calendar(VEvent(start + "DTEND;VALUE=DATE:20240102\r\n")), 6,
         "DTEND must be a DATE-TIME"},
        {"timed end of an all-day event", Calendar(VEvent("DTSTART;VALUE=DATE:20240101\r\nDTEND:20240102T000000\r\n")), 6,
         "DTEND must be a DATE like DTSTART"},
        {"DTEND and DURATION", Calendar(VEvent(start + "DTEND:20240101T110000\r\nDURATION:PT1H\r\n")), 7,
         "both DTEND and DURATION"},
        {"bad duration", Calendar(VEvent(start + "DURATION:PT1X\r\n")), 6, "\"PT1X\" is not a duration"},
        {"negative duration", Calendar(VEvent(start + "DURATION:-PT1H\r\n")), 6, "negative duration"},
        {"hours for an all-day event", Calendar(VEvent("DTSTART;VALUE=DATE:20240101\r\nDURATION:PT1H\r\n")), 6,
         "whole days"},
        {"two summaries", Calendar(VEvent(start + "SUMMARY:a\r\nSUMMARY:b\r\n")), 7, "SUMMARY appears twice"},
        {"RRULE without FREQ", Calendar(VEvent(start + "RRULE:COUNT=3\r\n")), 6, "RRULE without FREQ"},
        {"not UTF-8", Calendar(VEvent(start + "SUMMARY:caf\xE9\r\n")), 6, "not valid UTF-8"},
        {"control character", Calendar(VEvent(start + "SUMMARY:a\x01" "b\r\n")), 6, "control character"},
        {"second event bad", Calendar(VEvent(start) + VEvent("DTSTART:20240101T250000\r\n")), 8, "not a valid date"},
    };
    for (const Case& c : cases) {
        ImportResult result;
        Error error;
        EXPECT_FALSE(ImportCalendar(c.text, result, error)) << c.what;
        EXPECT_EQ(c.line, error.line) << c.what << ": " << error.message;
        EXPECT_NE(std::string::npos, error.message.find(c.message)) << c.what << ": " << error.message;
        EXPECT_TRUE(result.events.empty()) << c.what;
    }
}
