// FILTER: running median and mean of a given width, and the non-recursive and recursive
// coefficient filters, each writing an output vector of the input's length. Called by the
// dispatcher through numeric_commands.h; the routines are declared in filter.h.
#include "interp/qualifier_registry.h"
#include "numeric/reduction_support.h"
#include "numeric/filter.h"

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/numeric_commands.h"
#include "numeric/qualifier_matcher.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace numeric {

// Each round partitions a[left..right] (counted from 1) around the value now at position k, then
// keeps the side that holds k, until the range closes on it. For {3, 1, 2} and k = 2 the first
// pivot is 1, giving {1, 3, 2} and left = 2; the second is 3, giving {1, 2, 3} and right = 2, so 2
// is returned.
double find_median(double* a, int n, int& k) {
    // The lower bound is applied last, so an empty array leaves k at 1 rather than 0.
    k = std::max(std::min(k, n), 1);
    if (n < 1) return 0.0;
    int left = 1;
    int right = n;
    const auto at = [a](int i) -> double& { return a[i - 1]; };
    while (left < right) {
        const double pivot = at(k);
        int i = left;
        int j = right;
        do {
            // The bounds keep the scans inside the array when NaNs break the ordering.
            while (i <= right && at(i) < pivot) ++i;
            while (j >= left && pivot < at(j)) --j;
            // Equality counts: when both scans stop on the same element, i and j must still step
            // past each other, or the inner loop would not end.
            if (i <= j) {
                std::swap(at(i), at(j));
                ++i;
                --j;
            }
        } while (i <= j);
        const int old_left = left;
        const int old_right = right;
        // For ordered values, nothing in left..j is now above the pivot and nothing in i..right
        // below it. When j < k < i both bounds move and cross, which ends the outer loop with
        // position k settled.
        if (j < k) left = i;
        if (k < i) right = j;
        if (left == old_left && right == old_right) break;  // no progress: unordered values
    }
    return at(k);
}

namespace {

// First point (0-based) of the m-point window of point j (1-based) with back points before
// it and fwd after it, shifted inward at the ends.
int window_start(int j, int n, int m, int back, int fwd) {
    // The two reaches must add up to m - 1, and m must not exceed n. With n = 10, m = 5 and a
    // reach of 2 each way, point 1 gives start 0, point 5 gives 2 and point 9 gives 5.
    const int jlo = j - back;
    if (jlo < 1) return 0;
    if (j + fwd > n) return n - m;
    return jlo - 1;
}

// The selection reorders its array, so it gets a copy and x stays intact for the next window; work
// must hold at least m values.
double ranked(const std::vector<double>& x, int start, int m, int k, std::vector<double>& work) {
    std::copy(x.begin() + start, x.begin() + start + m, work.begin());
    return find_median(work.data(), m, k);
}

}  // namespace

void median_filter(const std::vector<double>& x, int m, std::vector<double>& y) {
    const int n = static_cast<int>(x.size());
    std::vector<double> work(static_cast<std::size_t>(m));
    y.assign(x.size(), 0.0);
    for (int j = 1; j <= n; ++j) {
        const int a = window_start(j, n, m, m / 2, (m - 1) / 2);
        double v = ranked(x, a, m, m / 2 + 1, work);
        // An even width has no middle point, so the upper median of a window leaning back is
        // averaged with the lower median of one leaning forward. For m = 4 at point 5 of 1, 2, ..
        // 10 these are the third of 3..6 and the second of 4..7, both 5, so a straight line is
        // kept.
        if (m % 2 == 0) {
            const int b = window_start(j, n, m, (m - 1) / 2, m / 2);
            v = (v + ranked(x, b, m, m / 2, work)) / 2.0;
        }
        y[static_cast<std::size_t>(j - 1)] = v;
    }
}

void mean_filter(const std::vector<double>& x, int m, bool centred, std::vector<double>& y) {
    const int n = static_cast<int>(x.size());
    y.assign(x.size(), 0.0);
    const auto xs = [&x, n](int i) { return x[static_cast<std::size_t>(std::clamp(i, 1, n) - 1)]; };
    // Here the window shifts inward at the ends and is summed afresh for each point, so no
    // rounding carries over from point to point.
    if (!centred) {
        for (int j = 1; j <= n; ++j) {
            const int a = window_start(j, n, m, m / 2, (m - 1) / 2);
            double sum = 0.0;
            for (int i = 0; i < m; ++i) sum += x[static_cast<std::size_t>(a + i)] / m;
            y[static_cast<std::size_t>(j - 1)] = sum;
        }
        return;
    }
    // The centred mean keeps its window on the point and repeats the end values through xs,
    // updating one running sum. For {3, 6, 9} and m = 3 the sums are 3+3+6 = 12, then 12+9-3 = 18,
    // then 18+9-3 = 24, giving 4, 6 and 8. x must not be empty, since y[0] is written untested.
    double sum = 0.0;
    for (int i = 1 - m / 2; i <= 1 + (m - 1) / 2; ++i) sum += xs(i);
    y[0] = sum / m;
    for (int j = 2; j <= n; ++j) {
        sum += xs(j + (m - 1) / 2);
        sum -= xs(j - m / 2 - 1);
        y[static_cast<std::size_t>(j - 1)] = sum / m;
    }
}

