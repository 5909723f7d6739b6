// The application object: the session with the appointment store.
#pragma once

#include "DispatchObject.h"

class Application : public DispatchObject<IPOutlookApp> {
public:
    HRESULT STDMETHODCALLTYPE Logon(HWND hWnd) override;
    HRESULT STDMETHODCALLTYPE Logoff() override;
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* pVersion) override;
    HRESULT STDMETHODCALLTYPE GetItemFromOid(CEOID oid, IDispatch** ppItem) override;
    HRESULT STDMETHODCALLTYPE GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) override;

private:
    bool m_loggedOn = false;
};
