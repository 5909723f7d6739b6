// The platform's time zones: the records under HKLM\...\Time Zones, and Pocket Outlook's
// numbering of them (the time zone index values of Windows Embedded).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

// HKLM\Software\Microsoft\Windows NT\CurrentVersion\Time Zones\, with its backslash.
extern const wchar_t kTimeZonesKey[];

// The zone under that key with this name ("Tokyo Standard Time"): its rules from the
// 44-byte "TZI" value, its standard and daylight names when it has them (cut to fit the
// record). Returns the registry's status; ERROR_INVALID_DATA for a TZI of another size.
LONG ReadTimeZone(const std::wstring& keyName, TIME_ZONE_INFORMATION& zone);

// The release of the IANA time-zone database that the zones' records were made from
// ("2026f", the "TzdataVersion" under the key); empty when the platform's own.
std::wstring TimeZoneDataVersion();

// The zone with this Pocket Outlook index. E_INVALIDARG for an index that names no zone;
// the registry's error when the platform does not know the zone.
HRESULT ReadTimeZoneByIndex(int index, TIME_ZONE_INFORMATION& zone);
// Every index that names a zone, in ascending order.
std::vector<int> TimeZoneIndices();

}  // namespace win32
