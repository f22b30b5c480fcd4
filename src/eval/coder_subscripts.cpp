// Second pass of the coder for punctuation and variables: ranges a:b[:c] and lists a;b;...
// become range and list tokens, "#" and "*" in numeric subscripts become index bounds taken
// from the variable, subscript counts are checked, and a text variable's subscripts move into
// numeric substrings of their own. Called by excode for each such token.
#include "eval/coder_internal.h"

#include "eval/function_table.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

namespace {

// Gives the error text for punctuation that no construct has claimed. Brackets and ")(" have none,
// and the null return lets code_punctuation carry on with them.
const char* unclaimed_message(int subkind) {
    switch (subkind) {
        case PUNCT_COMMA: return "invalid comma";
        case PUNCT_COLON: return "invalid colon";
        case PUNCT_HASH: return "invalid hash symbol";
        case PUNCT_WILDCARD: return "invalid wildcard index";
        case PUNCT_SEMICOLON: return "invalid semicolon";
        default: return nullptr;
    }
}

// Rewrites the segment opened at i and ended at e as
//   opener  RANGE|LIST  (  parts  )  end
// so that the conversion sees a constructor with its own bracketed body.
int rewrite_segment(int s, int i, int e, bool is_list, int parts, int number) {
    // The two gaps below add three tokens in all, so room for the three is tested before anything
    // moves.
    if (token_count(s) + 3 > max_codes) return fail_at(s, token_column(s, i), too_large_message());
    // With "(" at i = 1 and ")" at e = 5, "(a:b)" becomes "( RANGE ( a : b ) )". This gap moves
    // the end from 5 to 7, and the next one puts the inner ")" at 7 and pushes the end to 8.
    if (open_gap(s, i + 1, 2, token_column(s, i)) != 0) return 1;
    const auto n = number;
    const auto kind = is_list ? TOKEN_LIST : TOKEN_RANGE;
    put_token(s, i + 1, {parts, kind, n, 0}, true);
    // The inner bracket carries the constructor's kind in count and its number in extra; a "("
    // from the lexer has 0 in both.
    put_token(s, i + 2, {kind, TOKEN_PUNCT, PUNCT_OPEN, n}, true);
    if (open_gap(s, e + 2, 1, token_column(s, i)) != 0) return 1;
    put_token(s, e + 2, {0, TOKEN_PUNCT, PUNCT_CLOSE, 0}, true);
    return 0;
}

// Lowest (high = false) or highest index of dimension d of numeric variable v; a dimension
// the variable does not have reads as 0 (its subscript count is refused afterwards).
std::int32_t index_bound(int v, int d, bool high) {
    const numeric_variable_entry& e = numeric_entry(v);
    switch (d) {
        case 1: return high ? e.high1 : e.low1;
        case 2: return high ? e.high2 : e.low2;
        case 3: return high ? e.high3 : e.low3;
        default: return 0;
    }
}

// Overwrites token t with a reference to a stored integer. It also marks the token valid, which
// the lexer had denied to "#" and "*".
int immediate_token(int s, int t, std::int32_t value) {
    int n = 0;
    if (add_immediate(value, n) != 0) return 1;
    put_token(s, t, {0, TOKEN_IMMEDIATE, n, 0}, true);
    return 0;
}

}  // namespace

