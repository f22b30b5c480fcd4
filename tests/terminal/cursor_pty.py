#!/usr/bin/env python3
# The graphics cursor on a real terminal (a pseudo-terminal of our own): for each terminal
# type WINDOW picks two corners; for each pick the harness waits for the cursor request,
# then until the terminal has left canonical mode (so that discarding type-ahead cannot eat
# the answer), then sends the key and the position report. The window picked must equal the
# one the same reports give on piped input; type-ahead sent with the command is discarded,
# the interrupt key quits a pick, the VT640 request leads with its 60 NULs, and after EXIT
# the terminal modes equal those from before the start.
# Usage: cursor_pty.py PROGRAM
import fcntl
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = os.path.realpath(sys.argv[1])
# A hang guard on the clock, not a judge of speed: a busy machine stretches every wait.
TIMEOUT = 120.0

ESC, GS, SUB = b"\x1b", b"\x1d", b"\x1a"


def tek_report(x, y):
    """Key 'a', then high and low x and y as a Tektronix terminal reports them."""
    return b"a" + bytes([x // 32 + 32, x % 32 + 32, y // 32 + 32, y % 32 + 32])


def seiko_report(x, y, key_digits):
    def coordinate(c):
        c &= 0x7FFF
        return bytes([(c >> 10) | 96, ((c >> 5) & 31) | 64, (c & 31) | 32])
    return b"abc" + coordinate(x) + coordinate(y) + key_digits


GENERIC_TEK = b"TERMINAL_TYPE\nTEK4010\n"
GENERIC_REGIS = b"TERMINAL_TYPE\nREGIS\nCROSSHAIRS\nR(P(I))P\n;R(P(I))\n1 0\n1 0\n1 0\n1 0\n"

# name: (the bytes that end its cursor request, first report, second report, purges
# type-ahead, the generic terminal's characteristics file)
TYPES = {
    "TK4010": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True),
    "VT640": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True),
    "PT100G": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True),
    "CIT467": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True),
    "TK4107": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True),
    "VT241": (b"R(P(I))", b"a[320,240]", b"b[600,40]", False),
    "SEIKO": (ESC + b"rA!", seiko_report(-2048, -1560, b"41"), seiko_report(1000, 500, b"61"), True),
    "GENERIC 4010": (ESC + SUB, tek_report(320, 240), tek_report(700, 600), True, GENERIC_TEK),
    "GENERIC ReGIS": (b"R(P(I))", b"a[320,240]", b"b[600,40]", False, GENERIC_REGIS),
}


def fail(message, output=b""):
    print("FAILED:", message)
    if output:
        print(output[-2000:].decode("latin-1").encode("unicode_escape").decode())
    sys.exit(1)


def make_work(name):
    """A working folder for one run, with the characteristics file of a generic terminal."""
    work = tempfile.mkdtemp(prefix="orvanda-pty.")
    os.mkdir(os.path.join(work, "lib"))
    characteristics = TYPES[name][4] if len(TYPES[name]) > 4 else None
    if characteristics is not None:
        with open(os.path.join(work, "term.gen"), "wb") as f:
            f.write(characteristics)
    return work


def environment(work, name):
    env = {"HOME": work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "USER": "tester",
           "LANG": "C", "KELVOR_TERMINAL_TYPE": name.split()[0], "ORVANDA_DIR": os.path.join(work, "lib")}
    if name.startswith("GENERIC"):
        env["KELVOR_GENTERM"] = os.path.join(work, "term.gen")
    return env


def window_line(listing, number):
    for line in listing.decode("latin-1").splitlines():
        fields = line.split()
        if len(fields) == 6 and fields[0] == str(number) and fields[5] == "percentages":
            return " ".join(fields[1:5])
    return None


