// Second pass of the coder for function calls: counts and checks the arguments against the
// function table, moves arguments that must be evaluated on their own into substrings, binds
// the dummy variable of LOOP, SUM, PROD, RSUM and RPROD, resolves VARNAME and VARTYPE into
// quote strings, and puts an index list written after the call in front of the arguments.
// Called by excode for each function token.
#include "eval/coder_internal.h"

#include "eval/function_table.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

bool is_loop_function(int fn) {
    return fn == FN_LOOP || fn == FN_SUM || fn == FN_PROD || fn == FN_RSUM || fn == FN_RPROD;
}

bool is_dummy_scalar(int v) {
    const numeric_variable_entry& e = numeric_entry(v);
    return e.kind == kind_scalar && e.status == status_dummy;
}

// Argument kind expected at a position; positions past the table's 20 are numeric.
int expected_kind(int fn, int position) {
    if (position < 1 || position > max_function_args) return ARG_NUMERIC;
    return expfun.argtyp[fn][position];
}

// State of one call while its tokens are read.
struct Call {
    int s = 0;
    int i = 0;          // the function token
    int fn = 0;
    std::string name;
    bool loop_type = false;
    int narg = 0;
    int nindx = 0;
    int jopen = 0;      // its "("
    int jpair = 0;      // its ")(" (0 none)
    int k = 0;          // token before the current argument
    int column = 0;     // the function token's column: where its failures are marked
    bool dummy_bound = false;
    bool* subflag = nullptr;

    [[nodiscard]] int fail(std::string_view message) const { return fail_at(s, column, message); }
};

// Scratch list for typing one argument: "(" + its tokens + ")".
std::array<ExprCode, max_codes + 2> scratch;

// Checks argument narg (tokens strictly between k and j) and moves it into a substring when
// the function needs it evaluated beforehand; j is updated to its new position.
int check_argument(Call& call, int& j) {
    const int s = call.s;
    const int k = call.k;
    int n = 0;
    scratch[static_cast<std::size_t>(n++)] = {0, TOKEN_PUNCT, PUNCT_OPEN, 0};
    for (int t = k + 1; t < j; ++t) scratch[static_cast<std::size_t>(n++)] = token_code(s, t);
    scratch[static_cast<std::size_t>(n++)] = {0, TOKEN_PUNCT, PUNCT_CLOSE, 0};
    const int expected = expected_kind(call.fn, call.narg);
    int kind = decide_kind(scratch.data(), n);
    if (kind == 2) kind = expected == ARG_NUMERIC ? -1 : 1;
    if (kind != expected && call.fn != FN_EVAL && call.fn != FN_EXPAND)
        return fail_unmarked("argument " + integer_to_char(call.narg) + " in function " + call.name + " is invalid");

    bool move = false;
    switch (expfun.ifntyp[call.fn]) {
        case FNTYPE_TEXT_ARGS: move = kind != -1; break;
        case FNTYPE_TEXT_OF_NUM: move = kind != 1; break;
        case FNTYPE_EXPAND: move = true; break;
        default: break;
    }
    if (!move) return 0;

    int made = 0;
    if (make_substring(s, expected, 1, k, j, call.column, made, *call.subflag) != 0) return 1;
    const std::int32_t column = token_column(s, k) + 1;
    close_gap(s, k + 2, j - k - 2);  // leave one position for the reference
    put_token(s, k + 1, {0, TOKEN_SUBSTRING, made, 0}, true);
    excods.firstc[s][k + 1] = column;
    j = k + 2;
    return 0;
}

