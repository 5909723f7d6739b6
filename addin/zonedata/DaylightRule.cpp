#include "zonedata/DaylightRule.h"

#include <cmath>

#include "zonedata/OleDate.h"

namespace {

// Everything is counted in whole seconds from 30 December 1899 00:00 on an even scale, so
// that a time just before a transition and the transition itself never meet in rounding.
const LONGLONG kSecondsPerDay = 86400;

LONGLONG SecondsOf(DATE dt) { return std::llround(LinearDays(dt) * kSecondsPerDay); }

LONGLONG DayOfSecond(LONGLONG llSecond) {
    return llSecond >= 0 ? llSecond / kSecondsPerDay : -((-llSecond + kSecondsPerDay - 1) / kSecondsPerDay);
}

// The day number of a calendar date; whole days count evenly on both sides of day 0.
BOOL DayOfDate(int nYear, int nMonth, int nDay, LONGLONG& rllDay) {
    SYSTEMTIME st;
    ZeroMemory(&st, sizeof(st));
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    DATE dt = 0;
    if (!::SystemTimeToVariantTime(&st, &dt)) return FALSE;
    rllDay = std::llround(dt);
    return TRUE;
}

BOOL YearOfDay(LONGLONG llDay, int& rnYear) {
    SYSTEMTIME st;
    if (!::VariantTimeToSystemTime(static_cast<DATE>(llDay), &st)) return FALSE;
    rnYear = st.wYear;
    return TRUE;
}

// 0 for Sunday: day 0 was a Saturday.
int WeekdayOfDay(LONGLONG llDay) { return static_cast<int>(((llDay % 7) + 7 + 6) % 7); }

// The second of the year's transition, on the clock the rule is given in.
BOOL TransitionOf(const SYSTEMTIME& rule, int nYear, LONGLONG& rllSecond) {
    LONGLONG llDay = 0;
    if (rule.wYear != 0) {
        if (rule.wYear != nYear || !DayOfDate(nYear, rule.wMonth, rule.wDay, llDay)) return FALSE;
    } else {
        if (rule.wMonth < 1 || rule.wMonth > 12 || rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6)
            return FALSE;
        LONGLONG llFirst = 0, llNextMonth = 0;
        if (!DayOfDate(nYear, rule.wMonth, 1, llFirst) ||
            !DayOfDate(rule.wMonth == 12 ? nYear + 1 : nYear, rule.wMonth % 12 + 1, 1, llNextMonth))
            return FALSE;
        llDay = llFirst + (rule.wDayOfWeek - WeekdayOfDay(llFirst) + 7) % 7 + 7 * (rule.wDay - 1);
        while (llDay >= llNextMonth) llDay -= 7;  // week 5: the last one the month has
    }
    rllSecond = llDay * kSecondsPerDay + rule.wHour * 3600LL + rule.wMinute * 60LL + rule.wSecond;
    return TRUE;
}

// Daylight time in the year, on the standard clock: from rllBegin until rllEnd, which
// comes first in the year when the period runs across the new year. rllShift is how far
// the clocks go forward. FALSE when the zone keeps none that year.
BOOL DaylightPeriodOfYear(const TIME_ZONE_INFORMATION& tzi, int nYear, LONGLONG& rllBegin, LONGLONG& rllEnd,
                          LONGLONG& rllShift) {
    rllShift = (static_cast<LONGLONG>(tzi.StandardBias) - tzi.DaylightBias) * 60;
    if (tzi.DaylightDate.wMonth == 0 || tzi.StandardDate.wMonth == 0 || rllShift <= 0) return FALSE;
    if (!TransitionOf(tzi.DaylightDate, nYear, rllBegin) || !TransitionOf(tzi.StandardDate, nYear, rllEnd))
        return FALSE;
    rllEnd -= rllShift;  // the end is given on the daylight clock
    return rllBegin != rllEnd;
}

// The same for the year of llStandard.
BOOL DaylightPeriod(const TIME_ZONE_INFORMATION& tzi, LONGLONG llStandard, LONGLONG& rllBegin, LONGLONG& rllEnd,
                    LONGLONG& rllShift) {
    int nYear = 0;
    if (!YearOfDay(DayOfSecond(llStandard), nYear)) return FALSE;
    return DaylightPeriodOfYear(tzi, nYear, rllBegin, rllEnd, rllShift);
}

BOOL IsWithin(LONGLONG llSecond, LONGLONG llBegin, LONGLONG llEnd) {
    return llBegin < llEnd ? llSecond >= llBegin && llSecond < llEnd : llSecond >= llBegin || llSecond < llEnd;
}

}  // namespace

BOOL IsDaylightAtUtc(const TIME_ZONE_INFORMATION& tzi, DATE dtUtc) {
    LONGLONG llStandard = SecondsOf(dtUtc) - (static_cast<LONGLONG>(tzi.Bias) + tzi.StandardBias) * 60;
    LONGLONG llBegin = 0, llEnd = 0, llShift = 0;
    return DaylightPeriod(tzi, llStandard, llBegin, llEnd, llShift) && IsWithin(llStandard, llBegin, llEnd);
}

BOOL IsDaylightAtLocalTime(const TIME_ZONE_INFORMATION& tzi, DATE dtLocal) {
    LONGLONG llShown = SecondsOf(dtLocal);
    LONGLONG llBegin = 0, llEnd = 0, llShift = 0;
    // On the clocks the period starts once they have gone forward and ends when they go back.
    return DaylightPeriod(tzi, llShown, llBegin, llEnd, llShift) && IsWithin(llShown, llBegin + llShift, llEnd + llShift);
}

BOOL HasSameRuleInYear(const TIME_ZONE_INFORMATION& tziA, const TIME_ZONE_INFORMATION& tziB, int nYear) {
    if (static_cast<LONGLONG>(tziA.Bias) + tziA.StandardBias != static_cast<LONGLONG>(tziB.Bias) + tziB.StandardBias)
        return FALSE;
    LONGLONG llBeginA = 0, llEndA = 0, llShiftA = 0, llBeginB = 0, llEndB = 0, llShiftB = 0;
    BOOL bDaylightA = DaylightPeriodOfYear(tziA, nYear, llBeginA, llEndA, llShiftA);
    BOOL bDaylightB = DaylightPeriodOfYear(tziB, nYear, llBeginB, llEndB, llShiftB);
    if (bDaylightA != bDaylightB) return FALSE;
    return !bDaylightA || (llBeginA == llBeginB && llEndA == llEndB && llShiftA == llShiftB);
}
