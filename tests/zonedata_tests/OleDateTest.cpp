// The add-in's DATE arithmetic against the store's: two codes of one rule (the add-in
// keeps its own), which must give the same instant for every date and shift.
#include <afxwin.h>
#include <gtest/gtest.h>

#include "pim/store/AppointmentStore.h"
#include "zonedata/OleDate.h"

#include <string>
#include <vector>

namespace {

// Dates on both sides of 30 December 1899, the edges of what DATE texts cover (years 100
// and 9999) and fractions that are no whole minute.
const std::vector<DATE> kDates = {
    0.0,      0.25,     0.5,      1.0,        -0.25,     -0.75,          -1.0,    -1.25,
    -1.5,     -1.999,   -2.0,     -36522.5,   45296.375, 46392.3784722,  -657434.0,
    -657434.99, 2958465.0, 2958465.99, -0.000694, 0.000694, 1.0 / 3.0,   -1.0 / 3.0,
};

// An hour, the GMT-10 shift of an all-day event, a day and whole years each way.
const std::vector<double> kShifts = {0.0, 1.0 / 24, -1.0 / 24, 10.0 / 24, -10.0 / 24, 1.0, -1.0, 0.5, -0.5,
                                     45.0 / 1440, -365.0, 730.5, 1.0 / 86400};

std::string Named(DATE date, double shift) { return std::to_string(date) + " by " + std::to_string(shift); }

TEST(OleDateTwins, CountTheSameDays) {
    for (DATE date : kDates) {
        EXPECT_EQ(LinearDays(date), pim::DaysBetween(0.0, date)) << date;
        EXPECT_EQ(DateFromLinearDays(LinearDays(date)), pim::ShiftDate(date, 0.0)) << date;
    }
}

TEST(OleDateTwins, ShiftToTheSameDate) {
    for (DATE date : kDates) {
        for (double shift : kShifts) {
            const DATE addin = ::ShiftDate(date, shift);
            EXPECT_EQ(addin, pim::ShiftDate(date, shift)) << Named(date, shift);
            EXPECT_EQ(pim::DaysBetween(date, addin), LinearDays(addin) - LinearDays(date)) << Named(date, shift);
        }
    }
}

// Across the origin, the shift runs forward however the DATE is written.
TEST(OleDateTwins, AnHourLaterIsAnHourLaterAcrossTheOrigin) {
    const DATE lateOnThe29th = -1.75;  // 1899-12-29 18:00
    EXPECT_EQ(pim::FormatDateText(::ShiftDate(lateOnThe29th, 7.0 / 24)), L"1899-12-30 01:00:00");
    EXPECT_EQ(pim::FormatDateText(pim::ShiftDate(lateOnThe29th, 7.0 / 24)), L"1899-12-30 01:00:00");
}

}  // namespace
