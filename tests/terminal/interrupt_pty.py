#!/usr/bin/env python3
# The interrupt key and the ending signals, on a pseudo-terminal of our own and through a
# pipe. An interrupt while the program waits for a line abandons only the line being typed:
# the next line runs as usual. An interrupt during a long evaluation (an element-wise pass,
# DET, INVERSE, EIGEN) stops it soon, earlier variables intact. SIGTERM and SIGHUP remove
# the private folder of the plot work files, as the normal end does.
# Usage: interrupt_pty.py PROGRAM
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROGRAM = os.path.realpath(sys.argv[1])
TIMEOUT = 30.0
PROMPT = b"ORVANDA:"
# The prompt must be back this soon after the key (generous: the machine may be loaded and
# the build sanitized; a loop that ignores the key runs for many seconds).
STOP_LIMIT = 3.0


class Session:
    """The program in a folder of its own, on a pseudo-terminal or reading a pipe."""

    def __init__(self, terminal=True):
        self.work = tempfile.mkdtemp(prefix="orvanda-interrupt.")
        os.mkdir(os.path.join(self.work, "lib"))
        self.scratch = os.path.join(self.work, "scratch")
        os.mkdir(self.scratch)
        env = {"HOME": self.work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
               "USER": "tester", "LANG": "C", "KELVOR_TERMINAL_TYPE": "NONGRAPHICS",
               "ORVANDA_DIR": os.path.join(self.work, "lib"), "SYS_SCRATCH": self.scratch}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if terminal:
            self.master, slave = os.openpty()
            # The pseudo-terminal becomes the controlling terminal of the new session, so that
            # the interrupt key sends SIGINT.
            self.proc = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=slave, cwd=self.work,
                                         env=env, start_new_session=True,
                                         preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
            os.close(slave)
            self.reader = self.master
        else:
            self.master = None
            self.proc = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, cwd=self.work, env=env)
            self.reader = self.proc.stdout.fileno()
        self.output = bytearray()
        self.prompts = 0

    def pump(self, seconds):
        ready, _, _ = select.select([self.reader], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.reader, 65536)
            except OSError:
                pass

    def next_prompt(self):
        """Waits for one more prompt than seen so far; the seconds it took."""
        start = time.monotonic()
        while time.monotonic() < start + TIMEOUT:
            if self.output.count(PROMPT) > self.prompts:
                self.prompts += 1
                return time.monotonic() - start
            if self.proc.poll() is not None:
                self.pump(0.1)
                fail("the program ended", bytes(self.output))
            self.pump(0.05)
        fail("timed out waiting for the prompt", bytes(self.output))

    def send(self, data):
        if self.master is not None:
            os.write(self.master, data)
        else:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()

    def type(self, line, wait=True):
        self.send(line.encode() + (b"\r" if self.master is not None else b"\n"))
        if wait:
            self.next_prompt()

    def interrupt(self):
        """The interrupt key on the terminal; SIGINT from outside for a pipe."""
        if self.master is not None:
            os.write(self.master, b"\x03")
        else:
            self.proc.send_signal(signal.SIGINT)

    def settle(self):
        """Reads what the program writes for a moment; the prompts shown so far are seen."""
        end = time.monotonic() + 0.3
        while time.monotonic() < end:
            self.pump(0.05)
        self.prompts = self.output.count(PROMPT)

    def expect(self, text, what):
        mark = len(self.output)
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if text.encode() in self.output[self.since:]:
                return
            self.pump(0.05)
        fail("%s: %r not shown" % (what, text), bytes(self.output[mark - 2000:]))

    def mark(self):
        self.since = len(self.output)

    def shown(self):
        return bytes(self.output[self.since:]).decode("latin-1")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)
        shutil.rmtree(self.work, ignore_errors=True)


def fail(message, output=b""):
    print("FAILED:", message)
    if output:
        print(output[-2000:].decode("latin-1").encode("unicode_escape").decode())
    sys.exit(1)


def idle_interrupts(terminal):
    """Interrupts at the prompt (and, on a terminal, on a half-typed line) lose no command."""
    where = "terminal" if terminal else "pipe"
    s = Session(terminal)
    try:
        s.next_prompt()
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
    finally:
        s.close()
    print(where + ": idle interrupts lose no line")


def stopped_commands(terminal):
    """An interrupt during long work stops it soon; earlier variables are kept."""
    where = "terminal" if terminal else "pipe"
    s = Session(terminal)
    try:
        s.next_prompt()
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
    finally:
        s.close()


def work_folder(s):
    folders = [os.path.join(s.scratch, name) for name in os.listdir(s.scratch)]
    return folders


def ending_signals():
    """SIGTERM and SIGHUP, at a terminal prompt and while a piped session computes, remove the
    work folder and its files."""
    for terminal, signo, busy in ((True, signal.SIGTERM, False), (True, signal.SIGHUP, False),
                                  (False, signal.SIGTERM, True), (False, signal.SIGHUP, False)):
        s = Session(terminal)
        try:
            s.next_prompt()
            s.type("GRAPH [1:3] [1:3]")
            folders = work_folder(s)
            if len(folders) != 1 or not os.listdir(folders[0]):
                fail("no work files to remove: %r" % folders)
            if busy:
                s.type("SCALAR\\DUMMY I")
                s.type("= LOOP(I,I,1:1e9)", wait=False)
                time.sleep(0.5)
            s.proc.send_signal(signo)
            s.proc.wait(timeout=TIMEOUT)
            left = work_folder(s)
            if left:
                fail("%s left %r holding %r" % (signal.Signals(signo).name, left, os.listdir(left[0])))
            if s.proc.returncode != -signo:
                fail("ended with %r after %s" % (s.proc.returncode, signal.Signals(signo).name))
        finally:
            s.close()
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
