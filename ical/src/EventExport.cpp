// Export: events as one calendar, each written back from what import kept of it.
#include "ical/Event.h"

#include "SourceKeys.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/DeviceTimeZone.h"
#include "ical/TextValue.h"
#include "ical/VTimeZone.h"

#include "pim/store/JsonView.h"
#include "win32/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace ical {

namespace {

using nlohmann::json;

const long long kSecondsPerDay = 86400;

using pim::JsonView;

// What import kept of one event, checked: a source that was edited into something
// else is not used.
struct Source {
    std::vector<std::string> event;
    std::string calendarKey;
    bool inlineCalendar = false;  // a store of an earlier version: the calendar in the source
    CalendarBlock block;
    bool haveImported = false;
    std::string subject, location;
    DATE start = 0, end = 0;
    bool allDay = false, recurring = false;
    bool haveRecurrenceId = false;
    DATE recurrenceId = 0;
    bool haveInstants = false;
    long long startInstant = 0, endInstant = 0;
    // The imported recurrenceId whatever else was imported, as the store's keys take it.
    bool haveKeyedRecurrenceId = false;
    DATE keyedRecurrenceId = 0;
};

// A list of texts that can each stand as one line, into lines, whose texts keep their
// room for the next list read into them.
bool ReadLines(JsonView::Value value, std::vector<std::string>& lines) {
    if (!value.IsArray()) return false;
    size_t count = 0;
    for (JsonView::Value item = value.First(); item; item = item.Next(), ++count) {
        if (!item.IsText()) return false;
        if (count == lines.size()) lines.emplace_back(item.Text());
        else lines[count].assign(item.Text());
        if (!IsValidLineText(lines[count])) return false;
    }
    lines.resize(count);
    return true;
}

bool ReadNumber(JsonView::Value member, double& value) {
    if (!member.IsNumber()) return false;
    value = member.Number();
    return true;
}

bool ReadWholeNumber(JsonView::Value member, long long& value) {
    if (!member.IsInteger()) return false;
    value = member.Integer();
    return true;
}

// The members of an object of these names, looked through once: of members named alike
// the last counts, as JsonView::Find takes it.
template <size_t count>
struct Members {
    Members(JsonView::Value object, const char* const (&names)[count]) {
        if (!object.IsObject()) return;
        for (JsonView::Value member = object.First(); member; member = member.Next()) {
            const std::string_view name = member.Name();
            for (size_t i = 0; i < count; ++i) {
                if (name == names[i]) {
                    values[i] = member;
                    break;
                }
            }
        }
    }
    JsonView::Value values[count];
};

const char* const kSourceMembers[] = {"event", "calendar", "timezones", "imported"};
enum { kEvent, kCalendar, kTimezones, kImported };
const char* const kImportedMembers[] = {"subject",      "location",     "start",     "end",      "allDay",
                                        "recurring",    "recurrenceId", "startInstant", "endInstant"};
enum { kSubject, kLocation, kStart, kEnd, kAllDay, kRecurring, kRecurrenceId, kStartInstant, kEndInstant };

// Reads what import kept of events, each source in the memory of the one before.
class SourceReader {
public:
    // The source of this text, valid until the next Read; null when it has none that can
    // be used.
    const Source* Read(const std::string& text) {
        m_read = !text.empty() && m_view.Read(text) && Take(m_view.Root());
        return m_read ? &m_source : nullptr;
    }
    // After a Read that gave none: whether the event had a source, which is then damaged.
    bool Damaged(const std::string& text) const { return !m_read && !text.empty() && !m_view.Root().IsNull(); }

private:
    bool Take(JsonView::Value value) {
        Source& source = m_source;
        const Members<4> members(value, kSourceMembers);
        if (!ReadLines(members.values[kEvent], source.event) || !AreBalancedLines(source.event, false)) return false;
        source.calendarKey.clear();
        source.inlineCalendar = false;
        source.block = CalendarBlock();
        const JsonView::Value calendar = members.values[kCalendar];
        if (calendar.IsText()) {
            source.calendarKey.assign(calendar.Text());
        } else if (ReadLines(calendar, m_lines)) {
            source.inlineCalendar = true;
            for (const std::string& text : m_lines) {
                ContentLine line;
                Error ignored;
                if (ParseContentLine({text, 0}, line, ignored) && !line.Is("BEGIN") && !line.Is("END")) {
                    source.block.header.push_back(text);
                }
            }
        }
        const JsonView::Value timezones = members.values[kTimezones];
        if (timezones.IsArray()) {
            for (JsonView::Value block = timezones.First(); block; block = block.Next()) {
                if (ReadLines(block, m_lines) && AreBalancedLines(m_lines, true)) source.block.timezones.push_back(m_lines);
            }
        }
        const Members<9> imported(members.values[kImported], kImportedMembers);
        const JsonView::Value* had = imported.values;
        source.haveImported = had[kSubject].IsText() && had[kLocation].IsText() &&
                              ReadNumber(had[kStart], source.start) && ReadNumber(had[kEnd], source.end) &&
                              had[kAllDay].IsBoolean() && had[kRecurring].IsBoolean();
        source.haveRecurrenceId = source.haveInstants = false;
        source.haveKeyedRecurrenceId = ReadNumber(had[kRecurrenceId], source.keyedRecurrenceId);
        if (source.haveImported) {
            source.subject.assign(had[kSubject].Text());
            source.location.assign(had[kLocation].Text());
            source.allDay = had[kAllDay].Boolean();
            source.recurring = had[kRecurring].Boolean();
            source.haveRecurrenceId = ReadNumber(had[kRecurrenceId], source.recurrenceId);
            source.haveInstants = ReadWholeNumber(had[kStartInstant], source.startInstant) &&
                                  ReadWholeNumber(had[kEndInstant], source.endInstant);
        }
        return true;
    }

