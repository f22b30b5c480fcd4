"""Peak search over N values, whole processes: orvanda's element-wise expression
k=WHERE((x>ROLL(x,1))*(x>ROLL(x,-1))) beside scipy.signal.find_peaks and the same expression in
numpy (np.roll, np.flatnonzero), one thread each.

Every contender makes x = SIN(0.37*i), i = 1 .. N (about one value in six a peak), and finds
its peaks; a second process of each only makes x, so that the search's own time and memory
show. Rounds run every contender once, in turn. Reported: median wall and CPU seconds, peak
resident memory and its ratio to the data (8 N bytes), the CPU ratio to find_peaks, and the
number of peaks found (the wrapped ends may add one to orvanda's and numpy's count)."""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, measure_answer, quiet_env  # noqa: E402

ap = bench_arguments(runs=3)
ap.add_argument("--sizes", default="10000000,100000000")
args = ap.parse_args()

MAKE_PY = "import numpy as np\nx = np.sin(0.37 * np.arange(1, {n} + 1, dtype=float))\n"


def texts(n, search):
    orv = f"x=SIN(0.37*[1:{n}])\n"
    orv += "k=WHERE((x>ROLL(x,1))*(x>ROLL(x,-1)))\n=VLEN(k)\n" if search else "=VLEN(x)\n"
    orv += "EXIT\n"
    scipy = MAKE_PY.format(n=n)
    scipy += ("from scipy.signal import find_peaks\nk, _ = find_peaks(x)\nprint(len(k))\n" if search
              else "print(len(x))\n")
    numpy = MAKE_PY.format(n=n)
    numpy += ("k = np.flatnonzero((x > np.roll(x, 1)) & (x > np.roll(x, -1)))\nprint(len(k))\n" if search
              else "print(len(x))\n")
    return orv, scipy, numpy


def run_once(argv, text, env):
    wall, cpu, peak, answer = measure_answer(argv, text, env, after="ORVANDA:x=")
    return wall, cpu, peak, int(answer) if answer else None


def main():
    work = tempfile.mkdtemp(prefix="orvanda-peaks.")
    env = quiet_env(work)
    builds = [("orvanda", os.path.abspath(args.orvanda))]
    if args.baseline:
        builds.append(("baseline", os.path.abspath(args.baseline)))
    py = ["/usr/bin/python3", "-"]
    for n in [int(s) for s in args.sizes.split(",")]:
        data_mb = 8 * n / 1e6
        result = {}
        for search in (False, True):
            orv, scipy, numpy = texts(n, search)
            group = [(name, [path], orv) for name, path in builds]
            group += [("find_peaks", py, scipy), ("numpy", py, numpy)]
            samples = {name: [] for name, _, _ in group}
            for _ in range(args.runs):
                for name, argv, text in group:
                    samples[name].append(run_once(argv, text, env))
            for name, _, _ in group:
                s = samples[name]
                result[(name, search)] = (statistics.median(x[0] for x in s), statistics.median(x[1] for x in s),
                                          max(x[2] for x in s) * 1024 / 1e6, s[-1][3])
        print(f"N = {n:,} (data {data_mb:,.0f} MB)")
        for name in [b[0] for b in builds] + ["find_peaks", "numpy"]:
            wall, cpu, peak, found = result[(name, True)]
            w0, c0, p0, _ = result[(name, False)]
            ratio = cpu / result[("find_peaks", True)][1]
            print(f"  {name:10s} wall {wall:7.2f} s  cpu {cpu:7.2f} s (x alone {c0:6.2f})  peak {peak:8.1f} MB"
                  f" = {peak / data_mb:4.2f}x data (x alone {p0 / data_mb:4.2f}x)  cpu/find_peaks {ratio:4.2f}"
                  f"  peaks {found:,}")
        counts = [value[3] for key, value in result.items() if key[1]]
        if max(counts) - min(counts) > 2:
            print("  PEAK COUNTS DIFFER")


main()
