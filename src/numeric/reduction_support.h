// Field readers and result stores shared by the data-reduction commands (SORT, STATISTICS,
// BIN, BIN2D, GENERATE, POLYGON, REBIN; also WORLD and PIEGRAPH): each reads a field through
// the variable store, extends the command's echo line with it and reports failures under the
// command's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interrupt.h"
#include "store/index_spec.h"

namespace numeric::reduce {

// Frees the command's temporary arrays on every way out.
struct TempSpaceGuard {
    TempSpaceGuard() = default;
    TempSpaceGuard(const TempSpaceGuard&) = delete;
    TempSpaceGuard& operator=(const TempSpaceGuard&) = delete;
    ~TempSpaceGuard();
};

// A parsed output target, ready for put_variable.
struct Target {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1;
    IndexSpec spec2;
    IndexSpec spec3;
};

// Field k (1-based) as it stands now (after any prompt), and its type (empty beyond the line).
[[nodiscard]] std::string field_string(int k);
[[nodiscard]] int field_kind(int k);

// error_message under routine, then 1.
int fail(std::string_view routine, std::string_view text);

// A vector from field k (prompted when empty); appends " " and the field to echo.
[[nodiscard]] int fetch_vector(std::string_view routine, int k, std::string_view what, std::int32_t& addr, int& n,
                               std::string& echo);
// The variable's own data when field k is the plain name of a whole vector (to be read only,
// never freed), with its length in n; else null.
[[nodiscard]] const double* whole_vector_in_field(int k, int& n);
// The same for data a command only reads: a plain name of a whole vector hands over the
// variable's own data without a copy (the caller must not write it).
[[nodiscard]] int fetch_vector_readonly(std::string_view routine, int k, std::string_view what,
                                        const double*& data, int& n, std::string& echo);
// A vector from field k copied into v; a field beyond the line is asked for. Appends " " and
// the field to echo. 0, or 1 after the fetch's message.
[[nodiscard]] int fetch_vector_copy(std::string_view routine, int k, std::string_view what, std::vector<double>& v,
                                    std::string& echo);
// A matrix from field k, as fetch_vector.
[[nodiscard]] int fetch_matrix(std::string_view routine, int k, std::string_view what, std::int32_t& addr, int& nrow,
                               int& ncol, std::string& echo);
// A scalar from field k; an empty field takes the default when has_default (and is then not
// echoed), else it is asked for. given is false when the default was taken.
[[nodiscard]] int fetch_scalar(std::string_view routine, int k, std::string_view what, double& value, bool& given,
                               bool has_default, double default_value, std::string& echo);

// Parses field k as a numeric output target (reporting a bad one under routine).
[[nodiscard]] int parse_target(std::string_view routine, int k, Target& t);
[[nodiscard]] int parse_target_text(std::string_view routine, std::string_view text, Target& t);

// Stores n values at addr as a vector (order: the ordered mark or status word), a matrix
// by columns, or a scalar.
[[nodiscard]] int store_vector(std::string_view routine, const Target& t, std::int32_t addr, int n, int order,
                               std::string_view echo);
[[nodiscard]] int store_matrix(std::string_view routine, const Target& t, std::int32_t addr, int nrow, int ncol,
                               std::string_view echo);
[[nodiscard]] int store_scalar(std::string_view routine, const Target& t, double value, std::string_view echo);

// A zeroed temporary array of n 8-byte reals; "allocating dynamic array space" on failure.
[[nodiscard]] int zeroed_array(std::string_view routine, std::int64_t n, std::int32_t& addr);

// Whole-number operands of the binning commands: trunc(v + 0.5) saturated to 32 bits.
[[nodiscard]] int rounded_count(double v);

// True when the interrupt flag is set (read in the inner loops, so kept inline).
[[nodiscard]] inline bool interrupted() { return ctrlc.ctrlc_called != 0; }

}  // namespace numeric::reduce
