// The text built-in functions (calctn): RCHAR, CHAR, DATE, TIME, UCASE, LCASE, TCASE,
// TRANSLATE, STRING and EXPAND, each computed on entries of the text evaluator's stack.
// Called by excalt for every function token of a text substring.
#include "eval/text_eval.h"

#include "eval/expr_records.h"
#include "eval/function_table.h"
#include "eval/text_internal.h"
#include "interp/numconv.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "store/pool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t result_width = 3000;       // the field an internal write fills
constexpr std::size_t max_environment_name = 255;

std::string without_trailing_blanks(std::string text) {
    const std::size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The numeric subvariable behind entry k, 0 when the entry is a text.
int numeric_slot(int k) { return chstck.istack[static_cast<std::size_t>(k)]; }

int set_result(int k, std::string_view text) { return set_text_entry(k, text) != 0 ? CALCTN_NO_SPACE : 0; }

// RCHAR(x) in the shortest form; RCHAR(x, f) written under the format "(" + f + ")".
int rchar(int nargs, int k) {
    const int j = numeric_slot(k);
    if (j < 1 || subnum.subnd[static_cast<std::size_t>(j)] != 0) return CALCTN_RCHAR_NOT_SCALAR;
    const double x = subnum.subs[static_cast<std::size_t>(j)];
    if (nargs == 1) return set_result(k, real8_to_char(x));
    if (is_numeric_entry(k + 1)) return CALCTN_FORMAT_FAILED;
    const std::string_view format = text_entry_view(k + 1);
    // The format must fit the 3000-character field together with its brackets.
    if (format.size() + 2 > result_width) return CALCTN_FORMAT_FAILED;
    std::string written;
    std::string error;
    if (recio::format_to_text("(" + std::string(format) + ")", {x}, result_width, written, error) != 0)
        return CALCTN_FORMAT_FAILED;
    return set_result(k, without_trailing_blanks(std::move(written)));
}

int character_of(double x, char& c) {
    int code = 0;
    if (checked_int(x, code) != 0) return x < 0 ? CALCTN_CHAR_BELOW_0 : CALCTN_CHAR_ABOVE_127;
    if (code < 0) return CALCTN_CHAR_BELOW_0;
    if (code > 127) return CALCTN_CHAR_ABOVE_127;
    c = static_cast<char>(code);
    return 0;
}

// CHAR of a scalar: one character; of a vector: one character per element.
int char_function(int k) {
    const int j = numeric_slot(k);
    if (j < 1) return CALCTN_CHAR_MATRIX;
    const auto slot = static_cast<std::size_t>(j);
    std::string text;
    char c = 0;
    if (subnum.subnd[slot] == 0) {
        if (const int ier = character_of(subnum.subs[slot], c)) return ier;
        text.assign(1, c);
        return set_result(k, text);
    }
    if (subnum.subnd[slot] != 1) return CALCTN_CHAR_MATRIX;
    const int count = std::max(subnum.subnpt[slot][1], 0);
    text.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        if (const int ier = character_of(r8d(std::int64_t{subnum.suba[slot]} + i), c)) return ier;
        text.push_back(c);
    }
    return set_result(k, text);
}

const std::string& clock_stamp() {
    if (!text_clock.read) {
        text_clock.stamp = text_clock.source();
        text_clock.stamp.resize(20, ' ');
        text_clock.read = true;
    }
    return text_clock.stamp;
}

int clock_text(int fn, int k) {
    const std::string& stamp = clock_stamp();
    return set_result(k, fn == FN_DATE ? stamp.substr(0, 11) : stamp.substr(12, 8));
}

bool in(unsigned char c, int low, int high) { return c >= low && c <= high; }

// The case functions work on the entry's own copy, in place.
int change_case(int fn, int k) {
    const auto slot = static_cast<std::size_t>(k);
    const int length = chstck.lenstk[slot];
    if (length <= 0) return 0;
    if (reserve_text_entry(k, length) != 0) return CALCTN_NO_SPACE;  // a variable's characters are copied first
    char* text = l1_ptr(chstck.chstka[slot]);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lower = in(c, 'a', 'z') || in(c, 225, 250);
        const bool upper = in(c, 'A', 'Z') || in(c, 193, 218);
        if (lower && fn != FN_LCASE) text[i] = static_cast<char>(c - 32);
        if (upper && fn != FN_UCASE) text[i] = static_cast<char>(c + 32);
    }
    return 0;
}

// The value of the environment variable that the entry names (up to its first blank); an
// unset, empty or blank variable leaves the name itself.
int translate(int k) {
    const std::string_view text = text_entry_view(k);
    std::string name(text.substr(0, std::min(text.find(' '), max_environment_name)));
    const char* found = name.empty() ? nullptr : std::getenv(name.c_str());
    if (found == nullptr) return 0;
    std::string value = without_trailing_blanks(found);
    if (value.empty()) return 0;
    if (value.size() > result_width) value.resize(result_width);
    if (reserve_text_entry(k, static_cast<std::int64_t>(value.size())) != 0) return CALCTN_NO_SPACE;
    const auto slot = static_cast<std::size_t>(k);
    std::copy(value.begin(), value.end(), l1_ptr(chstck.chstka[slot]));
    chstck.lenstk[slot] = static_cast<std::int32_t>(value.size());
    return 0;
}

// Arguments every function needs: RCHAR one or two, DATE and TIME none, the rest one.
bool arguments_fit(int fn, int nargs, int k) {
    const int needed_low = fn == FN_DATE || fn == FN_TIME ? 0 : 1;
    const int needed_high = fn == FN_RCHAR ? 2 : needed_low;
    if (nargs < needed_low || nargs > needed_high) return false;
    if (k < 1 || k + std::max(nargs, 1) - 1 > text_stack_size) return false;
    // Every function but RCHAR and CHAR works on a text in entry k.
    return nargs == 0 || fn == FN_RCHAR || fn == FN_CHAR || !is_numeric_entry(k);
}

}  // namespace

void calctn(int nargs, int fn, int k, int& ier) {
    ier = 0;
    if (!arguments_fit(fn, nargs, k)) {
        ier = CALCTN_BAD_FUNCTION;
        return;
    }
    switch (fn) {
        case FN_RCHAR: ier = rchar(nargs, k); return;
        case FN_CHAR: ier = char_function(k); return;
        case FN_DATE:
        case FN_TIME: ier = clock_text(fn, k); return;
        case FN_UCASE:
        case FN_LCASE:
        case FN_TCASE: ier = change_case(fn, k); return;
        case FN_TRANSLATE: ier = translate(k); return;
        case FN_STRING:
        case FN_EXPAND: return;  // the compiler has already put the argument's text here
        default: ier = CALCTN_BAD_FUNCTION; return;
    }
}
