// The minimiser's one state and what its files share: the parameters, the error matrix, the
// call counters, the function call that abandons a command on failure, the methods and the
// printout. Included by the files of platform/minuit only.
#pragma once

#include "platform/minuit/minuit.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace minuit {

struct MinuitParameter {
    std::string name;          // blank padded to name_length
    double value = 0.0;
    // The internal value a minimisation left, kept while value is still its image: near a
    // limit the sine loses what the angle says (its square rounds away).
    double internal = std::numeric_limits<double>::quiet_NaN();
    double start_step = 0.1;
    double error = 0.1;        // the latest error estimate in internal units (theta when limited)
    bool defined = false;
    bool fixed = false;
    bool limited = false;      // then value = lower + (upper - lower)(sin theta + 1)/2
    double lower = 0.0;
    double upper = 0.0;
    double minos_plus = 0.0;   // 0 until MINOS has found it
    double minos_minus = 0.0;
    bool plus_at_limit = false;  // MINOS met the limit on that side before the rise (its error reads 0)
    bool minus_at_limit = false;
    double shown_error = 0.1;  // the error in the parameter's units, as the tables show it
    // What the derivative steps last found, in internal units: the first and second
    // derivatives and the step that measured them.
    double derivative = 0.0;
    double second_derivative = 0.0;
    double derivative_step = 0.0;
    bool derivative_measured = false;
};

// A warning held back while SET NOWARNINGS is in force: the calls made by then, the routine
// that gave it and its text.
struct HeldWarning {
    int calls = 0;
    std::string routine;
    std::string message;
};

// What SET and SHOW keep beside the minimisation's own settings (minuit_settings.cpp): the
// page, the warnings, the title, where the commands come from and where the printout goes.
struct MinuitPage {
    int width = 120;       // SET WIDTH: a plot is 21 columns narrower
    int length = 56;       // SET LINES: a plot's rows follow it
    int page_throw = 1;    // SET PAGE: the carriage control that starts a new page
    bool warnings = true;  // SET WARNINGS / NOWARNINGS
    int held_count = 0;    // warnings held back since the last SET WARNINGS
    std::vector<HeldWarning> held;  // the latest of them
    std::string title = ")UNDEFINED";
    // SET BATCH / INTERACTIVE; unset, the mode follows the input read.
    enum class Mode { Unset, Batch, Interactive } mode = Mode::Unset;
    Dialogue dialogue;
    // The files SET INPUT has opened, each read whole and kept with the line it has reached
    // (a file stays open, at its end once read through), and the units being read, the
    // innermost last (indices into units).
    struct InputFile {
        int unit = 0;
        std::string name;
        std::vector<std::string> lines;
        std::size_t next = 0;
    };
    std::vector<InputFile> units;
    std::vector<std::size_t> reading;
    std::vector<int> debug;  // SET DEBUG options in force
};

// The relative accuracy of a function value at start-up (about 8.9e-16), before any SET EPS.
inline constexpr double startup_eps = 0x1p-50;

// How far the error matrix can be trusted (below).
enum class MatrixKind;

