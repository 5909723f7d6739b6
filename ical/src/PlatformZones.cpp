#include "ical/PlatformZones.h"

#include "ical/DateTime.h"

#include "win32/RegistryKey.h"
#include "win32/TimeZones.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace ical {

namespace {

bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) {
    DWORD size = sizeof value;
    return RegGetValueW(key, NULL, name, RRF_RT_REG_DWORD, NULL, &value, &size) == ERROR_SUCCESS;
}

// The wall-clock time of a record's change in the given year: a date of that year, or
// the nth (5: the last) weekday of a month.
long long ChangeWall(const SYSTEMTIME& when, int year) {
    DateTime date;
    date.year = year;
    date.month = when.wMonth;
    if (when.wYear != 0) {
        date.day = std::min<int>(when.wDay, DaysInMonth(year, when.wMonth));
    } else {
        const int first = (when.wDayOfWeek - DayOfWeek(year, when.wMonth, 1) + 7) % 7 + 1;
        date.day = first + 7 * (std::max<int>(when.wDay, 1) - 1);
        while (date.day > DaysInMonth(year, when.wMonth)) date.day -= 7;
    }
    // 23:59:59.999, which some records give for the end of a year, is midnight.
    return ToCivilSeconds(date) + when.wHour * 3600LL + when.wMinute * 60LL + when.wSecond +
           (when.wMilliseconds >= 500 ? 1 : 0);
}

// A record's offsets and changes in one year, worked out once.
struct YearOfRecord {
    int standard = 0, daylight = 0;
    bool observes = false;  // daylight saving in that year
    long long begins = 0, ends = 0;  // instants

    YearOfRecord(const TIME_ZONE_INFORMATION& record, int year) {
        standard = -static_cast<int>(record.Bias + record.StandardBias) * 60;
        daylight = -static_cast<int>(record.Bias + record.DaylightBias) * 60;
        // No daylight saving, or a record that names no month of the year.
        observes = record.StandardDate.wMonth >= 1 && record.StandardDate.wMonth <= 12 &&
                   record.DaylightDate.wMonth >= 1 && record.DaylightDate.wMonth <= 12;
        if (!observes) return;
        begins = ChangeWall(record.DaylightDate, year) - standard;
        ends = ChangeWall(record.StandardDate, year) - daylight;
    }

    int OffsetAt(long long instant) const {
        if (!observes) return standard;
        // South of the equator daylight saving spans the turn of the year.
        const bool inDaylight =
            begins < ends ? (instant >= begins && instant < ends) : (instant >= begins || instant < ends);
        return inDaylight ? daylight : standard;
    }
};

// A zone of the registry, or the device's record when it has no key.
class RegistryZone : public ZoneRules {
public:
    RegistryZone(const DYNAMIC_TIME_ZONE_INFORMATION& zone, bool perYear, int firstYear, int lastYear)
        : m_zone(zone), m_perYear(perYear), m_firstYear(firstYear), m_lastYear(lastYear) {}

    int OffsetAt(long long instant) const override {
        const int year = FromCivilSeconds(instant - m_zone.Bias * 60LL).year;
        auto found = m_years.find(year);
        if (found == m_years.end()) found = m_years.emplace(year, YearOfRecord(RecordFor(year), year)).first;
        return found->second.OffsetAt(instant);
    }

private:
    TIME_ZONE_INFORMATION RecordFor(int year) const {
        if (m_firstYear != 0) year = std::min(std::max(year, m_firstYear), m_lastYear);
        TIME_ZONE_INFORMATION record = {};
        if (!m_perYear ||
            !GetTimeZoneInformationForYear(static_cast<USHORT>(year),
                                           const_cast<DYNAMIC_TIME_ZONE_INFORMATION*>(&m_zone), &record)) {
            std::memcpy(&record, &m_zone, sizeof record);  // the leading members are a TIME_ZONE_INFORMATION
        }
        return record;
    }

    DYNAMIC_TIME_ZONE_INFORMATION m_zone;
    bool m_perYear;
    int m_firstYear, m_lastYear;  // the range of the Dynamic DST key; 0 without one
    mutable std::map<int, YearOfRecord> m_years;  // a zone is read by one thread at a time
};

