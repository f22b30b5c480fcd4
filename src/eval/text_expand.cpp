// Two services of the compile pipeline that turn things into expression text: exptxt gives
// a text variable's selected characters for use inside a numeric expression, and expand
// rebuilds the text of a coded substring from its tokens for EXPAND.
// Called by the compile pipeline (reduction of text variables and of EXPAND arguments).
#include "eval/text_eval.h"

#include "core/sysutil.h"
#include "eval/coder_internal.h"
#include "eval/function_table.h"
#include "eval/text_internal.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Selects stored characters for exptxt and joins token spellings for expand, the two entry points,
// which share no state of their own. In exptxt, chosen_text narrows the variable to a view of its
// characters, the position helpers copy from that view into a local string, and the caller's
// string is filled after the last check. In expand, piece_of spells each token in turn and append
// adds it to one temporary array that grows on demand. Failures return 1 up through the callers,
// which stop at once.
constexpr std::int64_t expand_step = 256;

// ---- exptxt -------------------------------------------------------------------------------------

// The whole text or element `element` of text variable e.
int chosen_text(const text_variable_entry& e, int element, std::string_view& text) {
    const auto total = static_cast<std::size_t>(std::max(e.char_count, 0));
    text = std::string_view(e.chars > 0 && total > 0 ? l1_ptr(e.chars) : "", total);
    if (element == 0) {
        if (e.array_flag != 0) return text_fail("text array variables must have an array index");
        return 0;
    }
    if (e.array_flag == 0) return text_fail("text scalar variables cannot have an array index");
    if (element < 1) return text_fail("text array index < 1");
    if (element > e.element_count) return text_fail("text array index > maximum");
    // The element number is added to the table base unshifted, so element 1 lies one place after
    // starts and lengths. The start read here is a zero-based offset into the variable's
    // characters.
    const std::int64_t start = i4d(std::int64_t{e.starts} + element);
    const std::int64_t length = i4d(std::int64_t{e.lengths} + element);
    // Negative values are rejected before the cast, which would turn them into huge unsigned
    // numbers. An element may end exactly at the total: start 3 with length 2 passes when total is
    // 5.
    if (start < 0 || length < 0 || static_cast<std::size_t>(start + length) > total)
        return text_fail("text array index > maximum");
    text = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    return 0;
}

int one_position(int position, std::string_view text, std::string& out) {
    if (position < 1) return text_fail("text index less than zero");
    if (static_cast<std::size_t>(position) > text.size()) return text_fail("text index out of range");
    out.push_back(text[static_cast<std::size_t>(position - 1)]);
    return 0;
}

// Each position is tested against the length first, then against 1.
int vector_positions(std::int32_t address, int count, std::string_view text, std::string& out) {
    // Positions may repeat and come in any order: 3, 1, 1 on "ABC" gives "CAA". A count of 0 adds
    // nothing, so exptxt then returns "()".
    for (int i = 1; i <= count; ++i) {
        const int position = saturated_int(r8d(std::int64_t{address} + i));
        if (position > 0 && static_cast<std::size_t>(position) > text.size())
            return text_fail("text index out of range");
        if (one_position(position, text, out) != 0) return 1;
    }
    return 0;
}

// ---- expand -------------------------------------------------------------------------------------

// The rebuilt text in its temporary array, grown in steps of 256 characters.
struct ExpandBuffer {
    int s = 0;
    std::int32_t address = 0;
    std::int64_t size = 0;
    // Characters written so far, which is also the offset of the next piece; append keeps it no
    // greater than size.
    std::int64_t used = 0;
};

int allocation_failed() {
    error_message("EXPAND function", "allocating dynamic array space");
    experr.errmes.clear();  // reported already
    return 1;
}

int append(ExpandBuffer& b, std::string_view piece) {
    // Tested before any growth, so a piece that would pass the limit allocates and writes nothing;
    // a text of exactly the limit is accepted.
    if (b.used + static_cast<std::int64_t>(piece.size()) > max_expression_length)
        return fail_at(b.s, 1, "EXPAND function: text longer than 3000 characters");
    if (b.used + static_cast<std::int64_t>(piece.size()) > b.size) {
        // Grows by whole steps until the piece fits: with size 256, used 250 and a piece of 300,
        // 550 are needed, so size goes to 512 and then 768. b.size changes only once the space has
        // been obtained.
        std::int64_t size = b.size;
        while (b.used + static_cast<std::int64_t>(piece.size()) > size) size += expand_step;
        if (get_more_space(b.address, b.size, size, 1) != 0) return allocation_failed();
        b.size = size;
    }
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    // The destination is worked out after any growth, from the current address.
    if (!piece.empty()) std::memcpy(l1_ptr(b.address) + b.used, piece.data(), piece.size());
    b.used += static_cast<std::int64_t>(piece.size());
    return 0;
}

