// The device's own time zone as a standard offset from UTC, found by the name of its
// standard time among Pocket Outlook's zones that timezones.txt lists, or else by its
// rule: the first of those zones with the device's standard offset and the same daylight
// time this year.
#pragma once

#include <afx.h>
#include <pimstore.h>

#include "zonedata/CityZoneTables.h"
#include "zonedata/UtcOffset.h"

// Only these zone keys take part in the resolution.
const int FIRST_RESOLVED_ZONE_KEY = 1;
const int LAST_RESOLVED_ZONE_KEY = 300;

// The device zone's standard offset, through the session's application and zone table.
// When no zone matches, the user is told and the undefined value (hours 999) comes back.
CUtcOffset GetDeviceZoneOffset();

// The device's own time-zone record, as the platform gives it; FALSE when it cannot be read.
BOOL ReadDeviceZoneRecord(TIME_ZONE_INFORMATION& rZone);

// The rule in nYear of the zone that the device's zone resolves to, asking nothing of the
// user: that zone's rule of the year where the platform keeps one (RuleOfYear), else the
// device's own record. FALSE when the device's record cannot be read.
BOOL ReadDeviceZoneRuleOfYear(int nYear, TIME_ZONE_INFORMATION& rZone);

// The resolution itself, for a device record already read: pDevice null means the record
// could not be read, so no name can match. pApp may be null (no zone is then asked for).
CUtcOffset ResolveDeviceZoneOffset(const TIME_ZONE_INFORMATION* pDevice, IPOutlookApp* pApp,
                                   const CZoneMap& mapZones);

// The value in decimal with at least nWidth digits, zero-padded on the left ("%02d").
CString FormatPadded(int nValue, int nWidth);
