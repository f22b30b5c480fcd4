// The text evaluator excalt: runs a converted text substring on a stack of ten texts, joining
// them with "//" and calling the text functions. A text variable's characters are shown where
// they lie; every other text, and every text that changes, is an array of the command's
// temporary space. Called by the compile pipeline for inner text substrings and by extext.
#include "eval/text_eval.h"

#include "eval/coder_internal.h"
#include "eval/function_table.h"
#include "eval/text_internal.h"
#include "platform/int_conv.h"
#include "platform/plain_path.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr std::string_view no_space_message = "ERROR in EXCALT: allocating dynamic array space";

int first_column = 0;  // column of the substring's first token, where a refused copy is marked

// T = T//...: an evaluation whose result the caller stores at once (excalt_in_place) may
// append to a single string's characters in the room its block keeps beyond them, so that
// the store finds the new text where it goes instead of copying the whole text once more.
// What is appended lies beyond the variable's length, where nothing reads it, until the store
// takes it. One variable at a time: the entries that show it reach at most `end`, and only an
// entry that reaches exactly there may append further, so that no shown text is written over.
struct AppendRoom {
    bool allowed = false;
    int variable = 0;      // the text variable appended to, 0 none yet
    std::int64_t end = 0;  // how far its characters and what was appended reach
};
AppendRoom append_room;

int fail(std::string_view message) { return text_fail(message); }

int invalid_code() { return fail("ERROR in EXCALT: the RPN code is invalid"); }

// A refused copy is marked under the substring's first token.
int no_space(int s) {
    experr.errbuf.clear();
    experr.errptr = 0;
    mark_text_column(s, first_column);
    return fail(no_space_message);
}

const char* calctn_message(int ier) {
    switch (ier) {
        case CALCTN_RCHAR_NOT_SCALAR: return "first argument to RCHAR must be scalar";
        case CALCTN_FORMAT_FAILED: return "error writing to string using specified format";
        case CALCTN_CHAR_MATRIX: return "CHAR function argument can only be scalar/vector";
        case CALCTN_CHAR_BELOW_0: return "CHAR function argument < 0";
        case CALCTN_CHAR_ABOVE_127: return "CHAR function argument > 127";
        case CALCTN_NO_SPACE: return "ERROR in CALCTN: allocating dynamic array space";
        default: return "invalid character function index";
    }
}

// The numeric subvariable holding the value of substring k (a subscript), 0 when the code
// does not name one.
int subscript_subvariable(int k) {
    if (k < 1 || k > subtab.nstr) return 0;
    const int j = subnum.isubv[static_cast<std::size_t>(k)];
    return j >= 1 && j <= subnum.nsubv ? j : 0;
}

// The characters of text variable entry e: the whole store, or element `element` (> 0).
int variable_text(const text_variable_entry& e, int element, std::string_view& text) {
    const char* chars = e.chars > 0 && e.char_count > 0 ? l1_ptr(e.chars) : "";
    const auto total = static_cast<std::size_t>(std::max(e.char_count, 0));
    text = std::string_view(chars, total);
    if (element == 0) return 0;
    const std::int64_t start = i4d(std::int64_t{e.starts} + element);
    const std::int64_t length = i4d(std::int64_t{e.lengths} + element);
    if (start < 0 || length < 0 || static_cast<std::size_t>(start + length) > total) return invalid_code();
    text = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    return 0;
}

int element_number(const ExprCode& code, const text_variable_entry& e, int& element) {
    element = 0;
    if (code.count == 0) return 0;
    const int j = subscript_subvariable(code.count);
    if (j == 0) return invalid_code();
    if (subnum.subnd[static_cast<std::size_t>(j)] != 0) return fail("text array index must be scalar");
    const double index = subnum.subs[static_cast<std::size_t>(j)];
    if (!std::isfinite(index)) return fail("text array index is not a finite number");
    element = saturated_int(index);
    if (element < 1) return fail("text array index < 1");
    if (e.array_flag == 0 || element > e.element_count) return fail("text array index > maximum");
    return 0;
}

int character_position(double value, std::size_t length, std::size_t& position) {
    if (!std::isfinite(value)) return fail("character index is not a finite number");
    const int p = saturated_int(value);
    if (p < 1) return fail("character index < 1");
    if (static_cast<std::size_t>(p) > length) return fail("character index > maximum");
    position = static_cast<std::size_t>(p - 1);
    return 0;
}

// The characters that the character subscript (substring k) selects from text.
int select_characters(int k, std::string_view text, std::string& selected) {
    const int j = subscript_subvariable(k);
    if (j == 0) return invalid_code();
    const auto slot = static_cast<std::size_t>(j);
    std::size_t position = 0;
    if (subnum.subnd[slot] == 0) {
        if (character_position(subnum.subs[slot], text.size(), position) != 0) return 1;
        selected.assign(1, text[position]);
        return 0;
    }
    if (subnum.subnd[slot] != 1) return fail("character index can ONLY be scalar or vector");
    const int count = std::max(subnum.subnpt[slot][1], 0);
    selected.clear();
    selected.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        if (character_position(r8d(std::int64_t{subnum.suba[slot]} + i), text.size(), position) != 0) return 1;
        selected.push_back(text[position]);
    }
    return 0;
}

