// Export: events as one calendar, each written back from what import kept of it.
#include "ical/Event.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/TextValue.h"
#include "ical/VTimeZone.h"

#include "win32/Utf8.h"

#include <algorithm>

namespace ical {

namespace {

using nlohmann::json;

const long long kSecondsPerDay = 86400;

const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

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
};

bool ReadNumber(const json* imported, const char* name, double& value) {
    const json* member = imported ? Member(*imported, name) : nullptr;
    if (!member || !member->is_number()) return false;
    value = member->get<double>();
    return true;
}

bool ReadWholeNumber(const json* imported, const char* name, long long& value) {
    const json* member = imported ? Member(*imported, name) : nullptr;
    if (!member || !member->is_number_integer()) return false;
    value = member->get<long long>();
    return true;
}

bool ReadSource(const json& value, Source& source) {
    const json* event = Member(value, "event");
    if (!event || !ReadLineList(*event, source.event) || !AreBalancedLines(source.event, false)) return false;
    if (const json* calendar = Member(value, "calendar")) {
        std::vector<std::string> lines;
        if (calendar->is_string()) {
            source.calendarKey = calendar->get<std::string>();
        } else if (ReadLineList(*calendar, lines)) {
            source.inlineCalendar = true;
            for (const std::string& text : lines) {
                ContentLine line;
                Error ignored;
                if (ParseContentLine({text, 0}, line, ignored) && !line.Is("BEGIN") && !line.Is("END")) {
                    source.block.header.push_back(text);
                }
            }
        }
    }
    if (const json* timezones = Member(value, "timezones")) {
        if (timezones->is_array()) {
            for (const json& block : *timezones) {
                std::vector<std::string> lines;
                if (ReadLineList(block, lines) && AreBalancedLines(lines, true))
                    source.block.timezones.push_back(lines);
            }
        }
    }
    const json* imported = Member(value, "imported");
    const json* subject = imported ? Member(*imported, "subject") : nullptr;
    const json* location = imported ? Member(*imported, "location") : nullptr;
    const json* allDay = imported ? Member(*imported, "allDay") : nullptr;
    const json* recurring = imported ? Member(*imported, "recurring") : nullptr;
    source.haveImported = subject && subject->is_string() && location && location->is_string() &&
                          ReadNumber(imported, "start", source.start) && ReadNumber(imported, "end", source.end) &&
                          allDay && allDay->is_boolean() && recurring && recurring->is_boolean();
    if (source.haveImported) {
        source.subject = subject->get<std::string>();
        source.location = location->get<std::string>();
        source.allDay = allDay->get<bool>();
        source.recurring = recurring->get<bool>();
        source.haveRecurrenceId = ReadNumber(imported, "recurrenceId", source.recurrenceId);
        source.haveInstants = ReadWholeNumber(imported, "startInstant", source.startInstant) &&
                              ReadWholeNumber(imported, "endInstant", source.endInstant);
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

void WriteNewEvent(const Event& event, const std::string& uid, std::string& out, std::vector<std::string>& notes) {
    const CalendarZones none;
    out += "BEGIN:VEVENT\r\n";
    AppendFoldedLine(out, "UID:" + EscapeText(uid));
    AppendFoldedLine(out, "DTSTAMP:" + UtcStamp());
    if (event.isOccurrence) {
        AppendFoldedLine(out, TimeLine("RECURRENCE-ID", nullptr, nullptr, event.recurrenceId, nullptr,
                                       event.allDay, none, event, notes));
    }
    AppendFoldedLine(out,
                     TimeLine("DTSTART", nullptr, nullptr, event.start, nullptr, event.allDay, none, event, notes));
    const DATE end = event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start);
    AppendFoldedLine(out, TimeLine("DTEND", nullptr, nullptr, end, nullptr, event.allDay, none, event, notes));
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

// The event's own lines as they came, with the modelled properties that changed since
// the import written anew. Times with a zone are written from their instants, so that a
// wall-clock time that a fall-back night repeats keeps the length it had.
void WriteSourceEvent(const Event& event, const Source& source, const CalendarZones& zones, std::string& out,
                      std::vector<std::string>& notes) {
    const bool known = source.haveImported;
    const bool subjectChanged = !known || win32::ToUtf8(event.subject) != source.subject;
    const bool locationChanged = !known || win32::ToUtf8(event.location) != source.location;
    const bool allDayChanged = !known || event.allDay != source.allDay;
    const bool startChanged = allDayChanged || (event.allDay ? DayNumber(event.start) != DayNumber(source.start)
                                                             : !SameTime(event.start, source.start));
    const bool recurrenceIdChanged =
        event.isOccurrence && (!source.haveRecurrenceId || !SameTime(event.recurrenceId, source.recurrenceId));
    const bool wallLengthSame =
        SecondsOf(event.end) - SecondsOf(event.start) == SecondsOf(source.end) - SecondsOf(source.start);
    const bool exact = known && source.haveInstants && !event.allDay && !allDayChanged;

    // Where the event is now, as instants when it has a zone.
    long long startInstant = 0, endInstant = 0;
    if (exact) {
        DateTime device;
        startInstant = source.startInstant;
        if (startChanged && FromOleDate(event.start, device)) DeviceToInstant(device, startInstant);
        endInstant = startInstant + (source.endInstant - source.startInstant);
        if (!wallLengthSame && FromOleDate(event.end, device)) DeviceToInstant(device, endInstant);
        if (endInstant < startInstant) endInstant = startInstant;
    }
    const DATE end = event.allDay ? AllDayEnd(event) : (exact ? event.end : LaterOf(event.end, event.start));
    const bool endChanged = allDayChanged || (event.allDay  ? DayNumber(end) != DayNumber(source.end)
                                              : exact       ? endInstant != source.endInstant
                                                            : !SameTime(end, source.end));
    const bool lengthChanged =
        allDayChanged ||
        (event.allDay ? DayNumber(end) - DayNumber(event.start) != DayNumber(source.end) - DayNumber(source.start)
         : exact      ? endInstant - startInstant != source.endInstant - source.startInstant
                      : SecondsOf(end) - SecondsOf(event.start) != SecondsOf(source.end) - SecondsOf(source.start));
    // A rule given in the host replaces the source's.
    const bool hostRule = event.recurring && !event.recurrence.empty();
    const bool recurrenceDropped = hostRule || (!event.recurring && (!known || source.recurring));
    Shift shift;
    if (known && startChanged && !allDayChanged && !event.isOccurrence) {
        shift.wallSeconds = SecondsOf(event.start) - SecondsOf(source.start);
        shift.days = DayNumber(event.start) - DayNumber(source.start);
    }

    std::vector<ContentLine> lines(source.event.size());
    const ContentLine* dtstart = nullptr;
    const ContentLine* dtend = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        Error ignored;
        ParseContentLine({source.event[i], 0}, lines[i], ignored);  // checked when the source was read
    }
    for (const ContentLine& line : lines) {
        if (line.Is("DTSTART") && !dtstart) dtstart = &line;
        if (line.Is("DTEND") && !dtend) dtend = &line;
    }
    // An end with a zone of its own while the start floats (or the other way round) is
    // read on the start's clock, and written so.
    const bool startFloats = !dtstart || Floats(*dtstart);
    const bool endFloats = dtend && Floats(*dtend);
    const ContentLine* endZoneLine = (dtend && startFloats == endFloats) ? dtend : dtstart;
    const long long* startExact = exact ? &startInstant : nullptr;
    const long long* endExact = exact ? &endInstant : nullptr;
    const std::string what = Describe(event);

    bool haveSummary = false, haveLocation = false, haveEnd = false, haveRule = false;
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
                if (subjectChanged)
                    text = event.subject.empty() ? std::string() : TextLine(line.name, &line, event.subject);
            } else if (line.Is("LOCATION")) {
                haveLocation = true;
                if (locationChanged)
                    text = event.location.empty() ? std::string() : TextLine(line.name, &line, event.location);
            } else if (line.Is("DTSTART")) {
                if (startChanged) {
                    text =
                        TimeLine(line.name, &line, &line, event.start, startExact, event.allDay, zones, event, notes);
                }
            } else if (line.Is("DTEND")) {
                haveEnd = true;
                if (endChanged) {
                    text = TimeLine(line.name, &line, endZoneLine, end, endExact, event.allDay, zones, event, notes);
                }
            } else if (line.Is("RECURRENCE-ID")) {
                if (recurrenceIdChanged) {
                    text = TimeLine(line.name, &line, &line, event.recurrenceId, nullptr, IsDateLine(line), zones,
                                    event, notes);
                }
            } else if (line.Is("DURATION")) {
                haveEnd = true;
                if (lengthChanged) {
                    Duration length;
                    if (event.allDay) length.days = DayNumber(end) - DayNumber(event.start);
                    else if (exact) length.seconds = endInstant - startInstant;
                    else length.seconds = SecondsOf(end) - SecondsOf(event.start);
                    text = FormatContentLine(line.name, line.params, FormatDuration(length));
                }
            } else if (IsRecurrenceProperty(line)) {
                haveRule = haveRule || line.Is("RRULE") || line.Is("RDATE");
                if (recurrenceDropped) {
                    text.clear();
                } else if (shift.Any()) {
                    text = ShiftedRecurrenceLine(line, zones, shift, line.name + " of " + what, notes);
                }
            }
        }
        if (!text.empty()) AppendFoldedLine(out, text);
    }
    if (!haveEnd && endChanged) {
        AppendFoldedLine(out, TimeLine("DTEND", dtstart, dtstart, end, endExact, event.allDay, zones, event, notes));
    }
    if (!haveSummary && !event.subject.empty()) AppendFoldedLine(out, TextLine("SUMMARY", nullptr, event.subject));
    if (!haveLocation && !event.location.empty()) AppendFoldedLine(out, TextLine("LOCATION", nullptr, event.location));
    if (hostRule) AppendFoldedLine(out, HostRule(event));
    out += "END:VEVENT\r\n";
    if (event.recurring && !haveRule && !hostRule) {
        notes.push_back(what + " is recurring, but its rule is not known: it is written as a single event");
    }
}

