// The minimiser's entry points (mninit, mnparm, mnintr, mnemat, mnpout, mnerrs) and its
// command loop: reading and checking each command, running it, taking its results into the
// one state, and abandoning it when the function fails. Called by the MINUIT command.
#include "platform/minuit/minuit_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>

namespace minuit {

namespace {

constexpr double default_tolerance = 0.1;

enum class Kind { Migrad, Minimize, Minos, Simplex, Hesse, Fix, Release, Set, Show, Call, Help, Leave };

struct Keyword {
    std::string_view name;
    Kind kind;
};

// In this order a three-letter "MIN" is MINIMIZE.
constexpr Keyword commands[] = {
    {"MIGRAD", Kind::Migrad}, {"MINIMIZE", Kind::Minimize}, {"MINOS", Kind::Minos},  {"SIMPLEX", Kind::Simplex},
    {"HESSE", Kind::Hesse},   {"FIX", Kind::Fix},           {"RELEASE", Kind::Release}, {"SET", Kind::Set},
    {"SHOW", Kind::Show},     {"CALL", Kind::Call},         {"HELP", Kind::Help},    {"RETURN", Kind::Leave},
    {"END", Kind::Leave},     {"EXIT", Kind::Leave},        {"STOP", Kind::Leave},
};

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Any leading part of at least three letters, in any case.
bool abbreviates(std::string_view typed, std::string_view keyword) {
    if (typed.size() < 3 || typed.size() > keyword.size()) return false;
    return upper(typed) == keyword.substr(0, typed.size());
}

std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

bool to_number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// A whole number in [1, 1e9]: parameter numbers, call limits.
bool to_count(const std::string& text, int& value) {
    double v = 0.0;
    if (!to_number(text, v) || v != std::floor(v) || std::abs(v) > 1e9) return false;
    value = static_cast<int>(v);
    return true;
}

// One line saying what was wrong; the loop goes on.
int refuse(std::string_view text) {
    write(" " + std::string(text));
    return 0;
}

MinuitParameter& parameter(int k) { return minuit_state.par[static_cast<std::size_t>(k)]; }

bool defined_number(int k) { return k >= 1 && k <= minuit_state.npar && parameter(k - 1).defined; }

void clear_minos() {
    for (MinuitParameter& p : minuit_state.par) p.minos_plus = p.minos_minus = 0.0;
}

// The function at the current point, when no command has evaluated it there yet.
void ensure_fmin() {
    MinuitState& st = minuit_state;
    if (st.fmin_known) return;
    st.fmin = call_fcn(current_point());
    st.fmin_known = true;
}

// ---- the commands

struct Limits {
    int maxcalls = 0;
    double tol = default_tolerance;
};

bool read_limits(std::span<const std::string> args, Limits& limits) {
    if (!args.empty() && !to_count(args[0], limits.maxcalls)) return false;
    if (args.size() > 1 && !to_number(args[1], limits.tol)) return false;
    if (args.size() > 2) return false;
    if (limits.tol <= 0.0) limits.tol = default_tolerance;
    return true;
}

int calls_for(const Limits& limits, const Subspace& s) {
    return limits.maxcalls > 0 ? limits.maxcalls : default_maxcalls(s.size());
}

void take_hesse(const Subspace& s) {
    const Vector x = s.varied(s.base);
    const double f0 = call_fcn(s.base);
    minuit_state.fmin = f0;
    minuit_state.fmin_known = true;
    const HesseResult h = hesse_run(s, x, f0, error_estimates(s));
    commit_matrix(s, h.w, h.g, h.steps, h.edm);
    minuit_state.matrix_forced = h.forced;
    if (h.forced)
        write(" MATRIX FORCED POS-DEF BY ADDING " + real_field(h.added, 'E', 11, 4) + " TO DIAGONAL.");
    else
        write(" COVARIANCE MATRIX CALCULATED SUCCESSFULLY");
}

// MIGRAD, verified by HESSE. The convergence test is loose; while the fresh matrix shows
// the minimum is not yet reached to a thousandth of it, one more step with that matrix
// (which is then exact to second order) polishes the point. True when it converged.
bool migrad(const Limits& limits) {
    Subspace s = free_subspace();
    const int maxcalls = calls_for(limits, s);
    bool converged = false;
    MigradResult r;
    for (int round = 0; round < 3; ++round) {
        r = migrad_run(s, s.varied(s.base), start_metric(s), error_estimates(s), maxcalls, limits.tol, round > 0 ? 1 : 0);
        if (round > 0 && !(r.f <= minuit_state.fmin)) {
            // The polishing step found nothing lower: keep the verified point and matrix.
            s = free_subspace();
            break;
        }
        commit_point(s, r);
        s = free_subspace();
        converged = r.converged;
        if (!converged || s.size() == 0) break;
        if (round == 0) write(" MIGRAD MINIMIZATION HAS CONVERGED.");
        take_hesse(s);
        if (minuit_state.edm < 1e-3 * threshold(limits.tol)) break;
        s = free_subspace();
    }
    print_status("MIGRAD", converged ? "CONVERGED" : (r.hit_call_limit ? "CALL LIMIT" : "FAILED"));
    print_parameters(1);
    if (minuit_state.has_matrix) print_matrices();
    return converged;
}

bool simplex(const Limits& limits) {
    const Subspace s = free_subspace();
    const MigradResult r = simplex_run(s, s.varied(s.base), error_estimates(s), calls_for(limits, s), limits.tol);
    commit_point(s, r);
    print_status("SIMPLEX", r.converged ? "CONVERGED" : (r.hit_call_limit ? "CALL LIMIT" : "FAILED"));
    print_parameters(0);
    return r.converged;
}

void hesse() {
    take_hesse(free_subspace());
    print_status("HESSE", minuit_state.matrix_forced ? "NOT POSDEF" : "OK");
    print_parameters(1);
    print_matrices();
}

void minos(int maxcalls, const std::vector<int>& numbers) {
    MinuitState& st = minuit_state;
    ensure_fmin();
    if (!st.has_matrix) take_hesse(free_subspace());
    bool all_found = true;
    for (const int k : numbers) {
        MinuitParameter& p = parameter(k - 1);
        if (p.fixed) continue;
        for (const int side : {1, -1}) {
            double error = 0.0;
            const bool found = minos_side(k - 1, side, maxcalls > 0 ? maxcalls : default_maxcalls(1) * 4, error);
            (side > 0 ? p.minos_plus : p.minos_minus) = found ? error : 0.0;
            if (!found) {
                all_found = false;
                write(" MINOS ERROR NOT FOUND FOR PARAMETER " + std::to_string(k) + (side > 0 ? ", POSITIVE" : ", NEGATIVE") +
                      " SIDE");
            }
        }
    }
    print_status("MINOS", all_found ? "SUCCESSFUL" : "FAILURE");
    print_parameters(2);
}

// Fixing k makes the others' covariance the one conditional on it.
void fix(int k) {
    MinuitState& st = minuit_state;
    parameter(k).fixed = true;
    if (!st.has_matrix) return;
    const int n = st.npar;
    auto c = [&](int i, int j) -> double& { return st.cov[static_cast<std::size_t>(i * n + j)]; };
    const double ckk = c(k, k);
    if (ckk > 0.0) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != k && j != k) c(i, j) -= c(i, k) * c(k, j) / ckk;
    }
    for (int i = 0; i < n; ++i) c(i, k) = c(k, i) = 0.0;
    for (int i = 0; i < n; ++i)
        if (c(i, i) > 0.0) parameter(i).error = std::sqrt(c(i, i));
}

