// The application object: the session with the appointment store.
#pragma once

#include "DispatchObject.h"

#include "pim/store/AppointmentStore.h"

#include <memory>

class Application : public DispatchObject<IPOutlookApp> {
public:
    HRESULT STDMETHODCALLTYPE Logon(HWND hWnd) override;
    HRESULT STDMETHODCALLTYPE Logoff() override;
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* pVersion) override;
    HRESULT STDMETHODCALLTYPE GetItemFromOid(CEOID oid, IDispatch** ppItem) override;
    HRESULT STDMETHODCALLTYPE GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) override;

private:
    // The store as the host served it or Logon read it, and read again only when the file
    // has changed since: items are snapshots of the file as it is when they are asked for.
    const pim::AppointmentStore* CurrentStore(HRESULT& failure);

    bool m_loggedOn = false;
    std::unique_ptr<pim::AppointmentStore> m_store;
};
