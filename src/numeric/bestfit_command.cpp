// BESTFIT: the parameter settings that best cancel a measured error vector within the
// parameters' bounds, fixing the worst offender at its bound cycle by cycle (fit_data),
// each system solved by simq. Called by the dispatcher through numeric_commands.h.
#include "interp/qualifier_registry.h"
#include "numeric/reduction_support.h"
#include "numeric/bestfit.h"

#include "platform/interrupt.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/numeric_commands.h"
#include "numeric/qualifier_matcher.h"
#include "platform/fortran_format.h"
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

namespace {

constexpr std::string_view routine = "BESTFIT";

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// Formats the items and writes one report line. If formatting fails, its error text is written in
// place of the line, so the caller has nothing to check.
void write_line(std::string_view format, std::initializer_list<recio::OutItem> items) {
    std::string line;
    std::string error;
    if (recio::format_to_text(format, items, 132, line, error) != 0) line = error;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rite(line);
}

}  // namespace

namespace numeric {

// Each column is reduced below the diagonal with its pivot row scaled to 1, then b is solved from
// the bottom up. Rows (2,1) and (4,3) with b = (3,7): the pivot 4 moves up, giving (1,0.75) and
// 1.75; the other row becomes (0,-0.5) with -0.5, so b[1] = 1 and b[0] = 1.75 - 0.75 = 1.
int simq(double* a, double* b, int n) {
    const auto at = [a, n](int i, int j) -> double& { return a[static_cast<std::ptrdiff_t>(j) * n + i]; };
    for (int j = 0; j < n; ++j) {
        // The first element of largest magnitude at or below the diagonal; a NaN never wins.
        int imax = j;
        double biga = 0.0;
        for (int i = j; i < n; ++i) {
            if (std::fabs(at(i, j)) > std::fabs(biga)) {
                biga = at(i, j);
                imax = i;
            }
        }
        // The test is for exact zero, so a nearly singular matrix is still solved. A column
        // holding nothing but NaN from the diagonal down also ends here.
        if (biga == 0.0) return 1;
        if (imax != j) {
            // Columns left of j are finished and not read again, so the swap starts at the
            // diagonal.
            for (int k = j; k < n; ++k) std::swap(at(j, k), at(imax, k));
            std::swap(b[j], b[imax]);
        }
        for (int k = j; k < n; ++k) at(j, k) /= biga;
        b[j] /= biga;
        for (int i = j + 1; i < n; ++i) {
            // Copied first, because the loop below overwrites at(i, j) at its first step, k = j.
            const double factor = at(i, j);
            if (factor == 0.0) continue;
            for (int k = j; k < n; ++k) at(i, k) -= factor * at(j, k);
            b[i] -= factor * b[j];
        }
    }
    // The diagonal is now 1, so no division is needed; going upwards, each b[k] used is already
    // final.
    for (int i = n - 2; i >= 0; --i) {
        for (int k = i + 1; k < n; ++k) b[i] -= at(i, k) * b[k];
    }
    return 0;
}

// Minimises the weighted squares of err + dtr p plus the pwait penalties, through the normal
// equations. While a parameter breaks a bound, the worst one is fixed there, its effect moves into
// the right-hand side, and the rest are solved again. With column (1,1), err (2,4), unit weights
// and no penalty, 2p = -6 gives p = -3; a minimum of -2 would then fix p at -2. The vectors must
// already have matching lengths, as nothing is checked here.
int fit_data(const BestfitInput& in, std::vector<double>& p) {
    const int np = in.np;
    const int nr = in.nr;
    const auto m = [&in](int r, int c) { return in.dtr[static_cast<std::size_t>(c) * in.nr + r]; };
    // Indices are widened before they are multiplied, so products such as np * np are not formed
    // in int.
    const auto u = [](int i) { return static_cast<std::size_t>(i); };
    std::vector<double> a(u(np) * u(np));
    for (int i = 0; i < np; ++i) {
        if (interrupted()) return 1;
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            // The matrix is symmetric: only j <= i is summed, and each sum is stored in both
            // halves.
            for (int r = 0; r < nr; ++r) sum += m(r, i) * m(r, j) * in.wt[u(r)];
            a[u(j) * u(np) + u(i)] = sum;
            a[u(i) * u(np) + u(j)] = sum;
        }
        // The penalty on the diagonal pulls the parameter towards 0: in the example above, a pwait
        // of 1 makes it 3p = -6, so p = -2.
        a[u(i) * u(np) + u(i)] += in.pwait[u(i)];
    }
    std::vector<double> dbiw(u(nr));
    for (int r = 0; r < nr; ++r) dbiw[u(r)] = -(in.wt[u(r)] * in.err[u(r)]);
    // Holds the original column numbers of the parameters still free; position n in the reduced
    // system stands for column ip[n].
    std::vector<int> ip(u(np));
    for (int i = 0; i < np; ++i) ip[u(i)] = i;
    p.assign(u(np), 0.0);
    int iflag = 1;
    for (;;) {
        const int nc = static_cast<int>(ip.size());
        std::vector<double> dt(u(nc));
        // Rebuilt from a in each cycle, since simq destroys its matrix and the set of free
        // parameters shrinks.
        std::vector<double> ainv(u(nc) * u(nc));
        for (int n = 0; n < nc; ++n) {
            if (interrupted()) return 1;
            const int k = ip[u(n)];
            p[u(k)] = 0.0;
            double sum = 0.0;
            for (int r = 0; r < nr; ++r) sum += dbiw[u(r)] * m(r, k);
            dt[u(n)] = sum;
            for (int l = 0; l < nc; ++l) ainv[u(n) * u(nc) + u(l)] = a[u(k) * u(np) + u(ip[u(l)])];
        }
        if (simq(ainv.data(), dt.data(), nc) != 0) {
            error_message(routine, "the matrix is singular (as determined by SIMQ)");
            return 1;
        }
        if (interrupted()) return 1;
        // Only free parameters are written, so those fixed earlier keep their bounds.
        for (int n = 0; n < nc; ++n) p[u(ip[u(n)])] = dt[u(n)];
        // A count below 1 accepts the first solution without looking at the bounds; best_fit
        // itself refuses such counts.
        if (in.ncyc < 1) break;
        int worst = -1;
        bool above = true;
        double excess = 0.0;
        for (int n = 0; n < nc; ++n) {
            const int k = ip[u(n)];
            // The comparison is strict: a value exactly on its bound passes, and of equal excesses
            // the first wins.
            if (p[u(k)] - in.pmax[u(k)] > excess) {
                excess = p[u(k)] - in.pmax[u(k)];
                worst = n;
            }
        }
        // Minima are looked at only when no maximum is exceeded, so excess is still 0 here.
        if (worst < 0) {
            above = false;
            for (int n = 0; n < nc; ++n) {
                const int k = ip[u(n)];
                if (in.pmin[u(k)] - p[u(k)] > excess) {
                    excess = in.pmin[u(k)] - p[u(k)];
                    worst = n;
                }
            }
        }
        if (worst < 0) break;
        const int k = ip[u(worst)];
        // iflag is one more than the number of parameters fixed so far. With ncyc = 10, ten can be
        // fixed; if the eleventh solution still has an offender, it is reported and keeps its
        // value outside the bound.
        if (iflag > in.ncyc) {
            write_line("(' Limit on cycles reached, with parameter ',I4,' still outside')", {k + 1});
            break;
        }
        if (above) {
            p[u(k)] = in.pmax[u(k)];
            write_line("(' Parameter',I5,' > max ',1P,D12.4,' so set to max')", {k + 1, in.pmax[u(k)]});
            if (nc == 1) return 0;
        } else {
            p[u(k)] = in.pmin[u(k)];
            write_line("(' Parameter',I5,' < min ',1P,D12.4,' so set to min')", {k + 1, in.pmin[u(k)]});
        }
        // Treats the fixed parameter's contribution as part of the error. With weight 1, error 1,
        // matrix element 2 and p = 3, the entry goes from -1 to -7, as for an error of 7. It needs
        // the bound value stored just above.
        for (int r = 0; r < nr; ++r) dbiw[u(r)] -= p[u(k)] * m(r, k) * in.wt[u(r)];
        if (interrupted()) return 1;
        // If this empties ip, the next pass solves a system of size 0, finds no offender and
        // leaves the loop.
        ip.erase(ip.begin() + worst);
        ++iflag;
    }
    write_line("(' Number of cycles used: ',I5)", {iflag});
    double squares = 0.0;
    for (int i = 0; i < np; ++i) {
        write_line("(' Variable ',I4,' change = ',1P,D12.4)", {i + 1, p[u(i)]});
        squares += p[u(i)] * p[u(i)];
    }
    write_line("(' RMS parameter change = ',1P,D14.6)", {np > 0 ? std::sqrt(squares / np) : 0.0});
    double initial = 0.0;
    double final_residual = 0.0;
    for (int r = 0; r < nr; ++r) {
        const double w = in.wt[u(r)] * in.err[u(r)];
        initial += w * w;
        double corrected = in.err[u(r)];
        // Adds the predicted change to the measured error; in the unbounded example (2,4) becomes
        // (-1,1), and the residual falls from 20 to 2.
        for (int i = 0; i < np; ++i) corrected += m(r, i) * p[u(i)];
        final_residual += (in.wt[u(r)] * corrected) * (in.wt[u(r)] * corrected);
    }
    write_line("(' Initial residual = ',1P,D14.6)", {initial});
    write_line("(' Final   residual = ',1P,D14.6)", {final_residual});
    return 0;
}

}  // namespace numeric