struct MinuitState {
    LineReader reader;
    LineWriter writer;
    ContourPlotter plotter;
    int save_unit = 0;
    std::array<MinuitParameter, max_parameters> par;
    int npar = 0;  // the highest parameter number defined
    Fcn fcn = nullptr;
    void* futil = nullptr;
    double up = 1.0;  // ERRDEF: the function change that defines one standard error
    int strategy = 1;
    int printout = 1;
    MinuitPage page;
    double eps = startup_eps;  // the relative accuracy of a function value
    double root_eps = 0x1p-24;  // the steps' relative size: 2 sqrt(eps), sqrt(eps) after any SET EPS
    std::vector<int> fix_order;  // the parameters FIX has held, last fixed last
    std::string last_method = "NONE";
    std::string routine = "INPUT   ";  // the routine that ran last, as its warnings name it
    std::string last_status;
    int last_calls = 0;  // calls_never_set after a refused MNCONTOUR
    std::uint64_t random_state = 0;
    double fmin = 0.0;
    bool fmin_known = false;
    double edm = -1.0;  // negative: unknown
    bool has_matrix = false;
    bool matrix_forced = false;
    bool matrix_approximate = false;  // built by MIGRAD's own updates, never HESSE's
    bool matrix_updated = false;      // changed by MIGRAD since HESSE made or checked it
    double uncertainty = 0.0;         // then its last relative change, in per cent
    bool minimised = false;           // a minimisation has converged at the present point
    bool showing = false;             // SHOW, SCAN, CONTOUR, SAVE: printed at every printout level
    bool inner = false;               // within a minimisation inside MINOS or MNCONTOUR
    // MINOS's minimisations, printed two printout levels below the command's: the first for a
    // parameter starts from HESSE's matrix, the later ones from the matrix the last one left.
    bool inner_fresh = true;
    double inner_uncertainty = 0.0;
    // The metric the last minimisation of a positive MINOS side left over the others, with its
    // kind and change: the negative side of the same parameter starts from it (minos3p3);
    // parameter -1 when there is none.
    struct MinosCarry {
        int k = -1;
        std::vector<double> metric;
        MatrixKind kind{};
        double change = 0.0;
    } minos_carry;
    std::vector<double> cov;  // npar x npar by external numbers in internal units, zero rows for fixed ones
    std::vector<double> shown_derivative;  // first derivatives by external numbers, as the tables show them
    std::vector<double> shown_step;  // the last steps taken (internal units) by external numbers, as shown
    int total_calls = 0;
    int command_calls = 0;
    int command_number = 0;
    // The echo of the command being run, printed before its first line (or at its end);
    // begun: the loop has numbered it.
    std::string banner;
    bool banner_pending = false;
    bool banner_shown = true;
    double closing_value = std::numeric_limits<double>::quiet_NaN();  // of the last call with iflag 3
    bool closing_call = true;  // RETURN, END, EXIT and STOP with a number other than 0 make none  // decided when the command is read, before it acts
    bool command_begun = false;
    bool command_refused = false;  // the running command is unknown or refused what it was given
    bool line_from_file = false;  // the last command line came from SET INPUT's file
    // The lowest value met during the running command, kept when the command is abandoned.
    double best_f = 0.0;
    std::vector<double> best_x;
    bool best_known = false;
    // Where a failed MNCONTOUR met a lower point: the values shown went back to the minimum,
    // but the next minimisation, HESSE or map starts from here (mncbad). Empty when none.
    std::vector<double> resume_point;
};
inline MinuitState minuit_state;

// The tolerance of MIGRAD and SIMPLEX when none is given: 0.1 as a four-byte real, so that
// with ERRDEF 1.15 the threshold shows as 0.12E-03 (obsol2).
inline constexpr double default_tolerance = static_cast<double>(0.1F);
inline constexpr int calls_never_set = -1;

// Thrown by call_fcn when the function reports a failure, or when the interrupt key has been
// pressed; caught by the command loop, which abandons the running command (and after the
// key leaves the loop).
struct FcnFailed {};
struct Interrupted {};
// Thrown by a crossing search that has used up its calls.
struct CallLimit {};

using Vector = std::vector<double>;
using Matrix = std::vector<double>;  // n x n, row-major

// ---- function calls and the parameter space (minuit_methods.cpp)

// The parameters a method varies: external numbers (0-based) and the full point the others
// keep. point() puts the varied values into a copy of base.
struct Subspace {
    std::vector<int> index;
    Vector base;
    [[nodiscard]] int size() const { return static_cast<int>(index.size()); }
    [[nodiscard]] Vector point(const Vector& x) const;
    [[nodiscard]] Vector varied(const Vector& full) const;
};

