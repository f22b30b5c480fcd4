// JOIN (pairs of equal elements of two vectors, scanned as merged sorted lists where the
// order flags allow) and BIN (counts of a vector's elements in equal bins). Called by the
// engine through size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Pairs equal elements of two vectors with a scan chosen from their order codes, and counts values
// into bins of equal width. The engine calls size_join_bin to set the shape and storage, then
// run_join_bin to fill the result array. join_pairs and bin_counts work on plain arrays and know
// nothing of engine items. The number of pairs is known only after the scan, so JOIN's run step
// replaces the shape set while sizing, whereas BIN keeps that shape and reads its bin count back
// from it.
constexpr int order_ascending = -1;
constexpr int order_descending = -2;

// emit writes unchecked into arrays the caller owns. Each needs room for max(na, nb) entries,
// because a scan or merge emits at most one pair for each element of one of the two vectors.
// Indices are 1-based and held as doubles, since the three columns end up in one double array.
struct Pairs {
    double* value;
    double* ia;
    double* ib;
    std::int64_t count = 0;
    void emit(double v, std::int64_t i, std::int64_t j) {
        value[count] = v;
        ia[count] = static_cast<double>(i);
        ib[count] = static_cast<double>(j);
        ++count;
    }
};

// a of unknown order: at most one pair for each element of a. stop tells when the scan of b
// can end early.
template <class Stop>
void scan_b_for_each_a(const double* a, std::int64_t na, const double* b, std::int64_t nb, Pairs& out, Stop stop) {
    for (std::int64_t i = 1; i <= na; ++i)
        for (std::int64_t j = 1; j <= nb; ++j) {
            // Equality is tested before stop, and the break keeps the first match only: a = {2, 2}
            // with b = {2, 2} gives the index pairs (1,1) and (2,1).
            if (b[j - 1] == a[i - 1]) {
                out.emit(a[i - 1], i, j);
                break;
            }
            if (stop(b[j - 1], a[i - 1])) break;
        }
}

// The mirror case, for when only the order of a is known: at most one pair for each element of b,
// emitted in the order of b.
template <class Stop>
void scan_a_for_each_b(const double* a, std::int64_t na, const double* b, std::int64_t nb, Pairs& out, Stop stop) {
    for (std::int64_t j = 1; j <= nb; ++j)
        for (std::int64_t i = 1; i <= na; ++i) {
            if (a[i - 1] == b[j - 1]) {
                out.emit(b[j - 1], i, j);
                break;
            }
            if (stop(a[i - 1], b[j - 1])) break;
        }
}

// a ascending (or descending with `descending`), b taken in the order of js: extra copies of
// a value in b pair one by one with copies in a, the last copy serving the rest.
void merge(const double* a, std::int64_t na, const double* b, const std::vector<std::int64_t>& js, bool descending,
           Pairs& out) {
    auto before = [&](double ai, double y) { return descending ? ai > y : ai < y; };
    std::int64_t i = 0;
    for (std::int64_t j : js) {
        const double y = b[j - 1];
        do {
            ++i;
            if (i > na) return;
        } while (before(a[i - 1], y));
        if (a[i - 1] == y) {
            out.emit(y, i, j);
            // Stepping back keeps the last copy in a available to the next equal element of b.
            // With a = {1, 2, 2, 5} and b = {2, 2, 2} the index pairs are (2,1), (3,2), (3,3).
            if (i == na || a[i] != a[i - 1]) --i;
        } else {
            // This element is already past y but may equal the next element of b, so it must be
            // looked at again.
            --i;
        }
    }
}

// a descending, b ascending: a walked from its end upward in value.
void backward_merge(const double* a, std::int64_t na, const double* b, std::int64_t nb, Pairs& out) {
    std::int64_t i = na + 1;
    for (std::int64_t j = 1; j <= nb; ++j) {
        const double y = b[j - 1];
        do {
            --i;
            if (i < 1) return;
        } while (a[i - 1] < y);
        if (a[i - 1] == y) {
            out.emit(y, i, j);
            // The last copy reached here is the one with the lowest index. With a = {5, 2, 2} and
            // b = {2, 2, 5} the index pairs are (3,1), (2,2), (1,3).
            if (i == 1 || a[i - 2] != a[i - 1]) ++i;
        } else {
            ++i;
        }
    }
}

// Positions stay 1-based and refer to b as stored, so merge reports true indices in either
// direction; nb = 3 reversed gives 3, 2, 1.
std::vector<std::int64_t> positions(std::int64_t nb, bool reversed) {
    std::vector<std::int64_t> js(static_cast<std::size_t>(nb));
    for (std::int64_t j = 0; j < nb; ++j) js[static_cast<std::size_t>(j)] = reversed ? nb - j : j + 1;
    return js;
}

int run_join(const FunctionCall& call, int w, EngineItem& item) {
    OperandView a, b;
    if (argument_view(call, 1, a) != 0 || argument_view(call, 2, b) != 0) return 1;
    const std::int64_t na = a.nd == 0 ? 1 : a.count();
    const std::int64_t nb = b.nd == 0 ? 1 : b.count();
    const double* ad = a.nd == 0 ? &a.scalar : a.data;
    const double* bd = b.nd == 0 ? &b.scalar : b.data;
    const std::int64_t room = std::max(na, nb);
    // Scratch columns are needed because the result's columns lie m apart, and m is known only
    // after the scan.
    std::vector<double> value(static_cast<std::size_t>(room)), ia(value.size()), ib(value.size());
    // Only a one-dimensional operand passes on its order code; otherwise 0 is passed and the
    // operand counts as unordered.
    const std::int64_t m = join_pairs(ad, na, a.nd == 1 ? a.order : 0, bd, nb, b.nd == 1 ? b.order : 0, value.data(),
                                      ia.data(), ib.data());
    double* out = result_array(w, 3 * room);
    if (out == nullptr) return 1;
    std::copy(value.begin(), value.begin() + m, out);
    std::copy(ia.begin(), ia.begin() + m, out + m);
    std::copy(ib.begin(), ib.begin() + m, out + 2 * m);
    item.idwork = {0, m, 3, 0};
    item.iloop = item.idwork;
    item.lnwork = 3 * m;
    return 0;
}

