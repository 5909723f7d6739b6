#include "host/ui/Agenda.h"

#include <cstdio>

int RowOnOrAfter(const std::vector<AgendaRow>& rows, const std::string& day) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].day >= day) return static_cast<int>(i);
    return static_cast<int>(rows.size()) - 1;
}

std::string TodayText() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

std::string DayFromText(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return std::string();
    std::string day = text.substr(first, last - first + 1);
    unsigned year = 0, month = 0, date = 0;
    char tail = 0;
    if (day.size() != 10 || std::sscanf(day.c_str(), "%4u-%2u-%2u%c", &year, &month, &date, &tail) != 3) return {};
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(date);
    FILETIME file;
    // A day the calendar has (not 2027-02-30).
    if (year < 1601 || !::SystemTimeToFileTime(&time, &file)) return std::string();
    return day;
}