// The transformation of a limited parameter between its value P and its internal theta,
// and dP/dtheta; the identity (and 1) for the others.
double to_external(int k, double internal);
double to_internal(int k, double external);
double external_slope(int k, double internal);
// Where value u of limited parameter k lies: within its limits, at one (within the accuracy
// of the transformation), or beyond one; Inside for a parameter without limits.
enum class LimitPlace { Inside, AtLower, AtUpper, BelowLower, AboveUpper };
LimitPlace limit_place(int k, double u);
// "VARIABLE  k IS AT ITS LOWER ALLOWED LIMIT", "... BROUGHT BACK INSIDE LIMITS.": what is said
// of a value at or beyond a limit (empty for one inside).
std::string limit_message(int k, LimitPlace place);
// A value of parameter k at or beyond a limit put just inside it (the internal value
// +-(pi/2 - 8 sqrt(2 sqrt(eps)))), with the warning from routine; true when it moved.
bool bring_inside_limits(int k, std::string_view routine);
// Every free value taken into the transformation again (RELEASE, RESTORE, after each
// parameter SCAN has scanned): an internal value a method took past a right angle goes back
// onto the principal branch (the same value, read again through the arcsine), and one
// standing on a limit is put just inside it, with the warning from routine.
void values_inside_limits(std::string_view routine);
// The warnings for every free limited parameter whose value stands at a limit, the value of
// parameter k taken as given and the others' from point when it is not empty (what MINOS
// says when it lets a parameter go again, the others where its last minimisation left them).
void warn_at_limits(int k, double value_of_k, const Vector& point = {});
// Whether free parameter k stands at a limit as the tables show it.
bool shown_at_limit(int k);
// The sign of dP/dtheta of parameter k at its value: -1 only for an internal value past
// +-pi/2, where the correlations in its own units turn sign.
double slope_sign(int k);
// The error of parameter k in its own units as last worked out: from the matrix after
// MIGRAD, HESSE, FIX, SET ERR and each correlation listing, so that a limited parameter moved
// since (by SIMPLEX, for one) keeps the error of where it was.
double external_error(int k);
// That error worked out now from the matrix and the internal error at the present value.
double matrix_error(int k);
// That error, or the start step when it is not positive (0-based k).
double working_error(int k);
// An error in the parameter's own units, as an internal one at its value.
double internal_error(int k, double external);
// The error matrix in the parameters' own units (npar x npar).
Matrix external_covariance();

// A limited parameter (the i-th varied one of s, internal values x, F there f) standing on
// the turn of its sine (sin^2 of its internal value at least 0.99, within a quarter per cent
// of its range from a limit) with the function curving down along it (second, its last
// second derivative, not positive) stands on a maximum along itself. Put back on the
// principal branch and one derivative step (step, at least a thousandth of a radian) inward:
// that point and its value when F is lower there; nothing otherwise (one call made when the
// parameter stands so). A minimum on the limit itself curves up there and is left alone.
struct InsideTurn {
    Vector x;
    double f = 0.0;
};
std::optional<InsideTurn> lower_inside_turn(const Subspace& s, const Vector& x, double f, std::size_t i, double second,
                                            double step);

// The free parameters at their current values.
Subspace free_subspace();
Vector current_point();
// One call of the user function at a full external point; throws FcnFailed.
double call_fcn(const Vector& full, int iflag = 4);
// A value to compare: every non-finite value is worse than any finite one.
double ranked(double f);
[[nodiscard]] bool is_finite(double f);

// ---- the methods (minuit_methods.cpp, minuit_minos.cpp)

// The derivative record of the varied parameters in internal units: first and second
// derivatives and the steps that measured them. A method carries it from one step to the
// next; the parameters keep it between commands.
struct Derivatives {
    Vector first;
    Vector second;
    Vector step;
    // Whether each first derivative has been measured yet (none is before the first
    // measurement: it is not taken for 0).
    std::vector<bool> measured;
};
Derivatives derivatives_of(const Subspace& s);
// The first derivatives at the present point (value f), measured as MIGRAD measures them.
Derivatives measured_derivatives(const Subspace& s, double f);
void keep_derivatives(const Subspace& s, const Derivatives& d);

// How far the error matrix can be trusted: none, from MIGRAD's updates, forced
// positive-definite, or from second derivatives.
enum class MatrixKind { None, Approximate, Forced, Accurate };

