#!/usr/bin/python3
"""Whole-process benchmark of orvanda against its peers: each contender is started as a
process, fed its script on standard input, and timed from start to exit, side by side in
one run (one round runs every contender once, in turn), after a warm-up round. Prints the
median wall time, the peak resident memory and the ratios the targets name.
Run by bench/run.sh (see bench/README.md)."""
import argparse
import hashlib
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole_process import measure  # noqa: E402

N_A = 10_000_000
N_C = 1_000_000
N_FIT = 100_000

# The fit case: a Gaussian peak with a ripple on 1e5 points, fitted from A, B, C = 8, 4.5, 2.
FIT_DATA = (f"X=[0:{N_FIT - 1}]/10000", "Y=10*EXP(-(X-5)**2/(2*1.5**2))+0.5*SIN(X*7919)")
FIT_PY = ("import numpy as np\nfrom scipy.optimize import curve_fit\n"
          f"x = np.arange({N_FIT}) / 10000\n"
          "y = 10*np.exp(-(x-5)**2/(2*1.5**2)) + 0.5*np.sin(x*7919)\n"
          "f = lambda x, a, b, c: a*np.exp(-(x-b)**2/(2*c**2))\n"
          "print(curve_fit(f, x, y, p0=(8, 4.5, 2))[0])\n")


def orvanda_lines(*lines):
    return "\n".join(lines + ("EXIT",)) + "\n"


# The growth cases: a variable grown one element at a time by a DO loop of a script (grow*.ocm,
# written beside the contenders), against the same loop over a variable made beforehand; every
# element is then checked, and the figure printed is the length when all hold what was stored.
# "grow": a vector upward; "grow rows": a matrix of two columns by rows, the way a table of
# results is collected; "grow down": a vector downward, V[0], V[-1], ...; "grow cols": a
# matrix of two rows by columns.
GROW_CASES = {"grow": ("up", 40_000), "grow 1e4": ("up", 10_000), "grow 1e5": ("up", 100_000),
              "grow 1e6": ("up", 1_000_000),
              "grow cols 1e4": ("cols", 10_000), "grow cols 1e5": ("cols", 100_000),
              "grow cols 1e6": ("cols", 1_000_000),
              "grow rows 1e4": ("rows", 10_000), "grow rows 1e5": ("rows", 100_000),
              "grow rows 1e6": ("rows", 1_000_000),
              "grow down 1e4": ("down", 10_000), "grow down 1e5": ("down", 100_000),
              "grow down 1e6": ("down", 1_000_000)}


def grow_name(case):
    way, n = GROW_CASES[case]
    return "grow%s%d" % ("" if way == "up" else way, n)


def grow_lines(case):
    """The loop of the script, the lines that make the variable whole before the loop runs
    over it, and the check of every element."""
    way, n = GROW_CASES[case]
    if way == "rows":
        return (f"DO I = [1:{n}]\nM[I,1] = I\nM[I,2] = -I\nENDDO\n", (f"MATRIX M {n} 2",),
                f"=SSUM(ABS(M[*,1]-[1:{n}]))+SSUM(ABS(M[*,2]+[1:{n}]))+VLEN(M)[1]")
    if way == "cols":
        return (f"DO I = [1:{n}]\nM[1,I] = I\nM[2,I] = -I\nENDDO\n", (f"MATRIX M 2 {n}",),
                f"=SSUM(ABS(M[1,*]-[1:{n}]))+SSUM(ABS(M[2,*]+[1:{n}]))+VLEN(M)[2]")
    if way == "down":
        return (f"DO I = [0:-{n - 1}:-1]\nV[I] = I\nENDDO\n", (f"V[-{n - 1}] = 0", "V[0] = 0"),
                f"=SSUM(ABS(V-[-{n - 1}:0]))+VLEN(V)")
    return f"DO I = [1:{n}]\nV[I] = I\nENDDO\n", (f"V=[1:{n}]*0",), f"=SSUM(ABS(V-[1:{n}]))+VLEN(V)"


