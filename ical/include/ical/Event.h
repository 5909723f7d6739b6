// iCalendar events <-> appointments as the store models them. Import keeps everything
// the store does not model in Event::source, and export writes it back as it was, with
// only the fields that changed since the import written anew.
#pragma once

#include "ical/ContentLine.h"

#include <windows.h>
#include <oleauto.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ical {

// What one VCALENDAR of a file says for all its events: its own properties (PRODID,
// VERSION, METHOD, CALSCALE, X-...) and its VTIMEZONE components, as written.
struct CalendarBlock {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> timezones;

    bool operator==(const CalendarBlock& other) const {
        return header == other.header && timezones == other.timezones;
    }
    // The value of a header property ("METHOD"), or empty.
    std::string Property(const char* upperName) const;
};

// An order of calendars, for looking one up among many by its content.
struct CalendarBlockOrder {
    bool operator()(const CalendarBlock& a, const CalendarBlock& b) const {
        return a.header != b.header ? a.header < b.header : a.timezones < b.timezones;
    }
    bool operator()(const CalendarBlock* a, const CalendarBlock* b) const { return (*this)(*a, *b); }
};

// Calendars by key, in the order they came.
using CalendarTable = std::vector<std::pair<std::string, CalendarBlock>>;

// The UID, RECURRENCE-ID, SEQUENCE and LAST-MODIFIED of an event's lines: which event it
// is, and which of two copies of it is newer.
struct EventRevision {
    std::string uid;           // unescaped; empty when it has none
    std::string recurrenceId;  // the RECURRENCE-ID line's value and TZID, as written
    long long sequence = 0;
    std::string lastModified;  // "YYYYMMDDTHHMMSS", UTC; empty when it has none

    // True when this copy replaces the other: a higher SEQUENCE, or the same SEQUENCE
    // and a later LAST-MODIFIED.
    bool Supersedes(const EventRevision& other) const;
};
struct Event {
    std::wstring subject;
    std::wstring location;
    DATE start = 0;  // device-local; an all-day event starts at midnight
    DATE end = 0;    // an all-day event ends at midnight after its last day
    bool allDay = false;
    bool recurring = false;
    // How a recurring event made in the host repeats ("daily", "weekly", "monthly" or
    // "yearly"), written as its RRULE; empty when its rule is the source's or unknown.
    std::string recurrence;
    // The UID; for an event without a source, the UID export gives it.
    std::string uid;
    // A moved or changed occurrence of a series (RECURRENCE-ID): the occurrence it
    // replaces, device-local.
    bool isOccurrence = false;
    DATE recurrenceId = 0;
    // The series' moved or changed occurrences.
    std::vector<Event> exceptions;
    // When the store last changed it, "YYYYMMDDTHHMMSSZ"; empty when the store does not
    // know. An event changed since its import goes out as its newer version, at this time.
    std::string changed;
    // The key of the calendar it came from in the CalendarTable it goes with; empty for
    // none.
    std::string calendar;
    // What export needs to write the event back as it came, as the JSON text of an
    // object with
    //   "event":    the lines between BEGIN:VEVENT and END:VEVENT, unfolded, as written
    //   "calendar": the key of its calendar (stores of earlier versions: the calendar's
    //               header lines, with its VTIMEZONEs in "timezones")
    //   "imported": subject, location, start, end, allDay, recurring and, for an
    //               occurrence, recurrenceId as imported; startInstant and endInstant,
    //               the exact instants (seconds from 1970 UTC), for times with a zone
    // Kept as text, compact, as the store writes it: a large file's events would take
    // several times the memory as values. Empty for an event that did not come from a file.
    std::string source;
    // What the lines of the source say of which event it is, when import read them
    // (revisionKnown); else it is read from the source when it is needed.
    bool revisionKnown = false;
    EventRevision revision;
    // Whether isOccurrence and recurrenceId are yet to be read from the source, as ToEvent
    // reads them: export reads them from the source it reads anyway.
    bool occurrenceFromSource = false;
};

// The value of a source text: null when it is empty; for a text that is no JSON, a value
// that is neither null nor an object.
nlohmann::json ParseSource(const std::string& text);

// A component that was not imported, and why: line and reason for the user.
struct Skipped {
    int line = 0;
    std::string component;  // "VEVENT", "VTODO" ...
    std::string reason;
    bool fault = false;     // the component cannot be read (not merely of a kind left out)
};

struct ImportResult {
    CalendarTable calendars;  // the file's VCALENDARs, in order, keyed "1", "2" ...
    // The events, series with their occurrences in exceptions; an occurrence whose
    // series is not in the file stands on its own.
    std::vector<Event> events;
    std::vector<Skipped> skipped;
    std::vector<std::string> notes;  // what else the user should know ("line 3: ...")
    // What was read leniently, as every other reader reads it ("line 9: ... read as ..."); a
    // fault when strict.
    std::vector<std::string> repairs;
};

// How far a long import or export has come: done of total, rising, the last call with
// done == total. Given by a caller that shows it; the library itself never prints.
using ProgressCallback = std::function<void(size_t done, size_t total)>;

struct ImportOptions {
    // All or nothing: the first fault anywhere refuses the whole file.
    bool strict = false;
    // Told of the components read (events and others, VTIMEZONEs aside) of all there are.
    ProgressCallback progress;
};

// The VEVENTs of an iCalendar text (UTF-8). Each component that can be read is taken;
// each that cannot is in skipped. False (error says where and what) for a text that is
// not iCalendar at all and, when strict, for any fault.
bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result, Error& error);
// The same with the events in a queue of their own (result.events stays empty): a reader
// of a large file lets each go as soon as it is taken.
bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result,
                    std::deque<Event>& events, Error& error);
// All or nothing, as ImportOptions::strict.
bool ImportCalendar(const std::string& text, ImportResult& result, Error& error);

// The events as VCALENDARs, UTF-8 with CRLF, folded at 75 octets: the events of each
// calendar of calendars together under its header and time zones, in the order the
// events come; events of no known calendar join the first calendar without METHOD (or
// one of their own). Occurrences follow their series. notes tell of anything that could
// not be written as it was.
std::string ExportCalendar(const std::vector<Event>& events, const CalendarTable& calendars,
                           std::vector<std::string>& notes);
std::string ExportCalendar(const std::vector<Event>& events, std::vector<std::string>& notes);
// The same, with the events made one at a time when they are needed, so that a large
// calendar never stands in memory as events: eventAt(i) for i from 0 to count - 1, each
// once (an event of no known calendar twice).
std::string ExportCalendar(size_t count, const std::function<Event(size_t)>& eventAt, const CalendarTable& calendars,
                           std::vector<std::string>& notes);

// Lines kept as a list of texts (an event's source): false unless each one is a text that
// can stand as one line.
bool ReadLineList(const nlohmann::json& value, std::vector<std::string>& lines);

EventRevision ReadRevision(const std::vector<std::string>& eventLines);
// Whether a line as written may say anything of the revision: ReadRevision reads no other.
bool IsRevisionLine(const std::string& text);

}  // namespace ical
