// The command run in this process, where the session it publishes and the module state it
// makes current can be seen while its windows show.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <new>

#include "DialogHarness.h"
#include "GdiObjects.h"
#include "SteeredClock.h"
#include "WaitCursor.h"
#include "entry/PimSession.h"
#include "support/Settings.h"

EXTERN_C void WINAPI CePimCommand(HWND hWnd, DWORD dwItemKind, UINT cItems, HANDLE* phItems, void* pReserved);

namespace {

// What was true each time a window of this thread became active.
class ActivationProbe {
public:
    ActivationProbe() {
        s_current = this;
        m_hook = ::SetWindowsHookExW(WH_CBT, Proc, NULL, ::GetCurrentThreadId());
    }
    ~ActivationProbe() {
        ::UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

    std::vector<bool> sessionPublished;
    std::vector<AFX_MODULE_STATE*> states;

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_ACTIVATE && s_current != nullptr) {
            s_current->sessionPublished.push_back(g_pSession != NULL);
            s_current->states.push_back(AfxGetModuleState());
        }
        return ::CallNextHookEx(NULL, code, wParam, lParam);
    }

    static ActivationProbe* s_current;
    HHOOK m_hook = NULL;
};

ActivationProbe* ActivationProbe::s_current = nullptr;

// The target-city dialog, or any other window captioned as the add-in, still there.
bool AddinWindowLeft() { return ::FindWindowW(NULL, L"Tarvix") != NULL; }

class CommandInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteCities("10,Lima,Peru,12\n");
        h.WriteZones("12,-05:00,Lima time\n");
    }
    void TearDown() override { SteerClockMonth(nullptr); }

    // Runs the command on one item with a module state of the caller's own current.
    void Run() {
        HANDLE items[1] = {reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1))};
        AFX_MANAGE_STATE(&callerState);
        CePimCommand(NULL, 1, 1, items, NULL);
        stateAfter = AfxGetModuleState();
    }

    DialogHarness h;
    AFX_MODULE_STATE callerState = *AfxGetStaticModuleState();
    AFX_MODULE_STATE* stateAfter = NULL;
};

TEST_F(CommandInProcess, SessionIsPublishedBeforeOutlookIsFoundMissing) {
    h.poom.faults["Logon"] = E_FAIL;
    ActivationProbe probe;
    Run();
    EXPECT_EQ(h.ui.Texts(), std::vector<std::wstring>({L"Unable to access Pocket Outlook"}));
    // The message box may activate more than once; each time the session is out already
    // and the add-in's own state is current.
    ASSERT_FALSE(probe.sessionPublished.empty());
    for (bool published : probe.sessionPublished) EXPECT_TRUE(published);
    for (AFX_MODULE_STATE* pState : probe.states) EXPECT_EQ(pState, AfxGetStaticModuleState());
    EXPECT_EQ(stateAfter, &callerState);
    EXPECT_EQ(g_pSession, nullptr);
}

TEST_F(CommandInProcess, AStepThatThrowsEndsTheCommandCleanly) {
    // The month is asked for while the dialog sets itself up; running out of memory there
    // must close the dialog, tear the session down and give the caller its state back.
    SteerClockMonth([]() -> int { throw std::bad_alloc(); });
    ASSERT_FALSE(AddinWindowLeft());
    Run();
    EXPECT_EQ(h.ui.Texts(), std::vector<std::wstring>({L"Out of memory."}));
    EXPECT_EQ(h.ui.Messages()[0].caption, L"Tarvix");
    EXPECT_FALSE(AddinWindowLeft());
    EXPECT_EQ(stateAfter, &callerState);
    EXPECT_EQ(g_pSession, nullptr);
    EXPECT_EQ(h.poom.CountOf("Logoff"), 1);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
    EXPECT_EQ(LiveGdiObjects(), 0);
    EXPECT_FALSE(WaitCursorShows());
}

}  // namespace