// The parameter numbers of FIX and RELEASE, each defined and fixed or free as wanted.
bool read_numbers(std::span<const std::string> args, bool want_fixed, std::vector<int>& numbers) {
    for (const std::string& a : args) {
        int k = 0;
        if (!to_count(a, k) || !defined_number(k) || parameter(k - 1).fixed != want_fixed) return false;
        numbers.push_back(k);
    }
    return !numbers.empty();
}

void set_errdef(double up) {
    MinuitState& st = minuit_state;
    const double ratio = up / st.up;
    for (double& v : st.cov) v *= ratio;
    for (MinuitParameter& p : st.par)
        if (st.has_matrix) p.error *= std::sqrt(ratio);
    st.up = up;
    clear_minos();
}

void help() {
    constexpr std::string_view lines[] = {
        " MIGRAD [maxcalls [tolerance]]   variable metric minimisation, then HESSE",
        " SIMPLEX [maxcalls [tolerance]]  Nelder-Mead minimisation",
        " MINIMIZE [maxcalls [tolerance]] MIGRAD, falling back to SIMPLEX and MIGRAD",
        " HESSE                           error matrix from second derivatives",
        " MINOS [maxcalls [k ...]]        errors where the profile rises by ERRDEF",
        " FIX k ...  RELEASE k ...        hold parameters still, let them vary again",
        " SET PARAMETER k value  SET ERRDEF up",
        " SHOW PARAMETERS | COVARIANCE | CORRELATIONS",
        " CALL FCN iflag                  one call of the function",
        " RETURN, END, EXIT, STOP         leave the minimiser",
        " Commands may be cut to three letters or more.",
    };
    for (const std::string_view l : lines) write(l);
}

