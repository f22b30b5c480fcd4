#!/usr/bin/env python3
# The journal and the stack file of a session that ends badly: commands typed at a real
# terminal (a pseudo-terminal of our own), then the process killed with SIGKILL at the next
# prompt. Every typed line must already be in orvanda.journal, and with a stack file open,
# every command given since in the stack file too.
# Usage: journal_pty.py PROGRAM
import os
import sys

from pty_support import fail, running

PROGRAM = os.path.realpath(sys.argv[1])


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


if __name__ == "__main__":
    main()