// Where a variable metric minimisation starts: the point and its value, the derivative
// record, the last steps (shown in the tables), the inverse second-derivative matrix (the
// metric) with its kind and relative uncertainty (empty, and None, when there is none).
struct MigradStart {
    Vector x;
    double f = 0.0;
    Derivatives derivatives;
    Vector steps;
    Matrix metric;
    MatrixKind kind = MatrixKind::None;
    double metric_change = 1.0;
    bool derivatives_known = false;  // derivatives are already those at x (just after HESSE)
};

enum class MigradEnd { Converged, CallLimit, NoImprovement, NotPosDef, Failed };

struct MigradResult {
    Vector x;  // varied values
    double f = 0.0;
    Derivatives derivatives;
    Vector steps;   // the last step taken
    Matrix metric;  // the inverse of the second-derivative matrix
    MatrixKind kind = MatrixKind::None;
    double metric_change = 1.0;  // the relative change of the metric at the last updates
    double edm = -1.0;           // negative while unknown
    MigradEnd end = MigradEnd::Failed;
    int iterations = 0;
};

// Variable metric minimisation over s. Without a start matrix it begins from the diagonal
// second derivatives, after a line search along each parameter where the function curves
// down. It ends converged (EDM below tol/1000 of UP), at the call limit, when a line
// search finds nothing lower, or when the metric cannot be made positive-definite.
// announce is called once at the start, progress after every iteration's step (before the
// metric takes it in), updated once the metric has.
using MigradWatch = std::function<void(const MigradResult&)>;
MigradResult migrad_run(const Subspace& s, MigradStart start, int maxcalls, double tol, const MigradWatch& announce = {},
                        const MigradWatch& progress = {}, const MigradWatch& updated = {});

struct HesseResult {
    Matrix metric;  // the inverse second-derivative matrix (forced positive-definite when needed)
    Derivatives derivatives;
    Vector steps;  // the steps of the second derivatives
    double f = 0.0;
    double edm = 0.0;
    MatrixKind kind = MatrixKind::Accurate;  // Approximate: no second derivative, a diagonal guess
    // Failed on a parameter along which F still changes at the widest step (a slope without
    // curvature: F can be lowered there), not one on which F does not depend.
    bool failed_on_slope = false;
};

// Second derivatives by finite differences at x, the step of each refined until it changes
// the function by a set share of its accuracy; the first derivatives refined beside them.
// routine names the command in its warnings.
HesseResult hesse_run(const Subspace& s, const Vector& x, Derivatives d, std::string_view routine);

// Makes a symmetric matrix positive-definite as the methods need it: with a negative or
// zero diagonal element it adds to the diagonal; when the smallest eigenvalue of the matrix
// scaled to a unit diagonal is not clearly positive it scales the diagonal up. Prints the
// eigenvalues (at printout 2, or when one is not positive) and a warning naming routine.
// True when it had to scale the diagonal (the matrix is then not a good one).
bool make_positive(Matrix& a, int n, std::string_view routine);
// The relative size below which the repair takes an eigenvalue, or an element its
// eigenvalue routine meets, for nothing: 1E-6 (a four-byte constant), or the square root of
// the precision where that is larger.
double repair_tolerance();

enum class SimplexEnd { Converged, CallLimit, Failed };
struct SimplexResult {
    Vector x;
    double f = 0.0;
    double edm = 0.0;  // the spread of the values over the simplex
    Vector steps;      // the steps of the searches that build the simplex, as they ended
    SimplexEnd end = SimplexEnd::Failed;
    bool centroid_lowered = false;  // stopped on its call limit, the closing centroid gave the best point
};
// The simplex method over s from x (value f), the first steps of its searches in steps: each
// corner found by a search along one parameter, then reflections, expansions and
// contractions until the spread of the values is below tolerance. progress shows the simplex
// after it is built and every tenth cycle at printout 2 (each cycle at 3).
using SimplexWatch = std::function<void(const SimplexResult&)>;
SimplexResult simplex_run(const Subspace& s, Vector x, double f, Vector steps, int maxcalls, double tolerance,
                          const SimplexWatch& progress = {});
