#!/usr/bin/env python3
# The interrupt key and the ending signals, on a pseudo-terminal of our own and through a
# pipe. An interrupt while the program waits for a line abandons only the line being typed:
# the next line runs as usual. On a terminal, the key pressed right after a line typed ahead
# (the line still arriving, half read, running or done) gives the prompt back without
# another key and runs no part of the line after it. An interrupt during a long evaluation
# or script loop (LOOP, an element-wise pass, DET, INVERSE, EIGEN, GAUSSJ, the matrix product, PLM, INTERP,
# INTEGRAL's spline, SPLSMOOTH, SMOOTH, MINUIT's function calls, a text array or a text grown a piece at a
# time, a loop of scalar statements that run from pass to pass without being read again)
# stops it within a little
# CPU time, earlier variables intact: judged by the CPU time the program spends after the key, not by the
# clock, so a busy machine makes no difference, and taken again when over its limit (the
# kernel's occasional memory work for the process is charged to it too). SIGTERM and SIGHUP
# remove the private folder of the plot work files, as the normal end does.
# Usage: interrupt_pty.py PROGRAM [idle|busy|ending|data|iterative]
import os
import re
import signal
import struct
import sys
import time

from pty_support import PROMPT, TIMEOUT, fail, listed, measured_until_within, running

PROGRAM = os.path.realpath(sys.argv[1])


def judge(where, cases, measure):
    """Each case is a command, the CPU seconds after which it is interrupted and what measure
    takes: measure(case, after, what) gives the value judged and its limit, and is called again
    while the value is over it. Fails naming every measure that was over its limit each time."""
    slow = []
    for command, after, case in cases:
        what = "%s: %s after %.2f s of CPU" % (where, command, after)
        limits = []

        def measure_once():
            value, limit = measure(case, after, what)
            limits.append(limit)
            return value, limit

        values, within = measured_until_within(measure_once)
        if not within:
            slow.append("%s: %s s (at most %.2f s)" % (what, listed(values), limits[-1]))
    if slow:
        fail("too much CPU after the interrupt: " + "; ".join(slow))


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


# The key at a spread of moments (0 to 4.5 ms) after the line, TYPED_AHEAD_TRIES times.
TYPED_AHEAD_TRIES = 50


def typed_ahead_interrupts():
    """The key right after a typed-ahead line: the prompt comes back with no other key, and
    the next line runs alone (no half of the abandoned line joins it, no key of it is lost)."""
    with running(PROGRAM) as s:
        for attempt in range(TYPED_AHEAD_TRIES):
            what = "try %d: the key %.1f ms after a typed-ahead line" % (attempt + 1, 0.5 * (attempt % 10))
            s.mark()
            s.send(b"ZZ = [1:3]*2\r")
            time.sleep(0.0005 * (attempt % 10))
            s.interrupt()
            s.next_prompt()  # no other key is sent: a prompt withheld until one comes fails here
            marker = 1000 + attempt
            s.type("=%d" % marker, wait=False)
            s.expect(" %d\r\n" % marker, what + ", then =%d" % marker)
            end = time.monotonic() + TIMEOUT
            while not s.shown().endswith(PROMPT.decode()):
                if time.monotonic() > end:
                    fail(what + ": no prompt after =%d" % marker, s.shown().encode())
                s.pump(0.05)
            s.prompts = s.output.count(PROMPT)
            if re.search("illegal|invalid|followed by|undefined", s.shown()):
                fail(what + ": a part of the line ran", s.shown().encode())
    print("terminal: the key after a typed-ahead line gives the prompt and runs no part of it")


