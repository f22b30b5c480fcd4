// The minimiser of platform/minuit driven through its entry points with scripted command
// lines: MIGRAD, HESSE, MINOS and SIMPLEX on known functions, MNCONTOUR's points, FIX and
// RELEASE, SET ERRDEF, bad commands, failing functions, the interrupt key, the values
// before any matrix exists and the tables' name indent and ERR DEF; and its crossing search
// and round bins on awkward input.
#include "platform/interrupt.h"
#include "platform/minuit/minuit.h"
#include "platform/minuit/minuit_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Function = std::function<double(const double*)>;

struct Script {
    Script(std::vector<std::string> commands, Function function, bool nan_fails_it = false)
        : lines(std::move(commands)), f(std::move(function)), nan_fails(nan_fails_it) {}
    std::vector<std::string> lines;
    std::vector<std::string> output;
    Function f;
    bool nan_fails = false;  // a NaN stands for a failed evaluation
    int key_at = 0;          // the interrupt key stops this call (counted from 1)
    int calls = 0;
    int last_iflag = 0;
    std::vector<double> last_x;
};

Script* current = nullptr;

int fcn(int npar, double*, double& fval, const double* x, int iflag, void*) {
    if (++current->calls == current->key_at) {
        ctrlc.ctrlc_called = 1;
        return 1;
    }
    current->last_iflag = iflag;
    current->last_x.assign(x, x + npar);
    fval = current->f(x);
    return current->nan_fails && std::isnan(fval) ? 1 : 0;
}

// Defines the parameters at start values (steps 0.1; named P1, P2, ... unless names are
// given) and runs the command lines.
void run(Script& r, const std::vector<double>& start, minuit::ContourPlotter plotter = {},
         const std::vector<std::string>& names = {}, minuit::Dialogue dialogue = {}) {
    current = &r;
    std::size_t next = 0;
    minuit::mninit(
        [&r, next](std::string& line) mutable {
            if (next >= r.lines.size()) return 1;
            line = r.lines[next++];
            return 0;
        },
        [&r](std::string_view line) { r.output.emplace_back(line); }, 7, std::move(plotter), std::move(dialogue));
    for (std::size_t i = 0; i < start.size(); ++i) {
        int ierflg = 1;
        const std::string name = i < names.size() ? names[i] : "P" + std::to_string(i + 1);
        minuit::mnparm(static_cast<int>(i + 1), name, start[i], 0.1, 0.0, 0.0, ierflg);
        ASSERT_EQ(ierflg, 0);
    }
    minuit::mnintr(fcn, nullptr);
}

struct Outcome {
    std::string name;
    double value = 0;
    double error = 0;
    double lower = 0;
    double upper = 0;
    int internal = 0;
};

Outcome parameter(int k) {
    Outcome o;
    minuit::mnpout(k, o.name, o.value, o.error, o.lower, o.upper, o.internal);
    return o;
}

double value(int k) { return parameter(k).value; }
double error(int k) { return parameter(k).error; }

