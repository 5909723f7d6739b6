// The entry points of the in-process server: its class factory and its registration.
#include "Application.h"

#include <pimstandin.h>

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
        HRESULT planned = standin::Enter(L"CoCreateInstance");
        if (FAILED(planned)) return planned;
        if (outer) return CLASS_E_NOAGGREGATION;
        Application* application = new (std::nothrow) Application();
        if (!application) return E_OUTOFMEMORY;
        HRESULT hr = application->QueryInterface(riid, ppv);
        application->Release();  // the caller's reference, if any, keeps it alive
        return FAILED(hr) ? hr : planned;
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

bool ModulePath(std::wstring& path) {
    HMODULE module = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&g_factory), &module))
        return false;
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        path.assign(size, L'\0');
        DWORD length = GetModuleFileNameW(module, &path[0], size);
        if (length == 0) return false;
        if (length < size) {
            path.resize(length);
            return true;
        }
    }
    return false;
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG WriteKey(const std::wstring& subKey, const wchar_t* name, const std::wstring& value,
              const wchar_t* name2 = nullptr, const std::wstring& value2 = std::wstring()) {
    HKEY key;
    LONG status = RegCreateKeyExW(kClassesRoot, subKey.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
    if (status != ERROR_SUCCESS) return status;
    status = SetText(key, name, value);
    if (status == ERROR_SUCCESS && name2) status = SetText(key, name2, value2);
    RegCloseKey(key);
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
    std::wstring path;
    if (!ModulePath(path)) return HRESULT_FROM_WIN32(GetLastError());
    LONG status = WriteKey(kClassKey, NULL, L"Pocket Outlook application (stand-in)");
    if (status == ERROR_SUCCESS)
        status = WriteKey(std::wstring(kClassKey) + L"\\InprocServer32", NULL, path, L"ThreadingModel", L"Apartment");
    return HRESULT_FROM_WIN32(status);
}

PIMSTANDINAPI HRESULT WINAPI PimStandinUnregisterServer() {
    LONG status = RegDeleteTreeW(kClassesRoot, kClassKey);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

PIMSTANDINAPI HRESULT WINAPI DllRegisterServer() { return PimStandinRegisterServer(); }
PIMSTANDINAPI HRESULT WINAPI DllUnregisterServer() { return PimStandinUnregisterServer(); }
