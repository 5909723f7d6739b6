// What every object of the stand-in shares: reference counting that frees the object
// with its last reference, the live-object count, and IDispatch, which is not offered.
#pragma once

#include "Standin.h"

#include <pimstore.h>


template <class Interface>
class DispatchObject : public Interface {
public:
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, __uuidof(Interface))) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // The creator holds the first reference.
    DispatchObject() { standin::ObjectCreated(); }
    virtual ~DispatchObject() { standin::ObjectDestroyed(); }

private:
    LONG m_references = 1;
};

// The boundary of every COM method: nothing thrown reaches the caller. The call fails
// instead, E_OUTOFMEMORY for a lack of memory and E_FAIL with the reason kept for
// PimStandinLastError for anything else.
template <class Body>
HRESULT ComBoundary(Body&& body) noexcept {
    return standin::Boundary(E_FAIL, body, E_OUTOFMEMORY);
}

// A refused call hands out no object or text.
template <class T>
HRESULT HandOutNothing(HRESULT status, T** out) {
    if (out) *out = nullptr;
    return status;
}
