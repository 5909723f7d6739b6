// The rules of a time zone as one question, "which offset is in force at this instant",
// and the two conversions between a zone's wall clock and instants built on it.
//
// Instants count seconds from 1970-01-01 00:00 UTC, wall clocks seconds from 1970-01-01
// 00:00 of their own clock (ToCivilSeconds of ical/DateTime.h gives both); offsets are
// seconds east of UTC.
#pragma once

#include <memory>

namespace ical {

class ZoneRules {
public:
    virtual ~ZoneRules() = default;
    virtual int OffsetAt(long long instant) const = 0;
};

using ZoneRulesPtr = std::shared_ptr<const ZoneRules>;

// A wall-clock time as an instant, as RFC 5545 reads a local time: one that does not
// exist (in the gap of a spring-forward night) counts with the offset in force before
// the gap; one that exists twice (in the repeated hour of a fall-back night) is the
// first of the two.
long long WallToInstant(const ZoneRules& rules, long long wall);
long long InstantToWall(const ZoneRules& rules, long long instant);

// True when the wall-clock time exists twice in the zone.
bool IsRepeatedWallTime(const ZoneRules& rules, long long wall);

// The same offset at every instant (UTC, or a zone without daylight saving).
ZoneRulesPtr FixedOffsetRules(int offset);

}  // namespace ical
