"""The platform's time-zone records made from the IANA time-zone database.

Each key under the registry's Time Zones stands for the IANA zone that Unicode CLDR's
windowsZones.xml names for it (territory "001"). Its records are worked out from that
zone's transitions as Python's zoneinfo reads them from the installed tzdata: a "TZI" for
the current year's rule and, under "Dynamic DST", one record for every year. A year's two
switches are written as the month, the weekday and the week of that year's dates (week 5
when it is the month's last such weekday), so that the record holds exactly in its year
and, where the rule is a weekday rule, in the years around it.

Used by scripts/gen-zone-records, which writes the records into a Wine prefix, and by
the checks that compare the records and the data files with the IANA database.
"""

import calendar
import datetime
import os
import re
import struct
import xml.etree.ElementTree as ElementTree
import zoneinfo

ZONEINFO = "/usr/share/zoneinfo"
CLDR = "/usr/share/unicode/cldr/common"
FIRST_YEAR = 1970
LAST_YEAR = 2037
TIME_ZONES_KEY = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Time Zones"
# The value under the Time Zones key that names the tzdata release the records come from.
VERSION_VALUE = "TzdataVersion"

# Keys whose CLDR zone of this release has since changed its rules away from the key's:
# the zone that CLDR names for the key in later releases.
LATER_MAIN_ZONES = {
    # Chihuahua moved to UTC-06 in 2022; the key stayed with Sinaloa's UTC-07.
    "Mountain Standard Time (Mexico)": "America/Mazatlan",
    # Almaty moved to UTC+05 in 2024; the key stayed with Bishkek's UTC+06.
    "Central Asia Standard Time": "Asia/Bishkek",
}

_DAY = 86400


def tzdata_version(zoneinfo_dir=ZONEINFO):
    """The release named at the head of tzdata.zi ("2026f")."""
    try:
        with open(os.path.join(zoneinfo_dir, "tzdata.zi"), encoding="utf-8") as zi:
            found = re.match(r"#\s*version\s+(\S+)", zi.readline())
    except OSError:
        found = None
    return found.group(1) if found else "unknown"


def main_zones(cldr=CLDR):
    """Key under Time Zones -> its IANA zone (CLDR's territory "001")."""
    tree = ElementTree.parse(os.path.join(cldr, "supplemental", "windowsZones.xml"))
    zones = {z.get("other"): z.get("type").split()[0]
             for z in tree.iter("mapZone") if z.get("territory") == "001"}
    zones.update({k: v for k, v in LATER_MAIN_ZONES.items() if k in zones})
    return zones


def offset_at(zone, instant):
    """Seconds east of UTC in force at the instant (seconds from 1970 UTC)."""
    moment = datetime.datetime.fromtimestamp(instant, datetime.timezone.utc).astimezone(zone)
    return int(moment.utcoffset().total_seconds())


def _year_start(year):
    return calendar.timegm((year, 1, 1, 0, 0, 0))


def _tzif_changes(name):
    """[(instant, offset after)] of every change of offset that the zone's TZif file lists,
    and the first year that its list no longer covers (its footer's rule takes over)."""
    path = next((os.path.join(d, name) for d in zoneinfo.TZPATH if os.path.isfile(os.path.join(d, name))), None)
    if path is None:
        return [], FIRST_YEAR
    with open(path, "rb") as tzif:
        data = tzif.read()
    counts = struct.unpack(">6l", data[20:44])
    isut, isstd, leap, times, types, chars = counts
    if data[4:5] < b"2":
        return [], FIRST_YEAR
    start = 44 + times * 5 + types * 6 + chars + leap * 8 + isstd + isut  # the 64-bit part
    isut, isstd, leap, times, types, chars = struct.unpack(">6l", data[start + 20:start + 44])
    at = start + 44
    instants = struct.unpack(">%dq" % times, data[at:at + times * 8])
    at += times * 8
    kinds = data[at:at + times]
    at += times
    offsets = [struct.unpack(">lBB", data[at + i * 6:at + i * 6 + 6])[0] for i in range(types)]
    changes, previous = [], None
    for instant, kind in zip(instants, kinds):
        if offsets[kind] != previous:
            changes.append((instant, offsets[kind]))
        previous = offsets[kind]
    footer = data.rsplit(b"\n", 2)[-2] if data.endswith(b"\n") else b""
    # A footer with a rule keeps switching after the list's last entry.
    covered = datetime.datetime.utcfromtimestamp(instants[-1]).year if instants and b"," in footer else LAST_YEAR + 1
    return changes, covered


