// Whole-array built-in functions with numeric results that read texts or shapes: ICHAR,
// INDEX, CLEN, EQS, NES, SUB and SUP on character subvariables, and EVAL, VLEN, LEN and
// WHERE on numeric values. Called by the numeric evaluation engine (size pre-pass and block
// of a function work item); the plain computations are also used on their own.
#include "eval/text_numeric_functions.h"

#include "eval/engine_internal.h"
#include "eval/function_table.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int order_ascending = -1;

// The function code of item w and its arguments (codes 1 .. count).
struct Call {
    int fn = 0;
    int narg = 0;
    const ExprCode* args = nullptr;
};

int read_call(int w, Call& call) {
    const int n = wrktab.ncwork[w];
    if (n < 1 || n > max_codes) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    const ExprCode& last = wrktab.icwork[w][n];
    call.fn = last.value;
    call.narg = last.count % 100;
    call.args = &wrktab.icwork[w][1];
    if (last.kind != TOKEN_FUNCTION || call.narg < 1 || n != call.narg + 1)
        return engine_fail("the RPN code is invalid: function# " + integer_to_char(call.fn) + ", workspace# " +
                           integer_to_char(w));
    return 0;
}

std::string function_name_of(int fn) { return expfun.functn[static_cast<std::size_t>(fn)].str(); }

// The message when an argument is not a text: one argument or both.
int not_character(int fn) {
    const std::string name = function_name_of(fn);
    if (fn == FN_ICHAR || fn == FN_CLEN) return engine_fail("argument of " + name + " function must be character");
    return engine_fail("both arguments of " + name + " function must be character");
}

bool is_text(const ExprCode& code) {
    return code.kind == TOKEN_CHARSUB && code.value >= 1 && code.value <= subchr.nchsub;
}

std::string_view text_of(const ExprCode& code) {
    const auto j = static_cast<std::size_t>(code.value);
    const int length = std::max(subchr.chsubl[j], 0);
    if (length == 0) return {};
    return {l1_ptr(subchr.chsuba[j]), static_cast<std::size_t>(length)};
}

// Every text argument is tested before anything is computed.
int text_arguments(const Call& call, std::string_view& s, std::string_view& t) {
    const int needed = call.fn == FN_ICHAR || call.fn == FN_CLEN ? 1 : 2;
    if (call.narg != needed) return not_character(call.fn);
    for (int k = 0; k < needed; ++k)
        if (!is_text(call.args[k])) return not_character(call.fn);
    s = text_of(call.args[0]);
    if (needed == 2) t = text_of(call.args[1]);
    return 0;
}

void set_shape(EngineItem& item, const std::array<std::int64_t, 4>& ext, int nd) {
    item.idwork = {0, 0, 0, 0};
    for (int d = 1; d <= nd; ++d) item.idwork[d] = ext[d];
    item.iloop = item.idwork;
    item.lnwork = nd == 0 ? 0 : element_product(ext, nd);
}

void set_vector(EngineItem& item, std::int64_t n) { set_shape(item, {0, n, 0, 0}, 1); }

int where_argument(const Call& call, OperandView& view) {
    const int kind = call.args[0].kind;
    if (kind != TOKEN_NUMVAR && kind != TOKEN_WORKITEM)
        return engine_fail("argument of WHERE function must be a workspace or a ORVANDA variable");
    return operand_view(call.args[0], view);
}

// EVAL of a loop dummy reads it under the loop its item belongs to: the dummy came from the
// EVAL text, coded after the loop was bound, so its own code names no loop.
int eval_argument(int w, const Call& call, OperandView& view) {
    ExprCode code = call.args[0];
    if (code.kind == TOKEN_NUMVAR && code.value >= 1 && code.value <= numeric_variables.varmax) {
        const numeric_variable_entry& e = numeric_entry(code.value);
        if (e.kind == kind_scalar && e.status == status_dummy) {
            if (wrktab.loopflag[w] == 0) return engine_fail("LPFLAG is zero 5");
            code.count = wrktab.loopflag[w];
        }
    }
    return operand_view(code, view);
}

int run_eval(int w, const Call& call) {
    EngineItem& item = engine_state.items[w];
    OperandView view;
    if (eval_argument(w, call, view) != 0) return 1;
    if (wrktab.ndwork[w] == 0) {
        if (view.nd != 0) return engine_fail("the RPN code is invalid: EVAL of workspace# " + integer_to_char(w));
        item.works = view.scalar;
        return 0;
    }
    // Both sides are laid out by columns over the same extents, so the copy is one block.
    const std::int64_t n = std::min(view.nd == 0 ? 0 : view.count(), item.lnwork);
    double* out = item_data(w);
    if (n > 0 && (out == nullptr || view.data == nullptr)) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    if (n > 0) std::memcpy(out, view.data, static_cast<std::size_t>(n) * sizeof(double));
    return 0;
}

int run_vlen(int w, const Call& call) {
    EngineItem& item = engine_state.items[w];
    OperandView view;
    if (operand_view(call.args[0], view) != 0) return 1;
    if (wrktab.ndwork[w] == 0 || view.nd == 0) {
        item.works = 0.0;
        return 0;
    }
    double* out = item_data(w);
    if (out == nullptr || item.lnwork < view.nd) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    for (int d = 1; d <= view.nd; ++d) out[d - 1] = static_cast<double>(view.ext[d]);
    return 0;
}