def grow_python(case, numpy_append):
    way, n = GROW_CASES[case]
    if numpy_append:  # numpy's own append: a new array every time
        loop = f"v = np.empty(0)\nfor i in range(1, {n} + 1):\n    v = np.append(v, float(i))\n"
    elif way in ("rows", "cols"):  # a Python list of pairs grown in place, then one array
        loop = (f"w = []\nfor i in range(1, {n} + 1):\n    w.append((float(i), -float(i)))\n"
                "m = np.array(w)\nv = m[:, 0]\nassert (m[:, 1] == -v).all()\n")
    elif way == "down":  # a deque grown at its front, then one array (reversed for the check)
        loop = (f"from collections import deque\nw = deque()\nfor i in range(0, -{n}, -1):\n"
                f"    w.appendleft(float(i))\nv = np.array(w) + {n}\n")
    else:  # a Python list grown in place, then one array
        loop = f"w = []\nfor i in range(1, {n} + 1):\n    w.append(float(i))\nv = np.array(w)\n"
    return ("import numpy as np\n" + loop +
            f"print(float(np.abs(v - np.arange(1, {n} + 1)).sum() + len(v)))\n")


# The text growth cases: a script's DO loop growing a text array an element at a time,
# A[I] = `item' (the answer: N + 1 when element N holds the item), and appending ten
# characters to one text N times, T = T//`abcdefghij' (the answer: its length, 10 N + 1);
# beside the same loop storing into a numeric vector, V[I] = I, and python3 (a list's append,
# a str's +=). The slopes of the times over the sizes run are printed after the cases.
TEXT_CASES = {"text grow 1e4": ("elements", 10_000), "text grow 1e5": ("elements", 100_000),
              "text grow 1e6": ("elements", 1_000_000),
              "text append 1e4": ("append", 10_000), "text append 2e4": ("append", 20_000),
              "text append 5e4": ("append", 50_000), "text append 1e5": ("append", 100_000)}
TEXT_ITEM, TEXT_TAIL = "item", "abcdefghij"


def text_scripts(case):
    """(name, lines) of the script files a text case runs: the text loop and the numeric one."""
    way, n = TEXT_CASES[case]
    body = f"A[I] = `{TEXT_ITEM}'" if way == "elements" else f"T = T//`{TEXT_TAIL}'"
    return ((f"text{way}{n}", f"DO I = [1:{n}]\n{body}\nENDDO\n"),
            (f"numeric{n}", f"DO I = [1:{n}]\nV[I] = I\nENDDO\n"))


def text_contenders(case, orvanda):
    way, n = TEXT_CASES[case]
    (text_name, _), (numeric_name, _) = text_scripts(case)
    if way == "elements":
        lines = (f"@{text_name}", f"=EQS(A[{n}],`{TEXT_ITEM}')+{n}")
        py = (f"def main():\n    a = []\n    for i in range(1, {n} + 1):\n        a.append('{TEXT_ITEM}')\n"
              f"    print(len(a) + (a[-1] == '{TEXT_ITEM}'))\nmain()\n")
        text_name_shown = "orvanda text array"
        py_name = "python3 list append"
    else:
        lines = ("T = `>'", f"@{text_name}", "=CLEN(T)")
        # In a function: CPython grows a local str in place; a module's global is copied whole.
        py = (f"def main():\n    t = '>'\n    for i in range(1, {n} + 1):\n        t += '{TEXT_TAIL}'\n"
              "    print(len(t))\nmain()\n")
        text_name_shown = "orvanda text append"
        py_name = "python3 str +="
    return [
        (text_name_shown, [orvanda], orvanda_lines(*lines)),
        ("orvanda numeric vector", [orvanda],
         orvanda_lines(f"@{numeric_name}", "=VLEN(V)+1" if way == "elements" else "=VLEN(V)*10+1")),
        (py_name, ["/usr/bin/python3", "-c", py], ""),
    ]


# The text gap cases: a text array of N elements whose last element is stored first, its
# gaps then filled by a script's DO loop, A[I] = RCHAR(I), from the top down or from the bottom
# up; beside the same stores growing the array from its first element, then the last one. The
# answer: N + 2 when element 1, element N - 1 and element N hold what was stored.
GAP_CASES = {"text gaps down 1e5": ("down", 100_000), "text gaps up 1e5": ("up", 100_000)}


def gap_scripts(case):
    """(name, lines) of the script files a gap case runs: the gap filling and the growing."""
    way, n = GAP_CASES[case]
    steps = f"{n - 1}:1:-1" if way == "down" else f"1:{n - 1}"
    return ((f"gaps{way}{n}", f"A[{n}] = `x'\nDO I = [{steps}]\nA[I] = RCHAR(I)\nENDDO\n"),
            (f"gapsgrow{n}", f"DO I = [1:{n - 1}]\nA[I] = RCHAR(I)\nENDDO\nA[{n}] = `x'\n"))