_changes_cache = {}


def _scanned_transitions(zone, begin, end):
    """The switches in [begin, end), found day by day and then to the second."""
    found = []
    previous = offset_at(zone, begin)
    t = begin
    while t < end:
        nxt = min(t + _DAY, end)
        current = offset_at(zone, nxt)
        if current != previous:
            low, high = t, nxt  # offset changes in (low, high]
            while high - low > 1:
                middle = (low + high) // 2
                if offset_at(zone, middle) == previous:
                    low = middle
                else:
                    high = middle
            found.append((high, previous, current))
        previous, t = current, nxt
    return found


def transitions(zone, year):
    """The switches whose instant falls in the year on the clock they leave:
    [(instant, offset before, offset after)]."""
    # A day either side, wider than any offset, so that no switch of the year is missed.
    begin, end = _year_start(year) - _DAY, _year_start(year + 1) + _DAY
    name = str(zone.key)
    if name not in _changes_cache:
        _changes_cache[name] = _tzif_changes(name)
    changes, covered = _changes_cache[name]
    if year < covered - 1:
        found, previous = [], offset_at(zone, begin)
        for instant, after in changes:
            if instant <= begin:
                continue
            if instant >= end:
                break
            if after != previous:
                found.append((instant, previous, after))
            previous = after
    else:
        found = _scanned_transitions(zone, begin, end)
    return [s for s in found if datetime.datetime.utcfromtimestamp(s[0] + s[1]).year == year]


def _wall(instant, offset):
    return datetime.datetime.utcfromtimestamp(instant + offset)


def _weekday_date(wall):
    """A SYSTEMTIME in the day-of-week-in-month form that gives this wall-clock time."""
    days = calendar.monthrange(wall.year, wall.month)[1]
    week = 5 if wall.day + 7 > days else (wall.day - 1) // 7 + 1
    weekday = (wall.weekday() + 1) % 7  # 0 is Sunday
    return (0, wall.month, weekday, week, wall.hour, wall.minute, wall.second, 0)


NO_DATE = (0,) * 8


class Record:
    """A TIME_ZONE_INFORMATION's rules: biases in minutes, UTC = local + bias."""

    def __init__(self, standard, daylight=None, begins=None, ends=None):
        # Offsets in seconds east of UTC; begins/ends are SYSTEMTIME tuples.
        self.standard = standard
        self.daylight = daylight if daylight is not None else standard
        self.daylight_date = begins or NO_DATE
        self.standard_date = ends or NO_DATE

    def tzi(self):
        """The 44-byte "TZI" value."""
        bias = -round(self.standard / 60)
        daylight_bias = -round((self.daylight - self.standard) / 60)
        return struct.pack("<lll8H8H", bias, 0, daylight_bias, *self.standard_date, *self.daylight_date)

    def observes(self):
        return self.standard_date[1] != 0 and self.daylight_date[1] != 0 and self.daylight != self.standard


def _two_offsets_record(year, low, high, into_high, into_low):
    """low most of the time and high from into_high until into_low (instants; None for the
    turn of the year): the record that says so for the year."""
    turn = _year_start(year)
    begins = _weekday_date(_wall(into_high if into_high is not None else turn - low, low))
    ends = _weekday_date(_wall(into_low if into_low is not None else turn - high, high))
    return Record(low, high, begins, ends)


