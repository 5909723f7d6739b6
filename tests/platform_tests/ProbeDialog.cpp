/*
 * Logs dialog events in the order they arrive and drives the dialog through messages it posts to
 * itself. OnInitDialog posts WM_PROBE_RUN, which runs the test's steps once the modal loop pumps
 * it. OnRun then posts WM_PROBE_FINISH, and OnFinish ends the dialog if it is still open.
 */
#include "ProbeDialog.h"

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
    ON_NOTIFY(NM_CLICK, IDC_PROBE_LIST, OnClickList)
    ON_NOTIFY(NM_DBLCLK, IDC_PROBE_LIST, OnDblclkList)
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_PROBE_GO, OnGo)
    ON_COMMAND(ID_PROBE_COMMAND, OnProbeCommand)
    ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
    ON_MESSAGE(WM_PROBE_RUN, OnRun)
    ON_MESSAGE(WM_PROBE_FINISH, OnFinish)
END_MESSAGE_MAP()

void CProbeDlg::Note(const std::string& event) {
    m_events.push_back(event);
    m_states.push_back(AfxGetModuleState());
}

void CProbeDlg::DoDataExchange(CDataExchange* pDX) {
    Note(pDX->m_bSaveAndValidate ? "DoDataExchange save" : "DoDataExchange load");
    DDX_Control(pDX, IDC_PROBE_LIST, m_list);
    DDX_Control(pDX, IDC_PROBE_ZONE, m_editZone);
    DDX_Control(pDX, IDC_PROBE_CHECK, m_check);
    DDX_Text(pDX, IDC_PROBE_NAME, m_strName);
}

BOOL CProbeDlg::OnInitDialog() {
    // Noted before the base call, which loads the controls through DoDataExchange, so
    // "OnInitDialog" comes before "DoDataExchange load".
    Note("OnInitDialog");
    CDialog::OnInitDialog();
    m_brZone.CreateSolidBrush(kZoneColour);
    PostMessage(WM_PROBE_RUN);
    return TRUE;
}

void CProbeDlg::OnOK() {
    Note("OnOK");
    CDialog::OnOK();
}

void CProbeDlg::OnCancel() {
    Note("OnCancel");
    CDialog::OnCancel();
}

void CProbeDlg::OnClickList(NMHDR* pNMHDR, LRESULT* pResult) {
    Note("NM_CLICK " + std::to_string(pNMHDR->idFrom));
    *pResult = 0;
}

void CProbeDlg::OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult) {
    Note("NM_DBLCLK " + std::to_string(pNMHDR->idFrom));
    *pResult = m_nDblClkResult;
}

HBRUSH CProbeDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    m_nLastCtlColor = nCtlColor;
    m_pLastCtlColorWnd = pWnd;
    // Adds a state without an event, so m_states and m_events do not match index by index.
    m_states.push_back(AfxGetModuleState());
    // The pointers match because DDX_Control attached the edit control to m_editZone.
    if (pWnd == &m_editZone) {
        pDC->SetBkColor(kZoneColour);
        return m_brZone;
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CProbeDlg::OnGo() { Note("OnGo"); }

void CProbeDlg::OnProbeCommand() { Note("OnProbeCommand"); }

LRESULT CProbeDlg::OnSetFontMessage(WPARAM, LPARAM) {
    Note("WM_SETFONT");
    return 0;
}

LRESULT CProbeDlg::OnRun(WPARAM, LPARAM) {
    if (m_steps) m_steps(*this);
    // Behind whatever the steps posted.
    PostMessage(WM_PROBE_FINISH);
    return 0;
}

LRESULT CProbeDlg::OnFinish(WPARAM, LPARAM) {
    // 99 differs from IDOK (1) and IDCANCEL (2), so DoModal's result tells how the dialog ended.
    EndDialog(kLeftOpen);
    return 0;
}

// This map is searched before its base, so IDC_PROBE_GO reaches OnGoDerived instead of OnGo.
BEGIN_MESSAGE_MAP(CDerivedProbeDlg, CProbeDlg)
    ON_BN_CLICKED(IDC_PROBE_GO, OnGoDerived)
END_MESSAGE_MAP()

void CDerivedProbeDlg::OnGoDerived() { Note("OnGoDerived"); }
