// Pocket Outlook's numbering of the platform's zones.
#include "win32/TimeZones.h"

namespace win32 {

namespace {

// Pocket Outlook numbers its zones with the time zone index values of Windows
// Embedded; the platform keeps the zones under their standard-time names. Where later
// versions of Windows renamed a zone's key, the later name is the second.
struct IndexedZone {
    // The number callers pass and get back. It is unique in the table, so the first match is the
    // only one.
    int index;
    // The name of the zone's subkey, tried first. ReadTimeZone appends it to the Time Zones
    // registry path, so it must match the key's name and is not a text to translate.
    const wchar_t* key;
    // Null in rows with a single name; it must be tested before use, because ReadTimeZone takes a
    // std::wstring, which cannot be built from a null pointer.
    const wchar_t* laterKey;
};

// The indices ascend but have gaps, so an index is not a position: index 10 stands at position 5.
// Lookups therefore have to compare the index field. New rows need an unused index, and their
// place decides the order TimeZoneIndices returns.
const IndexedZone kZones[] = {
    {0, L"Dateline Standard Time", nullptr},
    // Samoa has since moved across the date line; its old zone is UTC-11 now.
    {1, L"UTC-11", nullptr},
    {2, L"Hawaiian Standard Time", nullptr},
    {3, L"Alaskan Standard Time", nullptr},
    {4, L"Pacific Standard Time", nullptr},
    {10, L"Mountain Standard Time", nullptr},
    {13, L"Mexico Standard Time 2", L"Mountain Standard Time (Mexico)"},
    {15, L"US Mountain Standard Time", nullptr},
    {20, L"Central Standard Time", nullptr},
    {25, L"Canada Central Standard Time", nullptr},
    {30, L"Mexico Standard Time", L"Central Standard Time (Mexico)"},
    {33, L"Central America Standard Time", nullptr},
    {35, L"Eastern Standard Time", nullptr},
    {40, L"US Eastern Standard Time", nullptr},
    {45, L"SA Pacific Standard Time", nullptr},
    {50, L"Atlantic Standard Time", nullptr},
    {55, L"SA Western Standard Time", nullptr},
    {56, L"Pacific SA Standard Time", nullptr},
    {60, L"Newfoundland Standard Time", nullptr},
    {65, L"E. South America Standard Time", nullptr},
    {70, L"SA Eastern Standard Time", nullptr},
    {73, L"Greenland Standard Time", nullptr},
    {75, L"Mid-Atlantic Standard Time", L"UTC-02"},
    {80, L"Azores Standard Time", nullptr},
    {83, L"Cape Verde Standard Time", nullptr},
    {85, L"GMT Standard Time", nullptr},
    {90, L"Greenwich Standard Time", nullptr},
    {95, L"Central Europe Standard Time", nullptr},
    {100, L"Central European Standard Time", nullptr},
    {105, L"Romance Standard Time", nullptr},
    {110, L"W. Europe Standard Time", nullptr},
    {113, L"W. Central Africa Standard Time", nullptr},
    {115, L"E. Europe Standard Time", nullptr},
    {120, L"Egypt Standard Time", nullptr},
    {125, L"FLE Standard Time", nullptr},
    {130, L"GTB Standard Time", nullptr},
    {135, L"Israel Standard Time", nullptr},
    {140, L"South Africa Standard Time", nullptr},
    {145, L"Russian Standard Time", nullptr},
    {150, L"Arab Standard Time", nullptr},
    {155, L"E. Africa Standard Time", nullptr},
    {158, L"Arabic Standard Time", nullptr},
    {160, L"Iran Standard Time", nullptr},
    {165, L"Arabian Standard Time", nullptr},
    {170, L"Caucasus Standard Time", nullptr},
    {175, L"Afghanistan Standard Time", nullptr},
    {180, L"Ekaterinburg Standard Time", nullptr},
    {185, L"West Asia Standard Time", nullptr},
    {190, L"India Standard Time", nullptr},
    {193, L"Nepal Standard Time", nullptr},
    {195, L"Central Asia Standard Time", nullptr},
    {200, L"Sri Lanka Standard Time", nullptr},
    {201, L"N. Central Asia Standard Time", nullptr},
    {203, L"Myanmar Standard Time", nullptr},
    {205, L"SE Asia Standard Time", nullptr},
    {207, L"North Asia Standard Time", nullptr},
    {210, L"China Standard Time", nullptr},
    {215, L"Singapore Standard Time", nullptr},
    {220, L"Taipei Standard Time", nullptr},
    {225, L"W. Australia Standard Time", nullptr},
    {227, L"North Asia East Standard Time", nullptr},
    {230, L"Korea Standard Time", nullptr},
    {235, L"Tokyo Standard Time", nullptr},
    {240, L"Yakutsk Standard Time", nullptr},
    {245, L"AUS Central Standard Time", nullptr},
    {250, L"Cen. Australia Standard Time", nullptr},
    {255, L"AUS Eastern Standard Time", nullptr},
    {260, L"E. Australia Standard Time", nullptr},
    {265, L"Tasmania Standard Time", nullptr},
    {270, L"Vladivostok Standard Time", nullptr},
    {275, L"West Pacific Standard Time", nullptr},
    {280, L"Central Pacific Standard Time", nullptr},
    {285, L"Fiji Standard Time", nullptr},
    {290, L"New Zealand Standard Time", nullptr},
    {300, L"Tonga Standard Time", nullptr},
};

}  // namespace

// Looks up the index and reads that zone from the registry. The record is written only on success,
// since ReadTimeZone fills a local copy and assigns it last; on failure the caller's old contents
// remain.
HRESULT ReadTimeZoneByIndex(int index, TIME_ZONE_INFORMATION& zone) {
    for (const IndexedZone& known : kZones) {
        if (known.index != index) continue;
        LONG status = ReadTimeZone(known.key, zone);
        // Only a missing entry leads to the second name; other errors, such as denied access or
        // malformed data, are reported as they are. Index 13 tries "Mexico Standard Time 2" and
        // then "Mountain Standard Time (Mexico)". If both are missing, the status of the second
        // attempt is returned.
        if (status == ERROR_FILE_NOT_FOUND && known.laterKey) status = ReadTimeZone(known.laterKey, zone);
        // The registry status becomes an HRESULT: ERROR_FILE_NOT_FOUND, which is 2, turns into
        // 0x80070002. That keeps a known zone that can't be read distinct from an unknown index.
        return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
    }
    // The index has no row, as with 5, which falls between 4 and 10; the registry was not touched.
    return E_INVALIDARG;
}

// Lists the table's indices in its order without consulting the registry, so reading a listed zone
// can still fail on a system that lacks its key.
std::vector<int> TimeZoneIndices() {
    std::vector<int> indices;
    for (const IndexedZone& known : kZones) indices.push_back(known.index);
    return indices;
}

}  // namespace win32
