// Date texts, shared by the store file, the host and the importer.
#include "pim/store/AppointmentStore.h"

#include <cmath>

namespace pim {

namespace {

// The range that the automation date conversions accept: 0100-01-01 to 9999-12-31.
const double kFirstDay = -657434.0;
const double kLastDay = 2958465.0;
const long kSecondsPerDay = 86400;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly count decimal digits at text[at]; no sign, no spaces.
template <class Text>
bool ReadDigits(const Text& text, size_t at, size_t count, int& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + (text[i] - L'0');
    }
    return true;
}

// The DATE as days on an even scale: -1.25 (1899-12-29 06:00) is -0.75.
double EvenDays(DATE value) {
    if (value >= 0) return value;
    double day = std::ceil(value);
    return day + (day - value);
}

// Wide or UTF-8: the text is all ASCII or it is no date.
template <class Text>
bool ParseDateTextOf(const Text& text, DATE& value) {
    // "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", nothing more and nothing less.
    if (text.size() != 16 && text.size() != 19) return false;
    if (text[4] != L'-' || text[7] != L'-' || text[10] != L' ' || text[13] != L':') return false;
    if (text.size() == 19 && text[16] != L':') return false;
    int year, month, day, hour, minute, second = 0;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute))
        return false;
    if (text.size() == 19 && !ReadDigits(text, 17, 2, second)) return false;
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;

    // The calendar day through the platform, the time of day added here so that it is
    // exact: the conversions disagree about milliseconds and round differently.
    SYSTEMTIME fields = {};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDay = static_cast<WORD>(day);
    double midnight;
    if (!SystemTimeToVariantTime(&fields, &midnight)) return false;
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    // Before 1899-12-30 the day counts down but the time of day still counts up.
    value = midnight < 0 ? midnight - fraction : midnight + fraction;
    return true;
}

}  // namespace

double DaysBetween(DATE from, DATE to) { return EvenDays(to) - EvenDays(from); }

DATE ShiftDate(DATE value, double days) {
    double even = EvenDays(value) + days;
    if (even >= 0) return even;
    double day = std::floor(even);
    return day - (even - day);
}

bool ParseDateText(const std::wstring& text, DATE& value) { return ParseDateTextOf(text, value); }
bool ParseDateText(std::string_view utf8, DATE& value) { return ParseDateTextOf(utf8, value); }

std::wstring FormatDateText(DATE value) {
    if (!std::isfinite(value) || value <= kFirstDay - 1 || value >= kLastDay + 1) return std::wstring();
    double day = std::trunc(value);
    // Round to the nearest second: 09:05 stored as 09:04:59.9999 must read 09:05:00.
    long seconds = std::lround(std::fabs(value - day) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        day += 1;  // the next calendar day, whatever the sign of the day number
    }
    if (day < kFirstDay || day > kLastDay) return std::wstring();
    // The calendar day of a whole day number, through the platform.
    SYSTEMTIME fields;
    if (!VariantTimeToSystemTime(day, &fields)) return std::wstring();
    // "YYYY-MM-DD HH:MM:SS", each field its digits by hand: a store writes three of these
    // an appointment.
    std::wstring text(19, L'0');
    const auto put = [&text](size_t at, size_t count, unsigned value) {
        for (size_t i = at + count; i > at; value /= 10) text[--i] = static_cast<wchar_t>(L'0' + value % 10);
    };
    put(0, 4, fields.wYear);
    text[4] = L'-';
    put(5, 2, fields.wMonth);
    text[7] = L'-';
    put(8, 2, fields.wDay);
    text[10] = L' ';
    put(11, 2, static_cast<unsigned>(seconds / 3600));
    text[13] = L':';
    put(14, 2, static_cast<unsigned>(seconds / 60 % 60));
    text[16] = L':';
    put(17, 2, static_cast<unsigned>(seconds % 60));
    return text;
}

}  // namespace pim