void coefficient_filter(const std::vector<double>& x, const std::vector<double>& c, const std::vector<double>& d,
                        std::vector<double>& y) {
    const int n = static_cast<int>(x.size());
    const int nc = static_cast<int>(c.size());
    y.assign(x.size(), 0.0);
    for (int j = 1; j <= n; ++j) {
        double feedback = 0.0;
        // Feedback reads outputs already written, so j must ascend; outputs before the first point
        // are left out, as if zero. With c = {1}, d = {0.5} and x = {1, 0, 0}, y becomes 1, 0.5,
        // 0.25.
        for (int f = 1; f <= static_cast<int>(d.size()) && j - f >= 1; ++f)
            feedback += d[static_cast<std::size_t>(f - 1)] * y[static_cast<std::size_t>(j - f - 1)];
        const int a = window_start(j, n, nc, nc / 2, (nc - 1) / 2);
        double data = 0.0;
        for (int f = 0; f < nc; ++f) data += c[static_cast<std::size_t>(f)] * x[static_cast<std::size_t>(a + f)];
        y[static_cast<std::size_t>(j - 1)] = d.empty() ? data : feedback + data;
    }
}

}  // namespace numeric

namespace {

constexpr std::string_view routine = "FILTER";

enum class Kind { median, mean, nonrecursive, recursive };

struct FilterExit {
    FilterExit() = default;
    FilterExit(const FilterExit&) = delete;
    FilterExit& operator=(const FilterExit&) = delete;
    ~FilterExit() { delete_temp_space(); }
};

}  // namespace

const QualifierRegistration filter_qualifiers_registered{"FILTER", filter_qualifiers};

int filter() {
    FilterExit exit_guard;
    Kind kind = Kind::median;
    std::string echo = "FILTER";
    // The callback's k indexes both tables and must be 0 to 3. Negating a qualifier picks its
    // partner: median with mean, nonrecursive with recursive.
    numeric::read_qualifiers(routine, filter_qualifiers, echo, [&kind](int k, bool negated) {
        static constexpr std::array<Kind, 4> typed{Kind::median, Kind::mean, Kind::nonrecursive, Kind::recursive};
        static constexpr std::array<Kind, 4> opposite{Kind::mean, Kind::median, Kind::recursive, Kind::nonrecursive};
        kind = negated ? opposite[static_cast<std::size_t>(k)] : typed[static_cast<std::size_t>(k)];
    });
    std::vector<double> x;
    if (numeric::reduce::fetch_vector_copy(routine, 2, "input variable", x, echo) != 0) return 1;
    if (store_cmd::field_type(3) != field_text) {
        error_message(routine, "invalid output variable");
        return 1;
    }
    int index = 0;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
    int ier = 0;
    get_output_variable(store_cmd::field(3), index, ngroups, spec1, spec2, spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    const std::string out_name = store_cmd::parsed_name();
    echo += " " + out_name;
    const int n = static_cast<int>(x.size());
    std::vector<double> y;
    if (kind == Kind::median || kind == Kind::mean) {
        ParseInputLine& p = parseinputline;
        if (p.nfld < 4) p.nfld = 4;
        double w = p.reals[3];
        bool given = false;
        if (get_scalar(p.strings[3], p.lenst[3], w, p.itype[3], routine, "filter width", given, false, 0.0) != 0)
            return 1;
        echo += " " + store_cmd::field(4);
        // The sign of the width is dropped here; it matters again only for the mean, where a
        // negative width asks for the centred form. The 1e-14 lifts a width just short of a whole
        // number over it, 2.999999999999999 to 3.000000000000009.
        const int m = saturated_int(std::fabs(w) + 1e-14);
        if (m < 2) {
            error_message(routine, "filter cannot be applied to less than 2 points");
            return 1;
        }
        // With m >= 2 this also turns away an empty input, which mean_filter could not take.
        if (m > n) {
            error_message(routine, "length of input vector too short for filter");
            return 1;
        }
        if (kind == Kind::median) numeric::median_filter(x, m, y);
        else numeric::mean_filter(x, m, w < 0, y);
    } else {
        std::vector<double> c;
        std::vector<double> d;
        if (numeric::reduce::fetch_vector_copy(routine, 4, "data coefficients vector", c, echo) != 0) return 1;
        // More coefficients than points would give a negative window start: 5 coefficients on 3
        // points reach 3 - 5 = -2. The output coefficients need no such test, as their loop stops
        // at the first point.
        if (static_cast<int>(c.size()) > n) {
            error_message(routine, "input vector too short for filter");
            return 1;
        }
        if (kind == Kind::recursive &&
            numeric::reduce::fetch_vector_copy(routine, 5, "output coefficients vector", d, echo) != 0)
            return 1;
        numeric::coefficient_filter(x, c, d, y);
    }
    store_cmd::set_echo_line(echo);
    std::int32_t address = 0;
    if (get_temp_space(address, std::max(n, 1), 8) != 0) return 1;
    std::copy(y.begin(), y.end(), r8_ptr(address));
    if (put_variable(out_name, ngroups, spec1, spec2, spec3, 1, 0.0, address, n, 0, 0, echo, routine) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
