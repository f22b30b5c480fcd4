// The numeric evaluation engine (excalx) through the compiler: element-wise items in blocks
// and one element at a time, subscripts and ranges, lists, array operators with order flags,
// the ownership of result arrays, the failure messages; and the assignment statement.
#include "eval_compile_test_support.h"
#include "store_test_support.h"

#include "eval/assignment.h"
#include "eval/engine.h"
#include "eval/rpn.h"
#include "eval/scalar_ops.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/fft.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using eval_test::CompilerTest;
using eval_test::message;

using eval_test::Value;

class EvalEngine : public CompilerTest {
protected:
    int run(std::string_view expr, Value& v) { return eval_test::evaluate(expr, v); }
    Value value(std::string_view expr) {
        Value v;
        EXPECT_EQ(run(expr, v), 0) << expr << ": " << message();
        return v;
    }
    // The message of a failing evaluation.
    std::string failure(std::string_view expr) {
        Value v;
        EXPECT_EQ(run(expr, v), 1) << expr;
        return message();
    }
    static void make_vector(std::string_view name, const std::vector<double>& values, int order = 0) {
        std::int32_t a = 0;
        ASSERT_EQ(get_temp_space(a, static_cast<std::int64_t>(values.size()), 8), 0);
        std::memcpy(r8_ptr(a), values.data(), values.size() * sizeof(double));
        const IndexSpec none;
        ASSERT_EQ(put_variable(name, 0, none, none, none, 1, 0, a, static_cast<std::int32_t>(values.size()), order, 0,
                               "test", "TEST"),
                  0);
    }
};

using Doubles = std::vector<double>;

TEST_F(EvalEngine, ScalarsAndPriorities) {
    struct Case { const char* expr; double expected; };
    const Case cases[] = {
        {"2**3**2", 512}, {"2-3-4", -5}, {"-2**2", -4}, {"2^(-1)", 0.5}, {"3 > 2 & 1 < 2", 1},
        {"X*Y+1", 7},     {"5", 5},      {"X", 2},      {"V(#)", 10},   {"M(2,3)", 8},
        {"(V+1)(2)", 3},  {"V<>V", 385},
    };
    for (const Case& c : cases) {
        const Value v = value(c.expr);
        EXPECT_EQ(v.nd, 0) << c.expr;
        EXPECT_EQ(v.n1, 1) << c.expr;
        EXPECT_EQ(v.address, 0) << c.expr;
        EXPECT_EQ(v.scalar, c.expected) << c.expr;
    }
}

TEST_F(EvalEngine, ShapesOfElementwiseItems) {
    Value v = value("V(2:8:3)*2+1");
    EXPECT_EQ(v.nd, 1);
    EXPECT_EQ(v.elements, (Doubles{5, 11, 17}));
    EXPECT_EQ(value("V(8:2:-3)").elements, (Doubles{8, 5, 2}));
    v = value("M+1");  // M holds 1..12 by columns, 3 rows
    EXPECT_EQ(v.nd, 2);
    EXPECT_EQ(v.n1, 3);
    EXPECT_EQ(v.n2, 4);
    EXPECT_EQ(v.elements[3], 5);
    EXPECT_EQ(value("M(2,1:4)").elements, (Doubles{2, 5, 8, 11}));
    v = value("M(1:3,2:3)");
    EXPECT_EQ(v.nd, 2);
    EXPECT_EQ(v.elements, (Doubles{4, 5, 6, 7, 8, 9}));
    make_vector("W", {3, 1, 2, 3, 1});
    EXPECT_EQ(value("M(W,1)").elements, (Doubles{3, 1, 2, 3, 1}));
    v = value("M(W,[2;4])");
    EXPECT_EQ(v.n1, 5);
    EXPECT_EQ(v.n2, 2);
    EXPECT_EQ(v.elements, (Doubles{6, 4, 5, 6, 4, 12, 10, 11, 12, 10}));
    v = value("[1:10:0.5]");
    EXPECT_EQ(v.n1, 19);
    EXPECT_EQ(v.elements[1], 1.5);
    // As a subscript a range element is truncated.
    EXPECT_EQ(value("V([1:3:0.5])").elements, (Doubles{1, 1, 2, 2, 3}));
}

