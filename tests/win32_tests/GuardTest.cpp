// The boundary where Win32 calls back into the program: what is thrown stops there and is
// told afterwards, once.
#include "win32/Guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Guard, StopsWhatIsThrownAndKeepsTheFirstReasonUntilTaken) {
    win32::TakeEscaped();
    EXPECT_TRUE(win32::Guarded("a quiet step", [] {}));
    EXPECT_EQ(win32::TakeEscaped(), "");

    EXPECT_FALSE(win32::Guarded("the first step", [] { throw std::runtime_error("it broke"); }));
    EXPECT_FALSE(win32::Guarded("the second step", [] { throw 42; }));
    EXPECT_EQ(win32::TakeEscaped(), "in the first step: it broke");
    EXPECT_EQ(win32::TakeEscaped(), "");

    EXPECT_FALSE(win32::Guarded("a strange step", [] { throw 42; }));
    EXPECT_EQ(win32::TakeEscaped(), "in a strange step: an unknown exception");
}

}  // namespace