// The n + 1 corners of a simplex over n parameters with their values (those not finite count
// as the highest), the best and the worst of them, the lowest value and the spread of the
// values (SIMPLEX's, and IMPROVE's over its transformed function).
struct Simplex {
    std::vector<Vector> corners;
    Vector values;
    std::size_t worst = 0;
    std::size_t best = 0;
    double lowest = 0.0;
    double spread = 0.0;
    // worst: the first of the highest values.
    void find_worst();
    // The worst corner replaced by corner (value f); the others follow.
    void replace_worst(double f, const Vector& corner);
    // One move: the worst corner reflected through the centroid of the others; when that is
    // lower than the lowest corner, expand (given the centroid, the reflection and its value)
    // puts its choice in the worst corner's place; else the reflection takes that place if it
    // is no longer the worst, or the corner halfway from the worst (the reflection if it took
    // that place) to the centroid does. value gives a point's value. False when that
    // contraction is higher still: the simplex must be built again.
    bool move(const std::function<double(const Vector&)>& value,
              const std::function<void(const Vector&, const Vector&, double)>& expand);
};
// The centre of a simplex's corners (n + 1 points in n dimensions) without the one left out.
Vector centroid_without(const std::vector<Vector>& corners, std::size_t left_out);

// The function at a full point with the parameters in fixed (external numbers) held and
// the other free ones minimised from the error matrix's guess: the value, the point reached,
// and for a minimisation its EDM and matrix uncertainty, and what its printout shows.
struct ProfilePoint {
    double f = 0.0;
    Vector x;
    double edm = 0.0;
    double uncertainty = 0.0;
    bool minimised = false;  // false when nothing was left to vary
    Subspace space;          // the parameters minimised
    MigradResult first;      // the minimisation's start: point, value, derivatives, metric
    MigradResult last;       // and its end
    int first_calls = 0;     // the calls made by the start, and by the whole
    int calls = 0;
    int first_total = 0;     // the calls since start-up then
    int total = 0;
    double tol = 0.0;
};
// MINOS minimises to tolerance 0.05, MNCONTOUR to 0.025 (see threshold).
ProfilePoint profile_at(const Vector& full, const std::vector<int>& fixed, int maxcalls, double tol);

// A search along a line for the step a > 0 at which rise(a), the profile's rise above the
// minimum, reaches aim. Steps at or beyond limit are taken at the limit.
struct LineSearch {
    std::function<double(double)> rise;
    double aim = 1.0;
    double limit = std::numeric_limits<double>::infinity();
    double first = 1.0;          // the first trial step
    double rise_at_start = 0.0;  // the rise at a = 0
    double max_step = 2.0;
    double max_a = 100.0;
};
struct Crossing {
    enum class Kind { Found, AtLimit, NotFound } kind = Kind::NotFound;
    double a = 0.0;     // the step found, or reached at the limit
    double rise = 0.0;  // the rise there
};
Crossing find_crossing(const LineSearch& s);
// The crossing between a step where the rise falls short of the aim by -excess_below and a
// step where it exceeds it by excess_above (or has no value), a_below < a_above.
Crossing refine_crossing(const LineSearch& s, double a_below, double excess_below, double a_above,
                         double excess_above);

// One side (+1 or -1) of external parameter k: the crossing (a is counted from the first
// trial point, one error out, the minimum at -1), the signed error in the parameter's units,
// and the profile's point there (the last trial's, the others moved by their linear response
// to the crossing; empty when none was met). Each trial is a MIGRAD of the others from where
// the last one ended, at one strategy lower and within maxcalls for the side; printed at
// printout 2 and above. With per_migrad above 0 (MINOS n k) each MIGRAD has n calls of its
// own instead, and one that runs out of them ends the side.
struct MinosSide {
    Crossing crossing;
    double error = 0.0;
    ProfilePoint point;
    double last_trial = std::numeric_limits<double>::quiet_NaN();  // k's value at the last trial point
    Vector last_point;  // every value at the last trial point (empty when none)
};
MinosSide minos_side(int k, int side, int maxcalls, double tol, int per_migrad = 0);

// ---- algebra (minuit_algebra.cpp)