class Terminal:
    """The program on a pseudo-terminal whose far side the harness keeps open."""

    def __init__(self, terminal_type):
        self.work = make_work(terminal_type)
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self.proc = subprocess.Popen(
            [PROGRAM], stdin=self.slave, stdout=self.slave, stderr=self.slave, cwd=self.work,
            env=environment(self.work, terminal_type), start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)
        shutil.rmtree(self.work, ignore_errors=True)

    def pump(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_for(self, text, start):
        """Waits until text appears in the output after offset start; the offset after it."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            at = self.output.find(text, start)
            if at >= 0:
                return at + len(text)
            self.pump(0.05)
        fail("timed out waiting for %r" % text, bytes(self.output))

    def wait_raw(self):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if not termios.tcgetattr(self.slave)[3] & termios.ICANON:
                return
            self.pump(0.02)
        fail("the terminal never left canonical mode", bytes(self.output))

    def send(self, data):
        start = len(self.output)
        os.write(self.master, data)
        return start

    def pick(self, request_end, answer, start):
        """Answers one cursor request seen after start; the offset of the answer."""
        self.wait_for(request_end, start)
        self.wait_raw()
        return self.send(answer)

    def exit_and_check_modes(self):
        start = self.send(b"EXIT\r")
        end = time.monotonic() + TIMEOUT
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        if self.proc.poll() is None:
            fail("the program did not end after EXIT", bytes(self.output[start:]))
        after = termios.tcgetattr(self.slave)
        if after != self.before:
            fail("terminal modes changed: %r -> %r" % (self.before, after))


def piped_window(terminal_type, first, second):
    work = make_work(terminal_type)
    try:
        commands = b"WINDOW\\NOCONFIRM 13\n" + first + b"\n" + second + b"\nWINDOW\nEXIT\n"
        result = subprocess.run([PROGRAM], input=commands, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                cwd=work, env=environment(work, terminal_type), timeout=TIMEOUT)
        return window_line(result.stdout, 13)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def window_on_terminal(terminal_type):
    request_end, first, second, purges = TYPES[terminal_type][:4]
    expected = piped_window(terminal_type, first, second)
    if expected is None:
        fail("%s: the piped reports define no window" % terminal_type)
    t = Terminal(terminal_type)
    try:
        t.wait_for(b"ORVANDA:", 0)
        # A Q typed ahead of the request would quit the pick unless it is discarded.
        start = t.send(b"WINDOW\\NOCONFIRM 13\r" + (b"Qzz" if purges else b""))
        start = t.pick(request_end, first + b"\r", start)
        start = t.pick(request_end, second + b"\r", start)
        t.wait_for(b"ORVANDA:", start)
        if terminal_type == "VT640":
            # The inside form of the second request: a record of 60 NULs, then GS.
            if b"\n" + b"\0" * 60 + GS not in t.output:
                fail("VT640: no request with 60 NULs", bytes(t.output))
        start = t.send(b"WINDOW\r")
        listed = t.wait_for(b"ORVANDA:", t.wait_for(b"Window #", start))
        got = window_line(bytes(t.output[start:listed]), 13)
        if got != expected:
            fail("%s: window 13 is %r on the terminal, %r from piped reports" % (terminal_type, got, expected),
                 bytes(t.output[start:]))
        t.exit_and_check_modes()
    finally:
        t.close()


def interrupt_quits_the_pick():
    t = Terminal("TK4010")
    try:
        t.wait_for(b"ORVANDA:", 0)
        start = t.send(b"WINDOW\\NOCONFIRM 14\r")
        start = t.pick(ESC + SUB, b"\x03", start)
        t.wait_for(b"ORVANDA:", start)
        start = t.send(b"WINDOW\r")
        listed = t.wait_for(b"ORVANDA:", t.wait_for(b"Window #", start))
        if window_line(bytes(t.output[start:listed]), 14) is not None:
            fail("the interrupted pick defined window 14", bytes(t.output[start:]))
        t.exit_and_check_modes()
    finally:
        t.close()


def main():
    for terminal_type in TYPES:
        window_on_terminal(terminal_type)
    interrupt_quits_the_pick()
    print("cursor on a pseudo-terminal: passed")


if __name__ == "__main__":
    main()