// Handles one segment: from an opener at i to the next comma, ")(" or closing bracket at the same
// depth. The colons and semicolons met on the way are claimed here, before excode reaches them, so
// one outside any bracket is still unclaimed when its turn comes and is refused.
int code_punctuation(int s, int i, int& skip, SegmentCounters& counters) {
    const int subkind = token_code(s, i).value;
    if (!excods.valid[s][i]) {
        if (const char* message = unclaimed_message(subkind)) return fail_at(s, token_column(s, i), message);
    }
    if (subkind != PUNCT_OPEN && subkind != PUNCT_COMMA && subkind != PUNCT_PAIR) return 0;

    int nrng = 0;
    int nlst = 0;
    bool cvflag = false;
    // The opener counts as depth 1. A nested "(" raises the depth before the test below and its
    // ")" lowers it after, so separators inside nested brackets are passed over.
    int depth = 1;
    for (int q = i + 1; q <= token_count(s); ++q) {
        const ExprCode& code = token_code(s, q);
        if (code.kind != TOKEN_PUNCT) continue;
        if (code.value == PUNCT_OPEN) ++depth;
        if (depth == 1) {
            switch (code.value) {
                case PUNCT_COLON:
                    if (!cvflag) {
                        cvflag = true;
                        ++counters.nrangv;
                        // One colon separates two parts, so counting starts at 2: 1:10:2 ends with
                        // 3, and a third colon is refused. Lists count the same way but have no
                        // upper limit here.
                        nrng = 2;
                    } else if (nlst > 0) {
                        return fail_at(s, token_column(s, i), "colon not allowed in list of entries");
                    } else if (nrng == 3) {
                        return fail_at(s, token_column(s, i), "more than 3 ranges");
                    } else {
                        ++nrng;
                    }
                    excods.valid[s][q] = true;
                    break;
                case PUNCT_SEMICOLON:
                    if (!cvflag) {
                        cvflag = true;
                        ++counters.nlistv;
                        nlst = 2;
                    } else if (nrng > 0) {
                        return fail_at(s, token_column(s, i), "semicolon not allowed in range specification");
                    } else {
                        ++nlst;
                    }
                    excods.valid[s][q] = true;
                    break;
                case PUNCT_CLOSE:
                case PUNCT_COMMA:
                case PUNCT_PAIR:
                    if (!cvflag) return 0;
                    // excode resumes at i + 3, the first part. Visiting the new "(" at i + 2 would
                    // find the same separators again and wrap them a second time.
                    skip = 2;
                    if (nlst > 0) return rewrite_segment(s, i, q, true, nlst, counters.nlistv);
                    return rewrite_segment(s, i, q, false, nrng, counters.nrangv);
                default: break;
            }
        }
        if (code.value == PUNCT_CLOSE) --depth;
    }
    return 0;
}

// Runs before excode reaches the subscripts, so the commas claimed and the ranges made here are
// ready when code_punctuation comes to them.
int code_numeric_variable(int s, int i) {
    ExprCode& token = token_code(s, i);
    const int v = token.value;
    const numeric_variable_entry& entry = numeric_entry(v);
    const bool dummy = entry.kind == kind_scalar && entry.status == status_dummy;
    const int column = token_column(s, i);
    // The lexer clears valid for a scalar dummy. Only substring 1 refuses it here; in other
    // substrings the flag is not tested.
    if (s == 1 && !excods.valid[s][i]) return fail_at(s, column, "invalid use of dummy index");
    if (!dummy) token.count = 0;
    // A name without brackets is accepted with count 0, even for an array, and skips the subscript
    // check.
    if (!is_punct(s, i + 1, PUNCT_OPEN)) return 0;

    int subscripts = 1;
    int depth = 0;
    for (int q = i + 1; q <= token_count(s); ++q) {
        const ExprCode code = token_code(s, q);
        if (code.kind != TOKEN_PUNCT) continue;
        if (code.value == PUNCT_OPEN) ++depth;
        if (code.value == PUNCT_CLOSE) --depth;
        if (depth == 0) break;
        if (depth != 1) continue;
        if (code.value == PUNCT_COMMA) {
            ++subscripts;
            excods.valid[s][q] = true;
        } else if (code.value == PUNCT_HASH) {
            // The running subscript number is the dimension: in A(2,#) with a second dimension of
            // -3:5, "#" becomes 5.
            if (immediate_token(s, q, index_bound(v, subscripts, true)) != 0) return 1;
        } else if (code.value == PUNCT_WILDCARD) {
            // "*" is every index: lowest : highest, which the segment pass makes a range.
            if (immed_vals.immcntr + 2 > max_codes) return fail_unmarked("too many immediate values (max 2200)");
            // Two places are opened after "*": the low bound replaces "*" at q, the colon goes to
            // q + 1 and the high bound to q + 2. Bounds 1 to 8 turn A(*) into A(1:8).
            if (open_gap(s, q + 1, 2, column) != 0) return 1;
            if (immediate_token(s, q, index_bound(v, subscripts, false)) != 0) return 1;
            put_token(s, q + 1, {0, TOKEN_PUNCT, PUNCT_COLON, 0}, true);
            if (immediate_token(s, q + 2, index_bound(v, subscripts, true)) != 0) return 1;
            q += 2;
        }
    }
    // The entry's kind is compared directly with the number of subscripts written, so for arrays
    // it serves as the number of dimensions.
    if (subscripts != entry.kind)
        return fail_at(s, column, "variable " + numeric_variable_name(v) + " has wrong number of subscripts");
    if (!dummy) token_code(s, i).count = subscripts;
    return 0;
}