bool printed(const Script& r, std::string_view text) {
    for (const std::string& l : r.output)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

double quadratic(const double* x) { return (x[0] - 1) * (x[0] - 1) + 10 * (x[1] - 2) * (x[1] - 2); }

TEST(Minuit, QuadraticMatchesTheReferenceRun) {
    Script r{{"MIGRAD", "HESSE", "MINOS", "RETURN"}, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_NEAR(value(1), 1.0, 1e-6);
    EXPECT_NEAR(value(2), 2.0, 1e-6);
    EXPECT_NEAR(error(1), 1.0, 1e-5);
    EXPECT_NEAR(error(2), 0.316227766016838, 1e-5);
    double emat[4];
    minuit::mnemat(emat, 2);
    EXPECT_NEAR(emat[0], 1.0, 1e-6);
    EXPECT_NEAR(emat[3], 0.1, 1e-7);
    EXPECT_LT(std::abs(emat[1]), 1e-8);
    EXPECT_EQ(emat[1], emat[2]);
    double plus = 0, minus = 0, parab = 0, glob = 1;
    minuit::mnerrs(1, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 1.0, 1e-4);
    EXPECT_NEAR(minus, -1.0, 1e-4);
    EXPECT_NEAR(glob, 0.0, 1e-6);
    minuit::mnerrs(2, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 0.316228, 1e-4);
    EXPECT_NEAR(minus, -0.316228, 1e-4);
    // Leaving calls the function once more, with iflag 3, at the minimum.
    EXPECT_EQ(r.last_iflag, 3);
    EXPECT_NEAR(r.last_x[0], 1.0, 1e-6);
    EXPECT_TRUE(printed(r, " **    1 **MIGRAD "));
    EXPECT_TRUE(printed(r, "FROM MIGRAD    STATUS=CONVERGED"));
    EXPECT_TRUE(printed(r, "FROM MINOS     STATUS=SUCCESSFUL"));
}

TEST(Minuit, RosenbrockReachesItsValley) {
    Script r{{"MIGRAD"}, [](const double* x) {
              return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
          }};
    run(r, {-1.2, 1.0});
    // Where the classic MIGRAD stops (0.999538, 0.998901).
    EXPECT_NEAR(value(1), 0.999538247, 1e-6);
    EXPECT_NEAR(value(2), 0.9989007842, 2e-6);
    const double miss = std::abs(value(1) - 1.0);
    // A hundredth of the default tolerance comes closer.
    r.lines = {"MIGRAD 0 0.001"};
    run(r, {-1.2, 1.0});
    EXPECT_LT(std::abs(value(1) - 1.0), 0.5 * miss);
    EXPECT_NEAR(value(2), 1.0, 5e-4);
}

// The correlated bowl: covariance [[1, 1.8], [1.8, 4]] at UP 1, minimum (1, 2).
double bowl(const double* x) {
    const double u = x[0] - 1;
    const double v = x[1] - 2;
    return (u * u + v * v / 4 - 0.9 * u * v) / 0.19;
}

TEST(Minuit, MncontourStartsFromTheMinosExtremesAndGoesRound) {
    std::vector<double> xs;
    std::vector<double> ys;
    auto keep = [&](const std::vector<double>& x, const std::vector<double>& y, std::string_view, std::string_view) {
        xs = x;
        ys = y;
    };
    Script r{{"MIGRAD", "MNC 1 2 20"}, bowl};
    run(r, {0.0, 0.0}, keep);
    // Twenty points, the curve closed by the first again.
    ASSERT_EQ(xs.size(), 21u);
    ASSERT_EQ(ys.size(), 21u);
    EXPECT_EQ(xs.front(), xs.back());
    // The MINOS extremes X-, Y-, X+, Y+ in their places round the contour.
    const std::pair<std::size_t, std::pair<double, double>> extremes[] = {
        {0, {0.0, 0.2}}, {1, {0.1, 0.0}}, {10, {2.0, 3.8}}, {11, {1.9, 4.0}}};
    for (const auto& [i, xy] : extremes) {
        EXPECT_NEAR(xs[i], xy.first, 1e-6) << i;
        EXPECT_NEAR(ys[i], xy.second, 1e-6) << i;
    }
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double p[2] = {xs[i], ys[i]};
        EXPECT_NEAR(bowl(p), 1.0, 1e-3) << i;
        area += xs[i] * ys[i + 1] - xs[i + 1] * ys[i];
    }
    EXPECT_GT(area, 0.0);  // anticlockwise
    // Its MINOS steps are the parameters' MINOS errors now.
    double plus = 0, minus = 0, parab = 0, glob = 0;
    minuit::mnerrs(2, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 2.0, 1e-6);
    EXPECT_NEAR(minus, -2.0, 1e-6);
    EXPECT_TRUE(printed(r, " START MNCONTOUR CALCULATION OF  20 POINTS ON CONTOUR."));
    EXPECT_TRUE(printed(r, "   20 POINTS ON CONTOUR.   FMIN="));
}

TEST(Minuit, MinosAtALimitAndAcrossAWell) {
    // A minimum on a limit: the negative side is "at limit", its error 0, still SUCCESSFUL.
    Script r{{"SET LIMITS 1 0 5", "MIGRAD", "MINOS"}, [](const double* x) {
              return 4 * x[0] * x[0] + (x[1] - 1) * (x[1] - 1);
          }};
    run(r, {1.0, 0.0});
    double plus = 0, minus = 9, parab = 0, glob = 0;
    minuit::mnerrs(1, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 0.49890, 2e-5);  // the classic value (exact 0.5)
    EXPECT_EQ(minus, 0.0);
    EXPECT_TRUE(printed(r, "EXCEEDS ITS LIMIT."));
    EXPECT_TRUE(printed(r, "FROM MINOS     STATUS=SUCCESSFUL"));
    EXPECT_TRUE(printed(r, "       at limit   "));
    // The same limit below a lower well sends MINOS back to MIGRAD, which ends in that well.
    auto well = [](const double* x) {
        return (x[0] * x[0] - 1) * (x[0] * x[0] - 1) + 0.3 * x[0] + (x[1] - 0.5) * (x[1] - 0.5);
    };
    Script lower{{"SET LIMITS 1 -1.3 5", "MIGRAD", "MINOS"}, well};
    run(lower, {0.8, 0.0});
    EXPECT_TRUE(printed(lower, "STATUS=NEW MINIMU"));
    EXPECT_TRUE(printed(lower, " NEW MINIMUM FOUND.  GO BACK TO MINIMIZATION STEP."));
    EXPECT_NEAR(value(1), -1.0355787140888542, 2e-4);
    minuit::mnerrs(1, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 0.70540, 2e-5);  // the classic value
    EXPECT_EQ(minus, 0.0);
}

TEST(Minuit, CallsGrowWithTheStrategy) {
    int previous = 0;
    for (const std::string strategy : {"0", "1", "2"}) {
        Script r{{"SET STRATEGY " + strategy, "MIGRAD"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_NEAR(value(1), 1.0, 1e-5) << strategy;
        EXPECT_NEAR(value(2), 2.0, 1e-5) << strategy;
        // Strategy 0 verifies nothing: one exact step leaves MIGRAD's own matrix too
        // uncertain to keep, and the error is still the start step.
        EXPECT_NEAR(error(1), strategy == "0" ? 0.1 : 1.0, 1e-3) << strategy;
        EXPECT_GT(r.calls, previous) << strategy;
        previous = r.calls;
    }
}

TEST(Minuit, SimplexAndMinimizeFindTheMinimum) {
    // SIMPLEX stops once the values over its simplex differ by less than the tolerance
    // (times UP); MINIMIZE is MIGRAD.
    const struct {
        std::string command;
        double within;
    } cases[] = {{"SIMPLEX", 0.1}, {"MINIMIZE", 1e-8}, {"sim 2000 0.01", 0.01}};
    for (const auto& c : cases) {
        Script r{{c.command}, quadratic};
        run(r, {0.0, 0.0});
        const double x[] = {value(1), value(2)};
        EXPECT_LT(quadratic(x), c.within) << c.command;
    }
}

TEST(Minuit, NonFiniteValuesAreWorseThanAnyFiniteOne) {
    // Infinite left of 0.5: SIMPLEX and MIGRAD must walk around it, not into it.
    for (const std::string command : {"SIMPLEX", "MIGRAD"}) {
        Script r{{command}, [](const double* x) {
                  return x[0] < 0.5 ? INFINITY : (x[0] - 0.6) * (x[0] - 0.6);
              }};
        run(r, {2.0});
        EXPECT_GE(value(1), 0.5) << command;
        EXPECT_NEAR(value(1), 0.6, command == "SIMPLEX" ? 0.1 : 0.02) << command;
    }
}

TEST(Minuit, MigradFromAPointWithoutValueFails) {
    Script r{{"MIGRAD"}, [](const double* x) { return x[0] < 0.5 ? NAN : (x[0] - 1) * (x[0] - 1); }};
    run(r, {0.0});
    EXPECT_TRUE(printed(r, "FROM MIGRAD    STATUS=FAILED"));
    EXPECT_EQ(value(1), 0.0);
}

TEST(Minuit, FixAndRelease) {
    Script r{{"FIX 2", "MIGRAD", "RETURN"}, [](const double* x) {
              return (x[0] - 1) * (x[0] - 1) + (x[0] - x[1]) * (x[0] - x[1]) + x[1] * x[1];
          }};
    run(r, {0.0, 0.5});
    // With y held at 0.5: f = (x-1)^2 + (x-0.5)^2 + 0.25, least at x = 0.75, error sqrt(1/2).
    EXPECT_NEAR(value(1), 0.75, 1e-6);
    EXPECT_EQ(value(2), 0.5);
    EXPECT_EQ(error(2), 0.0);
    EXPECT_NEAR(error(1), std::sqrt(0.5), 1e-5);
    double emat[4];
    minuit::mnemat(emat, 2);
    EXPECT_EQ(emat[1], 0.0);
    EXPECT_EQ(emat[2], 0.0);
    EXPECT_EQ(emat[3], 0.0);
    std::string name;
    double v = 0, e = 0, lo = 0, hi = 0;
    int internal = -5;
    minuit::mnpout(2, name, v, e, lo, hi, internal);
    EXPECT_EQ(internal, 0);

    Script again{{"FIX 2", "RELEASE 2", "MIGRAD"}, r.f};
    run(again, {0.0, 0.5});
    // Both free: the minimum of 2x^2 - 2x + 1 - 2xy + 2y^2 is at (2/3, 1/3).
    EXPECT_NEAR(value(1), 2.0 / 3.0, 1e-5);
    EXPECT_NEAR(value(2), 1.0 / 3.0, 1e-5);
    EXPECT_GT(error(2), 0.0);
}

TEST(Minuit, TablesIndentNamesAndShowErrdefAsTheClassicLibrary) {
    // A name stands after half the fewest trailing blanks of any parameter's ten-letter
    // name, and one blank more; a fixed parameter's name counts too.
    struct Indent {
        std::vector<std::string> names;
        std::string command;
        std::string row;
    };
    const Indent indents[] = {
        {{"A"}, "SHOW PAR", "   1      A         1.0000"},
        {{"AB"}, "SHOW PAR", "   1      AB        1.0000"},
        {{"ABC"}, "SHOW PAR", "   1     ABC        1.0000"},
        {{"ABCD"}, "SHOW PAR", "   1     ABCD       1.0000"},
        {{"ABCDE"}, "SHOW PAR", "   1    ABCDE       1.0000"},
        {{"ABCDEFGHI"}, "SHOW PAR", "   1  ABCDEFGHI     1.0000"},
        {{"ABCDEFGHIJ"}, "SHOW PAR", "   1  ABCDEFGHIJ    1.0000"},
        {{"ABCDEFGHIJ", "X"}, "SHOW PAR", "   2  X             1.0000"},
        {{"ABCDEFGHIJ", "X"}, "FIX 1", "   2  X             1.0000"},
        {{"ABCDEFGHIJ", "X"}, "FIX 1", "   1  ABCDEFGHIJ    1.0000         fixed    "},
    };
    for (const Indent& c : indents) {
        Script r{{c.command, "SHOW PAR"}, [](const double* x) { return x[0] * x[0]; }};
        run(r, std::vector<double>(c.names.size(), 1.0), {}, c.names);
        EXPECT_TRUE(printed(r, c.row)) << c.row;
    }
    // ERR DEF in G10.3, whatever UP is.
    const std::pair<std::string, std::string> errdefs[] = {
        {"0.5", "ERR DEF= 0.500    "}, {"4", "ERR DEF=  4.00    "},  {"50", "ERR DEF=  50.0    "},
        {"0.05", "ERR DEF= 0.500E-01"}, {"1234.5", "ERR DEF= 0.123E+04"},
    };
    for (const auto& [up, line] : errdefs) {
        Script r{{"SET ERRDEF " + up, "MIGRAD"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_TRUE(printed(r, std::string(31, ' ') + line)) << up;
        EXPECT_TRUE(printed(r, "NPAR=  2    " + line)) << up;
    }
}

TEST(Minuit, StateLineCountsKeepTheirWidths) {
    // The calls since the FROM word fill six columns and the total nine, with no blank kept
    // before a count that fills its field; a count too wide for it is shown as stars.
    struct Counts {
        int calls;
        int total;
        std::string text;
    };
    const Counts counts[] = {
        {123456, 123456789, "STATUS=CALL LIMIT123456 CALLS123456789 TOTAL"},
        {1234567, 1234567890, "STATUS=CALL LIMIT****** CALLS********* TOTAL"},
        {7, 42, "STATUS=CALL LIMIT     7 CALLS       42 TOTAL"},
    };
    for (const Counts& c : counts) {
        Script r{{"MIGRAD"}, quadratic};
        run(r, {0.0, 0.0});
        minuit::minuit_state.last_status = "CALL LIMIT";
        minuit::minuit_state.last_calls = c.calls;
        minuit::minuit_state.total_calls = c.total;
        r.output.clear();
        minuit::print_last_status();
        EXPECT_TRUE(printed(r, " FROM MIGRAD    " + c.text)) << c.calls;
    }
}

TEST(Minuit, MinosAtPrintoutThreeShowsATrialWithoutValue) {
    // Beyond x = 1.52 the function has no value: MINOS's first trial on the positive side
    // lands there, and its minimisation is shown as failed, with no matrix and no EDM.
    Script r{{"SET PRINTOUT 3", "MIGRAD", "MINOS 0 1"}, [](const double* x) {
              const double a = x[0] - 0.5;
              const double b = x[1] - 1.0;
              return x[0] > 1.52 ? NAN : a * a + b * b + 0.5 * a * b;
          }};
    run(r, {0.0, 0.0});
    EXPECT_TRUE(printed(r, " RELATIVE CHANGE IN COV. MATRIX="));
    EXPECT_TRUE(printed(r, " START MIGRAD MINIMIZATION.  STRATEGY 0.  CONVERGENCE WHEN EDM .LT. 0.50E-04"));
    EXPECT_TRUE(printed(r, " MIGRAD TERMINATED WITHOUT CONVERGENCE."));
    EXPECT_TRUE(printed(r, "EDM= unknown      STRATEGY= 0      NO ERROR MATRIX"));
}

TEST(Minuit, ErrdefFourDoublesTheErrors) {
    Script r{{"MIGRAD", "SET ERRDEF 4", "HESSE", "MINOS"}, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_NEAR(error(1), 2.0, 1e-5);
    EXPECT_NEAR(error(2), 2 * 0.316227766016838, 1e-5);
    double plus = 0, minus = 0, parab = 0, glob = 0;
    minuit::mnerrs(1, plus, minus, parab, glob);
    EXPECT_NEAR(plus, 2.0, 1e-4);
    EXPECT_NEAR(minus, -2.0, 1e-4);
}

TEST(Minuit, AsymmetricMinosErrors) {
    Script r{{"MIGRAD", "MINOS"}, [](const double* x) { return x[0] > 0 ? std::log(x[0]) * std::log(x[0]) : NAN; }};
    run(r, {2.0});
    double plus = 0, minus = 0, parab = 0, glob = 0;
    minuit::mnerrs(1, plus, minus, parab, glob);
    // The crossings at e and 1/e, measured from where MIGRAD stopped.
    EXPECT_NEAR(value(1) + plus, std::exp(1.0), 1e-4);
    EXPECT_NEAR(value(1) + minus, std::exp(-1.0), 1e-4);
}

TEST(Minuit, CorrelatedMinosProfilesTheOthers) {
    // f = x^2 + y^2 + x y: V = 2 H^-1 = [[4/3, -2/3], [-2/3, 4/3]]; MINOS errors sqrt(4/3).
    Script r{{"MIGRAD", "MINOS"}, [](const double* x) { return x[0] * x[0] + x[1] * x[1] + x[0] * x[1]; }};
    run(r, {1.0, -2.0});
    double emat[4];
    minuit::mnemat(emat, 2);
    EXPECT_NEAR(emat[0], 4.0 / 3.0, 1e-6);
    EXPECT_NEAR(emat[1], -2.0 / 3.0, 1e-6);
    double plus = 0, minus = 0, parab = 0, glob = 0;
    minuit::mnerrs(2, plus, minus, parab, glob);
    EXPECT_NEAR(plus, std::sqrt(4.0 / 3.0), 1e-4);
    EXPECT_NEAR(minus, -std::sqrt(4.0 / 3.0), 1e-4);
    EXPECT_NEAR(glob, 0.5, 1e-6);
}

TEST(Minuit, ValuesBeforeAnyMatrix) {
    Script r{{"SET PARAMETER 1 3", "SHOW PARAMETERS"}, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_EQ(value(1), 3.0);
    EXPECT_EQ(error(1), 0.1);  // the start step
    double emat[4] = {9, 9, 9, 9};
    minuit::mnemat(emat, 2);
    for (const double e : emat) EXPECT_EQ(e, 0.0);
    double plus = 9, minus = 9, parab = 9, glob = 9;
    minuit::mnerrs(1, plus, minus, parab, glob);
    EXPECT_EQ(plus, 0.0);
    EXPECT_EQ(minus, 0.0);
    // SHOW calls the function once where its value is not known yet; the end of input leaves
    // as RETURN does, with one call with iflag 3 at the current point.
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.last_iflag, 3);
    EXPECT_EQ(r.last_x[0], 3.0);
}

TEST(Minuit, BadCommandsAreNumberedAndTheLoopGoesOn) {
    const std::vector<std::string> bad = {"FIX 9",  "FIX",       "RELEASE 1",    "SET RANDOM 0", "SET OUTPUT 9",
                                          "SET FOO 1", "SHOW", "MINOS 10 3",
                                          "MNCONTOUR 1 1", "MNC 1 2 3", "CONTOUR 1 2 0", "CONTOUR 1 2 2 3",
                                          "SHOW FOO"};
    for (const std::string& command : bad) {
        Script r{{command, "mig"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_NEAR(value(1), 1.0, 1e-6) << command;
        // Numbered and echoed, then the refusal, in lines of at most 80 columns.
        EXPECT_TRUE(printed(r, " **    2 **MIG ")) << command;
        std::size_t echo = 0;
        while (echo < r.output.size() && r.output[echo].find(" **    1 **") != 0) ++echo;
        ASSERT_LT(echo + 2, r.output.size()) << command;
        EXPECT_NE(r.output[echo + 2], " **********") << command;
        for (const std::string& l : r.output) EXPECT_LE(l.size(), 80u) << l;
    }
    // An unknown command is numbered and echoed like any other, then ignored: a word whose
    // first three letters name no command, or a word of fewer letters.
    for (const std::string command : {"FROB 1 2", "MI", "HE 5"}) {
        Script r{{command, "mig"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_NEAR(value(1), 1.0, 1e-6) << command;
        EXPECT_TRUE(printed(r, "UNKNOWN COMMAND IGNORED:")) << command;
        EXPECT_TRUE(printed(r, " **    2 **MIG ")) << command;
    }
    Script r{{"frob 1 2"}, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_TRUE(printed(r, " **    1 **FROB    1.000       2.000    "));
    EXPECT_TRUE(printed(r, "           UNKNOWN COMMAND IGNORED:FROB "));
    EXPECT_FALSE(printed(r, "IGNORED:FROB    1.000"));
    // A number field that cannot be read: the line is neither run nor numbered; numbers
    // without a command word are a blank command.
    Script unread{{"MIGRAD 5 x", "12 3", "mig"}, quadratic};
    run(unread, {0.0, 0.0});
    EXPECT_NEAR(value(1), 1.0, 1e-6);
    EXPECT_TRUE(printed(unread, " FORMAT ERROR IN NUMERIC FIELD: \"X\""));
    EXPECT_TRUE(printed(unread, " COMMAND CANNOT BE INTERPRETED"));
    EXPECT_TRUE(printed(unread, "           BLANK COMMAND IGNORED."));
    EXPECT_TRUE(printed(unread, " **    2 **MIG "));
}

TEST(Minuit, TheReaderGivesUpAfterAHundredRefusals) {
    // Lines not read, unknown commands and refused ones count together (blank ones do not);
    // the hundred and first ends the input, and the lines after it are not read.
    for (const bool one_more : {false, true}) {
        std::vector<std::string> lines;
        for (int i = 0; i < 50; ++i) {
            lines.emplace_back("MIGRAD 1X");
            lines.emplace_back("FOO");
        }
        lines.emplace_back("");
        if (one_more) lines.emplace_back("SCAN 5");
        lines.emplace_back("mig");
        Script r{lines, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_NEAR(value(1), one_more ? 0.0 : 1.0, 1e-6) << one_more;
        EXPECT_EQ(printed(r, " **   52 **SCAN "), one_more);
        EXPECT_EQ(printed(r, " **   52 **MIG "), !one_more);
        EXPECT_TRUE(printed(r, " END OF MINIMISER COMMAND INPUT."));
    }
}

TEST(Minuit, NumberFieldsAreReadAsFortranReadsThem) {
    // Read: the number echoed; not read: the classic two lines, and the line not numbered.
    const std::vector<std::pair<std::string, std::string>> read = {
        {"1E-9", "  0.1000E-08"}, {"-.5", " -0.5000    "}, {"+3", "   3.000    "}, {"1-3", "  0.1000E-02"},
        {"2d2", "   200.0    "}, {"5.", "   5.000    "}, {"1Q1", "   10.00    "},
        {"1,,2", "   1.000       0.000       2.000    "}};
    for (const auto& [field, echo] : read) {
        Script r{{"FOO " + field}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_TRUE(printed(r, " **    1 **FOO " + echo)) << field;
    }
    for (const std::string field : {"1E", "1E+", "+", ".", "1.2.3", "1E5X", "0X10", "1 NAN", "1E999", "1 -INF"}) {
        Script r{{"FOO " + field, "FOO"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_TRUE(printed(r, " COMMAND CANNOT BE INTERPRETED")) << field;
        EXPECT_TRUE(printed(r, " **    1 **FOO ")) << field;
        EXPECT_FALSE(printed(r, " **    2 **")) << field;
    }
}

TEST(Minuit, NumbersBeyondThoseACommandReadsAreNotRead) {
    // A command reads the numbers it takes, a missing one as 0; the others are not read.
    const std::vector<std::pair<std::string, std::string_view>> cases = {
        {"SET ERRDEF 4 2", "ERR DEF=  4.00"}, {"HESSE 5 6", " COVARIANCE MATRIX CALCULATED SUCCESSFULLY"},
        {"CALL FCN 4 2", "FROM CALl fcn"}, {"SET PAGE 7 8", " PAGE THROW CARRIAGE CONTROL =  7"},
        {"SET PAGE", " NO PAGE THROWS IN MINUIT OUTPUT"}, {"MIGRAD -5 0 6 7 8", "FROM MIGRAD    STATUS=CONVERGED"},
        {"SCAN 1 5 0 2 9", "FROM SCAn"}, {"MNCONTOUR 1 2 4 9", "FROM MNContou  STATUS=SUCCESSFUL"}};
    for (const auto& [command, seen] : cases) {
        Script r{{command, "SHOW PAR"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_TRUE(printed(r, seen)) << command;
        EXPECT_FALSE(printed(r, "expected")) << command;
    }
}

TEST(Minuit, CommandWordsByTheirFirstThreeLetters) {
    // The words before the first number are the command's: its first three letters choose it
    // (MINO for MINOS, as MIN chooses MINIMIZE), the rest is not read.
    const std::vector<std::pair<std::string, std::string_view>> cases = {
        {"MIN", " START MIGRAD MINIMIZATION."}, {"MIGRD 50", "FROM MIGRAD    STATUS=CONVERGED"},
        {"MIGRAD NOW", "FROM MIGRAD    STATUS=CONVERGED"}, {"MINOTAUR", "FROM MINOS     STATUS=SUCCESSFUL"},
        {"HEL", " MIGrad     variable metric"}, {"SET ERR DEF 4", "ERR DEF=  4.00"},
        {"SHO PARAMETERS 7", "  EXT PARAMETER"}, {"CALL FCN 4", " **    1 **CALL FCN    4.000    "}};
    for (const auto& [command, seen] : cases) {
        Script r{{command, "HESSE"}, quadratic};
        run(r, {0.0, 0.0});
        EXPECT_TRUE(printed(r, seen)) << command;
        EXPECT_FALSE(printed(r, "IGNORED")) << command;
        EXPECT_FALSE(printed(r, "UNKNOWN")) << command;
    }
}

TEST(Minuit, EveryCommandAndKeywordByItsShortestForm) {
    // Each command and each SET and SHOW keyword by its fewest letters (and a command by its
    // whole word in lower case) is known, numbered and echoed (MIGRAD back from where JUMP
    // went); HESSE then finds the matrix.
    const std::vector<std::string> commands = {
        "MINI",  "SEE",   "SIM",    "MIG",     "MINO 0 1", "HES 5",      "SHO FCN", "TOP",    "FIX 1",
        "REL 1", "FIX 2", "RES",    "SCA 1",   "CON 1 2",  "SAV",        "IMP",     "CAL 4",  "STA",  "MNC 1 2 4",
        "JUM",   "MIG",   "HELP",  "PRINTOUT 1", "GRADIENT", "COVARIANCE", "MATOUT", "ERROR DEF 1", "LIMITS",
        "PUNCH", "hesse"};
    std::vector<std::string> lines = commands;
    for (const std::string keyword :
         {"FCN", "PAR", "LIM", "COV", "COR", "PRI", "NOG", "GRA", "ERR", "INP", "WID", "LIN", "NOW", "WAR", "RAN",
          "TIT", "STR", "EIG", "PAG", "MIN", "EPS", "OUT", "BAT", "INT", "VER", "NOD", "DEB"})
        lines.push_back("SHOW " + keyword);
    lines.push_back("CALL FCN 4");
    Script r{lines, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_FALSE(printed(r, "UNKNOWN COMMAND"));
    EXPECT_FALSE(printed(r, "expected"));
    EXPECT_TRUE(printed(r, " **   58 **CALL FCN    4.000    "));
    EXPECT_TRUE(printed(r, " **   30 **HESSE "));
    EXPECT_NEAR(value(1), 1.0, 1e-4);
    EXPECT_NEAR(error(1), 1.0, 1e-4);
    // What some of them print, as the classic library prints it.
    for (const std::string_view line :
         {" NOGRAD IS SET.  DERIVATIVES NOT COMPUTED IN FCN.", "          PAGE WIDTH IS SET TO 120 COLUMNS",
          "          PAGE LENGTH IS SET TO  56 LINES", " MINUIT WARNING MESSAGES ARE REPORTED  ",
          " PAGE THROW CARRIAGE CONTROL =  1", " THIS IS MINUIT VERSION:96.03 ", "  MINUIT PRIMARY OUTPUT TO UNIT   6",
          " ERRORS CORRESPOND TO FUNCTION CHANGE OF   1.0000    ",
          " FLOATING-POINT NUMBERS ASSUMED ACCURATE TO   0.888E-15", " CURRENT PRINTOUT LEVEL IS  1: NORMAL OUTPUT"})
        EXPECT_TRUE(printed(r, line)) << line;
}

TEST(Minuit, HelpListsEveryCommandWithinEightyColumns) {
    // HELP names each command the prompt takes, the old forms too, by the word written with
    // its letters that count in capitals; no line of HELP or of HELP word is over 80 columns.
    const std::vector<std::string> words = {
        "CALL",   "CLEAR",  "CONTOUR", "END",     "EXIT",    "FIX",     "HELP",   "HESSE",      "IMPROVE",
        "JUMP",   "MIGRAD", "MINIMIZE", "MINOS",  "MNCONTOUR", "PARAMETERS", "RELEASE", "RESTORE", "RETURN",
        "SAVE",   "SCAN",   "SEEK",    "SET",     "SHOW",    "SIMPLEX", "STANDARD", "STOP",      "TOP",
        "COVARIANCE", "ERROR", "GRADIENT", "LIMITS", "MATOUT", "PRINTOUT", "PUNCH"};
    std::vector<std::string> lines = {"HELP"};
    for (const std::string& w : words) lines.push_back("HELP " + w);
    Script r{lines, quadratic};
    run(r, {0.0, 0.0});
    EXPECT_FALSE(printed(r, "Unknown MINUIT command"));
    for (const std::string& w : words) {
        const bool listed = std::any_of(r.output.begin(), r.output.end(), [&](const std::string& line) {
            if (line.size() < w.size() + 2 || line[0] != ' ' || line[w.size() + 1] != ' ') return false;
            std::string head = line.substr(1, w.size());
            for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return head == w;
        });
        EXPECT_TRUE(listed) << w;
    }
    for (const std::string& line : r.output) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Minuit, SettingsChangeWhatShowAndThePlotsSay) {
    Script r{{"SET WID 70", "SET LIN 30", "SET PAG 0", "SET RAN 777", "SET TITLE", "a fit", "SET NOW", "SET EPS 1E-12",
              "SET BAT", "SET DEB 3", "SHOW WID", "SHOW LIN", "SHOW PAG", "SHOW RAN", "SHOW TIT", "SHOW WAR",
              "SHOW INP", "SHOW DEB", "SHOW EPS", "MIGRAD", "SCAN 1"},
             quadratic};
    run(r, {0.0, 0.0});
    for (const std::string_view line :
         {"          PAGE WIDTH IS SET TO  70 COLUMNS", "          PAGE LENGTH IS SET TO  30 LINES",
          " PAGE THROW CARRIAGE CONTROL =  0", " MINUIT RNDM SEED IS CURRENTLY=       777",
          " TITLE OF CURRENT TASK IS:a fit", " MINUIT WARNING MESSAGES ARE SUPPRESSED",
          " INPUT NOW BEING READ IN BATCH MODE       FROM UNIT NO.  5", "          DEBUG OPTION  3 IS ON  :SECOND DERIVATIVES",
          " FLOATING-POINT NUMBERS ASSUMED ACCURATE TO   0.100E-11", "0SCAN OF PARAMETER NO.  1,  P1"})
        EXPECT_TRUE(printed(r, line)) << line;
    // The scan's plot fits the narrower, shorter page.
    std::size_t first = 0;
    while (first < r.output.size() && r.output[first].find("SCAN OF") != 1) ++first;
    std::size_t last = first;
    while (last < r.output.size() && r.output[last].find("ONE COLUMN") == std::string::npos) ++last;
    ASSERT_LT(last, r.output.size());
    EXPECT_LE(last - first, 31u);
    EXPECT_GE(last - first, 20u);
    for (std::size_t i = first; i < last; ++i) EXPECT_LE(r.output[i].size(), 70u) << r.output[i];
}

TEST(Minuit, WarningsHeldBackAndListed) {
    // A flat direction: HESSE forces the matrix positive-definite, with a warning.
    const auto flat = [](const double* x) { return (x[0] + x[1] - 1) * (x[0] + x[1] - 1); };
    Script r{{"SET NOWARNINGS", "HESSE", "SET WARNINGS", "SET WARNINGS", "HESSE"}, flat};
    run(r, {0.0, 0.0});
    std::size_t listed = 0;
    std::size_t shown = 0;
    for (const std::string& l : r.output) {
        if (l.find(" MINUIT WARNING MESSAGE") != std::string::npos && l.find(" SUPPRESSED.") != std::string::npos)
            ++listed;
        if (l == " MINUIT WARNING IN HESSE   ") ++shown;
    }
    EXPECT_EQ(listed, 1u);  // the second SET WARNINGS has nothing to list
    EXPECT_EQ(shown, 1u);   // the second HESSE warns as it goes
    EXPECT_TRUE(printed(r, "  CALLS  ORIGIN         MESSAGE"));
    EXPECT_TRUE(printed(r, " HESSE      MATRIX FORCED POS-DEF BY ADDING"));
}

TEST(Minuit, ClearAndNewDefinitions) {
    // CLEAR forgets the parameters and the calls; PARAMETERS reads definitions up to a blank
    // line, refusing bad ones; ERRDEF stays.
    Script r{{"SET ERR 4", "MIGRAD", "CLEAR", "PARAMETERS", "1 'A' 3.0 0.5", "2, B, 1, 0.2, -5, 5", "3 'C' x 1",
              "", "SHOW LIMITS", "MIGRAD"},
             quadratic};
    run(r, {0.0, 0.0});
    EXPECT_TRUE(printed(r, " MINUIT MEMORY CLEARED. NO PARAMETERS NOW DEFINED."));
    EXPECT_TRUE(printed(r, "     1 'A         '    3.0000      0.50000         no limits"));
    EXPECT_TRUE(printed(r, "     2 'B         '    1.0000      0.20000      -5.0000       5.0000    "));
    EXPECT_TRUE(printed(r, " expected: k 'name' value step [low high]"));
    EXPECT_TRUE(printed(r, "    " + std::string(75, '*')));
    EXPECT_TRUE(printed(r, " **    4 **SHOW LIMITS "));  // PARAMETERS and the definitions are not numbered
    EXPECT_NEAR(value(1), 1.0, 1e-2);
    EXPECT_NEAR(error(1), 2.0, 1e-2);
    EXPECT_EQ(parameter(2).name, "B         ");
    EXPECT_EQ(parameter(2).upper, 5.0);
    EXPECT_EQ(parameter(3).internal, -1);  // refused, so not defined
}

TEST(Minuit, TheInterruptKeyEndsTheMinimiserAtTheBestPoint) {
    Script r{{"MIGRAD", "HESSE"}, quadratic};
    ctrlc.ctrlc_called = 1;
    run(r, {0.0, 0.0});
    ctrlc.ctrlc_called = 0;
    EXPECT_TRUE(printed(r, " interrupted"));
    EXPECT_FALSE(printed(r, "**HESSE"));
    // Leaving still tells the function the point kept.
    EXPECT_EQ(r.last_iflag, 3);
    EXPECT_EQ(r.calls, 1);
}

// Typed at the prompt, the key stops the method in the middle of a call and the loop reads
// on from the lowest point met; a command from SET INPUT's file still ends the loop.
TEST(Minuit, TheInterruptKeyAtThePromptStopsOnlyTheMethod) {
    const std::string file = ::testing::TempDir() + "minuit_key_input_" + std::to_string(::getpid()) + ".txt";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("MIGRAD\nSHOW FCN\n", f);
        std::fclose(f);
    }
    minuit::Dialogue typed;
    typed.key_resumes = true;
    struct Case {
        std::vector<std::string> lines;
        bool resumes;
    };
    for (const Case& c : {Case{{"MIGRAD", "SHOW FCN", "RETURN"}, true}, Case{{"SET INPUT " + file, "SHOW FCN"}, false}}) {
        Script r{c.lines, quadratic};
        r.key_at = 9;
        run(r, {0.0, 0.0}, {}, {}, typed);
        const std::string what = c.lines.front();
        EXPECT_TRUE(printed(r, " MIGRAD interrupted")) << what;
        EXPECT_EQ(printed(r, "STATUS=INTERRUPT"), c.resumes) << what;
        EXPECT_EQ(interrupt_pending(), !c.resumes) << what;
        ctrlc.ctrlc_called = 0;
        // The closing call is at the point kept, a lower one than the start.
        EXPECT_EQ(r.last_iflag, 3) << what;
        EXPECT_EQ(r.last_x, (std::vector<double>{value(1), value(2)})) << what;
        EXPECT_LT(quadratic(r.last_x.data()), quadratic(std::vector<double>{0.0, 0.0}.data())) << what;
    }
    std::remove(file.c_str());
}

TEST(Minuit, CrossingSearchesEndOnEveryKindOfRise) {
    using minuit::Crossing;
    struct Case {
        const char* what;
        std::function<double(double)> rise;
        double limit;
        Crossing::Kind kind;
        double a;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"parabola", [](double a) { return a * a; }, inf, Crossing::Kind::Found, 1.0},
        {"hump and well before the rise", [](double a) { return a < 4 ? std::sin(a) - 0.5 : (a - 4) * (a - 4); }, inf,
         Crossing::Kind::Found, 5.0},
        {"limit below the rise", [](double a) { return 0.25 * a * a; }, 1.5, Crossing::Kind::AtLimit, 1.5},
        {"no value beyond 0.5", [](double a) { return a < 0.5 ? a : NAN; }, inf, Crossing::Kind::NotFound, 0.0},
        {"never rising", [](double a) { return -a; }, inf, Crossing::Kind::NotFound, 0.0},
        {"infinite beyond 3", [](double a) { return a < 3 ? a / 4 : INFINITY; }, inf, Crossing::Kind::NotFound, 0.0},
    };
    for (const Case& c : cases) {
        minuit::LineSearch s;
        int calls = 0;
        s.rise = [&](double a) {
            ++calls;
            return c.rise(a);
        };
        s.limit = c.limit;
        const Crossing x = minuit::find_crossing(s);
        EXPECT_EQ(x.kind, c.kind) << c.what;
        if (c.kind != Crossing::Kind::NotFound) {
            EXPECT_NEAR(x.a, c.a, 1e-4) << c.what;
        }
        EXPECT_LT(calls, 130) << c.what;
    }
}

TEST(Minuit, RoundBinsOverRangesAndNoise) {
    // Widths are four-byte reals (0.2 is 0.20000000298...), as the classic scan steps by them.
    const double fifth = static_cast<double>(0.2F);
    const double hundredth = static_cast<double>(0.01F);
    struct Case {
        double low, high;
        int wanted;
        double bl, width;
        int count;
    };
    const Case cases[] = {
        // A minimum at 1 (just below) with its error 1: 12 points from -0.2 to 2.0.
        {0.99999999914709203 - 1.0000000000010709, 0.99999999914709203 + 1.0000000000010709, 20, -fifth, fifth, 11},
        // 2 +- 0.1 in 40 wanted: 0.005 has a mantissa just above 5 in rounding, so 0.01,
        // 22 points from 1.9 to 2.11.
        {1.9, 2.1, 40, 190 * hundredth, hundredth, 21},
        {3.0, 1.0, 4, 1.0, 1.0, 3},  // given the wrong way round
    };
    for (const Case& c : cases) {
        const minuit::Bins b = minuit::round_bins(c.low, c.high, c.wanted);
        EXPECT_DOUBLE_EQ(b.low, c.bl) << c.low;
        EXPECT_DOUBLE_EQ(b.width, c.width) << c.low;
        EXPECT_EQ(b.count, c.count) << c.low;
        EXPECT_DOUBLE_EQ(b.high, b.low + b.count * b.width) << c.low;
    }
    for (const double bad : {NAN, INFINITY}) {
        const minuit::Bins b = minuit::round_bins(0.0, bad, 10);
        EXPECT_EQ(b.count, 1);
        EXPECT_TRUE(minuit::line_printer_plot({{0.0, bad, '*'}}, {0.0, 0.0, ' '}).empty());
    }
}

TEST(Minuit, FailedEvaluationAbandonsTheCommandAndKeepsTheBestPoint) {
    // The function fails right of 0.5: MIGRAD stops, the loop goes on, and HESSE still works
    // near the point kept.
    Script r{{"MIGRAD", "SET PARAMETER 1 0.2", "CALL FCN 4", "SHOW FCN"}, [](const double* x) {
              return x[0] > 0.5 ? NAN : (x[0] - 1) * (x[0] - 1);
          }, true};
    run(r, {0.0});
    EXPECT_TRUE(printed(r, " function evaluation failed"));
    EXPECT_EQ(value(1), 0.2);
    EXPECT_TRUE(printed(r, " FCN=  0.6400000"));

    Script kept{{"MIGRAD"}, r.f, true};
    run(kept, {0.0});
    EXPECT_GT(value(1), 0.0);
    EXPECT_LE(value(1), 0.5);
}

TEST(Minuit, ParameterDefinitionsRefused) {
    current = nullptr;
    minuit::mninit([](std::string&) { return 1; }, [](std::string_view) {}, 7);
    int ierflg = 0;
    // Limits need lower < upper (both 0: none).
    minuit::mnparm(1, "A", 0.0, 0.1, 1.0, -1.0, ierflg);
    EXPECT_EQ(ierflg, 1);
    minuit::mnparm(1, "A", 0.0, 0.1, 1.0, 1.0, ierflg);
    EXPECT_EQ(ierflg, 1);
    minuit::mnparm(51, "A", 0.0, 0.1, 0.0, 0.0, ierflg);
    EXPECT_EQ(ierflg, 1);
    minuit::mnparm(1, "A", 0.0, 0.0, 0.0, 0.0, ierflg);
    EXPECT_EQ(ierflg, 1);
    minuit::mnparm(1, "ABCDEFGHIJKL", 0.0, 0.1, 0.0, 0.0, ierflg);
    EXPECT_EQ(ierflg, 0);
    std::string name;
    double v = 0, e = 0, lo = 0, hi = 0;
    int internal = 0;
    minuit::mnpout(1, name, v, e, lo, hi, internal);
    EXPECT_EQ(name, "ABCDEFGHIJ");
    EXPECT_EQ(internal, 1);
    // A start value outside its limits moves to their middle; mnpout gives the limits.
    minuit::mnparm(2, "B", 5.0, 0.1, -1.0, 3.0, ierflg);
    EXPECT_EQ(ierflg, 0);
    minuit::mnpout(2, name, v, e, lo, hi, internal);
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 3.0);
    EXPECT_NEAR(e, 0.1, 1e-3);
}

}  // namespace

// The eigenvalues the matrix repair prints and uses. At the start-up precision they are the
// exact ones; at SET EPS 1E-3 (tolerance its square root) the routine stops as soon as every
// off-diagonal element is within that tolerance, and a chain of five parameters with a unit
// diagonal gives the classic library's -0.2603E-01 0.3925E+00 0.1000E+01 0.1607E+01
// 0.2026E+01 (its shift 0.28059E-01 = 0.001 * 2.026 + 0.0260328), not the exact -0.02729 ...
TEST(MinuitAlgebra, EigenvaluesStopAtTheRepairTolerance) {
    minuit::Matrix chain(25, 0.0);
    for (int i = 0; i < 5; ++i) chain[static_cast<std::size_t>(i * 6)] = 1.0;
    const struct {
        int i, j;
        double v;
    } couplings[] = {{0, 1, -0.9727096060502984}, {1, 2, 0.2556549962824564}, {2, 3, -0.641688947919748}, {0, 4, 0.04696609769983256}};
    for (const auto& c : couplings) chain[static_cast<std::size_t>(c.i * 5 + c.j)] = chain[static_cast<std::size_t>(c.j * 5 + c.i)] = c.v;

    const minuit::Vector exact = minuit::symmetric_eigenvalues(chain, 5, 1e-6);
    const double expected_exact[] = {-0.027289552151, 0.391583899717, 1.0, 1.608416100283, 2.027289552151};
    const minuit::Vector coarse = minuit::symmetric_eigenvalues(chain, 5, std::sqrt(1e-3));
    const double expected_coarse[] = {-0.0260327, 0.392512, 1.0, 1.607421, 2.026100};
    double trace = 0.0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(exact[i], expected_exact[i], 1e-11) << i;
        EXPECT_NEAR(coarse[i], expected_coarse[i], 1e-6) << i;
        trace += coarse[i];
    }
    EXPECT_NEAR(trace, 5.0, 1e-12);

    // Ties and lattices: the identity, a matrix of ones, a pair.
    const struct {
        int n;
        minuit::Matrix a;
        minuit::Vector values;
    } cases[] = {
        {3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}},
        {4, minuit::Matrix(16, 1.0), {0, 0, 0, 4}},
        {2, {2, 1, 1, 2}, {1, 3}},
        {1, {-3}, {-3}},
    };
    for (const auto& c : cases) {
        const minuit::Vector v = minuit::symmetric_eigenvalues(c.a, c.n, 1e-6);
        ASSERT_EQ(v.size(), c.values.size());
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.values[i], 1e-12) << c.n << " " << i;
    }
    // A value that is not a number ends the iterations instead of looping.
    minuit::Matrix bad = {1, std::nan(""), std::nan(""), 1};
    EXPECT_EQ(minuit::symmetric_eigenvalues(bad, 2, 1e-6).size(), 2u);
}
