// Arithmetic on DATE, Pocket Outlook's time value. A DATE counts days from 30 December
// 1899, but before that day only its whole part counts back: the fraction still counts
// forward from midnight (-1.25 is 29 December, 06:00). Adding a shift to such a value
// moves it the wrong way, so times are shifted through a day count that runs evenly.
#pragma once

#include <afx.h>

// The DATE as days from 30 December 1899 00:00 on an even scale (-0.75 for -1.25).
double LinearDays(DATE dt);
// The DATE of a point on that scale.
DATE DateFromLinearDays(double dDays);
// The DATE dDays later (earlier when negative), hours and minutes as fractions of a day.
DATE ShiftDate(DATE dt, double dDays);
