#!/usr/bin/env python3
"""The second peer of the host's import and export, with Python's icalendar (Debian's
python3-icalendar), doing the work of icaljs_peer.mjs:
    icalendar_peer.py import FILE.ics STORE.json   parse, read every event, write JSON
    icalendar_peer.py export STORE.json FILE.ics   every appointment as a VEVENT
"""
import datetime
import json
import sys

import icalendar


def text(value):
    return value.strftime("%Y-%m-%d %H:%M:%S")


def as_start(value):
    """A date as midnight, a time in a zone as UTC, a floating time as it is."""
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(datetime.timezone.utc)
        return value
    return datetime.datetime(value.year, value.month, value.day)


def import_file(source, target):
    with open(source, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    vevents = calendar.walk("VEVENT")
    # Occurrences grouped by UID once, as the ical.js peer hands them to each event.
    occurrences = {}
    for vevent in vevents:
        if "RECURRENCE-ID" in vevent:
            occurrences.setdefault(str(vevent.get("UID")), []).append(vevent)
    appointments = []
    for oid, vevent in enumerate(vevents, 1):
        own = [] if "RECURRENCE-ID" in vevent else occurrences.get(str(vevent.get("UID")), [])
        start_value = vevent.decoded("DTSTART")
        start = as_start(start_value)
        if "DTEND" in vevent:
            end = as_start(vevent.decoded("DTEND"))
        elif "DURATION" in vevent:
            end = start + vevent.decoded("DURATION")
        else:
            end = start
        appointments.append({
            "oid": oid, "subject": str(vevent.get("SUMMARY", "")), "location": str(vevent.get("LOCATION", "")),
            "start": text(start), "end": text(end), "allDay": not isinstance(start_value, datetime.datetime),
            "recurring": "RRULE" in vevent or "RDATE" in vevent or bool(own), "patternStart": text(start),
            "uid": str(vevent.get("UID", "")),
        })
    with open(target, "w") as f:
        json.dump({"format": "tarvix-pim-store", "version": 1, "nextOid": len(appointments) + 1,
                   "appointments": appointments}, f, indent=2)


def export_store(source, target):
    with open(source) as f:
        store = json.load(f)
    calendar = icalendar.Calendar()
    calendar.add("prodid", "-//Tarvix//Benchmark//EN")
    calendar.add("version", "2.0")
    for a in store["appointments"]:
        vevent = icalendar.Event()
        vevent.add("uid", str(a["oid"]))
        vevent.add("summary", a.get("subject", ""))
        vevent.add("location", a.get("location", ""))
        vevent.add("dtstart", datetime.datetime.strptime(a["start"], "%Y-%m-%d %H:%M:%S"))
        vevent.add("dtend", datetime.datetime.strptime(a["end"], "%Y-%m-%d %H:%M:%S"))
        calendar.add_component(vevent)
    with open(target, "wb") as f:
        f.write(calendar.to_ical())


if __name__ == "__main__":
    mode, source, target = sys.argv[1:4]
    (import_file if mode == "import" else export_store)(source, target)