def gap_contenders(case, orvanda):
    n = GAP_CASES[case][1]
    (gaps, _), (grow, _) = gap_scripts(case)
    check = f"=EQS(A[1],`1')+EQS(A[{n - 1}],`{n - 1}')+EQS(A[{n}],`x')+{n - 1}"
    return [("orvanda filling gaps", [orvanda], orvanda_lines(f"@{gaps}", check)),
            ("orvanda growing", [orvanda], orvanda_lines(f"@{grow}", check))]


# The command-line case: N_LINES short lines fed one by one, "A = 0" first, then "A = A+1"
# with every tenth line a display of A, and A shown once more at the end (90000). orvanda and
# python3 read them on standard input, as a generated command stream comes; gnuplot reads the
# same work from a script file, its fastest way in; the floor reads orvanda's bytes.
N_LINES = 100_000
LINES_SYNTAX = {"orvanda": ("A = A+1", "= A"), "gnuplot": ("A = A+1", "print A"), "python": ("A = A+1", "print(A)")}
# python3 as a line interpreter: each line read from standard input and run by itself.
LINES_PY = "import sys\nns = {}\nfor line in sys.stdin:\n    exec(line, ns)\n"


def lines_work(syntax):
    assign, show = LINES_SYNTAX[syntax]
    body = [show if i % 10 == 0 else assign for i in range(1, N_LINES)]
    return "\n".join(["A = 0"] + body + [show]) + "\n"


N_GRAPH = 1_000_000
N_HIST = 10_000_000
GRAPH_LINES = (f"x=[1:{N_GRAPH}]", "y=SIN(x/5000)", "GRAPH x y")
# The plot users make most often: ten points to a PNG file, beside the same to EPS and
# beside gnuplot's PNG terminal.
SMALL_LINES = ("x=[1:10]", "GRAPH x x")
SMALL_GNUPLOT = ("set terminal png\nset output 'g.png'\nplot '-' with lines notitle\n"
                 + "".join(f"{i} {i}\n" for i in range(1, 11)) + "e\n")
MPL = ("import matplotlib\nmatplotlib.use('Agg')\nimport matplotlib.pyplot as plt\nimport numpy as np\n"
       f"x = np.arange(1, {N_GRAPH} + 1)\nfig = plt.figure(figsize=(8, 6), dpi=100)\n"
       "plt.plot(x, np.sin(x/5000), 'k-', linewidth=0.5)\nfig.savefig('m.{ext}')\n")


# READ and WRITE of N rows of 4 columns. The file read is numpy.savetxt's (%.18e, so each
# text is its value exactly) of normal deviates in four scales, made from a fixed seed; the
# columns written are x = 1..N, sin(x), cos(x)*1000, exp(-30x/N)/1000 and x*x/7, made by each
# contender itself ("orvanda data only" makes them without writing).
ROWS_CASES = {"read 1e6": 1_000_000, "read 1e7": 10_000_000, "write 1e6": 1_000_000, "write 1e7": 10_000_000}
READ_DATA_PY = ("import numpy as np\n"
                "def rows(n):\n"
                "    return np.random.default_rng(20260117).standard_normal((n, 4)) * np.array([1, 1e3, 1e-3, 1e5])\n")


def read_file(n):
    return f"r{n}.dat"


def write_lines(n):
    return (f"X=[1:{n}]", "A=SIN(X)", "B=COS(X)*1000", f"C=EXP(-X*30/{n})/1000", "D=X*X/7")


def write_numpy(n):
    return ("import numpy as np\n"
            f"x = np.arange(1, {n} + 1, dtype=np.float64)\n"
            f"m = np.column_stack((np.sin(x), np.cos(x)*1000, np.exp(-x*30/{n})/1000, x*x/7))\n"
            "np.savetxt('n.dat', m)\n")