TEST_F(EvalEngine, BlocksGiveTheValuesOfTheScalarEvaluators) {
    // Long enough for several blocks and a partial one.
    std::vector<double> xs;
    for (int i = 0; i < 1000; ++i) xs.push_back(-3.7 + 0.0123 * i);
    make_vector("Z", xs);
    for (const char* fn : {"SIN", "COS", "EXP", "LOG", "SQRT", "ATAN", "NINT", "INT", "TANH", "ERF", "COSD", "ABS"}) {
        const Value v = value(std::string(fn) + "(Z)");
        ASSERT_EQ(v.elements.size(), xs.size()) << fn;
        const int f = find_function(fn);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            int ier = 0;
            const double expected = calcfn(1, f, static_cast<int>(i), xs, ier);
            ASSERT_TRUE(std::memcmp(&expected, &v.elements[i], sizeof(double)) == 0) << fn << " at " << i;
        }
    }
    for (const char* op : {"+", "-", "*", "/", "**", "^", "<", ">=", "~=", "&", "|", "||"}) {
        const Value v = value(std::string("Z") + op + "(Z*0.5-1)");
        const int o = find_operator(op);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::vector<double> pair{xs[i], xs[i] * 0.5 - 1};
            const double expected = calcop(o, OPROLE_BINARY, 0, pair);
            ASSERT_TRUE(std::memcmp(&expected, &v.elements[i], sizeof(double)) == 0) << op << " at " << i;
        }
    }
    const Value negated = value("-Z");
    EXPECT_EQ(negated.elements[5], -xs[5]);
    // One whole exponent for a whole block, over awkward bases too.
    const double inf = std::numeric_limits<double>::infinity();
    for (double special : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e-300, 1e-320})
        xs.push_back(special);
    make_vector("ZS", xs);
    for (const char* k : {"0", "1", "2", "3", "-1", "-2", "7", "31", "-33", "2.000000000000001", "2.5", "1e10"}) {
        const Value v = value(std::string("ZS**(") + k + ")");
        ASSERT_EQ(v.elements.size(), xs.size()) << k;
        const int o = find_operator("**");
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::vector<double> pair{xs[i], std::stod(k)};
            const double expected = calcop(o, OPROLE_BINARY, 0, pair);
            ASSERT_TRUE(std::memcmp(&expected, &v.elements[i], sizeof(double)) == 0) << "**" << k << " at " << i;
        }
    }
}

// A scalar operand is kept as one value for the whole block: every pairing of scalar and
// vector operands, and codes on scalars alone inside a vector item, give the bits of the
// scalar evaluators element by element.
TEST_F(EvalEngine, ScalarOperandsInBlocksGiveTheValuesOfTheScalarEvaluators) {
    std::vector<double> xs;
    for (int i = 0; i < 600; ++i) xs.push_back(-3.7 + 0.0123 * i);
    make_vector("Z", xs);
    make_vector("THREES", std::vector<double>(xs.size(), 3.0));
    const double x = 2.0;  // the scalars X and Y
    const double y = 3.0;
    const auto op = [](const char* name, double a, double b) {
        return calcop(find_operator(name), OPROLE_BINARY, 0, std::vector<double>{a, b});
    };
    const auto fn = [](const char* name, std::vector<double> args) {
        int ier = 0;
        return calcfn(static_cast<int>(args.size()), find_function(name), 0, args, ier);
    };
    const auto check = [&](const std::string& expr, const auto& expected) {
        const Value v = value(expr);
        ASSERT_EQ(v.elements.size(), xs.size()) << expr;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double e = expected(xs[i]);
            ASSERT_TRUE(std::memcmp(&e, &v.elements[i], sizeof(double)) == 0) << expr << " at " << i;
        }
    };
    for (const char* o : {"+", "-", "*", "/", "**", "^", "<", "&"}) {
        check(std::string("Z") + o + "X", [&](double z) { return op(o, z, x); });
        check(std::string("X") + o + "Z", [&](double z) { return op(o, x, z); });
        check(std::string("(X") + o + "Y)+Z", [&](double z) { return op("+", op(o, x, y), z); });
    }
    check("Z**(X+0.5)", [&](double z) { return op("**", z, x + 0.5); });
    check("X**THREES", [&](double) { return op("**", x, 3.0); });
    check("-X+Z", [&](double z) { return -x + z; });
    check("EXP(-X)*Z-SQRT(Y)", [&](double z) { return fn("EXP", {-x}) * z - fn("SQRT", {y}); });
    check("ATAN2(X,Z)+ATAN(Y)", [&](double z) { return fn("ATAN2", {x, z}) + fn("ATAN", {y}); });
    check("V(X)+Z*Y", [&](double z) { return 2.0 + z * y; });
}

