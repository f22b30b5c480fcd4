#!/usr/bin/env python3
"""Differential run of two orvanda builds: the same sessions on both, and the sessions whose
output differs listed.

Every session test input (tests/session/**/NAME.in, with its NAME.fix/ files and #! env
and #! shared directives) and a corpus of generated sessions (expressions, fits, histograms
and histogram styles, long curves, axes crossing zero and axes far from zero, lines from on
the axes to far beyond the page, filled figures from small to far larger than the page, each
page written as EPS or PNG) are run on build A and build B, each in a fresh folder. A session
differs when its standard output, standard error, exit status or any file it leaves in its
folder is not the same byte for byte (after the test's own #! filter lines). A session
that differs is run once more on build A: what differs between two runs of the same build
(timing, interrupts) is listed as unstable, not as a difference.

    tools/differential.py /work/base/build/plain/orvanda build/plain/orvanda --generated 400

Prints one line per differing session (name and what differs) and the counts at the end;
--keep DIR keeps both folders of each differing session for a closer look. The exit status
is 0 whether or not sessions differ.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))


def session_tests(root):
    for folder, _, files in sorted(os.walk(root)):
        for f in sorted(files):
            if f.endswith(".in"):
                yield os.path.join(folder, f)


# ---- the generated corpus ----

def number(rng, scale):
    return f"{rng.uniform(-1, 1) * scale:.6g}"


def crossing_curve(rng):
    lo = -rng.uniform(0.01, 5) * 10 ** rng.randint(-3, 3)
    hi = rng.uniform(0.01, 5) * 10 ** rng.randint(-3, 3)
    n = rng.randint(5, 60)
    return [f"x = [1:{n}]", f"y = {lo:.6g}+(x-1)*({hi:.6g}-({lo:.6g}))/{n - 1}", "GRAPH x y"]


def fixed_scales(rng):
    lo = -rng.uniform(0.01, 3)
    hi = rng.uniform(0.01, 3)
    return ["x = [0:10]", "AUTOSCALE OFF", f"SCALES 0 10 {lo:.4g} {hi:.4g}", "GRAPH x x/10", "AUTOSCALE ON"]


def histogram(rng):
    n = rng.randint(5, 100)
    offset = rng.choice(["0", "1000", "-5", "1e6", "0.5"])
    step = rng.choice(["1", "10", "100"])
    lines = [f"x = [1:{n}]/{step}+({offset})", f"y = SIN([1:{n}]/{rng.randint(3, 40)})+{rng.randint(0, 3)}",
             f"SET HISTYP {rng.randint(1, 4)}"]
    if rng.random() < 0.5:
        lines.append(f"SET LINTYP {rng.randint(1, 10)}")
    lines += ["GRAPH x y", "SET HISTYP 0", "SET LINTYP 1"]
    return lines


def long_curve(rng):
    n = rng.choice([1000, 5000, 20000, 100000])
    offset = rng.choice(["0", "1000000", "-3"])
    return [f"x = [1:{n}]/{n}+({offset})", f"y = SIN(x*{rng.randint(1, 50)})*({number(rng, 100)})", "GRAPH x y"]


def fit(rng):
    a, b = number(rng, 5), number(rng, 5)
    return ["x = [1:20]", f"y = ({a})+({b})*x+SIN(x)/10", "A = 1", "B = 1", "SCALAR\\VARY A B",
            "FIT\\NOMESSAGES y = A+B*x", "= A", "= B"]


def expression(rng):
    f = rng.choice(["SIN", "COS", "EXP", "SQRT", "ABS", "LOG", "TANH"])
    return [f"v = {f}([1:7]*({number(rng, 3)}))", "LIST v", "= SSUM(v)", f"= MOD({number(rng, 1e4)},{number(rng, 100)})"]


def far_line(rng):
    # A line on fixed axes whose ends lie from on the axes to far beyond them and the page.
    lo, hi = -10 ** rng.uniform(-0.5, rng.choice([1, 4, 8, 21])), 10 ** rng.uniform(-0.5, rng.choice([1, 4, 8, 21]))
    y0, y1 = rng.uniform(-1, 2) * rng.choice([1, lo]), rng.uniform(-1, 2) * rng.choice([1, hi])
    return ["AUTOSCALE OFF", "SCALES 0 1 0 1", f"SET CLIP {rng.choice([0, 1])}", f"SET LINTYP {rng.randint(1, 10)}",
            f"GRAPH [{lo:.6g};{hi:.6g}] [{y0:.6g};{y1:.6g}]", "SET CLIP 1", "SET LINTYP 1", "AUTOSCALE ON"]


def figure(rng):
    # A filled figure from well inside the page to far larger than it.
    size = 10 ** rng.uniform(-1, rng.choice([2, 4, 7]))
    shape = rng.choice([f"CIRCLE {size:.6g} {number(rng, 10)} {number(rng, 10)}",
                        f"BOX {-size:.6g} {-size / 2:.6g} {size:.6g} {size:.6g}",
                        f"ELLIPSE {size:.6g} {size / 3:.6g} {number(rng, 10)} {number(rng, 10)} {rng.randint(0, 90)}"])
    return [f"SET FILL {rng.choice([rng.randint(1, 10), 0, 23])}", f"SET LINTYP {rng.randint(1, 10)}",
            f"FIGURE\\NOCONFIRM\\WORLD {shape}", "SET FILL 0", "SET LINTYP 1"]


DRAWINGS = [crossing_curve, fixed_scales, histogram, long_curve, far_line, figure]
OTHERS = [fit, expression]


def generated_session(rng):
    lines = ["DISABLE CONFIRM"]
    png = rng.random() < 0.3
    if png:
        lines.append("DEVICE PNG")
    for _ in range(rng.randint(1, 3)):
        lines += rng.choice(OTHERS)(rng)
    for j in range(rng.randint(1, 2)):
        lines += ["CLEAR"] + rng.choice(DRAWINGS)(rng)
        lines.append(f"HARDCOPY S g{j}.{'png' if png else 'eps'}")
    lines.append("EXIT")
    return "\n".join(lines) + "\n"


# ---- running ----

def prepare(input_path, program, shared, work):
    """The folder, environment and standard input of one session test on one build."""
    os.makedirs(os.path.join(work, "home"))
    os.makedirs(os.path.join(work, "orvanda_dir"))
    base = input_path[:-3]
    if os.path.isdir(base + ".fix"):
        shutil.copytree(base + ".fix", work, dirs_exist_ok=True)
    env = {"HOME": os.path.join(work, "home"), "USER": "tester", "LOGNAME": "tester",
           "KELVOR_TERMINAL_TYPE": "NONGRAPHICS", "ORVANDA_DIR": os.path.join(work, "orvanda_dir"),
           "TERM": "dumb", "LANG": "C", "LC_ALL": "C", "TZ": "UTC", "PATH": os.environ["PATH"]}
    text, filters = [], []
    with open(input_path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#! filter "):
                filters += ["-e", line[10:].rstrip("\n")]
            elif line.startswith("#! env "):
                name, _, value = line[7:].rstrip("\n").partition("=")
                env[name] = value.replace("@BINDIR@", os.path.dirname(program))
            elif line.startswith("#! shared "):
                wanted = os.path.join(shared, line[10:].strip())
                if not os.path.isfile(wanted):
                    return None
                shutil.copy(wanted, work)
            elif not line.startswith("#! "):
                text.append(line)
    return env, "".join(text), filters


# The date and time of the start (banner, journal header): the same in both runs, not a change.
START_TIME = re.compile(rb"\d\d-[A-Z][a-z][a-z]-\d{4} \d\d:\d\d:\d\d")


def filtered(data, filters):
    """The session test's own filters (dates and other texts that change from run to run)."""
    data = START_TIME.sub(b"DD-MMM-YYYY HH:MM:SS", data)
    if not filters:
        return data
    return subprocess.run(["sed"] + filters, input=data, capture_output=True, check=False).stdout