namespace {

// Runs delete_temp_space on every return from best_fit, so the early exits need no cleanup of
// their own. Copying is barred so that it runs once per command.
struct BestfitExit {
    BestfitExit() = default;
    BestfitExit(const BestfitExit&) = delete;
    BestfitExit& operator=(const BestfitExit&) = delete;
    ~BestfitExit() { delete_temp_space(); }
};

// The next vector field into v; field moves on past it.
int fetch(int& field, std::string_view what, std::vector<double>& v, std::string& echo) {
    return numeric::reduce::fetch_vector_copy(routine, field++, what, v, echo);
}

int check_length(const std::vector<double>& v, int np, std::string_view which) {
    if (static_cast<int>(v.size()) == np) return 0;
    error_message(routine, "length of parameter " + std::string(which) + " vector must = number of matrix columns");
    return 1;
}

struct BestfitOptions {
    bool weights = false;
    bool cycles = false;
};
constexpr std::array<numeric::SwitchKeyword<BestfitOptions>, 4> bestfit_switches{{
    {"WEIGHTS", &BestfitOptions::weights, true},
    {"NOWEIGHTS", &BestfitOptions::weights, false},
    {"CYCLES", &BestfitOptions::cycles, true},
    {"NOCYCLES", &BestfitOptions::cycles, false},
}};
// Registers the same table that best_fit parses with, so a new switch needs adding in one place
// only.
const QualifierRegistration bestfit_registered{"BESTFIT", bestfit_switches};

}  // namespace

