#!/usr/bin/env python3
"""Generated sessions run twice on one build, the fast way and the plain way (ORVANDA_PLAIN=1),
and compared bit for bit.

Each session is 5 to 40 statements on a handful of variables of many lengths and kinds
(scalars, vectors of 1 to some thousands of elements and now and then of 1e5 to 2e6,
matrices, texts, text arrays), reused from statement to statement: element-wise chains of
operators and functions, ROLL, STEP and WRAP inside them, WHERE and subscripts with WHERE,
SORT, STATISTICS, matrix products, GAUSSJ and INVERSE, texts, growth by element stores
(upward, downward, by rows and columns), SAVE and RESTORE, WRITE and READ, FIT and MINUIT of
small problems, FFT, IFFT and CONVOL; on structured data as well (ties, all-equal, lattices,
zeros, NaN, 1E30); and script files run by EXECUTE whose DO loops (nested, left by GOTO, or
made with a label) assign scalars, grow and change vectors and read parameters, and in one
pass may redefine an alias (ENDDO's too), change a variable's kind or destroy it, fail, turn
echo on, or be stopped by the interrupt key (sent by a shell line of the loop while the next
line waits). Each run has a fresh folder and the session tests' environment; standard
output, standard error, exit status and every file left are compared byte for byte (the
start's date and time aside). A session that differs is shrunk (statements dropped while it
still differs) and written to --out with both outputs.

The generator runs what it generates: every built-in function it writes is checked against
the program's function table for its number of arguments, and the statements the program
refuses (answered with an error or a warning) are counted in the fast runs; their share is
printed at the end and kept small.

    tools/plain_differential.py build/test-plain/orvanda --count 2000 --jobs 4
    tools/plain_differential.py build/test-plain/orvanda --seconds 50 --seed 7
    tools/plain_differential.py build/test-plain/orvanda --show 7:12     # session 12 of seed 7

Session k of seed s is the same on every machine, whatever --jobs: a failure is named by
"seed:k". The exit status is 1 when a session differs, else 0.
"""
import argparse
import concurrent.futures
import difflib
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from differential import REPO, differences, run_one  # noqa: E402  (the same runner and environment)


# ---- the functions the sessions call ----

def function_arities():
    """Each built-in function's least and most number of arguments, from the program's own table."""
    with open(os.path.join(REPO, "src", "eval", "function_table.cpp"), encoding="latin-1") as f:
        text = f.read()
    return {m.group(1): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r'\{"([A-Z][A-Z0-9$_]*)", (\d+), (\d+),', text)}


ARITIES = function_arities()
NAME_AND_BRACKET = re.compile(r"(?<![A-Za-z0-9_$])([A-Z][A-Z0-9_$]*)\(")


def argument_count(text, start):
    """The arguments between the bracket opened before start and the one that closes it."""
    depth, count, empty, quoted = 0, 1, True, False
    for c in text[start:]:
        if quoted:
            quoted = c != "'"
        elif c == "`":
            quoted = True
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return 0 if empty else count
            depth -= 1
        elif c == "," and depth == 0:
            count += 1
        if c != " ":
            empty = False
    return count


def check_arities(line):
    """Raises for a built-in function the line gives a number of arguments it does not take."""
    for m in NAME_AND_BRACKET.finditer(line):
        if m.group(1) in ARITIES:
            least, most = ARITIES[m.group(1)]
            count = argument_count(line, m.end())
            if not least <= count <= most:
                raise ValueError(f"generated {m.group(1)} with {count} arguments ({least} to {most}): {line}")

# ---- the generated sessions ----

SMALL_LENGTHS = [1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 17, 31, 32, 33, 40]
MEDIUM_LENGTHS = [63, 64, 65, 100, 255, 256, 257, 500, 1000, 1024, 2048, 4096, 5000]
# The evaluator's threaded kernels start at 1e5 elements, WHERE's stretches at 2**21, the
# median's sampled selection at 2**16.
LARGE_LENGTHS = [65537, 100000, 100001, 131072, 250000]
HUGE_LENGTHS = [2097153]

CONSTANTS = ["0", "1", "(-1)", "2", "0.5", "(-2.5)", "3", "10", "1E30", "(-1E30)", "1E-30", "7", "0.1", "1E300"]
SHIFTS = ["1", "-1", "2", "-3", "0.5", "-0.5", "0", "1.25", "-2.75", "7", "100", "1E15+1", "1", "-1"]
UNARY = ["SIN", "COS", "ABS", "INT", "NINT", "TANH", "ATAN", "EXP", "SQRT", "LN", "LOG10", "ERF", "SINH"]
BINARY_FUNCTIONS = ["MOD", "ATAN2", "MAX", "MIN", "SIGN", "DIM"]
ARITHMETIC = ["+", "-", "*", "/", "**"]
COMPARISONS = [">", "<", ">=", "<=", "=", "~=", "&", "|"]


def operand(text):
    """The right operand of a binary operator: a sign or prefix operator there needs brackets."""
    return f"({text})" if text[0] in "-<>" else text


