#!/usr/bin/env python3
# The interrupt key at the prompts of commands, on a pseudo-terminal of our own and through a
# pipe: the prompt ends as an abandoned reply, and the next line runs as a command instead of
# being taken as the answer. A prompt of a script abandons the script too.
# Usage: prompt_interrupt_pty.py PROGRAM
import os
import shutil
import sys
import time

from pty_support import fail, running

PROGRAM = os.path.realpath(sys.argv[1])
# The help library is built beside the program.
HELP_FILES = [os.path.join(os.path.dirname(PROGRAM), "orvanda" + ext) for ext in (".hlp", ".hli")]

# Each case: the lines typed, each with a text of the prompt that follows it; the key is
# pressed at the last prompt.
PROMPTS = [
    [("INQUIRE `give a number' QQ", " give a number ")],
    [("@ask", " give a number ")],
    [("HELP", "Topic?")],
    [("HELP", "Topic?"), ("SET", "Subtopic?")],
    [("GRAPH", "ORVANDA: GRAPH")],
    [("TEXT", " >> ")],
    [("PV = [1:5]", "ORVANDA:"), ("3DPLOT PV PV PV", "vector >> ")],  # an operand
    [("SET", "name { value(s) } >> ")],
    [("@param", "parameter number 1 >> ")],
    [("HARDCOPY", "command >> ")],
    [("INPUT QV", "(   1) >> ")],
    [("FIGURE\\WORLD BOX 1 1 2 2", "(YES or NO)")],
    [("FIGURE BOX", "Enter: x  y")],  # the cursor's K: coordinates typed
]

SCRIPTS = {
    "ask.ocm": "INQUIRE `give a number' QQ\n= 99*99\n",
    "param.ocm": "= ?1\n= 99*99\n",
    "cursor.txt": "5 5 K\n",
}


def prompts_abandoned(terminal):
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal, {"ORVANDA_CURSOR_SCRIPT": "cursor.txt"}) as s:
        for name in HELP_FILES:
            shutil.copy(name, os.path.join(s.work, "lib"))
        for name, text in SCRIPTS.items():
            with open(os.path.join(s.work, name), "w") as f:
                f.write(text)
        for steps in PROMPTS:
            what = "%s: %s at %r" % (where, " / ".join(line for line, _ in steps), steps[-1][1])
            for line, prompt in steps:
                s.mark()
                s.type(line, wait=False)
                s.expect(prompt, what)
            time.sleep(0.2)
            s.interrupt()
            s.settle()
            s.mark()
            s.type("= 3*14")
            s.expect(" 42", what + ", then = 3*14")
            if "9801" in s.shown():
                fail(what + ": the script went on", s.shown().encode())
        for name in ("QQ", "QV"):
            s.mark()
            s.type("=" + name)
            s.expect("undefined", where + ": the abandoned prompt made " + name)
    print(where + ": the interrupt key abandons every prompt")


def main():
    prompts_abandoned(True)
    prompts_abandoned(False)


if __name__ == "__main__":
    main()
