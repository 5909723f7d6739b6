#include "ical/VTimeZone.h"

#include "ical/PlatformZones.h"
#include "ical/TextValue.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <vector>

namespace ical {

namespace {

const long long kSecondsPerDay = 86400;
const int kLastYear = 9999;
// A rule that yields nothing for this many years in a row yields nothing at all.
const int kMaxEmptyYears = 400;
const long long kNone = LLONG_MIN;

struct WeekdayRule {
    int ordinal;  // 0 for every such weekday; +n the nth, -n the nth from the end
    int weekday;  // 0 Sunday .. 6 Saturday
};

struct YearlyRule {
    int interval = 1;
    long long count = 0;  // 0: no COUNT
    bool hasUntil = false;
    bool untilIsInstant = false;  // UNTIL in UTC; else a wall-clock time of the zone
    long long until = 0;
    std::vector<int> months, monthDays, yearDays;
    std::vector<WeekdayRule> days;
};

struct Observance {
    DateTime start;
    long long startWall = 0;
    int offsetFrom = 0, offsetTo = 0;
    bool hasRule = false;
    YearlyRule rule;
    std::vector<long long> onsets;  // DTSTART, RDATEs and a counted rule's occurrences; sorted
};

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Reads an optionally signed decimal within lowest..highest. At most nine digits are taken, so the
// sum cannot overflow; an empty text or a lone sign fails. value may have changed even when the
// result is false.
bool ReadInteger(const std::string& text, long long lowest, long long highest, long long& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos >= text.size() || text.size() - pos > 9) return false;
    value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return false;
        value = value * 10 + (text[pos] - '0');
    }
    if (negative) value = -value;
    return value >= lowest && value <= highest;
}

bool ReadIntegerList(const std::string& text, long long lowest, long long highest, std::vector<int>& values) {
    for (const std::string& part : SplitValue(text, ',')) {
        long long value = 0;
        if (!ReadInteger(part, lowest, highest, value) || value == 0) return false;
        values.push_back(static_cast<int>(value));
    }
    return true;
}

// "+HHMM", "-HHMMSS" (and "+HH:MM", which some programs write).
bool ReadOffset(const std::string& value, int& offset) {
    std::string digits;
    for (char c : value) {
        if (c != ':') digits += c;
    }
    if (digits.size() != 5 && digits.size() != 7) return false;
    if (digits[0] != '+' && digits[0] != '-') return false;
    int parts[3] = {0, 0, 0};
    for (size_t i = 1; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        // Characters 1 and 2 go to the hours, 3 and 4 to the minutes, 5 and 6 to the seconds:
        // "-0530" gives 5 and 30, hence -(5 * 3600 + 30 * 60) = -19800.
        parts[(i - 1) / 2] = parts[(i - 1) / 2] * 10 + (digits[i] - '0');
    }
    if (parts[1] > 59 || parts[2] > 59) return false;
    offset = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * (digits[0] == '-' ? -1 : 1);
    // Hours have no check of their own; "+2400" gives 86400 and fails here.
    return offset > -kSecondsPerDay && offset < kSecondsPerDay;
}

