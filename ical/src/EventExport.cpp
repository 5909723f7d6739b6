// Export: events as one calendar, each written back from what import kept of it.
#include "ical/Event.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/TextValue.h"

#include "win32/Utf8.h"

#include <map>
#include <memory>
#include <set>

namespace ical {

namespace {

using nlohmann::json;

const long long kSecondsPerDay = 86400;

bool ReadLines(const json& value, std::vector<std::string>& lines) {
    lines.clear();
    if (!value.is_array()) return false;
    for (const json& item : value) {
        if (!item.is_string() || !IsValidLineText(item.get_ref<const std::string&>())) return false;
        lines.push_back(item.get<std::string>());
    }
    return true;
}

const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Lines that are content lines with BEGIN and END balanced, all inside the outermost
// component when wholeComponent.
bool Balanced(const std::vector<std::string>& lines, bool wholeComponent) {
    std::vector<std::string> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (!ParseContentLine({lines[i], 0}, line, ignored)) return false;
        if (wholeComponent && open.empty() && i > 0) return false;
        if (line.Is("BEGIN")) {
            open.push_back(line.value);
        } else if (line.Is("END")) {
            if (open.empty() || !EqualsNoCase(line.value, open.back().c_str())) return false;
            open.pop_back();
        } else if (wholeComponent && open.empty()) {
            return false;
        }
    }
    return open.empty() && !(wholeComponent && lines.empty());
}

// What a calendar held besides its events, checked: lines edited into something else are
// left out.
struct CalendarLines {
    std::vector<std::string> properties;
    std::vector<std::vector<std::string>> timezones;
};

// The "calendar" and "timezones" members of a calendar's blocks, or of an event's source
// in stores written before calendars were kept apart.
std::shared_ptr<const CalendarLines> ReadCalendarLines(const json& holder) {
    auto read = std::make_shared<CalendarLines>();
    if (const json* calendar = Member(holder, "calendar")) {
        std::vector<std::string> lines;
        if (ReadLines(*calendar, lines)) {
            for (const std::string& text : lines) {
                ContentLine line;
                Error ignored;
                if (ParseContentLine({text, 0}, line, ignored) && !line.Is("BEGIN") && !line.Is("END")) {
                    read->properties.push_back(text);
                }
            }
        }
    }
    if (const json* timezones = Member(holder, "timezones")) {
        if (timezones->is_array()) {
            for (const json& block : *timezones) {
                std::vector<std::string> lines;
                if (ReadLines(block, lines) && Balanced(lines, true)) read->timezones.push_back(lines);
            }
        }
    }
    return read;
}

// What import kept of one event, checked: a source that was edited into something
// else is not used.
struct Source {
    std::vector<std::string> event;
    std::shared_ptr<const CalendarLines> calendar;  // shared by the events of one calendar
    bool haveImported = false;
    std::string subject, location;
    DATE start = 0, end = 0;
    bool allDay = false, recurring = false;
};

bool ReadSource(const json& value, Source& source) {
    const json* event = Member(value, "event");
    if (!event || !ReadLines(*event, source.event) || !Balanced(source.event, false)) return false;
    if (Member(value, "calendar") || Member(value, "timezones")) source.calendar = ReadCalendarLines(value);
    const json* imported = Member(value, "imported");
    const json* subject = imported ? Member(*imported, "subject") : nullptr;
    const json* location = imported ? Member(*imported, "location") : nullptr;
    const json* start = imported ? Member(*imported, "start") : nullptr;
    const json* end = imported ? Member(*imported, "end") : nullptr;
    const json* allDay = imported ? Member(*imported, "allDay") : nullptr;
    const json* recurring = imported ? Member(*imported, "recurring") : nullptr;
    source.haveImported = subject && subject->is_string() && location && location->is_string() && start &&
                          start->is_number() && end && end->is_number() && allDay && allDay->is_boolean() &&
                          recurring && recurring->is_boolean();
    if (source.haveImported) {
        source.subject = subject->get<std::string>();
        source.location = location->get<std::string>();
        source.start = start->get<double>();
        source.end = end->get<double>();
        source.allDay = allDay->get<bool>();
        source.recurring = recurring->get<bool>();
    }
    return true;
}

// Wall-clock seconds of a DATE: DATEs before 1899-12-30 count their time forwards from
// midnight while their days count backwards, so they are compared and subtracted here.
long long SecondsOf(DATE value) {
    DateTime time;
    return FromOleDate(value, time) ? ToCivilSeconds(time) : 0;
}

bool SameTime(DATE a, DATE b) { return SecondsOf(a) == SecondsOf(b); }

DATE LaterOf(DATE a, DATE b) { return SecondsOf(a) >= SecondsOf(b) ? a : b; }

long long DayNumber(DATE value) {
    DateTime time;
    if (!FromOleDate(value, time)) return 0;
    time.hour = time.minute = time.second = 0;
    return ToCivilSeconds(time) / kSecondsPerDay;  // whole days: the division is exact
}

DateTime DateOf(DATE value) {
    DateTime time;
    FromOleDate(value, time);
    time.hour = time.minute = time.second = 0;
    time.isDate = true;
    return time;
}

std::string Describe(const Event& event) {
    if (!event.subject.empty()) return "\"" + win32::ToUtf8(event.subject) + "\"";
    return event.uid.empty() ? std::string("an event without subject") : "the event " + event.uid;
}

std::vector<Parameter> ParamsWithout(const ContentLine* line, const char* a, const char* b) {
    std::vector<Parameter> params;
    if (!line) return params;
    for (const Parameter& p : line->params) {
        if (!EqualsNoCase(p.name, a) && !EqualsNoCase(p.name, b)) params.push_back(p);
    }
    return params;
}

bool IsDateLine(const ContentLine& line) {
    DateTime time;
    std::string ignored;
    return EqualsNoCase(line.ParamValue("VALUE"), "DATE") ||
           (ParseDateTimeValue(line.value, time, ignored) && time.isDate);
}

// A DTSTART or DTEND for a device-local time: a DATE for an all-day event, else in the
// zone the original line had (its TZID, or UTC), else floating.
std::string TimeLine(const std::string& name, const ContentLine* original, DATE value, bool allDay,
                     const Event& event, std::vector<std::string>& notes) {
    std::vector<Parameter> params = ParamsWithout(original, "VALUE", "TZID");
    if (allDay) {
        params.insert(params.begin(), Parameter{"VALUE", {"DATE"}, std::string()});
        return FormatContentLine(name, params, FormatDateTimeValue(DateOf(value)));
    }
    DateTime device;
    FromOleDate(value, device);
    Zone zone;
    if (original && !IsDateLine(*original)) {
        const Parameter* tzid = original->Param("TZID");
        const std::string tzidName = original->ParamValue("TZID");
        if (!original->value.empty() && original->value.back() == 'Z') {
            zone.kind = Zone::Utc;
        } else if (tzid) {
            if (FindZone(tzidName, zone)) {
                params.insert(params.begin(), *tzid);
            } else {
                notes.push_back(name + " of " + Describe(event) + " is written as device-local time: the time zone \"" +
                                tzidName + "\" is not known here");
            }
        }
    }
    DateTime wall;
    if (!DeviceToZone(zone, device, wall)) {
        if (zone.kind == Zone::Named) params.erase(params.begin());
        notes.push_back(name + " of " + Describe(event) + " is written as device-local time: it cannot be converted");
        zone = Zone();
        wall = device;
    }
    wall.isDate = false;
    wall.utc = zone.kind == Zone::Utc;
    return FormatContentLine(name, params, FormatDateTimeValue(wall));
}

std::string TextLine(const std::string& name, const ContentLine* original, const std::wstring& text) {
    return FormatContentLine(name, original ? original->params : std::vector<Parameter>(),
                             EscapeText(win32::ToUtf8(text)));
}

// The end to write for an all-day event: at least the day after its start.
DATE AllDayEnd(const Event& event) {
    if (DayNumber(event.end) > DayNumber(event.start)) return event.end;
    return ToOleDate(AddDays(DateOf(event.start), 1));
}

bool IsRecurrenceProperty(const ContentLine& line) {
    return line.Is("RRULE") || line.Is("RDATE") || line.Is("EXDATE") || line.Is("EXRULE");
}

std::string UtcStamp() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    DateTime stamp = FromSystemTime(now);
    stamp.utc = true;
    return FormatDateTimeValue(stamp);
}

