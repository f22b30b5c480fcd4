// Argument readers that the whole-array function blocks share: keywords, operands, scalar
// counts, the result array and the report of a failure under the function's name. Called by
// the array_functions_*.cpp blocks.
#include "eval/array_functions.h"
#include "eval/scalar_ops.h"

#include "eval/function_table.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cctype>

namespace {

// Turns the raw codes of a function call into checked values for the blocks: keywords, operand
// views, counts, and arrays to work in. Readers return 0 on success and nonzero on failure, and a
// caller stops at the first failure. Text arguments come from the subchr table, while results are
// written to the work array of the engine's item. During the sizing pass, marked by
// engine_loops.sizing, a failed size check is replaced by a placeholder shape instead of an error.
constexpr std::size_t max_keyword_length = 15;

// The value is a 1-based index into subchr, so this range check must pass before chsubl or chsuba
// is read with it.
bool is_text(const ExprCode& code) {
    return code.kind == TOKEN_CHARSUB && code.value >= 1 && code.value <= subchr.nchsub;
}

}  // namespace

std::string array_function_name(int fn) {
    // A number outside the table still yields a usable name, so a message can be built for it.
    if (fn < 1 || fn > expfun.nfun) return "function# " + std::to_string(fn);
    return expfun.functn[static_cast<std::size_t>(fn)].str();
}

// The fallback is returned as given, so callers must pass it in upper case without trailing
// blanks.
int keyword_argument(const FunctionCall& call, int position, std::string_view ordinal, std::string_view fallback,
                     std::string& keyword) {
    const std::string name = array_function_name(call.fn);
    if (call.narg < position) {
        keyword = fallback;
        return 0;
    }
    const ExprCode& code = call.args[position - 1];
    if (!is_text(code)) return engine_fail(std::string(ordinal) + " argument of " + name + " function must be character");
    const auto j = static_cast<std::size_t>(code.value);
    // A negative length is raised to 0 first, since the cast would otherwise turn it into a huge
    // unsigned number.
    const auto length = static_cast<std::size_t>(std::max(subchr.chsubl[j], 0));
    // Length is tested before blanks are trimmed: "FC" followed by 14 blanks has 16 characters and
    // is refused. A text of blanks only passes and ends as an empty keyword, which the caller's
    // comparisons must handle.
    if (length > max_keyword_length) return engine_fail("keyword argument length of " + name + " function > 15");
    if (length == 0) return engine_fail("keyword argument length of " + name + " function = 0");
    keyword.assign(l1_ptr(subchr.chsuba[j]), length);
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Trailing blanks are harmless (the keyword is compared padded); leading ones are not.
    while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
    return 0;
}

int report_failure(int fn, std::string_view text) {
    error_message(array_function_name(fn) + " function", text);
    return engine_fail_reported();
}

int argument_view(const FunctionCall& call, int position, OperandView& view) {
    if (position > call.narg)
        return engine_fail("the RPN code is invalid: function# " + std::to_string(call.fn));
    return operand_view(call.args[position - 1], view);
}

double* result_array(int w, std::int64_t count) {
    const EngineItem& item = engine_state.items[w];
    // A count of 0 gives nullptr with no message, so a caller that accepts empty input must tell
    // this case apart, as run_convol does.
    if (count <= 0) return nullptr;
    if (item.oldsize < count) {
        (void)engine_fail("the RPN code is invalid: workspace# " + std::to_string(w));
        return nullptr;
    }
    return r8_ptr(item.worka);
}

namespace {

double first_value(const OperandView& view) {
    return view.nd == 0 ? view.scalar : view.data != nullptr ? view.data[0] : 0.0;
}

}  // namespace

int truncated_scalar(const OperandView& view) {
    const double v = first_value(view);
    if (v != v) return 0;
    return saturated_int(v);
}

// The offset is added before the fit test, but the refusal quotes the value as the user gave it: 4
// with offset 1 stores 5 in n, or names 4 if refused. No failure is recorded here; the caller
// decides what to do with the text.
int count_argument(const FunctionCall& call, int position, const OperandView& view, int& n, std::string& refusal,
                   double offset) {
    const double v = first_value(view);
    if (count_fits(v + offset, n) == 0) return 0;
    refusal = count_refusal(array_function_name(call.fn), position, v);
    return 1;
}

int provisional_shape(EngineItem& item, int nd) {
    if (!engine_loops.sizing) return 1;
    set_item_shape(item, {0, 1, 1, 1}, nd);
    return 0;
}

int size_refused(EngineItem& item, int nd, std::string_view message) {
    return provisional_shape(item, nd) == 0 ? 0 : engine_fail(message);
}

bool make_work(std::initializer_list<std::pair<Work*, std::int64_t>> arrays) {
    for (const auto& [array, size] : arrays) {
        if (interrupt_pending()) return false;
        *array = work(size);
    }
    // The last array also takes time to clear, hence one more look at the flag after the loop.
    return !interrupt_pending();
}

int make_scratch(std::initializer_list<ScratchReals*> arrays, std::int64_t n) {
    for (ScratchReals* array : arrays) {
        if (interrupt_pending()) return engine_interrupted();
        if (!array->make(n)) return engine_fail_reported();
    }
    return 0;
}

int routine_length(const FunctionCall& call, std::int64_t count, int& n) {
    // A 64-bit count that does not fit an int is refused rather than cut short: 3,000,000,000 is
    // above the 32-bit limit of 2,147,483,647.
    if (checked_narrow(count, n) == 0) return 0;
    return engine_fail(array_function_name(call.fn) + " function vector is too long");
}
