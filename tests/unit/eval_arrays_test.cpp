// The whole-array functions of the engine: MAX and MIN, the shifts ROLL, STEP and WRAP, FOLD,
// the LOOP-family functions and the inner product of a matrix with a three-dimensional array
// run through the compiler and excalx (loop passes, nested loops, one-element ranges, result
// shapes, a dummy in a high slot of the variable table).
#include "eval_compile_test_support.h"

#include "eval/array_functions.h"
#include "eval/engine.h"
#include "eval/rpn.h"
#include "store/numeric_table.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Doubles = std::vector<double>;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

TEST(ArraysExtremes, ComparisonsPassOverNotANumber) {
    EXPECT_EQ(extreme_pair(true, 2, 5), 5);
    EXPECT_EQ(extreme_pair(false, 2, 5), 2);
    // Pairwise, a comparison with a NaN is false: the later value is taken.
    EXPECT_TRUE(std::isnan(extreme_pair(true, 1, nan_value)));
    EXPECT_EQ(extreme_pair(true, nan_value, 1), 1);
    EXPECT_EQ(extreme_pair(false, nan_value, 1), 1);
    // In a reduction a NaN never replaces the current value, but a leading one stays.
    const Doubles later{3, nan_value, 7, 1};
    EXPECT_EQ(extreme_reduce(true, later.data(), 4), 7);
    EXPECT_EQ(extreme_reduce(false, later.data(), 4), 1);
    const Doubles leading{nan_value, 3, 7};
    EXPECT_TRUE(std::isnan(extreme_reduce(true, leading.data(), 3)));
}

