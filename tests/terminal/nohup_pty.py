#!/usr/bin/env python3
# A session started with the hang-up signal ignored, as nohup starts it: SIGHUP, at the prompt
# and while a command runs, leaves it running to the end of its script, and the plot work
# files stay until the normal end removes them. SIGTERM, which the program handles, still
# ends it and removes them. On a pseudo-terminal of our own and through a pipe.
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


def main():
    hung_up_under_nohup(True)
    hung_up_under_nohup(False)


if __name__ == "__main__":
    main()
