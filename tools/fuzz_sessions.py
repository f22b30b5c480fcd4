#!/usr/bin/env python3
"""Hostile-input sessions for orvanda: a user's mistakes and hostile files, many at a time.

Each session is a few command lines drawn from the templates below, their numbers replaced
by extreme values, run in a fresh folder holding small data files, a binary file, a FIFO
and a damaged save file. A session fails when it crashes, takes longer than the time limit,
grows beyond the memory limit, or makes a sanitizer speak; each failure is kept as
FAILDIR/NNNN.in with what it printed.

    tools/fuzz_sessions.py build/test-asan/orvanda --runs 500 --seed 1 --jobs 3 --family contour

A family chooses the templates: "files" (the readers, windows and settings), "contour"
(CONTOUR, DENSITY, GRID, SURFACE, SLICES, 3DPLOT and VOLUME), "drawing" (the drawing and
cursor commands, the pen on every page), "minuit" (MINUIT and its subcommands), "setedge"
(every SET keyword at the edges of the 32-bit range and at +-1e38, each followed by a
drawing), "logaxis" (logarithmic axes over extreme ranges and increments), "thickpen" (the
widest pens on every raster device), "idle" (the interrupt key while the session waits for
its next line, then read-backs), "prompts" (the interrupt key at the prompts of commands:
INQUIRE, HELP, parameter templates, operands, questions, typed cursor coordinates, INPUT,
MINUIT, scripts; then read-backs), "tics" (tic counts and axis lengths up to 1e38 under
GRAPH, SLICES, CONTOUR and DENSITY), "fills" (filled circles and wedges far off the page),
"polynomials" (the polynomial functions at degrees up to 2^31 and beyond), "nohup" (started
with the hang-up signal ignored, SIGHUP at the prompt and during commands: the session must
run to its end) or "all".
A session still running at the time limit is sent the interrupt key; one that neither
ends nor goes on to its next command within the grace time is a "hang", one that does is
a "slow" session only when it also passed the memory limit. In the families that draw far
off the page ("tics", "fills") a session past the time limit is a "run-away" and a file it
writes beyond --file-kb a "big file".

Figures printed at the end: sessions run, failures by kind, slowest session, largest
resident size.
"""
import argparse
import concurrent.futures
import os
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

NUMBERS = ["0", "-1", "1", "3", "1e30", "-1e30", "1e308", "-1e308", "1e-300", "2147483647",
           "2147483648", "-2147483649", "1000000000", "9223372036854775807", "32767", "0.5"]

# {n} is a hostile number; the rest is typed as it stands.
FILES = [
    "WINDOW\\TILE {n} {n} {n}",
    "WINDOW\\NOCONFIRM {n} 10 10 20 20",
    "WINDOW {n}",
    "READ s.dat x",
    "READ\\SCALARS s.dat a b",
    "READ\\MATRIX s.dat m {n}",
    "READ\\TEXT s.dat t",
    "READ\\TEXT\\BINARY b.dat (A1,2X{n}) t",
    "READ\\SCALARS\\BINARY b.dat (I4,2X{n},I4) p q",
    "READ\\MATRIX\\BINARY b.dat (I4,X{n},I4) mm 2",
    "READ\\BINARY b.dat (I4,X{n},I4) u v",
    "READ\\FORMAT s.dat ({n}F10.2) x",
    "SET NSXINC {n}",
    "SET NLXINC {n}",
    "SET NSYINC {n}",
    "SET YLWIND {n}",
    "SET XMIN {n}",
    "SET CHARSZ {n}",
    "SET PCHAR {n}",
    "SET PNG {n} {n}",
    "X=[1:10]",
    "Y=[{n};-{n};0]",
    "GRAPH X X",
    "GRAPH X Y ,, E",
    "REPLOT",
    "DEVICE PNG",
    "SAVE o{k}.sav",
    "RESTORE o{k}.sav",
    "RESTORE bad.sav",
    "HELP {n}",
    # FIFOs: no writer and the interrupt key a moment later, or a writer that closes.
    "%(sleep 0.3; kill -INT $PPID) &\nREAD ff y",
    "%(sleep 0.3; kill -INT $PPID) &\nRESTORE ff",
    "%(sleep 0.3; kill -INT $PPID) &\nUSE ff",
    "%(printf '1 2\\n' > ff) &\nREAD ff y",
]

