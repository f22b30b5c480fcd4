// REBIN: compresses a histogram by summing groups of consecutive bins of a vector, or
// blocks of rows and columns of a matrix. Called by the dispatcher's front end.
#include "numeric/numeric_commands.h"

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/reduction_support.h"
#include "store/command_line.h"
#include "store/evaluate.h"
#include "store/fetch.h"
#include "store/pool.h"

#include <string>

namespace {

using namespace numeric::reduce;

// Adds up groups of neighbouring elements so that a vector or matrix shrinks by whole-number
// factors. rebin() takes the input from field 2 and the target from field 3, then hands over by
// dimension to a routine that reads its factors from field 4 on, sums into zeroed temporary arrays
// and stores the result. The guard in rebin() frees those arrays, and an interrupt seen while
// summing ends the command with nothing stored.
constexpr std::string_view routine = "REBIN";

// The value is rounded before it is checked, so 0.4 is refused as zero and 1.5 becomes 2. Callers
// divide by the factor, so a successful return must leave it at 1 or more.
int read_factor(int k, std::string_view what, int& factor, std::string& echo) {
    double v = 0.0;
    bool given = false;
    if (fetch_scalar(routine, k, what, v, given, false, 0.0, echo) != 0) return 1;
    factor = rounded_count(v);
    if (factor < 0) return fail(routine, std::string(what) + " < 0");
    if (factor == 0) return fail(routine, std::string(what) + " = 0");
    return 0;
}

int rebin_vector(const Target& t, const double* x, int nrow, std::string& echo) {
    int nbins = 0;
    if (read_factor(4, "compression factor", nbins, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    if (nrow % nbins != 0) warning_message(routine, "the last bin will not be complete");
    // Integer division: 10 values with factor 4 give 2 bins, and elements 8 and 9 go into neither.
    // A factor above nrow gives 0 bins, which zeroed_array refuses.
    const int numr = nrow / nbins;
    std::int32_t addr = 0;
    if (zeroed_array(routine, numr, addr) != 0) return 1;
    double* y = r8_ptr(addr);
    for (int j = 0; j < numr; ++j)
        for (int i = 0; i < nbins; ++i) {
            if (interrupted()) return 0;
            y[j] += x[static_cast<std::int64_t>(j) * nbins + i];
        }
    if (store_vector(routine, t, addr, numr, 0, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

int rebin_matrix(const Target& t, const double* x, int nrow, int ncol, std::string& echo) {
    int nbinr = 0;
    int nbinc = 0;
    if (read_factor(4, "row compression factor", nbinr, echo) != 0) return 1;
    if (read_factor(5, "column compression factor", nbinc, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    if (nrow % nbinr != 0) warning_message(routine, "the last bin row will not be complete");
    if (ncol % nbinc != 0) warning_message(routine, "the last bin column will not be complete");
    const int numr = nrow / nbinr;
    const int numc = ncol / nbinc;
    std::int32_t taddr = 0;
    std::int32_t yaddr = 0;
    // Rows are grouped first into this numr by ncol array, and columns are then grouped from it.
    // The sizes are multiplied in 64 bits because the product of two ints may not fit in 32.
    if (zeroed_array(routine, std::int64_t{numr} * ncol, taddr) != 0) return 1;
    if (zeroed_array(routine, std::int64_t{numr} * numc, yaddr) != 0) return 1;
    double* tm = r8_ptr(taddr);
    double* y = r8_ptr(yaddr);
    for (std::int64_t k = 0; k < ncol; ++k)
        for (std::int64_t j = 0; j < numr; ++j)
            for (std::int64_t i = 0; i < nbinr; ++i) {
                if (interrupted()) return 0;
                // Matrices lie column after column. For a 4 by 4 input with both factors 2, k = 2
                // and j = 0 add x[8] and x[9] into tm[4].
                tm[k * numr + j] += x[k * nrow + j * nbinr + i];
            }
    for (std::int64_t k = 0; k < numc; ++k)
        for (std::int64_t j = 0; j < numr; ++j)
            for (std::int64_t i = 0; i < nbinc; ++i) {
                if (interrupted()) return 0;
                // Continuing that example, y[2] (row 0, column 1) is tm[4] + tm[6], the sum of
                // x[8], x[9], x[12] and x[13].
                y[k * numr + j] += tm[(k * nbinc + i) * numr + j];
            }
    if (store_matrix(routine, t, yaddr, numr, numc, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}

}  // namespace

int rebin() {
    TempSpaceGuard guard;
    std::string echo = "REBIN";
    store_cmd::set_echo_line(echo);
    NumericValue v;
    if (get_variable(field_string(2), v.ndim, v.value, v.address, v.idm1, v.idm2, v.idm3) != 0) return 1;
    if (v.ndim != 1 && v.ndim != 2) return fail(routine, "expecting input an vector or matrix");
    echo += " " + field_string(2);
    // An empty target field is refused here, whereas an empty factor field is asked for later by
    // fetch_scalar.
    if (field_kind(3) != field_text) return fail(routine, "expecting output variable");
    Target t;
    if (parse_target(routine, 3, t) != 0) return 1;
    echo += " " + field_string(3);
    const double* x = r8_ptr(v.address);
    if (v.ndim == 1) return rebin_vector(t, x, v.idm1, echo);
    return rebin_matrix(t, x, v.idm1, v.idm2, echo);
}
