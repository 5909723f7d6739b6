/*
 * Parses iCalendar text into events and writes events back as iCalendar text, with times held in
 * between as device-local OLE dates. Import stores in each event's JSON source its raw lines, the
 * calendar's header, the time zone blocks and a snapshot of the values it derived. Export reads
 * that source back, checks its shape and rewrites just the lines whose values differ from the
 * snapshot, so properties that are not modelled survive a round trip. An event without a usable
 * source is written from its fields alone. Import stops at the first bad event and hands over
 * none, while export carries on and reports what it could not keep as notes.
 */
#include "icalcalendar.h"

#include "VTimeZone.h"
#include "icaltime.h"

#include <cmath>
#include <map>

namespace ical {

namespace {

using nlohmann::json;

// Holds for every day because it is applied to civil (wall-clock) seconds, where a DST change does
// not shorten or lengthen a day.
const long long kSecondsPerDay = 86400;

// ---------------------------------------------------------------------------------------
// Import

// A DTSTART or DTEND as written and as device-local time.
struct TimeValue {
    // The value as parsed, still in its own zone; its isDate and utc flags steer the rest of the
    // reading.
    DateTime wall;
    // Stays a default Zone for a DATE and for a time with neither Z nor TZID.
    Zone zone;
    // The form that goes into the event; for a DATE it is simply a copy of wall.
    DateTime device;
};

// component.begin is an index into document.lines, not a line number; the number to show is the
// one stored in that entry.
std::string LineRef(const Document& document, const Component& component) {
    return "the " + component.name + " of line " + std::to_string(document.lines[component.begin].line);
}

// Fills time from one property, or sets error with the property's line and returns false; time may
// then be partly filled. The value is parsed first because both the VALUE check and the zone
// choice depend on whether it is a date or ends in Z.
bool ReadTimeProperty(const ContentLine& line, const CalendarZones& zones, TimeValue& time, Error& error) {
    std::string whatWrong;
    if (!ParseDateTimeValue(line.value, time.wall, whatWrong)) {
        error = {line.line, line.name + ": " + whatWrong};
        return false;
    }
    const std::string valueType = line.ParamValue("VALUE");
    // Without VALUE either form is accepted. With it the two must agree: VALUE=DATE on a value
    // with a time of day is refused, and so is a VALUE other than these two.
    const bool typeFits = valueType.empty() ||
                          (EqualsNoCase(valueType, "DATE") && time.wall.isDate) ||
                          (EqualsNoCase(valueType, "DATE-TIME") && !time.wall.isDate);
    if (!typeFits) {
        error = {line.line, line.name + ": VALUE=" + valueType + " does not fit the value \"" + line.value + "\""};
        return false;
    }
    time.zone = Zone();
    const Parameter* tzid = line.Param("TZID");
    // A TZID on a DATE is ignored, since a calendar day has no zone.
    if (tzid && !time.wall.isDate) {
        // A TZID parameter without values is looked up as an empty name, so front() is not called
        // on an empty list.
        const std::string name = tzid->values.empty() ? std::string() : tzid->values.front();
        if (time.wall.utc) {
            error = {line.line, line.name + ": a UTC time (ending in Z) cannot have a TZID"};
            return false;
        }
        std::string whatWrong;
        if (!zones.Find(name, time.zone, whatWrong)) {
            error = {line.line, "unknown time zone \"" + name + "\" in " + line.name + ": " + whatWrong};
            return false;
        }
    } else if (time.wall.utc) {
        time.zone.kind = Zone::Utc;
    }
    // Dates skip the conversion: shifting midnight between zones could move an all-day event to
    // the neighbouring day.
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
    // Example: 00:50Z to 01:10Z on a device whose clock goes back from 03:00 to 02:00 at 01:00Z
    // reads 02:50 to 02:10. The device times look reversed, but the instants are 20 minutes apart
    // in the right order.
    if (start.zone.kind != Zone::Floating && end.zone.kind != Zone::Floating) {
        long long startInstant = 0, endInstant = 0;
        // If either instant cannot be computed, the device-clock comparison below decides. Equal
        // times do not count as reversed in either comparison, so an event of zero length passes.
        if (ZoneToInstant(start.zone, start.wall, startInstant) && ZoneToInstant(end.zone, end.wall, endInstant)) {
            return endInstant < startInstant;
        }
    }
    return ToCivilSeconds(end.device) < ToCivilSeconds(start.device);
}

// Goes through civil seconds so that month ends and leap years carry over correctly. A count of
// seconds cannot tell a DATE from midnight, so isDate is copied back by hand.
DateTime AddDays(const DateTime& time, long long days) {
    DateTime moved = FromCivilSeconds(ToCivilSeconds(time) + days * kSecondsPerDay);
    moved.isDate = time.isDate;
    return moved;
}

// upperPart must already be in capitals. Just the ASCII letters of text are folded, which leaves
// UTF-8 bytes alone and does not depend on the locale.
bool ContainsNoCase(const std::string& text, const char* upperPart) {
    std::string upper;
    for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return upper.find(upperPart) != std::string::npos;
}

// The range is half open. Passing begin + 1 and end gives a component's body without its BEGIN and
// END; passing begin and end + 1 gives the whole block.
json LinesOf(const Document& document, size_t first, size_t last) {
    json lines = json::array();
    for (size_t i = first; i < last; ++i) lines.push_back(document.lines[i].text);
    return lines;
}

// Works in two passes: it first finds the lines that matter, then derives the times from them.
// DTSTART, DTEND and DURATION depend on each other but may come in any order, so none is read
// before all are found.
bool ImportEvent(const Document& document, const Component& component, const CalendarZones& zones, Event& event,
                 Error& error) {
    const ContentLine* summary = nullptr;
    const ContentLine* location = nullptr;
    const ContentLine* dtstart = nullptr;
    const ContentLine* dtend = nullptr;
    const ContentLine* duration = nullptr;
    const ContentLine* uid = nullptr;
    bool recurring = false;
    for (size_t index : component.properties) {
        const ContentLine& line = document.lines[index];
        // Points at the slot for this property, so that one check below catches a repeat of any of
        // the six. RRULE has no slot and may repeat.
        const ContentLine** single = nullptr;
        if (line.Is("SUMMARY")) single = &summary;
        else if (line.Is("LOCATION")) single = &location;
        else if (line.Is("DTSTART")) single = &dtstart;
        else if (line.Is("DTEND")) single = &dtend;
        else if (line.Is("DURATION")) single = &duration;
        else if (line.Is("UID")) single = &uid;
        else if (line.Is("RRULE")) {
            // A plain substring test: the rule itself is not interpreted, it is merely kept in the
            // source lines and flagged as recurring.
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
    if (!ReadTimeProperty(*dtstart, zones, start, error)) return false;
    const bool allDay = start.wall.isDate;
    DateTime endDevice;
    if (dtend) {
        TimeValue end;
        if (!ReadTimeProperty(*dtend, zones, end, error)) return false;
        // A date and a time of day cannot be ordered or combined into one event, so this is
        // checked before the two are compared.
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
        DateTime endWall;
        std::string whatWrong;
        if (!ParseDuration(duration->value, length, whatWrong)) {
            error = {duration->line, "DURATION: " + whatWrong};
            return false;
        }
        // An all-day length is counted in days from the start date. A timed one is added on the
        // start's own zone and converted afterwards, because a day added there can end at another
        // instant than a day added on the device's clock when DST changes differ.
        if (allDay) {
            if (length.seconds != 0) {
                error = {duration->line, "DURATION of an all-day event must be whole days or weeks"};
                return false;
            }
            endDevice = AddDays(start.device, length.days);
        } else if (!AddDuration(start.zone, start.wall, length, endWall) || !ZoneToDevice(start.zone, endWall, endDevice)) {
            error = {duration->line, "DURATION: the end lies outside the years 1601 to 9999"};
            return false;
        }
    } else {
        // With neither DTEND nor DURATION, a date covers its one day and a time becomes an event
        // of zero length.
        endDevice = allDay ? AddDays(start.device, 1) : start.device;
    }
    // Converts both ends to OLE dates and back to find out whether they can be stored; just the
    // success counts, the value in check is not used.
    DateTime check;
    if (!FromOleDate(ToOleDate(endDevice), check) || !FromOleDate(ToOleDate(start.device), check)) {
        error = {dtstart->line, "the event lies outside the years 1601 to 9999"};
        return false;
    }

    // Reached after the last check that can fail, so a refused component leaves the caller's event
    // as it was.
    event = Event();
    if (summary) event.subject = WideFromUtf8(UnescapeText(summary->value));
    if (location) event.location = WideFromUtf8(UnescapeText(location->value));
    if (uid) event.uid = UnescapeText(uid->value);
    event.start = ToOleDate(start.device);
    event.end = ToOleDate(endDevice);
    event.allDay = allDay;
    event.recurring = recurring;
    event.source = json::object();
    // The lines inside the VEVENT, nested components included, without BEGIN and END; export
    // writes those two itself.
    event.source["event"] = LinesOf(document, component.begin + 1, component.end);
    // Snapshot of the derived values, taken from the finished event so that export later compares
    // like with like. ReadSource needs all six members with these types, or it disregards the
    // snapshot.
    event.source["imported"] = {
        {"subject", Utf8FromWide(event.subject)}, {"location", Utf8FromWide(event.location)},
        {"start", event.start}, {"end", event.end}, {"allDay", event.allDay}, {"recurring", event.recurring}};
    return true;
}

// ---------------------------------------------------------------------------------------
// Export

bool ReadLines(const json& value, std::vector<std::string>& lines) {
    // One unusable item fails the whole array. lines may then hold the items before it, so callers
    // must look at the result first.
    lines.clear();
    if (!value.is_array()) return false;
    for (const json& item : value) {
        if (!item.is_string() || !IsValidLineText(item.get_ref<const std::string&>())) return false;
        lines.push_back(item.get<std::string>());
    }
    return true;
}

// Returns null for a missing member and also when object is not an object, so lookups can be
// chained on JSON of any shape. The pointer refers into object and lives no longer than it does.
const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Lines that are content lines with BEGIN and END balanced, all inside the outermost
// component when wholeComponent.
bool Balanced(const std::vector<std::string>& lines, bool wholeComponent) {
    // Names of the components still open, innermost last. BEGIN:A, BEGIN:B, END:A fails because
    // END must name the last one opened.
    std::vector<std::string> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (!ParseContentLine({lines[i], 0}, line, ignored)) return false;
        // The outermost component has closed but lines follow: a second component or stray text
        // after it is refused.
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
    // An empty list is acceptable as an event body but not as a whole component.
    return open.empty() && !(wholeComponent && lines.empty());
}

// What import kept of one event, checked: a source that was edited into something
// else is not used.
struct Source {
    std::vector<std::string> event;
    std::vector<std::string> calendar;
    std::vector<std::vector<std::string>> timezones;
    // When false, export has nothing to compare with and treats each modelled value as changed.
    bool haveImported = false;
    // UTF-8, unlike the wide strings of Event, which are converted before they are compared.
    std::string subject, location;
    DATE start = 0, end = 0;
    bool allDay = false, recurring = false;
};

// Only the event lines are essential, and false means they are unusable. A bad header, time zone
// block or snapshot is dropped on its own and the rest is still used.
bool ReadSource(const json& value, Source& source) {
    const json* event = Member(value, "event");
    if (!event || !ReadLines(*event, source.event) || !Balanced(source.event, false)) return false;
    if (const json* calendar = Member(value, "calendar")) {
        std::vector<std::string> lines;
        if (ReadLines(*calendar, lines)) {
            for (const std::string& text : lines) {
                ContentLine line;
                Error ignored;
                // Header lines are written straight into the VCALENDAR, where a BEGIN or END among
                // them would upset the nesting of the output.
                if (ParseContentLine({text, 0}, line, ignored) && !line.Is("BEGIN") && !line.Is("END")) {
                    source.calendar.push_back(text);
                }
            }
        }
    }
    if (const json* timezones = Member(value, "timezones")) {
        if (timezones->is_array()) {
            for (const json& block : *timezones) {
                std::vector<std::string> lines;
                if (ReadLines(block, lines) && Balanced(lines, true)) source.timezones.push_back(lines);
            }
        }
    }
    const json* imported = Member(value, "imported");
    const json* subject = imported ? Member(*imported, "subject") : nullptr;
    const json* location = imported ? Member(*imported, "location") : nullptr;
    const json* start = imported ? Member(*imported, "start") : nullptr;
    const json* end = imported ? Member(*imported, "end") : nullptr;
    const json* allDay = imported ? Member(*imported, "allDay") : nullptr;
    const json* recurring = imported ? Member(*imported, "recurring") : nullptr;
    // All six members or none: a partial snapshot would make the change tests compare against
    // default values.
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
    // Example: -1.25 is 1899-12-29 06:00 and -1.75 is the same day at 18:00, so the later time is
    // the smaller number. A value that cannot be converted counts as 0.
    DateTime time;
    return FromOleDate(value, time) ? ToCivilSeconds(time) : 0;
}

// Compares at whole seconds, so two doubles that decode to the same second do not count as a
// change.
bool SameTime(DATE a, DATE b) { return SecondsOf(a) == SecondsOf(b); }

DATE LaterOf(DATE a, DATE b) { return SecondsOf(a) >= SecondsOf(b) ? a : b; }

// The time of day is cleared first, so all times of one day give the same number and differences
// are whole calendar days.
long long DayNumber(DATE value) {
    DateTime time;
    if (!FromOleDate(value, time)) return 0;
    time.hour = time.minute = time.second = 0;
    return ToCivilSeconds(time) / kSecondsPerDay;  // whole days: the division is exact
}

DateTime DateOf(DATE value) {
    // The result of the conversion is not looked at, so value must be a valid date; ExportCalendar
    // leaves out events whose start or end is not.
    DateTime time;
    FromOleDate(value, time);
    time.hour = time.minute = time.second = 0;
    time.isDate = true;
    return time;
}

std::string Describe(const Event& event) {
    if (!event.subject.empty()) return "\"" + Utf8FromWide(event.subject) + "\"";
    return event.uid.empty() ? std::string("an event without subject") : "the event " + event.uid;
}

// A null line gives an empty list, which is how a newly added property starts without parameters.
std::vector<Parameter> ParamsWithout(const ContentLine* line, const char* a, const char* b) {
    std::vector<Parameter> params;
    if (!line) return params;
    for (const Parameter& p : line->params) {
        if (!EqualsNoCase(p.name, a) && !EqualsNoCase(p.name, b)) params.push_back(p);
    }
    return params;
}

// Either sign is enough: the VALUE parameter, or a value that parses as a date without one.
bool IsDateLine(const ContentLine& line) {
    DateTime time;
    std::string ignored;
    return EqualsNoCase(line.ParamValue("VALUE"), "DATE") ||
           (ParseDateTimeValue(line.value, time, ignored) && time.isDate);
}

// A DTSTART or DTEND for a device-local time: a DATE for an all-day event, else in the
// zone the original line had (its TZID, or UTC), else floating.
std::string TimeLine(const std::string& name, const ContentLine* original, DATE value, bool allDay,
                     const CalendarZones& zones, const Event& event, std::vector<std::string>& notes) {
    // VALUE and TZID describe the old form of the value and are added again below where they fit
    // the new one; other parameters are carried over.
    std::vector<Parameter> params = ParamsWithout(original, "VALUE", "TZID");
    if (allDay) {
        params.insert(params.begin(), Parameter{"VALUE", {"DATE"}, std::string()});
        return FormatContentLine(name, params, FormatDateTimeValue(DateOf(value)));
    }
    DateTime device;
    FromOleDate(value, device);
    Zone zone;
    // A former DATE has no zone to return to, so an event turned from all-day into timed is
    // written as floating time.
    if (original && !IsDateLine(*original)) {
        const Parameter* tzid = original->Param("TZID");
        const std::string tzidName = original->ParamValue("TZID");
        if (!original->value.empty() && original->value.back() == 'Z') {
            zone.kind = Zone::Utc;
        } else if (tzid) {
            std::string ignored;
            if (zones.Find(tzidName, zone, ignored)) {
                // Goes in front, which the fallback below relies on when it has to take it out
                // again.
                params.insert(params.begin(), *tzid);
            } else {
                notes.push_back(name + " of " + Describe(event) + " is written as device-local time: the time zone \"" +
                                tzidName + "\" is not known here");
            }
        }
    }
    DateTime wall;
    if (!DeviceToZone(zone, device, wall)) {
        // A TZID left on a value that is now device-local would shift the event for a reader, so
        // the one inserted above is removed.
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
                             EscapeText(Utf8FromWide(text)));
}

// The end to write for an all-day event: at least the day after its start.
DATE AllDayEnd(const Event& event) {
    // DTEND of an all-day event is exclusive. Start 10 May with end 12 May is kept, while start
    // and end both on 10 May give 11 May.
    if (DayNumber(event.end) > DayNumber(event.start)) return event.end;
    return ToOleDate(AddDays(DateOf(event.start), 1));
}

bool IsRecurrenceProperty(const ContentLine& line) {
    return line.Is("RRULE") || line.Is("RDATE") || line.Is("EXDATE") || line.Is("EXRULE");
}

std::string UtcStamp() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    DateTime stamp;
    stamp.year = now.wYear;
    stamp.month = now.wMonth;
    stamp.day = now.wDay;
    stamp.hour = now.wHour;
    stamp.minute = now.wMinute;
    stamp.second = now.wSecond;
    stamp.utc = true;
    return FormatDateTimeValue(stamp);
}

void WriteNewEvent(const Event& event, std::string& out, std::vector<std::string>& notes) {
    out += "BEGIN:VEVENT\r\n";
    out += FoldLine("UID:" + EscapeText(event.uid));
    out += FoldLine("DTSTAMP:" + UtcStamp());
    // No zones are needed: without an original line TimeLine looks none up and writes timed values
    // as floating.
    const CalendarZones none;
    out += FoldLine(TimeLine("DTSTART", nullptr, event.start, event.allDay, none, event, notes));
    // An end before the start is raised to the start, giving zero length instead of a DTEND that
    // an import would refuse.
    out += FoldLine(TimeLine("DTEND", nullptr, event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start),
                             event.allDay, none, event, notes));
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
    // Without a snapshot each flag below comes out true where it matters, so the event's fields
    // replace the source's values.
    const bool known = source.haveImported;
    const bool subjectChanged = !known || Utf8FromWide(event.subject) != source.subject;
    const bool locationChanged = !known || Utf8FromWide(event.location) != source.location;
    const bool allDayChanged = !known || event.allDay != source.allDay;
    // Switching between all-day and timed changes the form of the value, so start and end are
    // rewritten even when the moment is the same. For an all-day event a different time of day is
    // no change.
    const bool startChanged = allDayChanged || (event.allDay ? DayNumber(event.start) != DayNumber(source.start)
                                                             : !SameTime(event.start, source.start));
    // The corrected end is what gets compared and written, so an end that had to be corrected can
    // itself count as changed.
    const DATE end = event.allDay ? AllDayEnd(event) : LaterOf(event.end, event.start);
    const bool endChanged = allDayChanged || (event.allDay ? DayNumber(end) != DayNumber(source.end)
                                                           : !SameTime(end, source.end));
    // Tested apart from the end because DURATION is relative: moving an event from 09:00-10:00 to
    // 14:00-15:00 changes both times, but the length stays 3600 seconds and the DURATION line is
    // kept.
    const bool lengthChanged =
        allDayChanged || (event.allDay ? DayNumber(end) - DayNumber(event.start) != DayNumber(source.end) - DayNumber(source.start)
                                       : SecondsOf(end) - SecondsOf(event.start) != SecondsOf(source.end) - SecondsOf(source.start));
    const bool recurrenceDropped = !event.recurring && (!known || source.recurring);

    // Filled from this event's own blocks, so a TZID means what it meant in the calendar it came
    // from.
    CalendarZones zones;
    zones.Define(source.timezones);
    std::vector<ContentLine> lines(source.event.size());
    bool haveSummary = false, haveLocation = false, haveEnd = false, haveRule = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Error ignored;
        ParseContentLine({source.event[i], 0}, lines[i], ignored);  // checked when the source was read
    }

