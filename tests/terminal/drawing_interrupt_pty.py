#!/usr/bin/env python3
# The interrupt key during drawing, judged by the processor time the program spends after the
# key (from /proc/PID/stat), so that a loaded machine neither fails it nor hides a phase that
# ignores the key; a measure over its limit is taken again, as the kernel's memory work for
# the program now and then adds to it. A key pressed while a curve-only GRAPH still reads and
# scales its data is not lost when the drawing starts; a filled circle far larger than the
# page is filled at the page's cost, and an outline far larger than the page is drawn at it
# on the raster printers and dashed, so each ends or stops at once. On a pseudo-terminal and
# through a pipe.
# Usage: drawing_interrupt_pty.py PROGRAM
import os
import sys
import time

from pty_support import PROMPT, TIMEOUT, cpu_seconds, fail, listed, measured_until_within, running, sanitized

PROGRAM = os.path.realpath(sys.argv[1])


# The most processor time allowed from the key to the prompt, and for a whole filled figure
# of the page's size that ends before the key: ten times the most measured on a busy machine
# (after the key 0.09 s, under the sanitizers; a whole dotted page 0.58 s under them, 0.24 s
# without). A phase that ignores the key, or a figure drawn at its own size rather than the
# page's, goes on for seconds to hours.
LIMIT = 1.0
PAGE_LIMIT = 6.0 if sanitized(PROGRAM) else 2.5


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


def ends_or_answers(s, where, command, afters=(0.05, 1.0)):
    """A command that costs what the page shows ends within the page's limit, or stops
    within the limit after the key, whenever the key comes."""
    for after in afters:
        def measure():
            start = cpu_seconds(s.proc.pid)
            spent = spent_after_interrupt(s, command, after)
            if spent is None:
                total = cpu_seconds(s.proc.pid) - start
                print("%s: %s ended in %.2f s" % (where, command, total))
                return total, PAGE_LIMIT
            print("%s: %s stopped %.2f s after the key" % (where, command, spent))
            return spent, LIMIT

        spent, within = measured_until_within(measure)
        if not within:
            fail("%s: %r took or spent after the key %s s" % (where, command, listed(spent)))


def huge_filled_circle(terminal):
    """A hatched or dotted circle of radius 1e38, through the page corner or covering the
    page, and a hatched circle of radius 1e5 through the corner (once ten seconds), cost what
    the page shows."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        for fill, size in (("1", "1e38 0 1e38"), ("1", "1e38 0 0"), ("11", "1e38 0 1e38"), ("11", "1e38 0 0"),
                           ("1", "1e5 0 1e5")):
            s.type("SET FILL " + fill)
            ends_or_answers(s, where + ": FILL " + fill, "FIGURE\\NOCONFIRM\\WORLD CIRCLE " + size)
        s.mark()
        s.type("= 3*14")
        s.expect(" 42", where + ": a command after the circles")


def far_outlines(terminal):
    """Outlines far larger than the page: an ellipse reaching 1e38 beyond it on every raster
    printer (its strokes once walked their whole length in pixels), and a dashed circle of
    radius 1e7 touching the page (its dashes once walked the whole circle)."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        for device in ("PRINTRONIX", "LA100", "HPLASERJET 300", "INKJET 1"):
            s.type("DEVICE " + device)
            s.type("SCALES 0 10 0 10")
            s.type("GRAPH [1:3] [1:3]")
            ends_or_answers(s, where + ": " + device, "FIGURE\\NOCONFIRM\\WORLD ELLIPSE 3e38 1e6 3e38 0 0")
            ends_or_answers(s, where + ": " + device, "HARDCOPY S out.prx", afters=(0.05,))
        s.type("DEVICE PNG")
        s.type("SET LINTYP 5")
        ends_or_answers(s, where + ": dashed", "FIGURE\\NOCONFIRM\\WORLD CIRCLE 1e7 -9999990 10")
        s.mark()
        s.type("= 3*14")
        s.expect(" 42", where + ": a command after the outlines")


def main():
    for terminal in (True, False):
        curve_only_graph(terminal)
        huge_filled_circle(terminal)
        far_outlines(terminal)


if __name__ == "__main__":
    main()