def contenders(case, orvanda, floor, work="."):
    """(name, argv, stdin text) of every contender of a case."""
    py = "/usr/bin/python3"
    if case == "a":
        return [
            ("orvanda", [orvanda], orvanda_lines(
                f"x=[1:{N_A}]", "y=SIN(x)*EXP(-x/10)+x**2", "s=SSUM(y)", "=s")),
            ("numpy", [py, "-c",
                       "import numpy as np\n"
                       f"x = np.arange(1, {N_A} + 1, dtype=np.float64)\n"
                       "y = np.sin(x)*np.exp(-x/10)+x**2\n"
                       "print(y.sum())\n"], ""),
            ("c++ floor", [floor, "a"], ""),
        ]
    if case == "b":
        return [
            ("orvanda", [orvanda], "EXIT\n"),
            ("gnuplot", ["gnuplot"], "exit\n"),
            ("c++ floor", [floor, "b"], ""),
        ]
    if case == "c":
        return [
            ("orvanda SUM loop", [orvanda], orvanda_lines(
                f"v=[1:{N_C}]", "SCALAR\\DUMMY i", f"s=SUM(v[i]*v[i],i,1:{N_C})", "=s")),
            ("orvanda vector", [orvanda], orvanda_lines(f"v=[1:{N_C}]", "SCALAR\\DUMMY i", "s=SSUM(v*v)", "=s")),
            ("orvanda set-up only", [orvanda], orvanda_lines(f"v=[1:{N_C}]", "SCALAR\\DUMMY i")),
            ("c++ floor", [floor, "c"], ""),
        ]
    if case == "fit":
        return [
            ("orvanda", [orvanda], orvanda_lines(
                *FIT_DATA, "SCALAR\\VARY A B C", "A=8", "B=4.5", "C=2",
                "FIT\\NOMESSAGES Y = A*EXP(-(X-B)**2/(2*C**2))", "=A", "=B", "=C")),
            ("orvanda data only", [orvanda], orvanda_lines(*FIT_DATA, "SCALAR\\VARY A B C")),
            ("scipy", [py, "-c", FIT_PY], ""),
            ("c++ floor", [floor, "fit"], ""),
        ]
    if case == "png":
        return [
            ("orvanda", [orvanda], orvanda_lines("DEVICE PNG", "SET PNG 800 600", *GRAPH_LINES, "HARDCOPY S b.png")),
            ("matplotlib", [py, "-c", MPL.format(ext="png")], ""),
            ("c++ floor (gd)", [os.path.join(work, "floor_gd"), "png", "f.png", str(N_GRAPH), "800", "600"], ""),
        ]
    if case == "eps":
        return [
            ("orvanda", [orvanda], orvanda_lines(*GRAPH_LINES, "HARDCOPY S b.eps")),
            ("matplotlib", [py, "-c", MPL.format(ext="eps")], ""),
            ("c++ floor (gd)", [os.path.join(work, "floor_gd"), "eps", "f.eps", str(N_GRAPH)], ""),
        ]
    if case == "small png":
        return [
            ("orvanda png", [orvanda], orvanda_lines("DEVICE PNG", *SMALL_LINES, "HARDCOPY S a.png")),
            ("orvanda eps", [orvanda], orvanda_lines(*SMALL_LINES, "HARDCOPY S a.eps")),
            ("gnuplot png", ["gnuplot"], SMALL_GNUPLOT),
            # The same ten-point page made and written by gd alone, and the ten path lines
            # to EPS alone: their difference is what gd's PNG writer costs by itself.
            ("gd floor png", [os.path.join(work, "floor_gd"), "png", "f.png", "10", "401", "401"], ""),
            ("gd floor eps", [os.path.join(work, "floor_gd"), "eps", "f.eps", "10"], ""),
        ]
    if case == "hist":
        return [
            ("orvanda", [orvanda], orvanda_lines(
                f"VECTOR X {N_HIST}", "READ\\BINARY u.bin (8B) X", "BIN\\NBINS X B C 100 0 1", "=C[1]")),
            ("numpy", [py, "-c", "import numpy as np\nx = np.fromfile('u.bin', dtype='<f8', offset=4, "
                       f"count={N_HIST})\nprint(np.histogram(x, 100, (0, 1))[0][0])\n"], ""),
            ("c++ floor", [floor, "hist", "u.bin"], ""),
        ]
    if case == "lines":
        return [
            ("orvanda", [orvanda], lines_work("orvanda") + "EXIT\n"),
            ("gnuplot script file", ["gnuplot", os.path.join(work, "lines.gp")], ""),
            ("python3 line by line", [py, "-c", LINES_PY], lines_work("python")),
            ("c++ floor", [floor, "lines"], lines_work("orvanda") + "EXIT\n"),
        ]
    if case in ROWS_CASES and case.startswith("read"):
        n = ROWS_CASES[case]
        f = read_file(n)
        return [
            ("orvanda READ", [orvanda], orvanda_lines(f"READ {f} A B C D")),
            ("orvanda READ\\FAST", [orvanda], orvanda_lines(
                *(f"VECTOR {v} {n}" for v in "ABCD"), f"READ\\FAST {f} A B C D")),
            ("numpy loadtxt", [py, "-c", f"import numpy as np\nm = np.loadtxt('{f}')\nprint(repr(m[-1, 3]))\n"], ""),
            ("c++ floor", [floor, "read", f, str(n)], ""),
        ]
    if case in ROWS_CASES:
        n = ROWS_CASES[case]
        return [
            ("orvanda WRITE", [orvanda], orvanda_lines(*write_lines(n), "WRITE w.dat A B C D")),
            ("orvanda data only", [orvanda], orvanda_lines(*write_lines(n))),
            ("numpy savetxt", [py, "-c", write_numpy(n)], ""),
            ("c++ floor", [floor, "write", "f.dat", str(n)], ""),
        ]
    if case in TEXT_CASES:
        return text_contenders(case, orvanda)
    if case in GAP_CASES:
        return gap_contenders(case, orvanda)
    if case in GROW_CASES:
        way, n = GROW_CASES[case]
        name = grow_name(case)
        _, made_first, check = grow_lines(case)
        group = [
            ("orvanda growing", [orvanda], orvanda_lines(f"@{name}", check)),
            ("orvanda made first", [orvanda], orvanda_lines(*made_first, f"@{name}", check)),
            ("python list append", [py, "-c", grow_python(case, False)], ""),
        ]
        if way == "up":
            group.append(("c++ floor", [floor, "grow", str(n)], ""))
        # numpy's append loop copies the whole array at each element: quadratic, so only at
        # the smaller size.
        if way == "up" and n <= 100_000:
            group.insert(2, ("numpy append loop", [py, "-c", grow_python(case, True)], ""))
        return group
    raise ValueError(case)