// The second argument of a LOOP-type call must be a lone DUMMY scalar between two commas:
// it is bound to this call and taken out of the list.
int bind_dummy(Call& call, int d, int depth) {
    const int s = call.s;
    const int v = token_code(s, d).value;
    const bool simple = depth == 1 && is_punct(s, d - 1, PUNCT_COMMA) && is_punct(s, d + 1, PUNCT_COMMA) &&
                        is_dummy_scalar(v);
    if (!simple) return call.fail("2nd argument of " + call.name + " function must be a simple dummy variable");
    if (excods.valid[s][d]) return call.fail("dummy index in " + call.name + " function was already used");
    rectangular_fill.loopdm[rectangular_fill.nloopf] = v;
    const int comma = d - 1;
    close_gap(s, comma, 2);
    for (int t = call.i + 2; t < comma; ++t) {
        ExprCode& code = token_code(s, t);
        if (code.kind == TOKEN_NUMVAR && code.value == v) {
            excods.valid[s][t] = true;
            code.count = rectangular_fill.nloopf;
        }
    }
    call.dummy_bound = true;
    return 0;
}

// A range that uses this call's own dummy is refused; one that uses another call's dummy
// makes the loops non-rectangular.
int check_loop_range(const Call& call, int close) {
    if (!call.dummy_bound) return 0;
    const int s = call.s;
    for (int t = call.k + 1; t < close; ++t) {
        const ExprCode& code = token_code(s, t);
        if (code.kind != TOKEN_NUMVAR || !is_dummy_scalar(code.value)) continue;
        if (code.value == rectangular_fill.loopdm[rectangular_fill.nloopf])
            return fail_at(s, token_column(s, t),
                           "illegal use of dummy index in argument 3 of " + call.name + " function");
        rectangular_fill.looprg[rectangular_fill.nloopf] = true;
        rectangular_fill.recfil = false;
    }
    return 0;
}

// Replaces the call by a quote string token and removes the tokens from "(" to close.
void become_quote(const Call& call, int close, std::string_view text) {
    const int q = add_quote_string(text);
    token_code(call.s, call.i) = {0, TOKEN_QUOTE, q, exquot.lenqc[q]};
    close_gap(call.s, call.jopen, close - call.jopen + 1);
}

int resolve_varname(const Call& call, int close) {
    const int s = call.s;
    if (close - call.jopen - 1 > 1) return call.fail("VARNAME function expects simple variable name");
    if (exquot.nqcode >= max_quote_strings) return call.fail("VARNAME function: too many quote strings");
    const ExprCode argument = close - call.jopen - 1 == 1 ? token_code(s, call.jopen + 1) : ExprCode{};
    std::string name;
    if (argument.kind == TOKEN_NUMVAR) {
        name = numeric_variable_name(argument.value);
    } else if (argument.kind == TOKEN_TEXTVAR) {
        name = text_variable_name(argument.value);
    } else {
        return call.fail("VARNAME function expects a variable name");
    }
    become_quote(call, close, name);
    return 0;
}

std::string vartype_result(const ExprCode& argument) {
    switch (argument.kind) {
        case TOKEN_FUNCTION: return "function";
        case TOKEN_NUMVAR:
            switch (numeric_entry(argument.value).kind) {
                case kind_scalar: return "scalar";
                case kind_vector: return "vector";
                case kind_matrix: return "matrix";
                default: return "tensor";
            }
        case TOKEN_CONSTANT: return "number";
        case TOKEN_TEXTVAR: return text_entry(argument.value).array_flag != 0 ? "string array" : "string";
        case TOKEN_QUOTE:
            return coder_flags.vartype && coder_flags.qflag ? "unknown" : "literal string";
        default: return "unknown";
    }
}

int resolve_vartype(const Call& call, int close) {
    if (exquot.nqcode >= max_quote_strings) return call.fail("VARTYPE function: too many quote strings");
    const ExprCode argument = close - call.jopen - 1 >= 1 ? token_code(call.s, call.jopen + 1) : ExprCode{};
    become_quote(call, close, vartype_result(argument));
    return 0;
}

