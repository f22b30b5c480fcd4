#!/bin/bash
# Foreign-format read benchmark: whole-process times (median of five) of RESTORE\QUAMB of a
# quamb file of 10^7 reals and RESTORE\ZUB of zub files of 100 histograms of 10^5 bins (stored
# 4 bytes a bin, and run-packed), each beside a plain C++ floor that reads the same bytes with fread and widens them
# to 8-byte reals. The files come from the test-side fixture writer. Then RESTORE\HBOOK\RWN of the
# shared longrwn.hbook (25000 rows x 4 columns in 100 buffers) 40 times in one session, beside a
# floor that reads the file 40 times with fread and byte-swaps its words into four arrays.
# Last, RESTORE\HBOOK\RWN of the shared rwn1m.hbook (10^6 rows x 4 columns in 500 buffers,
# unpacked from its .xz here), whole-process beside EXIT alone and beside one fread-and-swap
# of the file: the restore work (time over EXIT alone) against the floor, and the peak resident
# memory against the file's size plus 1.5 times the vectors made; the values are checked
# (each column's SSUM and rows 1, 2000, 2001, 123457 and 1000000). The same for RESTORE\HBOOK
# of the shared huge.hbook (one histogram of 1,100,000 bins, unpacked here) and for
# RESTORE\HBOOK\RWN of the 100,000-row ntuple of the shared wide.hbook (999 buffer keys); for
# those the peak is also given above the peak of EXIT alone, since the small file's limit lies
# below what the program holds at start. Last, RESTORE\HBOOK of the shared options.hbook (both
# its directories, 33 histograms with option bits, projections, slices and bands) 400 times in a
# session, beside the same of a plain copy made here (every status word cut to its kind bit, the
# projection, slice and band links emptied: the same objects, read as plain histograms): the
# restore work per object (time over EXIT alone) of each, and their ratio (target <= 1.3).
# Last, RESTORE\HBOOK of a copy of huge.hbook made here with its channels packed, 10 bits a
# channel (three to a word), beside RESTORE\HBOOK of huge.hbook itself: the whole-process
# times and their ratio (target <= 1.3), the values checked.
# Usage: bench/foreign_read/run.sh BUILD_DIR   (BUILD_DIR holds the orvanda program)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/dev}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$here/../../tests/tools" "$work" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import foreign_fixtures as f
open(sys.argv[2] + '/big.quamb', 'wb').write(f.quamb(ntotal=10**7))
open(sys.argv[2] + '/big.zub', 'wb').write(f.zub_hist_file([100000] * 100, [0] * 100))
open(sys.argv[2] + '/packed.zub', 'wb').write(
    f.zub_hist_file([100000] * 100, [0] * 100, packed=True, bins=f.packed_bins))
PY
cat > "$work/floor.cpp" <<'CPP'
// Reads a whole file with fread and widens its 4-byte values (from byte `skip`) to doubles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 1;
    const bool real = argv[2][0] == 'r';
    std::vector<unsigned char> bytes;
    unsigned char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    std::vector<double> wide(bytes.size() / 4);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (real) { float x; std::memcpy(&x, &bytes[4 * i], 4); wide[i] = x; }
        else { int x; std::memcpy(&x, &bytes[4 * i], 4); wide[i] = x; }
    }
    double sum = 0;
    for (double x : wide) sum += x;
    std::printf("%g\n", sum);
}
CPP
g++ -O2 -o "$work/floor" "$work/floor.cpp"
cat > "$work/swap_floor.cpp" <<'CPP'
// Reads a whole file with fread argv[2] times and byte-swaps its 4-byte words into four arrays.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    double sum = 0;
    for (int round = 0; round < rounds; ++round) {
        std::FILE* f = std::fopen(argv[1], "rb");
        if (!f) return 1;
        std::vector<unsigned char> bytes;
        unsigned char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
        std::vector<float> column[4];
        for (auto& c : column) c.resize(bytes.size() / 16);
        for (std::size_t i = 0; i < bytes.size() / 16 * 4; ++i) {
            const unsigned char* b = &bytes[4 * i];
            const unsigned u = (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
            std::memcpy(&column[i % 4][i / 4], &u, 4);
        }
        for (auto& c : column) sum += c[c.size() / 2];
    }
    std::printf("%g\n", sum);
}
CPP
g++ -O2 -o "$work/swap_floor" "$work/swap_floor.cpp"
shared=${ORVANDA_SHARED_DIR:-$here/../../../shared}
cp "$shared/testdata/hbook/longrwn.hbook" "$work/" 2>/dev/null || true
if [ -f "$shared/testdata/hbook/rwn1m.hbook.xz" ]; then xz -dc "$shared/testdata/hbook/rwn1m.hbook.xz" > "$work/rwn1m.hbook"; fi
if [ -f "$shared/testdata/hbook/huge.hbook.xz" ]; then xz -dc "$shared/testdata/hbook/huge.hbook.xz" > "$work/huge.hbook"; fi
cp "$shared/testdata/hbook/wide.hbook" "$work/" 2>/dev/null || true
cp "$shared/testdata/hbook/options.hbook" "$work/" 2>/dev/null || true

