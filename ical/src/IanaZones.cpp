// IANA zone names and their links, mapped to the platform's zone keys by the table that
// scripts/gen-windows-zones generates from Unicode CLDR and the IANA database.
#include "ical/PlatformZones.h"

#include "ical/ContentLine.h"

#include <algorithm>
#include <iterator>

namespace ical {

namespace {

struct IanaEntry {
    const char* name;
    const char* key;
    bool ianaOnly;  // newer than CLDR's table
};

const IanaEntry kIanaZones[] = {
#include "WindowsZones.inc"
};

// The table's order: by name, without case.
bool LessNoCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return UpperAscii(a[i]) < UpperAscii(b[i]);
    }
    return a[i] == '\0' && i < b.size();
}

const IanaEntry* FindEntry(const std::string& ianaName) {
    const auto found = std::lower_bound(std::begin(kIanaZones), std::end(kIanaZones), ianaName,
                                        [](const IanaEntry& entry, const std::string& name) {
                                            return LessNoCase(entry.name, name);
                                        });
    return found != std::end(kIanaZones) && EqualsNoCase(ianaName, found->name) ? found : nullptr;
}

}  // namespace

const char* MapIanaZone(const std::string& ianaName) {
    const IanaEntry* entry = FindEntry(ianaName);
    return entry ? entry->key : nullptr;
}

bool IsIanaOnlyZoneName(const std::string& ianaName) {
    const IanaEntry* entry = FindEntry(ianaName);
    return entry && entry->ianaOnly;
}

}  // namespace ical
