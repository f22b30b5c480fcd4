// The mathematical function library against the committed reference table
// (tests/unit/data/mathlib_reference.txt, made by tools/make_mathlib_reference.py).
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<double>;
using Routine = std::function<double(const Args&)>;

// Plain truncation, so the integer columns of the reference table must hold whole numbers within
// the range of int. Anything outside that range would be undefined behaviour in the cast.
int whole(double v) { return static_cast<int>(v); }

// Links the names used in the reference table to the library. The keys need not match the C++
// names, as KER calls aker and STUDENTI calls studin, so a new row has to use the key. Each lambda
// takes its arguments by position and without a size check: a row with too few numbers would read
// past the end of the vector.
const std::map<std::string, Routine>& routines() {
    namespace ml = mathlib;
    // Built on the first call and kept. Every call returns the same map, which the test needs, as
    // it compares an iterator from one call with end() from another.
    static const std::map<std::string, Routine> table = {
        {"GAMMA", [](const Args& a) { return ml::gamma(a[0]); }},
        {"FACTORIAL", [](const Args& a) { return ml::factor(whole(a[0])); }},
        {"LOGAM", [](const Args& a) { return ml::alogam(a[0]); }},
        {"GAMMLN", [](const Args& a) { return ml::gammln(a[0]); }},
        {"BETA", [](const Args& a) { return ml::beta(a[0], a[1]); }},
        {"BINOM", [](const Args& a) { return ml::binom(whole(a[0]), whole(a[1])); }},
        {"PSI", [](const Args& a) { return ml::psi(a[0]); }},
        {"GAMMAIN", [](const Args& a) { return ml::gammai(a[0], a[1]); }},
        {"GAMMACIN", [](const Args& a) { return ml::gamaic(a[0], a[1]); }},
        {"GAMMATIN", [](const Args& a) { return ml::gamait(a[0], a[1]); }},
        {"GAMMQ", [](const Args& a) { return ml::gammq(a[0], a[1]); }},
        {"BETAIN", [](const Args& a) { return ml::betai(a[0], a[1], a[2]); }},
        {"CHLOGU", [](const Args& a) { return ml::chlogu(a[0], a[1], a[2]); }},
        {"HYPGEO", [](const Args& a) { return ml::hypgeo(a[0], a[1], a[2], a[3]); }},
        {"GAUSS", [](const Args& a) { return ml::gauss(a[0]); }},
        {"FREQ", [](const Args& a) { return ml::freq(a[0]); }},
        {"AGAUSS", [](const Args& a) { return ml::agauss(a[0]); }},
        {"AERF", [](const Args& a) { return ml::aerf(a[0]); }},
        {"AERFC", [](const Args& a) { return ml::aerfc(a[0]); }},
        {"GAUSSIN", [](const Args& a) { return ml::gaussin(a[0]); }},
        {"CHISQ", [](const Args& a) { return ml::chisq(a[0], whole(a[1])); }},
        {"PROB", [](const Args& a) { return ml::prob(a[0], a[1]); }},
        {"CHISQINV", [](const Args& a) { return ml::chisqi(a[0], whole(a[1])); }},
        {"STUDENT", [](const Args& a) { return ml::stud(a[0], whole(a[1])); }},
        {"STUDENTI", [](const Args& a) { return ml::studin(a[0], whole(a[1])); }},
        {"FISHER", [](const Args& a) { return ml::fisher(whole(a[0]), whole(a[1]), a[2]); }},
        {"BIVARNOR", [](const Args& a) { return ml::bivnor(a[0], a[1], a[2]); }},
        {"NORMAL", [](const Args& a) { return ml::normal(a[0], a[1], a[2]); }},
        {"TINA", [](const Args& a) { return ml::tina(a[0], a[1], a[2], a[3]); }},
        {"VOIGT", [](const Args& a) { return ml::voigt(a[0], a[1], a[2], a[3]); }},
        {"AIRY", [](const Args& a) { return ml::airy(a[0]); }},
        {"BIRY", [](const Args& a) { return ml::biry(a[0]); }},
        {"BESI0", [](const Args& a) { return ml::besi0(a[0]); }},
        {"BESI1", [](const Args& a) { return ml::besi1(a[0]); }},
        {"BESK0", [](const Args& a) { return ml::besk0(a[0]); }},
        {"BESK1", [](const Args& a) { return ml::besk1(a[0]); }},
        {"BER", [](const Args& a) { return ml::ber(a[0]); }},
        {"BEI", [](const Args& a) { return ml::bei(a[0]); }},
        {"KER", [](const Args& a) { return ml::aker(a[0]); }},
        {"KEI", [](const Args& a) { return ml::akei(a[0]); }},
        {"STRUVE0", [](const Args& a) { return ml::strh0(a[0]); }},
        {"STRUVE1", [](const Args& a) { return ml::strh1(a[0]); }},
        {"EXPINT", [](const Args& a) { return ml::expint(a[0]); }},
        {"EI", [](const Args& a) { return ml::ei(a[0]); }},
        {"COSINT", [](const Args& a) { return ml::cosint(a[0]); }},
        {"SININT", [](const Args& a) { return ml::sinint(a[0]); }},
        {"FREC1", [](const Args& a) { return ml::frec1(a[0]); }},
        {"FRES1", [](const Args& a) { return ml::fres1(a[0]); }},
        {"FREC2", [](const Args& a) { return ml::frec2(a[0]); }},
        {"FRES2", [](const Args& a) { return ml::fres2(a[0]); }},
        {"ELLICK", [](const Args& a) { return ml::ellick(a[0]); }},
        {"ELLICE", [](const Args& a) { return ml::ellice(a[0]); }},
        {"DILOG", [](const Args& a) { return ml::dilog(a[0]); }},
        {"DAWSON", [](const Args& a) { return ml::dawson(a[0]); }},
        {"EXPN", [](const Args& a) { return ml::expn(a[0], whole(a[1])); }},
        {"FINELLIC", [](const Args& a) { return ml::finell(a[0], a[1]); }},
        {"EINELLIC", [](const Args& a) { return ml::einell(a[0], a[1]); }},
        {"FERDIRAC", [](const Args& a) { return ml::ferdir(a[0], a[1]); }},
        {"CHEBY", [](const Args& a) { return ml::cheby(whole(a[0]), a[1]); }},
        {"HERMITE", [](const Args& a) { return ml::hermit(whole(a[0]), a[1]); }},
        {"LEGENDRE", [](const Args& a) { return ml::dlegen(whole(a[0]), a[1]); }},
        {"LAGUERRE", [](const Args& a) { return ml::dlague(whole(a[0]), a[1]); }},
        {"JACOBI", [](const Args& a) { return ml::djacob(a[0], a[1], whole(a[2]), a[3]); }},
        {"POICA", [](const Args& a) { return ml::poica(a[0], whole(a[1]), a[2]); }},
        {"PLMU", [](const Args& a) { return ml::plmu(whole(a[0]), whole(a[1]), a[2]); }},
        {"PLMN", [](const Args& a) { return ml::plmn(whole(a[0]), whole(a[1]), a[2]); }},
        {"RADMAC", [](const Args& a) { return ml::radmac(whole(a[0]), a[1]); }},
        {"WALSH", [](const Args& a) { return ml::walsh(whole(a[0]), a[1]); }},
        {"CLEBSG", [](const Args& a) { return ml::clebsg(a); }},
        {"WIGN3J", [](const Args& a) { return ml::wign3j(a); }},
        {"WIGN6J", [](const Args& a) { return ml::wign6j(a[0], a[1], a[2], a[3], a[4], a[5]); }},
        {"RACAHC", [](const Args& a) { return ml::racahc(a[0], a[1], a[2], a[3], a[4], a[5]); }},
        {"JAHNUF", [](const Args& a) { return ml::jahnuf(a[0], a[1], a[2], a[3], a[4], a[5]); }},
        {"WIGN9J", [](const Args& a) { return ml::wign9j(std::span<const double, 9>(a.data(), 9)); }},
        {"DGAMMA", [](const Args& a) { return ml::dgamma(a[0]); }},
        {"DLNGAM", [](const Args& a) { return ml::dlngam(a[0]); }},
        {"DGAMR", [](const Args& a) { return ml::dgamr(a[0]); }},
        {"D9LGMC", [](const Args& a) { return ml::d9lgmc(a[0]); }},
        {"DLNREL", [](const Args& a) { return ml::dlnrel(a[0]); }},
        {"DEXPRL", [](const Args& a) { return ml::dexprl(a[0]); }},
        {"DLBETA", [](const Args& a) { return ml::dlbeta(a[0], a[1]); }},
        {"GAMRA", [](const Args& a) { return ml::gamra(a[0], a[1]); }},
        {"GAMRA1", [](const Args& a) { return ml::gamra1(a[0], a[1]); }},
        {"DCOT", [](const Args& a) { return ml::dcot(a[0]); }},
    };
    return table;
}

