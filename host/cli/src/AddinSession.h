// The add-in's command called as Pocket Outlook calls it, on the object model's stand-in
// over one store: set up once, for as many calls as a Calendar window makes.
#pragma once

#include "PimStandin.h"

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
    // version "3.0"), and registers it; false with why it could not.
    bool Start(const std::wstring& storePath, std::string& why);
    bool Started() const { return m_registration != nullptr; }
    PimStandin& Standin() { return m_standin; }
    // Loads the add-in and calls its CePimCommand with the Calendar window and the
    // appointments; false with why when it could not be called. Needs no session of its
    // own: a run that set the stand-in up otherwise calls it too.
    static bool Call(const std::wstring& addinPath, HWND calendar, const std::vector<DWORD>& oids, std::string& why);

private:
    PimStandin m_standin;
    std::unique_ptr<win32::ComScope> m_com;
    std::unique_ptr<ClassObjectRegistration> m_registration;
};

// The selected appointments as the store has them, each once, in the order given.
std::vector<pim::Appointment> SelectedAppointments(const pim::AppointmentStore& store, const std::vector<DWORD>& oids);
