// The shell stand-in and the CE colour index.
#include <aygshell.h>
#include <wince.h>
#include <gtest/gtest.h>

namespace {

// The window has no WS_VISIBLE and never shows; the tests need it only as a real, distinct handle.
// The caller has to destroy it.
HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
}

}  // namespace

// The steps form one sequence: each expected state depends on the steps before it. SIP_UNCHANGED,
// for example, yields SIP_UP only because the panel was already up, and the refused values 17 and
// -1 leave it up too.
TEST(Aygshell, InputPanelFollowsTheRequests) {
    struct Step {
        int nRequest;
        BOOL bAccepted;
        SIPSTATE after;
    } steps[] = {
        {SIP_UP, TRUE, SIP_UP},          {SIP_DOWN, TRUE, SIP_DOWN},         {SIP_UP, TRUE, SIP_UP},
        {SIP_FORCEDOWN, TRUE, SIP_DOWN}, {SIP_FORCEDOWN, TRUE, SIP_DOWN},    {SIP_UP, TRUE, SIP_UP},
        {SIP_UNCHANGED, TRUE, SIP_UP},   {SIP_INPUTDIALOG, TRUE, SIP_UP},    {17, FALSE, SIP_UP},
        {-1, FALSE, SIP_UP},             {SIP_FORCEDOWN, TRUE, SIP_DOWN},
    };
    SHStandinReset();
    EXPECT_EQ(SIP_DOWN, SHStandinGetSipState());
    LONG nCalls = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.nRequest);
        EXPECT_EQ(step.bAccepted, SHSipPreference(NULL, static_cast<SIPSTATE>(step.nRequest)));
        EXPECT_EQ(step.after, SHStandinGetSipState());
        // Refused requests count as well, so the eleven steps end with a count of 11.
        EXPECT_EQ(++nCalls, SHStandinCallCount(L"SHSipPreference"));
    }
    EXPECT_EQ(0, SHStandinCallCount(L"SHDoneButton"));
    SHStandinReset();
    EXPECT_EQ(SIP_DOWN, SHStandinGetSipState());
    EXPECT_EQ(0, SHStandinCallCount(L"SHSipPreference"));
}

TEST(Aygshell, DoneButtonIsHiddenPerWindow) {
    SHStandinReset();
    HWND hA = MakeWindow(), hB = MakeWindow();
    EXPECT_FALSE(SHStandinIsDoneButtonHidden(hA));
    EXPECT_TRUE(SHDoneButton(hA, SHDB_HIDE));
    EXPECT_TRUE(SHStandinIsDoneButtonHidden(hA));
    EXPECT_FALSE(SHStandinIsDoneButtonHidden(hB));
    EXPECT_FALSE(SHDoneButton(hB, 7));
    EXPECT_FALSE(SHStandinIsDoneButtonHidden(hB));
    EXPECT_FALSE(SHDoneButton(NULL, SHDB_HIDE));
    EXPECT_TRUE(SHDoneButton(hA, SHDB_SHOW));
    EXPECT_FALSE(SHStandinIsDoneButtonHidden(hA));
    // The four calls are hide hA, the unknown value 7 on hB, the NULL window and show hA. Two of
    // them were refused and still count.
    EXPECT_EQ(4, SHStandinCallCount(L"SHDoneButton"));
    EXPECT_EQ(0, SHStandinCallCount(L"SHSipPreference"));
    EXPECT_EQ(0, SHStandinCallCount(L"SHOther"));
    EXPECT_EQ(0, SHStandinCallCount(NULL));
    // Gives the reset something to clear: without a hidden button the check after it would pass
    // trivially.
    SHDoneButton(hB, SHDB_HIDE);
    SHStandinReset();
    EXPECT_FALSE(SHStandinIsDoneButtonHidden(hB));
    EXPECT_EQ(0, SHStandinCallCount(L"SHDoneButton"));
    ::DestroyWindow(hA);
    ::DestroyWindow(hB);
}

TEST(WinCe, SystemColourIndexTakesTheFlag) {
    for (int nIndex : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNFACE, COLOR_HIGHLIGHT}) {
        SCOPED_TRACE(nIndex);
#pragma push_macro("GetSysColor")
#undef GetSysColor
        // With the macro undefined, these two calls reach the desktop's own function. Once it is
        // restored, the same name goes through the replacement that strips the flag.
        DWORD crDesktop = ::GetSysColor(nIndex);
        DWORD crDesktopFlagged = ::GetSysColor(nIndex | SYS_COLOR_INDEX_FLAG);
#pragma pop_macro("GetSysColor")
        EXPECT_EQ(crDesktop, GetSysColor(nIndex | SYS_COLOR_INDEX_FLAG));
        EXPECT_EQ(crDesktop, GetSysColor(nIndex));
        // Why the flag is stripped: the desktop knows no such index.
        EXPECT_EQ(0u, crDesktopFlagged);
    }
    // COLOR_WINDOW is 5, so the flag itself is 0x40000000 and leaves the low bits of the index
    // alone.
    EXPECT_EQ(0x40000005, COLOR_WINDOW | SYS_COLOR_INDEX_FLAG);
}
