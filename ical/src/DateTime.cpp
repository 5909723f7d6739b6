/*
 * Converts between iCalendar date and duration text, DateTime fields, OLE automation dates and the
 * clocks of different time zones. Calendar arithmetic runs through a zone-free count of seconds
 * from 1970-01-01: ToCivilSeconds and FromCivilSeconds lead in and out of it, and FloorDiv keeps
 * it right before 1970. Zone conversions go through UTC with the Windows time zone functions,
 * where a null zone stands for the device's own. A floating zone means the device's clock, so the
 * public functions branch on it before they reach WallToUtc or UtcToWall, which expect UTC or a
 * named zone.
 */
#include "ical/DateTime.h"

#include "ical/ContentLine.h"

#include "win32/TimeZones.h"
#include "win32/Utf8.h"

#include <cmath>
#include <cstdio>

namespace ical {

namespace {

const long long kSecondsPerDay = 86400;
// 1899-12-30, day 0 of the OLE automation date, counted from 1970-01-01.
const long long kOleEpochDay = -25569;
const int kMinYear = 1601;
const int kMaxYear = 9999;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, int m, int d) {
    // Years run from March here, so the leap day comes last and one formula gives the month
    // offsets. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097
    // + 135080 - 719468 is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: the shift puts day 0 on 0000-03-01. mp counts months from March,
// so 10 and 11 are January and February, which belong to the next civil year; hence the month <= 2
// added at the end.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds down where plain division truncates towards zero: second -1 lies in day -1, not in day 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return (month == 2 && leap) ? 29 : days[month - 1];
}

// Takes digits alone, so signs and blanks are refused, and text that ends early fails. On failure
// value holds what was read so far.
bool ReadDigits(const std::string& text, size_t pos, size_t count, int& value) {
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Callers test InConversionRange first: the cast to WORD would wrap a negative year.
SYSTEMTIME ToSystemTime(const DateTime& t) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(t.year);
    st.wMonth = static_cast<WORD>(t.month);
    st.wDay = static_cast<WORD>(t.day);
    const long long days = DaysFromCivil(t.year, t.month, t.day);
    st.wDayOfWeek = static_cast<WORD>(days + 4 - FloorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(t.hour);
    st.wMinute = static_cast<WORD>(t.minute);
    st.wSecond = static_cast<WORD>(t.second);
    return st;
}

bool InConversionRange(const DateTime& t) { return t.year >= kMinYear && t.year <= kMaxYear; }

bool ReadTableZone(const std::string& keyName, TIME_ZONE_INFORMATION& info) {
    return win32::ReadTimeZone(win32::FromUtf8(keyName), info) == ERROR_SUCCESS;
}

bool WallToUtc(const Zone& zone, const DateTime& wall, DateTime& utc) {
    if (!InConversionRange(wall)) return false;
    if (zone.kind == Zone::Utc) {
        // Copies the isDate and utc flags too, while the named-zone path below returns them at
        // their defaults.
        utc = wall;
        return true;
    }
    const SYSTEMTIME local = ToSystemTime(wall);
    SYSTEMTIME system = {};
    if (!TzSpecificLocalTimeToSystemTime(&zone.info, &local, &system)) return false;
    utc = FromSystemTime(system);
    return true;
}

bool UtcToWall(const Zone& zone, const DateTime& utc, DateTime& wall) {
    if (!InConversionRange(utc)) return false;
    if (zone.kind == Zone::Utc) {
        wall = utc;
        return true;
    }
    const SYSTEMTIME system = ToSystemTime(utc);
    SYSTEMTIME local = {};
    if (!SystemTimeToTzSpecificLocalTime(&zone.info, &system, &local)) return false;
    wall = FromSystemTime(local);
    return true;
}

bool UtcToDevice(const DateTime& utc, DateTime& device) {
    if (!InConversionRange(utc)) return false;
    const SYSTEMTIME system = ToSystemTime(utc);
    SYSTEMTIME local = {};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &system, &local)) return false;
    device = FromSystemTime(local);
    return true;
}

// A wall-clock time that a fall-back night repeats stands for two instants, and one of them is
// returned, so a round trip through UtcToDevice and back may not restore the UTC time.
bool DeviceToUtc(const DateTime& device, DateTime& utc) {
    if (!InConversionRange(device)) return false;
    const SYSTEMTIME local = ToSystemTime(device);
    SYSTEMTIME system = {};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &system)) return false;
    utc = FromSystemTime(system);
    return true;
}

}  // namespace

// Milliseconds and weekday are dropped, and isDate and utc keep their defaults; a caller that
// needs them must set them.
DateTime FromSystemTime(const SYSTEMTIME& st) {
    DateTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
}