const Keyword* find_command(const std::string& word) {
    for (const Keyword& k : commands)
        if (abbreviates(word, k.name)) return &k;
    return nullptr;
}

// ---- one command line: check the arguments, print the banner, run it

struct Line {
    std::string text;
    std::vector<std::string> words;
    std::span<const std::string> args() const { return std::span<const std::string>(words).subspan(1); }
};

void start_command(const Line& line) {
    MinuitState& st = minuit_state;
    ++st.command_number;
    st.command_calls = 0;
    st.best_known = st.fmin_known;
    st.best_f = st.fmin;
    st.best_x = current_point();
    std::string shown = line.text;
    shown.erase(0, shown.find_first_not_of(" \t"));
    shown.erase(shown.find_last_not_of(" \t") + 1);
    print_banner(upper(shown));
}

int run_limits_command(const Line& line, Kind kind) {
    Limits limits;
    if (!read_limits(line.args(), limits)) return refuse("expected: [maxcalls [tolerance]]");
    start_command(line);
    if (kind == Kind::Migrad) (void)migrad(limits);
    if (kind == Kind::Simplex) (void)simplex(limits);
    if (kind == Kind::Minimize && !migrad(limits)) {
        (void)simplex(limits);
        (void)migrad(limits);
    }
    return 0;
}

int run_minos(const Line& line) {
    const auto args = line.args();
    int maxcalls = 0;
    if (!args.empty() && !to_count(args[0], maxcalls)) return refuse("expected: [maxcalls [parameter numbers]]");
    std::vector<int> numbers;
    if (args.size() > 1 && !read_numbers(args.subspan(1), false, numbers))
        return refuse("parameter numbers must be those of free parameters");
    if (numbers.empty())
        for (int k = 1; k <= minuit_state.npar; ++k)
            if (defined_number(k) && !parameter(k - 1).fixed) numbers.push_back(k);
    start_command(line);
    minos(maxcalls, numbers);
    return 0;
}

int run_fix_release(const Line& line, bool release) {
    std::vector<int> numbers;
    if (!read_numbers(line.args(), release, numbers))
        return refuse(release ? "expected: numbers of fixed parameters" : "expected: numbers of free parameters");
    start_command(line);
    for (const int k : numbers) {
        if (release) {
            parameter(k - 1).fixed = false;
            minuit_state.has_matrix = false;
        } else {
            fix(k - 1);
        }
    }
    clear_minos();
    minuit_state.edm = -1.0;
    print_parameters(0);
    return 0;
}

int run_set(const Line& line) {
    const auto args = line.args();
    MinuitState& st = minuit_state;
    if (!args.empty() && abbreviates(args[0], "PARAMETER")) {
        int k = 0;
        double value = 0.0;
        if (args.size() != 3 || !to_count(args[1], k) || !defined_number(k) || !to_number(args[2], value))
            return refuse("expected: SET PARAMETER k value");
        start_command(line);
        parameter(k - 1).value = value;
        st.fmin_known = false;
        st.edm = -1.0;
        clear_minos();
        print_parameters(0);
        return 0;
    }
    if (!args.empty() && (abbreviates(args[0], "ERRDEF") || abbreviates(args[0], "ERRORDEF"))) {
        double up = 0.0;
        if (args.size() != 2 || !to_number(args[1], up) || up <= 0.0) return refuse("expected: SET ERRDEF up (up > 0)");
        start_command(line);
        set_errdef(up);
        return 0;
    }
    return refuse("expected: SET PARAMETER k value, or SET ERRDEF up");
}

int run_show(const Line& line) {
    const auto args = line.args();
    if (args.size() != 1) return refuse("expected: SHOW PARAMETERS, COVARIANCE or CORRELATIONS");
    if (abbreviates(args[0], "PARAMETERS")) {
        start_command(line);
        print_parameters(0);
    } else if (abbreviates(args[0], "COVARIANCE")) {
        start_command(line);
        print_covariance();
    } else if (abbreviates(args[0], "CORRELATIONS")) {
        start_command(line);
        print_correlations();
    } else {
        return refuse("expected: SHOW PARAMETERS, COVARIANCE or CORRELATIONS");
    }
    return 0;
}

