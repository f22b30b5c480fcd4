// The type decision of a substring: reads its tokens through a small automaton and answers
// numeric (-1), text (1) or undecided (2). Called by the compile pipeline after coding each
// substring and by the coder to type each function argument.
#include "eval/coder_internal.h"
#include "eval/compiler.h"

#include "eval/function_table.h"

namespace {

// Token classes of the type decision; 0 means "the class of the token before".
int type_class(const ExprCode& code) {
    switch (code.kind) {
        case TOKEN_FUNCTION: {
            const int kind = code.value >= 1 && code.value <= expfun.nfun ? expfun.ifntyp[code.value] : 0;
            return kind <= FNTYPE_TEXT_ARGS ? 1 : 2;
        }
        case TOKEN_NUMVAR: return 3;
        case TOKEN_TEXTVAR: return 4;
        case TOKEN_CONSTANT: return 5;
        case TOKEN_QUOTE: return 6;
        case TOKEN_OPERATOR:
            return code.value >= 1 && code.value <= expopr.noper && expopr.ioptyp[code.value] == OPTYPE_CONCAT ? 7 : 8;
        case TOKEN_PUNCT:
            if (code.value == PUNCT_OPEN) return 9;
            if (code.value == PUNCT_CLOSE) return 11;
            return 10;
        case TOKEN_WORKITEM: return 12;
        case TOKEN_IMMEDIATE: return 13;
        case TOKEN_RANGE: return 14;
        case TOKEN_LIST: return 15;
        case TOKEN_NUMSUB: return 16;
        case TOKEN_CHARSUB: return 17;
        default: return 0;  // substring reference, separator mark, intrinsic code
    }
}

// Transitions of states 1, 3, 5, 6, 7, 8 by class 1..17; 2 ends numeric, 4 ends text.
constexpr int next_state[9][18] = {
    {},
    {0, 2, 4, 2, 3, 2, 4, 1, 2, 1, 1, 1, 2, 2, 2, 2, 2, 4},
    {},
    {0, 3, 3, 3, 3, 3, 4, 3, 2, 5, 3, 3, 2, 2, 2, 2, 2, 3},
    {},
    {0, 7, 7, 7, 7, 7, 7, 7, 7, 6, 7, 8, 7, 7, 7, 7, 7, 7},
    {0, 7, 7, 7, 7, 7, 7, 7, 7, 6, 7, 8, 7, 7, 7, 7, 7, 7},
    {0, 7, 7, 7, 7, 7, 7, 7, 7, 6, 7, 8, 7, 7, 7, 7, 7, 7},
    {0, 7, 7, 7, 7, 7, 7, 7, 7, 6, 7, 8, 7, 7, 7, 7, 7, 7},
};

}  // namespace

int decide_kind(const ExprCode* codes, int n) {
    int state = 1;
    int depth = 0;
    int previous = 10;  // a class that changes nothing, for a leading reference
    for (int t = 0; t < n; ++t) {
        int cls = type_class(codes[t]);
        if (cls == 0) cls = previous;
        previous = cls;
        state = next_state[state][cls];
        if (state == 2) return -1;
        if (state == 4) return 1;
        if (state == 5) depth = 1;
        if (state == 6) ++depth;
        if (state == 8 && --depth == 0) state = 3;
    }
    return 2;
}

int extype(int istr) { return decide_kind(&excods.icode[istr][1], excods.ncode[istr]); }
