#!/usr/bin/env python3
# The interrupt key and the ending signals, on a pseudo-terminal of our own and through a
# pipe. An interrupt while the program waits for a line abandons only the line being typed:
# the next line runs as usual. An interrupt during a long evaluation (an element-wise pass,
# DET, INVERSE, EIGEN) stops it soon, earlier variables intact. SIGTERM and SIGHUP remove
# the private folder of the plot work files, as the normal end does.
# Usage: interrupt_pty.py PROGRAM [idle|busy|ending]
import os
import signal
import sys
import time

from pty_support import fail, running

PROGRAM = os.path.realpath(sys.argv[1])
# The prompt must be back this soon after the key (generous: the machine may be loaded and
# the build sanitized; a loop that ignores the key runs for many seconds).
STOP_LIMIT = 3.0


def idle_interrupts(terminal):
    """Interrupts at the prompt (and, on a terminal, on a half-typed line) lose no command."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        s.type("KEEPV = [1;2]")
        time.sleep(0.2)
        s.interrupt()
        s.settle()
        s.mark()
        s.type("Q1 = 7")
        s.type("=Q1")
        s.expect(" 7", where + ": the assignment after an idle interrupt")
        if "undefined" in s.shown():
            fail(where + ": a line was lost", s.shown().encode())
        s.interrupt()
        s.settle()
        s.mark()
        s.type("=5")
        s.expect(" 5", where + ": =5 after an idle interrupt")
        if terminal:
            # A half-typed line is abandoned as a shell abandons it, and only that line.
            s.send(b"Q2 = 8")
            s.settle()
            s.interrupt()
            s.settle()
            s.mark()
            s.type("=Q2")
            s.expect("undefined", "the abandoned line was run")
            s.mark()
            s.type("=KEEPV")
            s.expect(" 2", "KEEPV after the interrupts")
    print(where + ": idle interrupts lose no line")


def stopped_commands(terminal):
    """An interrupt during long work stops it soon; earlier variables are kept."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        s.type("SCALAR\\DUMMY I")
        s.type("KEEP = 41")
        s.type("M = IDENTITY(2000)")
        s.type("S = M + 1")
        for command in ("= LOOP(I,I,1:1e9)", "Z = [1:1e9]/1000", "= DET(IDENTITY(3000))", "W = INVERSE(M)",
                        "W = EIGEN(S)"):
            s.mark()
            s.type(command, wait=False)
            time.sleep(0.5)
            s.interrupt()
            start = time.monotonic()
            s.expect("evaluation interrupted", where + ": " + command)
            took = time.monotonic() - start
            s.settle()
            print("%s: %s stopped %.2f s after the interrupt" % (where, command, took))
            if took > STOP_LIMIT:
                fail("%s: %s took %.2f s to stop" % (where, command, took), s.shown().encode())
        s.mark()
        s.type("=KEEP+1")
        s.expect(" 42", where + ": KEEP after the interrupted commands")
        s.mark()
        s.type("=VLEN(Z)")
        s.expect("undefined", where + ": Z made by the interrupted command")


def work_folders(s):
    return [os.path.join(s.scratch, name) for name in os.listdir(s.scratch)]


def ending_signals():
    """SIGTERM and SIGHUP, at a terminal prompt and while a piped session computes, remove the
    work folder and its files."""
    for terminal, signo, busy in ((True, signal.SIGTERM, False), (True, signal.SIGHUP, False),
                                  (False, signal.SIGTERM, True), (False, signal.SIGHUP, False)):
        name = signal.Signals(signo).name
        with running(PROGRAM, terminal) as s:
            s.type("GRAPH [1:3] [1:3]")
            folders = work_folders(s)
            if len(folders) != 1 or not os.listdir(folders[0]):
                fail("no work files to remove: %r" % folders)
            if busy:
                s.type("SCALAR\\DUMMY I")
                s.type("= LOOP(I,I,1:1e9)", wait=False)
                time.sleep(0.5)
            s.proc.send_signal(signo)
            s.proc.wait(timeout=30)
            left = work_folders(s)
            if left:
                fail("%s left %r holding %r" % (name, left, os.listdir(left[0])))
            if s.proc.returncode != -signo:
                fail("ended with %r after %s" % (s.proc.returncode, name))
    print("the ending signals remove the work files")


def main():
    which = sys.argv[2] if len(sys.argv) > 2 else "all"
    if which in ("all", "idle"):
        idle_interrupts(True)
        idle_interrupts(False)
    if which in ("all", "busy"):
        stopped_commands(True)
        stopped_commands(False)
    if which in ("all", "ending"):
        ending_signals()


if __name__ == "__main__":
    main()
