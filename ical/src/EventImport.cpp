// Import: the VEVENTs of a file as events, with what export needs to write them back.
#include "ical/Event.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/TextValue.h"
#include "ical/VTimeZone.h"

#include "win32/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <unordered_map>

namespace ical {

namespace {

using nlohmann::json;

const long long kSecondsPerDay = 86400;

// A DTSTART, DTEND or RECURRENCE-ID as written, as device-local time and, when it has a
// zone, as the instant it stands for.
struct TimeValue {
    DateTime wall;
    Zone zone;
    DateTime device;
    bool hasInstant = false;
    long long instant = 0;
};

std::string LineRef(const Document& document, const Component& component) {
    return "the " + component.name + " of line " + std::to_string(document.lines[component.begin].line);
}

// The wall clock of time counted in zone: its device time and instant.
bool PlaceInZone(TimeValue& time, const Zone& zone) {
    time.zone = zone;
    time.hasInstant = false;
    if (time.wall.isDate || zone.kind == Zone::Floating) {
        time.device = time.wall;
        time.device.utc = false;
        return true;
    }
    time.hasInstant = ZoneToInstant(zone, time.wall, time.instant);
    return time.hasInstant && InstantToDevice(time.instant, time.device);
}

// What the VEVENTs of one calendar are read with, and where the repairs that leniency
// made are told.
struct EventContext {
    const Document& document;
    const CalendarZones& zones;
    std::string method;  // the calendar's METHOD, empty when it is no iTIP message
    std::string key;     // of the calendar
    bool strict;
    std::vector<std::string>& repairs;  // "line N: ... read as ..."

