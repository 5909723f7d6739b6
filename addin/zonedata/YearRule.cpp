#include "zonedata/YearRule.h"

namespace {

typedef BOOL(WINAPI* RuleForYearFunction)(USHORT, PDYNAMIC_TIME_ZONE_INFORMATION, LPTIME_ZONE_INFORMATION);

RuleForYearFunction FindRuleForYear() {
    HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
    if (hKernel == NULL) return NULL;
    return reinterpret_cast<RuleForYearFunction>(
        reinterpret_cast<void*>(::GetProcAddress(hKernel, "GetTimeZoneInformationForYear")));
}

const int kNameSize = sizeof(TIME_ZONE_INFORMATION::StandardName) / sizeof(WCHAR);

}  // namespace

TIME_ZONE_INFORMATION RuleOfYear(const TIME_ZONE_INFORMATION& tzi, int nYear) {
    static RuleForYearFunction pfnRuleForYear = FindRuleForYear();
    // An unnamed record would stand for the device's current zone, which may be another.
    if (pfnRuleForYear == NULL || tzi.StandardName[0] == L'\0' || nYear < 1601 || nYear > 30827) return tzi;
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    ZeroMemory(&zone, sizeof(zone));
    int nLength = static_cast<int>(wcsnlen(tzi.StandardName, kNameSize));
    wmemcpy(zone.TimeZoneKeyName, tzi.StandardName, nLength < kNameSize ? nLength : kNameSize - 1);
    TIME_ZONE_INFORMATION year;
    ZeroMemory(&year, sizeof(year));
    if (!pfnRuleForYear(static_cast<USHORT>(nYear), &zone, &year)) return tzi;
    TIME_ZONE_INFORMATION rule = tzi;
    rule.Bias = year.Bias;
    rule.StandardBias = year.StandardBias;
    rule.DaylightBias = year.DaylightBias;
    rule.StandardDate = year.StandardDate;
    rule.DaylightDate = year.DaylightDate;
    return rule;
}

int YearOfDate(DATE dt) {
    SYSTEMTIME st;
    if (!::VariantTimeToSystemTime(dt, &st)) return 0;
    return st.wYear;
}
