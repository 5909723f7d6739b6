// Control points of the object-model stand-in (pimstore.dll), for the host and the tests.
// None of these exist on a device; the add-in never calls them.
#pragma once

#include <windows.h>

#ifdef TARVIX_BUILDING_PIMSTORE
#define PIMSTANDINAPI EXTERN_C __declspec(dllexport)
#else
#define PIMSTANDINAPI EXTERN_C __declspec(dllimport)
#endif

// The appointment store file that the server serves. Until set, the host's default.
PIMSTANDINAPI HRESULT WINAPI PimStandinSetStore(LPCWSTR pszStorePath);
// Makes the named operation ("Logon", "GetItemFromOid", "Save", "put_Start",
// "GetTimeZoneInformationFromIndex", ... and "CoCreateInstance" for the class factory)
// return hrStatus from now on, without doing its work when hrStatus is not 0.
PIMSTANDINAPI HRESULT WINAPI PimStandinSetFault(LPCWSTR pszOperation, HRESULT hrStatus);
PIMSTANDINAPI void WINAPI PimStandinClearFaults();
// The text get_Version hands out; NULL makes it hand out no string. Default "3.0".
PIMSTANDINAPI void WINAPI PimStandinSetVersion(LPCWSTR pszVersion);
// COM objects of the server that are alive now (application, appointments, patterns).
PIMSTANDINAPI LONG WINAPI PimStandinLiveObjects();
// How often the named operation has been called since the last reset.
PIMSTANDINAPI LONG WINAPI PimStandinCallCount(LPCWSTR pszOperation);
PIMSTANDINAPI void WINAPI PimStandinResetCounts();
// Registers the server for CLSID_Application under HKCU\Software\Classes (the current
// user's part of HKCR) with this module's own path.
PIMSTANDINAPI HRESULT WINAPI DllRegisterServer();
PIMSTANDINAPI HRESULT WINAPI DllUnregisterServer();
