#!/usr/bin/env python3
"""MINOS's function calls beside the classic library's, over every reference run with MINOS.

Usage: calls.py ORVANDA [RUN ...]

For each printout of the classic library under the shared folder's testdata/minuit that has a
MINOS status line, the same run is made with ORVANDA (its session test, or the shared session
when there is none; in a folder with a copy of each file its '#! shared' lines name), and each
MINOS command's calls (those of its last status line, which counts from the command's start)
are summed on both sides. Prints the ratio per run and over
all runs; exit status 1 when the sum is above 1.3 times the library's or a run above 2 times.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SHARED = os.environ.get("ORVANDA_SHARED_DIR", os.path.join(ROOT, "..", "shared"))
BANNER = re.compile(r"^ \*\*\s*\d+ \*\*(\S+)")
STATUS = re.compile(r"^ FCN=.{15} FROM MINOS +STATUS=.{10}\s*(\d+) CALLS")


def minos_calls(lines):
    """The calls of each MINOS command: those of its last MINOS status line."""
    calls, command, last = [], None, None
    for line in lines + [" **    0 **END"]:
        b = BANNER.match(line)
        if b:
            if command == "MINOS" and last is not None:
                calls.append(last)
            command, last = b.group(1).upper()[:5], None
            continue
        s = STATUS.match(line)
        if s:
            last = int(s.group(1))
    return calls


def session_of(reference):
    rnd = os.path.basename(os.path.dirname(reference))
    run = os.path.basename(reference)[:-len("_mnintr.out")]
    if rnd == "minuit":
        return os.path.join(ROOT, "tests", "session", "minuit", "minuit_reference.in")
    for path in (os.path.join(ROOT, "tests", "session", "minuit", rnd, run + ".in"),
                 os.path.join(SHARED, "testdata", "minuit", rnd, "sessions", run + ".in")):
        if os.path.isfile(path):
            return path
    return None


def run(orvanda, session):
    lines = open(session).read().split("\n")
    text = "\n".join(l for l in lines if not l.startswith("#! "))
    shared = [os.path.join(SHARED, l[len("#! shared "):].strip()) for l in lines if l.startswith("#! shared ")]
    missing = [f for f in shared if not os.path.isfile(f)]
    if missing:
        sys.exit("no shared file %s" % missing[0])
    _, out = run_input(orvanda, text, shared)
    return [l[len(" MINUIT >> "):] if l.startswith(" MINUIT >> ") else l for l in out.split("\n")]


def run_input(program, text, files=()):
    """One whole process of program on text as its input, in a fresh folder (with a copy of each
    of files) and environment: its wall time and standard output."""
    with tempfile.TemporaryDirectory(prefix="minuit-bench.") as work:
        for d in ("home", "orvanda_dir"):
            os.makedirs(os.path.join(work, d))
        for f in files:
            shutil.copyfile(f, os.path.join(work, os.path.basename(f)))
        env = {"HOME": os.path.join(work, "home"), "USER": "tester", "KELVOR_TERMINAL_TYPE": "NONGRAPHICS",
               "ORVANDA_DIR": os.path.join(work, "orvanda_dir"), "TERM": "dumb", "LANG": "C", "LC_ALL": "C",
               "PATH": os.environ.get("PATH", "")}
        start = time.perf_counter()
        done = subprocess.run([program], input=text, capture_output=True, text=True, cwd=work, env=env, timeout=600)
        return time.perf_counter() - start, done.stdout


def main():
    orvanda = os.path.realpath(sys.argv[1])
    wanted = set(sys.argv[2:])
    references = sorted(glob.glob(os.path.join(SHARED, "testdata", "minuit", "*_mnintr.out")) +
                        glob.glob(os.path.join(SHARED, "testdata", "minuit", "*", "*_mnintr.out")))
    total_ref = total_ours = 0
    worst = 0.0
    for reference in references:
        theirs = minos_calls(open(reference).read().split("\n"))
        name = os.path.relpath(reference, os.path.join(SHARED, "testdata", "minuit"))[:-len("_mnintr.out")]
        if not theirs or (wanted and name not in wanted and os.path.basename(name) not in wanted):
            continue
        session = session_of(reference)
        if session is None:
            print("%-22s no session" % name)
            continue
        ours = minos_calls(run(orvanda, session))
        a, b = sum(ours), sum(theirs)
        total_ours += a
        total_ref += b
        ratio = a / b if b else float("inf")
        worst = max(worst, ratio)
        print("%-22s ours %6d  classic %6d  ratio %5.2f%s" % (name, a, b, ratio, "" if len(ours) == len(theirs)
                                                                   else "  (MINOS commands %d against %d)" % (len(ours), len(theirs))))
    ratio = total_ours / total_ref if total_ref else 0.0
    print("%-22s ours %6d  classic %6d  ratio %5.2f  (largest of one run %.2f)" % ("all", total_ours, total_ref, ratio, worst))
    return 0 if ratio <= 1.3 and worst <= 2.0 else 1


if __name__ == "__main__":
    sys.exit(main())