    out += "BEGIN:VEVENT\r\n";
    // Nesting level inside the event. Only level 0 holds the event's own properties; a SUMMARY or
    // DURATION inside an alarm, say, passes through untouched.
    int depth = 0;
    for (const ContentLine& line : lines) {
        // Starts as the original line; replacing it rewrites the property and emptying it drops
        // the line.
        std::string text = line.text;
        if (line.Is("BEGIN")) {
            ++depth;
        } else if (line.Is("END")) {
            --depth;
        } else if (depth == 0) {
            if (line.Is("SUMMARY")) {
                // Set even when the line is dropped: the property has been dealt with and must not
                // be added again after the loop.
                haveSummary = true;
                if (subjectChanged) text = event.subject.empty() ? std::string() : TextLine(line.name, &line, event.subject);
            } else if (line.Is("LOCATION")) {
                haveLocation = true;
                if (locationChanged) text = event.location.empty() ? std::string() : TextLine(line.name, &line, event.location);
            } else if (line.Is("DTSTART")) {
                if (startChanged) text = TimeLine(line.name, &line, event.start, event.allDay, zones, event, notes);
            } else if (line.Is("DTEND")) {
                haveEnd = true;
                if (endChanged) text = TimeLine(line.name, &line, end, event.allDay, zones, event, notes);
            } else if (line.Is("DURATION")) {
                haveEnd = true;
                if (lengthChanged) {
                    Duration length;
                    // Days for an all-day event, as import demands of such a DURATION; seconds
                    // otherwise, so 09:00 to 10:30 gives 5400.
                    if (event.allDay) length.days = DayNumber(end) - DayNumber(event.start);
                    else length.seconds = SecondsOf(end) - SecondsOf(event.start);
                    text = FormatContentLine(line.name, line.params, FormatDuration(length));
                }
            } else if (IsRecurrenceProperty(line)) {
                // RDATE and the exceptions do not count as a rule, so a recurring event that has
                // just those still gets the note below.
                haveRule = haveRule || line.Is("RRULE");
                if (recurrenceDropped) text.clear();
            }
        }
        if (!text.empty()) out += FoldLine(text);
    }
    // The source left its end implied by DTSTART. That stays so until the end differs; then a
    // DTEND is added, with the zone and the other parameters of DTSTART.
    if (!haveEnd && endChanged) {
        const ContentLine* dtstart = nullptr;
        for (const ContentLine& line : lines) {
            if (line.Is("DTSTART")) dtstart = &line;
        }
        out += FoldLine(TimeLine("DTEND", dtstart, end, event.allDay, zones, event, notes));
    }
    if (!haveSummary && !event.subject.empty()) out += FoldLine(TextLine("SUMMARY", nullptr, event.subject));
    if (!haveLocation && !event.location.empty()) out += FoldLine(TextLine("LOCATION", nullptr, event.location));
    out += "END:VEVENT\r\n";
    if (event.recurring && !haveRule) {
        notes.push_back(Describe(event) + " is recurring, but its rule is not known: it is written as a single event");
    }
}

std::string TimezoneId(const std::vector<std::string>& block) {
    // Starts at 1 because the first line of a checked block is its BEGIN, which would otherwise
    // stop the search at once.
    for (size_t i = 1; i < block.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (ParseContentLine({block[i], 0}, line, ignored) && line.Is("TZID")) return line.value;
        if (line.Is("BEGIN")) break;  // the zone's own TZID comes before its sub-components
    }
    return std::string();
}

}  // namespace

