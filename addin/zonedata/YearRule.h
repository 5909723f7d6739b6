// A zone's rule for one year. Desktop Windows and Wine keep one rule per year for each
// zone (GetTimeZoneInformationForYear); the device keeps only the current rule and has no
// such call, so it is looked up at run time and its absence is no error.
#pragma once

#include <afx.h>

// The rule of the record's zone in nYear, where the platform keeps one: the zone is the
// key under the registry's Time Zones that the record's standard name names. The names
// stay the record's own. Anywhere else, and for a zone the platform does not know, the
// record as it is.
TIME_ZONE_INFORMATION RuleOfYear(const TIME_ZONE_INFORMATION& tzi, int nYear);

// The calendar year of a DATE; 0 for a DATE outside the calendar.
int YearOfDate(DATE dt);
