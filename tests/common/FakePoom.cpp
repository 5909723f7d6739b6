/*
 * Stands in for the Pocket Outlook COM server inside the test process. FakePoom registers a class
 * factory, so creating CLSID_Application yields a FakeApp, which hands out a FakeAppointment,
 * which hands out a FakePattern. These objects keep no appointment data themselves: they read and
 * write the public members of their FakePoom, so two items from the same one show the same values.
 * An operation that can be made to fail passes through Fault, which logs its name and may supply
 * the status to return. COM must be initialised before a FakePoom is built, and the FakePoom must
 * outlive the objects, which hold a plain pointer to it.
 */
#include "FakePoom.h"

#include <algorithm>

namespace {

// Spans all FakePoom instances and leaves out the factory, so it returns to its earlier value once
// a test has released every app, item and pattern.
LONG g_nLive = 0;

// Reference counting shared by the fake objects.
template <class Interface>
class Counted : public Interface {
public:
    explicit Counted(FakePoom* pOwner) : m_pOwner(pOwner) { InterlockedIncrement(&g_nLive); }
    virtual ~Counted() { InterlockedDecrement(&g_nLive); }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRefs); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&m_nRefs);
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // Each successful answer adds a reference that the caller must release; a refusal also clears
    // *ppv, as COM requires.
    HRESULT Answer(REFIID riid, REFIID own, void** ppv) {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == own) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    FakePoom* m_pOwner;
    // The creator's reference: GetItemFromOid and GetRecurrencePattern hand the new object
    // straight out, with no AddRef.
    LONG m_nRefs = 1;
};

class FakePattern : public Counted<IRecurrencePattern> {
public:
    using Counted::Counted;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return Answer(riid, IID_IRecurrencePattern, ppv);
    }
    HRESULT STDMETHODCALLTYPE get_StartTime(DATE* p) override {
        // Any status other than 0 ends the call here, even a success code such as S_FALSE, and *p
        // stays unwritten.
        if (HRESULT hr = m_pOwner->Fault("get_StartTime")) return hr;
        *p = m_pOwner->appointment.patternStart;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_StartTime(DATE d) override {
        if (HRESULT hr = m_pOwner->Fault("put_StartTime")) return hr;
        // Takes effect at once; Save only counts, so a test needs saves to tell whether a change
        // was saved.
        m_pOwner->appointment.patternStart = d;
        return S_OK;
    }
};

