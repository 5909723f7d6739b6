// CDialog: the modal dialog, its dialog procedure, and data exchange.
#include <afxwin.h>

#include <commctrl.h>

namespace {

// The dialog whose DoModal is creating its window: the dialog procedure binds it at the
// first message, which comes before WM_INITDIALOG (WM_SETFONT for DS_SETFONT templates).
thread_local CDialog* t_pDialogBeingCreated = NULL;

// Messages whose result a dialog procedure returns itself instead of in DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           message == WM_INITDIALOG;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd), m_pModuleState(AfxGetModuleState()) {}

CDialog::~CDialog() { Unbind(); }

INT_PTR CDialog::DoModal() {
    // Templates may hold common controls: their classes must exist first.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    HWND hWndParent = m_pParentWnd != NULL ? m_pParentWnd->m_hWnd : NULL;
    t_pDialogBeingCreated = this;
    INT_PTR nResult = ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), hWndParent,
                                        DialogProc, reinterpret_cast<LPARAM>(this));
    t_pDialogBeingCreated = NULL;  // in case the window never came
    Unbind();
    return nResult;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::Unbind() {
    if (m_hWnd == NULL) return;
    if (::IsWindow(m_hWnd)) ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
    Detach();
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* pDlg = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hDlg, DWLP_USER));
    if (pDlg == NULL) {
        pDlg = t_pDialogBeingCreated;
        if (pDlg == NULL && message == WM_INITDIALOG) pDlg = reinterpret_cast<CDialog*>(lParam);
        if (pDlg == NULL) return FALSE;
        t_pDialogBeingCreated = NULL;
        ::SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pDlg));
        pDlg->Attach(hDlg);
    }
    AFX_MANAGE_STATE(pDlg->m_pModuleState);
    // Nothing thrown may reach the dialog manager: a dialog whose handler threw is in no
    // state to go on, so it ends, and the user is told.
    try {
        return pDlg->HandleMessage(message, wParam, lParam);
    } catch (...) {
        ::EndDialog(hDlg, -1);
        AfxReportException(hDlg);
        return FALSE;
    }
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    LRESULT lResult = 0;
    BOOL bHandled = OnWndMsg(message, wParam, lParam, &lResult);
    if (message == WM_DESTROY) DetachChildWrappers();
    if (message == WM_NCDESTROY) Unbind();
    if (!bHandled) return FALSE;
    if (ReturnsResultDirectly(message)) return lResult;
    if (m_hWnd != NULL) ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd == NULL) rControl.Attach(pDX->PrepareCtrl(nIDC));
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (pDX->m_bSaveAndValidate)
        pDX->m_pDlgWnd->GetDlgItemText(nIDC, value);
    else
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
    else
        pDX->m_pDlgWnd->CheckDlgButton(nIDC, static_cast<UINT>(value));
}
