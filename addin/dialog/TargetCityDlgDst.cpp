// AutoDST: the two daylight-saving boxes set from the zones' own rules, for the date of
// the appointment, whenever a city is selected; the user may still change them before OK.
#include <cmath>

#include "dialog/DayFractions.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "zonedata/YearRule.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"

namespace {

// The rules in nYear of a zone by its key, which is Pocket Outlook's index of the zone.
BOOL ReadZoneRules(int nZoneKey, int nYear, TIME_ZONE_INFORMATION& rZone) {
    ZeroMemory(&rZone, sizeof(rZone));
    if (g_pSession->m_pOutlookApp->GetTimeZoneInformationFromIndex(nZoneKey, &rZone) != S_OK) return FALSE;
    rZone = RuleOfYear(rZone, nYear);
    return TRUE;
}

// The device zone's standard offset in minutes, from its own record.
int StandardMinutesOf(const TIME_ZONE_INFORMATION& tzi) { return -(tzi.Bias + tzi.StandardBias); }

// Whether the device's clock is on daylight time at the moment dtLocal on a clock
// nMinutes east of UTC.
BOOL IsDeviceDaylightAt(const TIME_ZONE_INFORMATION& device, DATE dtLocal, int nMinutes) {
    return IsDaylightAtUtc(device, ShiftDate(dtLocal, -nMinutes * kOneMinute));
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
    int nDeviceMinutes = StandardMinutesOf(device);
    if (noted == NOTED_SAME_OFFSET) noted = SettleSameOffset(note, *pNotedZone, dtStart, nDeviceMinutes);

    BOOL bTarget = FALSE, bSource = FALSE;
    if (noted == NOTED_SOURCE) {
        // A second correction undoes the first at the time first typed.
        int nNotedMinutes = pNotedZone->m_pOffset->GetTotalMinutes();
        DATE dtTyped = 0;
        int nEarlierHours = 0;
        BOOL bPlaced = FindWhereTheNotePutTheStart(dtStart, note.m_strTime, nNotedMinutes, nDeviceMinutes, dtTyped,
                                                   nEarlierHours);
        bTarget = IsDaylightAtLocalTime(targetRules, dtTyped);
        if (!bPlaced) {
            TIME_ZONE_INFORMATION notedRules;
            if (!ReadZoneRules(pNotedZone->m_nKey, YearOfDate(dtStart), notedRules)) return;
            bSource = IsDaylightAtLocalTime(notedRules, dtTyped);
        } else {
            // The start still holds the earlier move's daylight hours, the device's among
            // them; the device's clock counts at the instant the new start will be, as for
            // a first correction. The boxes take the difference, the target's as it is
            // where they can.
            int nUtcMinutes = target.GetTotalMinutes() + (bTarget ? kMinutesOfDaylightSaving : 0);
            int nHours = (IsDeviceDaylightAt(device, dtTyped, nUtcMinutes) ? 1 : 0) - (bTarget ? 1 : 0) -
                         nEarlierHours;
            int nSource = nHours + (bTarget ? 1 : 0);
            if (nSource < 0) bTarget = TRUE;
            if (nSource > 1) bTarget = FALSE;
            bSource = nHours + (bTarget ? 1 : 0) > 0;
        }
    } else {
        // The start as it stands is the city's local time; the device's clock counts at
        // the instant that it is.
        bTarget = IsDaylightAtLocalTime(targetRules, dtStart);
        int nUtcMinutes = target.GetTotalMinutes() + (bTarget ? kMinutesOfDaylightSaving : 0);
        bSource = IsDeviceDaylightAt(device, dtStart, nUtcMinutes);
    }
    m_btnDstTarget.SetCheck(bTarget ? BST_CHECKED : BST_UNCHECKED);
    m_btnDstSource.SetCheck(bSource ? BST_CHECKED : BST_UNCHECKED);
}

void CTargetCityDlg::SetDstSourceForAllDay(DATE dtStart) {
    TIME_ZONE_INFORMATION device;
    if (!ReadDeviceZoneRuleOfYear(YearOfDate(dtStart), device)) return;
    // The event is moved to begin at midnight in GMT-10 of its date.
    DATE dtUtc = DateFromLinearDays(std::floor(LinearDays(dtStart)) + kMinutesToGmtMinus10 * kOneMinute);
    m_btnDstSource.SetCheck(IsDaylightAtUtc(device, dtUtc) ? BST_CHECKED : BST_UNCHECKED);
}
