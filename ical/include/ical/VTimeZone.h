// A zone as an iCalendar file defines it: a VTIMEZONE with its STANDARD and DAYLIGHT
// observances (TZOFFSETFROM, TZOFFSETTO, DTSTART, a yearly RRULE with BYMONTH, BYDAY,
// BYMONTHDAY, BYYEARDAY, INTERVAL, UNTIL or COUNT, and RDATE).
#pragma once

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/ZoneRules.h"

#include <string>
#include <vector>

namespace ical {

// The zone's TZID as its own TZID property gives it (unescaped); empty when it has none.
std::string VTimeZoneId(const Document& document, const Component& vtimezone);

// The zone's rules, or null with whatWrong when none of its observances can be read.
// Each observance begins at its DTSTART and at each occurrence of its RRULE and RDATEs,
// all wall-clock times of the offset before (TZOFFSETFROM); before the first onset of all
// the first one's TZOFFSETFROM holds. Observances that cannot be read are left out.
ZoneRulesPtr ReadVTimeZone(const Document& document, const Component& vtimezone, std::string& whatWrong);

// The zones that TZIDs name in one calendar: those its VTIMEZONEs define first, then the
// platform's (FindPlatformZone).
class CalendarZones {
public:
    // Adds the definitions of the VTIMEZONEs among the calendar's components. One that
    // cannot be read is left out; its TZID then counts as a name the platform may know.
    void Define(const Document& document, const Component& calendar);
    // The same for one VTIMEZONE.
    void DefineZone(const Document& document, const Component& vtimezone);
    // The same from VTIMEZONE components kept as their lines.
    void Define(const std::vector<std::vector<std::string>>& vtimezones);

    // False with whatWrong (why the name is not known) when neither the calendar nor the
    // platform knows the name.
    bool Find(const std::string& tzid, Zone& zone, std::string& whatWrong) const;
    // The key of the platform's zone that Find takes for the name when neither the calendar
    // nor CLDR's table knows it, only the IANA database; empty otherwise.
    std::string IanaOnlyKey(const std::string& tzid) const;

private:
    struct Defined {
        std::string tzid;
        ZoneRulesPtr rules;
        std::string problem;  // why its definition could not be read
    };
    std::vector<Defined> m_defined;
};

}  // namespace ical
