// The reverse Polish conversion of a text substring (exrpnt): its tokens are reordered so
// that the text evaluator can run them on a stack; anything numeric is refused here.
// Called by the compile pipeline for every text substring and by extext for substring 1.
#include "eval/text_eval.h"

#include "eval/coder_internal.h"
#include "eval/function_table.h"
#include "eval/text_internal.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// The working lists of one conversion; tokens move with their column and validity flag.
struct TextRpnWork {
    std::array<TokenSlot, max_codes + 1> stack{};
    int depth = 0;
    std::array<TokenSlot, max_codes + 1> output{};
    int count = 0;
};
TextRpnWork work;

int fail(std::string_view message) { return text_fail(message); }

int push(const TokenSlot& token) {
    if (work.depth >= max_codes) return fail("ERROR in EXRPNT: stack overflow");
    work.stack[static_cast<std::size_t>(++work.depth)] = token;
    return 0;
}

// The output never outgrows the input, which holds at most max_codes tokens.
void emit(const TokenSlot& token) { work.output[static_cast<std::size_t>(++work.count)] = token; }

const TokenSlot& top() { return work.stack[static_cast<std::size_t>(work.depth)]; }

int priority(const ExprCode& op) {
    const int role = op.count == 1 ? 0 : 1;  // field 1: 1 prefix, 2 binary
    return expopr.iprior[static_cast<std::size_t>(op.value)][static_cast<std::size_t>(role)];
}

// Pops what binds at least as tightly as the operator arriving with priority p.
void unstack_for_operator(int p) {
    while (work.depth > 0) {
        const TokenSlot& t = top();
        if (t.code.kind == TOKEN_PUNCT) return;
        if (t.code.kind == TOKEN_OPERATOR) {
            const int q = std::abs(priority(t.code));
            const bool stays = p < 0 ? q <= std::abs(p) : q < p;
            if (stays) return;
            emit(t);
        } else if (t.code.kind == TOKEN_FUNCTION) {
            emit(t);
        }
        --work.depth;  // anything else on the stack is dropped
    }
}

// ")" and ",": functions and operators go out down to the nearest bracket; ")" takes the
// bracket away with it, "," leaves it for the rest of the argument list.
void unstack_to_bracket(bool remove_bracket) {
    while (work.depth > 0) {
        const TokenSlot& t = top();
        if (t.code.kind == TOKEN_PUNCT) {
            if (remove_bracket) --work.depth;
            return;
        }
        if (t.code.kind == TOKEN_FUNCTION || t.code.kind == TOKEN_OPERATOR) emit(t);
        --work.depth;
    }
}

int convert_function(const TokenSlot& token) {
    const int fn = token.code.value;
    if (fn < 1 || fn > expfun.nfun || expfun.ifntyp[static_cast<std::size_t>(fn)] <= FNTYPE_TEXT_ARGS)
        return fail("numeric function in character expression");
    if (token.code.count < 1) {  // DATE and TIME take no arguments
        emit(token);
        return 0;
    }
    return push(token);
}

int convert_operator(const TokenSlot& token) {
    const int op = token.code.value;
    if (op < 1 || op > expopr.noper || expopr.ioptyp[static_cast<std::size_t>(op)] != OPTYPE_CONCAT)
        return fail("numeric operator in character expression");
    unstack_for_operator(priority(token.code));
    return push(token);
}

int convert_punctuation(const TokenSlot& token) {
    switch (token.code.value) {
        case PUNCT_OPEN: return push(token);
        case PUNCT_HASH:
        case PUNCT_WILDCARD: return fail("ERROR in EXRPNT: # or * left on stack");
        case PUNCT_CLOSE: unstack_to_bracket(true); return 0;
        case PUNCT_COMMA: unstack_to_bracket(false); return 0;
        default: return push(token);  // ")(", ":" and ";" open like a bracket
    }
}

int convert_token(const TokenSlot& token) {
    switch (token.code.kind) {
        case TOKEN_FUNCTION: return convert_function(token);
        case TOKEN_NUMVAR: return fail("numeric variable in character expression");
        case TOKEN_CONSTANT: return fail("numeric constant in character expression");
        case TOKEN_IMMEDIATE: return fail("numeric value in character expression");
        case TOKEN_RANGE: return fail("range vector in character expression");
        case TOKEN_LIST: return fail("list vector in character expression");
        case TOKEN_OPERATOR: return convert_operator(token);
        case TOKEN_PUNCT: return convert_punctuation(token);
        case TOKEN_TEXTVAR:
        case TOKEN_QUOTE:
        case TOKEN_NUMSUB:
        case TOKEN_CHARSUB: emit(token); return 0;
        default: return push(token);
    }
}

}  // namespace

int exrpnt(int istr) {
    if (istr < 1 || istr > max_substrings) return fail("ERROR in EXRPNT: invalid substring number");
    experr.errbuf.clear();
    experr.errptr = 0;
    work.depth = 0;
    work.count = 0;
    const int n = std::clamp<int>(excods.ncode[static_cast<std::size_t>(istr)], 0, max_codes);
    for (int t = 1; t <= n; ++t) {
        const TokenSlot token = token_slot(istr, t);
        mark_text_column(istr, token.column);
        if (convert_token(token) != 0) return 1;
    }
    while (work.depth > 0) emit(work.stack[static_cast<std::size_t>(work.depth--)]);

    for (int t = 1; t <= work.count; ++t) {
        const TokenSlot& token = work.output[static_cast<std::size_t>(t)];
        excods.icode[istr][t] = token.code;
        excods.firstc[istr][t] = token.column;
        excods.valid[istr][t] = token.valid;
    }
    excods.ncode[istr] = work.count;
    return 0;
}
