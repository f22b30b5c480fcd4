// The minimiser's entry points (mninit, mnparm, mnintr, mnemat, mnpout, mnerrs) and its
// command loop: reading and checking each command, running it, taking its results into the
// one state, and abandoning it when the function fails. Called by the MINUIT command.
#include "platform/minuit/minuit_internal.h"

#include "platform/interrupt.h"
#include "platform/recio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

namespace minuit {

namespace {

// MINOS's minimisations stop at half of MIGRAD's threshold.
constexpr double minos_tolerance = 0.05;

enum class Kind {
    Minimize, Seek, Simplex, Migrad, Minos, Set, Show, Top, Fix, Restore, Release, Scan, Contour, Hesse, Save,
    Improve, Call, Standard, Leave, Clear, Help, Mncontour, Jump, Parameters,
    // The old forms: SHOW COVARIANCE, SET PRINTOUT, SET GRADIENT, SET ERRDEF, SET LIMITS, SAVE.
    OldCovariance, OldPrintout, OldGradient, OldErrordef, OldLimits, OldPunch
};

struct Keyword {
    std::string_view name;
    Kind kind;
};

// Every command the minimiser knows, in the classic library's order: a command word names
// the first of them whose first three letters it shares (MIG, MIGRD and MIGRAD alike), but
// a word beginning MINO names MINOS, not MINIMIZE; a word of fewer letters names none.
constexpr Keyword commands[] = {
    {"MINIMIZE", Kind::Minimize},  {"SEEK", Kind::Seek},         {"SIMPLEX", Kind::Simplex},
    {"MIGRAD", Kind::Migrad},      {"MINOS", Kind::Minos},       {"SET", Kind::Set},
    {"SHOW", Kind::Show},          {"TOP", Kind::Top},           {"FIX", Kind::Fix},
    {"RESTORE", Kind::Restore},    {"RELEASE", Kind::Release},   {"SCAN", Kind::Scan},
    {"CONTOUR", Kind::Contour},    {"HESSE", Kind::Hesse},       {"SAVE", Kind::Save},
    {"IMPROVE", Kind::Improve},    {"CALL", Kind::Call},         {"STANDARD", Kind::Standard},
    {"END", Kind::Leave},          {"EXIT", Kind::Leave},        {"RETURN", Kind::Leave},
    {"CLEAR", Kind::Clear},        {"HELP", Kind::Help},         {"MNCONTOUR", Kind::Mncontour},
    {"STOP", Kind::Leave},         {"JUMP", Kind::Jump},         {"PARAMETERS", Kind::Parameters},
    {"COVARIANCE", Kind::OldCovariance}, {"PRINTOUT", Kind::OldPrintout}, {"GRADIENT", Kind::OldGradient},
    {"MATOUT", Kind::OldCovariance},     {"ERROR", Kind::OldErrordef},    {"LIMITS", Kind::OldLimits},
    {"PUNCH", Kind::OldPunch},
};

std::string upper(std::string_view text) { return upper_word(text); }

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

// ---- reading a command line as the classic reader does

constexpr std::size_t line_columns = 80;    // a command line; what lies beyond is not read
constexpr std::size_t cased_columns = 20;   // letters are put in capitals only in these columns
constexpr std::size_t field_length = 19;    // a longer field is cut to this
constexpr std::size_t max_fields = 25;      // the fields after these are not read
constexpr std::size_t command_length = 20;  // the command word's words, joined
constexpr int max_refusals = 100;           // lines not read, unknown or refused commands

// The line as the reader compares it: letters in capitals within the first columns, up to
// the first apostrophe.
std::string reader_capitals(std::string_view text) {
    std::string shown(text.substr(0, std::min(text.size(), line_columns)));
    for (std::size_t i = 0; i < std::min(shown.size(), cased_columns) && shown[i] != '\''; ++i)
        shown[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[i])));
    return shown;
}

