"""What the whole-process benchmarks share: one run of a program with its input on standard
input, measured, and the quiet environment the program runs in."""
import os
import re
import subprocess
import sys
import tempfile
import time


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
    """Runs every contender (name, argv, text) of the group once a round, in turn, for a
    warm-up round and `runs` rounds; ends the benchmark when one fails. For each name: its CPU
    and wall seconds of the measured rounds, its largest peak resident KiB and the last line
    holding only a number (or None). env_of(name) may give a contender an environment of its
    own."""
    result = {name: {"cpu": [], "wall": [], "peak": 0, "answer": None} for name, _, _ in group}
    for r in range(runs + 1):
        for name, argv, text in group:
            wall, cpu, peak, answer = measure_answer(argv, text, env_of(name) if env_of else env, cwd)
            entry = result[name]
            entry["answer"] = answer
            if r == 0:
                continue
            entry["cpu"].append(cpu)
            entry["wall"].append(wall)
            entry["peak"] = max(entry["peak"], peak)
    return result