// Moves up to two bracketed subscripts out of the token list, leaving just the variable, with
// substring numbers in count (element) and extra (characters). 0 means no such subscript.
int code_text_variable(int s, int i, bool& subflag) {
    const int v = token_code(s, i).value;
    const text_variable_entry& entry = text_entry(v);
    const bool is_array = entry.array_flag != 0;
    const int column = token_column(s, i);

    // This token already has its element substring in count and has no bracket after it, so the
    // test below would refuse it as an array without a subscript.
    if (token_code(s, i).extra == -1) {  // the CLEN argument made for "#" below
        token_code(s, i).extra = 0;
        return 0;
    }
    if (!is_punct(s, i + 1, PUNCT_OPEN)) {
        if (is_array) return fail_at(s, column, "array text variable has no array subscript");
        token_code(s, i).count = 0;
        token_code(s, i).extra = 0;
        return 0;
    }

    const int k = i + 1;
    int element = 0;
    int chars = 0;
    int depth = 0;
    // The token count is read afresh on each turn, because the steps inside insert and remove
    // tokens.
    for (int q = k; q <= token_count(s); ++q) {
        const ExprCode code = token_code(s, q);
        if (code.kind != TOKEN_PUNCT) continue;
        if (code.value == PUNCT_OPEN) ++depth;
        if (code.value == PUNCT_CLOSE) --depth;
        if (depth == 0) {
            int made = 0;
            // Without a ")(" this is the first subscript and goes to element; after one, element
            // is already set and this is the character subscript.
            if (make_substring(s, SUBSTRING_NUMERIC, 1, k, q, column, made, subflag) != 0) return 1;
            (element == 0 ? element : chars) = made;
            close_gap(s, k, q - k + 1);
            break;
        }
        if (depth != 1) continue;
        switch (code.value) {
            case PUNCT_COMMA: return fail_at(s, column, "comma not allowed in text variable subscript");
            case PUNCT_WILDCARD: return fail_at(s, column, "wild card not allowed in text variable subscript");
            case PUNCT_HASH:
                if (element == 0) {
                    // In a first subscript "#" is the number of elements of an array, or the
                    // number of characters of a plain text variable.
                    if (immediate_token(s, q, is_array ? entry.element_count : entry.char_count) != 0) return 1;
                } else {
                    // "#" after an element subscript is that element's length: CLEN(T(e)).
                    if (open_gap(s, q + 1, 3, column) != 0) return 1;
                    put_token(s, q, {1, TOKEN_FUNCTION, FN_CLEN, 0}, true);
                    put_token(s, q + 1, {0, TOKEN_PUNCT, PUNCT_OPEN, 0}, true);
                    // The argument reuses the element substring already made, and extra -1 tells
                    // the later visit to leave that count alone.
                    put_token(s, q + 2, {element, TOKEN_TEXTVAR,
                                         v, -1}, true);
                    put_token(s, q + 3, {0, TOKEN_PUNCT, PUNCT_CLOSE, 0}, true);
                    q += 3;
                }
                break;
            case PUNCT_PAIR: {
                if (element != 0) return fail_at(s, column, "text variable has too many subscripts");
                if (make_substring(s, SUBSTRING_NUMERIC, 2, k, q, column, element, subflag) != 0) return 1;
                // T(2)(1:4) has k = 2 and ")(" at q = 4; removing the two tokens at 3 and 4 leaves
                // T(1:4). Depth stays 1, since ")(" closes one bracket and opens another, and
                // scanning resumes just after k.
                close_gap(s, k + 1, q - k);  // "(" at k now opens the character subscript
                q = k;
                break;
            }
            default: break;
        }
    }

    ExprCode& token = token_code(s, i);
    // A plain text variable has no elements, so its single subscript, collected in element,
    // selects characters and is stored in extra. A second one is refused.
    if (!is_array) {
        if (chars != 0)
            return fail_at(s, column, "variable " + text_variable_name(v) + " has wrong number of subscripts");
        token.count = 0;
        token.extra = element;
        return 0;
    }
    if (element == 0)
        return fail_at(s, column, "text array variable " + text_variable_name(v) + " has no array subscript");
    token.count = element;
    token.extra = chars;
    return 0;
}
