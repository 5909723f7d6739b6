#!/usr/bin/env python3
"""The figures that need a program beside the host's own: a run's start-up against a bare
Wine program, the store against Python's json, and iCalendar import and export against
ical.js. Prints rows of the table that scripts/bench prints; checks nothing.

    compare.py startup|store|ical|shapes --bin BIN --work FOLDER [--icaljs MODULE_FOLDER]
"""
import argparse
import datetime
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE = "wine"  # the loader of the architecture, from --wine


def thousands(n):
    return f"{n:,}"


def row(work, size, ms, baseline, baseline_ms, goal=0.0, unit="ms"):
    ratio = ms / baseline_ms if baseline_ms else 0.0
    if goal and ratio <= goal:
        verdict = f"<= {goal:.1f}x: met"
    elif goal:
        verdict = f"<= {goal:.1f}x: {(ratio / goal - 1) * 100:.0f}% over"
    else:
        verdict = "-"
    print(f"| {work} | {size} | {ms:.1f} {unit} | {baseline} | {baseline_ms:.1f} {unit} | {ratio:.2f}x | {verdict} |",
          flush=True)


def repeats_for(size):
    return 3 if size >= 100000 else 5 if size >= 10000 else 9


def set_up(command):
    """Runs a step that prepares what is measured: its output stays out of the table, and a
    failure ends the benchmark with what the step said."""
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        set_up_failed(command, done.stderr)


def set_up_failed(command, errors):
    """Ends the benchmark: a command it needed failed, with the end of what it said."""
    sys.exit(f"benchmark set-up failed: {' '.join(command)}: {errors.decode(errors='replace')[-500:]}")


def timed(command, cwd=None, env=None, piped=False):
    """Wall-clock ms and peak resident MB of one run of the command: its output goes to
    files, or with `piped` through pipes read to their end, as a caller capturing it does."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        if piped:
            done = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M"] + command, cwd=cwd, env=env,
                                  capture_output=True)
            errors.write(done.stderr)
        else:
            done = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M"] + command, cwd=cwd, env=env,
                                  stdout=subprocess.DEVNULL, stderr=errors)
        ms = (time.perf_counter() - start) * 1e3
        if done.returncode != 0:
            errors.seek(0)
            set_up_failed(command, errors.read())
        peak_kb = int(report.read().split()[-1])
    return ms, peak_kb / 1024.0


def median_run(command, repeats, prepare=None, cwd=None, env=None, piped=False):
    """One run to warm up, then the medians of time and peak memory over the repeats."""
    times, peaks = [], []
    for i in range(repeats + 1):
        if prepare:
            prepare()
        ms, mb = timed(command, cwd, env, piped)
        if i:
            times.append(ms)
            peaks.append(mb)
    return statistics.median(times), statistics.median(peaks)


def median_pair(first, second, repeats):
    """The medians of two commands timed in turns, one run of each to warm up: so that
    both meet the same state of the machine and of the Wine session."""
    times = ([], [])
    for i in range(repeats + 1):
        for which, command in enumerate((first, second)):
            ms, _ = timed(command)
            if i:
                times[which].append(ms)
    return statistics.median(times[0]), statistics.median(times[1])


def median_of(op, repeats):
    op()
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        op()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


# ---------------------------------------------------------------------------------------

def startup(args):
    host = os.path.join(args.bin, "pimhost.exe")
    store = os.path.join(args.work, "startup.json")
    script = os.path.join(args.work, "cancel.txt")
    if os.path.exists(store):
        os.remove(store)
    with open(script, "w") as f:
        f.write("press Cancel\n")
    set_up([WINE, host, "--store", wine_path(store), "add", "--subject", "Call", "--start", "2027-01-05 09:05"])
    bare, run = median_pair([WINE, os.path.join(args.bin, "bench_bare.exe")],
                            [WINE, host, "--store", wine_path(store), "run", "--script", wine_path(script), "1"], 15)
    row("run, script: press Cancel (process start to end)", "533 cities", run,
        "bare Wine program showing one window", bare, 2.0)
    listing, _ = median_run([WINE, host, "--store", wine_path(store), "list"], 15)
    row("list (process start to end)", "1 appointment", listing, "bare Wine program showing one window", bare)
    wrapped_commands(args, store)
    # A run on a large store: what its readings of the store cost, against one reading.
    large = os.path.join(args.work, "startup-100000.json")
    make_store(large, 100000)

    def read_once():
        with open(large) as f:
            return json.load(f)

    once = median_of(read_once, 5)
    run_large, _ = median_run([WINE, host, "--store", wine_path(large), "run", "--script", wine_path(script), "1"], 5)
    row("run, script: press Cancel (process start to end)", "100,000 appointments", run_large,
        "Python json.load of the store, once", once, 2.0)


def wrapped_commands(args, store):
    """`scripts/pimhost list` as a script calls it, its streams captured through pipes,
    against the same with its streams in files: each in a session of its own, as a command
    alone meets Wine, in a prefix of the benchmark's own (the run's session would hide
    what a session's start and end cost)."""
    env = dict(os.environ, WINEPREFIX=os.path.join(args.work, "wineprefix-alone"))
    wrapper = os.path.join(HERE, "..", "..", "scripts", "pimhost")
    command = [wrapper, "--store", store, "list"]
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)

    def session_ended():
        subprocess.run(["wineserver", "-w"], env=env, check=False)

    in_files, _ = median_run(command, 5, session_ended, env=env)
    piped, _ = median_run(command, 5, session_ended, env=env, piped=True)
    row("scripts/pimhost list, both streams read through pipes (start to end of the reading)", "1 appointment",
        piped, "the same, its streams in files", in_files)


