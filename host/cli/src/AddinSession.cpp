#include "AddinSession.h"

#include "host/ui/CommonControls.h"

#include <pimstore.h>

#include <aygshell.h>
#include <commctrl.h>

namespace {

const DWORD kAppointmentItemKind = 1;

}  // namespace

bool AddinSession::Start(const std::wstring& storePath, std::string& why) {
    std::string missing;
    if (!m_standin.Load(missing)) {
        why = "cannot load the object-model stand-in: " + missing + " is missing";
        return false;
    }
    SHStandinReset();
    m_standin.ClearFaults();
    m_standin.ResetCounts();
    m_standin.SetStore(storePath.c_str());
    m_standin.SetVersion(L"3.0");
    m_registered = SUCCEEDED(m_standin.RegisterServer());
    m_com = std::make_unique<win32::ComScope>();
    m_registration = std::make_unique<ClassObjectRegistration>(m_standin);
    InitCommonControlClasses(ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES);
    return true;
}

bool AddinSession::SetFault(const std::wstring& operation, HRESULT status) {
    return SUCCEEDED(m_standin.SetFault(operation.c_str(), status));
}

void AddinSession::Serve(const pim::AppointmentStore& store) {
    m_served.reset();
    m_served = std::make_unique<ServedStore>(m_standin, store);
}

bool AddinSession::Call(const std::wstring& addinPath, HWND calendar, const std::vector<DWORD>& oids,
                        std::string& why) {
    PFN_CePimCommand command = m_addin.Command(addinPath, why);
    if (command == nullptr) return false;
    std::vector<HANDLE> items;
    for (DWORD oid : oids) items.push_back(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(oid)));
    command(calendar, kAppointmentItemKind, static_cast<UINT>(items.size()), items.empty() ? NULL : items.data(), NULL);
    return true;
}

std::vector<pim::Appointment> SelectedAppointments(const pim::AppointmentStore& store,
                                                   const std::vector<DWORD>& oids) {
    std::vector<pim::Appointment> selected;
    for (DWORD oid : oids) {
        const pim::Appointment* a = store.Find(static_cast<LONG>(oid));
        bool seen = false;
        for (const pim::Appointment& s : selected) seen = seen || s.oid == static_cast<LONG>(oid);
        if (a != nullptr && !seen) selected.push_back(*a);
    }
    return selected;
}
