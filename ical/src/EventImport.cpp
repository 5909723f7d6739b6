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
    // The digits as written, before any conversion. All-day and start/end checks look at
    // wall.isDate, while device is what ends up in the event.
    DateTime wall;
    Zone zone;
    DateTime device;
    // Stays false for dates and floating times, which name no single moment; instant has meaning
    // only when this is true.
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
    // A date or a floating time reads the same on every device, so its digits are taken over
    // unchanged and the step cannot fail. The UTC mark is dropped because device holds local time.
    if (time.wall.isDate || zone.kind == Zone::Floating) {
        time.device = time.wall;
        time.device.utc = false;
        return true;
    }
    // ZoneToInstant fills the instant that the next line converts. If that second conversion
    // fails, hasInstant is already true, so a caller must go by the return value and not by the
    // flag.
    time.hasInstant = ZoneToInstant(zone, time.wall, time.instant);
    return time.hasInstant && InstantToDevice(time.instant, time.device);
}

// Parses the value, checks it against VALUE, settles the zone and then lets PlaceInZone compute
// the device time. On false, error carries the line and the reason, and time may be half filled.
bool ReadTimeProperty(const ContentLine& line, const CalendarZones& zones, TimeValue& time, Error& error) {
    std::string whatWrong;
    if (!ParseDateTimeValue(line.value, time.wall, whatWrong)) {
        error = {line.line, line.name + ": " + whatWrong};
        return false;
    }
    const std::string valueType = line.ParamValue("VALUE");
    // Without VALUE either form is accepted, so a bare 20240501 counts as a date. A VALUE other
    // than DATE or DATE-TIME fits nothing and is refused.
    const bool typeFits = valueType.empty() ||
                          (EqualsNoCase(valueType, "DATE") && time.wall.isDate) ||
                          (EqualsNoCase(valueType, "DATE-TIME") && !time.wall.isDate);
    if (!typeFits) {
        error = {line.line, line.name + ": VALUE=" + valueType + " does not fit the value \"" + line.value + "\""};
        return false;
    }
    // A time with neither Z nor TZID keeps this zone as constructed, and so does a date.
    Zone zone;
    const Parameter* tzid = line.Param("TZID");
    // A TZID on a date is ignored, since a whole day is not converted between zones.
    if (tzid && !time.wall.isDate) {
        const std::string name = tzid->values.empty() ? std::string() : tzid->values.front();
        if (time.wall.utc) {
            error = {line.line, line.name + ": a UTC time (ending in Z) cannot have a TZID"};
            return false;
        }
        if (!zones.Find(name, zone, whatWrong)) {
            error = {line.line, "unknown time zone \"" + name + "\" in " + line.name + ": " + whatWrong};
            return false;
        }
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
    // Example: a start at 01:30 just before the clocks go back and an end at 01:10 just after. The
    // wall clock has the end 20 minutes earlier, the instants have it 40 minutes later, and the
    // event is accepted.
    if (start.hasInstant && end.hasInstant) return end.instant < start.instant;
    return ToCivilSeconds(end.device) < ToCivilSeconds(start.device);
}

// The lines from first to last as written, without those that are not content lines.
std::vector<std::string> TextsOf(const Document& document, size_t first, size_t last) {
    // last is exclusive, so a caller that wants the END line passes component.end + 1.
    std::vector<std::string> lines;
    for (size_t i = first; i < last; ++i) {
        if (!document.lines[i].unreadable) lines.push_back(document.lines[i].text);
    }
    return lines;
}

// Same selection as TextsOf, but put straight into a JSON array, without a list of strings in
// between.
json LinesOf(const Document& document, size_t first, size_t last) {
    json lines = json::array();
    // The comparison keeps the unsigned subtraction from wrapping to a huge size when the range is
    // empty or reversed.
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

// One VEVENT of the calendar of key. fault: it cannot be imported (error says where and
// why); notAnEvent: an iTIP message about an event (error says which and why it is left out).
EventRead ImportEvent(const Document& document, const Component& component, const CalendarZones& zones,
                      const std::string& method, const std::string& key, Event& event, Error& error) {
    const ContentLine* summary = nullptr;
    const ContentLine* location = nullptr;
    const ContentLine* dtstart = nullptr;
    const ContentLine* dtend = nullptr;
    const ContentLine* duration = nullptr;
    const ContentLine* uid = nullptr;
    const ContentLine* recurrenceId = nullptr;
    bool recurring = false;
    for (size_t index : component.properties) {
        const ContentLine& line = document.lines[index];
        // Points at the slot for a property that may appear only once. It stays null for RRULE,
        // RDATE and unknown names, which may therefore repeat without a fault.
        const ContentLine** single = nullptr;
        if (line.Is("SUMMARY")) single = &summary;
        else if (line.Is("LOCATION")) single = &location;
        else if (line.Is("DTSTART")) single = &dtstart;
        else if (line.Is("DTEND")) single = &dtend;
        else if (line.Is("DURATION")) single = &duration;
        else if (line.Is("UID")) single = &uid;
        else if (line.Is("RECURRENCE-ID")) single = &recurrenceId;
        else if (line.Is("RRULE")) {
            if (!ContainsNoCase(line.value, "FREQ=")) {
                error = {line.line, "RRULE without FREQ"};
                return EventRead::fault;
            }
            recurring = true;
        } else if (line.Is("RDATE") && !line.value.empty()) {
            recurring = true;  // the dates alone make it recur
        }
        // The slot is tested before it is filled, so the second line of a name is the one
        // reported.
        if (single && *single) {
            error = {line.line, line.name + " appears twice in " + LineRef(document, component)};
            return EventRead::fault;
        }
        if (single) *single = &line;
    }
    if (!dtstart) {
        // The message is set before the method is looked at because both outcomes use it; METHOD
        // only adds to it and changes the result.
        error = {document.lines[component.begin].line, LineRef(document, component) + " has no DTSTART"};
        // Under METHOD (iTIP) a VEVENT may go without: a reply or a cancellation.
        if (!method.empty()) {
            error.message += ": under METHOD:" + method + " it is a message about an event, not an event";
            return EventRead::notAnEvent;
        }
        return EventRead::fault;
    }
    if (dtend && duration) {
        error = {duration->line, LineRef(document, component) + " has both DTEND and DURATION"};
        return EventRead::fault;
    }

    TimeValue start;
    if (!ReadTimeProperty(*dtstart, zones, start, error)) return EventRead::fault;
    // DTSTART alone decides whether the event is all-day; DTEND and DURATION must then agree with
    // it.
    const bool allDay = start.wall.isDate;
    DateTime endDevice;
    bool hasEndInstant = false;
    long long endInstant = 0;
    if (dtend) {
        TimeValue end;
        if (!ReadTimeProperty(*dtend, zones, end, error)) return EventRead::fault;
        if (end.wall.isDate != allDay) {
            error = {dtend->line,
                     allDay ? "DTEND must be a DATE like DTSTART" : "DTEND must be a DATE-TIME like DTSTART"};
            return EventRead::fault;
        }
        // A floating start with a zoned end (or the other way round): the end counts on
        // the start's clock, so that the event reads the same on every device.
        if (!allDay && (start.zone.kind == Zone::Floating) != (end.zone.kind == Zone::Floating)) {
            // The digits of the end are kept and only their zone changes: with a floating start at
            // 09:00, an end of 100000Z becomes 10:00 floating. Both times then have an instant or
            // both have none, which EndsBeforeStart and the stored instants rely on.
            end.wall.utc = false;
            if (!PlaceInZone(end, start.zone)) {
                error = {dtend->line, "DTEND: the time \"" + dtend->value + "\" cannot be converted"};
                return EventRead::fault;
            }
        }
        if (EndsBeforeStart(start, end)) {
            error = {dtend->line, "DTEND is before DTSTART"};
            return EventRead::fault;
        }
        endDevice = end.device;
        hasEndInstant = end.hasInstant;
        endInstant = end.instant;
        // An all-day event whose end equals its start still covers its day.
        if (allDay && ToCivilSeconds(end.device) == ToCivilSeconds(start.device)) endDevice = AddDays(start.device, 1);
    } else if (duration) {
        Duration length;
        std::string whatWrong;
        if (!ParseDuration(duration->value, length, whatWrong)) {
            error = {duration->line, "DURATION: " + whatWrong};
            return EventRead::fault;
        }
        if (allDay) {
            // Whole days given in seconds (PT86400S) are days too.
            if (length.seconds % kSecondsPerDay != 0) {
                error = {duration->line, "DURATION of an all-day event must be whole days or weeks"};
                return EventRead::fault;
            }
            endDevice = AddDays(start.device, length.days + length.seconds / kSecondsPerDay);
        } else if (start.hasInstant) {
            // The order matters: the first call writes endInstant, the second turns it into
            // endDevice. If either fails there is no usable end and the event is a fault.
            hasEndInstant = AddDurationToInstant(start.zone, start.wall, length, endInstant) &&
                            InstantToDevice(endInstant, endDevice);
            if (!hasEndInstant) {
                error = {duration->line, "DURATION: the end lies outside the years 1601 to 9999"};
                return EventRead::fault;
            }
        } else {
            // Without a zone the days are added on the calendar and the seconds on the clock. From
            // 1 May 22:00, one day and 10800 seconds lead to 2 May 22:00 and then to 3 May 01:00.
            endDevice = FromCivilSeconds(ToCivilSeconds(AddDays(start.device, length.days)) + length.seconds);
        }
    } else {
        // With neither DTEND nor DURATION, an all-day event lasts its one day and a timed event
        // ends at the moment it starts.
        endDevice = allDay ? AddDays(start.device, 1) : start.device;
        hasEndInstant = start.hasInstant;
        endInstant = start.instant;
    }
    // Only a target for the trial conversion back from the OLE date; its value is not used. Both
    // ends are tried because the event stores its times in that form.
    DateTime check;
    if (!FromOleDate(ToOleDate(endDevice), check) || !FromOleDate(ToOleDate(start.device), check)) {
        error = {dtstart->line, "the event lies outside the years 1601 to 9999"};
        return EventRead::fault;
    }
    TimeValue occurrence;
    // Read even though only its device time is stored, so a bad RECURRENCE-ID rejects the event
    // before anything is written to it.
    if (recurrenceId && !ReadTimeProperty(*recurrenceId, zones, occurrence, error)) return EventRead::fault;

    // The caller's event is untouched up to here; each fault above returns before this reset.
    event = Event();
    const std::string subject = summary ? UnescapeText(summary->value) : std::string();
    const std::string place = location ? UnescapeText(location->value) : std::string();
    event.subject = win32::FromUtf8(subject);
    event.location = win32::FromUtf8(place);
    // An event without UID keeps the default, and AttachOccurrences then cannot link it to a
    // series.
    if (uid) event.uid = UnescapeText(uid->value);
    // An OLE date counts days, with the time of day as the fraction, so noon ends in .5.
    event.start = ToOleDate(start.device);
    event.end = ToOleDate(endDevice);
    event.allDay = allDay;
    event.recurring = recurring;
    event.isOccurrence = recurrenceId != nullptr;
    if (recurrenceId) event.recurrenceId = ToOleDate(occurrence.device);
    // The same key is given to the calendar's block in ImportCalendar, which ties the event to its
    // header and time zones.
    event.calendar = key;
    json source = json::object();
    source["calendar"] = key;
    // The lines between BEGIN and END, without those two but with nested components such as
    // alarms. They are copied here because ReleaseLines empties the document's lines right after
    // the import.
    source["event"] = LinesOf(document, component.begin + 1, component.end);
    json& imported = source["imported"];
    // The values as they stood at import, next to the raw lines. The texts are the UTF-8 forms,
    // not the converted ones in event, since JSON strings must be UTF-8.
    imported = {{"subject", subject}, {"location", place},
                {"start", event.start}, {"end", event.end}, {"allDay", event.allDay}, {"recurring", event.recurring}};
    if (event.isOccurrence) imported["recurrenceId"] = event.recurrenceId;
    // Written only as a pair, so all-day and floating events have neither key.
    if (start.hasInstant && hasEndInstant) {
        imported["startInstant"] = start.instant;
        imported["endInstant"] = endInstant;
    }
    // dump throws on invalid UTF-8, so this line depends on the texts being valid.
    event.source = source.dump();  // the lines and texts of a document are UTF-8
    return EventRead::event;
}

// The occurrences whose series came too go into its exceptions (the first series of
// their UID, when a file has several); the others follow the events, in their order. In
// place: a large file's events are not moved into a second list.
void AttachOccurrences(std::vector<Event>& events) {
    // Holds positions, not pointers. emplace leaves an existing entry alone, which is what makes
    // the first series of a UID win.
    std::unordered_map<std::string, size_t> seriesOf;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence && !events[i].uid.empty()) seriesOf.emplace(events[i].uid, i);
    }
    // Remembers which events have been moved away, so the later pass need not look into a
    // moved-from event.
    std::vector<bool> attached(events.size(), false);
    bool orphans = false;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence) continue;
        const auto series = events[i].uid.empty() ? seriesOf.end() : seriesOf.find(events[i].uid);
        if (series == seriesOf.end()) {
            orphans = true;
            continue;
        }
        // The target is a series and the moved event an occurrence, so the two are never the same
        // element. The list does not change size in this loop, so the stored positions stay right.
        events[series->second].exceptions.push_back(std::move(events[i]));
        attached[i] = true;
    }
    size_t kept = 0;
    // Closes the gaps from the front. With a series, its occurrence and another event, the first
    // stays, the third moves from position 2 to 1 and the last place is erased. The test on kept
    // avoids moving an event onto itself.
    for (size_t i = 0; i < events.size(); ++i) {
        if (attached[i]) continue;
        if (kept != i) events[kept] = std::move(events[i]);
        ++kept;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    if (orphans) {
        // The stable form keeps the file's order within both groups. It runs only when some
        // occurrence found no series, as otherwise there is nothing to reorder.
        std::stable_partition(events.begin(), events.end(), [](const Event& event) { return !event.isOccurrence; });
    }
}

}  // namespace

