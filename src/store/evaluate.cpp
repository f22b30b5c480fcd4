// evaluate_numeric and evaluate_text: the store's calls of the expression evaluator, with
// plain numbers, plain names and whole quoted texts answered from the tables, which is what
// the evaluator would give for them. Called by fetch.cpp and output_target.cpp.
#include "store/evaluate.h"

#include <algorithm>
#include <cstring>

#include "core/sysutil.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/worker_pool.h"
#include "eval/expr_records.h"
#include "interp/numconv.h"
#include "platform/interrupt.h"
#include "store/numeric_table.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace {

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [E [+-] digits], with at least one digit before the exponent.
bool is_plain_number(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

// A letter followed by letters, digits, "$" and "_", at most 32 characters (any case).
bool is_plain_name(std::string_view t) {
    if (t.empty() || t.size() > static_cast<std::size_t>(max_name_length)) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(t[0])) return false;
    for (const char c : t)
        if (!letter(c) && !is_digit(c) && c != '$' && c != '_') return false;
    return true;
}

// A copy of n 8-byte reals at pool address from in a new temporary array, made over the
// worker threads; false when no space could be had or the interrupt key stopped the copy.
bool copy_to_temp(std::int32_t from, std::int64_t n, std::int32_t& to) {
    if (get_temp_space(to, n, 8) != 0) return false;
    if (n > 0 && !worker_pool::copy(r8_ptr(to), r8_ptr(from), static_cast<std::size_t>(n) * 8)) {
        delete_one_temp_array(to);
        return false;
    }
    return true;
}

enum class Plain { answered, not_plain, interrupted };

// A plain number or an existing numeric variable named plainly; not_plain when expr is
// neither (or a copy could not be made), so that the evaluator decides and reports;
// interrupted when the key stopped the copy ("evaluation interrupted" in the error record,
// as the evaluator's own copy gives it).
Plain plain_numeric(std::string_view expr, NumericValue& r) {
    const std::string_view t = trim_blanks(expr);
    if (is_plain_number(t)) {
        double value = 0.0;
        if (ch_real8(t, value) != 0) return Plain::not_plain;
        r = NumericValue{0, value, 0, 1, 0, 0};
        return Plain::answered;
    }
    if (!is_plain_name(t)) return Plain::not_plain;
    const int slot = find_numeric_variable(upper_case(t));
    if (slot == 0) return Plain::not_plain;
    const numeric_variable_entry& e = numeric_entry(slot);
    if (e.kind == kind_scalar) {
        r = NumericValue{0, scalar_value(e.data), 0, 1, 0, 0};
        return Plain::answered;
    }
    settle_columns(e);
    NumericValue v{e.kind, 0.0, 0, e.size1, 0, 0};
    std::int64_t n = e.size1;
    if (e.kind >= kind_matrix) {
        v.idm2 = e.size2;
        n *= e.size2;
    }
    if (e.kind == kind_tensor) {
        v.idm3 = e.size3;
        n *= e.size3;
    }
    if (!copy_to_temp(e.data, n, v.address)) {
        if (!interrupt_pending()) return Plain::not_plain;
        experr.errmes = "evaluation interrupted";
        return Plain::interrupted;
    }
    r = v;
    return Plain::answered;
}

// A whole quoted text (`...' without other quotes) or a text variable holding one string.
bool plain_text(std::string_view expr, std::string& text) {
    const std::string_view t = trim_blanks(expr);
    if (t.size() >= 2 && t.front() == '`' && t.back() == '\'') {
        const std::string_view inner = t.substr(1, t.size() - 2);
        if (inner.find_first_of("`'") != std::string_view::npos) return false;
        text = inner;
        return true;
    }
    if (!is_plain_name(t)) return false;
    const int entry = find_text_variable(upper_case(t));
    if (entry == 0 || text_entry(entry).array_flag != 0) return false;
    const text_variable_entry& e = text_entry(entry);
    text.assign(e.char_count > 0 ? l1_ptr(e.chars) : "", static_cast<std::size_t>(std::max(e.char_count, 0)));
    return true;
}

}  // namespace

namespace {

// The numeric variable that expr plainly names, when it is of that kind; nullptr otherwise.
const numeric_variable_entry* plain_numeric_variable(std::string_view expr, int kind) {
    const std::string_view t = trim_blanks(expr);
    if (!is_plain_name(t)) return nullptr;
    const int slot = find_numeric_variable(upper_case(t));
    if (slot == 0) return nullptr;
    const numeric_variable_entry& e = numeric_entry(slot);
    return e.kind == kind ? &e : nullptr;
}

}  // namespace

bool plain_vector_data(std::string_view expr, std::int32_t& address, int& n) {
    const numeric_variable_entry* e = plain_numeric_variable(expr, kind_vector);
    if (e == nullptr || e->size1 <= 0) return false;
    address = e->data;
    n = e->size1;
    return true;
}

bool plain_matrix_data(std::string_view expr, std::int32_t& address, int& rows, int& columns) {
    const numeric_variable_entry* e = plain_numeric_variable(expr, kind_matrix);
    if (e == nullptr || e->size1 <= 0 || e->size2 <= 0) return false;
    settle_columns(*e);
    address = e->data;
    rows = e->size1;
    columns = e->size2;
    return true;
}

int evaluate_numeric(std::string_view expr, bool parenthesize, NumericValue& result, bool range_unstored) {
    result = NumericValue{};
    excalx_range.given = false;
    switch (plain_numeric(expr, result)) {
        case Plain::answered: return 0;
        case Plain::interrupted: return 1;
        case Plain::not_plain: break;
    }
    int exptyp = -1;
    const std::string text = parenthesize ? "(" + std::string(expr) + ")" : std::string(expr);
    if (exvalx(text, exptyp) != 0) return 1;
    int lent = 0;
    NumericValue r;
    // Only the evaluation proper may leave a range unstored: the compile evaluates inner
    // substrings of its own. The request ends with it, also when it throws.
    struct RangeRequest {
        explicit RangeRequest(bool wanted) { excalx_range.wanted = wanted; }
        ~RangeRequest() { excalx_range.wanted = false; }
        RangeRequest(const RangeRequest&) = delete;
        RangeRequest& operator=(const RangeRequest&) = delete;
    };
    int status = 0;
    {
        const RangeRequest request(range_unstored);
        status = excalc(r.value, r.address, lent, r.ndim, r.idm1, r.idm2, r.idm3);
    }
    if (status != 0) return 1;
    if (r.ndim == 0) r.address = 0;
    if (r.ndim <= 1) r.idm2 = 0;
    if (r.ndim <= 2) r.idm3 = 0;
    result = r;
    return 0;
}

int evaluate_text(std::string_view expr, int exptyp, std::string& text) {
    text.clear();
    if (plain_text(expr, text)) return 0;
    int kind = exptyp;
    if (exvalx(expr, kind) != 0) return 1;
    if (kind != 1) return 1;  // a numeric expression where a text may be
    std::int32_t address = 0;
    int length = 0;
    if (extext(address, length) != 0) return 1;
    if (length > 0) text.assign(l1_ptr(address), static_cast<std::size_t>(length));
    return 0;
}
