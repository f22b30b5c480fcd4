// The minimiser's printout on its writer: the command banner, the status lines, the
// parameter tables, the error matrix and the correlation coefficients. Called by the
// command loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/format_edit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace minuit {

namespace {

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

std::string matrix_status() {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return "NO ERROR MATRIX";
    if (st.matrix_forced) return "ERR MATRIX NOT POS-DEF";
    return st.matrix_approximate ? "ERROR MATRIX UNCERTAINTY=" + real_field(st.uncertainty, 'F', 5, 1) + "%"
                                 : "ERROR MATRIX ACCURATE";
}

// A MINOS column: the error, "at limit" when a limit stopped it, blank while not found.
std::string minos_field(double error, bool at_limit) {
    if (at_limit) return "   at limit   ";
    return error == 0.0 ? std::string(14, ' ') : real_field(error, 'G', 14, 5);
}

// Number, name and value: the value's field (G14.5) begins four columns into the name's,
// so that a name of up to six letters leaves the columns of every row in place; a longer
// name takes the value field's leading blanks, keeping at least one.
std::string parameter_row(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    std::string row = integer_field(k + 1, 4) + "      " + std::string(p.name.substr(0, p.name.find_last_not_of(' ') + 1));
    std::string value = real_field(p.value, 'G', 14, 5);
    if (row.size() <= 16) {
        row.resize(16, ' ');
    } else {
        const std::size_t blanks = std::min(value.find_first_not_of(' '), value.size());
        value.erase(0, std::min(row.size() - 16, blanks > 0 ? blanks - 1 : 0));
    }
    return row + value;
}

// The free parameters a matrix listing shows, after its blank line; false (with the line
// saying so) when there is no matrix.
bool start_matrix_listing(std::vector<int>& k) {
    if (!minuit_state.has_matrix) {
        say(1, " NO ERROR MATRIX       ");
        return false;
    }
    k = free_numbers();
    say(1, "");
    return true;
}

// The error matrix in the parameters' units over the free ones.
Matrix free_covariance(const std::vector<int>& k) {
    const Matrix all = external_covariance();
    const auto np = static_cast<std::size_t>(minuit_state.npar);
    const auto n = k.size();
    Matrix v(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            v[i * n + j] = all[static_cast<std::size_t>(k[i]) * np + static_cast<std::size_t>(k[j])];
    return v;
}

}  // namespace

std::string integer_field(int value, int w) { return recio::edit::write_integer(value, w, -1, false); }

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

void say(int level, std::string_view line) {
    if (minuit_state.showing || minuit_state.printout >= level) write(line);
}

void print_banner(std::string_view command) {
    say(0, " **********");
    say(0, " **" + integer_field(minuit_state.command_number, 5) + " **" + std::string(command));
    say(0, " **********");
}

void print_status(std::string_view method, std::string_view status) {
    MinuitState& st = minuit_state;
    st.last_method = method;
    st.last_status = status;
    say(0, "");
    // A count too wide for its field keeps a blank before it.
    auto count = [](int n, int w) {
        std::string c = integer_field(n, w);
        return c.front() == ' ' ? c : " " + c;
    };
    say(0, " FCN=" + real_field(st.fmin, 'G', 15, 7) + " FROM " + padded(method, 8) + "  STATUS=" + padded(status, 10) +
               count(st.command_calls, 6) + " CALLS" + count(st.total_calls, 9) + " TOTAL");
    const std::string edm = st.edm < 0.0 ? " unknown  " : real_field(st.edm, 'E', 10, 2);
    const std::string matrix = matrix_status();
    const bool uncertain = st.has_matrix && !st.matrix_forced && st.matrix_approximate;
    if (uncertain)
        say(0, std::string(21, ' ') + "EDM=" + edm + "  STRATEGY=" + integer_field(st.strategy, 1) + "  " + matrix);
    else
        say(0, std::string(21, ' ') + "EDM=" + edm + "    STRATEGY=" + integer_field(st.strategy, 2) + "      " +
                   padded(matrix, std::max<std::size_t>(matrix.size(), 22)));
}

void print_definition_header() {
    say(1, "");
    say(1, " PARAMETER DEFINITIONS:");
    say(1, "    NO.   NAME         VALUE      STEP SIZE      LIMITS");
}

void print_definition_row(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    const std::string limits = p.limited ? real_field(p.lower, 'G', 13, 5) + real_field(p.upper, 'G', 13, 5)
                                         : std::string("     no limits");
    say(1, " " + integer_field(k + 1, 5) + " '" + padded(p.name, name_length) + "'" + real_field(p.value, 'G', 14, 5) +
               real_field(p.start_step, 'G', 13, 5) + limits);
}

void print_definitions() {
    print_definition_header();
    for (int k = 0; k < minuit_state.npar; ++k)
        if (minuit_state.par[static_cast<std::size_t>(k)].defined) print_definition_row(k);
}

std::string shortest(double x) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
    return std::string(buffer.data(), result.ptr);
}