// F ( arguments )( indices )  becomes  F ( indices )( arguments ).
void move_index_list_first(const Call& call, int close) {
    const int s = call.s;
    const auto reverse = [s](int a, int b) {
        for (; a < b; ++a, --b) {
            const TokenSlot x = token_slot(s, a);
            const TokenSlot y = token_slot(s, b);
            excods.icode[s][a] = y.code;
            excods.firstc[s][a] = y.column;
            excods.valid[s][a] = y.valid;
            excods.icode[s][b] = x.code;
            excods.firstc[s][b] = x.column;
            excods.valid[s][b] = x.valid;
        }
    };
    const int indices = close - call.jpair - 1;
    reverse(call.jopen + 1, close - 1);
    reverse(call.jopen + 1, call.jopen + indices);
    reverse(call.jopen + indices + 2, close - 1);
}

}  // namespace

int code_function(int s, int i, bool& subflag) {
    Call call;
    call.s = s;
    call.i = i;
    call.fn = token_code(s, i).value;
    call.name = function_name(call.fn);
    call.loop_type = is_loop_function(call.fn);
    call.column = token_column(s, i);
    call.subflag = &subflag;
    token_code(s, i).count = 0;

    if (call.loop_type) {
        if (rectangular_fill.nloopf >= max_loop_functions) return call.fail("maximum number of LOOP functions exceeded");
        ++rectangular_fill.nloopf;
        rectangular_fill.looprg[rectangular_fill.nloopf] = false;
        rectangular_fill.loopdm[rectangular_fill.nloopf] = 0;
    }

    int close = 0;
    if (is_punct(s, i + 1, PUNCT_OPEN)) {
        call.narg = 1;
        call.jopen = call.k = i + 1;
        int depth = 0;
        for (int q = i + 1; q <= token_count(s); ++q) {
            const ExprCode code = token_code(s, q);
            if (code.kind == TOKEN_NUMVAR && call.loop_type && call.narg == 2) {
                if (bind_dummy(call, q, depth) != 0) return 1;
                q -= 2;  // go on with the comma that followed the dummy
                continue;
            }
            if (code.kind != TOKEN_PUNCT) continue;
            if (code.value == PUNCT_OPEN) ++depth;
            if (code.value == PUNCT_CLOSE) --depth;
            if (depth == 0) {
                close = q;
                break;
            }
            if (depth != 1) continue;
            if (code.value == PUNCT_COMMA) {
                excods.valid[s][q] = true;
                if (call.nindx > 0) {
                    ++call.nindx;
                } else if (call.loop_type && call.narg == 2) {
                    if (!call.dummy_bound)
                        return call.fail("2nd argument of " + call.name + " function must be a simple dummy variable");
                    call.narg = 3;
                } else {
                    if (check_argument(call, q) != 0) return 1;
                    ++call.narg;
                }
                call.k = q;
            } else if (code.value == PUNCT_PAIR) {
                excods.valid[s][q] = true;
                if (call.jpair != 0) return call.fail("only one )( allowed on " + call.name + " function");
                if (call.fn == FN_VARNAME) return call.fail("indices not allowed on VARNAME function");
                call.nindx = 1;
                if (check_argument(call, q) != 0) return 1;
                call.k = call.jpair = q;
            }
        }
        if (close == 0) return call.fail("opening bracket has no closing bracket");

        if (call.loop_type && check_loop_range(call, close) != 0) return 1;
        if (call.fn == FN_VARNAME) return resolve_varname(call, close);
        if (call.fn == FN_VARTYPE) return resolve_vartype(call, close);
        if (call.nindx == 0 && check_argument(call, close) != 0) return 1;
    }

    if (call.narg < expfun.nargum[call.fn][0] || call.narg > expfun.nargum[call.fn][1])
        return call.fail(call.name + " has wrong number (" + integer_to_char(call.narg) + ") of arguments");

    ExprCode& token = token_code(s, i);
    if (call.nindx > 0) {
        if (call.loop_type) return call.fail("indices are not allowed on " + call.name + " function");
        const int indices = close - call.jpair - 1;
        move_index_list_first(call, close);
        token_code(s, i).extra = call.jopen + indices + 1;
    } else {
        token.extra = 0;
    }
    if (call.loop_type) {
        token.count = rectangular_fill.nloopf;
        token.extra = 0;
        return 0;
    }
    token.count = 100 * call.nindx + call.narg;
    return 0;
}