def run_once(argv, text, env, cwd):
    """Wall seconds, peak resident KiB, output and CPU seconds (user + system) of one whole process."""
    wall, cpu, peak, code, text = measure(argv, text, env, cwd)
    # orvanda goes on after a bad line: a message in its output means the case did not run.
    if code != 0 or "invalid command" in text or "undefined" in text or "dynamic array" in text:
        sys.exit(f"{argv[0]} failed ({code}):\n{text}")
    return wall, peak, text, cpu


GD_STATIC = ["-Wl,-Bstatic", "-lgd", "-lpng16", "-lz", "-Wl,-Bdynamic", "-lm"]


def build_floor(workdir):
    here = os.path.dirname(os.path.abspath(__file__))
    floor = os.path.join(workdir, "floor")
    subprocess.run(["c++", "-O2", "-ffp-contract=off", "-o", floor, os.path.join(here, "peers", "floor.cpp")], check=True)
    # The graph cases' floor draws with gd linked as the program links it (the static
    # archive with libpng and zlib), so that the ratio measures the drawing, not the loader.
    subprocess.run(["c++", "-O2", "-std=c++20", "-o", os.path.join(workdir, "floor_gd"),
                    os.path.join(here, "graph_bench", "baseline.cpp"), *GD_STATIC], check=True)
    return floor


def write_hist_data(workdir):
    """u.bin: one record of N_HIST uniform 8-byte reals on [0, 1), 4-byte length words around it.
    Written by a process of its own: a child's peak memory counts its parent's at the fork."""
    subprocess.run(["/usr/bin/python3", "-c",
                    "import numpy as np\n"
                    f"v = np.random.default_rng(20261214).random({N_HIST}).astype('<f8').tobytes()\n"
                    "m = len(v).to_bytes(4, 'little')\n"
                    "open('u.bin', 'wb').write(m + v + m)\n"], cwd=workdir, check=True)


def write_read_data(workdir, n):
    """The file the read cases read, written by a process of its own (see write_hist_data)."""
    subprocess.run(["/usr/bin/python3", "-c", READ_DATA_PY + f"np.savetxt('{read_file(n)}', rows({n}))\n"],
                   cwd=workdir, check=True)


