"""CONTOUR of big matrices, whole processes in paired rounds: x = [0:N-1]*4*PI/(N-1),
M = COS(x)><SIN(x), CONTOUR M 9 -0.8 0.2 written as EPS, at N = 4000 and 8000 (N^2 values),
beside a process that only makes M and matplotlib's contour of the same values at the same
nine levels written as EPS. Every round runs each contender once, in turn; the report gives
the medians of wall and CPU (user + system) time and the peak memory, the growth from the first
size to the second (linear in the values: 4), and the CONTOUR command's own time (the whole
process less the one that only makes M). Before the rounds, the EPS file of each size is
compared with the one written with ORVANDA_PLAIN=1 (every fast path off)."""
import filecmp
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, measure, quiet_env  # noqa: E402

ap = bench_arguments(runs=5)
ap.add_argument("--sizes", default="4000,8000")
ap.add_argument("--no-matplotlib", action="store_true")
args = ap.parse_args()

PY = "/usr/bin/python3"


def orvanda_text(n, contour=True):
    lines = [f"x=[0:{n - 1}]*4*PI/{n - 1}", "M=COS(x)><SIN(x)"]
    if contour:
        lines += ["CONTOUR M 9 -0.8 0.2", f"HARDCOPY S c{n}.eps"]
    return "\n".join(lines + ["EXIT"]) + "\n"


def matplotlib_text(n):
    return ("import matplotlib\nmatplotlib.use('Agg')\nimport matplotlib.pyplot as plt\nimport numpy as np\n"
            f"x = np.linspace(0.0, 4.0 * np.pi, {n})\nz = np.outer(np.cos(x), np.sin(x))\n"
            "plt.contour(x, x, z, [-0.8 + 0.2 * k for k in range(9)])\n"
            f"plt.savefig('m{n}.eps')\n")


def main():
    sizes = [int(s) for s in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="orvanda-contour.")
    try:
        env = dict(quiet_env(work), USER="bench", LOGNAME="bench")
        programs = [("orvanda", os.path.abspath(args.orvanda))]
        if args.baseline:
            programs.append(("baseline", os.path.abspath(args.baseline)))
        for n in sizes:
            for who, prog in programs:
                fast = measure([prog], orvanda_text(n), env, work)
                shutil.move(os.path.join(work, f"c{n}.eps"), os.path.join(work, "fast.eps"))
                plain = measure([prog], orvanda_text(n), dict(env, ORVANDA_PLAIN="1"), work)
                same = filecmp.cmp(os.path.join(work, "fast.eps"), os.path.join(work, f"c{n}.eps"), shallow=False)
                print(f"{who} N={n}: EPS {'identical to' if same else 'DIFFERS from'} the plain path's"
                      f" ({os.path.getsize(os.path.join(work, 'fast.eps'))} bytes; plain path {plain[0]:.2f} s wall)")
        group = []
        for n in sizes:
            for who, prog in programs:
                group += [(f"{who} {n}", [prog], orvanda_text(n)), (f"{who} make M {n}", [prog], orvanda_text(n, False))]
            if not args.no_matplotlib:
                group.append((f"matplotlib {n}", [PY, "-c", matplotlib_text(n)], ""))
        cpu = {name: [] for name, _, _ in group}
        wall = {name: [] for name, _, _ in group}
        peak = {name: 0 for name, _, _ in group}
        for _ in range(args.runs):
            for name, argv, text in group:
                w, c, p, code, out = measure(argv, text, env, work)
                if code != 0:
                    sys.exit(f"{name} failed:\n{out[-2000:]}")
                wall[name].append(w)
                cpu[name].append(c)
                peak[name] = max(peak[name], p)
        med_w = {k: statistics.median(v) for k, v in wall.items()}
        med_c = {k: statistics.median(v) for k, v in cpu.items()}
        print(f"runs: {args.runs}, medians of whole processes; load average {os.getloadavg()[0]:.1f}")
        for name, _, _ in group:
            print(f"  {name:24s} wall {med_w[name]:7.3f} s  cpu {med_c[name]:7.3f} s  peak {peak[name] / 1024:7.1f} MiB")
        a, b = sizes[0], sizes[-1]
        growth = (b / a) ** 2
        print(f"growth from {a}^2 to {b}^2 (values x {growth:.0f}; target <= {1.1 * growth:.1f}):")
        for who, _ in programs:
            for what, med in (("wall", med_w), ("cpu", med_c)):
                whole = med[f"{who} {b}"] / med[f"{who} {a}"]
                own_a = med[f"{who} {a}"] - med[f"{who} make M {a}"]
                own_b = med[f"{who} {b}"] - med[f"{who} make M {b}"]
                own = f", CONTOUR alone {own_b / own_a:.2f}" if own_a > 0 else ""
                print(f"  {who} {what}: whole process {whole:.2f}{own}")
        if not args.no_matplotlib:
            for what, med in (("wall", med_w), ("cpu", med_c)):
                print(f"  matplotlib {what}: {med[f'matplotlib {b}'] / med[f'matplotlib {a}']:.2f}")
            for n in sizes:
                print(f"  orvanda / matplotlib at {n}^2: wall {med_w[f'orvanda {n}'] / med_w[f'matplotlib {n}']:.2f},"
                      f" cpu {med_c[f'orvanda {n}'] / med_c[f'matplotlib {n}']:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