// Entry k shows the characters of text variable v at text, where they lie.
void show_variable_text(int k, int v, std::string_view text) {
    const auto slot = static_cast<std::size_t>(k);
    chstck.chstka[slot] = text.empty() ? 0 : static_cast<std::int32_t>(text.data() - pool_origin);
    chstck.lenstk[slot] = static_cast<std::int32_t>(text.size());
    chstck.istack[slot] = 0;
    text_stack_space.capacity[slot] = 0;
    text_stack_space.view_of[slot] = v;
}

int push_text_variable(int s, const ExprCode& code, int k) {
    if (code.value < 1 || code.value > text_variables.tvarnum) return invalid_code();
    const text_variable_entry& e = text_entry(code.value);
    int element = 0;
    if (element_number(code, e, element) != 0) return 1;
    std::string_view text;
    if (variable_text(e, element, text) != 0) return 1;
    if (code.extra == 0) {
        show_variable_text(k, code.value, text);
        return 0;
    }
    std::string selected;
    if (select_characters(code.extra, text, selected) != 0) return 1;
    return set_text_entry(k, selected) != 0 ? no_space(s) : 0;
}

int push_quote(int s, const ExprCode& code, int k) {
    if (code.value < 1 || code.value > exquot.nqcode) return invalid_code();
    const auto q = static_cast<std::size_t>(code.value);
    const auto length = static_cast<std::size_t>(std::clamp(exquot.lenqc[q], 0, max_expression_length));
    return set_text_entry(k, exquot.qcode[q].view().substr(0, length)) != 0 ? no_space(s) : 0;
}

int push_character_subvariable(int s, const ExprCode& code, int k) {
    if (code.value < 1 || code.value > subchr.nchsub) return invalid_code();
    const auto j = static_cast<std::size_t>(code.value);
    const int length = std::max(subchr.chsubl[j], 0);
    const std::string_view text(length > 0 ? l1_ptr(subchr.chsuba[j]) : "", static_cast<std::size_t>(length));
    return set_text_entry(k, text) != 0 ? no_space(s) : 0;
}

int push_numeric_subvariable(const ExprCode& code, int k) {
    if (code.value < 1 || code.value > subnum.nsubv) return invalid_code();
    const auto slot = static_cast<std::size_t>(k);
    chstck.istack[slot] = code.value;
    chstck.chstka[slot] = 0;
    chstck.lenstk[slot] = 0;
    text_stack_space.capacity[slot] = 0;
    text_stack_space.view_of[slot] = 0;
    return 0;
}

// Appends tail to entry h in the room of the single string whose characters it shows from the
// first, when the evaluation may and the room holds it (see AppendRoom). True when done.
bool append_in_room(int h, std::string_view tail) {
    const auto slot = static_cast<std::size_t>(h);
    const int v = text_stack_space.view_of[slot];
    if (plain_path() || !append_room.allowed || v < 1 || v > text_variables.tvarnum) return false;
    if (append_room.variable != 0 && append_room.variable != v) return false;
    const text_variable_entry& e = text_entry(v);
    if (e.array_flag != 0 || e.chars <= 0 || e.char_count <= 0 || chstck.chstka[slot] != e.chars) return false;
    const std::int64_t end = append_room.variable == v ? append_room.end : e.char_count;
    ArrayRoom room;
    if (chstck.lenstk[slot] != end || !array_room(e.chars, e.char_count, 1, room)) return false;
    const auto grown = end + static_cast<std::int64_t>(tail.size());
    if (grown > room.from_first || grown > INT32_MAX) return false;
    // The tail lies apart from the room: what shows the variable reaches at most end.
    if (!tail.empty()) std::memcpy(l1_ptr(e.chars) + end, tail.data(), tail.size());
    append_room = {true, v, grown};
    chstck.lenstk[slot] = static_cast<std::int32_t>(grown);
    return true;
}

// Entry h followed by entry h+1, in entry h: appended where h's text lies when it may be,
// else in h's own array, grown half as much again when full.
int concatenate(int s, int h) {
    if (is_numeric_entry(h) || is_numeric_entry(h + 1)) return fail("numeric value in character expression");
    const std::string_view tail = text_entry_view(h + 1);
    if (append_in_room(h, tail)) return 0;
    const auto slot = static_cast<std::size_t>(h);
    const std::int64_t length = std::max(chstck.lenstk[slot], 0);
    const std::int64_t total = length + static_cast<std::int64_t>(tail.size());
    if (total > INT32_MAX) return no_space(s);
    if (total > text_stack_space.capacity[slot]) {
        const std::int64_t wanted = text_stack_space.view_of[slot] != 0
                                        ? total
                                        : std::max(total, text_stack_space.capacity[slot] * 3 / 2);
        if (reserve_text_entry(h, std::min<std::int64_t>(wanted, INT32_MAX)) != 0) return no_space(s);
    }
    // Entry h's array is its own, apart from the tail's.
    if (!tail.empty()) std::memcpy(l1_ptr(chstck.chstka[slot]) + length, tail.data(), tail.size());
    chstck.lenstk[slot] = static_cast<std::int32_t>(total);
    return 0;
}