int run_call(const Line& line) {
    const auto args = line.args();
    int iflag = 0;
    if (args.size() != 2 || !abbreviates(args[0], "FCN") || !to_count(args[1], iflag))
        return refuse("expected: CALL FCN iflag");
    start_command(line);
    MinuitState& st = minuit_state;
    st.fmin = call_fcn(current_point(), iflag);
    st.fmin_known = true;
    write(" FCN=" + real_field(st.fmin, 'G', 15, 7));
    return 0;
}

// Runs one command; 1 when it leaves the loop.
int dispatch(const Line& line, Kind kind) {
    switch (kind) {
        case Kind::Migrad:
        case Kind::Minimize:
        case Kind::Simplex: return run_limits_command(line, kind);
        case Kind::Minos: return run_minos(line);
        case Kind::Hesse:
            start_command(line);
            hesse();
            return 0;
        case Kind::Fix: return run_fix_release(line, false);
        case Kind::Release: return run_fix_release(line, true);
        case Kind::Set: return run_set(line);
        case Kind::Show: return run_show(line);
        case Kind::Call: return run_call(line);
        case Kind::Help:
            start_command(line);
            help();
            return 0;
        case Kind::Leave: start_command(line); return 1;
    }
    return 0;
}

// A failed function call abandons the command; the lowest point met is kept.
void abandon() {
    MinuitState& st = minuit_state;
    write(" function evaluation failed");
    if (!st.best_known || (st.fmin_known && st.best_f >= st.fmin)) return;
    for (int k = 0; k < st.npar; ++k) parameter(k).value = st.best_x[static_cast<std::size_t>(k)];
    st.fmin = st.best_f;
    st.fmin_known = true;
}

void leave() {
    write("");
    write(" CALL TO USER FUNCTION WITH IFLAG = 3");
    try {
        minuit_state.fmin = call_fcn(current_point(), 3);
    } catch (const FcnFailed&) {
        write(" function evaluation failed");
    }
    write("");
    write(" END OF MINIMISER COMMAND INPUT.    RETURN TO CALLING PROGRAM.");
}

}  // namespace

// ---- state shared by the methods

Subspace free_subspace() {
    Subspace s;
    s.base = current_point();
    for (int k = 0; k < minuit_state.npar; ++k)
        if (parameter(k).defined && !parameter(k).fixed) s.index.push_back(k);
    return s;
}

Vector current_point() {
    Vector x;
    for (int k = 0; k < minuit_state.npar; ++k) x.push_back(parameter(k).value);
    return x;
}

int default_maxcalls(int n) { return 200 + 100 * n + 5 * n * n; }

double threshold(double tol) { return 0.001 * tol * minuit_state.up; }

void commit_point(const Subspace& s, const MigradResult& r) {
    MinuitState& st = minuit_state;
    for (std::size_t i = 0; i < s.index.size(); ++i) parameter(s.index[i]).value = r.x[i];
    st.fmin = r.f;
    st.fmin_known = true;
    st.edm = r.edm;
    st.deriv.assign(static_cast<std::size_t>(st.npar), 0.0);
    st.gstep.assign(static_cast<std::size_t>(st.npar), 0.0);
    for (std::size_t i = 0; i < s.index.size() && i < r.g.size(); ++i) {
        st.deriv[static_cast<std::size_t>(s.index[i])] = r.g[i];
        st.gstep[static_cast<std::size_t>(s.index[i])] = r.steps[i];
    }
}

