// The reverse Polish conversion entry exrpn and its first step: the coded tokens of one
// numeric substring are reordered by operator priority into reverse Polish order, with
// separator marks between operands and arguments and every function, subscripted variable,
// operator, range and list numbered. Called by the compile pipeline, excalc and the commands
// that compile once and evaluate many times.
#include "eval/rpn.h"

#include "eval/compile_records.h"
#include "eval/function_table.h"
#include "eval/rpn_internal.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// Shared helpers of the conversion.

int rpn_fail(std::string_view message) {
    experr.errmes = message;
    return 1;
}

std::string rpn_too_complex(std::string_view what) { return "expression too complex: " + std::string(what); }

bool rpn_is_loop_function(int fn) {
    return fn == FN_LOOP || fn == FN_SUM || fn == FN_PROD || fn == FN_RSUM || fn == FN_RPROD;
}

bool rpn_is_dummy_index(const ExprCode& code) {
    if (code.kind != TOKEN_NUMVAR) return false;
    const numeric_variable_entry& e = numeric_entry(code.value);
    return e.kind == kind_scalar && e.status == status_dummy;
}

bool rpn_is_subscripted_variable(const ExprCode& code) {
    return code.kind == TOKEN_NUMVAR && code.count >= 1 && !rpn_is_dummy_index(code);
}

// A LOOP-type function keeps its LOOP number (1..6) in field 1, which reads as one argument.
bool rpn_has_arguments(const ExprCode& code) { return code.kind == TOKEN_FUNCTION && code.count % 100 >= 1; }

bool rpn_has_index_list(const ExprCode& code) {
    return code.kind == TOKEN_FUNCTION && !rpn_is_loop_function(code.value) && code.count / 100 >= 1;
}

bool rpn_is_array_operator(const ExprCode& code) {
    return code.kind == TOKEN_OPERATOR && expopr.ioptyp[code.value] > 0;
}

bool rpn_is_array_function(const ExprCode& code) {
    return code.kind == TOKEN_FUNCTION && expfun.ifntyp[code.value] > 0;
}

bool rpn_is_loop_code(const ExprCode& code) {
    return code.kind == TOKEN_FUNCTION && rpn_is_loop_function(code.value);
}

bool rpn_is_mark(const ExprCode& code) { return code.kind == TOKEN_SEPARATOR; }

int rpn_variable_dims(const ExprCode& code) {
    if (rpn_is_dummy_index(code)) return 0;
    return numeric_entry(code.value).kind;
}

// ---------------------------------------------------------------------------------------------
// Reverse Polish step.

