// How the host shows an appointment: one JSON object, a row of the people's table, the
// line that names it, and the line that tells what a run changed in it.
#pragma once

#include "host/ui/Agenda.h"
#include "pim/store/AppointmentStore.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// {"oid":N,"subject":…,"location":…,"start":…,"end":…,"allDay":…,"recurring":…,
//  "recurrence":…,"patternStart":…} and, for a series with moved or changed occurrences,
// "exceptions":[{"originalStart":…,"start":…,"end":…,"subject":…,"location":…}…].
std::string AppointmentJson(const pim::Appointment& appointment);
// A table with a heading, one appointment a row (a series once, its exceptions counted),
// columns as wide as their widest cell; with a width (not 0), subjects and locations are
// cut with "…" so that each line fits it.
std::string AppointmentTable(const std::vector<const pim::Appointment*>& appointments, size_t width = 0);
// The appointment as the agenda shows it.
AgendaRow AgendaRowOf(const pim::Appointment& appointment);
// "YYYY-MM-DD HH:MM" (or with seconds) from the user; a date alone means midnight.
bool ParseUserDate(const std::wstring& text, DATE& value);

// What the appointment is, for a person:
// Call, 2027-01-05 09:05–10:00, Location "Office", recurring weekly
std::string AppointmentLine(const pim::Appointment& appointment);
// What changed between two states of one appointment, for a person:
// Call: start 09:05 → 15:05, Location "Office" → "Office-->Lima - 9:05 (45)"
// or "Call: nothing changed"; an appointment gone meanwhile is "Call: removed from the store".
std::string ChangeLine(const pim::Appointment& before, const pim::Appointment* after);
// Whether the run changed it (or it went).
bool Changed(const pim::Appointment& before, const pim::Appointment* after);
// The transcript's event for it: {"event":"changed","oid":N,"before":{start,end,location,
// patternStart},"after":{…}} (after null when it is gone), or {"event":"unchanged","oid":N}.
nlohmann::ordered_json ChangeEvent(const pim::Appointment& before, const pim::Appointment* after);