bool ParseDateTimeValue(const std::string& value, DateTime& time, std::string& whatWrong) {
    time = DateTime();
    // The length selects the form: 8 is a date, 15 a date-time, 16 a date-time that must end in Z.
    // The length tests also guard the reads of value[8] and value[15].
    const bool dateOnly = value.size() == 8;
    const bool utc = value.size() == 16 && value[15] == 'Z';
    const bool withTime = (value.size() == 15 || utc) && value[8] == 'T';
    bool digits = (dateOnly || withTime) && ReadDigits(value, 0, 4, time.year) &&
                  ReadDigits(value, 4, 2, time.month) && ReadDigits(value, 6, 2, time.day);
    if (digits && withTime) {
        digits = ReadDigits(value, 9, 2, time.hour) && ReadDigits(value, 11, 2, time.minute) &&
                 ReadDigits(value, 13, 2, time.second);
    }
    if (!digits) {
        whatWrong = "\"" + value + "\" is not a date (YYYYMMDD) or date-time (YYYYMMDDTHHMMSS[Z])";
        return false;
    }
    if (time.year < kMinYear || time.year > kMaxYear) {
        whatWrong = "the year of \"" + value + "\" is outside 1601 to 9999";
        return false;
    }
    // The month is tested before DaysInMonth, which uses it as an array index.
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > DaysInMonth(time.year, time.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 60) {
        whatWrong = "\"" + value + "\" is not a valid date or time";
        return false;
    }
    if (time.second == 60) time.second = 59;  // a leap second; the platform has none
    time.isDate = dateOnly;
    time.utc = utc;
    return true;
}

std::string FormatDateTimeValue(const DateTime& time) {
    char text[20];
    if (time.isDate) {
        std::snprintf(text, sizeof(text), "%04d%02d%02d", time.year, time.month, time.day);
    } else {
        std::snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day,
                      time.hour, time.minute, time.second, time.utc ? "Z" : "");
    }
    return text;
}

bool ParseDuration(const std::string& value, Duration& duration, std::string& whatWrong) {
    duration = Duration();
    // Set up front so that each plain return false below already has its message; success clears
    // it.
    whatWrong = "\"" + value + "\" is not a duration (such as PT1H30M or P1D)";
    size_t pos = 0;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        if (value[pos] == '-') {
            whatWrong = "a negative duration \"" + value + "\" for an event";
            return false;
        }
        ++pos;
    }
    if (pos >= value.size() || value[pos] != 'P') return false;
    ++pos;
    bool inTime = false;
    bool any = false;
    // Components must come in the order W D T H M S; each letter at most once.
    const std::string order = "WDHMS";
    // One more than the rank of the last unit, so 0 means none yet. In PT1H30M, H gives 3 and M
    // gives 4; in PT30M1H, H would give 3 after 4 and is refused.
    size_t lastRank = 0;
    while (pos < value.size()) {
        if (value[pos] == 'T') {
            if (inTime) return false;
            inTime = true;
            ++pos;
            continue;
        }
        long long number = 0;
        size_t digitCount = 0;
        while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
            // Tested before the multiplication, so number stays near 1000000000 at most and the
            // products below fit in a long long.
            if (number > 100000000LL) {
                whatWrong = "the duration \"" + value + "\" is too long";
                return false;
            }
            number = number * 10 + (value[pos++] - '0');
            ++digitCount;
        }
        if (digitCount == 0 || pos >= value.size()) return false;
        const char unit = value[pos++];
        const size_t rank = order.find(unit);
        if (rank == std::string::npos || rank + 1 <= lastRank) return false;
        // W and D belong before the T, and H, M and S after it.
        if ((rank >= 2) != inTime) return false;
        lastRank = rank + 1;
        any = true;
        switch (unit) {
        // Weeks and days stay apart from seconds because AddDurationToDevice adds them
        // differently. P1W2D gives 9 days.
        case 'W': duration.days += number * 7; break;
        case 'D': duration.days += number; break;
        case 'H': duration.seconds += number * 3600; break;
        case 'M': duration.seconds += number * 60; break;
        case 'S': duration.seconds += number; break;
        }
    }
    // Refuses a bare P, and a T that no time unit follows, as in P1DT.
    if (!any || (inTime && lastRank <= 2)) return false;
    whatWrong.clear();
    return true;
}