def check_read_values(case, orvanda, env, cwd):
    """Every value that READ and READ\\FAST give, written back as 8-byte reals (one unformatted
    record a row), against the values the file was written from: equal bit for bit."""
    n = ROWS_CASES[case]
    f = read_file(n)
    for name, lines in (("READ", (f"READ {f} A B C D",)),
                        ("READ\\FAST", (*(f"VECTOR {v} {n}" for v in "ABCD"), f"READ\\FAST {f} A B C D"))):
        run_once([orvanda], orvanda_lines(*lines, "WRITE\\FORMAT v.bin (BINARY) A B C D"), env, cwd)
        out = subprocess.run(["/usr/bin/python3", "-c", READ_DATA_PY +
                              "r = np.fromfile('v.bin', dtype=[('h', '<i4'), ('v', '<f8', 4), ('t', '<i4')])\n"
                              f"want = rows({n})\n"
                              "same = len(r) == len(want) and (r['h'] == 32).all() and (r['t'] == 32).all()\n"
                              "agree = int((r['v'].view('<u8') == want.view('<u8')).sum()) if same else 0\n"
                              "print(agree, want.size)\n"], cwd=cwd, check=True, capture_output=True, text=True)
        agree, total = out.stdout.split()
        word = "agree" if agree == total else "DIFFER"
        print(f"  values {word}: {name} gives {agree} of the {total} values written, bit for bit")
        os.remove(os.path.join(cwd, "v.bin"))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--orvanda", default="build/dev/orvanda")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--cases", default="a,b,c,fit,png,eps,hist,small png,lines," + ",".join(GROW_CASES) + ","
                    + ",".join(ROWS_CASES) + "," + ",".join(TEXT_CASES) + "," + ",".join(GAP_CASES))
    ap.add_argument("--baseline", help="another build of orvanda, timed in the same rounds (before/after)")
    args = ap.parse_args()
    orvanda = os.path.abspath(args.orvanda)
    if not os.access(orvanda, os.X_OK):
        sys.exit(f"no program at {orvanda}: build it first")
    for tool in ("/usr/bin/python3", "gnuplot", "c++"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} missing: run bench/setup.sh")
    work = tempfile.mkdtemp(prefix="orvanda-bench.")
    try:
        floor = build_floor(work)
        os.makedirs(os.path.join(work, "home"))
        os.makedirs(os.path.join(work, "orvanda_dir"))
        env = {"HOME": os.path.join(work, "home"), "USER": "bench", "LOGNAME": "bench",
               "KELVOR_TERMINAL_TYPE": "NONGRAPHICS", "ORVANDA_DIR": os.path.join(work, "orvanda_dir"),
               "TERM": "dumb", "LANG": "C", "LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        print(f"cores available: {len(os.sched_getaffinity(0))}; runs: {args.runs} after one warm-up; "
              "figures are medians of whole processes")
        cases = args.cases.split(",")
        if "hist" in cases:
            write_hist_data(work)
        for n in sorted({ROWS_CASES[c] for c in cases if c in ROWS_CASES and c.startswith("read")}):
            write_read_data(work, n)
        if "lines" in cases:
            with open(os.path.join(work, "lines.gp"), "w") as f:
                f.write(lines_work("gnuplot"))
        for case in cases:
            if case in GROW_CASES:
                with open(os.path.join(work, grow_name(case) + ".ocm"), "w") as f:
                    f.write(grow_lines(case)[0])
            if case in TEXT_CASES or case in GAP_CASES:
                for name, lines in (text_scripts if case in TEXT_CASES else gap_scripts)(case):
                    with open(os.path.join(work, name + ".ocm"), "w") as f:
                        f.write(lines)
        for case in cases:
            group = contenders(case, orvanda, floor, work)
            if args.baseline:
                base = os.path.abspath(args.baseline)
                group += [(name.replace("orvanda", "baseline"), [base] + argv[1:], text)
                          for name, argv, text in group if name.startswith("orvanda")]
            report(case, group, args.runs, env, work)
            if case in ROWS_CASES and case.startswith("read"):
                check_read_values(case, orvanda, env, work)
        text_slopes()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(case, group, runs, env, cwd):
    times = {name: [] for name, _, _ in group}
    cpus = {name: [] for name, _, _ in group}
    peaks = {name: 0 for name, _, _ in group}
    answers = {}
    files = {}
    for r in range(runs + 1):
        for name, argv, text in group:
            wall, peak, out, cpu = run_once(argv, text, env, cwd)
            if r == 0:
                answers[name] = answer(case, out)
                if case in ROWS_CASES and "WRITE" in name:
                    files[name] = file_digest(os.path.join(cwd, "w.dat"))
                continue  # warm-up: caches and the page cache
            times[name].append(wall)
            cpus[name].append(cpu)
            peaks[name] = max(peaks[name], peak)
    med = {name: statistics.median(t) for name, t in times.items()}
    cpu = {name: statistics.median(t) for name, t in cpus.items()}
    if case in TEXT_CASES:
        TEXT_MEDIANS[case] = med
    print(f"\ncase ({case})  load average {os.getloadavg()[0]:.1f}")
    check_answers(case, answers)
    if len(files) > 1:
        same = len(set(files.values())) == 1
        print(f"  {'files written agree' if same else 'FILES WRITTEN DIFFER'}: "
              + ", ".join(f"{name} {digest[:12]}" for name, digest in files.items()))
    for name, _, _ in group:
        print(f"  {name:22s} {med[name] * 1000:9.1f} ms  (min {min(times[name]) * 1000:8.1f})"
              f"  cpu {cpu[name] * 1000:8.1f} ms  peak {peaks[name] / 1024:8.1f} MiB")
    for who in ("orvanda", "baseline"):
        if not any(name.startswith(who) for name in med):
            continue
        if case == "a":
            ratio(med, who, "numpy", "target <= 0.8")
            ratio(med, who, "c++ floor", "target <= 1.5")
        elif case == "b":
            ratio(med, who, "gnuplot", "target <= 0.8")
        elif case == "c":
            ratio(med, f"{who} SUM loop", f"{who} vector", "target <= 2, whole process")
            base = med[f"{who} set-up only"]
            loop, vec = med[f"{who} SUM loop"] - base, med[f"{who} vector"] - base
            if vec > 0:
                print(f"  {who}: SUM loop / vector, work beyond the set-up only: {loop / vec:.2f}")
        elif case in ("png", "eps"):
            ratio(med, who, "c++ floor (gd)", "target <= 1.3 (png), <= 1.0 (eps)")
            ratio(med, who, "matplotlib", "wall")
        elif case == "small png":
            ratio(med, f"{who} png", f"{who} eps", "wall, target <= 1.3")
            ratio(cpu, f"{who} png", f"{who} eps", "cpu")
            ratio(med, f"{who} png", "gnuplot png", "wall, target <= 0.5")
            ratio(cpu, f"{who} png", "gnuplot png", "cpu")
            own = (med[f"{who} png"] - med[f"{who} eps"]) * 1000
            floor = (med["gd floor png"] - med["gd floor eps"]) * 1000
            print(f"  {who} png - {who} eps: {own:.1f} ms; gd floor png - eps: {floor:.1f} ms "
                  f"(a png/eps ratio of 1.3 leaves {0.3 * med[f'{who} eps'] * 1000:.1f} ms)")
        elif case == "hist":
            ratio(med, who, "c++ floor", "target <= 1.2; peak memory <= 1.3x the data (76.3 MiB)")
            ratio(med, who, "numpy", "wall")
        elif case in TEXT_CASES:
            way, n = TEXT_CASES[case]
            mine = f"{who} text array" if way == "elements" else f"{who} text append"
            if mine not in med:
                continue
            target = "target <= 3" if way == "elements" else "wall"
            ratio(med, mine, f"{who} numeric vector", target)
            ratio(med, mine, "python3 list append" if way == "elements" else "python3 str +=", "wall")
            print(f"  {mine}: {med[mine] / n * 1e6:.2f} us an element (wall / {n})")
        elif case in GAP_CASES:
            ratio(med, f"{who} filling gaps", f"{who} growing", "target <= 2, whole process")
        elif case in GROW_CASES:
            ratio(med, f"{who} growing", f"{who} made first", "target <= 3, whole process")
            n = GROW_CASES[case][1]
            grown, made = med[f"{who} growing"], med[f"{who} made first"]
            print(f"  {who} an element: growing {grown / n * 1e6:.2f} us, made first {made / n * 1e6:.2f} us"
                  f" (wall / {n}); the growth alone {(grown - made) / n * 1e6:.2f} us")
            ratio(med, f"{who} growing", "python list append", "wall")
            if "numpy append loop" in med:
                ratio(med, f"{who} growing", "numpy append loop", "wall")
            if "c++ floor" in med:
                ratio(med, f"{who} growing", "c++ floor", "wall")
        elif case == "lines":
            ratio(med, who, "gnuplot script file", "target <= 2")
            ratio(cpu, who, "gnuplot script file", "cpu")
            ratio(med, who, "python3 line by line", "wall")
            ratio(med, who, "c++ floor", "wall")
            print(f"  {who}: {med[who] / N_LINES * 1e6:.2f} us a line (wall / {N_LINES})")
        elif case in ROWS_CASES and case.startswith("read"):
            values = ROWS_CASES[case] * 4 * 8 / 2**20
            ratio(med, f"{who} READ\\FAST", f"{who} READ", "target <= 0.5")
            ratio(med, f"{who} READ\\FAST", "numpy loadtxt", "target <= 0.5")
            ratio(med, f"{who} READ", "numpy loadtxt", "wall")
            ratio(med, f"{who} READ\\FAST", "c++ floor", "wall")
            print(f"  {who} READ peak memory / values read ({values:.1f} MiB): "
                  f"{peaks[f'{who} READ'] / 1024 / values:.2f}  (target <= 1.3)")
        elif case in ROWS_CASES:
            n = ROWS_CASES[case]
            ratio(med, f"{who} WRITE", "numpy savetxt", "target <= 0.5")
            ratio(med, f"{who} WRITE", "c++ floor", "wall")
            alone = med[f"{who} WRITE"] - med[f"{who} data only"]
            print(f"  {who} WRITE alone (beyond making the data): {alone / (4 * n) * 1e9:.0f} ns a value")
        elif case == "fit":
            ratio(med, who, "c++ floor", "wall, target <= 0.6")
            ratio(cpu, who, "c++ floor", "cpu, target <= 1.3")
            ratio(med, who, "scipy", "wall")


