#define TARVIX_BUILDING_AYGSHELL
#include <aygshell.h>

EXTERN_C BOOL WINAPI SHDoneButton(HWND, DWORD) { return TRUE; }
EXTERN_C BOOL WINAPI SHSipPreference(HWND, SIPSTATE) { return TRUE; }