# Long commands, each interrupted early (once it has spent EARLY seconds of CPU) and in its
# middle (after MIDDLE): the copies and fills before the main loops, the LU's scaling pass,
# GAUSSJ's elimination, the matrix product's passes, the eigen set-up, the polynomial recurrences, the spline's set-up,
# integral table and evaluation, and the smoothing spline's steps must all look at the flag. KEEP (41) must survive the
# commands aimed at it and Z must not be made.
EARLY, MIDDLE = 0.05, 1.0
# The CPU seconds a command may spend from the interrupt to the next prompt: ten times the
# most measured on a busy machine (0.19 s under the sanitizers, DET and GAUSSJ; 0.21 s
# without them, the copy Z = BIGV, nearly all of it the kernel's work for the freed and
# faulted pages). A phase that ignores the flag goes on for seconds to minutes.
CPU_LIMIT = 2.5
# A pass over gigabytes of fresh memory spends its time bringing in pages on every core: each
# thread first ends the page fault it is in (a huge page, milliseconds, far more when the
# kernel must compact a fragmented memory for it), which no look at the flag can cut short.
# So it is judged by the most one thread spends (at most 0.04 s measured on a busy machine,
# under the sanitizers): a thread that ignored the flag would go on for seconds, however many
# threads share the work.
FRESH_MEMORY_LIMIT = 0.5
# Each command, with its limit, whether the limit is on one thread (True) or on all, and what
# it says when stopped. The minimiser reads its commands from MINUIT_FILE: a character map of
# 10201 function values, each a pass over XV.
MINUIT_FILE = ("mcmd.txt", "CONTOUR 1 2 2 100\n")
STOPPED = "evaluation interrupted"
# Script loops growing a text array an element at a time and one text ten characters at a
# time, and a loop of scalar statements kept from pass to pass (a thousand million passes):
# the key ends the script between its lines, with no message.
GROWTH_SCRIPTS = (("textgrow.ocm", "DO J = [1:10000000]\nA[J] = `item'\nENDDO\n"),
                  ("textappend.ocm", "DO J = [1:10000000]\nT = T//`abcdefghij'\nENDDO\n"),
                  ("scalarloop.ocm", "S = 0\nDO J = [1:1000000000]\nS = S + J\nR = S*0.5 - J\nENDDO\n"))
LONG_COMMANDS = (("@textgrow", CPU_LIMIT, False, ""),
                 ("@textappend", CPU_LIMIT, False, ""),
                 ("@scalarloop", CPU_LIMIT, False, ""),
                 ("= LOOP(I,I,1:1e9)", CPU_LIMIT, False, STOPPED),
                 ("Z = [1:1e9]/1000", FRESH_MEMORY_LIMIT, True, STOPPED),
                 ("KEEP = DET(IDENTITY(3000))", CPU_LIMIT, False, STOPPED),
                 ("KEEP = INVERSE(IDENTITY(3000)+1)", CPU_LIMIT, False, STOPPED),
                 ("KEEP = EIGEN(IDENTITY(2000)+1)", CPU_LIMIT, False, STOPPED),
                 ("KEEP = GAUSSJ(IDENTITY(3000)+COS(1.7*(B><B)),B)", CPU_LIMIT, False, STOPPED),
                 ("KEEP = MR<>MR", CPU_LIMIT, False, STOPPED),
                 ("Z = PLM(2147483647,1,X)", CPU_LIMIT, False, STOPPED),
                 ("Z = INTERP(XS,YS,XS)", CPU_LIMIT, False, STOPPED),
                 ("Z = INTEGRAL(XS,YS)", CPU_LIMIT, False, STOPPED),
                 ("Z = SPLSMOOTH(XS,YS,1000000)", CPU_LIMIT, False, STOPPED),
                 ("Z = SMOOTH(XS,YS,XS)", CPU_LIMIT, False, STOPPED),
                 ("MINUIT\\INFILE mcmd.txt SSUM((XV-P1)**2)+P2**2", CPU_LIMIT, False, "interrupted"))


