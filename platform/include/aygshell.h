// The Pocket PC shell calls the add-in uses, and the stand-in's observation points.
#pragma once

#include <windows.h>

#define SHDB_SHOW 0x0001
#define SHDB_HIDE 0x0002

typedef enum tagSIPSTATE {
    SIP_UP = 0,
    SIP_DOWN,
    SIP_FORCEDOWN,
    SIP_UNCHANGED,
    SIP_INPUTDIALOG,
} SIPSTATE;

// aygshell.def names the exports. A dllexport here would add, on i686, each name a second
// time with its decoration (SHDoneButton@8), and callers would import that one, which
// the device's aygshell.dll does not have.
#define AYGSHELLAPI EXTERN_C

// Shows or hides the OK button in a window's title bar.
AYGSHELLAPI BOOL WINAPI SHDoneButton(HWND hwndRequester, DWORD dwState);
// Asks for the input panel to be raised or lowered.
AYGSHELLAPI BOOL WINAPI SHSipPreference(HWND hwnd, SIPSTATE st);

// Observation points of the desktop stand-in (no device has them): what the shell was last
// asked. The input panel reads SIP_DOWN until raised; SIP_FORCEDOWN lowers it.
AYGSHELLAPI SIPSTATE WINAPI SHStandinGetSipState();
// Whether SHDoneButton last hid the title-bar OK button of this window.
AYGSHELLAPI BOOL WINAPI SHStandinIsDoneButtonHidden(HWND hwnd);
// How often each call was made since the last reset ("SHDoneButton", "SHSipPreference").
AYGSHELLAPI LONG WINAPI SHStandinCallCount(LPCWSTR pszCall);
AYGSHELLAPI void WINAPI SHStandinReset();