class FakeAppointment : public Counted<IAppointment> {
public:
    using Counted::Counted;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // Refuses just this one interface. GetItemFromOid still succeeds with an IDispatch, and
        // the failure appears when the caller asks for IID_IAppointment.
        if (m_pOwner->itemIsNotAppointment && riid == IID_IAppointment) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Answer(riid, IID_IAppointment, ppv);
    }
    // A fixed answer that bypasses Fault: it leaves no trace in calls, and no entry in faults can
    // make it fail.
    HRESULT STDMETHODCALLTYPE get_Oid(LONG* p) override { *p = 1; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Subject(BSTR* p) override { *p = SysAllocString(L"Meeting"); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Subject(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Location(BSTR* p) override {
        if (HRESULT hr = m_pOwner->Fault("get_Location")) return hr;
        *p = SysAllocString(m_pOwner->appointment.location.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Location(BSTR b) override {
        if (HRESULT hr = m_pOwner->Fault("put_Location")) return hr;
        // A null BSTR is COM's empty string, and a std::wstring cannot be assigned from a null
        // pointer.
        m_pOwner->appointment.location = b ? b : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Start(DATE* p) override {
        if (HRESULT hr = m_pOwner->Fault("get_Start")) return hr;
        *p = m_pOwner->appointment.start;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Start(DATE d) override {
        if (HRESULT hr = m_pOwner->Fault("put_Start")) return hr;
        m_pOwner->appointment.start = d;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_End(DATE* p) override { *p = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_End(DATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_AllDayEvent(VARIANT_BOOL* p) override {
        if (HRESULT hr = m_pOwner->Fault("get_AllDayEvent")) return hr;
        *p = m_pOwner->appointment.allDay;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllDayEvent(VARIANT_BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsRecurring(VARIANT_BOOL* p) override {
        if (HRESULT hr = m_pOwner->Fault("get_IsRecurring")) return hr;
        *p = m_pOwner->appointment.recurring;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecurrencePattern(IRecurrencePattern** pp) override {
        *pp = nullptr;
        // *pp is already null, so a failure leaves the caller nothing to release. The recurring
        // flag plays no part.
        if (HRESULT hr = m_pOwner->Fault("GetRecurrencePattern")) return hr;
        *pp = new FakePattern(m_pOwner);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save() override {
        if (HRESULT hr = m_pOwner->Fault("Save")) return hr;
        m_pOwner->appointment.saves++;
        return S_OK;
    }
};

class FakeApp : public Counted<IPOutlookApp> {
public:
    using Counted::Counted;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return Answer(riid, IID_IPOutlookApp, ppv);
    }
    HRESULT STDMETHODCALLTYPE Logon(HWND hWnd) override {
        // Stored before Fault, so a test can check the window even for a logon made to fail.
        m_pOwner->logonWindow = hWnd;
        return m_pOwner->Fault("Logon");
    }
    HRESULT STDMETHODCALLTYPE Logoff() override { return m_pOwner->Fault("Logoff"); }
    HRESULT STDMETHODCALLTYPE get_Version(BSTR* p) override {
        *p = nullptr;
        if (HRESULT hr = m_pOwner->Fault("get_Version")) return hr;
        if (!m_pOwner->versionIsNull) *p = SysAllocString(m_pOwner->version.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItemFromOid(CEOID oid, IDispatch** pp) override {
        *pp = nullptr;
        m_pOwner->requestedOid = oid;
        if (HRESULT hr = m_pOwner->Fault("GetItemFromOid")) return hr;
        *pp = new FakeAppointment(m_pOwner);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* p) override {
        if (HRESULT hr = m_pOwner->Fault("GetTimeZoneInformationFromIndex")) return hr;
        auto it = m_pOwner->zones.find(nIndex);
        if (it == m_pOwner->zones.end()) return E_FAIL;
        *p = it->second;
        return S_OK;
    }
};

// Has its own reference count because Counted implements IDispatch methods, which IClassFactory
// lacks, and would add the factory to the live count.
class FakeFactory : public IClassFactory {
public:
    explicit FakeFactory(FakePoom* pOwner) : m_pOwner(pOwner) {}
    virtual ~FakeFactory() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRefs); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&m_nRefs);
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
        if (HRESULT hr = m_pOwner->Fault("CoCreateInstance")) return hr;
        FakeApp* pApp = new FakeApp(m_pOwner);
        HRESULT hr = pApp->QueryInterface(riid, ppv);
        // Drops the creator's reference: after a good QueryInterface the count has gone 1, 2, 1
        // and the caller holds the object; after a refusal it goes to 0 and the object is deleted.
        pApp->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    FakePoom* m_pOwner;
    LONG m_nRefs = 1;
};

}  // namespace

FakePoom::FakePoom() {
    m_pFactory = new FakeFactory(this);
    ::CoRegisterClassObject(CLSID_Application, m_pFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_dwCookie);
}

FakePoom::~FakePoom() {
    ::CoRevokeClassObject(m_dwCookie);
    m_pFactory->Release();
}

LONG FakePoom::LiveObjects() { return g_nLive; }

int FakePoom::CountOf(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

HRESULT FakePoom::Fault(const char* op) {
    // Logged before the lookup, so a failed call counts too. With faults["Save"] = E_FAIL, two
    // Save calls both fail, CountOf("Save") is 2 and saves stays 0.
    calls.push_back(op);
    auto it = faults.find(op);
    return it == faults.end() ? S_OK : it->second;
}
