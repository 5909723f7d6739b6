// iCalendar files in and out of the appointment store: what import keeps of an event
// travels with its appointment, so that export writes it back as it came.
#pragma once

#include "ical/Event.h"

#include "pim/store/AppointmentStore.h"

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

// What an iCalendar file brings into the store: its events as new appointments (no
// identifiers yet), what their calendars hold besides events (properties, VTIMEZONEs) once
// for each calendar, by an identifier that the appointments' sources name, and notes of
// what was left out.
struct CalendarFile {
    std::vector<pim::Appointment> appointments;
    std::map<std::string, nlohmann::json> calendars;
    std::vector<std::string> notes;
};

// Reads the file. All or nothing: a file that cannot be read or is malformed gives none.
bool ReadCalendarFile(const std::wstring& path, CalendarFile& file, FileError& error);

// Adds the appointments in one locked change of the store, with their calendars' blocks
// kept once in the store ("icalCalendars"); their new identifiers, in order. Nothing is
// added when the store cannot take them all. The file's appointments are moved into the
// store (a large file is not held twice).
bool AddToStore(pim::AppointmentStore& store, CalendarFile&& file, std::vector<LONG>& oids, pim::StoreError& error);

// Writes the appointments of the store as one iCalendar file, replacing the file in one
// step (through a temporary that no other file is named like). notes tell of what could
// not be written as it was; why (on failure) is the system's reason.
bool WriteCalendarFile(const std::wstring& path, const pim::AppointmentStore& store,
                       const std::vector<const pim::Appointment*>& appointments, std::vector<std::string>& notes,
                       std::wstring& why);

// An event as the store keeps it, and back: the fields both model, and the event's
// iCalendar source kept among the appointment's unmodelled members ("ical"), which names
// its calendar's blocks ("calendarId"); calendars holds the store's blocks by identifier.
using SharedCalendars = std::map<std::string, std::shared_ptr<const nlohmann::json>>;
pim::Appointment ToAppointment(Event event, const std::string& calendarId);
Event ToEvent(const pim::Appointment& appointment, const SharedCalendars& calendars);

}  // namespace ical
