// The Pocket PC shell stand-in: remembers what it was asked, so that tests and the host
// can see the input panel's state and which windows hid their title-bar OK button.
#include <aygshell.h>

#include <set>

namespace {

// One user-interface thread calls the shell: plain globals do.
SIPSTATE g_sipState = SIP_DOWN;
std::set<HWND> g_doneButtonHidden;
LONG g_nDoneButtonCalls = 0;
LONG g_nSipPreferenceCalls = 0;

}  // namespace

EXTERN_C BOOL WINAPI SHDoneButton(HWND hwndRequester, DWORD dwState) {
    g_nDoneButtonCalls++;
    if (hwndRequester == NULL) return FALSE;
    // The set may fail to grow; nothing thrown leaves a shell call.
    try {
        switch (dwState) {
        case SHDB_HIDE: g_doneButtonHidden.insert(hwndRequester); return TRUE;
        case SHDB_SHOW: g_doneButtonHidden.erase(hwndRequester); return TRUE;
        default: return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

EXTERN_C BOOL WINAPI SHSipPreference(HWND, SIPSTATE st) {
    g_nSipPreferenceCalls++;
    switch (st) {
    case SIP_UP: g_sipState = SIP_UP; return TRUE;
    case SIP_DOWN:
    case SIP_FORCEDOWN: g_sipState = SIP_DOWN; return TRUE;
    case SIP_UNCHANGED:
    case SIP_INPUTDIALOG: return TRUE;  // no change of the panel itself
    default: return FALSE;
    }
}

EXTERN_C SIPSTATE WINAPI SHStandinGetSipState() { return g_sipState; }

EXTERN_C BOOL WINAPI SHStandinIsDoneButtonHidden(HWND hwnd) { return g_doneButtonHidden.count(hwnd) != 0; }

EXTERN_C LONG WINAPI SHStandinCallCount(LPCWSTR pszCall) {
    if (pszCall == NULL) return 0;
    if (lstrcmpW(pszCall, L"SHDoneButton") == 0) return g_nDoneButtonCalls;
    if (lstrcmpW(pszCall, L"SHSipPreference") == 0) return g_nSipPreferenceCalls;
    return 0;
}

EXTERN_C void WINAPI SHStandinReset() {
    g_sipState = SIP_DOWN;
    g_doneButtonHidden.clear();
    g_nDoneButtonCalls = 0;
    g_nSipPreferenceCalls = 0;
}