median() {
    local times=() s e
    for _ in 1 2 3 4 5; do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        times+=("$(( e - s ))")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p | awk '{ printf "%.3f", $1 / 1e9 }'
}

cd "$work"
export HOME=$work KELVOR_TERMINAL_TYPE=NONGRAPHICS ORVANDA_DIR=$work
printf 'RESTORE\\QUAMB big.quamb\nEXIT\n' > q.in
printf 'RESTORE\\ZUB big.zub\nEXIT\n' > z.in
printf 'RESTORE\\ZUB packed.zub\nEXIT\n' > p.in
printf 'EXIT\n' > e.in
for _ in $(seq 40); do printf 'RESTORE\\HBOOK\\RWN longrwn.hbook 30\n'; done > h.in
printf 'EXIT\n' >> h.in
orv() { "$build/orvanda" < "$1"; }
echo "orvanda start and EXIT:     $(median orv e.in) s"
echo "orvanda RESTORE\\QUAMB 1e7:  $(median orv q.in) s"
echo "fread-and-widen, quamb:     $(median ./floor big.quamb r) s"
echo "orvanda RESTORE\\ZUB 100x1e5: $(median orv z.in) s"
echo "fread-and-widen, zub:       $(median ./floor big.zub i) s"
echo "orvanda RESTORE\\ZUB packed:  $(median orv p.in) s   ($(stat -c %s packed.zub) bytes)"
echo "fread-and-widen, packed:    $(median ./floor packed.zub i) s"
if [ -f longrwn.hbook ]; then
  echo "orvanda RESTORE\\HBOOK\\RWN x40:  $(median orv h.in) s   (longrwn.hbook, 25000 x 4)"
  echo "fread-and-swap x40, hbook: $(median ./swap_floor longrwn.hbook 40) s"
fi
# values_right NAME INPUT WANT: whether the session INPUT prints WANT (blanks and line ends as one).
values_right() {
  local got
  got=$("$build/orvanda" < "$2" | tr -s ' \n' ' ')
  case "$got" in
    *"$3"*) echo "$1 values: right" ;;
    *) echo "$1 values: WRONG: $got" ;;
  esac
}
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
# restore_against_floor NAME FILE INPUT VECTOR_BYTES: times and peak of the session INPUT (one
# restore, then EXIT) beside EXIT alone and one fread-and-swap of FILE.
restore_against_floor() {
  local name=$1 file=$2 input=$3 made=$4 t_exit t_run t_floor kb kb_exit size
  t_exit=$(median orv e.in); t_run=$(median orv "$input"); t_floor=$(median ./swap_floor "$file" 1)
  echo "orvanda start and EXIT:          $t_exit s"
  echo "orvanda $name: $t_run s"
  echo "fread-and-swap, $file:   $t_floor s"
  awk -v r="$t_run" -v e="$t_exit" -v f="$t_floor" 'BEGIN { printf "restore work / floor:            %.2f (target <= 1.3)\n", (r - e) / f }'
  kb=$(peak "$build/orvanda" < "$input"); kb_exit=$(peak "$build/orvanda" < e.in); size=$(stat -c %s "$file")
  awk -v kb="$kb" -v ke="$kb_exit" -v size="$size" -v made="$made" 'BEGIN { limit = size + 1.5 * made;
    printf "peak resident: %.1f MB (%.1f MB above EXIT alone); file %.1f MB + 1.5 x %.1f MB of vectors = %.1f MB (%s; above EXIT alone %s)\n",
      kb * 1024 / 1e6, (kb - ke) * 1024 / 1e6, size / 1e6, made / 1e6, limit / 1e6,
      kb * 1024 <= limit ? "within" : "OVER", (kb - ke) * 1024 <= limit ? "within" : "OVER" }'
}
if [ -f rwn1m.hbook ]; then
  cat > m.in <<'ORV'
