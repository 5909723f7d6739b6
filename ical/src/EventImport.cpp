// Import: the VEVENTs of a file as events, with what export needs to write them back.
#include "ical/Event.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/JsonText.h"
#include "ical/TextValue.h"
#include "ical/VTimeZone.h"

#include "win32/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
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
    bool hasInstant = false;
    long long instant = 0;
};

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

// What the VEVENTs of one calendar are read with, and where the repairs that leniency
// made are told.
struct EventContext {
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
    // Example: a start at 01:30 just before the clocks go back and an end at 01:10 just after. The
    // wall clock has the end 20 minutes earlier, the instants have it 40 minutes later, and the
    // event is accepted.
    if (start.hasInstant && end.hasInstant) return end.instant < start.instant;
    return ToCivilSeconds(end.device) < ToCivilSeconds(start.device);
}

// What is said of the lines of one kind beyond those listed, after them.
std::string MoreLinesNote(size_t more, const std::string& where) {
    return "and " + std::to_string(more) + (more == 1 ? " more line like these" : " more lines like these") + where;
}

// Lines left out of a component that can still be read, for the user.
void NoteUnreadableLines(const Component& component, std::vector<std::string>& notes) {
    std::vector<Error> lines;
    const size_t more = UnreadableLines(component, lines);
    for (const Error& line : lines) {
        notes.push_back("line " + std::to_string(line.line) + ": " + line.message + "; the line is left out");
    }
    if (more > 0) notes.push_back(MoreLinesNote(more, " in the " + component.name + " of line " + std::to_string(component.line)));
}

