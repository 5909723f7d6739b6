// The object-model stand-in (pimstore.dll) as a run of the add-in uses it: its control
// exports, found at run time, and its class object registered for the run.
#pragma once

#include "win32/Module.h"

#include <windows.h>
#include <objbase.h>

#include <string>

struct PimStandin {
    win32::Library module;
    HRESULT(WINAPI* SetStore)(LPCWSTR) = nullptr;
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
