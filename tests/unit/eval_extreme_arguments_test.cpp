// Every loop behind the built-in functions ends, whatever the values: each scalar function of
// the function table, at each argument position, on NaN, +-Inf, +-1e308, a subnormal and the
// largest count, and the whole-array functions that iterate on arrays holding such values or
// values of huge magnitude. A call ends within its bound of CPU time on its own or, where its
// cost grows with an argument's value, answers the interrupt flag within a bound in work.
// The symmetric eigen-solver's messages for values it cannot take are checked as well.
#include "eval_compile_test_support.h"
#include "store_test_support.h"

#include "eval/scalar_ops.h"
#include "mathlib/math_messages.h"
#include "platform/interrupt.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double slowdown = 3.0;
#else
constexpr double slowdown = 1.0;
#endif
// CPU seconds a call may spend on its own, and after the interrupt flag is raised.
constexpr double own_bound = 1.0 * slowdown;
constexpr double key_bound = 0.1 * slowdown;

double process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Spent {
    double total = 0.0;      // CPU seconds of the call
    double after_key = 0.0;  // of them, after the flag was raised
    bool key = false;        // whether it was
    [[nodiscard]] bool within() const { return total <= own_bound || (key && after_key <= key_bound); }
};

// Runs calls as a user would who presses the interrupt key once a call has run for `patience`
// on the clock: SIGINT goes to the calling thread, whose handler sets the flag as the
// program's does. A call still running after a minute ends the test program, naming the call:
// a loop that neither ends nor reads the flag.
class KeyWatch {
public:
    KeyWatch() : thread_([this] { watch(); }) {
        struct sigaction key{};
        key.sa_handler = ctrlc_handler;
        sigemptyset(&key.sa_mask);
        sigaction(SIGINT, &key, &before_);
    }
    KeyWatch(const KeyWatch&) = delete;
    KeyWatch& operator=(const KeyWatch&) = delete;
    ~KeyWatch() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
        sigaction(SIGINT, &before_, nullptr);
        // What the bounds above rest on, for the record of a run on a busy machine.
        std::printf("CPU seconds at most: %.3f for a call on its own (%s), %.3f after the key (%s)\n", most_alone_,
                    most_alone_what_.c_str(), most_after_key_, most_after_key_what_.c_str());
    }

    template <class F>
    Spent run(const std::string& what, std::chrono::milliseconds patience, F&& call) {
        ctrlc.ctrlc_called = 0;
        const double start = process_cpu();
        {
            std::lock_guard lock(mutex_);
            what_ = what;
            patience_ = patience;
            caller_ = pthread_self();
            running_ = true;
            ++serial_;
            key_cpu_ = -1.0;
        }
        changed_.notify_all();
        call();
        const double end = process_cpu();
        Spent s;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            s.key = key_cpu_ >= 0.0;
            s.after_key = s.key ? end - key_cpu_ : 0.0;
        }
        changed_.notify_all();
        ctrlc.ctrlc_called = 0;
        s.total = end - start;
        if (!s.key && s.total > most_alone_) {
            most_alone_ = s.total;
            most_alone_what_ = what;
        }
        if (s.key && s.after_key > most_after_key_) {
            most_after_key_ = s.after_key;
            most_after_key_what_ = what;
        }
        return s;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || running_; });
            if (quit_) return;
            // Calls may follow each other faster than this thread wakes: each is told apart.
            const std::uint64_t serial = serial_;
            const auto ended = [this, serial] { return quit_ || !running_ || serial_ != serial; };
            if (changed_.wait_for(lock, patience_, ended)) continue;
            key_cpu_ = process_cpu();
            pthread_kill(caller_, SIGINT);
            if (changed_.wait_for(lock, 60s, ended)) continue;
            std::fprintf(stderr, "%s has not ended a minute after the interrupt flag\n", what_.c_str());
            std::_Exit(1);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    std::chrono::milliseconds patience_{0};
    pthread_t caller_{};
    struct sigaction before_{};
    bool running_ = false;
    std::uint64_t serial_ = 0;
    bool quit_ = false;
    double key_cpu_ = -1.0;
    double most_alone_ = 0.0;
    std::string most_alone_what_;
    double most_after_key_ = 0.0;
    std::string most_after_key_what_;
    std::thread thread_;
};

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Special {
    const char* name;
    double value;
};
// 2147483647 and the infinities reach the counts (degrees, degrees of freedom) saturated to
// the largest 4-byte count: seconds of work for a recurrence, unless it answers the key.
constexpr std::array<Special, 8> specials{{{"NaN", nan_value},
                                           {"Inf", inf},
                                           {"-Inf", -inf},
                                           {"1e308", 1e308},
                                           {"-1e308", -1e308},
                                           {"1e-320", 1e-320},
                                           {"2147483647", 2147483647.0},
                                           {"-2147483647", -2147483647.0}}};

