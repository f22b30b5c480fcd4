#!/usr/bin/env python3
# The interrupt key at the waits for a single key (LIST\PAGE's pause, the KEYWORD browser),
# on a pseudo-terminal of our own: pressed with a key typed right after it, or in the middle
# of a cursor key, it answers the wait at once (the prompt comes back with no other key), the
# command goes no further, and the key typed after it is the first of the next command line
# rather than an answer to the wait. The CPU time from the key to the prompt has a limit far
# above what it takes; the clock only guards against a hang.
# Usage: key_interrupt_pty.py PROGRAM
import os
import sys
import termios
import time

from pty_support import TIMEOUT, cpu_seconds, fail, running

PROGRAM = os.path.realpath(sys.argv[1])

KEYWORDS = "graph draws y against x.\ngrid interpolates points onto a grid.\n"
PPOLL = 271  # x86-64
# The CPU seconds from the key to the prompt: a few milliseconds are needed, under a
# sanitizer on a loaded machine too.
CPU_LIMIT = 1.0

# Each case: the command, the text its wait for a key shows, what is typed before the
# interrupt key (a half of a cursor key), and texts that must not follow the wait (the
# command going on).
CASES = [
    ("LIST\\PAGE X", "Type any key to continue, Q to quit ...", b"", ["  #  X", " 26  26"]),
    ("LIST\\PAGE X", "Type any key to continue, Q to quit ...", b"\x1b[", ["  #  X", " 26  26"]),
    ("KEYWORD", "keyword >", b"", ["draws y against x", "interpolates"]),
]
TRIES = 4


def waiting_for_key(s):
    """Whether the program sleeps in its wait for a single key: a ppoll of the terminal in
    non-canonical mode that keeps the Return key's translation (the line editor's modes do
    not)."""
    with open("/proc/%d/syscall" % s.proc.pid) as f:
        call = f.read().split()[0]
    with open("/proc/%d/stat" % s.proc.pid) as f:
        state = f.read().rsplit(")", 1)[1].split()[0]
    iflag, _, _, lflag = termios.tcgetattr(s.master)[:4]
    return call == str(PPOLL) and state == "S" and not lflag & termios.ICANON and iflag & termios.ICRNL


def wait_for_key_wait(s, what):
    end = time.monotonic() + TIMEOUT
    while not waiting_for_key(s):
        if time.monotonic() > end:
            fail(what + ": the program never waited for a key", s.shown().encode())
        s.pump(0.01)


def interrupted_key_waits():
    with running(PROGRAM) as s:
        with open(os.path.join(s.work, "lib", "orvanda.key"), "w") as f:
            f.write(KEYWORDS)
        s.type("X = [1:60]")
        for attempt in range(TRIES * len(CASES)):
            command, wait_text, before, not_after = CASES[attempt % len(CASES)]
            what = "try %d: %s, the key at %r%s" % (attempt + 1, command, wait_text,
                                                     " in a cursor key" if before else "")
            s.mark()
            s.type(command, wait=False)
            s.expect(wait_text, what)
            wait_for_key_wait(s, what)
            if before:
                s.send(before)
                time.sleep(0.05)  # read by the program, mostly: a half that is not is thrown away
            at = s.cpu()
            s.interrupt()
            s.send(b"=")
            s.next_prompt()  # no other key is sent: a wait left unanswered until one comes fails here
            spent = s.cpu() - at
            if spent > CPU_LIMIT:
                fail("%s: %.2f s of CPU from the key to the prompt" % (what, spent), s.shown().encode())
            after = s.shown().split(wait_text, 1)[1]
            for text in not_after:
                if text in after:
                    fail("%s: the command went on (%r)" % (what, text), s.shown().encode())
            marker = 1000 + attempt
            s.mark()
            s.type("%d" % marker)
            if " %d\r\n" % marker not in s.shown():
                fail(what + ": the key typed after it did not begin the next line", s.shown().encode())
    print("terminal: the interrupt key answers a wait for a single key at once")


if __name__ == "__main__":
    interrupted_key_waits()
