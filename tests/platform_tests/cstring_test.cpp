#include <afx.h>
#include <gtest/gtest.h>
TEST(CString, MidOutsideIsEmpty) { EXPECT_TRUE(CString(L"abc").Mid(5).IsEmpty()); }