namespace {

RpnWork& W = rpn_work;

enum class TakenBy { Operator, Close, Separator, End };

bool is_open(const ExprCode& c) { return c.kind == TOKEN_PUNCT && c.value == PUNCT_OPEN; }

// A token the conversion reads must name an entry that exists, so that no later step reads
// outside a table.
int check_token(const ExprCode& c) {
    switch (c.kind) {
        case TOKEN_FUNCTION:
            if (c.value < 1 || c.value > expfun.nfun) return rpn_fail("ERROR in EXRPN: invalid function code");
            break;
        case TOKEN_OPERATOR:
            if (c.value < 1 || c.value > expopr.noper) return rpn_fail("ERROR in EXRPN: invalid operator code");
            break;
        case TOKEN_NUMVAR:
            if (c.value < 1 || c.value > numeric_variables.varmax || numeric_entry(c.value).name_length == 0)
                return rpn_fail("ERROR in EXRPN: invalid variable code");
            break;
        case TOKEN_NUMSUB:
            if (c.value < 1 || c.value > max_numeric_subvars)
                return rpn_fail("ERROR in EXRPN: invalid numeric subvariable code");
            break;
        default: break;
    }
    return 0;
}

int emit(const ExprCode& c) {
    if (W.nlist >= max_codes) return rpn_fail(rpn_too_complex("more than 2200 codes"));
    W.list[++W.nlist] = c;
    return 0;
}

// A mark that would follow a mark replaces it, so no two marks are ever adjacent.
int place_mark(int owner_kind, int ordinal) {
    const ExprCode mark{owner_kind, TOKEN_SEPARATOR, ordinal, 0};
    if (W.nlist > 0 && rpn_is_mark(W.list[W.nlist])) {
        W.list[W.nlist] = mark;
        return 0;
    }
    return emit(mark);
}

int push(const ExprCode& c) {
    if (W.depth >= max_codes) return rpn_fail("ERROR in EXRPN: stack overflow");
    W.stack[++W.depth] = c;
    return 0;
}

// Sets field 1 and field 4 of the "(" that follows token t (its owner's kind and ordinal).
void claim_next_open(int t, int owner_kind, int ordinal) {
    if (t + 1 > W.ninput || !is_open(W.input[t + 1])) return;
    W.input[t + 1].count = owner_kind;
    W.input[t + 1].extra = ordinal;
}

int unstack(const ExprCode& e, TakenBy by) {
    const bool separator = by == TakenBy::Separator;
    switch (e.kind) {
        case TOKEN_FUNCTION:
            if (emit(e) != 0) return 1;
            W.fun[e.extra].code = W.nlist;
            if (separator || by == TakenBy::End) return place_mark(1, e.extra);
            return 0;
        case TOKEN_NUMVAR:
            if (emit(e) != 0) return 1;
            W.var[e.extra].code = W.nlist;
            return separator ? place_mark(2, e.extra) : 0;
        case TOKEN_OPERATOR:
            if (emit(e) != 0) return 1;
            W.op[e.extra].code = W.nlist;
            return rpn_is_array_operator(e) ? place_mark(TOKEN_OPERATOR, e.extra) : 0;
        case TOKEN_RANGE:
            if (emit(e) != 0) return 1;
            W.range[e.extra].code = W.nlist;
            return separator ? place_mark(TOKEN_RANGE, e.extra) : 0;
        case TOKEN_LIST:
            if (emit(e) != 0) return 1;
            W.lst[e.extra].code = W.nlist;
            return separator ? place_mark(TOKEN_LIST, e.extra) : 0;
        default: return 0;
    }
}

// Takes entries off the stack down to the nearest "(", which stays; found tells whether
// there was one.
int unstack_to_open(TakenBy by, bool& found) {
    found = false;
    while (W.depth > 0) {
        if (is_open(W.stack[W.depth])) {
            found = true;
            return 0;
        }
        const ExprCode e = W.stack[W.depth--];
        if (unstack(e, by) != 0) return 1;
    }
    return 0;
}

// First position of the operand whose last code is at pos: a span covers every code that
// computes its thing, an indexed function's index list included.
int operand_start(int pos) {
    if (pos < 1) return W.nlist + 1;
    const ExprCode& c = W.list[pos];
    switch (c.kind) {
        case TOKEN_FUNCTION:
            if (!rpn_has_arguments(c)) return pos;
            return W.fun[c.extra].index_first > 0 ? W.fun[c.extra].index_first : W.fun[c.extra].first;
        case TOKEN_NUMVAR: return rpn_is_subscripted_variable(c) ? W.var[c.extra].first : pos;
        case TOKEN_OPERATOR: return W.op[c.extra].first;
        case TOKEN_RANGE: return W.range[c.extra].first;
        case TOKEN_LIST: return W.lst[c.extra].first;
        default: return pos;
    }
}

int operator_priority(const ExprCode& c) {
    const int role = c.count == 1 ? 1 : 2;
    return expopr.iprior[c.value][role - 1];
}

int read_operator(ExprCode token) {
    const int k = ++W.nop;
    token.extra = k;
    const int p = operator_priority(token);
    while (W.depth > 0) {
        const ExprCode& top = W.stack[W.depth];
        if (is_open(top)) break;
        if (top.kind == TOKEN_OPERATOR) {
            const int q = std::abs(operator_priority(top));
            // Equal priorities group from the left; negative ones (** and ^) from the right.
            if (p >= 0 ? q < p : q <= -p) break;
        }
        const ExprCode e = W.stack[W.depth--];
        if (unstack(e, TakenBy::Operator) != 0) return 1;
    }
    if (token.count == 1) {
        W.op[k].first = W.nlist + 1;
    } else {
        const int last = W.nlist > 0 && rpn_is_mark(W.list[W.nlist]) ? W.nlist - 1 : W.nlist;
        if (place_mark(TOKEN_OPERATOR, k) != 0) return 1;
        W.op[k].first = operand_start(last);
    }
    return push(token);
}

int read_function(int t) {
    ExprCode token = W.input[t];
    if (!rpn_has_arguments(token)) return emit(token);
    const int f = ++W.nfun;
    W.fun[f] = {};
    if (rpn_has_index_list(token)) {
        int depth = 0;
        int pair = 0;
        for (int q = t + 1; q <= W.ninput && pair == 0; ++q) {
            const ExprCode& c = W.input[q];
            if (c.kind != TOKEN_PUNCT) continue;
            if (c.value == PUNCT_OPEN) ++depth;
            if (c.value == PUNCT_CLOSE) --depth;
            if (c.value == PUNCT_PAIR && depth == 1) pair = q;
        }
        if (pair == 0) return rpn_fail("ERROR in EXRPN: something is horribly wrong: )( not found");
        W.input[pair].count = f;
        W.fun[f].index_first = W.nlist + 1;
    } else {
        W.fun[f].first = W.nlist + 1;
    }
    token.extra = f;
    claim_next_open(t, 1, f);
    return push(token);
}

int read_variable(int t) {
    ExprCode token = W.input[t];
    if (!rpn_is_subscripted_variable(token)) return emit(token);
    const int v = ++W.nvar;
    W.var[v] = {0, W.nlist + 1, 0};
    token.extra = v;
    claim_next_open(t, 2, v);
    return push(token);
}

int read_constructor(int t) {
    ExprCode token = W.input[t];
    const bool is_list = token.kind == TOKEN_LIST;
    int& counter = is_list ? W.nlst : W.nrange;
    const int n = ++counter;
    // Lists are described per ordinal in wrktab (lstdim, lstarg).
    if (is_list && n > max_work_items) return rpn_fail(rpn_too_complex("more than 150 lists"));
    (is_list ? W.lst : W.range)[n] = {0, W.nlist + 1, 0};
    token.extra = n;
    claim_next_open(t, token.kind, n);
    return push(token);
}

int read_punctuation(const ExprCode& token) {
    bool found = false;
    switch (token.value) {
        case PUNCT_OPEN: return push(token);
        case PUNCT_HASH: return rpn_fail("ERROR in EXRPN: # left on stack");
        case PUNCT_WILDCARD: return rpn_fail("ERROR in EXRPN: * left on stack");
        case PUNCT_CLOSE:
            if (unstack_to_open(TakenBy::Close, found) != 0) return 1;
            if (found) --W.depth;
            return 0;
        case PUNCT_COMMA:
        case PUNCT_PAIR:
        case PUNCT_COLON:
        case PUNCT_SEMICOLON: {
            if (unstack_to_open(TakenBy::Separator, found) != 0) return 1;
            if (!found) return 0;
            const ExprCode& open = W.stack[W.depth];
            if (place_mark(open.count, open.extra) != 0) return 1;
            if (token.value == PUNCT_PAIR && token.count >= 1 && token.count <= W.nfun)
                W.fun[token.count].first = W.nlist + 1;
            return 0;
        }
        default: return 0;
    }
}

int read_token(int t) {
    const ExprCode& token = W.input[t];
    if (check_token(token) != 0) return 1;
    switch (token.kind) {
        case TOKEN_FUNCTION: return read_function(t);
        case TOKEN_NUMVAR: return read_variable(t);
        case TOKEN_CONSTANT:
        case TOKEN_IMMEDIATE:
        case TOKEN_NUMSUB:
        case TOKEN_CHARSUB: return emit(token);
        case TOKEN_OPERATOR: return read_operator(token);
        case TOKEN_PUNCT: return read_punctuation(token);
        case TOKEN_RANGE:
        case TOKEN_LIST: return read_constructor(t);
        default: return 0;  // text variables, quote strings, substring references: not numeric codes
    }
}

}  // namespace

