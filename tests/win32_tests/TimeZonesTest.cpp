// The platform's time-zone records by key name (the index table is tried through the
// object-model stand-in, in pim_tests).
#include "win32/TimeZones.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(TimeZones, ReadsTheRecordOfANamedZone) {
    TIME_ZONE_INFORMATION tokyo = {};
    ASSERT_EQ(win32::ReadTimeZone(L"Tokyo Standard Time", tokyo), ERROR_SUCCESS);
    EXPECT_EQ(tokyo.Bias, -540);
    EXPECT_EQ(tokyo.StandardBias, 0);
    EXPECT_GT(wcslen(tokyo.StandardName), 0u);

    TIME_ZONE_INFORMATION untouched = {};
    untouched.Bias = 12345;
    EXPECT_EQ(win32::ReadTimeZone(L"No Such Standard Time", untouched), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(untouched.Bias, 12345);
}

}  // namespace