TEST_F(EvalEngine, SubscriptChecks) {
    struct Case { const char* expr; const char* message; };
    const Case cases[] = {
        {"V(11)", "subscript > maximum in index 1"},
        {"V(0)", "subscript < minimum in index 1"},
        {"M(4,5)", "subscript > maximum in index 2"},  // the highest failing dimension
        {"M(0,1)", "subscript < minimum in index 1"},
        {"V(0:4)", "subscripts out of range"},
        {"V(5:1:1)", "range vector has no elements"},
        {"[1:3:0]", "range vector has zero increment"},
        {"[5:1:1]", "range vector has no elements"},
        {"(V+1)(0)", "subscript < 1 in index 1"},
        {"(V+1)(11)", "subscript > maximum in index 1"},
        {"V+V(1:3)", "size mismatch for dimension 1"},
        {"[V;V(1:3)]", "list elements not all the same size"},
        {"V(V+1)", "vector subscript > maximum"},
        {"M(V,1)", "matrix first subscript > maximum"},
        {"M(1,V)", "matrix second subscript > maximum"},
        {"(V+1)(V+1)", "vector workspace subscript > maximum"},
        {"(M+1)(1,V)", "matrix workspace second subscript > maximum"},
        {"V(V-1)", "vector subscript < minimum"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.expr), c.message) << c.expr;
}

TEST_F(EvalEngine, FirstFailingElementIsReported) {
    // Element 3 fails the first operand and element 1 the second: evaluated element by
    // element, element 1 fails first, so the matrix message is the one given.
    make_vector("W1", {1, 2, 99});
    make_vector("W2", {99, 1, 1});
    EXPECT_EQ(failure("V(W1)+M(W2,1)"), "matrix first subscript > maximum");
    // The same with a function that must run one element at a time.
    EXPECT_EQ(failure("RAN(1)*V(W1)+M(W2,1)"), "matrix first subscript > maximum");
}

TEST_F(EvalEngine, RandomValuesFollowTheGeneratorInElementOrder) {
    // The C library's rand(), scaled by 2^-31 and rounded to a 4-byte real, drawn once for
    // each element in element order; several draws in one item alternate element by element.
    const auto draw = [] { return static_cast<double>(static_cast<float>(std::rand() * 0x1p-31)); };
    make_vector("W3", {1, 2, 3});
    struct Case {
        const char* expr;
        int n;
        int draws;
    };
    const Case cases[] = {{"RAN([1:1000])", 1000, 1}, {"RAN([1:3000])*2+1", 3000, 1}, {"RAN(W3)", 3, 1},
                          {"RAN([1:777])+RAN([1:777])", 777, 2},
                          {"RAN([1:5]><[1:300])", 1500, 1}};
    for (const Case& c : cases)
        for (const unsigned seed : {1u, 7u, 123456u}) {
            std::srand(seed);
            const Value v = value(c.expr);
            std::srand(seed);
            std::vector<double> expected(static_cast<std::size_t>(c.n));
            for (double& e : expected) {
                e = draw();
                for (int d = 1; d < c.draws; ++d) e += draw();
            }
            if (std::string_view(c.expr) == "RAN([1:3000])*2+1")
                for (double& e : expected) e = e * 2 + 1;
            ASSERT_EQ(v.elements.size(), expected.size()) << c.expr;
            EXPECT_EQ(0, std::memcmp(v.elements.data(), expected.data(), expected.size() * sizeof(double)))
                << c.expr << " seed " << seed;
            // The generator goes on from where the item left it.
            std::srand(seed);
            for (int i = 0; i < c.n * c.draws; ++i) (void)std::rand();
            const int next = std::rand();
            std::srand(seed);
            (void)value(c.expr);
            EXPECT_EQ(std::rand(), next) << c.expr;
        }
}

