/*
 * Helpers the iCalendar tests share to load fixtures, compare calendar text and build or print
 * times. Text helpers report through gtest themselves, so callers need not check for failure,
 * except FoldedAt75, which returns its verdict. Expected times come from Windows conversions,
 * independent of the code under test.
 */
#include <gtest/gtest.h>

#include "IcalTestSupport.h"

#include "TempFolder.h"

#include "ical/ContentLine.h"
#include "win32/Utf8.h"

#include <cstdio>
#include <cstdlib>

std::string ReadFixture(const std::string& name) {
    const std::string path = std::string(TARVIX_SOURCE_DIR) + "/tests/ical_tests/data/" + name;
    std::string bytes = ReadFileBytes(win32::FromUtf8(path));
    // Fails with the path at once, since comparing two empty texts later could pass unnoticed.
    EXPECT_FALSE(bytes.empty()) << path;
    return bytes;
}

std::vector<std::string> LogicalLines(const std::string& text) {
    std::vector<ical::RawLine> raws;
    ical::Error error;
    EXPECT_TRUE(ical::UnfoldLines(text, raws, error)) << error.line << ": " << error.message;
    std::vector<std::string> lines;
    for (const ical::RawLine& raw : raws) lines.push_back(raw.text);
    return lines;
}

void ReplaceLine(std::vector<std::string>& lines, const std::string& prefix, const std::string& replacement) {
    int found = 0;
    for (std::string& line : lines) {
        // A line shorter than the prefix just compares unequal. When several lines share a prefix,
        // as two DTSTART lines do, the caller must lengthen it with the date.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            line = replacement;
            ++found;
        }
    }
    EXPECT_EQ(1, found) << prefix;
}

::testing::AssertionResult FoldedAt75(const std::string& text) {
    size_t pos = 0;
    int line = 1;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return ::testing::AssertionFailure() << "line " << line << " has no CRLF";
        // The CRLF is not counted: 75 octets pass, 76 fail. Octets are bytes, so a character
        // outside ASCII counts more than once.
        if (end - pos > 75) return ::testing::AssertionFailure() << "line " << line << " has " << (end - pos) << " octets";
        if (text.substr(pos, end - pos).find('\n') != std::string::npos) {
            return ::testing::AssertionFailure() << "line " << line << " holds a bare LF";
        }
        pos = end + 2;
        ++line;
    }
    return ::testing::AssertionSuccess();
}

std::string TestZone() {
    const char* zone = std::getenv("TZ");
    return zone ? zone : "";
}

ical::DateTime PlatformUtcToDevice(int year, int month, int day, int hour, int minute) {
    SYSTEMTIME utc = {};
    utc.wYear = static_cast<WORD>(year);
    utc.wMonth = static_cast<WORD>(month);
    utc.wDay = static_cast<WORD>(day);
    utc.wHour = static_cast<WORD>(hour);
    utc.wMinute = static_cast<WORD>(minute);
    SYSTEMTIME local = {};
    // A null zone means the one Windows has active.
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    return Wall(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

ical::DateTime Wall(int year, int month, int day, int hour, int minute, int second) {
    ical::DateTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

DATE OleDate(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    DATE value = 0;
    // The fraction is the time of day: 2024-06-10 09:00 gives 45453.375. An impossible date fails
    // the test.
    EXPECT_TRUE(SystemTimeToVariantTime(&st, &value));
    return value;
}

std::string FormatOle(DATE value) {
    SYSTEMTIME st = {};
    // Text to the second hides rounding in the DATE's last bits.
    if (!VariantTimeToSystemTime(value, &st)) return "invalid DATE " + std::to_string(value);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}
