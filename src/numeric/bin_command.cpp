// BIN: the one-dimensional histogram of a data vector over bins given by their centres (the
// default), by a number of equal bins over a range (\NBINS, which stores the centres too) or
// by their edges (\EDGES), counting values or summing weights. Called by the dispatcher's
// front end.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "eval/worker_pool.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace numeric::reduce;

constexpr std::string_view routine = "BIN";

struct BinOptions {
    bool weights = false;
    bool empty = false;
    bool average = false;
    bool lagrange = false;
    bool nbins_in = false;
    bool discard = false;
    bool edges = false;
};

// The data and the histogram being filled; c and a are 0-based views of pool arrays.
struct Histogram {
    BinOptions o;
    const double* x = nullptr;
    // Null unless WEIGHTS was given; add() then counts 1 for each value.
    const double* w = nullptr;
    int n = 0;
    int nbins = 0;
    std::int32_t caddr = 0;
    double* c = nullptr;
    // Null unless AVERAGE was given; it holds the number of values in each bin, and both add() and
    // finish_average() test it.
    double* a = nullptr;

    // One value into bin j (0-based), LAGRANGE off.
    void add(int j, int i) {
        const double wi = w != nullptr ? w[i] : 1.0;
        if (o.empty) {
            // EMPTY fills a bin only while it is zero, so the first nonzero weight stays.
            if (c[j] == 0.0) c[j] += wi;
            return;
        }
        c[j] += wi;
        // Counts values, not weights, so the average is the mean weight: weights 2 and 4 in one
        // bin give 6 / 2 = 3.
        if (a != nullptr) a[j] += 1.0;
    }
    void finish_average() {
        if (a == nullptr) return;
        // Bins that took no value are skipped, which leaves them 0 instead of 0 / 0.
        for (int j = 0; j < nbins; ++j)
            if (a[j] != 0.0) c[j] /= a[j];
    }
};

constexpr std::array<numeric::SwitchKeyword<BinOptions>, 12> bin_switches{{
    {"WEIGHTS", &BinOptions::weights, true},   {"NOWEIGHTS", &BinOptions::weights, false}, {"EMPTY", &BinOptions::empty, true},
    {"AVERAGE", &BinOptions::average, true},   {"LAGRANGE", &BinOptions::lagrange, true},  {"NOLAGRANGE", &BinOptions::lagrange, false},
    {"NBINS", &BinOptions::nbins_in, true},    {"NONBINS", &BinOptions::nbins_in, false},  {"DISCARD", &BinOptions::discard, true},
    {"NODISCARD", &BinOptions::discard, false}, {"EDGES", &BinOptions::edges, true},       {"NOEDGES", &BinOptions::edges, false},
}};
const QualifierRegistration bin_switches_registered{"BIN", bin_switches};

void read_bin_qualifiers(BinOptions& o, std::string& echo) {
    numeric::read_switch_qualifiers(routine, bin_switches, o, echo);
}

// LAGRANGE adds fractional shares of 1 directly to c and bypasses add(), which is where weights,
// EMPTY and AVERAGE are applied. The first clash found is the one reported.
int check_compatible(const BinOptions& o) {
    if (o.lagrange && o.weights) return fail(routine, "LAGRANGE qualifier not compatible with WEIGHTS qualifier");
    if (o.lagrange && o.edges) return fail(routine, "LAGRANGE qualifier not compatible with EDGES qualifier");
    if (o.lagrange && o.average) return fail(routine, "LAGRANGE qualifier not compatible with AVERAGE qualifier");
    if (o.lagrange && o.empty) return fail(routine, "LAGRANGE qualifier not compatible with EMPTY qualifier");
    if (o.empty && o.average) return fail(routine, "EMPTY qualifier not compatible with AVERAGE qualifier");
    return 0;
}

int output_target(int k, std::string_view missing, Target& t, std::string& echo) {
    if (field_kind(k) != field_text) return fail(routine, missing);
    if (parse_target(routine, k, t) != 0) return 1;
    echo += " " + field_string(k);
    return 0;
}