std::string call_text(int f, const std::vector<double>& args) {
    std::string text = function_name(f) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::array<char, 32> number{};
        std::snprintf(number.data(), number.size(), "%.17g", args[i]);
        text += (i > 0 ? "," : "") + std::string(number.data());
    }
    return text + ")";
}

// Functions whose rejections speak only the first ten times in a process (their values are
// closed forms, no loop): left out, so that the tests of those messages find them unspent.
bool counts_its_messages(int f) { return f == FN_COSINT || f == FN_ELLICK || f == FN_ELLICE; }

TEST(ExtremeArguments, EveryScalarFunctionEndsOrAnswersTheKey) {
    ensure_expression_tables();
    KeyWatch watch;
    std::vector<std::string> lines;
    mathlib::math_message_sink.capture = &lines;
    // Two sets of ordinary values for the other positions, so that each count, order and
    // argument is met inside its domain by one of them.
    const std::array<std::array<double, 9>, 2> ordinary{{{0.5, 2, 3, 0.25, 1, 1.5, 2, 0.5, 1},
                                                         {3, 5, 0.5, 2, 0.75, 1, 4, 1.5, 0.5}}};
    for (int f = 1; f <= function_count; ++f) {
        if (expfun.ifntyp[f] != FNTYPE_SCALAR || counts_its_messages(f) || f == FN_RAN || f == FN_ELTIME ||
            (f >= FN_USER1 && f <= FN_USERN))
            continue;
        const int lo = expfun.nargum[f][0], hi = std::min(expfun.nargum[f][1], 9);
        for (const int n : {lo, hi}) {
            for (int at = 0; at < n; ++at) {
                for (const auto& others : ordinary) {
                    for (const Special& s : specials) {
                        std::vector<double> args(others.begin(), others.begin() + n);
                        args[static_cast<std::size_t>(at)] = s.value;
                        int ier = 0;
                        const Spent spent = watch.run(call_text(f, args), 20ms, [&] {
                            lines.clear();
                            (void)calcfn(n, f, 0, args, ier);
                        });
                        EXPECT_TRUE(spent.within()) << call_text(f, args) << ": " << spent.total << " s of CPU, "
                                                    << spent.after_key << " s after the key";
                        // Giving up at the key is the only failure a library routine reports,
                        // besides a degree or count that is not finite or beyond 4 bytes.
                        int whole = 0;
                        EXPECT_TRUE(ier == 0 || (ier == 2 && spent.key) || (ier == 3 && count_fits(s.value, whole) != 0))
                            << call_text(f, args) << ": ier " << ier;
                    }
                }
            }
            if (lo == hi) break;
        }
    }
    mathlib::math_message_sink.capture = nullptr;
}

double call(int f, const std::vector<double>& args) {
    int ier = -1;
    const double value = calcfn(static_cast<int>(args.size()), f, 0, args, ier);
    EXPECT_EQ(ier, 0) << call_text(f, args);
    return value;
}