// Days and seconds are not carried into each other: 90000 seconds become PT25H, not P1DT1H. Weeks
// come back as days, P1W as P7D, and an empty duration as PT0S.
std::string FormatDuration(const Duration& duration) {
    std::string text = "P";
    if (duration.days != 0) text += std::to_string(duration.days) + "D";
    long long rest = duration.seconds;
    if (rest != 0) {
        text += "T";
        if (rest >= 3600) text += std::to_string(rest / 3600) + "H";
        rest %= 3600;
        if (rest >= 60) text += std::to_string(rest / 60) + "M";
        rest %= 60;
        if (rest != 0) text += std::to_string(rest) + "S";
    }
    if (text == "P") text += "T0S";
    return text;
}

long long ToCivilSeconds(const DateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL + t.second;
}

DateTime AddDays(const DateTime& time, long long days) {
    DateTime moved = FromCivilSeconds(ToCivilSeconds(time) + days * kSecondsPerDay);
    // FromCivilSeconds does not set isDate, and without it a date would be formatted with a time.
    moved.isDate = time.isDate;
    return moved;
}

DateTime FromCivilSeconds(long long seconds) {
    DateTime t;
    const long long days = FloorDiv(seconds, kSecondsPerDay);
    // Never negative, thanks to the floor: for -1 the day is -1 and the rest 86399, which is
    // 1969-12-31 23:59:59.
    long long rest = seconds - days * kSecondsPerDay;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    rest %= 3600;
    t.minute = static_cast<int>(rest / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

DATE ToOleDate(const DateTime& t) {
    const long long days = DaysFromCivil(t.year, t.month, t.day) - kOleEpochDay;
    const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / kSecondsPerDay;
    // Before day 0 the fraction still counts forward from midnight: -1.25 is 29 Dec 06:00.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool FromOleDate(DATE value, DateTime& time) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(value >= -657434.0 && value < 2958466.0)) return false;
    const double whole = std::trunc(value);
    const long long days = static_cast<long long>(whole);
    // Rounding to whole seconds absorbs the error of the binary fraction. For -1.25 it gives
    // 21600, added forwards from midnight of day -1.
    const long long seconds = std::llround(std::fabs(value - whole) * kSecondsPerDay);
    time = FromCivilSeconds((days + kOleEpochDay) * kSecondsPerDay + seconds);
    // Rounding can carry the last moment of 9999 into the next year, which is refused here.
    return time.year <= kMaxYear;
}

bool FindZone(const std::string& tzid, Zone& zone) {
    // A key name is one path element; anything else could reach other keys.
    if (tzid.empty() || tzid.size() > 128 || tzid.find('\\') != std::string::npos) return false;
    Zone found;
    found.kind = Zone::Named;
    const char* mapped = MapIanaZone(tzid);
    // The TZID is tried as a Windows zone name first, then through its IANA mapping. Zone is
    // assigned only on success, so a failed lookup leaves the caller's value alone.
    if (!ReadTableZone(tzid, found.info) && !(mapped && ReadTableZone(mapped, found.info))) {
        return false;
    }
    zone = found;
    return true;
}

bool ZoneToDevice(const Zone& zone, const DateTime& wall, DateTime& device) {
    if (zone.kind == Zone::Floating) {
        device = wall;
        device.utc = false;
        return true;
    }
    DateTime utc;
    return WallToUtc(zone, wall, utc) && UtcToDevice(utc, device);
}

bool ZoneToUtc(const Zone& zone, const DateTime& wall, DateTime& utc) {
    return zone.kind == Zone::Floating ? DeviceToUtc(wall, utc) : WallToUtc(zone, wall, utc);
}

bool DeviceToZone(const Zone& zone, const DateTime& device, DateTime& wall) {
    if (zone.kind == Zone::Floating) {
        wall = device;
        return true;
    }
    DateTime utc;
    if (!DeviceToUtc(device, utc) || !UtcToWall(zone, utc, wall)) return false;
    // The named-zone path returns utc at its default, so the flag is set here to match the zone.
    wall.utc = zone.kind == Zone::Utc;
    return true;
}

bool AddDurationToDevice(const Zone& zone, const DateTime& start, const Duration& duration,
                         DateTime& deviceEnd) {
    // Days move the wall clock, seconds move real time. From noon on the day before clocks go
    // forward an hour, P1D ends at noon but PT24H at 13:00.
    const DateTime nominal = FromCivilSeconds(ToCivilSeconds(start) + duration.days * kSecondsPerDay);
    if (zone.kind == Zone::Floating) {
        deviceEnd = FromCivilSeconds(ToCivilSeconds(nominal) + duration.seconds);
        return InConversionRange(deviceEnd);
    }
    DateTime utc;
    if (!WallToUtc(zone, nominal, utc)) return false;
    return UtcToDevice(FromCivilSeconds(ToCivilSeconds(utc) + duration.seconds), deviceEnd);
}

}  // namespace ical
