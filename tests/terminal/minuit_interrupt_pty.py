#!/usr/bin/env python3
# The interrupt key during a method of the minimiser, on a pseudo-terminal that is the
# controlling terminal. With the commands typed at the "MINUIT >>" prompt the key stops the
# method within a little CPU time and the prompt comes again, the parameters at the lowest
# point met: SHOW FCN shows its value, and RETURN's closing call evaluates the function there,
# so the parameter scalars give that value. The key at the idle prompt, or while a method's
# printout is still being written, gives a fresh prompt. With the commands read from a file (\INFILE, SET
# INPUT) or MINUIT run from a script, the key ends MINUIT, and the script.
# Usage: minuit_interrupt_pty.py PROGRAM
import os
import re
import sys
import time

from pty_support import HANG_GUARD, PROMPT, fail, listed, measured_until_within, running

PROGRAM = os.path.realpath(sys.argv[1])
MINUIT_PROMPT = b"MINUIT >>"
# The function: its minimum 0 at (1, 2), 5 at the start (0, 0), and a sum over N terms that
# makes each call cost about N * 0.2 microseconds of CPU (more under the sanitizers).
FUNCTION = "(P1-1)^2+(P2-2)^2"
EXPENSIVE = FUNCTION + "+0*SUM(SIN(I*P1),I,1:%d)"
START_VALUE = 5.0
# The key is pressed once the method has spent this much CPU; the method has seconds left.
AFTER = 0.5
# The CPU seconds from the key to the prompt: the function's evaluation reads the key within
# a fraction of a millisecond, and each method here has seconds of work left.
CPU_LIMIT = 1.0

# Each method: the terms of the function's sum, and the commands run to completion before it
# (MINOS, IMPROVE and MNCONTOUR begin from a minimum; the function is cheaper for them).
METHODS = (("MIGRAD", 1000000, ()),
           ("SIMPLEX", 1000000, ()),
           ("HESSE", 1000000, ()),
           ("SCAN", 1000000, ()),
           ("SEEK", 1000000, ()),
           ("CONTOUR 1 2", 1000000, ()),
           ("MINOS", 200000, ("MIGRAD",)),
           ("IMPROVE", 200000, ("MIGRAD",)),
           ("MNCONTOUR 1 2", 200000, ("MIGRAD",)))


def minuit_prompts(s):
    return s.output.count(MINUIT_PROMPT)


def minuit_command(s, line):
    """Types a line at the MINUIT prompt and waits for the next prompt."""
    count = minuit_prompts(s)
    s.send(line.encode() + b"\r")
    end = time.monotonic() + HANG_GUARD
    while minuit_prompts(s) <= count:
        if s.proc.poll() is not None or time.monotonic() > end:
            fail(line + ": no MINUIT prompt after it", s.shown().encode())
        s.pump(0.02)


def shown_value(text, pattern, what, s):
    found = re.search(pattern, re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text))
    if found is None:
        fail(what + ": no value shown", s.shown().encode())
    return float(found.group(1))


def await_minuit_prompt(s, what, count):
    """Waits after the key for a MINUIT prompt beyond the count seen; fails if MINUIT ended."""
    end = time.monotonic() + HANG_GUARD
    while minuit_prompts(s) <= count:
        if s.output.count(PROMPT) > s.prompts or s.proc.poll() is not None:
            fail(what + ": the key ended MINUIT", s.shown().encode())
        if time.monotonic() > end:
            fail(what + ": no MINUIT prompt after the key", s.shown().encode())
        s.pump(0.01)


def method_interrupted(s, method, terms, before):
    """One MINUIT session: the method stopped by the key, then SHOW FCN and RETURN. Gives the
    CPU seconds from the key to the prompt."""
    what = " / ".join(before + (method,))
    for line in ("P1 = 0", "P2 = 0"):
        s.type(line)
    s.mark()
    s.type("MINUIT " + EXPENSIVE % terms, wait=False)
    s.expect("MINUIT >>", what + ": MINUIT's prompt")
    for line in before:
        minuit_command(s, line)
    count = minuit_prompts(s)
    start = s.cpu()
    s.mark()
    s.send(method.encode() + b"\r")
    s.spend_cpu(AFTER, start, what)
    if minuit_prompts(s) > count:
        fail(what + ": done before the key", s.shown().encode())
    at = s.cpu()
    s.interrupt()
    await_minuit_prompt(s, what, count)
    spent = s.cpu() - at
    if " interrupted" not in s.shown() or "failed" in s.shown():
        fail(what + ": not stopped by the key as it should be", s.shown().encode())
    s.mark()
    minuit_command(s, "SHOW FCN")
    kept = shown_value(s.shown(), r"FCN=\s*(\S+)\s+FROM", what + ", SHOW FCN", s)
    if not kept <= START_VALUE:
        fail(what + ": SHOW FCN shows %g, above the start" % kept, s.shown().encode())
    s.mark()
    s.type("RETURN")
    if "CALL TO USER FUNCTION WITH IFLAG = 3" not in s.shown() or "failed" in s.shown():
        fail(what + ": the closing call", s.shown().encode())
    s.mark()
    s.type("=" + FUNCTION)
    value = shown_value(s.shown(), r"\n\s*([-+.0-9Ee]+)\s*\n", what + ", the function at the scalars", s)
    if abs(value - kept) > 1e-5 * max(1.0, abs(kept)):
        fail(what + ": the scalars give %g, SHOW FCN showed %g" % (value, kept), s.shown().encode())
    print("%s: %.2f s of CPU after the key; the fit kept at %g" % (what, spent, kept))
    return spent