// One line of an event's as ReadRevision reads it; depth counts its alarms' BEGIN and END.
void ReadRevisionLine(const ContentLine& line, int& depth, EventRevision& revision) {
    if (line.Is("BEGIN")) ++depth;
    else if (line.Is("END")) --depth;
    if (depth != 0) return;  // the lines of its alarms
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

enum class EventRead { event, fault, notAnEvent };

// The properties of a VEVENT that import models, each at most once, and its lines as
// export writes them back, gathered as the lines are read: the event's lines are never
// held as parsed lines.
class EventLines {
public:
    enum Kind { kSummary, kLocation, kDtstart, kDtend, kDuration, kUid, kRecurrenceId, kKinds };

    void Begin(int line) {
        m_beginLine = line;
        for (bool& have : m_have) have = false;
        m_recurring = false;
        m_error = Error();
        m_json.clear();
        m_revision = EventRevision();
        m_revisionDepth = 0;
        m_lastLine = 0;
        m_lastIndex = 0;
    }

    // A line inside the event (depth 2: its own, deeper: of its alarms).
    void Take(size_t index, const ContentLine& line, size_t depth) {
        if (line.unreadable) return;
        m_lastLine = m_json.size();
        m_lastIndex = index;
        if (!m_json.empty()) m_json += ',';
        AppendJsonString(m_json, line.text);
        ReadRevisionLine(line, m_revisionDepth, m_revision);
        if (depth == 2 && m_error.line == 0 && !line.Is("BEGIN") && !line.Is("END")) Classify(line);
    }

    // The event ended with the line of that index: it is not one of its lines.
    void End(size_t endIndex) {
        if (m_lastIndex != endIndex || m_json.empty()) return;
        m_json.resize(m_lastLine);
    }

    // Which event the lines are and their version, as the source's lines tell it.
    EventRevision Revision() const { return m_revision; }

    // Lets the lines' text go when it took much memory (a large event's lines are in its
    // source by now); a small one keeps its room for the next event.
    void Release() {
        if (m_json.capacity() > kKeptRoom) std::string().swap(m_json);
    }

    int BeginLine() const { return m_beginLine; }
    const ContentLine* Get(Kind kind) const { return m_have[kind] ? &m_lines[kind] : nullptr; }
    bool Recurring() const { return m_recurring; }
    // The first line that the event cannot have, or line 0.
    const Error& Fault() const { return m_error; }
    // The lines as the items of a JSON list, without its brackets.
    const std::string& LinesJson() const { return m_json; }
    std::string Where() const { return "the VEVENT of line " + std::to_string(m_beginLine); }

private:
    void Classify(const ContentLine& line) {
        int kind = kKinds;
        if (line.Is("SUMMARY")) kind = kSummary;
        else if (line.Is("LOCATION")) kind = kLocation;
        else if (line.Is("DTSTART")) kind = kDtstart;
        else if (line.Is("DTEND")) kind = kDtend;
        else if (line.Is("DURATION")) kind = kDuration;
        else if (line.Is("UID")) kind = kUid;
        else if (line.Is("RECURRENCE-ID")) kind = kRecurrenceId;
        else if (line.Is("RRULE")) {
            if (!ContainsNoCase(line.value, "FREQ=")) {
                m_error = {line.line, "RRULE without FREQ"};
                return;
            }
            m_recurring = true;
        } else if (line.Is("RDATE") && !line.value.empty()) {
            m_recurring = true;  // the dates alone make it recur
        }
        if (kind == kKinds) return;
        if (m_have[kind]) {
            m_error = {line.line, line.name + " appears twice in " + Where()};
            return;
        }
        m_have[kind] = true;
        // Its parts, without its text: the event's lines keep that.
        ContentLine& kept = m_lines[kind];
        kept.line = line.line;
        kept.name = line.name;
        kept.params = line.params;
        kept.value = line.value;
    }

    static const size_t kKeptRoom = 64 * 1024;

    int m_beginLine = 0;
    ContentLine m_lines[kKinds];
    bool m_have[kKinds] = {};
    bool m_recurring = false;
    Error m_error;
    std::string m_json;
    // As ReadRevision reads it from the lines, read as they come. The END line that End
    // takes back only closes the event; any other line taken back makes it a fault.
    EventRevision m_revision;
    int m_revisionDepth = 0;
    size_t m_lastLine = 0;   // where the last line taken begins in m_json
    size_t m_lastIndex = 0;  // and its index
};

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
    if (const ContentLine* dtend = lines.Get(EventLines::kDtend)) return ReadEndTime(*dtend, start, context, end, error);
    if (const ContentLine* duration = lines.Get(EventLines::kDuration))
        return EndAfterDuration(*duration, start, context, end, error);
    end.device = start.wall.isDate ? AddDays(start.device, 1) : start.device;
    end.hasInstant = start.hasInstant;
    end.instant = start.instant;
    return true;
}

// What export needs of the event: its lines and how it was imported, as the JSON text of
// the object (its members in the order a JSON object of the library writes them).
std::string SourceOf(const EventContext& context, const EventLines& lines, const Event& event,
                     const std::string& subject, const std::string& place, const TimeValue& start,
                     const EventEnd& end) {
    const bool instants = start.hasInstant && end.hasInstant;
    std::string source;
    source.reserve(lines.LinesJson().size() + subject.size() + place.size() + context.key.size() + 240);
    source += "{\"calendar\":";
    AppendJsonString(source, context.key);
    source += ",\"event\":[";
    source += lines.LinesJson();
    // The members of "imported" in the order of a JSON object of the library.
    source += "],\"imported\":{\"allDay\":";
    source += event.allDay ? "true" : "false";
    source += ",\"end\":";
    AppendJsonNumber(source, event.end);
    if (instants) {
        source += ",\"endInstant\":";
        AppendJsonNumber(source, end.instant);
    }
    source += ",\"location\":";
    AppendJsonString(source, place);
    if (event.isOccurrence) {
        source += ",\"recurrenceId\":";
        AppendJsonNumber(source, event.recurrenceId);
    }
    source += ",\"recurring\":";
    source += event.recurring ? "true" : "false";
    source += ",\"start\":";
    AppendJsonNumber(source, event.start);
    if (instants) {
        source += ",\"startInstant\":";
        AppendJsonNumber(source, start.instant);
    }
    source += ",\"subject\":";
    AppendJsonString(source, subject);
    source += "}}";
    return source;
}

