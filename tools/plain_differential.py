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
zeros, NaN, 1E30). Each run has a fresh folder and the session tests' environment; standard
output, standard error, exit status and every file left are compared byte for byte (the
start's date and time aside). A session that differs is shrunk (statements dropped while it
still differs) and written to --out with both outputs.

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
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from differential import differences, run_one  # noqa: E402  (the same runner and environment)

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
        self.files = 0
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
        if pick < 0.92:  # a shift of a work item's result
            return f"{r.choice(['ROLL', 'ROLL', 'STEP'])}({self.chain(n, depth + 1)},{r.choice(SHIFTS)})"
        return f"(-{self.chain(n, depth + 1)})"

    def show(self, expr, n):
        """Shows a value: the whole of a short one, pieces and sums of a long one."""
        r = self.rng
        if n <= 40 and r.random() < 0.7:
            return f"= {expr}"
        k = r.randint(1, n)
        return r.choice([f"= SUM({expr})", f"= ({expr})[{k}]", f"= MAX({expr})", f"= ({expr})[{k}:{min(n, k + 3)}]",
                         f"= SUM(ABS({expr})>0)"])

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
            forms += [f"SUM({v})", f"{v}[{r.randint(1, n)}]", f"LEN({v})", f"MAX({v})", f"MIN({v})",
                      f"SUM({v}>{self.constant()})"]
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
        shown = [f"ROLL({v},{s})+ROLL({w},{r.choice(SHIFTS)})", f"{v}+ROLL({r.choice(self.of_kind('vector'))},{s})",
                 f"{w}+WHERE({v})*ROLL({v},{s})"]
        u = self.vector()
        m = self.vars[u][1]
        after = self.show(r.choice([f"LN({u}+1)", f"SQRT({u}*1)", f"WHERE({u})+0", f"{u}*1", f"{u}[WHERE({u}>1)]"]), m)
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
        pick = r.random()
        if pick < 0.3:
            self.emit(self.show(f"WHERE({cond})", n))
        elif pick < 0.55:
            self.emit(f"Z = {w}[WHERE({cond})]")
            self.vars.pop("Z", None)  # its length is the data's
            self.emit(r.choice(["= LEN(Z)", "= SUM(Z)", "= Z[1]"]))
        elif pick < 0.75:
            self.emit(f"{v}[WHERE({cond})] = {r.choice(['0', '-1', 'ACOS(2)', '1E30'])}")
        else:
            self.emit(self.show(f"{w}[WHERE({cond})]*2+1", n))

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
        return CONSTANTS + [f"{v}[1]", f"SUM({v})"]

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
        source = v if r.random() < 0.7 else f"{v}[1:{r.randint(1, n)}]"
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
                self.emit(f"= {expr}" if small else f"= SUM({expr}<>{name})")
            else:
                self.emit(f"= {expr}")
        elif pick < 0.7:
            other = [o for o in m if self.vars[o][1] == cols]
            o = r.choice(other) if other else f"(<-{name})"
            expr = f"{name} <> {o}"
            self.emit(f"= {expr}" if small else f"= SUM({expr})")
        elif pick < 0.85:
            expr = r.choice([f"ROLL({name},{r.choice(SHIFTS)})", f"STEP({name},{r.choice(SHIFTS)})",
                             f"WRAP({name},{r.choice(SHIFTS)})", f"<-{name}", f">-{name}", f"{name}*2+1",
                             f"UNFOLD({name})"])
            self.emit(f"= {expr}" if small else f"= SUM({expr})")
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
        self.files += 1
        k = self.files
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
        self.emit(f"= SUM({w})")

    def fit(self):
        r = self.rng
        n = r.choice([5, 8, 20, 50])
        a, b = r.choice(["2", "(-1.5)", "0.3"]), r.choice(["3", "0.7", "(-2)"])
        self.emit(f"XF = [1:{n}]", f"YF = {a}+{b}*XF+SIN(XF*7)/10", "P1 = 1", "P2 = 1", "SCALAR\\VARY P1 P2")
        self.vars.update(XF=("vector", n), YF=("vector", n), P1=("scalar",), P2=("scalar",))
        if r.random() < 0.6:
            model = r.choice(["P1+P2*XF", "P1*EXP(-XF/(ABS(P2)+1))", "P1*ROLL(XF,1)+P2*ROLL(XF,-1)",
                              "P1+P2*STEP(XF,0.5)"])
            self.command(f"FIT\\NOMESSAGES YF = {model}")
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
            self.emit(f"= {expr}" if n <= 16 else f"= SUM(ABS({expr}))")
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

    STATEMENTS = [
        (define_vector, 10), (define_scalar, 4), (assign_chain, 18), (show_chain, 10), (rolls, 10),
        (where, 9), (special_values, 3), (stores, 8), (sort, 5), (statistics, 6), (define_matrix, 3),
        (matrices, 6), (texts, 4), (files_round_trip, 4), (fit, 2), (fourier, 3),
    ]


