#include "zonedata/OleDate.h"

#include <cmath>

double LinearDays(DATE dt) {
    if (dt >= 0) return dt;
    // The day counts back, its time of day forward from that day's midnight.
    double dDay = std::ceil(dt);
    return dDay + (dDay - dt);
}

DATE DateFromLinearDays(double dDays) {
    if (dDays >= 0) return dDays;
    double dDay = std::floor(dDays);
    return dDay - (dDays - dDay);
}

DATE ShiftDate(DATE dt, double dDays) { return DateFromLinearDays(LinearDays(dt) + dDays); }