// Reads the arguments in a fixed order from field 2: weights and cycle count if their switches are
// on, then minima, maxima, penalties, errors, matrix and output. The minima are thus field 2
// without switches and field 4 with both. Returns 0 when the result is stored, otherwise 1.
int best_fit() {
    BestfitExit exit_guard;
    BestfitOptions options;
    std::string echo = "BESTFIT";
    numeric::read_switch_qualifiers(routine, bestfit_switches, options, echo);
    const bool weights = options.weights;
    const bool cycles = options.cycles;
    numeric::BestfitInput in;
    int field = 2;
    if (weights && fetch(field, "weight", in.wt, echo) != 0) return 1;
    if (cycles) {
        ParseInputLine& p = parseinputline;
        if (p.nfld < field) p.nfld = field;
        const auto i = static_cast<std::size_t>(field - 1);
        double value = p.reals[i];
        bool given = false;
        if (get_scalar(p.strings[i], p.lenst[i], value, p.itype[i], routine, "maximum number of cycles", given, false,
                       0.0) != 0)
            return 1;
        echo += " " + store_cmd::field(field);
        ++field;
        // The conversion truncates, so 0.5 becomes 0 and is refused below, as is NaN.
        in.ncyc = saturated_int(value);
        if (in.ncyc <= 0) {
            error_message(routine, in.ncyc < 0 ? "number of cycles < 0" : "number of cycles = 0");
            return 1;
        }
    }
    if (fetch(field, "parameter minima", in.pmin, echo) != 0 || fetch(field, "parameter maxima", in.pmax, echo) != 0 ||
        fetch(field, "parameter penalties", in.pwait, echo) != 0 || fetch(field, "error vector", in.err, echo) != 0)
        return 1;
    // Must follow the fetch of the error vector, whose length sets the number of unit weights.
    if (!weights) in.wt.assign(in.err.size(), 1.0);
    if (in.wt.size() != in.err.size()) {
        error_message(routine, "length of weight vector must equal the error vector length");
        return 1;
    }
    ParseInputLine& p = parseinputline;
    if (p.nfld < field) p.nfld = field;
    const auto mi = static_cast<std::size_t>(field - 1);
    std::int32_t address = 0;
    if (get_matrix(p.strings[mi], p.lenst[mi], p.itype[mi], routine, "parameter characteristic matrix", address, in.nr,
                   in.np) != 0)
        return 1;
    // The element count is formed in 64 bits, so a large nr by np does not overflow.
    in.dtr.assign(r8_ptr(address), r8_ptr(address) + std::int64_t{in.nr} * in.np);
    echo += " " + store_cmd::field(field);
    ++field;
    // Together with the weight check above, this guarantees the nr entries of err and wt that
    // fit_data indexes.
    if (static_cast<int>(in.err.size()) != in.nr) {
        error_message(routine, "length of error vector must equal the number of rows of the matrix");
        return 1;
    }
    if (check_length(in.pmin, in.np, "minimum") != 0 || check_length(in.pmax, in.np, "maximum") != 0 ||
        check_length(in.pwait, in.np, "penalty") != 0)
        return 1;
    if (store_cmd::field_type(field) != field_text) {
        error_message(routine, "expecting output parameter vector");
        return 1;
    }
    int index = 0;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
    int ier = 0;
    get_output_variable(store_cmd::field(field), index, ngroups, spec1, spec2, spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    const std::string name = store_cmd::parsed_name();
    echo += " " + store_cmd::field(field);
    store_cmd::set_echo_line(echo);
    std::vector<double> result;
    // A singular matrix or an interrupt leaves before put_variable, so no partial result is
    // stored.
    if (numeric::fit_data(in, result) != 0) return 1;
    std::int32_t out = 0;
    // Asks for at least one element, even when the matrix has no columns.
    if (get_temp_space(out, std::max(in.np, 1), 8) != 0) return 1;
    std::copy(result.begin(), result.end(), r8_ptr(out));
    if (put_variable(name, ngroups, spec1, spec2, spec3, 1, 0.0, out, in.np, 0, 0, echo, routine) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
