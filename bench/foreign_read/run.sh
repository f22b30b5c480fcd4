#!/bin/bash
# Foreign-format read benchmark: whole-process times (median of five) of RESTORE\QUAMB of a
# quamb file of 10^7 reals and RESTORE\ZUB of zub files of 100 histograms of 10^5 bins (stored
# 4 bytes a bin, and run-packed), each beside a plain C++ floor that reads the same bytes with fread and widens them
# to 8-byte reals. The files come from the test-side fixture writer. Then RESTORE\HBOOK\RWN of the
# shared longrwn.hbook (25000 rows x 4 columns in 100 buffers) 40 times in one session, beside a
# floor that reads the file 40 times with fread and byte-swaps its words into four arrays.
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
