#include "dialog/AutoDstChoice.h"

#include "dialog/DayFractions.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "zonedata/YearRule.h"

namespace {

// The device zone's standard offset in minutes, from its own record.
int StandardMinutesOf(const TIME_ZONE_INFORMATION& tzi) { return -(tzi.Bias + tzi.StandardBias); }

// The device's clock at the moment dtLocal on a clock nMinutes east of UTC: whether it is
// on daylight time then, and what it shows.
BOOL IsDeviceDaylightAt(const TIME_ZONE_INFORMATION& device, DATE dtLocal, int nMinutes, DATE& rdtDevice) {
    DATE dtUtc = ShiftDate(dtLocal, -nMinutes * kOneMinute);
    BOOL bDaylight = IsDaylightAtUtc(device, dtUtc);
    rdtDevice = ShiftDate(dtUtc, -(device.Bias + (bDaylight ? device.DaylightBias : device.StandardBias)) * kOneMinute);
    return bDaylight;
}

}  // namespace

BOOL ChooseDstBoxes(const CDstMove& move, CZoneRulesReader& zones, CDstChoice& rChoice) {
    int nYear = YearOfDate(move.m_dtStart);
    TIME_ZONE_INFORMATION device, targetRules;
    if (!ReadDeviceZoneRuleOfYear(nYear, device) || !zones.ReadZoneRules(move.m_nTargetKey, nYear, targetRules))
        return FALSE;
    int nDeviceMinutes = StandardMinutesOf(device);

    // After an earlier correction the note's zone is the source, its typed time kept;
    // with the target's own offset, only while the start is still where the note put it.
    BOOL bNotedSource = FALSE, bPlaced = FALSE;
    DATE dtTyped = move.m_dtStart;
    int nEarlierHours = 0;
    if (move.m_bNoted) {
        bPlaced = FindWhereTheNotePutTheStart(move.m_dtStart, move.m_pNote->m_strTime, move.m_noted.GetTotalMinutes(),
                                              nDeviceMinutes, dtTyped, nEarlierHours);
        bNotedSource = bPlaced || !(move.m_noted == move.m_target);
        if (!bNotedSource) dtTyped = move.m_dtStart;
        if (!bPlaced) nEarlierHours = 0;
    }

    CDstChoice choice;
    ZeroMemory(&choice, sizeof(choice));
    choice.m_dtTargetTime = dtTyped;
    choice.m_bTargetDaylight = IsDaylightAtLocalTime(targetRules, dtTyped);
    int nUtcMinutes = move.m_target.GetTotalMinutes() + (choice.m_bTargetDaylight ? kMinutesOfDaylightSaving : 0);
    if (bNotedSource && !bPlaced) {
        // The start was retyped since: the noted zone's clock at the time first typed.
        TIME_ZONE_INFORMATION notedRules;
        if (!zones.ReadZoneRules(move.m_nNotedKey, nYear, notedRules)) return FALSE;
        choice.m_bFromNotedZone = TRUE;
        choice.m_dtSourceTime = dtTyped;
        choice.m_bSourceDaylight = IsDaylightAtLocalTime(notedRules, dtTyped);
    } else {
        // The typed time is the city's local time; the device's clock counts at the instant
        // that it is, where the new start will be.
        choice.m_bSourceDaylight = IsDeviceDaylightAt(device, dtTyped, nUtcMinutes, choice.m_dtSourceTime);
    }
    choice.m_bTarget = choice.m_bTargetDaylight;
    choice.m_bSource = choice.m_bSourceDaylight;
    if (nEarlierHours != 0) {
        // The start still holds the earlier move's daylight hours, the device's among
        // them: the boxes take the difference, the target's as it is where they can.
        int nHours = (choice.m_bSourceDaylight ? 1 : 0) - (choice.m_bTargetDaylight ? 1 : 0) - nEarlierHours;
        int nSource = nHours + (choice.m_bTarget ? 1 : 0);
        if (nSource < 0) choice.m_bTarget = TRUE;
        if (nSource > 1) choice.m_bTarget = FALSE;
        choice.m_bSource = nHours + (choice.m_bTarget ? 1 : 0) > 0;
    }
    choice.m_nEarlierHours = nEarlierHours;
    rChoice = choice;
    return TRUE;
}
