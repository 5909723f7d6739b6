// The object-model stand-in (pimstore.dll) as a run of the add-in uses it: its control
// exports, found at run time, and its class object registered for the run.
#pragma once

#include "win32/Module.h"

#include <windows.h>
#include <objbase.h>

#include <string>

namespace pim {
class AppointmentStore;
}

struct PimStandin {
    win32::Library module;
    HRESULT(WINAPI* SetStore)(LPCWSTR) = nullptr;
    void(WINAPI* ServeStore)(const void*) = nullptr;
    HRESULT(WINAPI* SetFault)(LPCWSTR, HRESULT) = nullptr;
    void(WINAPI* ClearFaults)() = nullptr;
    void(WINAPI* SetVersion)(LPCWSTR) = nullptr;
    void(WINAPI* ResetCounts)() = nullptr;
    HRESULT(WINAPI* RegisterServer)() = nullptr;
    HRESULT(WINAPI* GetClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;

    // Loads pimstore.dll from beside the host; names the first thing missing on failure.
    bool Load(std::string& missing);
    // Why the stand-in last failed by itself (a store it could not read or save), or empty.
    std::wstring LastErrorText() const;

private:
    template <typename F>
    bool Find(const char* name, F& function, std::string& missing);
};

// The host's reading of the store, served to the object model while this lives (declared
// after the store, so that it goes first), so that a run reads the file once.
class ServedStore {
public:
    ServedStore(const PimStandin& standin, const pim::AppointmentStore& store) : m_standin(standin) {
        m_standin.ServeStore(&store);
    }
    ~ServedStore() { m_standin.ServeStore(nullptr); }
    ServedStore(const ServedStore&) = delete;
    ServedStore& operator=(const ServedStore&) = delete;

private:
    const PimStandin& m_standin;
};

// The stand-in's class object registered in this process for the length of the run, so
// that the add-in's CoCreateInstance reaches the very module whose faults were set.
class ClassObjectRegistration {
public:
    explicit ClassObjectRegistration(const PimStandin& standin);
    ~ClassObjectRegistration();
    ClassObjectRegistration(const ClassObjectRegistration&) = delete;
    ClassObjectRegistration& operator=(const ClassObjectRegistration&) = delete;

private:
    IClassFactory* m_factory = nullptr;
    DWORD m_cookie = 0;
};