// Returns the value of the first header line with that name, or an empty string when there is
// none. The header is parsed again on each call, so callers keep the result.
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
        // Lines are emptied, not erased, so the indexes that other components hold stay valid.
        // Text and line number are both gone afterwards.
        document.lines[i] = ContentLine();
    }
}

bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result, Error& error) {
    result = ImportResult();
    Document document;
    // A strict import stops at the first fault; otherwise problems become notes and faulty events
    // go to skipped. When false is returned, result may already hold notes and calendars, but its
    // events are filled in only at the very end.
    if (options.strict ? !ParseDocument(text, document, error) : !ReadDocument(text, document, error)) return false;
    for (const Error& problem : document.problems) {
        result.notes.push_back("line " + std::to_string(problem.line) + ": " + problem.message);
    }
    std::vector<Event> events;
    for (const Component& calendar : document.calendars) {
        // Taken before the block is added, so the calendars are numbered "1", "2" and so on in
        // file order.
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
        // The time zones get a pass of their own before the events, because a VTIMEZONE may stand
        // after the events that name it.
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
        // Must come before the first ImportEvent, which looks up each TZID here. VTIMEZONE lines
        // are not released, so the definitions can still be read.
        zones.Define(document, calendar);
        const std::string method = block.Property("METHOD");
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") continue;
            // Read now because ReleaseLines clears the number before a later use could get at it.
            const int beginLine = document.lines[child.begin].line;
            if (child.name != "VEVENT") {
                result.skipped.push_back({beginLine, child.name, "only events are imported", false});
                ReleaseLines(document, child);
                continue;
            }
            Event event;
            Error fault;
            EventRead read = EventRead::fault;
            // When HasFault finds something, ImportEvent is not run: read keeps its value of
            // fault, and the reason is already filled in.
            if (!HasFault(child, fault)) read = ImportEvent(document, child, zones, method, key, event, fault);
            // A message about an event under METHOD does not stop a strict import; it is skipped
            // in both modes.
            if (read == EventRead::fault && options.strict) {
                error = fault;
                return false;
            }
            NoteUnreadableLines(child, result.notes);
            // The event has its own copies by now, and fault carries its line number itself, so
            // the lines can go.
            ReleaseLines(document, child);
            if (read != EventRead::event) {
                // The last value tells a faulty event (true) from one left out on purpose (false),
                // as for the other components above.
                result.skipped.push_back({fault.line, child.name, fault.message, read == EventRead::fault});
                continue;
            }
            events.push_back(std::move(event));
        }
        // The block is moved away here, so header and method must have been read before.
        result.calendars.emplace_back(key, std::move(block));
    }
    // Runs once over the whole file, so an occurrence can also join a series from another calendar
    // in it.
    AttachOccurrences(events);
    result.events = std::move(events);
    return true;
}