int run_function(const ExprCode& code, int& h) {
    if (code.count < 0) return invalid_code();
    h = h - code.count + 1;
    if (h < 1) return fail("ERROR in EXCALT: the RPN code is invalid (ITABL=1, JSTACK<=0)");
    int ier = 0;
    calctn(code.count, code.value, h, ier);
    return ier != 0 ? fail(calctn_message(ier)) : 0;
}

int run_operator(int s, const ExprCode& code, int& h) {
    h = h - code.count + 1;
    if (h < 1) return fail("ERROR in EXCALT: the RPN code is invalid (ITABL=4, JSTACK<=0)");
    if (code.value != OP_CONCAT || code.count != 2) return fail("invalid character operator index");
    return concatenate(s, h);
}

int run_token(int s, const ExprCode& code, int& h) {
    switch (code.kind) {
        case TOKEN_FUNCTION: return run_function(code, h);
        case TOKEN_OPERATOR: return run_operator(s, code, h);
        case TOKEN_TEXTVAR: return push_text_variable(s, code, ++h);
        case TOKEN_QUOTE: return push_quote(s, code, ++h);
        case TOKEN_CHARSUB: return push_character_subvariable(s, code, ++h);
        case TOKEN_NUMSUB: return push_numeric_subvariable(code, ++h);
        default: return 0;
    }
}

}  // namespace

void mark_text_column(int s, int column) {
    const int at = std::clamp(marker_column(s, column), 1, max_expression_length);
    experr.errptr = at;
    experr.errbuf.put(static_cast<std::size_t>(at - 1), '^');
}

int text_fail(std::string_view message) {
    experr.errmes = message;
    return 1;
}

int set_text_entry(int k, std::string_view text, std::int64_t room) {
    const auto slot = static_cast<std::size_t>(k);
    const std::int64_t size = std::max({static_cast<std::int64_t>(text.size()), room, std::int64_t{1}});
    std::int32_t address = 0;
    if (get_temp_space(address, size, 1) != 0) return 1;
    if (!text.empty()) std::memcpy(l1_ptr(address), text.data(), text.size());
    chstck.chstka[slot] = address;
    chstck.lenstk[slot] = static_cast<std::int32_t>(text.size());
    chstck.istack[slot] = 0;
    text_stack_space.capacity[slot] = size;
    text_stack_space.view_of[slot] = 0;
    return 0;
}

int reserve_text_entry(int k, std::int64_t n) {
    const auto slot = static_cast<std::size_t>(k);
    if (text_stack_space.view_of[slot] != 0) return set_text_entry(k, text_entry_view(k), n);
    if (n <= text_stack_space.capacity[slot]) return 0;
    std::int32_t address = chstck.chstka[slot];
    if (get_more_space(address, text_stack_space.capacity[slot], n, 1) != 0) return 1;
    chstck.chstka[slot] = address;
    text_stack_space.capacity[slot] = n;
    return 0;
}

std::string_view text_entry_view(int k) {
    const auto slot = static_cast<std::size_t>(k);
    const int length = std::max(chstck.lenstk[slot], 0);
    if (length == 0 || is_numeric_entry(k)) return {};
    return {l1_ptr(chstck.chstka[slot]), static_cast<std::size_t>(length)};
}

namespace {

int run_substring(int istr, std::int32_t& address, int& length) {
    if (istr < 1 || istr > max_substrings) return invalid_code();
    experr.errbuf.clear();
    experr.errptr = 0;
    text_clock.read = false;
    const int n = std::clamp<int>(excods.ncode[static_cast<std::size_t>(istr)], 0, max_codes);
    first_column = n > 0 ? excods.firstc[istr][1] : 1;
    int h = 0;
    for (int t = 1; t <= n; ++t) {
        mark_text_column(istr, excods.firstc[istr][t]);
        if (h >= text_stack_size) return fail("ERROR in EXCALT: the RPN code is invalid (JSTACK>=MXSTAC)");
        if (run_token(istr, excods.icode[istr][t], h) != 0) return 1;
    }
    if (h != 1) return fail("ERROR in EXCALT: stack index error");
    if (is_numeric_entry(1)) return fail("numeric value in character expression");
    address = chstck.chstka[1];
    length = chstck.lenstk[1];
    return 0;
}

}  // namespace

int excalt(int istr, std::int32_t& address, int& length) {
    append_room = {};
    if (run_substring(istr, address, length) != 0) return 1;
    // The result is the caller's to keep and change: a variable's characters are copied.
    if (text_stack_space.view_of[1] == 0) return 0;
    if (set_text_entry(1, text_entry_view(1)) != 0) return no_space(istr);
    address = chstck.chstka[1];
    return 0;
}

int excalt_in_place(int istr, std::int32_t& address, int& length, bool& shown) {
    append_room = {true, 0, 0};
    const int status = run_substring(istr, address, length);
    append_room = {};
    shown = status == 0 && text_stack_space.view_of[1] != 0;
    return status;
}
