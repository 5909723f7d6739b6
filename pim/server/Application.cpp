#include "Application.h"

#include "AppointmentItem.h"

#include "win32/TimeZones.h"

#include <new>

const pim::AppointmentStore* Application::CurrentStore(HRESULT& failure) {
    const std::wstring path = standin::StorePath();
    if (m_store && m_store->Path() == path && m_store->FileUnchanged()) return m_store.get();
    m_store.reset();
    // What the host of this process has read already serves as long as it is the file's.
    const pim::AppointmentStore* served = standin::ServedStore();
    if (served && served->Path() == path && served->FileUnchanged()) return served;
    auto store = std::make_unique<pim::AppointmentStore>(path);
    pim::StoreError error;
    if (!store->Load(error)) {
        standin::SetLastError(error.message);
        failure = E_FAIL;
        return nullptr;
    }
    m_store = std::move(store);
    return m_store.get();
}

HRESULT Application::Logon(HWND) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"Logon");
        if (FAILED(planned)) return planned;
        // A store that cannot be read would fail every later call; say so now.
        m_store.reset();
        HRESULT failure = S_OK;
        if (!CurrentStore(failure)) return failure;
        m_loggedOn = true;
        return planned;
    });
}

HRESULT Application::Logoff() {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"Logoff");
        if (FAILED(planned)) return planned;
        m_loggedOn = false;
        m_store.reset();
        return planned;
    });
}

HRESULT Application::get_Version(BSTR* pVersion) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_Version");
        if (FAILED(planned)) return HandOutNothing(planned, pVersion);
        if (!pVersion) return E_POINTER;
        std::wstring version;
        if (!standin::Version(version)) {
            *pVersion = NULL;
            return planned;
        }
        *pVersion = SysAllocStringLen(version.data(), static_cast<UINT>(version.size()));
        return *pVersion ? planned : E_OUTOFMEMORY;
    });
}

HRESULT Application::GetItemFromOid(CEOID oid, IDispatch** ppItem) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"GetItemFromOid");
        if (FAILED(planned)) return HandOutNothing(planned, ppItem);
        if (!ppItem) return E_POINTER;
        *ppItem = NULL;
        if (!m_loggedOn) return E_UNEXPECTED;
        // The item is a snapshot of the store as it is now, not as it was at Logon.
        HRESULT failure = S_OK;
        const pim::AppointmentStore* store = CurrentStore(failure);
        if (!store) return failure;
        const pim::Appointment* record = oid <= 0x7FFFFFFF ? store->Find(static_cast<LONG>(oid)) : nullptr;
        // No such item is the caller's to report (the add-in does); the store is sound.
        if (!record) return E_INVALIDARG;
        AppointmentItem* item = new (std::nothrow) AppointmentItem(pim::UnsharedCopy(*record));
        if (!item) return E_OUTOFMEMORY;
        *ppItem = item;  // the creator's reference goes to the caller
        return planned;
    });
}

HRESULT Application::GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"GetTimeZoneInformationFromIndex");
        if (FAILED(planned)) return planned;
        if (!pTzi) return E_POINTER;
        HRESULT hr = win32::ReadTimeZoneByIndex(nIndex, *pTzi);
        // A failed read outranks a planned success such as S_FALSE.
        return FAILED(hr) ? hr : planned;
    });
}
