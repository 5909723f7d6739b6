// The windowing part of the class library: module state, the application object and,
// below them, windows, dialogs, controls and GDI objects.
#pragma once

#include <afx.h>

#include <type_traits>
#include <vector>

class CWinApp;

// ---------------------------------------------------------------------------
// Module state: what the library knows of one module (its application object, instance,
// resources and name). Every entry from outside makes its own module's state current.
struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp;
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
    LPCWSTR m_lpszCurrentAppName;
};

// The state current on this thread (this module's own when none was made current).
AFX_MODULE_STATE* AfxGetModuleState();
// This module's own state.
AFX_MODULE_STATE* AfxGetStaticModuleState();
// Makes a state current on this thread; returns the one it replaces (null: none was set).
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// Makes a module state current for a scope and restores the previous one when it ends.
struct AFX_MAINTAIN_STATE {
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE();
    AFX_MODULE_STATE* m_pPrevModuleState;

private:
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&);
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&);
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE _ctlState(p)

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCWSTR AfxGetAppName();

// Called from a module's entry point with its instance handle: records it, and takes the
// application name from the module file's base name when the application gave none.
void AfxWinInitModule(HINSTANCE hInstance);

// ---------------------------------------------------------------------------
// CWinApp: the module's single application object.
class CWinApp : public CObject {
public:
    explicit CWinApp(LPCWSTR pszAppName = NULL);
    ~CWinApp();

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // The wait cursor; requests nest, and the last EndWaitCursor restores the arrow.
    void BeginWaitCursor();
    void EndWaitCursor();

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance;

private:
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;
    CString m_strAppName;
    friend void AfxWinInitModule(HINSTANCE);
};

// The application's wait cursor for the length of a scope, on every way out of it.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();

private:
    CWinApp* m_pApp;  // the application current when the cursor went up
    CWaitCursor(const CWaitCursor&);
    CWaitCursor& operator=(const CWaitCursor&);
};

// Tells the user, in a message box owned by the window, that the current action ended on
// an exception. Only for a catch handler: it looks at the exception being handled.
void AfxReportException(HWND hWndOwner);


// ---------------------------------------------------------------------------
// GDI objects. A wrapper owns the handle it holds and deletes it when it goes.
class CGdiObject : public CObject {
public:
    CGdiObject() : m_hObject(NULL) {}
    virtual ~CGdiObject() { DeleteObject(); }

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    // Takes ownership of a handle; a handle already held is deleted first.
    BOOL Attach(HGDIOBJ hObject);
    // Gives up ownership without deleting.
    HGDIOBJ Detach();
    BOOL DeleteObject();

    HGDIOBJ m_hObject;
};

class CBrush : public CGdiObject {
public:
    CBrush() {}
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    CFont() {}
    BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

// A device context lent by someone else (as to OnCtlColor): never deleted by the wrapper.
class CDC : public CObject {
public:
    CDC() : m_hDC(NULL) {}
    explicit CDC(HDC hDC) : m_hDC(hDC) {}

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hDC) { m_hDC = hDC; return hDC != NULL; }
    HDC Detach() { HDC hDC = m_hDC; m_hDC = NULL; return hDC; }

    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }

    HDC m_hDC;
};

// ---------------------------------------------------------------------------
// Message maps. Each entry names a message (for WM_COMMAND and WM_NOTIFY also the
// notification code and the control id) and a thunk that unpacks the message and calls
// the handler with its own signature. A class's map is searched first, then its base's.
#define afx_msg

// All WM_CTLCOLOR* messages meet under this one map entry, with the CTLCOLOR_* type.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

class CWnd;
class CDataExchange;

namespace AfxMsgThunk {
template <auto pfn> BOOL CtlColor(CWnd* pTarget, UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
}

// Calls the handler; returns FALSE when the message should get default handling.
typedef BOOL (*AFX_PMSGTHUNK)(CWnd* pTarget, UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;    // notification code (WM_COMMAND, WM_NOTIFY); 0 otherwise
    UINT nID;      // first and last control id (WM_COMMAND, WM_NOTIFY); 0 otherwise
    UINT nLastID;
    AFX_PMSGTHUNK pfnThunk;  // null ends the map
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    virtual const AFX_MSGMAP* GetMessageMap() const;

// Handlers are named without their class, as in ON_BN_CLICKED(IDC_GO, OnGo).
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                            \
        using ThisClass [[maybe_unused]] = theClass;                             \
        using TheBaseClass = baseClass;                                          \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                         \
            {0, 0, 0, 0, NULL}};                                                  \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
        return &messageMap;                                                       \
    }

// ---------------------------------------------------------------------------
// CWnd: a window handle with the calls made on it. Wrappers never destroy the windows
// they are attached to; the dialog manager does.
class CWnd : public CObject {
public:
    CWnd() : m_hWnd(NULL) {}
    virtual ~CWnd();

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // A permanent attachment: FromHandlePermanent (and so GetDlgItem) finds this wrapper.
    // Fails for a null window, a wrapper already attached, or a window that has one.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // The wrapper attached to a window on this thread, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // The wrapper of a child window: the permanent one when the child has one (as after
    // DDX_Control), else one that this window keeps for the child and deletes when it is
    // itself detached or destroyed. Null when there is no such child.
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
    }

    void SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
    int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const {
        return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
    }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString& rString) const;

    // Returns the window that had the focus before (a handle: it may have no wrapper).
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->GetSafeHandle() : NULL), bRedraw);
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, NULL, bErase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

    // A message box owned by this window; the caption defaults to the application name.
    int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = NULL, UINT nType = MB_OK) {
        return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
    }

    // The application's wait cursor (CWinApp::BeginWaitCursor), as from any command target.
    void BeginWaitCursor() {
        if (CWinApp* pApp = AfxGetApp()) pApp->BeginWaitCursor();
    }
    void EndWaitCursor() {
        if (CWinApp* pApp = AfxGetApp()) pApp->EndWaitCursor();
    }

    // Runs DoDataExchange: FALSE fills the controls, TRUE reads them back.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Looks the message up in the message maps and calls its handler; FALSE when no
    // entry takes it (or a WM_CTLCOLOR handler asks for the default colours).
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    HWND m_hWnd;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // The default colours: null lets the dialog manager choose them.
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return NULL; }
    // Detaches the wrappers of this window's descendants (their windows are going).
    void DetachChildWrappers();

    DECLARE_MESSAGE_MAP()

