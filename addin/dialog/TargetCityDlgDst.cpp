// AutoDST: the two daylight-saving boxes set from the zones' own rules, for the date of
// the appointment, whenever a city is selected; the user may still change them before OK.
#include <cmath>

#include "zonedata/DaylightRule.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "zonedata/YearRule.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"

namespace {

const double kOneMinute = 1.0 / 1440.0;
// Midnight in GMT-10 is 10:00 UTC.
const double kGmtMinus10Midnight = 10.0 / 24.0;

// The rules in nYear of a zone by its key, which is Pocket Outlook's index of the zone.
BOOL ReadZoneRules(int nZoneKey, int nYear, TIME_ZONE_INFORMATION& rZone) {
    ZeroMemory(&rZone, sizeof(rZone));
    if (g_pSession->m_pOutlookApp->GetTimeZoneInformationFromIndex(nZoneKey, &rZone) != S_OK) return FALSE;
    rZone = RuleOfYear(rZone, nYear);
    return TRUE;
}

// The device zone's standard offset in minutes, from its own record.
int StandardMinutesOf(const TIME_ZONE_INFORMATION& tzi) { return -(tzi.Bias + tzi.StandardBias); }

// The moment an earlier correction took as typed, on the noted zone's clock: the noted
// time of day on the date that the current start has on that clock. The start is placed
// there by standard offsets alone, which the daylight hours of the earlier move keep
// within a few hours of the typed moment, so the nearest such time of day is the one.
DATE NotedTypedTime(DATE dtStart, int nDeviceMinutes, const CUtcOffset& noted, const CString& strNotedTime) {
    double dNear = LinearDays(dtStart) + (noted.GetTotalMinutes() - nDeviceMinutes) * kOneMinute;
    int nHour = 0, nMinute = 0;
    if (!ReadNoteTime(strNotedTime, nHour, nMinute)) return DateFromLinearDays(dNear);
    double dTyped = std::floor(dNear) + (nHour * 60 + nMinute) * kOneMinute;
    if (dTyped - dNear > 0.5) dTyped -= 1;
    if (dNear - dTyped > 0.5) dTyped += 1;
    return DateFromLinearDays(dTyped);
}

}  // namespace

void CTargetCityDlg::SetDstBoxesFromRules(const CCity& city) {
    CZone* pTargetZone = NULL;
    if (!g_pSession->m_mapZones.Lookup(city.m_nZoneKey, pTargetZone) || pTargetZone->m_pOffset->IsUndefined()) return;
    const CUtcOffset& target = *pTargetZone->m_pOffset;

    DATE dtStart = 0;
    CString strLocation;
    TIME_ZONE_INFORMATION device, targetRules;
    if (g_pSession->m_pAppointment->get_Start(&dtStart) != S_OK || !ReadLocation(strLocation) ||
        !ReadDeviceZoneRuleOfYear(YearOfDate(dtStart), device) ||
        !ReadZoneRules(city.m_nZoneKey, YearOfDate(dtStart), targetRules))
        return;

    CLocationNote note = ReadLocationNote(strLocation);
    CZone* pNotedZone = NULL;
    NotedSource noted = FindNotedSource(note, target, pNotedZone);
    if (noted == NOTED_UNKNOWN) return;  // OK refuses the move

    BOOL bTarget = FALSE, bSource = FALSE;
    if (noted == NOTED_SOURCE) {
        // A second correction undoes the first at the time first typed, on both clocks.
        TIME_ZONE_INFORMATION notedRules;
        if (!ReadZoneRules(pNotedZone->m_nKey, YearOfDate(dtStart), notedRules)) return;
        DATE dtTyped = NotedTypedTime(dtStart, StandardMinutesOf(device), *pNotedZone->m_pOffset, note.m_strTime);
        bTarget = IsDaylightAtLocalTime(targetRules, dtTyped);
        bSource = IsDaylightAtLocalTime(notedRules, dtTyped);
    } else {
        // The start as it stands is the city's local time; the device's clock counts at
        // the instant that it is.
        bTarget = IsDaylightAtLocalTime(targetRules, dtStart);
        int nUtcMinutes = target.GetTotalMinutes() + (bTarget ? 60 : 0);
        bSource = IsDaylightAtUtc(device, ShiftDate(dtStart, -nUtcMinutes * kOneMinute));
    }
    m_btnDstTarget.SetCheck(bTarget ? BST_CHECKED : BST_UNCHECKED);
    m_btnDstSource.SetCheck(bSource ? BST_CHECKED : BST_UNCHECKED);
}

void CTargetCityDlg::SetDstSourceForAllDay(DATE dtStart) {
    TIME_ZONE_INFORMATION device;
    if (!ReadDeviceZoneRuleOfYear(YearOfDate(dtStart), device)) return;
    // The event is moved to begin at midnight in GMT-10 of its date.
    DATE dtUtc = DateFromLinearDays(std::floor(LinearDays(dtStart)) + kGmtMinus10Midnight);
    m_btnDstSource.SetCheck(IsDaylightAtUtc(device, dtUtc) ? BST_CHECKED : BST_UNCHECKED);
}