// h.nbins must be set before this call, since it sizes both arrays. They start at zero, which the
// sums and the EMPTY test rely on.
int take_counts(Histogram& h) {
    if (zeroed_array(routine, h.nbins, h.caddr) != 0) return 1;
    h.c = r8_ptr(h.caddr);
    if (h.o.average) {
        std::int32_t aaddr = 0;
        if (zeroed_array(routine, h.nbins, aaddr) != 0) return 1;
        h.a = r8_ptr(aaddr);
    }
    return 0;
}

// ---- bin-vector form -----------------------------------------------------------------------

// The bin (0-based) whose edges hold x: e[j] <= x < e[j+1], for e[0] <= x < e[nbins].
int search_edges(const double* e, int nbins, double x) {
    // upper_bound finds the first edge greater than x, so the one before it is the last edge not
    // above x. With edges 0, 1, 2, 3 and x = 1 it finds index 2, giving bin 1. The edges must
    // ascend, and the caller handles NaN and outside values beforehand.
    return static_cast<int>(std::upper_bound(e, e + nbins + 1, x) - e) - 1;
}

// One value shared between the two nearest centres b (0-based bin j holds it).
void lagrange_centres(Histogram& h, const double* b, int j, double x) {
    // The two shares add up to 1, so the total still equals the number of values counted. For
    // centres 0 and 10, x = 3 gives f = 0.3: 0.7 to the first bin and 0.3 to the second. Beyond
    // the first or last centre there is no second neighbour, so the end bin takes the whole count.
    const int last = h.nbins - 1;
    if (x >= b[j]) {
        if (j == last) {
            h.c[last] += 1.0;
            return;
        }
        const double f = (x - b[j]) / (b[j + 1] - b[j]);
        h.c[j] += 1.0 - f;
        h.c[j + 1] += f;
        return;
    }
    if (j == 0) {
        h.c[0] += 1.0;
        return;
    }
    // x lies below its own bin's centre, so the partner is the bin before and f is measured from
    // that one's centre.
    const double f = (x - b[j - 1]) / (b[j] - b[j - 1]);
    h.c[j - 1] += 1.0 - f;
    h.c[j] += f;
}