int rpn_reverse_polish(int istr) {
    W.ninput = std::clamp<int>(excods.ncode[istr], 0, max_codes);
    for (int t = 1; t <= W.ninput; ++t) W.input[t] = excods.icode[istr][t];
    W.depth = 0;
    W.nlist = 0;
    W.nfun = W.nvar = W.nop = W.nrange = W.nlst = 0;

    for (int t = 1; t <= W.ninput; ++t)
        if (read_token(t) != 0) return 1;
    while (W.depth > 0) {
        const ExprCode e = W.stack[W.depth--];
        if (is_open(e)) continue;
        if (unstack(e, TakenBy::End) != 0) return 1;
    }
    // A mark left at the end closes nothing. It stays while the levels are assigned, where it
    // keeps the lowest level at 0 (so the root of "a <> b" lies on level 1), and the
    // decomposition drops it like every other mark.
    return 0;
}

int exrpn(int istr) {
    if (istr < 1 || istr > max_substrings) return rpn_fail("ERROR in EXRPN: invalid substring number");
    ensure_expression_tables();
    // The conversion rewrites the list in place: a list already converted holds one item
    // reference, and its items may have been overwritten by a later conversion since.
    if (excods.ncode[istr] == 1 && excods.icode[istr][1].kind == TOKEN_WORKITEM)
        return rpn_fail("ERROR in EXRPN: expression already converted");
    ++wrktab_conversion;
    if (rpn_reverse_polish(istr) != 0) return 1;
    if (rpn_decompose() != 0) return 1;
    if (rpn_shape_items() != 0) return 1;
    excods.ncode[istr] = 1;
    excods.icode[istr][1] = rpn_work.list[1];
    return 0;
}
