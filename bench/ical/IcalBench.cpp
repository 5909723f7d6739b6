// iCalendar import of a file of 300 events, and the export of what was imported: UTC
// times, times in a zone of their own (with its VTIMEZONE), all-day and weekly events.
#include "../BenchTiming.h"

#include "ical/Event.h"

#include <string>

namespace {

const int kEvents = 300;

const char kHeader[] =
    "BEGIN:VCALENDAR\r\nPRODID:-//Tarvix//Benchmark//EN\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Pads to the two digits iCalendar wants in a date or hour: 5 gives 05 and 12 stays 12. The
// callers pass values from 1 to 28, so a sign or a third digit does not arise.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Calendar() {
    std::string text = kHeader;
    for (int i = 0; i < kEvents; ++i) {
        // The day stops at 28, so the date is real in February too: i = 13 gives 20240214 and i =
        // 299 gives 20241220.
        std::string day = "2024" + Two(i % 12 + 1) + Two(i % 28 + 1);
        // Hours run from 08 to 17, clear of the clock changes in the header, so no zoned time is
        // skipped or ambiguous.
        std::string hour = Two(8 + i % 10);
        text += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@bench.tarvix\r\nDTSTAMP:20240101T120000Z\r\n";
        // 300 events make 75 of each kind. As the month follows i % 12, a kind keeps to three
        // months: zoned events with an end fall in February, June and October, weekly ones in
        // April, August and December, so both Berlin offsets are used.
        switch (i % 4) {
        case 0:
            text += "DTSTART:" + day + "T" + hour + "0000Z\r\nDTEND:" + day + "T" + hour + "3000Z\r\n";
            break;
        case 1:
            text += "DTSTART;TZID=Europe/Berlin:" + day + "T" + hour + "0000\r\nDTEND;TZID=Europe/Berlin:" + day + "T" +
                    hour + "4500\r\n";
            break;
        case 2:
            text += "DTSTART;VALUE=DATE:" + day + "\r\n";
            break;
        default:
            text += "DTSTART;TZID=Europe/Berlin:" + day + "T" + hour + "0000\r\nDURATION:PT1H\r\n"
                    "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
            break;
        }
        // The doubled backslashes reach the text as single ones, giving the importer escaped
        // commas and an escaped line break to undo.
        text += "SUMMARY:Planning session number " + std::to_string(i) + " with the team\\, in person\r\n"
                "LOCATION:Marina Bay Financial Centre\\, Tower 3\\, 12 Marina Boulevard\\, Singapore 018982\r\n"
                "DESCRIPTION:A long description that is folded over several lines\\, as calendars write them\\n"
                "with an agenda and a dial-in number.\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

}  // namespace

int main() {
    const std::string text = Calendar();
    ical::ImportResult result;
    ical::Error error;
    // This untimed import checks the text and leaves the events that the export below works on.
    bool imported = ical::ImportCalendar(text, result, error);
    if (!imported) std::fprintf(stderr, "line %d: %s\n", error.line, error.message.c_str());
    bench::Require(imported && result.events.size() == kEvents, "importing the generated calendar");
    std::printf("calendar: %d events, %zu bytes\n", kEvents, text.size());

    bench::Measure("ImportCalendar, 300 events", [&] {
        // A fresh result in each pass puts its construction and freeing inside the timed work and
        // carries no events over from the pass before.
        ical::ImportResult each;
        ical::ImportCalendar(text, each, error);
    });
    std::vector<std::string> notes;
    bench::Measure("ExportCalendar, 300 imported events", [&] { ical::ExportCalendar(result.events, notes); });
    return 0;
}
