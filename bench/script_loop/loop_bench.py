"""A script's DO loop of scalar statements, run by EXECUTE, beside python3's for loop doing
the same sums and the floor (floor.cpp: the same statements in a plain C++ loop), at N passes
(1e6 and 1e7) with bodies of B = 1, 2, 4 and 8 statements:

    S = S + I            T = T*0.5 + I        U = U + S/I          V = V - T*2
    W = W + I*I          X = X*0.999 + 1      Y = Y + U - V        Z = Z + W/1E9

(the first B of them; python3 the same lines in a `for i in range(1, N + 1)` loop on floats).
Whole processes in paired rounds (every contender once a round, in turn, after a warm-up
round); the figures are medians of the CPU time (user + system) and the peak resident memory
of each process, and the ratios
    orvanda / python3 (target <= 1 at every N and B), orvanda / floor,
    orvanda at B / orvanda at B = 1 (the cost of a statement: B when each costs the same),
    the CPU of a pass, (CPU - that of a process that only starts and ends) / N.
With --plain (the default) the 1e6 cases also run orvanda with ORVANDA_PLAIN=1, which reads
and compiles every line of every pass: the loop before its lines were kept.
The empty loop (DO I = [1:N] / ENDDO) at the largest N is measured for its peak memory beside
a process that only makes X = [1:N], python3's empty for loop and the floor's: once more each,
under /usr/bin/time (whose child starts small; a process this script starts begins as a copy of
it, so the peaks of the rounds cannot read below its own size, some 13 MiB).
Answers: each prints S+T+...+Z of its last pass (orvanda shows 9 digits); they must agree
to 1e-7 relative."""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from whole_process import bench_arguments, compiled_floor, measure_answer, paired_rounds, quiet_env, with_baseline  # noqa: E402

ap = bench_arguments(runs=5)
ap.add_argument("--passes", default="1000000,10000000")
ap.add_argument("--bodies", default="1,2,4,8")
ap.add_argument("--no-plain", action="store_true", help="leave out the plain path's runs at 1e6")
args = ap.parse_args()

PY = "/usr/bin/python3"
STATEMENTS = ["S = S + I", "T = T*0.5 + I", "U = U + S/I", "V = V - T*2",
              "W = W + I*I", "X = X*0.999 + 1", "Y = Y + U - V", "Z = Z + W/1E9"]
NAMES = [s.split(" ")[0] for s in STATEMENTS]


def script(n, b):
    """The script file: the accumulators set to 0, the loop."""
    lines = [f"{name} = 0" for name in NAMES]
    if b == 0:
        return "\n".join(lines + [f"DO I = [1:{n}]", "ENDDO"]) + "\n"
    return "\n".join(lines + [f"DO I = [1:{n}]"] + STATEMENTS[:b] + ["ENDDO"]) + "\n"


def python_text(n, b):
    body = "\n".join("    " + s.lower() for s in STATEMENTS[:b]) if b else "    pass"
    return (f"s = t = u = v = w = x = y = z = 0.0\nfor i in range(1, {n} + 1):\n{body}\n"
            f"print(repr({'i' if b == 0 else '+'.join(n.lower() for n in NAMES)}))\n")


def orvanda_text(name, b):
    shown = "I" if b == 0 else "+".join(NAMES)
    return f"EXECUTE {name}\n={shown}\nEXIT\n"


def agree(values):
    numbers = []
    for value in values:
        try:
            numbers.append(float(value))
        except (TypeError, ValueError):
            return False
    ref = numbers[0]
    return all(abs(x - ref) <= 1e-7 * max(abs(x), abs(ref), 1e-300) for x in numbers)


def run_group(title, group, env, cwd, check=True):
    """Runs the group in paired rounds: {name: (median cpu, peak KiB, answer)}. The names ending
    in "plain" run with ORVANDA_PLAIN=1."""
    cpu, wall, peak, _, answer = paired_rounds(
        group, args.runs, env, cwd,
        lambda name: dict(env, ORVANDA_PLAIN="1") if name.endswith("plain") else env)
    print(f"\n{title}  load average {os.getloadavg()[0]:.1f}")
    result = {}
    for name, _, _ in group:
        med = statistics.median(cpu[name])
        runs = " ".join(f"{c:.3f}" for c in cpu[name])
        print(f"  {name:18s} cpu {med:7.3f} s ({runs})  wall {statistics.median(wall[name]):7.3f} s"
              f"  peak {peak[name] / 1024:7.1f} MiB  answer {answer[name]}")
        result[name] = (med, peak[name], answer[name])
    if check:
        print("  answers " + ("agree" if agree([a for _, _, a in result.values()]) else "DIFFER"))
    return result


