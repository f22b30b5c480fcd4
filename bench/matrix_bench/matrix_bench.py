"""Dense matrix functions, whole processes: orvanda against numpy.linalg, one thread each.

Every contender builds a = COS(0.01*(ix><ix))/n + IDENTITY(n), ix = 1 .. n (or, with
--matrices, the others in MATRICES: multiples of the identity, whose pivots all tie (positive
or negative), a dense matrix without structure, a diagonally dominant one, and RAN's uniform
values, which numpy reads from a file of the same values made once by ran_matrix.cpp), and
applies one function; a second process of each only builds a, so that the function's own time
shows. Rounds run every contender once, in turn, the order turned by one each round. Reported:
median wall and CPU seconds, peak resident memory, the ratio to numpy of the whole process and
of the function's own time (the median of the process that only builds a taken off), the
log-log slope of the function's own time between sizes, and the answers (a sum of the result)
compared."""
import math
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, measure_answer, quiet_env  # noqa: E402

FUNCTIONS = {
    # name: (orvanda lines, numpy lines, answer shown)
    "GAUSSJ": ("x=GAUSSJ(a,ix)\n=SSUM(x)\n", "x = np.linalg.solve(a, ix)\nprint(repr(x.sum()))\n"),
    "DET": ("=DET(a)\n", "print(repr(np.linalg.det(a)))\n"),
    "INVERSE": ("b=INVERSE(a)\n=SSUM(b)\n", "b = np.linalg.inv(a)\nprint(repr(b.sum()))\n"),
    "EIGEN": ("e=EIGEN(a)\n=SSUM(e[*,{m}])\n", "w, v = np.linalg.eigh(a)\nprint(repr(w.sum()))\n"),
}

MATRICES = {
    # name: (orvanda expression, numpy expression), over ix = 1 .. n
    "cosine": ("COS(0.01*(ix><ix))/{n}+IDENTITY({n})", "np.cos(0.01 * np.outer(ix, ix)) / n + np.eye(n)"),
    "2I": ("IDENTITY({n})*2", "np.eye(n) * 2"),
    # Every pivot negative over zeros of sign +: the pivoted rows' zeros turn -0 in every column
    "neg2I": ("0-IDENTITY({n})*2", "np.eye(n) * -2"),
    "I+1": ("IDENTITY({n})+1", "np.eye(n) + 1"),
    "scrambled": ("COS(1.7*(ix><ix))", "np.cos(1.7 * np.outer(ix, ix))"),
    "dominant": ("IDENTITY({n})+0.001*COS(ix><ix)", "np.eye(n) + 0.001 * np.cos(np.outer(ix, ix))"),
    "random": ("RAN(IDENTITY({n}))", "np.fromfile(ran_file).reshape(n, n, order='F')"),
}

ap = bench_arguments(runs=3)
ap.add_argument("--sizes", default="500,1000,2000")
ap.add_argument("--functions", default="GAUSSJ,DET,INVERSE,EIGEN")
ap.add_argument("--matrices", default="cosine", help="of " + ",".join(MATRICES))
args = ap.parse_args()


def orvanda_text(n, fn, mat):
    make = f"ix=[1:{n}]\na={MATRICES[mat][0].format(n=n)}\n"
    body = FUNCTIONS[fn][0].format(m=n + 1) if fn else "=a[1,1]\n"
    return make + body + "EXIT\n"


def ran_file(n):
    return os.path.join(WORK, f"ran{n}.f64")


def numpy_text(n, fn, mat):
    make = (f"import numpy as np\nn = {n}\nix = np.arange(1, n + 1, dtype=float)\n"
            f"ran_file = {ran_file(n)!r}\na = {MATRICES[mat][1]}\n")
    body = FUNCTIONS[fn][1] if fn else "print(repr(a[0, 0]))\n"
    return make + body


def run_once(argv, text, env):
    wall, cpu, peak, answer = measure_answer(argv, text, env, after="ORVANDA:ix=")
    return wall, cpu, peak, float(answer) if answer else None


WORK = tempfile.mkdtemp(prefix="orvanda-matrix.")


