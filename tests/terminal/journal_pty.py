#!/usr/bin/env python3
# The journal and the stack file of a session that ends badly: commands typed at a real
# terminal (a pseudo-terminal of our own), then the process killed with SIGKILL at the next
# prompt. Every typed line must already be in orvanda.journal, and with a stack file open,
# every command given since in the stack file too.
# Usage: journal_pty.py PROGRAM
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = os.path.realpath(sys.argv[1])
TIMEOUT = 20.0
PROMPT = b"ORVANDA:"


class Session:
    """The program on a pseudo-terminal in a folder of its own."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="orvanda-journal.")
        os.mkdir(os.path.join(self.work, "lib"))
        self.master, slave = os.openpty()
        env = {"HOME": self.work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
               "USER": "tester", "LANG": "C", "KELVOR_TERMINAL_TYPE": "NONGRAPHICS",
               "ORVANDA_DIR": os.path.join(self.work, "lib")}
        self.proc = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=slave, cwd=self.work, env=env,
                                     start_new_session=True)
        os.close(slave)
        self.output = bytearray()
        self.prompts = 0

    def pump(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def next_prompt(self):
        """Waits for one more prompt than seen so far."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if self.output.count(PROMPT) > self.prompts:
                self.prompts += 1
                return
            self.pump(0.05)
        fail("timed out waiting for the prompt", bytes(self.output))

    def type(self, line, wait=True):
        os.write(self.master, line.encode() + b"\r")
        if wait:
            self.next_prompt()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def text_of(self, name):
        path = os.path.join(self.work, name)
        if not os.path.exists(path):
            return ""
        with open(path, encoding="latin-1") as f:
            return f.read()

    def close(self):
        if self.proc.poll() is None:
            self.kill()
        os.close(self.master)
        shutil.rmtree(self.work, ignore_errors=True)


def fail(message, output=b""):
    print("FAILED:", message)
    if output:
        print(output[-2000:].decode("latin-1").encode("unicode_escape").decode())
    sys.exit(1)


def expect_lines(text, lines, what):
    missing = [line for line in lines if line not in text]
    if missing:
        fail("%s lacks %r; it holds:\n%s" % (what, missing, text))


def main():
    # Two commands typed, killed at the third prompt: both lines and their output are kept.
    s = Session()
    try:
        s.next_prompt()
        s.type("A = 41")
        s.type("= A+1")
        s.kill()
        expect_lines(s.text_of("orvanda.journal"), ["ORVANDA: A = 41", "ORVANDA: = A+1", " 42"], "the journal")
    finally:
        s.close()

    # A stack file opened and two commands given, killed at the next prompt.
    s = Session()
    try:
        s.next_prompt()
        s.type("STACK s.ocm")
        s.type("B = 2")
        s.type("= B*3")
        s.kill()
        expect_lines(s.text_of("s.ocm"), [" B = 2", " = B*3"], "the stack file")
        expect_lines(s.text_of("orvanda.journal"), ["ORVANDA: STACK s.ocm", "ORVANDA: B = 2"], "the journal")
    finally:
        s.close()
    print("journal and stack file kept")


if __name__ == "__main__":
    main()
