#include "AppointmentText.h"

#include "host/ui/TerminalText.h"
#include "ical/StoreExchange.h"
#include "win32/Utf8.h"

#include <algorithm>

namespace {

const char kArrow[] = " \xE2\x86\x92 ";  // →
const char kDash[] = "\xE2\x80\x93";     // –

std::string DateText(DATE value) { return win32::ToUtf8(pim::FormatDateText(value)); }

// Only the minutes, and the seconds when there are any: a time for people.
std::string ShortDate(DATE value) {
    std::string text = DateText(value);
    return text.size() == 19 && text.compare(16, 3, ":00") == 0 ? text.substr(0, 16) : text;
}

// The time of day alone when the date is the one given.
std::string TimeOn(DATE value, const std::string& day) {
    std::string text = ShortDate(value);
    return text.compare(0, 10, day) == 0 && text.size() > 11 ? text.substr(11) : text;
}

std::string Quoted(const std::wstring& text) { return "\"" + SingleLine(win32::ToUtf8(text)) + "\""; }

std::string Name(const pim::Appointment& appointment) {
    return appointment.subject.empty() ? "(no subject)" : SingleLine(win32::ToUtf8(appointment.subject));
}

std::string Kind(const pim::Appointment& a) {
    std::string rule = ical::RecurrenceOf(a);
    std::string repeats = a.recurring ? (rule.empty() ? "recurring" : "recurring " + rule) : "";
    std::string kind = !a.allDay ? repeats : repeats.empty() ? "all-day" : "all-day, " + repeats;
    if (!a.exceptions.empty()) {
        const size_t count = a.exceptions.size();
        kind += (kind.empty() ? "" : ", ") + std::to_string(count) + (count == 1 ? " exception" : " exceptions");
    }
    return kind;
}

// "before → after" for a time, with the date only where it differs from the first one's.
std::string TimeChange(DATE before, DATE after) {
    std::string day = ShortDate(before).substr(0, 10);
    return TimeOn(before, day) + kArrow + TimeOn(after, day);
}

nlohmann::ordered_json Moved(const pim::Appointment& a) {
    nlohmann::ordered_json fields;
    fields["start"] = DateText(a.start);
    fields["end"] = DateText(a.end);
    fields["location"] = win32::ToUtf8(a.location);
    fields["patternStart"] = DateText(a.patternStart);
    return fields;
}

bool SameTime(DATE a, DATE b) { return pim::FormatDateText(a) == pim::FormatDateText(b); }

// Seconds on a steady count, so that lengths compare on either side of 1899-12-30, where
// the DATE's fraction runs backwards.
long long Seconds(DATE value) {
    SYSTEMTIME time;
    FILETIME file;
    if (!::VariantTimeToSystemTime(value, &time) || !::SystemTimeToFileTime(&time, &file)) return 0;
    ULARGE_INTEGER ticks;
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<long long>(ticks.QuadPart / 10000000ULL);
}

long long Length(const pim::Appointment& a) { return Seconds(a.end) - Seconds(a.start); }

// The list's End: the time alone on the start's day; for an all-day event, which ends as
// its day after the last begins, nothing for one day and the last day for more.
std::string ListEnd(const pim::Appointment& a, const std::string& startDay) {
    if (!a.allDay) return TimeOn(a.end, startDay).substr(0, 16);
    const std::string last = ShortDate(a.end - 1.0).substr(0, 10);
    return last == startDay ? std::string() : last;
}

// Where the location (with the note Tarvix adds at its end) is cut, what is before the
// note gives way, so that the note stays whole where it fits.
std::string FitLocation(const std::string& location, size_t width) {
    const size_t note = location.rfind("-->");
    if (DisplayWidth(location) <= width || note == std::string::npos || note == 0) return FitToWidth(location, width);
    const size_t noteWidth = DisplayWidth(location.substr(note));
    if (noteWidth + 1 > width) return FitToWidth(location, width);
    return FitToWidth(location.substr(0, note), width - noteWidth) + location.substr(note);
}

// The widest note at a location's end, with a column for what gives way before it.
size_t NoteWidth(const std::string& location) {
    const size_t note = location.rfind("-->");
    return note == std::string::npos ? 0 : DisplayWidth(location.substr(note)) + (note > 0 ? 1 : 0);
}

}  // namespace

