#!/usr/bin/env python3
# The interrupt key during drawing, judged by the processor time the program spends after the
# key (from /proc/PID/stat), so that a loaded machine neither fails it nor hides a phase that
# ignores the key; a measure over its limit is taken again, as the kernel's memory work for
# the program now and then adds to it. A key pressed while a curve-only GRAPH still reads and
# scales its data is not lost when the drawing starts; a filled circle far larger than the
# page is filled at the page's cost, and so ends or stops at once. On a pseudo-terminal and
# through a pipe.
# Usage: drawing_interrupt_pty.py PROGRAM
import os
import sys
import time

from pty_support import PROMPT, TIMEOUT, cpu_seconds, fail, listed, measured_until_within, running, sanitized

PROGRAM = os.path.realpath(sys.argv[1])


# The most processor time allowed from the key to the prompt, and for a whole filled figure
# of the page's size that ends before the key.
LIMIT = 0.3 if sanitized(PROGRAM) else 0.1
PAGE_LIMIT = 1.5 if sanitized(PROGRAM) else 0.5


def prompt_back(s):
    s.pump(0.005)
    return s.output.count(PROMPT) > s.prompts


def spent_after_interrupt(s, command, after):
    """Runs command, interrupts it once it has used `after` seconds of processor time, and
    gives the time it spent from the key to its prompt; None when it ended before the key."""
    pid = s.proc.pid
    s.mark()
    start = cpu_seconds(pid)
    s.type(command, wait=False)
    deadline = time.monotonic() + TIMEOUT
    while cpu_seconds(pid) - start < after:
        if prompt_back(s):
            s.prompts += 1
            return None
        if time.monotonic() > deadline:
            fail("%r used no processor time" % command, bytes(s.output))
    at = cpu_seconds(pid)
    s.interrupt()
    s.next_prompt()
    return cpu_seconds(pid) - at


def check(s, where, command, after):
    def measure():
        spent = spent_after_interrupt(s, command, after)
        if spent is None:
            fail("%s: %r ended before the key at %.2f s" % (where, command, after), bytes(s.output))
        print("%s: %s interrupted after %.2f s: %.2f s to the prompt" % (where, command, after, spent))
        return spent, LIMIT

    spent, within = measured_until_within(measure)
    if not within:
        fail("%s: %r spent %s s after the key" % (where, command, listed(spent)), s.shown().encode())


def curve_only_graph(terminal):
    """The key while GRAPH\\NOAXES fetches and scales its data ends the command: the curve
    renderer does not clear it and draw twenty million points."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        s.type("KEEP = 41")
        s.type("X = [1:2e7]")
        for after in (0.05, 0.3):
            check(s, where, "GRAPH\\NOAXES X X", after)
        s.mark()
        s.type("=KEEP+1")
        s.expect(" 42", where + ": KEEP after the interrupted graphs")


def huge_filled_circle(terminal):
    """A hatched or dotted circle of radius 1e38, through the page corner or covering the
    page, costs what the page shows: it ends within the limit, or stops within it after the
    key."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        for fill, centre in (("1", "0 1e38"), ("1", "0 0"), ("11", "0 1e38"), ("11", "0 0")):
            s.type("SET FILL " + fill)
            command = "FIGURE\\NOCONFIRM\\WORLD CIRCLE 1e38 " + centre
            for after in (0.05, 1.0):
                def measure():
                    start = cpu_seconds(s.proc.pid)
                    spent = spent_after_interrupt(s, command, after)
                    if spent is None:
                        total = cpu_seconds(s.proc.pid) - start
                        print("%s: FILL %s: %s ended in %.2f s" % (where, fill, command, total))
                        return total, PAGE_LIMIT
                    print("%s: FILL %s: %s stopped %.2f s after the key" % (where, fill, command, spent))
                    return spent, LIMIT

                spent, within = measured_until_within(measure)
                if not within:
                    fail("%s: FILL %s: %r took or spent after the key %s s" % (where, fill, command, listed(spent)))
        s.mark()
        s.type("= 3*14")
        s.expect(" 42", where + ": a command after the circles")


def main():
    for terminal in (True, False):
        curve_only_graph(terminal)
        huge_filled_circle(terminal)


if __name__ == "__main__":
    main()
