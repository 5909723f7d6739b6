#!/usr/bin/env python3
"""The records that scripts/gen-zone-records writes, evaluated as the platform evaluates
them, against Python's zoneinfo over the same tzdata: for every key of CLDR's table and
the years below, the offset just before and at each of the year's switches and in the
middle of each stretch between them. Years with more than two switches take the rule of
most days (Morocco around Ramadan); those are only counted.

Usage: CheckZoneRecords.py SOURCE_DIR
"""

import os
import sys
import zoneinfo

YEARS = [1970, 1995, 2000, 2011, 2016, 2023, 2027, 2035, 2037]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(__file__)))
    sys.path.insert(0, os.path.join(root, "scripts"))
    import zonerecords

    failures, instants, most_days = [], 0, []
    for key, iana in sorted(zonerecords.main_zones().items()):
        zone = zoneinfo.ZoneInfo(iana)
        for year in YEARS:
            record = zonerecords.year_record(zone, year)
            rules = zonerecords.YearRules(record, year)
            switches = [t for t, _, _ in zonerecords.transitions(zone, year)]
            if len(switches) > 2:
                most_days.append("%s %d" % (key, year))
                continue
            start, end = zonerecords._year_start(year), zonerecords._year_start(year + 1)
            cuts = [start] + switches + [end]
            moments = [t for s in switches for t in (s - 1, s)] + [(a + b) // 2 for a, b in zip(cuts, cuts[1:])]
            for moment in moments:
                instants += 1
                truth, given = zonerecords.offset_at(zone, moment), rules.offset_at(moment)
                if truth != given:
                    failures.append("%s (%s) at %d in %d: UTC%+.2f, zoneinfo UTC%+.2f"
                                    % (key, iana, moment, year, given / 3600, truth / 3600))
    print("%d instants of %d years: %d disagreements; the rule of most days in %s"
          % (instants, len(YEARS), len(failures), ", ".join(most_days) or "no year"))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