TEXT_MEDIANS = {}


def text_slopes():
    """The log-log slope of every contender's median time between the sizes of each text case
    run (targets: the text array's <= 1.15 from 1e4 to 1e6; appends: no step, the cost an
    append flat)."""
    for way in ("elements", "append"):
        runs = sorted((TEXT_CASES[c][1], med) for c, med in TEXT_MEDIANS.items() if TEXT_CASES[c][0] == way)
        if len(runs) < 2:
            continue
        print(f"\ntext {way}: log-log slopes of the median wall time between sizes")
        for name in runs[0][1]:
            steps = [f"{a:g}-{b:g}: {math.log(mb[name] / ma[name]) / math.log(b / a):.2f}"
                     for (a, ma), (b, mb) in zip(runs, runs[1:])]
            (first, m_first), (last, m_last) = runs[0], runs[-1]
            whole = math.log(m_last[name] / m_first[name]) / math.log(last / first)
            print(f"  {name:24s} {', '.join(steps)}; {first:g}-{last:g}: {whole:.2f}")


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


NUMBER = r"([-+]?[0-9][0-9.]*(?:[eE][-+]?[0-9]+)?)"


def answer(case, out):
    """The figure a contender printed, for the cases whose answers are compared: the count of
    the first bin (hist), the checked length (grow). orvanda echoes its lines, so its figure is
    the one after the echoed line ("=C[1]", the check), the last in its output."""
    if case in GROW_CASES:
        numbers = re.findall(NUMBER, re.split(r"\+VLEN\([MV]\)(?:\[[12]\])?", out)[-1])
        return float(numbers[0]) if numbers else float("nan")
    if case == "lines" or case in TEXT_CASES or case in GAP_CASES:  # the last value shown (orvanda echoes its lines after its prompt)
        shown = [line for line in out.splitlines()
                 if not line.startswith("ORVANDA:") and re.fullmatch(r"\s*" + NUMBER + r"\s*", line)]
        return float(shown[-1]) if shown else float("nan")
    if case != "hist":
        return None
    match = re.search(r"=C\[1\]\s+" + NUMBER, out) or re.match(r"\s*" + NUMBER, out)
    return float(match.group(1)) if match else float("nan")


def check_answers(case, answers):
    """Every contender must give the same figure: the times of a wrong answer mean nothing."""
    if case not in ("hist", "lines") and case not in GROW_CASES and case not in TEXT_CASES and case not in GAP_CASES:
        return
    line = ", ".join(f"{name} {value:g}" for name, value in answers.items())
    agree = len(set(answers.values())) == 1 and all(v == v for v in answers.values())
    print(f"  {'answers agree' if agree else 'ANSWERS DIFFER'}: {line}")


def ratio(med, a, b, note):
    print(f"  {a} / {b}: {med[a] / med[b]:.2f}  ({note})")


if __name__ == "__main__":
    main()