TEST(ArraysShifts, RollStepAndWrapOfOneSequence) {
    const Doubles x{1, 2, 3, 4};
    struct Case { char fn; double s; Doubles expected; };
    const Case cases[] = {
        {'R', 1, {4, 1, 2, 3}},          {'R', -1, {2, 3, 4, 1}},       {'R', 5, {4, 1, 2, 3}},
        {'R', 0.5, {2.5, 1.5, 2.5, 3.5}}, {'R', -0.5, {1.5, 2.5, 3.5, 2.5}},
        {'R', 4e15 + 1, {4, 1, 2, 3}},   {'R', -9, {2, 3, 4, 1}},
        {'S', 1, {1, 1, 2, 3}},          {'S', -1, {2, 3, 4, 4}},       {'S', 0.5, {1, 1.5, 2.5, 3.5}},
        {'S', 10, {1, 1, 1, 1}},         {'S', -10, {4, 4, 4, 4}},      {'S', 3, {1, 1, 1, 1}},
        {'S', -2.5, {3.5, 4, 4, 4}},     {'S', 1e18, {1, 1, 1, 1}},
        {'W', 1, {0, 1, 2, 3}},          {'W', -2, {3, 4, 0, 0}},       {'W', 1.9, {0, 1, 2, 3}},
        {'W', 10, {0, 0, 0, 0}},         {'W', -1e18, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::int64_t m = 0;
        double f = 0;
        ASSERT_EQ(split_shift(c.s, m, f), 0) << c.s;
        Doubles out(4, -99);
        if (c.fn == 'R') roll_column(x.data(), 4, c.s, m, f, out.data());
        if (c.fn == 'S') step_column(x.data(), 4, c.s, m, f, out.data());
        if (c.fn == 'W') wrap_sequence(x.data(), 4, c.s, m, out.data());
        EXPECT_EQ(out, c.expected) << c.fn << " by " << c.s;
    }
    std::int64_t m = 0;
    double f = 0;
    for (double bad : {1e300, -1e300, nan_value, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(split_shift(bad, m, f), 1) << bad;
}

// ---- through the compiler and the engine ---------------------------------------------------

using eval_test::Value;

class ArraysEngine : public eval_test::CompilerTest {
protected:
    int run(std::string_view expr, Value& v) { return eval_test::evaluate(expr, v); }
    std::string failure(std::string_view expr) {
        Value v;
        EXPECT_EQ(run(expr, v), 1) << expr;
        return eval_test::message();
    }
    static int scalar(const std::string& name, double value) {
        const IndexSpec none;
        return put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, "test", "TEST");
    }
};

TEST_F(ArraysEngine, LoopFunctionsGiveTheirValuesAndShapes) {
    // V is 1..10, M the 3 by 4 matrix 1..12 by columns.
    struct Case { const char* expr; int nd, n1, n2; Doubles expected; };
    const Case cases[] = {
        {"SUM(I, I, 1:4)", 0, 1, 0, {10}},
        {"PROD(I, I, 1:4)", 0, 1, 0, {24}},
        {"RSUM(I, I, 1:4)", 1, 4, 0, {1, 3, 6, 10}},
        {"RPROD(I, I, 1:4)", 1, 4, 0, {1, 2, 6, 24}},
        {"LOOP(I^2, I, 1:4)", 1, 4, 0, {1, 4, 9, 16}},
        {"SUM(I, I, [1.7;2.9])", 0, 1, 0, {3}},
        {"LOOP(V(I)*10, I, [2;5])", 1, 2, 0, {20, 50}},
        {"LOOP(V(1:3)*I, I, 1:2)", 2, 3, 2, {1, 2, 3, 2, 4, 6}},
        {"SUM(V(1:3)*I, I, 1:2)", 1, 3, 0, {3, 6, 9}},
        {"RPROD(V(1:2)+1, I, 1:3)", 2, 2, 3, {2, 3, 4, 9, 8, 27}},
        {"SUM(SUM(M(I,J), J, 1:2), I, 1:3)", 0, 1, 0, {21}},
        {"LOOP(SUM(J, J, 1:I), I, 1:4)", 1, 4, 0, {1, 3, 6, 10}},
        {"LOOP(LOOP(J, J, 1:I), I, 1:3)", 2, 3, 3, {1, 0, 0, 1, 2, 0, 1, 2, 3}},
        {"SUM(I, I, 1:3) + PROD(J, J, 2:3)", 0, 1, 0, {12}},
        // A range of one element, written as a number, a one-entry list or a scalar expression.
        {"SUM(I, I, [5])", 0, 1, 0, {5}},
        {"PROD(I*2, I, 7)", 0, 1, 0, {14}},
        {"SUM(I, I, 2+3)", 0, 1, 0, {5}},
        {"LOOP(I, I, 5)", 1, 1, 0, {5}},
        {"RSUM(V(1:2)*I, I, [3])", 2, 2, 1, {3, 6}},
        {"LOOP(SUM(J, J, 4), I, 1:2)", 1, 2, 0, {4, 4}},
        {"LOOP(SUM(J, J, I*2), I, 1:3)", 1, 3, 0, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        Value v;
        ASSERT_EQ(run(c.expr, v), 0) << c.expr << ": " << eval_test::message();
        EXPECT_EQ(v.nd, c.nd) << c.expr;
        if (c.nd == 0) {
            EXPECT_EQ(v.scalar, c.expected[0]) << c.expr;
            continue;
        }
        EXPECT_EQ(v.n1, c.n1) << c.expr;
        if (c.nd >= 2) {
            EXPECT_EQ(v.n2, c.n2) << c.expr;
        }
        EXPECT_EQ(v.elements, c.expected) << c.expr;
    }
}

TEST_F(ArraysEngine, LoopFailures) {
    EXPECT_EQ(failure("LOOP(I, I, WHERE(V-V))"), "the range is a null set");
    // Subscripts in a loop body are checked as each pass reads its element.
    EXPECT_EQ(failure("SUM(V(I), I, 9:11)"), "vector subscript > maximum");
    // A body that grows with the dummy cannot be kept in the shape of the first pass.
    EXPECT_EQ(failure("SUM(V(1:I), I, 1:3)"), "loop body changed its size from one pass to the next");
    EXPECT_EQ(failure("SUM(I, I, [1;1E20])"), "loop range value is not a whole number within the integer range");
    // Another loop's dummy is no one-element range: its value is not known when the range is read.
    EXPECT_EQ(failure("LOOP(SUM(J, J, I), I, 1:3)"), "3rd argument of function must be a vector");
}

// The inner product of a matrix and a three-dimensional array, either way round, against the
// sum written out index by index. M is the 3 by 4 matrix 1..12 by columns.
TEST_F(ArraysEngine, InnerProductOfMatrixAndThreeDimensionalArray) {
    const auto m = [](int i, int j) { return static_cast<double>(i + 3 * (j - 1)); };
    // (<-M) <> T, T(k, j, s) = M(k, j) * s: result(i, j, s) = sum over k of M(k, i) * M(k, j) * s.
    Value v;
    ASSERT_EQ(run("(<-M) <> LOOP(M*I, I, 1:2)", v), 0) << eval_test::message();
    EXPECT_EQ(v.nd, 3);
    EXPECT_EQ(v.n1, 4);
    EXPECT_EQ(v.n2, 4);
    EXPECT_EQ(v.n3, 2);
    Doubles expected;
    for (int s = 1; s <= 2; ++s)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 4; ++i) {
                double sum = 0;
                for (int k = 1; k <= 3; ++k) sum += m(k, i) * m(k, j) * s;
                expected.push_back(sum);
            }
    EXPECT_EQ(v.elements, expected);

    // T <> P, P(s, q) = s * q: result(i, j, q) = sum over s of M(i, j) * s * s * q.
    ASSERT_EQ(run("LOOP(M*I, I, 1:2) <> ([1:2] >< [1:3])", v), 0) << eval_test::message();
    EXPECT_EQ(v.nd, 3);
    EXPECT_EQ(v.n1, 3);
    EXPECT_EQ(v.n2, 4);
    EXPECT_EQ(v.n3, 3);
    expected.clear();
    for (int q = 1; q <= 3; ++q)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 3; ++i) expected.push_back(m(i, j) * 5 * q);
    EXPECT_EQ(v.elements, expected);

    EXPECT_EQ(failure("M <> LOOP(M*I, I, 1:2)"), "inner product dimension mismatch");
    EXPECT_EQ(failure("LOOP(M*I, I, 1:2) <> LOOP(M*I, I, 1:4)"), "inner product result dimension too large");
}

TEST_F(ArraysEngine, DummyBeyondTheFirstThousandSlots) {
    for (int k = 1; k <= 1001; ++k) ASSERT_EQ(scalar("FILL" + std::to_string(k), k), 0);
    ASSERT_EQ(scalar("D", 0), 0);
    const int d = find_numeric_variable("D");
    ASSERT_GT(d, 1000);
    numeric_entry(d).status = status_dummy;
    Value v;
    ASSERT_EQ(run("SUM(D*FILL1001, D, 1:3)", v), 0) << eval_test::message();
    EXPECT_EQ(v.scalar, 6 * 1001);
}

TEST_F(ArraysEngine, ExtremesTakeTheLastArgumentsExtents) {
    Value v;
    ASSERT_EQ(run("MAX(M, <-M)", v), 0) << eval_test::message();
    EXPECT_EQ(v.nd, 2);
    EXPECT_EQ(v.n1, 4);
    EXPECT_EQ(v.n2, 3);
    EXPECT_EQ(v.elements, (Doubles{1, 4, 7, 10, 5, 6, 8, 11, 9, 10, 11, 12}));
    EXPECT_EQ(failure("MIN(V, 2)"), "all MIN function arguments must be the same type");
    EXPECT_EQ(failure("MAX(V, V, V(1:2))"), "all MAX function arguments must be the same size");
}

}  // namespace
