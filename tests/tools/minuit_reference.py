#!/usr/bin/env python3
"""Runs a MINUIT session test and compares its printout with a printout of the classic library.

Usage: minuit_reference.py ORVANDA SESSION.in
       minuit_reference.py checks SESSION.in RUN_results.txt   (prints the session's value checks)

The session input names the reference printout (relative to the shared folder) with
"#! minuit-reference PATH" and may state exact answers and exemptions:
  #! minuit-exact NAME COLUMN VALUE   (COLUMN: value, error, minos-, minos+; NAME a parameter, or FMIN)
  #! minuit-exact-cov V11 V12 ... Vnn (the exact error matrix, row by row)
  #! minuit-exempt FIRST[-LAST] WHY   (reference lines left out of the comparison)
  #! minuit-exempt-error NAME WHY     (the ERROR column of NAME's rows, and its matrix entries)
  #! minuit-sign NAME WHY             (NAME's covariances and correlations with the others compared
                                       by size: where NAME's internal value lies past pi/2 the classic
                                       keeps the internal matrix's sign, ours the sign in NAME's units)
  #! minuit-differ FIRST-LAST COUNT WHY (reference lines that stand for COUNT lines of ours,
                                       neither compared: where the two take different roads,
                                       as an MNCONTOUR that the classic library gives up early)
The run is as run_session.sh makes it (a fresh folder, the same environment). The printouts
must agree line for line, apart from what the classic printout itself leaves to the path the
minimiser takes:
  - the first and last lines (each program's own), call counts (also those of the warnings
    SET WARNINGS lists), EDM values, the step and derivative columns (also the derivatives
    SET GRADIENT's check shows, and their spread), internal step sizes, the save unit's number;
  - rounding noise (values below 1e-10 of their scale) and the sign of a zero;
  - every other number equal to the reference's within 1e-3 of the parameter's parabolic error
    (1e-6 UP for function values), or nearer the exact answer where one is stated; MNCONTOUR's
    points within the precision of its own minimisations (CONTOUR_PRECISION of the errors);
  - the marks of a line-printer plot one row or column away, where a point lies on a cell edge,
    and so its dotted lines through the centre, and a point beside a SCAN's centre (X) that
    shares its cell (&) in the other plot;
  - MIGRAD's progress blocks (at printout level 2 and 3: how many there are and what they
    show), which stand as their first, masked (only its words compared);
  - a line search that finds nothing lower where MIGRAD's distance is already below its goal
    (" MIGRAD FAILS TO FIND IMPROVEMENT" right before it converges): whether the step from a
    point at the minimum lowers F is its last bits;
  - the minimisations inside one MINOS side (one at each trial point of its search), which
    stand as the last, masked (without its "MIGRAD FAILS TO FIND IMPROVEMENT", which a line
    search from a point already at the minimum says or not as the rounding falls);
  - the change of MIGRAD's own error matrix in the EDM line, and where MIGRAD's own matrix is
    the error matrix (the status says UNCERTAINTY, or the matrix listing is marked APPROXIMATE)
    its errors, matrix and correlations; the numbers of MINOS's trial line and of the errors
    it states are compared as numbers.
Reference line numbers (of failures and exemptions) are those of the classic printout.
Exit status 0 when they agree, 1 with the differences listed, 77 when the reference is absent.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][-+]?\d+)?"
# The classic MNCONTOUR minimises the other parameters at its points only until EDM < 2.5E-05
# UP, which leaves a minimised coordinate up to sqrt(2.5E-05) of its error from the true
# minimum: its points are the same within that.
CONTOUR_PRECISION = math.sqrt(2.5e-5)


def number(text):
    if not isinstance(text, str):
        return float(text)
    return float(text.replace("D", "E").replace("d", "e"))


def unit(text):
    """One unit in the last digit a printed number shows."""
    text = text.strip().upper()
    mantissa, _, exponent = text.partition("E")
    decimals = len(mantissa.partition(".")[2])
    return 10.0 ** (int(exponent or 0) - decimals)


def run_session(orvanda, session_in, shared):
    lines = open(session_in).read().split("\n")
    stdin = "\n".join(l for l in lines if not l.startswith("#! "))
    with tempfile.TemporaryDirectory(prefix="orvanda-minuit.") as work:
        # The working directory as run_session.sh makes it: the fixture and the shared files.
        fixture = os.path.splitext(session_in)[0] + ".fix"
        if os.path.isdir(fixture):
            shutil.copytree(fixture, work, dirs_exist_ok=True)
        for l in lines:
            if l.startswith("#! shared "):
                shutil.copy(os.path.join(shared, l[len("#! shared "):].strip()), work)
        os.makedirs(os.path.join(work, "home"))
        os.makedirs(os.path.join(work, "orvanda_dir"))
        env = {"HOME": os.path.join(work, "home"), "USER": "tester", "LOGNAME": "tester",
               "KELVOR_TERMINAL_TYPE": "NONGRAPHICS", "ORVANDA_DIR": os.path.join(work, "orvanda_dir"),
               "TERM": "dumb", "LANG": "C", "LC_ALL": "C", "TZ": "UTC", "PATH": os.environ.get("PATH", "")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        done = subprocess.run([orvanda], input=stdin, capture_output=True, text=True, cwd=work, env=env, timeout=900)
    return done.stdout.split("\n")


def our_printout(stdout):
    start = next(i for i, l in enumerate(stdout) if l.startswith("  ORVANDA MINIMISER"))
    end = next(i for i, l in enumerate(stdout) if "END OF MINIMISER COMMAND INPUT" in l and i > start)
    return [l for l in stdout[start:end + 1] if not l.startswith(" MINUIT >> ")]


def reference_printout(path):
    lines = open(path).read().rstrip("\n").split("\n")
    end = next(i for i, l in enumerate(lines) if "END OF MINUIT COMMAND INPUT" in l)
    return lines[:end + 1]


ROW = r"^ {1,3}\d+ {2,7}\S"


def mask(line):
    """A line of the minimiser's path: its words are compared, not its numbers."""
    if line.startswith("                     EDM="):
        return " EDM= #"
    if line.startswith("  EXT PARAMETER"):
        line = line[:30] + "#" + line[43:]  # CURRENT GUESS, APPROXIMATE or blank: how far it got
    # Whether a step of the path ends within the at-limit test of a limit is the path too.
    line = line.replace("** at limit **", " #")
    # Numbers side by side stay apart whatever their signs (a noise element of a matrix row).
    return re.sub(r"\s+", " ", re.sub(NUMBER, " #", line)).rstrip()


