// Pocket Outlook's time zones by index, read from the platform's own zone table.
#pragma once

#include <windows.h>

#include <vector>

// Fills the record of the zone with this Pocket Outlook index. E_INVALIDARG for an index
// that names no zone; the registry's error when the platform does not know the zone.
HRESULT ReadTimeZoneByIndex(int index, TIME_ZONE_INFORMATION& zone);

// Every index that names a zone, in ascending order.
std::vector<int> TimeZoneIndices();