// STUDENT's sum of its degrees of freedom, term by term to the end: what the shortened sum
// must give bit for bit.
double student_in_full(double t, int n) {
    const double fn = n, a = t / std::sqrt(fn), b = fn / (fn + t * t);
    double s = 1.0, c = 1.0;
    for (double fk = n % 2 == 0 ? 2.0 : 3.0; fk <= fn - 2.0; fk += 2.0) {
        c = c * b * (fk - 1.0) / fk;
        s += c;
    }
    const double rpi = static_cast<double>(0.31830987F);
    return n % 2 == 0 ? 0.5 * a * std::sqrt(b) * s + 0.5 : (std::atan(a) + s * a * b) * rpi + 0.5;
}

// Sums over degrees of freedom and recurrences over degrees, up to 2^31 steps long, stop where
// their value can change no more (a term that no longer moves the sum, a value gone NaN), bit
// for bit; elsewhere they answer the key (above).
TEST(ExtremeArguments, LongSumsEndWhereTheirValueIsSettled) {
    for (const double t : {30.0, -7.0, 1e3, 0.0}) {
        for (const int n : {1000001, 1000002}) {
            const std::vector<double> args{t, static_cast<double>(n)};
            EXPECT_EQ(call(FN_STUDENT, args), student_in_full(t, n)) << call_text(FN_STUDENT, args);
        }
    }
    // Each of these is NaN long before its count ends.
    KeyWatch watch;
    struct Case {
        int f;
        std::vector<double> args;
    };
    const Case cases[] = {
        {FN_STUDENT, {nan_value, 2147483646.0}},
        {FN_STUDENT, {inf, 2147483647.0}},  // Inf * 0 in the formula, as ever
        {FN_CHEBY, {2147483647.0, 2.0}},    // Inf - Inf after some 540 steps
        {FN_HERMITE, {2147483647.0, -3.0}},
        {FN_LEGENDRE, {2147483647.0, nan_value}},
        {FN_LAGUERRE, {2147483647.0, nan_value}},
        {FN_PLMU, {2147483647.0, 1.0, nan_value}},
        {FN_FISHER, {3.0, 2147483647.0, nan_value}},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        const Spent spent = watch.run(call_text(c.f, c.args), 10s, [&] { value = call(c.f, c.args); });
        EXPECT_FALSE(spent.key) << call_text(c.f, c.args) << " ran for seconds";
        EXPECT_TRUE(std::isnan(value)) << call_text(c.f, c.args) << " = " << value;
    }
}

class ExtremeArrays : public eval_test::CompilerTest {
protected:
    // The named arrays for one special value s: S itself; X = 1..8 and XS the same with s in
    // place of 4; Y = 1, 3, 2, s, 9, 1, 13, 15; Y9 nine values with s in the middle; and
    // arrays of huge or tiny magnitude: H, 64 values near +-1e300, with HX its increasing
    // abscissae; P and Q, eight values near +-1e150 and +-1e-160, whose outer products are
    // symmetric matrices near 1e300 and in the subnormals.
    static void make_arrays(double s) {
        put("S", {s});
        put("X", {1, 2, 3, 4, 5, 6, 7, 8});
        put("XS", {1, 2, 3, s, 5, 6, 7, 8});
        put("Y", {1, 3, 2, s, 9, 1, 13, 15});
        put("Y9", {1, 2, 3, 2, s, 4, 3, 4, 5});
        std::vector<double> h(64), hx(64);
        for (std::size_t k = 0; k < h.size(); ++k) {
            h[k] = 1e300 * std::sin(0.7 * static_cast<double>(k) + 0.3);
            hx[k] = 1e300 * static_cast<double>(k + 1);
        }
        put("H", h);
        put("HX", hx);
        std::vector<double> p(8), q(8);
        for (std::size_t k = 0; k < p.size(); ++k) {
            p[k] = 1e150 * std::cos(1.3 * static_cast<double>(k));
            q[k] = 1e-160 * std::cos(1.3 * static_cast<double>(k));
        }
        put("P", p);
        put("Q", q);
    }
    static void put(std::string_view name, const std::vector<double>& values) {
        const IndexSpec none;
        if (values.size() == 1) {
            ASSERT_EQ(put_variable(name, 0, none, none, none, 0, values[0], 0, 0, 0, 0, "test", "TEST"), 0);
            return;
        }
        const std::int32_t a = store_test::temp_reals(values);
        ASSERT_EQ(put_variable(name, 0, none, none, none, 1, 0, a, static_cast<std::int32_t>(values.size()), 0, 0,
                               "test", "TEST"),
                  0);
    }
    // Evaluates expr under the watch; 0 or 1, with the evaluator's message or what was written.
    static int evaluate(KeyWatch& watch, const std::string& expr, std::chrono::milliseconds patience, Spent& spent,
                        std::string& said, eval_test::Value* result = nullptr) {
        eval_test::Value local;
        eval_test::Value& v = result != nullptr ? *result : local;
        int rc = 0;
        const std::string written = store_test::output_of([&] {
            spent = watch.run(expr, patience, [&] { rc = eval_test::evaluate(expr, v); });
        });
        said = rc != 0 ? eval_test::message() + written : written;
        delete_temp_space();
        return rc;
    }
};

