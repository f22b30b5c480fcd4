// The compile pipeline and the evaluator's entry points: exvalx splits an expression into
// nested substrings, has each coded and typed, evaluates the inner ones in advance into
// numeric and character subvariables, and re-codes the texts that EVAL, EXPAND and text
// variables in numeric context produce; excalc and extext then evaluate the whole expression.
// Called by every command that takes an expression.
#include "eval/compiler.h"

#include "eval/coder_internal.h"
#include "eval/engine.h"
#include "eval/function_table.h"
#include "eval/rpn.h"
#include "eval/text_eval.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/pool.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// What the last exvalx left, so that a failed compile is never evaluated and a second
// evaluation of the same compile does not convert substring 1 again.
struct CompileState {
    bool compiled = false;
    bool converted_numeric = false;
    bool converted_text = false;
};
CompileState compile_state;

int kind_of_required(int exptyp) {
    if (exptyp == SUBSTRING_NUMERIC || exptyp == SUBSTRING_TEXT) return exptyp;
    return SUBSTRING_UNDECIDED;
}

void reset_compile(std::string_view expr, int required) {
    vars_used.nvused = 0;
    rectangular_fill.nloopf = 0;
    rectangular_fill.recfil = true;
    immed_vals.immcntr = 0;
    experr.errbuf.clear();
    experr.errptr = 0;
    experr.errmes.clear();
    experr.expbuf = expr;
    experr.lexpbuf = static_cast<std::int32_t>(std::min<std::size_t>(expr.size(), max_expression_length));

    excons.nrcode = 1;
    excons.rcode[1] = 1.0;
    excons.chrcod[1] = "1.0";
    exquot.nqcode = 0;
    subnum.nsubv = 0;
    subchr.nchsub = 0;
    subtab.numlev.fill(0);
    subtab.lowlev = 0;

    subtab.nstr = 1;
    subtab.sublev[1] = 0;
    subtab.numlev[0] = 1;
    subtab.subptr[0][1] = 1;
    subtab.subtyp[1] = required;
    subtab.sublen[1] = experr.lexpbuf;
    subtab.subexp[1] = expr;
    subtab.subevl[1] = true;
    subtab.subfin[1] = false;
    subnum.isubv[1] = 0;
    subchr.isubc[1] = 0;
    excods.strcod[1] = false;
    excods.ncode[1] = 0;
    substring_origin[1] = {};
}

// Settles the kind of a freshly coded substring against what its place requires.
int agree_kind(int s) {
    int inferred = extype(s);
    const int required = subtab.subtyp[s];
    if (required == SUBSTRING_UNDECIDED) {
        subtab.subtyp[s] = inferred == 2 ? SUBSTRING_TEXT : inferred;
        return 0;
    }
    if (s == 1) return 0;
    if (inferred == 2) inferred = required;
    const bool accepted = inferred == required || (required == SUBSTRING_EVAL_TEXT && inferred == SUBSTRING_TEXT) ||
                          (required == SUBSTRING_EXPAND_TEXT && inferred == SUBSTRING_TEXT) ||
                          required == SUBSTRING_EVAL_RESULT || required == SUBSTRING_EXPAND_CODED;
    return accepted ? 0 : fail_unmarked("invalid substring type in this context");
}

// Codes and types every substring listed on the levels from `from` down to the deepest one,
// which grows while the coder makes argument and subscript substrings.
int code_levels(int from) {
    for (int level = from; level <= subtab.lowlev; ++level) {
        for (int p = 1; p <= subtab.numlev[level]; ++p) {
            const int s = subtab.subptr[level][p];
            bool subflag = false;
            if (excode(s, subflag) != 0) return 1;
            if (agree_kind(s) != 0) return 1;
        }
    }
    return 0;
}

// A substring made here from a text (EVAL, EXPAND, a text variable's contents), one level
// below parent s; failures are marked under the parent's token t.
int make_text_substring(int s, int t, int kind, std::string_view text, int& made) {
    const int column = token_column(s, t);
    const int level = subtab.sublev[s] + 1;
    if (subtab.nstr >= max_substrings) return fail_at(s, column, "total number of substrings too large");
    if (level > max_level) return fail_at(s, column, "too many substring levels");
    if (subtab.numlev[level] >= max_substrings_per_level) return fail_at(s, column, "too many substrings in a level");
    made = ++subtab.nstr;
    subtab.subtyp[made] = kind;
    subtab.subevl[made] = false;
    subtab.subfin[made] = false;
    subtab.sublev[made] = level;
    subtab.lowlev = std::max(subtab.lowlev, level);
    subtab.subptr[level][++subtab.numlev[level]] = made;
    subtab.subexp[made] = text;
    subtab.sublen[made] = saturated_narrow<std::int32_t>(text.size());
    subnum.isubv[made] = 0;
    subchr.isubc[made] = 0;
    excods.strcod[made] = false;
    excods.ncode[made] = 0;
    substring_origin[made] = {0, marker_column(s, column)};
    return 0;
}

