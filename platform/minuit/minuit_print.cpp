// The minimiser's printout on its writer: the command banner, the status lines, the
// parameter tables, the error matrix and the correlation coefficients. Called by the
// command loop (minuit_commands.cpp).
#include "platform/minuit/minuit_internal.h"

#include "platform/format_edit.h"
#include "platform/number_spelling.h"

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

// A matrix MIGRAD has changed since HESSE (or built itself) is shown with its last change.
bool uncertainty_shown() {
    const MinuitState& st = minuit_state;
    return st.has_matrix && !st.matrix_forced && ((st.matrix_approximate && st.uncertainty != 0.0) || st.matrix_updated);
}

std::string matrix_status() {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return "NO ERROR MATRIX";
    if (st.matrix_forced) return "ERR MATRIX NOT POS-DEF";
    // An approximate matrix without an uncertainty is named as such.
    if (st.matrix_approximate && !uncertainty_shown()) return "ERR MATRIX APPROXIMATE";
    // Shown at most 100 %, however much the last updates changed it.
    return uncertainty_shown() ? "ERROR MATRIX UNCERTAINTY=" + real_field(std::min(st.uncertainty, 100.0), 'F', 5, 1) + "%"
                               : "ERROR MATRIX ACCURATE";
}

// The middle of a table's first heading line: what stands in the ERROR column.
std::string error_column_heading() {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return "CURRENT GUESS";
    return st.matrix_approximate || st.matrix_forced ? " APPROXIMATE " : std::string(13, ' ');
}

// What a matrix listing adds when the matrix is not HESSE's own: MIGRAD's estimate, or one
// made positive-definite by force.
void print_matrix_caveat() {
    const MinuitState& st = minuit_state;
    if (st.matrix_forced)
        say(1, " ERR MATRIX NOT POS-DEF");
    else if (st.matrix_approximate)
        say(1, " ERR MATRIX APPROXIMATE");
}

// A MINOS column: the error, "at limit" when a limit stopped it, blank while not found.
std::string minos_field(double error, bool at_limit) {
    if (at_limit) return "   at limit   ";
    return error == 0.0 ? std::string(14, ' ') : real_field(error, 'G', 14, 5);
}

// The blanks before every name in the tables: half the fewest trailing blanks of any
// defined parameter's name (fixed ones too), and one more.
std::size_t name_indent() {
    std::size_t trailing = name_length;
    for (const MinuitParameter& p : minuit_state.par) {
        if (!p.defined) continue;
        const std::string& name = p.name;
        const std::size_t last = name.find_last_not_of(' ');
        trailing = std::min(trailing, last == std::string::npos ? name.size() : name.size() - last - 1);
    }
    return trailing / 2 + 1;
}

// Number, indented name (an eleven-column field) and value.
std::string parameter_row(int k) {
    const MinuitParameter& p = minuit_state.par[static_cast<std::size_t>(k)];
    return integer_field(k + 1, 4) + " " + padded(std::string(name_indent(), ' ') + p.name, name_length + 1) +
           real_field(p.value, 'G', 14, 5);
}

// The free parameters a matrix listing shows, after its blank line; false (with the line
// saying so) when there is no matrix.
bool start_matrix_listing(std::vector<int>& k, bool blank = true) {
    if (!minuit_state.has_matrix) {
        say(1, " NO ERROR MATRIX       ");
        return false;
    }
    k = free_numbers();
    if (blank) say(1, "");
    return true;
}

// The error matrix over the free parameters: in their own units, or in the internal ones
// (where a value at a limit keeps its correlations).
Matrix free_covariance(const std::vector<int>& k, bool internal = false) {
    const Matrix all = internal ? minuit_state.cov : external_covariance();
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
    flush_banner();
    if (minuit_state.writer) minuit_state.writer(line);
}

void flush_banner() {
    MinuitState& st = minuit_state;
    if (!st.banner_pending) return;
    st.banner_pending = false;
    if (!st.banner_shown || !st.writer) return;
    st.writer(" **********");
    // Numbers beyond the fourth go on, four to a line, after a frame of stars.
    std::string_view rest = st.banner;
    std::string_view first = rest.substr(0, rest.find('\n'));
    st.writer(" **" + integer_field(st.command_number, 5) + " **" + std::string(first));
    for (rest.remove_prefix(first.size()); !rest.empty();) {
        rest.remove_prefix(1);
        const std::string_view more = rest.substr(0, rest.find('\n'));
        st.writer(" **********" + std::string(more));
        rest.remove_prefix(more.size());
    }
    st.writer(" **********");
}