bool ReadWeekday(const std::string& text, WeekdayRule& day) {
    static const char* const kNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    if (text.size() < 2) return false;
    // The name is the last two characters, the ordinal what precedes it: "-1SU" gives ordinal -1
    // and weekday 0. Only capitals match, which ReadRule provides.
    const std::string name = text.substr(text.size() - 2);
    const auto found = std::find_if(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
    if (found == std::end(kNames)) return false;
    day.weekday = static_cast<int>(found - std::begin(kNames));
    day.ordinal = 0;
    const std::string ordinal = text.substr(0, text.size() - 2);
    long long value = 0;
    if (ordinal.empty()) return true;
    if (!ReadInteger(ordinal, -53, 53, value) || value == 0) return false;
    day.ordinal = static_cast<int>(value);
    return true;
}

// The parts of a yearly RRULE; false for a rule this reader cannot follow.
bool ReadRule(const std::string& value, YearlyRule& rule) {
    bool yearly = false;
    for (const std::string& part : SplitValue(Upper(value), ';')) {
        if (part.empty()) continue;
        const size_t equals = part.find('=');
        if (equals == std::string::npos) return false;
        const std::string name = part.substr(0, equals);
        const std::string text = part.substr(equals + 1);
        long long number = 0;
        if (name == "FREQ") {
            yearly = text == "YEARLY";
        } else if (name == "INTERVAL") {
            if (!ReadInteger(text, 1, 1000, number)) return false;
            rule.interval = static_cast<int>(number);
        } else if (name == "COUNT") {
            if (!ReadInteger(text, 1, 100000, number)) return false;
            rule.count = number;
        } else if (name == "UNTIL") {
            DateTime until;
            std::string ignored;
            if (!ParseDateTimeValue(text, until, ignored)) return false;
            if (until.isDate) until.hour = 23, until.minute = 59, until.second = 59;  // the whole day
            rule.hasUntil = true;
            rule.untilIsInstant = until.utc;
            rule.until = ToCivilSeconds(until);
        } else if (name == "BYMONTH") {
            if (!ReadIntegerList(text, 1, 12, rule.months)) return false;
        } else if (name == "BYMONTHDAY") {
            if (!ReadIntegerList(text, -31, 31, rule.monthDays)) return false;
        } else if (name == "BYYEARDAY") {
            if (!ReadIntegerList(text, -366, 366, rule.yearDays)) return false;
        } else if (name == "BYDAY") {
            for (const std::string& item : SplitValue(text, ',')) {
                WeekdayRule day;
                if (!ReadWeekday(item, day)) return false;
                rule.days.push_back(day);
            }
        } else if (name == "BYWEEKNO" || name == "BYSETPOS") {
            // These parts change which days are picked, so passing over them would give wrong
            // onsets; the rule is refused instead.
            return false;
        }
        // BYHOUR, BYMINUTE, BYSECOND and WKST: an onset's time is its DTSTART's.
    }
    return yearly;
}

bool Contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Filters a day that BYYEARDAY or BYMONTHDAY has already picked; without BYDAY every day passes.
bool WeekdayAllowed(const YearlyRule& rule, int year, int month, int day) {
    if (rule.days.empty()) return true;
    const int weekday = DayOfWeek(year, month, day);
    for (const WeekdayRule& d : rule.days) {
        if (d.weekday == weekday) return true;
    }
    return false;
}

bool MonthDayAllowed(const YearlyRule& rule, int year, int month, int day) {
    if (rule.monthDays.empty()) return true;
    // The day is tried as counted from both ends: in a 31-day month the 25th is also 25 - 31 - 1 =
    // -7.
    return Contains(rule.monthDays, day) || Contains(rule.monthDays, day - DaysInMonth(year, month) - 1);
}

void AddDay(std::vector<long long>& walls, const DateTime& start, int year, int month, int day) {
    DateTime occurrence = start;
    occurrence.year = year;
    occurrence.month = month;
    occurrence.day = day;
    walls.push_back(ToCivilSeconds(occurrence));
}

// The nth weekday of the days first..last of one month, or every one of them for 0.
void AddWeekdays(std::vector<long long>& walls, const DateTime& start, int year, int month, const WeekdayRule& rule) {
    const int length = DaysInMonth(year, month);
    std::vector<int> matches;
    for (int day = 1; day <= length; ++day) {
        if (DayOfWeek(year, month, day) == rule.weekday) matches.push_back(day);
    }
    // With Sundays on 3, 10, 17, 24 and 31, ordinal 2 takes the 10th and -1 takes index 5 - 1 = 4,
    // the 31st. An ordinal beyond the number of matches adds nothing.
    if (rule.ordinal == 0) {
        for (int day : matches) AddDay(walls, start, year, month, day);
    } else if (rule.ordinal > 0 && rule.ordinal <= static_cast<int>(matches.size())) {
        AddDay(walls, start, year, month, matches[rule.ordinal - 1]);
    } else if (rule.ordinal < 0 && -rule.ordinal <= static_cast<int>(matches.size())) {
        AddDay(walls, start, year, month, matches[matches.size() + rule.ordinal]);
    }
}

// yearDay counts from 1, so one less is added to the start of the year: day 60 adds 59 days and is
// 1 March, or 29 February in a leap year.
DateTime DateOfYearDay(int year, int yearDay) {
    DateTime first;
    first.year = year;
    return FromCivilSeconds(ToCivilSeconds(first) + (yearDay - 1) * kSecondsPerDay);
}

// Every wall-clock time in the year that the rule's BY parts give, sorted, before the
// limits of DTSTART, UNTIL and COUNT.
std::vector<long long> OccurrencesIn(const Observance& o, int year) {
    // The first part present in the order BYYEARDAY, BYMONTHDAY, BYDAY picks the days, and the day
    // parts after it only narrow the choice. With none of them, the day of the month comes from
    // DTSTART.
    const YearlyRule& rule = o.rule;
    std::vector<long long> walls;
    const std::vector<int> months = rule.months.empty() ? std::vector<int>{o.start.month} : rule.months;
    if (!rule.yearDays.empty()) {
        const int length = DaysInMonth(year, 2) == 29 ? 366 : 365;
        for (int yearDay : rule.yearDays) {
            if (yearDay < -length || yearDay > length) continue;
            // In a 365-day year -1 becomes 365 - 1 + 1 = 365, which is 31 December; 366 and -366
            // were skipped above.
            const DateTime date = DateOfYearDay(year, yearDay > 0 ? yearDay : length + yearDay + 1);
            if ((rule.months.empty() || Contains(rule.months, date.month)) &&
                MonthDayAllowed(rule, year, date.month, date.day) && WeekdayAllowed(rule, year, date.month, date.day)) {
                AddDay(walls, o.start, year, date.month, date.day);
            }
        }
    } else if (!rule.monthDays.empty()) {
        for (int month : months) {
            const int length = DaysInMonth(year, month);
            for (int monthDay : rule.monthDays) {
                const int day = monthDay > 0 ? monthDay : length + monthDay + 1;
                if (day >= 1 && day <= length && WeekdayAllowed(rule, year, month, day)) {
                    AddDay(walls, o.start, year, month, day);
                }
            }
        }
    } else if (!rule.days.empty() && !rule.months.empty()) {
        for (int month : months) {
            for (const WeekdayRule& day : rule.days) AddWeekdays(walls, o.start, year, month, day);
        }
    } else if (!rule.days.empty()) {
        // Without BYMONTH an ordinal counts through the whole year.
        for (const WeekdayRule& day : rule.days) {
            std::vector<long long> inYear;
            // Going through the months in order keeps inYear ascending, so that an ordinal can
            // index it: with 52 Sundays, -1 takes index 51.
            for (int month = 1; month <= 12; ++month) AddWeekdays(inYear, o.start, year, month, {0, day.weekday});
            const int size = static_cast<int>(inYear.size());
            if (day.ordinal == 0) walls.insert(walls.end(), inYear.begin(), inYear.end());
            else if (day.ordinal > 0 && day.ordinal <= size) walls.push_back(inYear[day.ordinal - 1]);
            else if (day.ordinal < 0 && -day.ordinal <= size) walls.push_back(inYear[size + day.ordinal]);
        }
    } else {
        for (int month : months) {
            // A start on 29 February gives nothing in a common year instead of moving to another
            // day.
            if (o.start.day <= DaysInMonth(year, month)) AddDay(walls, o.start, year, month, o.start.day);
        }
    }
    std::sort(walls.begin(), walls.end());
    // BYMONTHDAY=31,-1 names the last day of October twice; the repeat would use up COUNT twice.
    walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
    return walls;
}

// UNTIL is inclusive. For one in UTC the wall-clock time is made an instant first: 02:00 with an
// offsetFrom of 3600 is 01:00 UTC, so an UNTIL of 01:00 UTC that day still admits it.
bool WithinUntil(const Observance& o, long long wall) {
    if (!o.rule.hasUntil) return true;
    return o.rule.untilIsInstant ? wall - o.offsetFrom <= o.rule.until : wall <= o.rule.until;
}

bool YearInStep(const Observance& o, int year) { return (year - o.start.year) % o.rule.interval == 0; }

// A counted rule's occurrences are few; they are listed once, as onsets.
void ExpandCount(Observance& o) {
    // Occurrences before DTSTART or after UNTIL do not use up the count. DTSTART is in onsets
    // already; if the rule gives it too, it is added again and takes one of the count, but the
    // duplicate changes no lookup.
    long long left = o.rule.count;
    int emptyYears = 0;
    for (int year = o.start.year; year <= kLastYear && left > 0 && emptyYears < kMaxEmptyYears; ++year) {
        if (!YearInStep(o, year)) continue;
        bool any = false;
        for (long long wall : OccurrencesIn(o, year)) {
            if (wall < o.startWall || !WithinUntil(o, wall) || left == 0) continue;
            o.onsets.push_back(wall - o.offsetFrom);
            --left;
            any = true;
        }
        // Only years in step are counted. Gregorian dates and weekdays repeat after 400 years, so
        // a rule empty for that long, such as one for 30 February, has nothing to come.
        emptyYears = any ? 0 : emptyYears + 1;
    }
}

// The rule's onsets in one wall-clock year, as instants.
void AddRuleOnsets(const Observance& o, int year, std::vector<long long>& instants) {
    if (!YearInStep(o, year)) return;
    for (long long wall : OccurrencesIn(o, year)) {
        if (wall >= o.startWall && WithinUntil(o, wall)) instants.push_back(wall - o.offsetFrom);
    }
}

// One change of offset. When two begin at the same instant the later observance of the
// zone wins.
struct Transition {
    long long instant = kNone;
    size_t observance = 0;
    int offset = 0;

    bool operator<(const Transition& other) const {
        return instant != other.instant ? instant < other.instant : observance < other.observance;
    }
};

// The last transition at or before the instant among sorted ones; none when there is none.
Transition LastAtOrBefore(const std::vector<Transition>& sorted, long long instant) {
    const auto after = std::upper_bound(sorted.begin(), sorted.end(), instant,
                                        [](long long at, const Transition& t) { return at < t.instant; });
    return after == sorted.begin() ? Transition() : *(after - 1);
}

// The UTC years of instants are the buckets of a zone's rule onsets; a zone of hundreds
// of observances then costs each time the few rules of its years, not all of them.
const int kFirstBucketYear = 1600;  // the day before 1601 in UTC
const int kBlockYears = 64;         // the rules of each such block of years are listed once
// Onsets of years kept worked out; a zone of many rules over many years is bounded.
const size_t kMaxCachedOnsets = 1u << 16;

int UtcYearOf(long long instant) { return FromCivilSeconds(instant).year; }

long long StartOfUtcYear(int year) {
    DateTime first;
    first.year = year;
    return ToCivilSeconds(first);
}

class VTimeZoneRules : public ZoneRules {
public:
    explicit VTimeZoneRules(std::vector<Observance> observances) : m_observances(std::move(observances)) {
        const Observance* first = &m_observances.front();
        for (size_t i = 0; i < m_observances.size(); ++i) {
            const Observance& o = m_observances[i];
            if (o.onsets.front() < first->onsets.front()) first = &o;
            for (long long onset : o.onsets) m_fixed.push_back({onset, i, o.offsetTo});
            if (!o.hasRule || o.rule.count > 0) continue;  // a counted rule's onsets are among the fixed
            int last = kLastYear;
            if (o.rule.hasUntil) last = std::min(last, FromCivilSeconds(o.rule.until).year + 1);
            if (last >= o.start.year) m_rules.push_back({i, o.start.year, last});
        }
        m_offsetBeforeAll = first->offsetFrom;
        std::sort(m_fixed.begin(), m_fixed.end());
        m_firstRuleYear = kLastYear + 1;
        for (const RuleSpan& span : m_rules) m_firstRuleYear = std::min(m_firstRuleYear, span.firstYear);
        m_blocks.resize(BlockOf(kLastYear + 1) + 1);
    }

    int OffsetAt(long long instant) const override {
        const Transition last = std::max(LastAtOrBefore(m_fixed, instant), LastRuleOnset(instant));
        return last.instant == kNone ? m_offsetBeforeAll : last.offset;
    }

private:
    // An observance with an uncounted rule, and the wall-clock years it may yield in.
    struct RuleSpan {
        size_t observance;
        int firstYear, lastYear;
    };
    struct Block {
        bool listed = false;
        std::vector<size_t> rules;  // of m_rules that may yield in its years
    };

    static size_t BlockOf(int utcYear) {
        return static_cast<size_t>(std::max(utcYear - kFirstBucketYear, 0) / kBlockYears);
    }

    const std::vector<size_t>& RulesNear(int utcYear) const {
        Block& block = m_blocks[std::min(BlockOf(utcYear), m_blocks.size() - 1)];
        if (!block.listed) {
            const int first = kFirstBucketYear + static_cast<int>(&block - m_blocks.data()) * kBlockYears;
            const int last = first + kBlockYears - 1;
            // A wall-clock year's onsets may fall in the UTC year before or after it.
            for (size_t r = 0; r < m_rules.size(); ++r) {
                if (m_rules[r].firstYear - 1 <= last && m_rules[r].lastYear + 1 >= first) block.rules.push_back(r);
            }
            block.listed = true;
        }
        return block.rules;
    }

    // The rules' onsets within the UTC year, sorted.
    const std::vector<Transition>& RuleOnsetsIn(int utcYear) const {
        auto known = m_years.find(utcYear);
        if (known != m_years.end()) return known->second;
        std::vector<Transition> onsets;
        const long long begin = StartOfUtcYear(utcYear), end = StartOfUtcYear(utcYear + 1);
        std::vector<long long> instants;
        for (size_t r : RulesNear(utcYear)) {
            const RuleSpan& span = m_rules[r];
            const Observance& o = m_observances[span.observance];
            instants.clear();
            for (int year = std::max(utcYear - 1, span.firstYear); year <= std::min(utcYear + 1, span.lastYear); ++year)
                AddRuleOnsets(o, year, instants);
            for (long long instant : instants) {
                if (instant >= begin && instant < end) onsets.push_back({instant, span.observance, o.offsetTo});
            }
        }
        std::sort(onsets.begin(), onsets.end());
        if (m_cachedOnsets + onsets.size() > kMaxCachedOnsets) {
            m_years.clear();
            m_cachedOnsets = 0;
        }
        m_cachedOnsets += onsets.size();
        return m_years.emplace(utcYear, std::move(onsets)).first->second;
    }

    // The last onset of a rule before the UTC year begins. Years without any are walked
    // once for the zone, not for every time.
    Transition RuleOnsetBefore(int utcYear) const {
        std::vector<int> walked;
        Transition found;
        for (int year = utcYear;;) {
            const auto known = m_before.find(year);
            if (known != m_before.end()) {
                found = known->second;
                break;
            }
            walked.push_back(year);
            const int previous = year - 1;
            if (previous < m_firstRuleYear - 1) break;
            if (RulesNear(previous).empty()) {
                // No rule yields in the whole block: go on from its first year.
                year = kFirstBucketYear + static_cast<int>(BlockOf(previous)) * kBlockYears;
                continue;
            }
            const std::vector<Transition>& onsets = RuleOnsetsIn(previous);
            if (!onsets.empty()) {
                found = onsets.back();
                break;
            }
            year = previous;
        }
        for (int year : walked) m_before[year] = found;
        return found;
    }

    Transition LastRuleOnset(long long instant) const {
        if (m_rules.empty()) return Transition();
        const int year = UtcYearOf(instant);
        if (year < m_firstRuleYear - 1) return Transition();
        const Transition inYear = LastAtOrBefore(RuleOnsetsIn(year), instant);
        return inYear.instant != kNone ? inYear : RuleOnsetBefore(year);
    }

    std::vector<Observance> m_observances;
    int m_offsetBeforeAll;
    std::vector<Transition> m_fixed;  // DTSTARTs, RDATEs and counted rules' occurrences
    std::vector<RuleSpan> m_rules;
    int m_firstRuleYear;
    // Worked out when first asked for. (A zone is read by one thread at a time.)
    mutable std::vector<Block> m_blocks;
    mutable std::unordered_map<int, std::vector<Transition>> m_years;
    mutable size_t m_cachedOnsets = 0;
    mutable std::unordered_map<int, Transition> m_before;
};

// One STANDARD or DAYLIGHT; false with whatWrong when it cannot be used.
bool ReadObservance(const Document& document, const Component& component, Observance& o, std::string& whatWrong) {
    // Of a repeated property the last line counts, except for RDATE, where all are gathered. The
    // pointers refer into document.lines.
    const ContentLine* dtstart = nullptr;
    const ContentLine* from = nullptr;
    const ContentLine* to = nullptr;
    const ContentLine* rrule = nullptr;
    std::vector<const ContentLine*> rdates;
    for (size_t index : component.properties) {
        const ContentLine& line = document.lines[index];
        if (line.Is("DTSTART")) dtstart = &line;
        else if (line.Is("TZOFFSETFROM")) from = &line;
        else if (line.Is("TZOFFSETTO")) to = &line;
        else if (line.Is("RRULE")) rrule = &line;
        else if (line.Is("RDATE")) rdates.push_back(&line);
    }
    const std::string where = component.name + " of line " + std::to_string(document.lines[component.begin].line);
    if (!dtstart || !to) {
        whatWrong = where + " has no " + (dtstart ? "TZOFFSETTO" : "DTSTART");
        return false;
    }
    if (!ReadOffset(to->value, o.offsetTo) || (from && !ReadOffset(from->value, o.offsetFrom))) {
        whatWrong = where + " has an offset that is not +HHMM or -HHMM";
        return false;
    }
    if (!from) o.offsetFrom = o.offsetTo;  // no change at its onset
    std::string why;
    if (!ParseDateTimeValue(dtstart->value, o.start, why)) {
        whatWrong = where + ": DTSTART: " + why;
        return false;
    }
    o.start.isDate = false;
    o.startWall = ToCivilSeconds(o.start);
    if (o.start.utc) o.startWall += o.offsetFrom;  // written as UTC by some programs
    // Rebuilt so that the date and time fields agree with startWall after a shift from UTC; the
    // rule takes its default month, day and time from here.
    o.start = FromCivilSeconds(o.startWall);
    // DTSTART is an onset even if the rule would not give it, so onsets is not left empty.
    o.onsets.push_back(o.startWall - o.offsetFrom);
    if (rrule) {
        if (!ReadRule(rrule->value, o.rule)) {
            whatWrong = where + ": RRULE \"" + rrule->value + "\" is not a yearly rule that can be followed";
            return false;
        }
        o.hasRule = true;
        if (o.rule.count > 0) ExpandCount(o);
    }
    for (const ContentLine* rdate : rdates) {
        for (const std::string& item : SplitValue(rdate->value, ',')) {
            DateTime time;
            if (!ParseDateTimeValue(item.substr(0, item.find('/')), time, why)) {
                whatWrong = where + ": RDATE: " + why;
                return false;
            }
            const long long value = ToCivilSeconds(time);
            o.onsets.push_back(time.utc ? value : value - o.offsetFrom);
        }
    }
    // Has to follow the last addition: LastOnset does a binary search, and the constructor of
    // VTimeZoneRules takes the front as the earliest.
    std::sort(o.onsets.begin(), o.onsets.end());
    return true;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The first TZID counts. The result is empty when there is none, and Define then leaves the zone
// out.
std::string VTimeZoneId(const Document& document, const Component& vtimezone) {
    for (size_t index : vtimezone.properties) {
        const ContentLine& line = document.lines[index];
        if (line.Is("TZID")) return UnescapeText(line.value);
    }
    return std::string();
}

// An unusable part is passed over as long as another one can be used, and whatWrong is then left
// untouched. Otherwise the result is null and the first problem is reported.
ZoneRulesPtr ReadVTimeZone(const Document& document, const Component& vtimezone, std::string& whatWrong) {
    std::vector<Observance> observances;
    std::string firstProblem;
    for (const Component& child : vtimezone.children) {
        if (child.name != "STANDARD" && child.name != "DAYLIGHT") continue;
        Observance o;
        std::string why;
        if (ReadObservance(document, child, o, why)) observances.push_back(std::move(o));
        else if (firstProblem.empty()) firstProblem = why;
    }
    if (observances.empty()) {
        whatWrong = firstProblem.empty() ? "the VTIMEZONE has no STANDARD or DAYLIGHT" : firstProblem;
        return nullptr;
    }
    return std::make_shared<VTimeZoneRules>(std::move(observances));
}

void CalendarZones::Define(const Document& document, const Component& calendar) {
    for (const Component& child : calendar.children) {
        if (child.name == "VTIMEZONE") DefineZone(document, child);
    }
}

void CalendarZones::DefineZone(const Document& document, const Component& vtimezone) {
    Defined defined;
    defined.tzid = VTimeZoneId(document, vtimezone);
    defined.rules = ReadVTimeZone(document, vtimezone, defined.problem);
    // A blank TZID (Exchange writes one) is a name too, which a blank TZID parameter names.
    bool named = !defined.tzid.empty();
    for (size_t index : vtimezone.properties) named = named || document.lines[index].Is("TZID");
    if (named) m_defined.push_back(std::move(defined));
}

void CalendarZones::Define(const std::vector<std::vector<std::string>>& vtimezones) {
    // The blocks are wrapped in a calendar so that ParseDocument and the other Define can handle
    // them. If parsing fails, nothing is defined. The rules keep their own values, so the local
    // document can go afterwards.
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (const std::vector<std::string>& block : vtimezones) {
        for (const std::string& line : block) text += line + "\r\n";
    }
    text += "END:VCALENDAR\r\n";
    Document document;
    Error ignored;
    if (ParseDocument(text, document, ignored) && !document.calendars.empty()) Define(document, document.calendars[0]);
}

bool CalendarZones::Find(const std::string& tzid, Zone& zone, std::string& whatWrong) const {
    const Defined* broken = nullptr;
    // Some programs write a space after the name in one place and not in the other.
    for (const Defined& defined : m_defined) {
        if (defined.tzid != tzid && Trimmed(defined.tzid) != Trimmed(tzid)) continue;
        // A definition without rules does not end the search, since a later one of the same name
        // may be readable. Of several broken ones the last is reported.
        if (defined.rules) {
            zone.kind = Zone::Named;
            zone.rules = defined.rules;
            return true;
        }
        broken = &defined;
    }
    // Reached only when no definition held here was usable, so a calendar's own rules take
    // precedence over the system's.
    if (FindZone(tzid, zone)) return true;
    whatWrong =
        broken ? "its VTIMEZONE cannot be read (" + broken->problem + ") and this system does not know the name"
               : "the file has no VTIMEZONE for it, and it is neither a zone of this system's table (such as "
                 "\"W. Europe Standard Time\") nor one's display name nor an IANA zone (such as \"Europe/Berlin\")";
    return false;
}

std::string CalendarZones::IanaOnlyKey(const std::string& tzid) const {
    for (const Defined& defined : m_defined) {
        if ((defined.tzid == tzid || Trimmed(defined.tzid) == Trimmed(tzid)) && defined.rules) return std::string();
    }
    return IanaOnlyZoneKey(tzid);
}

}  // namespace ical
