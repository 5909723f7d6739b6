// Pocket Outlook Object Model: the part of its interfaces that the Calendar add-ins use.
// Shared by the add-in (client) and the object-model stand-in (server).
#pragma once

#include <windows.h>
#include <oleauto.h>

typedef DWORD CEOID;

// {05058F23-20BE-11D2-8F18-0000F87A4335}
EXTERN_C const CLSID DECLSPEC_SELECTANY CLSID_Application =
    {0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {05058F22-20BE-11D2-8F18-0000F87A4335}
EXTERN_C const IID DECLSPEC_SELECTANY IID_IPOutlookApp =
    {0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {A992AAFD-09C3-4606-859A-5241F39DE6B5}
EXTERN_C const IID DECLSPEC_SELECTANY IID_IAppointment =
    {0xA992AAFD, 0x09C3, 0x4606, {0x85, 0x9A, 0x52, 0x41, 0xF3, 0x9D, 0xE6, 0xB5}};
// {B0333CD3-5BC1-4792-A60C-2191108A98D1}
EXTERN_C const IID DECLSPEC_SELECTANY IID_IRecurrencePattern =
    {0xB0333CD3, 0x5BC1, 0x4792, {0xA6, 0x0C, 0x21, 0x91, 0x10, 0x8A, 0x98, 0xD1}};

struct IRecurrencePattern;

// The one export of a Calendar add-in, as Pocket Outlook calls it: the Calendar's window,
// the kind of the selected items, their number, their object identifiers and a reserved
// pointer.
typedef void(WINAPI* PFN_CePimCommand)(HWND hwndCalendar, DWORD itemKind, UINT count, HANDLE* itemOids,
                                       void* reserved);

// The application: the session with the calendar database.
struct IPOutlookApp : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Logon(HWND hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE Logoff() = 0;
    // A new string, freed by the caller with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR* pVersion) = 0;
    // The item as IDispatch; ask it for IAppointment.
    virtual HRESULT STDMETHODCALLTYPE GetItemFromOid(CEOID oid, IDispatch** ppItem) = 0;
    // Pocket Outlook's own record of the zone with this index.
    virtual HRESULT STDMETHODCALLTYPE GetTimeZoneInformationFromIndex(int nIndex,
                                                                      TIME_ZONE_INFORMATION* pTzi) = 0;
};

// One calendar item. Times are DATE values in the device's local time.
struct IAppointment : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Oid(LONG* pOid) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subject(BSTR* pSubject) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Subject(BSTR subject) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Location(BSTR* pLocation) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Location(BSTR location) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Start(DATE* pStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Start(DATE start) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_End(DATE* pEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_End(DATE end) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllDayEvent(VARIANT_BOOL* pAllDay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllDayEvent(VARIANT_BOOL allDay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRecurring(VARIANT_BOOL* pRecurring) = 0;
    // A pattern is handed out for every appointment, recurring or not.
    virtual HRESULT STDMETHODCALLTYPE GetRecurrencePattern(IRecurrencePattern** ppPattern) = 0;
    // Stores the changes made through the put_ methods.
    virtual HRESULT STDMETHODCALLTYPE Save() = 0;
};

// How an appointment recurs; its start time is the time of day of every instance.
struct IRecurrencePattern : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(DATE* pStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StartTime(DATE start) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IPOutlookApp, 0x05058F22, 0x20BE, 0x11D2, 0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35)
__CRT_UUID_DECL(IAppointment, 0xA992AAFD, 0x09C3, 0x4606, 0x85, 0x9A, 0x52, 0x41, 0xF3, 0x9D, 0xE6, 0xB5)
__CRT_UUID_DECL(IRecurrencePattern, 0xB0333CD3, 0x5BC1, 0x4792, 0xA6, 0x0C, 0x21, 0x91, 0x10, 0x8A, 0x98, 0xD1)
#endif