# ---------------------------------------------------------------------------------------

SUBJECTS = ["Weekly planning", "Call with the Lima office", "Dentist", "Quarterly review", "Lunch"]


def make_store(path, count):
    """A store as the host writes it: the format's header and `count` appointments."""
    rng = random.Random(count)
    items = []
    for oid in range(1, count + 1):
        day = 45292 + oid * 0.37
        start = time.gmtime((day - 25569) * 86400)
        end = time.gmtime((day - 25569) * 86400 + 3600)
        items.append({
            "oid": oid,
            "subject": f"{SUBJECTS[oid % 5]} {oid}",
            "location": "Office-->Tokyo - 9:30 (235)" if oid % 3 == 0 else f"Room {rng.randrange(40)}",
            "start": time.strftime("%Y-%m-%d %H:%M:%S", start),
            "end": time.strftime("%Y-%m-%d %H:%M:%S", end),
            "allDay": oid % 50 == 0,
            "recurring": oid % 20 == 0,
            "patternStart": time.strftime("%Y-%m-%d %H:%M:%S", start),
        })
    with open(path, "w") as f:
        json.dump({"format": "tarvix-pim-store", "version": 1, "nextOid": count + 1, "appointments": items}, f,
                  indent=2)


def store(args):
    for count in (1000, 10000, 100000):
        path = os.path.join(args.work, f"store-{count}.json")
        make_store(path, count)
        repeats = repeats_for(count)
        out = subprocess.run([WINE, os.path.join(args.bin, "bench_store.exe"), wine_path(path), str(repeats)],
                             check=True, capture_output=True, text=True).stdout.split()
        load_ms, save_ms, update_ms = float(out[1]), float(out[2]), float(out[3])
        copy = path + ".py.json"

        def load():
            with open(path) as f:
                return json.load(f)

        def load_dump():
            data = load()
            with open(copy, "w") as f:
                json.dump(data, f, indent=2)

        python_ms = median_of(load_dump, repeats)
        python_load_ms = median_of(load, repeats)
        os.remove(copy)
        size = f"{thousands(count)} appointments ({os.path.getsize(path) / 1e6:.1f} MB)"
        row("store load", size, load_ms, "Python json.load", python_load_ms, 1.5 if count >= 100000 else 0.0)
        row("store load + save", size, load_ms + save_ms, "Python json.load + json.dump", python_ms, 2.0)
        row("store update (lock, load, change one, save)", size, update_ms, "Python json.load + json.dump",
            python_ms)