void say(int level, std::string_view line) {
    if (minuit_state.showing || minuit_state.printout >= level) write(line);
}

void print_status(std::string_view method, std::string_view status) {
    MinuitState& st = minuit_state;
    st.last_method = method;
    st.routine = padded(method, 8);
    st.last_status = status;
    st.last_calls = st.command_calls;
    print_last_status();
}

void print_task_title() {
    const MinuitPage& page = minuit_state.page;
    if (page.title == ")UNDEFINED") return;
    // Between blank lines: the state line that follows starts with its own.
    say(0, "");
    say(0, " MINUIT TASK: " + page.title);
}

void print_last_status() {
    const MinuitState& st = minuit_state;
    // Without parameters there is neither a state line nor a table.
    if (st.npar == 0) return say(0, " THERE ARE CURRENTLY NO PARAMETERS DEFINED");
    say(0, "");
    const std::string fcn = st.fmin_known ? real_field(st.fmin, 'G', 15, 7) : std::string(" unknown       ");
    // A refused MNCONTOUR leaves its count never set: the classic printout shows it overflowed.
    const std::string calls = st.last_calls == calls_never_set ? "******" : integer_field(st.last_calls, 6);
    say(0, " FCN=" + fcn + " FROM " + padded(st.last_method, 8) + "  STATUS=" + padded(st.last_status, 10) + calls +
               " CALLS" + integer_field(st.total_calls, 9) + " TOTAL");
    const std::string edm = st.edm < 0.0 ? " unknown  " : real_field(st.edm, 'E', 10, 2);
    const std::string matrix = matrix_status();
    if (uncertainty_shown())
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
    if (!std::isfinite(x)) return std::string(non_finite_spelling(x));
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x);
    return std::string(buffer.data(), result.ptr);
}

void print_parameters(int kind, const Vector* errors) {
    const MinuitState& st = minuit_state;
    // The general table takes the layout that suits the matrix: limits without one, internal
    // steps while it is approximate, derivatives when it is accurate or forced positive-definite.
    if (kind == 0 || kind == 5) kind = !st.has_matrix ? 6 : st.matrix_approximate && !st.matrix_forced ? 3 : 1;
    if (st.npar == 0) return;
    say(0, "");
    if (kind == 2) {
        say(0, "  EXT PARAMETER                  PARABOLIC         MINOS ERRORS        ");
        say(0, "  NO.   NAME        VALUE          ERROR      NEGATIVE      POSITIVE   ");
    } else if (kind == 3) {
        say(0, "  EXT PARAMETER               " + error_column_heading() + "    INTERNAL      INTERNAL  ");
        say(0, "  NO.   NAME        VALUE          ERROR       STEP SIZE       VALUE   ");
    } else if (kind == 6) {
        say(0, "  EXT PARAMETER               " + error_column_heading() + "      PHYSICAL LIMITS       ");
        say(0, "  NO.   NAME        VALUE          ERROR       NEGATIVE      POSITIVE  ");
    } else {
        say(0, "  EXT PARAMETER               " + error_column_heading() + "       STEP         FIRST   ");
        say(0, "  NO.   NAME        VALUE          ERROR          SIZE      DERIVATIVE ");
    }
    for (int k = 0; k < st.npar; ++k) {
        const MinuitParameter& p = st.par[static_cast<std::size_t>(k)];
        if (!p.defined) continue;
        if (p.fixed) {
            const bool limits_shown = kind == 6 && p.limited;
            say(0, parameter_row(k) + "     fixed    " +
                       (limits_shown ? real_field(p.lower, 'G', 14, 5) + real_field(p.upper, 'G', 14, 5) : std::string()));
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
            row += real_field(uk < st.shown_step.size() ? st.shown_step[uk] : 0.0, 'G', 14, 5) +
                   real_field(to_internal(k, p.value), 'G', 14, 5);
        } else if (uk < st.shown_step.size()) {
            row += real_field(st.shown_step[uk], 'G', 14, 5) +
                   (shown_at_limit(k) ? std::string("** at limit **") : real_field(st.shown_derivative[uk], 'G', 14, 5));
        }
        say(0, row);
        // A parameter at a limit: its derivative column says so, the other tables a line.
        if (kind != 1 && shown_at_limit(k)) say(0, std::string(33, ' ') + "WARNING -   - ABOVE PARAMETER IS AT LIMIT.");
    }
    if (st.up != 1.0) say(0, std::string(31, ' ') + "ERR DEF=" + real_field(st.up, 'G', 10, 3));
}

