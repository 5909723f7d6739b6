#include "ical/DateTime.h"

#include "ical/PlatformZones.h"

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

bool InConversionRange(const DateTime& t) { return t.year >= kMinYear && t.year <= kMaxYear; }

bool InstantInRange(long long instant) {
    DateTime t = FromCivilSeconds(instant);
    return InConversionRange(t);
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

namespace {

// Digits of a number of width places, zero-padded: what %0Nd writes of one that fits.
void PutDigits(char*& at, int value, int width) {
    for (int place = width - 1; place >= 0; --place) {
        at[place] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    at += width;
}

bool Fits(int value, int largest) { return value >= 0 && value <= largest; }

}  // namespace

std::string FormatDateTimeValue(const DateTime& time) {
    char text[20];
    // Digits written by hand where snprintf would only pad them: the runtime's is slow,
    // and an export writes one for each event.
    if (Fits(time.year, 9999) && Fits(time.month, 99) && Fits(time.day, 99) && Fits(time.hour, 99) &&
        Fits(time.minute, 99) && Fits(time.second, 99)) {
        char* at = text;
        PutDigits(at, time.year, 4);
        PutDigits(at, time.month, 2);
        PutDigits(at, time.day, 2);
        if (!time.isDate) {
            *at++ = 'T';
            PutDigits(at, time.hour, 2);
            PutDigits(at, time.minute, 2);
            PutDigits(at, time.second, 2);
            if (time.utc) *at++ = 'Z';
        }
        return std::string(text, at);
    }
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

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return (month == 2 && leap) ? 29 : days[month - 1];
}

int DayOfWeek(int year, int month, int day) {
    const long long days = DaysFromCivil(year, month, day);
    return static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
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
    ZoneRulesPtr rules = FindPlatformZone(tzid);
    if (!rules) return false;
    zone.kind = Zone::Named;
    zone.rules = rules;
    return true;
}

bool ZoneToInstant(const Zone& zone, const DateTime& wall, long long& instant) {
    if (!InConversionRange(wall)) return false;
    const long long seconds = ToCivilSeconds(wall);
    switch (zone.kind) {
    case Zone::Utc: instant = seconds; break;
    case Zone::Named: instant = WallToInstant(*zone.rules, seconds); break;
    case Zone::Floating: instant = WallToInstant(*DeviceZone(), seconds); break;
    }
    return InstantInRange(instant);
}

bool InstantToZone(const Zone& zone, long long instant, DateTime& wall) {
    if (!InstantInRange(instant)) return false;
    switch (zone.kind) {
    case Zone::Utc: wall = FromCivilSeconds(instant); break;
    case Zone::Named: wall = FromCivilSeconds(InstantToWall(*zone.rules, instant)); break;
    case Zone::Floating: wall = FromCivilSeconds(InstantToWall(*DeviceZone(), instant)); break;
    }
    wall.utc = zone.kind == Zone::Utc;
    return InConversionRange(wall);
}

bool DeviceToInstant(const DateTime& device, long long& instant) { return ZoneToInstant(Zone(), device, instant); }

bool InstantToDevice(long long instant, DateTime& device) { return InstantToZone(Zone(), instant, device); }

bool ZoneToDevice(const Zone& zone, const DateTime& wall, DateTime& device) {
    if (zone.kind == Zone::Floating) {
        device = wall;
        device.utc = false;
        return InConversionRange(device);
    }
    long long instant = 0;
    return ZoneToInstant(zone, wall, instant) && InstantToDevice(instant, device);
}

bool DeviceToZone(const Zone& zone, const DateTime& device, DateTime& wall) {
    if (zone.kind == Zone::Floating) {
        wall = device;
        return InConversionRange(wall);
    }
    long long instant = 0;
    return DeviceToInstant(device, instant) && InstantToZone(zone, instant, wall);
}

bool AddDurationToInstant(const Zone& zone, const DateTime& start, const Duration& duration, long long& endInstant) {
    if (zone.kind == Zone::Floating || !ZoneToInstant(zone, AddDays(start, duration.days), endInstant)) return false;
    endInstant += duration.seconds;
    return InstantInRange(endInstant);
}

}  // namespace ical
