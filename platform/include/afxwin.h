// The windowing part of the class library: module state, the application object and,
// below them, windows, dialogs, controls and GDI objects.
#pragma once

#include <afx.h>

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
    int GetWaitCursorCount() const { return m_nWaitCursorCount; }

    LPCWSTR m_pszAppName;
    HINSTANCE m_hInstance;

private:
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;
    CString m_strAppName;
    friend void AfxWinInitModule(HINSTANCE);
};