TEST_F(ExtremeArrays, IteratingArrayFunctionsEnd) {
    const char* const expressions[] = {
        "EIGEN(FOLD([0;S;0;S;0;S;0;S;0],3))", "EIGEN(FOLD([S;1;0;1;0;1;0;1;0],3))", "EIGEN(FOLD(Y9,3))",
        "EIGEN(FOLD([S;S;S;S],2))", "EIGEN(P><P)", "EIGEN(Q><Q+IDENTITY(8)*S)", "INVERSE(FOLD(Y9,3))",
        "DET(FOLD(Y9,3))", "GAUSSJ(FOLD(Y9,3),[1;2;3])", "FFT(Y)", "FFT(H)", "IFFT(FOLD(Y,4))",
        "CONVOL(Y,[1;2;1],0)", "CONVOL(Y,Y,1)", "CONVOL(X,Y,-1)", "INTEGRAL(X,Y)", "INTEGRAL(XS,X)",
        "DERIV(X,Y)", "DERIV(X,Y,`SMOOTH')", "DERIV(HX,H,`SMOOTH')", "INTERP(X,Y,[1.5;2.5])",
        "INTERP(X,Y,[1.5;2.5],`SPLINE')", "INTERP(HX,H,[2e300;3e300],`SPLINE')", "SMOOTH(X,Y,[1.5;2.5])",
        "SMOOTH(X,X,[1.5;2.5],Y)", "SMOOTH(HX,H,[2e300;3e300])", "SPLINTERP(X,Y,5)", "SPLINTERP(XS,Y,5)",
        "SPLINTERP(HX,H,9)", "SPLSMOOTH(X,Y,5)", "SPLSMOOTH(XS,Y,5)", "SPLSMOOTH(HX,H,9)", "SAVGOL(2,5,Y)",
        "SAVGOL(4,5,H)", "SAVGOL(2,S,X)", "PFACTORS(S)", "BIN(Y,4,0,10)", "BIN(X,4,S,10)", "ROLL(X,S)",
        "STEP(X,S)", "ICLOSE(Y,S)", "AREA(XS,Y)", "STUDENT(1,S)", "FISHER(3,S,3)", "CHLOGU(1e-320,S,2e9)",
    };
    KeyWatch watch;
    for (const Special& s : specials) {
        make_arrays(s.value);
        for (const char* expr : expressions) {
            Spent spent;
            std::string said;
            const int rc = evaluate(watch, expr, 150ms, spent, said);
            EXPECT_TRUE(spent.within()) << expr << " with S = " << s.name << ": " << spent.total << " s of CPU, "
                                        << spent.after_key << " s after the key";
            // Only a count of billions keeps a call going that long: the key ends it, and the
            // evaluation says so rather than giving the value left behind.
            if (spent.key) {
                EXPECT_EQ(rc, 1) << expr << " with S = " << s.name;
                EXPECT_NE(said.find("evaluation interrupted"), std::string::npos) << expr << ": " << said;
            }
        }
    }
}

