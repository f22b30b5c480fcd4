#!/usr/bin/env python3
"""Builds the fixture files of the foreign-format session tests from the byte layouts of the
other programs' files, independently of the readers.

    foreign_fixtures.py write DIR   writes every fixture under DIR/NAME.fix/
    foreign_fixtures.py check DIR   exits 1 when a fixture under DIR differs or is missing
"""
import pathlib
import struct
import sys


def record(payload):
    """One sequential unformatted record: the length before and after."""
    n = struct.pack('<i', len(payload))
    return n + payload + n


def i4(*v):
    return struct.pack('<%di' % len(v), *v)


def r4(*v):
    return struct.pack('<%df' % len(v), *v)


def text(s, n):
    return s.encode('latin-1').ljust(n, b' ')[:n]


# ---- vorta
def vorta(version=111, h=2, c=5, names=None, stop_after=10):
    names = names or [('ALPHA', 'first histogram'), ('', 'T' * 32)]
    recs = [i4(version), r4(12.0, 30.0), r4(14.0, 12.0, 2026.0), i4(4711), i4(1),
            r4(*[0.5 * i for i in range(200)]), i4(h, c)]
    recs.append(b''.join(r4(-1.0 - k, 10.0 + k, 0.0, 0.0, 100.0 + k, 1.0 + 100 * k) for k in range(h)))
    recs.append(b''.join(text(nm, 32) + text(tt, 32) + b' ' * 128 for nm, tt in names[:h]))
    recs.append(i4(*range(10, 10 + c)))
    return b''.join(record(r) for r in recs[:stop_after])


# ---- KWT
def kwt_run(run, h, title='RUN TITLE'):
    p = bytearray(512)
    struct.pack_into('<hh', p, 0, run, h)
    p[256:296] = text(title, 40)
    return record(bytes(p))


def kwt_hist(n, code, title, counts, events=1000, t=(1, 2, 65535)):
    """The header record and the data records of one histogram."""
    head = bytearray(512)
    struct.pack_into('<hHih', head, 0, 0, n, events, code)
    struct.pack_into('<HHH', head, 14, *t)
    head[20:32] = text(title, 12)
    first = counts[:224]
    struct.pack_into('<%dH' % len(first), head, 64, *first)
    out = record(bytes(head))
    rest = counts[224:]
    while rest:
        part = bytearray(512)
        chunk = rest[:256]
        struct.pack_into('<%dH' % len(chunk), part, 0, *chunk)
        out += record(bytes(part))
        rest = rest[256:]
    return out


def kwt(run=40000, codes=(-1,), n=3, titles=('H_ONE',), counts=None):
    run = run - 65536 if run > 32767 else run
    body = kwt_run(run, len(codes))
    for k, code in enumerate(codes):
        c = counts[k] if counts else [k * 10 + i for i in range(n)]
        body += kwt_hist(n, code, titles[k], c)
    return body


