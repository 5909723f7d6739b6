// Fixtures and helpers shared by the iCalendar tests.
#pragma once

#include <gtest/gtest.h>

#include "ical/DateTime.h"

#include <windows.h>

#include <string>
#include <vector>

// The bytes of tests/ical_tests/data/<name>.
std::string ReadFixture(const std::string& name);

// The logical lines of a text (unfolded), for comparisons that do not care about folding.
std::vector<std::string> LogicalLines(const std::string& text);

// Replaces the one logical line that starts with prefix; fails the test when there is not
// exactly one.
void ReplaceLine(std::vector<std::string>& lines, const std::string& prefix, const std::string& replacement);

// Every physical line ends with CRLF and has at most 75 octets before it.
::testing::AssertionResult FoldedAt75(const std::string& text);

// The zone the tests run in: TZ as the test registration set it ("" when unset).
std::string TestZone();

// Device-local wall clock for a UTC wall clock, by the platform's own conversion.
ical::DateTime PlatformUtcToDevice(int year, int month, int day, int hour, int minute);

ical::DateTime Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
DATE OleDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
std::string FormatOle(DATE value);  // "YYYY-MM-DD HH:MM:SS", for readable failures
