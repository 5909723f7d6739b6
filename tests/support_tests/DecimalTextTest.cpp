// ReadDecimal: whole numbers only, told apart from text that holds none.
#include <gtest/gtest.h>

#include "support/DecimalText.h"

TEST(DecimalText, ReadsWholeDecimalNumbersOnly) {
    const struct {
        const wchar_t* text;
        BOOL read;
        int value = 0;
    } cases[] = {
        {L"0", TRUE, 0},      {L"45", TRUE, 45},   {L"-5", TRUE, -5},     {L"+7", TRUE, 7},   {L"-0", TRUE, 0},
        {L"007", TRUE, 7},    {L"2147483647", TRUE, 2147483647},          {L"-2147483648", TRUE, -2147483647 - 1},
        {L"2147483648", FALSE}, {L"-2147483649", FALSE}, {L"99999999999999999999", FALSE},
        {L"", FALSE},         {L"+", FALSE},       {L"-", FALSE},         {L" 1", FALSE},     {L"1 ", FALSE},
        {L"1x", FALSE},       {L"x1", FALSE},      {L"--1", FALSE},       {L"1-", FALSE},     {L"1.0", FALSE},
        {L"\u0663", FALSE},   // an Arabic-Indic digit is no decimal digit here
    };
    for (const auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(ReadDecimal(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : 12345) << c.text;  // untouched when nothing was read
    }
}
