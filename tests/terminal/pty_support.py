"""The program on a pseudo-terminal of its own (it becomes the controlling terminal, so the
interrupt key sends SIGINT), or reading a pipe, in a fresh folder: lines typed, prompts
counted, the output read back. Shared by the pseudo-terminal tests of this folder."""
import contextlib
import fcntl
import mmap
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

# How long a wait for output may last on the clock before the program is taken for hung: only
# a guard, since a busy machine stretches the clock (a sanitized command of seconds of CPU
# has taken half a minute there).
TIMEOUT = 120.0
PROMPT = b"ORVANDA:"
# How long a command may take on the clock before it is taken for hung: only a guard, since
# a loaded machine stretches the clock; the tests judge the CPU time spent.
HANG_GUARD = 120.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def stat_user_system(stat_path):
    """The CPU time in the program and in the kernel for it that a /proc stat file gives."""
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # The fields after the name start with the state (field 3); utime and stime are 14 and 15.
    return int(fields[11]) / CLOCK_TICKS, int(fields[12]) / CLOCK_TICKS


def stat_cpu_seconds(stat_path):
    """The CPU time, user and system, that a /proc stat file gives."""
    return sum(stat_user_system(stat_path))


def cpu_seconds(pid):
    """The CPU time, user and system, of every thread of the process so far."""
    return stat_cpu_seconds("/proc/%d/stat" % pid)


def thread_cpu_seconds(pid):
    """The CPU time, user and system, of each thread of the process so far, by thread id."""
    seconds = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            seconds[tid] = stat_cpu_seconds("/proc/%d/task/%s/stat" % (pid, tid))
        except OSError:  # the thread ended meanwhile
            continue
    return seconds


def kernel_seconds(pid):
    """The CPU time the kernel has spent for the process so far (its page faults among it)."""
    return stat_user_system("/proc/%d/stat" % pid)[1]


# A phase that ignores the interrupt key spends too much each time the key finds it there. The
# kernel's work for the process (memory reclaimed or compacted for its page faults while other
# programs fill the machine) is charged to it as well, but only now and then: so a measure over
# its limit is taken again, ATTEMPTS times in all, and only one over the limit every time fails.
ATTEMPTS = 3


def measured_until_within(measure):
    """Calls measure(), which gives a value and its limit, until the value is within the
    limit, ATTEMPTS times at most. Gives the values in order and whether the last is within
    its limit (false only when none was)."""
    values = []
    for _ in range(ATTEMPTS):
        value, limit = measure()
        values.append(value)
        if value <= limit:
            return values, True
    return values, False


def listed(values):
    """The measured values, for a message."""
    return ", ".join("%.2f" % value for value in values)


