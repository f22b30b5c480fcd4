"""Large vectors, whole processes in paired rounds (every contender once a round, in turn).

ran, generate: x = RAN([1:N]) and GENERATE\\RANDOM x 0 1 N beside a C++ loop over rand() with
the same scaling (floor.cpp) and numpy's generator; target: orvanda / floor <= 2 (CPU).
median: x = RAN([1:N]), STATISTICS x d\\MEDIAN beside numpy.median of N uniform values;
target: orvanda / numpy <= 1 (CPU), also shown for the work beyond making the data.
median-ties, -zeros, -1e300, -nan, -organ, -sorted: the same on structured data (a hundred
distinct values, all zeros, 1..N with one 1E300, 1..N ending in a NaN, organ-pipe, sorted);
the median cases also report the peak memory beyond making x (target <= 1 times the vector).
sort: x = RAN([1:N]), SORT x beside np.sort; targets: CPU orvanda / numpy <= 1, peak memory
beyond the process that only makes x <= 1.2 times the vector (8 N bytes).
where: x = SIN([1:N]*0.37), w = WHERE(x>0.5) beside numpy's nonzero(x > 0.5) and a plain C++
loop gathering the positions into a vector (where_floor.cpp); target: the CPU beyond making x
<= 1 times numpy's. Before the rounds each contender's answers are checked once (count, first
and last position, and a sum of the positions modulo primes).
Each case also runs a process of each contender that only makes the data. numpy runs on one
thread (OPENBLAS/OMP thread counts 1)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import NUMBER_LINE, bench_arguments, compiled_floor, measure, measure_answer, quiet_env, with_baseline  # noqa: E402

ap = bench_arguments(runs=3)
ap.add_argument("--cases", default="ran,generate,median,sort,median-structured,where")
ap.add_argument("--sizes", default="1e7,1e8")
args = ap.parse_args()

PY = "/usr/bin/python3"


def orvanda_text(*lines):
    return "\n".join(lines + ("EXIT",)) + "\n"


def numpy_text(n, body, make=None):
    make = make or f"x = np.random.default_rng(1).random({n})"
    return f"import numpy as np\n{make}\n{body}"


# The structured inputs of the median: (orvanda lines making x, numpy lines making x).
MEDIAN_INPUTS = {
    "ties": (lambda n: [f"x=INT(RAN([1:{n}])*100)"],
             lambda n: f"x = np.floor(np.random.default_rng(1).random({n}) * 100)"),
    "zeros": (lambda n: [f"x=[1:{n}]*0"], lambda n: f"x = np.arange(1, {n + 1}, dtype=float) * 0"),
    "1e300": (lambda n: [f"x=[1:{n}]", "x[1]=1E300"],
              lambda n: f"x = np.arange(1, {n + 1}, dtype=float)\nx[0] = 1e300"),
    "nan": (lambda n: [f"x=[1:{n}]", f"x[{n}]=ACOS(2)"],
            lambda n: f"x = np.arange(1, {n + 1}, dtype=float)\nx[-1] = np.nan"),
    "organ": (lambda n: [f"x={n // 2}-ABS([1:{n}]-{n // 2})"],
              lambda n: f"x = {n // 2} - np.abs(np.arange(1, {n + 1}, dtype=float) - {n // 2})"),
    "sorted": (lambda n: [f"x=[1:{n}]"], lambda n: f"x = np.arange(1, {n + 1}, dtype=float)"),
}


def contenders(case, n, orvanda, floor, where_floor=None):
    make = f"x=RAN([1:{n}])"
    if case == "ran":
        return [("orvanda", [orvanda], orvanda_text(make, f"=x[{n}]")),
                ("orvanda range only", [orvanda], orvanda_text(f"x=[1:{n}]", f"=x[{n}]")),
                ("c++ floor", [floor, str(n)], ""),
                ("numpy", [PY, "-c", numpy_text(n, "print(x[-1])\n")], "")]
    if case == "generate":
        return [("orvanda", [orvanda], orvanda_text(f"GENERATE\\RANDOM x 0 1 {n}", f"=x[{n}]")),
                ("c++ floor", [floor, str(n)], ""),
                ("numpy", [PY, "-c", numpy_text(n, "print(x[-1])\n")], "")]
    if case == "median":
        return [("orvanda", [orvanda], orvanda_text(make, "STATISTICS\\NOMESSAGES x d\\MEDIAN", "=d")),
                ("orvanda data only", [orvanda], orvanda_text(make, f"=x[{n}]")),
                ("numpy", [PY, "-c", numpy_text(n, "print(np.median(x))\n")], ""),
                ("numpy data only", [PY, "-c", numpy_text(n, "print(x[-1])\n")], "")]
    if case.startswith("median-"):
        make_o, make_np = MEDIAN_INPUTS[case[len("median-"):]]
        return [("orvanda", [orvanda], orvanda_text(*make_o(n), "STATISTICS\\NOMESSAGES x d\\MEDIAN", "=d")),
                ("orvanda data only", [orvanda], orvanda_text(*make_o(n), f"=x[{n}]")),
                ("numpy", [PY, "-c", numpy_text(n, "print(np.median(x))\n", make_np(n))], ""),
                ("numpy data only", [PY, "-c", numpy_text(n, "print(x[-1])\n", make_np(n))], "")]
    if case == "where":
        make_x = f"x=SIN([1:{n}]*0.37)"
        make_np = f"x = np.sin(np.arange(1, {n + 1}) * 0.37)"
        return [("orvanda", [orvanda], orvanda_text(make_x, "w=WHERE(x>0.5)", "=LEN(w)")),
                ("orvanda data only", [orvanda], orvanda_text(make_x, f"=x[{n}]")),
                ("numpy", [PY, "-c", numpy_text(n, "w = np.nonzero(x > 0.5)\nprint(len(w[0]))\n", make_np)], ""),
                ("numpy data only", [PY, "-c", numpy_text(n, "print(x[-1])\n", make_np)], ""),
                ("c++ floor", [where_floor, str(n), "1"], ""),
                ("c++ floor data only", [where_floor, str(n), "0"], "")]
    if case == "sort":
        return [("orvanda", [orvanda], orvanda_text(make, "SORT x", f"=x[{n}]")),
                ("orvanda data only", [orvanda], orvanda_text(make, f"=x[{n}]")),
                ("numpy", [PY, "-c", numpy_text(n, "y = np.sort(x)\nprint(y[-1])\n")], ""),
                ("numpy data only", [PY, "-c", numpy_text(n, "print(x[-1])\n")], "")]
    raise ValueError(case)


def ratio(values, a, b, what):
    if a in values and b in values and values[b] > 0:
        print(f"  {a} / {b}: {values[a] / values[b]:.2f}  ({what})")


def report(case, n, group, env, cwd):
    cpu = {name: [] for name, _, _ in group}
    wall = {name: [] for name, _, _ in group}
    peak = {name: 0 for name, _, _ in group}
    answer = {}
    for r in range(args.runs + 1):
        for name, argv, text in group:
            w, c, p, a = measure_answer(argv, text, env, cwd)
            if r == 0:
                answer[name] = a
                continue
            wall[name].append(w)
            cpu[name].append(c)
            peak[name] = max(peak[name], p)
    med = {k: statistics.median(v) for k, v in cpu.items()}
    print(f"\ncase ({case} {n:.0e})  load average {os.getloadavg()[0]:.1f}")
    for name, _, _ in group:
        print(f"  {name:26s} cpu {med[name]:8.3f} s  wall {statistics.median(wall[name]):8.3f} s"
              f"  peak {peak[name] / 1024:8.1f} MiB  answer {answer[name]}")
    for who in ("orvanda", "baseline"):
        if who not in med:
            continue
        if case in ("ran", "generate"):
            ratio(med, who, "c++ floor", "CPU, target <= 2")
        if case == "where":
            for peer in ("numpy", "c++ floor"):
                own = med[who] - med[f"{who} data only"]
                other = med[peer] - med[f"{peer} data only"]
                if other > 0:
                    print(f"  {who} / {peer}, beyond making x: {own:.3f} s / {other:.3f} s = {own / other:.2f}"
                          + ("  (CPU, target <= 1)" if peer == "numpy" else "  (CPU)"))
        if case == "sort" or case.startswith("median"):
            ratio(med, who, "numpy", "CPU, whole process, target <= 1")
            own = med[who] - med[f"{who} data only"]
            peer = med["numpy"] - med["numpy data only"]
            if peer > 0:
                print(f"  {who} / numpy, beyond making the data: {own:.3f} s / {peer:.3f} s = {own / peer:.2f}")
        if case == "sort" or case.startswith("median"):
            beyond = (peak[who] - peak[f"{who} data only"]) * 1024
            print(f"  {who}: peak beyond making x {beyond / 2**20:.1f} MiB = {beyond / (8 * n):.2f} x the vector"
                  f" (target <= {1.2 if case == 'sort' else 1})")
    if "baseline" in answer:
        same = answer["baseline"] == answer["orvanda"]
        print(f"  answers {'agree' if same else 'DIFFER'}: orvanda {answer['orvanda']}, baseline {answer['baseline']}")


def where_check(n, orvanda, where_floor, env, cwd):
    """The answers of the WHERE case, once: count, first and last position, and the sum of the
    positions times 7919 modulo 1000003, taken modulo 999983 (exact in 8-byte reals)."""
    text = orvanda_text(f"x=SIN([1:{n}]*0.37)", "w=WHERE(x>0.5)", "=LEN(w)", "=w[1]", "=w[LEN(w)]",
                        "=MOD(SSUM(MOD(w*7919,1000003)),999983)")
    out = measure(argv=[orvanda], text=text, env=env, cwd=cwd)[4]
    got = {"orvanda": " ".join(NUMBER_LINE.findall(out.split("ORVANDA:=LEN", 1)[-1])[:4])}
    body = (f"x = np.sin(np.arange(1, {n + 1}) * 0.37)\nw = np.nonzero(x > 0.5)[0] + 1\n"
            "print(len(w), w[0], w[-1], ((w * 7919) % 1000003).sum() % 999983)\n")
    got["numpy"] = measure([PY, "-c", "import numpy as np\n" + body], "", env, cwd)[4].strip()
    got["c++ floor"] = measure([where_floor, str(n), "1", "check"], "", env, cwd)[4].strip()
    same = len(set(got.values())) == 1
    print(f"\ncase (where {n:.0e}) answers (count first last checksum) {'agree' if same else 'DIFFER'}: "
          + "; ".join(f"{k} {v}" for k, v in got.items()))


def main():
    orvanda = os.path.abspath(args.orvanda)
    work = tempfile.mkdtemp(prefix="orvanda-large.")
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        floor = compiled_floor(os.path.join(here, "floor.cpp"), work)
        where_floor = os.path.join(work, "where_floor")
        subprocess.run(["c++", "-O2", "-o", where_floor, os.path.join(here, "where_floor.cpp")], check=True)
        env = dict(quiet_env(work), USER="bench", LOGNAME="bench")
        print(f"runs: {args.runs} after one warm-up; medians of whole processes")
        cases = args.cases.replace("median-structured", ",".join(f"median-{k}" for k in MEDIAN_INPUTS))
        for case in cases.split(","):
            sizes = [int(float(s)) for s in args.sizes.split(",")]
            if case in ("ran", "generate"):
                sizes = sizes[:1]
            for n in sizes:
                if case == "where":
                    where_check(n, orvanda, where_floor, env, work)
                group = with_baseline(contenders(case, n, orvanda, floor, where_floor), args.baseline)
                report(case, n, group, env, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
