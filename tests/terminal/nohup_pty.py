#!/usr/bin/env python3
# A session started with the hang-up signal ignored, as nohup starts it: SIGHUP, at the prompt
# and while a command runs, leaves it running to the end of its script, and the plot work
# files stay until the normal end removes them. SIGTERM, which the program handles, still
# ends it and removes them. On a pseudo-terminal of our own and through a pipe. Started with
# the interrupt signal ignored, the key does nothing anywhere, MINUIT's methods among it.
# Usage: nohup_pty.py PROGRAM
import os
import signal
import sys

from pty_support import TIMEOUT, fail, running

PROGRAM = os.path.realpath(sys.argv[1])

SCRIPT = "SCALAR\\DUMMY I\n= SUM(I,I,1:3e7)\n= 6*7\n"


def work_folders(s):
    return [os.path.join(s.scratch, name) for name in os.listdir(s.scratch)]


def hung_up_under_nohup(terminal):
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal, ignored=(signal.SIGHUP,)) as s:
        with open(os.path.join(s.work, "long.ocm"), "w") as f:
            f.write(SCRIPT)
        s.type("GRAPH [1:3] [1:3]")
        folders = work_folders(s)
        if len(folders) != 1:
            fail(where + ": no work folder: %r" % folders)
        s.proc.send_signal(signal.SIGHUP)
        s.mark()
        s.type("= 2*3")
        s.expect(" 6", where + ": the prompt after SIGHUP")
        s.mark()
        s.type("@long", wait=False)
        s.busy(0.1)
        s.proc.send_signal(signal.SIGHUP)
        s.expect(" 42", where + ": the script after SIGHUP")
        s.next_prompt()
        if work_folders(s) != folders:
            fail(where + ": the work files went with SIGHUP: %r" % work_folders(s))
        s.type("EXIT", wait=False)
        s.proc.wait(timeout=TIMEOUT)
        if s.proc.returncode != 0 or work_folders(s):
            fail(where + ": EXIT gave %r and left %r" % (s.proc.returncode, work_folders(s)), bytes(s.output))

    with running(PROGRAM, terminal, ignored=(signal.SIGHUP,)) as s:
        s.type("GRAPH [1:3] [1:3]")
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=TIMEOUT)
        if s.proc.returncode != -signal.SIGTERM or work_folders(s):
            fail(where + ": SIGTERM gave %r and left %r" % (s.proc.returncode, work_folders(s)))
    print(where + ": under nohup a hang-up leaves the session running")


def interrupt_ignored_in_minuit():
    """Started with the interrupt signal ignored (nohup ... &): the key does nothing, at the
    ORVANDA and MINUIT prompts (the line typed goes on) and inside a method (MIGRAD runs to its
    end), as the parent asked."""
    with running(PROGRAM, True, ignored=(signal.SIGINT,)) as s:
        for line in ("SCALAR\\DUMMY I", "SCALAR\\VARY A B", "A = 0", "B = 0"):
            s.type(line)
        s.mark()
        s.send(b"= 6")
        s.pump(0.2)
        s.interrupt()
        s.pump(0.2)
        s.type("*7")
        s.expect(" 42", "the ORVANDA prompt with SIGINT ignored")
        s.mark()
        s.send(b"MINUIT (A-1)^2+10*(B-2)^2+0*SUM(SIN(I*A),I,1:200000)\r")
        s.expect("MINUIT >>", "MINUIT's prompt")
        s.send(b"MIG")
        s.pump(0.2)
        s.interrupt()
        s.pump(0.2)
        s.send(b"RAD\r")
        s.busy(0.3)
        s.interrupt()
        s.expect("STATUS=CONVERGED", "MIGRAD with SIGINT ignored")
        s.type("RETURN")
        if " interrupted" in s.shown() or "failed" in s.shown():
            fail("the key acted with SIGINT ignored", bytes(s.output))
    print("under nohup the interrupt key does nothing, at the prompts and inside a method")


def main():
    hung_up_under_nohup(True)
    hung_up_under_nohup(False)
    interrupt_ignored_in_minuit()


if __name__ == "__main__":
    main()