    void Repair(int line, const std::string& what) {
        repairs.push_back("line " + std::to_string(line) + ": " + what);
    }
};

// Names that writers put as the TZID of a time that ends in "Z" (UTC already).
bool IsUtcZoneName(const std::string& name) {
    for (const char* utc : {"UTC", "Etc/UTC", "GMT", "Etc/GMT", "Z"}) {
        if (EqualsNoCase(name, utc)) return true;
    }
    return false;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The zone a date-time line names with TZID, the leniency for what every reader takes
// counted as a repair.
bool ReadTimeZone(const ContentLine& line, const TimeValue& time, EventContext& context, Zone& zone,
                  Error& error) {
    const std::string name = line.ParamValue("TZID");
    std::string whatWrong;
    if (time.wall.utc) {
        if (context.strict || !IsUtcZoneName(name)) {
            error = {line.line, line.name + ": a UTC time (ending in Z) cannot have a TZID"};
            return false;
        }
        context.Repair(line.line, line.name + ": the UTC time with TZID=" + name + " read as UTC");
        zone.kind = Zone::Utc;
        return true;
    }
    const bool blank = IsBlank(name);
    if ((blank && context.strict) || !context.zones.Find(name, zone, whatWrong)) {
        error = {line.line, "unknown time zone \"" + name + "\" in " + line.name + ": " +
                                (whatWrong.empty() ? "a blank TZID names no zone" : whatWrong)};
        return false;
    }
    if (blank) context.Repair(line.line, line.name + ": the blank TZID read as the calendar's VTIMEZONE of blank name");
    // A zone newer than CLDR's table, which the IANA database names.
    const std::string newer = blank ? std::string() : context.zones.IanaOnlyKey(name);
    if (!newer.empty()) {
        const std::string what = "TZID=" + name + ", which only the IANA database names, ";
        if (context.strict) {
            error = {line.line, "unknown time zone \"" + name + "\" in " + line.name + ": it is newer than this "
                                "system's table (without --strict it is read as \"" + newer + "\")"};
            return false;
        }
        context.Repair(line.line, line.name + ": " + what + "read as \"" + newer + "\"");
    }
    return true;
}

bool ReadTimeProperty(const ContentLine& line, EventContext& context, TimeValue& time, Error& error) {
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
    Zone zone;
    if (line.Param("TZID") && !time.wall.isDate) {
        if (!ReadTimeZone(line, time, context, zone, error)) return false;
    } else if (time.wall.utc) {
        zone.kind = Zone::Utc;
    }
    if (!PlaceInZone(time, zone)) {
        error = {line.line, line.name + ": the time \"" + line.value + "\" cannot be converted to the device's zone"};
        return false;
    }
    return true;
}

// The order of two times of one event: by their instants when both have one (so that a
// change of daylight saving between them cannot reverse it), else on the wall clock.
bool EndsBeforeStart(const TimeValue& start, const TimeValue& end) {
    if (start.hasInstant && end.hasInstant) return end.instant < start.instant;
    return ToCivilSeconds(end.device) < ToCivilSeconds(start.device);
}

// The lines from first to last as written, without those that are not content lines.
std::vector<std::string> TextsOf(const Document& document, size_t first, size_t last) {
    std::vector<std::string> lines;
    for (size_t i = first; i < last; ++i) {
        if (!document.lines[i].unreadable) lines.push_back(document.lines[i].text);
    }
    return lines;
}

json LinesOf(const Document& document, size_t first, size_t last) {
    json lines = json::array();
    lines.get_ref<json::array_t&>().reserve(last > first ? last - first : 0);
    for (size_t i = first; i < last; ++i) {
        if (!document.lines[i].unreadable) lines.push_back(document.lines[i].text);
    }
    return lines;
}

// Lines left out of a component that can still be read, for the user.
void NoteUnreadableLines(const Component& component, std::vector<std::string>& notes) {
    std::vector<Error> lines;
    UnreadableLines(component, lines);
    for (const Error& line : lines) {
        notes.push_back("line " + std::to_string(line.line) + ": " + line.message + "; the line is left out");
    }
}

enum class EventRead { event, fault, notAnEvent };

// The properties of a VEVENT that import models, each at most once.
struct EventLines {
    const ContentLine* summary = nullptr;
    const ContentLine* location = nullptr;
    const ContentLine* dtstart = nullptr;
    const ContentLine* dtend = nullptr;
    const ContentLine* duration = nullptr;
    const ContentLine* uid = nullptr;
    const ContentLine* recurrenceId = nullptr;
    bool recurring = false;
};

bool FindEventLines(const Document& document, const Component& component, EventLines& found, Error& error) {
    for (size_t index : component.properties) {
        const ContentLine& line = document.lines[index];
        const ContentLine** single = nullptr;
        if (line.Is("SUMMARY")) single = &found.summary;
        else if (line.Is("LOCATION")) single = &found.location;
        else if (line.Is("DTSTART")) single = &found.dtstart;
        else if (line.Is("DTEND")) single = &found.dtend;
        else if (line.Is("DURATION")) single = &found.duration;
        else if (line.Is("UID")) single = &found.uid;
        else if (line.Is("RECURRENCE-ID")) single = &found.recurrenceId;
        else if (line.Is("RRULE")) {
            if (!ContainsNoCase(line.value, "FREQ=")) {
                error = {line.line, "RRULE without FREQ"};
                return false;
            }
            found.recurring = true;
        } else if (line.Is("RDATE") && !line.value.empty()) {
            found.recurring = true;  // the dates alone make it recur
        }
        if (single && *single) {
            error = {line.line, line.name + " appears twice in " + LineRef(document, component)};
            return false;
        }
        if (single) *single = &line;
    }
    return true;
}

// A DURATION, with the trailing "T" that some writers leave after whole days ("P3DT").
bool ReadDuration(const ContentLine& line, EventContext& context, Duration& length, Error& error) {
    std::string whatWrong;
    if (ParseDuration(line.value, length, whatWrong)) return true;
    const std::string& value = line.value;
    std::string ignored;
    if (!context.strict && value.size() > 1 && value.back() == 'T' &&
        ParseDuration(value.substr(0, value.size() - 1), length, ignored)) {
        context.Repair(line.line, "DURATION \"" + value + "\" read as \"" + value.substr(0, value.size() - 1) + "\"");
        return true;
    }
    error = {line.line, "DURATION: " + whatWrong};
    return false;
}

// Where an event ends, device-local and, when it has a zone, as an instant.
struct EventEnd {
    DateTime device;
    bool hasInstant = false;
    long long instant = 0;
};

bool ReadEndTime(const ContentLine& dtend, const TimeValue& start, EventContext& context, EventEnd& result,
                 Error& error) {
    const bool allDay = start.wall.isDate;
    TimeValue end;
    if (!ReadTimeProperty(dtend, context, end, error)) return false;
    if (end.wall.isDate != allDay) {
        error = {dtend.line, allDay ? "DTEND must be a DATE like DTSTART" : "DTEND must be a DATE-TIME like DTSTART"};
        return false;
    }
    // A floating start with a zoned end (or the other way round): the end counts on the
    // start's clock, so that the event reads the same on every device.
    if (!allDay && (start.zone.kind == Zone::Floating) != (end.zone.kind == Zone::Floating)) {
        end.wall.utc = false;
        if (!PlaceInZone(end, start.zone)) {
            error = {dtend.line, "DTEND: the time \"" + dtend.value + "\" cannot be converted"};
            return false;
        }
    }
    if (EndsBeforeStart(start, end)) {
        error = {dtend.line, "DTEND is before DTSTART"};
        return false;
    }
    result.device = end.device;
    result.hasInstant = end.hasInstant;
    result.instant = end.instant;
    // An all-day event whose end equals its start still covers its day.
    if (allDay && ToCivilSeconds(end.device) == ToCivilSeconds(start.device)) result.device = AddDays(start.device, 1);
    return true;
}

bool EndAfterDuration(const ContentLine& duration, const TimeValue& start, EventContext& context, EventEnd& result,
                      Error& error) {
    Duration length;
    if (!ReadDuration(duration, context, length, error)) return false;
    if (start.wall.isDate) {
        // Whole days given in seconds (PT86400S) are days too.
        if (length.seconds % kSecondsPerDay != 0) {
            error = {duration.line, "DURATION of an all-day event must be whole days or weeks"};
            return false;
        }
        result.device = AddDays(start.device, length.days + length.seconds / kSecondsPerDay);
    } else if (start.hasInstant) {
        result.hasInstant = AddDurationToInstant(start.zone, start.wall, length, result.instant) &&
                            InstantToDevice(result.instant, result.device);
        if (!result.hasInstant) {
            error = {duration.line, "DURATION: the end lies outside the years 1601 to 9999"};
            return false;
        }
    } else {
        result.device = FromCivilSeconds(ToCivilSeconds(AddDays(start.device, length.days)) + length.seconds);
    }
    return true;
}

// The end by DTEND, by DURATION, or (neither) a day for an all-day event, else the start.
bool ReadEnd(const EventLines& lines, const TimeValue& start, EventContext& context, EventEnd& end, Error& error) {
    if (lines.dtend) return ReadEndTime(*lines.dtend, start, context, end, error);
    if (lines.duration) return EndAfterDuration(*lines.duration, start, context, end, error);
    end.device = start.wall.isDate ? AddDays(start.device, 1) : start.device;
    end.hasInstant = start.hasInstant;
    end.instant = start.instant;
    return true;
}

// What export needs of the event: its lines and how it was imported.
std::string SourceOf(const EventContext& context, const Component& component, const Event& event,
                     const std::string& subject, const std::string& place, const TimeValue& start,
                     const EventEnd& end) {
    json source = json::object();
    source["calendar"] = context.key;
    source["event"] = LinesOf(context.document, component.begin + 1, component.end);
    json& imported = source["imported"];
    imported = {{"subject", subject}, {"location", place},
                {"start", event.start}, {"end", event.end}, {"allDay", event.allDay}, {"recurring", event.recurring}};
    if (event.isOccurrence) imported["recurrenceId"] = event.recurrenceId;
    if (start.hasInstant && end.hasInstant) {
        imported["startInstant"] = start.instant;
        imported["endInstant"] = end.instant;
    }
    return source.dump();  // the lines and texts of a document are UTF-8
}

// One VEVENT of the context's calendar. fault: it cannot be imported (error says where and
// why); notAnEvent: an iTIP message about an event (error says which and why it is left out).
EventRead ImportEvent(EventContext& context, const Component& component, Event& event, Error& error) {
    const Document& document = context.document;
    EventLines lines;
    if (!FindEventLines(document, component, lines, error)) return EventRead::fault;
    if (!lines.dtstart) {
        error = {document.lines[component.begin].line, LineRef(document, component) + " has no DTSTART"};
        // Under METHOD (iTIP) a VEVENT may go without: a reply or a cancellation.
        if (!context.method.empty()) {
            error.message += ": under METHOD:" + context.method + " it is a message about an event, not an event";
            return EventRead::notAnEvent;
        }
        return EventRead::fault;
    }
    if (lines.dtend && lines.duration) {
        error = {lines.duration->line, LineRef(document, component) + " has both DTEND and DURATION"};
        return EventRead::fault;
    }

    TimeValue start;
    EventEnd end;
    if (!ReadTimeProperty(*lines.dtstart, context, start, error) || !ReadEnd(lines, start, context, end, error))
        return EventRead::fault;
    DateTime check;
    if (!FromOleDate(ToOleDate(end.device), check) || !FromOleDate(ToOleDate(start.device), check)) {
        error = {lines.dtstart->line, "the event lies outside the years 1601 to 9999"};
        return EventRead::fault;
    }
    TimeValue occurrence;
    if (lines.recurrenceId && !ReadTimeProperty(*lines.recurrenceId, context, occurrence, error))
        return EventRead::fault;

    event = Event();
    const std::string subject = lines.summary ? UnescapeText(lines.summary->value) : std::string();
    const std::string place = lines.location ? UnescapeText(lines.location->value) : std::string();
    event.subject = win32::FromUtf8(subject);
    event.location = win32::FromUtf8(place);
    if (lines.uid) event.uid = UnescapeText(lines.uid->value);
    event.start = ToOleDate(start.device);
    event.end = ToOleDate(end.device);
    event.allDay = start.wall.isDate;
    event.recurring = lines.recurring;
    event.isOccurrence = lines.recurrenceId != nullptr;
    if (lines.recurrenceId) event.recurrenceId = ToOleDate(occurrence.device);
    event.calendar = context.key;
    event.source = SourceOf(context, component, event, subject, place, start, end);
    return EventRead::event;
}

// The occurrences whose series came too go into its exceptions (the first series of
// their UID, when a file has several); the others follow the events, in their order. In
// place: a large file's events are not moved into a second list.
void AttachOccurrences(std::vector<Event>& events) {
    std::unordered_map<std::string, size_t> seriesOf;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence && !events[i].uid.empty()) seriesOf.emplace(events[i].uid, i);
    }
    std::vector<bool> attached(events.size(), false);
    bool orphans = false;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence) continue;
        const auto series = events[i].uid.empty() ? seriesOf.end() : seriesOf.find(events[i].uid);
        if (series == seriesOf.end()) {
            orphans = true;
            continue;
        }
        events[series->second].exceptions.push_back(std::move(events[i]));
        attached[i] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (attached[i]) continue;
        if (kept != i) events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    if (orphans) {
        std::stable_partition(events.begin(), events.end(), [](const Event& event) { return !event.isOccurrence; });
    }
}

}  // namespace