RESTORE\HBOOK\RWN rwn1m.hbook 1
=VLEN(A)
=[SSUM(A)-500000500000;SSUM(B)-250000250000;SSUM(C)-4999996;ABS(SSUM(D)-438.034313206862)<1E-9]
=[A[1];B[1];C[1];A[2000];B[2000];C[2000];A[2001];B[2001];C[2001];A[123457];B[123457];C[123457]]
=[A[1000000];B[1000000];C[1000000]]
=[D[1];D[2000];D[2001];D[123457];D[1000000]]
EXIT
ORV
  values_right rwn1m m.in "1000000 ORVANDA:=[SSUM(A)-500000500000;SSUM(B)-250000250000;SSUM(C)-4999996;ABS(SSUM(D)-438.034313206862)<1E-9] 0 0 0 1 ORVANDA:=[A[1];B[1];C[1];A[2000];B[2000];C[2000];A[2001];B[2001];C[2001];A[123457];B[123457];C[123457]] 1 0.5 1 2000 1000 9 2001 1000.5 10 123457 61728.5 4 ORVANDA:=[A[1000000];B[1000000];C[1000000]] 1000000 500000 1 ORVANDA:=[D[1];D[2000];D[2001];D[123457];D[1000000]] 9.99999931E-04 9.09297407E-01 9.0888083E-01 -8.04532111E-01 8.26879561E-01"
  printf 'RESTORE\\HBOOK\\RWN rwn1m.hbook 1\nEXIT\n' > r.in
  restore_against_floor 'RESTORE\HBOOK\RWN rwn1m' rwn1m.hbook r.in $(( 4 * 1000000 * 8 ))
fi
if [ -f huge.hbook ]; then
  printf 'RESTORE\\HBOOK huge.hbook\n=[LEN(DATA);SSUM(DATA);HERROR[1099999];HMEAN[1]]\nEXIT\n' > hv.in
  values_right huge hv.in "1100000 549450000 31.6069622 550708.375"
  printf 'RESTORE\\HBOOK huge.hbook\nEXIT\n' > u.in
  restore_against_floor 'RESTORE\HBOOK huge     ' huge.hbook u.in $(( 2 * 1100000 * 8 ))
fi
if [ -f wide.hbook ]; then
  printf 'RESTORE\\HBOOK\\RWN wide.hbook 1\n=[LEN(X);SSUM(X);X[1];X[99901];X[100000]]\nEXIT\n' > wv.in
  values_right wide wv.in "100000 625006250 0.125 12487.625 12500"
  printf 'RESTORE\\HBOOK\\RWN wide.hbook 1\nEXIT\n' > w.in
  restore_against_floor 'RESTORE\HBOOK\RWN wide 1' wide.hbook w.in $(( 100000 * 8 ))
fi
if [ -f options.hbook ]; then
  python3 - options.hbook plain.hbook <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
