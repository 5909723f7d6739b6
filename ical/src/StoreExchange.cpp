#include "ical/StoreExchange.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <cstdio>

namespace ical {

namespace {

using nlohmann::json;

// Far above any real calendar; keeps a wrong file from filling memory.
const ULONGLONG kMaxFileBytes = 64ULL * 1024 * 1024;
// Where the store keeps the calendars' blocks, and where a source names its calendar.
const char kCalendarsMember[] = "icalCalendars";
const char kCalendarId[] = "calendarId";

// The same blocks get the same identifier, in any file and any store.
std::string IdentifierOf(const json& blocks) {
    unsigned long long hash = 14695981039346656037ULL;  // FNV-1a
    for (char c : blocks.dump()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char digits[17];
    snprintf(digits, sizeof digits, "%016llx", hash);
    return digits;
}

}  // namespace

pim::Appointment ToAppointment(Event event, const std::string& calendarId) {
    pim::Appointment appointment;
    appointment.subject = std::move(event.subject);
    appointment.location = std::move(event.location);
    appointment.start = event.start;
    appointment.end = event.end;
    appointment.allDay = event.allDay;
    appointment.recurring = event.recurring;
    appointment.patternStart = event.start;
    if (!calendarId.empty() && event.source.is_object()) event.source[kCalendarId] = calendarId;
    appointment.extra.Set("ical", std::move(event.source));
    return appointment;
}

Event ToEvent(const pim::Appointment& appointment, const SharedCalendars& calendars) {
    Event event;
    event.subject = appointment.subject;
    event.location = appointment.location;
    event.start = appointment.start;
    event.end = appointment.end;
    event.allDay = appointment.allDay;
    event.recurring = appointment.recurring;
    event.uid = "pimhost-" + std::to_string(appointment.oid) + "@tarvix";
    if (appointment.extra.Has("ical")) event.source = appointment.extra.Get("ical");
    if (event.source.is_object() && event.source.contains(kCalendarId) && event.source[kCalendarId].is_string()) {
        auto found = calendars.find(event.source[kCalendarId].get<std::string>());
        if (found != calendars.end()) event.calendar = found->second;
    }
    return event;
}

bool ReadCalendarFile(const std::wstring& path, CalendarFile& file, FileError& error) {
    file = CalendarFile();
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
    text.clear();
    text.shrink_to_fit();
    std::map<const json*, std::string> identifiers;
    for (Event& event : result.events) {
        std::string id;
        if (event.calendar) {
            std::string& known = identifiers[event.calendar.get()];
            if (known.empty()) {
                known = IdentifierOf(*event.calendar);
                file.calendars[known] = *event.calendar;
            }
            id = known;
        }
        file.appointments.push_back(ToAppointment(std::move(event), id));
    }
    file.notes = result.notes;
    return true;
}

bool AddToStore(pim::AppointmentStore& store, CalendarFile&& file, std::vector<LONG>& oids, pim::StoreError& error) {
    return store.Update(
        [&](pim::AppointmentStore& current) {
            oids.clear();
            json kept = current.Extra().Get(kCalendarsMember);
            if (kept.is_null()) kept = json::object();
            if (!kept.is_object()) {
                error.message = std::wstring(L"its member \"") + win32::FromUtf8(kCalendarsMember) +
                                L"\" is not an object, so no calendar can be kept in it";
                return false;
            }
            // A calendar kept before is kept once; another one whose identifier happens to
            // be taken gets one of its own.
            std::map<std::string, std::string> renamed;
            for (const auto& calendar : file.calendars) {
                std::string id = calendar.first;
                for (int n = 2; kept.contains(id) && kept[id] != calendar.second; ++n)
                    id = calendar.first + "-" + std::to_string(n);
                kept[id] = calendar.second;
                if (id != calendar.first) renamed[calendar.first] = id;
            }
            if (!file.calendars.empty()) current.Extra().Set(kCalendarsMember, std::move(kept));
            for (pim::Appointment& appointment : file.appointments) {
                json source = renamed.empty() ? json() : appointment.extra.Get("ical");
                if (source.is_object() && source.contains(kCalendarId) && source[kCalendarId].is_string() &&
                    renamed.count(source[kCalendarId].get<std::string>())) {
                    source[kCalendarId] = renamed[source[kCalendarId].get<std::string>()];
                    appointment.extra.Set("ical", std::move(source));
                }
                const LONG oid = current.Add(std::move(appointment));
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

bool WriteCalendarFile(const std::wstring& path, const pim::AppointmentStore& store,
                       const std::vector<const pim::Appointment*>& appointments, std::vector<std::string>& notes,
                       std::wstring& why) {
    SharedCalendars calendars;
    const json kept = store.Extra().Get(kCalendarsMember);
    if (kept.is_object())
        for (auto calendar = kept.begin(); calendar != kept.end(); ++calendar)
            calendars[calendar.key()] = std::make_shared<const json>(calendar.value());
    std::vector<Event> events;
    for (const pim::Appointment* appointment : appointments) events.push_back(ToEvent(*appointment, calendars));
    const std::string text = ExportCalendar(events, notes);
    return win32::WriteFileAtomically(path, text, why);
}

}  // namespace ical
