"""What the whole-process benchmarks share: one run of a program with its input on standard
input, measured, and the quiet environment the program runs in."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time


def bench_arguments(runs):
    """The options every comparison takes: the program measured, the build it is compared
    with (optional) and the number of paired rounds."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvanda", required=True)
    ap.add_argument("--baseline", help="another build of orvanda, measured in the same rounds")
    ap.add_argument("--runs", type=int, default=runs)
    return ap


def measure(argv, text, env, cwd=None):
    """Runs argv with text on standard input: (wall seconds, CPU seconds (user + system), peak
    resident KiB, exit code, output as text)."""
    with tempfile.TemporaryFile() as inp:
        inp.write(text.encode())
        inp.seek(0)
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdin=inp, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env=env, cwd=cwd)
        out = proc.stdout.read().decode(errors="replace")
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, os.waitstatus_to_exitcode(status), out


def quiet_env(work):
    """The environment of a run in the folder work (home and ORVANDA_DIR made inside it): no
    graphics, plain C locale, one thread for the numerical libraries of the peers."""
    for sub in ("home", "dir"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)
    return {"HOME": os.path.join(work, "home"), "KELVOR_TERMINAL_TYPE": "NONGRAPHICS", "TERM": "dumb",
            "ORVANDA_DIR": os.path.join(work, "dir"), "LANG": "C", "LC_ALL": "C",
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "OPENBLAS_NUM_THREADS": "1", "OMP_NUM_THREADS": "1"}


NUMBER_LINE = re.compile(r"^\s*(-?[0-9.]+(?:[eE][-+]?\d+)?)\s*$", re.M)


def measure_answer(argv, text, env, cwd=None, after="ORVANDA:"):
    """measure() of a run that must succeed: ends the benchmark with the output's tail when the
    exit code is not 0 or an error (***) follows the first `after`; else (wall, CPU, peak, the
    last line holding only a number, as text, or None)."""
    wall, cpu, peak, code, out = measure(argv, text, env, cwd)
    if code != 0 or "***" in out.split(after, 1)[-1]:
        sys.exit(f"{argv[0]} failed:\n{out[-2000:]}")
    numbers = NUMBER_LINE.findall(out)
    return wall, cpu, peak, numbers[-1] if numbers else None


def compiled_floor(source, work):
    """The plain C++ floor at source built with -O2 into the folder work; its path."""
    floor = os.path.join(work, "floor")
    subprocess.run(["c++", "-O2", "-o", floor, source], check=True)
    return floor


def with_baseline(group, baseline):
    """The contenders (name, argv, text) with, when baseline names another build, a copy of
    each orvanda run made by it under the name baseline."""
    if not baseline:
        return group
    base = os.path.abspath(baseline)
    return group + [(name.replace("orvanda", "baseline"), [base], text)
                    for name, argv, text in group if name.startswith("orvanda")]


def paired_rounds(group, runs, env, cwd=None, env_of=None):
    """One warm-up round, then runs rounds in which every contender (name, argv, text) runs once,
    in turn, so that all see the same machine load; a failed run ends the benchmark. Returns,
    each a dict by name: the CPU and the wall seconds of the counted rounds, the highest peak
    resident KiB, the CPU seconds the process printed as "inside S", and the warm-up's answer
    (its last line holding only a number, as text, or None). env_of(name) may give a contender an
    environment of its own."""
    cpu = {name: [] for name, _, _ in group}
    wall = {name: [] for name, _, _ in group}
    peak = {name: 0 for name, _, _ in group}
    inside = {name: [] for name, _, _ in group}
    answer = {}
    for r in range(runs + 1):
        for name, argv, text in group:
            w, c, p, code, out = measure(argv, text, env_of(name) if env_of else env, cwd)
            if code != 0 or "***" in out.split("ORVANDA:", 1)[-1]:
                sys.exit(f"{name} failed:\n{out[-2000:]}")
            if r == 0:
                numbers = NUMBER_LINE.findall(out)
                answer[name] = numbers[-1] if numbers else None
                continue
            wall[name].append(w)
            cpu[name].append(c)
            peak[name] = max(peak[name], p)
            inside[name] += [float(line.split()[1]) for line in out.splitlines() if line.startswith("inside ")]
    return cpu, wall, peak, inside, answer
