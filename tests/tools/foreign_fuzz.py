#!/usr/bin/env python3
"""Damaged copies of the foreign-format fixtures, restored one after another in one run of
the program (best under the sanitizer build): every fixture cut at every byte, with one
bit flipped at every byte, and with every aligned word set to -1 and 0x7FFFFFFF. Each
RESTORE must end in a message or a restore, never a crash, sanitizer report or hang. The
sound fixtures are restored first; after every damaged RESTORE, SHOW lists the variables:
a RESTORE that printed a message (the readers print nothing else without LIST) must leave
them exactly as the previous SHOW listed them.

    foreign_fuzz.py ORVANDA [FORMAT[:K/N] ...] [--root FIXTURE_ROOT]

Each format named (all of them when none is) is one run of the program, so that the formats
can be run side by side as tests of their own; FORMAT:K/N restores only the K-th of every N
damaged files (the sound ones all), so that a large format's files can be shared out too.
"""
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

FORMATS = {'vorta': 'VORTA', 'kwt': 'KWT', 'quamb': 'QUAMB', 'xquamb': 'XQUAMB', 'zub': 'ZUB'}


def variants(data):
    for n in range(len(data)):
        yield data[:n]
    for i in range(len(data)):
        yield data[:i] + bytes([data[i] ^ (1 << (i % 8))]) + data[i + 1:]
    for i in range(0, len(data) - 3, 4):
        for v in (-1, 0x7FFFFFFF):
            yield data[:i] + struct.pack('<i', v) + data[i + 4:]


# Warnings of a RESTORE that goes on (broken over lines at the screen width): a zub histogram
# whose data hold fewer bins than its header counts, the rest made 0; a zub file without
# histograms, or whose histograms hold no bins, which makes no IH.
WARNINGS = re.compile(r'histogram\s+\d+\s+"[^"]*":\s+the\s+data\s+hold\s+\d+\s+of\s+its\s+\d+\s+bins,'
                      r'\s+the\s+rest\s+are\s+0'
                      r'|no\s+histograms\s+in\s+the\s+file:\s+IH\s+and\s+the\s+histogram\s+vectors\s+are\s+not\s+made'
                      r'|the\s+histograms\s+hold\s+no\s+bins:\s+IH\s+is\s+not\s+made')


def kept_after_failures(out):
    """(the first damaged file whose failed RESTORE changed what SHOW lists, or None; the
    number of failed restores checked). A RESTORE that printed only warnings did not fail."""
    chunks = out.split('ORVANDA:')
    listed, checked = None, 0
    for i, chunk in enumerate(chunks):
        if not chunk.startswith('SHOW'):
            continue
        before = chunks[i - 1]
        if before.startswith('RESTORE') and ' f' in before.split('\n', 1)[0]:
            printed = WARNINGS.sub('', before.split('\n', 1)[1]).strip() if '\n' in before else ''
            if printed and listed is not None:
                checked += 1
                if chunk != listed:
                    return before.split('\n', 1)[0].split()[-1], checked
        listed = chunk
    return None, checked


def shard(arg):
    """(format, K, N) of FORMAT or FORMAT:K/N, or None."""
    test, _, part = arg.partition(':')
    k, _, n = part.partition('/') if part else ('1', '', '1')
    if test not in FORMATS or not (k.isdigit() and n.isdigit()) or not 1 <= int(k) <= int(n):
        return None
    return test, int(k), int(n)


def main():
    args = sys.argv[1:]
    root = pathlib.Path(__file__).resolve().parents[1] / 'session' / 'foreign'
    if '--root' in args:
        k = args.index('--root')
        root = pathlib.Path(args[k + 1])
        del args[k:k + 2]
    program, tests = os.path.abspath(args[0]), [shard(t) for t in args[1:] or list(FORMATS)]
    if None in tests:
        print('usage: foreign_fuzz.py ORVANDA [FORMAT[:K/N] ...] (formats: %s)' % ' '.join(FORMATS))
        return 2
    failed = 0
    for test, part, parts in tests:
        fmt = FORMATS[test]
        fixtures = sorted((root / (test + '.fix')).glob('*'))
        with tempfile.TemporaryDirectory() as work:
            lines = ['SENTINEL = 42']
            for k, f in enumerate(fixtures):
                pathlib.Path(work, 'good%d' % k).write_bytes(f.read_bytes())
                lines.append('RESTORE\\%s good%d' % (fmt, k))
            lines.append('SHOW')
            count = 0
            for f in fixtures:
                for n, v in enumerate(variants(f.read_bytes())):
                    if n % parts != part - 1:
                        continue
                    name = 'f%d' % count
                    pathlib.Path(work, name).write_bytes(v)
                    lines += ['RESTORE\\%s %s' % (fmt, name), 'SHOW']
                    count += 1
            lines += ['=SENTINEL', 'EXIT']
            env = dict(os.environ, KELVOR_TERMINAL_TYPE='NONGRAPHICS', HOME=work, ORVANDA_DIR=work)
            try:
                r = subprocess.run([program], input='\n'.join(lines) + '\n', cwd=work, env=env,
                                   capture_output=True, text=True, errors='replace', timeout=2400)
            except subprocess.TimeoutExpired:
                print(test, ': hang')
                failed = 1
                continue
            bad = r.returncode != 0 or 'Sanitizer' in r.stderr or 'runtime error' in r.stderr
            tail = r.stdout[r.stdout.rfind('ORVANDA:=SENTINEL'):].split('\n')
            bad = bad or len(tail) < 2 or tail[1].strip() != '42'
            lost, checked = kept_after_failures(r.stdout)
            if lost:
                print('%s: variables changed by a failed RESTORE of %s' % (test, lost))
                bad = True
            messages = r.stdout.count("ORVANDA:RESTORE")
            print("%s: %d damaged files, %d restores run, %d failures kept the variables, %s"
                  % (test, count, messages, checked, "FAILED" if bad else "ok"))
            if bad:
                print(r.stderr[-3000:])
                failed = 1
    return failed


if __name__ == '__main__':
    sys.exit(main())
