// RESTORE\KWT: a KWT histogram file (512-byte unformatted records of 16-bit counts) into
// variables. The whole file is read and checked first; only then are the variables made.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/foreign_variables.h"
#include "foreign/record_fields.h"
#include "interp/messages.h"

namespace {

// Decodes a header record and a run of histograms into a KwtFile, then hands its members to
// StagedVariables. restore_kwt calls read_kwt, which takes the histogram count from the header
// record and calls read_histogram that many times; all share one unit, so records must be taken
// strictly in file order. The first histogram fixes the bin count and bin width for the whole
// file. Any read or check that fails returns 1 up the chain before a variable is staged.
constexpr std::string_view routine = "RESTORE\\KWT";
constexpr std::size_t record_bytes = 512;
constexpr std::size_t header_bins = 224;
constexpr std::size_t record_bins = 256;

// counts holds h runs of n values, histogram after histogram; titles, totev, it0, it1 and it2 hold
// one entry per histogram in the same order.
struct KwtFile {
    std::string title;
    std::int32_t run = 0;
    std::int32_t h = 0;
    std::int32_t n = 0;
    double ns_bin = 0.0;
    std::vector<std::string> titles;
    std::vector<double> counts, totev, it0, it1, it2;
};

// The bin width in ns from the time-per-bin code.
double bin_width(std::int16_t code) {
    // A negative code is a width in units of 10 ps: -5 gives k = 50 and so 0.05 ns. Codes 0 to 15
    // and 16 to 31 are two doubling scales, so 3 gives 0.625 ns and 17 gives 0.09765625 ns.
    const int k = code >= 0 ? code : -10 * code;
    if (k <= 15) return 0.078125 * std::ldexp(1.0, k);
    if (k <= 31) return 0.048828125 * std::ldexp(1.0, k - 16);
    return 0.001 * k;
}

std::string histogram_title(std::string text) {
    for (char& ch : text) {
        // The cast keeps bytes above 127 from comparing as negative numbers where char is signed.
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '_' || code <= 31 || code > 126) ch = ' ';
    }
    return trimmed_or_blank(text);
}

int read_histogram(int unit, std::string_view file, KwtFile& f, bool first) {
    std::vector<std::byte> rec;
    if (!read_record_head(unit, record_bytes, rec, routine, file)) return 1;
    const RecordFields head(rec);
    const std::int32_t n = head.u2(2);
    if (first) {
        if (n == 0) {
            error_message(routine, "modifying dynamic array space");
            return 1;
        }
        f.n = n;
        f.ns_bin = bin_width(head.i2(8));
    } else if (n != f.n) {
        // The counts become one n by h matrix, so a differing length cannot be stored; this also
        // rejects a later histogram with no bins.
        error_message(routine, "histograms do not all have the same length");
        return 1;
    }
    f.totev.push_back(head.i4(4));
    f.it0.push_back(head.u2(14));
    f.it1.push_back(head.u2(16));
    f.it2.push_back(head.u2(18));
    f.titles.push_back(histogram_title(head.text(20, 12)));
    const auto bins = static_cast<std::size_t>(n);
    // The counts start at byte 64, and 64 + 2 * 224 fills the 512-byte record exactly.
    for (std::size_t i = 0; i < bins && i < header_bins; ++i) f.counts.push_back(head.u2(64 + 2 * i));
    // Continuation records hold nothing but counts. With n = 500 the head gives 224, the next
    // record 256 and the last one 20; with n of 224 or less no further record is read.
    for (std::size_t done = header_bins; done < bins; done += record_bins) {
        if (!read_record_head(unit, record_bytes, rec, routine, file)) return 1;
        const RecordFields data(rec);
        for (std::size_t i = 0; i < record_bins && done + i < bins; ++i) f.counts.push_back(data.u2(2 * i));
    }
    return 0;
}

int read_kwt(int unit, std::string_view file, KwtFile& f) {
    std::vector<std::byte> rec;
    if (!read_record_head(unit, record_bytes, rec, routine, file)) return 1;
    const RecordFields run(rec);
    f.run = run.i2(0);
    f.h = run.i2(2);
    std::string title = run.text(256, 40);
    // Question marks become blanks before the trim, so trailing ones vanish too and a title made
    // only of them ends up empty.
    for (char& ch : title)
        if (ch == '?') ch = ' ';
    while (!title.empty() && title.back() == ' ') title.pop_back();
    f.title = title;
    if (f.h == 0) {
        error_message(routine, "number of histograms is zero");
        return 1;
    }
    if (f.h < 0) {
        error_message(routine, "number of histograms is less than zero");
        return 1;
    }
    for (std::int32_t k = 0; k < f.h; ++k)
        if (read_histogram(unit, file, f, k == 0) != 0) return 1;
    return 0;
}

}  // namespace

int restore_kwt(int unit, std::string_view file_name) {
    KwtFile f;
    if (read_kwt(unit, file_name, f) != 0) return 1;
    StagedVariables s;
    // An empty title stages no TITLE at all.
    if (!f.title.empty()) s.text("TITLE", f.title);
    s.text_array("HTITLE", std::move(f.titles));
    s.scalar("IRUN", f.run);
    s.scalar("NHISTS", f.h);
    s.scalar("NBINS", f.n);
    s.scalar("NS_BIN", f.ns_bin);
    s.matrix("IH", std::move(f.counts), f.n, f.h);
    s.vector("TOTEV", std::move(f.totev));
    s.vector("IT0", std::move(f.it0));
    s.vector("IT1", std::move(f.it1));
    s.vector("IT2", std::move(f.it2));
    return s.commit("RESTORE\\KWT " + std::string(file_name), routine, "modifying dynamic array space");
}
