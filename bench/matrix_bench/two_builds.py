"""GAUSSJ in two builds of orvanda alone, whole processes, for differences smaller than the
main benchmark's noise: without numpy's processes between them, the two builds run in turn,
the order turned each round; reported are the medians (and the least) of user + system CPU
seconds and their ratio.
  bench/matrix_bench/two_builds.py --orvanda NEW --baseline OLD [--runs 12]
    [--cases 2000:2I,4000:2I,2000:neg2I,4000:neg2I,2000:I+1]
Matrices are matrix_bench.py's (2I, neg2I, I+1, cosine, scrambled, dominant)."""
import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import measure_answer, quiet_env  # noqa: E402

MATRICES = {"2I": "IDENTITY({n})*2", "neg2I": "0-IDENTITY({n})*2", "I+1": "IDENTITY({n})+1",
            "cosine": "COS(0.01*(ix><ix))/{n}+IDENTITY({n})", "scrambled": "COS(1.7*(ix><ix))",
            "dominant": "IDENTITY({n})+0.001*COS(ix><ix)"}

ap = argparse.ArgumentParser()
ap.add_argument("--orvanda", required=True)
ap.add_argument("--baseline", required=True)
ap.add_argument("--runs", type=int, default=12)
ap.add_argument("--cases", default="2000:2I,4000:2I,2000:neg2I,4000:neg2I,2000:I+1")
args = ap.parse_args()
env = quiet_env(tempfile.mkdtemp(prefix="orvanda-two-builds."))
builds = [("orvanda", os.path.abspath(args.orvanda)), ("baseline", os.path.abspath(args.baseline))]
for case in args.cases.split(","):
    n, mat = int(case.split(":")[0]), case.split(":")[1]
    text = f"ix=[1:{n}]\na={MATRICES[mat].format(n=n)}\nx=GAUSSJ(a,ix)\n=SSUM(x)\nEXIT\n"
    cpu = {name: [] for name, _ in builds}
    answers = set()
    for r in range(args.runs):
        for name, path in builds[r % 2:] + builds[:r % 2]:
            _, seconds, _, answer = measure_answer([path], text, env, after="ORVANDA:ix=")
            cpu[name].append(seconds)
            answers.add(answer)
    new, old = statistics.median(cpu["orvanda"]), statistics.median(cpu["baseline"])
    print(f"GAUSSJ {mat:9s} n={n:5d}: orvanda {new:.3f} s, baseline {old:.3f} s, ratio {new / old:.2f}"
          f"  (least {min(cpu['orvanda']):.3f} / {min(cpu['baseline']):.3f})"
          + ("" if len(answers) == 1 else "  ANSWERS DIFFER"), flush=True)
