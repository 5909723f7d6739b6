#!/usr/bin/env python3
"""pimhost.exe's console view under a pseudo terminal, as a person at a Unix terminal meets
it: Wine's console between the host and the terminal, or scripts/pimhost handing the host
the terminal's own keys. Each case prints PASS or FAIL; the exit status is 1 on any FAIL.

    ConsolePtyTest.py BUILD_DIR SOURCE_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

BUILD, SOURCE = sys.argv[1], sys.argv[2]
HOST = os.path.join(BUILD, "bin", "pimhost.exe")
WRAPPER = os.path.join(SOURCE, "scripts", "pimhost")
ENTER_ALTERNATE, LEAVE_ALTERNATE = b"\x1b[?1049h", b"\x1b[?1049l"
failures = []


class Terminal:
    """A child process on a pseudo terminal of 100 x 30, with what it wrote kept."""

    def __init__(self, command, env, rows=30, columns=100):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(command[0], command, env)
        self.resize(rows, columns)
        self.output = b""
        self.status = None

    def resize(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def read(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def wait_for(self, text, seconds=60, since=0):
        end = time.time() + seconds
        while text not in self.output[since:] and time.time() < end:
            self.read(0.2)
        return text in self.output[since:]

    def resize_and_wait_for(self, rows, columns, texts, seconds=10):
        """Resizes the terminal and waits for each text in what is drawn after it."""
        since = len(self.output)
        self.resize(rows, columns)
        return all(self.wait_for(text, seconds, since) for text in texts)

    def send(self, keys):
        os.write(self.fd, keys)
        self.read(1.0)

    def finish(self, seconds=60):
        end = time.time() + seconds
        while time.time() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.read(0.5)
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            self.read(0.2)
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        return None


def broken_between(output, before, after):
    """Whether a line of the output ends with before and the next starts with after."""
    between = rb"(?:\x1b\[[0-9;?]*[A-Za-z]|\r)*"
    return re.search(re.escape(before) + between + rb"\n" + between + re.escape(after), output) is not None


def check(name, condition, detail=""):
    print(("PASS " if condition else "FAIL ") + name)
    if not condition:
        failures.append(name)
        if detail:
            print(detail)


def host(env, *args):
    return subprocess.run(["wine", HOST] + list(args), env=env, capture_output=True, check=True).stdout


def main():
    folder = tempfile.mkdtemp(prefix="tarvix-pty-")
    try:
        env = dict(os.environ, TZ="Europe/Paris", WINEDEBUG="-all", TARVIX_BUILD=BUILD)
        env.pop("DISPLAY", None)
        store = os.path.join(folder, "calendar.json")
        host(env, "--store", store, "add", "--subject", "Call", "--start", "2027-01-05 09:05", "--end",
             "2027-01-05 10:00", "--location", "Office")
        before = open(store, "rb").read()

        # Through Wine's console: Ctrl+C reaches the host as the console's own event.
        run = Terminal(["wine", HOST, "--store", store, "run", "--ui", "console", "1"], env)
        shown = run.wait_for(b"=== Tarvix ===")
        check("console: the dialog shows on the alternate screen", shown and ENTER_ALTERNATE in run.output,
              run.output[-2000:])
        run.send(b"lim")
        run.send(b"\x03")
        status = run.finish()
        check("console: Ctrl+C ends the run with 130", status == 130, "status %r" % status)
        after = run.output[run.output.rfind(LEAVE_ALTERNATE) + len(LEAVE_ALTERNATE):] \
            if LEAVE_ALTERNATE in run.output else b""
        check("console: the normal screen comes back and says nothing changed",
              LEAVE_ALTERNATE in run.output and b"Call: nothing changed" in after, run.output[-2000:])
        check("console: the store is as it was", open(store, "rb").read() == before)

        # A low terminal keeps the controls on screen: the keys' help gives way first.
        run = Terminal(["wine", HOST, "--store", store, "run", "--ui", "console", "1"], env, rows=12, columns=60)
        shown = run.wait_for(b"=== Tarvix ===") and run.wait_for(b"< Cancel >", 10)
        check("console: a terminal of 12 rows keeps OK and Cancel on screen", shown and b"< OK >" in run.output,
              run.output[-2000:])
        run.send(b"\x1b")
        check("console: Esc then cancels", run.finish() == 0, run.output[-1000:])

        # Through scripts/pimhost: the terminal's own sequences, ESC [ 1 ~ and ESC [ 4 ~ too,
        # and the terminal given back as it was.
        modes = os.path.join(folder, "modes")
        script = ('stty -g > "%s.before"; "%s" --store "%s" run 1; status=$?; stty -g > "%s.after"; exit $status'
                  % (modes, WRAPPER, store, modes))
        run = Terminal(["bash", "-c", script], env)
        shown = run.wait_for(b"=== Tarvix ===")
        check("wrapper: the console view is the default on a terminal", shown, run.output[-2000:])
        run.send(b"\x1b[4~")
        seen_end = run.wait_for(b"* Z\xc3\xbcrich", 10)
        run.send(b"\x1b[1~")
        seen_home = run.wait_for(b"* Aarhus", 10)
        check("wrapper: End as ESC [ 4 ~ and Home as ESC [ 1 ~", seen_end and seen_home, run.output[-3000:])
        # Wine's console keeps the first size: scripts/pimhost tells the host of each new one,
        # and the view is drawn again at it without a key, OK and Cancel on screen.
        since = len(run.output)
        fits = run.resize_and_wait_for(14, 60, [b"< OK >", b"< Cancel >"]) and \
            broken_between(run.output[since:], b"Location", b'"Office"')
        check("wrapper: a smaller terminal gets the view redrawn to its size", fits, run.output[-3000:])
        # Lower still, the zone's further lines, the reasons for the boxes and the appointment
        # give way to the rows.
        fits = run.resize_and_wait_for(9, 40, [b"* Aarhus", b"< OK >", b"< Cancel >"])
        check("wrapper: a terminal of 9 rows keeps the selected city beside OK and Cancel", fits, run.output[-3000:])
        fits = run.resize_and_wait_for(30, 100, [b'Location "Office"', b"Keys: Up/Down", b"< Cancel >"])
        check("wrapper: a larger one gets the whole view back", fits, run.output[-3000:])
        run.send(b"\x03")
        status = run.finish()
        check("wrapper: Ctrl+C ends the run with 130", status == 130, "status %r" % status)
        check("wrapper: the terminal's modes are given back",
              open(modes + ".before").read() == open(modes + ".after").read())
        check("wrapper: the store is as it was", open(store, "rb").read() == before)

        host(env, "settings", "--reset")
        # The agenda: scripts/pimhost without a command, the add-in run on the appointment
        # picked, its new time in the list, and the terminal given back as it was.
        script = ('stty -g > "%s.before"; "%s" --store "%s"; status=$?; stty -g > "%s.after"; exit $status'
                  % (modes, WRAPPER, store, modes))
        run = Terminal(["bash", "-c", script], env)
        shown = run.wait_for(b"=== Calendar ===") and run.wait_for(b"> Tue 2027-01-05  09:05\xe2\x80\x9310:00  Call")
        check("agenda: no command on a terminal opens the console agenda, today's appointment picked", shown,
              run.output[-3000:])
        since = len(run.output)
        narrow = run.resize_and_wait_for(12, 50, [b"1 appointment"]) and \
            broken_between(run.output[since:], b"Home/End move; Enter", b"runs the add-in")
        check("agenda: a resized terminal gets the agenda redrawn to its width", narrow, run.output[-3000:])
        since = len(run.output)
        run.send(b"\r")
        shown = run.wait_for(b"< Cancel >", since=since)
        check("agenda: Enter runs the add-in on the appointment in the console view, at the terminal's new size",
              shown and b"Zone: British Isles, Portugal and the Canary Isl\xe2\x80\xa6" in run.output[since:],
              run.output[-3000:])
        run.resize(30, 100)
        run.send(b"lima")
        run.send(b"\r")
        run.send(b"\t")
        run.send(b"\r")
        moved = run.wait_for(b"> Tue 2027-01-05  15:05\xe2\x80\x9316:00  Call", 30)
        check("agenda: back in the agenda, the list shows the new time and the status what changed",
              moved and b"Call: start 09:05 \xe2\x86\x92 15:05" in run.output, run.output[-3000:])
        run.send(b"q")
        status = run.finish()
        check("agenda: q quits with 0", status == 0, "status %r" % status)
        check("agenda: the terminal's modes are given back",
              open(modes + ".before").read() == open(modes + ".after").read())
        check("agenda: the alternate screen is left", run.output.rfind(LEAVE_ALTERNATE) > run.output.rfind(ENTER_ALTERNATE))
        check("agenda: the store holds the new time", b'"2027-01-05 15:05:00"' in open(store, "rb").read()
              or b"15:05" in host(env, "--store", store, "show", "1"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