def main():
    env = quiet_env(WORK)
    np_config = subprocess.run(["/usr/bin/python3", "-c",
                                "import numpy, numpy.linalg._umath_linalg as m; print(numpy.__version__, m.__file__)"],
                               capture_output=True, text=True, env=env).stdout.strip()
    libs = subprocess.run(["sh", "-c", f"ldd {np_config.split()[-1]} | grep -Ei 'blas|lapack'"],
                          capture_output=True, text=True).stdout
    libs = subprocess.run(["sh", "-c", f"for f in $(ldd {np_config.split()[-1]} | grep -Eio '/[^ ]*(blas|lapack)[^ ]*'); "
                                       "do echo \"  $f -> $(readlink -f $f)\"; done"],
                          capture_output=True, text=True).stdout
    print(f"numpy {np_config.split()[0]}; its linear algebra links (one thread: the reference "
          f"BLAS has none of its own; OPENBLAS_NUM_THREADS=1 and OMP_NUM_THREADS=1 are set anyway):\n{libs}", end="")
    builds = [("orvanda", os.path.abspath(args.orvanda))]
    if args.baseline:
        builds.append(("baseline", os.path.abspath(args.baseline)))
    sizes = [int(s) for s in args.sizes.split(",")]
    fns = args.functions.split(",")
    mats = args.matrices.split(",")
    if "random" in mats:
        maker = os.path.join(WORK, "ran_matrix")
        subprocess.run(["c++", "-O2", "-o", maker, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "ran_matrix.cpp")], check=True)
        for n in sizes:
            subprocess.run([maker, str(n), ran_file(n)], check=True)
    own = {}  # (contender, fn, n, matrix) -> median own seconds
    for mat, n in [(mat, n) for mat in mats for n in sizes]:
        for fn in [None] + fns:
            group = [(name, [path], orvanda_text(n, fn, mat)) for name, path in builds]
            group.append(("numpy", ["/usr/bin/python3", "-"], numpy_text(n, fn, mat)))
            samples = {name: [] for name, _, _ in group}
            # The order turns by one each round: the first process of a round was seen to run
            # markedly slower (up to 1.7x at n = 4000), whichever build it was.
            for r in range(args.runs):
                for name, argv, text in group[r % len(group):] + group[:r % len(group)]:
                    samples[name].append(run_once(argv, text, env))
            label = (fn or "make a") + (f" {mat}" if len(mats) > 1 or mat != "cosine" else "")
            for name, _, _ in group:
                s = samples[name]
                wall = statistics.median(x[0] for x in s)
                cpu = statistics.median(x[1] for x in s)
                rss = max(x[2] for x in s) / 1024
                own[(name, fn, n, mat)] = (wall, cpu)
                print(f"n={n:5d} {label:16s} {name:9s} wall {wall:7.3f} s  cpu {cpu:7.3f} s  "
                      f"peak {rss:7.1f} MB  answer {s[-1][3]!r}")
            answers = [samples[name][-1][3] for name, _, _ in group]
            if any(a is None or not math.isclose(a, answers[-1], rel_tol=1e-6) for a in answers):
                print("ANSWERS DIFFER")
    # Wall time on a loaded machine counts the waits; CPU time (user + system) does not.
    for k, what in ((0, "wall"), (1, "CPU")):
        print(f"\n{what}: whole process / numpy, and the log-log slope of the function alone "
              "(the process that only makes a taken off)")
        for fn, mat in [(fn, mat) for mat in mats for fn in fns]:
            for name in [b[0] for b in builds] + ["numpy"]:
                t = [max(1e-3, own[(name, fn, n, mat)][k] - own[(name, None, n, mat)][k]) for n in sizes]
                ratio = "  ".join(f"n={n}: {own[(name, fn, n, mat)][k] / own[('numpy', fn, n, mat)][k]:.2f}"
                                  for n in sizes)
                slopes = "  ".join(f"{sizes[i]}-{sizes[i + 1]}: {math.log(t[i + 1] / t[i]) / math.log(sizes[i + 1] / sizes[i]):.2f}"
                                   for i in range(len(sizes) - 1))
                if len(sizes) > 2:
                    slopes += f"  {sizes[0]}-{sizes[-1]}: {math.log(t[-1] / t[0]) / math.log(sizes[-1] / sizes[0]):.2f}"
                own_ratio = "  ".join(
                    f"n={n}: {max(1e-3, own[(name, fn, n, mat)][k] - own[(name, None, n, mat)][k]) / max(1e-3, own[('numpy', fn, n, mat)][k] - own[('numpy', None, n, mat)][k]):.2f}"
                    for n in sizes)
                print(f"  {fn:8s} {mat:9s} {name:9s} ratio {ratio}   own {own_ratio}   slope {slopes}")
    for n in sizes:
        if os.path.exists(ran_file(n)):
            os.remove(ran_file(n))

main()
