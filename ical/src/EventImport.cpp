// Import: the VEVENTs of a file as events, with what export needs to write them back.
#include "ical/Event.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/TextValue.h"

#include "win32/Utf8.h"

#include <map>

namespace ical {

namespace {

using nlohmann::json;


// A DTSTART or DTEND as written and as device-local time.
struct TimeValue {
    DateTime wall;
    Zone zone;
    DateTime device;
};

std::string LineRef(const Document& document, const Component& component) {
    return "the " + component.name + " of line " + std::to_string(document.lines[component.begin].line);
}

bool ReadTimeProperty(const ContentLine& line, TimeValue& time, Error& error) {
    std::string whatWrong;
    if (!ParseDateTimeValue(line.value, time.wall, whatWrong)) {
        error = {line.line, line.name + ": " + whatWrong};
        return false;
    }
    const std::string valueType = line.ParamValue("VALUE");
    const bool typeFits = valueType.empty() ||
                          (EqualsNoCase(valueType, "DATE") && time.wall.isDate) ||
                          (EqualsNoCase(valueType, "DATE-TIME") && !time.wall.isDate);
    if (!typeFits) {
        error = {line.line, line.name + ": VALUE=" + valueType + " does not fit the value \"" + line.value + "\""};
        return false;
    }
    time.zone = Zone();
    const Parameter* tzid = line.Param("TZID");
    if (tzid && !time.wall.isDate) {
        const std::string name = tzid->values.empty() ? std::string() : tzid->values.front();
        if (time.wall.utc) {
            error = {line.line, line.name + ": a UTC time (ending in Z) cannot have a TZID"};
            return false;
        }
        if (!FindZone(name, time.zone)) {
            error = {line.line, "unknown time zone \"" + name + "\" in " + line.name +
                                    ": a TZID must name a zone of this system's time-zone table (such as "
                                    "\"W. Europe Standard Time\") or a common IANA zone (such as \"Europe/Berlin\")"};
            return false;
        }
    } else if (time.wall.utc) {
        time.zone.kind = Zone::Utc;
    }
    if (time.wall.isDate) {
        time.device = time.wall;
        return true;
    }
    if (!ZoneToDevice(time.zone, time.wall, time.device)) {
        error = {line.line, line.name + ": the time \"" + line.value + "\" cannot be converted to the device's zone"};
        return false;
    }
    return true;
}

// The order of two times of one event, in UTC when both have a zone (so that a DST
// change between them cannot reverse it), else on the device's wall clock.
bool EndsBeforeStart(const TimeValue& start, const TimeValue& end) {
    if (start.zone.kind != Zone::Floating && end.zone.kind != Zone::Floating) {
        DateTime startUtc, endUtc;
        if (ZoneToUtc(start.zone, start.wall, startUtc) && ZoneToUtc(end.zone, end.wall, endUtc)) {
            return ToCivilSeconds(endUtc) < ToCivilSeconds(startUtc);
        }
    }
    return ToCivilSeconds(end.device) < ToCivilSeconds(start.device);
}

bool ContainsNoCase(const std::string& text, const char* upperPart) {
    std::string upper;
    for (char c : text) upper += UpperAscii(c);
    return upper.find(upperPart) != std::string::npos;
}

json LinesOf(const Document& document, size_t first, size_t last) {
    json lines = json::array();
    for (size_t i = first; i < last; ++i) lines.push_back(document.lines[i].text);
    return lines;
}

bool ImportEvent(const Document& document, const Component& component, Event& event, Error& error) {
    const ContentLine* summary = nullptr;
    const ContentLine* location = nullptr;
    const ContentLine* dtstart = nullptr;
    const ContentLine* dtend = nullptr;
    const ContentLine* duration = nullptr;
    const ContentLine* uid = nullptr;
    bool recurring = false;
    for (size_t index : component.properties) {
        const ContentLine& line = document.lines[index];
        const ContentLine** single = nullptr;
        if (line.Is("SUMMARY")) single = &summary;
        else if (line.Is("LOCATION")) single = &location;
        else if (line.Is("DTSTART")) single = &dtstart;
        else if (line.Is("DTEND")) single = &dtend;
        else if (line.Is("DURATION")) single = &duration;
        else if (line.Is("UID")) single = &uid;
        else if (line.Is("RRULE")) {
            if (!ContainsNoCase(line.value, "FREQ=")) {
                error = {line.line, "RRULE without FREQ"};
                return false;
            }
            recurring = true;
        }
        if (single && *single) {
            error = {line.line, line.name + " appears twice in " + LineRef(document, component)};
            return false;
        }
        if (single) *single = &line;
    }
    if (!dtstart) {
        error = {document.lines[component.begin].line, LineRef(document, component) + " has no DTSTART"};
        return false;
    }
    if (dtend && duration) {
        error = {duration->line, LineRef(document, component) + " has both DTEND and DURATION"};
        return false;
    }

    TimeValue start;
    if (!ReadTimeProperty(*dtstart, start, error)) return false;
    const bool allDay = start.wall.isDate;
    DateTime endDevice;
    if (dtend) {
        TimeValue end;
        if (!ReadTimeProperty(*dtend, end, error)) return false;
        if (end.wall.isDate != allDay) {
            error = {dtend->line, allDay ? "DTEND must be a DATE like DTSTART" : "DTEND must be a DATE-TIME like DTSTART"};
            return false;
        }
        if (EndsBeforeStart(start, end)) {
            error = {dtend->line, "DTEND is before DTSTART"};
            return false;
        }
        endDevice = end.device;
        // An all-day event whose end equals its start still covers its day.
        if (allDay && ToCivilSeconds(end.device) == ToCivilSeconds(start.device)) endDevice = AddDays(start.device, 1);
    } else if (duration) {
        Duration length;
        std::string whatWrong;
        if (!ParseDuration(duration->value, length, whatWrong)) {
            error = {duration->line, "DURATION: " + whatWrong};
            return false;
        }
        if (allDay) {
            if (length.seconds != 0) {
                error = {duration->line, "DURATION of an all-day event must be whole days or weeks"};
                return false;
            }
            endDevice = AddDays(start.device, length.days);
        } else if (!AddDurationToDevice(start.zone, start.wall, length, endDevice)) {
            error = {duration->line, "DURATION: the end lies outside the years 1601 to 9999"};
            return false;
        }
    } else {
        endDevice = allDay ? AddDays(start.device, 1) : start.device;
    }
    DateTime check;
    if (!FromOleDate(ToOleDate(endDevice), check) || !FromOleDate(ToOleDate(start.device), check)) {
        error = {dtstart->line, "the event lies outside the years 1601 to 9999"};
        return false;
    }

    event = Event();
    if (summary) event.subject = win32::FromUtf8(UnescapeText(summary->value));
    if (location) event.location = win32::FromUtf8(UnescapeText(location->value));
    if (uid) event.uid = UnescapeText(uid->value);
    event.start = ToOleDate(start.device);
    event.end = ToOleDate(endDevice);
    event.allDay = allDay;
    event.recurring = recurring;
    event.source = json::object();
    event.source["event"] = LinesOf(document, component.begin + 1, component.end);
    event.source["imported"] = {
        {"subject", win32::ToUtf8(event.subject)}, {"location", win32::ToUtf8(event.location)},
        {"start", event.start}, {"end", event.end}, {"allDay", event.allDay}, {"recurring", event.recurring}};
    return true;
}

}  // namespace

bool ImportCalendar(const std::string& text, ImportResult& result, Error& error) {
    result = ImportResult();
    Document document;
    if (!ParseDocument(text, document, error)) return false;
    std::map<std::string, int> skipped;
    std::vector<Event> events;
    for (const Component& calendar : document.calendars) {
        json blocks = {{"calendar", json::array()}, {"timezones", json::array()}};
        for (size_t index : calendar.properties) blocks["calendar"].push_back(document.lines[index].text);
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") blocks["timezones"].push_back(LinesOf(document, child.begin, child.end + 1));
        }
        const auto shared = std::make_shared<const json>(std::move(blocks));
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") continue;
            if (child.name != "VEVENT") {
                ++skipped[child.name];
                continue;
            }
            Event event;
            if (!ImportEvent(document, child, event, error)) return false;
            event.calendar = shared;
            events.push_back(std::move(event));
        }
    }
    for (const auto& entry : skipped) {
        result.notes.push_back("skipped " + std::to_string(entry.second) + " " + entry.first +
                               (entry.second == 1 ? " component" : " components") + ": only events are imported");
    }
    result.events = std::move(events);
    return true;
}

}  // namespace ical
