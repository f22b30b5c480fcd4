#!/usr/bin/env python3
# The terminal-type menu at start-up (no KELVOR_TERMINAL_TYPE): at a terminal an answer that
# chooses nothing is said to be so and the menu asks again, until a good answer starts the
# session; read from a pipe, the same answer ends the run with a failure status, since asking
# again would take the session's next line for an answer.
# Usage: menu_pty.py PROGRAM
import os
import sys

from pty_support import TIMEOUT, Session, fail

PROGRAM = os.path.realpath(sys.argv[1])
ASK = "Enter: monitor name or number"
NO_TYPE = {"KELVOR_TERMINAL_TYPE": ""}
# Each answer that chooses nothing and what is said of it.
REFUSED = (("10", "invalid monitor type number"), ("-1", "invalid monitor type number"),
           ("foo", "invalid monitor type\r\n"), ("1 2", "Too many fields in input line"))


def asked_again_at_a_terminal():
    s = Session(PROGRAM, terminal=True, extra_env=NO_TYPE)
    try:
        s.expect(ASK, "the menu")
        for answer, said in REFUSED:
            s.mark()
            s.type(answer, wait=False)
            s.expect(said, "terminal, " + answer)
            s.expect(ASK, "terminal, " + answer + ": asked again")
        s.type("nong")
        s.type("EXIT", wait=False)
        s.proc.wait(timeout=TIMEOUT)
        if s.proc.returncode != 0 or b"no screen device chosen" in s.output:
            fail("terminal: EXIT after the menu gave %r" % s.proc.returncode, bytes(s.output))
    finally:
        s.close()
    print("terminal: each answer that chooses nothing is refused and asked again")


def refused_from_a_pipe():
    for answer, said in REFUSED:
        s = Session(PROGRAM, terminal=False, extra_env=NO_TYPE)
        try:
            s.send((answer + "\nnong\nEXIT\n").encode())
            s.proc.stdin.close()
            s.proc.wait(timeout=TIMEOUT)
            for chunk in iter(lambda: os.read(s.reader, 65536), b""):
                s.output += chunk
            shown = s.output.decode("latin-1").replace("\n", "\r\n")
            if s.proc.returncode != 1 or said not in shown or "no screen device chosen" not in shown:
                fail("pipe, %s: status %r" % (answer, s.proc.returncode), bytes(s.output))
            if shown.count(ASK) != 1:
                fail("pipe, %s: asked again" % answer, bytes(s.output))
        finally:
            s.close()
    print("pipe: each answer that chooses nothing ends the run with status 1")


def main():
    asked_again_at_a_terminal()
    refused_from_a_pipe()


if __name__ == "__main__":
    main()