std::string CalendarBlock::Property(const char* upperName) const {
    for (const std::string& text : header) {
        ContentLine line;
        Error ignored;
        if (ParseContentLine({text, 0}, line, ignored) && line.Is(upperName)) return line.value;
    }
    return std::string();
}

// The lines of a component that has been read: a large file need not stand in memory
// twice, as lines and as events.
void ReleaseLines(Document& document, const Component& component) {
    for (size_t i = component.begin; i <= component.end && i < document.lines.size(); ++i) {
        document.lines[i] = ContentLine();
    }
}

bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result, Error& error) {
    result = ImportResult();
    Document document;
    if (options.strict ? !ParseDocument(text, document, error) : !ReadDocument(text, document, error)) return false;
    for (const Error& problem : document.problems) {
        result.notes.push_back("line " + std::to_string(problem.line) + ": " + problem.message);
    }
    std::vector<Event> events;
    size_t components = 0, read = 0;
    if (options.progress) {
        for (const Component& calendar : document.calendars)
            for (const Component& child : calendar.children) components += child.name != "VTIMEZONE";
    }
    for (const Component& calendar : document.calendars) {
        const std::string key = std::to_string(result.calendars.size() + 1);
        if (calendar.implicit) {
            result.notes.push_back("line " + std::to_string(document.lines[calendar.begin].line) +
                                   ": components without BEGIN:VCALENDAR before them are read as one calendar");
        }
        if (!calendar.problem.empty()) {
            result.notes.push_back("line " + std::to_string(calendar.problemLine) + ": " + calendar.problem);
        }
        for (const Error& line : calendar.unreadableLines) {
            result.notes.push_back("line " + std::to_string(line.line) + ": " + line.message +
                                   "; the line is left out");
        }
        CalendarBlock block;
        for (size_t index : calendar.properties) block.header.push_back(document.lines[index].text);
        for (const Component& child : calendar.children) {
            Error fault;
            if (child.name != "VTIMEZONE") continue;
            if (HasFault(child, fault)) {
                result.notes.push_back("line " + std::to_string(fault.line) + ": the VTIMEZONE of line " +
                                       std::to_string(document.lines[child.begin].line) + " is left out: " +
                                       fault.message);
                continue;
            }
            NoteUnreadableLines(child, result.notes);
            block.timezones.push_back(TextsOf(document, child.begin, child.end + 1));
        }
        CalendarZones zones;
        zones.Define(document, calendar);
        std::vector<std::string> repairs;  // of the event being read: told only when it is taken
        EventContext context{document, zones, block.Property("METHOD"), key, options.strict, repairs};
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") continue;
            if (options.progress && read > 0) options.progress(read, components);
            ++read;
            const int beginLine = document.lines[child.begin].line;
            if (child.name != "VEVENT") {
                result.skipped.push_back({beginLine, child.name, "only events are imported", false});
                ReleaseLines(document, child);
                continue;
            }
            Event event;
            Error fault;
            EventRead read = EventRead::fault;
            repairs.clear();
            if (!HasFault(child, fault)) read = ImportEvent(context, child, event, fault);
            if (read == EventRead::fault && options.strict) {
                error = fault;
                return false;
            }
            NoteUnreadableLines(child, result.notes);
            ReleaseLines(document, child);
            if (read != EventRead::event) {
                result.skipped.push_back({fault.line, child.name, fault.message, read == EventRead::fault});
                continue;
            }
            result.repairs.insert(result.repairs.end(), repairs.begin(), repairs.end());
            events.push_back(std::move(event));
        }
        result.calendars.emplace_back(key, std::move(block));
    }
    if (options.progress) options.progress(components, components);
    AttachOccurrences(events);
    result.events = std::move(events);
    return true;
}

