/*
 * Answers time-zone queries from a map of records that a test fills by hand or copies from the
 * platform's table, and logs the indices asked so that tests can check their order.
 */
#include "FakeZoneApp.h"

#include "win32/TimeZones.h"

void FakeZoneApp::AddZone(int nIndex, const std::wstring& name, LONG lBias, LONG lStandardBias) {
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = lBias;
    tzi.StandardBias = lStandardBias;
    wcsncpy(tzi.StandardName, name.c_str(), 32);
    zones[nIndex] = tzi;
}

void FakeZoneApp::AddRegistryZones() {
    for (int nIndex : win32::TimeZoneIndices()) {
        TIME_ZONE_INFORMATION tzi = {};
        if (win32::ReadTimeZoneByIndex(nIndex, tzi) == S_OK) zones[nIndex] = tzi;
    }
}

HRESULT FakeZoneApp::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPOutlookApp) {
        *ppv = static_cast<IPOutlookApp*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

HRESULT FakeZoneApp::GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) {
    // Logged before the outcome is known, so refused and unknown indices appear too. Both failures
    // leave the caller's record untouched.
    asked.push_back(nIndex);
    if (failing.count(nIndex) != 0) return E_FAIL;
    auto it = zones.find(nIndex);
    if (it == zones.end()) return E_INVALIDARG;
    *pTzi = it->second;
    return S_OK;
}
