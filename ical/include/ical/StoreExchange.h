// iCalendar files in and out of the appointment store: what import keeps of an event
// travels with its appointment, so that export writes it back as it came.
#pragma once

#include "ical/Event.h"

#include "pim/store/AppointmentStore.h"

#include <string>
#include <vector>

namespace ical {

// Why a file could not be read in, for the user (UTF-8).
struct FileError {
    bool malformed = false;  // read, but refused: message is "line N: what is wrong"
    std::string message;     // otherwise why it could not be read
};

// The events of the iCalendar file as new appointments (no identifiers yet), and notes of
// what was left out. All or nothing: a file that cannot be read or is malformed gives none.
bool ReadCalendarFile(const std::wstring& path, std::vector<pim::Appointment>& appointments,
                      std::vector<std::string>& notes, FileError& error);

// Adds the appointments in one locked change of the store; their new identifiers, in order.
// Nothing is added when the store cannot take them all.
bool AddToStore(pim::AppointmentStore& store, const std::vector<pim::Appointment>& appointments,
                std::vector<LONG>& oids, pim::StoreError& error);

// Writes the appointments as one iCalendar file, replacing the file in one step (through
// a temporary that no other file is named like). notes tell of what could not be written
// as it was; why (on failure) is the system's reason.
bool WriteCalendarFile(const std::wstring& path, const std::vector<const pim::Appointment*>& appointments,
                       std::vector<std::string>& notes, std::wstring& why);

// An event as the store keeps it, and back: the fields both model, and the event's
// iCalendar source kept among the appointment's unmodelled members ("ical").
pim::Appointment ToAppointment(const Event& event);
Event ToEvent(const pim::Appointment& appointment);

}  // namespace ical