std::string character_subvariable_text(int j) {
    const int length = subchr.chsubl[j];
    if (length <= 0) return {};
    return std::string(l1_ptr(subchr.chsuba[j]), static_cast<std::size_t>(length));
}

// Replaces token t of s by the whole token list of r.
int splice(int s, int t, int r) {
    const int n = token_count(r);
    if (n > 1 && open_gap(s, t + 1, n - 1, token_column(s, t)) != 0) return 1;
    if (n == 0) {
        close_gap(s, t, 1);
        return 0;
    }
    for (int u = 1; u <= n; ++u) {
        excods.icode[s][t + u - 1] = excods.icode[r][u];
        excods.firstc[s][t + u - 1] = excods.firstc[r][u];
        excods.valid[s][t + u - 1] = excods.valid[r][u];
    }
    return 0;
}

// A reference to an evaluated text substring becomes its character subvariable; for EVAL
// and EXPAND arguments that text is then coded again as a substring of its own.
int reduce_text_reference(int s, int t, int r, bool& made_new) {
    const int kind = subtab.subtyp[r];
    const int j = subchr.isubc[r];
    token_code(s, t) = {0, TOKEN_CHARSUB, j, 0};
    if (kind == SUBSTRING_TEXT) return 0;
    std::string text = character_subvariable_text(j);
    if (kind == SUBSTRING_EVAL_TEXT) {
        if (text.size() + 2 > max_expression_length)
            return fail_at(s, token_column(s, t), "EVAL function: text longer than 2998 characters");
        text += "*1";
    } else if (text.size() > max_expression_length) {
        return fail_at(s, token_column(s, t), "EXPAND function: text longer than 3000 characters");
    }
    const int new_kind = kind == SUBSTRING_EVAL_TEXT ? SUBSTRING_EVAL_RESULT : SUBSTRING_EXPAND_CODED;
    int made = 0;
    if (make_text_substring(s, t, new_kind, text, made) != 0) return 1;
    token_code(s, t) = {0, TOKEN_SUBSTRING, made, 0};
    made_new = true;
    return 0;
}

// A text variable inside a numeric substring: its selected characters are coded as a
// numeric substring in its place.
int reduce_text_variable(int s, int t, bool& made_new) {
    const ExprCode code = token_code(s, t);
    const int column = token_column(s, t);
    int element = 0;
    if (code.count != 0) {
        const int j = subnum.isubv[code.count];
        if (subnum.subnd[j] != 0) return fail_at(s, column, "text array index must be scalar");
        if (!std::isfinite(subnum.subs[j])) return fail_at(s, column, "text array index is not a finite number");
        element = saturated_int(subnum.subs[j]);
    }
    int form = -1;
    int position = 0;
    std::int32_t vector_address = 0;
    int vector_length = 0;
    if (code.extra != 0) {
        const int j = subnum.isubv[code.extra];
        if (subnum.subnd[j] == 0) {
            form = 0;
            if (!std::isfinite(subnum.subs[j])) return fail_at(s, column, "character index is not a finite number");
            position = saturated_int(subnum.subs[j]);
        } else if (subnum.subnd[j] == 1) {
            form = 1;
            vector_address = subnum.suba[j];
            vector_length = subnum.subnpt[j][1];
        } else {
            return fail_at(s, column, "character index must be scalar or vector");
        }
    }
    int made = 0;
    if (make_text_substring(s, t, SUBSTRING_NUMERIC, "", made) != 0) return 1;
    std::string text;
    if (exptxt(code.value, element, position, vector_address, vector_length, form, text) != 0) return 1;
    subtab.subexp[made] = text;
    subtab.sublen[made] = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), max_expression_length));
    token_code(s, t) = {0, TOKEN_SUBSTRING, made, 0};
    made_new = true;
    return 0;
}

// Rewrites the references and text variables of one substring.
int reduce_tokens(int s, bool& made_new) {
    for (int t = 1; t <= token_count(s); ++t) {
        const ExprCode code = token_code(s, t);
        if (code.kind == TOKEN_SUBSTRING) {
            const int r = code.value;
            const int kind = subtab.subtyp[r];
            if (kind == SUBSTRING_NUMERIC || kind == SUBSTRING_EVAL_RESULT) {
                if (subtab.subevl[r]) {
                    token_code(s, t) = {0, TOKEN_NUMSUB, subnum.isubv[r], 0};
                } else if (splice(s, t, r) != 0) {
                    return 1;
                }
            } else if (kind == SUBSTRING_EXPAND_CODED) {
                token_code(s, t) = {0, TOKEN_CHARSUB, subchr.isubc[r], 0};
            } else if (reduce_text_reference(s, t, r, made_new) != 0) {
                return 1;
            }
        } else if (code.kind == TOKEN_TEXTVAR && subtab.subtyp[s] < 0) {
            if (reduce_text_variable(s, t, made_new) != 0) return 1;
        }
    }
    return 0;
}

int next_numeric_subvariable(int& j) {
    if (subnum.nsubv >= max_numeric_subvars) return fail_unmarked("too many numeric subvariables");
    j = ++subnum.nsubv;
    return 0;
}