std::string AppointmentJson(const pim::Appointment& appointment) {
    nlohmann::ordered_json json;
    json["oid"] = static_cast<unsigned long>(static_cast<ULONG>(appointment.oid));
    json["subject"] = win32::ToUtf8(appointment.subject);
    json["location"] = win32::ToUtf8(appointment.location);
    json["start"] = DateText(appointment.start);
    json["end"] = DateText(appointment.end);
    json["allDay"] = appointment.allDay;
    json["recurring"] = appointment.recurring;
    std::string rule = ical::RecurrenceOf(appointment);
    json["recurrence"] = appointment.recurring && !rule.empty() ? nlohmann::ordered_json(rule) : nullptr;
    json["patternStart"] = DateText(appointment.patternStart);
    if (!appointment.exceptions.empty()) {
        nlohmann::ordered_json exceptions = nlohmann::ordered_json::array();
        for (const pim::AppointmentException& exception : appointment.exceptions) {
            nlohmann::ordered_json item;
            item["originalStart"] = DateText(exception.originalStart);
            item["start"] = DateText(exception.start);
            item["end"] = DateText(exception.end);
            item["subject"] = win32::ToUtf8(exception.subject);
            item["location"] = win32::ToUtf8(exception.location);
            exceptions.push_back(std::move(item));
        }
        json["exceptions"] = std::move(exceptions);
    }
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string AppointmentTable(const std::vector<const pim::Appointment*>& appointments, size_t width) {
    enum Column { kOid, kStart, kEnd, kKind, kSubject, kLocation, kColumns };
    const size_t kGap = 2, kNarrowest = 8;
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"OID", "Start", "End", "Kind", "Subject", "Location"});
    for (const pim::Appointment* a : appointments) {
        // The end without the date it shares with the start, so the location has the room.
        const std::string start = ShortDate(a->start).substr(0, 16);
        rows.push_back({std::to_string(static_cast<ULONG>(a->oid)), start, ListEnd(*a, start.substr(0, 10)), Kind(*a),
                        SingleLine(win32::ToUtf8(a->subject)), SingleLine(win32::ToUtf8(a->location))});
    }
    std::vector<size_t> widths(kColumns, 0);
    size_t noteWidth = 0;
    for (const auto& row : rows) {
        for (size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        if (&row != &rows.front()) noteWidth = std::max(noteWidth, NoteWidth(row[kLocation]));
    }
    if (width > 0) {
        // The subject gives way first, down to a dozen columns, so that the location keeps
        // the note at its end; where that is not enough, the location down to its note,
        // the kind and the subject further; then the wider of the two, down to a few
        // columns each.
        auto total = [&] {
            size_t sum = kGap * (kColumns - 1);
            for (size_t w : widths) sum += w;
            return sum;
        };
        auto shrink = [&](Column column, size_t least) {
            while (total() > width && widths[column] > least) --widths[column];
        };
        const size_t kSubjectKept = 12;
        shrink(kSubject, kSubjectKept);
        if (noteWidth > 0) {
            shrink(kLocation, std::max(noteWidth, kNarrowest));
            shrink(kKind, kNarrowest + 1);
            shrink(kSubject, kNarrowest);
        }
        while (total() > width) {
            size_t& wider = widths[kSubject] >= widths[kLocation] ? widths[kSubject] : widths[kLocation];
            if (wider <= kNarrowest) break;
            --wider;
        }
    }
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < kColumns; ++c) {
            std::string cell = c == kLocation ? FitLocation(row[c], widths[c]) : FitToWidth(row[c], widths[c]);
            line += c + 1 < kColumns ? PadToWidth(cell, widths[c] + kGap) : cell;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        table += (width > 0 ? FitToWidth(line, width) : line) + "\n";
    }
    if (appointments.empty()) table += "(no appointments)\n";
    return table;
}

