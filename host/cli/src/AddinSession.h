// The add-in's command called as Pocket Outlook calls it, on the object model's stand-in
// over one store: the one way the host sets the stand-in up and calls the add-in, once for
// a run and for as many calls as a Calendar window makes.
#pragma once

#include "PimStandin.h"

#include "host/cli/AddinModule.h"

#include "pim/store/AppointmentStore.h"
#include "win32/ComScope.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class AddinSession {
public:
    AddinSession() = default;
    AddinSession(const AddinSession&) = delete;
    AddinSession& operator=(const AddinSession&) = delete;

    // Loads the stand-in over the store, as a fresh device has it (the input panel down,
    // version "3.0", no faults, no calls counted), registers it in the registry and its
    // class object in this process; false with why it could not.
    bool Start(const std::wstring& storePath, std::string& why);
    bool Started() const { return m_registration != nullptr; }
    // Whether Start could register the stand-in in the registry (the run needs it only for
    // a prefix that other programs use).
    bool Registered() const { return m_registered; }

    // What a run asks for beyond a fresh device, between Start and Call: the version
    // get_Version hands out; a planned status for an operation (false when the object model
    // has no such operation); and the host's reading of the store, which the object model
    // serves while the file is still the one read (the store outlives the session).
    void SetVersion(const std::wstring& version) { m_standin.SetVersion(version.c_str()); }
    bool SetFault(const std::wstring& operation, HRESULT status);
    void Serve(const pim::AppointmentStore& store);

    // Calls the add-in's CePimCommand with the Calendar window and the appointments, as
    // Pocket Outlook does: loaded at the first call and kept for the next ones on the same
    // path; false with why when it could not be called.
    bool Call(const std::wstring& addinPath, HWND calendar, const std::vector<DWORD>& oids, std::string& why);
    // Why the object model last failed by itself (a store it could not read or save), or empty.
    std::wstring LastErrorText() const { return m_standin.LastErrorText(); }

private:
    // Declared in the order they are made, so that they go in the reverse one.
    PimStandin m_standin;
    std::unique_ptr<ServedStore> m_served;
    std::unique_ptr<win32::ComScope> m_com;
    std::unique_ptr<ClassObjectRegistration> m_registration;
    bool m_registered = false;
    // Freed before the class object, COM and the stand-in go, as the device unloads an
    // add-in before the object model.
    AddinModule m_addin;
};

// The selected appointments as the store has them, each once, in the order given.
std::vector<pim::Appointment> SelectedAppointments(const pim::AppointmentStore& store, const std::vector<DWORD>& oids);
