// The minimiser's printout on its writer: the command banner, the status lines, the
// parameter tables, the error matrix and the correlation coefficients. Called by the
// command loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/format_edit.h"

#include <algorithm>
#include <cmath>

namespace minuit {

namespace {

std::string integer_field(int value, int w) { return recio::edit::write_integer(value, w, -1, false); }

std::string padded(std::string_view text, std::size_t w) {
    std::string s(text.substr(0, w));
    s.resize(w, ' ');
    return s;
}

std::vector<int> free_numbers() {
    std::vector<int> k;
    for (int i = 0; i < minuit_state.npar; ++i) {
        const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(i)];
        if (p.defined && !p.fixed) k.push_back(i);
    }
    return k;
}

double cov_at(int i, int j) {
    return minuit_state.cov[static_cast<std::size_t>(i * minuit_state.npar + j)];
}

std::string matrix_status() {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return "NO ERROR MATRIX";
    return st.matrix_forced ? "ERR MATRIX NOT POS-DEF" : "ERROR MATRIX ACCURATE";
}

std::string parameter_row(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return integer_field(k + 1, 4) + "      " + padded(p.name, name_length) + real_field(p.value, 'G', 14, 5);
}

// The free parameters a matrix listing shows, after its blank line; false (with the line
// saying so) when there is no matrix.
bool start_matrix_listing(std::vector<int>& k) {
    if (!minuit_state.has_matrix) {
        write(" NO ERROR MATRIX");
        return false;
    }
    k = free_numbers();
    write("");
    return true;
}

}  // namespace

std::string real_field(double x, char letter, int w, int d) {
    recio::edit::RealSpec spec;
    spec.letter = letter;
    spec.w = w;
    spec.d = d;
    std::string out;
    std::string error;
    if (recio::edit::write_real(x, false, spec, out, error) != 0) return std::string(static_cast<std::size_t>(w), '*');
    return out;
}

void write(std::string_view line) {
    if (minuit_state.writer) minuit_state.writer(line);
}

void print_banner(std::string_view command) {
    write(" **********");
    write(" **" + integer_field(minuit_state.command_number, 5) + " **" + std::string(command) + " ");
    write(" **********");
}

void print_status(std::string_view method, std::string_view status) {
    const MinuitState& st = minuit_state;
    write("");
    write(" FCN=" + real_field(st.fmin, 'G', 15, 7) + " FROM " + padded(method, 8) + "  STATUS=" + padded(status, 10) +
          integer_field(st.command_calls, 6) + " CALLS" + integer_field(st.total_calls, 9) + " TOTAL");
    const std::string edm = st.edm < 0.0 ? " unknown  " : real_field(st.edm, 'E', 10, 2);
    write(std::string(21, ' ') + "EDM=" + edm + "    ERR DEF=" + real_field(st.up, 'F', 6, 2) + "    " + matrix_status());
}

void print_parameters(int kind) {
    const MinuitState& st = minuit_state;
    write("");
    if (kind == 2) {
        write("  EXT PARAMETER                  PARABOLIC         MINOS ERRORS");
        write("  NO.   NAME        VALUE          ERROR      NEGATIVE      POSITIVE");
    } else {
        write("  EXT PARAMETER                                   STEP         FIRST");
        write("  NO.   NAME        VALUE          ERROR          SIZE      DERIVATIVE");
    }
    for (int k = 0; k < st.npar; ++k) {
        const MinuitParameter& p = st.par[static_cast<std::size_t>(k)];
        if (!p.defined) continue;
        if (p.fixed) {
            write(parameter_row(k) + "     fixed");
            continue;
        }
        const auto uk = static_cast<std::size_t>(k);
        std::string row = parameter_row(k) + real_field(p.error, 'G', 14, 5);
        if (kind == 2) {
            row += real_field(p.minos_minus, 'G', 14, 5) + real_field(p.minos_plus, 'G', 14, 5);
        } else if (uk < st.gstep.size()) {
            row += real_field(st.gstep[uk], 'G', 14, 5) + real_field(st.deriv[uk], 'G', 14, 5);
        }
        write(row);
    }
}

void print_covariance() {
    const MinuitState& st = minuit_state;
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    write(" EXTERNAL ERROR MATRIX.    NDIM=" + integer_field(max_parameters, 4) + "    NPAR=" +
          integer_field(static_cast<int>(k.size()), 3) + "    ERR DEF=" + real_field(st.up, 'F', 6, 2));
    for (const int i : k) {
        std::string row = " ";
        for (std::size_t j = 0; j < k.size(); ++j) {
            if (j > 0 && j % 10 == 0) {
                write(row);
                row = " ";
            }
            row += real_field(cov_at(i, k[j]), 'E', 10, 3);
        }
        write(row);
    }
}

void print_correlations() {
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    const auto n = k.size();
    Matrix v(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) v[i * n + j] = cov_at(k[i], k[j]);
    const Vector global = global_correlations(v, static_cast<int>(n));
    write(" PARAMETER  CORRELATION COEFFICIENTS");
    std::string head = "       NO.  GLOBAL";
    for (const int i : k) head += integer_field(i + 1, 6);
    write(head);
    for (std::size_t i = 0; i < n; ++i) {
        std::string row = integer_field(k[i] + 1, 9) + real_field(global[i], 'F', 9, 5);
        for (std::size_t j = 0; j < n; ++j) {
            const double product = v[i * n + i] * v[j * n + j];
            const double r = product > 0.0 ? v[i * n + j] / std::sqrt(product) : 0.0;
            row += real_field(r, 'F', 6, 3);
        }
        write(row);
    }
}

void print_matrices() {
    print_covariance();
    print_correlations();
}

}  // namespace minuit
