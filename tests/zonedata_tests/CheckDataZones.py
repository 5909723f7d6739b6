#!/usr/bin/env python3
"""The data files against the IANA database: for every city of citylist.txt and every
year from this one to 2037, its zone key's offset in timezones.txt and the platform's rule
for that key (the records scripts/gen-zone-records writes, through Pocket Outlook's index
of the key) must be those of the city's IANA zone in data/cityzones.txt. A disagreement
fails unless the city's line there names it a known limit, with its reason.

Usage: CheckDataZones.py SOURCE_DIR
"""

import datetime
import os
import re
import sys


def read_lines(path, encoding):
    with open(path, encoding=encoding) as text:
        return [line.rstrip("\r\n") for line in text if line.strip() and not line.startswith("#")]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(__file__)))
    sys.path.insert(0, os.path.join(root, "scripts"))
    import zonerecords

    mains = zonerecords.main_zones()
    index_source = open(os.path.join(root, "win32", "src", "TimeZoneIndex.cpp"), encoding="utf-8").read()
    keys = {}
    for found in re.finditer(r'\{(\d+), L"([^"]+)", (?:L"([^"]+)"|nullptr)\}', index_source):
        names = [name for name in (found.group(2), found.group(3)) if name]
        keys[int(found.group(1))] = next((name for name in names if name in mains), names[0])
    offsets = {}
    for line in read_lines(os.path.join(root, "data", "timezones.txt"), "cp1252"):
        fields = line.split(",")
        offsets[int(fields[0])] = fields[1]
    cities = {}
    for line in read_lines(os.path.join(root, "data", "citylist.txt"), "cp1252"):
        fields = line.split(",")
        cities[int(fields[0])] = (line[len(fields[0]) + 1:line.rfind(",")], int(fields[-1]))
    zones, limits = {}, {}
    for line in read_lines(os.path.join(root, "data", "cityzones.txt"), "utf-8"):
        fields = line.split(",", 2)
        zones[int(fields[0])] = fields[1]
        if len(fields) > 2:
            limits[int(fields[0])] = fields[2]

    first = datetime.date.today().year
    records = {}

    def records_of(zone):
        if zone not in records:
            records[zone] = zonerecords.zone_records(zone, first, zonerecords.LAST_YEAR)
        return records[zone]

    failures, limited = [], 0
    for city, (name, zone_key) in sorted(cities.items()):
        if city not in zones:
            failures.append("%d %s: not in cityzones.txt" % (city, name))
            continue
        key = keys.get(zone_key)
        if key is None or key not in mains:
            failures.append("%d %s: zone key %d names no zone of the platform" % (city, name, zone_key))
            continue
        truth, platform = records_of(zones[city]), records_of(mains[key])
        text = offsets.get(zone_key, "")
        sign = -1 if text.startswith("-") else 1
        minutes = sign * (int(text[1:3]) * 60 + int(text[4:6])) if re.match(r"[+-]\d\d:\d\d", text) else None
        problems = []
        for year in range(first, zonerecords.LAST_YEAR + 1):
            if truth[year].tzi() != platform[year].tzi():
                problems.append("%d: the rule of %s is not that of %s" % (year, key, zones[city]))
            if minutes is None or minutes * 60 != truth[year].standard:
                problems.append("%d: timezones.txt gives %d %s, %s has UTC%+.2f" %
                                (year, zone_key, text, zones[city], truth[year].standard / 3600))
        if problems and city in limits:
            limited += 1
        elif problems:
            failures.append("%d %s (zone key %d): %s" % (city, name, zone_key, problems[0]))
        elif city in limits:
            failures.append("%d %s: listed as a known limit, but agrees" % (city, name))
    print("%d cities, %d years from %d: %d disagreements, %d known limits"
          % (len(cities), zonerecords.LAST_YEAR + 1 - first, first, len(failures), limited))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