void commit_matrix(const Subspace& s, const Matrix& w, const Vector& g, const Vector& steps, double edm) {
    MinuitState& st = minuit_state;
    const auto n = s.index.size();
    const auto np = static_cast<std::size_t>(st.npar);
    st.cov.assign(np * np, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            st.cov[static_cast<std::size_t>(s.index[i]) * np + static_cast<std::size_t>(s.index[j])] =
                2.0 * st.up * w[i * n + j];
    st.has_matrix = true;
    st.edm = edm;
    st.deriv.assign(np, 0.0);
    st.gstep.assign(np, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(s.index[i]);
        parameter(s.index[i]).error = std::sqrt(std::max(st.cov[k * np + k], 0.0));
        st.deriv[k] = g[i];
        st.gstep[k] = steps[i];
    }
}

Vector error_estimates(const Subspace& s) {
    Vector e;
    for (const int k : s.index) e.push_back(parameter(k).error > 0.0 ? parameter(k).error : parameter(k).start_step);
    return e;
}

Matrix start_metric(const Subspace& s) {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return {};
    const auto n = s.index.size();
    const auto np = static_cast<std::size_t>(st.npar);
    Matrix w(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            w[i * n + j] = st.cov[static_cast<std::size_t>(s.index[i]) * np + static_cast<std::size_t>(s.index[j])] /
                           (2.0 * st.up);
        if (!(w[i * n + i] > 0.0)) return {};
    }
    return w;
}

// ---- entry points

void mninit(LineReader reader, LineWriter writer, int /*save_unit: never used*/) {
    minuit_state = MinuitState{};
    minuit_state.reader = std::move(reader);
    minuit_state.writer = std::move(writer);
    write("  ORVANDA MINIMISER: MIGRAD, SIMPLEX, HESSE AND MINOS.  TYPE HELP FOR COMMANDS.");
}

void mnparm(int k, std::string_view name, double value, double step, double lower, double upper, int& ierflg) {
    ierflg = 1;
    MinuitState& st = minuit_state;
    if (k < 1 || k > max_parameters) return (void)refuse("parameter number out of range: " + std::to_string(k));
    if (lower != 0.0 || upper != 0.0) return (void)refuse("parameter limits are not supported");
    if (!(step > 0.0) || !std::isfinite(value)) return (void)refuse("parameter start value or step is not usable");
    if (st.npar == 0) {
        write("");
        write(" PARAMETER DEFINITIONS:");
        write("    NO.   NAME         VALUE      STEP SIZE      LIMITS");
    }
    MinuitParameter& p = parameter(k - 1);
    p = MinuitParameter{};
    p.name = std::string(name.substr(0, name_length));
    p.name.resize(name_length, ' ');
    p.value = value;
    p.start_step = step;
    p.error = step;
    p.defined = true;
    st.npar = std::max(st.npar, k);
    st.has_matrix = false;
    st.fmin_known = false;
    write(std::string(" ") + (k < 10 ? "    " : "   ") + std::to_string(k) + " '" + p.name + "'" +
          real_field(value, 'G', 13, 5) + real_field(step, 'G', 13, 5) + "     no limits");
    ierflg = 0;
}

void mnintr(Fcn fcn, void* futil) {
    MinuitState& st = minuit_state;
    st.fcn = fcn;
    st.futil = futil;
    for (;;) {
        Line line;
        if (!st.reader || st.reader(line.text) != 0) break;
        line.words = split(line.text);
        if (line.words.empty()) continue;
        const Keyword* command = find_command(line.words[0]);
        if (command == nullptr) {
            (void)refuse("unknown command: " + line.words[0]);
            continue;
        }
        try {
            if (dispatch(line, command->kind) != 0) break;
        } catch (const FcnFailed&) {
            abandon();
        }
    }
    leave();
}

void mnemat(double* emat, int ndim) {
    const MinuitState& st = minuit_state;
    for (int i = 0; i < ndim; ++i)
        for (int j = 0; j < ndim; ++j) {
            const bool inside = st.has_matrix && i < st.npar && j < st.npar;
            emat[static_cast<std::size_t>(j) * static_cast<std::size_t>(ndim) + static_cast<std::size_t>(i)] =
                inside ? st.cov[static_cast<std::size_t>(i * st.npar + j)] : 0.0;
        }
}

void mnpout(int k, std::string& name, double& value, double& error, double& lower, double& upper, int& internal) {
    lower = upper = 0.0;
    name.assign(name_length, ' ');
    value = error = 0.0;
    internal = -1;
    if (!defined_number(k)) return;
    const MinuitParameter& p = parameter(k - 1);
    name = p.name;
    value = p.value;
    if (p.fixed) {
        internal = 0;
        return;
    }
    internal = 0;
    for (int i = 1; i <= k; ++i)
        if (defined_number(i) && !parameter(i - 1).fixed) ++internal;
    error = p.error;
}

void mnerrs(int k, double& eplus, double& eminus, double& eparab, double& globcc) {
    eplus = eminus = eparab = globcc = 0.0;
    if (!defined_number(k) || parameter(k - 1).fixed) return;
    const MinuitParameter& p = parameter(k - 1);
    eplus = p.minos_plus;
    eminus = p.minos_minus;
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return;
    eparab = p.error;
    const Subspace s = free_subspace();
    const auto n = s.index.size();
    Matrix v(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            v[i * n + j] = st.cov[static_cast<std::size_t>(s.index[i] * st.npar + s.index[j])];
    const Vector g = global_correlations(v, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        if (s.index[i] == k - 1) globcc = g[i];
}

}  // namespace minuit