class Session:
    """A session under construction: its lines and what each variable is at this point."""

    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.vars = {}  # name -> ("scalar",) | ("vector", n) | ("matrix", r, c) | ("text",) | ("texts", n)
        self.written = 0  # files written by WRITE and SAVE
        self.scripts = {}  # script files of the session: name -> lines
        self.tag = 0  # the session's number, which keeps its script files' names apart in a batch
        big = rng.random()
        pool = rng.sample(SMALL_LENGTHS, 2) + rng.sample(MEDIUM_LENGTHS, 1)
        if big < 0.01:
            pool.append(rng.choice(HUGE_LENGTHS))
        elif big < 0.10:
            pool.append(rng.choice(LARGE_LENGTHS))
        self.lengths = pool

    # -- what there is --

    def of_kind(self, kind, n=None):
        return [v for v, k in self.vars.items() if k[0] == kind and (n is None or k[1] == n)]

    def vector(self, n=None):
        names = self.of_kind("vector", n)
        return self.rng.choice(names) if names else None

    def new_name(self, prefix, most):
        taken = [v for v in self.vars if v.startswith(prefix)]
        if taken and (len(taken) >= most or self.rng.random() < 0.5):
            return self.rng.choice(taken)  # over an old one: its old length and kind go
        for k in range(1, most + 1):
            if f"{prefix}{k}" not in self.vars:
                return f"{prefix}{k}"
        return f"{prefix}1"

    def some_vector(self):
        """A vector of the session and its length: a new one when there is none."""
        if not self.vector():
            self.define_vector()
        v = self.vector()
        return v, self.vars[v][1]

    def length(self):
        return self.rng.choice(self.lengths)

    def emit(self, *lines):
        self.lines.extend(lines)

    def command(self, *lines):
        """A command that asks for a variable it cannot find until it gets an empty line."""
        self.lines.extend(lines + ("",))

    # -- numbers and vectors --

    def constant(self):
        return self.rng.choice(CONSTANTS)

    def pattern(self, n):
        """A vector expression of n elements, of one of the shapes data come in."""
        r = self.rng
        k = r.choice([2, 3, 7, 10, 1000])
        return r.choice([
            f"[1:{n}]", f"[{n}:1:-1]", f"[1:{n}]*{r.choice(['0.1', '(-3)', '1E30', '1E-300'])}",
            f"[1:{n}]*0", f"[1:{n}]*0+{r.choice(['5', '(-1)', '1E30', '0.5'])}",  # all equal
            f"INT(RAN([1:{n}])*{k})", f"MOD([1:{n}]*{r.choice([3, 7, 13])},{k})",  # ties, lattices
            f"ABS([1:{n}]-{n // 2})", f"RAN([1:{n}])", f"RAN([1:{n}])-0.5", f"SIN([1:{n}])*{k}",
            f"INT([1:{n}]/{k})", f"([1:{n}]>{n // 2})*1E30", f"-[1:{n}]*0",  # organ pipe, steps, -0
        ])

    def leaf(self, n):
        """An operand of n elements (or a scalar one)."""
        r = self.rng
        pick = r.random()
        scalars = self.of_kind("scalar")
        if pick < 0.15:
            return r.choice(scalars) if scalars and r.random() < 0.5 else self.constant()
        if pick < 0.25:
            return f"[1:{n}]"
        longer = [v for v, k in self.vars.items() if k[0] == "vector" and k[1] > n]
        if pick < 0.32 and longer:
            v = r.choice(longer)
            first = r.randint(1, self.vars[v][1] - n + 1)
            return f"{v}[{first}:{first + n - 1}]"
        name = self.vector(n)
        if pick < 0.45 and name:
            fn = r.choice(["ROLL", "ROLL", "STEP"])
            return f"{fn}({name},{r.choice(SHIFTS)})"
        return name or f"[1:{n}]"

    def chain(self, n, depth=0):
        """An element-wise expression of n elements."""
        r = self.rng
        if depth >= 3 or r.random() < 0.25 + 0.2 * depth:
            return self.leaf(n)
        pick = r.random()
        if pick < 0.40:
            op = r.choice(ARITHMETIC + ARITHMETIC + COMPARISONS)
            return f"{self.chain(n, depth + 1)}{op}{operand(self.chain(n, depth + 1))}"
        if pick < 0.55:
            return f"({self.chain(n, depth + 1)})"
        if pick < 0.72:
            f = r.choice(UNARY)
            inner = self.chain(n, depth + 1)
            if f in ("SQRT", "LN", "LOG10") and r.random() < 0.7:
                inner = f"ABS({inner})+1"
            return f"{f}({inner})"
        if pick < 0.80:
            f = r.choice(BINARY_FUNCTIONS)
            if f in ("MAX", "MIN"):  # arguments of one kind: vectors both
                return f"{f}({self.chain(n, depth + 1)}+[1:{n}]*0,{self.chain(n, depth + 1)}+[1:{n}]*0)"
            return f"{f}({self.chain(n, depth + 1)},{self.chain(n, depth + 1)})"
        if pick < 0.92:  # a shift of a work item's result (a vector: shifts take no scalar)
            inner = self.chain(n, depth + 1)
            if self.all_scalar(inner):
                inner = f"{inner}+[1:{n}]*0"
            return f"{r.choice(['ROLL', 'ROLL', 'STEP'])}({inner},{r.choice(SHIFTS)})"
        return f"(-{self.chain(n, depth + 1)})"

    def show(self, expr, n):
        """Shows a value: the whole of a short one, pieces and sums of a long one."""
        r = self.rng
        if (n <= 40 and r.random() < 0.7) or self.all_scalar(expr):
            return f"= {expr}"
        k = r.randint(1, n)
        return r.choice([f"= SSUM({expr})", f"= ({expr})[{k}]", f"= MAX({expr})", f"= ({expr})[{k}:{min(n, k + 3)}]",
                         f"= SSUM(ABS({expr})>0)"])

    # -- statements --

    def define_vector(self):
        n = self.length()
        name = self.new_name("V", 6)
        self.emit(f"{name} = {self.pattern(n)}")
        self.vars[name] = ("vector", n)
        if self.rng.random() < 0.3:
            self.special_values(name)

    def special_values(self, name=None):
        name = name or self.vector()
        if not name:
            return
        n = self.vars[name][1]
        value = self.rng.choice(["ACOS(2)", "1E30", "-1E30", "1E300", "-0*1", "0", "-1E-300", "2**1023*2"])
        self.emit(f"{name}[{self.rng.randint(1, n)}] = {value}")

    def define_scalar(self):
        r = self.rng
        name = self.new_name("S", 4)
        v = self.vector()
        forms = [self.constant(), f"{r.choice(['1.5', '-2', '3', '0.25'])}*{r.randint(1, 9)}"]
        if v:
            n = self.vars[v][1]
            forms += [f"SSUM({v})", f"{v}[{r.randint(1, n)}]", f"LEN({v})", f"MAX({v})", f"MIN({v})",
                      f"SSUM({v}>{self.constant()})"]
        self.emit(f"{name} = {r.choice(forms)}")
        self.vars[name] = ("scalar",)

    def assign_chain(self):
        r = self.rng
        v = self.vector() if r.random() < 0.7 else None
        n = self.vars[v][1] if v else self.length()
        target = v if v and r.random() < 0.4 else self.new_name("V", 6)
        expr = self.chain(n)
        self.emit(f"{target} = {expr}")
        self.vars[target] = ("scalar",) if self.all_scalar(expr) else ("vector", n)
        if r.random() < 0.5:
            self.emit(self.show(target, n) if target in self.vars and self.vars[target][0] == "vector" else f"= {target}")

    def all_scalar(self, expr):
        return not any(name in expr for name, k in self.vars.items() if k[0] == "vector") and "[" not in expr

    def show_chain(self):
        n = self.length() if self.rng.random() < 0.3 else (self.vars[self.vector()][1] if self.vector() else self.length())
        self.emit(self.show(self.chain(n), n))

    def rolls(self):
        """The shapes the faults came in: a shift, then another statement reading other values."""
        r = self.rng
        v, n = self.some_vector()
        s = r.choice(SHIFTS)
        w = self.vector(n) or v
        forms = [f"K = {v}>ROLL({v},{s})", f"K = ROLL({v},{s})*2", f"K = ROLL({v},{s})+ROLL({v},{r.choice(SHIFTS)})",
                 f"K = STEP({v},{s})-{w}", f"K = ({v}>ROLL({v},1))&({v}>ROLL({v},-1))"]
        shown = [f"ROLL({v},{s})+ROLL({w},{r.choice(SHIFTS)})", f"{v}+ROLL({r.choice(self.of_kind('vector', n))},{s})",
                 f"{w}+({v}~=0)*ROLL({v},{s})"]
        u = self.vector()
        m = self.vars[u][1]
        guard = f"([1:{m}]={m})"  # WHERE's set is never empty
        after = r.choice([self.show(r.choice([f"LN({u}+1)", f"SQRT({u}*1)", f"{u}*1"]), m),
                          f"= SSUM(WHERE({u}|{guard}))", f"= SSUM({u}[WHERE(({u}>1)|{guard})])"])
        if r.random() < 0.5:
            self.emit(after)  # the same value before and after: it must not change
        if r.random() < 0.6:
            self.emit(r.choice(forms))
            self.vars["K"] = ("vector", n)
        else:
            self.emit(self.show(r.choice(shown), n))
        self.emit(after)

    def where(self):
        r = self.rng
        v, n = self.some_vector()
        c = r.choice(["0", "0.5", "1", "(-1)", "1E30", str(n // 2)])
        w = self.vector(n) or v
        cond = r.choice([f"{v}>{c}", f"{v}", f"{v}~={w}", f"ROLL({v},1)<{v}", f"{v}={c}", f"ABS({v}-{w})<{c}"])
        # Which elements a condition holds for depends on the data: mostly the last one is
        # added, so that the statements after it are not refused for an empty set (a set of
        # unknown length is read whole).
        if r.random() < 0.95:
            cond = f"({cond})|([1:{n}]={n})"
        pick = r.random()
        if pick < 0.3:
            self.emit(r.choice([f"= SSUM(WHERE({cond}))", f"= VLEN(WHERE({cond}))", f"= WHERE({cond})+0" if n <= 40
                                else f"= MAX(WHERE({cond}))"]))
        elif pick < 0.55:
            self.emit(f"Z = {w}[WHERE({cond})]")
            self.vars.pop("Z", None)  # its length is the data's
            self.emit(r.choice(["= LEN(Z)", "= SSUM(Z)", "= Z[1]"]))
        elif pick < 0.75:
            self.emit(f"{v}[WHERE({cond})] = {r.choice(['0', '-1', 'ACOS(2)', '1E30'])}")
        else:
            self.emit(r.choice([f"= SSUM({w}[WHERE({cond})]*2+1)", f"= MAX({w}[WHERE({cond})]*2+1)"]))

    def stores(self):
        """Element stores, inside and beyond the ends: growth upward, downward, by rows and columns."""
        r = self.rng
        pick = r.random()
        if pick < 0.55:
            v, n = self.some_vector()
            value = r.choice(self.constants_and(v))
            form = r.random()
            if form < 0.35:  # a run of growth at the top
                for k in range(r.randint(1, 6)):
                    self.emit(f"{v}[{n + k + 1}] = {value}+{k}")
                self.vars[v] = ("vector", n + k + 1)
            elif form < 0.55:  # growth downward: index 0 goes before the first
                for k in range(r.randint(1, 4)):
                    self.emit(f"{v}[0] = {value}-{k}")
                self.vars[v] = ("vector", n + k + 1)
            elif form < 0.7:
                far = n + r.choice([1, 2, 10, 300])
                self.emit(f"{v}[{far}] = {value}")
                self.vars[v] = ("vector", far)
            else:
                a = r.randint(1, n)
                b = r.randint(a, n)
                self.emit(f"{v}[{a}:{b}] = {self.chain(b - a + 1, 2) if r.random() < 0.5 else value}")
            return
        m = self.of_kind("matrix")
        if not m:
            return self.define_matrix()
        name = r.choice(m)
        _, rows, cols = self.vars[name]
        if r.random() < 0.5:
            for k in range(r.randint(1, 3)):  # new rows
                self.emit(f"{name}[{rows + k + 1},{r.randint(1, cols)}] = {r.choice(CONSTANTS)}")
            self.vars[name] = ("matrix", rows + k + 1, cols)
        else:
            for k in range(r.randint(1, 3)):  # new columns
                self.emit(f"{name}[{r.randint(1, rows)},{cols + k + 1}] = {r.choice(CONSTANTS)}")
            self.vars[name] = ("matrix", rows, cols + k + 1)
        if rows * cols < 200:
            self.emit(f"= {name}")

    def constants_and(self, v):
        return CONSTANTS + [f"{v}[1]", f"SSUM({v})"]

    def sort(self):
        r = self.rng
        v, n = self.some_vector()
        others = [w for w in self.of_kind("vector", n) if w != v][:2]
        qualifier = r.choice(["\\UP", "\\DOWN", ""])
        self.command(f"SORT{qualifier} {v} {' '.join(r.sample(others, r.randint(0, len(others))))}".rstrip())
        self.emit(self.show(v, n))

    def statistics(self):
        r = self.rng
        v, n = self.some_vector()
        what = r.sample(["D\\MEDIAN", "A\\MEAN", "SD\\SDEV", "MN\\MIN", "MX\\MAX", "IM\\IMAX", "SU\\SUM",
                         "VA\\VARIANCE", "KU\\KURTOSIS", "GM\\GMEAN", "RM\\RMS", "AD\\ADEV",
                         "SK\\SKEWNESS", "IN\\IMIN"], r.randint(1, 4))
        if "D\\MEDIAN" not in what and r.random() < 0.6:
            what.append("D\\MEDIAN")
        source = v if r.random() < 0.7 else f"{v}[1:{r.randint(min(n, 4), n)}]"
        if "GM\\GMEAN" in what or "RM\\RMS" in what:
            source = f"ABS({source})+1"  # no mean of negative data
        weights = [w for w in self.of_kind("vector", n) if w != v]
        if weights and source == v and r.random() < 0.25:
            what = [w for w in what if w != "D\\MEDIAN"] or ["A\\MEAN"]
            self.command(f"STATISTICS\\WEIGHTS\\NOMESSAGES {r.choice(weights)} {v} {' '.join(what)}")
        else:
            self.command(f"STATISTICS\\NOMESSAGES {source} {' '.join(what)}")
        self.emit("= " + r.choice([w.split("\\")[0] for w in what]))
        if n <= 40 and r.random() < 0.2:
            self.command(f"STATISTICS {v}")
        for w in what:
            self.vars[w.split("\\")[0]] = ("scalar",)

    def define_matrix(self):
        r = self.rng
        name = self.new_name("M", 3)
        n = r.choice([1, 2, 3, 4, 5, 7, 8, 16, 33, 40, 65])
        pick = r.random()
        if pick < 0.4:  # a square system, well conditioned or not
            extra = r.choice(["", "*0", f"*{n}", "*1E-20"])
            self.emit(f"{name} = IDENTITY({n}){extra}+FOLD({self.pattern(n * n)},{n})")
            self.vars[name] = ("matrix", n, n)
        elif pick < 0.7:
            c = r.choice([1, 2, 3, 5])
            self.emit(f"{name} = [1:{n}] >< {operand(self.pattern(c))}")
            self.vars[name] = ("matrix", n, c)
        else:
            v = self.vector()
            length = self.vars[v][1] if v else 0
            rows = [k for k in (2, 3, 4, 5, 8) if length and length % k == 0 and length // k > 1]
            if not rows:
                self.emit(f"{name} = FOLD({self.pattern(n * 2)},2)")
                self.vars[name] = ("matrix", 2, n)
                return
            k = r.choice(rows)
            self.emit(f"{name} = FOLD({v},{k})")
            self.vars[name] = ("matrix", k, length // k)

    def matrices(self):
        r = self.rng
        m = self.of_kind("matrix")
        if not m:
            return self.define_matrix()
        name = r.choice(m)
        _, rows, cols = self.vars[name]
        b = self.vector(rows) or f"[1:{rows}]"
        small = rows * cols <= 64
        pick = r.random()
        if rows == cols and pick < 0.45:
            f = r.choice(["GAUSSJ", "GAUSSJ", "INVERSE", "DET"])
            expr = f"GAUSSJ({name},{b})" if f == "GAUSSJ" else f"{f}({name})"
            if r.random() < 0.5:
                target = "X" if f == "GAUSSJ" else ("MI" if f == "INVERSE" else "DT")
                self.emit(f"{target} = {expr}")
                self.vars[target] = ("vector", rows) if f == "GAUSSJ" else (
                    ("matrix", rows, rows) if f == "INVERSE" else ("scalar",))
                expr = target
            if f == "GAUSSJ":
                self.emit(self.show(f"{name}<>{expr}-{b}" if r.random() < 0.5 else expr, rows))
            elif f == "INVERSE":
                self.emit(f"= {expr}" if small else f"= SSUM({expr}<>{name})")
            else:
                self.emit(f"= {expr}")
        elif pick < 0.7:
            other = [o for o in m if self.vars[o][1] == cols]
            o = r.choice(other) if other else f"(<-{name})"
            expr = f"{name} <> {o}"
            self.emit(f"= {expr}" if small else f"= SSUM({expr})")
        elif pick < 0.85:
            expr = r.choice([f"ROLL({name},{r.choice(SHIFTS)})", f"STEP({name},{r.choice(SHIFTS)})",
                             f"WRAP({name},{r.choice(SHIFTS)})", f"<-{name}", f">-{name}", f"{name}*2+1",
                             f"UNFOLD({name})"])
            self.emit(f"= {expr}" if small else f"= SSUM({expr})")
        else:
            self.emit(f"{name} = {name}*{self.constant()}+ROLL({name},1)")
            if small:
                self.emit(f"= {name}")

    def texts(self):
        r = self.rng
        words = ["abc", "Hello world", "x", "  blanks  ", "ROLL(y,1)", "1E30", "a'b"]
        pick = r.random()
        if pick < 0.3 or "T1" not in self.vars:
            w = r.choice(words).replace("'", "")
            self.emit(f"T1 = `{w}'")
            self.vars["T1"] = ("text",)
        elif pick < 0.55:
            k = r.randint(1, 6)
            self.emit(f"TA[{k}] = `{r.choice(words).replace(chr(39), '')}{k}'")
            self.vars["TA"] = ("texts", k)
            self.emit(f"= TA[{r.randint(1, k)}]//`|'")
        else:
            self.emit(r.choice(["= UCASE(T1)//LCASE(T1)", "= CLEN(T1)", "T1 = T1//`.'//T1", "= INDEX(T1,`l')",
                                "= T1", "T2 = TCASE(T1)", "= EQS(T1,`abc')", "= ICHAR(T1)", "= STRING(CLEN(T1))",
                                "= EVAL(`2*3')"]))
            self.vars.setdefault("T2", ("text",))

    def files_round_trip(self):
        r = self.rng
        self.written += 1
        k = f"{self.tag}_{self.written}"  # the session's own names: sessions run together in a batch
        pick = r.random()
        if pick < 0.4:
            self.emit(f"SAVE s{k}.sav")
            if r.random() < 0.5:
                victims = r.sample(sorted(self.vars), min(len(self.vars), 2))
                if victims:
                    self.emit("DESTROY " + " ".join(victims))
            self.emit(f"RESTORE s{k}.sav")
            return
        v, n = self.some_vector()
        if n > 5000:
            v = f"{v}[1:{r.randint(1, 5000)}]"
        w = r.choice(["R", self.new_name("V", 6)])
        if pick < 0.7:
            self.command(f"WRITE\\FORMAT w{k}.txt (1P,E25.17) {v}", f"READ w{k}.txt {w}")
        else:
            self.command(f"WRITE w{k}.txt {v}", f"READ w{k}.txt {w}")
        self.vars.pop(w, None)
        self.emit(f"= SSUM({w})")

    def fit(self):
        r = self.rng
        n = r.choice([5, 8, 20, 50])
        a, b = r.choice(["2", "(-1.5)", "0.3"]), r.choice(["3", "0.7", "(-2)"])
        self.emit(f"XF = [1:{n}]", f"YF = {a}+{b}*XF+SIN(XF*7)/10", "P1 = 1", "P2 = 1", "SCALAR\\VARY P1 P2")
        self.vars.update(XF=("vector", n), YF=("vector", n), P1=("scalar",), P2=("scalar",))
        if r.random() < 0.6:
            model = r.choice(["P1+P2*XF", "P1*EXP(-XF/(ABS(P2)+1))", "P1*ROLL(XF,1)+P2*ROLL(XF,-1)",
                              "P1+P2*STEP(XF,0.5)"])
            self.command(f"FIT\\NOMESSAGES\\CHISQ YF = {model}")
            self.emit("= P1", "= P2", r.choice(["= WHERE(XF>3)+0", "= FIT$CHISQ"]))
        else:
            self.emit(f"MINUIT\\NOMESSAGES (P1-{a})**2+(P2-{b})**2*{r.choice(['1', '4', '0.5'])}", "MIGRAD", "RETURN",
                      "= P1", "= P2")

    def fourier(self):
        r = self.rng
        evens = [v for v in self.of_kind("vector") if self.vars[v][1] % 2 == 0 and 2 < self.vars[v][1] <= 5000]
        v = r.choice(evens) if evens else f"SIN([1:{r.choice([8, 12, 64, 100])}])"
        n = self.vars[v][1] if evens else int(v.split(":")[1].split("]")[0])
        pick = r.random()
        kw = r.choice(["", ",`COS&SIN'", ",`AMP&PHASE'"])
        if pick < 0.4:
            expr = f"FFT({v}{kw})"
            self.emit(f"= {expr}" if n <= 16 else f"= SSUM(ABS({expr}))")
        elif pick < 0.7:
            expr = f"IFFT(FFT({v}{kw}){kw})-{v}"
            self.emit(self.show(expr, n))
        else:
            mode = r.choice(["0", "1", "-1"])
            if mode == "0":
                blur = r.choice(["[1;2;1]", "[1;1;1;1;1]", "[0.25;0.5;0.25]", "[1]"])
            else:
                blur = f"EXP(-([1:{n}]-1)**2)"
            self.emit(self.show(f"CONVOL({v},{blur},{mode})", n))

    # -- script loops --

    def loops(self):
        """A script file run by EXECUTE: a DO loop (now and then nested, or left by GOTO) or a loop
        made with a label, over scalars, vectors of the session and parameters, with one pass that
        may redefine an alias, change a variable's kind, fail or be interrupted."""
        r = self.rng
        name = f"L{self.tag}X{len(self.scripts) + 1}"
        tag = name[1:]
        n = r.choice([1, 2, 3, 5, 8, 17, 40, 100, 333]) if r.random() < 0.93 else r.choice([2000, 20000])
        q = [f"Q{j}" for j in range(1, r.randint(2, 4) + 1)]
        v = [w for w in self.of_kind("vector") if self.vars[w][1] <= 5000]
        lines = [f"{x} = {self.constant()}" for x in q]
        params = [self.constant().strip("()") for _ in range(r.randint(1, 3))]
        bare = n <= 5 and r.random() < 0.3
        if bare:
            params += [str(r.randint(-5, 5)) for _ in range(n)]
        after = []  # terminal lines after the script
        event = r.choices(["none", "kind", "destroy", "alias", "enddo", "error", "interrupt", "goto", "echo",
                           "history"], [30, 8, 3, 8, 3, 4, 3, 6, 3, 3])[0]
        if event == "enddo":  # ENDDO made a shell line: a loop made with a label starts a shell each pass after
            n = min(n, 100)
        # The pass of the one-off event (none when beyond the range; an alias of ENDDO always
        # comes, since the line that takes it away has to find it).
        k = r.randint(1, n if event == "enddo" else n + 2)
        alias = f"IN{tag}"[:15]
        body = []
        for _ in range(r.randint(1, 6)):
            a, b = r.choice(q), r.choice(q)
            pick = r.random()
            if pick < 0.45:
                body.append(r.choice([f"{a} = {a} + I*{self.constant()}", f"{a} = {a}*0.5 + {r.choice(UNARY)}(I)",
                                      f"{a} = MOD({a} + I, 7)", f"{a} = {a} + {b}/(I+{r.choice(['1', '0.5', '3'])})",
                                      f"{a} = -0*{b}", f"{a} = {a} + 1E300*I", f"{a} = I", f"{a} = {b}*2 - {a}",
                                      f"{a} = ({a} > I) + {b}"]))
            elif pick < 0.55 and v:
                w = r.choice(v)
                body.append(r.choice([f"{w} = {w}*0.5 + I", f"{a} = {a} + {w}[1]", f"{a} = {a} + SSUM({w})"]))
            elif pick < 0.62:
                body.append(f"W{tag}[I] = I*{r.choice(['2', '(-1)', '0.5'])}")
            elif pick < 0.70:
                body.append(r.choice(["", "! a comment", f"M{tag}:"]) if f"M{tag}:" not in body else "")
            elif pick < 0.78:
                body.append(f"{a} = {a} + (?1)")
            elif pick < 0.86:
                body += [f"DO J = [1:{r.randint(1, 4)}]", f"{a} = {a} + I*J", "ENDDO"]
            elif pick < 0.93:
                body.append(alias)
                if f"DEALIAS {alias}" not in after:
                    lines.append(f"ALIAS {alias} {a} = {a} + 1")
                    after.append(f"DEALIAS {alias}")
            else:
                body.append(f"IF ({a} > {b}) THEN {b} = {b} + 1")
        if bare:
            body.append(f"{r.choice(q)} = {r.choice(q)} + (?)")
        x = r.choice(q)
        events = {
            "kind": [f"IF (I={k}) THEN {x} = [1:3]*I"],
            "destroy": [f"IF (I={k}) THEN DESTROY {x}"],
            "alias": [f"IF (I={k}) THEN ALIAS {alias} {x} = {x}*2"],
            "enddo": [f"IF (I={k}) THEN ALIAS ENDDO %echo the loop is left"],
            "error": [r.choice([f"IF (I={k}) THEN {x} = {x} + NOSUCHNAME", f"{x} = {x} + CHEBY(1/(I-{k}), 0.5)"])],
            # The interrupt key, sent from the shell a moment after the line, comes while WAIT waits.
            "interrupt": [f"IF (I={k}) THEN %(sleep 0.2; kill -INT $PPID) >/dev/null 2>&1 &",
                          f"IF (I={k}) THEN WAIT 20"],
            "goto": [f"IF (I={k}) THEN GOTO X{tag}"],
            "echo": [f"IF (I={k}) THEN ENABLE ECHO"],
            "history": [f"IF (I={k}) THEN SET MAXHISTORY 2"],
        }
        body[r.randint(0, len(body)):0] = events.get(event, [])
        if event == "alias" and f"DEALIAS {alias}" not in after:
            body.append(alias)
            lines.append(f"ALIAS {alias} {x} = {x} + 1")
            after.append(f"DEALIAS {alias}")
        if event == "enddo" and k <= n:
            after.append("DEALIAS ENDDO")
        if event == "history":
            after.append("SET MAXHISTORY 5")
        if r.random() < 0.8:
            ranges = [f"[1:{n}]", f"[{n}:1:-1]", f"[0.5:{n / 2}:0.5]", f"[{n}:{2 * n - 1}]"]
            small = [w for w in v if self.vars[w][1] <= 300]
            if small and r.random() < 0.2 and not any(line.startswith(f"W{tag}[") for line in body):
                ranges.append(r.choice(small))
            lines += [f"DO I = {r.choice(ranges)}"] + body + ["ENDDO"]
        else:  # a loop made with a label
            lines += [f"I = 0", f"Y{tag}:", "I = I + 1"] + body + [f"IF (I < {n}) THEN GOTO Y{tag}"]
        if event == "goto" or r.random() < 0.2:
            lines.append(f"X{tag}:")
        self.scripts[name] = lines
        journal = r.random() < 0.1
        self.emit(*(["ENABLE JOURNAL\\MACRO"] if journal else []))
        self.emit(f"{r.choice(['EXECUTE ', '@'])}{name} {' '.join(params)}".rstrip())
        self.emit(*after, *(["DISABLE JOURNAL\\MACRO"] if journal else []))
        self.emit(r.choice(["SHOW Q*", "= I"] + [f"= {y}" for y in q]))
        self.emit(f"= VLEN(W{tag})" if any(line.startswith(f"W{tag}[") for line in body) else "= I")
        for y in q:
            self.vars.pop(y, None)  # kind and length as the loop left them

    STATEMENTS = [
        (define_vector, 10), (define_scalar, 4), (assign_chain, 18), (show_chain, 10), (rolls, 10),
        (where, 9), (special_values, 3), (stores, 8), (sort, 5), (statistics, 6), (define_matrix, 3),
        (matrices, 6), (texts, 4), (files_round_trip, 4), (fit, 2), (fourier, 3), (loops, 8),
    ]


class Generated:
    """A generated session: its statements (the last one EXIT) and the script files they run."""

    def __init__(self, lines, scripts):
        self.lines = lines
        self.scripts = scripts

    def with_lines(self, lines):
        return Generated(lines, self.scripts)


def generate(seed, k):
    """Session k of seed."""
    rng = random.Random(f"{seed}:{k}")
    s = Session(rng)
    s.tag = k
    for _ in range(rng.randint(1, 3)):
        s.define_vector()
    makers, weights = zip(*Session.STATEMENTS)
    target = rng.randint(5, 40)
    while len(s.lines) < target:
        rng.choices(makers, weights)[0](s)
    if rng.random() < 0.5:
        s.emit(f"SAVE end{k}.sav")
    session = Generated(s.lines + ["EXIT"], s.scripts)
    for line in session.lines + [line for script in session.scripts.values() for line in script]:
        check_arities(line)
    return session


# ---- running ----

def write_session(path, session, plain):
    """The session's input at path and its script files in the folder the run starts in."""
    with open(path, "w", encoding="latin-1") as f:
        if plain:
            f.write("#! env ORVANDA_PLAIN=1\n")
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):  # a sanitizer build's settings, as the tests have them
            if os.environ.get(name):
                f.write(f"#! env {name}={os.environ[name]}\n")
        f.write("\n".join(session.lines) + "\n")
    fixture = path[:-3] + ".fix"
    shutil.rmtree(fixture, ignore_errors=True)
    if session.scripts:
        os.makedirs(fixture)
        for name, lines in session.scripts.items():
            with open(os.path.join(fixture, name + ".ocm"), "w", encoding="latin-1") as f:
                f.write("\n".join(lines) + "\n")


def run_both(program, session, tmp):
    """The fast run's and the plain run's results, each in a fresh folder."""
    results = []
    for plain in (False, True):
        label = "plain" if plain else "fast"
        path = os.path.join(tmp, f"{label}.in")
        write_session(path, session, plain)
        work = os.path.join(tmp, label)
        shutil.rmtree(work, ignore_errors=True)
        results.append(run_one(path, program, "", work))
        shutil.rmtree(work, ignore_errors=True)
    return results


def differs(program, session, tmp):
    fast, plain = run_both(program, session, tmp)
    return differences(fast, plain), fast, plain


PROMPT = b"ORVANDA:"
# An answer that refuses a statement or warns about it: at the terminal its message, indented by
# four blanks after the one every line begins with (values begin with one), as the first line
# of the answer; in a script the report's head, wherever it comes.
MESSAGE = re.compile(rb"^     \S")
REPORT = re.compile(rb"^ \*\*\* (ERROR|WARNING) ")
# MINUIT's dialogue answers with tables whose lines are indented as messages are.
TABLES = (b"MINUIT", b"MIGRAD", b"RETURN")


def refusals(output):
    """The statements a run's output shows and how many of them were refused."""
    statements = refused = 0
    first = done = True
    for line in output.split(b"\n"):
        if line.startswith(PROMPT):
            statement = line[len(PROMPT):].strip()
            done = not statement  # an empty answer is no statement
            first = not statement.upper().startswith(TABLES)
            statements += 0 if done else 1
            continue
        if not done and (REPORT.match(line) or (first and MESSAGE.match(line))):
            refused += 1
            done = True
        first = False
    return statements, refused


def shrink(program, session, tmp, deadline):
    """Fewer statements that still differ: chunks and then single statements dropped."""
    body = session.lines[:-1]
    chunk = max(1, len(body) // 2)
    while chunk >= 1 and time.monotonic() < deadline:
        k = 0
        while k < len(body) and time.monotonic() < deadline:
            trial = body[:k] + body[k + chunk:]
            if trial and differs(program, session.with_lines(trial + ["EXIT"]), tmp)[0]:
                body = trial
            else:
                k += chunk
        chunk //= 2
    return session.with_lines(body + ["EXIT"])


def text_of(data):
    return data.decode("latin-1") if isinstance(data, bytes) else str(data)


def minimal_diff(fast, plain, what, most=24):
    """A few lines of each differing part (fast first, plain second)."""
    out = []
    for key in what:
        if key == "orvanda.journal" and "output" in what:
            continue  # the journal repeats the output
        a, b = fast.get(key), plain.get(key)
        if isinstance(a, bytes) and isinstance(b, bytes) and (b"\0" in a or b"\0" in b):
            at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            out.append(f"{key}: binary, {len(a)} and {len(b)} bytes, first difference at byte {at}")
            continue
        lines = list(difflib.unified_diff(text_of(a).splitlines(), text_of(b).splitlines(), f"{key} (fast)",
                                          f"{key} (plain)", n=1, lineterm=""))
        out += lines[:most] + ([f"... {len(lines) - most} more lines"] if len(lines) > most else [])
    return "\n".join(out)


def batched(seed, ks):
    """Sessions ks one after the other in one run, every variable destroyed between them (each
    session takes away the aliases it makes)."""
    lines, scripts = [], {}
    for k in ks:
        session = generate(seed, k)
        lines += session.lines[:-1] + ["", "DESTROY *"]
        scripts.update(session.scripts)
    return Generated(lines + ["EXIT"], scripts)


def check_batch(program, seed, ks, out_dir, shrink_seconds):
    """The reports of the sessions ks that differ, run in one process and then, when they
    differ there, each alone (an empty list when they agree); and the statements of the fast
    run and how many of them were refused."""
    if len(ks) == 1:
        report, counts = check(program, seed, ks[0], generate(seed, ks[0]), out_dir, shrink_seconds)
        return ([report] if report else []), counts
    with tempfile.TemporaryDirectory(prefix="orvanda-plain-") as tmp:
        what, fast, _ = differs(program, batched(seed, ks), tmp)
        counts = refusals(fast["output"])
        if not what:
            return [], counts
    reports = [check(program, seed, k, generate(seed, k), out_dir, shrink_seconds)[0] for k in ks]
    reports = [r for r in reports if r]
    if not reports:  # only together: a state one session leaves to the next
        name = f"{ks[0]}-{ks[-1]}"
        reports = [check(program, seed, name, batched(seed, ks), out_dir, shrink_seconds)[0] or
                   f"sessions {seed}:{name} differ together, but not on a second run\n"]
    return reports, counts


def check(program, seed, k, session, out_dir, shrink_seconds):
    """None for a session that agrees, else the report of its difference; and the counts of
    its statements and refusals."""
    with tempfile.TemporaryDirectory(prefix="orvanda-plain-") as tmp:
        what, fast, plain = differs(program, session, tmp)
        counts = refusals(fast["output"])
        if not what:
            return None, counts
        again = differs(program, session, tmp)[0]  # a second look: the same difference every time?
        small = shrink(program, session, tmp, time.monotonic() + shrink_seconds)
        what2, fast2, plain2 = differs(program, small, tmp)
        if not what2:  # lost while shrinking (a difference that comes and goes): keep it whole
            small, what2, fast2, plain2 = session, what, fast, plain
        scripts = "".join(f"script {name}.ocm:\n" + "".join(f"    {line}\n" for line in lines)
                          for name, lines in small.scripts.items())
        report = (f"session {seed}:{k} differs ({', '.join(map(str, what))})"
                  + ("" if again else ", but not on a second run") + "\n"
                  + f"statements ({len(small.lines) - 1} of {len(session.lines) - 1} kept):\n"
                  + "".join(f"    {line}\n" for line in small.lines) + scripts
                  + minimal_diff(fast2, plain2, what2) + "\n")
        if out_dir:
            os.makedirs(out_dir, exist_ok=True)
            base = os.path.join(out_dir, f"s{seed}_{k}")
            write_session(base + ".in", small, False)
            write_session(base + ".whole.in", session, False)
            for label, result in (("fast", fast2), ("plain", plain2)):
                with open(f"{base}.{label}.out", "wb") as f:
                    f.write(result["output"] + b"\n--- standard error ---\n" + result["errors"]
                            + f"\n--- exit status {result['status']} ---\n".encode())
            with open(base + ".txt", "w") as f:
                f.write(report)
        return report, counts


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program", help="the orvanda program to run both ways")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="number of the first session")
    ap.add_argument("--count", type=int, default=1000, help="sessions to run (at most)")
    ap.add_argument("--seconds", type=float, help="stop starting sessions after this long")
    ap.add_argument("--jobs", type=int, default=2, help="sessions run at once")
    ap.add_argument("--out", help="folder for the sessions that differ (shrunk, whole, both outputs)")
    ap.add_argument("--shrink-seconds", type=float, default=60, help="time spent shrinking one failure")
    ap.add_argument("--max-failures", type=int, default=5, help="stop after this many differing sessions")
    ap.add_argument("--batch", type=int, default=1,
                    help="sessions run one after the other in one process (DESTROY * between them), which "
                         "saves the start of the program; a batch that differs is run again a session at a time")
    ap.add_argument("--show", metavar="SEED:K", help="print session K of SEED and stop")
    args = ap.parse_args()
    if args.show:
        seed, _, k = args.show.partition(":")
        session = generate(int(seed), int(k))
        print("\n".join(session.lines))
        for name, lines in session.scripts.items():
            print(f"--- {name}.ocm\n" + "\n".join(lines))
        return 0
    # The sessions' loops stop themselves with the interrupt key: a program started with it
    # ignored (this tool run in the background) would never see it.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    program = os.path.realpath(args.program)
    started = time.monotonic()
    deadline = started + args.seconds if args.seconds else None
    failures, submitted, shown = [], [0], [started]
    statements, refused = [0], [0]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        pending = set()
        k = args.first
        end = args.first + args.count

        def more():
            return k < end and len(failures) < args.max_failures and (deadline is None or time.monotonic() < deadline)

        while pending or more():
            while more() and len(pending) < 2 * max(1, args.jobs):
                ks = list(range(k, min(end, k + max(1, args.batch))))
                pending.add(pool.submit(check_batch, program, args.seed, ks, args.out, args.shrink_seconds))
                k = ks[-1] + 1
                submitted[-1] += len(ks)
            done, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            if time.monotonic() - shown[0] > 300:  # a line now and then on a long run
                shown[0] = time.monotonic()
                print(f"seed {args.seed}: {submitted[0] - len(pending) * max(1, args.batch)} sessions run, "
                      f"{len(failures)} differ, {shown[0] - started:.0f} s", flush=True)
            for job in done:
                reports, counts = job.result()
                statements[0] += counts[0]
                refused[0] += counts[1]
                for report in reports:
                    failures.append(report)
                    print(report, flush=True)
    share = 100 * refused[0] / max(statements[0], 1)
    print(f"seed {args.seed}: {submitted[0]} sessions (from {args.first}), {len(failures)} differ, "
          f"{time.monotonic() - started:.0f} s; {refused[0]} of {statements[0]} statements refused "
          f"({share:.1f} %)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
