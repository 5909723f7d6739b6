// The clock, alone in its file: a program that defines CTime::GetCurrentTime itself (a
// test's steered clock) links its own and never this one.
#include <afx.h>

CTime CTime::GetCurrentTime() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return CTime(st);
}