// One VEVENT of the context's calendar. fault: it cannot be imported (error says where and
// why); notAnEvent: an iTIP message about an event (error says which and why it is left out).
EventRead ImportEvent(EventContext& context, const EventLines& lines, Event& event, Error& error) {
    if (lines.Fault().line != 0) {
        error = lines.Fault();
        return EventRead::fault;
    }
    const ContentLine* dtstart = lines.Get(EventLines::kDtstart);
    const ContentLine* duration = lines.Get(EventLines::kDuration);
    const ContentLine* recurrenceId = lines.Get(EventLines::kRecurrenceId);
    if (!dtstart) {
        error = {lines.BeginLine(), lines.Where() + " has no DTSTART"};
        // Under METHOD (iTIP) a VEVENT may go without: a reply or a cancellation.
        if (!context.method.empty()) {
            error.message += ": under METHOD:" + context.method + " it is a message about an event, not an event";
            return EventRead::notAnEvent;
        }
        return EventRead::fault;
    }
    if (lines.Get(EventLines::kDtend) && duration) {
        error = {duration->line, lines.Where() + " has both DTEND and DURATION"};
        return EventRead::fault;
    }

    TimeValue start;
    EventEnd end;
    if (!ReadTimeProperty(*dtstart, context, start, error) || !ReadEnd(lines, start, context, end, error))
        return EventRead::fault;
    DateTime check;
    if (!FromOleDate(ToOleDate(end.device), check) || !FromOleDate(ToOleDate(start.device), check)) {
        error = {dtstart->line, "the event lies outside the years 1601 to 9999"};
        return EventRead::fault;
    }
    TimeValue occurrence;
    if (recurrenceId && !ReadTimeProperty(*recurrenceId, context, occurrence, error)) return EventRead::fault;

    event = Event();
    const ContentLine* summary = lines.Get(EventLines::kSummary);
    const ContentLine* location = lines.Get(EventLines::kLocation);
    const ContentLine* uid = lines.Get(EventLines::kUid);
    const std::string subject = summary ? UnescapeText(summary->value) : std::string();
    const std::string place = location ? UnescapeText(location->value) : std::string();
    event.subject = win32::FromUtf8(subject);
    event.location = win32::FromUtf8(place);
    if (uid) event.uid = UnescapeText(uid->value);
    event.start = ToOleDate(start.device);
    event.end = ToOleDate(end.device);
    event.allDay = start.wall.isDate;
    event.recurring = lines.Recurring();
    event.isOccurrence = recurrenceId != nullptr;
    if (recurrenceId) event.recurrenceId = ToOleDate(occurrence.device);
    event.calendar = context.key;
    event.source = SourceOf(context, lines, event, subject, place, start, end);
    event.revision = lines.Revision();
    event.revisionKnown = true;
    return EventRead::event;
}

