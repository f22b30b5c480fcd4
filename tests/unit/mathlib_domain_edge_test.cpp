// The mathematical functions at the edges of their domains, against the committed table
// tests/unit/data/mathlib_edge_reference.txt (made by tools/make_mathlib_edge_reference.py):
// points where a routine once gave a value orders of magnitude off, one that was not finite
// though the true value is, or a probability above 1.
#include "eval/function_table.h"
#include "eval/scalar_ops.h"
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "platform/int_conv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<double>;
using Routine = std::function<double(const Args&)>;

// Table arguments are doubles, and casting one outside the range of int is undefined, so extreme
// rows go through the saturating conversion.
int whole(double v) { return saturated_int(v); }

// A built-in of the evaluator's own (the inverse hyperbolic functions) by its table number.
double builtin(int ifunc, double x) {
    // The argument is handed over as a stack of one entry. A nonzero ier fails the test by itself,
    // whatever tolerance the row allows for the value.
    const std::array<double, 1> stack = {x};
    int ier = 0;
    const double v = calcfn(1, ifunc, 0, stack, ier);
    EXPECT_EQ(ier, 0);
    return v;
}

// Maps the name in a row's first field to a call that unpacks the row's arguments by position. The
// lambdas index without checking the size, so a row must supply as many numbers as its routine
// reads, nine for WIGN9J.
const std::map<std::string, Routine>& routines() {
    namespace ml = mathlib;
    static const std::map<std::string, Routine> table = {
        {"CHISQ", [](const Args& a) { return ml::chisq(a[0], whole(a[1])); }},
        {"PROB", [](const Args& a) { return ml::prob(a[0], a[1]); }},
        {"FINELLIC", [](const Args& a) { return ml::finell(a[0], a[1]); }},
        {"EINELLIC", [](const Args& a) { return ml::einell(a[0], a[1]); }},
        {"AGAUSS", [](const Args& a) { return ml::agauss(a[0]); }},
        {"AERFC", [](const Args& a) { return ml::aerfc(a[0]); }},
        {"PSI", [](const Args& a) { return ml::psi(a[0]); }},
        {"BETA", [](const Args& a) { return ml::beta(a[0], a[1]); }},
        {"GAMMLN", [](const Args& a) { return ml::gammln(a[0]); }},
        {"GAMMAIN", [](const Args& a) { return ml::gammai(a[0], a[1]); }},
        {"GAMMATIN", [](const Args& a) { return ml::gamait(a[0], a[1]); }},
        {"GAMMACIN", [](const Args& a) { return ml::gamaic(a[0], a[1]); }},
        {"PLMN", [](const Args& a) { return ml::plmn(whole(a[0]), whole(a[1]), a[2]); }},
        {"LAGUERRE", [](const Args& a) { return ml::dlague(whole(a[0]), a[1]); }},
        {"CHLOGU", [](const Args& a) { return ml::chlogu(a[0], a[1], a[2]); }},
        {"CHISQINV", [](const Args& a) { return ml::chisqi(a[0], whole(a[1])); }},
        {"STUDENTI", [](const Args& a) { return ml::studin(a[0], whole(a[1])); }},
        {"ASINH", [](const Args& a) { return builtin(FN_ASINH, a[0]); }},
        {"ACOSH", [](const Args& a) { return builtin(FN_ACOSH, a[0]); }},
        {"ATANH", [](const Args& a) { return builtin(FN_ATANH, a[0]); }},
        {"ACSCH", [](const Args& a) { return builtin(FN_ACSCH, a[0]); }},
        {"WIGN9J", [](const Args& a) { return ml::wign9j(std::span<const double, 9>(a.data(), 9)); }},
        {"BETAIN", [](const Args& a) { return ml::betai(a[0], a[1], a[2]); }},
        {"POICA", [](const Args& a) { return ml::poica(a[0], whole(a[1]), a[2]); }},
    };
    return table;
}

TEST(MathlibDomainEdges, EveryRowWithinItsTolerance) {
    std::ifstream in(ORVANDA_SOURCE_DIR "/tests/unit/data/mathlib_edge_reference.txt");
    // Fatal on purpose: without the file the loop would read nothing, and only the row count at
    // the end would hint at the cause.
    ASSERT_TRUE(in.good());
    // Routines may warn on the way (DCOT near a multiple of pi, for one); only values count here.
    std::vector<std::string> messages;
    mathlib::math_message_sink.capture = &messages;
    std::vector<std::string> misses;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, value_text;
        double rel = 0.0, abs_tol = 0.0;
        // A row holds the name, the relative tolerance, the absolute tolerance, the expected value
        // and then the arguments.
        fields >> name >> rel >> abs_tol >> value_text;
        const double want = std::stod(value_text);
        Args args;
        // Reads until extraction fails, so the number of arguments is set by the row and not by
        // the loop.
        for (double v; fields >> v;) args.push_back(v);
        const auto routine = routines().find(name);
        if (routine == routines().end()) {
            misses.push_back("no routine for " + line);
            continue;
        }
        const double got = routine->second(args);
        ++rows;
        // These results must lie in [0,1] whatever the tolerance: 1 + 1e-12 could pass as close to
        // 1 and is still a miss.
        const bool probability = name == "CHISQ" || name == "PROB" || name == "BETAIN";
        const bool in_range = !probability || (got >= 0.0 && got <= 1.0);
        // The comparison is negated so that a NaN, for which <= is false, counts as a miss. The
        // larger tolerance applies: with rel 1e-9, abs_tol 1e-12 and want 100 it is 1e-7, and with
        // want 0 it is 1e-12.
        if (!(std::fabs(got - want) <= std::max(rel * std::fabs(want), abs_tol)) || !in_range) {
            std::ostringstream miss;
            miss.precision(17);
            // 17 significant digits identify a double exactly, so a reported value can be
            // reproduced.
            miss << line << "  got " << got;
            misses.push_back(miss.str());
        }
    }
    mathlib::math_message_sink.capture = nullptr;
    for (const std::string& miss : misses) ADD_FAILURE() << miss;
    // Keeps a table that was cut short from passing unnoticed. Rows without a routine are not
    // counted, as they skip the increment.
    EXPECT_GT(rows, 80);
}

// Where the true value is infinite the routine says so, with its own message and value.
TEST(MathlibDomainEdges, InfiniteIntegralKeepsItsMessage) {
    std::vector<std::string> messages;
    mathlib::math_message_sink.capture = &messages;
    const double f = mathlib::finell(1.0, 1.5707963267948966);
    // At modulus 1 the integrand is 1/|cos|, which is not integrable at pi/2. An upper limit of
    // 3.0 lies past that point, so it must get the same answer as the limit pi/2 itself.
    const double beyond = mathlib::finell(1.0, 3.0);
    mathlib::math_message_sink.capture = nullptr;
    EXPECT_EQ(f, 1e10);
    EXPECT_EQ(beyond, 1e10);
    // Two equal entries: each of the two calls prints its message once.
    EXPECT_EQ(messages, (std::vector<std::string>(2, "   FINELLIC -- INTEGRAL IS INFINITY")));
}

}  // namespace