TEST_F(EvalEngine, LowestIndexOtherThanOne) {
    make_vector("Q", {7, 8, 9});
    const IndexSpec none;
    IndexSpec zero;
    zero.index = 0;
    ASSERT_EQ(put_variable("Q", 1, zero, none, none, 0, 6, 0, 0, 0, 0, "test", "TEST"), 0);
    EXPECT_EQ(value("Q(0)").scalar, 6);
    EXPECT_EQ(value("Q(3)").scalar, 9);
    EXPECT_EQ(failure("Q(-1)"), "subscript < minimum in index 1");
    make_vector("IX", {-1});
    EXPECT_EQ(failure("Q(IX)"), "vector subscript < minimum");
    // A subscript is truncated toward zero: -0.5 reads element 0.
    EXPECT_EQ(value("Q(-0.5)").scalar, 6);
    EXPECT_EQ(value("Q(2.9)").scalar, 8);
}

TEST_F(EvalEngine, ListsAndArrayOperators) {
    Value v = value("[V;V;V]");
    EXPECT_EQ(v.nd, 2);
    EXPECT_EQ(v.n1, 10);
    EXPECT_EQ(v.n2, 3);
    v = value("[M;M]");
    EXPECT_EQ(v.nd, 3);
    EXPECT_EQ(v.n3, 2);
    EXPECT_EQ(v.elements[12], 1);
    EXPECT_EQ(value("[1;2;3] <> [4;5;6]").scalar, 32);
    v = value("M <> [1;1;1;1]");
    EXPECT_EQ(v.nd, 1);
    EXPECT_EQ(v.elements, (Doubles{22, 26, 30}));
    EXPECT_EQ(value("[1;1;1] <> M").elements, (Doubles{6, 15, 24, 33}));
    v = value("M <> (<-M)");
    EXPECT_EQ(v.nd, 2);
    EXPECT_EQ(v.n1, 3);
    EXPECT_EQ(v.n2, 3);
    EXPECT_EQ(v.elements[0], 1 + 16 + 49 + 100);
    EXPECT_EQ(failure("[1;2;3] <> (M(1:2,*))"), "inner product dimension mismatch");
    v = value("[1;2] >< [3;4;5]");
    EXPECT_EQ(v.n1, 2);
    EXPECT_EQ(v.elements, (Doubles{3, 6, 4, 8, 5, 10}));
    v = value("<-M");
    EXPECT_EQ(v.n1, 4);
    EXPECT_EQ(v.elements[1], 4);
    EXPECT_EQ(value(">-([1;2] >< [1;2])").elements, (Doubles{2, 4, 1, 2}));
    EXPECT_EQ(value("[1;2] // V(3:3)").elements, (Doubles{1, 2, 3}));
    // A matrix with a three-dimensional operand: one M <> (<-M) per slab.
    v = value("M <> [(<-M);(<-M)]");
    EXPECT_EQ(v.nd, 3);
    EXPECT_EQ(v.n3, 2);
    EXPECT_EQ(v.elements[0], 1 + 16 + 49 + 100);
    EXPECT_EQ(v.elements[9], 1 + 16 + 49 + 100);
}