def _agreement(zone, year, record, switches):
    """How many seconds of the year the record gives the zone's offset for: both change
    only at their switches, so each stretch between two of them is one comparison."""
    rules = YearRules(record, year)
    start, end = _year_start(year), _year_start(year + 1)
    cuts = {start, end} | {t for t, _, _ in switches if start < t < end}
    if record.observes():
        cuts |= {t for t in (rules.begins, rules.ends) if start < t < end}
    cuts = sorted(cuts)
    return sum(b - a for a, b in zip(cuts, cuts[1:]) if rules.offset_at((a + b) // 2) == offset_at(zone, (a + b) // 2))


def year_record(zone, year):
    """The record of the zone's rules in the year. Two switches between two offsets, one
    switch, or none are written exactly; a year with more (Morocco around Ramadan) takes
    the record that gives the right offset on most of its hours."""
    switches = transitions(zone, year)
    if not switches:
        return Record(offset_at(zone, _year_start(year) + _DAY // 2))
    if len(switches) == 1:
        (instant, before, after), = switches
        low, high = min(before, after), max(before, after)
        if after > before:
            return _two_offsets_record(year, low, high, instant, None)
        return _two_offsets_record(year, low, high, None, instant)
    offsets = {before for _, before, _ in switches} | {after for _, _, after in switches}
    if len(switches) == 2 and len(offsets) == 2 and switches[0][1] == switches[1][2]:
        low, high = min(offsets), max(offsets)
        into_high = next(t for t, _, after in switches if after == high)
        into_low = next(t for t, _, after in switches if after == low)
        return _two_offsets_record(year, low, high, into_high, into_low)
    candidates = [Record(o) for o in sorted(offsets)]
    for low in offsets:
        for high in offsets:
            if high <= low:
                continue
            ups = [t for t, _, after in switches if after == high] + [None]
            downs = [t for t, _, after in switches if after == low] + [None]
            candidates += [_two_offsets_record(year, low, high, u, d) for u in ups for d in downs if (u, d) != (None, None)]
    return max(candidates, key=lambda record: _agreement(zone, year, record, switches))


def _rule_instant(date, year, offset):
    """The instant of a SYSTEMTIME date of the record in the year, on the clock at offset."""
    _, month, weekday, week, hour, minute, second, _ = date
    first = (weekday - (calendar.weekday(year, month, 1) + 1) % 7) % 7 + 1
    day = first + 7 * (week - 1)
    while day > calendar.monthrange(year, month)[1]:
        day -= 7
    return calendar.timegm((year, month, day, hour, minute, second)) - offset


class YearRules:
    """The offset that a year's record gives, as the platform evaluates it."""

    def __init__(self, record, year):
        self.record = record
        if record.observes():
            self.begins = _rule_instant(record.daylight_date, year, record.standard)
            self.ends = _rule_instant(record.standard_date, year, record.daylight)

    def offset_at(self, instant):
        r = self.record
        if not r.observes():
            return r.standard
        if self.begins < self.ends:
            inside = self.begins <= instant < self.ends
        else:  # daylight time across the turn of the year
            inside = instant >= self.begins or instant < self.ends
        return r.daylight if inside else r.standard


def zone_records(iana, first=FIRST_YEAR, last=LAST_YEAR):
    """{year: Record} for the IANA zone."""
    zone = zoneinfo.ZoneInfo(iana)
    return {year: year_record(zone, year) for year in range(first, last + 1)}


def _hex(data):
    return ",".join("%02x" % b for b in data)


def reg_text(records_by_key, current_year, version):
    """A REGEDIT4 file that writes each key's TZI and its Dynamic DST again, keeping every
    other value (Display, Std, Dlt) as it is."""
    lines = ["REGEDIT4", "", "[%s]" % TIME_ZONES_KEY, '"%s"="%s"' % (VERSION_VALUE, version), ""]
    for key in sorted(records_by_key):
        records = records_by_key[key]
        years = sorted(records)
        path = "%s\\%s" % (TIME_ZONES_KEY, key)
        lines += ["[-%s\\Dynamic DST]" % path, "",
                  "[%s]" % path, '"TZI"=hex:%s' % _hex(records[current_year].tzi()), "",
                  "[%s\\Dynamic DST]" % path,
                  '"FirstEntry"=dword:%08x' % years[0], '"LastEntry"=dword:%08x' % years[-1]]
        lines += ['"%d"=hex:%s' % (year, _hex(records[year].tzi())) for year in years]
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


def prefix_keys(prefix):
    """The keys under Time Zones in a prefix's system.reg."""
    pattern = re.compile(r"^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Time Zones\\\\([^\\\]]+)\]")
    keys = []
    with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as reg:
        for line in reg:
            found = pattern.match(line)
            if found:
                keys.append(found.group(1).replace("\\\\", "\\"))
    return keys