bool EventRevision::Supersedes(const EventRevision& other) const {
    // The sequence number decides first; the time of change counts only between equal numbers. Two
    // equal revisions do not supersede each other. UID and occurrence are not compared, so the
    // caller must pair the right events.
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
        // The name must be complete and followed by a colon or semicolon: "UID:1" matches UID,
        // "UIDX:1" does not.
        if (!name[i] && i < text.size() && (text[i] == ':' || text[i] == ';')) return true;
    }
    return false;
}

}  // namespace

// Expects the lines between BEGIN:VEVENT and END:VEVENT, as import stores them under "event". With
// the outer pair included, everything would count as nested and nothing would be read. If a
// property repeats, the last one wins.
EventRevision ReadRevision(const std::vector<std::string>& eventLines) {
    EventRevision revision;
    int depth = 0;
    for (const std::string& text : eventLines) {
        // BEGIN and END belong in this list although they say nothing of the revision: without
        // them depth would not move and an alarm's UID would replace the event's.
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
            // A text key, such as "Europe/Berlin:20240501T090000", or ":20240501T070000Z" without
            // a TZID. The same moment written in two zones gives two different keys.
            revision.recurrenceId = line.ParamValue("TZID") + ":" + line.value;
        } else if (line.Is("SEQUENCE")) {
            // Text that is not a number gives 0.
            revision.sequence = std::atoll(line.value.c_str());
        } else if (line.Is("LAST-MODIFIED")) {
            DateTime time;
            std::string whatWrong;
            if (ParseDateTimeValue(line.value, time, whatWrong) && !time.isDate) {
                // Clearing the mark gives times with and without Z the same form, so they can be
                // compared as they stand. A bare date or a malformed value leaves lastModified as
                // it was.
                time.utc = false;
                revision.lastModified = FormatDateTimeValue(time);
            }
        }
    }
    return revision;
}

json ParseSource(const std::string& text) {
    // Empty text gives a JSON null. With exceptions turned off, malformed text gives a discarded
    // value, which the caller has to test for.
    return text.empty() ? json() : json::parse(text, nullptr, false);
}

// The short form is the strict one: the first faulty event makes the whole import fail.
bool ImportCalendar(const std::string& text, ImportResult& result, Error& error) {
    ImportOptions strict;
    strict.strict = true;
    return ImportCalendar(text, strict, result, error);
}

}  // namespace ical