L = 1024  # words a record
def w(i): return struct.unpack_from('>i', data, 4 * i)[0]
def put(i, v): struct.pack_into('>I', data, 4 * i, v)
def directory(first):  # word n (from 1) of the directory that begins in record first
    ld = w((first - 1) * L + 23)
    records = [w((first - 1) * L + ld + k) for k in range(w((first - 1) * L + ld - 1))]
    return lambda n: w((records[(n - 1) // L] - 1) * L + (n - 1) % L)
def strip(first):
    d = directory(first)
    for k in range(d(31)):
        key = d(27) + 3 * k
        if d(key + 2):
            continue
        where = d(d(key) + 2)
        start = ((where >> 16) - 1) * L + (where & 0xFFFF) - 1
        top = start + 5 + w(start + 2) - w(start + 3)  # the header, from the object's head
        if w(top + 4) == 0x48494432:  # HID2
            for link in range(2, 8):
                put(top - link, 0)
            put(top + 9, 2)
        elif w(top + 4) == 0x48494431:  # HID1
            put(top + 9, 1)
    return d
top = strip(2)
strip(top(top(26) + 5) & 0x3FFFF)
open(sys.argv[2], 'wb').write(data)
PY
  printf 'RESTORE\\HBOOK options.hbook\n=[NHIST;NSCAT;SSUM(DATA);SSUM(HERROR**2);HEQUIV[6]]\nEXIT\n' > ov.in
  values_right options ov.in "12 13 22530.2262 23885.0932 12.781208"
  for _ in $(seq 400); do printf 'RESTORE\\HBOOK options.hbook\nRESTORE\\HBOOK\\DIR options.hbook /OPTS\n'; done > o.in
  printf 'EXIT\n' >> o.in
  sed 's/options.hbook/plain.hbook/' o.in > pl.in
  t_exit=$(median orv e.in); t_opt=$(median orv o.in); t_plain=$(median orv pl.in)
  echo "orvanda RESTORE\\HBOOK x400, options.hbook: $t_opt s; its plain copy: $t_plain s; EXIT alone: $t_exit s"
  awk -v o="$t_opt" -v p="$t_plain" -v e="$t_exit" 'BEGIN { n = 400 * 33;
    printf "restore work per object: options %.1f us, plain copy %.1f us; options / plain: %.2f (target <= 1.3)\n",
      (o - e) / n * 1e6, (p - e) / n * 1e6, (o - e) / (p - e) }'
fi
if [ -f huge.hbook ]; then
  # The packed copy: HCO1's channels rewritten 10 bits a channel, the first of a word in its
  # lowest bits; the header after it moves down, and the object's head, its cycle's length and
  # the directory's count of words written follow; the file ends with the object.
  python3 - huge.hbook huge_packed.hbook 10 <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
L = 1024  # words a record
bits = int(sys.argv[3])
def w(i): return struct.unpack_from('>i', data, 4 * i)[0]
def put(i, v): struct.pack_into('>I', data, 4 * i, v & 0xFFFFFFFF)
def directory(first):  # the file word of word n (from 1) of the directory that begins in record first
    ld = w((first - 1) * L + 23)
    records = [w((first - 1) * L + ld + k) for k in range(w((first - 1) * L + ld - 1))]
    return lambda n: (records[(n - 1) // L] - 1) * L + (n - 1) % L
d = directory(2)
cycle = w(d(w(d(27))))  # the one key's cycle
where = w(d(cycle + 2))
start = ((where >> 16) - 1) * L + (where & 0xFFFF) - 1  # the object runs on in the records after
n, top, lo, hi = w(start + 1), w(start + 2), w(start + 3), w(start + 4)
image = [w(start + 5 + k) for k in range(n)]
at = lambda a: a - lo  # an address's place in the image
hco1 = image[at(top - 1)]
nd = image[at(hco1 + 7)]
per = 32 // bits
packed = [0] * ((nd - 8 + per - 1) // per)
for c in range(nd - 8):
    v = struct.unpack('>f', struct.pack('>i', image[at(hco1 + 17 + c)]))[0]
    packed[c // per] |= int(v) << ((c % per) * bits)
delta = nd - (8 + len(packed))
image = image[:at(hco1 + 9)] + [bits] + image[at(hco1 + 10):at(hco1 + 17)] + packed + image[at(hco1 + 9 + nd):]
image[at(hco1 + 7)] = 8 + len(packed)
image[at(hco1 + 1)] -= delta  # HCO1's up and origin links lead to the header, which moves down
image[at(hco1 + 2)] -= delta
length = 5 + len(image)
put(start + 1, len(image)); put(start + 2, top - delta); put(start + 4, hi - delta)
for k, v in enumerate(image):
    put(start + 5 + k, v)
put(d(cycle + 3), (w(d(cycle + 3)) & ~0xFFFFF) | length)
put(d(14), length); put(d(15), 0)
open(sys.argv[2], 'wb').write(data[:(start + length + L - 1) // L * L * 4])
PY
  printf 'RESTORE\\HBOOK huge_packed.hbook\n=[LEN(DATA);SSUM(DATA);HERROR[1099999];HMEAN[1]]\nEXIT\n' > pv.in
  values_right huge_packed pv.in "1100000 549450000 31.6069622 550708.375"
  printf 'RESTORE\\HBOOK huge_packed.hbook\nEXIT\n' > pu.in
  t_plain=$(median orv u.in); t_packed=$(median orv pu.in)
  echo "orvanda RESTORE\\HBOOK huge: $t_plain s; its packed copy ($(stat -c %s huge_packed.hbook) bytes, 10 bits a channel): $t_packed s"
  awk -v p="$t_plain" -v k="$t_packed" 'BEGIN { printf "packed / plain, whole process: %.2f (target <= 1.3)\n", k / p }'
fi
echo "load: $(uptime | sed 's/.*load average/load average/')"