    JsonView m_view;
    Source m_source;
    std::vector<std::string> m_lines;  // of a calendar or a zone
    bool m_read = false;
};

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

// The zone a date-time line of the source counts in: UTC for "Z", its TZID, else floating.
// tzid is set to the TZID parameter when the zone is known; a TZID that is not is noted.
Zone ZoneOfLine(const ContentLine& line, const CalendarZones& zones, const std::string& what,
                const Parameter*& tzid, std::vector<std::string>& notes) {
    Zone zone;
    tzid = nullptr;
    if (!line.value.empty() && line.value.back() == 'Z') {
        zone.kind = Zone::Utc;
    } else if (const Parameter* given = line.Param("TZID")) {
        std::string ignored;
        if (zones.Find(line.ParamValue("TZID"), zone, ignored)) {
            tzid = given;
        } else {
            notes.push_back(what + " is written as device-local time: the time zone \"" + line.ParamValue("TZID") +
                            "\" is not known here");
        }
    }
    return zone;
}

// A DTSTART, DTEND or RECURRENCE-ID for a device-local time: a DATE for an all-day
// event, else in the zone of zoneLine (its TZID, or UTC), else floating. instant, when
// given, is the exact time to write (the device's wall clock may stand for two).
std::string TimeLine(const std::string& name, const ContentLine* original, const ContentLine* zoneLine, DATE value,
                     const long long* instant, bool allDay, const CalendarZones& zones, const Event& event,
                     std::vector<std::string>& notes) {
    std::vector<Parameter> params = ParamsWithout(original, "VALUE", "TZID");
    if (allDay) {
        params.insert(params.begin(), Parameter{"VALUE", {"DATE"}, std::string()});
        return FormatContentLine(name, params, FormatDateTimeValue(DateOf(value)));
    }
    DateTime device;
    FromOleDate(value, device);
    Zone zone;
    const std::string what = name + " of " + Describe(event);
    if (zoneLine && !IsDateLine(*zoneLine)) {
        const Parameter* tzid = nullptr;
        zone = ZoneOfLine(*zoneLine, zones, what, tzid, notes);
        if (tzid) params.insert(params.begin(), *tzid);
    }
    DateTime wall;
    const bool converted = (instant && zone.kind != Zone::Floating) ? InstantToZone(zone, *instant, wall)
                                                                    : DeviceToZone(zone, device, wall);
    if (!converted) {
        if (zone.kind == Zone::Named) params.erase(params.begin());
        notes.push_back(what + " is written as device-local time: it cannot be converted");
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

// The RRULE of an event whose rule was given in the host: FREQ alone, as the rule names it.
std::string HostRule(const Event& event) {
    std::string freq;
    for (char c : event.recurrence) freq += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return "RRULE:FREQ=" + freq;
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

// Times of events made on the device: in the device's zone, whose VTIMEZONE the
// calendar then needs for the years they span; in UTC when the zone has no name.
struct DeviceTimes {
    std::string tzid;
    int firstYear = 0, lastYear = 0;  // both 0 while none is written

    // A DTSTART, DTEND or RECURRENCE-ID of the device's wall clock.
    std::string Line(const std::string& name, DATE value) {
        DateTime wall;
        FromOleDate(value, wall);
        wall.isDate = wall.utc = false;
        long long instant = 0;
        if (tzid.empty() && DeviceToInstant(wall, instant)) {
            DateTime utc = FromCivilSeconds(instant);
            utc.utc = true;
            return name + ":" + FormatDateTimeValue(utc);
        }
        if (tzid.empty()) return name + ":" + FormatDateTimeValue(wall);
        firstYear = firstYear == 0 ? wall.year : std::min(firstYear, wall.year);
        lastYear = std::max(lastYear, wall.year);
        return FormatContentLine(name, {Parameter{"TZID", {tzid}, std::string()}}, FormatDateTimeValue(wall));
    }
};

void WriteNewEvent(const Event& event, const std::string& uid, DeviceTimes& device, std::string& out,
                   std::vector<std::string>& notes) {
    const CalendarZones none;
    // A time of day in the device's zone; an all-day event's dates as they are.
    const auto timeLine = [&](const char* name, DATE value) {
        return event.allDay ? TimeLine(name, nullptr, nullptr, value, nullptr, true, none, event, notes)
                            : device.Line(name, value);
    };
    out += "BEGIN:VEVENT\r\n";
    AppendFoldedLine(out, "UID:" + EscapeText(uid));
    AppendFoldedLine(out, "DTSTAMP:" + (event.changed.empty() ? UtcStamp() : event.changed));
    if (event.isOccurrence) AppendFoldedLine(out, timeLine("RECURRENCE-ID", event.recurrenceId));
    AppendFoldedLine(out, timeLine("DTSTART", event.start));
    AppendFoldedLine(out, timeLine("DTEND", event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start)));
    if (!event.subject.empty()) AppendFoldedLine(out, TextLine("SUMMARY", nullptr, event.subject));
    if (!event.location.empty()) AppendFoldedLine(out, TextLine("LOCATION", nullptr, event.location));
    if (event.recurring && !event.recurrence.empty()) AppendFoldedLine(out, HostRule(event));
    out += "END:VEVENT\r\n";
    if (event.recurring && event.recurrence.empty()) {
        notes.push_back(Describe(event) + " is recurring, but its rule is not known: it is written as a single event");
    }
}

// A date-time line with neither "Z" nor TZID.
bool Floats(const ContentLine& line) {
    return (line.value.empty() || line.value.back() != 'Z') && !line.Param("TZID") && !IsDateLine(line);
}

// How far a series moved since its import, for the dates that name its occurrences.
struct Shift {
    long long wallSeconds = 0;  // on the device's clock
    long long days = 0;         // for DATE values
    bool Any() const { return wallSeconds != 0 || days != 0; }
};

// One date or date-time of an EXDATE, RDATE or UNTIL moved by the series' shift, on the
// device's clock; what cannot be read or converted stays as written.
std::string ShiftedValue(const std::string& text, const Zone& zone, const Shift& shift) {
    DateTime wall;
    std::string ignored;
    if (!ParseDateTimeValue(text, wall, ignored)) return text;
    if (wall.isDate) return FormatDateTimeValue(AddDays(wall, shift.days));
    const Zone valueZone = wall.utc ? Zone{Zone::Utc, nullptr} : zone;
    DateTime device, moved;
    if (!ZoneToDevice(valueZone, wall, device)) return text;
    device = FromCivilSeconds(ToCivilSeconds(device) + shift.wallSeconds);
    if (!DeviceToZone(valueZone, device, moved)) return text;
    moved.isDate = false;
    moved.utc = wall.utc;
    return FormatDateTimeValue(moved);
}

// EXDATE and RDATE (each value, both ends of a PERIOD) and the UNTIL of an RRULE.
std::string ShiftedRecurrenceLine(const ContentLine& line, const CalendarZones& zones, const Shift& shift,
                                  const std::string& what, std::vector<std::string>& notes) {
    const Parameter* tzid = nullptr;
    const Zone zone = ZoneOfLine(line, zones, what, tzid, notes);
    std::string value;
    if (line.Is("RRULE") || line.Is("EXRULE")) {
        for (const std::string& part : SplitValue(line.value, ';')) {
            if (!value.empty()) value += ';';
            const bool until = part.size() > 6 && EqualsNoCase(part.substr(0, 6), "UNTIL=");
            value += until ? part.substr(0, 6) + ShiftedValue(part.substr(6), zone, shift) : part;
        }
    } else {
        for (const std::string& item : SplitValue(line.value, ',')) {
            if (!value.empty()) value += ',';
            const size_t slash = item.find('/');
            if (slash == std::string::npos) {
                value += ShiftedValue(item, zone, shift);
            } else {
                const std::string periodEnd = item.substr(slash + 1);
                const bool isDuration = !periodEnd.empty() && (periodEnd[0] == 'P' || periodEnd[0] == '+');
                value += ShiftedValue(item.substr(0, slash), zone, shift) + "/" +
                         (isDuration ? periodEnd : ShiftedValue(periodEnd, zone, shift));
            }
        }
    }
    return FormatContentLine(line.name, line.params, value);
}

// What changed of an event since its import, and where it is now.
struct Changes {
    bool subject = false, location = false, allDay = false, start = false, end = false, length = false;
    bool recurrenceId = false;
    bool recurrenceDropped = false;  // the source's rule goes (a rule given in the host replaces it)
    bool hostRule = false;           // a rule given in the host is written
    // Times with a zone are written from their instants, so that a wall-clock time that a
    // fall-back night repeats keeps the length it had.
    bool exact = false;
    long long startInstant = 0, endInstant = 0;
    DATE endToWrite = 0;
    Shift shift;   // of a moved series, for the dates that name its occurrences

    bool Any() const {
        return subject || location || allDay || start || end || length || recurrenceId || recurrenceDropped ||
               hostRule || shift.Any();
    }
};

Changes CompareWithImport(const Event& event, const Source& source) {
    Changes changed;
    const bool known = source.haveImported;
    // The wall-clock seconds of each time, worked out once.
    const long long eventStart = SecondsOf(event.start), eventEnd = SecondsOf(event.end);
    const long long sourceStart = SecondsOf(source.start), sourceEnd = SecondsOf(source.end);
    changed.subject = !known || win32::ToUtf8(event.subject) != source.subject;
    changed.location = !known || win32::ToUtf8(event.location) != source.location;
    changed.allDay = !known || event.allDay != source.allDay;
    changed.start = changed.allDay || (event.allDay ? DayNumber(event.start) != DayNumber(source.start)
                                                    : eventStart != sourceStart);
    changed.recurrenceId =
        event.isOccurrence && (!source.haveRecurrenceId || !SameTime(event.recurrenceId, source.recurrenceId));
    const bool wallLengthSame = eventEnd - eventStart == sourceEnd - sourceStart;
    changed.exact = known && source.haveInstants && !event.allDay && !changed.allDay;

    // Where the event is now, as instants when it has a zone.
    if (changed.exact) {
        DateTime device;
        changed.startInstant = source.startInstant;
        if (changed.start && FromOleDate(event.start, device)) DeviceToInstant(device, changed.startInstant);
        changed.endInstant = changed.startInstant + (source.endInstant - source.startInstant);
        if (!wallLengthSame && FromOleDate(event.end, device)) DeviceToInstant(device, changed.endInstant);
        if (changed.endInstant < changed.startInstant) changed.endInstant = changed.startInstant;
    }
    DATE end = event.end;
    if (event.allDay) end = AllDayEnd(event);
    else if (!changed.exact && eventEnd < eventStart) end = event.start;  // the later of the two
    const long long endSeconds = SecondsOf(end);
    changed.endToWrite = end;
    changed.end = changed.allDay || (event.allDay       ? DayNumber(end) != DayNumber(source.end)
                                     : changed.exact    ? changed.endInstant != source.endInstant
                                                        : endSeconds != sourceEnd);
    changed.length =
        changed.allDay ||
        (event.allDay ? DayNumber(end) - DayNumber(event.start) != DayNumber(source.end) - DayNumber(source.start)
         : changed.exact
             ? changed.endInstant - changed.startInstant != source.endInstant - source.startInstant
             : endSeconds - eventStart != sourceEnd - sourceStart);
    changed.hostRule = event.recurring && !event.recurrence.empty();
    changed.recurrenceDropped = changed.hostRule || (!event.recurring && (!known || source.recurring));
    if (known && changed.start && !changed.allDay && !event.isOccurrence) {
        changed.shift.wallSeconds = eventStart - sourceStart;
        changed.shift.days = DayNumber(event.start) - DayNumber(source.start);
    }
    return changed;
}
// The lines of a source's event, parsed (they were checked when the source was read).
std::vector<ContentLine> ParsedLines(const Source& source) {
    std::vector<ContentLine> lines(source.event.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Error ignored;
        ParseContentLine({source.event[i], 0}, lines[i], ignored);
    }
    return lines;
}

const ContentLine* FirstNamed(const std::vector<ContentLine>& lines, const char* upperName) {
    for (const ContentLine& line : lines) {
        if (line.Is(upperName)) return &line;
    }
    return nullptr;
}

// An event changed in the store goes out as its newer version, as calendar programs
// tell one: SEQUENCE one higher than the imported, LAST-MODIFIED and DTSTAMP the time of
// the change.
struct NewerVersion {
    bool newer = false;
    std::string sequence, stamp;  // "SEQUENCE:n", the time in UTC

    // The line that replaces this one, or the line itself.
    std::string Replacing(const ContentLine& line) const {
        if (!newer) return line.text;
        if (line.Is("SEQUENCE")) return sequence;
        if (line.Is("LAST-MODIFIED") || line.Is("DTSTAMP")) return line.name + ":" + stamp;
        return line.text;
    }
};

NewerVersion NewerVersionOf(const Event& event, const Changes& changed, const Source& source,
                            const std::vector<ContentLine>& lines) {
    NewerVersion version;
    version.newer = source.haveImported && !event.changed.empty() && changed.Any();
    if (!version.newer) return version;
    const ContentLine* sequence = FirstNamed(lines, "SEQUENCE");
    const long long imported = sequence ? std::atoll(sequence->value.c_str()) : 0;
    version.sequence = "SEQUENCE:" + std::to_string(imported < 0 ? 1 : imported + 1);
    version.stamp = event.changed;
    return version;
}

// Writes an event's own lines as they came, with the modelled properties that changed
// since the import written anew, and those it lacks added.
class SourceEventWriter {
public:
    SourceEventWriter(const Event& event, const Source& source, const CalendarZones& zones,
                      std::vector<std::string>& notes)
        : m_event(event), m_zones(zones), m_notes(notes), m_changed(CompareWithImport(event, source)),
          m_lines(ParsedLines(source)), m_what(Describe(event)) {
        m_dtstart = FirstNamed(m_lines, "DTSTART");
        const ContentLine* dtend = FirstNamed(m_lines, "DTEND");
        // An end with a zone of its own while the start floats (or the other way round) is
        // read on the start's clock, and written so.
        const bool startFloats = !m_dtstart || Floats(*m_dtstart);
        const bool endFloats = dtend && Floats(*dtend);
        m_endZoneLine = (dtend && startFloats == endFloats) ? dtend : m_dtstart;
        m_startExact = m_changed.exact ? &m_changed.startInstant : nullptr;
        m_endExact = m_changed.exact ? &m_changed.endInstant : nullptr;
        m_version = NewerVersionOf(event, m_changed, source, m_lines);
    }

    void Write(std::string& out) {
        out += "BEGIN:VEVENT\r\n";
        int depth = 0;
        for (const ContentLine& line : m_lines) {
            // The lines of its alarms stay as they are.
            if (line.Is("BEGIN")) ++depth;
            else if (line.Is("END")) --depth;
            const std::string text = (depth == 0 && !line.Is("END")) ? Rewritten(line) : line.text;
            if (!text.empty()) AppendFoldedLine(out, text);
        }
        AppendMissing(out);
        out += "END:VEVENT\r\n";
        if (m_event.recurring && !m_haveRule && !m_changed.hostRule) {
            m_notes.push_back(m_what + " is recurring, but its rule is not known: it is written as a single event");
        }
    }

private:
    // One property of the event as it goes out; empty to leave it out.
    std::string Rewritten(const ContentLine& line) {
        const Event& event = m_event;
        const Changes& changed = m_changed;
        m_haveSequence = m_haveSequence || line.Is("SEQUENCE");
        m_haveLastModified = m_haveLastModified || line.Is("LAST-MODIFIED");
        m_haveStamp = m_haveStamp || line.Is("DTSTAMP");
        if (line.Is("SUMMARY")) {
            m_haveSummary = true;
            if (!changed.subject) return line.text;
            return event.subject.empty() ? std::string() : TextLine(line.name, &line, event.subject);
        }
        if (line.Is("LOCATION")) {
            m_haveLocation = true;
            if (!changed.location) return line.text;
            return event.location.empty() ? std::string() : TextLine(line.name, &line, event.location);
        }
        if (line.Is("DTSTART")) {
            if (!changed.start) return line.text;
            return TimeLine(line.name, &line, &line, event.start, m_startExact, event.allDay, m_zones, event, m_notes);
        }
        if (line.Is("DTEND")) {
            m_haveEnd = true;
            if (!changed.end) return line.text;
            return TimeLine(line.name, &line, m_endZoneLine, changed.endToWrite, m_endExact, event.allDay, m_zones,
                            event, m_notes);
        }
        if (line.Is("RECURRENCE-ID")) {
            if (!changed.recurrenceId) return line.text;
            return TimeLine(line.name, &line, &line, event.recurrenceId, nullptr, IsDateLine(line), m_zones, event,
                            m_notes);
        }
        if (line.Is("DURATION")) {
            m_haveEnd = true;
            return changed.length ? FormatContentLine(line.name, line.params, FormatDuration(Length())) : line.text;
        }
        if (IsRecurrenceProperty(line)) {
            m_haveRule = m_haveRule || line.Is("RRULE") || line.Is("RDATE");
            if (changed.recurrenceDropped) return std::string();
            if (!changed.shift.Any()) return line.text;
            return ShiftedRecurrenceLine(line, m_zones, changed.shift, line.name + " of " + m_what, m_notes);
        }
        return m_version.Replacing(line);
    }

    // How long the event lasts now.
    Duration Length() const {
        Duration length;
        const DATE end = m_changed.endToWrite;
        if (m_event.allDay) length.days = DayNumber(end) - DayNumber(m_event.start);
        else if (m_changed.exact) length.seconds = m_changed.endInstant - m_changed.startInstant;
        else length.seconds = SecondsOf(end) - SecondsOf(m_event.start);
        return length;
    }

    // What the event has now that its lines did not say.
    void AppendMissing(std::string& out) {
        const Event& event = m_event;
        if (!m_haveEnd && m_changed.end) {
            AppendFoldedLine(out, TimeLine("DTEND", m_dtstart, m_dtstart, m_changed.endToWrite, m_endExact,
                                           event.allDay, m_zones, event, m_notes));
        }
        if (!m_haveSummary && !event.subject.empty()) AppendFoldedLine(out, TextLine("SUMMARY", nullptr, event.subject));
        if (!m_haveLocation && !event.location.empty())
            AppendFoldedLine(out, TextLine("LOCATION", nullptr, event.location));
        if (m_changed.hostRule) AppendFoldedLine(out, HostRule(event));
        if (m_version.newer) {
            if (!m_haveStamp) AppendFoldedLine(out, "DTSTAMP:" + m_version.stamp);
            if (!m_haveLastModified) AppendFoldedLine(out, "LAST-MODIFIED:" + m_version.stamp);
            if (!m_haveSequence) AppendFoldedLine(out, m_version.sequence);
        }
    }

    const Event& m_event;
    const CalendarZones& m_zones;
    std::vector<std::string>& m_notes;
    const Changes m_changed;
    const std::vector<ContentLine> m_lines;
    const std::string m_what;
    const ContentLine* m_dtstart = nullptr;
    const ContentLine* m_endZoneLine = nullptr;
    const long long* m_startExact = nullptr;
    const long long* m_endExact = nullptr;
    NewerVersion m_version;
    bool m_haveSummary = false, m_haveLocation = false, m_haveEnd = false, m_haveRule = false;
    bool m_haveSequence = false, m_haveLastModified = false, m_haveStamp = false;
};

void WriteSourceEvent(const Event& event, const Source& source, const CalendarZones& zones, std::string& out,
                      std::vector<std::string>& notes) {
    if (!CompareWithImport(event, source).Any()) {
        // Unchanged since its import: its lines as they came, none of them read again.
        out += "BEGIN:VEVENT\r\n";
        for (const std::string& line : source.event) AppendFoldedLine(out, line);
        out += "END:VEVENT\r\n";
        return;
    }
    SourceEventWriter(event, source, zones, notes).Write(out);
}

const char* const kOwnHeader[] = {"PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0"};

// The events written under one VCALENDAR.
struct Group {
    std::string key;  // the calendar's key; empty for one of the events' own
    CalendarBlock block;
};

// The group of the calendar an event came from, made when the first of its events comes;
// null when the event names no calendar that is known. Groups are found through indexes,
// so that a file of many calendars takes no longer for each.
class GroupIndex {
public:
    GroupIndex(const CalendarTable& calendars, std::vector<Group>& groups) : m_groups(groups) {
        // The first calendar of a key is the one it names.
        for (const auto& calendar : calendars) m_calendars.emplace(calendar.first, &calendar.second);
    }

    Group* GroupFor(const Source& source) {
        if (source.inlineCalendar) {
            auto found = m_inline.find(source.block);
            if (found != m_inline.end()) return &m_groups[found->second];
            m_inline.emplace(source.block, m_groups.size());
            m_groups.push_back({std::string(), source.block});
            return &m_groups.back();
        }
        if (source.calendarKey.empty()) return nullptr;
        auto grouped = m_keyed.find(source.calendarKey);
        if (grouped != m_keyed.end()) return &m_groups[grouped->second];
        auto calendar = m_calendars.find(source.calendarKey);
        if (calendar == m_calendars.end()) return nullptr;
        m_keyed.emplace(source.calendarKey, m_groups.size());
        m_groups.push_back({source.calendarKey, *calendar->second});
        return &m_groups.back();
    }

private:
    std::vector<Group>& m_groups;
    std::unordered_map<std::string, const CalendarBlock*> m_calendars;
    std::unordered_map<std::string, size_t> m_keyed;
    std::map<CalendarBlock, size_t, CalendarBlockOrder> m_inline;
};

// Which occurrence an event made without reading its source is, as ToEvent reads it: an
// occurrence names a RECURRENCE-ID. source: as read; null when it cannot be used, and the
// store's reading of keys then says.
void ReadOccurrence(Event& event, const Source* source) {
    event.occurrenceFromSource = false;
    SourceKeys keys;
    if (!source) {
        keys = ReadSourceKeys(event.source, ContainsNoCase(event.source, "RECURRENCE-ID") ? KeysWanted::all
                                                                                          : KeysWanted::calendar);
    } else if (std::any_of(source->event.begin(), source->event.end(),
                           [](const std::string& line) { return IsNamedOneOf(line, {"RECURRENCE-ID"}); }) &&
               ContainsNoCase(event.source, "RECURRENCE-ID")) {
        // Only a line of that name makes it one: the others' lines need not be read.
        keys.revision = ReadRevision(source->event);
        keys.haveRecurrenceId = source->haveKeyedRecurrenceId;
        keys.recurrenceId = source->keyedRecurrenceId;
    }
    event.isOccurrence = !keys.revision.recurrenceId.empty();
    if (event.isOccurrence) event.recurrenceId = keys.haveRecurrenceId ? keys.recurrenceId : event.start;
}

bool ValidDate(DATE value) {
    DateTime ignored;
    return FromOleDate(value, ignored);
}

// read: the event's source, when it is read already; else reader reads it here.
void WriteEvent(const Event& event, const std::string& uid, const Source* read, SourceReader& reader,
                const CalendarZones& zones, DeviceTimes& device, std::string& out, std::vector<std::string>& notes) {
    if (!ValidDate(event.start) || !ValidDate(event.end) || (event.isOccurrence && !ValidDate(event.recurrenceId))) {
        notes.push_back(Describe(event) + " is left out: its start or end is not a valid date");
        return;
    }
    if (!read) read = reader.Read(event.source);
    if (read) {
        WriteSourceEvent(event, *read, zones, out, notes);
        return;
    }
    if (reader.Damaged(event.source)) {
        notes.push_back(Describe(event) + " is written from its fields alone: its iCalendar source is damaged");
    }
    WriteNewEvent(event, uid, device, out, notes);
}

}  // namespace

bool ReadLineList(const json& value, std::vector<std::string>& lines) {
    lines.clear();
    if (!value.is_array()) return false;
    for (const json& item : value) {
        if (!item.is_string() || !IsValidLineText(item.get_ref<const std::string&>())) return false;
        lines.push_back(item.get<std::string>());
    }
    return true;
}

namespace {

// What one group has written, in the order of its events: each piece is one event with
// its occurrences, and the notes its writing gave.
struct Written {
    struct Piece {
        size_t index;      // of the event
        size_t begin;      // in text
        size_t noteBegin;  // in notes
    };
    std::string text;
    std::vector<Piece> pieces;
    std::vector<std::string> notes;
    DeviceTimes device;  // of the events written from their fields alone

    // source: the event's, read already (null: reader reads it, if it has one); reader
    // reads its occurrences'.
    void Write(size_t index, const Event& event, const Source* source, SourceReader& reader,
               const CalendarZones& zones) {
        pieces.push_back({index, text.size(), notes.size()});
        WriteEvent(event, event.uid, source, reader, zones, device, text, notes);
        for (const Event& exception : event.exceptions) {
            WriteEvent(exception, event.uid, nullptr, reader, zones, device, text, notes);
        }
    }
    size_t End(size_t piece) const { return piece + 1 < pieces.size() ? pieces[piece + 1].begin : text.size(); }
    size_t NotesEnd(size_t piece) const {
        return piece + 1 < pieces.size() ? pieces[piece + 1].noteBegin : notes.size();
    }
};

// Appends the pieces of both, in the order of their events.
void Merge(const Written& a, const Written& b, std::string& out, std::vector<std::string>& notes) {
    size_t i = 0, j = 0;
    while (i < a.pieces.size() || j < b.pieces.size()) {
        const bool fromA = j == b.pieces.size() || (i < a.pieces.size() && a.pieces[i].index < b.pieces[j].index);
        const Written& w = fromA ? a : b;
        const size_t piece = fromA ? i++ : j++;
        out.append(w.text, w.pieces[piece].begin, w.End(piece) - w.pieces[piece].begin);
        notes.insert(notes.end(), w.notes.begin() + static_cast<std::ptrdiff_t>(w.pieces[piece].noteBegin),
                     w.notes.begin() + static_cast<std::ptrdiff_t>(w.NotesEnd(piece)));
    }
}

// The device's VTIMEZONE, for the years of the times written in it, unless the calendar
// defines the zone itself.
void AppendDeviceZone(const CalendarBlock& block, const DeviceTimes& a, const DeviceTimes& b, std::string& out) {
    int first = 0, last = 0;
    for (const DeviceTimes* used : {&a, &b}) {
        if (used->firstYear == 0) continue;
        first = first == 0 ? used->firstYear : std::min(first, used->firstYear);
        last = std::max(last, used->lastYear);
    }
    if (first == 0) return;
    for (const std::vector<std::string>& timezone : block.timezones) {
        for (const std::string& text : timezone) {
            ContentLine line;
            Error ignored;
            if (ParseContentLine({text, 0}, line, ignored) && line.Is("TZID") && UnescapeText(line.value) == a.tzid)
                return;
        }
    }
    DeviceTimeZone zone;
    if (!DescribeDeviceZone(first, last, zone)) return;
    for (const std::string& line : zone.lines) AppendFoldedLine(out, line);
}

}  // namespace

std::string ExportCalendar(size_t count, const std::function<Event(size_t)>& eventAt, const CalendarTable& calendars,
                           std::vector<std::string>& notes) {
    // Each event is written as soon as its calendar is known, into its calendar's text.
    std::vector<Group> groups;
    GroupIndex index(calendars, groups);
    std::vector<CalendarZones> zones;  // of each group
    std::vector<Written> written;      // by each group
    std::vector<size_t> homeless;
    DeviceTimes device;
    device.tzid = DeviceZoneName();
    // A series is written before its occurrences' sources are read.
    SourceReader reader;
    for (size_t i = 0; i < count; ++i) {
        Event event = eventAt(i);
        const size_t known = groups.size();
        Group* group = nullptr;
        const Source* source = reader.Read(event.source);
        if (event.occurrenceFromSource) ReadOccurrence(event, source);
        if (source) group = index.GroupFor(*source);
        if (!group) {
            homeless.push_back(i);
            continue;
        }
        if (groups.size() > known) {
            zones.emplace_back();
            zones.back().Define(group->block.timezones);
            written.emplace_back();
            written.back().device = device;
        }
        const size_t g = static_cast<size_t>(group - groups.data());
        written[g].Write(i, event, source, reader, zones[g]);
    }
    // Events of no known calendar join the first that is no iTIP message (METHOD).
    size_t home = groups.size();
    Written homelessWritten;
    homelessWritten.device = device;
    if (!homeless.empty()) {
        for (size_t g = 0; g < groups.size() && home == groups.size(); ++g) {
            if (groups[g].block.Property("METHOD").empty()) home = g;
        }
        if (home == groups.size()) {
            groups.push_back({std::string(), CalendarBlock{{std::begin(kOwnHeader), std::end(kOwnHeader)}, {}}});
            zones.emplace_back();
            written.emplace_back();
        }
        for (size_t index : homeless) {
            Event event = eventAt(index);
            const Source* source = reader.Read(event.source);
            if (event.occurrenceFromSource) ReadOccurrence(event, source);
            homelessWritten.Write(index, event, source, reader, zones[home]);
        }
    }

    // Room for it all at once, so that a large calendar is not copied as it grows: the
    // events as written, the headers folded, and the device's zones.
    size_t room = 64 * 1024 + homelessWritten.text.size();
    const auto addFolded = [&room](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) room += line.size() + 3 + line.size() / 74 * 3;
    };
    for (size_t g = 0; g < groups.size(); ++g) {
        room += 80 + written[g].text.size();
        addFolded(groups[g].block.header);
        for (const std::vector<std::string>& timezone : groups[g].block.timezones) addFolded(timezone);
    }
    std::string out;
    out.reserve(room);
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        out += "BEGIN:VCALENDAR\r\n";
        // A calendar must say its VERSION and PRODID; one that came without them gets ours.
        if (group.block.Property("PRODID").empty()) out += std::string(kOwnHeader[0]) + "\r\n";
        if (group.block.Property("VERSION").empty()) out += std::string(kOwnHeader[1]) + "\r\n";
        for (const std::string& line : group.block.header) AppendFoldedLine(out, line);
        for (const std::vector<std::string>& timezone : group.block.timezones) {
            for (const std::string& line : timezone) AppendFoldedLine(out, line);
        }
        AppendDeviceZone(group.block, written[g].device, g == home ? homelessWritten.device : DeviceTimes(), out);
        Merge(written[g], g == home ? homelessWritten : Written(), out, notes);
        // What is written is not needed twice.
        written[g] = Written();
        out += "END:VCALENDAR\r\n";
    }
    if (groups.empty()) {
        out = "BEGIN:VCALENDAR\r\n" + std::string(kOwnHeader[0]) + "\r\n" + kOwnHeader[1] + "\r\nEND:VCALENDAR\r\n";
    }
    return out;
}

std::string ExportCalendar(const std::vector<Event>& events, const CalendarTable& calendars,
                           std::vector<std::string>& notes) {
    return ExportCalendar(
        events.size(), [&events](size_t index) { return events[index]; }, calendars, notes);
}

std::string ExportCalendar(const std::vector<Event>& events, std::vector<std::string>& notes) {
    return ExportCalendar(events, CalendarTable(), notes);
}

}  // namespace ical