# ---- quamb
def quamb_parts(nh=2, ns=1, ntotal=5, htitles=None, stitles=None, nsum=3):
    htitles = htitles if htitles is not None else [('FIRST ONE', 'XLAB'), ('', '')][:nh]
    stitles = stitles if stitles is not None else [('SCAT', 'SX', 'SY')][:ns]
    lh, ls = 4 + 64 * nh, 4 + 224 * ns
    hist = i4(nh)
    fields = [i4(*[1 + 100 * k for k in range(nh)]), i4(*[100 + 100 * k for k in range(nh)])]
    fields += [r4(*[float(j * 10 + k) for k in range(nh)]) for j in range(2, 16)]
    hist += b''.join(fields)
    scat = i4(ns) + b''.join(i4(*[j * 10 + k + 1 for k in range(ns)]) for j in range(14))
    scat += r4(*[0.0] * (5 * ns)) + r4(*[float(i) for i in range(8 * ns)]) + i4(*[0] * ns)
    scat += b'\0' * (8 * ns) + b'\0' * (4 * 10 * ns) + b'\0' * (4 * 16 * ns)
    return [
        b'QUAMB IDENT     ',
        b'\0' * 4 + i4(ntotal, nsum, 0, 0, lh, ls, 90 * nh, 100 * ns, 0, 0),
        i4(1, 1, 1) + r4(*[0.5 + i for i in range(ntotal)]),
        hist, scat, i4(*[0] * (nsum // 2)), i4(*[0] * (nsum // 2)),
        b''.join(text(t, 80) + text(x, 10) for t, x in htitles),
        b''.join(text(t, 80) + text(x, 10) + text(y, 10) for t, x, y in stitles),
    ]


def quamb(**kw):
    return b''.join(record(r) for r in quamb_parts(**kw))


def quamb_bad_nhist():
    parts = quamb_parts()
    parts[3] = i4(3) + parts[3][4:]
    return b''.join(record(r) for r in parts)


# ---- expanded quamb (text)
def xquamb(marker='X*QUAMB EXPANDED*', nh=2, ns=1, ntotal=3, nsum=1, pair_line=False):
    lines = ['', 'X', marker, 'XIDENT', 'T T F F F', '%d %d' % (ntotal, nsum), '0 0 %d %d' % (nh, ns),
             '0,0,0,0,', '0,0,0,0', '0 0 0 0']
    lines += ['%g' % (1.25 * (i + 1)) for i in range(ntotal)]
    if pair_line:  # two values on the line of a one-value group: the second is ignored
        lines[-1] += ' 99'
    lines.append(str(nh))
    titles = [('HIST ONE', 'XL'), ('', '')]
    for k in range(nh):
        t, x = titles[k % 2]
        lines.append('junk X' + t.ljust(80) + x)
        lines += [str(1 + 100 * k), str(100 * (k + 1))]
        lines += [str(j) if j in (4, 5, 8) else '%d.5' % j for j in range(2, 16)]
    lines.append(str(ns))
    for k in range(ns):
        lines.append('X' + 'SC TITLE'.ljust(80) + 'SXL'.ljust(10) + 'SYL')
        lines += ['X'] * 4
        lines += ['7', '3', '4'] + ['1.5'] * 4 + ['0', '1.0', '1.0', '0', '0', '0', '0', '0']
        lines += ['T'] * 8 + ['0.0'] * 8 + ['0', '0'] + ['0.0'] * 5
        lines += ['%d.0' % (10 + i) for i in range(8)] + ['0.0'] * 16
    for i in range(nsum):
        lines += ['1.0', '2.0']
    return ('\n'.join(lines) + '\n').encode()


# ---- zub: groups of sections, each with a 12-byte core (size, secID, instanceID)
def zub_scaler_file(c0=7, c1=-2, label=b'abc'):
    scaler = struct.pack('<IIIiiH', 12 + 10 + len(label), 0x01020004, 1, c0, c1, len(label)) + label
    group = struct.pack('<IIIII', 32, 0x01010003, 0x02010004, 1, len(scaler)) + struct.pack('<III', 0, 0x01020004, 1)
    top = struct.pack('<IIIII', 32, 0x01010003, 0x02020000, 1, len(group) + len(scaler))
    top += struct.pack('<III', 0, 0x01010003, 0x02010004)
    return top + group + scaler + struct.pack('<III', 12, 0x01010004, 1)


def zub_section(sec_id, instance, body):
    return struct.pack('<III', 12 + len(body), sec_id, instance) + body


def zub_group(instance, members):
    """members: (secID, instanceID, whole bytes) in order."""
    index, offset = b'', 0
    for sec_id, inst, data in members:
        index += struct.pack('<III', offset, sec_id, inst)
        offset += len(data)
    head = struct.pack('<IIIII', 20 + len(index), 0x01010003, instance, len(members), offset) + index
    return head + b''.join(m[2] for m in members)


def zub_runs(bins):
    """The packed form of bins: runs of (2-byte count, 1-byte size, count bins of that size),
    a new run where the bytes a bin needs change and after 65535 bins; zero bins take size 0."""
    def need(v):
        return 0 if v == 0 else 1 if v < 256 else 2 if v < 65536 else 4
    out, i = b'', 0
    while i < len(bins):
        size, j = need(bins[i]), i
        while j < len(bins) and j - i < 65535 and need(bins[j]) == size:
            j += 1
        out += struct.pack('<HB', j - i, size)
        if size:
            out += struct.pack('<%d%s' % (j - i, {1: 'B', 2: 'H', 4: 'I'}[size]), *bins[i:j])
        i = j
    return out


def zub_hist_file(lengths, codes, packed=False, bins=None, held=None):
    """A file of type 0x02020000 with one histogram group: bins k*1000 + i of 4 bytes each, or
    the bins bins(k, i) in the packed form (packed: for all histograms, or a flag each). held:
    how many of its bins each histogram's data section holds (all, when not given)."""
    members = []
    for k, (n, code) in enumerate(zip(lengths, codes), start=1):
        m = n if held is None else held[k - 1]
        if packed if isinstance(packed, bool) else packed[k - 1]:
            data, width = zub_runs([bins(k, i) for i in range(m)]), 0
        else:
            data, width = struct.pack('<%dI' % m, *[k * 1000 + i for i in range(m)]), 4
        title = ('H%d' % k).encode()
        hdr = struct.pack('<12I', 0x1234, len(data), n, width, code & 0xFFFFFFFF, 5, 6, 7, 8, 9, 10, 11)
        members.append((0x01020002, k, zub_section(0x01020002, k, hdr + struct.pack('<H', len(title)) + title)))
        members.append((0x01020003, k, zub_section(0x01020003, k, struct.pack('<I', len(data)) + data)))
    hists = zub_group(0x02020002, members)
    top = zub_group(0x02020000, [(0x01010003, 0x02020002, hists)])
    return top + zub_section(0x01010004, 1, b'')


def packed_bins(k, i):
    """Zeros, 1-, 2- and 4-byte stretches: bin i of histogram k."""
    return 0 if i % 50 < 10 else (i % 200) if i % 50 < 30 else k * 70000 + i if i % 100 < 60 else 300 + i


FIXTURES = {
    'vorta': {
        'v.dat': vorta(),
        'v112.dat': vorta(version=112),
        'vlist.dat': vorta(stop_after=9),
        'vcut.dat': vorta()[:-7],
        'vempty.dat': vorta(h=0, c=0),
    },
    'quamb': {
        'q.dat': quamb(),
        'qempty.dat': quamb(nh=0, ns=0, ntotal=0, nsum=0),
        'qnhist.dat': quamb_bad_nhist(),
        'qcut.dat': quamb()[:-50],
    },
    'xquamb': {
        'x.txt': xquamb(),
        'xpair.txt': xquamb(pair_line=True),
        'xnox.txt': xquamb(marker='*QUAMB EXPANDED*'),
        'xcut.txt': xquamb()[:-30],
    },
    'zub': {
        'scaler.zub': zub_scaler_file(),
        'label.zub': zub_scaler_file(label=b'de\xe9f  '),
        'h2.zub': zub_hist_file([100, 200], [0, 15]),
        'h3.zub': zub_hist_file([1024, 1024, 1024], [16, 31, 32]),
        'h1.zub': zub_hist_file([3], [-1]),
        'hpacked.zub': zub_hist_file([400, 120], [0, 0], packed=True, bins=packed_bins),
        # Data sections short of the headers' counts: 3 of 5 bins, packed runs of 5 of 8.
        'hshort.zub': zub_hist_file([5, 8, 4], [0, 0, 0], packed=(False, True, False),
                                    bins=lambda k, i: k * 1000 + i, held=[3, 5, 4]),
        # A histogram whose header gives 0 bins; a header of 2^30 bins (2 held), and one of 2^29
        # whose column and another's would pass what the dynamic array space can hold.
        'hzero.zub': zub_hist_file([0], [0]),
        'hbig.zub': zub_hist_file([1 << 30], [0], held=[2]),
        'hbig2.zub': zub_hist_file([3, 1 << 29], [0, 0], held=[3, 2]),
    },
    'kwt': {
        'k1.dat': kwt(codes=(-1, -2), n=225, titles=('HIST_A', '__'),
                      counts=[[65535] + [1] * 223 + [7], [32768] * 224 + [9]]),
        'k2.dat': kwt(run=12, codes=(-4,), n=2, titles=('\x01AB\x7f',)),
        'klen.dat': kwt_run(5, 2) +
                    kwt_hist(3, -1, 'A', [1, 2, 3]) + kwt_hist(4, -1, 'B', [1, 2, 3, 4]),
        'k3.dat': kwt(run=1, codes=(-2,), n=1, titles=('C',)),
        'kzero.dat': kwt_run(5, 0),
        'kcut.dat': kwt(codes=(-1,), n=225, titles=('A',))[:-20],
    },
}


def main():
    mode, base = sys.argv[1], pathlib.Path(sys.argv[2])
    bad = 0
    for test, files in FIXTURES.items():
        for name, data in files.items():
            path = base / (test + '.fix') / name
            if mode == 'write':
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
            elif not path.exists() or path.read_bytes() != data:
                print('fixture differs:', path)
                bad = 1
    return bad


if __name__ == '__main__':
    sys.exit(main())
