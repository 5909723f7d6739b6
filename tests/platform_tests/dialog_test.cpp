// CDialog end to end: a template from this executable's resources, driven from inside
// its own modal loop.
#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "GdiObjects.h"
#include "ProbeDialog.h"
#include "UiRecorder.h"

namespace {

// Compares whole strings, so "OnGo" does not match "OnGoDerived", a difference that the test of
// the derived map depends on.
bool Has(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

// The centre of a row's text, in the list's client coordinates.
LPARAM RowPoint(CListCtrl& list, int nRow) {
    RECT rc = {};
    // The message reads the wanted part of the row from rc.left before it overwrites the
    // rectangle, so this has to be set before the call.
    rc.left = LVIR_LABEL;
    list.SendMessage(LVM_GETITEMRECT, nRow, reinterpret_cast<LPARAM>(&rc));
    return MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Plays the part of a control that notifies its parent. NMITEMACTIVATE starts with the NMHDR that
// WM_NOTIFY carries, so a handler can read either form. The message is sent and not posted: any
// handler has finished when this returns, and nm may live on the stack.
void SendNotify(CProbeDlg& dlg, UINT nCode, UINT_PTR nFrom = IDC_PROBE_LIST) {
    NMITEMACTIVATE nm = {};
    nm.hdr.hwndFrom = ::GetDlgItem(dlg.m_hWnd, static_cast<int>(nFrom));
    nm.hdr.idFrom = nFrom;
    nm.hdr.code = nCode;
    nm.iItem = 0;
    dlg.SendMessage(WM_NOTIFY, nFrom, reinterpret_cast<LPARAM>(&nm));
}

// Gives the tap cases rows to hit; RowPoint can measure a row only once it exists. The last
// arguments, 7 and 8, are the rows' item data.
void FillRows(CListCtrl& list) {
    list.InsertColumn(0, L"City", LVCFMT_LEFT, 60, 0);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, L"Oslo", 0, 0, 0, 7);
    list.InsertItem(LVIF_TEXT | LVIF_PARAM, 1, L"Lima", 0, 0, 0, 8);
}

}  // namespace

// Each row closes the dialog in its own way from inside DoModal, or leaves it open, and the test
// compares the result with the handlers that ran. EndDialog(1234) returns its code without passing
// through OnOK or OnCancel, and steps that close nothing give kLeftOpen.
TEST(CDialog, EndsWithTheCodeOfHowItWasClosed) {
    struct Case {
        const char* name;
        std::function<void(CProbeDlg&)> steps;
        INT_PTR nResult;
        const char* event;  // null: neither OnOK nor OnCancel
    } cases[] = {
        {"OK button", [](CProbeDlg& d) { d.GetDlgItem(IDOK)->SendMessage(BM_CLICK); }, IDOK, "OnOK"},
        {"Cancel button", [](CProbeDlg& d) { d.GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK); }, IDCANCEL, "OnCancel"},
        {"IDOK command", [](CProbeDlg& d) { d.PostMessage(WM_COMMAND, IDOK); }, IDOK, "OnOK"},
        {"IDCANCEL command", [](CProbeDlg& d) { d.PostMessage(WM_COMMAND, IDCANCEL); }, IDCANCEL, "OnCancel"},
        {"close box", [](CProbeDlg& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL, "OnCancel"},
        {"Escape key",
         [](CProbeDlg& d) {
             // The key goes to a focused child, as it would from a keyboard. It is posted because
             // dialog keys are translated when the modal loop takes them from the queue; a sent
             // message would go straight to the list.
             d.m_list.SetFocus();
             d.m_list.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
         },
         IDCANCEL, "OnCancel"},
        {"EndDialog", [](CProbeDlg& d) { d.EndDialog(1234); }, 1234, nullptr},
        {"nothing", [](CProbeDlg&) {}, kLeftOpen, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeDlg dlg;
        // Has to be set before DoModal, which does not return until the dialog has ended.
        dlg.m_steps = c.steps;
        EXPECT_EQ(c.nResult, dlg.DoModal());
        // The null check comes first because a std::string cannot be built from a null pointer.
        // With a null event both this line and the next expect false, so neither handler may have
        // run.
        EXPECT_EQ(c.event != nullptr && std::string(c.event) == "OnOK", Has(dlg.m_events, "OnOK"));
        EXPECT_EQ(c.event != nullptr && std::string(c.event) == "OnCancel", Has(dlg.m_events, "OnCancel"));
        // Only the base OK processing reads the controls back.
        EXPECT_EQ(Has(dlg.m_events, "OnOK"), Has(dlg.m_events, "DoDataExchange save"));
    }
}

TEST(CDialog, InitialisesThroughDataExchangeBeforeTheStepsRun) {
    CProbeDlg dlg;
    std::vector<std::string> seenBySteps;
    // Copies the events at the moment the steps start, so that whatever is recorded while the
    // dialog closes stays out of the comparison.
    dlg.m_steps = [&](CProbeDlg& d) { seenBySteps = d.m_events; };
    dlg.DoModal();
    // The font message precedes WM_INITDIALOG: the procedure already knows its dialog.
    std::vector<std::string> expected = {"WM_SETFONT", "OnInitDialog", "DoDataExchange load"};
    // Compares the complete list, so an extra event or a different order fails as well as a
    // missing one.
    EXPECT_EQ(expected, seenBySteps);
}

TEST(CDialog, EndDialogDuringInitialisationNeverRunsTheLoop) {
    class CEndAtInit : public CProbeDlg {
        BOOL OnInitDialog() override {
            // The base initialisation runs first, so the dialog is fully set up when it is ended.
            CProbeDlg::OnInitDialog();
            EndDialog(IDOK);
            // TRUE leaves the default focus to the system. The dialog still ends with IDOK from
            // the call above, not with this value.
            return TRUE;
        }
    } dlg;
    bool bRan = false;
    dlg.m_steps = [&](CProbeDlg&) { bRan = true; };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(bRan);
    EXPECT_EQ(NULL, dlg.m_hWnd);
}

// Commands are told apart by ID and by the code in the high word: 0 for a menu and 1 for an
// accelerator both reach OnProbeCommand. Notifications are matched by code and by the control they
// come from, so NM_CLICK from the zone edit runs nothing while the same code from the list does.
TEST(CDialog, MessageMapDispatchesCommandsAndNotifications) {
    struct Case {
        const char* name;
        std::function<void(CProbeDlg&)> action;
        const char* event;  // null: no handler runs
    } cases[] = {
        {"Go button", [](CProbeDlg& d) { d.GetDlgItem(IDC_PROBE_GO)->SendMessage(BM_CLICK); }, "OnGo"},
        {"menu command", [](CProbeDlg& d) { d.SendMessage(WM_COMMAND, ID_PROBE_COMMAND); }, "OnProbeCommand"},
        {"accelerator", [](CProbeDlg& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_PROBE_COMMAND, 1)); },
         "OnProbeCommand"},
        {"other code from Go",
         [](CProbeDlg& d) {
             // BN_SETFOCUS differs from BN_CLICKED, so the ID of the Go button alone must not be
             // enough to run OnGo.
             d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROBE_GO, BN_SETFOCUS),
                           reinterpret_cast<LPARAM>(d.GetDlgItem(IDC_PROBE_GO)->m_hWnd));
         },
         nullptr},
        {"NM_CLICK", [](CProbeDlg& d) { SendNotify(d, NM_CLICK); }, "NM_CLICK 1000"},
        {"NM_DBLCLK", [](CProbeDlg& d) { SendNotify(d, NM_DBLCLK); }, "NM_DBLCLK 1000"},
        {"NM_CLICK from another control", [](CProbeDlg& d) { SendNotify(d, NM_CLICK, IDC_PROBE_ZONE); }, nullptr},
        {"NM_RCLICK", [](CProbeDlg& d) { SendNotify(d, NM_RCLICK); }, nullptr},
        {"tap on a row",
         [](CProbeDlg& d) {
             FillRows(d.m_list);
             LPARAM pt = RowPoint(d.m_list, 1);
             // The release is queued before the press is sent. A list view can wait in a loop of
             // its own while it handles the press, until the button comes up; a release sent
             // afterwards would be too late to end that wait.
             d.m_list.PostMessage(WM_LBUTTONUP, 0, pt);
             d.m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
         },
         "NM_CLICK 1000"},
        {"double tap on a row",
         [](CProbeDlg& d) {
             FillRows(d.m_list);
             LPARAM pt = RowPoint(d.m_list, 0);
             // The double-click message alone makes the list notify its parent, so no pair of
             // single clicks has to come first.
             d.m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, pt);
         },
         "NM_DBLCLK 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProbeDlg dlg;
        size_t nBefore = 0;
        dlg.m_steps = [&](CProbeDlg& d) {
            // Marks where the start-up events end, so that just those caused by the action and
            // later are examined.
            nBefore = d.m_events.size();
            c.action(d);
        };
        // None of the actions closes the dialog, so every case has to end as left open.
        EXPECT_EQ(kLeftOpen, dlg.DoModal());
        std::vector<std::string> after(dlg.m_events.begin() + nBefore, dlg.m_events.end());
        // A null event demands that nothing at all was recorded, not merely that one name is
        // absent. The message after the check is evaluated on failure alone, so front() is not
        // called on an empty vector.
        if (c.event == nullptr)
            EXPECT_TRUE(after.empty()) << after.front();
        else
            EXPECT_TRUE(Has(after, c.event)) << after.size();
    }
}

