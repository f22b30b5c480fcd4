#!/usr/bin/env python3
"""Damaged copies of the foreign-format fixtures, restored one after another in one run of
the program (best under the sanitizer build): every fixture cut at every byte, with one
bit flipped at every byte, and with every aligned word set to -1 and 0x7FFFFFFF. Each
RESTORE must end in a message or a restore, never a crash, sanitizer report or hang.

    foreign_fuzz.py ORVANDA [FIXTURE_ROOT]
"""
import os
import pathlib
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


def main():
    program = sys.argv[1]
    root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else
                        pathlib.Path(__file__).resolve().parents[1] / 'session' / 'foreign')
    failed = 0
    for test, fmt in FORMATS.items():
        fixtures = sorted((root / (test + '.fix')).glob('*'))
        with tempfile.TemporaryDirectory() as work:
            lines = ['SENTINEL = 42']
            count = 0
            for f in fixtures:
                for v in variants(f.read_bytes()):
                    name = 'f%d' % count
                    pathlib.Path(work, name).write_bytes(v)
                    lines.append('RESTORE\\%s %s' % (fmt, name))
                    count += 1
            lines += ['=SENTINEL', 'EXIT']
            env = dict(os.environ, KELVOR_TERMINAL_TYPE='NONGRAPHICS', HOME=work, ORVANDA_DIR=work)
            try:
                r = subprocess.run([program], input='\n'.join(lines) + '\n', cwd=work, env=env,
                                   capture_output=True, text=True, errors='replace', timeout=1200)
            except subprocess.TimeoutExpired:
                print(test, ': hang')
                failed = 1
                continue
            bad = r.returncode != 0 or 'Sanitizer' in r.stderr or 'runtime error' in r.stderr
            tail = r.stdout[r.stdout.rfind('ORVANDA:=SENTINEL'):].split('\n')
            bad = bad or len(tail) < 2 or tail[1].strip() != '42'
            messages = r.stdout.count("ORVANDA:RESTORE")
            print("%s: %d damaged files, %d restores run, %s" % (test, count, messages, "FAILED" if bad else "ok"))
            if bad:
                print(r.stderr[-3000:])
                failed = 1
    return failed


if __name__ == '__main__':
    sys.exit(main())
