#include "PimStandin.h"

#include "win32/Module.h"
#include "win32/Utf8.h"

#include <pimstore.h>

bool PimStandin::Load(std::string& missing) {
    std::wstring path = win32::ModuleFolder() + L"\\pimstore.dll";
    if (!module.Load(path)) {
        missing = win32::ToUtf8(path);
        return false;
    }
    return Find("PimStandinSetStore", SetStore, missing) && Find("PimStandinServeStore", ServeStore, missing) &&
           Find("PimStandinSetFault", SetFault, missing) &&
           Find("PimStandinClearFaults", ClearFaults, missing) && Find("PimStandinSetVersion", SetVersion, missing) &&
           Find("PimStandinResetCounts", ResetCounts, missing) &&
           (Find("PimStandinRegisterServer", RegisterServer, missing) ||
            Find("DllRegisterServer", RegisterServer, missing)) &&
           Find("DllGetClassObject", GetClassObject, missing);
}

std::wstring PimStandin::LastErrorText() const {
    auto lastError = module.Find<UINT(WINAPI*)(LPWSTR, UINT)>("PimStandinLastError");
    if (lastError == nullptr) return std::wstring();
    UINT length = lastError(NULL, 0);
    std::wstring text(length + 1, L'\0');
    lastError(&text[0], length + 1);
    text.resize(length);
    return text;
}

template <typename F>
bool PimStandin::Find(const char* name, F& function, std::string& missing) {
    function = module.Find<F>(name);
    if (function == nullptr) missing = std::string("pimstore.dll export ") + name;
    return function != nullptr;
}

ClassObjectRegistration::ClassObjectRegistration(const PimStandin& standin) {
    if (FAILED(standin.GetClassObject(CLSID_Application, IID_IClassFactory, reinterpret_cast<void**>(&m_factory))))
        m_factory = nullptr;
    if (m_factory != nullptr &&
        FAILED(::CoRegisterClassObject(CLSID_Application, m_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                       &m_cookie)))
        m_cookie = 0;
}

ClassObjectRegistration::~ClassObjectRegistration() {
    if (m_cookie != 0) ::CoRevokeClassObject(m_cookie);
    if (m_factory != nullptr) m_factory->Release();
}