// Three commands look for their handler at different depths: Go is answered by the derived map and
// must not reach OnGo as well, while the list click and IDOK have to fall through to the maps of
// the base classes.
TEST(CDialog, DerivedMapComesFirstAndBaseMapsStillAnswer) {
    CDerivedProbeDlg dlg;
    dlg.m_steps = [](CProbeDlg& d) {
        d.GetDlgItem(IDC_PROBE_GO)->SendMessage(BM_CLICK);
        SendNotify(d, NM_CLICK);
        // Posted so that the closing command is handled after these steps have returned.
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(Has(dlg.m_events, "OnGoDerived"));
    EXPECT_FALSE(Has(dlg.m_events, "OnGo"));
    EXPECT_TRUE(Has(dlg.m_events, "NM_CLICK 1000"));
    EXPECT_TRUE(Has(dlg.m_events, "OnOK"));
}

TEST(CDialog, NotificationResultReachesTheSender) {
    CProbeDlg dlg;
    // Both start at -1, a value that neither check accepts, so a message that was not sent cannot
    // pass for an answer.
    LRESULT nHandled = -1, nUnhandled = -1;
    dlg.m_nDblClkResult = 42;
    dlg.m_steps = [&](CProbeDlg& d) {
        // The return value of a dialog procedure says just whether a message was handled; the
        // result of WM_NOTIFY travels separately, through DWLP_MSGRESULT. That 42 arrives at the
        // sender shows that this path works. The second message reuses the structure with a code
        // that has no handler and gets 0.
        NMHDR nm = {d.m_list.m_hWnd, IDC_PROBE_LIST, static_cast<UINT>(NM_DBLCLK)};
        nHandled = d.SendMessage(WM_NOTIFY, IDC_PROBE_LIST, reinterpret_cast<LPARAM>(&nm));
        nm.code = static_cast<UINT>(NM_RETURN);
        nUnhandled = d.SendMessage(WM_NOTIFY, IDC_PROBE_LIST, reinterpret_cast<LPARAM>(&nm));
    };
    dlg.DoModal();
    EXPECT_EQ(42, nHandled);
    EXPECT_EQ(0, nUnhandled);
}

// Sends the seven colour messages for the same edit and checks that the handler is told the
// matching type. The control's real class plays no part: the message alone decides the type.
TEST(CDialog, CtlColorGivesTheTypeAndTheControl) {
    struct Case {
        UINT message;
        UINT nCtlColor;
    } cases[] = {
        {WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX}, {WM_CTLCOLOREDIT, CTLCOLOR_EDIT},
        {WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX}, {WM_CTLCOLORBTN, CTLCOLOR_BTN},
        {WM_CTLCOLORDLG, CTLCOLOR_DLG},         {WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR},
        {WM_CTLCOLORSTATIC, CTLCOLOR_STATIC},
    };
    CProbeDlg dlg;
    dlg.m_steps = [&](CProbeDlg& d) {
        HDC hdc = ::CreateCompatibleDC(NULL);
        // The background goes back to white on each pass, so a colour left by the previous pass
        // cannot satisfy the last check.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            ::SetBkColor(hdc, RGB(255, 255, 255));
            LRESULT hbr = d.SendMessage(c.message, reinterpret_cast<WPARAM>(hdc),
                                        reinterpret_cast<LPARAM>(d.m_editZone.m_hWnd));
            EXPECT_EQ(c.nCtlColor, d.m_nLastCtlColor);
            // Compares addresses: the handler gets the bound member itself, not another wrapper
            // around the same handle.
            EXPECT_EQ(&d.m_editZone, d.m_pLastCtlColorWnd);
            // Colour messages return the brush directly as the result of SendMessage, unlike
            // WM_NOTIFY.
            EXPECT_EQ(reinterpret_cast<LRESULT>(d.m_brZone.GetSafeHandle()), hbr);
            EXPECT_EQ(kZoneColour, ::GetBkColor(hdc));
        }
        // Any other control: the handler sees it, and the default colours come back.
        HWND hHint = ::GetDlgItem(d.m_hWnd, IDC_PROBE_HINT);
        LRESULT hbr = d.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hHint));
        // The pointer is used on the next line, so a null one has to stop the steps here.
        ASSERT_NE(nullptr, d.m_pLastCtlColorWnd);
        EXPECT_EQ(hHint, d.m_pLastCtlColorWnd->m_hWnd);
        EXPECT_EQ(::DefWindowProcW(d.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                   reinterpret_cast<LPARAM>(hHint)),
                  hbr);
        // Without this, the comparison above would also hold if both calls returned no brush.
        EXPECT_NE(0, hbr);
        ::DeleteDC(hdc);
    };
    dlg.DoModal();
}

