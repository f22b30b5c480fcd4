// Kept scalar codes (the statements a script loop runs again without compiling them): the
// codes kept from a conversion give, bit for bit, what excalx gives for it, on the stack of
// plain values and (the codes of one item) through the element interpreter, for scalars of
// every sort; and the conversions that cannot be kept are refused.
#include "eval_compile_test_support.h"

#include "eval/engine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using eval_test::CompilerTest;
using eval_test::Value;

class KeptScalar : public CompilerTest {
protected:
    static void set(const char* name, double value) { scalar_value(numeric_entry(find_numeric_variable(name)).data) = value; }
    static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

const char* const keepable[] = {
    "X+Y", "X-Y*2", "-X", "+X", "X/Y", "-0*X", "X**2", "X**0.5", "X^3", "Y**(-2)", "(-X)**1.5", "SIN(X)+COS(Y)",
    "ATAN2(X,Y)", "MOD(X,Y)", "X>Y", "~(X>Y)", "(X=Y)|(X<0)", "X~=Y", "ABS(-0*X)", "EXP(X)-1", "SQRT(X)*LN(Y)",
    "INT(X)/3", "NINT(Y)+SIGN(X,Y)", "CHEBY(2,X)", "X*1E308", "2.5E-310*X", "3", "X", "A*X+A",
    // Items that read one another: function arguments computed first.
    "SIN(X*2)", "EXP(-X/Y)+SQRT(X*X+Y*Y)", "MOD(X+1,Y-4)*ATAN2(-X,Y+1)", "ABS(COS(X+Y)-1)"};

const double values[] = {0.0, -0.0, 1.5, -2.0, 7.0, 1e308, -1e-310, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};

TEST_F(KeptScalar, KeptCodesGiveWhatTheEngineGivesBitForBit) {
    for (const char* expr : keepable) {
        Value first;
        ASSERT_EQ(eval_test::evaluate(expr, first), 0) << expr;
        KeptScalarCodes kept;
        ASSERT_TRUE(keep_scalar_codes(kept)) << expr;
        EXPECT_TRUE(kept.alone) << expr;
        KeptScalarCodes element = kept;
        element.alone = false;  // through the element interpreter (codes of one item only)
        const bool one_item = kept.items == 1;
        for (const double x : values) {
            for (const double y : {2.0, -0.0, 0.5, -3.0}) {
                set("X", x);
                set("Y", y);
                Value engine;
                ASSERT_EQ(eval_test::evaluate(expr, engine), 0) << expr;
                ASSERT_EQ(engine.nd, 0) << expr;
                double plain = 1.0;
                double through = 2.0;
                ASSERT_EQ(excalx_kept_scalar(kept, plain), 0) << expr;
                EXPECT_TRUE(same_bits(plain, engine.scalar)) << expr << " at X = " << x << ", Y = " << y << ": "
                                                             << plain << " against " << engine.scalar;
                if (!one_item) {
                    EXPECT_EQ(excalx_kept_scalar(element, through), 1) << expr;
                    continue;
                }
                ASSERT_EQ(excalx_kept_scalar(element, through), 0) << expr;
                EXPECT_TRUE(same_bits(through, engine.scalar)) << expr << " at X = " << x << ", Y = " << y;
            }
        }
    }
}

TEST_F(KeptScalar, OnlyScalarConversionsOfPlainCodesAreKept) {
    // Array functions, subscripts, vectors, loop dummies, loop functions, texts evaluated while
    // compiling, quote strings.
    for (const char* expr : {"MAX(X,Y)", "V[2]+X", "V*2", "I+1", "SUM(I,I,1:3)", "EVAL(`1+2')+X", "CLEN(S)+X"}) {
        Value v;
        if (eval_test::evaluate(expr, v) != 0) continue;  // refused already
        KeptScalarCodes kept;
        EXPECT_FALSE(keep_scalar_codes(kept)) << expr;
        EXPECT_TRUE(kept.codes.empty()) << expr;
    }
}

TEST_F(KeptScalar, KeptCodesNameTheScalarsTheyRead) {
    Value v;
    ASSERT_EQ(eval_test::evaluate("X*Y+X", v), 0);
    KeptScalarCodes kept;
    ASSERT_TRUE(keep_scalar_codes(kept));
    EXPECT_EQ(kept.names, (std::vector<std::string>{"X", "Y", "X"}));
    for (std::size_t i = 0; i < kept.variables.size(); ++i)
        EXPECT_EQ(kept.variables[i], find_numeric_variable(kept.names[i]));
}

}  // namespace
