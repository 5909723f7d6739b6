// The platform's time zones as ZoneRules: the keys under HKLM\Software\Microsoft\Windows
// NT\CurrentVersion\Time Zones with the rules of each year (their "Dynamic DST" keys,
// through GetTimeZoneInformationForYear; a year outside a key's range takes the nearest
// year it has), and the device's own zone.
#pragma once

#include "ical/ZoneRules.h"

#include <string>

namespace ical {

// The device's zone: the key that GetDynamicTimeZoneInformation names, with the rules of
// each year; the record it gives for every year when it names no key. Under Wine, the key
// of the IANA zone in TZ instead where it keeps the same rule this year, since Wine names
// the zone by the first key of that rule (São Paulo by Argentina's, whose past differs).
ZoneRulesPtr DeviceZone();

// The platform's zone for a TZID that the file does not define, tried in this order:
// a key name ("Tokyo Standard Time"), a key's Display name ("(UTC+09:00) Osaka, Sapporo,
// Tokyo", also without its "(UTC+09:00) "), an IANA name or one of its links
// ("Asia/Tokyo", "Japan"); then the same for the name without a prefix such as
// "/mozilla.org/20070129_1/" or "/softwarestudio.org/Tzfile/". Names are compared without
// case and without the spaces around them. Null when none of these knows the name.
ZoneRulesPtr FindPlatformZone(const std::string& tzid);

// The key for an IANA zone name or link, from the table generated from CLDR and the IANA
// database; null when the table does not have the name.
const char* MapIanaZone(const std::string& ianaName);

// Whether the table has the name from the IANA database alone, CLDR's release not knowing
// it yet ("America/Ciudad_Juarez"): reading it is a repair.
bool IsIanaOnlyZoneName(const std::string& ianaName);

// The key that FindPlatformZone takes for the TZID when it knows the name only from the
// IANA database ("Mountain Standard Time" for "America/Ciudad_Juarez"); empty for any
// other TZID.
std::string IanaOnlyZoneKey(const std::string& tzid);

}  // namespace ical
