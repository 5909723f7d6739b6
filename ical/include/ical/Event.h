// iCalendar events <-> appointments as the store models them. Import keeps everything
// the store does not model in Event::source, and export writes it back as it was, with
// only the fields that changed since the import written anew.
#pragma once

#include "ical/ContentLine.h"

#include <windows.h>
#include <oleauto.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace ical {

struct Event {
    std::wstring subject;
    std::wstring location;
    DATE start = 0;  // device-local; an all-day event starts at midnight
    DATE end = 0;    // an all-day event ends at midnight after its last day
    bool allDay = false;
    bool recurring = false;
    // The UID; for an event without a source, the UID export gives it.
    std::string uid;
    // What export needs to write the event back as it came: an object with
    //   "event":     the lines between BEGIN:VEVENT and END:VEVENT, unfolded, as written
    //   "imported":  subject, location, start, end, allDay and recurring as imported
    // and, in stores written before calendars were kept apart, "calendar" and "timezones"
    // as below. Null for an event that did not come from a file.
    nlohmann::json source;
    // What its VCALENDAR holds besides events, shared by all events of that calendar (a
    // long VTIMEZONE is kept once, not once an event): an object with
    //   "calendar":  the properties of its VCALENDAR (PRODID, VERSION, CALSCALE, X-...)
    //   "timezones": the VTIMEZONE components of its file, each a list of lines
    // Null when the source holds them or the event did not come from a file.
    std::shared_ptr<const nlohmann::json> calendar;
};

struct ImportResult {
    std::vector<Event> events;
    std::vector<std::string> notes;  // what was left out, for the user
};

// The VEVENTs of an iCalendar text (UTF-8). All or nothing: on any fault error says
// where and what, and no event is given.
bool ImportCalendar(const std::string& text, ImportResult& result, Error& error);

// One VCALENDAR with the events, UTF-8 with CRLF, folded at 75 octets. The header and
// the time zones come from the events' sources (the first event's header wins); notes
// tell of anything that could not be written as it was.
std::string ExportCalendar(const std::vector<Event>& events, std::vector<std::string>& notes);

}  // namespace ical