// Inverts a symmetric positive-definite matrix in place; false (a unchanged) when it is not.
bool invert_positive(Matrix& a, int n);
double quadratic_form(const Matrix& a, const Vector& x);
// The global correlation coefficients of a covariance matrix over n parameters.
Vector global_correlations(const Matrix& v, int n);
// The eigenvalues of a symmetric matrix, ascending: Householder's tridiagonal form, then QL
// iterations until every off-diagonal element is within tolerance of the values met, so
// at a coarse precision they are that precision's approximations, as the matrix repair and
// SHOW EIGENVALUES print them.
Vector symmetric_eigenvalues(Matrix a, int n, double tolerance);

// ---- character pictures (minuit_plot.cpp)

// Round bins over a range, as SCAN steps in the scan and scanp reference runs: about
// wanted - 1 of them (never exactly half of wanted when that is more than 5), the width 2,
// 2.5, 5 or 10 times a power of ten (a four-byte real; a mantissa just above 5 is rounded to
// 10), low the edge at or below the first value, high one bin above the last edge at or
// below the second, count the bins between.
struct Bins {
    double low = 0.0;
    double high = 1.0;
    double width = 1.0;
    int count = 1;
};
Bins round_bins(double from, double to, int wanted);
// v as the nearest four-byte real, as the reference printouts' scans and plots take their
// steps and centre.
// Through a volatile: GCC 12's vectorizer folds a pair of such roundings away.
inline double four_byte(double v) {
    if (!(std::abs(v) <= std::numeric_limits<float>::max())) return v;  // beyond their range, or not a number
    volatile const float f = static_cast<float>(v);
    return f;
}
struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
    char c = '*';
    // The value the marks are put in order by where y is rounded for drawing (NaN: y).
    double order_y = std::numeric_limits<double>::quiet_NaN();
};
// The line-printer plot of the points with dotted lines through the centre (itself drawn
// first, with its own character), its axes in about the page width less 21 and the page
// length less 1 round widths (SET WIDTH, SET LINES). The marks are drawn from the highest y
// down, in the order of a sort by neighbour exchanges that also swaps equal values; a mark
// put on a different one (a blank among them) shows "&", and only then does the last line
// say so. Empty when a value is not finite. snap: the points
// come from searches, and one within a millionth of a cell of a cell's edge is put as if on
// it. all_rows: the height in the whole page length of round widths (MNCONTOUR's points:
// round7 abbr2 takes rows of 0.025 for a span of 1.387).
std::vector<std::string> line_printer_plot(const std::vector<PlotPoint>& points, const PlotPoint& centre,
                                           bool snap = false, bool all_rows = false);

// ---- exploring commands (minuit_explore.cpp, minuit_contours.cpp): SCAN, SEEK, IMPROVE,
// CONTOUR (the character map) and MNCONTOUR (points around the minimum)