TEST(CDialog, ReadOnlyEditPaintsOnTheHandlersBrush) {
    CProbeDlg dlg;
    // Not a colour that can be painted, so the final check fails if the steps do not run.
    COLORREF crPainted = CLR_INVALID;
    dlg.m_steps = [&](CProbeDlg& d) {
        // Paint the edit into a bitmap and look at its background.
        d.m_pLastCtlColorWnd = NULL;
        HDC hdcScreen = ::GetDC(NULL);
        HDC hdc = ::CreateCompatibleDC(hdcScreen);
        // Made to match the screen and not hdc: a new memory context holds a monochrome bitmap,
        // and one made to match it could not show the zone colour.
        HBITMAP hbm = ::CreateCompatibleBitmap(hdcScreen, 200, 100);
        // The previous bitmap is kept to be selected back, because a bitmap cannot be deleted
        // while it is selected into a context.
        HGDIOBJ hOld = ::SelectObject(hdc, hbm);
        // Makes the edit draw into the given context at once, so the test does not depend on the
        // window being visible or uncovered.
        d.m_editZone.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), PRF_CLIENT | PRF_ERASEBKGND);
        RECT rc;
        ::GetClientRect(d.m_editZone.m_hWnd, &rc);
        // A point two pixels in from the bottom right corner of the client area, away from text at
        // the top left. The edit has to fit the 200 by 100 bitmap, since GetPixel gives
        // CLR_INVALID outside it.
        crPainted = ::GetPixel(hdc, rc.right - 2, rc.bottom - 2);
        EXPECT_EQ(&d.m_editZone, d.m_pLastCtlColorWnd);
        // Windows asks for the colours of a read-only edit with the message for static controls,
        // so a handler that tests the type for CTLCOLOR_EDIT would miss this one.
        EXPECT_EQ(static_cast<UINT>(CTLCOLOR_STATIC), d.m_nLastCtlColor);
        ::SelectObject(hdc, hOld);
        ::DeleteObject(hbm);
        ::DeleteDC(hdc);
        ::ReleaseDC(NULL, hdcScreen);
    };
    dlg.DoModal();
    EXPECT_EQ(kZoneColour, crPainted);
}