def run_one(input_path, program, shared, work):
    """Status, output, errors and the files left of one run, or None when it cannot run here."""
    prepared = prepare(input_path, program, shared, work)
    if prepared is None:
        return None
    env, stdin, filters = prepared
    try:
        p = subprocess.run([program], input=stdin.encode("latin-1"), cwd=work, env=env, capture_output=True,
                           timeout=300)
        result = {"status": p.returncode, "output": p.stdout, "errors": p.stderr}
    except subprocess.TimeoutExpired:
        result = {"status": "timeout", "output": b"", "errors": b""}
    # The program's path and the run's folder differ between the runs wherever they are printed.
    def same_paths(data):
        return filtered(data.replace(program.encode(), b"ORVANDA").replace(work.encode(), b"WORK"), filters)
    for key in ("output", "errors"):
        result[key] = same_paths(result[key])
    for folder, _, files in os.walk(work):
        for f in files:
            path = os.path.join(folder, f)
            # A FIFO (or any other file that is not plain data) is noted, never opened: an
            # open of a FIFO nobody writes to waits for ever.
            if not stat.S_ISREG(os.lstat(path).st_mode):
                result[os.path.relpath(path, work)] = b"(not a regular file)"
                continue
            with open(path, "rb") as data:
                result[os.path.relpath(path, work)] = same_paths(data.read())
    return result


