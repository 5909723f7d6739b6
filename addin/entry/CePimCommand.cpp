// The Calendar command: checks the selection, opens the session, asks the questions the
// move needs answered, and runs the target-city dialog.
#include <afxwin.h>

#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"
#include "resources/resource.h"

namespace {

const WCHAR kUnsupportedVersion[] = L"05.";
const WCHAR kNoAppointment[] = L"Unable to access appointment";

// True when the version text begins with "05." (a shorter text is compared whole).
// A text that could not be read is never the unsupported version.
bool IsUnsupportedVersion(BSTR bstrVersion) {
    if (bstrVersion == NULL) return false;
    CString strVersion(bstrVersion, static_cast<int>(::SysStringLen(bstrVersion)));
    return strVersion.Left(3) == kUnsupportedVersion;
}

// Asks the session's application for the appointment with the selected identifier.
// The item comes as IDispatch and must be an appointment.
bool FetchAppointment(CPimSession& session) {
    IDispatch* pItem = NULL;
    HRESULT hr = session.m_pOutlookApp->GetItemFromOid(static_cast<CEOID>(g_lSelectedOid), &pItem);
    if (hr != S_OK || pItem == NULL) {
        if (pItem != NULL) pItem->Release();
        return false;
    }
    IAppointment* pAppointment = NULL;
    hr = pItem->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&pAppointment));
    pItem->Release();
    if (hr != S_OK || pAppointment == NULL) return false;
    session.m_pAppointment = pAppointment;
    return true;
}

// Runs the steps between building the session and the dialog; false ends the command.
bool PrepareMove(HWND hWnd, LPCWSTR pszTitle, CPimSession& session, HANDLE* phItems) {
    if (session.m_pOutlookApp == NULL) {
        ::MessageBoxW(hWnd, L"Unable to access Pocket Outlook", pszTitle, MB_ICONERROR);
        return false;
    }
    g_lSelectedOid = static_cast<LONG>(reinterpret_cast<INT_PTR>(phItems[0]));

    BSTR bstrVersion = NULL;
    session.m_pOutlookApp->get_Version(&bstrVersion);
    bool bUnsupported = IsUnsupportedVersion(bstrVersion);
    ::SysFreeString(bstrVersion);
    if (bUnsupported) {
        ::MessageBoxW(hWnd, L"Doesn't work for Windows Mobile 2005", pszTitle, MB_OK);
        return false;
    }

    if (!FetchAppointment(session)) {
        ::MessageBoxW(hWnd, kNoAppointment, pszTitle, MB_ICONERROR);
        return false;
    }

    // An all-day event taken for a timed one would be moved off its day.
    VARIANT_BOOL bAllDay = VARIANT_FALSE;
    if (session.m_pAppointment->get_AllDayEvent(&bAllDay) != S_OK) {
        ::MessageBoxW(hWnd, kNoAppointment, pszTitle, MB_ICONERROR);
        return false;
    }
    if (bAllDay != VARIANT_FALSE &&
        ::MessageBoxW(hWnd,
                      L"The hidden start time for the period of this all-day event will be moved so "
                      L"that in GMT-10 time zone (\"Hawaii\") it will be 00.00-00.01 a.m. of the same "
                      L"date. Is it OK?",
                      pszTitle, MB_ICONQUESTION | MB_YESNO) == IDNO)
        return false;

    VARIANT_BOOL bRecurring = VARIANT_FALSE;
    if (session.m_pAppointment->get_IsRecurring(&bRecurring) != S_OK) {
        ::MessageBoxW(hWnd, L"Unable to get recurrence", pszTitle, MB_ICONERROR);
        return false;
    }
    if (bRecurring != VARIANT_FALSE &&
        ::MessageBoxW(hWnd, L"Program can move only all the instances of selected recurring appointment. Is it OK?",
                      pszTitle, MB_ICONQUESTION | MB_YESNO) == IDNO)
        return false;
    return true;
}

// The command from the selection check to the teardown of the session.
void RunCommand(HWND hWnd, UINT cItems, HANDLE* phItems) {
    CString strTitle(AfxGetAppName());

    if (cItems != 1 || phItems == NULL) {
        ::MessageBoxW(hWnd, L"Please select a single appointment", strTitle, MB_ICONWARNING);
        return;
    }

    CPimSession session(hWnd);
    g_pSession = &session;
    if (PrepareMove(hWnd, strTitle, session, phItems)) {
        CTargetCityDlg dlg(NULL);
        dlg.DoModal();
    }
    g_pSession = NULL;
}

}  // namespace

EXTERN_C void WINAPI CePimCommand(HWND hWnd, DWORD /*dwItemKind*/, UINT cItems, HANDLE* phItems,
                                  void* /*pReserved*/) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Nothing thrown may reach Pocket Outlook: the session has been torn down on the way
    // out, and the user is told that the command stopped.
    try {
        RunCommand(hWnd, cItems, phItems);
    } catch (...) {
        g_pSession = NULL;
        AfxReportException(hWnd);
    }
}