def stopped_commands(terminal):
    """An interrupt during long work stops it within a little CPU time, whatever the load of
    the machine; earlier variables are kept and nothing is made."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        for line in ("T = `t'", "SCALAR\\DUMMY I", "KEEP = 41", "B = [1:3000]", "X = [0.1;0.2]", "XV = [1:100000]/1E5",
                     "XS = [1:1E7]/1E6", "YS = SIN(XS)", "MR = FOLD(RAN([1:4000000]),2000)", "P1 = 0.5", "P2 = 1", "SCALAR\\VARY P1 P2"):
            s.type(line)
        for name, text in (MINUIT_FILE,) + GROWTH_SCRIPTS:
            with open(os.path.join(s.work, name), "w") as f:
                f.write(text)

        def measure(case, after, what):
            command, limit, one_thread, message = case
            spent = s.cpu_after_interrupt(command, after, what, message)
            print("%s: %.2f s of CPU after the interrupt (%.2f s in the kernel), at most %.2f s on one thread"
                  % (what, spent, s.kernel_spent, s.longest_thread))
            return (s.longest_thread if one_thread else spent), limit

        judge(where, [(case[0], after, case) for case in LONG_COMMANDS for after in (EARLY, MIDDLE)], measure)
        s.mark()
        s.type("=KEEP+1")
        s.expect(" 42", where + ": KEEP after the interrupted commands")
        s.mark()
        s.type("=VLEN(Z)")
        s.expect("undefined", where + ": Z made by an interrupted command")


# EIGEN in each of its phases (its reduction early; its QL sweeps, on the plain build, after
# 3.7 s of a run of about 5 s) and STUDENT's sum over two thousand million degrees of freedom, interrupted as above.
ITERATIVE_COMMANDS = (("KEEP = EIGEN(COS(W><W))", 3.7), ("KEEP = STUDENT(1,2147483647)", MIDDLE))


def iterative_commands(terminal):
    """An interrupt during EIGEN or a long STUDENT stops it within a little CPU time; KEEP
    stays as it was."""
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        for line in ("KEEP = 41", "W = SIN([1:2000]*0.37)*3"):
            s.type(line)

        def measure(command, after, what):
            spent = s.cpu_after_interrupt(command, after, what)
            print("%s: %.2f s of CPU after the interrupt" % (what, spent))
            return spent, CPU_LIMIT

        judge(where, [(command, after, command) for command, middle in ITERATIVE_COMMANDS for after in (EARLY, middle)],
              measure)
        s.mark()
        s.type("=KEEP+1")
        s.expect(" 42", where + ": KEEP after the interrupted EIGEN and STUDENT")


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
            s.proc.wait(timeout=TIMEOUT)
            left = work_folders(s)
            if left:
                fail("%s left %r holding %r" % (name, left, os.listdir(left[0])))
            if s.proc.returncode != -signo:
                fail("ended with %r after %s" % (s.proc.returncode, name))
    print("the ending signals remove the work files")


# ---- Data phases: growing a vector by element assignment, a whole-variable copy, SAVE,
# RESTORE, LIST's pager and READ in each of its modes. Each is interrupted at its first instant
# and in its middle; it answers within the CPU limit and leaves the variables and files as
# they were, and an interrupted READ keeps the records read and says how many.
BIG = 40000000  # elements of the vector copied, grown and saved: long enough to be cut in its middle
LINES = 1000000  # records of the data files READ reads
TEXT_RECORDS = 20000  # records READ\\TEXT stores one by one into a text array
DATA_EARLY, DATA_MIDDLE = 0.01, 0.05
# Each phase: the lines typed before it, the command, the message it ends with when
# interrupted, and a line with the text it must then show (None for READ: the records kept).
# A phase cut too late ends on its own and is cut again earlier, so the lines before it put
# back what a whole run changes.
DATA_PHASES = (((), "BIGV[%d] = 0.5" % (BIG + 1), "left as it was", ("=VLEN(BIGV)", " %d" % BIG)),
               (("DESTROY\\NOMESSAGES Z",), "Z = BIGV", "evaluation interrupted", ("=VLEN(Z)", "undefined")),
               (("%rm -f part.sav",), "SAVE part.sav", "not written", ("%ls part.sav", "No such file")),
               (("KEEP = 42",), "RESTORE keep.sav", "nothing restored", ("=KEEP", " 42")),
               ((), "READ big.txt u v", "reading interrupted", None),
               (("fu = [1:%d]" % LINES, "fv = fu"), "READ\\FAST big.txt fu fv", "reading interrupted", None),
               ((), "READ\\BINARY big.bin (2R8) bu bv", "reading interrupted", None),
               ((), "READ\\MATRIX big.txt m 2", "reading interrupted", None),
               ((), "READ\\TEXT big.txt\\rv t", "reading interrupted", None))


def write_data_files(folder):
    """The text file of LINES records "i 2i", and the same as unformatted records of two
    8-byte reals."""
    with open(os.path.join(folder, "big.txt"), "w") as f:
        f.write("".join(["%d %d\n" % (i, 2 * i) for i in range(1, LINES + 1)]))
    record = struct.Struct("<i2di")
    with open(os.path.join(folder, "big.bin"), "wb") as f:
        f.write(b"".join([record.pack(16, i, 2 * i, 16) for i in range(1, LINES + 1)]))


def kept_records(s, what):
    """An interrupted READ's records: the count it warns of, which the variables it made hold."""
    found = re.search(r"reading interrupted after (\d+) records", s.shown())
    if found is None:
        fail(what + ": no record count", s.shown().encode())
    records = int(found.group(1))
    # A vector holds a value a record, a matrix of two rows a column.
    made = re.findall(r"created with (\d+) values", s.shown()) + re.findall(r"2 rows and (\d+) columns", s.shown())
    if any(int(n) != records for n in made) or not 0 <= records < LINES:
        fail("%s: %d records said, %r kept" % (what, records, made), s.shown().encode())


