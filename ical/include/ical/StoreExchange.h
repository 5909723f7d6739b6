// iCalendar files in and out of the appointment store: what import keeps of an event
// travels with its appointment, so that export writes it back as it came.
//
// The store keeps each calendar of a file once, among its own members: "icalCalendars"
// maps a key to the calendar's header lines and VTIMEZONEs; each event's source names
// its calendar by that key. A series keeps its moved occurrences as its exceptions.
#pragma once

#include "ical/Event.h"

#include "pim/store/AppointmentStore.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ical {

// Why a file could not be read in, for the user (UTF-8).
struct FileError {
    bool malformed = false;  // read, but refused: message is "line N: what is wrong"
    std::string message;     // otherwise why it could not be read
};

// What a file holds for the store.
struct CalendarFile {
    CalendarTable calendars;
    std::deque<Event> events;        // series carry their moved occurrences
    std::vector<std::string> notes;  // what was left out and why, "line N: ..."
    std::vector<std::string> repairs;  // what was read leniently, "line N: ... read as ..."
    int skipped = 0;                 // components that were not imported
    size_t EventCount() const;       // events with their occurrences
};

// Reads the file: UTF-8, UTF-16 with a byte order mark, or Windows-1252 (said in notes).
// Each component that can be read is taken, and each that cannot is in notes, unless
// options.strict: then the first fault refuses the whole file. False for a file that
// cannot be read, is no iCalendar file or (strict) has a fault.
bool ReadCalendarFile(const std::wstring& path, const ImportOptions& options, CalendarFile& file, FileError& error);

// What became of a file's events in the store.
struct StoreImport {
    std::vector<LONG> added;    // new appointments
    std::vector<LONG> updated;  // appointments that took a newer copy (or a new exception)
    size_t unchanged = 0;       // events the store already had in this or a newer version
    std::vector<LONG> joined;   // occurrences kept alone that joined their series, now gone
};

// Puts the file's events into the store in one locked change. An event the store has
// (same UID and RECURRENCE-ID) is updated when the file's copy is newer (a higher
// SEQUENCE, or a later LAST-MODIFIED) and left as it is otherwise, so that importing a
// file again adds nothing; an occurrence joins its series when the store has it, and
// the occurrences the store kept alone join a series that comes after them. With
// duplicate every event is added anew. Nothing changes when the store cannot take it all.
// The file's events and calendars are moved into the store: file keeps its notes only.
bool AddToStore(pim::AppointmentStore& store, CalendarFile& file, bool duplicate, StoreImport& result,
                pim::StoreError& error);

// Writes the appointments (with their exceptions) as iCalendar, each calendar they came
// from on its own, replacing the file in one step (through a temporary that no other file
// is named like). notes tell of what could not be written as it was; why (on failure) is
// the system's reason. progress (if given) is told of the appointments written.
bool WriteCalendarFile(const std::wstring& path, const pim::AppointmentStore& store,
                       const std::vector<const pim::Appointment*>& appointments, std::vector<std::string>& notes,
                       std::wstring& why, const ProgressCallback& progress = ProgressCallback());

// How a recurring appointment made in the host repeats, kept among its unmodelled
// members ("recurrence"): "daily", "weekly", "monthly" or "yearly"; empty when unknown.
std::string RecurrenceOf(const pim::Appointment& appointment);
// Sets the rule, one of those four words; an empty rule forgets it.
void SetRecurrence(pim::Appointment& appointment, const std::string& rule);
bool IsRecurrenceRule(const std::string& rule);

// An event as the store keeps it, and back: the fields both model, the exceptions, and
// the event's iCalendar source kept among the appointment's unmodelled members ("ical").
pim::Appointment ToAppointment(Event event);
Event ToEvent(const pim::Appointment& appointment);

}  // namespace ical