# Matrices and scattered points first, so that the drawing commands have operands.
CONTOUR_SETUP = ["M = FOLD(RAN([1:100]),10)", "XV = [1:10]", "SX = RAN([1:30])", "SY = RAN([1:30])",
                 "SZ = SX*SY", "E = FOLD([1:4],2)"]
CONTOUR = [
    "SCALES {n} {n} {n} {n}",
    "AUTOSCALE OFF", "AUTOSCALE ON",
    "SET XLOG {n}", "SET YLOG {n}", "SET POSTRES {n}", "SET LEGSIZ {n}", "SET LABSIZ {n}",
    "SET %XUAXIS {n}", "SET %YLAXIS {n}", "SET CNTSEP {n}",
    "CONTOUR M {n}", "CONTOUR\\PARTIAL M {n}", "CONTOUR\\SPECIFIC M ({n}/{n})",
    "CONTOUR\\COORDINATES\\SPECIFIC XV XV M [1:1000]/1000", "CONTOUR\\SPECIFIC M [1:3]*{n}", "CONTOUR\\NOAXES XV XV M {n}",
    "CONTOUR\\LEGEND M {n} {n} {n}", "CONTOUR SX SY SZ {n}",
    "DENSITY M", "DENSITY\\PARTIAL M", "DENSITY\\BOXES M", "DENSITY\\POINTS M", "DENSITY\\RANDOM M",
    "DENSITY\\DIFFUSION M", "DENSITY\\COLOUR\\LEGEND M", "DENSITY\\PARTIAL SX SY SZ", "DENSITY E",
    "GRID\\XYOUT SX SY SZ {n} {n} GM", "GRID SX SY SZ GM {n} {n} {n} {n}",
    "SURFACE M {n} {n}", "SURFACE\\HISTOGRAM M {n} {n}", "SLICES M {n}", "SLICES\\NOAXES M {n} {n}",
    "3DPLOT SX SY SZ SZ*0+2", "VOLUME SX SY SZ", "DEVICE PNG",
]
DRAWING_SETUP = ["X = [1:10]", "Y = X*X"]
DRAWING = [
    "DEVICE PNG", "SET PNG {n} {n}", "SET LINTHK {n}", "SET CURSOR {n}", "SET TXTHIT {n}", "SET TXTANG {n}",
    "SET CHARSZ {n}", "SET %XLOC {n}", "SET %YLOC {n}", "SET COLOUR {n}",
    "GRAPH X Y", "LINE\\WORLD [1;2] [1;2] [3;2] [1;1] [1;1] [{n};{n}]", "LINE [{n};2] [1;{n}] [3;2] [4;5]",
    "ELLIPSE\\XYOUT\\NPTS 10 5 0 0 {n} {n} EX EY", "ELLIPSE 10 5 {n} {n} {n}",
    "ARC {n} {n} {n} {n} {n}", "FIGURE\\POLYGON {n} {n} {n} {n} {n}", "TEXT 'ab'", "TEXT\\ERASE",
    "PLOTTEXT {n} {n} 'ab'", "TILE {n} {n}", "DENSITY FOLD(X,2)", "REPLOT", "HARDCOPY S h.png",
]
MINUIT_SETUP = ["P1 = {n}", "P2 = {n}", "SCALAR\\VARY P1 P2"]
MINUIT = [
    "MINUIT -P1*P2\nSCAN\nRETURN", "MINUIT P1*P1+P2*P2\nSCAN 1 {n}\nMIGRAD\nRETURN",
    "MINUIT P1*P2\nSCAN 1 5 {n} {n}\nSIMPLEX\nRETURN", "MINUIT (P1-{n})^2+P2\nSEEK\nHESSE\nMINOS\nRETURN",
    "MINUIT P1/P2\nSET ERR {n}\nCONTOUR 1 2 {n}\nRETURN", "MINUIT P1*P2\nIMPROVE {n}\nRETURN",
    "MINUIT P1*P1+P2*P2\nMIGRAD\nSET PRINTOUT 2\nMNCONTOUR 1 2 {n}\nMINOS\nRETURN",
    "MINUIT (P1*P1-1)^2+P2*P2\nSET LIMITS 1 {n} {n}\nMIGRAD\nMINOS\nRETURN",
    # Keywords found inside the command word, after a word cut to 19 characters too.
    "MINUIT (P1-1)^2+P2*P2\nSETINPUT\nSET-INPUT {n}\nSETABCINP\nSHOWXCOV\nSHOWINPUT {n}\nRETURN",
    "MINUIT (P1-1)^2+P2*P2\nSET ABCDEFGHIJKLMNOPQRSTUVWXYZ\nSET*INPUT\nSETXINPUTXXXXXXXXXXXXXXXXXXXX {n}\nRETURN",
    # The function's units and the tolerances at 1E+-30.
    "MINUIT (P1-1)^2+P1*P2\nSET ERR 1E30\nSIMPLEX {n} 1E-30\nMIGRAD {n} 1E30\nRETURN",
    "MINUIT (P1-1)^2+P2*P2\nSET ERR 1E-30\nMIGRAD {n} 1E-30\nSIMPLEX {n} 1E30\nMINOS {n}\nRETURN",
    "MINUIT (P1-1)^2+P2*P2\nSET ERR {n}\nIMPROVE {n}\nSEEK {n} 1E30\nHESSE {n}\nRETURN",
    "= P1", "= P2",
]
FAMILIES = {"files": ([], FILES), "contour": (CONTOUR_SETUP, CONTOUR), "drawing": (DRAWING_SETUP, DRAWING),
            "minuit": (MINUIT_SETUP, MINUIT)}

