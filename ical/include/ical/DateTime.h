// iCalendar times: DATE and DATE-TIME values, durations, the OLE automation DATE that
// the store keeps (device-local), and the conversions between the device's zone, UTC and
// the zones of the platform's time-zone table.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "ical/ZoneRules.h"

#include <string>

namespace ical {

// A wall-clock time; a date alone when isDate. utc marks a value written with "Z".
struct DateTime {
    int year = 0, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool isDate = false;
    bool utc = false;
};

// "YYYYMMDD" (a DATE) or "YYYYMMDDTHHMMSS" with an optional "Z". Years 1601 to 9999, the
// range that both the store's DATE and the platform's zone conversions cover.
bool ParseDateTimeValue(const std::string& value, DateTime& time, std::string& whatWrong);
std::string FormatDateTimeValue(const DateTime& time);

// "[+]P[nW][nD][T[nH][nM][nS]]": weeks and days are nominal (calendar days of the
// event's zone), hours, minutes and seconds exact.
struct Duration {
    long long days = 0;
    long long seconds = 0;
};
bool ParseDuration(const std::string& value, Duration& duration, std::string& whatWrong);
std::string FormatDuration(const Duration& duration);

// Seconds counted on the wall clock from 1970-01-01 00:00, for calendar arithmetic.
long long ToCivilSeconds(const DateTime& time);
DateTime FromCivilSeconds(long long seconds);
// The same wall-clock time so many calendar days later (earlier when negative).
DateTime AddDays(const DateTime& time, long long days);

int DaysInMonth(int year, int month);
// 0 for Sunday to 6 for Saturday.
int DayOfWeek(int year, int month, int day);
// The wall clock of a platform time (its milliseconds dropped).
DateTime FromSystemTime(const SYSTEMTIME& time);

DATE ToOleDate(const DateTime& time);
// False for a DATE outside the years 100 to 9999 (or not a number).
bool FromOleDate(DATE value, DateTime& time);

// Where a DATE-TIME value's wall clock counts: floating (as it stands on the device's
// clock), UTC, or a named zone with its rules (the file's VTIMEZONE or the platform's).
struct Zone {
    enum Kind { Floating, Utc, Named } kind = Floating;
    ZoneRulesPtr rules;  // for Named
};

// A zone of the platform for a TZID (FindPlatformZone). zone is left as it was when the
// name is not found.
bool FindZone(const std::string& tzid, Zone& zone);

// The instant of a wall-clock time of the zone (a floating time counts on the device's
// clock), and back. A local time in a gap counts with the offset before the gap, one that
// exists twice is the first. False outside the years 1601 to 9999.
bool ZoneToInstant(const Zone& zone, const DateTime& wall, long long& instant);
bool InstantToZone(const Zone& zone, long long instant, DateTime& wall);
bool DeviceToInstant(const DateTime& device, long long& instant);
bool InstantToDevice(long long instant, DateTime& device);

// Wall clock of the zone <-> device-local wall clock, through the instant, each side with
// the rules of its own year. Floating times pass unchanged.
bool ZoneToDevice(const Zone& zone, const DateTime& wall, DateTime& device);
bool DeviceToZone(const Zone& zone, const DateTime& device, DateTime& wall);

// The instant an event ends that starts at the zone's wall clock start and lasts
// duration: days counted on the zone's calendar, seconds exact. The zone is not floating.
bool AddDurationToInstant(const Zone& zone, const DateTime& start, const Duration& duration, long long& endInstant);

}  // namespace ical
