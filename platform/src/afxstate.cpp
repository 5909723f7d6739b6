// Module state, the application object and what it offers every window: the wait
// cursor and the report of an action ended by an exception.
#include <afxwin.h>

#include <new>

namespace {
AFX_MODULE_STATE g_moduleState = {NULL, NULL, NULL, NULL};
// NULL means that this thread has chosen no state and falls back to g_moduleState.
thread_local AFX_MODULE_STATE* t_pCurrentState = NULL;
}

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &g_moduleState; }

AFX_MODULE_STATE* AfxGetModuleState() { return t_pCurrentState ? t_pCurrentState : &g_moduleState; }

// Returns the raw previous pointer, which may be NULL; passing it back restores the fallback too.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState) {
    AFX_MODULE_STATE* pPrev = t_pCurrentState;
    t_pCurrentState = pNewState;
    return pPrev;
}

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState)
    : m_pPrevModuleState(AfxSetModuleState(pNewState)) {}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { AfxSetModuleState(m_pPrevModuleState); }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
LPCWSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

// The application object must be constructed before this call to receive the instance handle and a
// name; without one only the module's handles are set.
void AfxWinInitModule(HINSTANCE hInstance) {
    AFX_MODULE_STATE* pState = AfxGetStaticModuleState();
    pState->m_hCurrentInstanceHandle = hInstance;
    pState->m_hCurrentResourceHandle = hInstance;
    CWinApp* pApp = pState->m_pCurrentWinApp;
    if (pApp == NULL) return;
    pApp->m_hInstance = hInstance;
    if (pApp->m_pszAppName == NULL) {
        // The base name of the module file, without directory and extension.
        WCHAR szPath[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(hInstance, szPath, MAX_PATH);
        CString strName(szPath, static_cast<int>(n));
        int nSlash = strName.ReverseFind(L'\\');
        // The later of the two separators wins. For C:\apps\tool.v2.exe nSlash is 7, leaving
        // tool.v2.exe; its last dot is at 7, giving tool.v2. With no separator, -1 + 1 keeps the
        // whole string.
        if (strName.ReverseFind(L'/') > nSlash) nSlash = strName.ReverseFind(L'/');
        strName = strName.Mid(nSlash + 1);
        int nDot = strName.ReverseFind(L'.');
        if (nDot >= 0) strName = strName.Left(nDot);
        pApp->m_strAppName = strName;
        // This points into m_strAppName's own text, so changing that string later would leave this
        // pointer and the module state's copy stale.
        pApp->m_pszAppName = pApp->m_strAppName;
    }
    pState->m_lpszCurrentAppName = pApp->m_pszAppName;
}

CWinApp::CWinApp(LPCWSTR pszAppName)
    : m_pszAppName(NULL), m_hInstance(NULL), m_nWaitCursorCount(0), m_hcurWaitCursorRestore(NULL) {
    if (pszAppName != NULL) {
        m_strAppName = pszAppName;
        m_pszAppName = m_strAppName;
    }
    AFX_MODULE_STATE* pState = AfxGetStaticModuleState();
    pState->m_pCurrentWinApp = this;
    pState->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* pState = AfxGetStaticModuleState();
    // A later CWinApp may have taken the slot; its registration must survive this destructor.
    if (pState->m_pCurrentWinApp == this) {
        pState->m_pCurrentWinApp = NULL;
        pState->m_lpszCurrentAppName = NULL;
    }
}

void CWinApp::BeginWaitCursor() {
    // Calls nest: only the step from 0 to 1 saves the old cursor, since an inner call would save
    // the wait cursor itself.
    if (m_nWaitCursorCount++ == 0)
        m_hcurWaitCursorRestore = ::SetCursor(::LoadCursorW(NULL, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
}

void CWinApp::EndWaitCursor() {
    // An unmatched call is ignored, so the count never goes below zero.
    if (m_nWaitCursorCount == 0) return;
    if (--m_nWaitCursorCount == 0) ::SetCursor(m_hcurWaitCursorRestore);
}

// The application is remembered so that the destructor ends the wait on the same object, even if
// the module state has changed meanwhile.
CWaitCursor::CWaitCursor() : m_pApp(AfxGetApp()) {
    if (m_pApp != NULL) m_pApp->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (m_pApp != NULL) m_pApp->EndWaitCursor();
}

// Call this only from within a catch handler: the bare throw raises the current exception again to
// learn its type, and with none active it would terminate the program.
void AfxReportException(HWND hWndOwner) {
    LPCWSTR pszText = L"An unexpected error ended the action.";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        pszText = L"Out of memory.";
    } catch (...) {
    }
    ::MessageBoxW(hWndOwner, pszText, AfxGetAppName(), MB_ICONERROR | MB_OK);
}