const char* const kOwnHeader[] = {"PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0"};

// The events written under one VCALENDAR.
struct Group {
    std::string key;  // the calendar's key; empty for one of the events' own
    CalendarBlock block;
};

// The group of the calendar an event came from, made when the first of its events comes;
// null when the event names no calendar that is known.
Group* GroupFor(const Source& source, const CalendarTable& calendars, std::vector<Group>& groups) {
    if (source.inlineCalendar) {
        for (Group& g : groups) {
            if (g.key.empty() && g.block == source.block) return &g;
        }
        groups.push_back({std::string(), source.block});
        return &groups.back();
    }
    if (source.calendarKey.empty()) return nullptr;
    for (Group& g : groups) {
        if (g.key == source.calendarKey) return &g;
    }
    for (const auto& calendar : calendars) {
        if (calendar.first != source.calendarKey) continue;
        groups.push_back({calendar.first, calendar.second});
        return &groups.back();
    }
    return nullptr;
}

bool ValidDate(DATE value) {
    DateTime ignored;
    return FromOleDate(value, ignored);
}

// read: the source as ReadSource gave it, when it is known already; else it is read here.
void WriteEvent(const Event& event, const std::string& uid, const Source* read, const CalendarZones& zones,
                std::string& out, std::vector<std::string>& notes) {
    if (!ValidDate(event.start) || !ValidDate(event.end) || (event.isOccurrence && !ValidDate(event.recurrenceId))) {
        notes.push_back(Describe(event) + " is left out: its start or end is not a valid date");
        return;
    }
    Source own;
    json source;
    if (!read) {
        source = ParseSource(event.source);
        if (ReadSource(source, own)) read = &own;
    }
    if (read) {
        WriteSourceEvent(event, *read, zones, out, notes);
        return;
    }
    if (!source.is_null()) {
        notes.push_back(Describe(event) + " is written from its fields alone: its iCalendar source is damaged");
    }
    WriteNewEvent(event, uid, out, notes);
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

    // source: the event's, read already (null: read it, if it has one).
    void Write(size_t index, const Event& event, const Source* source, const CalendarZones& zones) {
        pieces.push_back({index, text.size(), notes.size()});
        WriteEvent(event, event.uid, source, zones, text, notes);
        for (const Event& exception : event.exceptions) {
            WriteEvent(exception, event.uid, nullptr, zones, text, notes);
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

}  // namespace

std::string ExportCalendar(size_t count, const std::function<Event(size_t)>& eventAt, const CalendarTable& calendars,
                           std::vector<std::string>& notes) {
    // Each event is written as soon as its calendar is known, into its calendar's text.
    std::vector<Group> groups;
    std::vector<CalendarZones> zones;  // of each group
    std::vector<Written> written;      // by each group
    std::vector<size_t> homeless;
    for (size_t i = 0; i < count; ++i) {
        const Event event = eventAt(i);
        Source source;
        const size_t known = groups.size();
        Group* group = nullptr;
        if (ReadSource(ParseSource(event.source), source)) group = GroupFor(source, calendars, groups);
        if (!group) {
            homeless.push_back(i);
            continue;
        }
        if (groups.size() > known) {
            zones.emplace_back();
            zones.back().Define(group->block.timezones);
            written.emplace_back();
        }
        const size_t g = static_cast<size_t>(group - groups.data());
        written[g].Write(i, event, &source, zones[g]);
    }
    // Events of no known calendar join the first that is no iTIP message (METHOD).
    size_t home = groups.size();
    Written homelessWritten;
    if (!homeless.empty()) {
        for (size_t g = 0; g < groups.size() && home == groups.size(); ++g) {
            if (groups[g].block.Property("METHOD").empty()) home = g;
        }
        if (home == groups.size()) {
            groups.push_back({std::string(), CalendarBlock{{std::begin(kOwnHeader), std::end(kOwnHeader)}, {}}});
            zones.emplace_back();
            written.emplace_back();
        }
        for (size_t index : homeless) homelessWritten.Write(index, eventAt(index), nullptr, zones[home]);
    }

    std::string out;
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