void WriteNewEvent(const Event& event, std::string& out, std::vector<std::string>& notes) {
    out += "BEGIN:VEVENT\r\n";
    out += FoldLine("UID:" + EscapeText(event.uid));
    out += FoldLine("DTSTAMP:" + UtcStamp());
    out += FoldLine(TimeLine("DTSTART", nullptr, event.start, event.allDay, event, notes));
    out += FoldLine(TimeLine("DTEND", nullptr, event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start),
                             event.allDay, event, notes));
    if (!event.subject.empty()) out += FoldLine(TextLine("SUMMARY", nullptr, event.subject));
    if (!event.location.empty()) out += FoldLine(TextLine("LOCATION", nullptr, event.location));
    out += "END:VEVENT\r\n";
    if (event.recurring) {
        notes.push_back(Describe(event) + " is recurring, but its rule is not known: it is written as a single event");
    }
}

// The event's own lines as they came, with the modelled properties that changed since
// the import written anew.
void WriteSourceEvent(const Event& event, const Source& source, std::string& out, std::vector<std::string>& notes) {
    const bool known = source.haveImported;
    const bool subjectChanged = !known || win32::ToUtf8(event.subject) != source.subject;
    const bool locationChanged = !known || win32::ToUtf8(event.location) != source.location;
    const bool allDayChanged = !known || event.allDay != source.allDay;
    const bool startChanged = allDayChanged || (event.allDay ? DayNumber(event.start) != DayNumber(source.start)
                                                             : !SameTime(event.start, source.start));
    const DATE end = event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start);
    const bool endChanged = allDayChanged || (event.allDay ? DayNumber(end) != DayNumber(source.end)
                                                           : !SameTime(end, source.end));
    const bool lengthChanged =
        allDayChanged || (event.allDay ? DayNumber(end) - DayNumber(event.start) != DayNumber(source.end) - DayNumber(source.start)
                                       : SecondsOf(end) - SecondsOf(event.start) != SecondsOf(source.end) - SecondsOf(source.start));
    const bool recurrenceDropped = !event.recurring && (!known || source.recurring);

    std::vector<ContentLine> lines(source.event.size());
    bool haveSummary = false, haveLocation = false, haveEnd = false, haveRule = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Error ignored;
        ParseContentLine({source.event[i], 0}, lines[i], ignored);  // checked when the source was read
    }

    out += "BEGIN:VEVENT\r\n";
    int depth = 0;
    for (const ContentLine& line : lines) {
        std::string text = line.text;
        if (line.Is("BEGIN")) {
            ++depth;
        } else if (line.Is("END")) {
            --depth;
        } else if (depth == 0) {
            if (line.Is("SUMMARY")) {
                haveSummary = true;
                if (subjectChanged) text = event.subject.empty() ? std::string() : TextLine(line.name, &line, event.subject);
            } else if (line.Is("LOCATION")) {
                haveLocation = true;
                if (locationChanged) text = event.location.empty() ? std::string() : TextLine(line.name, &line, event.location);
            } else if (line.Is("DTSTART")) {
                if (startChanged) text = TimeLine(line.name, &line, event.start, event.allDay, event, notes);
            } else if (line.Is("DTEND")) {
                haveEnd = true;
                if (endChanged) text = TimeLine(line.name, &line, end, event.allDay, event, notes);
            } else if (line.Is("DURATION")) {
                haveEnd = true;
                if (lengthChanged) {
                    Duration length;
                    if (event.allDay) length.days = DayNumber(end) - DayNumber(event.start);
                    else length.seconds = SecondsOf(end) - SecondsOf(event.start);
                    text = FormatContentLine(line.name, line.params, FormatDuration(length));
                }
            } else if (IsRecurrenceProperty(line)) {
                haveRule = haveRule || line.Is("RRULE");
                if (recurrenceDropped) text.clear();
            }
        }
        if (!text.empty()) out += FoldLine(text);
    }
    if (!haveEnd && endChanged) {
        const ContentLine* dtstart = nullptr;
        for (const ContentLine& line : lines) {
            if (line.Is("DTSTART")) dtstart = &line;
        }
        out += FoldLine(TimeLine("DTEND", dtstart, end, event.allDay, event, notes));
    }
    if (!haveSummary && !event.subject.empty()) out += FoldLine(TextLine("SUMMARY", nullptr, event.subject));
    if (!haveLocation && !event.location.empty()) out += FoldLine(TextLine("LOCATION", nullptr, event.location));
    out += "END:VEVENT\r\n";
    if (event.recurring && !haveRule) {
        notes.push_back(Describe(event) + " is recurring, but its rule is not known: it is written as a single event");
    }
}