private:
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
    // GetDlgItem's wrapper for a child given by its handle, as OnCtlColor is given it.
    CWnd* FromChildHandle(HWND hWndChild) const;
    void DeleteTempChildren();
    template <auto pfn>
    friend BOOL AfxMsgThunk::CtlColor(CWnd* pTarget, UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    mutable std::vector<CWnd*> m_tempChildren;
};

// The thunks behind the map entries; each checks the handler's signature.
namespace AfxMsgThunk {
template <class T> struct Member;
template <class C, class R, class... A> struct Member<R (C::*)(A...)> { typedef C Class; };

template <auto pfn> BOOL Command(CWnd* pTarget, UINT, WPARAM, LPARAM, LRESULT*) {
    typedef typename Member<decltype(pfn)>::Class C;
    static_assert(std::is_same<decltype(pfn), void (C::*)()>::value, "command handler: void f()");
    (static_cast<C*>(pTarget)->*pfn)();
    return TRUE;
}

template <auto pfn> BOOL Notify(CWnd* pTarget, UINT, WPARAM, LPARAM lParam, LRESULT* pResult) {
    typedef typename Member<decltype(pfn)>::Class C;
    static_assert(std::is_same<decltype(pfn), void (C::*)(NMHDR*, LRESULT*)>::value,
                  "notification handler: void f(NMHDR*, LRESULT*)");
    (static_cast<C*>(pTarget)->*pfn)(reinterpret_cast<NMHDR*>(lParam), pResult);
    return TRUE;
}

template <auto pfn> BOOL Message(CWnd* pTarget, UINT, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    typedef typename Member<decltype(pfn)>::Class C;
    static_assert(std::is_same<decltype(pfn), LRESULT (C::*)(WPARAM, LPARAM)>::value,
                  "message handler: LRESULT f(WPARAM, LPARAM)");
    *pResult = (static_cast<C*>(pTarget)->*pfn)(wParam, lParam);
    return TRUE;
}

template <auto pfn> BOOL CtlColor(CWnd* pTarget, UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    typedef typename Member<decltype(pfn)>::Class C;
    static_assert(std::is_same<decltype(pfn), HBRUSH (C::*)(CDC*, CWnd*, UINT)>::value,
                  "OnCtlColor: HBRUSH f(CDC*, CWnd*, UINT)");
    CDC dc(reinterpret_cast<HDC>(wParam));
    CWnd* pWnd = pTarget->FromChildHandle(reinterpret_cast<HWND>(lParam));
    HBRUSH hbr = (static_cast<C*>(pTarget)->*pfn)(&dc, pWnd, nMessage - WM_CTLCOLORMSGBOX);
    *pResult = reinterpret_cast<LRESULT>(hbr);
    return hbr != NULL;
}
}  // namespace AfxMsgThunk

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), &AfxMsgThunk::Command<&ThisClass::memberFxn>},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                               \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     &AfxMsgThunk::Command<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                               \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), \
     &AfxMsgThunk::Notify<&ThisClass::memberFxn>},
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, &AfxMsgThunk::Message<&ThisClass::memberFxn>},
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, 0, 0, 0, &AfxMsgThunk::CtlColor<&ThisClass::OnCtlColor>},

// ---------------------------------------------------------------------------
// Data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // The control's window, or null when the dialog has no such control.
    HWND PrepareCtrl(int nIDC) const { return ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC); }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Attaches the control to the wrapper, once (no subclassing: the wrapper sends messages,
// the control keeps its own window procedure). The dialog detaches it when it closes.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

// ---------------------------------------------------------------------------
// CDialog: a modal dialog from a template in the resources of the current module state.
// Its dialog procedure makes the module state current at construction current again
// for every message, and dispatches through the message map.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    virtual ~CDialog();

    // Runs the dialog; gives the EndDialog code, or -1 when it could not be created or
    // a handler threw (the dialog then ends at once).
    virtual INT_PTR DoModal();
    void EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

    // Base: fills the controls (UpdateData(FALSE)); TRUE lets the dialog manager set
    // the focus.
    virtual BOOL OnInitDialog();
    // Base: reads the controls back (UpdateData(TRUE)) and ends with IDOK.
    virtual void OnOK();
    // Base: ends with IDCANCEL.
    virtual void OnCancel();

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    AFX_MODULE_STATE* m_pModuleState;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Unbind();
};

// ---------------------------------------------------------------------------
// Controls: wrappers attached to a dialog's controls, each call one message.
class CStatic : public CWnd {
public:
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, nCheck); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
};

class CEdit : public CWnd {
public:
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
        SendMessage(EM_SETSEL, nStartChar, nEndChar);
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    void ReplaceSel(LPCWSTR lpszNewText, BOOL bCanUndo = FALSE) {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
};
