// The clock of the class library (CTime::GetCurrentTime) in a test executable that links
// SteeredClock.cpp: the system's local time, unless a test steers its month.
#pragma once

#include <functional>

// Each read of the clock takes its month from month (which may also throw); an empty
// function gives the system's clock back.
void SteerClockMonth(std::function<int()> month);

// Steers the month for the scope's lifetime.
class SteeredMonth {
public:
    explicit SteeredMonth(std::function<int()> month) { SteerClockMonth(std::move(month)); }
    ~SteeredMonth() { SteerClockMonth(nullptr); }
    SteeredMonth(const SteeredMonth&) = delete;
    SteeredMonth& operator=(const SteeredMonth&) = delete;
};