TEST_F(EvalEngine, UnionAndIntersectionFollowTheOrderFlags) {
    make_vector("A1", {1, 3, 5}, -1);
    make_vector("B1", {2, 3, 6}, -1);
    make_vector("D1", {6, 3, 2}, -2);
    make_vector("D2", {5, 3, 1}, -2);
    make_vector("U1", {5, 1});
    make_vector("U2", {1, 7});
    make_vector("C1", {1, 3, 5, 7}, -1);
    make_vector("C2", {3, 4, 5}, -1);
    struct Case { const char* expr; Doubles expected; int order; };
    const Case cases[] = {
        {"A1 /| B1", {1, 2, 3, 5, 6}, -1},  {"A1 /| D1", {1, 2, 3, 5, 6}, -1},
        {"D2 /| B1", {1, 2, 3, 5, 6}, -1},  {"D2 /| D1", {6, 5, 3, 2, 1}, -2},
        {"U1 /| U2", {5, 1, 7}, 0},         {"U1 /| A1", {1, 3, 5}, 0},
        {"D2 /| U2", {1, 3, 5, 7}, 0},      {"C1 /& C2", {3, 5}, -1},
        {"U1 /& A1", {5, 1}, 0},            {"D1 /& U2", {}, 0},
        {"D2 /& D1", {3}, -2},
    };
    for (const Case& c : cases) {
        Value v;
        ASSERT_EQ(run(c.expr, v), 0) << c.expr << ": " << message();
        EXPECT_EQ(v.nd, 1) << c.expr;
        EXPECT_EQ(v.n1, static_cast<int>(c.expected.size())) << c.expr;
        EXPECT_EQ(v.elements, c.expected) << c.expr;
        EXPECT_EQ(v.order, c.order) << c.expr;
    }
    // A plain vector passes its order flag on.
    EXPECT_EQ(value("D1").order, -2);
}

TEST_F(EvalEngine, ResultArraysAndTheirOwner) {
    const int before = orvanda_temp_space.isave;
    Value v = value("[1:65]");
    ASSERT_EQ(orvanda_temp_space.isave, before + 1);
    const auto last = static_cast<std::size_t>(orvanda_temp_space.isave - 1);
    EXPECT_EQ(orvanda_temp_space.iad[last], v.address);
    EXPECT_EQ(orvanda_temp_space.nalloc[last], 128);  // grown in steps of 64
    // Inner items are released: only the result stays.
    v = value("SIN(V+1)*V(1:10)+(V*2)(1:10)");
    EXPECT_EQ(orvanda_temp_space.isave, before + 2);
    // A whole variable is copied: changing the result leaves the variable alone.
    v = value("V");
    r8d(std::int64_t{v.address} + 1) = -1;
    EXPECT_EQ(value("V(1)").scalar, 1);
    // After a failure nothing is left.
    const int listed = orvanda_temp_space.isave;
    EXPECT_EQ(failure("(V+1)(V+1)"), "vector workspace subscript > maximum");
    EXPECT_EQ(orvanda_temp_space.isave, listed);
}

TEST_F(EvalEngine, RepeatedEvaluationReadsCurrentValues) {
    int kind = -1;
    ASSERT_EQ(exvalx("X*V(2)+1", kind), 0);
    ASSERT_EQ(exrpn(1), 0);
    double r = 0;
    std::int32_t a = 0;
    int nd = 0, n1 = 0, n2 = 0, n3 = 0, order = 0;
    ASSERT_EQ(excalx(r, a, nd, n1, n2, n3, order), 0);
    EXPECT_EQ(r, 5);
    scalar_value(numeric_entry(find_numeric_variable("X")).data) = 10;
    ASSERT_EQ(excalx(r, a, nd, n1, n2, n3, order), 0);
    EXPECT_EQ(r, 21);
}

