// A Pocket Outlook application that knows only time zones: its records by index, the
// indices it refuses, and every index it was asked for.
#pragma once

#include <pimstore.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class FakeZoneApp : public IPOutlookApp {
public:
    FakeZoneApp() {}
    virtual ~FakeZoneApp() {}

    // A record with this standard name and these biases.
    void AddZone(int nIndex, const std::wstring& name, LONG lBias, LONG lStandardBias = 0);
    // Pocket Outlook's zones as the object model's stand-in reads them from the
    // platform's own time-zone table.
    void AddRegistryZones();

    std::map<int, TIME_ZONE_INFORMATION> zones;
    std::set<int> failing;
    std::vector<int> asked;
    int logoffs = 0;
    LONG RefCount() const { return m_nRefs; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_nRefs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Logon(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Logoff() override {
        logoffs++;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* p) override {
        *p = NULL;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetItemFromOid(CEOID, IDispatch** pp) override {
        *pp = NULL;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) override;

private:
    LONG m_nRefs = 1;
};
