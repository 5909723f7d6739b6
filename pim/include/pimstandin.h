// Control points of the object-model stand-in (pimstore.dll), for the host and the tests.
// None of these exist on a device; the add-in never calls them.
#pragma once

#include <windows.h>

// pimstore.def names the exports, undecorated on i686 too (no PimStandinSetStore@4).
#define PIMSTANDINAPI EXTERN_C

// The appointment store file that the server serves. Until set, or when set to NULL or
// an empty text, the host's default (pim::DefaultStorePath).
PIMSTANDINAPI HRESULT WINAPI PimStandinSetStore(LPCWSTR pszStorePath);
// The store that the host has read from the file it set (PimStandinSetStore), a
// pim::AppointmentStore of the same build: the server serves it instead of reading the
// file again, for as long as the file is still the one it was read from. The caller keeps
// it alive and unchanged until it serves NULL; the server only reads it and copies what it
// keeps, so that no memory passes from one module to the other.
PIMSTANDINAPI void WINAPI PimStandinServeStore(const void* pStore);
// Makes the named operation ("Logon", "GetItemFromOid", "Save", "put_Start",
// "GetTimeZoneInformationFromIndex", ... and "CoCreateInstance" for the class factory)
// return hrStatus from now on; S_OK removes the fault. A failure status: the operation
// does no work and hands out nothing (out pointers are set to NULL, other out values are
// left as they were). A success status other than S_OK: the operation works as usual
// and returns that status, except Save, which then stores nothing (the add-in takes any
// status but 0 from Save as failure, and rightly so). E_INVALIDARG for an unknown name.
// The names are the method names of IPOutlookApp, IAppointment and IRecurrencePattern
// (get_Oid, get_Subject, put_Subject, get_Location, put_Location, get_Start, put_Start,
// get_End, put_End, get_AllDayEvent, put_AllDayEvent, get_IsRecurring,
// GetRecurrencePattern, Save, get_StartTime, put_StartTime, Logon, Logoff, get_Version,
// GetItemFromOid, GetTimeZoneInformationFromIndex).
PIMSTANDINAPI HRESULT WINAPI PimStandinSetFault(LPCWSTR pszOperation, HRESULT hrStatus);
// Forgets the fault plan and the last failure (PimStandinLastError), as a new run needs.
PIMSTANDINAPI void WINAPI PimStandinClearFaults();
// The text get_Version hands out; NULL makes it hand out no string. Default "3.0".
PIMSTANDINAPI void WINAPI PimStandinSetVersion(LPCWSTR pszVersion);
// COM objects of the server that are alive now (application, appointments, patterns).
PIMSTANDINAPI LONG WINAPI PimStandinLiveObjects();
// How often the named operation has been called since the last reset.
PIMSTANDINAPI LONG WINAPI PimStandinCallCount(LPCWSTR pszOperation);
PIMSTANDINAPI void WINAPI PimStandinResetCounts();
// Why the last operation that failed by itself (not by a planned fault) failed: e.g. the
// store's message naming the file and the line, or the read-only store. Copies at most
// cchBuffer - 1 characters and a terminating zero; returns the full length.
PIMSTANDINAPI UINT WINAPI PimStandinLastError(LPWSTR pszBuffer, UINT cchBuffer);
// Registers the server for CLSID_Application with this module's own full path,
// ThreadingModel Apartment, under HKLM\Software\Classes: Wine's COM finds in-process
// servers there and does not look at HKCU\Software\Classes.
// Call these through the import library: oleaut32's import library also defines
// DllRegisterServer, and a program linked against both may reach the wrong one.
PIMSTANDINAPI HRESULT WINAPI PimStandinRegisterServer();
PIMSTANDINAPI HRESULT WINAPI PimStandinUnregisterServer();
// The same, under the names that regsvr32 and GetProcAddress use.
PIMSTANDINAPI HRESULT WINAPI DllRegisterServer();
PIMSTANDINAPI HRESULT WINAPI DllUnregisterServer();