int next_character_subvariable(int& j) {
    if (subchr.nchsub >= max_char_subvars) return fail_unmarked("too many character subvariables");
    j = ++subchr.nchsub;
    return 0;
}

// Evaluates an inner substring into its subvariable.
int evaluate_substring(int s) {
    const int kind = subtab.subtyp[s];
    int j = 0;
    if (kind == SUBSTRING_NUMERIC || kind == SUBSTRING_EVAL_RESULT) {
        if (!subtab.subevl[s]) return 0;  // waits to be spliced into its parent
        if (exrpn(s) != 0) return 1;
        if (next_numeric_subvariable(j) != 0) return 1;
        subnum.isubv[s] = j;
        int ordered = 0;
        excalx_input.istr = s;  // a substring that needed no work item is its single code
        if (excalx(subnum.subs[j], subnum.suba[j], subnum.subnd[j], subnum.subnpt[j][1], subnum.subnpt[j][2],
                   subnum.subnpt[j][3], ordered) != 0)
            return 1;
    } else if (kind == SUBSTRING_EXPAND_CODED) {
        if (next_character_subvariable(j) != 0) return 1;
        subchr.isubc[s] = j;
        if (expand(s, subchr.chsuba[j], subchr.chsubl[j]) != 0) return 1;
    } else {
        if (exrpnt(s) != 0) return 1;
        if (next_character_subvariable(j) != 0) return 1;
        subchr.isubc[s] = j;
        if (excalt(s, subchr.chsuba[j], subchr.chsubl[j]) != 0) return 1;
    }
    subtab.subfin[s] = true;
    return 0;
}

// One pass over the unfinished substrings of a level. A substring is evaluated only while
// the pass has made no new substring: those must be coded (and, when deeper, evaluated)
// first. Splicing alone does not finish a substring, so one that was spliced into during a
// pass that also made new substrings is still evaluated when the pass is repeated.
int level_pass(int level, bool& made_new) {
    made_new = false;
    for (int p = 1; p <= subtab.numlev[level]; ++p) {
        const int s = subtab.subptr[level][p];
        if (subtab.subfin[s]) continue;
        if (reduce_tokens(s, made_new) != 0) return 1;
        if (level != 0 && !made_new && evaluate_substring(s) != 0) return 1;
    }
    return 0;
}

int reduce_levels() {
    for (;;) {
        bool restarted = false;
        for (int level = subtab.lowlev; level >= 0; --level) {
            bool made_new = false;
            if (level_pass(level, made_new) != 0) return 1;
            if (made_new) {
                if (code_levels(level + 1) != 0) return 1;
                restarted = true;
                break;
            }
            subtab.numlev[level] = 0;
            subtab.lowlev = level;
        }
        if (!restarted) return 0;
    }
}

}  // namespace

int code_expression(std::string_view expr, int exptyp) {
    ensure_expression_tables();
    compile_state = {};
    reset_compile(expr, kind_of_required(exptyp));
    if (expr.size() > max_expression_length) {
        experr.errptr = max_expression_length;
        experr.errbuf.put(max_expression_length - 1, '^');
        experr.errmes = "expression length > " + integer_to_char(max_expression_length) + " characters";
        return 1;
    }
    return code_levels(0);
}

int exvalx(std::string_view expr, int& exptyp) {
    if (code_expression(expr, exptyp) != 0) return 1;
    if (reduce_levels() != 0) return 1;
    exptyp = subtab.subtyp[1];
    compile_state.compiled = true;
    return 0;
}

int excalc(double& r8, std::int32_t& iaddr, int& lent, int& ndout, int& idm1, int& idm2, int& idm3) {
    (void)lent;
    if (!compile_state.compiled) return 1;  // experr still holds why the compile failed
    if (!compile_state.converted_numeric) {
        if (exrpn(1) != 0) return 1;
        compile_state.converted_numeric = true;
    }
    int ordered = 0;
    excalx_input.istr = 1;
    return excalx(r8, iaddr, ndout, idm1, idm2, idm3, ordered);
}

namespace {

// The last compile, converted for the text evaluator (once per compile). 0 or 1.
int converted_text() {
    if (!compile_state.compiled) return 1;
    if (!compile_state.converted_text) {
        if (exrpnt(1) != 0) return 1;
        compile_state.converted_text = true;
    }
    return 0;
}

}  // namespace

int extext(std::int32_t& chaddr, int& chlen) { return converted_text() != 0 ? 1 : excalt(1, chaddr, chlen); }

int extext_in_place(std::int32_t& chaddr, int& chlen, bool& shown) {
    shown = false;
    return converted_text() != 0 ? 1 : excalt_in_place(1, chaddr, chlen, shown);
}

void report_expression_error(std::string_view routine) {
    error_message(routine, experr.errmes.trimmed());
    if (experr.errptr <= 0) return;
    rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::max(experr.lexpbuf, 0))));
    rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(experr.errptr)));
}
