#!/usr/bin/env python3
"""MINUIT fits with MINOS on 5,000 points, whole processes: 4, 6 and 8 parameters.

Usage: fits.py [--runs N] PROGRAM [PROGRAM ...]

Each case is one orvanda process that makes its data (a Gaussian peak, or two, on a
background, with a deterministic ripple for noise), fits it with MINUIT's MIGRAD and MINOS as
a weighted chi-square, and prints the values, errors and MINOS errors. The programs given
(before and after a change) run in paired rounds, in turn, so that all see the same load;
the report gives each one's median and fastest wall time per case, its MINOS calls and the
ratio to the first program, and says ANSWERS DIFFER when the values or MINOS errors of a
program differ from the first one's by more than 1e-2 of the error (5e-2 for the parabolic
errors).
"""
import os
import re
import statistics
import sys

from calls import run_input

DATA = """X = [1:5000]/500
W = X*0+25
R = 0.2*SIN(X*1234.5+X*X*77.7)
"""
CASES = {
    4: ("Y = 5*EXP(-0.5*((X-4)/0.7)**2)+1+R",
        {"A": 4, "M": 3.6, "S": 0.9, "B": 0.5},
        "A*EXP(-0.5*((X-M)/S)**2)+B"),
    6: ("Y = 5*EXP(-0.5*((X-4)/0.7)**2)+1+0.2*X-0.01*X**2+R",
        {"A": 4, "M": 3.6, "S": 0.9, "B": 0.5, "C": 0.3, "D": 0},
        "A*EXP(-0.5*((X-M)/S)**2)+B+C*X+D*X**2"),
    # Two overlapping peaks: strongly correlated parameters.
    8: ("Y = 5*EXP(-0.5*((X-4)/0.8)**2)+3*EXP(-0.5*((X-5.2)/0.9)**2)+1+0.1*X+R",
        {"A1": 4.5, "M1": 3.8, "S1": 0.9, "A2": 3.5, "M2": 5.4, "S2": 0.8, "B": 0.7, "C": 0.15},
        "A1*EXP(-0.5*((X-M1)/S1)**2)+A2*EXP(-0.5*((X-M2)/S2)**2)+B+C*X"),
}


def script(n):
    data, start, model = CASES[n]
    lines = [DATA + data]
    lines += ["%s = %s" % (k, v) for k, v in start.items()]
    lines.append("SCALAR\\VARY " + " ".join(start))
    lines.append("MINUIT\\WEIGHTS\\ERROR\\MINOSERROR W Y = " + model)
    lines += ["MIGRAD", "MINOS", "RETURN"]
    lines += ["=FIT$ERROR", "=FIT$MINOSERR"] + ["=%s" % k for k in start]
    lines.append("EXIT")
    return "\n".join(lines) + "\n"


def answers(out):
    """The MINOS calls and the numbers printed after the minimiser (errors, MINOS errors, values)."""
    calls = [int(c) for c in re.findall(r"FROM MINOS +STATUS=.{10}\s*(\d+) CALLS", out)]
    tail = out.split("END OF MINIMISER COMMAND INPUT")[-1]
    numbers = []
    for line in tail.split("\n")[1:]:
        if re.fullmatch(r"(\s+-?[\d.]+(?:[ED][-+]?\d+)?)+\s*", line):
            numbers += [float(v.replace("D", "E")) for v in line.split()]
    return (calls[-1] if calls else 0), numbers


def scales(errors, n):
    """What each printed number is compared within: its parameter's error (errors, MINOS
    errors by rows of two, values)."""
    e = errors[:n]
    return e + [x for x in e for _ in range(2)] + e


def main():
    args = sys.argv[1:]
    runs = 5
    if args[:1] == ["--runs"]:
        runs = int(args[1])
        args = args[2:]
    programs = [os.path.realpath(p) for p in args]
    for n in CASES:
        text = script(n)
        times = {p: [] for p in programs}
        got = {}
        for _ in range(runs + 1):  # the first round warms up
            for p in programs:
                t, out = run_input(p, text)
                times[p].append(t)
                got[p] = answers(out)
        first = programs[0]
        calls0, numbers0 = got[first]
        median0 = statistics.median(times[first][1:])
        for p in programs:
            calls, numbers = got[p]
            median = statistics.median(times[p][1:])
            # Values and MINOS errors within 1e-2 of the error (MIGRAD stops once the distance
            # to the minimum is below 1e-4 UP, which leaves the minimum uncertain to about 1.4%
            # of an error); the parabolic errors within 5e-2 (MIGRAD's own matrix may stand
            # for HESSE's).
            differ = len(numbers) != len(numbers0) or len(numbers0) != 4 * n or any(
                abs(a - b) > (5e-2 if i < n else 1e-2) * abs(e)
                for i, (a, b, e) in enumerate(zip(numbers, numbers0, scales(numbers0, n))))
            print("%d parameters  %-50s median %6.3f s  fastest %6.3f s  MINOS calls %5d  ratio %.2f%s" % (
                n, p[-50:], median, min(times[p][1:]), calls, median / median0, "  ANSWERS DIFFER" if differ else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