void print_warning(std::string_view routine, std::string_view message) {
    if (!minuit_state.page.warnings) return hold_warning(routine, message);
    // At every printout level, -1 too; within the minimisations inside MINOS and MNCONTOUR,
    // whose paths are our own, at the level they are printed at.
    const int level = minuit_state.inner ? 0 : -1;
    say(level, " MINUIT WARNING IN " + std::string(routine));
    say(level, " ============== " + std::string(message));
}

void print_inner_migrad(const ProfilePoint& p, const std::vector<int>& held) {
    MinuitState& st = minuit_state;
    const int level = st.printout - 2;
    if (level < 0 || p.space.index.empty() || p.last.x.empty()) return;
    const MinuitState saved = st;
    st.printout = level;
    st.strategy = std::max(saved.strategy - 1, 0);
    // The held parameters stand at their trial values.
    for (const int k : held) {
        parameter(k).fixed = true;
        if (static_cast<std::size_t>(k) < p.x.size()) parameter(k).value = p.x[static_cast<std::size_t>(k)];
    }
    // The state at one end of the minimisation, its matrix shown as MIGRAD's.
    auto show = [&](const MigradResult& r, int calls, int total) {
        const std::size_t n = p.space.index.size();
        if (r.x.size() == n && r.derivatives.first.size() == n)
            commit_point(p.space, r.x, r.f, r.derivatives, r.steps);
        if (r.metric.size() == n * n && is_finite(r.f)) {
            // MIGRAD's updates that changed the matrix by more than a tenth leave it
            // approximate (minos3p3: PHI's negative side ends at 17.8%).
            const MatrixKind kind = r.kind == MatrixKind::Approximate ? r.kind : MatrixKind::Accurate;
            commit_matrix(p.space, r.metric, kind, r.metric_change);
            st.edm = r.edm;
        } else {  // a start without a value: nothing was computed
            st.fmin = r.f;
            st.has_matrix = false;
            st.edm = -1.0;
        }
        st.command_calls = calls;
        st.total_calls = total;
    };
    if (!p.first.x.empty()) {
        say(1, " START MIGRAD MINIMIZATION.  STRATEGY" + integer_field(st.strategy, 2) + ".  CONVERGENCE WHEN EDM .LT." +
                   real_field(threshold(p.tol), 'E', 9, 2));
        if (level >= 1) {
            show(p.first, p.first_calls, p.first_total);
            st.matrix_updated = !saved.inner_fresh;
            st.uncertainty = saved.inner_uncertainty;
            print_status("MIGRAD", "INITIATE");
            print_parameters(1);
        }
    }
    if (p.last.end == MigradEnd::NoImprovement) say(1, " MIGRAD FAILS TO FIND IMPROVEMENT");
    show(p.last, p.calls, p.total);
    // A side's first minimisation that needed no update leaves HESSE's matrix accurate.
    st.matrix_updated = !(saved.inner_fresh && p.last.metric_change == 0.0);
    st.uncertainty = 100.0 * p.last.metric_change;
    const bool converged = p.last.end == MigradEnd::Converged || p.last.end == MigradEnd::NoImprovement;
    say(0, "");
    say(0, converged ? " MIGRAD MINIMIZATION HAS CONVERGED." : " MIGRAD TERMINATED WITHOUT CONVERGENCE.");
    print_status("MIGRAD", converged ? "CONVERGED" : (p.last.end == MigradEnd::CallLimit ? "CALL LIMIT" : "FAILED"));
    print_parameters(1);
    print_matrices();
    st = saved;
    st.inner_fresh = false;
    st.inner_uncertainty = 100.0 * p.last.metric_change;
}

std::vector<std::string> eigenvalue_rows(const Vector& e) {
    std::vector<std::string> rows;
    std::string row = "       ";
    for (std::size_t i = 0; i < e.size(); ++i) {
        row += real_field(e[i], 'E', 12, 4);
        if (i % 6 == 5 || i + 1 == e.size()) {
            rows.push_back(row);
            row = "       ";
        }
    }
    return rows;
}