// A number field read as a Fortran F19.0 field: a sign, digits with at most one point (a
// digit at least), then perhaps an exponent, E, D or Q with a signed or unsigned whole
// number, or a sign and a whole number alone (1-3 is 0.001). An empty field is 0. A value
// too large to hold, and the not-a-number and infinity words, are not read.
bool fortran_real(std::string_view field, double& value) {
    value = 0.0;
    if (field.empty()) return true;
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i;
        return i - from;
    };
    if (field[i] == '+' || field[i] == '-') ++i;
    std::size_t mantissa = digits();
    if (i < field.size() && field[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    std::string text(field.substr(0, i));
    if (i < field.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
        const bool letter = c == 'E' || c == 'D' || c == 'Q';
        if (!letter && c != '+' && c != '-') return false;
        if (letter) ++i;
        std::string exponent = "e";
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) exponent += field[i++];
        const std::size_t from = i;
        if (digits() == 0 || i != field.size()) return false;
        text += exponent + std::string(field.substr(from));
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return std::isfinite(value);
}

// A line cracked into its command word (the words before the first number field, in
// capitals, one blank apart) and its numbers, keeping each word as typed for file names.
struct Cracked {
    std::vector<std::string> words;  // as typed (cut to 19 characters)
    std::vector<double> numbers;
    std::string command;
};

// The fields of a line: apart by blanks (tabs too) and at most one comma; a second comma, or
// a comma before the first field, stands for an empty field. Each is its first and last
// column (half open).
std::vector<std::pair<std::size_t, std::size_t>> fields_of(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    const auto blank = [&](std::size_t i) { return text[i] == ' ' || text[i] == '\t'; };
    std::size_t i = 0;
    bool comma = true;  // a comma since the last field (at the start: a comma there is a field)
    while (i < text.size()) {
        if (blank(i)) {
            ++i;
        } else if (text[i] == ',') {
            if (comma) fields.emplace_back(i, i);
            comma = true;
            ++i;
        } else {
            const std::size_t from = i;
            while (i < text.size() && !blank(i) && text[i] != ',') ++i;
            fields.emplace_back(from, i);
            comma = false;
        }
    }
    return fields;
}

// Cracks a command line; false (with the classic messages) when a number field cannot be
// read, and the command is then neither run nor numbered.
bool crack(std::string_view typed_line, Cracked& out) {
    const std::string typed(typed_line.substr(0, std::min(typed_line.size(), line_columns)));
    const std::string shown = reader_capitals(typed);
    auto fields = fields_of(typed);
    if (fields.size() > max_fields) fields.resize(max_fields);
    bool numbers = false;
    for (auto [from, to] : fields) {
        if (to - from > field_length) {
            write(" MINUIT WARNING: INPUT DATA WORD TOO LONG.");
            write("     ORIGINAL:" + shown.substr(from, to - from));
            to = from + field_length;
            write(" TRUNCATED TO:" + shown.substr(from, to - from));
        }
        const std::string field = shown.substr(from, to - from);
        numbers = numbers || field.empty() || std::string_view("123456789-.0+").find(field[0]) != std::string_view::npos;
        if (!numbers) {
            out.words.push_back(typed.substr(from, to - from));
            out.command += (out.command.empty() ? "" : " ") + upper(field);
            continue;
        }
        double v = 0.0;
        if (!fortran_real(field, v)) {
            write(" FORMAT ERROR IN NUMERIC FIELD: \"" + field + "\"");
            write(" COMMAND CANNOT BE INTERPRETED");
            return false;
        }
        out.numbers.push_back(v);
    }
    if (out.command.size() > command_length) out.command.resize(command_length);
    return true;
}

// The command word as printed: in its field of 20 characters, so that a blank follows only
// a word shorter than that.
std::string command_shown(const std::string& command) {
    return command.size() < command_length ? command + " " : command;
}

// ---- the commands

// The error and derivative record of parameter k (0-based) for an error in its own units:
// the internal error, a second derivative that matches it, a first derivative of that
// curvature over the error (it sets how far the first steps look past the curvature: with a
// large SET EPS, T3's first derivative 3.4992 at MIGRAD's start) and a first derivative step
// of a tenth of it (a tenth of a radian for a limited parameter).
void set_first_steps(int k, double error) {
    MinuitState& st = minuit_state;
    MinuitParameter& p = parameter(k);
    p.shown_error = error;
    p.error = internal_error(k, error);
    p.second_derivative = 2.0 * st.up / (p.error * p.error);
    p.derivative_step = p.limited ? four_byte(0.1) : four_byte(0.1) * p.error;
    p.derivative = p.second_derivative * p.error;
    p.derivative_measured = false;
    const auto np = static_cast<std::size_t>(st.npar);
    st.shown_derivative.resize(np, 0.0);
    st.shown_step.resize(np, 0.0);
    st.shown_derivative[static_cast<std::size_t>(k)] = 0.0;
    // Shown in the parameter's own units until a method has taken a step (contlim13: a
    // limited parameter's first MIGRAD table shows its error, 0.10000).
    st.shown_step[static_cast<std::size_t>(k)] = error;
}

struct Limits {
    int maxcalls = 0;
    double tol = default_tolerance;
};

// A call limit as the commands take it: its fraction dropped, the default (0) when not above
// 0, and at most a billion.
bool read_call_limit(std::span<const std::string> args, int& maxcalls) {
    double calls = 0.0;
    if (!args.empty() && !to_number(args[0], calls)) return false;
    maxcalls = calls >= 1e9 ? 1000000000 : calls >= 1.0 ? static_cast<int>(calls) : 0;
    return true;
}

// [maxcalls [tolerance]]: either not above 0 is its default; further numbers are not read.
bool read_limits(std::span<const std::string> args, Limits& limits) {
    double tol = 0.0;
    if (!read_call_limit(args, limits.maxcalls)) return false;
    if (args.size() > 1 && !to_number(args[1], tol)) return false;
    // The default is 0.1 UP; a tolerance given is taken as it stands, whatever UP is (the
    // methods scale theirs by UP).
    limits.tol = default_tolerance;
    if (tol > 0.0 && minuit_state.up > 0.0) limits.tol = tol / minuit_state.up;
    return true;
}

// The first call at a new start point, made before MIGRAD, SIMPLEX or HESSE starts counting
// its calls (for MIGRAD with the values taken again, see ensure_fmin).
void first_call_uncounted(std::string_view routine = {}) {
    if (minuit_state.fmin_known) return;
    ensure_fmin(routine);
    --minuit_state.command_calls;
}

bool simplex(const Limits& limits) {
    MinuitState& st = minuit_state;
    const Subspace s = free_subspace();
    if (s.size() == 0) return false;  // nothing to vary: nothing said (as MIGRAD)
    first_call_uncounted();
    const int maxcalls = limits.maxcalls > 0 ? limits.maxcalls : default_maxcalls(s.size());
    const SimplexEnd end = simplex_command(s, maxcalls, limits.tol * st.up, "UNCHANGED");
    const bool converged = end == SimplexEnd::Converged;
    st.minimised = converged;
    return converged;
}

void hesse() {
    // Nothing to vary: no matrix, and no status that would call it good.
    if (free_subspace().size() == 0) return;
    first_call_uncounted();
    const HesseResult h = take_hesse(free_subspace());
    print_status("HESSE", h.kind == MatrixKind::Approximate ? "FAILED"
                          : h.kind == MatrixKind::Forced ? "NOT POSDEF"
                                                         : "OK");
    print_parameters(3);
    print_matrices();
}

// The lines that send MINOS back to MIGRAD from a lower point.
void print_new_minimum() {
    say(0, "");
    say(0, " NEW MINIMUM FOUND.  GO BACK TO MINIMIZATION STEP.");
    say(0, " " + std::string(60, '='));
    for (const std::size_t width : {1, 1, 1, 7, 5, 3, 1})
        say(0, std::string(61 - (width + 1) / 2, ' ') + std::string(width, 'V'));
    say(0, "");
    say(0, "");
}

// MINOS over the numbers: both sides of each, positive first. A side found, or stopped by
// a lower limit, counts as good; one stopped by an upper limit or not found as bad. A side
// that ends on a limit lower than the minimum sends the command back to MIGRAD from there,
// and MINOS runs again.
void minos(int maxcalls, const std::vector<int>& numbers) {
    MinuitState& st = minuit_state;
    // New minima send MINOS back to MIGRAD until the calls exceed 2 (npar + 1) call limits
    // from the command's start.
    const int nfree = free_subspace().size();
    const long long call_budget =
        st.total_calls + 2LL * (nfree + 1) * (maxcalls > 0 ? maxcalls : default_maxcalls(nfree));
    (void)ensure_minimum_and_matrix("MINOs   ", default_tolerance, true);
    for (;;) {
        // Each parameter keeps its errors until MINOS finds them again (minoskeep2: MINOS 1000
        // 3, then MINOS 1000 1, shows both); a new minimum clears them all.
        // MINOS n: n calls for each MIGRAD of the crossing search, counted from its own start
        // (minoscl2, minoscl3); the side itself is bounded by its points.
        const int per_side =
            maxcalls > 0 ? std::numeric_limits<int>::max() : 4 * default_maxcalls(free_subspace().size());
        int good = 0;
        int bad = 0;
        bool new_minimum = false;
        Vector errors;  // the errors before a new minimum, shown beside it
        for (int k = 0; k < st.npar; ++k) errors.push_back(external_error(k));
        st.routine = "MINOs   ";
        for (const int k : numbers) {
            // Said in the list's order, between the parameters done.
            if (!variable_number(k)) {
                write(" PARAMETER NUMBER " + integer_field(k, 5) + " NOT VARIABLE. IGNORED.");
                continue;
            }
            LetGo let_go(k - 1);
            for (const int side : {1, -1}) {
                const MinosSide m =
                    minos_with_printout(k - 1, side, per_side, minos_tolerance, new_minimum, maxcalls);
                if (new_minimum) break;
                switch (m.crossing.kind) {
                    case Crossing::Kind::Found: ++good; break;
                    case Crossing::Kind::AtLimit: ++(side > 0 ? bad : good); break;
                    case Crossing::Kind::NotFound: ++bad; break;
                }
                keep_minos_error(k - 1, side, m);
                let_go.after(side, m);
            }
            if (new_minimum) break;
            print_restored(k - 1, 2);
            let_go.warn();
        }
        if (!new_minimum) {
            if (good == 0 && bad == 0) {
                write(" THERE ARE NO MINOS ERRORS TO CALCULATE.");
                st.last_method = "MINOS";
                st.last_status = "UNCHANGED";
                st.last_calls = st.command_calls;
                return;
            }
            print_task_title();
            print_status("MINOS", bad == 0 ? "SUCCESSFUL" : (good == 0 ? "FAILURE" : "PROBLEMS"));
            print_parameters(2);
            if (st.printout >= 2) print_correlations();
            return;
        }
        print_task_title();
        print_status("MINOS", "NEW MINIMUM");
        print_parameters(2, &errors);
        print_new_minimum();
        clear_minos();
        st.command_calls = 0;
        (void)migrad_command(0, 0.5 * default_tolerance);
        st.command_calls = 0;
        if (st.total_calls >= call_budget) {
            write("");
            write(" TOO MANY FUNCTION CALLS. MINOS GIVES UP");
            write("");
            return;
        }
        (void)ensure_minimum_and_matrix("MINOs   ", default_tolerance, true);
    }
}

// Fixing k makes the others' covariance the one conditional on it.
void fix(int k) {
    MinuitState& st = minuit_state;
    parameter(k).fixed = true;
    st.fix_order.push_back(k);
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
    // The errors shown next are the conditional ones, also once the matrix is dropped (long1).
    for (int i = 0; i < n; ++i) {
        if (!(c(i, i) > 0.0)) continue;
        parameter(i).error = std::sqrt(c(i, i));
        parameter(i).shown_error = matrix_error(i);
    }
    // What is left is a guess for the others: MIGRAD verifies it (fixmig).
    matrix_becomes_guess(50.0);
}

// A parameter let go again shows its error as its last step (fixwords).
void release(int k) {
    MinuitState& st = minuit_state;
    parameter(k).fixed = false;
    if (static_cast<std::size_t>(k) < st.shown_step.size()) st.shown_step[static_cast<std::size_t>(k)] = parameter(k).error;
    std::erase(st.fix_order, k);
    st.has_matrix = false;
}

void set_errdef(double up) {
    MinuitState& st = minuit_state;
    const double ratio = up / st.up;
    for (double& v : st.cov) v *= ratio;
    for (MinuitParameter& p : st.par)
        if (st.has_matrix) p.error *= std::sqrt(ratio);
    // Only a matrix rescales the errors: without one (after SET LIMITS or RELEASE dropped it)
    // they keep the values of the old UP, also once the matrix is gone.
    if (st.has_matrix)
        for (int k = 0; k < st.npar; ++k)
            if (!parameter(k).fixed) parameter(k).shown_error = matrix_error(k);
    st.up = up;
    clear_minos();
}

// What an angle step becomes when its parameter's limits are taken away, by the slope dP/dtheta
// the parameter had: the slope's size, a hundredth where the slope is below a thousandth.
namespace {
double step_factor(double slope) {
    const double flat = static_cast<double>(0.001F);
    return std::abs(slope) < flat ? static_cast<double>(0.01F) : std::abs(slope);
}
}  // namespace

// Limits of parameter k (0-based), said in a line: the error keeps its size in the
// parameter's units, a value at or beyond a limit is put just inside it (the limset run
// starts from the limit); true when it moved.
bool apply_limits(int k, bool limited, double lower, double upper) {
    MinuitParameter& p = parameter(k);
    const double error = external_error(k);
    const double slope_was = p.limited ? external_slope(k, to_internal(k, p.value)) : 1.0;
    // Taking limits away leaves the last step shown (limrm2).
    const auto uk = static_cast<std::size_t>(k);
    const double step = uk < minuit_state.shown_step.size() ? minuit_state.shown_step[uk] : 0.0;
    p.limited = limited;
    p.lower = limited ? lower : 0.0;
    p.upper = limited ? upper : 0.0;
    if (limited)
        say(1, " PARAMETER" + integer_field(k + 1, 3) + " LIMITS SET TO" + real_field(lower, 'G', 15, 5) +
                   real_field(upper, 'G', 15, 5));
    else
        say(1, " LIMITS REMOVED FROM PARAMETER" + integer_field(k + 1, 4));
    minuit_state.routine = "SET LIM ";
    // A fixed parameter has no internal value: it is taken inside when it is let go.
    const bool moved = limited && !p.fixed && bring_inside_limits(k, minuit_state.routine);
    const double kept_step = p.derivative_step;
    set_first_steps(k, error);
    // The derivative step a limited parameter had is an angle: taken into the parameter's own
    // units by the slope of the sine there, or by a hundredth where the parameter stood on its
    // limit and the slope is flat (round8 long5, longin; round5 limrm2).
    if (!limited) p.derivative_step = std::abs(kept_step) * step_factor(slope_was);
    if (!limited) minuit_state.shown_step[uk] = step;
    return moved;
}

// The word a command leaves in the status line's FROM from its start, until a method of its
// own puts another there; SET, SHOW, TOP and HELP leave it as it was (obsol2, errfix, callf).
std::string from_word(const Keyword& k) {
    if (k.kind == Kind::Call) return "CALl fcn";
    if (k.kind == Kind::OldErrordef) return "ERROR DE";
    std::string w(k.name.substr(0, 8));
    if (k.kind < Kind::OldCovariance) {
        const std::size_t capitals = k.kind == Kind::Minimize || k.kind == Kind::Minos ? 4 : 3;
        for (std::size_t i = capitals; i < w.size(); ++i) w[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
    }
    return w;
}

const Keyword* find_command(const std::string& word) {
    const std::string w = upper(word);
    if (w.size() < 3) return nullptr;
    if (w.starts_with("MINO")) return &commands[4];
    for (const Keyword& k : commands)
        if (same_three_letters(w, k.name)) return &k;
    return nullptr;
}

// ---- one command line: check the arguments, print the banner, run it

struct Line {
    std::string text;
    std::vector<std::string> words;    // as typed
    std::size_t first_number = 0;      // the first word that is a number (words.size() when none)
    std::string command;               // the words before it, in capitals, one blank apart
    std::string echo;                  // as the banner shows the line
    // Every word after the first, as typed (file names), and the words from the first number.
    std::span<const std::string> args() const { return std::span<const std::string>(words).subspan(1); }
    std::span<const std::string> numbers() const { return std::span<const std::string>(words).subspan(first_number); }
};

// The command as the minimiser reads it: its words in capitals, then each number in the
// field it is read into, four to a line, the lines after the first (each after a frame of
// stars, flush_banner) moved in by the command word. A line whose words after the first
// number are not all numbers shows as typed, in capitals.
std::string echo_text(const Line& line) {
    std::string shown = command_shown(line.command);
    double v = 0.0;
    std::size_t shown_numbers = 0;
    for (const std::string& word : line.numbers()) {
        if (shown_numbers > 0 && shown_numbers % 4 == 0) shown += "\n" + std::string(line.command.size() + 1, ' ');
        ++shown_numbers;
        if (!to_number(word, v)) {
            std::string typed(line.text);
            typed.erase(0, typed.find_first_not_of(" \t"));
            typed.erase(typed.find_last_not_of(" \t") + 1);
            return upper(typed) + " ";
        }
        shown += real_field(v, 'G', 12, 4);
    }
    return shown;
}

// A line read: its command word is every word before the first number (SET ERR DEF 4 sets
// ERRDEF, MIGRAD X runs MIGRAD), the numbers are its arguments.
Line line_of(std::string text, std::vector<std::string> words) {
    Line line;
    line.text = std::move(text);
    line.words = std::move(words);
    double v = 0.0;
    while (line.first_number < line.words.size() && !to_number(line.words[line.first_number], v)) ++line.first_number;
    for (std::size_t i = 0; i < line.first_number; ++i) line.command += (i > 0 ? " " : "") + upper(line.words[i]);
    line.echo = echo_text(line);
    return line;
}

// The text of a number for the commands that read their numbers from words: read back, it
// is the same number.
std::string number_word(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// A cracked line: its command word, its words as typed and its numbers.
Line line_of(std::string text, const Cracked& cracked) {
    Line line;
    line.text = std::move(text);
    line.words = cracked.words;
    line.first_number = line.words.size();
    for (const double v : cracked.numbers) line.words.push_back(number_word(v));
    line.command = cracked.command;
    line.echo = echo_text(line);
    return line;
}

// MIGRAD; when it neither converged nor stopped on its call limit, SIMPLEX and MIGRAD again,
// each with the calls the command has left (MIGRAD counts the command's calls itself).
void minimize(Limits limits) {
    MinuitState& st = minuit_state;
    if (migrad_command(limits.maxcalls, limits.tol) || st.last_status == "CALL LIMIT") return;
    const int budget = limits.maxcalls > 0 ? limits.maxcalls : default_maxcalls(free_subspace().size());
    limits.maxcalls = std::max(budget - st.command_calls, 1);
    (void)simplex(limits);
    limits.maxcalls = budget;
    (void)migrad_command(limits.maxcalls, limits.tol);
}

int run_limits_command(const Line& line, Kind kind) {
    Limits limits;
    if (!read_limits(line.numbers(), limits)) return refuse("expected: [maxcalls [tolerance]]");
    if (kind == Kind::Migrad) (void)migrad_command(limits.maxcalls, limits.tol);
    if (kind == Kind::Simplex) (void)simplex(limits);
    if (kind == Kind::Minimize) minimize(limits);
    return 0;
}

int run_minos(const Line& line) {
    const auto args = line.numbers();
    int maxcalls = 0;
    if (!read_call_limit(args, maxcalls)) return refuse("expected: [maxcalls [parameter numbers]]");
    // Up to six parameter numbers and no more than there are free parameters, a 0 ending the
    // list; one that names no free parameter is said to be ignored once MINOS has its minimum
    // (refus).
    std::vector<int> numbers;
    const std::size_t most = std::min<std::size_t>(6, free_subspace().size());
    const auto listed = args.size() > 1 ? args.subspan(1, std::min<std::size_t>(args.size() - 1, most))
                                        : std::span<const std::string>{};
    for (const std::string& a : listed) {
        int k = 0;
        if (!to_truncated(a, k)) return refuse("expected: MINOS [maxcalls [parameter numbers]]");
        if (k == 0) break;
        if (std::find(numbers.begin(), numbers.end(), k) == numbers.end()) numbers.push_back(k);
    }
    if (numbers.empty())
        for (int k = 1; k <= minuit_state.npar; ++k)
            if (variable_number(k)) numbers.push_back(k);
    minos(maxcalls, numbers);
    return 0;
}

// FIX keeps the distance to the minimum its status block shows (names_p2); RELEASE and
// RESTORE, which drop the matrix, leave it unknown.
void after_fix_release(bool releasing) {
    clear_minos();
    if (releasing) minuit_state.edm = -1.0;
}

// FIX and RELEASE take each number in turn, as the classic library does: one that names no
// parameter, or one already fixed (free), is said to be ignored and the others are taken.
// A number is read as a whole number, its fraction dropped.
int run_fix_release(const Line& line, bool releasing) {
    const auto args = line.numbers();
    if (args.empty()) {
        std::string word = line.command;
        word.resize(20, ' ');
        write(word + ":  NO PARAMETERS REQUESTED ");
        return 0;
    }
    std::vector<int> numbers;
    for (const std::string& a : args) {
        int k = 0;
        if (!to_truncated(a, k)) return refuse("expected: parameter numbers");
        numbers.push_back(k);
    }
    bool changed = false;
    for (const int k : numbers) {
        std::string_view why;
        if (!defined_number(k)) why = " IS UNDEFINED.";
        else if (parameter(k - 1).fixed != releasing) why = releasing ? " ALREADY VARIABLE." : " ALREADY FIXED.";
        if (!why.empty()) {
            std::string reason(why);
            reason.resize(18, ' ');
            write(" PARAMETER" + integer_field(k, 4) + reason + " IGNORED.");
            continue;
        }
        changed = true;
        if (releasing) {
            release(k - 1);
            print_restored(k - 1, 1);
        } else {
            fix(k - 1);
        }
    }
    if (!changed) return 0;
    if (releasing) values_inside_limits("RELease ");
    after_fix_release(releasing);
    MinuitState& st = minuit_state;
    st.last_status = "RESET";
    // A parameter let go leaves the point not minimised (errfix).
    if (releasing) st.minimised = false;
    // FIX and RELEASE leave their status, shown with the table from printout level 2
    // (RESTORE does not show it).
    if (st.printout >= 2) {
        print_last_status();
        print_parameters(5);
    }
    return 0;
}

// RESTORE 0 (or alone) releases every fixed parameter, RESTORE 1 the last one fixed.
int run_restore(const Line& line) {
    const auto args = line.numbers();
    int which = 0;
    if (!args.empty() && !to_whole(args[0], which)) return refuse("expected: RESTORE [0|1]");
    if (which != 0 && which != 1) {
        write(" IGNORED.  UNKNOWN ARGUMENT:" + integer_field(which, 4));
        minuit_state.command_refused = true;
        return 0;
    }
    if (minuit_state.fix_order.empty()) {
        write(" CALL TO MNFREE IGNORED.  THERE ARE NO FIXED PARAMETERS");
        write("");
        return 0;
    }
    std::vector<int>& order = minuit_state.fix_order;
    do {
        const int k = order.back();
        release(k);
        print_restored(k, 1);
    } while (which == 0 && !order.empty());
    values_inside_limits("REStore ");
    after_fix_release(true);
    minuit_state.last_status = "RESET";
    return 0;
}

// After new values or limits the function's value and the MINOS errors are unknown (new
// values also leave the point unminimised); the status names what changed them, its calls
// counted from there (showsetpar).
void new_problem(std::string_view from, std::string_view status) {
    MinuitState& st = minuit_state;
    st.fmin_known = false;
    st.edm = -1.0;
    st.last_method = from;
    st.last_status = status;
    st.last_calls = 0;
    clear_minos();
}

int set_parameter(const Line& line, std::span<const std::string> args) {
    // A number left out is 0 (SET PARAMETER 2 sets it to 0), one too many is not read.
    int k = 0;
    double value = 0.0;
    if ((args.size() > 1 && !to_whole(args[1], k)) || (args.size() > 2 && !to_number(args[2], value)))
        return refuse("expected: SET PARAMETER k value");
    begin_command(line.echo);
    if (!defined_number(k)) {
        write(" UNDEFINED PARAMETER NUMBER.  IGNORED.");
        write("");
        return 0;
    }
    MinuitState& st = minuit_state;
    parameter(k - 1).value = value;
    // Every value is taken into the transformation again: one at or beyond a limit is put
    // just inside it, with a warning from the routine that ran last (limset: MIGRAD).
    for (int i = 0; i < st.npar; ++i)
        if (parameter(i).defined && !parameter(i).fixed) (void)bring_inside_limits(i, st.routine);
    st.routine = "SET PARM";
    new_problem("SET PARM", "NEW VALUES");
    st.minimised = false;
    // The error matrix is kept as a guess for the next minimisation.
    matrix_becomes_guess(100.0);
    return 0;
}

// SET LIMITS [k [a [b]]], the numbers left out 0: limits a and b in either order on k, or on
// every free parameter for k 0 (or none); equal bounds take them away (setact, prt01, refus).
int set_limits(const Line& line, std::span<const std::string> args) {
    double number[3] = {0.0, 0.0, 0.0};
    if (args.size() > 4) return refuse("expected: SET LIMITS [k [lower upper]]");
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!to_number(args[i], number[i - 1])) return refuse("expected: SET LIMITS [k [lower upper]]");
    begin_command(line.echo);
    MinuitState& st = minuit_state;
    // FROM SET LIM whatever the numbers, with NO CHANGE until something changes.
    st.last_method = "SET LIM";
    st.last_status = "NO CHANGE";
    st.last_calls = 0;
    const double k_given = std::trunc(number[0]);
    if (k_given < 0.0 || k_given > 100.0) return 0;
    const int k = static_cast<int>(k_given);
    if (k > 0 && !defined_number(k)) {
        write(" PARAMETER " + integer_field(k, 3) + " IS NOT VARIABLE.");
        return 0;
    }
    const bool limited = number[1] != number[2];
    const double lower = std::min(number[1], number[2]);
    const double upper = std::max(number[1], number[2]);
    bool changed = false;
    for (int i = 1; i <= st.npar; ++i) {
        if (!defined_number(i) || (k != 0 && i != k)) continue;
        if (parameter(i - 1).fixed) {
            if (k == 0) {
                if (parameter(i - 1).limited) say(0, std::string(12, ' ') + "LIMITS NOT CHANGED FOR FIXED PARAMETER:" + integer_field(i, 3));
                continue;
            }
            write(" REQUEST TO CHANGE LIMITS ON FIXED PARAMETER:" + integer_field(i, 3));
        }
        if (!limited && !parameter(i - 1).limited) {
            if (k == 0) continue;
            write(" NO LIMITS SPECIFIED.  PARAMETER" + integer_field(i, 4));
            write(" IS ALREADY UNLIMITED.  NO CHANGE.");
            continue;
        }
        (void)apply_limits(i - 1, limited, lower, upper);
        changed = true;
    }
    if (!changed) {
        st.last_status = "NO CHANGE";
        return 0;
    }
    // The others are taken into the transformation again: one standing on a limit is put just
    // inside it, with the warning (limrm: another's limits removed while U2 is on its own).
    for (int i = 1; i <= st.npar; ++i)
        if (i != k && defined_number(i) && !parameter(i - 1).fixed) (void)bring_inside_limits(i - 1, "SET LIM ");
    // A new problem: the function is called again at the next start (limrm2), and the point
    // is taken as not minimised.
    new_problem("SET LIM", "RESET");
    st.minimised = false;
    st.has_matrix = false;
    return 0;
}

// SET STRATEGY, PRINTOUT: a number, its fraction dropped (none is 0), put within [low, high];
// false when refused.
bool set_level(std::span<const std::string> args, int low, int high, int& level) {
    int v = 0;
    if (args.size() >= 2 && !to_whole(args[1], v)) {
        (void)refuse("expected: SET " + upper(args[0]) + " n");
        return false;
    }
    level = std::clamp(v, low, high);
    return true;
}

// The keyword of a SET or SHOW line, found in its command word; null (with the classic
// library's answer printed) when it names none, or names SET or SHOW themselves.
const SettingWord* setting_of(const Line& line, bool show) {
    const SettingWord* what = find_setting(line.command);
    if (what == nullptr) {
        unknown_setting(line.command);
        return nullptr;
    }
    if (what->what == Setting::Show || what->what == Setting::Set) {
        if (show) setting_forms(true);
        else write(" ABOVE COMMAND IS ILLEGAL.   IGNORED");
        return nullptr;
    }
    return what;
}

// The keyword, then the numbers.
std::vector<std::string> setting_args(const Line& line, const SettingWord& what) {
    std::vector<std::string> args{std::string(what.name)};
    for (const std::string& n : line.numbers()) args.push_back(n);
    return args;
}

// The numbers a SET keyword reads: those after them are not read, and a keyword of one
// number (or of a parameter and its value) reads a missing one as 0.
void numbers_of_setting(Setting what, std::vector<std::string>& args) {
    std::size_t count = 0;
    bool missing_is_zero = true;
    switch (what) {
        case Setting::Parameters: count = 2; break;
        case Setting::Limits:
            count = 3;
            missing_is_zero = false;
            break;
        case Setting::Errordef:
        case Setting::Printout:
        case Setting::Strategy:
        case Setting::Width:
        case Setting::Lines:
        case Setting::Page:
        case Setting::Eps:
        case Setting::Random:
        case Setting::Gradient: count = 1; break;
        default: return;
    }
    args.resize(missing_is_zero ? count + 1 : std::min(args.size(), count + 1), "0");
}

int run_set(const Line& line) {
    MinuitState& st = minuit_state;
    const SettingWord* what = setting_of(line, false);
    if (what == nullptr) return 0;
    std::vector<std::string> args = setting_args(line, *what);
    numbers_of_setting(what->what, args);
    switch (what->what) {
        case Setting::Parameters: st.resume_point.clear(); return set_parameter(line, args);
        case Setting::Limits: st.resume_point.clear(); return set_limits(line, args);
        case Setting::Strategy:
            if (set_level(args, 0, 2, st.strategy)) {
                say(1, "");
                say(1, strategy_line());
                say(1, "");
            }
            return 0;
        case Setting::Printout:
            (void)set_level(args, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), st.printout);
            return 0;
        // SET ERRDEF up: up not above 0 (or none) is the start's 1; the value in force changes
        // nothing, and keeps the MINOS errors (errkp).
        case Setting::Errordef: {
            double up = 0.0;
            if (args.size() >= 2 && !to_number(args[1], up)) return refuse("expected: SET ERRDEF up");
            if (!(up > 0.0)) up = 1.0;
            if (up != st.up) set_errdef(up);
            return 0;
        }
        default: return set_setting(what->what, args);
    }
}

int run_show(const Line& line) {
    const SettingWord* what = setting_of(line, true);
    if (what == nullptr) return 0;
    const Showing showing;
    show_setting(what->what);
    return 0;
}

// The commands that set up the present point again: to the printout, or to a new file.
int run_save(const Line& line) {
    // The file is named by the words after SAVE; its numbers are not read.
    const auto args = line.args().first(line.first_number - 1);
    if (args.size() > 1) return refuse("expected: SAVE [file]");
    const MinuitState& st = minuit_state;
    if (!args.empty() && st.save_unit <= 0) return refuse("SAVE has no unit to write a file on");
    if (!args.empty() && recio::file_exists(args[0]))
        return refuse("SAVE will not write over an existing file: " + args[0]);
    std::vector<std::string> lines;
    lines.push_back("SET ERRDEF " + shortest(st.up));
    lines.push_back("SET STRATEGY " + std::to_string(st.strategy));
    for (int k = 1; k <= st.npar; ++k) {
        if (!defined_number(k)) continue;
        const MinuitParameter& p = parameter(k - 1);
        if (p.limited) lines.push_back("SET LIMITS " + std::to_string(k) + " " + shortest(p.lower) + " " + shortest(p.upper));
        lines.push_back("SET PARAMETER " + std::to_string(k) + " " + shortest(p.value));
    }
    if (!st.fix_order.empty()) {
        std::string fixed = "FIX";
        for (const int k : st.fix_order) fixed += " " + std::to_string(k + 1);
        lines.push_back(fixed);
    }
    // No file named: the save unit is not open (shwsav).
    if (args.empty()) {
        write(" UNIT" + integer_field(st.save_unit, 3) + " IS NOT OPENED.");
        write(" UNIT" + integer_field(st.save_unit, 4) + " IS NOT OPENED.");
        return 0;
    }
    if (recio::open_unit(st.save_unit, args[0], recio::Status::New, recio::Form::Formatted) != 0)
        return refuse("SAVE cannot create the file: " + args[0]);
    bool written = true;
    for (const std::string& l : lines) written = written && recio::write_record(st.save_unit, l) == 0;
    recio::close_unit(st.save_unit);
    const Showing showing;
    write(written ? " SAVED ON FILE " + args[0] : " SAVE could not write the file: " + args[0]);
    return 0;
}

// CALL FCN [iflag] (the word FCN may be left out; iflag truncated, none 0): one call at the
// current point. A value lower than the minimum known (or the first) becomes it, and is shown
// with the table for iflag up to 5; iflag 3 is the closing call, not made again by RETURN;
// above 5 the problem starts anew (callf).
int run_call(const Line& line) {
    const auto args = line.numbers();
    int iflag = 0;
    if (!args.empty() && !to_whole(args[0], iflag)) return refuse("expected: CALL FCN [iflag]");
    MinuitState& st = minuit_state;
    const double f = call_fcn(current_point(), iflag);
    ++st.last_calls;
    if (iflag == 3) st.closing_value = f;
    if (!st.fmin_known || f < st.fmin) {
        st.fmin = f;
        st.fmin_known = true;
        if (iflag <= 5) {
            print_last_status();
            print_parameters(0);
        }
    }
    if (iflag > 5) {
        // The reset leaves the command's own call counted.
        const int calls = st.last_calls;
        new_problem("CALl fcn", "RESET");
        st.last_calls = calls;
        st.minimised = false;
        st.has_matrix = false;
    }
    return 0;
}

// JUMP [step]: each free parameter moved by a random share of step (2 when none) times its
// error either way, and the function taken there as the minimum known (refus).
int run_jump(const Line& line) {
    const auto args = line.numbers();
    double step = 0.0;
    if (!args.empty() && !to_number(args[0], step)) return refuse("expected: JUMP [step]");
    if (!(step > 0.0)) step = 2.0;
    MinuitState& st = minuit_state;
    for (int k = 0; k < st.npar; ++k) {
        MinuitParameter& p = parameter(k);
        if (!p.defined || p.fixed) continue;
        const double move = (2.0 * uniform_draw() - 1.0) * step * working_error(k);
        // A step too large for the numbers leaves the parameter where it is.
        if (const double moved = to_external(k, to_internal(k, p.value) + move); std::isfinite(moved)) p.value = moved;
    }
    st.fmin_known = false;
    ensure_fmin();
    ++st.last_calls;
    st.last_status = "RESET";
    clear_minos();
    matrix_becomes_guess(50.0);
    return 0;
}

// The old command words: said to be old, at every printout level, then run as what they
// stand for; COVARIANCE only says where the matrix went.
void say_obsolete(const Line& line, std::string_view instead) {
    std::string word = line.command.substr(0, 10);
    word.resize(10, ' ');
    std::string now(instead);
    now.resize(10, ' ');
    write(" OBSOLETE COMMAND: " + word + "     PLEASE USE: " + now);
}

int dispatch(const Line& line, Kind kind);

// An old form run as the command it stands for: the words given after those of the new form.
int dispatch_as(const Line& line, Kind kind, std::vector<std::string> first_words, std::span<const std::string> rest) {
    for (const std::string& w : rest) first_words.push_back(w);
    Line as = line_of(line.text, std::move(first_words));
    as.echo = line.echo;
    return dispatch(as, kind);
}

int run_obsolete(const Line& line, std::string_view instead, Kind kind, std::vector<std::string> first_words,
                 std::span<const std::string> rest) {
    say_obsolete(line, instead);
    return dispatch_as(line, kind, std::move(first_words), rest);
}

// HESSE [calls]: its own calls are few and fixed, and it always runs to its end.
int run_hesse(const Line& line) {
    int maxcalls = 0;
    if (!read_call_limit(line.numbers(), maxcalls)) return refuse("expected: HESSE [maxcalls]");
    hesse();
    return 0;
}

// Forgets every parameter and what was found; the settings stay. A parameter left
// undefined keeps its last value for the function.
void clear_parameters() {
    MinuitState& st = minuit_state;
    for (MinuitParameter& p : st.par) {
        const double value = p.value;
        p = MinuitParameter{};
        p.value = value;
    }
    st.npar = 0;
    st.fix_order.clear();
    st.resume_point.clear();
    st.has_matrix = false;
    st.cov.clear();
    st.shown_derivative.clear();
    st.shown_step.clear();
    st.fmin_known = false;
    st.minimised = false;
    st.edm = -1.0;
    st.total_calls = 0;
    st.last_method = "CLEAR";
    st.last_status = "UNDEFINED";
    st.last_calls = 0;
    say(1, " MINUIT MEMORY CLEARED. NO PARAMETERS NOW DEFINED.");
}

// Runs one command; 1 when it leaves the loop.
// The point a failed MNCONTOUR met below the minimum: the commands that compute start from
// it, those that only show, set options or hold parameters leave it waiting, the others
// forget it.
void resume_point_for(Kind kind) {
    MinuitState& st = minuit_state;
    if (st.resume_point.empty()) return;
    switch (kind) {
        case Kind::Migrad:
        case Kind::Minimize:
        case Kind::Simplex:
        case Kind::Minos:
        case Kind::Hesse:
        case Kind::Improve:
        case Kind::Seek:
        case Kind::Contour:
        case Kind::Mncontour:
            for (int k = 0; k < st.npar && static_cast<std::size_t>(k) < st.resume_point.size(); ++k)
                parameter(k).value = st.resume_point[static_cast<std::size_t>(k)];
            break;
        case Kind::Show:
        case Kind::Set:  // but SET PARAMETER and SET LIMITS, which forget it (run_set)
        case Kind::OldPrintout:
        case Kind::OldGradient:
        case Kind::OldErrordef:
        case Kind::Fix:
        case Kind::Release:
        case Kind::Restore:
        case Kind::Help:
        case Kind::Top:
        case Kind::Save:
        case Kind::OldCovariance: return;
        default: break;
    }
    st.resume_point.clear();
}

// How many numbers a command reads (-1: every one); those after them are not read.
int numbers_read(Kind kind) {
    switch (kind) {
        case Kind::Migrad:
        case Kind::Minimize:
        case Kind::Simplex:
        case Kind::Seek: return 2;
        case Kind::Improve:
        case Kind::Hesse:
        case Kind::Call:
        case Kind::Jump:
        case Kind::Restore: return 1;
        case Kind::Scan:
        case Kind::Contour: return 4;
        case Kind::Mncontour: return 3;
        case Kind::Minos: return 7;
        default: return -1;
    }
}

int dispatch(const Line& typed, Kind kind) {
    Line line = typed;
    if (const int count = numbers_read(kind); count >= 0 && line.numbers().size() > static_cast<std::size_t>(count))
        line.words.resize(line.first_number + static_cast<std::size_t>(count));
    resume_point_for(kind);
    switch (kind) {
        case Kind::Migrad:
        case Kind::Minimize:
        case Kind::Simplex: return run_limits_command(line, kind);
        case Kind::Minos: return run_minos(line);
        case Kind::Hesse: return run_hesse(line);
        case Kind::Improve: return run_improve(line.echo, line.numbers());
        case Kind::Seek: return run_seek(line.echo, line.numbers());
        case Kind::Scan: return run_scan(line.echo, line.numbers());
        case Kind::Contour: return run_contour(line.command, line.numbers());
        case Kind::Mncontour: return run_mncontour(line.command, line.numbers());
        case Kind::Save: return run_save(line);
        case Kind::Fix: return run_fix_release(line, false);
        case Kind::Release: return run_fix_release(line, true);
        case Kind::Restore: return run_restore(line);
        case Kind::Set: return run_set(line);
        case Kind::Show: return run_show(line);
        case Kind::Call: return run_call(line);
        case Kind::Help: {
            const Showing showing;
            help(line.words.size() > 1 ? std::string_view(line.words[1]) : std::string_view());
            return 0;
        }
        case Kind::Top: write(integer_field(minuit_state.page.page_throw, 1)); return 0;  // at every printout level
        case Kind::Standard: return 0;  // the user's own set-up routine, which here has nothing to do
        case Kind::Jump: return run_jump(line);
        case Kind::Clear: clear_parameters(); return 0;
        case Kind::Parameters: return 0;  // read by the loop
        case Kind::Leave: {
            double v = 0.0;
            minuit_state.closing_call = line.numbers().empty() || !to_number(line.numbers()[0], v) || v == 0.0;
            return 1;
        }
        case Kind::OldCovariance:
            if (line.command.starts_with("COV")) {
                write(" THE \"COVARIANCE\" COMMAND IS OSBSOLETE.");
                write(" THE COVARIANCE MATRIX IS NOW SAVED IN A DIFFERENT FORMAT");
                write(" WITH THE \"SAVE\" COMMAND AND READ IN WITH:\"SET COVARIANCE\"");
                minuit_state.command_refused = true;
                return 0;
            }
            return run_obsolete(line, "SHOW COVar", Kind::Show, {"SHOW", "COVARIANCE"}, line.numbers());
        case Kind::OldPrintout:
            return run_obsolete(line, "SET PRInt", Kind::Set, {"SET", "PRINTOUT"}, line.numbers());
        case Kind::OldGradient:
            return run_obsolete(line, "SET GRAd", Kind::Set, {"SET", "GRADIENT"}, line.numbers());
        case Kind::OldLimits:
            return run_obsolete(line, "SET LIMits", Kind::Set, {"SET", "LIMITS"}, line.numbers());
        case Kind::OldPunch:
            return run_obsolete(line, "SAVE", Kind::Save, {"SAVE"}, line.args());
        // ERROR DEF up, or ERROR up.
        case Kind::OldErrordef:
            return run_obsolete(line, "SET ERRdef", Kind::Set, {"SET", "ERRDEF"}, line.numbers());
    }
    return 0;
}

// One definition line after PARAMETERS: "k 'name' value step [low high]" (the name may stand
// without quotes, the fields apart by blanks or commas).
void define_from(const std::string& text) {
    constexpr std::string_view usage = "expected: k 'name' value step [low high]";
    std::size_t at = text.find_first_not_of(" \t,");
    std::size_t end = text.find_first_of(" \t,'\"", at);
    int k = 0;
    if (at == std::string::npos || !to_count(text.substr(at, end - at), k)) return (void)refuse(usage);
    at = text.find_first_not_of(" \t,", end);
    if (at == std::string::npos) return (void)refuse(usage);
    std::string name;
    if (text[at] == '\'' || text[at] == '"') {
        end = text.find(text[at], at + 1);
        if (end == std::string::npos) return (void)refuse(usage);
        name = text.substr(at + 1, end - at - 1);
        ++end;
    } else {
        end = text.find_first_of(" \t,", at);
        name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    const std::vector<std::string> numbers = split(end == std::string::npos ? std::string() : text.substr(end));
    std::vector<double> v;
    for (const std::string& n : numbers) {
        double x = 0.0;
        if (!to_number(n, x)) return (void)refuse(usage);
        v.push_back(x);
    }
    if (v.size() != 2 && v.size() != 4) return (void)refuse(usage);
    int ierflg = 0;
    mnparm(k, name, v[0], v[1], v.size() == 4 ? v[2] : 0.0, v.size() == 4 ? v[3] : 0.0, ierflg);
}

// PARAMETERS: the definitions that follow, up to a blank line (a row of stars) or the end
// of input; false at the end of input.
bool read_definitions() {
    minuit_state.resume_point.clear();  // new start values: a failed contour's lower point is forgotten
    std::string text;
    while (next_command_line(text)) {
        if (split(text).empty()) {
            say(1, "    " + std::string(75, '*'));
            return true;
        }
        define_from(text);
    }
    return false;
}

// A failed function call abandons the command; the lowest point met is kept.
void abandon(std::string_view why = " function evaluation failed") {
    MinuitState& st = minuit_state;
    write(why);
    if (!st.best_known || (st.fmin_known && st.best_f >= st.fmin)) return;
    for (int k = 0; k < st.npar; ++k) parameter(k).value = st.best_x[static_cast<std::size_t>(k)];
    st.fmin = st.best_f;
    st.fmin_known = true;
}

// The interrupt key stopped the running command: the lowest point met is kept, as a call
// limit leaves it (the error matrix as the command left it, the fit to be minimised again
// when the point moved). At the prompt the key is then cleared and the loop reads on; true
// when it ends the loop instead (commands from a file).
bool stopped_by_key(std::string_view command) {
    MinuitState& st = minuit_state;
    const bool moved = st.best_known && (!st.fmin_known || st.best_f < st.fmin);
    abandon(" " + std::string(command) + " interrupted: the parameters are at the lowest point met.");
    if (moved) st.minimised = false;
    st.last_status = "INTERRUPT";
    st.last_calls = st.command_calls;
    if (!st.page.dialogue.key_resumes || st.line_from_file) return true;
    ctrlc_trap();
    return false;
}

// The last call puts the function at the point kept (also after the interrupt key, so it
// goes straight to the function).
void leave() {
    MinuitState& st = minuit_state;
    // At the prompt the key stops only what runs: none is left set for the closing call.
    if (st.page.dialogue.key_resumes && !st.line_from_file && interrupt_pending()) ctrlc_trap();
    // Not when the closing call was made at the minimum already (CALL FCN 3: callf).
    if (st.closing_call && !(st.fmin_known && st.closing_value == st.fmin)) {
        say(0, "");
        say(0, " CALL TO USER FUNCTION WITH IFLAG = 3");
        const Vector x = current_point();
        Vector grad(std::max<std::size_t>(x.size(), 1), 0.0);
        double f = 0.0;
        ++st.total_calls;
        if (st.fcn(st.npar, grad.data(), f, x.data(), 3, st.futil) != 0)
            write(" function evaluation failed");
        else
            st.fmin = f;
        say(0, "");
    }
    write(" END OF MINIMISER COMMAND INPUT.    RETURN TO CALLING PROGRAM.");
}

}  // namespace

// ---- what the commands share

bool to_number(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// A whole number within +-1e9: parameter numbers, call limits, levels.
bool to_count(const std::string& text, int& value) {
    double v = 0.0;
    if (!to_number(text, v) || v != std::floor(v) || std::abs(v) > 1e9) return false;
    value = static_cast<int>(v);
    return true;
}

bool to_whole(const std::string& text, int& value) {
    double v = 0.0;
    if (!to_number(text, v) || std::abs(v) > 1e9) return false;
    value = static_cast<int>(v);
    return true;
}

bool to_truncated(const std::string& text, int& value) {
    double v = 0.0;
    if (!to_number(text, v)) return false;
    value = static_cast<int>(std::clamp(v, -1e9, 1e9));
    return true;
}

// What was wrong, at every printout level, in lines of at most 80 columns broken after a
// comma (else between words); the loop goes on.
int refuse(std::string_view text) {
    minuit_state.command_refused = true;
    constexpr std::size_t width = 79;  // after the leading blank
    std::string_view rest = text;
    std::string indent;
    while (!rest.empty()) {
        const std::size_t room = width - indent.size();
        std::size_t cut = rest.size();
        if (cut > room) {
            cut = rest.rfind(", ", room - 1);
            if (cut == std::string_view::npos || cut < room / 2) {
                cut = rest.rfind(' ', room);
            } else {
                ++cut;
            }
            if (cut == std::string_view::npos || cut == 0) cut = room;
        }
        write(" " + indent + std::string(rest.substr(0, cut)));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        indent = "  ";
    }
    return 0;
}

MinuitParameter& parameter(int k) { return minuit_state.par[static_cast<std::size_t>(k)]; }

bool defined_number(int k) { return k >= 1 && k <= minuit_state.npar && parameter(k - 1).defined; }
bool variable_number(int k) { return defined_number(k) && !parameter(k - 1).fixed; }

// The function at the current point, when no command has evaluated it there yet. A command
// that names its routine takes every value into the transformation again first, so that a
// parameter found at a limit is put just inside it once more with that routine's warning:
// with SET EPS above about 1.45E-11 one already put there is found so again.
void ensure_fmin(std::string_view routine) {
    MinuitState& st = minuit_state;
    if (st.fmin_known) return;
    // Said from printout level 1, within a SHOW too.
    if (st.printout >= 1) {
        say(1, "");
        say(1, " FIRST CALL TO USER FUNCTION AT NEW START POINT, WITH IFLAG=4.");
    }
    if (!routine.empty())
        for (int i = 0; i < st.npar; ++i)
            if (parameter(i).defined && !parameter(i).fixed) (void)bring_inside_limits(i, routine);
    st.fmin = call_fcn(current_point());
    st.fmin_known = true;
    st.edm = -1.0;
}

void begin_command(std::string_view text) {
    MinuitState& st = minuit_state;
    if (st.command_begun) return;
    st.command_begun = true;
    ++st.command_number;
    st.command_calls = 0;
    st.best_known = st.fmin_known;
    st.best_f = st.fmin;
    st.best_x = current_point();
    st.banner = text;
    st.banner_pending = true;
    // Whether the line is echoed is decided by the printout level before it acts.
    st.banner_shown = st.printout >= 0;
}

void clear_minos() {
    for (MinuitParameter& p : minuit_state.par) {
        p.minos_plus = p.minos_minus = 0.0;
        p.plus_at_limit = p.minus_at_limit = false;
    }
}

void keep_minos_error(int k, int side, const MinosSide& m) {
    MinuitParameter& p = parameter(k);
    const bool at_limit = m.crossing.kind == Crossing::Kind::AtLimit;
    const bool found = m.crossing.kind == Crossing::Kind::Found && std::isfinite(m.error);
    (side > 0 ? p.minos_plus : p.minos_minus) = found ? m.error : 0.0;
    (side > 0 ? p.plus_at_limit : p.minus_at_limit) = at_limit;
}

void print_restored(int k, int level) {
    say(level, std::string(20, ' ') + "PARAMETER" + integer_field(k + 1, 4) + ", " + parameter(k).name +
                   " RESTORED TO VARIABLE.");
}

MinosSide minos_with_printout(int k, int side, int maxcalls, double tol, bool& found_new_minimum, int per_migrad) {
    MinuitState& st = minuit_state;
    const MinuitParameter& p = parameter(k);
    const std::string which = side > 0 ? "POSITIVE" : "NEGATIVE";
    const std::string number = integer_field(k + 1, 3);
    found_new_minimum = false;
    // A negative side that goes on from the positive one's metric shows its change.
    const bool carried = side < 0 && st.minos_carry.k == k;
    st.inner_fresh = !carried;
    if (carried) st.inner_uncertainty = 100.0 * st.minos_carry.change;
    say(2, "");
    say(2, " DETERMINATION OF " + which + " MINOS ERROR FOR PARAMETER" + number + "  " + p.name);
    MinosSide m = minos_side(k, side, maxcalls, tol, per_migrad);
    if (m.crossing.kind != Crossing::Kind::Found && m.crossing.rise < -four_byte(0.01) * st.up &&
        m.point.x.size() == static_cast<std::size_t>(st.npar)) {
        // The search ended lower than the minimum (at a limit, or where it gave up): that is
        // the new minimum.
        found_new_minimum = true;
        // Said when the parameter is let go from there, and again when its value is put just
        // inside the limit (newminlim).
        warn_at_limits(k, m.last_trial);
        for (int i = 0; i < st.npar; ++i) parameter(i).value = m.point.x[static_cast<std::size_t>(i)];
        for (int i = 0; i < st.npar; ++i)
            if (parameter(i).defined && !parameter(i).fixed) (void)bring_inside_limits(i, st.routine);
        st.fmin = m.point.f;
        st.fmin_known = true;
        st.has_matrix = false;
        st.minimised = false;
        st.edm = -1.0;
        return m;
    }
    switch (m.crossing.kind) {
        case Crossing::Kind::Found:
            say(2, "");
            say(2, "         THE " + which + " MINOS ERROR OF PARAMETER" + number + " ," + p.name + ", IS" +
                       real_field(m.error, 'E', 12, 4));
            break;
        case Crossing::Kind::AtLimit:
            // Not at printout level 0 (long1).
            say(1, "     THE " + which + " MINOS ERROR OF PARAMETER" + number + ", " + p.name + ", EXCEEDS ITS LIMIT.");
            say(1, "");
            break;
        case Crossing::Kind::NotFound:
            say(1, std::string(25, ' ') + which + " MINOS ERROR NOT CALCULATED FOR PARAMETER" + integer_field(k + 1, 4));
            say(1, "");
            break;
    }
    say(2, std::string(5, ' ') + std::string(74, '*'));
    return m;
}

double uniform_draw() {
    // A linear congruential generator of period about 2^31 (multiplier 40014, modulus
    // 2147483563), as four-byte reals. From the seed 12345 its draws take IMPROVE in the
    // himmel run to the new minimum the reference printout shows, at the first attempt.
    std::uint64_t& seed = minuit_state.random_state;
    const std::uint64_t k = seed / 53668;
    const std::int64_t next = 40014 * static_cast<std::int64_t>(seed - k * 53668) - static_cast<std::int64_t>(k) * 12211;
    seed = static_cast<std::uint64_t>(next < 0 ? next + 2147483563 : next);
    return static_cast<double>(static_cast<float>(static_cast<float>(seed) * 4.656613E-10F));
}

void matrix_becomes_guess(double uncertainty) {
    MinuitState& st = minuit_state;
    if (!st.has_matrix) return;
    if (st.matrix_forced) st.uncertainty = 0.0;
    st.matrix_forced = false;
    st.matrix_approximate = true;
    st.uncertainty = std::max(st.uncertainty, uncertainty);
}

MatrixKind matrix_kind() {
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return MatrixKind::None;
    if (st.matrix_forced) return MatrixKind::Forced;
    return st.matrix_approximate ? MatrixKind::Approximate : MatrixKind::Accurate;
}

HesseResult take_hesse(const Subspace& s) {
    MinuitState& st = minuit_state;
    const Vector x = s.varied(current_point());
    const HesseResult h = hesse_run(s, x, derivatives_of(s), "HESSE   ");
    commit_point(s, x, h.f, h.derivatives, h.steps);
    commit_matrix(s, h.metric, h.kind, h.kind == MatrixKind::Approximate ? 1.0 : 0.0);
    // A HESSE that fails leaves the distance as it was.
    if (h.kind != MatrixKind::Approximate) st.edm = h.edm;
    if (h.kind == MatrixKind::Accurate) say(1, " COVARIANCE MATRIX CALCULATED SUCCESSFULLY");
    return h;
}

namespace {

// The first steps of SIMPLEX's searches: each parameter's error in internal units, at least
// its smallest relative change.
Vector simplex_steps(const Subspace& s) {
    Vector steps;
    for (const int k : s.index) {
        const MinuitParameter& p = parameter(k);
        const double theta = to_internal(k, p.value);
        const double slope = external_slope(k, theta);
        const double d = slope != 0.0 ? working_error(k) / std::abs(slope) : working_error(k);
        steps.push_back(std::max(d, minuit_state.root_eps * std::abs(theta)));
    }
    return steps;
}

}  // namespace

SimplexEnd simplex_command(const Subspace& s, int maxcalls, double tolerance, std::string_view unchanged) {
    MinuitState& st = minuit_state;
    const double f_before = st.fmin;
    const auto status = [&](const SimplexResult& r) {
        return r.f < f_before ? std::string_view("PROGRESS") : unchanged;
    };
    say(0, " START SIMPLEX MINIMIZATION.    CONVERGENCE WHEN EDM .LT." + real_field(tolerance, 'E', 10, 2));
    const Vector steps = simplex_steps(s);
    const auto take = [&](const SimplexResult& r) {
        commit_point(s, r.x, r.f, derivatives_of(s), r.steps);
        st.edm = r.edm;
    };
    const SimplexWatch progress = [&](const SimplexResult& r) {
        if (st.printout < 1) return;
        take(r);
        print_status("SIMPLEX", status(r));
        print_parameters(5);
    };
    const SimplexResult r = simplex_run(s, s.varied(s.base), st.fmin, steps, maxcalls, tolerance, progress);
    take(r);
    const std::string_view word = r.end == SimplexEnd::Converged ? status(r)
                                  : r.end == SimplexEnd::CallLimit
                                      // The closing centroid, the call past the limit, may still lower it.
                                      ? std::string_view(r.centroid_lowered ? "PROGRESS" : "CALL LIMIT")
                                                                   : std::string_view("FAILED");
    print_status("SIMPLEX", word);
    print_parameters(5);
    return r.end;
}

int ensure_minimum_and_matrix(std::string_view caller, double tol, bool blank_first) {
    MinuitState& st = minuit_state;
    if (!st.minimised) {
        if (blank_first) say(0, "");
        say(0, " FUNCTION MUST BE MINIMIZED BEFORE CALLING " + std::string(caller));
        (void)migrad_command(0, tol);
    }
    if (matrix_kind() != MatrixKind::Accurate) {
        // New limits leave the function's value to be taken again.
        ensure_fmin();
        (void)take_hesse(free_subspace());
    }
    // The caller's own calls are counted from here (the minos3, nomigr and strat0 runs).
    const int calls = st.command_calls;
    st.command_calls = 0;
    return calls;
}

namespace {

// A MIGRAD block (its start, or an iteration) showing the state the minimisation has
// reached, its matrix as it stands; the state is put back after.
void show_migrad(const Subspace& s, const MigradResult& r, std::string_view method, std::string_view status) {
    MinuitState& st = minuit_state;
    const MinuitState saved = st;
    commit_point(s, r.x, r.f, r.derivatives, r.steps);
    commit_matrix(s, r.metric, r.kind, r.metric_change);
    st.edm = r.edm;
    print_status(method, status);
    print_parameters(1);
    // From printout 2 the start block is followed by the matrix it starts from: only its
    // correlations, or the line saying there is none (names_p2).
    if (status != "PROGRESS" && st.printout >= 2) {
        if (st.has_matrix)
            print_correlations();
        else
            print_covariance();
    }
    const std::string method_shown = st.last_method;
    const std::string status_shown = st.last_status;
    const int calls_shown = st.last_calls;
    st = saved;
    st.last_method = method_shown;
    st.last_status = status_shown;
    st.last_calls = calls_shown;
}

// Where MIGRAD starts from the state: the point, its derivatives and the steps last shown,
// and the error matrix as its metric, its uncertainty as it stands (0 after HESSE; MINOS leaves
// that of the MIGRAD it ran).
MigradStart migrad_start(const Subspace& s, bool derivatives_known) {
    const MinuitState& st = minuit_state;
    MigradStart start;
    start.x = s.varied(current_point());
    start.f = st.fmin;
    start.derivatives = derivatives_of(s);
    for (const int k : s.index) start.steps.push_back(st.shown_step[static_cast<std::size_t>(k)]);
    start.metric = start_metric(s);
    start.kind = matrix_kind();
    start.metric_change = st.uncertainty / 100.0;
    start.derivatives_known = derivatives_known;
    return start;
}

// MIGRAD ends on no limited parameter standing on a maximum along itself (lower_inside_turn):
// where F is lower inside, the point moves there, the matrix is dropped, and MIGRAD starts
// again (Restart). A parameter that stops on its turn a second time ends MIGRAD unconverged
// (StillOnTurn): it never says CONVERGED there.
enum class Turn { None, Restart, StillOnTurn };

Turn step_off_turn(const Subspace& s, std::vector<bool>& stepped_off) {
    MinuitState& st = minuit_state;
    const Vector here = s.varied(current_point());
    for (std::size_t i = 0; i < s.index.size(); ++i) {
        const int k = s.index[i];
        const MinuitParameter& p = parameter(k);
        std::optional<InsideTurn> inside =
            lower_inside_turn(s, here, st.fmin, i, p.second_derivative, p.derivative_step);
        if (!inside) continue;
        print_warning("MIGRAD  ", "PARAMETER" + integer_field(k + 1, 3) + " STOPPED ON ITS LIMIT'S TURN, F LOWER INSIDE.");
        if (stepped_off[i]) return Turn::StillOnTurn;
        stepped_off[i] = true;
        say(0, " MIGRAD STARTS AGAIN FROM INSIDE, WITHOUT THE ERROR MATRIX.");
        Vector steps;
        for (const int j : s.index) steps.push_back(st.shown_step[static_cast<std::size_t>(j)]);
        commit_point(s, inside->x, inside->f, derivatives_of(s), steps);
        st.has_matrix = false;
        return Turn::Restart;
    }
    return Turn::None;
}

}  // namespace

// MIGRAD as the command runs it: the variable metric minimisation, verified by HESSE at
// strategies 1 (unless MIGRAD's own matrix is already accurate) and 2, started from a HESSE
// matrix at strategy 2 (the strat2 run's full HESSE block first; at strategy 0 the strat0
// run ends with MIGRAD's own matrix); when a line search finds nothing lower away from the
// minimum, it starts again from a HESSE matrix, as often as the strategy allows. At the call
// limit it stops where it stands, without a matrix when it had none (the calllim run). It
// never ends converged with a limited parameter on its sine's turn where the function is
// lower inside (step_off_turn): it starts again from there once, and ends unconverged if the
// parameter stops on its turn again.
bool migrad_command(int maxcalls_given, double tol) {
    MinuitState& st = minuit_state;
    // With every parameter fixed there is nothing to minimise, and nothing is said: neither a
    // first call nor a status that would claim convergence for a value never minimised.
    const Subspace s = free_subspace();
    if (s.size() == 0) return false;
    first_call_uncounted("MIGrad  ");
    const int maxcalls = maxcalls_given > 0 ? maxcalls_given : default_maxcalls(s.size());
    const double edm_limit = threshold(tol);
    say(1, " START MIGRAD MINIMIZATION.  STRATEGY" + integer_field(st.strategy, 2) + ".  CONVERGENCE WHEN EDM .LT." +
               real_field(edm_limit, 'E', 9, 2));
    // The start block names HESSE when MIGRAD has just run it (strategy 2, a restart, a
    // check that found the minimum not yet reached).
    bool after_hesse = false;
    std::string_view hesse_status = "OK";
    // The block after an inner HESSE counts the calls from that HESSE's start, as the FROM
    // word it names does.
    int hesse_first_call = 0;
    const MigradWatch announce = [&](const MigradResult& r) {
        if (st.printout < 1) return;
        if (after_hesse) {
            const int calls = st.command_calls;
            st.command_calls = calls - hesse_first_call;
            show_migrad(s, r, "HESSE", hesse_status);
            st.command_calls = calls;
        } else {
            show_migrad(s, r, "MIGRAD", "INITIATE");
        }
    };
    // HESSE inside MIGRAD; false when it found no second derivative (its matrix a guess).
    bool hesse_on_slope = false;
    const auto hesse_in_migrad = [&] {
        hesse_first_call = st.command_calls;
        const HesseResult h = take_hesse(s);
        hesse_status = h.kind == MatrixKind::Approximate ? "FAILED" : h.kind == MatrixKind::Forced ? "NOT POSDEF" : "OK";
        hesse_on_slope = h.failed_on_slope;
        return h.kind != MatrixKind::Approximate;
    };
    // From printout 2 a block for the first iteration and every tenth after, from 3 for each
    // with the relative change of the matrix that follows it.
    const MigradWatch progress = [&](const MigradResult& r) {
        if (st.printout >= 3 || (st.printout == 2 && r.iterations % 10 == 1)) show_migrad(s, r, "MIGRAD", "PROGRESS");
    };
    const MigradWatch updated = [&](const MigradResult& r) {
        say(3, " RELATIVE CHANGE IN COV. MATRIX=" + real_field(100.0 * r.metric_change, 'F', 5, 1) + "%");
    };
    bool need_hesse = st.strategy >= 2 && matrix_kind() != MatrixKind::Accurate;
    bool derivatives_known = false;
    int passes = 0;
    // A parameter stopped on its limit's turn with the function lower inside: MIGRAD starts
    // again from inside as it would from a new point, once for each parameter; a second stop
    // there ends it unconverged.
    std::vector<bool> stepped_off(s.size(), false);
    const auto restart = [&] {
        need_hesse = st.strategy >= 2;
        derivatives_known = false;
        passes = 0;
    };
    std::string status = "FAILED";
    bool converged = false;
    for (;;) {
        if (need_hesse) {
            if (passes > st.strategy) break;
            (void)hesse_in_migrad();
            derivatives_known = true;
            need_hesse = false;
        }
        MigradStart start = migrad_start(s, derivatives_known);
        after_hesse = derivatives_known;
        derivatives_known = false;
        ++passes;
        const MigradResult r = migrad_run(s, start, maxcalls - st.command_calls, tol, announce, progress, updated);
        commit_point(s, r.x, r.f, r.derivatives, r.steps);
        commit_matrix(s, r.metric, r.kind, r.metric_change);
        st.edm = r.edm;
        if (r.end == MigradEnd::CallLimit) {
            say(0, " CALL LIMIT EXCEEDED IN MIGRAD.");
            status = "CALL LIMIT";
            break;
        }
        if (r.end == MigradEnd::NotPosDef) {
            status = "NOT POSDEF";
            break;
        }
        if (r.end == MigradEnd::Failed) break;
        // A distance not yet known (no step taken from a start without a matrix) is large.
        const bool near = r.edm >= 0.0 && r.edm < edm_limit;
        if (r.end == MigradEnd::NoImprovement && !near) {
            say(1, " MIGRAD FAILS TO FIND IMPROVEMENT");
            if (r.edm >= 0.0 && r.edm < std::abs(st.root_eps * r.f)) {
                say(0, " MACHINE ACCURACY LIMITS FURTHER IMPROVEMENT.");
            } else {
                if (st.strategy < 1) {
                    say(0, " MIGRAD FAILS WITH STRATEGY=0.   WILL TRY WITH STRATEGY=1.");
                    st.strategy = 1;
                }
                need_hesse = true;
                continue;
            }
        } else if (r.end == MigradEnd::NoImprovement) {
            say(1, " MIGRAD FAILS TO FIND IMPROVEMENT");
        }
        const bool verify = st.strategy >= 2 || (st.strategy == 1 && r.kind != MatrixKind::Accurate);
        // Where it would end, no parameter may stand on its limit's turn with the function
        // lower inside (checked after the verifying HESSE where one runs).
        if (!verify) {
            const Turn turn = step_off_turn(s, stepped_off);
            if (turn == Turn::StillOnTurn) break;
            if (turn == Turn::Restart) {
                restart();
                continue;
            }
        }
        say(0, "");
        say(0, " MIGRAD MINIMIZATION HAS CONVERGED.");
        if (verify) {
            say(0, "");
            say(0, " MIGRAD WILL VERIFY CONVERGENCE AND ERROR MATRIX.");
            // A check that finds no second derivative of a parameter the function does not
            // depend on leaves its diagonal guess at 100 % and MIGRAD's distance, and MIGRAD
            // ends converged (W, flat in WC). Where F still changes along that parameter
            // (linear in it: no minimum) it does not end converged (our own choice, for
            // soundness: the classic library makes no such difference).
            const bool checked = hesse_in_migrad();
            if (!checked && hesse_on_slope) break;
            if (checked && st.edm > edm_limit) {
                // Not yet at the minimum the second derivatives show: on from there, while
                // the new pass is not number strategy + 2 (T+100 at SET EPS 1E-4 ends FAILED).
                if (passes > st.strategy) break;
                derivatives_known = true;
                continue;
            }
            const Turn turn = step_off_turn(s, stepped_off);
            if (turn == Turn::StillOnTurn) break;
            if (turn == Turn::Restart) {
                restart();
                continue;
            }
        }
        converged = true;
        status = "CONVERGED";
        break;
    }
    if (!converged) {
        say(0, " MIGRAD TERMINATED WITHOUT CONVERGENCE.");
        if (matrix_kind() == MatrixKind::Accurate) st.matrix_approximate = true;
    }
    st.minimised = converged;
    print_status("MIGRAD", status);
    print_parameters(1);
    print_matrices();
    return converged;
}

void minimize_command(int maxcalls, double tol) { minimize(Limits{maxcalls, tol}); }

// ---- state shared by the methods

Subspace free_subspace() {
    Subspace s;
    s.base = current_point();
    for (int k = 0; k < minuit_state.npar; ++k)
        if (parameter(k).defined && !parameter(k).fixed) s.index.push_back(k);
    return s;
}

std::optional<InsideTurn> lower_inside_turn(const Subspace& s, const Vector& x, double f, std::size_t i, double second,
                                            double step) {
    const MinuitParameter& p = parameter(s.index[i]);
    const double sine = std::sin(x[i]);
    if (!p.limited || sine * sine < 0.99 || second > 0.0) return std::nullopt;
    const double folded = std::asin(std::clamp(sine, -1.0, 1.0));
    InsideTurn inside{x, 0.0};
    inside.x[i] = folded - std::copysign(std::max(std::abs(step), 1e-3), folded);
    inside.f = call_fcn(s.point(inside.x));
    if (!(inside.f < f)) return std::nullopt;
    return inside;
}

Vector current_point() {
    Vector x;
    for (int k = 0; k < minuit_state.npar; ++k) x.push_back(parameter(k).value);
    return x;
}

int default_maxcalls(int n) { return 200 + 100 * n + 5 * n * n; }

// The factor is a four-byte real, as the printed limit shows it (UP 1.15: 0.12E-03, mncfx).
double threshold(double tol) { return static_cast<double>(0.001F) * tol * minuit_state.up; }

void commit_point(const Subspace& s, const Vector& x, double f, const Derivatives& d, const Vector& steps) {
    MinuitState& st = minuit_state;
    const auto np = static_cast<std::size_t>(st.npar);
    for (std::size_t i = 0; i < s.index.size(); ++i) {
        MinuitParameter& p = parameter(s.index[i]);
        p.value = to_external(s.index[i], x[i]);
        p.internal = x[i];
    }
    st.fmin = f;
    st.fmin_known = true;
    keep_derivatives(s, d);
    st.shown_derivative.resize(np, 0.0);
    st.shown_step.resize(np, 0.0);
    for (std::size_t i = 0; i < s.index.size(); ++i) {
        const auto k = static_cast<std::size_t>(s.index[i]);
        if (i < d.first.size()) st.shown_derivative[k] = d.first[i];
        if (i < steps.size()) st.shown_step[k] = steps[i];
    }
}

void commit_matrix(const Subspace& s, const Matrix& metric, MatrixKind kind, double metric_change) {
    MinuitState& st = minuit_state;
    if (kind == MatrixKind::None || metric.empty()) {
        st.has_matrix = false;
        return;
    }
    const auto n = s.index.size();
    const auto np = static_cast<std::size_t>(st.npar);
    st.cov.assign(np * np, 0.0);
    // The lower triangle, mirrored: symmetric to the bit whatever the metric's last bits.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            const double v = 2.0 * st.up * metric[i * n + j];
            const auto a = static_cast<std::size_t>(s.index[i]);
            const auto b = static_cast<std::size_t>(s.index[j]);
            st.cov[a * np + b] = v;
            st.cov[b * np + a] = v;
        }
    st.has_matrix = true;
    st.matrix_forced = kind == MatrixKind::Forced;
    st.matrix_approximate = kind == MatrixKind::Approximate;
    // MIGRAD's updates of an accurate matrix leave it accurate, its last change shown
    // (simplex2's last MIGRAD); HESSE's matrix has none.
    st.matrix_updated = metric_change > 0.0;
    st.uncertainty = 100.0 * metric_change;
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(s.index[i]);
        parameter(s.index[i]).error = std::sqrt(std::max(st.cov[k * np + k], 0.0));
        parameter(s.index[i]).shown_error = matrix_error(s.index[i]);
    }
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

void mninit(LineReader reader, LineWriter writer, int save_unit, ContourPlotter plotter, Dialogue dialogue) {
    MinuitState fresh;
    fresh.page.dialogue = std::move(dialogue);
    std::swap(minuit_state, fresh);
    minuit_state.reader = std::move(reader);
    minuit_state.writer = std::move(writer);
    minuit_state.plotter = std::move(plotter);
    minuit_state.save_unit = save_unit;
    minuit_state.random_state = 12345;
    write("  ORVANDA MINIMISER: MIGRAD, SIMPLEX, HESSE AND MINOS.  TYPE HELP FOR COMMANDS.");
}

void mnparm(int k, std::string_view name, double value, double step, double lower, double upper, int& ierflg) {
    ierflg = 1;
    MinuitState& st = minuit_state;
    if (k < 1 || k > max_parameters) return (void)refuse("parameter number out of range: " + std::to_string(k));
    const bool limited = lower != 0.0 || upper != 0.0;
    if (limited && !(lower < upper && std::isfinite(lower) && std::isfinite(upper)))
        return (void)refuse("parameter limits must have lower < upper, or both 0 for none");
    if (!(step > 0.0) || !std::isfinite(value) || !std::isfinite(step))
        return (void)refuse("parameter start value or step is not usable");
    if (st.npar == 0) print_definition_header();
    MinuitParameter& p = parameter(k - 1);
    p = MinuitParameter{};
    p.name = std::string(name.substr(0, name_length));
    p.name.resize(name_length, ' ');
    p.value = value;
    p.start_step = step;
    p.limited = limited;
    p.lower = lower;
    p.upper = upper;
    if (limited && (value < lower || value > upper)) p.value = 0.5 * (lower + upper);
    p.defined = true;
    st.npar = std::max(st.npar, k);
    set_first_steps(k - 1, step);
    // The first derivative step is never below the smallest relative change of a value.
    if (!limited) p.derivative_step = std::max(p.derivative_step, 8.0 * st.root_eps * std::abs(p.value));
    st.has_matrix = false;
    st.fmin_known = false;
    st.minimised = false;
    // A SHOW before the first minimisation names the definitions (showfirst2).
    st.last_method = "PARAMETR";
    st.last_status = "RESET";
    st.last_calls = 0;
    print_definition_row(k - 1);
    ierflg = 0;
}

void mnintr(Fcn fcn, void* futil) {
    MinuitState& st = minuit_state;
    st.fcn = fcn;
    st.futil = futil;
    int refusals = 0;  // commands not read, unknown or refused
    for (;;) {
        std::string text;
        if (!next_command_line(text)) break;
        // SET INPUT is the reader's own: echoed as typed and numbered only from column 1.
        if (const int blanks = set_input_blanks(text); blanks >= 0) {
            st.command_begun = false;
            if (blanks == 0) {
                std::string echo = text.substr(0, std::min<std::size_t>(text.size(), 50));
                echo.resize(50, ' ');
                begin_command(echo);
            }
            const bool going_on = set_input_line(text);
            flush_banner();
            st.command_begun = false;
            if (going_on) continue;
            // All command input ends there, without a closing call.
            st.closing_call = false;
            break;
        }
        // PARAMETERS (any word from PAR) is not a command of its own: definitions follow.
        if (const std::string capitals = reader_capitals(text);
            capitals.find_first_not_of(' ') != std::string::npos && capitals.substr(capitals.find_first_not_of(' ')).starts_with("PAR")) {
            if (!read_definitions()) break;
            continue;
        }
        // Nor is SET TITLE (one blank after SET): the next line is the title.
        if (set_title_line(text)) {
            if (!set_title()) break;
            continue;
        }
        Cracked cracked;
        if (!crack(text, cracked)) {
            if (++refusals > max_refusals) break;
            continue;
        }
        const Line line = line_of(std::move(text), cracked);
        if (line.command.empty()) {
            // No command word (a line empty, or numbers alone): numbered, echoed, and its
            // FROM word blank.
            st.command_begun = false;
            begin_command(line.echo);
            st.last_method = std::string(8, ' ');
            st.last_calls = 0;
            write("           BLANK COMMAND IGNORED.");
            flush_banner();
            st.command_begun = false;
            continue;
        }
        const Keyword* command = find_command(line.command);
        // Every other line is numbered, and echoed before its first line of printout.
        st.command_begun = false;
        begin_command(line.echo);
        // SET PRINTOUT with a negative level is never echoed (its old form PRINTOUT is).
        if (command != nullptr && command->kind == Kind::Set && line.first_number < line.words.size()) {
            const SettingWord* what = find_setting(line.command);
            double level = 0.0;
            if (what != nullptr && what->what == Setting::Printout && to_number(line.words[line.first_number], level) && level < 0.0)
                st.banner_shown = false;
        }
        if (command != nullptr && command->kind != Kind::Set && command->kind != Kind::Show && command->kind != Kind::Top &&
            command->kind != Kind::Help) {
            // MATOUT shares COVARIANCE's kind.
            st.last_method = line.command.starts_with("MAT") ? "MATOUT" : from_word(*command);
            st.last_calls = 0;
        }
        bool leaving = false;
        st.command_refused = command == nullptr;
        try {
            if (command == nullptr)
                write("           UNKNOWN COMMAND IGNORED:" + command_shown(line.command));
            else
                leaving = dispatch(line, command->kind) != 0;
        } catch (const FcnFailed&) {
            abandon();
        } catch (const Interrupted&) {
            leaving = stopped_by_key(line.command);
        }
        flush_banner();
        st.command_begun = false;
        if (leaving) break;
        // Unknown and refused commands: the reader gives up after a hundred of them.
        if (st.command_refused && ++refusals > max_refusals) break;
        // A key that came as the command ended belongs to it, not to the next prompt.
        if (st.page.dialogue.key_resumes && !st.line_from_file && interrupt_pending()) ctrlc_trap();
    }
    leave();
}

// The matrix of the free parameters, by internal numbers, in the top-left corner (fixmid);
// zeros elsewhere.
void mnemat(double* emat, int ndim) {
    const MinuitState& st = minuit_state;
    if (ndim <= 0) return;
    const auto size = static_cast<std::size_t>(ndim);
    std::fill(emat, emat + size * size, 0.0);
    if (!st.has_matrix) return;
    const Matrix v = external_covariance();
    const std::vector<int> k = free_subspace().index;
    const auto n = std::min(k.size(), static_cast<std::size_t>(ndim));
    const auto np = static_cast<std::size_t>(st.npar);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            emat[j * size + i] =
                v[static_cast<std::size_t>(k[i]) * np + static_cast<std::size_t>(k[j])];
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
    lower = p.lower;
    upper = p.upper;
    if (p.fixed) {
        internal = 0;
        return;
    }
    internal = 0;
    for (int i = 1; i <= k; ++i)
        if (defined_number(i) && !parameter(i - 1).fixed) ++internal;
    error = external_error(k - 1);
}

void mnerrs(int k, double& eplus, double& eminus, double& eparab, double& globcc) {
    eplus = eminus = eparab = globcc = 0.0;
    if (!variable_number(k)) return;
    const MinuitParameter& p = parameter(k - 1);
    eplus = p.minos_plus;
    eminus = p.minos_minus;
    const MinuitState& st = minuit_state;
    if (!st.has_matrix) return;
    eparab = external_error(k - 1);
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
