// The per-command session with Pocket Outlook.
#include "entry/PimSession.h"

CPimSession* g_pSession = NULL;
LONG g_lSelectedOid = 0;

CPimSession::CPimSession(HWND hWnd) : m_pOutlookApp(NULL), m_pAppointment(NULL) {
    IPOutlookApp* pApp = NULL;
    HRESULT hr = ::CoCreateInstance(CLSID_Application, NULL, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                    reinterpret_cast<void**>(&pApp));
    // Any code other than S_OK counts as failure, so a pointer that came with one must still be
    // released.
    if (hr != S_OK || pApp == NULL) {
        if (pApp != NULL) pApp->Release();
        return;
    }
    if (pApp->Logon(hWnd) != S_OK) {
        pApp->Release();
        return;
    }
    // Kept only after a successful Logon, so the destructor's Logoff never runs without one.
    m_pOutlookApp = pApp;
}

CPimSession::~CPimSession() {
    m_mapZones.RemoveAll();
    m_mapCities.RemoveAll();
    // Let go while the application is still logged on.
    if (m_pAppointment != NULL) {
        m_pAppointment->Release();
        m_pAppointment = NULL;
    }
    if (m_pOutlookApp != NULL) {
        m_pOutlookApp->Logoff();
        m_pOutlookApp->Release();
        m_pOutlookApp = NULL;
    }
}
