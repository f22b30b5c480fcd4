// STATISTICS: lists and stores the extremes, sums, means, spread, shape and median of a
// vector or matrix (optionally weighted), the n-th weighted moment (\MOMENTS) or the linear
// correlation of two vectors (\PEARSON). Called by the dispatcher's front end.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/data_reduction.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"
#include "store/command_line.h"
#include "store/evaluate.h"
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
#include <vector>

namespace {

using namespace numeric::reduce;

constexpr std::string_view routine = "STATISTICS";
constexpr std::string_view pearson_routine = "STATISTICS\\PEARSON";

// Each enumerator is an index into both valnm and Results::stats, so the two lists must keep the
// same order: s_mean is 6 and valnm[6] is "MEAN". stat_count must stay last because it sizes both
// arrays.
enum Stat { s_max, s_imax, s_jmax, s_min, s_imin, s_jmin, s_mean, s_gmean, s_rms, s_variance, s_sdev, s_adev,
            s_kurtosis, s_skewness, s_median, s_sum, stat_count };
constexpr std::array<std::string_view, stat_count> valnm{"MAX",  "IMAX", "JMAX",     "MIN",  "IMIN",     "JMIN",
                                                         "MEAN", "GMEAN", "RMS",     "VARIANCE", "SDEV", "ADEV",
                                                         "KURTOSIS", "SKEWNESS", "MEDIAN", "SUM"};
// The qualifier that names what an output field receives (avg\MEAN) is one of these.
const QualifierRegistration valnm_registered{"STATISTICS", valnm};

// Filled from the qualifiers by the entry function. `messages` counts only once `messages_used` is
// set; `output` is the resulting decision, worked out after the qualifiers have been read.
struct Options {
    bool moment = false;
    bool pflag = false;
    bool weight = false;
    bool messages = true;
    bool messages_used = false;
    bool output = false;
};

// One output field of the default mode (the line may hold up to 49 of them).
struct OutputField {
    int stat = 0;
    std::string name;  // after name expansion
};

// Borrowed pointers, not owned: x is either a named vector read in place or a fetched copy, so
// nothing may write through it. With weights, n is the shorter of the two lengths.
struct Data {
    const double* x = nullptr;
    const double* w = nullptr;  // null without weights
    int n = 0;
    int nrow = 0;  // rows of a matrix; 0 for a vector
};

// Entries that were not asked for, or could not be computed, stay 0. The flags and the sign of the
// variance tell the reader which values are usable, so test them before using an entry.
struct Results {
    std::array<double, stat_count> stats{};
    bool flag = true;   // geometric mean exists
    bool flag2 = true;  // mean square not negative
};

// Ends the arithmetic guard on every way out.
struct TrapGuard {
    // Set just before lok_e_trap is called, so the destructor also undoes the guard when that call
    // reports failure. Copying is deleted because a second object would untrap a second time.
    bool armed = false;
    TrapGuard() = default;
    TrapGuard(const TrapGuard&) = delete;
    TrapGuard& operator=(const TrapGuard&) = delete;
    ~TrapGuard() {
        if (armed) lok_e_untrap();
    }
};

int trap_failure(const std::string& echo) {
    error_message(routine, echo);
    put_sysmsg(0);
    return 1;
}

// ---- listing ---------------------------------------------------------------------------

std::string padded(std::string_view text, std::size_t width) {
    // Pads on the right and does not truncate: text longer than the width comes back whole and
    // pushes what follows to the right.
    std::string s(text);
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

// Lays two texts on a 79-column line, the right one from offset 38. A left text of 45 characters
// loses its last 7 to the right one, and whatever passes column 79 is cut. Trailing blanks are
// dropped before writing.
void write_listing_line(std::string_view left, std::string_view right) {
    std::string line(79, ' ');
    line.replace(0, std::min(left.size(), line.size()), left.substr(0, line.size()));
    // Makes room for a right text longer than 41 characters, so that the replace below stays
    // within the string; the resize to 79 then cuts the excess.
    if (line.size() < 38 + right.size()) line.resize(38 + right.size(), ' ');
    line.replace(38, right.size(), right);
    line.resize(79);
    const std::size_t last = line.find_last_not_of(' ');
    rite(line.substr(0, last == std::string::npos ? 0 : last + 1));
}

std::string num(double v) { return real8_to_char(v); }
// Indices share the array of doubles with the other statistics, so they go back to int for
// printing without a decimal form.
std::string whole(double v) { return integer_to_char(saturated_int(v)); }

void write_listing(const Results& r, bool matrix, bool median_asked) {
    const auto& s = r.stats;
    write_listing_line(padded("Minimum =", 21) + num(s[s_min]), padded(" | Maximum =", 23) + num(s[s_max]));
    if (matrix)
        write_listing_line("Index of mimimum =  [" + whole(s[s_imin]) + "," + whole(s[s_jmin]) + "]",
                           " | Index of maximum = [" + whole(s[s_imax]) + "," + whole(s[s_jmax]) + "]");
    else
        write_listing_line("Index of minimum =  [" + whole(s[s_imin]) + "]",
                           " | Index of maximum = [" + whole(s[s_imax]) + "]");
    write_listing_line(padded("Sum  =", 21) + num(s[s_sum]), " |" + std::string(27, ' '));
    write_listing_line(padded("Mean =", 21) + num(s[s_mean]),
                       r.flag ? padded(" | Geometric mean =", 23) + num(s[s_gmean]) : " | Geometric mean unavailable");
    write_listing_line(median_asked ? padded("Median =", 21) + num(s[s_median]) : "Median not requested",
                       padded(" | Variance =", 23) + num(s[s_variance]));
    const double var = s[s_variance];
    write_listing_line(var >= 0.0 ? "Standard deviation = " + num(s[s_sdev]) : "Standard deviation unavailable",
                       " | Average deviation = " + num(s[s_adev]));
    // The square is tested, not just the variance, because it can underflow: a variance of 1e-170
    // is positive but its square is 0. This is the condition under which compute() normalizes the
    // two values, so the tests must change together.
    if (var * var != 0.0 && var >= 0.0)
        write_listing_line(padded("Skewness =", 21) + num(s[s_skewness]),
                           padded(" | Kurtosis =", 23) + num(s[s_kurtosis]));
    else
        write_listing_line("Skewness unavailable", " | Kurtosis unavailable");
}

// ---- default mode ------------------------------------------------------------------------

// Evaluates the data field, prompting for another at the terminal while it fails.
int fetch_data(int k, NumericValue& v) {
    // Leaves the loop on success, when nobody can be asked (batch mode or prompting off), or when
    // the answer is missing or empty.
    for (;;) {
        if (get_variable(field_string(k), v.ndim, v.value, v.address, v.idm1, v.idm2, v.idm3) == 0) return 0;
        if (miscellaneous.batch_mode || miscellaneous.no_prompt) return 1;
        std::string answer;
        if (!read_answer("data variable", answer) || answer.empty()) return 1;
        const std::string cut = answer.substr(0, std::min<std::size_t>(answer.size(), field_width));
        // The answer replaces the field itself, so the next turn evaluates the new text and the
        // caller's later messages and echo show it too. Fields count from 1, the arrays from 0.
        parseinputline.strings[static_cast<std::size_t>(k - 1)] = cut;
        parseinputline.lenst[static_cast<std::size_t>(k - 1)] = static_cast<int>(cut.size());
    }
}

// Field 1 is the command itself, so field 4 is reported to the user as "parameter 3".
std::string parameter(int k) { return "parameter " + integer_to_char(k - 1); }

// Checks one output field and fills f with its statistic and name; nothing is stored yet. The
// field must be text with exactly one qualifier, and that qualifier must equal an entry of valnm
// in full, since std::find accepts no abbreviation.
int read_output_field(int k, OutputField& f, std::string& echo) {
    if (field_kind(k) != field_text) return fail(routine, parameter(k) + " is invalid");
    const auto i = static_cast<std::size_t>(k - 1);
    const int nq = parseinputline.nqual[i];
    if (nq == 0) return fail(routine, parameter(k) + " has no identifying qualifier");
    if (nq > 1) return fail(routine, parameter(k) + " has more than one qualifier");
    // The recorded length is clamped to the qualifier's width before it is used to cut the text,
    // so a negative or oversized count cannot reach substr.
    const int lq = std::clamp(parseinputline.lenql[i][0], 0, qualifier_width);
    const std::string qual(parseinputline.qualifiers[i][0].view().substr(0, static_cast<std::size_t>(lq)));
    const auto found = std::find(valnm.begin(), valnm.end(), qual);
    if (found == valnm.end()) return fail(routine, parameter(k) + " has an invalid qualifier");
    f.stat = static_cast<int>(found - valnm.begin());
    const std::string typed = field_string(k);
    std::string expanded;
    // The name is first taken as text to be expanded. If the expansion succeeds but does not give
    // a valid output name, the text as typed gets a second try below; without an expansion there
    // is nothing different to retry.
    const bool replaced = evaluate_text(typed, 0, expanded) == 0;
    f.name = replaced ? expanded : typed;
    int ier = 0;
    get_output_variable_name(f.name, static_cast<int>(f.name.size()), ier);
    if (ier != 0 && replaced) {
        f.name = typed;
        get_output_variable_name(f.name, static_cast<int>(f.name.size()), ier);
    }
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    // The echo keeps what the user typed, not the expanded name, so the recorded line matches the
    // command as entered.
    echo += " " + typed + "\\" + qual;
    return 0;
}

enum class Pass { done, interrupted, no_weight };

// What the passes over the data must compute: everything for the listing (and on the plain
// path), else only what the output fields receive. Each sum runs over the values in order
// whatever else is computed beside it, so a value is the same bits either way.
struct Needs {
    bool extremes = true;
    bool sum = true;
    bool mean = true;
    bool logs = true;
    bool rms = true;
    bool spread = true;
};

Needs needs_of(const std::vector<OutputField>& fields, bool listing) {
    // An empty initializer takes the member defaults, which are all true: compute everything.
    if (listing || plain_path()) return {};
    Needs n{false, false, false, false, false, false};
    for (const OutputField& f : fields) {
        switch (f.stat) {
            case s_max: case s_imax: case s_jmax: case s_min: case s_imin: case s_jmin: n.extremes = true; break;
            case s_sum: n.sum = true; break;
            case s_mean: n.mean = true; break;
            case s_gmean: n.logs = true; break;
            case s_rms: n.rms = true; break;
            // These are built from deviations about the mean, so the first pass must produce the
            // mean before the second can run.
            case s_variance: case s_sdev: case s_adev: case s_kurtosis: case s_skewness:
                n.mean = true;
                n.spread = true;
                break;
            // The median lands here: it needs neither pass, as default_mode gets it separately
            // from median_of.
            default: break;
        }
    }
    return n;
}

// Running totals of the first pass, carried from one stretch to the next. xsum is weighted and
// serves the mean, while sum ignores the weights and is what SUM reports. imin and imax are
// 0-based.
struct FirstSums {
    double wsum = 0.0;
    double xsum = 0.0;
    double sum = 0.0;
    double xmeang = 0.0;
    double rms = 0.0;
    int imin = 0;
    int imax = 0;
};

// Adds the values [first, end) to the totals in f and r. The caller must have set the extremes to
// x[0] beforehand, and the stretches must come in ascending order for the sums and tie handling to
// hold.
void first_stretch(const Data& d, const Needs& need, int first, int end, FirstSums& f, Results& r) {
    auto& s = r.stats;
    const double* x = d.x;
    const double* w = d.w;
    if (w != nullptr)
        for (int i = first; i < end; ++i) f.wsum += w[i];
    if (need.extremes)
        for (int i = first; i < end; ++i) {
            // Strict comparisons keep the first of equal extremes: for 3, 1, 1 the minimum's index
            // stays at the second value.
            if (x[i] < s[s_min]) {
                s[s_min] = x[i];
                f.imin = i;
            }
            if (x[i] > s[s_max]) {
                s[s_max] = x[i];
                f.imax = i;
            }
        }
    if (need.mean)
        for (int i = first; i < end; ++i) f.xsum += (w != nullptr ? w[i] : 1.0) * x[i];
    if (need.sum)
        for (int i = first; i < end; ++i) f.sum += x[i];
    if (need.logs)
        for (int i = first; i < end; ++i) {
            // A zero or NaN fails this test as well as a negative value. One such value anywhere
            // makes the geometric mean unavailable for the whole data.
            if (x[i] > 0.0)
                f.xmeang += (w != nullptr ? w[i] : 1.0) * std::log(x[i]);
            else
                r.flag = false;
        }
    if (need.rms)
        for (int i = first; i < end; ++i) f.rms += (w != nullptr ? w[i] : 1.0) * x[i] * x[i];
}

struct Spread {
    double adev = 0.0;
    double var = 0.0;
    double skew = 0.0;
    double xkurt = 0.0;
};

// Accumulates the weighted absolute, squared, cubed and fourth-power deviations. The mean passed
// in must be the final one, which is why this cannot be merged into the first pass.
void second_stretch(const Data& d, double mean, int first, int end, Spread& p) {
    for (int i = first; i < end; ++i) {
        const double w = d.w != nullptr ? d.w[i] : 1.0;
        const double dev = d.x[i] - mean;
        const double d2 = dev * dev;
        p.adev += w * std::fabs(dev);
        p.var += w * d2;
        p.skew += w * d2 * dev;
        p.xkurt += w * d2 * d2;
    }
}

// The two passes over the data, each computing what `need` asks.
Pass compute(const Data& d, const Needs& need, Results& r) {
    auto& s = r.stats;
    const int n = d.n;
    FirstSums f;
    // Starting from the first value matches the initial index 0 in f, so constant data reports
    // index 1. It requires at least one value.
    s[s_min] = d.x[0];
    s[s_max] = d.x[0];
    // Stretches of one pass end within [0, n), n an int: their bounds are ints.
    const auto first_pass = [&](std::int64_t first, std::int64_t end) {
        first_stretch(d, need, static_cast<int>(first), static_cast<int>(end), f, r);
    };
    if (!in_interruptible_stretches(n, 1, first_pass))
        return Pass::interrupted;
    // Without weights each value counts as 1, so the total weight is simply n.
    const double wsum = d.w != nullptr ? f.wsum : n;
    // Matrix values are stored column by column. With 3 rows, offset 7 gives row 7 % 3 + 1 = 2 and
    // column 7 / 3 + 1 = 3. A vector uses n as its row count, which keeps the column at 1.
    const int rows = d.nrow > 0 ? d.nrow : n;
    s[s_imin] = f.imin % rows + 1;
    s[s_jmin] = f.imin / rows + 1;
    s[s_imax] = f.imax % rows + 1;
    s[s_jmax] = f.imax / rows + 1;
    s[s_sum] = f.sum;
    // Weights may be negative and cancel out, so a zero total is possible even with nonzero
    // weights. Every division below relies on this exit.
    if (wsum == 0.0) return Pass::no_weight;
    s[s_mean] = f.xsum / wsum;
    // When the logs were not asked for, the flag is still true and this gives exp(0) = 1. That is
    // harmless because no listing or output field then reads the entry.
    if (r.flag) s[s_gmean] = std::exp(f.xmeang / wsum);
    // Squares cannot be negative, so a negative mean square comes from negative weights. The test
    // also rejects NaN.
    r.flag2 = f.rms / wsum >= 0.0;
    if (r.flag2) s[s_rms] = std::sqrt(f.rms / wsum);
    if (!need.spread) return Pass::done;
    Spread p;
    const auto second_pass = [&](std::int64_t first, std::int64_t end) {
        second_stretch(d, s[s_mean], static_cast<int>(first), static_cast<int>(end), p);
    };
    if (!in_interruptible_stretches(n, 1, second_pass))
        return Pass::interrupted;
    s[s_adev] = p.adev / wsum;
    // The factor n / (n - 1) uses the count of values, not the sum of weights. For 1, 2, 3, 4 the
    // squared deviations sum to 5, giving 4 * 1.25 / 3 = 1.667. A single value, possible with a 1
    // by 1 matrix, would divide by zero and gets 0.
    const double variance = n == 1 ? 0.0 : n * (p.var / wsum) / (n - 1);
    s[s_variance] = variance;
    if (variance >= 0.0) s[s_sdev] = std::sqrt(variance);
    // Both divisors contain the variance, so it must be positive and its square must not
    // underflow. Subtracting 3 puts the normal distribution at 0; for 1, 2, 3, 4 the kurtosis is
    // 10.25 / 11.11 - 3 = -2.08.
    if (variance * variance != 0.0 && variance >= 0.0) {
        s[s_skewness] = p.skew / (wsum * variance * s[s_sdev]);
        s[s_kurtosis] = p.xkurt / (wsum * variance * variance) - 3.0;
    } else {
        s[s_skewness] = p.skew;
        s[s_kurtosis] = p.xkurt;
    }
    return Pass::done;
}

// Stores the fields in typed order. An unavailable statistic only warns and is skipped, so the
// remaining fields are still stored; a bad target or failed store ends the loop, leaving earlier
// fields already stored.
int store_outputs(const std::vector<OutputField>& fields, const Results& r, bool matrix, const std::string& echo) {
    for (const OutputField& f : fields) {
        Target t;
        if (parse_target_text(routine, f.name, t) != 0) return 1;
        if (!matrix && (f.stat == s_jmax || f.stat == s_jmin)) {
            warning_message(routine, "column indices requested from a vector");
            continue;
        }
        if (f.stat == s_gmean && !r.flag) {
            warning_message(routine, "geometric mean unavailable because of negative data");
            continue;
        }
        if (f.stat == s_rms && !r.flag2) {
            warning_message(routine, "root-mean-square unavailable because of negative data");
            continue;
        }
        if ((f.stat == s_sdev || f.stat == s_skewness || f.stat == s_kurtosis) && r.stats[s_variance] < 0.0) {
            warning_message(routine, "standard deviation unavailable because of negative variance");
            continue;
        }
        if (store_scalar(routine, t, r.stats[static_cast<std::size_t>(f.stat)], echo) != 0) return 1;
    }
    return 0;
}

// Reads and checks all fields first, then computes, lists and stores. The guard belongs to the
// caller, so it stays armed until the whole command ends.
int default_mode(const Options& o, std::string& echo, TrapGuard& trap) {
    // Number of the data field: 2, or 3 when a weight vector comes first. Output fields start
    // right after it.
    int k = 2;
    std::int32_t waddr = 0;
    int nw = 0;
    if (o.weight) {
        if (fetch_vector(routine, 2, "weight", waddr, nw, echo) != 0) return 1;
        if (nw < 2) return fail(routine, "weight variable length < 2");
        k = 3;
    }
    if (field_kind(k) != field_text) return fail(routine, "expecting data variable");
    // A vector named alone is read in place; anything else is fetched as a copy.
    NumericValue v;
    int own_n = 0;
    const double* own = whole_vector_in_field(k, own_n);
    // Only the shape is filled in for a vector read in place; v.address stays unset, so the data
    // pointer below must be chosen by testing `own` first.
    if (own != nullptr) {
        v.ndim = 1;
        v.idm1 = own_n;
    } else if (fetch_data(k, v) != 0) {
        return 1;
    }
    if (v.ndim == 0) return fail(routine, field_string(k) + " is a scalar");
    if (v.ndim >= 3) return fail(routine, field_string(k) + " is a tensor");
    if (v.ndim == 1 && v.idm1 < 2) return fail(routine, "data vector length < 2");
    Data d;
    d.x = own != nullptr ? own : r8_ptr(v.address);
    if (o.weight) {
        if (v.ndim == 2) return fail(routine, "cannot apply weights to matrix data");
        d.n = v.idm1;
        if (nw != v.idm1) {
            warning_message(routine, "input vectors have different sizes, using minimum");
            d.n = std::min(nw, v.idm1);
        }
        d.w = r8_ptr(waddr);
    } else {
        d.n = v.ndim == 2 ? v.idm1 * v.idm2 : v.idm1;
    }
    if (v.ndim == 2) d.nrow = v.idm1;
    echo += " " + field_string(k);
    std::vector<OutputField> fields;
    bool median_asked = false;
    // Every output field is checked before any computing, so a mistake in the last one costs no
    // pass over the data and stores nothing.
    for (int f = k + 1; f <= parseinputline.nfld && f <= max_fields; ++f) {
        OutputField of;
        if (read_output_field(f, of, echo) != 0) return 1;
        median_asked = median_asked || of.stat == s_median;
        fields.push_back(of);
    }
    store_cmd::set_echo_line(echo);
    if (miscellaneous.trap) {
        trap.armed = true;
        if (lok_e_trap()) return trap_failure(echo);
    }
    Results r;
    // With no output field the results are listed even under \NOMESSAGES, since the command would
    // otherwise have no effect.
    const bool listing = o.output || fields.empty();
    const Pass pass = compute(d, needs_of(fields, listing), r);
    // An interrupt is not reported as an error: the command ends with 0, with nothing listed or
    // stored.
    if (pass == Pass::interrupted) return 0;
    if (pass == Pass::no_weight) return fail(routine, "sum of the weights = 0");
    // The median ignores the weights. Finding it reorders values, so it works in temporary space
    // of n 8-byte values and leaves x, perhaps the user's own vector, untouched. A false return
    // means interrupted.
    if (median_asked) {
        std::int32_t work = 0;
        if (get_temp_space(work, d.n, 8) != 0) return 1;
        if (!numeric::median_of(d.x, d.n, r8_ptr(work), r.stats[s_median])) return 0;
    }
    if (listing) write_listing(r, v.ndim == 2, median_asked);
    // Last chance to stop before variables change: an interrupt during the listing leaves every
    // output as it was.
    if (interrupted()) return 0;
    if (store_outputs(fields, r, v.ndim == 2, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

// ---- moments and correlation ---------------------------------------------------------------

double integer_power(double x, int k) {
    double base = x;
    // Widened before the sign change, because the most negative int has no positive counterpart in
    // int.
    long long e = k;
    if (e < 0) {
        base = 1.0 / x;
        e = -e;
    }
    double result = 1.0;
    // Squares the base once per binary digit of the exponent and multiplies it in where the digit
    // is 1. For k = 5, binary 101, the result is x times x^4. k = 0 skips the loop and gives 1,
    // even for x = 0.
    while (e > 0) {
        if ((e & 1) != 0) result *= base;
        base *= base;
        e >>= 1;
    }
    return result;
}

std::string moment_label(int k) {
    if (k == 1) return "first moment = ";
    if (k == 2) return "second moment = ";
    if (k == 3) return "third moment = ";
    return integer_to_char(k) + "_th moment = ";
}

// Fields are weight, data, moment number and an optional output variable. The moment is taken
// about zero, not about the mean: weights 1, 1 with data 1, 3 and k = 2 give (1 + 9) / 2 = 5.
int moments_mode(const Options& o, std::string& echo) {
    const double* w = nullptr;
    const double* x = nullptr;
    int nw = 0;
    int nx = 0;
    if (fetch_vector_readonly(routine, 2, "weight", w, nw, echo) != 0) return 1;
    if (nw < 2) return fail(routine, "weight vector length < 2");
    if (fetch_vector_readonly(routine, 3, "data variable", x, nx, echo) != 0) return 1;
    if (nx < 2) return fail(routine, "data vector length < 2");
    int n = nx;
    if (nw != nx) {
        warning_message(routine, "input vectors have different lengths, using minimum");
        n = std::min(nw, nx);
    }
    double value = 0.0;
    bool given = false;
    if (fetch_scalar(routine, 4, "moment number", value, given, false, 0.0, echo) != 0) return 1;
    const int k = saturated_int(value);
    Target t;
    // The target is parsed before the sums, so a bad output name fails without any computing.
    const bool store = field_kind(5) == field_text;
    if (store) {
        if (parse_target(routine, 5, t) != 0) return 1;
        echo += " " + field_string(5);
    }
    store_cmd::set_echo_line(echo);
    double wsum = 0.0;
    for (int i = 0; i < n; ++i) wsum += w[i];
    if (wsum == 0.0) return fail(routine, "weight variable sum = 0");
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Polled for each value; an interrupt leaves before anything is stored or printed.
        if (interrupted()) return 0;
        sum += w[i] * integer_power(x[i], k);
    }
    const double moment = sum / wsum;
    if (store && store_scalar(routine, t, moment, echo) != 0) return 1;
    if (o.output) rite(moment_label(k) + real8_to_char(moment));
    write_stack_line(echo);
    return 0;
}

// Correlates fields 2 and 3 over their common length. Output fields 4 and 5 go together: once the
// coefficient has a variable, the significance level must have one too.
int pearson_mode(const Options& o, std::string& echo) {
    const double* x = nullptr;
    const double* y = nullptr;
    int nx = 0;
    int ny = 0;
    if (fetch_vector_readonly(pearson_routine, 2, "independent variable", x, nx, echo) != 0) return 1;
    if (fetch_vector_readonly(pearson_routine, 3, "dependent variable", y, ny, echo) != 0) return 1;
    int n = nx;
    if (nx != ny) {
        warning_message(pearson_routine, "input vectors have different lengths, using minimum");
        n = std::min(nx, ny);
    }
    double r = 0.0;
    double prob = 0.0;
    if (numeric::pearson(x, y, n, r, prob) != 0) return 1;
    // Printed before the output fields are looked at, so the results appear even if a field then
    // proves invalid.
    if (o.output) {
        rite("correlation coefficient = " + real8_to_char(r));
        rite("significance level = " + real8_to_char(prob));
    }
    if (field_kind(4) == field_text) {
        Target rt;
        if (parse_target(pearson_routine, 4, rt) != 0) return 1;
        echo += " " + field_string(4);
        store_cmd::set_echo_line(echo);
        if (store_scalar("PEARSON", rt, r, echo) != 0) return 1;
        if (field_kind(5) != field_text) return fail(pearson_routine, "expecting output significance level variable");
        Target pt;
        if (parse_target(pearson_routine, 5, pt) != 0) return 1;
        echo += " " + field_string(5);
        store_cmd::set_echo_line(echo);
        if (store_scalar("PEARSON", pt, prob, echo) != 0) return 1;
    }
    write_stack_line(echo);
    return 0;
}

}  // namespace

// The position of each name is the case number in the entry function's switch, where NOWEIGHTS, at
// 5, is the default branch. Adding or moving a name means changing that switch.
constexpr std::array<std::string_view, 6> statistics_qualifiers{
    "MOMENTS", "PEARSON", "MESSAGES", "NOMESSAGES", "WEIGHTS", "NOWEIGHTS"};
const QualifierRegistration statistics_qualifiers_registered{"STATISTICS", statistics_qualifiers};

int orvanda_statistics() {
    // Declared before the trap guard and so destroyed after it: the arithmetic guard is ended
    // first on every return.
    TempSpaceGuard guard;
    TrapGuard trap;
    Options o;
    std::string echo = "STATISTICS";
    numeric::read_qualifiers(routine, statistics_qualifiers, echo, [&](int k, bool negated) {
        switch (k) {
            case 0: o.moment = !negated; break;
            case 1: o.pflag = !negated; break;
            case 2: o.messages = !negated; o.messages_used = true; break;
            // A negated NOMESSAGES turns messages on, hence the value is taken without inversion.
            case 3: o.messages = negated; o.messages_used = true; break;
            case 4: o.weight = !negated; break;
            default: o.weight = negated; break;
        }
    });
    store_cmd::set_echo_line(echo);
    // An explicit choice wins; otherwise output depends on the unit number and the echo setting.
    o.output = o.messages_used ? o.messages : (miscellaneous.nunit == 1 || miscellaneous.echo);
    // Tested first, so \PEARSON takes precedence when \MOMENTS is given as well. This mode does
    // not arm the arithmetic guard.
    if (o.pflag) return pearson_mode(o, echo);
    if (o.moment) {
        if (miscellaneous.trap) {
            trap.armed = true;
            if (lok_e_trap()) return trap_failure(echo);
        }
        return moments_mode(o, echo);
    }
    return default_mode(o, echo, trap);
}