def generate(seed, k):
    """Session k of seed: its statements (the last one EXIT)."""
    rng = random.Random(f"{seed}:{k}")
    s = Session(rng)
    for _ in range(rng.randint(1, 3)):
        s.define_vector()
    makers, weights = zip(*Session.STATEMENTS)
    target = rng.randint(5, 40)
    while len(s.lines) < target:
        rng.choices(makers, weights)[0](s)
    if rng.random() < 0.5:
        s.emit("SAVE end.sav")
    return s.lines + ["EXIT"]


# ---- running ----

def write_session(path, lines, plain):
    with open(path, "w", encoding="latin-1") as f:
        if plain:
            f.write("#! env ORVANDA_PLAIN=1\n")
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):  # a sanitizer build's settings, as the tests have them
            if os.environ.get(name):
                f.write(f"#! env {name}={os.environ[name]}\n")
        f.write("\n".join(lines) + "\n")


def run_both(program, lines, tmp):
    """The fast run's and the plain run's results, each in a fresh folder."""
    results = []
    for plain in (False, True):
        label = "plain" if plain else "fast"
        path = os.path.join(tmp, f"{label}.in")
        write_session(path, lines, plain)
        work = os.path.join(tmp, label)
        shutil.rmtree(work, ignore_errors=True)
        results.append(run_one(path, program, "", work))
        shutil.rmtree(work, ignore_errors=True)
    return results


def differs(program, lines, tmp):
    fast, plain = run_both(program, lines, tmp)
    return differences(fast, plain), fast, plain


def shrink(program, lines, tmp, deadline):
    """Fewer statements that still differ: chunks and then single statements dropped."""
    body = lines[:-1]
    chunk = max(1, len(body) // 2)
    while chunk >= 1 and time.monotonic() < deadline:
        k = 0
        while k < len(body) and time.monotonic() < deadline:
            trial = body[:k] + body[k + chunk:]
            if trial and differs(program, trial + ["EXIT"], tmp)[0]:
                body = trial
            else:
                k += chunk
        chunk //= 2
    return body + ["EXIT"]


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
    """Sessions ks one after the other in one run, every variable destroyed between them."""
    lines = []
    for k in ks:
        lines += generate(seed, k)[:-1] + ["", "DESTROY *"]
    return lines + ["EXIT"]


def check_batch(program, seed, ks, out_dir, shrink_seconds):
    """The reports of the sessions ks that differ, run in one process and then, when they
    differ there, each alone; an empty list when they agree."""
    if len(ks) == 1:
        report = check(program, seed, ks[0], generate(seed, ks[0]), out_dir, shrink_seconds)
        return [report] if report else []
    with tempfile.TemporaryDirectory(prefix="orvanda-plain-") as tmp:
        if not differs(program, batched(seed, ks), tmp)[0]:
            return []
    reports = [check(program, seed, k, generate(seed, k), out_dir, shrink_seconds) for k in ks]
    reports = [r for r in reports if r]
    if not reports:  # only together: a state one session leaves to the next
        name = f"{ks[0]}-{ks[-1]}"
        reports = [check(program, seed, name, batched(seed, ks), out_dir, shrink_seconds) or
                   f"sessions {seed}:{name} differ together, but not on a second run\n"]
    return reports


def check(program, seed, k, lines, out_dir, shrink_seconds):
    """None for a session that agrees, else the report of its difference."""
    with tempfile.TemporaryDirectory(prefix="orvanda-plain-") as tmp:
        what, fast, plain = differs(program, lines, tmp)
        if not what:
            return None
        again = differs(program, lines, tmp)[0]  # a second look: the same difference every time?
        small = shrink(program, lines, tmp, time.monotonic() + shrink_seconds)
        what2, fast2, plain2 = differs(program, small, tmp)
        if not what2:  # lost while shrinking (a difference that comes and goes): keep it whole
            small, what2, fast2, plain2 = lines, what, fast, plain
        report = (f"session {seed}:{k} differs ({', '.join(map(str, what))})"
                  + ("" if again else ", but not on a second run") + "\n"
                  + f"statements ({len(small) - 1} of {len(lines) - 1} kept):\n"
                  + "".join(f"    {line}\n" for line in small)
                  + minimal_diff(fast2, plain2, what2) + "\n")
        if out_dir:
            os.makedirs(out_dir, exist_ok=True)
            base = os.path.join(out_dir, f"s{seed}_{k}")
            write_session(base + ".in", small, False)
            write_session(base + ".whole.in", lines, False)
            for label, result in (("fast", fast2), ("plain", plain2)):
                with open(f"{base}.{label}.out", "wb") as f:
                    f.write(result["output"] + b"\n--- standard error ---\n" + result["errors"]
                            + f"\n--- exit status {result['status']} ---\n".encode())
            with open(base + ".txt", "w") as f:
                f.write(report)
        return report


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
        print("\n".join(generate(int(seed), int(k))))
        return 0
    program = os.path.realpath(args.program)
    started = time.monotonic()
    deadline = started + args.seconds if args.seconds else None
    failures, submitted, shown = [], [0], [started]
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
                reports = job.result()
                for report in reports:
                    failures.append(report)
                    print(report, flush=True)
    print(f"seed {args.seed}: {submitted[0]} sessions (from {args.first}), {len(failures)} differ, "
          f"{time.monotonic() - started:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