// The occurrences whose series came too go into its exceptions (the first series of
// their UID, when a file has several); the others follow the events, in their order. In
// place: a large file's events are not moved into a second list.
template <class Events>
void AttachOccurrences(Events& events) {
    if (std::none_of(events.begin(), events.end(), [](const Event& event) { return event.isOccurrence; })) return;
    std::unordered_map<std::string, size_t> seriesOf;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence && !events[i].uid.empty()) seriesOf.emplace(events[i].uid, i);
    }
    // Each occurrence's series, found once; each series' exceptions get room for all of theirs.
    const size_t kNone = events.size();
    std::vector<size_t> seriesOfEvent(events.size(), kNone);
    bool orphans = false;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].isOccurrence) continue;
        const auto series = events[i].uid.empty() ? seriesOf.end() : seriesOf.find(events[i].uid);
        if (series == seriesOf.end()) {
            orphans = true;
            continue;
        }
        seriesOfEvent[i] = series->second;
    }
    std::vector<size_t> coming(events.size(), 0);
    for (size_t series : seriesOfEvent) {
        if (series != kNone) ++coming[series];
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (coming[i] > 0) events[i].exceptions.reserve(events[i].exceptions.size() + coming[i]);
    }
    std::vector<bool> attached(events.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        if (seriesOfEvent[i] == kNone) continue;
        events[seriesOfEvent[i]].exceptions.push_back(std::move(events[i]));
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

namespace {

// Renumbers the lines of a component and those in it as they stand in a document of
// the lines kept (kept: their indices, rising); properties not kept are left out.
void Rebase(Component& component, const std::vector<size_t>& kept) {
    const auto at = [&kept](size_t index) {
        return static_cast<size_t>(std::lower_bound(kept.begin(), kept.end(), index) - kept.begin());
    };
    const auto isKept = [&kept](size_t index) { return std::binary_search(kept.begin(), kept.end(), index); };
    component.begin = at(component.begin);
    component.end = at(component.end);
    std::vector<size_t> properties;
    for (size_t index : component.properties) {
        if (isKept(index)) properties.push_back(at(index));
    }
    component.properties = std::move(properties);
    for (Component& child : component.children) Rebase(child, kept);
}

// The lines of a VTIMEZONE that say what its rules are: the others need not be parsed lines.
bool IsZoneRuleLine(const ContentLine& line) {
    for (const char* name : {"BEGIN", "END", "TZID", "DTSTART", "TZOFFSETFROM", "TZOFFSETTO", "RRULE", "RDATE"}) {
        if (line.Is(name)) return true;
    }
    return false;
}

// Lines joined by line feeds (which no line holds) as a list, with room for just them: a
// calendar of a million header lines takes no more than their list.
void AppendJoinedLine(std::string& joined, const std::string& line) {
    if (!joined.empty()) joined += '\n';
    joined += line;
}

std::vector<std::string> SplitJoinedLines(const std::string& joined) {
    std::vector<std::string> lines;
    if (joined.empty()) return lines;
    lines.reserve(static_cast<size_t>(std::count(joined.begin(), joined.end(), '\n')) + 1);
    for (size_t pos = 0;;) {
        const size_t next = joined.find('\n', pos);
        lines.emplace_back(joined, pos, next == std::string::npos ? std::string::npos : next - pos);
        if (next == std::string::npos) return lines;
        pos = next + 1;
    }
}

std::string LineNote(const Error& line, const char* after = "") {
    return "line " + std::to_string(line.line) + ": " + line.message + after;
}

// Counts the components that import reads (events and others, VTIMEZONEs aside), for
// telling how far it has come.
class ComponentCounter : public StructureReader {
public:
    size_t count = 0;

    void CalendarBegins(const Component&, const TextPosition&) override {}
    void Line(size_t, const ContentLine&, const std::string&, size_t) override {}
    bool KeepsProperties(const Component&) override { return false; }
    void ComponentEnded(const Component&, Component& component) override { count += component.name != "VTIMEZONE"; }
    void CalendarEnded(Component&) override {}
    void Problem(const Error&) override {}
};

// Import as the file is read: each calendar's header and time zones are kept, each of
// its events is built as soon as it ends, and its lines are let go. A calendar whose
// METHOD or VTIMEZONE comes after one of its events is read again once it has ended, its
// events with all it says.
class Importer : public StructureReader {
public:
    Importer(const std::string& text, const ImportOptions& options, ImportResult& result, std::deque<Event>& events)
        : m_text(text), m_options(options), m_result(result), m_events(events) {}

    // False (error) when strict and the file has a fault.
    bool Finish(Error& error) {
        if (m_options.progress) m_options.progress(m_total, m_total);
        if (m_options.strict) {
            const Error& first = m_firstImplicit.line != 0 ? m_firstImplicit
                                 : m_firstFault.line != 0  ? m_firstFault
                                                           : m_firstEventFault;
            if (first.line != 0) {
                error = first;
                return false;
            }
        }
        std::vector<std::string> notes = std::move(m_problems);
        if (m_moreProblems > 0) notes.push_back(MoreLinesNote(m_moreProblems, " outside every calendar"));
        notes.insert(notes.end(), std::make_move_iterator(m_result.notes.begin()),
                     std::make_move_iterator(m_result.notes.end()));
        m_result.notes = std::move(notes);
        AttachOccurrences(m_events);
        return true;
    }

    void CountComponents(size_t total) { m_total = total; }

    void CalendarBegins(const Component& calendar, const TextPosition& at) override {
        if (m_again) return;
        m_calendar = Calendar();
        m_calendar.key = std::to_string(m_result.calendars.size() + 1);
        m_calendar.at = at;
        if (calendar.implicit && m_options.strict && m_firstImplicit.line == 0) {
            m_firstImplicit = {calendar.line, calendar.begin == 0
                                                  ? "not an iCalendar file: it does not start with BEGIN:VCALENDAR"
                                                  : "line after the end of the calendar: " + m_outerName};
        }
        m_marks = Marks{m_events.size(), m_result.skipped.size(), m_result.repairs.size(), m_read, m_firstEventFault};
    }

    void Line(size_t index, const ContentLine& line, const std::string&, size_t depth) override {
        if (m_ended) return;
        if (depth == 0) {
            if (!line.unreadable) m_outerName = line.name;
            return;
        }
        if (depth == 1) {
            if (line.unreadable) return;
            if (line.Is("BEGIN")) {
                m_beginLine = line;
            } else if (!line.Is("END") && !m_again) {
                AppendJoinedLine(m_calendar.header, line.text);
                if (line.Is("METHOD")) {
                    if (!m_calendar.haveMethod && m_calendar.sawEvent) m_calendar.late = true;
                    if (!m_calendar.haveMethod) m_calendar.method = line.value;
                    m_calendar.haveMethod = true;
                }
            }
            return;
        }
        if (depth < 2) return;
        if (m_child == Child::zone) TakeZoneLine(index, line);
        else if (m_child == Child::event) m_eventLines.Take(index, line, depth);
    }

    bool KeepsProperties(const Component& component) override {
        if (component.name == "VCALENDAR") return false;  // its lines are kept as they come
        if (component.name == "VTIMEZONE") {
            m_child = m_again ? Child::other : Child::zone;
            m_zone = Document();
            m_zoneKept.clear();
            m_zoneText.clear();
            TakeZoneLine(component.begin, m_beginLine);
            return !m_again;
        }
        if (component.name == "VEVENT") {
            m_calendar.sawEvent = true;
            m_child = m_calendar.late ? Child::other : Child::event;
            m_eventLines.Begin(component.line);
            return false;
        }
        m_child = Child::other;
        return false;
    }

    void ComponentEnded(const Component&, Component& component) override {
        const Child child = m_child;
        m_child = Child::other;
        Error fault;
        if (m_options.strict && HasFault(component, fault, true)) StrictFault(fault);
        if (component.name == "VTIMEZONE") {
            if (child == Child::zone) DefineZone(component);
            return;
        }
        if (m_calendar.late) return;  // read again with all its calendar says
        if (m_options.progress && m_read > 0) m_options.progress(m_read, m_total);
        ++m_read;
        if (component.name != "VEVENT") {
            m_result.skipped.push_back({component.line, component.name, "only events are imported", false});
            return;
        }
        m_eventLines.End(component.end);
        ReadEvent(component);
    }

    void CalendarEnded(Component& calendar) override {
        if (m_again) {
            m_ended = true;
            return;
        }
        Calendar& current = m_calendar;
        Error fault;
        if (m_options.strict && HasFault(calendar, fault, true)) StrictFault(fault);
        std::vector<std::string>& notes = m_result.notes;
        if (calendar.implicit) {
            notes.push_back("line " + std::to_string(calendar.line) +
                            ": components without BEGIN:VCALENDAR before them are read as one calendar");
        }
        if (!calendar.problem.empty()) notes.push_back(LineNote({calendar.problemLine, calendar.problem}));
        for (const Error& line : calendar.unreadableLines) notes.push_back(LineNote(line, "; the line is left out"));
        if (calendar.moreUnreadableLines > 0) {
            notes.push_back(MoreLinesNote(calendar.moreUnreadableLines,
                                          " in the VCALENDAR of line " + std::to_string(calendar.line)));
        }
        notes.insert(notes.end(), current.zoneNotes.begin(), current.zoneNotes.end());
        if (current.late) ReadEventsAgain();
        notes.insert(notes.end(), current.eventNotes.begin(), current.eventNotes.end());
        current.block.header = SplitJoinedLines(current.header);
        std::string().swap(current.header);
        m_result.calendars.emplace_back(current.key, std::move(current.block));
        m_calendar = Calendar();
    }

    void Problem(const Error& problem) override {
        if (m_again) return;
        if (m_problems.size() < kMaxListedLines) m_problems.push_back(LineNote(problem));
        else ++m_moreProblems;
        if (m_options.strict) StrictFault(problem);
    }

    bool Done() const override { return m_ended; }

private:
    enum class Child { other, zone, event };

    // What the calendar being read says for its events.
    struct Calendar {
        std::string key;
        TextPosition at;
        CalendarBlock block;
        CalendarZones zones;
        std::string method;
        bool haveMethod = false;
        bool sawEvent = false;
        bool late = false;  // a METHOD or VTIMEZONE came after an event
        std::vector<std::string> zoneNotes, eventNotes;
        std::string header;  // its own properties' lines, joined
    };
    // How far the results had come when the calendar began.
    struct Marks {
        size_t events = 0, skipped = 0, repairs = 0, read = 0;
        Error firstEventFault;
    };

    // Strict: the first fault of the file in line order refuses it.
    void StrictFault(const Error& fault) {
        if (fault.line != 0 && (m_firstFault.line == 0 || fault.line < m_firstFault.line)) m_firstFault = fault;
    }

    void DefineZone(Component& component) {
        Rebase(component, m_zoneKept);
        Calendar& calendar = m_calendar;
        if (calendar.sawEvent) calendar.late = true;
        calendar.zones.DefineZone(m_zone, component);
        Error fault;
        if (HasFault(component, fault)) {
            calendar.zoneNotes.push_back("line " + std::to_string(fault.line) + ": the VTIMEZONE of line " +
                                         std::to_string(component.line) + " is left out: " + fault.message);
        } else {
            NoteUnreadableLines(component, calendar.zoneNotes);
            calendar.block.timezones.push_back(SplitJoinedLines(m_zoneText));
        }
        m_zone = Document();
        std::string().swap(m_zoneText);
        std::vector<size_t>().swap(m_zoneKept);
    }

    void TakeZoneLine(size_t index, const ContentLine& line) {
        if (line.unreadable) return;
        AppendJoinedLine(m_zoneText, line.text);
        if (!IsZoneRuleLine(line)) return;
        m_zone.lines.push_back(line);
        m_zoneKept.push_back(index);
    }

    void ReadEvent(const Component& component) {
        Calendar& calendar = m_calendar;
        EventContext context{calendar.zones, calendar.method, calendar.key, m_options.strict, m_repairs};
        Event event;
        Error fault;
        EventRead read = EventRead::fault;
        m_repairs.clear();
        if (!HasFault(component, fault)) read = ImportEvent(context, m_eventLines, event, fault);
        if (read == EventRead::fault && m_options.strict && m_firstEventFault.line == 0) m_firstEventFault = fault;
        NoteUnreadableLines(component, calendar.eventNotes);
        if (read != EventRead::event) {
            m_result.skipped.push_back({fault.line, component.name, fault.message, read == EventRead::fault});
            return;
        }
        m_result.repairs.insert(m_result.repairs.end(), m_repairs.begin(), m_repairs.end());
        m_events.push_back(std::move(event));
        m_eventLines.Release();
    }

    // The calendar's events once more, now that all it says is known; what its first
    // reading gave of them goes.
    void ReadEventsAgain() {
        Calendar& calendar = m_calendar;
        m_events.resize(m_marks.events);
        m_result.skipped.resize(m_marks.skipped);
        m_result.repairs.resize(m_marks.repairs);
        m_read = m_marks.read;
        m_firstEventFault = m_marks.firstEventFault;
        calendar.eventNotes.clear();
        calendar.late = false;
        m_again = true;
        Error ignored;
        ReadStructure(m_text, *this, ignored, calendar.at.offset, calendar.at.linesBefore);
        m_again = false;
        m_ended = false;
        m_child = Child::other;
    }

    const std::string& m_text;
    const ImportOptions& m_options;
    ImportResult& m_result;
    std::deque<Event>& m_events;
    std::vector<std::string> m_problems;  // outside every component: told first
    size_t m_moreProblems = 0;            // beyond those listed
    Calendar m_calendar;
    Marks m_marks;
    Child m_child = Child::other;
    ContentLine m_beginLine;  // the last BEGIN of a calendar's component
    std::string m_outerName;  // of the last line outside every calendar
    Document m_zone;                  // the lines of its rules of the VTIMEZONE being read
    std::vector<size_t> m_zoneKept;   // and their indices
    std::string m_zoneText;           // all its lines that can be read, joined
    EventLines m_eventLines;  // of the VEVENT being read
    std::vector<std::string> m_repairs;  // of the event being read: told only when it is taken
    size_t m_read = 0, m_total = 0;       // components read, of all there are
    bool m_again = false;  // reading a calendar's events again
    bool m_ended = false;  // and its calendar has ended
    Error m_firstImplicit, m_firstFault, m_firstEventFault;  // for strict
};

}  // namespace

bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result,
                    std::deque<Event>& events, Error& error) {
    result = ImportResult();
    events.clear();
    Importer importer(text, options, result, events);
    if (options.progress) {
        ComponentCounter counter;
        if (!ReadStructure(text, counter, error)) return false;
        importer.CountComponents(counter.count);
    }
    if (ReadStructure(text, importer, error) && importer.Finish(error)) return true;
    result = ImportResult();
    events.clear();
    return false;
}

bool ImportCalendar(const std::string& text, const ImportOptions& options, ImportResult& result, Error& error) {
    std::deque<Event> events;
    if (!ImportCalendar(text, options, result, events, error)) return false;
    result.events.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    return true;
}

bool EventRevision::Supersedes(const EventRevision& other) const {
    // The sequence number decides first; the time of change counts only between equal numbers. Two
    // equal revisions do not supersede each other. UID and occurrence are not compared, so the
    // caller must pair the right events.
    if (sequence != other.sequence) return sequence > other.sequence;
    return lastModified > other.lastModified;
}

// Most lines of an event say nothing of its revision and need not be parsed for it.
bool IsRevisionLine(const std::string& text) {
    return IsNamedOneOf(text, {"BEGIN", "END", "UID", "RECURRENCE-ID", "SEQUENCE", "LAST-MODIFIED"});
}

EventRevision ReadRevision(const std::vector<std::string>& eventLines) {
    EventRevision revision;
    int depth = 0;
    ContentLine line;
    for (const std::string& text : eventLines) {
        if (!IsRevisionLine(text)) continue;
        Error ignored;
        if (ParseContentLine(RawLine{text, 0}, line, ignored)) ReadRevisionLine(line, depth, revision);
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
