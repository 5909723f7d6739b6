#include "ical/ZoneRules.h"

namespace ical {

namespace {

// Wider than any offset from UTC, so that the offsets on both sides of a wall-clock time
// are those of the instants around it.
const long long kWindow = 86400;

class FixedOffset : public ZoneRules {
public:
    explicit FixedOffset(int offset) : m_offset(offset) {}
    int OffsetAt(long long) const override { return m_offset; }

private:
    int m_offset;
};

// The offsets that can apply to a wall-clock time: the one before it and the one after.
struct Candidates {
    int before, after;
    bool beforeFits, afterFits;
};

Candidates CandidatesFor(const ZoneRules& rules, long long wall) {
    Candidates c;
    c.before = rules.OffsetAt(wall - kWindow);
    c.after = rules.OffsetAt(wall + kWindow);
    c.beforeFits = rules.OffsetAt(wall - c.before) == c.before;
    c.afterFits = rules.OffsetAt(wall - c.after) == c.after;
    return c;
}

}  // namespace

long long WallToInstant(const ZoneRules& rules, long long wall) {
    const Candidates c = CandidatesFor(rules, wall);
    if (c.beforeFits && c.afterFits) return wall - (c.before > c.after ? c.before : c.after);  // the first
    if (c.afterFits) return wall - c.after;
    return wall - c.before;  // fits, or the time lies in a gap
}

long long InstantToWall(const ZoneRules& rules, long long instant) { return instant + rules.OffsetAt(instant); }

bool IsRepeatedWallTime(const ZoneRules& rules, long long wall) {
    const Candidates c = CandidatesFor(rules, wall);
    return c.beforeFits && c.afterFits && c.before != c.after;
}

ZoneRulesPtr FixedOffsetRules(int offset) { return std::make_shared<FixedOffset>(offset); }

}  // namespace ical