bool ImportCalendar(const std::string& text, ImportResult& result, Error& error) {
    // Cleared at the start and filled only at the end, so after a failure result holds no events
    // and no notes.
    result = ImportResult();
    Document document;
    if (!ParseDocument(text, document, error)) return false;
    // Counted by component name; the map's order makes the notes come out sorted by name.
    std::map<std::string, int> skipped;
    std::vector<Event> events;
    for (const Component& calendar : document.calendars) {
        json header = json::array();
        for (size_t index : calendar.properties) header.push_back(document.lines[index].text);
        CalendarZones zones;
        // All zones are defined before any event is read, so a VEVENT may stand ahead of the
        // VTIMEZONE it refers to.
        zones.Define(document, calendar);
        json timezones = json::array();
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") timezones.push_back(LinesOf(document, child.begin, child.end + 1));
        }
        for (const Component& child : calendar.children) {
            if (child.name == "VTIMEZONE") continue;
            if (child.name != "VEVENT") {
                ++skipped[child.name];
                continue;
            }
            Event event;
            if (!ImportEvent(document, child, zones, event, error)) return false;
            // Each event gets its own copy of the header and the zones, so it can later be
            // exported alone or together with events of other calendars.
            event.source["calendar"] = header;
            event.source["timezones"] = timezones;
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

std::string ExportCalendar(const std::vector<Event>& events, std::vector<std::string>& notes) {
    // Sized once and not resized afterwards: header and timezones below hold pointers into its
    // elements.
    std::vector<Source> sources(events.size());
    std::vector<bool> haveSource(events.size(), false);
    const std::vector<std::string>* header = nullptr;
    std::vector<std::string> timezoneIds;
    std::vector<const std::vector<std::string>*> timezones;
    bool headersDiffer = false;
    for (size_t i = 0; i < events.size(); ++i) {
        // An event that never had a source is normal and goes out as a new one without a note,
        // unlike one whose source fails the check.
        if (events[i].source.is_null()) continue;
        haveSource[i] = ReadSource(events[i].source, sources[i]);
        if (!haveSource[i]) {
            notes.push_back(Describe(events[i]) + " is written from its fields alone: its iCalendar source is damaged");
            continue;
        }
        if (!sources[i].calendar.empty()) {
            if (!header) header = &sources[i].calendar;
            else if (*header != sources[i].calendar) headersDiffer = true;
        }
        for (const std::vector<std::string>& block : sources[i].timezones) {
            const std::string id = TimezoneId(block);
            bool seen = false;
            for (size_t k = 0; k < timezones.size() && !seen; ++k) {
                // Blocks with a TZID are the same zone when the identifiers match, and the first
                // one met is written. Blocks without one are duplicates only if all their lines
                // are equal.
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
    // The first header found serves the whole file; the fixed lines are used when no event brought
    // one.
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
        // Tested before either writer runs, since they convert these dates without checking again.
        // One bad event costs a note, not the whole export.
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