# ---------------------------------------------------------------------------------------

ICS_HEADER = (
    "BEGIN:VCALENDAR\r\nPRODID:-//Tarvix//Benchmark//EN\r\nVERSION:2.0\r\nCALSCALE:GREGORIAN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n")


def make_ics(path, count):
    """Events as calendar programs export them: UTC times, times in a zone with its
    VTIMEZONE, all-day and weekly events, escaped text and long lines."""
    parts = [ICS_HEADER]
    for i in range(count):
        day = f"{2024 + i // 336:04d}{i % 12 + 1:02d}{i % 28 + 1:02d}"
        hour = f"{8 + i % 10:02d}"
        parts.append(f"BEGIN:VEVENT\r\nUID:event-{i}@bench.tarvix\r\nDTSTAMP:20240101T120000Z\r\n")
        kind = i % 4
        if kind == 0:
            parts.append(f"DTSTART:{day}T{hour}0000Z\r\nDTEND:{day}T{hour}3000Z\r\n")
        elif kind == 1:
            parts.append(f"DTSTART;TZID=Europe/Berlin:{day}T{hour}0000\r\nDTEND;TZID=Europe/Berlin:{day}T{hour}4500\r\n")
        elif kind == 2:
            parts.append(f"DTSTART;VALUE=DATE:{day}\r\n")
        else:
            parts.append(f"DTSTART;TZID=Europe/Berlin:{day}T{hour}0000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n")
        parts.append(f"SUMMARY:Planning session number {i} with the team\\, in person\r\n"
                     "LOCATION:Marina Bay Financial Centre\\, Tower 3\\, 12 Marina Boulevard\\, Singapore 018982\r\n"
                     "END:VEVENT\r\n")
    parts.append("END:VCALENDAR\r\n")
    with open(path, "w", newline="") as f:
        f.write("".join(parts))


def make_exceptions_ics(path, count, sequence):
    """One daily series in Berlin with an override for each of its first count days."""
    parts = [ICS_HEADER, "BEGIN:VEVENT\r\nUID:series@bench.tarvix\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
             "DTEND;TZID=Europe/Berlin:20240101T100000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Daily\r\nEND:VEVENT\r\n"]
    first = datetime.date(2024, 1, 1)
    for i in range(count):
        day = (first + datetime.timedelta(days=i)).strftime("%Y%m%d")
        parts.append(f"BEGIN:VEVENT\r\nUID:series@bench.tarvix\r\nRECURRENCE-ID;TZID=Europe/Berlin:{day}T090000\r\n"
                     f"DTSTART;TZID=Europe/Berlin:{day}T110000\r\nDTEND;TZID=Europe/Berlin:{day}T120000\r\n"
                     f"SEQUENCE:{sequence}\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n")
    parts.append("END:VCALENDAR\r\n")
    with open(path, "w", newline="") as f:
        f.write("".join(parts))


def reimport_exceptions(args, host):
    """A newer copy of each of a series' exceptions, against the first import of the same
    file: the two grow alike when occurrences are found by index."""
    for count in (1000, 4000, 16000):
        first, newer = (os.path.join(args.work, f"exceptions-{count}-{s}.ics") for s in (0, 1))
        make_exceptions_ics(first, count, 0)
        make_exceptions_ics(newer, count, 1)
        stored = os.path.join(args.work, f"exceptions-{count}.json")

        def fresh():
            if os.path.exists(stored):
                os.remove(stored)

        def imported_once():
            fresh()
            set_up([WINE, host, "--store", wine_path(stored), "import", wine_path(first)])

        base_ms, _ = median_run([WINE, host, "--store", wine_path(stored), "import", wine_path(first)], 3, fresh)
        again_ms, _ = median_run([WINE, host, "--store", wine_path(stored), "import", wine_path(newer)], 3,
                                 imported_once)
        size = f"{thousands(count)} exceptions ({os.path.getsize(newer) / 1e6:.1f} MB)"
        row("re-import, each exception newer", size, again_ms, "first import of the series", base_ms, 2.0)