int bin_vector_form(Histogram& h, int k, std::string& echo) {
    const double* b = nullptr;
    if (fetch_vector_readonly(routine, k, "bin vector", b, h.nbins, echo) != 0) return 1;
    // The outer edges are derived from the spacing of the first two and the last two centres, so
    // one centre is not enough.
    if (h.nbins < 2) return fail(routine, "bin vector must have at least 2 values");
    // Written as a negated test so that a NaN centre is refused too. Strict increase keeps the
    // edges in order for search_edges and the divisors in lagrange_centres above zero.
    for (int i = 0; i + 1 < h.nbins; ++i)
        if (!(b[i + 1] > b[i])) return fail(routine, "bin vector must be strictly monotonically increasing");
    Target ct;
    if (output_target(k + 1, "no output counts vector", ct, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    if (take_counts(h) != 0) return 1;
    std::int32_t eaddr = 0;
    if (zeroed_array(routine, std::int64_t{h.nbins} + 1, eaddr) != 0) return 1;
    double* e = r8_ptr(eaddr);
    const int nb = h.nbins;
    // Edges lie midway between centres, and the outer two extend by half the nearest spacing:
    // centres 1, 2, 4 give edges 0.5, 1.5, 3, 5.
    e[0] = b[0] - (b[1] - b[0]) / 2.0;
    for (int i = 1; i < nb; ++i) e[i] = b[i] - (b[i] - b[i - 1]) / 2.0;
    if (interrupted()) return 0;
    e[nb] = b[nb - 1] + (b[nb - 1] - b[nb - 2]) / 2.0;
    for (int i = 0; i < h.n; ++i) {
        if (interrupted()) return 0;
        const double x = h.x[i];
        if (std::isnan(x)) continue;
        int j = 0;
        // Without DISCARD, values below the first edge go to bin 0 and those from the last edge on
        // to the last bin. The last edge itself counts as outside, so DISCARD drops a value equal
        // to it.
        if (x < e[0]) {
            if (h.o.discard) continue;
        } else if (x >= e[nb]) {
            if (h.o.discard) continue;
            j = nb - 1;
        } else {
            j = search_edges(e, nb, x);
        }
        if (h.o.lagrange)
            lagrange_centres(h, b, j, x);
        else
            h.add(j, i);
    }
    h.finish_average();
    if (store_vector(routine, ct, h.caddr, nb, 1, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

// ---- NBINS form ----------------------------------------------------------------------------

struct Range {
    double xmin = 0.0;
    double xmax = 0.0;
    double binc = 0.0;
};

// Leaves lo and hi untouched when there is no value other than NaN, so the caller must preset
// them.
void data_extremes(const Histogram& h, double& lo, double& hi) {
    bool any = false;
    for (int i = 0; i < h.n; ++i) {
        const double x = h.x[i];
        if (std::isnan(x)) continue;
        if (!any || x < lo) lo = x;
        if (!any || x > hi) hi = x;
        any = true;
    }
}

// Fields k to k + 2 are the bin count, minimum and maximum; sets h.nbins, which take_counts needs
// later.
int read_range(Histogram& h, int k, Range& r, std::string& echo) {
    double v = 0.0;
    bool given = false;
    if (fetch_scalar(routine, k, "number of bins", v, given, false, 0.0, echo) != 0) return 1;
    h.nbins = rounded_count(v);
    if (h.nbins < 0) return fail(routine, "number of bins < 0");
    if (h.nbins == 0) return fail(routine, "number of bins = 0");
    double lo = 0.0;
    double hi = 0.0;
    // The pass over the data is made only when at least one limit has to be defaulted.
    if (field_kind(k + 1) == field_empty || field_kind(k + 2) == field_empty) data_extremes(h, lo, hi);
    if (fetch_scalar(routine, k + 1, "xin minimum", r.xmin, given, true, lo, echo) != 0) return 1;
    if (fetch_scalar(routine, k + 2, "xin maximum", r.xmax, given, true, hi, echo) != 0) return 1;
    // Equal limits would make binc zero and every quotient useless. Defaulted limits meet this too
    // when all the data have one value.
    if (r.xmin == r.xmax) return fail(routine, "xin minimum = xin maximum");
    r.binc = (r.xmax - r.xmin) / h.nbins;
    return 0;
}

// The bin (0-based) of quotient q = (x - xmin) / binc, clamped as a double first.
int clamped_bin(double q, int nbins) {
    // The upper limit itself gives q = nbins, one past the end, and is held to the last bin: with
    // 5 bins, q = 5 becomes 4. Limiting the double first keeps huge or infinite quotients out of
    // the conversion.
    const double top = nbins - 1;
    return saturated_int(q < 0.0 ? 0.0 : (q > top ? top : q));
}

// The bin (0-based) of value v, or -1 for a value that falls in none.
inline int nbins_bin(double v, double xmin, double xmax, double binc, int nbins, bool discard) {
    // Unlike the bin-vector form, both limits are inside here, so with DISCARD a value equal to
    // xmax is still counted.
    if (discard && !(xmin <= v && v <= xmax)) return -1;
    const double q = (v - xmin) / binc;
    if (std::isnan(q)) return -1;
    return clamped_bin(q, nbins);
}

// Values taken a stretch at a time by the workers when only counting: each stretch counts
// into a row of its own, and the rows are added up in whole numbers, so the counts are the
// same as one value at a time (every count is far below 2^53). A long data vector with a
// modest number of bins only; at most 256 stretches, so that the rows stay small however
// long the vector.
constexpr std::int64_t count_block = 1 << 16;
constexpr std::int64_t most_stretches = 256;
// Together with most_stretches this bounds the rows at 256 * 4096 counters of 8 bytes, or 8 MiB.
constexpr int most_parallel_bins = 4096;

// Returns false with the histogram untouched when the data do not suit the workers, and the caller
// then counts one value at a time. True means the work is done, or was interrupted if `stopped` is
// set.
bool counted_in_blocks(Histogram& h, const Range& r, bool& stopped) {
    const std::int64_t n = h.n;
    // Rounded up, so 65537 values make 2 stretches. Once the cap of 256 is reached, the stretches
    // grow longer instead of more numerous.
    const std::int64_t stretches = std::min((n + count_block - 1) / count_block, most_stretches);
    // Fewer than 8 stretches means at most 7 * 65536 = 458752 values, which are counted serially.
    // A call already running on a worker also stays serial.
    if (stretches < 8 || h.nbins > most_parallel_bins || worker_pool::thread_count() < 2 || worker_pool::on_worker())
        return false;
    const double* x = h.x;
    const int nbins = h.nbins;
    const double xmin = r.xmin, xmax = r.xmax, binc = r.binc;
    const bool discard = h.o.discard;
    std::vector<std::int64_t> rows(static_cast<std::size_t>(stretches) * static_cast<std::size_t>(nbins), 0);
    worker_pool::run(stretches, [&](std::int64_t t) {
        // Each stretch writes only to its own row, so the workers need no locking.
        std::int64_t* row = rows.data() + t * nbins;
        // The end of stretch t is by the same formula the start of t + 1, so each value is taken
        // exactly once even when n does not divide evenly. The products are formed in 64 bits.
        const std::int64_t end = n * (t + 1) / stretches;
        for (std::int64_t i = n * t / stretches; i < end; ++i) {
            const int j = nbins_bin(x[i], xmin, xmax, binc, nbins, discard);
            if (j >= 0) ++row[j];
        }
    });
    // The rows may be incomplete after an interrupt, so none are added to the counts. Returning
    // true keeps the caller from starting over serially.
    if (interrupted()) {
        stopped = true;
        return true;
    }
    for (int j = 0; j < nbins; ++j) {
        std::int64_t total = 0;
        for (std::int64_t t = 0; t < stretches; ++t) total += rows[static_cast<std::size_t>(t * nbins + j)];
        h.c[j] += static_cast<double>(total);
    }
    return true;
}

void nbins_plain(Histogram& h, const Range& r, bool& stopped) {
    // Only plain counting can use the workers or the short increment below; weights, EMPTY and
    // AVERAGE all need add().
    const bool counting = h.w == nullptr && !h.o.empty && h.a == nullptr;
    if (counting && counted_in_blocks(h, r, stopped)) return;
    const double* x = h.x;
    const double xmin = r.xmin;
    const double xmax = r.xmax;
    const double binc = r.binc;
    const bool discard = h.o.discard;
    double* c = h.c;
    for (int i = 0; i < h.n; ++i) {
        if (interrupted()) {
            stopped = true;
            return;
        }
        const int j = nbins_bin(x[i], xmin, xmax, binc, h.nbins, discard);
        if (j < 0) continue;
        if (counting)
            c[j] += 1.0;
        else
            h.add(j, i);
    }
}

// As lagrange_centres, but finds the bin by division and uses the constant spacing binc as the
// divisor. With xmin 0, binc 2 and centres 1, 3, 5, 7, 9, the value 4.5 falls in bin 2, below its
// centre 5, so f = (4.5 - 3) / 2 = 0.75: bin 1 gets 0.25 and bin 2 gets 0.75.
void nbins_lagrange(Histogram& h, const Range& r, const double* b, bool& stopped) {
    const int last = h.nbins - 1;
    for (int i = 0; i < h.n; ++i) {
        if (interrupted()) {
            stopped = true;
            return;
        }
        const double x = h.x[i];
        const double q = (x - r.xmin) / r.binc;
        if (std::isnan(q)) continue;
        if (h.o.discard && !(q > -1.0 && q < h.nbins)) continue;
        const int j = clamped_bin(q, h.nbins);
        if (x >= b[j]) {
            if (j == last) {
                h.c[last] += 1.0;
            } else {
                const double f = (x - b[j]) / r.binc;
                h.c[j] += 1.0 - f;
                h.c[j + 1] += f;
            }
        } else if (j == 0) {
            h.c[0] += 1.0;
        } else {
            const double f = (x - b[j - 1]) / r.binc;
            h.c[j - 1] += 1.0 - f;
            h.c[j] += f;
        }
    }
}

// The outputs come before the numbers in the field order: bin vector, counts vector, bin count,
// minimum, maximum. The range must be read before take_counts, which needs h.nbins.
int nbins_form(Histogram& h, int k, std::string& echo) {
    Target bt;
    Target ct;
    if (output_target(k, "no output bin vector", bt, echo) != 0) return 1;
    if (output_target(k + 1, "no output counts vector", ct, echo) != 0) return 1;
    Range r;
    if (read_range(h, k + 2, r, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    if (take_counts(h) != 0) return 1;
    std::int32_t baddr = 0;
    if (zeroed_array(routine, h.nbins, baddr) != 0) return 1;
    double* b = r8_ptr(baddr);
    // Each centre is computed from xmin and not by repeated addition, so rounding errors do not
    // build up along the axis.
    for (int i = 0; i < h.nbins; ++i) b[i] = r.xmin + (i + 0.5) * r.binc;
    if (interrupted()) return 0;
    bool stopped = false;
    if (h.o.lagrange)
        nbins_lagrange(h, r, b, stopped);
    else
        nbins_plain(h, r, stopped);
    // An interrupted run returns 0 without storing either vector, so no partial counts are left
    // behind.
    if (stopped) return 0;
    h.finish_average();
    if (store_vector(routine, bt, baddr, h.nbins, 0, echo) != 0) return 1;
    if (store_vector(routine, ct, h.caddr, h.nbins, 0, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

// ---- EDGES form ----------------------------------------------------------------------------

int edges_form(Histogram& h, int k, std::string& echo) {
    const double* e = nullptr;
    int ne = 0;
    if (fetch_vector_readonly(routine, k, "edges vector", e, ne, echo) != 0) return 1;
    // Consecutive edges bound one bin each, so ne edges give ne - 1 bins.
    h.nbins = ne - 1;
    Target ct;
    if (output_target(k + 1, "no output counts vector", ct, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    if (take_counts(h) != 0) return 1;
    // The search begins at the bin of the last value that was placed, which makes sorted or slowly
    // changing data quick to place.
    int start = 0;
    for (int i = 0; i < h.n; ++i) {
        const double x = h.x[i];
        int bin = start;
        // Tries each bin at most once, wrapping round at the end, and does not rely on the edges
        // being in ascending order.
        for (int tried = 0; tried < h.nbins; ++tried) {
            // Bins include their lower edge only. A NaN, a value outside or one equal to the last
            // of ascending edges matches no bin and is left out, with or without DISCARD.
            if (e[bin] <= x && x < e[bin + 1]) {
                h.add(bin, i);
                start = bin;
                break;
            }
            bin = bin + 1 == h.nbins ? 0 : bin + 1;
        }
    }
    h.finish_average();
    if (store_vector(routine, ct, h.caddr, h.nbins, 1, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

}  // namespace

int bin() {
    TempSpaceGuard guard;
    Histogram h;
    std::string echo = "BIN";
    read_bin_qualifiers(h.o, echo);
    store_cmd::set_echo_line(echo);
    // Clashing qualifiers are refused before any vector is fetched.
    if (check_compatible(h.o) != 0) return 1;
    int k = 2;
    int nw = 0;
    // Only WEIGHTS uses up this field, so the data vector is field 3 with it and field 2 without.
    // Each form then gets in k the first field after the data.
    if (h.o.weights && fetch_vector_readonly(routine, k++, "weight vector", h.w, nw, echo) != 0) return 1;
    if (fetch_vector_readonly(routine, k++, "data vector", h.x, h.n, echo) != 0) return 1;
    if (h.o.weights && nw != h.n) return fail(routine, "weight vector length must be equal to data vector length");
    // EDGES is tested first, so it wins when NBINS is given as well.
    if (h.o.edges) return edges_form(h, k, echo);
    if (h.o.nbins_in) return nbins_form(h, k, echo);
    return bin_vector_form(h, k, echo);
}
