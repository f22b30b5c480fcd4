// The checks that run on a freshly lexed token list before the second pass: which tokens may
// stand next to each other (and whether each operator is a prefix or a binary one), bracket
// balance, and a bracketed expression followed by an index list, coded as a call of NULL.
// Called by excode.
#include "eval/coder_internal.h"

#include "eval/function_table.h"

#include <string>

namespace {

// Term classes of the order check; the start and end of the substring are class 7.
enum : int {
    K_FUNCTION = 1, K_VARIABLE, K_CONSTANT, K_CLOSE, K_OPEN, K_COMMA, K_NULL, K_OPERATOR, K_COLON,
    K_HASH, K_WILDCARD, K_SEMICOLON, K_QUOTE, K_PAIR
};

const char* const term_name[15] = {
    "",         "Function", "Variable", "Constant", "\")\"",         "\"(\"", "\",\"", "Null",
    "Operator", "\":\"",    "\"#\"",    "Wildcard", "\";\"", "Quote string", ")(",
};

// Allowed neighbours: allowed[earlier][later].
constexpr bool allowed[15][15] = {
    {},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1},
    {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
    {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},
    {0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},
};

int term_class(const ExprCode& code) {
    switch (code.kind) {
        case TOKEN_FUNCTION: return K_FUNCTION;
        case TOKEN_NUMVAR:
        case TOKEN_TEXTVAR: return K_VARIABLE;
        case TOKEN_CONSTANT: return K_CONSTANT;
        case TOKEN_OPERATOR: return K_OPERATOR;
        case TOKEN_QUOTE: return K_QUOTE;
        case TOKEN_PUNCT:
            switch (code.value) {
                case PUNCT_CLOSE: return K_CLOSE;
                case PUNCT_OPEN: return K_OPEN;
                case PUNCT_COMMA: return K_COMMA;
                case PUNCT_PAIR: return K_PAIR;
                case PUNCT_COLON: return K_COLON;
                case PUNCT_HASH: return K_HASH;
                case PUNCT_WILDCARD: return K_WILDCARD;
                default: return K_SEMICOLON;
            }
        default: return K_NULL;
    }
}

// An operator after an operand (or after ")" or "#") is binary; elsewhere it is a prefix.
void set_operator_role(ExprCode& code, int previous_class) {
    const int prefix = expopr.iprior[code.value][0];
    const int binary = expopr.iprior[code.value][1];
    if (prefix == 0) {
        code.count = 2;
    } else if (binary == 0) {
        code.count = 1;
    } else {
        const bool after_operand = previous_class == K_FUNCTION || previous_class == K_VARIABLE ||
                                   previous_class == K_CONSTANT || previous_class == K_CLOSE ||
                                   previous_class == K_HASH;
        code.count = after_operand ? 2 : 1;
    }
}

// The classes that end an operand, after which a binary operator may stand. The neighbour
// table lets an operator follow "(", ",", ";", ":", ")(" and the start because a prefix
// operator may; an operator that can only be binary is refused there by name, as the table
// would refuse any other misplaced token, instead of reaching the evaluator as broken code.
bool ends_operand(int term) {
    return term == K_FUNCTION || term == K_VARIABLE || term == K_CONSTANT || term == K_CLOSE || term == K_HASH ||
           term == K_QUOTE;
}

bool misplaced_binary(const ExprCode& code, int previous) {
    return code.kind == TOKEN_OPERATOR && code.count == 2 && !ends_operand(previous);
}

}  // namespace

int check_token_order(int s) {
    const int n = token_count(s);
    if (n == 0) return fail_at(s, 1, "blank expression");
    int previous = K_NULL;
    for (int t = 1; t <= n; ++t) {
        ExprCode& code = token_code(s, t);
        if (code.kind == TOKEN_OPERATOR) set_operator_role(code, previous);
        previous = term_class(code);
    }
    previous = K_NULL;
    for (int t = 1; t <= n + 1; ++t) {
        const int current = t <= n ? term_class(token_code(s, t)) : K_NULL;
        if (!allowed[previous][current] || (t <= n && misplaced_binary(token_code(s, t), previous))) {
            const int column = t == 1 ? 1 : token_column(s, t - 1);
            return fail_at(s, column, std::string(term_name[previous]) + " followed by " + term_name[current]);
        }
        previous = current;
    }
    return 0;
}

int check_brackets(int s) {
    const int n = token_count(s);
    int depth = 0;
    for (int t = 1; t <= n; ++t) {
        if (is_punct(s, t, PUNCT_OPEN)) ++depth;
        if (is_punct(s, t, PUNCT_CLOSE) && --depth < 0)
            return fail_at(s, token_column(s, t), "closing bracket has no opening bracket");
    }
    if (depth == 0) return 0;
    depth = 0;
    for (int t = n; t >= 1; --t) {
        if (is_punct(s, t, PUNCT_CLOSE)) ++depth;
        if (is_punct(s, t, PUNCT_OPEN) && --depth < 0)
            return fail_at(s, token_column(s, t), "opening bracket has no closing bracket");
    }
    return 0;
}

// (expression)(indices) becomes NULL(expression)(indices), so that the index list has a
// function call to belong to; a second ")(" on one bracket is refused.
int mark_indexed_brackets(int s) {
    for (int p = 1; p <= token_count(s); ++p) {
        if (!is_punct(s, p, PUNCT_OPEN)) continue;
        bool pair_met = false;
        bool indexed = false;
        int depth = 1;
        for (int q = p + 1; q <= token_count(s); ++q) {
            if (is_punct(s, q, PUNCT_OPEN)) ++depth;
            if (depth == 1 && is_punct(s, q, PUNCT_PAIR)) {
                if (pair_met) return fail_at(s, token_column(s, q), "invalid usage of )(");
                pair_met = true;
                const int before = p > 1 ? token_code(s, p - 1).kind : 0;
                if (p == 1 || (before != TOKEN_FUNCTION && before != TOKEN_TEXTVAR)) {
                    indexed = true;
                    excods.valid[s][q] = true;
                }
            }
            if (depth == 1 && is_punct(s, q, PUNCT_CLOSE)) {
                if (indexed) {
                    if (open_gap(s, p, 1, token_column(s, p)) != 0) return 1;
                    put_token(s, p, {0, TOKEN_FUNCTION, FN_NULL, 0}, true);
                    ++p;  // go on after the "(" that moved one place right
                }
                break;
            }
            if (is_punct(s, q, PUNCT_CLOSE)) --depth;
        }
    }
    return 0;
}