def icalendar_python():
    """A Python that has the icalendar module (Debian's python3-icalendar), or None."""
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        if os.path.exists(python) and subprocess.run([python, "-c", "import icalendar"], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode == 0:
            return python
    return None


def ical(args):
    host = os.path.join(args.bin, "pimhost.exe")
    peer = os.path.join(HERE, "icaljs_peer.mjs")
    has_peer = args.icaljs and os.path.isdir(args.icaljs)
    os.environ["ICALJS"] = args.icaljs or ""
    if not has_peer:
        print("| import, export | - | - | ical.js (not installed: npm missing or offline) | - | - | - |")
    python = icalendar_python()
    python_peer = os.path.join(HERE, "icalendar_peer.py")
    if not python:
        print("| import, export | - | - | Python icalendar (not installed: python3-icalendar) | - | - | - |")
    # What an import of one event takes: a Wine program's own memory, beside which the
    # peaks are told.
    empty_ics = os.path.join(args.work, "events-empty.ics")
    with open(empty_ics, "w", newline="") as f:
        f.write(MEMORY_HEAD + MEMORY_EVENT + "END:VCALENDAR\r\n")
    empty_store = os.path.join(args.work, "imported-empty.json")

    def no_store():
        if os.path.exists(empty_store):
            os.remove(empty_store)

    _, empty_mb = median_run([WINE, host, "--store", wine_path(empty_store), "import", wine_path(empty_ics)], 5,
                             no_store)
    row("import peak memory, an empty calendar (the fixed cost)", "1 event", empty_mb, "-", 0, unit="MB")
    for count in (1000, 10000, 100000):
        ics = os.path.join(args.work, f"events-{count}.ics")
        make_ics(ics, count)
        file_mb = os.path.getsize(ics) / 1e6
        size = f"{thousands(count)} events ({file_mb:.1f} MB)"
        repeats = repeats_for(count)
        imported = os.path.join(args.work, f"imported-{count}.json")

        def fresh():
            if os.path.exists(imported):
                os.remove(imported)

        ours_ms, ours_mb = median_run([WINE, host, "--store", wine_path(imported), "import", wine_path(ics)],
                                      repeats, fresh)
        fresh()
        set_up([WINE, host, "--store", wine_path(imported), "import", wine_path(ics)])
        exported = os.path.join(args.work, f"exported-{count}.ics")
        exp_ms, exp_mb = median_run([WINE, host, "--store", wine_path(imported), "export", wine_path(exported)],
                                    repeats)
        if has_peer:
            peer_json = os.path.join(args.work, f"icaljs-{count}.json")
            js_ms, js_mb = median_run(["node", peer, "import", ics, peer_json], repeats)
            row("import (process start to end)", size, ours_ms, "ical.js: parse, events, store JSON", js_ms, 0.5)
            jsx_ms, jsx_mb = median_run(["node", peer, "export", imported, exported + ".js.ics"], repeats)
            row("export (process start to end)", size, exp_ms, "ical.js: store JSON to iCalendar", jsx_ms, 0.5)
            row("import peak memory", size, ours_mb, "ical.js import", js_mb, unit="MB")
            row("export peak memory", size, exp_mb, "ical.js export", jsx_mb, unit="MB")
        if python:
            # Python's icalendar takes about 36 s for 100,000 events: one run there.
            py_repeats = 1 if count >= 100000 else repeats
            py_ms, _ = median_run([python, python_peer, "import", ics, ics + ".py.json"], py_repeats)
            row("import (process start to end)", size, ours_ms, "Python icalendar: parse, events, store JSON", py_ms,
                0.5)
            pyx_ms, _ = median_run([python, python_peer, "export", imported, exported + ".py.ics"], py_repeats)
            row("export (process start to end)", size, exp_ms, "Python icalendar: store JSON to iCalendar", pyx_ms,
                0.5)
        export_mb = os.path.getsize(exported) / 1e6
        row("import peak memory", size, ours_mb, "the file's size", file_mb, 10.0, unit="MB")
        row("export peak memory", size, exp_mb, "the written file's size", export_mb, 10.0, unit="MB")
        row("import peak memory above the empty import's", size, ours_mb - empty_mb, "the file's size", file_mb, 10.0,
            unit="MB")
        row("export peak memory above the empty import's", size, exp_mb - empty_mb, "the written file's size",
            export_mb, 10.0, unit="MB")
    reimport_exceptions(args, host)


# ---------------------------------------------------------------------------------------
# The shapes that were slow: each at two sizes, the larger against the smaller scaled by
# the sizes' ratio, so that a ratio near 1 is linear growth and one near the sizes' ratio
# is quadratic.

def observances_ics(count):
    """One VTIMEZONE of `count` observances, one a year, each a yearly rule until its year
    ends, one more whose rule never yields a day (February 30th), and `count` events in
    its zone, one in each observance's year."""
    parts = ["BEGIN:VCALENDAR\r\nPRODID:-//Tarvix//Benchmark//EN\r\nVERSION:2.0\r\n"
             "BEGIN:VTIMEZONE\r\nTZID:Many/Observances\r\n"
             "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
             "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:STANDARD\r\n"]
    for i in range(count):
        year = 1601 + i
        kind, offset_from, offset_to = ("DAYLIGHT", "+0100", "+0200") if i % 2 == 0 else ("STANDARD", "+0200", "+0100")
        parts.append(f"BEGIN:{kind}\r\nDTSTART:{year}0329T020000\r\nTZOFFSETFROM:{offset_from}\r\n"
                     f"TZOFFSETTO:{offset_to}\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL={year}1231T000000Z\r\n"
                     f"END:{kind}\r\n")
    parts.append("END:VTIMEZONE\r\n")
    for i in range(count):
        parts.append(f"BEGIN:VEVENT\r\nUID:zoned-{i}@bench.tarvix\r\nDTSTAMP:20240101T120000Z\r\n"
                     f"DTSTART;TZID=Many/Observances:{1601 + i}0615T090000\r\nDURATION:PT1H\r\n"
                     f"SUMMARY:Event {i}\r\nEND:VEVENT\r\n")
    parts.append("END:VCALENDAR\r\n")
    return "".join(parts)


def calendars_ics(count):
    """`count` VCALENDARs in one file, one event each, as files joined end to end are."""
    return "".join(f"BEGIN:VCALENDAR\r\nPRODID:-//Tarvix//Benchmark {i}//EN\r\nVERSION:2.0\r\n"
                   f"BEGIN:VEVENT\r\nUID:joined-{i}@bench.tarvix\r\nDTSTAMP:20240101T120000Z\r\n"
                   f"DTSTART:2024{i % 12 + 1:02d}{i % 28 + 1:02d}T100000Z\r\nDURATION:PT1H\r\n"
                   f"SUMMARY:Joined {i}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" for i in range(count))


MEMORY_HEAD = "BEGIN:VCALENDAR\r\nPRODID:-//Tarvix//Benchmark//EN\r\nVERSION:2.0\r\n"
MEMORY_EVENT = "BEGIN:VEVENT\r\nUID:one@bench.tarvix\r\nDTSTART:20240101T100000Z\r\nSUMMARY:One\r\nEND:VEVENT\r\n"
MEMORY_SHAPE_BYTES = 40 * 1000 * 1000


def repeated(head, unit, tail, size):
    return head + unit * max(1, (size - len(head) - len(tail)) // len(unit)) + tail


# Files of 40 MB of tiny lines, each where a reader may hold them: in one event, in the
# calendar's header, broken (no content lines) in one event; and the smallest events.
MEMORY_SHAPES = [
    ("tiny lines in one event", lambda size: repeated(
        MEMORY_HEAD + "BEGIN:VEVENT\r\nUID:e@bench.tarvix\r\nDTSTART:20240101T100000Z\r\n", "X-A:1\r\n",
        "END:VEVENT\r\nEND:VCALENDAR\r\n", size)),
    ("tiny lines in the calendar", lambda size: repeated(MEMORY_HEAD, "X-A:1\r\n",
                                                         MEMORY_EVENT + "END:VCALENDAR\r\n", size)),
    ("broken lines in one event", lambda size: repeated(
        MEMORY_HEAD + "BEGIN:VEVENT\r\nUID:e@bench.tarvix\r\nDTSTART:20240101T100000Z\r\n", "X\r\n",
        "END:VEVENT\r\nEND:VCALENDAR\r\n", size)),
    # Half the size: their store, ten times the file, would pass the store's limit.
    ("the smallest events", lambda size: repeated(MEMORY_HEAD, "BEGIN:VEVENT\r\nDTSTART:20240101\r\nEND:VEVENT\r\n",
                                                  "END:VCALENDAR\r\n", size // 2)),
]


def shapes(args):
    host = os.path.join(args.bin, "pimhost.exe")
    work = args.work

    def write(name, content):
        path = os.path.join(work, name)
        with open(path, "w", newline="") as f:
            f.write(content)
        return path

    def import_ms(ics, store):
        def fresh():
            if os.path.exists(store):
                os.remove(store)
        # One run after the warm-up: the slow sizes take seconds.
        return median_run([WINE, host, "--store", wine_path(store), "import", wine_path(ics)], 1, fresh)

    def export_ms(store, ics):
        return median_run([WINE, host, "--store", wine_path(store), "export", wine_path(ics)], 1)

    def growth(work_name, unit, small, large, small_ms, large_ms):
        row(work_name, f"{thousands(large)} {unit}", large_ms,
            f"{thousands(small)} {unit}, times {large // small}", small_ms * (large // small))

    results = {}
    for count in (400, 1600):
        ics = write(f"observances-{count}.ics", observances_ics(count))
        results[count], _ = import_ms(ics, os.path.join(work, f"observances-{count}.json"))
    growth("import, one VTIMEZONE of that many observances and events", "observances", 400, 1600, results[400],
           results[1600])

    imports, exports = {}, {}
    for count in (16000, 64000):
        ics = write(f"calendars-{count}.ics", calendars_ics(count))
        store = os.path.join(work, f"calendars-{count}.json")
        imports[count], _ = import_ms(ics, store)
        set_up([WINE, host, "--store", wine_path(store), "import", wine_path(ics)])
        exports[count], _ = export_ms(store, os.path.join(work, f"calendars-{count}-out.ics"))
    growth("import, that many VCALENDARs of one event in one file", "calendars", 16000, 64000, imports[16000],
           imports[64000])
    growth("export, that many imported VCALENDARs", "calendars", 16000, 64000, exports[16000], exports[64000])

    # Peak memory of the shapes of file that took the most for their size, above what an
    # empty import takes (the fixed cost of a Wine program), against the file.
    empty = write("memory-empty.ics", MEMORY_HEAD + MEMORY_EVENT + "END:VCALENDAR\r\n")
    empty_store = os.path.join(work, "memory-empty.json")
    _, empty_mb = import_ms(empty, empty_store)
    row("import peak memory, an empty calendar (the fixed cost)", "1 event", empty_mb, "-", 0, unit="MB")
    for name, make in MEMORY_SHAPES:
        ics = write("memory-shape.ics", make(MEMORY_SHAPE_BYTES))
        file_mb = os.path.getsize(ics) / 1e6
        _, peak_mb = import_ms(ics, os.path.join(work, "memory-shape.json"))
        row(f"import peak memory above the empty import's, {name}", f"{file_mb:.0f} MB", peak_mb - empty_mb,
            "the file's size", file_mb, 10.0, unit="MB")
        os.remove(ics)
    os.remove(os.path.join(work, "memory-shape.json"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("section", choices=["startup", "store", "ical", "shapes"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--icaljs")
    parser.add_argument("--wine", default="wine")
    args = parser.parse_args()
    global WINE
    WINE = args.wine
    os.makedirs(args.work, exist_ok=True)
    {"startup": startup, "store": store, "ical": ical, "shapes": shapes}[args.section](args)


if __name__ == "__main__":
    main()