std::string punctuation(int subkind) {
    switch (subkind) {
        case PUNCT_CLOSE: return ")";
        case PUNCT_OPEN: return "(";
        case PUNCT_COMMA: return ",";
        // One token stands for two characters here, so the length of the text can exceed the
        // number of tokens.
        case PUNCT_PAIR: return ")(";
        case PUNCT_COLON: return ":";
        case PUNCT_HASH: return "#";
        case PUNCT_WILDCARD: return "*";
        case PUNCT_SEMICOLON: return ";";
        default: return {};
    }
}

std::string character_subvariable(int j) {
    // A number outside the table gives an empty quoted text, so the rebuilt expression still has
    // an operand in this place.
    if (j < 1 || j > subchr.nchsub) return "`'";
    const int length = std::max(subchr.chsubl[static_cast<std::size_t>(j)], 0);
    const std::string_view text(length > 0 ? l1_ptr(subchr.chsuba[static_cast<std::size_t>(j)]) : "",
                                static_cast<std::size_t>(length));
    return "`" + std::string(text) + "'";
}

// What one token adds to the rebuilt text.
std::string piece_of(const ExprCode& code) {
    // For most kinds the value is a 1-based index into that kind's own table. It is checked before
    // the lookup, and an index out of range yields an empty piece, as an unknown kind does.
    const int v = code.value;
    switch (code.kind) {
        case TOKEN_FUNCTION: return v >= 1 && v <= expfun.nfun ? function_name(v) : std::string();
        case TOKEN_NUMVAR: return v >= 1 && v <= numeric_variables.varmax ? numeric_variable_name(v) : "";
        case TOKEN_CONSTANT: return v >= 1 && v <= excons.nrcode ? excons.chrcod[static_cast<std::size_t>(v)].str() : "";
        case TOKEN_OPERATOR: return v >= 1 && v <= expopr.noper ? expopr.operat[static_cast<std::size_t>(v)].str() : "";
        case TOKEN_PUNCT: return punctuation(v);
        case TOKEN_IMMEDIATE:
            return v >= 1 && v <= immed_vals.immcntr ? integer_to_char(immed_vals.immvals[static_cast<std::size_t>(v)])
                                                     : std::string();
        case TOKEN_CHARSUB: return character_subvariable(v);
        default: return {};
    }
}

}  // namespace

int exptxt(int itvar, int element, int charpos, std::int32_t vec_address, int vec_length, int char_form,
           std::string& text) {
    text.clear();
    if (itvar < 1 || itvar > text_variables.tvarnum) return text_fail("text variable is undefined");
    const text_variable_entry& e = text_entry(itvar);
    std::string_view chosen;
    // The view points at the variable's stored characters, so the selection is copied into a
    // string of its own before brackets and case are applied.
    if (chosen_text(e, element, chosen) != 0) return 1;
    std::string selected;
    switch (char_form) {
        case -1: selected = chosen; break;
        case 0:
            if (one_position(charpos, chosen, selected) != 0) return 1;
            break;
        case 1:
            if (vector_positions(vec_address, std::max(vec_length, 0), chosen, selected) != 0) return 1;
            break;
        default:
            return text_fail(element == 0 ? "text index must be scalar or vector" : "text index cannot be matrix");
    }
    // The 2 counts the brackets added below, so the limit holds for the finished text.
    if (selected.size() + 2 > static_cast<std::size_t>(max_expression_length))
        return text_fail("expanded text variable is too large");
    // The brackets keep the inserted text one operand: "a+b" becomes "(A+B)", so a multiplication
    // in front of it applies to the whole sum.
    text = "(" + selected + ")";
    uprcase_in_place(text);
    return 0;
}

int expand(int istr, std::int32_t& address, int& length) {
    if (istr < 1 || istr > max_substrings) return text_fail("ERROR in EXPAND: invalid substring number");
    ExpandBuffer b;
    b.s = istr;
    // Space is taken before the first token is read, so a substring without tokens still returns
    // an allocated array, with length 0.
    if (get_temp_space(b.address, expand_step, 1) != 0) return allocation_failed();
    b.size = expand_step;
    // The stored token count is held within 0 and max_codes, which bounds the index into icode
    // below.
    const int n = std::clamp<int>(excods.ncode[static_cast<std::size_t>(istr)], 0, max_codes);
    for (int t = 1; t <= n; ++t) {
        // The string from piece_of lives until this call ends, which is long enough because append
        // copies its characters.
        if (append(b, piece_of(excods.icode[istr][t])) != 0) return 1;
    }
    // The outputs are set only here, so after a failure the caller's address and length are
    // unchanged.
    address = b.address;
    length = static_cast<int>(b.used);
    return 0;
}