def progress_block_end(lines, i):
    """The end of MIGRAD's progress block starting at the blank line i, or None."""
    if not (lines[i] == "" and i + 1 < len(lines) and re.match(r"^ FCN=.*STATUS=PROGRESS", lines[i + 1])):
        return None
    j = i + 6
    while j < len(lines) and re.match(ROW, lines[j]):
        j += 1
    if j < len(lines) and lines[j].startswith(" RELATIVE CHANGE IN COV. MATRIX="):
        j += 1
    return j


def ends_minos_side(line):
    return bool(re.match(r"^ +THE (POSITIVE|NEGATIVE) MINOS ERROR|^ +\*{10,}$|^ \*{10}$", line)) or any(
        w in line for w in ("MINOS ERROR NOT", "NOT CALCULATED", "EXCEEDS ITS LIMIT", "MINUIT WARNING", "NEW MINIMUM"))


def path_free(lines):
    """The printout with what it owes to the minimiser's path taken out, as pairs of a line
    and its number in the printout:
      - a run of MIGRAD's progress blocks (how many there are is the number of its steps)
        stands as its first block, masked;
      - the minimisations of one MINOS side (one at each point its search tried) stand as the
        last, masked: the crossing is interpolated between the points tried."""
    out = []
    i = 0
    while i < len(lines):
        if lines[i] == " MIGRAD FAILS TO FIND IMPROVEMENT" and lines[i + 1:i + 3] == ["", " MIGRAD MINIMIZATION HAS CONVERGED."]:
            # A line search that fails with MIGRAD's distance already below its goal (it then
            # converges at once): the step from a point at the minimum lowered F or not as its
            # last bits fell.
            i += 1
            continue
        end = progress_block_end(lines, i)
        if end is not None:
            out += [(mask(lines[k]), k) for k in range(i, end)]
            while end < len(lines) and progress_block_end(lines, end) is not None:
                end = progress_block_end(lines, end)
            i = end
            continue
        out.append((lines[i], i))
        if not re.match(r"^ PARAMETER +\d+ SET TO", lines[i]):
            i += 1
            continue
        j = i + 1
        while j < len(lines) and not ends_minos_side(lines[j]):
            j += 1
        def convergence(k):
            return lines[k] == "" and k + 1 < j and lines[k + 1].startswith(" MIGRAD ")
        starts = [k for k in range(i + 1, j) if lines[k].startswith(" START MIGRAD MINIMIZATION.")]
        starts = starts or [k for k in range(i + 1, j) if convergence(k)]
        if starts:
            # Whether its first line search lowered a function already at its minimum by a
            # rounding is the path too (printout level 3).
            out += [(mask(lines[k]), k) for k in range(starts[-1], j)
                    if lines[k] != " MIGRAD FAILS TO FIND IMPROVEMENT"]
        i = j
    return out


