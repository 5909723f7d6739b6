// AutoDST: the two daylight-saving boxes set from the zones' own rules, for the date of
// the appointment, whenever a city is selected; the user may still change them before OK.
#include <cmath>

#include "dialog/AutoDstChoice.h"
#include "dialog/DayFractions.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "zonedata/YearRule.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"

namespace {

// The rules of a zone as Pocket Outlook gives them, by the zone's key, its index there.
class CPoomZoneRules : public CZoneRulesReader {
public:
    virtual BOOL ReadZoneRules(int nZoneKey, int nYear, TIME_ZONE_INFORMATION& rZone) {
        ZeroMemory(&rZone, sizeof(rZone));
        if (g_pSession->m_pOutlookApp->GetTimeZoneInformationFromIndex(nZoneKey, &rZone) != S_OK) return FALSE;
        rZone = RuleOfYear(rZone, nYear);
        return TRUE;
    }
};

}  // namespace

void CTargetCityDlg::SetDstBoxesFromRules(const CCity& city) {
    CZone* pTargetZone = NULL;
    if (!g_pSession->m_mapZones.Lookup(city.m_nZoneKey, pTargetZone) || pTargetZone->m_pOffset->IsUndefined()) return;

    CDstMove move;
    CString strLocation;
    if (g_pSession->m_pAppointment->get_Start(&move.m_dtStart) != S_OK || !ReadLocation(strLocation)) return;
    CLocationNote note = ReadLocationNote(strLocation);
    CZone* pNotedZone = NULL;
    if (FindNotedSource(note, *pTargetZone->m_pOffset, pNotedZone) == NOTED_UNKNOWN) return;  // OK refuses the move
    move.m_pNote = &note;
    move.m_nTargetKey = city.m_nZoneKey;
    move.m_target = *pTargetZone->m_pOffset;
    move.m_bNoted = pNotedZone != NULL;
    move.m_nNotedKey = pNotedZone != NULL ? pNotedZone->m_nKey : 0;
    if (pNotedZone != NULL) move.m_noted = *pNotedZone->m_pOffset;

    CPoomZoneRules zones;
    CDstChoice choice;
    if (!ChooseDstBoxes(move, zones, choice)) return;
    m_btnDstTarget.SetCheck(choice.m_bTarget ? BST_CHECKED : BST_UNCHECKED);
    m_btnDstSource.SetCheck(choice.m_bSource ? BST_CHECKED : BST_UNCHECKED);
}

void CTargetCityDlg::SetDstSourceForAllDay(DATE dtStart) {
    TIME_ZONE_INFORMATION device;
    if (!ReadDeviceZoneRuleOfYear(YearOfDate(dtStart), device)) return;
    // The event is moved to begin at midnight in GMT-10 of its date.
    DATE dtUtc = DateFromLinearDays(std::floor(LinearDays(dtStart)) + kMinutesToGmtMinus10 * kOneMinute);
    m_btnDstSource.SetCheck(IsDaylightAtUtc(device, dtUtc) ? BST_CHECKED : BST_UNCHECKED);
}
