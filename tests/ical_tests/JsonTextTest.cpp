#include <gtest/gtest.h>

#include "ical/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace ical;

// What the store keeps of an event is written directly: it must be what the JSON library
// writes, so that a store written by import reads back and compares as before.
TEST(IcalJsonText, WritesTextsAndNumbersAsTheLibraryDoes) {
    const std::string texts[] = {"", "plain", "quote \" and \\ backslash", std::string("nul \0 inside", 12),
                                 "\b\f\n\r\t\x01\x1F", "Z\xC3\xBCrich \xE2\x82\xAC"};
    for (const std::string& text : texts) {
        std::string out = "x";
        AppendJsonString(out, text);
        EXPECT_EQ("x" + nlohmann::json(text).dump(), out) << text;
    }
    const double fractions[] = {0.0, -0.0, 1.0, 45292.5, 45292.375, 45292.354166666664, -1.25, -657434.0,
                                2958465.9999884259, 1e-7, 1.5e300, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
    for (double value : fractions) {
        std::string out;
        AppendJsonNumber(out, value);
        EXPECT_EQ(nlohmann::json(value).dump(), out) << value;
    }
    const long long wholes[] = {0, 7, -7, 1704067200, -11644473600LL, std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
    for (long long value : wholes) {
        std::string out;
        AppendJsonNumber(out, value);
        EXPECT_EQ(nlohmann::json(value).dump(), out) << value;
    }
    std::string list;
    AppendJsonStrings(list, {"A:1", "B:\"2\""});
    EXPECT_EQ(nlohmann::json({"A:1", "B:\"2\""}).dump(), list);
}