TEST(CDialog, DataExchangeBindsControlsForTheDialogsLifetime) {
    CProbeDlg dlg;
    // Set before the dialog opens: the loading exchange copies it into the control, where the
    // steps read it back.
    dlg.m_strName = L"first";
    // Outlives the dialog so that the old handle can still be looked up after the window is gone.
    HWND hList = NULL;
    dlg.m_steps = [&](CProbeDlg& d) {
        hList = ::GetDlgItem(d.m_hWnd, IDC_PROBE_LIST);
        EXPECT_EQ(hList, d.m_list.m_hWnd);
        EXPECT_EQ(::GetDlgItem(d.m_hWnd, IDC_PROBE_ZONE), d.m_editZone.m_hWnd);
        // GetDlgItem gives the bound wrapper itself, and a kept one for other controls.
        EXPECT_EQ(&d.m_list, d.GetDlgItem(IDC_PROBE_LIST));
        CWnd* pHint = d.GetDlgItem(IDC_PROBE_HINT);
        ASSERT_NE(nullptr, pHint);
        EXPECT_EQ(::GetDlgItem(d.m_hWnd, IDC_PROBE_HINT), pHint->m_hWnd);
        EXPECT_EQ(pHint, d.GetDlgItem(IDC_PROBE_HINT));
        EXPECT_EQ(IDC_PROBE_HINT, pHint->GetDlgCtrlID());
        // An ID with no control gives null, so callers have to check before using the result.
        EXPECT_EQ(nullptr, d.GetDlgItem(4321));
        // The wrappers act on their controls.
        d.m_check.SetCheck(BST_CHECKED);
        // Asks through the dialog, so the check mark set by the wrapper is confirmed by another
        // route.
        EXPECT_EQ(static_cast<UINT>(BST_CHECKED), d.IsDlgButtonChecked(IDC_PROBE_CHECK));
        EXPECT_EQ(BST_CHECKED, d.m_check.GetCheck());
        d.m_editZone.SetWindowText(L"zone text");
        CString strZone;
        d.m_editZone.GetWindowText(strZone);
        EXPECT_EQ(CString(L"zone text"), strZone);
        CString strName;
        d.GetDlgItemText(IDC_PROBE_NAME, strName);
        EXPECT_EQ(CString(L"first"), strName);
        // Changes the control alone. The member still holds "first" until OK reads the controls
        // back.
        d.SetDlgItemText(IDC_PROBE_NAME, L"second");
        d.PostMessage(WM_COMMAND, IDOK);
    };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(CString(L"second"), dlg.m_strName);
    // The windows are gone: so are the attachments.
    EXPECT_EQ(NULL, dlg.m_hWnd);
    EXPECT_EQ(NULL, dlg.m_list.m_hWnd);
    EXPECT_EQ(NULL, dlg.m_editZone.m_hWnd);
    // Uses the old handle purely as a lookup key. Windows may give the same value to a later
    // window, and an entry left behind would then answer with the wrong wrapper.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hList));

    // The same object runs again and binds the new controls; Cancel reads nothing back.
    dlg.m_steps = [&](CProbeDlg& d) {
        EXPECT_EQ(::GetDlgItem(d.m_hWnd, IDC_PROBE_LIST), d.m_list.m_hWnd);
        // Two NULL handles would also pass the comparison above.
        EXPECT_NE(nullptr, d.m_list.m_hWnd);
        d.SetDlgItemText(IDC_PROBE_NAME, L"third");
        d.PostMessage(WM_COMMAND, IDCANCEL);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // The control said "third" when Cancel closed the dialog, yet the member keeps the value from
    // the earlier OK.
    EXPECT_EQ(CString(L"second"), dlg.m_strName);
}

TEST(CDialog, EveryMessageRunsInTheStateOfItsConstruction) {
    // Three copies with equal contents but different addresses: the tests compare pointers, so
    // each one identifies who made it current.
    AFX_MODULE_STATE dialogState = *AfxGetStaticModuleState();
    AFX_MODULE_STATE nestedState = *AfxGetStaticModuleState();
    AFX_MODULE_STATE callerState = *AfxGetStaticModuleState();
    AFX_MODULE_STATE* pBefore = AfxGetModuleState();

    CProbeDlg* pDlg;
    {
        // The dialog is constructed while dialogState is current, and the macro puts the former
        // state back at the end of the block. DoModal is called later under callerState, so the
        // messages can run in dialogState only if the dialog remembered it.
        AFX_MANAGE_STATE(&dialogState);
        pDlg = new CProbeDlg;
    }
    std::vector<AFX_MODULE_STATE*> nestedStates;
    AFX_MODULE_STATE* pAfterNested = NULL;
    pDlg->m_steps = [&](CProbeDlg& d) {
        CProbeDlg* pNested;
        {
            // The nested dialog gets a third state while the outer one is handling a message,
            // which makes the two overlap.
            AFX_MANAGE_STATE(&nestedState);
            pNested = new CProbeDlg(&d);
        }
        pNested->m_steps = [](CProbeDlg& n) { n.SendMessage(WM_COMMAND, IDOK); };
        EXPECT_EQ(IDOK, pNested->DoModal());
        // Copied before the nested dialog is deleted, since the list belongs to it.
        nestedStates = pNested->m_states;
        // Taken right after the nested dialog has closed, when the outer dialog's state has to be
        // current again.
        pAfterNested = AfxGetModuleState();
        delete pNested;
        // More messages after the nested dialog, so the outer list of states also covers the time
        // after the switch back.
        SendNotify(d, NM_CLICK);
        d.GetDlgItem(IDC_PROBE_GO)->SendMessage(BM_CLICK);
        d.PostMessage(WM_COMMAND, IDCANCEL);
    };
    {
        AFX_MANAGE_STATE(&callerState);
        EXPECT_EQ(IDCANCEL, pDlg->DoModal());
        // Checked inside the block, because the macro would restore the previous state at its end
        // and hide a state that DoModal had left behind.
        EXPECT_EQ(&callerState, AfxGetModuleState());
    }
    EXPECT_EQ(pBefore, AfxGetModuleState());

    EXPECT_EQ(&dialogState, pAfterNested);
    // A loop over an empty list would check nothing and pass.
    ASSERT_FALSE(pDlg->m_states.empty());
    for (AFX_MODULE_STATE* pState : pDlg->m_states) EXPECT_EQ(&dialogState, pState);
    ASSERT_FALSE(nestedStates.empty());
    for (AFX_MODULE_STATE* pState : nestedStates) EXPECT_EQ(&nestedState, pState);
    delete pDlg;
}

// A dialog that could not be created must leave nothing behind that catches the messages of the
// next one. The second dialog proves it by recording WM_SETFONT first, a message that arrives
// before WM_INITDIALOG.
TEST(CDialog, MissingTemplateFailsAndTheNextDialogRuns) {
    CDialog missing(IDD_MISSING);
    EXPECT_EQ(-1, missing.DoModal());
    CProbeDlg dlg;
    dlg.m_steps = [](CProbeDlg& d) { d.PostMessage(WM_COMMAND, IDOK); };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("WM_SETFONT", dlg.m_events.front());
}

// A dialog that, as the add-in's may, tells of something in a message box while it sets
// itself up, and then takes a while: the box's end hands the activation back to the
// dialog, still hidden, which its modal loop shows only once the queue is empty.
class CBoxAtInitDlg : public CDialog {
public:
    CBoxAtInitDlg() : CDialog(IDD_PROBE) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MessageBox(L"Told at set-up");
        ::Sleep(50);
        return TRUE;
    }
};

