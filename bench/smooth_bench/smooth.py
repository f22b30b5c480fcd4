"""SMOOTH at N = 1e5, 1e6 and 1e7 points: whole processes in paired rounds (every contender once
a round, in turn), beside the plain C++ floors of floor.cpp and scipy.

Data, the same for all: x = [0:N-1]*1E-05, y = SIN(x), xo = x*0.999+0.0003; orvanda runs
r=SMOOTH(x,y,xo) at the default tension (smoothing value s = 1E-5 times the spread of y).
Contenders:
  orvanda                 r=SMOOTH(x,y,xo), printing r[N/2]
  c++ average             a 101-point moving average read at xo (one result array)
  c++ plain step          one textbook step of the fit at a given parameter (the five-band
                          matrix formed and factored, LDL'): the cost of a step done plainly
  scipy same lam          make_smoothing_spline(x, y, lam) at the lam = 1/(2p) of the
                          parameter p that orvanda's fit stops at (steps.cpp reads it off the
                          fit): the same spline in one solve, given the answer of the search
  scipy UnivariateSpline  UnivariateSpline(x, y, s=s): the same residual bound met by a
                          least-squares spline on knots of its own (a different curve)
Each contender also runs a process that only makes the data; the figures are
  CPU beyond the data  = median CPU (user + system) of the run - that of its data-only run,
  peak beyond the data = peak resident memory of the run - that of its data-only run,
the latter also in bytes a point (the result array alone is 8). The Python peers' CPU is also
measured inside their process (free of the import's noise). Answers: r at the middle output
point; orvanda's is checked against "scipy same lam" to 1e-6 (flagged when they differ). The
report ends with the ratio of orvanda's CPU beyond the data from one size to the next, and
steps.cpp's count of the parameter's updates at each size.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, paired_rounds, quiet_env, with_baseline  # noqa: E402

ap = bench_arguments(runs=3)
ap.add_argument("--sizes", default="100000,1000000,10000000")
ap.add_argument("--scipy-lam-up-to", type=int, default=1000000,
                help="largest N for make_smoothing_spline (it takes minutes at 1e7)")
args = ap.parse_args()

PY = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PEER = """import sys, time
import numpy as np
n = {n}
x = np.arange(n) * 1e-5
y = np.sin(x)
xo = x * 0.999 + 0.0003
t0 = time.process_time()
{body}
print('inside', time.process_time() - t0)
print(repr(float(answer)))
"""
PEER_BODIES = {
    "lam": "from scipy.interpolate import make_smoothing_spline\n"
           "answer = make_smoothing_spline(x, y, lam={lam!r})(xo)[n // 2 - 1]",
    "univariate": "from scipy.interpolate import UnivariateSpline\n"
                  "s = 1e-5 * ((y * y).sum() - y.sum() ** 2 / n)\n"
                  "answer = UnivariateSpline(x, y, s=s)(xo)[n // 2 - 1]",
    "data": "answer = y[n // 2 - 1]",
}


def orvanda_text(n, smooth):
    lines = [f"x=[0:{n - 1}]*1E-05", "y=SIN(x)", "xo=x*0.999+0.0003"]
    lines += ["r=SMOOTH(x,y,xo)", f"=r[{n // 2}]"] if smooth else [f"=y[{n // 2}]"]
    return "\n".join(lines + ["EXIT"]) + "\n"


def peer(n, kind, lam=None):
    return [PY, "-c", PEER.format(n=n, body=PEER_BODIES[kind].format(lam=lam))]


def contenders(n, orvanda, floor, lam):
    group = [("orvanda", [orvanda], orvanda_text(n, True)),
             ("c++ average", [floor, str(n), "average"], ""),
             ("c++ plain step", [floor, str(n), "solve", repr(1 / (2 * lam))], ""),
             ("scipy UnivariateSpline", peer(n, "univariate"), "")]
    if n <= args.scipy_lam_up_to:
        group.append(("scipy same lam", peer(n, "lam", lam), ""))
    return group + [("orvanda data only", [orvanda], orvanda_text(n, False)),
                    ("c++ data only", [floor, str(n), "data"], ""),
                    ("scipy data only", peer(n, "data"), "")]


def data_run(name):
    for prefix in ("orvanda", "baseline", "c++", "scipy"):
        if name.startswith(prefix):
            return prefix + " data only"
    raise ValueError(name)


def report(n, group, env, cwd):
    cpu, wall, peak, inside, answer = paired_rounds(group, args.runs, env, cwd)
    med = {k: statistics.median(v) for k, v in cpu.items()}
    print(f"\nN = {n}  load average {os.getloadavg()[0]:.1f}")
    for name, _, _ in group:
        runs = " ".join(f"{c:.3f}" for c in cpu[name])
        print(f"  {name:24s} cpu {med[name]:8.3f} s ({runs})  wall {statistics.median(wall[name]):8.3f} s"
              f"  peak {peak[name] / 1024:8.1f} MiB  answer {answer[name]}")
    beyond = {}
    for name, _, _ in group:
        if "data only" in name:
            continue
        data = data_run(name)
        c, m = med[name] - med[data], (peak[name] - peak[data]) * 1024
        beyond[name] = c
        line = f"  {name:24s} beyond the data: cpu {c:8.3f} s  peak {m / 2**20:8.1f} MiB = {m / n:6.1f} bytes a point"
        if inside[name]:
            line += f"  (cpu inside its process {statistics.median(inside[name]):.3f} s)"
        print(line)
    for who in ("orvanda", "baseline"):
        for other in ("c++ average", "c++ plain step", "scipy same lam", "scipy UnivariateSpline"):
            if who in beyond and other in beyond and beyond[other] > 0:
                print(f"  {who} / {other}, cpu beyond the data: {beyond[who] / beyond[other]:.2f}")
    if "scipy same lam" in answer:
        a, b = float(answer["orvanda"]), float(answer["scipy same lam"])
        same = abs(a - b) <= 1e-6 * max(1.0, abs(b))
        print("  orvanda and scipy same lam: " + ("agree" if same else f"DIFFER ({a} against {b})"))
    return beyond


def main():
    orvanda = os.path.abspath(args.orvanda)
    work = tempfile.mkdtemp(prefix="orvanda-smooth.")
    try:
        floor = os.path.join(work, "floor")
        subprocess.run(["c++", "-O2", "-o", floor, os.path.join(HERE, "floor.cpp")], check=True)
        core = os.path.join(os.path.dirname(orvanda), "liborvanda_core.a")
        steps = os.path.join(work, "steps")
        subprocess.run(["c++", "-O2", "-std=c++20", "-I", os.path.join(ROOT, "src"), "-I", ROOT, "-o", steps,
                        os.path.join(HERE, "steps.cpp"), core], check=True)
        sizes = [int(s) for s in args.sizes.split(",")]
        search = subprocess.run([steps] + [str(n) for n in sizes], check=True, capture_output=True,
                                text=True).stdout
        lam = {}
        print("the fit's parameter search (steps.cpp, the core library beside the program):")
        for line in search.splitlines():
            print("  " + line)
            fields = line.split()
            lam[int(fields[1])] = float(fields[fields.index("lam") + 1])
        env = dict(quiet_env(work), USER="bench", LOGNAME="bench")
        print(f"runs: {args.runs} after one warm-up; medians of whole processes")
        own = []
        for n in sizes:
            group = with_baseline(contenders(n, orvanda, floor, lam[n]), args.baseline)
            own.append((n, report(n, group, env, work)))
        print("\nCPU beyond the data, ratio from one size to the next:")
        for (n0, b0), (n1, b1) in zip(own, own[1:]):
            for who in b0:
                if who in b1 and b0[who] > 0:
                    print(f"  {n0} -> {n1}  {who:24s} {b1[who] / b0[who]:6.1f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