# Idle interrupts: the session reads a pipe line by line, and SIGINT comes while it waits for
# the next line ("#! interrupt"), or between the two halves of a line ("#! split LINE").
# Every read-back "= NAME" must print the value last given to NAME.
IDLE_SETUP = ["#! idle", "IA = 1", "IB = 2"]
IDLE = ["IA = {k}", "IB = 1{k}", "IA = -{k}", "#! interrupt", "#! interrupt\nIA = 2{k}", "#! interrupt\n#! interrupt",
        "= IA", "= IB", "#! split IB = 3{k}", "#! interrupt\n= IA", "#! interrupt\n= IB", "#! split = IA"]
FAMILIES["idle"] = (IDLE_SETUP, IDLE)

# Prompts: "#! prompt LINE" types a command that asks for something, and the interrupt key
# comes once the question is shown; the question must be abandoned and the next line run as
# a command, so the read-backs after it print the values last given. The scripts (ask.ocm,
# param.ocm), the scripted cursor (cursor.txt: K, coordinates typed) and the help library
# are in the session's folder.
PROMPT_SETUP = ["#! idle", "IA = 1", "IB = 2", "PV = [1:30]", "PM = FOLD([1:4],2)", "SCALAR\\VARY P1", "P1 = 1"]
PROMPT_COMMANDS = ["INQUIRE `give a number' IA", "INQUIRE `two' IA IB", "@ask", "@param", "HELP", "HELP SET &",
                   "GRAPH", "LIST", "TEXT", "SET", "GET", "SET XMIN", "HARDCOPY", "DEVICE", "INPUT IA",
                   "INPUT\\MATRIX PM 2 2", "MINUIT PV = P1*PV", "FIGURE\\WORLD BOX 1 1 2 2", "FIGURE BOX",
                   "LIST\\PAGE PV", "WRITE", "SAVE", "KEYWORD", "WAIT 100"]
PROMPTS = ["#! prompt %s\nIA = {k}\n= IA" % c for c in PROMPT_COMMANDS] + [
    "#! prompt %s\n#! interrupt\nIB = 1{k}\n= IB" % c for c in PROMPT_COMMANDS] + ["= IA", "= IB", "IB = 2{k}"]
FAMILIES["prompts"] = (PROMPT_SETUP, PROMPTS)
PROMPT_FILES = {"ask.ocm": "INQUIRE `give a number' IA\nIA = 99\n", "param.ocm": "IB = ?1\nIB = 98\n",
                "cursor.txt": "5 5 K\n" * 50}

