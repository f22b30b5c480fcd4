// Test support for the expression compiler's unit tests: a fixture that makes a known set of
// variables in the store, and a readable rendering of a substring's token list so that the
// expected coding can be written as one line.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "eval/coder_internal.h"
#include "eval/compile_records.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/expr_records.h"
#include "eval/function_table.h"
#include "eval/rpn.h"
#include "interp/numconv.h"
#include "interp/settings.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace eval_test {

// One token as text: F:name/count/extra, V:name/count, C:source, O:spelling/role, the
// punctuation itself ("(" of a range or list body as "(10/n" or "(11/n"), I:value,
// R:parts/number, L:entries/number, T:name/element/chars, Q:text, S:substring,
// NS:j, CS:j.
inline std::string describe(const ExprCode& c) {
    const auto num = [](int v) { return std::to_string(v); };
    switch (c.kind) {
        case TOKEN_FUNCTION: return "F:" + function_name(c.value) + "/" + num(c.count) + "/" + num(c.extra);
        case TOKEN_NUMVAR: return "V:" + numeric_variable_name(c.value) + "/" + num(c.count);
        case TOKEN_CONSTANT: return "C:" + excons.chrcod[c.value].str();
        case TOKEN_OPERATOR: return "O:" + expopr.operat[c.value].str() + "/" + num(c.count);
        case TOKEN_PUNCT:
            switch (c.value) {
                case PUNCT_CLOSE: return ")";
                case PUNCT_OPEN: return c.count != 0 ? "(" + num(c.count) + "/" + num(c.extra) : "(";
                case PUNCT_COMMA: return ",";
                case PUNCT_PAIR: return ")(";
                case PUNCT_COLON: return ":";
                case PUNCT_HASH: return "#";
                case PUNCT_WILDCARD: return "*";
                default: return ";";
            }
        case TOKEN_IMMEDIATE: return "I:" + num(immed_vals.immvals[c.value]);
        case TOKEN_RANGE: return "R:" + num(c.count) + "/" + num(c.value);
        case TOKEN_LIST: return "L:" + num(c.count) + "/" + num(c.value);
        case TOKEN_TEXTVAR: return "T:" + text_variable_name(c.value) + "/" + num(c.count) + "/" + num(c.extra);
        case TOKEN_QUOTE:
            return "Q:" + std::string(exquot.qcode[c.value].view().substr(0, static_cast<std::size_t>(c.extra)));
        case TOKEN_SUBSTRING: return "S:" + num(c.value);
        case TOKEN_NUMSUB: return "NS:" + num(c.value);
        case TOKEN_CHARSUB: return "CS:" + num(c.value);
        default: return "?" + num(c.kind);
    }
}

inline std::string tokens(int s) {
    std::string out;
    for (int t = 1; t <= excods.ncode[s]; ++t) {
        if (t > 1) out += ' ';
        out += describe(excods.icode[s][t]);
    }
    return out;
}

inline std::string columns(int s) {
    std::string out;
    for (int t = 1; t <= excods.ncode[s]; ++t) {
        if (t > 1) out += ' ';
        out += std::to_string(excods.firstc[s][t]);
    }
    return out;
}

// The message of the error record without its padding.
inline std::string message() { return experr.errmes.str(); }
// The marker line up to the marker.
inline std::string marker() {
    return std::string(experr.errbuf.view().substr(0, static_cast<std::size_t>(experr.errptr)));
}

// Variables every compiler test can use:
//   X, Y scalars; A a VARY scalar; I, J, K DUMMY scalars; V a vector indexed 1..10;
//   M a 3 by 4 matrix; S the string "hello"; TA a text array of "ab", "cde", "f".
class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = miscellaneous;
        ASSERT_EQ(create_first_tables(), 0);
        ensure_expression_tables();
        fitcm1.nparam = 0;
        fitcm1.isafit = false;
        ASSERT_EQ(scalar("X", 2.0), 0);
        ASSERT_EQ(scalar("Y", 3.0), 0);
        ASSERT_EQ(scalar("A", 1.0), 0);
        numeric_entry(find_numeric_variable("A")).status = status_vary;
        for (const char* name : {"I", "J", "K"}) {
            ASSERT_EQ(scalar(name, 0.0), 0);
            numeric_entry(find_numeric_variable(name)).status = status_dummy;
        }
        ASSERT_EQ(vector("V", 10), 0);
        ASSERT_EQ(matrix("M", 3, 4), 0);
        ASSERT_EQ(text("S", 0, "hello"), 0);
        ASSERT_EQ(text("TA", 1, "ab"), 0);
        ASSERT_EQ(text("TA", 2, "cde"), 0);
        ASSERT_EQ(text("TA", 3, "f"), 0);
    }
    void TearDown() override {
        fitcm1.isafit = false;
        fitcm1.nparam = 0;
        delete_temp_space();
        miscellaneous = saved_;
    }

    // Codes expr (every substring, nothing evaluated); 0 or 1.
    static int code(std::string_view expr, int kind = 0) { return code_expression(expr, kind); }

    // Compiles expr with exvalx; the kind found is left in kind_found.
    int compile(std::string_view expr, int kind = 0) {
        kind_found = kind;
        return exvalx(expr, kind_found);
    }
    int kind_found = 0;

private:
    static int scalar(std::string_view name, double value) {
        const IndexSpec none;
        return put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, "test", "TEST");
    }
    static std::int32_t reals(int n) {
        std::int32_t a = 0;
        if (get_temp_space(a, n, 8) != 0) return 0;
        for (int k = 1; k <= n; ++k) r8d(std::int64_t{a} + k) = k;
        return a;
    }
    static int vector(std::string_view name, int n) {
        const IndexSpec none;
        return put_variable(name, 0, none, none, none, 1, 0, reals(n), n, 0, 0, "test", "TEST");
    }
    static int matrix(std::string_view name, int rows, int cols) {
        const IndexSpec none;
        return put_variable(name, 0, none, none, none, 2, 0, reals(rows * cols), rows, cols, 0, "test", "TEST");
    }
    static int text(std::string_view name, int element, std::string_view value) {
        std::int32_t a = 0;
        if (get_temp_space(a, static_cast<std::int64_t>(value.size()), 1) != 0) return 1;
        std::memcpy(l1_ptr(a), value.data(), value.size());
        IndexSpec spec;
        return put_text_variable(name, element, 0, spec, a, static_cast<std::int32_t>(value.size()), "TEST");
    }

    Miscellaneous saved_;
};

// The result of one evaluation, with the elements copied out of temporary space.
struct Value {
    double scalar = 0.0;
    std::int32_t address = 0;
    int nd = -1, n1 = 0, n2 = 0, n3 = 0, order = 0;
    std::vector<double> elements;
};

// Compiles, converts and evaluates expr into v; 0 or 1 (experr holds the message).
inline int evaluate(std::string_view expr, Value& v) {
    int kind = -1;
    if (exvalx(expr, kind) != 0 || exrpn(1) != 0) return 1;
    excalx_input.istr = 1;
    v = {};
    if (excalx(v.scalar, v.address, v.nd, v.n1, v.n2, v.n3, v.order) != 0) return 1;
    std::int64_t count = v.nd == 0 ? 0 : v.n1;
    if (v.nd >= 2) count *= v.n2;
    if (v.nd >= 3) count *= v.n3;
    if (count > 0) v.elements.assign(r8_ptr(v.address), r8_ptr(v.address) + count);
    return 0;
}

}  // namespace eval_test