// A degree, order or count that is not finite or does not fit a 4-byte integer is refused,
// by the one rule, naming the function and the argument: scalar functions (also when the
// elements of a long vector run on several threads) and whole-array functions alike. Not
// refused, such a count would run a recurrence 2^31 steps long for the element, which only
// the key would end: the key, pressed after a minute, must not be needed, and the message is
// the refusal's. The time the two million elements take is no concern here (bench/).
TEST_F(ExtremeArrays, DegreesAndCountsThatDoNotFitAreRefusedByName) {
    make_arrays(1.0);
    std::vector<double> degrees(2'000'000, 2.0);
    degrees[1'500'000] = inf;
    put("D", degrees);
    KeyWatch watch;
    struct Case {
        const char* expr;
        const char* said;
    };
    const Case cases[] = {
        {"CHEBY(1e308*10,0.5)", "CHEBY argument 1 must be finite and fit a 4-byte integer: Inf"},
        {"CHEBY(0/0,0.5)", "CHEBY argument 1 must be finite and fit a 4-byte integer: NaN"},
        {"LEGENDRE(1e308,0.5)", "LEGENDRE argument 1 must be finite and fit a 4-byte integer: 1E+308"},
        {"FISHER(1/0,5,3)", "FISHER argument 1 must be finite and fit a 4-byte integer: Inf"},
        {"PLMN(1/0,1,0)", "PLMN argument 1 must be finite and fit a 4-byte integer: Inf"},
        {"STUDENT(2,-1/0)", "STUDENT argument 2 must be finite and fit a 4-byte integer: -Inf"},
        {"PROB(2,0/0)", "PROB argument 2 must be finite and fit a 4-byte integer: NaN"},
        {"CHISQ(2,2147483648)", "CHISQ argument 2 must be finite and fit a 4-byte integer: 2147483648"},
        {"JACOBI(0.5,1,-2147483649,0.5)", "JACOBI argument 3 must be finite and fit a 4-byte integer: -2147483649"},
        {"LEGENDRE(D,0.5)", "LEGENDRE argument 1 must be finite and fit a 4-byte integer: Inf"},
        {"IDENTITY(1/0)", "IDENTITY argument 1 must be finite and fit a 4-byte integer: Inf"},
        {"SAVGOL(2,0/0,Y)", "SAVGOL argument 2 must be finite and fit a 4-byte integer: NaN"},
        {"SPLINTERP(X,Y,1e308)", "SPLINTERP argument 3 must be finite and fit a 4-byte integer: 1E+308"},
        {"BIN(Y,-1/0,0,10)", "BIN argument 2 must be finite and fit a 4-byte integer: -Inf"},
    };
    for (const Case& c : cases) {
        Spent spent;
        std::string said;
        EXPECT_EQ(evaluate(watch, c.expr, 60s, spent, said), 1) << c.expr;
        EXPECT_FALSE(spent.key) << c.expr;
        EXPECT_EQ(said, c.said) << c.expr;
    }
    eval_test::Value v;
    Spent spent;
    std::string said;
    ASSERT_EQ(evaluate(watch, "CHEBY(2147483647.9-2147483644,0.5)", 60s, spent, said, &v), 0) << said;
    EXPECT_DOUBLE_EQ(v.scalar, -1.0);  // the degree truncated to 3
}