def sanitized(program):
    """Whether the program was built with AddressSanitizer (it names its runtime's entry)."""
    with open(program, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        return m.find(b"__asan_init") >= 0


class Session:
    """The program in a folder of its own, on a pseudo-terminal or reading a pipe. extra_env
    adds variables; ignored names signals it starts with ignored (as nohup starts it)."""

    def __init__(self, program, terminal=True, extra_env=None, ignored=()):
        self.work = tempfile.mkdtemp(prefix="orvanda-pty.")
        os.mkdir(os.path.join(self.work, "lib"))
        self.scratch = os.path.join(self.work, "scratch")
        os.mkdir(self.scratch)
        env = {"HOME": self.work, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm",
               "USER": "tester", "LANG": "C", "KELVOR_TERMINAL_TYPE": "NONGRAPHICS",
               "ORVANDA_DIR": os.path.join(self.work, "lib"), "SYS_SCRATCH": self.scratch}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(extra_env or {})

        def start():
            for signo in ignored:
                signal.signal(signo, signal.SIG_IGN)
            if terminal:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        if terminal:
            self.master, slave = os.openpty()
            # The pseudo-terminal becomes the controlling terminal of the new session, so that
            # the interrupt key sends SIGINT.
            self.proc = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave, cwd=self.work,
                                         env=env, start_new_session=True, preexec_fn=start)
            os.close(slave)
            self.reader = self.master
        else:
            self.master = None
            self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, cwd=self.work, env=env, preexec_fn=start)
            self.reader = self.proc.stdout.fileno()
        self.output = bytearray()
        self.prompts = 0
        self.since = 0
        self.longest_thread = 0.0
        self.kernel_spent = 0.0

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

    def mark(self):
        """Later expect and shown look only at what is written from now on."""
        self.since = len(self.output)

    def expect(self, text, what):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if text.encode() in self.output[self.since:]:
                return
            self.pump(0.05)
        fail("%s: %r not shown" % (what, text), bytes(self.output[self.since:]))

    def shown(self):
        return bytes(self.output[self.since:]).decode("latin-1")

    def cpu(self):
        """The CPU seconds the program has spent so far."""
        return cpu_seconds(self.proc.pid)

    def spend_cpu(self, seconds, since, what, until_prompt=False):
        """Reads the output until the program has spent `seconds` of CPU more than `since`
        (with until_prompt, or until it shows its next prompt)."""
        end = time.monotonic() + HANG_GUARD
        while self.cpu() - since < seconds:
            if until_prompt and self.output.count(PROMPT) > self.prompts:
                return
            if self.proc.poll() is not None:
                fail(what + ": the program ended", bytes(self.output))
            if time.monotonic() > end:
                fail("%s: only %.2f s of CPU in %.0f s" % (what, self.cpu() - since, HANG_GUARD), bytes(self.output))
            self.pump(0.005)

    def cpu_after_interrupt(self, command, after, what, message="evaluation interrupted", may_end_first=None):
        """Types command, interrupts it once it has spent `after` seconds of CPU, waits for
        message and the prompt after it, and returns the CPU seconds spent from the interrupt
        until then; longest_thread holds the most any one thread spent, kernel_spent the
        part spent in the kernel. The clock only guards against a hang. A command that ends
        before it has spent `after` fails, or with may_end_first (a CPU limit) gives None, as
        does one that the key reached only as it finished (after its last look at the flag):
        it shows no message and spends no more than may_end_first after the key."""
        self.mark()
        start = self.cpu()
        self.type(command, wait=False)
        self.spend_cpu(after, start, what, until_prompt=may_end_first is not None)
        if self.output.count(PROMPT) > self.prompts:
            if may_end_first is not None:
                self.prompts = self.output.count(PROMPT)
                return None
            fail(what + ": done before the interrupt", self.shown().encode())
        at = self.cpu()
        kernel_at = kernel_seconds(self.proc.pid)
        threads_at = thread_cpu_seconds(self.proc.pid)
        self.interrupt()
        end = time.monotonic() + HANG_GUARD
        while self.output.count(PROMPT) <= self.prompts:
            if self.proc.poll() is not None:
                fail(what + ": the program ended", bytes(self.output))
            if time.monotonic() > end:
                fail("%s: no prompt %.0f s after the interrupt" % (what, HANG_GUARD), bytes(self.output))
            self.pump(0.01)
        spent = self.cpu() - at
        self.kernel_spent = kernel_seconds(self.proc.pid) - kernel_at
        self.longest_thread = max((cpu - threads_at.get(tid, 0.0) for tid, cpu in thread_cpu_seconds(self.proc.pid).items()),
                                  default=0.0)
        self.prompts = self.output.count(PROMPT)
        if message not in self.shown():
            if may_end_first is not None and spent <= may_end_first:
                return None
            fail("%s: %r not shown" % (what, message), self.shown().encode())
        return spent

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()

    def busy(self, seconds):
        """Waits until the program has used seconds more of processor time: the command
        typed just before is running."""
        start = cpu_seconds(self.proc.pid)
        end = time.monotonic() + TIMEOUT
        while cpu_seconds(self.proc.pid) < start + seconds:
            if time.monotonic() > end or self.proc.poll() is not None:
                fail("the command did not run", bytes(self.output))
            time.sleep(0.01)

    def text_of(self, name):
        """A file the session wrote in its folder, or "" when there is none."""
        path = os.path.join(self.work, name)
        if not os.path.exists(path):
            return ""
        with open(path, encoding="latin-1") as f:
            return f.read()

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


@contextlib.contextmanager
def running(program, terminal=True, env=None, ignored=()):
    """A session at its first prompt, closed (killed if still running) at the end."""
    s = Session(program, terminal, env, ignored)
    try:
        s.next_prompt()
        yield s
    finally:
        s.close()