// The eigenvalues of a matrix scaled to a unit diagonal.
void print_scaled_eigenvalues(const Matrix& a, std::size_t n, int level) {
    Matrix c(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double product = a[i * n + i] * a[j * n + j];
            c[i * n + j] = i == j ? 1.0 : (product > 0.0 ? a[i * n + j] / std::sqrt(product) : 0.0);
        }
    say(level, " EIGENVALUES OF SECOND-DERIVATIVE MATRIX:");
    for (const std::string& row : eigenvalue_rows(symmetric_eigenvalues(c, static_cast<int>(n), repair_tolerance()))) say(level, row);
}

void print_eigenvalues() {
    std::vector<int> k;
    if (!start_matrix_listing(k, false)) return;
    if (!k.empty()) print_scaled_eigenvalues(free_covariance(k), k.size(), -1);
}

void print_covariance() {
    const MinuitState& st = minuit_state;
    std::vector<int> k;
    if (!start_matrix_listing(k)) return;
    const Matrix v = free_covariance(k);
    const auto n = k.size();
    say(1, " EXTERNAL ERROR MATRIX.    NDIM=" + integer_field(max_parameters, 4) + "    NPAR=" +
               integer_field(static_cast<int>(n), 3) + "    ERR DEF=" + real_field(st.up, 'G', 10, 3));
    // As many values a line as the page holds (at most 13); when a line cannot hold a whole
    // row, only the lower triangle.
    const auto per_line = static_cast<std::size_t>(std::clamp((st.page.width - 5) / 10, 1, 13));
    const bool triangle = n >= per_line;
    if (n > per_line) say(1, " ELEMENTS ABOVE DIAGONAL ARE NOT PRINTED.");
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t columns = triangle ? i + 1 : n;
        std::string row = " ";
        for (std::size_t j = 0; j < columns; ++j) {
            if (j > 0 && j % per_line == 0) {
                say(1, row);
                row = " ";
            }
            row += real_field(v[i * n + j], 'E', 10, 3);
        }
        say(1, row);
    }
    print_matrix_caveat();
}

namespace {

// A matrix over no variable parameter is said to be empty, once for both listings.
bool no_free_parameter() {
    if (!minuit_state.has_matrix || !free_numbers().empty()) return false;
    say(1, " MNMATU: NPAR=0");
    return true;
}

}  // namespace

void print_correlations() {
    if (no_free_parameter()) return;
    std::vector<int> k = free_numbers();
    // One variable parameter has no correlations to show.
    if (minuit_state.has_matrix && k.size() < 2) return;
    if (!start_matrix_listing(k)) return;
    // Every correlation listing works the errors out from the matrix again (as SET ERR does).
    for (const int i : k) parameter(i).shown_error = matrix_error(i);
    const auto n = k.size();
    const Matrix v = free_covariance(k, true);
    const Vector global = global_correlations(v, static_cast<int>(n));
    say(1, " PARAMETER  CORRELATION COEFFICIENTS");
    // As many columns as the page holds (at most 20); a row goes on, on further lines, to the
    // end of the block of columns that holds its diagonal.
    const auto per_line = static_cast<std::size_t>(std::clamp((minuit_state.page.width - 19) / 6, 1, 20));
    std::string head = "       NO.  GLOBAL";
    for (std::size_t j = 0; j < std::min(n, per_line); ++j) head += integer_field(k[j] + 1, 6);
    say(1, head);
    for (std::size_t i = 0; i < n; ++i) {
        std::string row = integer_field(k[i] + 1, 9) + real_field(global[i], 'F', 9, 5) + " ";
        const std::size_t columns = std::min(n, (i / per_line + 1) * per_line);
        for (std::size_t j = 0; j < columns; ++j) {
            if (j > 0 && j % per_line == 0) {
                say(1, row);
                row = std::string(19, ' ');
            }
            const double product = std::abs(v[i * n + i] * v[j * n + j]);
            const double r = product > 0.0 ? slope_sign(k[i]) * slope_sign(k[j]) * v[i * n + j] / std::sqrt(product) : 0.0;
            row += real_field(r, 'F', 6, 3);
        }
        say(1, row);
    }
    print_matrix_caveat();
}

void print_matrices() {
    if (no_free_parameter()) return;
    print_covariance();
    if (minuit_state.has_matrix) print_correlations();
}

}  // namespace minuit
