// Module state: what is current, and that every scope gives back what it found.
#include <afxwin.h>
#include <gtest/gtest.h>

namespace {

// Only the name is filled in. The other members are NULL, which is why AfxGetApp() answers nullptr
// while one of these states is current.
AFX_MODULE_STATE g_stateA = {NULL, NULL, NULL, L"A"};
AFX_MODULE_STATE g_stateB = {NULL, NULL, NULL, L"B"};

// Leaves through one of several returns, with the state changed in between.
int LeaveThrough(int nPath, AFX_MODULE_STATE** ppSeen) {
    // The macro declares a local object whose destructor puts the previous state back, so each
    // return below restores it without any code of its own.
    AFX_MANAGE_STATE(&g_stateA);
    *ppSeen = AfxGetModuleState();
    if (nPath == 0) return 0;
    // Path 1 leaves on the first pass with A and B both active. Path 2 enters and leaves B once,
    // then returns from inside B when i is 1. Paths 3 and 4 complete all three passes and are back
    // in A after the loop.
    for (int i = 0; i < 3; i++) {
        AFX_MANAGE_STATE(&g_stateB);
        if (nPath == 1) return 1;
        if (nPath == 2 && i == 1) return 2;
    }
    if (nPath == 3) {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        return 3;
    }
    return 4;
}

}  // namespace

TEST(ModuleState, TheModulesOwnIsCurrentWhenNoneWasMadeCurrent) {
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
    EXPECT_EQ(::GetModuleHandleW(NULL), AfxGetInstanceHandle());
    EXPECT_EQ(::GetModuleHandleW(NULL), AfxGetResourceHandle());
    EXPECT_STREQ(L"platform_tests", AfxGetAppName());
    ASSERT_NE(nullptr, AfxGetApp());
    EXPECT_STREQ(L"platform_tests", AfxGetApp()->m_pszAppName);
}

TEST(ModuleState, EveryReturnPathRestoresTheCallersState) {
    // NULL stands for a caller that made no state current. AfxGetModuleState() then falls back to
    // the module's own state, so line-by-line the expectation inside the loop substitutes that
    // state for NULL.
    for (AFX_MODULE_STATE* pCaller : {static_cast<AFX_MODULE_STATE*>(NULL), &g_stateB, AfxGetStaticModuleState()}) {
        AFX_MODULE_STATE* pPrevious = AfxSetModuleState(pCaller);
        for (int nPath = 0; nPath <= 4; nPath++) {
            AFX_MODULE_STATE* pSeen = NULL;
            EXPECT_EQ(nPath, LeaveThrough(nPath, &pSeen));
            EXPECT_EQ(&g_stateA, pSeen);
            EXPECT_EQ(pCaller ? pCaller : AfxGetStaticModuleState(), AfxGetModuleState()) << nPath;
        }
        // AfxSetModuleState returns the raw previous pointer, so this tells a restored NULL from
        // the module's own state, which AfxGetModuleState() would report alike.
        EXPECT_EQ(pCaller, AfxSetModuleState(pPrevious));
    }
}

TEST(ModuleState, NestedScopesAnswerWithTheirOwnState) {
    {
        AFX_MANAGE_STATE(&g_stateA);
        EXPECT_STREQ(L"A", AfxGetAppName());
        {
            AFX_MANAGE_STATE(&g_stateB);
            EXPECT_EQ(&g_stateB, AfxGetModuleState());
            EXPECT_STREQ(L"B", AfxGetAppName());
            EXPECT_EQ(nullptr, AfxGetApp());
        }
        EXPECT_EQ(&g_stateA, AfxGetModuleState());
    }
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
}

// The count lives in the one application object that the tests share, so it must be back at 0 here
// for the next test to start from 1.
TEST(CWinApp, WaitCursorRequestsNest) {
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(nullptr, pApp);
    pApp->BeginWaitCursor();
    pApp->BeginWaitCursor();
    EXPECT_EQ(2, pApp->GetWaitCursorCount());
    pApp->EndWaitCursor();
    EXPECT_EQ(1, pApp->GetWaitCursorCount());
    pApp->EndWaitCursor();
    pApp->EndWaitCursor();  // one too many is ignored
    EXPECT_EQ(0, pApp->GetWaitCursorCount());
}

TEST(CWaitCursor, HoldsTheCursorForItsScopeOnEveryWayOut) {
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(nullptr, pApp);
    {
        CWaitCursor outer;
        EXPECT_EQ(1, pApp->GetWaitCursorCount());
        try {
            CWaitCursor inner;
            EXPECT_EQ(2, pApp->GetWaitCursorCount());
            // Unwinding destroys inner before the handler runs, so the count drops from 2 to 1
            // without an explicit call.
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(1, pApp->GetWaitCursorCount());
    }
    EXPECT_EQ(0, pApp->GetWaitCursorCount());
}
