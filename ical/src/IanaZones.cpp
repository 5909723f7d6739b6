// The common IANA zone names that a TZID may use, mapped to the platform's zone keys.
#include "ical/DateTime.h"

#include "ical/ContentLine.h"

namespace ical {

namespace {

// Translates an IANA zone name into the name of a Windows time zone registry key by a linear
// search of a fixed table of these pairs. KeyForName turns to MapIanaZone last, after the
// registry's own key names and display names have failed to match, and LoadKey then reads the
// zone's rules under the key returned. The pairs hold no offsets or daylight saving dates.
struct IanaEntry {
    // Compared as a whole name, so a TZID with a path in front has to be cut down by
    // FindPlatformZone first.
    const char* iana;
    // Has to be spelled as the registry key is: it goes to GetTimeZoneInformationForYear, and if
    // that fails LoadKey gives a null zone, which FindPlatformZone caches under this key and
    // passes over.
    const char* table;
};

// Several names may share a key, and then share one loaded zone, since FindPlatformZone caches by
// key. Older and newer spellings, such as Europe/Kiev and Europe/Kyiv, each need their own row.
// "GMT" maps to "UTC" and not to "GMT Standard Time", because that key is London's and moves to
// summer time.
const IanaEntry kIanaZones[] = {
    {"UTC", "UTC"}, {"Etc/UTC", "UTC"}, {"Etc/GMT", "UTC"}, {"GMT", "UTC"},
    {"Europe/London", "GMT Standard Time"}, {"Europe/Dublin", "GMT Standard Time"},
    {"Europe/Lisbon", "GMT Standard Time"}, {"Atlantic/Reykjavik", "Greenwich Standard Time"},
    {"Europe/Berlin", "W. Europe Standard Time"}, {"Europe/Amsterdam", "W. Europe Standard Time"},
    {"Europe/Rome", "W. Europe Standard Time"}, {"Europe/Vienna", "W. Europe Standard Time"},
    {"Europe/Zurich", "W. Europe Standard Time"}, {"Europe/Stockholm", "W. Europe Standard Time"},
    {"Europe/Oslo", "W. Europe Standard Time"}, {"Europe/Luxembourg", "W. Europe Standard Time"},
    {"Europe/Paris", "Romance Standard Time"}, {"Europe/Brussels", "Romance Standard Time"},
    {"Europe/Madrid", "Romance Standard Time"}, {"Europe/Copenhagen", "Romance Standard Time"},
    {"Europe/Prague", "Central Europe Standard Time"}, {"Europe/Budapest", "Central Europe Standard Time"},
    {"Europe/Belgrade", "Central Europe Standard Time"}, {"Europe/Bratislava", "Central Europe Standard Time"},
    {"Europe/Warsaw", "Central European Standard Time"}, {"Europe/Zagreb", "Central European Standard Time"},
    {"Europe/Athens", "GTB Standard Time"}, {"Europe/Bucharest", "GTB Standard Time"},
    {"Europe/Helsinki", "FLE Standard Time"}, {"Europe/Kiev", "FLE Standard Time"},
    {"Europe/Kyiv", "FLE Standard Time"}, {"Europe/Riga", "FLE Standard Time"},
    {"Europe/Sofia", "FLE Standard Time"}, {"Europe/Tallinn", "FLE Standard Time"},
    {"Europe/Vilnius", "FLE Standard Time"}, {"Europe/Istanbul", "Turkey Standard Time"},
    {"Europe/Moscow", "Russian Standard Time"}, {"Africa/Cairo", "Egypt Standard Time"},
    {"Africa/Johannesburg", "South Africa Standard Time"}, {"Africa/Lagos", "W. Central Africa Standard Time"},
    {"Africa/Nairobi", "E. Africa Standard Time"}, {"Asia/Jerusalem", "Israel Standard Time"},
    {"Asia/Dubai", "Arabian Standard Time"}, {"Asia/Tehran", "Iran Standard Time"},
    {"Asia/Karachi", "Pakistan Standard Time"}, {"Asia/Kolkata", "India Standard Time"},
    {"Asia/Calcutta", "India Standard Time"}, {"Asia/Kathmandu", "Nepal Standard Time"},
    {"Asia/Dhaka", "Bangladesh Standard Time"}, {"Asia/Bangkok", "SE Asia Standard Time"},
    {"Asia/Jakarta", "SE Asia Standard Time"}, {"Asia/Shanghai", "China Standard Time"},
    {"Asia/Hong_Kong", "China Standard Time"}, {"Asia/Singapore", "Singapore Standard Time"},
    {"Asia/Taipei", "Taipei Standard Time"}, {"Asia/Seoul", "Korea Standard Time"},
    {"Asia/Tokyo", "Tokyo Standard Time"}, {"Australia/Perth", "W. Australia Standard Time"},
    {"Australia/Darwin", "AUS Central Standard Time"}, {"Australia/Adelaide", "Cen. Australia Standard Time"},
    {"Australia/Brisbane", "E. Australia Standard Time"}, {"Australia/Sydney", "AUS Eastern Standard Time"},
    {"Australia/Melbourne", "AUS Eastern Standard Time"}, {"Australia/Hobart", "Tasmania Standard Time"},
    {"Pacific/Auckland", "New Zealand Standard Time"}, {"Pacific/Honolulu", "Hawaiian Standard Time"},
    {"America/Anchorage", "Alaskan Standard Time"}, {"America/Los_Angeles", "Pacific Standard Time"},
    {"America/Vancouver", "Pacific Standard Time"}, {"America/Phoenix", "US Mountain Standard Time"},
    {"America/Denver", "Mountain Standard Time"}, {"America/Edmonton", "Mountain Standard Time"},
    {"America/Chicago", "Central Standard Time"}, {"America/Winnipeg", "Central Standard Time"},
    {"America/Regina", "Canada Central Standard Time"}, {"America/Mexico_City", "Central Standard Time (Mexico)"},
    {"America/New_York", "Eastern Standard Time"}, {"America/Toronto", "Eastern Standard Time"},
    {"America/Detroit", "Eastern Standard Time"}, {"America/Halifax", "Atlantic Standard Time"},
    {"America/St_Johns", "Newfoundland Standard Time"}, {"America/Bogota", "SA Pacific Standard Time"},
    {"America/Lima", "SA Pacific Standard Time"}, {"America/Caracas", "Venezuela Standard Time"},
    {"America/Santiago", "Pacific SA Standard Time"}, {"America/Sao_Paulo", "E. South America Standard Time"},
    {"America/Buenos_Aires", "Argentina Standard Time"},
    {"America/Argentina/Buenos_Aires", "Argentina Standard Time"},
};

}  // namespace

// The pointer returned is to a string literal, so it stays valid for the whole run and the caller
// must not free it.
const char* MapIanaZone(const std::string& ianaName) {
    for (const IanaEntry& entry : kIanaZones) {
        // For "/mozilla.org/20070129_1/Europe/Berlin" the longer tails match no row; the tail
        // "Europe/Berlin" does and gives "W. Europe Standard Time".
        if (EqualsNoCase(ianaName, entry.iana)) return entry.table;
    }
    // KeyForName turns null into an empty key, on which FindPlatformZone goes on to the next
    // shorter tail of the TZID.
    return nullptr;
}

}  // namespace ical
