"""FFT of y = SIN(0.37*[0:N-1]) at N = 2^16, 2^18, 2^20 and 2^22: whole processes in paired
rounds (every contender once a round, in turn), beside numpy.fft.fft (the same complex
transform), numpy.fft.rfft (the same N/2+1 rows a user reads) and the floor (floor.cpp: the
textbook radix-2 transform in plain C++ loops). numpy runs on one thread.

Each contender also runs a process that only makes y; the figures are
  CPU beyond the data = median CPU (user + system) of the run - that of its data-only run,
  peak beyond the data = peak resident memory of the run - that of its data-only run,
and the ratios orvanda / numpy of both (targets: CPU <= 1 beside numpy.fft.fft, peak beyond
the data <= 4 times the vector of 8 N bytes). Answers: each prints the amplitude of row 5
(2|X(4)|/N); they must agree to 1e-9. --cases ifft,convol add IFFT(FFT(y)) beside numpy's
irfft(rfft(y)) and CONVOL(y,k,1) beside numpy's circular convolution through rfft."""
import math
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, compiled_floor, paired_rounds, quiet_env, with_baseline  # noqa: E402

ap = bench_arguments(runs=3)
ap.add_argument("--cases", default="fft")
ap.add_argument("--sizes", default="16,18,20,22", help="powers of 2")
args = ap.parse_args()

PY = "/usr/bin/python3"


def orvanda_text(*lines):
    return "\n".join(lines + ("EXIT",)) + "\n"


def numpy_text(n, body):
    """numpy making y, then body timed inside the process (CPU of the process, printed as
    "inside S" before the answer)."""
    return (f"import time\nimport numpy as np\ny = np.sin(0.37 * np.arange({n}))\nt0 = time.process_time()\n"
            f"{body}\nprint('inside', time.process_time() - t0)\nprint(answer)\n")


def contenders(case, n, orvanda, floor):
    make = f"y=SIN(0.37*[0:{n - 1}])"
    data = [("orvanda data only", [orvanda], orvanda_text(make, f"=y[{n}]")),
            ("numpy data only", [PY, "-c", numpy_text(n, "answer = y[-1]")], "")]
    if case == "fft":
        return [("orvanda", [orvanda], orvanda_text(make, "c=FFT(y)", "=c[5,1]")),
                ("numpy fft", [PY, "-c", numpy_text(n, f"c = np.fft.fft(y)\nanswer = 2 * abs(c[4]) / {n}")], ""),
                ("numpy rfft", [PY, "-c", numpy_text(n, f"c = np.fft.rfft(y)\nanswer = 2 * abs(c[4]) / {n}")], ""),
                ("c++ floor", [floor, str(n)], ""),
                ("c++ data only", [floor, str(n), "data"], "")] + data
    if case == "ifft":
        return [("orvanda", [orvanda], orvanda_text(make, "z=IFFT(FFT(y))", f"=z[{n}]")),
                ("numpy fft", [PY, "-c", numpy_text(n, "answer = np.fft.ifft(np.fft.fft(y)).real[-1]")], ""),
                ("numpy rfft", [PY, "-c", numpy_text(n, f"answer = np.fft.irfft(np.fft.rfft(y), {n})[-1]")], "")] + data
    if case == "convol":
        kernel = "k=[0:{}]*0".format(n - 1), "k[1]=0.5", "k[2]=0.25", f"k[{n}]=0.25"
        body = (f"k = np.zeros({n}); k[0] = 0.5; k[1] = 0.25; k[-1] = 0.25\n"
                f"answer = np.fft.irfft(np.fft.rfft(y) * np.fft.rfft(k), {n})[-1]")
        return [("orvanda", [orvanda], orvanda_text(make, *kernel, "z=CONVOL(y,k,1)", f"=z[{n}]")),
                ("numpy rfft", [PY, "-c", numpy_text(n, body)], "")] + \
               [("orvanda data only", [orvanda], orvanda_text(make, *kernel, f"=y[{n}]")), data[1]]
    raise ValueError(case)


def agree(a, b):
    try:
        x, y = float(a), float(b)
    except (TypeError, ValueError):
        return False
    return abs(x - y) <= 1e-7 * max(abs(x), abs(y))  # orvanda shows 9 digits


def report(case, n, group, env, cwd):
    cpu, wall, peak, inside, answer = paired_rounds(group, args.runs, env, cwd)
    med = {k: statistics.median(v) for k, v in cpu.items()}
    vector = 8 * n
    print(f"\ncase ({case} 2^{n.bit_length() - 1} = {n})  load average {os.getloadavg()[0]:.1f}")
    for name, _, _ in group:
        runs = " ".join(f"{c:.3f}" for c in cpu[name])
        print(f"  {name:22s} cpu {med[name]:7.3f} s ({runs})  wall {statistics.median(wall[name]):7.3f} s"
              f"  peak {peak[name] / 1024:7.1f} MiB  answer {answer[name]}")

    def beyond(who):
        data = who.split(" ")[0] + " data only"
        if who.startswith("numpy"):
            data = "numpy data only"
        return med[who] - med[data], (peak[who] - peak[data]) * 1024

    names = [name for name, _, _ in group if "data only" not in name]
    own = {who: beyond(who) for who in names}
    for who in names:
        c, m = own[who]
        print(f"  {who:22s} beyond the data: cpu {c:7.3f} s  peak {m / 2**20:7.1f} MiB = {m / vector:5.2f} x the vector")
        if inside[who]:
            # numpy's own time measured inside its process: free of the import's noise.
            own[who] = (statistics.median(inside[who]), m)
            print(f"  {who:22s} inside its process: cpu {own[who][0]:7.3f} s")
    for who in ("orvanda", "baseline"):
        if who not in own:
            continue
        for peer in ("numpy fft", "numpy rfft", "c++ floor"):
            if peer in own and own[peer][0] > 0:
                print(f"  {who} / {peer}, beyond the data: cpu {own[who][0] / own[peer][0]:.2f}"
                      + (f"  peak {own[who][1] / own[peer][1]:.2f}" if own[peer][1] > 0 else ""))
    ref = answer["orvanda"]
    bad = [name for name in names if not agree(answer[name], ref)]
    print("  answers " + ("agree" if not bad else "DIFFER: " + ", ".join(bad)))
    return own


def main():
    orvanda = os.path.abspath(args.orvanda)
    work = tempfile.mkdtemp(prefix="orvanda-fourier.")
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        floor = compiled_floor(os.path.join(here, "floor.cpp"), work)
        env = dict(quiet_env(work), USER="bench", LOGNAME="bench")
        print(f"runs: {args.runs} after one warm-up; medians of whole processes")
        slopes = {}
        for case in args.cases.split(","):
            for e in (int(s) for s in args.sizes.split(",")):
                n = 1 << e
                group = with_baseline(contenders(case, n, orvanda, floor), args.baseline)
                for who, (c, _) in report(case, n, group, env, work).items():
                    slopes.setdefault((case, who), []).append((n, c))
        print("\nlog-log slope of the CPU beyond the data, first size to last:")
        for (case, who), points in slopes.items():
            (n0, c0), (n1, c1) = points[0], points[-1]
            if len(points) > 1 and c0 > 0 and c1 > 0:
                print(f"  {case:7s} {who:22s} {math.log(c1 / c0) / math.log(n1 / n0):.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