int run_bin(const FunctionCall& call, int w, const EngineItem& item) {
    std::string keyword;
    if (keyword_argument(call, 5, "5th", "NODISCARD", keyword) != 0) return 1;
    if (keyword != "DISCARD" && keyword != "NODISCARD") return report_failure(call.fn, "invalid keyword");
    OperandView x, lo, hi;
    if (argument_view(call, 1, x) != 0 || argument_view(call, 3, lo) != 0 || argument_view(call, 4, hi) != 0) return 1;
    if (hi.scalar == lo.scalar) return engine_fail("BIN function xmin = xmax");
    // size_join_bin stored the rounded, positive bin count here, so the second argument is not
    // evaluated again.
    const auto nbins = static_cast<int>(item.idwork[1]);
    double* out = result_array(w, nbins);
    if (out == nullptr) return 1;
    const double* xd = x.nd == 0 ? &x.scalar : x.data;
    bin_counts(xd, x.nd == 0 ? 1 : x.count(), nbins, lo.scalar, hi.scalar, keyword == "DISCARD", out);
    return 0;
}

}  // namespace

std::int64_t join_pairs(const double* a, std::int64_t na, int fa, const double* b, std::int64_t nb, int fb,
                        double* value, double* ia, double* ib) {
    Pairs out{value, ia, ib};
    auto above = [](double v, double target) { return v > target; };
    auto below = [](double v, double target) { return v < target; };
    auto never = [](double, double) { return false; };
    const bool a_known = fa == order_ascending || fa == order_descending;
    if (fa == 0) {
        // With b ascending, the first element above the target ends the search, as nothing after
        // it can be equal; with b descending, the first one below does.
        if (fb == order_ascending) scan_b_for_each_a(a, na, b, nb, out, above);
        else if (fb == order_descending) scan_b_for_each_a(a, na, b, nb, out, below);
        else scan_b_for_each_a(a, na, b, nb, out, never);
    } else if (a_known && fb != order_ascending && fb != order_descending) {
        if (fa == order_ascending) scan_a_for_each_b(a, na, b, nb, out, above);
        else scan_a_for_each_b(a, na, b, nb, out, below);
    } else if (fa == order_ascending) {
        // A descending b is read from its end, so both vectors run upward in value.
        merge(a, na, b, positions(nb, fb == order_descending), false, out);
    } else if (fa == order_descending && fb == order_ascending) {
        backward_merge(a, na, b, nb, out);
    } else if (fa == order_descending) {
        merge(a, na, b, positions(nb, false), true, out);
    }
    return out.count;
}

void bin_counts(const double* x, std::int64_t n, int nbins, double xmin, double xmax, bool discard, double* counts) {
    for (int j = 0; j < nbins; ++j) counts[j] = 0.0;
    const double width = (xmax - xmin) / nbins;
    for (std::int64_t k = 0; k < n; ++k) {
        const double v = x[k];
        if (std::isnan(v)) continue;
        // Clamped as a double first, so that a far-away value converts to a defined index.
        const double quotient = (v - xmin) / width;
        if (std::isnan(quotient)) continue;  // limits that are not numbers place nothing
        const double q = std::clamp(quotient, -1.0e9, 1.0e9);
        const int j = saturated_int(q) + 1;
        // With xmin = 0, xmax = 10 and 5 bins the width is 2: v = 4 gives q = 2 and j = 3, the
        // third bin. v = 10 gives j = 6, so a value equal to xmax counts as outside.
        if (j >= 1 && j <= nbins) {
            counts[j - 1] += 1.0;
        } else if (!discard) {
            counts[j <= 0 ? 0 : nbins - 1] += 1.0;
        }
    }
}

int size_join_bin(const FunctionCall& call, EngineItem& item) {
    OperandView first;
    if (argument_view(call, 1, first) != 0) return 1;
    if (call.fn == FN_JOIN) {
        OperandView second;
        if (argument_view(call, 2, second) != 0) return 1;
        const std::int64_t p = first.nd == 0 ? 1 : first.count();
        const std::int64_t q = second.nd == 0 ? 1 : second.count();
        set_item_shape(item, {0, std::min(p, q), 3, 0}, 2);
        // Repeated values can give more pairs than the shorter operand has elements: an ascending
        // {2} joined with {2, 2} gives two. Storage therefore follows the longer one.
        item.lnwork = 3 * std::max(p, q);
        return 0;
    }
    OperandView second;
    if (argument_view(call, 2, second) != 0) return 1;
    // The bin count is rounded.
    int nb = 0;
    std::string refusal;
    if (count_argument(call, 2, second, nb, refusal, 0.5) != 0) return size_refused(item, 1, refusal);
    if (nb <= 0) return size_refused(item, 1, "BIN function 2nd argument must be > 0");
    set_item_shape(item, {0, nb, 0, 0}, 1);
    return 0;
}

int run_join_bin(const FunctionCall& call, int w, EngineItem& item) {
    return call.fn == FN_JOIN ? run_join(call, w, item) : run_bin(call, w, item);
}