int run_len(int w, const Call& call) {
    OperandView view;
    if (operand_view(call.args[0], view) != 0) return 1;
    engine_state.items[w].works = view.nd == 0 ? 1.0 : static_cast<double>(view.ext[1]);
    return 0;
}

int run_where(int w, const Call& call) {
    EngineItem& item = engine_state.items[w];
    OperandView view;
    if (where_argument(call, view) != 0) return 1;
    const std::int64_t length = std::min(view.nd == 0 ? std::int64_t{0} : view.ext[1], item.lnwork);
    std::int64_t origin = 1;
    if (call.args[0].kind == TOKEN_NUMVAR) origin = numeric_entry(call.args[0].value).low1;
    double* out = item_data(w);
    if (length > 0 && (out == nullptr || view.data == nullptr)) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    std::int64_t count = 0;
    if (const int v = call.args[0].value; call.args[0].kind == TOKEN_WORKITEM && engine_state.items[v].deferred.where_count >= 0) {
        // The operand gathered its indices itself as it ran, where this item's array lies.
        count = engine_state.items[v].deferred.where_count;
        if (out != view.data) std::memmove(out, view.data, static_cast<std::size_t>(count) * sizeof(double));
    } else if (length > 0) {
        count = nonzero_indices(view.data, length, origin, out);
    }
    item.lnwork = count;
    item.idwork[1] = count;
    item.ordrd = order_ascending;
    return 0;
}

int run_text_function(int w, const Call& call) {
    EngineItem& item = engine_state.items[w];
    std::string_view s;
    std::string_view t;
    if (text_arguments(call, s, t) != 0) return 1;
    if (call.fn != FN_ICHAR) {
        item.works = text_function_value(call.fn, s, t);
        return 0;
    }
    double* out = item_data(w);
    if (s.empty()) return 0;
    if (out == nullptr || item.lnwork < static_cast<std::int64_t>(s.size()))
        return engine_fail("OLDSIZE > 0: could not find dynamic array");
    character_codes(s, out);
    return 0;
}

}  // namespace

bool is_text_numeric_function(int fn) {
    switch (fn) {
        case FN_ICHAR: case FN_INDEX: case FN_CLEN: case FN_EQS: case FN_NES: case FN_SUB: case FN_SUP:
        case FN_EVAL: case FN_VLEN: case FN_LEN: case FN_WHERE: return true;
        default: return false;
    }
}

int size_text_numeric_function(int w) {
    EngineItem& item = engine_state.items[w];
    Call call;
    if (read_call(w, call) != 0) return 1;
    set_shape(item, {}, 0);
    OperandView view;
    switch (call.fn) {
        case FN_ICHAR: {
            std::string_view s;
            std::string_view t;
            if (text_arguments(call, s, t) != 0) return 1;
            set_vector(item, static_cast<std::int64_t>(s.size()));
            return 0;
        }
        case FN_EVAL:
            if (wrktab.ndwork[w] == 0) return 0;
            if (eval_argument(w, call, view) != 0) return 1;
            set_shape(item, view.ext, view.nd);
            return 0;
        case FN_VLEN:
            if (wrktab.ndwork[w] == 0) return 0;
            if (operand_view(call.args[0], view) != 0) return 1;
            set_vector(item, view.nd);
            return 0;
        case FN_WHERE:
            if (where_argument(call, view) != 0) return 1;
            set_vector(item, view.nd == 0 ? 1 : view.ext[1]);
            item.ordrd = order_ascending;
            return 0;
        default: return is_text_numeric_function(call.fn) ? 0 : engine_fail("invalid function index");
    }
}

int run_text_numeric_function(int w) {
    Call call;
    if (read_call(w, call) != 0) return 1;
    switch (call.fn) {
        case FN_EVAL: return run_eval(w, call);
        case FN_VLEN: return run_vlen(w, call);
        case FN_LEN: return run_len(w, call);
        case FN_WHERE: return run_where(w, call);
        default:
            if (!is_text_numeric_function(call.fn)) return engine_fail("invalid function index");
            return run_text_function(w, call);
    }
}

std::int64_t text_position(std::string_view s, std::string_view t) {
    const std::size_t at = s.find(t);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

double text_function_value(int fn, std::string_view s, std::string_view t) {
    switch (fn) {
        case FN_INDEX: return static_cast<double>(text_position(s, t));
        case FN_CLEN: return static_cast<double>(s.size());
        case FN_EQS: return s == t ? 1.0 : 0.0;
        case FN_NES: return s == t ? 0.0 : 1.0;
        case FN_SUB: return text_position(t, s) > 0 ? 1.0 : 0.0;
        case FN_SUP: return text_position(s, t) > 0 ? 1.0 : 0.0;
        default: return 0.0;
    }
}

void character_codes(std::string_view t, double* out) {
    for (std::size_t k = 0; k < t.size(); ++k) out[k] = static_cast<double>(static_cast<signed char>(t[k]));
}

std::int64_t nonzero_indices(const double* v, std::int64_t n, std::int64_t origin, double* out) {
    // Every index is written and kept only when its value is not 0, without a branch that
    // data of no pattern would mispredict. The value is read before its index is written, so
    // out may be v itself.
    std::int64_t count = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        const bool kept = !(v[k] == 0.0);
        out[count] = static_cast<double>(k + origin);
        count += kept ? 1 : 0;
    }
    return count;
}
