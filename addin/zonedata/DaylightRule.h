// Whether a zone is on daylight time, worked out from the transition rules of its
// time-zone record; the device platform has no rule per year to ask.
//
// The record's DaylightDate (when daylight time begins, on the standard clock) and
// StandardDate (when it ends, on the daylight clock) are read in their day-of-week-in-
// month form: wDayOfWeek 0 (Sunday) to 6 in week wDay 1 to 5 of wMonth, week 5 being the
// last such day of the month, at wHour:wMinute:wSecond. A record with wYear set gives an
// absolute date that holds for that year alone. A zero month in either date, or no
// difference between StandardBias and DaylightBias, means the zone keeps no daylight time.
// Daylight periods that run across the new year (southern hemisphere) are understood.
#pragma once

#include <afx.h>

// At the instant dtUtc, a DATE on the UTC clock.
BOOL IsDaylightAtUtc(const TIME_ZONE_INFORMATION& tzi, DATE dtUtc);

// At dtLocal as the zone's own clocks show it. A time in the hour skipped when the clocks
// go forward does not exist and counts as standard time; a time in the hour shown twice
// when they go back counts as daylight time, as its first showing is.
BOOL IsDaylightAtLocalTime(const TIME_ZONE_INFORMATION& tzi, DATE dtLocal);

// Whether two records give the same standard offset and the same daylight time, to the
// second, in the year: the same zone for that year, whatever their names.
BOOL HasSameRuleInYear(const TIME_ZONE_INFORMATION& tziA, const TIME_ZONE_INFORMATION& tziB, int nYear);
