// OK: moves the appointment's start from the target city's clock to the source clock
// and keeps the Location note up to date.
#include <aygshell.h>

#include "dialog/DayFractions.h"
#include "zonedata/CityZoneTables.h"
#include "zonedata/DeviceZone.h"
#include "dialog/LocationNote.h"
#include "zonedata/OleDate.h"
#include "entry/PimSession.h"
#include "support/Settings.h"
#include "dialog/TargetCityDlg.h"
#include "zonedata/UtcOffset.h"

namespace {

const WCHAR kNoTargetZone[] = L"No data for time zone of this city";
const WCHAR kNoNotedZone[] = L"No data for current appointment time zone";

bool WriteLocation(IAppointment* pAppointment, const CString& strLocation) {
    BSTR bstrLocation = strLocation.AllocSysString();
    HRESULT hr = pAppointment->put_Location(bstrLocation);
    ::SysFreeString(bstrLocation);
    return SUCCEEDED(hr);
}

// The time text of a start that is not taken over from an earlier note.
CString NoteTimeOf(DATE dtStart) {
    SYSTEMTIME st;
    ZeroMemory(&st, sizeof(st));
    ::VariantTimeToSystemTime(dtStart, &st);
    return FormatNoteTime(st.wHour, st.wMinute);
}

}  // namespace

void CTargetCityDlg::OnOkButton() {
    CCity* pCity = TakeSelectedCity();
    if (pCity == NULL) return;
    int nCityKey = pCity->m_nKey;
    // A zone without a defined offset is as good as none: moving by it means nothing.
    CZone* pTargetZone = NULL;
    if (!g_pSession->m_mapZones.Lookup(pCity->m_nZoneKey, pTargetZone) || pTargetZone->m_pOffset->IsUndefined()) {
        ShowError(kNoTargetZone);
        return;
    }
    SetZoneText(pTargetZone->m_strDescription);
    CUtcOffset target(*pTargetZone->m_pOffset);

    IAppointment* pAppointment = g_pSession->m_pAppointment;
    CString strLocation;
    if (!ReadLocation(strLocation)) {
        ShowError(L"Appointment's Location is not received");
        return;
    }
    CLocationNote note = ReadLocationNote(strLocation);

    CZone* pNotedZone = NULL;
    NotedSource noted = FindNotedSource(note, target, pNotedZone);
    if (noted == NOTED_UNKNOWN) {
        ShowError(kNoNotedZone);
        return;
    }
    CUtcOffset device;
    BOOL bDeviceRead = FALSE;
    if (noted == NOTED_SAME_OFFSET) {
        // The start may still be where the noted correction put it: then this one is made.
        device = GetDeviceZoneOffset();
        bDeviceRead = TRUE;
        DATE dtStart = 0;
        noted = !device.IsUndefined() && pAppointment->get_Start(&dtStart) == S_OK
                    ? SettleSameOffset(note, *pNotedZone, dtStart, device.GetTotalMinutes())
                    : NOTED_NONE;
    }
    BOOL bKeepTime = noted == NOTED_SOURCE;
    CUtcOffset source = bKeepTime ? *pNotedZone->m_pOffset : bDeviceRead ? device : GetDeviceZoneOffset();
    if (source.IsUndefined()) {
        ::SHSipPreference(m_hWnd, SIP_UP);
        m_listCities.SetFocus();
        return;
    }

    int nMinutes = (source - target).GetTotalMinutes();
    int nDstSource = m_btnDstSource.GetCheck() == BST_CHECKED ? 1 : 0;
    int nDstTarget = m_btnDstTarget.GetCheck() == BST_CHECKED ? 1 : 0;

    bool bChanged = false;
    DATE dtOldStart = 0;
    if (pAppointment->get_Start(&dtOldStart) == S_OK) {
        DATE dtNewStart = ShiftDate(dtOldStart, nMinutes * kOneMinute + (nDstSource - nDstTarget) * kOneHour);
        if (SUCCEEDED(pAppointment->put_Start(dtNewStart))) {
            CString strTime = bKeepTime ? note.m_strTime : NoteTimeOf(dtOldStart);
            bChanged = WriteLocation(pAppointment, BuildLocation(note.m_strBase, pCity->m_strName, strTime,
                                                                 pCity->m_nZoneKey, note.m_strRemark)) &&
                       pAppointment->Save() == S_OK;
        }
    }
    if (!bChanged) ShowError(L"Failed to change appointment");

    StoreSetting(SEL_CITY_VALUE, nCityKey);
    StoreSetting(DST_SOURCE_VALUE, nDstSource);
    StoreSetting(DST_TARGET_VALUE, nDstTarget);
    CDialog::OnOK();
}

// The source is the zone of an earlier correction, whose typed-in time is kept; otherwise
// the device's own zone.
CTargetCityDlg::NotedSource CTargetCityDlg::FindNotedSource(const CLocationNote& note, const CUtcOffset& target,
                                                            CZone*& rpNotedZone) {
    rpNotedZone = NULL;
    if (!note.HasZoneKey()) return NOTED_NONE;
    if (!g_pSession->m_mapZones.Lookup(note.GetZoneKey(), rpNotedZone) || rpNotedZone->m_pOffset->IsUndefined()) {
        rpNotedZone = NULL;
        return NOTED_UNKNOWN;
    }
    return *rpNotedZone->m_pOffset == target ? NOTED_SAME_OFFSET : NOTED_SOURCE;
}

// A noted zone with the target's offset: a start retyped in that city's time since is a
// new typed time, on the device's clock; one still where the note put it was corrected
// already, and the noted zone stays the source.
CTargetCityDlg::NotedSource CTargetCityDlg::SettleSameOffset(const CLocationNote& note, const CZone& notedZone,
                                                             DATE dtStart, int nDeviceMinutes) {
    DATE dtTyped = 0;
    int nDaylightHours = 0;
    return FindWhereTheNotePutTheStart(dtStart, note.m_strTime, notedZone.m_pOffset->GetTotalMinutes(), nDeviceMinutes,
                                       dtTyped, nDaylightHours)
               ? NOTED_SOURCE
               : NOTED_NONE;
}

BOOL CTargetCityDlg::ReadLocation(CString& strLocation) {
    BSTR bstrLocation = NULL;
    HRESULT hr = g_pSession->m_pAppointment->get_Location(&bstrLocation);
    if (hr == S_OK && bstrLocation != NULL)
        strLocation = CString(bstrLocation, static_cast<int>(::SysStringLen(bstrLocation)));
    ::SysFreeString(bstrLocation);
    return hr == S_OK;
}
