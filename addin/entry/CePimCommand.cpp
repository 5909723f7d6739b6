// Placeholder until the dialog lands.
#include <afxwin.h>
EXTERN_C void WINAPI CePimCommand(HWND, DWORD, UINT, HANDLE*, void*) { AFX_MANAGE_STATE(AfxGetStaticModuleState()); }