def pager_interrupted(s, where):
    """LIST\\PAGE of the big vector shows its first page at once (no copy of the vector) and
    its page pause answers the key."""
    s.mark()
    start = s.cpu()
    s.type("LIST\\PAGE BIGV", wait=False)
    s.expect("Type any key", where + ": LIST\\PAGE")
    first_page = s.cpu() - start
    at = s.cpu()
    s.interrupt()
    s.next_prompt()
    spent = s.cpu() - at
    print("%s: LIST\\PAGE: %.2f s of CPU to the first page, %.2f s after the key" % (where, first_page, spent))
    if first_page > CPU_LIMIT or spent > CPU_LIMIT:
        fail("%s: LIST\\PAGE spent %.2f s before its first page and %.2f s after the key (at most %.2f s)"
             % (where, first_page, spent, CPU_LIMIT))


def data_phases(terminal):
    where = "terminal" if terminal else "pipe"
    with running(PROGRAM, terminal) as s:
        write_data_files(s.work)
        for line in ("KEEP = 41", "BIGV = [1:%d]" % BIG, "SAVE keep.sav", "KEEP = 42", "rv = [1:%d]" % TEXT_RECORDS):
            s.type(line)
        pager_interrupted(s, where)

        def measure(phase, after, what):
            before, command, message, check = phase
            # A phase that ends before the key (its pages already at hand, a fast disk) is
            # cut again earlier: it costs less than the trigger, and only one that ends
            # before the first instant is not judged.
            spent, at = None, after
            while spent is None and at >= DATA_EARLY:
                for line in before:
                    s.type(line)
                spent = s.cpu_after_interrupt(command, at, what, message, may_end_first=CPU_LIMIT)
                at /= 2
            if spent is None:
                print("%s: done before the key" % what)
                return 0.0, CPU_LIMIT
            print("%s: %.2f s of CPU after the interrupt (%.2f s in the kernel), at most %.2f s on one thread"
                  % (what, spent, s.kernel_spent, s.longest_thread))
            if check is None:
                kept_records(s, what)
            else:
                s.mark()
                s.type(check[0])
                s.expect(check[1], what + ", then " + check[0])
            return spent, CPU_LIMIT

        judge(where, [(phase[1], after, phase) for phase in DATA_PHASES for after in (DATA_EARLY, DATA_MIDDLE)], measure)
    print(where + ": the data phases answer the key and change nothing")


def main():
    which = sys.argv[2] if len(sys.argv) > 2 else "all"
    # Each mode on a terminal and through a pipe; the ending signals try both themselves.
    for mode, run in (("idle", idle_interrupts), ("busy", stopped_commands), ("ending", None),
                      ("data", data_phases), ("iterative", iterative_commands)):
        if which not in ("all", mode):
            continue
        if run is None:
            ending_signals()
        else:
            run(True)
            run(False)
        if mode == "idle":
            typed_ahead_interrupts()


if __name__ == "__main__":
    main()
