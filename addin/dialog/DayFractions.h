// The moves' shifts as Pocket Outlook's DATE counts them: minutes and hours as fractions
// of a day, and the all-day move's target, midnight in GMT-10.
#pragma once

const double kOneMinute = 1.0 / 1440.0;
const double kOneHour = 1.0 / 24.0;
const int kMinutesPerDay = 1440;
const int kMinutesOfDaylightSaving = 60;
// Midnight in GMT-10 is 10:00 UTC.
const int kMinutesToGmtMinus10 = 600;