// A fitting command runs one compiled expression over and over: every run gives the bits of
// the first, and once the first has made its work space no run takes fresh pages.
TEST_F(EvalEngine, RepeatedEvaluationReusesItsWorkSpace) {
    const int n = 100000;
    Doubles x(n);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 1e-4 * i;
    make_vector("XS", x);
    numeric::CompiledExpression model;
    ASSERT_EQ(model.compile("A*EXP(-(XS-Y)**2/(2*X**2))+SQRT(XS)*(XS+1)(1:100000)"), 0) << message();
    const auto evaluate = [&](Doubles& out) {
        numeric::EvaluatedValue v;
        ASSERT_EQ(model.evaluate(v), 0) << message();
        ASSERT_EQ(v.nd, 1);
        ASSERT_EQ(v.n1, n);
        out.assign(r8_ptr(v.address), r8_ptr(v.address) + n);
        numeric::release(v);
    };
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    const int listed = orvanda_temp_space.isave;
    Doubles first, again(n);
    evaluate(first);
    // The runs after the first make no pages: only a worker thread's first block touches its
    // own element stack, once, whichever run that falls in.
    const long before = faults();
    long after_warm_up = 0;
    for (int run = 0; run < 1000; ++run) {
        if (run == 100) after_warm_up = faults();
        evaluate(again);
        if (std::memcmp(again.data(), first.data(), first.size() * sizeof(double)) != 0) {
            ADD_FAILURE() << "run " << run << " differs from the first";
            break;
        }
    }
    // Fresh pages would fault at least once a run: 900 times in the runs after the warm-up,
    // 100 in it. The kernel's own moves of pages on a busy machine (reclaimed, compacted or
    // merged memory faulted back) come now and then: a tenth of that is left for them. A
    // sanitizer's allocator hands out fresh memory by design.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    std::printf("page faults: %ld in the warm-up, %ld after it\n", after_warm_up - before, faults() - after_warm_up);
    EXPECT_LE(faults() - after_warm_up, 90);
    EXPECT_LE(after_warm_up - before, 50);
#else
    (void)before;
    (void)after_warm_up;
#endif
    EXPECT_EQ(orvanda_temp_space.isave, listed);
    // The scalars' current values are read on every run, into the same work space.
    scalar_value(numeric_entry(find_numeric_variable("A")).data) = 0;
    evaluate(again);
    for (int i = 0; i < n; i += 9999) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(again[k], std::sqrt(x[k]) * (x[k] + 1)) << i;
    }
}

// A search keeps the costly parts of its expression between calls: with one scalar changed
// at a time, an element of an array changed in place, a zero's sign or a NaN, every call
// gives the bits of a call that keeps nothing.
TEST_F(EvalEngine, KeptPartsGiveTheBitsOfAFreshEvaluation) {
    const int n = 3000;  // blocks and a short last one
    Doubles x(n);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 1e-3 * i - 1.1;
    make_vector("XS", x);
    const std::string expr = "A*EXP(-((XS-X)/Y)**2)+Y*COS(XS*X)+SQRT(XS*XS+A)+A";
    const auto set = [](const char* name, double value) {
        scalar_value(numeric_entry(find_numeric_variable(name)).data) = value;
    };
    const auto xs = [] { return r8_ptr(numeric_entry(find_numeric_variable("XS")).data); };
    struct Step { const char* name; double value; };
    const Step steps[] = {
        {"A", 2.0}, {"A", 2.0}, {"X", 0.5}, {"Y", 1.5}, {"A", -0.0}, {"A", 0.0}, {"XS", 7.0},
        {"Y", 1.5}, {"X", std::numeric_limits<double>::quiet_NaN()}, {"A", 3.0}, {"X", 0.25}, {"XS", -2.0},
    };
    const auto run_steps = [&](bool keep) {
        set("A", 1.0);
        set("X", 2.0);
        set("Y", 3.0);
        xs()[1234] = x[1234];
        numeric::CompiledExpression model;
        if (keep) model.keep_parts();
        std::vector<Doubles> results;
        EXPECT_EQ(model.compile(expr), 0) << message();
        for (const Step& step : steps) {
            if (std::string_view(step.name) == "XS") xs()[1234] = step.value;
            else set(step.name, step.value);
            numeric::EvaluatedValue v;
            EXPECT_EQ(model.evaluate(v), 0) << message();
            EXPECT_EQ(v.n1, n);
            results.emplace_back(r8_ptr(v.address), r8_ptr(v.address) + n);
            numeric::release(v);
        }
        return results;
    };
    const std::vector<Doubles> fresh = run_steps(false);
    const std::vector<Doubles> kept = run_steps(true);
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t k = 0; k < fresh.size(); ++k)
        EXPECT_EQ(std::memcmp(kept[k].data(), fresh[k].data(), fresh[k].size() * sizeof(double)), 0)
            << "step " << k << " (" << steps[k].name << ")";
}