bool EventRevision::Supersedes(const EventRevision& other) const {
    if (sequence != other.sequence) return sequence > other.sequence;
    return lastModified > other.lastModified;
}

namespace {

// Whether a line as written has one of these names: most lines of an event say nothing of
// its revision and need not be parsed for it.
bool NamedOneOf(const std::string& text, std::initializer_list<const char*> upperNames) {
    for (const char* name : upperNames) {
        size_t i = 0;
        while (name[i] && i < text.size() && UpperAscii(text[i]) == name[i]) ++i;
        if (!name[i] && i < text.size() && (text[i] == ':' || text[i] == ';')) return true;
    }
    return false;
}

}  // namespace

EventRevision ReadRevision(const std::vector<std::string>& eventLines) {
    EventRevision revision;
    int depth = 0;
    for (const std::string& text : eventLines) {
        if (!NamedOneOf(text, {"BEGIN", "END", "UID", "RECURRENCE-ID", "SEQUENCE", "LAST-MODIFIED"})) continue;
        ContentLine line;
        Error ignored;
        if (!ParseContentLine({text, 0}, line, ignored)) continue;
        if (line.Is("BEGIN")) ++depth;
        else if (line.Is("END")) --depth;
        if (depth != 0) continue;  // the lines of its alarms
        if (line.Is("UID")) {
            revision.uid = UnescapeText(line.value);
        } else if (line.Is("RECURRENCE-ID")) {
            revision.recurrenceId = line.ParamValue("TZID") + ":" + line.value;
        } else if (line.Is("SEQUENCE")) {
            revision.sequence = std::atoll(line.value.c_str());
        } else if (line.Is("LAST-MODIFIED")) {
            DateTime time;
            std::string whatWrong;
            if (ParseDateTimeValue(line.value, time, whatWrong) && !time.isDate) {
                time.utc = false;
                revision.lastModified = FormatDateTimeValue(time);
            }
        }
    }
    return revision;
}

json ParseSource(const std::string& text) {
    return text.empty() ? json() : json::parse(text, nullptr, false);
}

bool ImportCalendar(const std::string& text, ImportResult& result, Error& error) {
    ImportOptions strict;
    strict.strict = true;
    return ImportCalendar(text, strict, result, error);
}

}  // namespace ical
