// The module's single application object and its entry point.
#include "entry/AddinApp.h"

CAddinApp theApp;

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(hInstance);
        AfxWinInitModule(hInstance);
    }
    return TRUE;
}