def typed_commands():
    with running(PROGRAM) as s:
        for line in ("SCALAR\\DUMMY I", "P1 = 0", "P2 = 0", "SCALAR\\VARY P1 P2"):
            s.type(line)
        slow = []
        for method, terms, before in METHODS:
            values, within = measured_until_within(lambda: (method_interrupted(s, method, terms, before), CPU_LIMIT))
            if not within:
                slow.append("%s: %s s" % (method, listed(values)))
        if slow:
            fail("too much CPU after the key (at most %.2f s): %s" % (CPU_LIMIT, "; ".join(slow)))


def key_waits_for_prompt(s, what, count):
    """After the key: a fresh MINUIT prompt, MINUIT still running and nothing failed."""
    await_minuit_prompt(s, what, count)
    s.settle()
    if "failed" in s.shown() or s.output.count(PROMPT) > s.prompts:
        fail(what + ": the key ended MINUIT", s.shown().encode())


def idle_prompt_key():
    """The key at the idle MINUIT prompt (after MINOS, with a line half typed) and while a SCAN's
    plot is still being written to a terminal that has not read it: each time a fresh prompt;
    RETURN's closing call then evaluates, and FIT$CHISQ is the value at the parameters."""
    with running(PROGRAM) as s:
        for line in ("SCALAR\\VARY A B", "A = 0", "B = 0"):
            s.type(line)
        s.mark()
        s.type("MINUIT\\CHISQ (A-1)^2+10*(B-2)^2", wait=False)
        s.expect("MINUIT >>", "MINUIT's prompt")
        for line in ("MIGRAD", "MINOS"):
            minuit_command(s, line)
        for what, typed in (("the idle prompt", b""), ("a line half typed", b"MIG")):
            count = minuit_prompts(s)
            s.mark()
            s.send(typed)
            s.pump(0.2)
            s.interrupt()
            key_waits_for_prompt(s, what, count)
        # The plot is written while the terminal reads nothing; the key comes meanwhile.
        count = minuit_prompts(s)
        s.mark()
        s.send(b"SCAN 0\r")
        time.sleep(0.5)
        s.interrupt()
        key_waits_for_prompt(s, "SCAN's printout", count)
        s.mark()
        s.type("RETURN")
        if "CALL TO USER FUNCTION WITH IFLAG = 3" not in s.shown() or "failed" in s.shown():
            fail("RETURN after the keys: the closing call", s.shown().encode())
        s.mark()
        s.type("= FIT$CHISQ - ((A-1)^2+10*(B-2)^2)")
        value = shown_value(s.shown(), r"\n\s*([-+.0-9Ee]+)\s*\n", "FIT$CHISQ", s)
        if value != 0.0:
            fail("FIT$CHISQ is not the value at the parameters (%g apart)" % value, s.shown().encode())
        print("the key at the idle prompt and during a printout: a fresh MINUIT prompt each time")


# Each way of reading the commands from elsewhere: the ORVANDA line, and the line typed at the
# MINUIT prompt (None when there is none). The key must end MINUIT (and the script) before
# SHOW FCN runs.
FILES = {"mig.txt": "MIGRAD\nSHOW FCN\nRETURN\n",
         "fit.ocm": "MINUIT %s\n=99*99\n" % (EXPENSIVE % 1000000)}
ENDING = (("MINUIT\\INFILE mig.txt " + EXPENSIVE % 1000000, None),
          ("@fit", "MIGRAD"),
          ("MINUIT " + EXPENSIVE % 1000000, "SET INPUT mig.txt"))


def commands_from_files():
    with running(PROGRAM) as s:
        for name, text in FILES.items():
            with open(os.path.join(s.work, name), "w") as f:
                f.write(text)
        for line in ("SCALAR\\DUMMY I", "SCALAR\\VARY P1 P2"):
            s.type(line)
        for line, typed in ENDING:
            what = line.split()[0] + (" / " + typed if typed else "")
            for reset in ("P1 = 0", "P2 = 0"):
                s.type(reset)
            s.mark()
            s.type(line, wait=False)
            if typed:
                s.expect("MINUIT >>", what + ": MINUIT's prompt")
                s.send(typed.encode() + b"\r")
            s.busy(AFTER)
            s.interrupt()
            s.next_prompt()
            if " interrupted" not in s.shown() or "SHOW FCN" in s.shown() or "9801" in s.shown():
                fail(what + ": the key did not end MINUIT", s.shown().encode())
            s.mark()
            s.type("= 3*14")
            s.expect(" 42", what + ", then = 3*14")
            print(what + ": the key ends MINUIT")


def main():
    idle_prompt_key()
    typed_commands()
    commands_from_files()


if __name__ == "__main__":
    main()
