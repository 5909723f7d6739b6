#include "support/ModulePath.h"

#include <afxwin.h>

CString GetAddinModulePath() {
    CWinApp* pApp = AfxGetApp();
    HINSTANCE hModule = pApp != NULL ? pApp->m_hInstance : AfxGetInstanceHandle();
    // A null handle would name the host's executable, not the add-in.
    if (hModule == NULL) return CString();
    WCHAR szPath[1024];
    DWORD nLength = ::GetModuleFileNameW(hModule, szPath, sizeof(szPath) / sizeof(szPath[0]));
    if (nLength >= sizeof(szPath) / sizeof(szPath[0])) return CString();  // truncated
    return CString(szPath, static_cast<int>(nLength));
}

CString GetDirectoryPart(const CString& strPath) { return strPath.Left(strPath.ReverseFind(L'\\')); }
