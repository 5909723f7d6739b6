// The entry points of the in-process server: its class factory and its registration.
#include "Application.h"

#include <pimstandin.h>

#include "win32/Module.h"
#include "win32/RegistryKey.h"

#include <new>
#include <string>

namespace {

// One factory for the life of the module; its references only keep the module loaded.
class ApplicationFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        standin::AddModuleReference();
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        standin::ReleaseModuleReference();
        return 1;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        return ComBoundary([&]() -> HRESULT {
            HRESULT planned = standin::Enter(L"CoCreateInstance");
            if (FAILED(planned)) return planned;
            if (outer) return CLASS_E_NOAGGREGATION;
            Application* application = new (std::nothrow) Application();
            if (!application) return E_OUTOFMEMORY;
            HRESULT hr = application->QueryInterface(riid, ppv);
            application->Release();  // the caller's reference, if any, keeps it alive
            return FAILED(hr) ? hr : planned;
        });
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            standin::AddModuleReference();
        else
            standin::ReleaseModuleReference();
        return S_OK;
    }
};

ApplicationFactory g_factory;

// Wine's COM looks classes up in HKLM\Software\Classes only (it does not merge the
// current user's classes into HKCR), so the server registers itself there.
const HKEY kClassesRoot = HKEY_LOCAL_MACHINE;
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}";

bool KeyHolds(const win32::RegistryKey& key, const wchar_t* name, const std::wstring& value) {
    std::wstring held;
    return key.ReadText(name, held) == ERROR_SUCCESS && held == value;
}

// Writes the values unless the key holds them already: every run registers the server,
// and reading back costs the registry a fraction of creating and writing.
LONG WriteKey(const std::wstring& subKey, const wchar_t* name, const std::wstring& value,
              const wchar_t* name2 = nullptr, const std::wstring& value2 = std::wstring()) {
    win32::RegistryKey key;
    if (key.Open(kClassesRoot, subKey, KEY_QUERY_VALUE) == ERROR_SUCCESS && KeyHolds(key, name, value) &&
        (name2 == nullptr || KeyHolds(key, name2, value2)))
        return ERROR_SUCCESS;
    LONG status = key.Create(kClassesRoot, subKey, KEY_SET_VALUE);
    if (status != ERROR_SUCCESS) return status;
    status = key.SetText(name, value);
    if (status == ERROR_SUCCESS && name2) status = key.SetText(name2, value2);
    return status;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (!IsEqualCLSID(rclsid, CLSID_Application)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return standin::LiveObjects() == 0 && standin::ModuleReferences() == 0 ? S_OK : S_FALSE;
}

PIMSTANDINAPI HRESULT WINAPI PimStandinRegisterServer() {
    return ComBoundary([]() -> HRESULT {
        HMODULE module = win32::ModuleAt(&g_factory);
        std::wstring path = module != NULL ? win32::ModulePath(module) : std::wstring();
        if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
        LONG status = WriteKey(kClassKey, NULL, L"Pocket Outlook application (stand-in)");
        if (status == ERROR_SUCCESS)
            status =
                WriteKey(std::wstring(kClassKey) + L"\\InprocServer32", NULL, path, L"ThreadingModel", L"Apartment");
        return HRESULT_FROM_WIN32(status);
    });
}

PIMSTANDINAPI HRESULT WINAPI PimStandinUnregisterServer() {
    LONG status = RegDeleteTreeW(kClassesRoot, kClassKey);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

PIMSTANDINAPI HRESULT WINAPI DllRegisterServer() { return PimStandinRegisterServer(); }
PIMSTANDINAPI HRESULT WINAPI DllUnregisterServer() { return PimStandinUnregisterServer(); }
