"""Whole-process timings of the spline functions beside scipy and a C++ floor.

Every round runs each contender once, in turn, so all see the same machine load. For each
N (table and output points alike: x = [1:N]*(10/N), y = SIN(x)+0.1*COS(7*x), the output
points x shifted down half a step) the work is
  interp:   INTERP(x, y, xo)      CubicSpline(x, y)(xo)
  deriv:    DERIV(x, y)           CubicSpline(x, y).derivative()(x)
  integral: INTEGRAL(x, y)        CubicSpline(x, y).antiderivative()(x)
and "make" only makes the arrays (the processes' start and set-up, taken off for the work
alone). Each contender prints the sum of its results; sums more than 1e-6 apart (relative;
the splines' end conditions differ) are flagged ANSWERS DIFFER. The report gives the median
wall time, the peak resident memory, orvanda / scipy and orvanda / floor, and the log-log
slope of the time over the sizes (whole process, and the work alone).
Targets: slope <= 1.15; orvanda / scipy <= 0.5 at 1e6.
"""
import argparse
import math
import os
import subprocess
import time

ORVANDA_WORK = {"interp": "z=INTERP(x,y,xo)", "deriv": "z=DERIV(x,y)", "integral": "z=INTEGRAL(x,y)", "make": "z=xo"}
PEER = """import sys
import numpy as np
from scipy.interpolate import CubicSpline
mode, n = sys.argv[1], int(sys.argv[2])
x = np.arange(1, n + 1) * (10 / n)
y = np.sin(x) + 0.1 * np.cos(7 * x)
xo = x - 0.5 * (10 / n)
if mode == "interp":
    z = CubicSpline(x, y)(xo)
elif mode == "deriv":
    z = CubicSpline(x, y).derivative()(x)
elif mode == "integral":
    z = CubicSpline(x, y).antiderivative()(x)
else:
    z = xo
print(repr(float(z.sum())))
"""


def orvanda_script(mode, n):
    return (f"x=[1:{n}]*(10/{n})\ny=SIN(x)+0.1*COS(7*x)\nxo=x-0.5*(10/{n})\n{ORVANDA_WORK[mode]}\n"
            "=SSUM(z)\nEXIT\n")


def answer(kind, out):
    lines = out.splitlines()
    if kind == "orvanda":
        for i, line in enumerate(lines):
            if line.strip().endswith("=SSUM(z)") and i + 1 < len(lines):
                return float(lines[i + 1])
        return math.nan
    try:
        return float(lines[-1])
    except (ValueError, IndexError):
        return math.nan


def timed(cmd, stdin_text, env, cwd):
    """Wall time, peak resident memory (KiB) and output of one whole process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env, cwd=cwd)
    proc.stdin.write(stdin_text.encode())
    proc.stdin.close()
    out = proc.stdout.read().decode(errors="replace")
    _, _, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss, out


def median(values):
    s = sorted(values)
    return s[(len(s) - 1) // 2] if len(s) % 2 else 0.5 * (s[len(s) // 2 - 1] + s[len(s) // 2])


def slope(times, sizes):
    if len(sizes) < 2 or times[0] <= 0 or times[-1] <= 0:
        return math.nan
    return math.log(times[-1] / times[0]) / math.log(sizes[-1] / sizes[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvanda", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--python", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--sizes", default="10000,100000,1000000")
    a = ap.parse_args()
    sizes = [int(s) for s in a.sizes.split(",")]
    env = dict(os.environ, HOME=a.work, KELVOR_TERMINAL_TYPE="NONGRAPHICS", ORVANDA_DIR=a.work)
    peer = os.path.join(a.work, "peer.py")
    with open(peer, "w") as f:
        f.write(PEER)
    modes = ["make", "interp", "deriv", "integral"]
    contenders = []
    for n in sizes:
        for mode in modes:
            contenders.append(("orvanda", mode, n, [a.orvanda], orvanda_script(mode, n)))
            contenders.append(("scipy", mode, n, [a.python, peer, mode, str(n)], ""))
            if mode != "make":
                contenders.append(("floor", mode, n, [a.floor, mode, str(n)], ""))
    results = {c[:3]: {"wall": [], "rss": 0, "answer": math.nan} for c in contenders}
    loads = []
    for _ in range(a.rounds):
        loads.append(os.getloadavg()[0])
        for kind, mode, n, cmd, text in contenders:
            wall, rss, out = timed(cmd, text, env, a.work)
            r = results[(kind, mode, n)]
            r["wall"].append(wall)
            r["rss"] = max(r["rss"], rss)
            r["answer"] = answer(kind, out)
    wall = {k: median(v["wall"]) for k, v in results.items()}
    print(f"medians of {a.rounds} rounds, whole processes, seconds (load average {min(loads):.1f}-{max(loads):.1f})")
    print(f"{'N':>8} {'work':>9} {'orvanda':>8} {'scipy':>8} {'floor':>8} {'orv/scipy':>9} {'orv/floor':>9}"
          f" {'orv MB':>7} {'scipy MB':>8}  answers")
    for n in sizes:
        for mode in modes:
            o, s = wall[("orvanda", mode, n)], wall[("scipy", mode, n)]
            fl = wall.get(("floor", mode, n), math.nan)
            ao, asc = results[("orvanda", mode, n)]["answer"], results[("scipy", mode, n)]["answer"]
            agree = abs(ao - asc) <= 1e-6 * max(1.0, abs(asc))
            print(f"{n:>8} {mode:>9} {o:8.3f} {s:8.3f} {fl:8.3f} {o / s:9.2f} {o / fl:9.2f}"
                  f" {results[('orvanda', mode, n)]['rss'] / 1024:7.1f} {results[('scipy', mode, n)]['rss'] / 1024:8.1f}"
                  f"  {ao!r} {asc!r}{'' if agree else '  ANSWERS DIFFER'}")
    print("log-log slopes of the median times (target <= 1.15), whole process and work alone (less make),"
          " between successive sizes")
    pairs = list(zip(sizes, sizes[1:]))
    for mode in modes[1:]:
        for kind in ("orvanda", "scipy"):
            parts = []
            for lo, hi in pairs + ([(sizes[0], sizes[-1])] if len(sizes) > 2 else []):
                whole = [wall[(kind, mode, lo)], wall[(kind, mode, hi)]]
                alone = [w - wall[(kind, "make", n)] for w, n in zip(whole, (lo, hi))]
                parts.append(f"{lo:g}-{hi:g} {slope(whole, [lo, hi]):5.2f} / {slope(alone, [lo, hi]):5.2f}")
            print(f"  {kind:>8} {mode:>9}: " + ";  ".join(parts))
    big = sizes[-1]
    for mode in modes[1:]:
        o, s = wall[("orvanda", mode, big)], wall[("scipy", mode, big)]
        print(f"{mode} at {big}: orvanda / scipy {o / s:.2f} (target <= 0.5)")


if __name__ == "__main__":
    main()