TEST_F(EvalEngine, FourierFunctionsGiveThePlainBits) {
    // FFT, IFFT and CONVOL with the fast passes and the plain recursion, byte for byte, on a
    // noisy series, a lattice with ties and a constant, at lengths of one radix and mixed ones.
    for (int n : {4, 30, 1000, 4096, 20000, 44100, 1 << 15}) {
        Doubles y(static_cast<std::size_t>(n)), k(y.size()), z(y.size());
        for (int j = 0; j < n; ++j) {
            y[static_cast<std::size_t>(j)] = std::sin(0.37 * j) + 1e-3 * (j % 11);
            k[static_cast<std::size_t>(j)] = j < 5 ? 5.0 - j : j % 7 == 0 ? 1.0 : 0.0;
            z[static_cast<std::size_t>(j)] = j % 3 - 1.0;
        }
        make_vector("Y", y);
        make_vector("K", k);
        make_vector("Z", z);
        for (const char* expr : {"FFT(Y)", "FFT(Z,`COS&SIN')", "FFT(Y*0+2)", "IFFT(FFT(Y))",
                                 "IFFT(FFT(Z,`COS&SIN'),`COS&SIN')", "CONVOL(Y,K,1)", "CONVOL(Z,K,-1)",
                                 "CONVOL(Y,Y,-1)", "CONVOL(Y+1,K,1)"}) {
            fast_fourier_passes = false;
            const Value plain = value(expr);
            fast_fourier_passes = true;
            const Value fast = value(expr);
            ASSERT_EQ(fast.elements.size(), plain.elements.size()) << expr;
            EXPECT_EQ(std::memcmp(fast.elements.data(), plain.elements.data(), plain.elements.size() * sizeof(double)), 0)
                << expr << " at " << n;
        }
    }
}

TEST_F(EvalEngine, RefusalsAndInvalidCodes) {
    // A whole-array function that reports under its own name leaves the message blank.
    Value v;
    EXPECT_EQ(run("FFT(V, `COS')", v), 1);
    EXPECT_EQ(message(), "");
    // The stack holds 200 values.
    std::string deep = "1";
    for (int i = 0; i < 200; ++i) deep = "1+(" + deep + ")";
    EXPECT_EQ(failure(deep), "the RPN code is invalid: constant= 1, JSTACK= 200");
    // A DUMMY scalar has no value outside a loop function.
    int kind = -1;
    ASSERT_EQ(exvalx("X+1", kind), 0);
    ASSERT_EQ(exrpn(1), 0);
    ASSERT_EQ(wrktab.icwork[1][1].kind, TOKEN_NUMVAR);
    wrktab.icwork[1][1].value = find_numeric_variable("I");
    double r = 0;
    std::int32_t a = 0;
    int nd = 0, n1 = 0, n2 = 0, n3 = 0, order = 0;
    EXPECT_EQ(excalx(r, a, nd, n1, n2, n3, order), 1);
    EXPECT_EQ(message(), "LPFLAG is zero 1");
}

// ---- the assignment statement ------------------------------------------------------------------

