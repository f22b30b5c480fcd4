#!/usr/bin/env python3
# The interrupt key during start-up, on a pseudo-terminal that is the program's controlling
# terminal: the key is caught before the first byte is written, and a key pressed at any
# instant of the banner and the set-up is an interrupt like any other: the prompt comes,
# the lines typed after the key run, and EXIT ends the run with status 0. At the terminal-type
# menu the key asks again.
# Usage: startup_interrupt_pty.py PROGRAM
import os
import select
import sys
import time

from pty_support import TIMEOUT, Session, fail

PROGRAM = os.path.realpath(sys.argv[1])
ASK = "Enter: monitor name or number"

# Seconds after the program has started (below) at which the key is pressed; None presses it
# as the first byte of output arrives.
INSTANTS = [None, 0.0, 0.02, 0.05, 0.1, 0.15, 0.2]


def catches_interrupt(pid):
    """Whether the process has a handler of its own for SIGINT."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16) & (1 << (2 - 1)) != 0
    return False


def output_waiting(s):
    return bool(select.select([s.reader], [], [], 0)[0])


def started(s):
    """Waits until the program itself runs: it catches the key or has written something.
    Before that the system is still loading it, where a key ends any program. Once the first
    byte is there the key must already be caught."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        if s.proc.poll() is not None:
            fail("the program ended before it started", bytes(s.output))
        if output_waiting(s):
            if not catches_interrupt(s.proc.pid):
                fail("the first byte was written before the interrupt key was caught")
            return
        if catches_interrupt(s.proc.pid):
            return
        time.sleep(0.0005)
    fail("the program did not start")


def key_at_startup(instant, menu=False):
    what = "key at the first byte" if instant is None else "key %.2f s after start" % instant
    if menu:
        what = "menu, " + what
    s = Session(PROGRAM, extra_env={"KELVOR_TERMINAL_TYPE": ""} if menu else None)
    try:
        started(s)
        if instant is not None:
            time.sleep(instant)
        s.interrupt()
        if menu:
            s.expect(ASK, what)
            time.sleep(0.1)
            s.mark()
            s.interrupt()
            s.expect(ASK, what + ": asked again after a key at the menu")
            s.type("nong", wait=False)
        s.next_prompt()
        s.mark()
        s.type("= 6*7", wait=False)
        s.expect(" 42", what + ", then = 6*7")
        s.next_prompt()
        s.type("EXIT", wait=False)
        try:
            s.proc.wait(timeout=TIMEOUT)
        except Exception:
            fail(what + ": EXIT did not end the run", bytes(s.output))
        s.pump(0.1)
        if s.proc.returncode != 0:
            fail("%s: the run ended with %r" % (what, s.proc.returncode), bytes(s.output))
    finally:
        s.close()


def main():
    for instant in INSTANTS:
        key_at_startup(instant)
    key_at_startup(None, menu=True)
    print("the interrupt key at every instant of start-up leaves the session running")


if __name__ == "__main__":
    main()