class Directives:
    def __init__(self, session_in):
        self.reference = None
        self.exact = {}        # (name, column) -> value
        self.exact_cov = None
        self.exempt = set()    # reference line numbers, 1-based
        self.exempt_error = set()
        self.sign = set()
        self.differ = []       # (first, last, count): reference lines for count lines of ours
        for line in open(session_in):
            words = line.split()
            if len(words) < 2 or words[0] != "#!":
                continue
            key, args = words[1], words[2:]
            if key == "minuit-reference":
                self.reference = args[0]
            elif key == "minuit-exact":
                self.exact[(args[0], args[1])] = float(args[2])
            elif key == "minuit-exact-cov":
                values = [float(a) for a in args]
                n = int(round(math.sqrt(len(values))))
                self.exact_cov = [values[i * n:(i + 1) * n] for i in range(n)]
            elif key == "minuit-exempt":
                first, _, last = args[0].partition("-")
                self.exempt.update(range(int(first), int(last or first) + 1))
            elif key == "minuit-exempt-error":
                self.exempt_error.add(args[0])
            elif key == "minuit-sign":
                self.sign.add(args[0])
            elif key == "minuit-differ":
                first, _, last = args[0].partition("-")
                self.differ.append((int(first), int(last or first), int(args[1])))


class Comparison:
    def __init__(self, directives, ours, ref):
        self.directives = directives
        ours, ref = path_free(ours), path_free(ref)
        # The stretches where the two differ in length are taken out of both, the first first,
        # so that what comes before each stands side by side.
        for first, last, count in sorted(directives.differ):
            at = next((i for i, (_, k) in enumerate(ref) if k + 1 >= first), len(ref))
            end = at
            while end < len(ref) and ref[end][1] + 1 <= last:
                end += 1
            del ref[at:end]
            del ours[at:at + count]
        self.ours = [text for text, _ in ours]
        self.ref = [text for text, _ in ref]
        self.ref_number = [k for _, k in ref]
        self.parabolic = {}  # parameter name -> its latest error in the reference's tables
        self.approximate = False  # the table after a status with MIGRAD's own matrix
        self.problems = []
        self.up = 1.0
        self.errors = {}     # parameter name -> latest parabolic error (reference)
        self.names = []      # parameter names in order
        self.fixed = set()   # the names the latest table shows fixed
        self.table = None    # the kind of parameter table being read
        self.matrix = []     # rows of the error matrix being read
        self.plot = False

    def fail(self, i, text):
        self.problems.append("reference line %d: %s\n  ours:      %r\n  reference: %r"
                             % (self.ref_number[i] + 1, text, self.ours[i], self.ref[i]))

    def close(self, ours, ref, tol, exact=None):
        """Equal within tol, noise on both sides, or ours nearer the exact answer."""
        if abs(ours - ref) <= tol:
            return True
        if exact is not None and abs(ours - exact) <= abs(ref - exact) + 1e-12 * max(1.0, abs(exact)):
            return True
        return False

    def scale(self, name):
        return self.errors.get(name, self.parabolic.get(name, 1.0))

    def remember_errors(self, r):
        """The error of a parameter row printed alike by both: it still sets the scales."""
        try:
            error = abs(number(r[30:44].strip()))
        except ValueError:
            return
        name = r[4:16].strip()
        if not self.approximate:
            self.parabolic[name] = error
        if self.table == "minos":
            self.errors[name] = error

    # ---- line kinds

    def status_line(self, i, o, r):
        pattern = r"^ FCN=(.{15}) FROM (.{8})  STATUS=(.{10})\s*\d+ CALLS\s+\d+ TOTAL$"
        mo, mr = re.match(pattern, o), re.match(pattern, r)
        if not mo or not mr or mo.group(2) != mr.group(2) or mo.group(3) != mr.group(3):
            return self.fail(i, "status line differs")
        self.function_value(i, mo.group(1), mr.group(1))

    def function_value(self, i, o, r):
        fo, fr = number(o), number(r)
        noise = abs(fo) < 1e-10 * self.up and abs(fr) < 1e-10 * self.up
        if not noise and not self.close(fo, fr, 1e-6 * max(self.up, abs(fr)) + unit(r), self.directives.exact.get(("FMIN", "value"))):
            self.fail(i, "function value differs")

    def edm_line(self, i, o, r):
        # The change of MIGRAD's own matrix at its last step is its path too.
        def words(line):
            return re.sub(r"UNCERTAINTY=\s*" + NUMBER + "%", "UNCERTAINTY=#%", line[35:])
        if o[:21] != r[:21] or words(o) != words(r):
            self.fail(i, "EDM line differs")

    def numbers_line(self, i, o, r, tol):
        """The same words and each number within tol (of the reference's number) or a unit in its
        last digit."""
        if mask(o) != mask(r):
            return self.fail(i, "line differs")
        for a, b in zip(re.findall(NUMBER, o), re.findall(NUMBER, r)):
            if not self.close(number(a), number(b), tol + unit(b)):
                return self.fail(i, "number differs")

    def error_of(self, line):
        """The latest parabolic error of the parameter a line names (1 when none is known)."""
        words = re.split(r"[\s,]+", line)
        return next((self.parabolic[w] for w in words if w in self.parabolic), 1.0)

    def parameter_row(self, i, o, r):
        if o[:16] != r[:16]:
            return self.fail(i, "parameter row differs")
        name = r[4:16].strip()
        fields_o = [o[16 + 14 * k:30 + 14 * k] for k in range(4)]
        fields_r = [r[16 + 14 * k:30 + 14 * k] for k in range(4)]
        if "fixed" in r:
            return None if o == r else self.fail(i, "fixed row differs")
        columns = {"value": 0} if self.approximate else {"value": 0, "error": 1}
        if self.table == "minos":
            columns.update({"minos-": 2, "minos+": 3})
        elif self.table == "hesse":
            columns.update({"internal": 3})
        try:
            error = abs(number(fields_r[1]))
        except ValueError:
            return self.fail(i, "no error in the reference row")
        tol = 1e-3 * error
        if not self.approximate:
            self.parabolic[name] = error
        for column, k in columns.items():
            if column == "error" and name in self.directives.exempt_error:
                continue
            a, b = fields_o[k].strip(), fields_r[k].strip()
            if not re.fullmatch(NUMBER, b) or not re.fullmatch(NUMBER, a):
                if a != b:
                    self.fail(i, "column %s differs" % column)
                continue
            va, vb = number(a), number(b)
            exact = self.directives.exact.get((name, "value" if column == "internal" else column))
            if abs(va) < 1e-6 * error and abs(vb) < 1e-6 * error:
                continue
            if not self.close(va, vb, tol + unit(b), exact):
                self.fail(i, "%s of %s differs beyond 1e-3 of its error" % (column, name))
        if self.table == "minos":
            self.errors[name] = error

    def matrix_rows(self, first):
        """Compares the error matrix starting at reference line first; returns the next line."""
        j = first
        rows_o, rows_r, rows_u = [], [], []
        while j < len(self.ref) and re.fullmatch(r"(\s*" + NUMBER + ")+\s*", self.ref[j] or "x"):
            rows_o.append([number(t) for t in re.findall(NUMBER, self.ours[j])])
            rows_r.append([number(t) for t in re.findall(NUMBER, self.ref[j])])
            units = [unit(t) for t in re.findall(NUMBER, self.ref[j])]
            rows_u.append(units)
            j += 1
        n = len(rows_r)
        # MIGRAD's own matrix (marked approximate after it) is its path: only its form counts.
        approximate = self.approximate or j < len(self.ref) and self.ref[j] == " ERR MATRIX APPROXIMATE"
        for a in range(n):
            if len(rows_o[a]) != len(rows_r[a]):
                self.fail(first + a, "matrix row length differs")
                continue
            if approximate:
                continue
            for b in range(len(rows_r[a])):
                name_a = self.free_name(a)
                name_b = self.free_name(b)
                if name_a in self.directives.exempt_error or name_b in self.directives.exempt_error:
                    continue
                scale = math.sqrt(abs(rows_r[a][a] * rows_r[b][b])) if b < len(rows_r) else 1.0
                vo, vr = rows_o[a][b], rows_r[a][b]
                if self.by_size(name_a, name_b):
                    vo, vr = abs(vo), abs(vr)
                if abs(vo) < 1e-3 * scale and abs(vr) < 1e-3 * scale:
                    continue
                exact = self.directives.exact_cov[a][b] if self.directives.exact_cov else None
                if exact is not None and self.by_size(name_a, name_b):
                    exact = abs(exact)
                if not self.close(vo, vr, 2e-3 * scale + rows_u[a][b], exact):
                    self.fail(first + a, "error matrix element (%d,%d) differs" % (a + 1, b + 1))
        return j

    def triangle_rows(self, first):
        """Compares an error matrix printed as its lower triangle (the page too narrow for its
        rows), rows wrapped over lines, starting at reference line first; returns the next line."""
        j = first
        flat_o, flat_r, units, line_of = [], [], [], []
        while j < len(self.ref) and re.fullmatch(r"(\s*" + NUMBER + ")+\s*", self.ref[j] or "x"):
            found_o = re.findall(NUMBER, self.ours[j])
            found_r = re.findall(NUMBER, self.ref[j])
            if len(found_o) != len(found_r):
                self.fail(j, "matrix row length differs")
                return j + 1
            flat_o += [number(t) for t in found_o]
            flat_r += [number(t) for t in found_r]
            units += [unit(t) for t in found_r]
            line_of += [j] * len(found_r)
            j += 1
        # Row a holds a + 1 elements: the diagonal is the last of each.
        starts, k = [], 0
        while k < len(flat_r):
            starts.append(k)
            k += len(starts)
        diagonal = [flat_r[starts[a] + a] if starts[a] + a < len(flat_r) else 1.0 for a in range(len(starts))]
        approximate = self.approximate or j < len(self.ref) and self.ref[j] == " ERR MATRIX APPROXIMATE"
        for a, start in enumerate(starts):
            for b in range(a + 1):
                k = start + b
                if approximate or k >= len(flat_r):
                    continue
                name_a = self.free_name(a)
                name_b = self.free_name(b)
                if name_a in self.directives.exempt_error or name_b in self.directives.exempt_error:
                    continue
                scale = math.sqrt(abs(diagonal[a] * diagonal[b]))
                vo, vr = flat_o[k], flat_r[k]
                if self.by_size(name_a, name_b):
                    vo, vr = abs(vo), abs(vr)
                if abs(vo) < 1e-3 * scale and abs(vr) < 1e-3 * scale:
                    continue
                if not self.close(vo, vr, 2e-3 * scale + units[k]):
                    self.fail(line_of[k], "error matrix element (%d,%d) differs" % (a + 1, b + 1))
        return j

    def free_name(self, i):
        """The name of the i-th free parameter (0-based), in the order of the numbers: the rows
        and columns of the error matrix, and the columns of the correlations."""
        free = [n for n in self.names if n not in self.fixed]
        return free[i] if 0 <= i < len(free) else ""

    def by_size(self, name_a, name_b):
        """Whether an off-diagonal entry of the pair is compared without its sign (minuit-sign)."""
        return (name_a in self.directives.sign) != (name_b in self.directives.sign)

    def correlation_row(self, i, o, r):
        # I9 number, F9.5 global coefficient, a blank, then F6.3 coefficients side by side.
        def fields(line):
            return [line[9:18]] + [line[19 + 6 * k:25 + 6 * k] for k in range((len(line.rstrip()) - 19) // 6)]
        fo, fr = fields(o), fields(r)
        if o[:9] != r[:9] or len(fo) != len(fr):
            return self.fail(i, "correlation row differs")
        row = int(r[:9]) - 1
        c = self.directives.exact_cov
        after = next((k for k in range(i, len(self.ref)) if not re.match(r"^ {6,8}\d+ +-?\d\.\d{5} ", self.ref[k])), i)
        if self.approximate or self.ref[after] == " ERR MATRIX APPROXIMATE":
            return None
        name = lambda n: self.names[n] if 0 <= n < len(self.names) else ""
        for k, (a, b) in enumerate(zip(fo, fr)):
            signless = k > 0 and self.by_size(name(row), self.free_name(k - 1))
            if signless:
                a, b = a.replace("-", " "), b.replace("-", " ")
            exact = None
            if c:
                exact = exact_global(c, row) if k == 0 else c[row][k - 1] / math.sqrt(c[row][row] * c[k - 1][k - 1])
                if signless:
                    exact = abs(exact)
            if not self.close(number(a), number(b), 1e-3 + unit(b), exact):
                self.fail(i, "correlation coefficient differs")

    def contour_list_row(self, i, o, r, k1, k2):
        for start in (0, 41):
            a, b = o[start:start + 32], r[start:start + 32]
            if not b.strip():
                if a.strip():
                    self.fail(i, "contour list has a point more")
                continue
            if a[:6] != b[:6]:
                return self.fail(i, "contour point number differs")
            for k, name in ((0, k1), (1, k2)):
                va, vb = number(a[6 + 13 * k:19 + 13 * k]), number(b[6 + 13 * k:19 + 13 * k])
                error = self.scale(name)
                if abs(va) < 1e-6 * error and abs(vb) < 1e-6 * error:
                    continue
                if not self.close(va, vb, CONTOUR_PRECISION * error + unit(b[6 + 13 * k:19 + 13 * k])):
                    self.fail(i, "contour point coordinate differs beyond %g of %s's error" % (CONTOUR_PRECISION, name))

    def plot_block(self, first, marks):
        """A line-printer plot from reference line first to its ONE COLUMN line."""
        end = first
        while end < len(self.ref) and "ONE COLUMN=" not in self.ref[end]:
            end += 1
        ours, ref = self.ours[first:end], self.ref[first:end]
        unmark_centre(ours, ref)
        j = first
        mo, mr = set(), set()
        while j < end:
            o, r = ours[j - first], ref[j - first]
            for c in range(max(len(o), len(r))):
                co = o[c] if c < len(o) else " "
                cr = r[c] if c < len(r) else " "
                if co in marks:
                    mo.add((j, c))
                if cr in marks:
                    mr.add((j, c))
                if co != cr and co not in marks + "." and cr not in marks + ".":
                    self.fail(j, "plot differs")
                if co != cr and (co == "." or cr == ".") and co not in marks and cr not in marks:
                    # A dotted line may only give way to a mark.
                    self.fail(j, "plot differs")
            j += 1
        def near(p, s):
            return any(abs(p[0] - q[0]) <= 1 and abs(p[1] - q[1]) <= 1 for q in s)
        # A point beside the centre, a cell away, may share its cell in the other plot and be
        # hidden by the overprint there: one mark more or less for each "&".
        overprints = sum(ours[p[0] - first][p[1]] == "&" for p in mo) + sum(ref[p[0] - first][p[1]] == "&" for p in mr)
        if abs(len(mo) - len(mr)) > overprints or not all(near(p, mr) for p in mo) or not all(near(p, mo) for p in mr):
            self.fail(first, "plot marks differ by more than a cell")
        return j

    def map_block(self, first):
        """CONTOUR's character map from reference line first to its x scale. With an even
        number of columns the minimum lies on the middle line, and which of the two cells
        beside it holds its row and column of '*' (and the middle mark under the map) is a
        rounding: then the map is compared without the marks of the minimum and the zero
        lines, and the scale without its spacing."""
        end = first
        while end < len(self.ref) and not re.fullmatch(r" {14}I *I *I *", self.ref[end]):
            end += 1
        if end >= len(self.ref):
            return first
        columns = len(self.ref[end].rstrip()) - 14
        even = columns % 2 == 0
        plain = str.maketrans("*:-+", "    ")
        for j in range(first, end):
            o, r = self.ours[j], self.ref[j]
            if o != r and not (even and o.translate(plain) == r.translate(plain)):
                self.fail(j, "map row differs")
        for j in range(end, min(end + 3, len(self.ref))):
            o, r = self.ours[j], self.ref[j]
            if "X-AXIS" in r:
                return j
            if o != r and not (even and o.split() == r.split()):
                self.fail(j, "map scale differs")
        return end + 3

    def compare(self):
        if len(self.ours) != len(self.ref):
            self.problems.append("%d lines against %d in the reference" % (len(self.ours), len(self.ref)))
            return
        contour_pair = None
        i = 1
        last = len(self.ref) - 1
        while i < last:
            o, r = self.ours[i], self.ref[i]
            if r.startswith("     1 '") or re.match(r"^ +\d+ '", r):
                self.names.append(r.split("'")[1].strip())
            up = re.search(r"ERR DEF=\s*(" + NUMBER + ")", r)
            if up:
                self.up = number(up.group(1))
            # The command's echo, its word shortened or not (MNC 1 2 6).
            echo = re.match(r"^ \*\* *\d+ \*\*MNC[A-Z]*(.*)$", r)
            if echo:
                nums = re.findall(NUMBER, echo.group(1))
                contour_pair = (self.names[int(float(nums[0])) - 1], self.names[int(float(nums[1])) - 1])
            if r.startswith("                     EDM="):
                self.approximate = "UNCERTAINTY=" in r
            if r.startswith("  NO.   NAME"):
                self.table = ("minos" if "NEGATIVE" in r else "hesse" if "INTERNAL" in self.ref[i - 1] else "step")
            if self.table and re.match(ROW, r):
                (self.fixed.add if "fixed" in r else self.fixed.discard)(r[4:16].strip())
            if self.ref_number[i] + 1 in self.directives.exempt:
                i += 1
                continue
            if r.startswith(" Y-AXIS: PARAMETER") and ":" not in r[18:24] or r.startswith("1SCAN OF"):
                if o != r:
                    self.fail(i, "plot heading differs")
                i = self.plot_block(i + 1, "X" if r.startswith(" Y-AXIS") else "*&X")
                continue
            if r.startswith(" Y-AXIS: PARAMETER") and ":" in r[18:24]:
                if o != r:
                    self.fail(i, "map heading differs")
                i = self.map_block(i + 1)
                continue
            if r.startswith(" EXTERNAL ERROR MATRIX."):
                if o != r:
                    self.fail(i, "matrix heading differs")
                if i + 1 < len(self.ref) and self.ref[i + 1] == " ELEMENTS ABOVE DIAGONAL ARE NOT PRINTED.":
                    if self.ours[i + 1] != self.ref[i + 1]:
                        self.fail(i + 1, "line differs")
                    i = self.triangle_rows(i + 2)
                    continue
                i = self.matrix_rows(i + 1)
                continue
            if o == r:
                if re.match(ROW, r) and self.table and "fixed" not in r:
                    self.remember_errors(r)
                i += 1
                continue
            if r.startswith(" FCN=") and "FROM" in r:
                self.status_line(i, o, r)
            elif r.startswith("                     EDM="):
                self.edm_line(i, o, r)
            elif re.match(r"^ {1,3}\d+ {2,7}\S", r) and self.table:
                self.parameter_row(i, o, r)
            elif re.match(r"^ {6,8}\d+ +-?\d\.\d{5} ", r):
                self.correlation_row(i, o, r)
            elif "POINTS ON CONTOUR.   FMIN=" in r:
                self.function_value(i, o[32:45], r[32:45])
                if o[:32] != r[:32] or o[45:] != r[45:]:
                    self.fail(i, "contour list heading differs")
            elif re.match(r"^ +\d+ +" + NUMBER, r) and contour_pair and len(r) > 31:
                self.contour_list_row(i, o, r, *contour_pair)
            elif re.match(r"^ PARAMETER +\d+ SET TO", r):
                self.numbers_line(i, o, r, 0.0)
            elif re.match(r"^ +THE (POSITIVE|NEGATIVE) MINOS ERROR OF PARAMETER", r):
                self.numbers_line(i, o, r, 1e-3 * self.error_of(r))
            elif self.ref[i - 1] == "  CALLS  ORIGIN         MESSAGE" or re.match(r"^ {0,6}\d+ \S.{9} ", r) and \
                    "  CALLS  ORIGIN         MESSAGE" in self.ref[max(i - 12, 0):i]:
                # The warnings SET WARNINGS lists: the calls made by each are the path's.
                if o[7:] != r[7:] or not re.fullmatch(r" *\d+", o[:7]):
                    self.fail(i, "warning list row differs")
            elif re.fullmatch(r" UNIT +\d+ IS NOT OPENED\.", r):
                # The save unit's number is the calling program's.
                if not re.fullmatch(r" UNIT +\d+ IS NOT OPENED\.", o) or len(o) != len(r):
                    self.fail(i, "line differs")
            elif re.fullmatch(r" +\d+  .{10}( [ -]\d\.\d{4}E[-+]\d\d){3}    \S+", r) and len(r) > 60 and \
                    " CHECK OF GRADIENT CALCULATION IN FCN" in self.ref[max(i - 12, 0):i]:
                # SET GRADIENT's check: its own derivative and that derivative's spread are the
                # path's, as the derivative column of a table is.
                if o[:36] != r[:36] or o[60:] != r[60:]:
                    self.fail(i, "gradient check row differs")
            elif r.startswith(" FUNCTION VALUES: F(I)="):
                self.function_value(i, o[23:35], r[23:35])
                if o[35:] != r[35:]:
                    self.fail(i, "function values line differs")
            else:
                self.fail(i, "line differs")
            i += 1


def centre_lines(rows):
    """The row and column of the dotted lines through a plot's centre (None when not one)."""
    frame = [i for i, r in enumerate(rows) if "/" in r]
    plot = rows[:frame[0]] if frame else rows
    if len(plot) < 3:
        return None, None
    right = len(plot[0].rstrip()) - 1
    interior = range(1, len(plot) - 1)
    def blank(i, c):
        return c >= len(plot[i]) or plot[i][c] == " "
    row = [i for i in interior if sum(blank(i, c) for c in range(19, right)) <= 1]
    col = [c for c in range(19, right) if sum(blank(i, c) for i in interior) <= 1]
    return (row[0] if len(row) == 1 else None), (col[0] if len(col) == 1 else None)


def unmark_centre(ours, ref):
    """Where the centre lies on a cell edge, its dotted lines may stand a row or column apart:
    then both are taken out before the plots are compared."""
    (ro, co), (rr, cr) = centre_lines(ours), centre_lines(ref)
    def clear(rows, i, c):
        if c < len(rows[i]) and rows[i][c] == ".":
            rows[i] = rows[i][:c] + " " + rows[i][c + 1:]
    if None not in (ro, rr) and abs(ro - rr) == 1:
        for rows, i in ((ours, ro), (ref, rr)):
            for c in range(19, len(rows[0].rstrip()) - 1):
                clear(rows, i, c)
    if None not in (co, cr) and abs(co - cr) == 1:
        for rows, c in ((ours, co), (ref, cr)):
            for i in range(1, len(rows)):
                if "/" in rows[i]:
                    break
                if rows[i + 1:] and "/" not in rows[i + 1]:
                    clear(rows, i, c)
    # Where the lines cross (the centre, drawn blank), the cells of both centres are blanked.
    if None not in (ro, rr, co, cr) and (ro != rr or co != cr):
        for i in {ro, rr}:
            for c in {co, cr}:
                clear(ours, i, c)
                clear(ref, i, c)


def exact_global(c, k):
    n = len(c)
    # The global correlation: sqrt(1 - 1/(V_kk * (V^-1)_kk)), by Gauss-Jordan on a copy.
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(c)]
    for col in range(n):
        pivot = a[col][col]
        a[col] = [x / pivot for x in a[col]]
        for r in range(n):
            if r != col:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    product = c[k][k] * a[k][n + k]
    return math.sqrt(1.0 - 1.0 / product) if product > 1.0 else 0.0


def checks(session_in, results):
    """The session's closing lines: each value, error, MINOS error, covariance and the last
    function value of RESULTS (a classic run's 17-digit results) as an expression that prints
    1 when ours is within 1e-3 of the parameter's error (2e-3 of the covariance's scale, 1e-6
    UP of the function value) or nearer the exact answer the session states."""
    directives = Directives(session_in)
    text = open(results).read()
    # A run of several MINUIT rounds: the numbers after the last one count.
    text = text[text.rfind("After MNINTR"):] if "After MNINTR" in text else text
    params = re.findall(r"MNPOUT\(\s*\d+\) name='(.*?)'\n\s+value\s+=\s+(\S+)\n\s+error \(parab.\)\s+=\s+(\S+)", text)
    minos = re.findall(r"MINOS positive\s+=\s+(\S+)\n\s+MINOS negative\s+=\s+(\S+)", text)
    fmin = number(re.search(r"MNSTAT FMIN\s+=\s+(\S+)", text).group(1))
    up = number(re.search(r"MNSTAT ERRDEF =\s+(\S+)", text).group(1))
    rows = re.search(r"MNEMAT covariance matrix.*?\n((?:\s+\S+.*\n)+?)function", text).group(1).split("\n")
    cov = [[number(v) for v in row.split()] for row in rows if row.strip()]
    # Packed over the free parameters ("2x2 used"): zeros make up the rows and columns left.
    cov = [row + [0.0] * (len(params) - len(row)) for row in cov]
    cov += [[0.0] * len(params) for _ in range(len(params) - len(cov))]
    def g(x):
        return ("%.10g" % x).upper().replace("E+", "E")
    def check(expr, ref, tol, exact=None):
        if exact is None:
            return "= ABS(%s) <= %s" % (expr, g(tol)) if ref == 0 else "= ABS(%s-(%s)) <= %s" % (expr, g(ref), g(tol))
        near = abs(ref - exact) + 1e-12 * max(1.0, abs(exact))
        return "= (ABS(%s-(%s)) <= %s) + (ABS(%s-(%s)) <= %s) > 0" % (expr, g(ref), g(tol), expr, g(exact), g(near))
    # A classic run that ended in NaN (the settled cases where ours is right) is checked
    # against the exact answers the session states instead.
    def known(x, column):
        x = number(x)
        return directives.exact.get(column, x) if math.isnan(x) else x
    for k in range(len(params)):
        for j in range(len(params)):
            if math.isnan(cov[k][j]) and directives.exact_cov:
                cov[k][j] = directives.exact_cov[k][j]
    params = [(n, known(v, (n.strip(), "value")), known(e, (n.strip(), "error"))) for n, v, e in params]
    lines = []
    for k, ((name, value, error), (plus, minus)) in enumerate(zip(params, minos), 1):
        name = name.strip()
        tol = 1e-3 * number(error) if number(error) > 0 else 1e-3
        lines.append(check(name, number(value), tol, directives.exact.get((name, "value"))))
        lines.append(check("FIT$ERROR[%d]" % k, number(error), tol, directives.exact.get((name, "error"))))
        lines.append(check("FIT$MINOSERR[%d,1]" % k, number(plus), tol, directives.exact.get((name, "minos+"))))
        lines.append(check("FIT$MINOSERR[%d,2]" % k, number(minus), tol, directives.exact.get((name, "minos-"))))
        for j in range(len(params)):
            scale = math.sqrt(abs(cov[k - 1][k - 1] * cov[j][j]))
            exact = directives.exact_cov[k - 1][j] if directives.exact_cov else None
            lines.append(check("FIT$COVM[%d,%d]" % (k, j + 1), cov[k - 1][j], 2e-3 * scale if scale > 0 else 1e-9, exact))
    lines.append(check("FIT$CHISQ", fmin, 1e-6 * max(up, abs(fmin)), directives.exact.get(("FMIN", "value"))))
    print("\n".join(lines + ["EXIT"]))
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "checks":
        return checks(sys.argv[2], sys.argv[3])
    orvanda, session_in = os.path.realpath(sys.argv[1]), sys.argv[2]
    directives = Directives(session_in)
    shared = os.environ.get("ORVANDA_SHARED_DIR",
                            os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "..", "shared"))
    reference = os.path.join(shared, directives.reference)
    if not os.path.isfile(reference):
        print("skipped: no shared file %s" % directives.reference)
        return 77
    comparison = Comparison(directives, our_printout(run_session(orvanda, session_in, shared)), reference_printout(reference))
    comparison.compare()
    if comparison.problems:
        print("\n".join(comparison.problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