def peak_of(argv, text, env, cwd):
    """The peak resident KiB of one run, as /usr/bin/time sees its child: a process started by
    this one begins as a copy of it, and its own peak cannot go below this one's size."""
    out = os.path.join(cwd, "peak.txt")
    measure_answer(["/usr/bin/time", "-f", "%M", "-o", out] + argv, text, env, cwd)
    with open(out) as f:
        return int(f.read().split()[-1])


def main():
    orvanda = os.path.abspath(args.orvanda)
    work = tempfile.mkdtemp(prefix="orvanda-loops.")
    try:
        here = os.path.dirname(os.path.abspath(__file__))
        floor = compiled_floor(os.path.join(here, "floor.cpp"), work)
        env = dict(quiet_env(work), USER="bench", LOGNAME="bench")
        passes = [int(float(p)) for p in args.passes.split(",")]
        bodies = [int(b) for b in args.bodies.split(",")]
        print(f"runs: {args.runs} after one warm-up; medians of whole processes")
        starts = run_group("start and end only", with_baseline(
            [("orvanda", [orvanda], "EXIT\n"), ("python3", [PY, "-c", "pass"], ""),
             ("c++ floor", [floor, "0", "0"], "")], args.baseline), env, work, check=False)
        table = []
        for n in passes:
            per_one = {}
            for b in bodies:
                name = f"loop{n}_{b}.ocm"
                with open(os.path.join(work, name), "w") as f:
                    f.write(script(n, b))
                group = [("orvanda", [orvanda], orvanda_text(name, b)),
                         ("python3", [PY, "-c", python_text(n, b)], ""),
                         ("c++ floor", [floor, str(n), str(b)], "")]
                if n <= 1000000 and not args.no_plain:
                    group.append(("orvanda plain", [orvanda], orvanda_text(name, b)))
                res = run_group(f"case N = {n:.0e}, B = {b}", with_baseline(group, args.baseline), env, work)
                o, p, c = res["orvanda"][0], res["python3"][0], res["c++ floor"][0]
                per_one.setdefault("orvanda", o)
                ns = (o - starts["orvanda"][0]) / n * 1e9
                line = (f"  N = {n:.0e}  B = {b}:  orvanda / python3 {o / p:5.2f}   orvanda / floor {o / c:7.1f}   "
                        f"orvanda B / B=1 {o / per_one['orvanda']:5.2f}   {ns:6.1f} ns a pass")
                if "orvanda plain" in res:
                    line += f"   plain / orvanda {res['orvanda plain'][0] / o:6.1f}"
                if "baseline" in res:
                    line += f"   orvanda / baseline {o / res['baseline'][0]:5.2f}"
                table.append(line)
                print(line)
        n = max(passes)
        name = f"empty{n}.ocm"
        with open(os.path.join(work, name), "w") as f:
            f.write(script(n, 0))
        empty = with_baseline([("orvanda", [orvanda], orvanda_text(name, 0)),
                               ("orvanda X=[1:N]", [orvanda], f"X=[1:{n}]\n=X[{n}]\nEXIT\n"),
                               ("python3", [PY, "-c", python_text(n, 0)], ""),
                               ("c++ floor", [floor, str(n), "0"], "")], args.baseline)
        peaks = {who: peak_of(argv, text, env, work) for who, argv, text in empty}
        run_group(f"empty loop, N = {n:.0e}", empty, env, work)
        print("\nratios (CPU medians):")
        for line in table:
            print(line)
        print(f"  empty loop at N = {n:.0e}, peak resident memory (/usr/bin/time): "
              + ", ".join(f"{who} {kib / 1024:.1f} MiB" for who, kib in peaks.items()))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