TEST(UiRecorder, HandsADialogOverOnlyOnceItShows) {
    UiRecorder recorder;
    std::vector<bool> visible;
    recorder.OnDialog([&](HWND hDlg) {
        visible.push_back(::IsWindowVisible(hDlg) != FALSE);
        ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CBoxAtInitDlg dlg;
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(std::vector<bool>({true}), visible);
    EXPECT_EQ(std::vector<std::wstring>({L"Told at set-up"}), recorder.Texts());
}

TEST(CDialog, MessageBoxIsOwnedByTheWindowAndNamedAfterTheApplication) {
    // Collects the message boxes raised during the test, so both calls come back with IDOK and
    // their text, caption, icon and owner can be examined afterwards.
    UiRecorder recorder;
    CProbeDlg dlg;
    int nPlain = 0, nError = 0;
    HWND hDlg = NULL;
    dlg.m_steps = [&](CProbeDlg& d) {
        hDlg = d.m_hWnd;
        nPlain = d.MessageBox(L"Plain text");
        nError = d.MessageBox(L"Failed", L"Own caption", MB_ICONERROR);
    };
    dlg.DoModal();
    EXPECT_EQ(IDOK, nPlain);
    EXPECT_EQ(IDOK, nError);
    // Stops before the two references below would index past the end.
    ASSERT_EQ(2u, recorder.Messages().size());
    const RecordedMessage& plain = recorder.Messages()[0];
    const RecordedMessage& error = recorder.Messages()[1];
    EXPECT_STREQ(L"platform_tests", AfxGetAppName());
    // The first call names no caption, so the application's name takes its place; with no icon
    // flag either, the icon is recorded as "none". The second call overrides both.
    EXPECT_EQ(L"platform_tests", plain.caption);
    EXPECT_EQ(L"Plain text", plain.text);
    EXPECT_EQ(L"none", plain.icon);
    EXPECT_EQ(L"Own caption", error.caption);
    EXPECT_EQ(L"error", error.icon);
    EXPECT_EQ(hDlg, plain.hwndOwner);
    EXPECT_EQ(hDlg, error.hwndOwner);
}

TEST(CDialog, AHandlerThatThrowsEndsTheDialogAndIsReported) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const wchar_t* text;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, L"Out of memory."},
        {"anything else", [] { throw 42; }, L"An unexpected error ended the action."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiRecorder recorder;
        AFX_MODULE_STATE callerState = *AfxGetStaticModuleState();
        AFX_MANAGE_STATE(&callerState);
        LONG nGdiBefore = LiveGdiObjects();
        HWND hDlg = NULL;
        INT_PTR nResult = 0;
        {
            CProbeDlg dlg;
            dlg.m_steps = [&](CProbeDlg& d) {
                hDlg = d.m_hWnd;
                c.fail();
            };
            nResult = dlg.DoModal();
        }
        EXPECT_EQ(-1, nResult);
        EXPECT_FALSE(::IsWindow(hDlg));
        EXPECT_EQ(&callerState, AfxGetModuleState());
        EXPECT_EQ(nGdiBefore, LiveGdiObjects());
        ASSERT_EQ(1u, recorder.Messages().size());
        EXPECT_EQ(c.text, recorder.Messages()[0].text);
        EXPECT_EQ(L"error", recorder.Messages()[0].icon);
        EXPECT_EQ(L"platform_tests", recorder.Messages()[0].caption);
        EXPECT_EQ(hDlg, recorder.Messages()[0].hwndOwner);
    }
}

// Its brush, and the wrapper GetDlgItem makes for a control attached to none.
TEST(CDialog, ReleasesItsGdiObjectsAndWrappers) {
    LONG nBefore = LiveGdiObjects();
    CMemoryState before, during, after, difference;
    before.Checkpoint();
    {
        CProbeDlg dlg;
        dlg.m_steps = [&](CProbeDlg& d) {
            EXPECT_EQ(nBefore + 1, LiveGdiObjects());
            CWnd* pGo = d.GetDlgItem(IDC_PROBE_GO);
            EXPECT_EQ(pGo, d.GetDlgItem(IDC_PROBE_GO));
            during.Checkpoint();
        };
        dlg.DoModal();
    }
    after.Checkpoint();
    ASSERT_TRUE(difference.Difference(before, during));
    EXPECT_EQ(1, difference.m_lCounts[CMemoryState::objectBlock]);
    EXPECT_EQ(static_cast<LONG_PTR>(sizeof(CWnd)), difference.m_lSizes[CMemoryState::objectBlock]);
    EXPECT_FALSE(difference.Difference(before, after)) << difference.m_lCounts[CMemoryState::objectBlock];
    EXPECT_EQ(nBefore, LiveGdiObjects());
}
