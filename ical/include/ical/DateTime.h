// iCalendar times: DATE and DATE-TIME values, durations, the OLE automation DATE that
// the store keeps (device-local), and the conversions between the device's zone, UTC and
// the zones of the platform's time-zone table.
#pragma once

#include <windows.h>
#include <oleauto.h>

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

// The wall clock of a platform time (its milliseconds dropped).
DateTime FromSystemTime(const SYSTEMTIME& time);

DATE ToOleDate(const DateTime& time);
// False for a DATE outside the years 100 to 9999 (or not a number).
bool FromOleDate(DATE value, DateTime& time);

// Where a DATE-TIME value's wall clock counts: floating (as it stands in the device's
// zone), UTC, or a named zone of the platform's table.
struct Zone {
    enum Kind { Floating, Utc, Named } kind = Floating;
    TIME_ZONE_INFORMATION info = {};
};

// A TZID names a key of HKLM\Software\Microsoft\Windows NT\CurrentVersion\Time Zones
// ("Tokyo Standard Time"), compared without case, or one of the common IANA names
// ("Europe/Berlin") that MapIanaZone knows. The zone's rules are its TZI value.
// zone is left as it was when the name is not found.
bool FindZone(const std::string& tzid, Zone& zone);
// The table key for a common IANA zone name, or null. The map follows the Unicode CLDR
// windowsZones table for the main city of each Windows zone.
const char* MapIanaZone(const std::string& ianaName);

// Wall clock of the zone <-> device-local wall clock, through UTC with the platform's
// conversions (SystemTimeToTzSpecificLocalTime / TzSpecificLocalTimeToSystemTime; the
// device's own zone is GetTimeZoneInformation's). Floating times pass unchanged.
bool ZoneToDevice(const Zone& zone, const DateTime& wall, DateTime& device);
// The zone's wall clock as UTC; a floating time counts in the device's zone.
bool ZoneToUtc(const Zone& zone, const DateTime& wall, DateTime& utc);
bool DeviceToZone(const Zone& zone, const DateTime& device, DateTime& wall);

// The end of an event that starts at the zone's wall clock start and lasts duration,
// in device-local time: days counted on the zone's calendar, seconds exact.
bool AddDurationToDevice(const Zone& zone, const DateTime& start, const Duration& duration,
                         DateTime& deviceEnd);

}  // namespace ical