// Each checks its arguments (refusing bad ones), then runs the command; the loop has already
// numbered the line and holds its echo (text). CONTOUR and MNCONTOUR are given the command
// word (CONTOUR names it when it has no parameters).
int run_scan(std::string_view text, std::span<const std::string> args);
int run_contour(std::string_view command, std::span<const std::string> args);
int run_mncontour(std::string_view command, std::span<const std::string> args);
int run_seek(std::string_view text, std::span<const std::string> args);
int run_improve(std::string_view text, std::span<const std::string> args);
// The next uniform draw in [0, 1) of the minimiser's own generator.
double uniform_draw();
// What the commands share (minuit_commands.cpp): the number, echo and counters of a new
// command (once for each line read: a second call for the same line does nothing), the
// argument readers, the refusal.
void begin_command(std::string_view text);
void ensure_fmin(std::string_view routine = {});
// Forgets the MINOS errors (a new point or a new ERRDEF).
void clear_minos();
// A matrix that exists becomes approximate (one forced positive-definite too), its
// uncertainty at least the given percentage.
void matrix_becomes_guess(double uncertainty);
// Keeps one MINOS side's error in parameter k: 0, marked "at limit", when a limit stopped it.
void keep_minos_error(int k, int side, const MinosSide& m);
// What MINOS and MNCONTOUR start from: MIGRAD first (to tol, with a line naming the caller)
// when no minimisation has converged at the present point, then HESSE unless the error
// matrix is accurate. The command's calls are counted afresh from there; returns those made.
int ensure_minimum_and_matrix(std::string_view caller, double tol, bool blank_first);
// What MINOS and MNCONTOUR say of the limits when they let parameter k go after its two
// sides: every free limited parameter standing at a limit where the negative side's last
// minimisation left it (the values of the minimum where that side made no call, as one
// starting on its limit does), k at that side's last trial value; in the order of their
// numbers (R with RB on its lower and RC on its upper limit: both, after each of RA, RB, RC).
class LetGo {
public:
    explicit LetGo(int k);
    void after(int side, const MinosSide& m);
    void warn() const;
    [[nodiscard]] const Vector& point() const { return point_; }

private:
    int k_;
    double value_;
    Vector point_;
};
// The line saying parameter k (0-based) varies again: after RELEASE, and at printout level
// 2 after MINOS has held it.
void print_restored(int k, int level);
// One MINOS side of external parameter k with its printout: the crossing, the message when a
// limit stops it. found_new_minimum is set when the search ends (at a limit, or giving up)
// more than 0.01 UP below the minimum; the state then holds that point, put just inside a
// limit it stands on. The profile is minimised to tol; each side starts its printout
// afresh.
MinosSide minos_with_printout(int k, int side, int maxcalls, double tol, bool& found_new_minimum, int per_migrad = 0);
// The printout shown at every level while it lives (SHOW, SCAN, CONTOUR, SAVE).
struct Showing {
    bool before = minuit_state.showing;
    Showing() { minuit_state.showing = true; }
    ~Showing() { minuit_state.showing = before; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;
};
bool to_number(const std::string& text, double& value);
bool to_count(const std::string& text, int& value);
// A number read as a whole number, its fraction dropped (within +-1e9).
bool to_whole(const std::string& text, int& value);
// A number cut to a whole one, held within +-1e9 (parameter numbers as the executive reads them).
bool to_truncated(const std::string& text, int& value);
int refuse(std::string_view text);
bool defined_number(int k);
// Whether k names a defined parameter that is not fixed.
bool variable_number(int k);
MinuitParameter& parameter(int k);  // 0-based

// ---- SET and SHOW (minuit_settings.cpp)

enum class Setting {
    Fcn, Parameters, Limits, Covariance, Correlations, Printout, Nogradient, Gradient, Errordef, Input, Width,
    Lines, Nowarnings, Warnings, Random, Title, Strategy, Eigenvalues, Page, Minos, Eps, Output, Batch,
    Interactive, Version, Nodebug, Debug, Show, Set
};
// A SET or SHOW keyword.
struct SettingWord {
    std::string_view name;
    Setting what = Setting::Fcn;
    std::string_view listed;  // as the list of keywords shows it; empty when not shown
};
std::string upper_word(std::string_view text);
// Whether a typed word names a command or keyword as the classic library reads words: its
// first three letters, in any case, are the keyword's (the rest is not read).
bool same_three_letters(std::string_view typed, std::string_view keyword);
// The SET or SHOW keyword of a command word (in capitals), or null: the first keyword
// whose first three letters stand anywhere in the word's characters 4 to 10 (SET XPAR,
// SETPAR and SHOW PARAMETERSX name PARAMETERS; SET NOGRAD names NOGRADIENT).
const SettingWord* find_setting(std::string_view command);
// What an unknown keyword gets: the command word (its first ten letters) said to be
// unknown, then the form of the command (its first four letters) and every keyword.
void unknown_setting(std::string_view command);
// The form of the SET or SHOW command and every keyword, as SHOW SHOW prints it.
void setting_forms(bool show);
// What the current strategy is for, as SET STRATEGY and SHOW STRATEGY say it.
std::string strategy_line();
// SHOW of each keyword, printed whatever the printout level.
void show_setting(Setting what);
// SET of the keywords that touch no parameter (args[0] the keyword as typed).
int set_setting(Setting what, std::span<const std::string> args);
// A warning while SET NOWARNINGS is in force, and the list SET WARNINGS prints of them.
void hold_warning(std::string_view routine, std::string_view message);
void list_held_warnings();
// A SET INPUT line (its words "SET INP..." after any leading blanks): the number of those
// blanks, else -1; and the command itself, read from the line as typed.
int set_input_blanks(std::string_view text);
// Whether a line is SET TITLE as the reader takes it (one blank after SET).
bool set_title_line(std::string_view text);
// False when the input ends there: a unit already read to its end.
bool set_input_line(std::string_view text);
// The next command line: from the files of SET INPUT first, then from the reader. False at
// the end of input.
bool next_command_line(std::string& line);
// SET TITLE: the next line is the title, printed with a row of stars under it (not run as a
// command). False at the end of input.
bool set_title();
// The minimiser's HELP.
void help(std::string_view topic);

// ---- state updates (minuit_commands.cpp)

// The default call limit for n varied parameters.
int default_maxcalls(int n);
double threshold(double tol);
// HESSE at the current point into the state; prints its one-line outcome.
HesseResult take_hesse(const Subspace& s);
// SIMPLEX over s with its printout: the blocks say PROGRESS once the simplex has found a
// lower value, unchanged before.
SimplexEnd simplex_command(const Subspace& s, int maxcalls, double tolerance, std::string_view unchanged);
MatrixKind matrix_kind();
// MIGRAD as the command runs it, with the current strategy; true when it converged.
bool migrad_command(int maxcalls, double tol);
// MIGRAD, then SIMPLEX and MIGRAD with the calls left when it failed before its call limit.
void minimize_command(int maxcalls, double tol);
// Takes a minimisation's end point (and, with a matrix, the error matrix) into the state.
void commit_point(const Subspace& s, const Vector& x, double f, const Derivatives& d, const Vector& steps);
// The metric (an inverse second-derivative matrix over s) with its kind and relative
// uncertainty; None drops the matrix and leaves the errors as they are.
void commit_matrix(const Subspace& s, const Matrix& metric, MatrixKind kind, double metric_change);
// The inverse second-derivative matrix over s from the error matrix; empty when none.
Matrix start_metric(const Subspace& s);

// ---- printout (minuit_print.cpp)

void write(std::string_view line);
// The pending echo of the command, at printout level 0 and above.
void flush_banner();
// Lines written at printout level at least level (SHOW, SCAN, ... and refusals use -1).
void say(int level, std::string_view line);
void print_status(std::string_view method, std::string_view status);
// The status lines of the last method again, with its calls (SHOW).
void print_last_status();
// " MINUIT TASK: " and the title, when one was set: heads the MINOS table.
void print_task_title();
// 1 with steps and derivatives, 2 MINOS, 3 HESSE (internal steps and values), 0 and 5 as
// the matrix suits (limits without one, internal steps while approximate, else steps and
// derivatives); the heading says CURRENT GUESS without a matrix and APPROXIMATE while it is
// not accurate. errors, when given, are shown in place of the present ones (by external
// numbers).
void print_parameters(int kind, const Vector* errors = nullptr);
// " MINUIT WARNING IN " routine, then the message under a row of "=".
void print_warning(std::string_view routine, std::string_view message);
// A minimisation inside MINOS, printed as MIGRAD prints at two printout levels below the
// command's (its end from level 2, its start and matrix from level 3), the held parameters
// shown fixed.
void print_inner_migrad(const ProfilePoint& p, const std::vector<int>& held);
// SHOW EIGENVALUES: those of the error matrix scaled to a unit diagonal, under the title of
// the second-derivative matrix's.
void print_eigenvalues();
// Eigenvalues as printed under that title: six to a line.
std::vector<std::string> eigenvalue_rows(const Vector& e);
void print_definitions();
void print_definition_header();
void print_definition_row(int k);
std::string shortest(double x);
void print_matrices();
void print_covariance();
void print_correlations();
std::string real_field(double x, char letter, int w, int d);
std::string integer_field(int value, int w);

}  // namespace minuit