// The range of years that a key's Dynamic DST holds; both 0 without one.
void ReadYearRange(const std::wstring& keyName, int& firstYear, int& lastYear) {
    firstYear = lastYear = 0;
    win32::RegistryKey key;
    DWORD first = 0, last = 0;
    if (key.Open(HKEY_LOCAL_MACHINE, win32::kTimeZonesKey + keyName + L"\\Dynamic DST", KEY_READ) == ERROR_SUCCESS &&
        ReadDword(key.Get(), L"FirstEntry", first) && ReadDword(key.Get(), L"LastEntry", last) &&
        first >= 1601 && first <= last && last <= 9999) {
        firstYear = static_cast<int>(first);
        lastYear = static_cast<int>(last);
    }
}

ZoneRulesPtr LoadKey(const std::wstring& keyName) {
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    if (keyName.empty() || keyName.size() >= sizeof zone.TimeZoneKeyName / sizeof(wchar_t)) return nullptr;
    keyName.copy(zone.TimeZoneKeyName, keyName.size());
    int firstYear, lastYear;
    ReadYearRange(keyName, firstYear, lastYear);
    SYSTEMTIME now;
    GetSystemTime(&now);
    TIME_ZONE_INFORMATION record = {};
    if (!GetTimeZoneInformationForYear(now.wYear, &zone, &record)) return nullptr;
    std::memcpy(&zone, &record, sizeof record);
    return std::make_shared<RegistryZone>(zone, true, firstYear, lastYear);
}

struct KeyNames {
    std::wstring key;
    std::wstring display;
    std::wstring displayPlace;  // the display name without "(UTC+01:00) "
};

std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring WithoutOffsetPrefix(const std::wstring& display) {
    if (display.compare(0, 4, L"(UTC") != 0 && display.compare(0, 4, L"(GMT") != 0) return display;
    const size_t close = display.find(L')');
    return close == std::wstring::npos ? display : Trimmed(display.substr(close + 1));
}

const std::vector<KeyNames>& AllKeys() {
    static const std::vector<KeyNames> keys = [] {
        std::vector<KeyNames> found;
        win32::RegistryKey zones;
        if (zones.Open(HKEY_LOCAL_MACHINE, win32::kTimeZonesKey, KEY_READ) != ERROR_SUCCESS) return found;
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            DWORD length = 256;
            const LONG status = RegEnumKeyExW(zones.Get(), index, name, &length, NULL, NULL, NULL, NULL);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) continue;
            win32::RegistryKey zone;
            std::wstring display;
            if (zone.Open(zones.Get(), name, KEY_READ) == ERROR_SUCCESS) zone.ReadText(L"Display", display);
            display = Trimmed(display);
            found.push_back({name, display, WithoutOffsetPrefix(display)});
        }
        return found;
    }();
    return keys;
}

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The key a name stands for, by the resolution order; empty when none. ianaOnly tells
// whether the name was known only from the IANA database.
std::wstring KeyForName(const std::string& name, bool& ianaOnly) {
    ianaOnly = false;
    const std::wstring wide = Trimmed(win32::FromUtf8(name));
    if (wide.empty()) return std::wstring();
    const std::vector<KeyNames>& keys = AllKeys();
    for (const KeyNames& k : keys) {
        if (SameNoCase(k.key, wide)) return k.key;
    }
    const std::wstring place = WithoutOffsetPrefix(wide);
    for (const KeyNames& k : keys) {
        if (SameNoCase(k.display, wide) || SameNoCase(k.displayPlace, place)) return k.key;
    }
    const std::string utf8 = win32::ToUtf8(wide);
    const char* mapped = MapIanaZone(utf8);
    ianaOnly = mapped && IsIanaOnlyZoneName(utf8);
    return mapped ? win32::FromUtf8(mapped) : std::wstring();
}

