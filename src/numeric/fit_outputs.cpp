// The results of a successful FIT: the parameter table, the correlation and covariance
// listings and the FIT$ output variables (names, matrices, errors, chi-square, confidence
// level, degrees of freedom). Called by FIT (fit_command.cpp) after the engine succeeds.
#include "numeric/fit_internal.h"

#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace numeric::fit_detail {

namespace {

// Listings show at most this many columns; the stored matrices are whole.
constexpr int listed_columns = 17;

// Lays items out by a Fortran format. A failed conversion gives an empty string and its error text
// is dropped, so callers print a blank line instead of stopping the command.
std::string format_line(std::string_view format, const std::vector<recio::OutItem>& items) {
    std::string line;
    std::string error;
    if (recio::format_to_text(format, items, 132, line, error) != 0) return {};
    return line;
}

// Row and column count from 0. Columns lie errmat_rows apart, not np, so element (1, 2) is at 2 *
// errmat_rows + 1 however few parameters the fit has.
double errmat_at(const FitOutcome& o, int row, int column) {
    return o.errmat[static_cast<std::size_t>(column * errmat_rows + row)];
}

// An np x np matrix by columns, as the store keeps matrices.
using Square = std::vector<double>;

// Scales each error matrix element by the root of its two diagonal elements: diagonals 4 and 9
// with 3 between them give 3 / sqrt(36) = 0.5. Only elements with row <= column are read from
// errmat; the scaled value is mirrored to the other side.
Square correlation(const FitOutcome& o) {
    const int np = o.np;
    Square m(static_cast<std::size_t>(np * np), 0.0);
    auto at = [&](int row, int column) -> double& { return m[static_cast<std::size_t>(column * np + row)]; };
    for (int i = 0; i < np; ++i) {
        for (int j = 0; j <= i; ++j) {
            at(j, i) = errmat_at(o, j, i) == 0.0 ? 0.0 : 1.0;
            const double product = errmat_at(o, i, i) * errmat_at(o, j, j);
            // Keeps a zero, negative or NaN product away from the root and the division; the 0 or
            // 1 set just above then stands.
            if (product > 0.0) {
                at(j, i) = errmat_at(o, j, i) / std::sqrt(product);
                at(i, j) = at(j, i);
            }
        }
    }
    return m;
}

// Repacks the np x np corner of errmat with columns np apart, because store_numeric copies one
// contiguous run of rows * columns values.
Square covariance(const FitOutcome& o) {
    const int np = o.np;
    Square m(static_cast<std::size_t>(np * np));
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < np; ++j) m[static_cast<std::size_t>(i * np + j)] = errmat_at(o, j, i);
    return m;
}

// Prints a triangle: line i holds rows 0..i of column i. With np = 20 the heading has 17 names,
// and the last three lines stop at 17 values each.
void list_matrix(const FitOutcome& o, const Square& m, std::string_view title_line) {
    const int np = o.np;
    const int shown = std::min(np, listed_columns);
    rite(" ");
    rite(title_line);
    std::vector<std::string> names;
    for (int i = 0; i < shown; ++i) names.push_back(fit_parameter_name(i, 6));
    std::vector<recio::OutItem> items;
    // The views point into names, so they are taken only once it is full: growing the vector could
    // move the characters of short strings.
    for (const std::string& name : names) items.emplace_back(std::string_view(name));
    rite(format_line("(11X,17(1X,A))", items));
    for (int i = 0; i < np; ++i) {
        const std::string name = fit_parameter_name(i, 6);
        const int count = std::min(i + 1, listed_columns);
        items.assign(1, recio::OutItem{std::string_view(name)});
        for (int row = 0; row < count; ++row) items.emplace_back(m[static_cast<std::size_t>(i * np + row)]);
        std::string line = format_line("(1X,A,1X,17F7.3)", items);
        // Fixes the width at 8 characters for the blank, the 6-character name and the blank, plus
        // 7 per F7.3 value: three values make 29.
        line.resize(static_cast<std::size_t>(8 + 7 * count), ' ');
        rite(line);
    }
}

}  // namespace

void announce(std::string_view prefix, std::string_view name) {
    if (miscellaneous.nunit == 1 || miscellaneous.echo) rite(std::string(prefix) + std::string(name));
}

