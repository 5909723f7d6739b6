// Defines the class library's clock for the executable, in place of the library's own.
#include "SteeredClock.h"

#include <afx.h>

namespace {

std::function<int()>& Month() {
    static std::function<int()> month;
    return month;
}

}  // namespace

void SteerClockMonth(std::function<int()> month) { Month() = std::move(month); }

CTime CTime::GetCurrentTime() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    if (Month()) st.wMonth = static_cast<WORD>(Month()());
    return CTime(st);
}