AgendaRow AgendaRowOf(const pim::Appointment& a) {
    AgendaRow row;
    row.oid = a.oid;
    std::string start = ShortDate(a.start);
    row.day = start.substr(0, 10);
    SYSTEMTIME time = {};
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    row.dayTitle = ::VariantTimeToSystemTime(a.start, &time) && time.wDayOfWeek < 7
                       ? std::string(kWeekdays[time.wDayOfWeek]) + " " + row.day
                       : row.day;
    // An all-day event's start is a hidden time of day.
    row.time = a.allDay ? "all day" : TimeOn(a.start, row.day) + kDash + TimeOn(a.end, row.day);
    row.subject = Name(a);
    row.location = SingleLine(win32::ToUtf8(a.location));
    row.kind = Kind(a);
    return row;
}

bool ParseUserDate(const std::wstring& text, DATE& value) {
    // Ten characters is the length of YYYY-MM-DD: 2024-05-01 is parsed as 2024-05-01 00:00. The
    // parser still decides whether the text is a date.
    if (text.size() == 10) return pim::ParseDateText(text + L" 00:00", value);
    return pim::ParseDateText(text, value);
}

std::string AppointmentLine(const pim::Appointment& a) {
    std::string line = Name(a) + ", " + ShortDate(a.start) + kDash + TimeOn(a.end, ShortDate(a.start).substr(0, 10));
    if (!a.location.empty()) line += ", Location " + Quoted(a.location);
    std::string kind = Kind(a);
    if (!kind.empty()) line += ", " + kind;
    return line;
}

namespace {

// What differs, one phrase a field, in the order the line gives them.
std::vector<std::string> Changes(const pim::Appointment& before, const pim::Appointment& after) {
    std::vector<std::string> parts;
    if (before.subject != after.subject)
        parts.push_back("subject " + Quoted(before.subject) + kArrow + Quoted(after.subject));
    if (!SameTime(before.start, after.start)) parts.push_back("start " + TimeChange(before.start, after.start));
    // The end moves with the start; only a new length is news.
    if (!SameTime(before.end, after.end) && Length(before) != Length(after))
        parts.push_back("end " + TimeChange(before.end, after.end));
    if (before.location != after.location)
        parts.push_back("Location " + Quoted(before.location) + kArrow + Quoted(after.location));
    if (before.allDay != after.allDay) parts.push_back(after.allDay ? "now all-day" : "no longer all-day");
    if (before.recurring != after.recurring) parts.push_back(after.recurring ? "now recurring" : "no longer recurring");
    if (!SameTime(before.patternStart, after.patternStart))
        parts.push_back("pattern start " + TimeChange(before.patternStart, after.patternStart));
    return parts;
}

}  // namespace

std::string ChangeLine(const pim::Appointment& before, const pim::Appointment* after) {
    std::string line = Name(before) + ": ";
    if (after == nullptr) return line + "removed from the store";
    std::vector<std::string> parts = Changes(before, *after);
    if (parts.empty()) return line + "nothing changed";
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    return line;
}

bool Changed(const pim::Appointment& before, const pim::Appointment* after) {
    return after == nullptr || !Changes(before, *after).empty();
}

nlohmann::ordered_json ChangeEvent(const pim::Appointment& before, const pim::Appointment* after) {
    nlohmann::ordered_json event;
    bool changed = Changed(before, after);
    event["event"] = changed ? "changed" : "unchanged";
    event["oid"] = static_cast<unsigned long>(static_cast<ULONG>(before.oid));
    if (!changed) return event;
    event["before"] = Moved(before);
    event["after"] = after == nullptr ? nlohmann::ordered_json() : Moved(*after);
    return event;
}