namespace assignment_test {

class EvalAssignment : public CompilerTest {
protected:
    // Parses line as the dispatcher does and runs it; returns what it wrote.
    static std::string statement(std::string line, int& status) {
        parseinputline.nfld = max_fields;
        parseinputline.nfld_start = 0;
        EXPECT_EQ(parse_input_line(line), 0);
        return store_test::output_of([&] { status = evaluate_expression(line); });
    }
    // What "= expr" shows.
    static std::string shown(const std::string& expr) {
        int status = 1;
        std::string out = statement("= " + expr, status);
        EXPECT_EQ(status, 0) << expr << ": " << out;
        return out;
    }
};

TEST_F(EvalAssignment, WideMatrixLinesHoldTenValues) {
    // The display format has room for ten values: a wider terminal still gets ten a line.
    miscellaneous.iwidth = 160;
    int status = 1;
    const std::string shown = statement("= [1:2] >< [1:12]", status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t end = shown.find('\n', at);
        lines.push_back(shown.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << shown;
    EXPECT_EQ(lines[0].size(), 1u + 10 * 13);
    EXPECT_EQ(lines[1], "    1.1000D+01   1.2000D+01");
}

TEST_F(EvalAssignment, StoresAndRemembers) {
    assignment_memory = {};
    int status = 1;
    EXPECT_EQ(statement("Z9 = V(2:3)*2", status), "");
    EXPECT_EQ(status, 0);
    const numeric_variable_entry& e = numeric_entry(find_numeric_variable("Z9"));
    EXPECT_EQ(e.kind, kind_vector);
    EXPECT_EQ(e.size1, 2);
    EXPECT_EQ(r8d(std::int64_t{e.data} + 2), 6);
    EXPECT_EQ(orvanda_temp_space.isave, 0);  // the statement frees its work arrays
    // The repeat appends the saved right-hand side to the statement text (field 4).
    EXPECT_EQ(statement("Z9 =", status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parseinputline.strings[3].str(), "Z9 = V(2:3)*2");
    // A target with nothing saved takes no slot from the others.
    for (int i = 1; i <= 20; ++i) (void)statement("Q" + std::to_string(i) + " = " + std::to_string(i), status);
    EXPECT_EQ(statement("NEVER =", status), "     no previous expression\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(statement("Q1 =", status), "");
    EXPECT_EQ(status, 0);
}

TEST_F(EvalAssignment, ExpandedNamesKeepTheComputedValue) {
    miscellaneous.replace_name = true;
    miscellaneous.replace_text_name = true;
    int status = 1;
    // The text target's name needs a text evaluation of its own after the right-hand side's.
    EXPECT_EQ(statement("S//`2' = `x'//`yz'", status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown("HELLO2"), " xyz\n");
    // A numeric target named by a text variable, with an index group evaluated after the value.
    EXPECT_EQ(statement("S = V(2:3)*2", status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown("HELLO"), " 4\n 6\n");
    EXPECT_EQ(statement("S//`[X]' = 7", status), "");
    EXPECT_EQ(shown("HELLO"), " 4\n 7\n");
}

TEST_F(EvalAssignment, RefusedTargetsChangeNothing) {
    struct Case { const char* line; const char* message; };
    const Case cases[] = {
        {"S[2] = 5", "     S is a text variable: a number cannot be stored in S[2]\n"},
        {"TA[0] = `q'", "     in TA[0]: text array index <= 0\n"},
        {"TA[2;0][1] = `q'", "     in TA[2;0][1]: text array index <= 0\n"},
        {"V[1]+2 = 3", "     unmatched parenthesis in V[1]+2\n"},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(statement(c.line, status), c.message) << c.line;
        EXPECT_EQ(status, 1) << c.line;
    }
    EXPECT_EQ(shown("S"), " hello\n");
    // The list stops at the first bad element: element 2 was written before it.
    EXPECT_EQ(shown("TA(2)"), " qde\n");
    EXPECT_EQ(shown("TA(1)"), " ab\n");
}

}  // namespace assignment_test

}  // namespace
