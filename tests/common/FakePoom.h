// An in-process fake of the Pocket Outlook object model, registered with
// CoRegisterClassObject, that records every call and counts its live objects.
#pragma once

#include "win32/ComScope.h"

#include <pimstore.h>

#include <map>
#include <string>
#include <vector>

struct FakeAppointmentData {
    std::wstring location;
    DATE start = 0;
    DATE patternStart = 0;
    VARIANT_BOOL allDay = VARIANT_FALSE;
    VARIANT_BOOL recurring = VARIANT_FALSE;
    int saves = 0;
};

// COM for the length of a scope, on this thread.
using ComScope = win32::ComScope;

class FakePoom {
public:
    FakePoom();   // registers the class factory
    ~FakePoom();  // revokes it

    // Status by operation name ("CoCreateInstance", "Logon", "get_Version", ...); the
    // operation does nothing else when its status is not 0.
    std::map<std::string, HRESULT> faults;
    // Text get_Version gives; versionIsNull: no text at all.
    std::wstring version = L"3.0";
    bool versionIsNull = false;
    // GetItemFromOid hands out an item that is no appointment.
    bool itemIsNotAppointment = false;
    // Pocket Outlook's zone records by index.
    std::map<int, TIME_ZONE_INFORMATION> zones;

    FakeAppointmentData appointment;
    CEOID requestedOid = 0;     // what GetItemFromOid was asked for
    HWND logonWindow = NULL;    // what Logon was given
    std::vector<std::string> calls;  // every operation, in order

    static LONG LiveObjects();
    int CountOf(const std::string& call) const;

    HRESULT Fault(const char* op);

private:
    DWORD m_dwCookie = 0;
    IClassFactory* m_pFactory = nullptr;
};