void print_parameters(int kind, const Vector* errors) {
    const MinuitState& st = minuit_state;
    // The heading says how far the errors can be trusted; the general table takes the layout
    // that suits the matrix: limits without one, internal steps while it is approximate.
    const std::string trust = !st.has_matrix ? "CURRENT GUESS "
                              : (st.matrix_forced || st.matrix_approximate) ? " APPROXIMATE  "
                                                                              : std::string(14, ' ');
    if (kind == 0 || kind == 5) kind = !st.has_matrix ? 6 : (st.matrix_forced || st.matrix_approximate) ? 3 : 1;
    say(0, "");
    if (kind == 2) {
        say(0, "  EXT PARAMETER                  PARABOLIC         MINOS ERRORS        ");
        say(0, "  NO.   NAME        VALUE          ERROR      NEGATIVE      POSITIVE   ");
    } else if (kind == 3) {
        say(0, "  EXT PARAMETER               " + trust + "   INTERNAL      INTERNAL  ");
        say(0, "  NO.   NAME        VALUE          ERROR       STEP SIZE       VALUE   ");
    } else if (kind == 6) {
        say(0, "  EXT PARAMETER               " + trust + "     PHYSICAL LIMITS       ");
        say(0, "  NO.   NAME        VALUE          ERROR       NEGATIVE      POSITIVE  ");
    } else {
        say(0, "  EXT PARAMETER               " + trust + "      STEP         FIRST   ");
        say(0, "  NO.   NAME        VALUE          ERROR          SIZE      DERIVATIVE ");
    }
    for (int k = 0; k < st.npar; ++k) {
        const MinuitParameter& p = st.par[static_cast<std::size_t>(k)];
        if (!p.defined) continue;
        if (p.fixed) {
            say(0, parameter_row(k) + "     fixed");
            continue;
        }
        const auto uk = static_cast<std::size_t>(k);
        const double error = errors != nullptr && uk < errors->size() ? (*errors)[uk] : external_error(k);
        std::string row = parameter_row(k) + real_field(error, 'G', 14, 5);
        if (kind == 2) {
            row += minos_field(p.minos_minus, p.minus_at_limit) + minos_field(p.minos_plus, p.plus_at_limit);
        } else if (kind == 6) {
            if (p.limited) row += real_field(p.lower, 'G', 14, 5) + real_field(p.upper, 'G', 14, 5);
        } else if (kind == 3) {
            row += real_field(uk < st.gstep.size() ? st.gstep[uk] : 0.0, 'G', 14, 5) +
                   real_field(to_internal(k, p.value), 'G', 14, 5);
        } else if (uk < st.gstep.size()) {
            row += real_field(st.gstep[uk], 'G', 14, 5) + real_field(st.deriv[uk], 'G', 14, 5);
        }
        say(0, row);
    }
    if (st.up != 1.0) say(0, std::string(31, ' ') + "ERR DEF=" + real_field(st.up, 'F', 6, 2) + "    ");
}

void print_warning(std::string_view routine, std::string_view message) {
    say(0, " MINUIT WARNING IN " + std::string(routine));
    say(0, " ============== " + std::string(message));
}