// The names a TZID may stand for: itself, then, for "/mozilla.org/20070129_1/Europe/Berlin"
// (a globally unique name with the zone's own name at its end), the parts after each
// slash, longest first.
std::vector<std::string> NamesOf(const std::string& tzid) {
    std::vector<std::string> names = {tzid};
    for (size_t slash = tzid.find('/'); !tzid.empty() && tzid[0] == '/' && slash != std::string::npos;
         slash = tzid.find('/', slash + 1)) {
        if (slash + 1 < tzid.size()) names.push_back(tzid.substr(slash + 1));
    }
    return names;
}

}  // namespace

namespace {

// The key of the IANA zone that Wine runs in (TZ, as it passes it on) when that key keeps
// the device's rule this year. Wine names the device's zone by the first key of the same
// rule this year, which may have another history: São Paulo is named by Argentina's.
std::wstring KeyOfHostZone(const DYNAMIC_TIME_ZONE_INFORMATION& device) {
    wchar_t tz[128];
    const DWORD length = GetEnvironmentVariableW(L"TZ", tz, 128);
    if (length == 0 || length >= 128) return std::wstring();
    std::wstring name(tz, length);
    if (!name.empty() && name[0] == L':') name.erase(0, 1);  // ":Europe/Berlin" is the file's name
    const char* mapped = MapIanaZone(win32::ToUtf8(name));
    if (!mapped) return std::wstring();
    DYNAMIC_TIME_ZONE_INFORMATION zone = {};
    const std::wstring key = win32::FromUtf8(mapped);
    if (key.size() >= sizeof zone.TimeZoneKeyName / sizeof(wchar_t)) return std::wstring();
    key.copy(zone.TimeZoneKeyName, key.size());
    SYSTEMTIME now;
    GetSystemTime(&now);
    TIME_ZONE_INFORMATION theirs = {}, mine = {};
    if (!GetTimeZoneInformationForYear(now.wYear, &zone, &theirs) ||
        !GetTimeZoneInformationForYear(now.wYear, const_cast<DYNAMIC_TIME_ZONE_INFORMATION*>(&device), &mine))
        return std::wstring();
    const YearOfRecord a(theirs, now.wYear), b(mine, now.wYear);
    const bool same = a.standard == b.standard && a.observes == b.observes &&
                      (!a.observes || (a.daylight == b.daylight && a.begins == b.begins && a.ends == b.ends));
    return same ? key : std::wstring();
}

}  // namespace

ZoneRulesPtr DeviceZone() {
    static const ZoneRulesPtr device = []() -> ZoneRulesPtr {
        DYNAMIC_TIME_ZONE_INFORMATION zone = {};
        if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return FixedOffsetRules(0);
        if (zone.TimeZoneKeyName[0] != L'\0' && !zone.DynamicDaylightTimeDisabled) {
            const std::wstring host = KeyOfHostZone(zone);
            if (!host.empty() && host != zone.TimeZoneKeyName) {
                ZoneRulesPtr rules = LoadKey(host);
                if (rules) return rules;
            }
        }
        int firstYear = 0, lastYear = 0;
        const bool perYear = zone.TimeZoneKeyName[0] != L'\0' && !zone.DynamicDaylightTimeDisabled;
        if (perYear) ReadYearRange(zone.TimeZoneKeyName, firstYear, lastYear);
        return std::make_shared<RegistryZone>(zone, perYear, firstYear, lastYear);
    }();
    return device;
}

ZoneRulesPtr FindPlatformZone(const std::string& tzid) {
    static std::map<std::wstring, ZoneRulesPtr> loaded;
    for (const std::string& name : NamesOf(tzid)) {
        bool ianaOnly = false;
        const std::wstring key = KeyForName(name, ianaOnly);
        if (key.empty()) continue;
        auto found = loaded.find(key);
        if (found == loaded.end()) found = loaded.emplace(key, LoadKey(key)).first;
        if (found->second) return found->second;
    }
    return nullptr;
}

std::string IanaOnlyZoneKey(const std::string& tzid) {
    for (const std::string& name : NamesOf(tzid)) {
        bool ianaOnly = false;
        const std::wstring key = KeyForName(name, ianaOnly);
        if (!key.empty()) return ianaOnly ? win32::ToUtf8(key) : std::string();
    }
    return std::string();
}

}  // namespace ical