std::string TimezoneId(const std::vector<std::string>& block) {
    for (size_t i = 1; i < block.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (ParseContentLine({block[i], 0}, line, ignored) && line.Is("TZID")) return line.value;
        if (line.Is("BEGIN")) break;  // the zone's own TZID comes before its sub-components
    }
    return std::string();
}

}  // namespace

std::string ExportCalendar(const std::vector<Event>& events, std::vector<std::string>& notes) {
    std::vector<Source> sources(events.size());
    std::vector<bool> haveSource(events.size(), false);
    // Each calendar's blocks are read once, however many of its events there are.
    std::map<const json*, std::shared_ptr<const CalendarLines>> calendars;
    std::set<const CalendarLines*> seen;
    const std::vector<std::string>* header = nullptr;
    std::vector<std::string> timezoneIds;
    std::vector<const std::vector<std::string>*> timezones;
    bool headersDiffer = false;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].source.is_null()) continue;
        haveSource[i] = ReadSource(events[i].source, sources[i]);
        if (!haveSource[i]) {
            notes.push_back(Describe(events[i]) + " is written from its fields alone: its iCalendar source is damaged");
            continue;
        }
        if (events[i].calendar) {
            std::shared_ptr<const CalendarLines>& lines = calendars[events[i].calendar.get()];
            if (!lines) lines = ReadCalendarLines(*events[i].calendar);
            sources[i].calendar = lines;
        }
        if (!sources[i].calendar || !seen.insert(sources[i].calendar.get()).second) continue;
        const CalendarLines& calendar = *sources[i].calendar;
        if (!calendar.properties.empty()) {
            if (!header) header = &calendar.properties;
            else if (*header != calendar.properties) headersDiffer = true;
        }
        for (const std::vector<std::string>& block : calendar.timezones) {
            const std::string id = TimezoneId(block);
            bool seen = false;
            for (size_t k = 0; k < timezones.size() && !seen; ++k) {
                seen = id.empty() ? *timezones[k] == block : timezoneIds[k] == id;
            }
            if (!seen) {
                timezoneIds.push_back(id);
                timezones.push_back(&block);
            }
        }
    }
    if (headersDiffer) notes.push_back("the events come from different calendars: the header of the first is written");

    std::string out = "BEGIN:VCALENDAR\r\n";
    if (header) {
        for (const std::string& line : *header) out += FoldLine(line);
    } else {
        out += "PRODID:-//Korvane//Tarvix pimhost//EN\r\nVERSION:2.0\r\n";
    }
    for (const std::vector<std::string>* block : timezones) {
        for (const std::string& line : *block) out += FoldLine(line);
    }
    for (size_t i = 0; i < events.size(); ++i) {
        DateTime ignored;
        if (!FromOleDate(events[i].start, ignored) || !FromOleDate(events[i].end, ignored)) {
            notes.push_back(Describe(events[i]) + " is left out: its start or end is not a valid date");
            continue;
        }
        if (haveSource[i]) WriteSourceEvent(events[i], sources[i], out, notes);
        else WriteNewEvent(events[i], out, notes);
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

}  // namespace ical
