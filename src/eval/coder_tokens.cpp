// Token-list editing, failure reports and the new-substring operation shared by the coder's
// passes and the compile pipeline. Every edit moves a token's four fields, column and
// validity flag together, and every growth is checked against the 2200-token capacity.
#include "eval/coder_internal.h"

#include "eval/function_table.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

#include <algorithm>

// Edits the token lists in excods in place and adds substrings, quote strings and immediate values
// to tables that count from 1. open_gap only makes room, so its caller must then fill the slots.
// make_substring copies a token range into a list of its own and records in substring_origin how
// its columns map back, which marker_column later uses to place an error marker. Failures leave
// their message in experr and return 1, so callers can pass the status straight up.
TokenSlot token_slot(int s, int t) {
    return {excods.icode[s][t], excods.firstc[s][t], excods.valid[s][t]};
}

// Leaves firstc alone: the slot keeps the column that open_gap or an earlier token left there.
void put_token(int s, int t, const ExprCode& code, bool valid) {
    excods.icode[s][t] = code;
    excods.valid[s][t] = valid;
}

std::string too_large_message() {
    return "expression too large: maximum number of codes is " + integer_to_char(max_codes);
}

int open_gap(int s, int pos, int n, int error_column) {
    const int count = excods.ncode[s];
    if (count + n > max_codes) return fail_at(s, error_column, too_large_message());
    // Runs from the end down so that no token is overwritten before it has moved. With 5 tokens,
    // pos 3 and n 2, tokens 5, 4, 3 go to 7, 6, 5; slots 3 and 4 still hold their old contents
    // until the caller writes them.
    for (int t = count; t >= pos; --t) {
        excods.icode[s][t + n] = excods.icode[s][t];
        excods.firstc[s][t + n] = excods.firstc[s][t];
        excods.valid[s][t + n] = excods.valid[s][t];
    }
    // Positions past the old end had no column; give them the last token's.
    const std::int32_t last_column = count > 0 ? excods.firstc[s][count] : 1;
    for (int t = std::max(pos, count + 1); t < pos + n; ++t) excods.firstc[s][t] = last_column;
    excods.ncode[s] = count + n;
    return 0;
}

void close_gap(int s, int pos, int n) {
    const int count = excods.ncode[s];
    if (n <= 0) return;
    // Runs upward, the reverse of open_gap, because each token moves to a lower slot.
    for (int t = pos + n; t <= count; ++t) {
        excods.icode[s][t - n] = excods.icode[s][t];
        excods.firstc[s][t - n] = excods.firstc[s][t];
        excods.valid[s][t - n] = excods.valid[s][t];
    }
    excods.ncode[s] = std::max(0, count - n);
}

// A pinned substring was made from a computed text, so its own columns mean nothing in the user's
// expression and every failure marks the one pinned column.
int marker_column(int s, int column) {
    const SubstringOrigin& origin = substring_origin[s];
    if (origin.pinned > 0) return origin.pinned;
    return origin.offset + column;
}

// Leaves errptr and errbuf untouched; reset_compile has zeroed errptr, so a failure while coding
// is reported without a marker line.
int fail_unmarked(std::string_view message) {
    experr.errmes = message;
    return 1;
}

int fail_at(int s, int column, std::string_view message) {
    experr.errmes = message;
    const int at = std::clamp(marker_column(s, column), 1, max_expression_length);
    experr.errptr = at;
    // errptr counts from 1, the buffer from 0.
    experr.errbuf.put(static_cast<std::size_t>(at - 1), '^');
    return 1;
}

int make_substring(int p, int kind, int depth, int k, int j, int error_column, int& s_new, bool& subflag) {
    const int level = subtab.sublev[p] + depth;
    if (subtab.nstr >= max_substrings) return fail_at(p, error_column, "too many substrings");
    if (level > max_level) return fail_at(p, error_column, "too many substring levels");
    // Tested after the level itself, which indexes numlev; all three limits are checked before the
    // tables change.
    if (subtab.numlev[level] >= max_substrings_per_level)
        return fail_at(p, error_column, "too many substrings in a level");

    const int s = ++subtab.nstr;
    subtab.subtyp[s] = kind;
    subtab.subevl[s] = true;
    subtab.sublev[s] = level;
    subtab.lowlev = std::max(subtab.lowlev, level);
    // code_levels rereads numlev and lowlev as it loops, so a substring listed here is coded in
    // the same sweep.
    subtab.subptr[level][++subtab.numlev[level]] = s;
    subtab.subfin[s] = false;
    subtab.sublen[s] = 0;
    subtab.subexp[s].clear();
    subnum.isubv[s] = 0;
    subchr.isubc[s] = 0;
    excods.strcod[s] = true;
    subflag = true;

    // "(" + tokens k+1 .. j-1 + ")", columns counted from the opening token.
    const int base = excods.firstc[p][k];
    excods.icode[s][1] = {0, TOKEN_PUNCT, PUNCT_OPEN, 0};
    excods.firstc[s][1] = 1;
    excods.valid[s][1] = true;
    for (int t = k + 1; t < j; ++t) {
        const int u = t - k + 1;
        excods.icode[s][u] = excods.icode[p][t];
        excods.firstc[s][u] = excods.firstc[p][t] - base + 1;
        excods.valid[s][u] = excods.valid[p][t];
    }
    const int last = j - k + 1;
    excods.icode[s][last] = {0, TOKEN_PUNCT, PUNCT_CLOSE, 0};
    excods.firstc[s][last] = excods.firstc[p][j] - base + 1;
    excods.valid[s][last] = true;
    excods.ncode[s] = last;

    // Offsets add up through nesting: base 5 under offset 0 gives 4, so the child's column 1 marks
    // column 5 again.
    substring_origin[s] = {substring_origin[p].offset + base - 1, substring_origin[p].pinned};
    s_new = s;
    return 0;
}

std::string numeric_variable_name(int index) {
    const numeric_variable_entry& e = numeric_entry(index);
    return std::string(e.name.view().substr(0, static_cast<std::size_t>(std::clamp(e.name_length, 0, 32))));
}

std::string text_variable_name(int index) {
    const text_variable_entry& e = text_entry(index);
    return std::string(e.name.view().substr(0, static_cast<std::size_t>(std::clamp(e.name_length, 0, 32))));
}

std::string function_name(int number) { return expfun.functn[number].str(); }

int add_quote_string(std::string_view text) {
    const int q = ++exquot.nqcode;
    exquot.qcode[q] = text;
    exquot.lenqc[q] = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), max_expression_length));
    return q;
}

// On success number is the index into immvals; on failure it is left unchanged.
int add_immediate(std::int32_t value, int& number) {
    if (immed_vals.immcntr >= max_codes) return fail_unmarked("too many immediate values (max 2200)");
    number = ++immed_vals.immcntr;
    immed_vals.immvals[number] = value;
    return 0;
}
