#!/usr/bin/env python3
# The journal and the stack file of a session that ends badly: commands typed at a real
# terminal (a pseudo-terminal of our own), then the process killed with SIGKILL at the next
# prompt. Every typed line must already be in orvanda.journal, and with a stack file open,
# every command given since in the stack file too. A session hung up (SIGHUP) while a
# command runs keeps that command's line in the journal, typed or piped.
# Usage: journal_pty.py PROGRAM
import os
import signal
import sys

from pty_support import TIMEOUT, fail, running

PROGRAM = os.path.realpath(sys.argv[1])
# Hang-ups during a command, on each kind of input: a line kept only by chance would be lost
# in one of them.
HANGUPS = 4


def hung_up_during_command(terminal):
    where = "terminal" if terminal else "pipe"
    line = "SZ = SUM(I*2,I,1:1e9)"
    for _ in range(HANGUPS):
        with running(PROGRAM, terminal) as s:
            s.type("SCALAR\\DUMMY I")
            s.type(line, wait=False)
            s.busy(0.2)
            s.proc.send_signal(signal.SIGHUP)
            s.proc.wait(timeout=TIMEOUT)
            expect_lines(s.text_of("orvanda.journal"), ["ORVANDA: " + line], where + ": the journal after SIGHUP")
    print(where + ": a hang-up during a command keeps its line in the journal")


def expect_lines(text, lines, what):
    missing = [line for line in lines if line not in text]
    if missing:
        fail("%s lacks %r; it holds:\n%s" % (what, missing, text))


def main():
    # Two commands typed, killed at the third prompt: both lines and their output are kept.
    with running(PROGRAM) as s:
        s.type("A = 41")
        s.type("= A+1")
        s.kill()
        expect_lines(s.text_of("orvanda.journal"), ["ORVANDA: A = 41", "ORVANDA: = A+1", " 42"], "the journal")

    # A stack file opened and two commands given, killed at the next prompt.
    with running(PROGRAM) as s:
        s.type("STACK s.ocm")
        s.type("B = 2")
        s.type("= B*3")
        s.kill()
        expect_lines(s.text_of("s.ocm"), [" B = 2", " = B*3"], "the stack file")
        expect_lines(s.text_of("orvanda.journal"), ["ORVANDA: STACK s.ocm", "ORVANDA: B = 2"], "the journal")
    print("journal and stack file kept")
    hung_up_during_command(True)
    hung_up_during_command(False)


if __name__ == "__main__":
    main()