TEST(MathlibReference, EveryRowWithinItsTolerance) {
    // The path starts from a source directory fixed at compile time, so the test can run from any
    // working directory.
    std::ifstream in(ORVANDA_SOURCE_DIR "/tests/unit/data/mathlib_reference.txt");
    // Stops the test at once, since a missing table would otherwise look like a table with no
    // rows.
    ASSERT_TRUE(in.good());
    std::vector<std::string> messages;
    // One vector collects the messages of the whole table, as the last check counts them across
    // all rows and not row by row.
    mathlib::math_message_sink.capture = &messages;
    // Standard output is held while the table runs (VOIGT speaks through the common routines):
    // misses are reported after it.
    std::vector<std::string> misses;
    // From here until the capture ends nothing reaches the console, so the loop must not leave the
    // function early and has to store what it finds.
    testing::internal::CaptureStdout();
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        // The test for an empty line comes first because line[0] is looked at next.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        double rel = 0.0, abs_tol = 0.0;
        std::string value_text;
        // Fields are separated by blanks: name, relative tolerance, absolute tolerance, expected
        // value, arguments. They are read in this order and the arguments come last because their
        // number varies.
        fields >> name >> rel >> abs_tol >> value_text;
        // Converted from text with stod, which throws if the field holds no number, so a malformed
        // row ends the test and is not compared with 0.
        const double want = std::stod(value_text);
        Args args;
        // The stream fails at the end of the line, which ends the loop with all the arguments
        // collected.
        for (double v; fields >> v;) args.push_back(v);
        const auto routine = routines().find(name);
        if (routine == routines().end()) {
            // An unknown name counts as a miss and the loop goes on, so one run reports all the
            // rows that lack a routine.
            misses.push_back("no routine for " + line);
            continue;
        }
        const double got = routine->second(args);
        ++rows;
        // The more generous of the two bounds applies. With rel 1e-10 and abs_tol 1e-14, an
        // expected 50 allows 5e-9, while an expected 0 falls back on 1e-14, where a relative bound
        // alone would demand exact equality.
        const double allowed = std::max(rel * std::fabs(want), abs_tol);
        // Written as a negated <= so that a NaN result is a miss; a plain > would be false for it
        // and let the row pass.
        if (!(std::fabs(got - want) <= allowed)) {
            std::ostringstream miss;
            miss.precision(17);
            // The full row is repeated before the value, so the arguments and tolerances can be
            // read from the failure message alone.
            miss << line << "  got " << got;
            misses.push_back(miss.str());
        }
    }
    // The vector is local to this test, so the sink must let go of it before the function ends.
    mathlib::math_message_sink.capture = nullptr;
    // Ends the capture and drops the text. It has to come before the failures are added, or their
    // output would be swallowed with it.
    testing::internal::GetCapturedStdout();
    for (const std::string& miss : misses) ADD_FAILURE() << miss;
    // Guards against a shortened table. Only rows that reached a routine are counted, and at least
    // 601 of them are needed.
    EXPECT_GT(rows, 600);
    // Only BINOM's row that is too big speaks.
    EXPECT_EQ(messages, std::vector<std::string>{"  BINOM- RESULT OVERFLOWS BECAUSE N AND/OR M TOO BIG"});
}

}  // namespace