void print_inner_migrad(const ProfilePoint& p, const std::vector<int>& held) {
    MinuitState& st = minuit_state;
    if (st.printout < 2 && !st.showing) return;
    // The table shows the point reached with the held parameters fixed; the state is put back.
    const MinuitState saved = st;
    for (int k = 0; k < st.npar && static_cast<std::size_t>(k) < p.x.size(); ++k) {
        parameter(k).value = p.x[static_cast<std::size_t>(k)];
        if (std::find(held.begin(), held.end(), k) != held.end()) parameter(k).fixed = true;
    }
    st.fmin = p.f;
    st.edm = p.edm;
    st.strategy = 0;
    st.matrix_approximate = true;
    st.uncertainty = p.uncertainty;
    say(2, "");
    say(2, " MIGRAD MINIMIZATION HAS CONVERGED.");
    print_status("MIGRAD", "CONVERGED");
    print_parameters(1);
    st = saved;
}

void print_covariance() {
    const MinuitState& st = minuit_state;
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    const Matrix v = free_covariance(k);
    const auto n = k.size();
    say(1, " EXTERNAL ERROR MATRIX.    NDIM=" + integer_field(max_parameters, 4) + "    NPAR=" +
               integer_field(static_cast<int>(n), 3) + "    ERR DEF=" + real_field(st.up, 'F', 6, 2) + "    ");
    for (std::size_t i = 0; i < n; ++i) {
        std::string row = " ";
        for (std::size_t j = 0; j < n; ++j) {
            if (j > 0 && j % 10 == 0) {
                say(1, row);
                row = " ";
            }
            row += real_field(v[i * n + j], 'E', 10, 3);
        }
        say(1, row);
    }
}

void print_correlations() {
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    const auto n = k.size();
    const Matrix v = free_covariance(k);
    const Vector global = global_correlations(v, static_cast<int>(n));
    say(1, " PARAMETER  CORRELATION COEFFICIENTS");
    std::string head = "       NO.  GLOBAL";
    for (const int i : k) head += integer_field(i + 1, 6);
    say(1, head);
    for (std::size_t i = 0; i < n; ++i) {
        std::string row = integer_field(k[i] + 1, 9) + real_field(global[i], 'F', 9, 5) + " ";
        for (std::size_t j = 0; j < n; ++j) {
            const double product = v[i * n + i] * v[j * n + j];
            const double r = product > 0.0 ? v[i * n + j] / std::sqrt(product) : 0.0;
            row += real_field(r, 'F', 6, 3);
        }
        say(1, row);
    }
}

void print_eigenvalues() {
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    const auto n = k.size();
    Matrix c = free_covariance(k);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double product = c[i * n + i] * c[j * n + j];
            if (i != j) c[i * n + j] = product > 0.0 ? c[i * n + j] / std::sqrt(product) : 0.0;
        }
    for (std::size_t i = 0; i < n; ++i) c[i * n + i] = 1.0;
    const Vector e = symmetric_eigenvalues(c, static_cast<int>(n));
    say(1, " EIGENVALUES OF THE CORRELATION MATRIX:");
    std::string row;
    for (std::size_t i = 0; i < n; ++i) {
        row += real_field(e[i], 'G', 14, 5);
        if (i % 5 == 4 || i + 1 == n) {
            say(1, row);
            row.clear();
        }
    }
}

void print_matrices() {
    const MinuitState& st = minuit_state;
    // A matrix that is not accurate says so after each listing.
    const std::string trust = st.matrix_forced ? " ERR MATRIX NOT POS-DEF" : " ERR MATRIX APPROXIMATE";
    const bool doubtful = st.has_matrix && (st.matrix_forced || st.matrix_approximate);
    if (!st.has_matrix) {
        say(1, " NO ERROR MATRIX       ");
        return;
    }
    print_covariance();
    if (doubtful) say(1, trust);
    print_correlations();
    if (doubtful) say(1, trust);
}

}  // namespace minuit