int store_numeric(std::string_view name, int dim, double scalar, const double* values, int rows, int columns,
                  std::string_view echo, std::string_view prefix, std::string_view command) {
    std::int32_t address = 0;
    // A scalar skips this block, so values may be null and address stays 0.
    if (dim > 0) {
        // A vector comes with columns 0, which the max turns into 1: 5 rows give 5 elements, not
        // none. The product is formed in 64 bits.
        const std::int64_t count = std::int64_t{rows} * std::max(columns, 1);
        if (get_temp_space(address, count, 8) != 0) return 1;
        std::copy(values, values + count, r8_ptr(address));
    }
    const IndexSpec none;
    const int second = dim == 1 ? 0 : columns;
    if (put_variable(name, 0, none, none, none, dim, scalar, address, rows, second, 0, echo, command) != 0) return 1;
    announce(prefix, name);
    return 0;
}

int store_parameter_name(int i, std::string_view command) {
    constexpr std::string_view name = "FIT$VAR";
    // Calls must start at i = 1, or elements of an older, longer variable would remain. Finding no
    // older variable is not an error.
    if (i == 1) {
        if (const int k = find_text_variable(name); k > 0 && delete_text_variable(k) != 0) return 1;
    }
    const std::string text = fit_parameter_name(i - 1, max_name_length);
    // Drops the padding blanks. An all-blank name gives length 0, since npos + 1 wraps to 0.
    const auto length = static_cast<std::int32_t>(std::string_view(text).find_last_not_of(' ') + 1);
    std::int32_t address = 0;
    if (get_temp_space(address, length, 1) != 0) return 1;
    std::memcpy(l1_ptr(address), text.data(), static_cast<std::size_t>(length));
    IndexSpec none;
    return put_text_variable(name, i, 0, none, address, length, command);
}

// Reads the errors through the pool addresses in o.arrays, so those arrays must still be allocated
// when this runs.
void write_parameter_table(const FitOutcome& o) {
    rite(" ");
    rite("PARAMETER            VALUE               E1             E2");
    const double* e1 = r8_ptr(o.arrays.e1);
    const double* e2 = r8_ptr(o.arrays.e2);
    for (int i = 0; i < o.np; ++i) {
        const std::string name = fit_parameter_name(i, 12);
        const std::string line = format_line("(1X,A,4X,1P,G15.5,6X,2G15.5)",
                                             {std::string_view(name), o.p[static_cast<std::size_t>(i)], e1[i], e2[i]});
        rite(line.substr(0, line.find_last_not_of(' ') + 1));
    }
}

// Stores each matrix before listing it, so a failed store returns without printing that matrix.
int store_outputs(const FitOptions& options, const FitOutcome& o, std::string_view echo) {
    const int np = o.np;
    if (options.corrmat) {
        const Square m = correlation(o);
        if (store_numeric("FIT$CORR", 2, 0.0, m.data(), np, np, echo, "Creating new correlation matrix: ", routine) != 0)
            return 1;
        if (options.messages)
            list_matrix(o, m, format_line("(1X,A,1P,D12.4)", {std::string_view("Correlation matrix for FIT: CHISQ= "),
                                                               o.results.chi2}));
    }
    if (options.covmat) {
        const Square m = covariance(o);
        if (store_numeric("FIT$COVM", 2, 0.0, m.data(), np, np, echo, "Creating new covariance matrix: ", routine) != 0)
            return 1;
        if (options.messages) list_matrix(o, m, "Covariance matrix for FIT");
    }
    if (options.e1 && store_numeric("FIT$E1", 1, 0.0, r8_ptr(o.arrays.e1), np, 0, echo, "Creating new error vector: ", routine) != 0)
        return 1;
    if (options.e2 && store_numeric("FIT$E2", 1, 0.0, r8_ptr(o.arrays.e2), np, 0, echo, "Creating new error vector: ", routine) != 0)
        return 1;
    // With dim 0 the value travels in the scalar argument, and the null pointer and zero sizes go
    // unread.
    if (options.chisq &&
        store_numeric("FIT$CHISQ", 0, o.results.chi2, nullptr, 0, 0, echo, "Creating new chi square scalar: ", routine) != 0)
        return 1;
    if (options.cl &&
        store_numeric("FIT$CL", 0, o.results.cl, nullptr, 0, 0, echo, "Creating new confidence level scalar: ", routine) != 0)
        return 1;
    if (options.free && store_numeric("FIT$FREE", 0, o.results.nfree, nullptr, 0, 0, echo,
                                      "Creating new degrees of freedom scalar: ", routine) != 0)
        return 1;
    return 0;
}

}  // namespace numeric::fit_detail
