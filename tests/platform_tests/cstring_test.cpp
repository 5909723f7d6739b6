// CString: searches, substrings, trimming, replacing and formatting, case by case.
#include <afx.h>
#include <gtest/gtest.h>

#include <string>

// The start index is inclusive: in "abcabc" a search from 2 finds the b at 4, and one from 5 finds
// the c at 5 itself. A negative start counts as 0, so -3 still gives 1, while a start at the end
// (6) or far past it (60) gives -1 instead of reading beyond the text.
TEST(CString, FindCharacter) {
    struct Case {
        LPCWSTR text;
        WCHAR ch;
        int nStart;
        int nExpected;
    } cases[] = {
        {L"abcabc", L'b', 0, 1},  {L"abcabc", L'b', 1, 1},  {L"abcabc", L'b', 2, 4}, {L"abcabc", L'z', 0, -1},
        {L"abcabc", L'b', -3, 1}, {L"abcabc", L'c', 5, 5},  {L"abcabc", L'a', 6, -1}, {L"abcabc", L'a', 60, -1},
        {L"", L'a', 0, -1},       {L"a,b", L',', 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, CString(c.text).Find(c.ch, c.nStart)) << c.text << " " << c.ch << " " << c.nStart;
}

// Starts are clamped as for single characters. The start bounds where a match begins, so "bc" from
// 4 is found at 4 and may end with the text; "abc" from 1 skips the match at 0 and gives 3. A
// search text longer than the text itself gives -1.
TEST(CString, FindSubstring) {
    struct Case {
        LPCWSTR text;
        LPCWSTR sub;
        int nStart;
        int nExpected;
    } cases[] = {
        {L"abcabc", L"ca", 0, 2}, {L"abcabc", L"abc", 1, 3}, {L"abcabc", L"bc", 4, 4}, {L"abc", L"abcd", 0, -1},
        {L"abc", L"x", 0, -1},    {L"abc", L"a", -5, 0},     {L"abc", L"a", 4, -1},   {L"", L"a", 0, -1},
        {L"-->Oslo", L"-->", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nExpected, CString(c.text).Find(c.sub, c.nStart)) << c.text << " " << c.sub << " " << c.nStart;
    // The cast picks the string overload, since a bare NULL is an integer constant and could also
    // match the character one. A null search text counts as not found.
    EXPECT_EQ(-1, CString(L"abc").Find(static_cast<LPCWSTR>(NULL)));
}

// The result counts from the start of the text although the search runs from the end: the path has
// backslashes at 2 and 6, and 6 is expected.
TEST(CString, ReverseFind) {
    struct Case {
        LPCWSTR text;
        WCHAR ch;
        int nExpected;
    } cases[] = {
        {L"C:\\dir\\file.dll", L'\\', 6}, {L"file.dll", L'\\', -1}, {L"", L'x', -1}, {L"aaa", L'a', 2}, {L"x(5)", L'(', 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.nExpected, CString(c.text).ReverseFind(c.ch)) << c.text;
}

// Start and count are clamped one after the other: Mid(-1,2) first moves the start to 0 and then
// still takes two characters, "ab" and not "a". Mid(4,10) stops at the end with "ef", and a
// negative count gives an empty string.
TEST(CString, SubstringsAreClippedToTheText) {
    const CString text(L"abcdef");
    struct Case {
        // Names the call in a failure message, because the results are already computed while the
        // table is being built.
        const char* call;
        CString result;
        LPCWSTR expected;
    } cases[] = {
        {"Left(-1)", text.Left(-1), L""},        {"Left(0)", text.Left(0), L""},
        {"Left(2)", text.Left(2), L"ab"},        {"Left(6)", text.Left(6), L"abcdef"},
        {"Left(60)", text.Left(60), L"abcdef"},  {"Mid(-2)", text.Mid(-2), L"abcdef"},
        {"Mid(0)", text.Mid(0), L"abcdef"},      {"Mid(2)", text.Mid(2), L"cdef"},
        {"Mid(6)", text.Mid(6), L""},            {"Mid(60)", text.Mid(60), L""},
        {"Mid(1,2)", text.Mid(1, 2), L"bc"},     {"Mid(4,10)", text.Mid(4, 10), L"ef"},
        {"Mid(-1,2)", text.Mid(-1, 2), L"ab"},   {"Mid(2,-1)", text.Mid(2, -1), L""},
        {"Mid(2,0)", text.Mid(2, 0), L""},       {"Mid(10,2)", text.Mid(10, 2), L""},
        {"Right(-1)", text.Right(-1), L""},      {"Right(0)", text.Right(0), L""},
        {"Right(2)", text.Right(2), L"ef"},      {"Right(60)", text.Right(60), L"abcdef"},
        {"empty Left", CString().Left(3), L""},  {"empty Mid", CString().Mid(1, 3), L""},
        {"empty Right", CString().Right(3), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.expected), c.result) << c.call;
}

TEST(CString, Trimming) {
    struct Case {
        // The next two fields hold the text after trimming one end alone, so whitespace at the
        // other end has to survive in them.
        LPCWSTR text;
        LPCWSTR right;
        LPCWSTR left;
    } cases[] = {
        {L"abc \t\r\n", L"abc", L"abc \t\r\n"},
        {L" \t\r\nabc", L" \t\r\nabc", L"abc"},
        {L"Oslo\r\n", L"Oslo", L"Oslo\r\n"},
        {L" a b ", L" a b", L"a b "},
        {L"x\n\ny", L"x\n\ny", L"x\n\ny"},
        {L" \t\r\n", L"", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        // Trimming changes the string it is called on, so each of the three calls needs its own
        // copy.
        CString right(c.text), left(c.text), both(c.text);
        EXPECT_EQ(CString(c.right), right.TrimRight()) << c.text;
        EXPECT_EQ(CString(c.left), left.TrimLeft()) << c.text;
        // The expected text for both ends is derived from the right-trimmed one: " a b " gives " a
        // b", then "a b". The inner space stays.
        EXPECT_EQ(CString(c.right).TrimLeft(), both.Trim()) << c.text;
    }
    CString commas(L",,a,b,,");
    EXPECT_EQ(CString(L",,a,b"), commas.TrimRight(L','));
    // Works on what TrimRight left behind, hence "a,b" and not "a,b,,". The comma between the
    // letters is not at an end and stays.
    EXPECT_EQ(CString(L"a,b"), commas.TrimLeft(L','));
}

// Matches are taken from left to right without overlap: in "aaa" the first "aa" becomes "b" and
// the last a stays, giving "ba" and a count of 1. Inserted text is not searched again, so "-" to
// "--" ends after two replacements. A null new text deletes the match.
TEST(CString, ReplaceAndRemove) {
    struct Case {
        LPCWSTR text;
        LPCWSTR oldText;
        LPCWSTR newText;
        LPCWSTR expected;
        int nCount;
    } cases[] = {
        {L"a-b-c", L"-", L"--", L"a--b--c", 2}, {L"aaa", L"aa", L"b", L"ba", 1},  {L"abc", L"", L"x", L"abc", 0},
        {L"abc", L"b", L"", L"ac", 1},          {L"abc", L"x", L"y", L"abc", 0},  {L"", L"a", L"b", L"", 0},
        {L"abab", L"ab", L"ba", L"baba", 2},    {L"abc", L"b", NULL, L"ac", 1},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        // Replace edits s in place and returns the number of replacements, so it has to run before
        // the contents are compared.
        EXPECT_EQ(c.nCount, s.Replace(c.oldText, c.newText)) << c.text << " " << c.oldText;
        EXPECT_EQ(CString(c.expected), s) << c.text << " " << c.oldText;
    }
    CString chars(L"a.b.c");
    EXPECT_EQ(2, chars.Replace(L'.', L','));
    EXPECT_EQ(CString(L"a,b,c"), chars);
    CString spaced(L" a b  c ");
    // One space before a, one after it, two after b and one after c make five.
    EXPECT_EQ(5, spaced.Remove(L' '));
    EXPECT_EQ(CString(L"abc"), spaced);
    EXPECT_EQ(0, spaced.Remove(L'x'));
}

TEST(CString, Format) {
    CString s;
    s.Format(L"%d-%s-%c", -5, L"Oslo", L'x');
    EXPECT_EQ(CString(L"-5-Oslo-x"), s);
    // The width of 5 includes the point and the decimal, so 3.14159 becomes "003.1". The same 7 is
    // padded on the left by %3d and on the right by %-3d.
    s.Format(L"%05.1f|%3d|%-3d|", 3.14159, 7, 7);
    EXPECT_EQ(CString(L"003.1|  7|7  |"), s);
    s.Format(L"%02d:%02d", 9, 5);
    EXPECT_EQ(CString(L"09:05"), s);
    // Longer than the first buffer.
    std::wstring longText(1000, L'y');
    s.Format(L"<%s>", longText.c_str());
    // 1000 letters plus the two brackets. Looking at both ends as well shows that the long result
    // was neither cut nor shifted.
    EXPECT_EQ(1002, s.GetLength());
    EXPECT_EQ(CString(L"<y"), s.Left(2));
    EXPECT_EQ(CString(L"y>"), s.Right(2));
    s.Format(L"");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, ConstructionAndBuffers) {
    EXPECT_TRUE(CString(static_cast<LPCWSTR>(NULL)).IsEmpty());
    // A length takes that many leading characters, and a negative one, as in the next check, gives
    // an empty string.
    EXPECT_EQ(CString(L"ab"), CString(L"abc", 2));
    EXPECT_TRUE(CString(L"abc", -1).IsEmpty());
    EXPECT_EQ(CString(L"---"), CString(L'-', 3));
    CString s;
    // The text is written straight into the string's own buffer, so it has to fit the 10
    // characters asked for. ReleaseBuffer must follow before s is used again: without an argument
    // it takes the new length from the terminator.
    wcscpy(s.GetBuffer(10), L"buffer");
    s.ReleaseBuffer();
    EXPECT_EQ(CString(L"buffer"), s);
    // The result is a separate copy that belongs to the caller and has to go back through
    // SysFreeString. Its stored length, 6, leaves out the terminator.
    BSTR bstr = s.AllocSysString();
    EXPECT_EQ(6u, ::SysStringLen(bstr));
    EXPECT_STREQ(L"buffer", bstr);
    ::SysFreeString(bstr);
}
