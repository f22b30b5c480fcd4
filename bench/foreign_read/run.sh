#!/bin/bash
# Foreign-format read benchmark: whole-process times (median of five) of RESTORE\QUAMB of a
# quamb file of 10^7 reals and RESTORE\ZUB of zub files of 100 histograms of 10^5 bins (stored
# 4 bytes a bin, and run-packed), each beside a plain C++ floor that reads the same bytes with fread and widens them
# to 8-byte reals. The files come from the test-side fixture writer.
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
orv() { "$build/orvanda" < "$1"; }
echo "orvanda start and EXIT:     $(median orv e.in) s"
echo "orvanda RESTORE\\QUAMB 1e7:  $(median orv q.in) s"
echo "fread-and-widen, quamb:     $(median ./floor big.quamb r) s"
echo "orvanda RESTORE\\ZUB 100x1e5: $(median orv z.in) s"
echo "fread-and-widen, zub:       $(median ./floor big.zub i) s"
echo "orvanda RESTORE\\ZUB packed:  $(median orv p.in) s   ($(stat -c %s packed.zub) bytes)"
echo "fread-and-widen, packed:    $(median ./floor packed.zub i) s"