# Signals under nohup: started with SIGHUP ignored, the hang-up comes at the prompt
# ("#! hangup") and while a command runs ("#! busy LINE": the line, then the signal once
# it has run a moment); the session must run on to its end and keep its values.
NOHUP_SETUP = ["#! idle", "#! nohup", "IA = 1", "SCALAR\\DUMMY I", "GRAPH [1:3] [1:3]"]
NOHUP = ["#! hangup", "#! busy IA = SUM(I,I,1:{big})\n= IA", "IA = {k}", "= IA", "#! hangup\n= IA",
         "#! busy W = DET(IDENTITY(300)+1)", "#! busy GRAPH [1:{big}] [1:{big}]", "#! hangup\n#! hangup\nIA = 3{k}",
         "HARDCOPY S n.eps"]
FAMILIES["nohup"] = (NOHUP_SETUP, NOHUP)
BIG_COUNTS = ["1e5", "1e6", "3e6"]

# Run-aways by setting value: tic counts and axis lengths up to 1e38 before a drawing of a
# few points, filled shapes far larger than the page, polynomial recurrences of degree 2^31.
# Each template is a whole case: the setting, the drawing and its hardcopy.
HUGE = ["1e38", "-1e38", "1e9", "2147483647", "2147483648", "1e6", "65536", "100"]
TICS_SETUP = ["M = FOLD(RAN([1:100]),10)", "SX = RAN([1:30])", "SY = RAN([1:30])", "SZ = SX*SY"]
TIC_SETTINGS = ["NLXINC", "NSXINC", "NLYINC", "NSYINC", "XLAXIS", "YLAXIS", "%XLAXIS", "%YLAXIS", "XTICS", "YTICL"]
TIC_DRAWINGS = ["GRAPH [1;2] [1;2]", "GRAPH [1;2;3] [3;2;1]", "SLICES 2 [1;2;3] [1;2;3] [1;2;3]", "SLICES M 3",
                "CONTOUR M 5", "CONTOUR SX SY SZ 4", "DENSITY\\BOXES M", "DENSITY\\BOXES SX SY SZ"]
TICS = ["%sSET %s {h}\n%s\nHARDCOPY S t.%s" % (scales, word, draw, kind)
        for scales in ("SCALES 0 1 0 1\n", "AUTOSCALE ON\n", "SET XLOG 10\n") for word in TIC_SETTINGS
        for draw in TIC_DRAWINGS for kind in ("eps", "png")]
FILLS_SETUP = ["SCALES 0 1 0 1", "GRAPH [1;2] [1;2]"]
FILL_SHAPES = ["WORLD CIRCLE {h} 0 {h}", "WORLD CIRCLE {h} {h} {h}", "WORLD WEDGE 0 0 {h} 0 0 {h}",
               "WORLD WEDGE {h} {h} 0 0 {h} 1", "GRAPH CIRCLE {h} 0 0", "WORLD ELLIPSE {h} 1 0 0 {h}",
               "WORLD POLYGON 5 0 0 {h} {h}", "WORLD BOX -{h} -{h} {h} {h}", "WORLD ARC 0 0 {h} 0 0 {h}"]
FILLS = ["SET FILL {f}\nFIGURE\\NOCONFIRM\\%s\nHARDCOPY S f.%s" % (shape, kind)
         for shape in FILL_SHAPES for kind in ("eps", "png")] + ["DEVICE PNG", "DEVICE POSTSCRIPT"]
FILL_PATTERNS = ["1", "2", "5", "-1", "0", "2147483647"]
DEGREES = ["2147483647", "2147483648", "-2147483649", "1e9", "1e38", "65536", "1e6", "-1", "0"]
POLYNOMIALS = ["= PLM({d},1,[0.1;0.2])", "= PLM({d},{d},0.5)", "= LEGENDRE({d},0.5)", "= LEGENDRE({d},[0.1:0.9:0.2])",
               "= HERMITE({d},0.5)", "= CHEBY({d},0.5)", "= CHEBY({d},[-1;0;1])", "= PLMU({d},1,0.5)",
               "= PLMN({d},1,0.5)", "= LAGUERRE({d},0.5)", "X = LEGENDRE({d},[1:100]/100)", "= SUM(HERMITE({d},[1:3]))"]
