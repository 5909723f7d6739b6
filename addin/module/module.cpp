/*
 * Holds the DLL's MFC application object and a command that only shows a message box.
 */
#include <afxwin.h>
#include <pimstore.h>
class CAddinApp : public CWinApp {};
CAddinApp theApp;
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) AfxWinInitModule(hInstance);
    return TRUE;
}
EXTERN_C void WINAPI CePimCommand(HWND hWnd, DWORD, UINT, HANDLE*, void*) {
    // Comes first because AfxGetAppName answers from the current module state.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    MessageBoxW(hWnd, L"stub", AfxGetAppName(), MB_OK);
}
