/*
 * Turns stored appointments into UTF-8 text for output, and a user's date text into a DATE. Both
 * outputs take their dates from pim::FormatDateText; the JSON keeps the full text while the table
 * cuts it to minutes. The table is built in two passes, since a column's width is known only after
 * all its cells exist.
 */
#include "AppointmentText.h"

#include "win32/Utf8.h"

#include <algorithm>

std::string AppointmentJson(const pim::Appointment& appointment) {
    nlohmann::ordered_json json;
    // Going through ULONG first shows a negative identifier as its 32-bit unsigned value, -1 as
    // 4294967295, which is the form ParseOid accepts.
    json["oid"] = static_cast<unsigned long>(static_cast<ULONG>(appointment.oid));
    json["subject"] = win32::ToUtf8(appointment.subject);
    json["location"] = win32::ToUtf8(appointment.location);
    json["start"] = win32::ToUtf8(pim::FormatDateText(appointment.start));
    json["end"] = win32::ToUtf8(pim::FormatDateText(appointment.end));
    json["allDay"] = appointment.allDay;
    json["recurring"] = appointment.recurring;
    json["patternStart"] = win32::ToUtf8(pim::FormatDateText(appointment.patternStart));
    // An indent of -1 keeps the object on one line, as JSON Lines output needs. The replace
    // handler substitutes invalid UTF-8, where the default one would throw.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Characters on the screen, counting each UTF-8 sequence once.
size_t DisplayWidth(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte é has
    // width 1.
    size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++width;
    return width;
}

// Only the minutes: a table for people.
std::string ShortDate(DATE value) {
    std::string text = win32::ToUtf8(pim::FormatDateText(value));
    return text.size() > 16 ? text.substr(0, 16) : text;
}

}  // namespace

std::string AppointmentTable(const std::vector<const pim::Appointment*>& appointments) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"OID", "Start", "End", "Kind", "Subject", "Location"});
    for (const pim::Appointment* a : appointments) {
        std::string kind = a->allDay ? (a->recurring ? "all-day, recurring" : "all-day") : (a->recurring ? "recurring" : "");
        rows.push_back({std::to_string(static_cast<ULONG>(a->oid)), ShortDate(a->start), ShortDate(a->end), kind,
                        win32::ToUtf8(a->subject), win32::ToUtf8(a->location)});
    }
    // The heading is a row like the others, so a column is at least as wide as its title.
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The width is the column's maximum, so the subtraction cannot go below zero; the 2 is
            // the gap between columns. The last column gets no padding.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        table += line + "\n";
    }
    if (appointments.empty()) table += "(no appointments)\n";
    return table;
}

bool ParseUserDate(const std::wstring& text, DATE& value) {
    // Ten characters is the length of YYYY-MM-DD: 2024-05-01 is parsed as 2024-05-01 00:00. The
    // parser still decides whether the text is a date.
    if (text.size() == 10) return pim::ParseDateText(text + L" 00:00", value);
    return pim::ParseDateText(text, value);
}
