#include "ical/DeviceTimeZone.h"

#include "ical/DateTime.h"

#include "win32/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ical {

namespace {

const int kFirstYear = 1601;  // of the platform's times
const char* const kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

bool SameRule(const TIME_ZONE_INFORMATION& a, const TIME_ZONE_INFORMATION& b) {
    return a.Bias == b.Bias && a.StandardBias == b.StandardBias && a.DaylightBias == b.DaylightBias &&
           std::memcmp(&a.StandardDate, &b.StandardDate, sizeof a.StandardDate) == 0 &&
           std::memcmp(&a.DaylightDate, &b.DaylightDate, sizeof a.DaylightDate) == 0;
}

// The record's transition (the wDay-th wDayOfWeek of wMonth, 5 the last) in the year.
DateTime TransitionIn(const SYSTEMTIME& when, int year) {
    DateTime time;
    time.year = year;
    time.month = when.wMonth;
    if (when.wYear != 0) {
        time.day = when.wDay;
    } else {
        const int first = 1 + (when.wDayOfWeek - DayOfWeek(year, when.wMonth, 1) + 7) % 7;
        time.day = first + 7 * (when.wDay - 1);
        while (time.day > DaysInMonth(year, when.wMonth)) time.day -= 7;
    }
    time.hour = when.wHour;
    time.minute = when.wMinute;
    time.second = when.wSecond;
    return time;
}

std::string Offset(int minutesEast) {
    const int magnitude = minutesEast < 0 ? -minutesEast : minutesEast;
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d%02d", minutesEast < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

// One STANDARD or DAYLIGHT from year on, until lastYear (0: without end).
void AppendObservance(const char* kind, const SYSTEMTIME& when, int from, int to, int year, int lastYear,
                      std::vector<std::string>& lines) {
    const DateTime onset = TransitionIn(when, year);
    lines.push_back(std::string("BEGIN:") + kind);
    lines.push_back("DTSTART:" + FormatDateTimeValue(onset));
    lines.push_back("TZOFFSETFROM:" + Offset(from));
    lines.push_back("TZOFFSETTO:" + Offset(to));
    if (when.wYear == 0) {
        std::string rule = "RRULE:FREQ=YEARLY;BYMONTH=" + std::to_string(when.wMonth) +
                           ";BYDAY=" + (when.wDay >= 5 ? std::string("-1") : std::to_string(when.wDay)) +
                           kDayNames[when.wDayOfWeek % 7];
        if (lastYear != 0) {
            // UNTIL in UTC: the last onset's wall clock counts in the offset before it.
            DateTime until = FromCivilSeconds(ToCivilSeconds(TransitionIn(when, lastYear)) - from * 60LL);
            until.utc = true;
            rule += ";UNTIL=" + FormatDateTimeValue(until);
        }
        lines.push_back(rule);
    }
    lines.push_back(std::string("END:") + kind);
}

}  // namespace

std::string DeviceZoneName() {
    DYNAMIC_TIME_ZONE_INFORMATION device = {};
    if (GetDynamicTimeZoneInformation(&device) == TIME_ZONE_ID_INVALID) return std::string();
    return win32::ToUtf8(device.TimeZoneKeyName);
}

bool DescribeDeviceZone(int firstYear, int lastYear, DeviceTimeZone& zone) {
    zone = DeviceTimeZone();
    DYNAMIC_TIME_ZONE_INFORMATION device = {};
    if (GetDynamicTimeZoneInformation(&device) == TIME_ZONE_ID_INVALID || device.TimeZoneKeyName[0] == L'\0')
        return false;
    zone.tzid = win32::ToUtf8(device.TimeZoneKeyName);
    zone.lines.push_back("BEGIN:VTIMEZONE");
    zone.lines.push_back("TZID:" + zone.tzid);
    if (lastYear < firstYear) lastYear = firstYear;
    int previousOffset = 0;
    bool first = true;
    for (int year = firstYear; year <= lastYear;) {
        TIME_ZONE_INFORMATION rule = {};
        if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), &device, &rule))
            std::memcpy(&rule, &device, sizeof rule);  // the leading members are a TIME_ZONE_INFORMATION
        // The years that keep this rule.
        int last = year;
        for (TIME_ZONE_INFORMATION next = {};
             last < lastYear && GetTimeZoneInformationForYear(static_cast<USHORT>(last + 1), &device, &next) &&
             SameRule(rule, next);)
            ++last;
        const int standard = -(rule.Bias + rule.StandardBias);
        const int daylight = -(rule.Bias + rule.DaylightBias);
        const int until = last == lastYear ? 0 : last;
        // The first rule begins a year early: readers differ on a time before every onset.
        const int onsetYear = first ? std::max(kFirstYear, year - 1) : year;
        if (first) previousOffset = standard;
        if (rule.DaylightDate.wMonth == 0 || rule.StandardDate.wMonth == 0) {
            zone.lines.push_back("BEGIN:STANDARD");
            zone.lines.push_back("DTSTART:" + std::to_string(onsetYear) + "0101T000000");
            zone.lines.push_back("TZOFFSETFROM:" + Offset(previousOffset));
            zone.lines.push_back("TZOFFSETTO:" + Offset(standard));
            zone.lines.push_back("END:STANDARD");
        } else {
            AppendObservance("DAYLIGHT", rule.DaylightDate, standard, daylight, onsetYear, until, zone.lines);
            AppendObservance("STANDARD", rule.StandardDate, daylight, standard, onsetYear, until, zone.lines);
        }
        previousOffset = standard;
        first = false;
        year = last + 1;
    }
    zone.lines.push_back("END:VTIMEZONE");
    return true;
}

}  // namespace ical
