// AutoDST's choice of the two daylight-saving boxes for a move to a city, and what it
// was made from, so that what the dialog ticks can also be told in words. The move's
// arithmetic is OK's (TargetCityDlgOk.cpp); this only picks the hours it adds.
#pragma once

#include <afx.h>

#include "dialog/LocationNote.h"
#include "zonedata/UtcOffset.h"

// The platform's rules of a zone by its key (Pocket Outlook's index of it) as they stand
// in a year; the add-in asks Pocket Outlook, other callers the platform's own records.
class CZoneRulesReader {
public:
    virtual ~CZoneRulesReader() {}
    virtual BOOL ReadZoneRules(int nZoneKey, int nYear, TIME_ZONE_INFORMATION& rZone) = 0;
};

// The move the boxes are chosen for.
struct CDstMove {
    DATE m_dtStart;             // the appointment's start as it stands
    const CLocationNote* m_pNote;
    int m_nTargetKey;           // the selected city's zone
    CUtcOffset m_target;        // its standard offset
    BOOL m_bNoted;              // the note of an earlier correction names a zone of the table
    int m_nNotedKey;            // that zone
    CUtcOffset m_noted;         // its standard offset
};

// The boxes, and the clocks they were read from.
struct CDstChoice {
    BOOL m_bTarget;
    BOOL m_bSource;
    BOOL m_bTargetDaylight;  // the target's clock at the typed time
    DATE m_dtTargetTime;     // that time, on the target's clock
    BOOL m_bFromNotedZone;   // the source is the note's zone, not the device
    BOOL m_bSourceDaylight;  // the source clock where the move lands
    DATE m_dtSourceTime;     // that moment on the source clock
    // The hours the earlier correction's boxes left in the start (-1, 0 or 1), which the
    // boxes take back: a box that differs from its clock's daylight does so for them.
    int m_nEarlierHours;
};

// Chooses both boxes from the zones' rules for the year of the start. The start is the
// target city's time, or, after an earlier correction, the note's time is; the device's
// clock counts at the instant the new start will be. FALSE when a zone's rules cannot be
// read: the boxes then stay as they are.
BOOL ChooseDstBoxes(const CDstMove& move, CZoneRulesReader& zones, CDstChoice& rChoice);