def differences(ra, rb):
    return [k for k in sorted(set(ra) | set(rb), key=str) if ra.get(k) != rb.get(k)]


def compare(name, input_path, a, b, shared, keep):
    """What differs between the runs on a and b, apart from what differs between two runs on a."""
    with tempfile.TemporaryDirectory(prefix="orvanda-diff-") as tmp:
        wa, wb, wa2 = os.path.join(tmp, "a"), os.path.join(tmp, "b"), os.path.join(tmp, "a2")
        ra = run_one(input_path, a, shared, wa)
        rb = run_one(input_path, b, shared, wb)
        if ra is None or rb is None:
            return name, None, []
        what = differences(ra, rb)
        unstable = []
        if what:
            unstable = differences(ra, run_one(input_path, a, shared, wa2))
            what = [k for k in what if k not in unstable]
        if what and keep:
            target = os.path.join(keep, name.replace("/", "_"))
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(tmp, target)
        return name, what, unstable


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("a", help="program of build A")
    ap.add_argument("b", help="program of build B")
    ap.add_argument("--sessions", default=os.path.join(REPO, "tests", "session"),
                    help="folder of session test inputs ('' for none)")
    ap.add_argument("--generated", type=int, default=300, help="generated sessions to run")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--shared", default=os.environ.get("ORVANDA_SHARED_DIR", os.path.join(REPO, "..", "shared")))
    ap.add_argument("--keep", help="folder for both runs of every differing session")
    args = ap.parse_args()
    a, b = os.path.realpath(args.a), os.path.realpath(args.b)

    with tempfile.TemporaryDirectory(prefix="orvanda-corpus-") as corpus:
        cases = []
        if args.sessions:
            root = os.path.realpath(args.sessions)
            cases += [(os.path.relpath(p, root)[:-3], p) for p in session_tests(root)]
        rng = random.Random(args.seed)
        for k in range(args.generated):
            path = os.path.join(corpus, f"generated{k:04d}.in")
            with open(path, "w") as f:
                f.write(generated_session(rng))
            cases.append((f"generated/{k:04d}", path))

        differing, unstable, skipped = [], [], 0
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
            jobs = [pool.submit(compare, name, path, a, b, args.shared, args.keep) for name, path in cases]
            for job in jobs:
                name, what, noise = job.result()
                if what is None:
                    skipped += 1
                    continue
                if noise:
                    unstable.append(name)
                    print(f"{name}: unstable from run to run: {', '.join(noise)}", flush=True)
                if what:
                    differing.append(name)
                    print(f"{name}: {', '.join(what)}", flush=True)
    print(f"{len(cases)} sessions, {len(differing)} differ, {len(unstable)} unstable from run to run, "
          f"{skipped} skipped (shared file missing)")


if __name__ == "__main__":
    sys.exit(main())
