// How the host shows an appointment: one JSON object, or a row of the people's table.
#pragma once

#include "pim/store/AppointmentStore.h"

#include <string>
#include <vector>

// {"oid":N,"subject":…,"location":…,"start":…,"end":…,"allDay":…,"recurring":…,"patternStart":…}
std::string AppointmentJson(const pim::Appointment& appointment);
// A table with a heading, one appointment a row, columns padded to the widest cell.
std::string AppointmentTable(const std::vector<const pim::Appointment*>& appointments);
// "YYYY-MM-DD HH:MM" (or with seconds) from the user; a date alone means midnight.
bool ParseUserDate(const std::wstring& text, DATE& value);
