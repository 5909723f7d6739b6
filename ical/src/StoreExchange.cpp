#include "ical/StoreExchange.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Utf8.h"

namespace ical {

namespace {

// Far above any real calendar; keeps a wrong file from filling memory.
const ULONGLONG kMaxFileBytes = 64ULL * 1024 * 1024;

}  // namespace

pim::Appointment ToAppointment(const Event& event) {
    pim::Appointment appointment;
    appointment.subject = event.subject;
    appointment.location = event.location;
    appointment.start = event.start;
    appointment.end = event.end;
    appointment.allDay = event.allDay;
    appointment.recurring = event.recurring;
    appointment.patternStart = event.start;
    appointment.extra.Set("ical", event.source);
    return appointment;
}

Event ToEvent(const pim::Appointment& appointment) {
    Event event;
    event.subject = appointment.subject;
    event.location = appointment.location;
    event.start = appointment.start;
    event.end = appointment.end;
    event.allDay = appointment.allDay;
    event.recurring = appointment.recurring;
    event.uid = "pimhost-" + std::to_string(appointment.oid) + "@tarvix";
    if (appointment.extra.Has("ical")) event.source = appointment.extra.Get("ical");
    return event;
}

bool ReadCalendarFile(const std::wstring& path, std::vector<pim::Appointment>& appointments,
                      std::vector<std::string>& notes, FileError& error) {
    appointments.clear();
    notes.clear();
    error = FileError();
    std::string text;
    DWORD readError = ERROR_SUCCESS;
    if (win32::ReadWholeFile(path, text, readError, kMaxFileBytes) != win32::ReadResult::read) {
        error.message = readError == ERROR_FILE_TOO_LARGE ? "it is larger than 64 MB"
                                                          : win32::ToUtf8(win32::SystemMessage(readError));
        return false;
    }
    ImportResult result;
    Error parseError;
    if (!ImportCalendar(text, result, parseError)) {
        error.malformed = true;
        error.message = "line " + std::to_string(parseError.line) + ": " + parseError.message;
        return false;
    }
    for (const Event& event : result.events) appointments.push_back(ToAppointment(event));
    notes = result.notes;
    return true;
}

bool AddToStore(pim::AppointmentStore& store, const std::vector<pim::Appointment>& appointments,
                std::vector<LONG>& oids, pim::StoreError& error) {
    return store.Update(
        [&](pim::AppointmentStore& current) {
            oids.clear();
            for (const pim::Appointment& appointment : appointments) {
                const LONG oid = current.Add(appointment);
                if (oid == 0) {
                    error.message = L"the store has no identifiers left";
                    return false;
                }
                oids.push_back(oid);
            }
            return true;
        },
        error);
}

bool WriteCalendarFile(const std::wstring& path, const std::vector<const pim::Appointment*>& appointments,
                       std::vector<std::string>& notes, std::wstring& why) {
    std::vector<Event> events;
    for (const pim::Appointment* appointment : appointments) events.push_back(ToEvent(*appointment));
    const std::string text = ExportCalendar(events, notes);
    return win32::WriteFileAtomically(path, text, why);
}

}  // namespace ical