FAMILIES.update({"tics": (TICS_SETUP, TICS), "fills": (FILLS_SETUP, FILLS), "polynomials": ([], POLYNOMIALS)})
BOUNDED_OUTPUT = {"tics", "fills"}
PLACEHOLDERS = {"{h}": HUGE, "{d}": DEGREES, "{f}": FILL_PATTERNS, "{big}": BIG_COUNTS}


def run_idle(program, folder, lines, env, limit_s, grace_s):
    """run_one for the families that type their lines one by one (idle, prompts, nohup):
    (kind, seconds, peak resident kB, output); a read-back that prints another value is a
    "lost line", a session that the hang-up ended a "hung up" one."""
    started = time.monotonic()
    nohup = "#! nohup" in lines

    def start():
        if nohup:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

    proc = subprocess.Popen([program], cwd=folder, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=start)
    output = bytearray()
    ended = False  # the output has ended: the program is gone, it does not hang

    def read_until(prompts, seconds):
        nonlocal ended
        end = time.monotonic() + seconds
        while output.count(b"ORVANDA:") < prompts and time.monotonic() < end:
            ready, _, _ = select.select([proc.stdout], [], [], 0.02)
            if ready:
                data = os.read(proc.stdout.fileno(), 65536)
                if not data:
                    ended = True
                    return False
                output.extend(data)
        return output.count(b"ORVANDA:") >= prompts

    def send(text):
        try:
            proc.stdin.write(text.encode())
            proc.stdin.flush()
        except OSError:
            pass

    def paused_after(done, seconds):
        """Reads until done(size at the call) holds and no more output comes for a moment;
        False when the time ran out or the output ended."""
        nonlocal ended
        size = len(output)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([proc.stdout], [], [], 0.05)
            data = os.read(proc.stdout.fileno(), 65536) if ready else b""
            if ready and not data:
                ended = True
                return False
            output.extend(data)
            if not data and done(size):
                return True
        return False

    def past_echo(line):
        """The output has grown past the echo of line: the command's question is waiting (an
        interrupt before the echo would belong to the wait for the line, not the command)."""
        def done(size):
            echo = output.find(line.encode() + b"\n", size)
            return echo >= 0 and len(output) > echo + len(line) + 1
        return done

    def at_command_prompt(size):
        # A command prompt starts its line; the questions of parameter templates do not.
        return output.endswith(b"\nORVANDA:") and len(output) > size

    def processor_seconds():
        with open("/proc/%d/stat" % proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    kind, values, checks = None, {}, []
    read_until(1, limit_s)
    for line in [piece for entry in lines for piece in entry.split("\n") if piece not in ("#! idle", "#! nohup")]:
        prompts = output.count(b"ORVANDA:") + 1
        if line == "#! interrupt":
            time.sleep(0.02)
            os.kill(proc.pid, signal.SIGINT)
            read_until(prompts, grace_s)
            continue
        if line == "#! hangup":
            os.kill(proc.pid, signal.SIGHUP)
            continue
        if line.startswith("#! prompt "):
            # The next line comes only once the question is abandoned: a line arriving with
            # the key would be read as the answer.
            line = line[len("#! prompt "):]
            send(line + "\n")
            paused_after(past_echo(line), limit_s)
            os.kill(proc.pid, signal.SIGINT)
            if not paused_after(at_command_prompt, grace_s + limit_s):
                kind = None if ended else "hang"
                break
            continue
        if line.startswith("#! busy "):
            line = line[len("#! busy "):]
            values.pop(line.partition(" = ")[0], None)
            send(line + "\n")
            try:
                begun = processor_seconds()
                end = time.monotonic() + limit_s
                while processor_seconds() < begun + 0.05 and time.monotonic() < end:
                    time.sleep(0.005)
            except OSError:
                pass
            os.kill(proc.pid, signal.SIGHUP)
            if not read_until(prompts, limit_s):
                kind = None if ended else "hang"
                break
            continue
        if line.startswith("#! split "):
            line = line[len("#! split "):]
            send(line[:len(line) // 2])
            time.sleep(0.02)
            os.kill(proc.pid, signal.SIGINT)
            send(line[len(line) // 2:] + "\n")
        else:
            send(line + "\n")
        name, _, value = line.partition(" = ")
        if name.isalnum() and value.lstrip("-").isdigit():
            values[name] = int(value)
        elif name.isalnum() and value:
            values.pop(name, None)  # a value the read-backs do not know
        elif line.startswith("= ") and line[2:].isalnum():
            checks.append((line, values.get(line[2:])))  # None: a value not known here
        if line != "EXIT" and not read_until(prompts, limit_s):
            kind = None if ended else "hang"
            break
    if kind == "hang":
        os.killpg(proc.pid, signal.SIGKILL)
    try:
        proc.stdin.close()
    except OSError:
        pass  # the program is gone with input unread
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        ready, _, _ = select.select([proc.stdout], [], [], 0.02)
        data = os.read(proc.stdout.fileno(), 65536) if ready else b""
        if ready and not data:
            break
        output.extend(data)
    else:
        os.killpg(proc.pid, signal.SIGKILL)
        kind = "hang"
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0  # reaped here: keeps Popen from waiting again
    proc.stdout.close()
    seconds = time.monotonic() - started
    text = output.decode(errors="replace")
    # Each read-back's echo is followed by its value on the next line.
    answers = iter(text.split("ORVANDA:")[1:])
    for line, value in checks:
        for answer in answers:
            if answer.startswith(line + "\n"):
                if value is not None and answer.split("\n")[1].strip() != str(value):
                    kind = kind or "lost line"
                break
    if kind != "hang" and os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP:
        kind = "hung up"
    if kind is None and nohup and "unloading ORVANDA" not in text:
        kind = "ended early"
    if kind not in ("hang", "hung up") and (os.WIFSIGNALED(status) or os.WEXITSTATUS(status) >= 128):
        kind = "crash"
    if kind != "hang" and ("runtime error:" in text or "Sanitizer" in text):
        kind = "sanitizer"
    return kind, seconds, usage.ru_maxrss, bytes(output)


def make_fixtures(folder, program, env):
    with open(os.path.join(folder, "s.dat"), "w") as f:
        f.write("1 2 3\n4 5 6\n7 8 9\n")
    for name, text in PROMPT_FILES.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    # The help library, built beside the program, for the prompts family.
    os.mkdir(os.path.join(folder, "lib"))
    for ext in (".hlp", ".hli", ".key"):
        built = os.path.join(os.path.dirname(program), "orvanda" + ext)
        if os.path.exists(built):
            shutil.copy(built, os.path.join(folder, "lib"))
    # Unformatted records framed by their length before and after: 187 bytes in all.
    with open(os.path.join(folder, "b.dat"), "wb") as f:
        for k in range(7):
            body = struct.pack("<5i", *range(k, k + 5)) + b"abcdefg"
            f.write(struct.pack("<i", len(body)) + body + struct.pack("<i", len(body)))
    # A save file of a small session, cut and bit-flipped.
    subprocess.run([program], input=b"X=[1:10]\nGRAPH X X\nSAVE good.sav\nEXIT\n", cwd=folder, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    good = os.path.join(folder, "good.sav")
    data = bytearray(open(good, "rb").read()) if os.path.exists(good) else bytearray(64)
    return data


def damaged(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    if rng.random() < 0.3:
        del data[rng.randrange(len(data)):]
    return bytes(data)


# Integer edges, logarithmic axes and wide pens: families whose templates are built here.
EDGES = ["2147483648", "-2147483648", "2147483647", "-2147483649", "1e38", "-1e38"]
EDGE_DRAWING = ["GRAPH X X", "GRAPH\\OVERLAY X -X", "LINE\\GRAPH [1;2] [1;2] [1;{e}]", "DENSITY\\BOXES M",
                "CONTOUR M 5", "SURFACE M", "FIGURE\\BOX 1 1 5 5", "TEXT 'ab'", "HARDCOPY S e.eps"]
RASTER_DEVICES = ["HPLASERJET 100", "HPLASERJET 150", "HPLASERJET 300", "INKJET 1", "INKJET 2", "INKJET 5",
                  "HPTHINKJET", "LA100", "PRINTRONIX", "PNG"]
THICK = ["2147483648", "-2147483648", "-2147483649", "1e38", "-1e38", "1000", "-1000", "17", "-17", "65536"]


def set_keywords():
    """The SET keywords of the keyword browser's list (docs/help/orvanda.keywords)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "help", "orvanda.keywords")
    words = []
    with open(path) as f:
        for line in f:
            if line.startswith("set\\"):
                words.append(line.split()[0][4:].upper())
    return words


def edge_families():
    setup = ["X = [1:10]", "M = FOLD(RAN([1:100]), 10)"]
    setedge = ["SET %s %s\n%s" % (word, e, draw.replace("{e}", e))
               for word in set_keywords() for e in EDGES for draw in EDGE_DRAWING]
    logaxis = ["SET XLOG {n}", "SET YLOG {n}", "SET XLOG 10", "SET YLOG 2", "SET XLOG -10", "SET XLOG 2.7182817",
               "SET NLXINC {n}", "SET NSXINC {n}", "SET NLYINC {n}", "SET NSYINC {n}", "SCALES {n} {n} {n} {n}",
               "SCALES {n} 1 0 1", "SCALES -1e7 1 0 1", "SCALES 0 {n} {n} 1", "SET XLAXIS {n}", "SET YLAXIS {n}",
               "GRAPH [1:3] [1:3]", "GRAPH X X", "DENSITY\\BOXES M", "CONTOUR M 5", "HARDCOPY S l.eps"]
    thick = ["DEVICE %s\nSET LINTHK %s\n%s\nHARDCOPY S t.out" % (dev, w, draw)
             for dev in RASTER_DEVICES for w in THICK
             for draw in ["GRAPH [1;2] [1;2]", "GRAPH X X", "SURFACE M", "LINE\\GRAPH X X X*0+2 X*0+1 X*0+1 X*0+{n}",
                          "FIGURE\\CIRCLE 5 5 3"]]
    return {"setedge": (setup, setedge), "logaxis": (setup, logaxis), "thickpen": (setup, thick)}


FAMILIES.update(edge_families())


def session_lines(rng, k, family):
    """The family's name and the session's lines."""
    name = rng.choice(sorted(FAMILIES)) if family == "all" else family
    setup, templates = FAMILIES[name]
    lines = []
    for line in setup + [rng.choice(templates) for _ in range(rng.randint(2, 8))]:
        for mark, values in [("{n}", NUMBERS)] + list(PLACEHOLDERS.items()):
            while mark in line:
                line = line.replace(mark, rng.choice(values), 1)
        lines.append(line.replace("{k}", str(k)))
    return name, lines + ["EXIT"]


def biggest_file(folder, before):
    """Size in kB of the largest file the session wrote in its folder."""
    sizes = [os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)
             if f not in before and os.path.isfile(os.path.join(folder, f))]
    return max(sizes, default=0) // 1024


def run_one(program, folder, lines, env, limit_s, grace_s):
    """(kind, seconds, peak resident kB, output): kind is None for a good session."""
    with open(os.path.join(folder, "stdin.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    started = time.monotonic()
    out_path = os.path.join(folder, "out.txt")
    with open(os.path.join(folder, "stdin.txt")) as stdin, open(out_path, "wb") as out:
        proc = subprocess.Popen([program], cwd=folder, env=env, stdin=stdin, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
    status, usage, kind = None, None, None
    deadline = started + limit_s
    interrupted_at = None
    while status is None:
        pid, wstatus, ru = os.wait4(proc.pid, os.WNOHANG)
        now = time.monotonic()
        if pid != 0:
            status, usage = wstatus, ru
        elif interrupted_at is not None and os.path.getsize(out_path) > printed:
            interrupted_at = None  # went on to its next command: the next one gets its own time
            deadline = now + limit_s
        elif interrupted_at is not None and now - interrupted_at > grace_s:
            os.killpg(proc.pid, signal.SIGKILL)
            _, status, usage = os.wait4(proc.pid, 0)
            kind = "hang"
        elif interrupted_at is None and now > deadline:
            kind = kind or "slow"
            printed = os.path.getsize(out_path)
            interrupted_at = now
            os.kill(proc.pid, signal.SIGINT)
        else:
            time.sleep(0.01)
    proc.returncode = 0  # reaped here: keeps Popen from waiting again
    seconds = time.monotonic() - started
    output = open(out_path, "rb").read()
    text = output.decode(errors="replace")
    if kind != "hang" and (os.WIFSIGNALED(status) or os.WEXITSTATUS(status) >= 128):
        kind = "crash"
    if kind != "hang" and ("runtime error:" in text or "Sanitizer" in text):
        kind = "sanitizer"
    return kind, seconds, usage.ru_maxrss, output


def one_session(program, template, save_data, family, lines, k, seed, args, env):
    rng = random.Random(seed * 1000003 + k)
    folder = os.path.join(os.path.dirname(template), "run%d" % k)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(template, folder, symlinks=True)
    os.mkfifo(os.path.join(folder, "ff"))
    with open(os.path.join(folder, "bad.sav"), "wb") as f:
        f.write(damaged(save_data, rng))
    before = set(os.listdir(folder))
    if family == "prompts":
        env = dict(env, ORVANDA_DIR=os.path.join(folder, "lib"), ORVANDA_CURSOR_SCRIPT="cursor.txt")
    try:
        runner = run_idle if lines[0] == "#! idle" else run_one
        kind, seconds, peak, out = runner(program, folder, lines, env, args.time_limit, args.grace)
        biggest = biggest_file(folder, before)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if kind == "slow" and family in BOUNDED_OUTPUT:
        kind = "run-away"  # a drawing whose cost grows with a setting's value, not the page
    if kind == "slow" and peak <= args.memory_mb * 1024:
        kind = None  # long work that the interrupt key ended at once
    if kind is None and peak > args.memory_mb * 1024:
        kind = "memory"
    if kind is None and family in BOUNDED_OUTPUT and biggest > args.file_kb:
        kind = "big file"
    return k, lines, kind, seconds, peak, out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--family", choices=sorted(FAMILIES) + ["all"], default="files")
    ap.add_argument("--jobs", type=int, default=1, help="sessions run at once")
    ap.add_argument("--time-limit", type=float, default=2.0, help="seconds a command may take before the interrupt")
    ap.add_argument("--grace", type=float, default=0.5, help="seconds the interrupt key may take to be heard")
    ap.add_argument("--memory-mb", type=int, default=200, help="peak resident size a session may reach")
    ap.add_argument("--file-kb", type=int, default=1024, help="largest file a drawing family may write")
    ap.add_argument("--faildir", default="fuzz-failures")
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="orvanda-fuzz.")
    os.makedirs(args.faildir, exist_ok=True)
    env = {"HOME": work, "USER": "fuzz", "LOGNAME": "fuzz", "KELVOR_TERMINAL_TYPE": "NONGRAPHICS",
           "ORVANDA_DIR": work, "TERM": "dumb", "LANG": "C", "LC_ALL": "C", "TZ": "UTC",
           "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=0"),
           "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "print_stacktrace=1")}
    kinds = {}
    slowest = 0.0
    peak_kb = 0
    try:
        template = os.path.join(work, "template")
        os.mkdir(template)
        save_data = make_fixtures(template, program, env)
        sessions = [session_lines(rng, k, args.family) for k in range(args.runs)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(one_session, program, template, save_data, family, lines, k, args.seed, args, env)
                       for k, (family, lines) in enumerate(sessions)]
            for future in concurrent.futures.as_completed(futures):
                k, lines, kind, seconds, peak, out = future.result()
                slowest = max(slowest, seconds)
                peak_kb = max(peak_kb, peak)
                if kind is None:
                    continue
                kinds[kind] = kinds.get(kind, 0) + 1
                base = os.path.join(args.faildir, "%04d" % k)
                with open(base + ".in", "w") as f:
                    f.write("\n".join(lines) + "\n")
                with open(base + ".txt", "wb") as f:
                    f.write(out)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("sessions: %d, failures: %s, slowest: %.2f s, peak resident: %d MB"
          % (args.runs, kinds or "none", slowest, peak_kb // 1024))
    return 1 if kinds else 0


if __name__ == "__main__":
    sys.exit(main())