// EIGEN of values it cannot take: an element that is not finite (NaN too) is refused by name,
// and eigenvalues beyond the largest number are refused. A matrix of huge or tiny values is
// solved as its scaled pattern is: every eigenpair of the result satisfies A v = lambda v.
TEST_F(ExtremeArrays, EigenSaysWhatItCannotTake) {
    KeyWatch watch;
    struct Case {
        double s;
        const char* expr;
        const char* said;            // the start of the message, or nothing for a result
        std::vector<double> pattern;  // for a result: the matrix divided by S, by columns
    };
    const std::vector<double> chain{0, 1, 0, 1, 0, 1, 0, 1, 0};
    const Case cases[] = {
        {1e155, "EIGEN(FOLD([0;S;0;S;0;S;0;S;0],3))", "", chain},
        {1e308, "EIGEN(FOLD([0;S;0;S;0;S;0;S;0],3))", "", chain},
        {1e-320, "EIGEN(FOLD([0;S;0;S;0;S;0;S;0],3))", "", chain},
        {1e308, "EIGEN(FOLD([S;S;S;-S],2))", "", {1, 1, 1, -1}},
        {1e300, "EIGEN(FOLD([S;S;S;S],2))", "", {1, 1, 1, 1}},
        {1e308, "EIGEN(FOLD([S;S;S;S],2))", "an eigenvalue lies beyond the largest number", {}},
        {inf, "EIGEN(FOLD([S;1;0;1;0;1;0;1;0],3))", "EIGEN function argument must be finite: element (1,1) is Inf", {}},
        {-inf, "EIGEN(FOLD(Y9,3))", "EIGEN function argument must be finite: element (2,2) is -Inf", {}},
        {nan_value, "EIGEN(FOLD(Y9,3))", "EIGEN function argument must be finite: element (2,2) is NaN", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expr) + " with S = " + std::to_string(c.s));
        make_arrays(c.s);
        Spent spent;
        std::string said;
        eval_test::Value v;
        const int rc = evaluate(watch, c.expr, 10s, spent, said, &v);
        EXPECT_FALSE(spent.key);
        ASSERT_EQ(rc, *c.said == '\0' ? 0 : 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (rc != 0) continue;
        const auto n = static_cast<std::size_t>(v.n1);
        ASSERT_EQ(c.pattern.size(), n * n);
        ASSERT_EQ(v.n2, v.n1 + 1);
        // In units of S; a subnormal S carries only a few digits.
        const double tolerance = 1e-12 + 4 * std::numeric_limits<double>::denorm_min() / c.s;
        for (std::size_t j = 0; j < n; ++j) {
            const double lambda = v.elements[n * n + j] / c.s;
            for (std::size_t i = 0; i < n; ++i) {
                double av = 0.0;
                for (std::size_t k = 0; k < n; ++k) av += c.pattern[i + n * k] * v.elements[k + n * j];
                EXPECT_NEAR(av, lambda * v.elements[i + n * j], tolerance) << "pair " << j << ", row " << i;
            }
        }
    }
    // The eigenvectors of the reported case itself.
    make_arrays(1e308);
    Spent spent;
    std::string said;
    eval_test::Value v;
    ASSERT_EQ(evaluate(watch, "EIGEN(FOLD([S;S;S;-S],2))", 10s, spent, said, &v), 0) << said;
    const std::vector<double> expected{-0.38268343236508978, 0.92387953251128674, 0.92387953251128674,
                                       0.38268343236508978, -std::sqrt(2.0) * 1e308, std::sqrt(2.0) * 1e308};
    ASSERT_EQ(v.elements.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(v.elements[k], expected[k], 1e-12 * std::fabs(expected[k])) << k;
}

// An EIGEN of some hundred rows answers the key in each of its phases: the key comes after
// 20, 60 and 150 ms of the clock (from the reduction on; the plain build takes about half a
// second, so the last key still comes well before the end).
TEST_F(ExtremeArrays, EigenAnswersTheKeyInEveryPhase) {
    make_arrays(1.0);
    put("V", [] {
        std::vector<double> v(800);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = 3.0 * std::sin(0.37 * static_cast<double>(i + 1));
        return v;
    }());
    KeyWatch watch;
    for (const auto patience : {20ms, 60ms, 150ms}) {
        Spent spent;
        std::string said;
        const int rc = evaluate(watch, "EIGEN(COS(V><V))", patience, spent, said);
        if (!spent.key) continue;  // a fast machine finished first
        EXPECT_EQ(rc, 1);
        EXPECT_NE(said.find("evaluation interrupted"), std::string::npos) << said;
        EXPECT_LE(spent.after_key, key_bound) << "after " << patience.count() << " ms";
    }
}

}  // namespace
