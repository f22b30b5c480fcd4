// The element interpreter of the numeric evaluation engine: runs the codes of an
// element-wise work item on a stack of 8-byte reals. Items whose codes have no side effects
// run a block of elements per code (each code is one tight loop over the block); the others
// run one element at a time, as does a block that fails, so that the first failing element
// is the one reported. A big item of such codes runs its blocks on every core (each element
// computed exactly as on one). Called by excalx (engine.cpp) through run_elementwise.
#include "eval/engine_internal.h"

#include "eval/array_functions.h"

#include "platform/interrupt.h"
#include "eval/function_table.h"
#include "eval/scalar_ops.h"
#include "eval/text_numeric_functions.h"
#include "eval/worker_pool.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "platform/plain_path.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int block_size = 256;
constexpr int stack_limit = 200;
// Blocks a thread takes at a time from a parallel item.
constexpr std::int64_t blocks_per_task = 16;
// Tasks of a parallel item for every thread woken: waking a thread and putting it back to
// sleep costs about as much as a task's work, so a thread that would take one or two tasks
// costs more CPU time than it saves time.
constexpr std::int64_t tasks_per_thread = 6;

// The element stack: entry j (1..200) holds one value per element of the block. Each thread
// has its own. An entry that holds the same value for every element (a constant, a scalar)
// keeps that value alone, in its first element, and an operand laid out as the item's
// elements is read where it lies: an entry's buffer is filled only when a code computes the
// entry's elements, so pushing an operand copies nothing and arithmetic with a scalar reads
// one stream. The small records come first and share a page with the lowest entries.
struct ElementStack {
    int top = 0;
    std::array<bool, stack_limit + 1> uniform;
    std::array<const double*, stack_limit + 1> source;  // where a varying entry's elements are
    alignas(64) std::array<std::array<double, block_size>, stack_limit> values;

    double* at(int j) { return values[static_cast<std::size_t>(j - 1)].data(); }
    bool is_uniform(int j) const { return uniform[static_cast<std::size_t>(j)]; }
    double value(int j) { return at(j)[0]; }
    void set_uniform(int j, double v) {
        uniform[static_cast<std::size_t>(j)] = true;
        at(j)[0] = v;
    }
    void set_view(int j, const double* elements) {
        uniform[static_cast<std::size_t>(j)] = false;
        source[static_cast<std::size_t>(j)] = elements;
    }
    // The entry's own buffer, which from now on holds its elements (the caller writes them).
    double* set_own(int j) {
        set_view(j, at(j));
        return at(j);
    }
    // The n elements of entry j, for reading.
    const double* read(int j, int n) {
        if (!is_uniform(j)) return source[static_cast<std::size_t>(j)];
        const double v = value(j);
        std::fill(at(j), at(j) + n, v);
        return set_own(j);
    }
    // The n elements of entry j in its own buffer, to be changed in place.
    double* own_values(int j, int n) {
        const double* from = read(j, n);
        if (from != at(j)) std::memcpy(at(j), from, static_cast<std::size_t>(n) * sizeof(double));
        return set_own(j);
    }
};
// Made on a thread's first use, uncleared: only the entries its items reach are ever
// touched. A thread-local array of this size would be cleared whole for every thread started.
// The plain pointer is what every code reads (a thread-local with a destructor is reached
// through a call); the owner only frees the stack when the thread ends.
thread_local std::unique_ptr<ElementStack> own_stack;
thread_local ElementStack* stack_in_use = nullptr;
[[gnu::noinline]] ElementStack& make_element_stack() {
    own_stack = std::make_unique_for_overwrite<ElementStack>();
    // The pages of the records and the lowest entries, which every item reaches, are
    // brought in now rather than by the first block.
    constexpr std::size_t reached = std::min<std::size_t>(sizeof(ElementStack), 16384);
    std::memset(static_cast<void*>(own_stack.get()), 0, reached);
    stack_in_use = own_stack.get();
    return *stack_in_use;
}
inline ElementStack& element_stack() {
    if (stack_in_use != nullptr) return *stack_in_use;
    return make_element_stack();
}

void prepare_element_stack() { (void)element_stack(); }

// Every thread that runs blocks makes its element stack as it is started (worker_pool.h),
// from the program's start on.
[[maybe_unused]] const bool stacks_made_at_thread_start = [] {
    worker_pool::thread_start = &prepare_element_stack;
    return true;
}();

// Loop counters of every element of the block; counter 0 is always 1, so that a dimension
// that no counter runs adds nothing to an element position.
thread_local std::array<std::array<std::int64_t, block_size>, 4> counters;

// The item being run.
struct Run {
    int w = 0;
    int nloops = 0;
    std::array<std::int64_t, 4> iloop{};
    double* out = nullptr;  // result element out_first + 1 at index 0
    std::int64_t out_first = 0;
    std::int64_t first = 0;  // storage position (0-based) of the block's first element
    int n = 0;               // elements in the block
    // A loop body run for many passes at once: element k is pass k + 1, whose value of the
    // dummy of loop `passes_loop` is pass_dummies[k].
    int passes_loop = 0;
    const double* pass_dummies = nullptr;
    // The counters of this block are set: only codes that read elements by their counters
    // (an operand not laid out as the item, a range) ask for them, so a block of vectors and
    // scalars never builds them.
    mutable bool counters_set = false;
    // A run of variants: this scalar variable is read as the variant's value.
    const ExcalxVariant* variant = nullptr;
    // Parts of the item kept from the last call (a serial run only).
    KeptParts* kept = nullptr;
    // The codes run (codes[1..ncodes]) and the constants and immediate values they name: the
    // item's own in the compiled records, or a copy a caller kept (excalx_kept_scalar).
    const ExprCode* codes = nullptr;
    int ncodes = 0;
    const double* constants = nullptr;
    const std::int32_t* immediates = nullptr;
    int nconstants = 0;   // highest index of constants
    int nimmediates = 0;  // highest index of immediate values
    // Where a run without loop counters leaves its value.
    double* scalar_out = nullptr;
};

// A run of item w's codes as the compiled records hold them.
void use_item_codes(Run& run, int w) {
    run.w = w;
    run.codes = wrktab.icwork[static_cast<std::size_t>(std::clamp(w, 0, max_work_items))].data();
    run.ncodes = std::clamp(wrktab.ncwork[static_cast<std::size_t>(std::clamp(w, 0, max_work_items))], 0, max_codes);
    run.constants = excons.rcode.data();
    run.immediates = immed_vals.immvals.data();
    run.nconstants = max_codes;
    run.nimmediates = max_codes;
    run.scalar_out = &engine_state.items[static_cast<std::size_t>(std::clamp(w, 0, max_work_items))].works;
}

std::string stack_text() { return integer_to_char(element_stack().top); }

// ---- function classes ----------------------------------------------------------------------

}  // namespace

bool is_plain_function(int f) {
    switch (f) {
        case FN_LOG: case FN_LN: case FN_LOG10: case FN_EXP: case FN_SQRT: case FN_SIN: case FN_SINE:
        case FN_COS: case FN_COSINE: case FN_TAN: case FN_TANGENT: case FN_ASIN: case FN_ARSIN:
        case FN_ACOS: case FN_ARCOS: case FN_ATAN: case FN_ARTAN: case FN_ARCTAN: case FN_ATAN2:
        case FN_ARTAN2: case FN_ARCTAN2: case FN_SINH: case FN_COSH: case FN_TANH: case FN_CSCH:
        case FN_SECH: case FN_COTH: case FN_COT: case FN_SEC: case FN_CSC: case FN_ASINH: case FN_ARSINH:
        case FN_ARCOSH: case FN_ACOSH: case FN_ACOTH: case FN_ARCOTH: case FN_ATANH: case FN_ARTANH:
        case FN_ASECH: case FN_ARSECH: case FN_ACSCH: case FN_ARCSCH: case FN_ARCOT: case FN_ACOT:
        case FN_ARSEC: case FN_ASEC: case FN_ARCSC: case FN_ACSC: case FN_ABS: case FN_INT: case FN_IFIX:
        case FN_NINT: case FN_MOD: case FN_SIGN: case FN_DIM: case FN_BESJ0: case FN_BESJ1: case FN_BESY0:
        case FN_BESY1: case FN_ERF: case FN_ERFC: case FN_NULL: case FN_SIND: case FN_COSD: case FN_TAND:
        case FN_ASIND: case FN_ACOSD: case FN_ATAND: case FN_ATAN2D: return true;
        default: return false;
    }
}

namespace {

bool runs_in_blocks(int w) {
    // The plain path runs every item an element at a time, as the failing blocks do.
    if (plain_path()) return false;
    const int ncodes = std::min(wrktab.ncwork[w], max_codes);
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        if (code.kind == TOKEN_FUNCTION && !is_plain_function(code.value)) return false;
    }
    return true;
}

// ---- counters --------------------------------------------------------------------------------

void set_counters(const Run& run) {
    if (run.counters_set) return;
    run.counters_set = true;
    std::array<std::int64_t, 4> c{1, 1, 1, 1};
    std::int64_t rest = run.first;
    for (int d = 1; d <= run.nloops; ++d) {
        const std::int64_t extent = std::max<std::int64_t>(run.iloop[d], 1);
        c[d] = rest % extent + 1;
        rest /= extent;
    }
    for (int i = 0; i < run.n; ++i) {
        for (int d = 0; d <= 3; ++d) counters[d][i] = c[d];
        for (int d = 1; d <= run.nloops; ++d) {
            if (++c[d] <= run.iloop[d]) break;
            c[d] = 1;
        }
    }
}

// ---- pushing values --------------------------------------------------------------------------

// The number of the next stack entry, or 0 after the overflow message of the code's kind.
template <class Message>
int push(Message&& message) {
    if (element_stack().top >= stack_limit) {
        engine_fail(message());
        return 0;
    }
    return ++element_stack().top;
}

// Pushes one value for every element: 0, or 1 after the overflow message.
template <class Message>
int push_uniform(Message&& message, double value) {
    const int j = push(message);
    if (j == 0) return 1;
    element_stack().set_uniform(j, value);
    return 0;
}

// An array operand read at the counters: dimension d of the operand runs on counter
// lindx(d) of its code. Reads the block straight from the array when the operand is laid
// out exactly as the item's elements.
int gather(const Run& run, int c, const double* data, int nd, const std::array<std::int64_t, 4>& ext, int j) {
    const auto& lx = wrktab.lindx[run.w][c];
    std::int64_t count = 1;
    for (int d = 1; d <= nd; ++d) count *= ext[d];
    bool straight = nd == run.nloops;
    for (int d = 1; d <= nd && straight; ++d)
        straight = lx[d] == d && (d == nd || ext[d] == run.iloop[d]);
    if (straight) {
        if (run.first + run.n > count) return engine_fail("the RPN code is invalid: array read beyond its end");
        element_stack().set_view(j, data + run.first);
        return 0;
    }
    double* to = element_stack().set_own(j);
    set_counters(run);
    const auto& c1 = counters[static_cast<std::size_t>(std::clamp<int>(nd >= 1 ? lx[1] : 0, 0, 3))];
    const auto& c2 = counters[static_cast<std::size_t>(std::clamp<int>(nd >= 2 ? lx[2] : 0, 0, 3))];
    const auto& c3 = counters[static_cast<std::size_t>(std::clamp<int>(nd >= 3 ? lx[3] : 0, 0, 3))];
    const std::int64_t e1 = ext[1];
    const std::int64_t e12 = nd >= 2 ? ext[1] * ext[2] : 0;
    for (int i = 0; i < run.n; ++i) {
        const std::int64_t at = (c2[i] - 1) * e1 + (c3[i] - 1) * e12 + c1[i];
        if (at < 1 || at > count) return engine_fail("the RPN code is invalid: array read beyond its end");
        to[i] = data[at - 1];
    }
    return 0;
}

// A ROLL left to its readers, read whole at the counters as gather reads an array: its
// elements computed from the rolled vector.
int gather_rolled(const Run& run, int c, const EngineItem& item, int j) {
    const auto& lx = wrktab.lindx[run.w][c];
    double* to = element_stack().set_own(j);
    if (run.nloops == 1 && lx[1] == 1) {
        if (run.first + run.n > item.deferred.roll_n) return engine_fail("the RPN code is invalid: array read beyond its end");
        roll_stretch(item.deferred.roll_x, item.deferred.roll_n, item.deferred.roll_s, item.deferred.roll_m, item.deferred.roll_f, run.first, run.n, to);
        return 0;
    }
    set_counters(run);
    const auto& c1 = counters[static_cast<std::size_t>(std::clamp<int>(lx[1], 0, 3))];
    for (int i = 0; i < run.n; ++i) {
        const std::int64_t at = c1[i];
        if (at < 1 || at > item.deferred.roll_n) return engine_fail("the RPN code is invalid: array read beyond its end");
        roll_stretch(item.deferred.roll_x, item.deferred.roll_n, item.deferred.roll_s, item.deferred.roll_m, item.deferred.roll_f, at - 1, 1, to + i);
    }
    return 0;
}

// ---- explicit subscripts ----------------------------------------------------------------------

const char* const ordinals[] = {"", "first ", "second ", "third "};

// What is wrong with a subscript: below or above the dimension's range, or no finite number.
enum class Off { low, high, not_finite };

std::string subscript_message(int nd, bool workspace, int d, Off off) {
    static const char* const kinds[] = {"", "vector", "matrix", "tensor"};
    std::string text = kinds[std::clamp(nd, 0, 3)];
    if (workspace) text += " workspace";
    text += " ";
    if (nd > 1) text += ordinals[std::clamp(d, 0, 3)];
    text += "subscript ";
    if (off == Off::not_finite) return text + "is not a finite number";
    if (off == Off::high) return text + "> maximum";
    return text + (workspace && nd == 3 ? "< 1" : "< minimum");
}

// The element position of a finite subscript x in a dimension whose lowest index is low.
std::int64_t position(double x, std::int64_t low) {
    return static_cast<std::int64_t>(saturated_int(x)) - low + 1;
}

// Replaces the k subscripts on top of the stack by the addressed elements of an array with
// the given extents and lowest indices, whose columns start lead elements apart (ext[1] when
// they lie together).
int subscripted(const Run& run, const double* data, int nd, const std::array<std::int64_t, 4>& ext,
                const std::array<std::int64_t, 4>& low, bool workspace, int k, std::int64_t lead) {
    ElementStack& stack = element_stack();
    const int base = stack.top - k + 1;
    std::array<const double*, 4> subs{};
    for (int d = 1; d <= k; ++d) subs[d] = stack.read(base + d - 1, run.n);
    // Each element is read before it is written: the result may share the first buffer.
    double* to = stack.at(base);
    for (int i = 0; i < run.n; ++i) {
        std::int64_t at = 0;
        std::int64_t stride = 1;
        for (int d = 1; d <= k; ++d) {
            if (!std::isfinite(subs[d][i])) return engine_fail(subscript_message(nd, workspace, d, Off::not_finite));
            const std::int64_t p = position(subs[d][i], low[d]);
            if (p < 1) return engine_fail(subscript_message(nd, workspace, d, Off::low));
            if (p > ext[d]) return engine_fail(subscript_message(nd, workspace, d, Off::high));
            at += (p - 1) * stride;
            stride *= d == 1 ? lead : ext[d];
        }
        to[i] = data[at];
    }
    stack.set_own(base);
    stack.top = base;
    return 0;
}

// ---- the codes -------------------------------------------------------------------------------

// The commonest one-argument functions over a block without the per-element dispatch of
// calcfn (the same formulas: scalar_ops.h), from x into to (which may be x). False for the
// others.
bool run_common_function(int f, const double* x, double* to, int m) {
    switch (f) {
        case FN_EXP: for (int i = 0; i < m; ++i) to[i] = exp_function(x[i]); return true;
        case FN_SQRT: for (int i = 0; i < m; ++i) to[i] = std::sqrt(x[i]); return true;
        case FN_LOG: case FN_LN: for (int i = 0; i < m; ++i) to[i] = std::log(x[i]); return true;
        case FN_SIN: case FN_SINE: for (int i = 0; i < m; ++i) to[i] = std::sin(x[i]); return true;
        case FN_COS: case FN_COSINE: for (int i = 0; i < m; ++i) to[i] = std::cos(x[i]); return true;
        default: return false;
    }
}

bool is_common_function(int f) {
    double x = 0.0;
    return run_common_function(f, &x, &x, 0);
}

// A common function of one argument: a uniform argument gives a uniform value, computed once.
void run_common_on_entry(int f, int j, int m) {
    ElementStack& stack = element_stack();
    if (stack.is_uniform(j)) {
        double value = stack.value(j);
        (void)run_common_function(f, &value, &value, 1);
        stack.set_uniform(j, value);
        return;
    }
    const double* x = stack.read(j, m);
    (void)run_common_function(f, x, stack.set_own(j), m);
}

// A scalar function f that failed (calcfn's ier): stopped by the interrupt key, a degree or
// count refused, or reported by the function itself.
int function_failure(int ier, int f) {
    if (ier == 2) return engine_interrupted();
    if (ier == 3) return engine_fail(refused_count_message(expfun.functn[static_cast<std::size_t>(f)].str()));
    return engine_fail_reported();
}

int run_function(const Run& run, const ExprCode& code) {
    const int f = code.value;
    const int n = code.count % 100;
    ElementStack& stack = element_stack();
    const int base = stack.top - n + 1;
    if (n < 0 || (n > 0 && base < 1))
        return engine_fail("the RPN code is invalid: function# " + integer_to_char(f) + ", JSTACK= " +
                           integer_to_char(stack.top - n));
    if (n == 1 && is_common_function(f)) {
        run_common_on_entry(f, base, run.n);
        return 0;
    }
    double* to = nullptr;
    if (n == 0) {
        const int j = push([&] { return "the RPN code is invalid: function# " + integer_to_char(f) + ", JSTACK= " + stack_text(); });
        if (j == 0) return 1;
        to = stack.set_own(j);
    } else if (n == 1) {
        to = stack.own_values(base, run.n);
    }
    int ier = 0;
    if (f == FN_RAN && n <= 1) {
        random_fractions(to, run.n);
        return 0;
    }
    if (n <= 1) {
        const std::span<const double> values(to, static_cast<std::size_t>(run.n));
        for (int i = 0; i < run.n; ++i) {
            to[i] = calcfn(n, f, i, values, ier);
            if (ier != 0) return function_failure(ier, f);
        }
        return 0;
    }
    std::array<const double*, 100> arg{};
    for (int a = 0; a < n; ++a) arg[static_cast<std::size_t>(a)] = stack.read(base + a, run.n);
    // Every argument of an element is taken before the element is written.
    to = stack.at(base);
    std::array<double, 100> args{};
    for (int i = 0; i < run.n; ++i) {
        for (int a = 0; a < n; ++a) args[static_cast<std::size_t>(a)] = arg[static_cast<std::size_t>(a)][i];
        to[i] = calcfn(n, f, 0, std::span<const double>(args.data(), static_cast<std::size_t>(n)), ier);
        if (ier != 0) return function_failure(ier, f);
    }
    stack.set_own(base);
    stack.top = base;
    return 0;
}

// whole_power(a[i], n) for a block, from a into to (which may be a): the same products in the
// same order for every element, taken a step of the squaring at a time over the whole block.
void whole_power_block(const double* a, double* to, int m, int n) {
    if (n == 2) {
        // 1 * (a * a): the product alone, since multiplying by 1 changes no value.
        for (int i = 0; i < m; ++i) to[i] = a[i] * a[i];
        return;
    }
    std::array<double, block_size> base;
    std::int64_t bits = n;
    if (bits < 0) {
        for (int i = 0; i < m; ++i) base[static_cast<std::size_t>(i)] = 1.0 / a[i];
        bits = -bits;
    } else {
        std::copy(a, a + m, base.begin());
    }
    std::fill(to, to + m, 1.0);
    while (bits != 0) {
        if (bits & 1)
            for (int i = 0; i < m; ++i) to[i] *= base[static_cast<std::size_t>(i)];
        bits >>= 1;
        if (bits != 0)
            for (int i = 0; i < m; ++i) base[static_cast<std::size_t>(i)] *= base[static_cast<std::size_t>(i)];
    }
}

// One binary operator over a block; a value of a uniform operand is read at its index 0 only
// (step 0), so that a scalar operand is never spread over the block.
template <class Op>
void binary_block(const double* a, int a_step, const double* b, int b_step, double* to, int m, Op op) {
    if (a_step == 0) {
        const double x = a[0];
        for (int i = 0; i < m; ++i) to[i] = op(x, b[i]);
    } else if (b_step == 0) {
        const double y = b[0];
        for (int i = 0; i < m; ++i) to[i] = op(a[i], y);
    } else {
        for (int i = 0; i < m; ++i) to[i] = op(a[i], b[i]);
    }
}

// to[i] = a[i] op b[i] for the block (an operand of step 0 is one value for every element).
void binary_elements(int op, const double* a, int a_step, const double* b, int b_step, double* to, int m) {
    switch (op) {
        case OP_PLUS: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x + y; }); return;
        case OP_MINUS: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x - y; }); return;
        case OP_TIMES: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x * y; }); return;
        case OP_DIVIDE: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x / y; }); return;
        // The comparisons as calcop makes them: 1 when true, else 0 (a NaN compares false).
        case OP_LT_WORD: case OP_LT: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x < y ? 1.0 : 0.0; }); return;
        case OP_EQ_WORD: case OP_EQ: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x == y ? 1.0 : 0.0; }); return;
        case OP_GT_WORD: case OP_GT: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x > y ? 1.0 : 0.0; }); return;
        case OP_LE_WORD: case OP_LE: case OP_NGT: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x <= y ? 1.0 : 0.0; }); return;
        case OP_NE_WORD: case OP_NE: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x != y ? 1.0 : 0.0; }); return;
        case OP_GE_WORD: case OP_GE: case OP_NLT: binary_block(a, a_step, b, b_step, to, m, [](double x, double y) { return x >= y ? 1.0 : 0.0; }); return;
        case OP_POWER:
        case OP_CARET:
            // X**2: one whole exponent for the block, as a constant gives it.
            if (int whole = 0; m > 0 && a_step != 0 &&
                               (b_step == 0 || std::all_of(b, b + m, [&](double e) { return std::memcmp(&e, b, sizeof e) == 0; })) &&
                               whole_exponent(b[0], whole)) {
                whole_power_block(a, to, m, whole);
                return;
            }
            [[fallthrough]];
        default:
            binary_block(a, a_step, b, b_step, to, m, [&](double x, double y) {
                const std::array<double, 2> pair{x, y};
                return calcop(op, OPROLE_BINARY, 0, pair);
            });
    }
}

// a op b for one pair of values, as a block of uniform operands computes it. One copy of the
// machine code serves every caller: where two NaN meet, which one a sum or product keeps (its
// sign and payload) follows the order the compiler gives the operands, and every path must
// give the same bits.
[[gnu::noinline]] double binary_value(int op, double a, double b) {
    double value = 0.0;
    if (int whole = 0; (op == OP_POWER || op == OP_CARET) && whole_exponent(b, whole)) whole_power_block(&a, &value, 1, whole);
    else binary_elements(op, &a, 0, &b, 0, &value, 1);
    return value;
}

void run_binary(int op, int m) {
    ElementStack& stack = element_stack();
    const int ja = stack.top - 1;
    const int jb = stack.top;
    if (stack.is_uniform(ja) && stack.is_uniform(jb)) {
        // Both uniform: one element computed stands for them all.
        stack.set_uniform(ja, binary_value(op, stack.value(ja), stack.value(jb)));
        return;
    }
    // A uniform base of a power is spread first: the exponents decide the method as before.
    const bool scalar_a = stack.is_uniform(ja) && op != OP_POWER && op != OP_CARET;
    const bool scalar_b = stack.is_uniform(jb);
    const double a_value = stack.value(ja);
    const double b_value = stack.value(jb);
    const double* a = scalar_a ? &a_value : stack.read(ja, m);
    const double* b = scalar_b ? &b_value : stack.read(jb, m);
    binary_elements(op, a, scalar_a ? 0 : 1, b, scalar_b ? 0 : 1, stack.set_own(ja), m);
}

int run_operator(const Run& run, const ExprCode& code) {
    const int op = code.value;
    const int n = code.count;
    ElementStack& stack = element_stack();
    if (n < 1 || n > 2 || stack.top < n)
        return engine_fail("the RPN code is invalid: operator# " + integer_to_char(op) + ", JSTACK= " + stack_text());
    const int m = run.n;
    if (n == 2) {
        run_binary(op, m);
        --stack.top;
        return 0;
    }
    const int j = stack.top;
    if (op == OP_PLUS) return 0;
    if (op == OP_MINUS && stack.is_uniform(j)) {
        stack.set_uniform(j, -stack.value(j));
    } else if (op == OP_MINUS) {
        const double* a = stack.read(j, m);
        double* to = stack.set_own(j);
        for (int i = 0; i < m; ++i) to[i] = -a[i];
    } else {
        double* a = stack.own_values(j, m);
        for (int i = 0; i < m; ++i) a[i] = calcop(op, OPROLE_PREFIX, i, std::span<const double>(a, m));
    }
    return 0;
}
int run_intrinsic(const Run& run, const ExprCode& code) {
    const int n = code.count;
    const auto invalid = [&] {
        return engine_fail("the RPN code is invalid: intrinsic function# " + integer_to_char(code.value) +
                           ", JSTACK= " + stack_text());
    };
    if (code.value == INTRINSIC_STORE) return 0;  // the caller stores
    ElementStack& stack = element_stack();
    if (n < 1 || stack.top < n) return invalid();
    const int base = stack.top - n + 1;
    switch (code.value) {
        case INTRINSIC_VECTOR_SUBSCRIPT: break;  // the element passes on; the rest goes
        case INTRINSIC_RANGE_SUBSCRIPT:
        case INTRINSIC_RANGE_ELEMENT: {
            if (n < 4) return invalid();
            const double* step = stack.read(base + 2, run.n);
            const int counter = saturated_int(stack.read(base + 3, run.n)[0]);
            if (counter < 1 || counter > 3) return invalid();
            set_counters(run);
            const auto& cnt = counters[static_cast<std::size_t>(counter)];
            double* start = stack.own_values(base, run.n);
            const bool truncate = code.value == INTRINSIC_RANGE_SUBSCRIPT;
            for (int i = 0; i < run.n; ++i) {
                const double value = static_cast<double>(cnt[i] - 1) * step[i] + start[i];
                start[i] = truncate ? std::trunc(value) : value;
            }
            break;
        }
        default: return invalid();
    }
    stack.top = base;
    return 0;
}

int run_variable(const Run& run, int c, const ExprCode& code) {
    const int v = code.value;
    if (v < 1 || v > numeric_variables.varmax || numeric_entry(v).name_length == 0)
        return engine_fail("the RPN code is invalid: variable# " + integer_to_char(v));
    const numeric_variable_entry& e = numeric_entry(v);
    const auto overflow = [&] {
        return "the RPN code is invalid: variable= " + e.name.str() + ", JSTACK= " + stack_text();
    };
    if (e.kind == kind_scalar) {
        double value = 0.0;
        if (e.status == status_dummy && run.pass_dummies != nullptr && code.count == run.passes_loop) {
            const int j = push(overflow);
            if (j == 0) return 1;
            element_stack().set_view(j, run.pass_dummies + run.first);
            return 0;
        }
        if (e.status == status_dummy) {
            if (dummy_value(code, value) != 0) return engine_fail("LPFLAG is zero 1");
        } else {
            value = run.variant != nullptr && run.variant->variable == v ? run.variant->value : scalar_value(e.data);
        }
        return push_uniform(overflow, value);
    }
    const std::array<std::int64_t, 4> ext{0, e.size1, e.size2, e.size3};
    const double* data = r8_ptr(e.data);
    // Read whole, a matrix has its columns together (excalx settled it before the run).
    if (code.count <= 0) {
        const int j = push(overflow);
        if (j == 0) return 1;
        return gather(run, c, data, e.kind, ext, j);
    }
    const int k = std::min<int>(code.count, e.kind);
    if (element_stack().top < k) return engine_fail(overflow());
    return subscripted(run, data, e.kind, ext, {0, e.low1, e.low2, e.low3}, false, k, numeric_lead(e));
}

int run_item(const Run& run, int c, const ExprCode& code) {
    const int v = code.value;
    if (v < 1 || v > max_work_items) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(v));
    const EngineItem& item = engine_state.items[v];
    const int nd = wrktab.ndwork[v];
    const auto overflow = [&] {
        return "the RPN code is invalid: workspace# " + integer_to_char(v) + ", JSTACK= " + stack_text();
    };
    if (nd == 0) return push_uniform(overflow, item.works);
    if (item.deferred.rolled) {
        const int j = push(overflow);
        if (j == 0) return 1;
        if (code.count > 0) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(v));
        return gather_rolled(run, c, item, j);
    }
    const double* data = item_data(v);
    if (code.count <= 0) {
        const int j = push(overflow);
        if (j == 0) return 1;
        if (data == nullptr) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(v) + " is empty");
        return gather(run, c, data, nd, item.idwork, j);
    }
    const int k = std::min<int>(code.count, nd);
    if (element_stack().top < k) return engine_fail(overflow());
    if (data == nullptr) return engine_fail(subscript_message(nd, true, 1, Off::high));
    return subscripted(run, data, nd, item.idwork, {0, 1, 1, 1}, true, k, item.idwork[1]);
}

int run_subvariable(const Run& run, int c, const ExprCode& code) {
    const int j = code.value;
    const auto overflow = [&] {
        return "RPN code is invalid: numeric subvariable# " + integer_to_char(j) + ", JSTACK= " + stack_text();
    };
    if (j < 1 || j > subnum.nsubv) return engine_fail(overflow());
    const int nd = subnum.subnd[j];
    if (nd == 0) return push_uniform(overflow, subnum.subs[j]);
    const int entry = push(overflow);
    if (entry == 0) return 1;
    const std::array<std::int64_t, 4> ext{0, subnum.subnpt[j][1], subnum.subnpt[j][2], subnum.subnpt[j][3]};
    return gather(run, c, r8_ptr(subnum.suba[j]), nd, ext, entry);
}

int run_code(const Run& run, int c) {
    const ExprCode& code = run.codes[c];
    switch (code.kind) {
        case TOKEN_FUNCTION: return run_function(run, code);
        case TOKEN_NUMVAR: return run_variable(run, c, code);
        case TOKEN_CONSTANT: {
            const double value = run.constants[std::clamp<int>(code.value, 0, run.nconstants)];
            return push_uniform([&] {
                return "the RPN code is invalid: constant= " + real8_to_char(value) + ", JSTACK= " + stack_text();
            }, value);
        }
        case TOKEN_OPERATOR: return run_operator(run, code);
        case TOKEN_INTRINSIC: return run_intrinsic(run, code);
        case TOKEN_WORKITEM: return run_item(run, c, code);
        case TOKEN_IMMEDIATE: {
            const int index = std::clamp<int>(code.value, 0, run.nimmediates);
            return push_uniform([&] {
                return "the RPN code is invalid: immediate value= " + integer_to_char(index) + ", JSTACK= " + stack_text();
            }, run.immediates[index]);
        }
        case TOKEN_QUOTE: return engine_fail("quote string in numeric expression");
        case TOKEN_NUMSUB: return run_subvariable(run, c, code);
        default: return 0;  // ranges, lists and texts: their values come from the codes before them
    }
}

void store(Run& run) {
    ElementStack& stack = element_stack();
    if (run.nloops == 0) {
        *run.scalar_out = stack.is_uniform(1) ? stack.value(1) : stack.read(1, run.n)[0];
        return;
    }
    double* to = run.out + (run.first - run.out_first);
    if (stack.is_uniform(1)) {
        std::fill(to, to + run.n, stack.value(1));
        return;
    }
    // An item written over its operand may find its values where they already lie.
    const double* from = stack.read(1, run.n);
    if (from != to) std::memcpy(to, from, static_cast<std::size_t>(run.n) * sizeof(double));
}

// The values of the kept part that starts at code c, pushed as one entry: the part's last
// code, or 0 after the overflow message.
int push_kept_part(const Run& run, int c) {
    const KeptPart& part = kept_part_at(*run.kept, c);
    const int j = push([] { return "the RPN code is invalid: kept part, JSTACK= " + stack_text(); });
    if (j == 0) return 0;
    element_stack().set_view(j, part.values.data() + run.first);
    return part.last;
}

// Code c has left the value of the parts that end there on top of the stack: the parts
// computed in this call take it (the entry stays as it is).
void keep_part(const Run& run, int c) {
    ElementStack& stack = element_stack();
    const int j = stack.top;
    for (KeptPart& part : run.kept->parts) {
        if (!part.fill || part.last != c) continue;
        double* to = part.values.data() + run.first;
        if (stack.is_uniform(j)) std::fill(to, to + run.n, stack.value(j));
        else std::memcpy(to, stack.source[static_cast<std::size_t>(j)], static_cast<std::size_t>(run.n) * sizeof(double));
    }
}

// Runs every code for the elements first .. first + n - 1.
int run_block(Run& run, std::int64_t first, int n) {
    run.first = first;
    run.n = n;
    run.counters_set = false;
    element_stack().top = 0;
    const int ncodes = run.ncodes;
    for (int c = 1; c <= ncodes; ++c) {
        if (run.kept != nullptr && (run.kept->marks[static_cast<std::size_t>(c)] & 1) != 0) {
            c = push_kept_part(run, c);
            if (c == 0) return 1;
            continue;
        }
        const ExprCode& code = run.codes[c];
        if (run_code(run, c) != 0) return 1;
        if (run.kept != nullptr && (run.kept->marks[static_cast<std::size_t>(c)] & 2) != 0) keep_part(run, c);
        if (code.kind == TOKEN_INTRINSIC && code.value == INTRINSIC_STORE) {
            if (element_stack().top != 1)
                return engine_fail("the RPN code is invalid: IMLOOP intrinsic function, JSTACK= " + stack_text());
            store(run);
        }
    }
    return 0;
}

// Runs elements from .. total - 1 in blocks of `step`, on this thread.
int run_serial(Run& run, std::int64_t from, std::int64_t total, int step) {
    for (std::int64_t first = from; first < total; first += step) {
        if (interrupt_pending()) return engine_interrupted();
        const int n = static_cast<int>(std::min<std::int64_t>(step, total - first));
        if (run_block(run, first, n) == 0) continue;
        if (n == 1) return 1;
        // Again one element at a time: the first element that fails is the one reported.
        for (std::int64_t e = first; e < first + n; ++e)
            if (run_block(run, e, 1) != 0) return 1;
        return 1;
    }
    return 0;
}

// Runs the blocks of big items of plain codes on every core: each task runs its stretch of
// elements through every item in turn, so that an item may read the one before it at its own
// elements. The codes only read shared state and each block writes its own elements. A
// failing block stops the tasks after it; the elements from the first failing task on are
// then run again on this thread (for several items, every item again from its start), which
// reports the first failing element exactly as a run on one core does. Ctrl-C is seen by
// this thread between its tasks and stops the others at their next task.
int run_parallel(std::span<const Run> runs, std::int64_t total, std::int64_t start = 0) {
    const std::int64_t per_task = blocks_per_task * block_size;
    const std::int64_t tasks = (total - start + per_task - 1) / per_task;
    std::atomic<std::int64_t> first_failed{tasks};
    std::atomic<bool> stop{false};
    for (const Run& run : runs)
        worker_pool::first_touch(run.out + start, static_cast<std::size_t>(total - start) * sizeof(double));
    // Pages left out by an interrupted first touch would be faulted by the tasks.
    if (interrupt_pending()) return engine_interrupted();
    const int most_threads = static_cast<int>(std::clamp<std::int64_t>(tasks / tasks_per_thread, 1, 1024));
    worker_pool::run(tasks, [&](std::int64_t t) {
        if (stop.load(std::memory_order_relaxed) || t > first_failed.load(std::memory_order_relaxed)) return;
        if (!worker_pool::on_worker() && interrupt_pending()) {
            stop.store(true, std::memory_order_relaxed);
            return;
        }
        const std::int64_t end = std::min(total, start + (t + 1) * per_task);
        for (const Run& run : runs) {
            Run mine = run;
            for (std::int64_t first = start + t * per_task; first < end; first += block_size) {
                if (run_block(mine, first, static_cast<int>(std::min<std::int64_t>(block_size, end - first))) == 0) continue;
                std::int64_t seen = first_failed.load(std::memory_order_relaxed);
                while (t < seen && !first_failed.compare_exchange_weak(seen, t, std::memory_order_relaxed)) {}
                return;
            }
        }
    }, most_threads);
    if (stop.load() || interrupt_pending()) return engine_interrupted();
    const std::int64_t failed = first_failed.load();
    if (failed >= tasks) return 0;
    const std::int64_t from = start + (runs.size() == 1 ? failed * per_task : 0);
    for (const Run& run : runs) {
        Run again = run;
        if (run_serial(again, from, total, block_size) != 0) return 1;
    }
    return 0;
}

int run_parallel(const Run& run, std::int64_t total, std::int64_t start = 0) {
    return run_parallel(std::span<const Run>(&run, 1), total, start);
}

// A code that reads the same element of every operand for each element and cannot fail.
bool reads_in_step(const ExprCode& code) {
    switch (code.kind) {
        case TOKEN_CONSTANT:
        case TOKEN_IMMEDIATE:
        case TOKEN_OPERATOR:
        case TOKEN_FUNCTION: return true;
        case TOKEN_INTRINSIC: return code.value == INTRINSIC_STORE;
        case TOKEN_WORKITEM: return code.count <= 0;
        case TOKEN_NUMVAR: {
            const int v = code.value;
            if (code.count > 0 || v < 1 || v > numeric_variables.varmax || numeric_entry(v).name_length == 0) return false;
            return numeric_entry(v).status != status_dummy;
        }
        default: return false;
    }
}

// An item of codes that cannot fail, whose one function outside the plain ones is a single
// RAN: its blocks, run in order on this thread, draw the generator's values in the order of
// the elements, as one element at a time does.
bool draws_in_blocks(int w) {
    if (plain_path()) return false;
    const int ncodes = wrktab.ncwork[w];
    if (ncodes < 1 || ncodes > max_codes) return false;
    int draws = 0;
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        // A range made element by element; a range's or a list's own code does nothing.
        const bool range = (code.kind == TOKEN_INTRINSIC && code.value == INTRINSIC_RANGE_ELEMENT) ||
                           code.kind == TOKEN_RANGE || code.kind == TOKEN_LIST;
        if (!range && !reads_in_step(code)) return false;
        if (code.kind != TOKEN_FUNCTION || is_plain_function(code.value)) continue;
        if (code.value != FN_RAN) return false;
        ++draws;
    }
    return draws == 1;
}

Run item_run(int w) {
    Run run;
    use_item_codes(run, w);
    run.nloops = wrktab.nloops[w];
    run.iloop = engine_state.items[w].iloop;
    run.out = item_data(w);
    return run;
}

}  // namespace

bool may_run_as_pair(int w1, int w2) {
    for (int w : {w1, w2}) {
        if (wrktab.cdwork[w] != ITEM_ELEMENTWISE || wrktab.nloops[w] < 1 || wrktab.looprang[w] || !runs_in_blocks(w))
            return false;
        const int ncodes = std::min(wrktab.ncwork[w], max_codes);
        for (int c = 1; c <= ncodes; ++c)
            if (!reads_in_step(wrktab.icwork[w][c])) return false;
    }
    return wrktab.nloops[w1] == wrktab.nloops[w2];
}

bool may_write_over(int w, int v) {
    if (wrktab.cdwork[w] != ITEM_ELEMENTWISE || wrktab.looprang[w]) return false;
    const int nloops = wrktab.nloops[w];
    const int ncodes = wrktab.ncwork[w];
    if (nloops < 1 || nloops > 3 || wrktab.ndwork[v] != nloops || ncodes < 1 || ncodes > max_codes) return false;
    // The store ends the item: nothing is written before the last code has read its operands.
    const ExprCode& last = wrktab.icwork[w][ncodes];
    if (last.kind != TOKEN_INTRINSIC || last.value != INTRINSIC_STORE) return false;
    const EngineItem& item = engine_state.items[w];
    const EngineItem& operand = engine_state.items[v];
    bool reads = false;
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        if (!reads_in_step(code)) return false;
        if (code.kind != TOKEN_WORKITEM || code.value != v) continue;
        for (int d = 1; d <= nloops; ++d)
            if (wrktab.lindx[w][c][d] != d || operand.idwork[d] != item.iloop[d]) return false;
        reads = true;
    }
    return reads;
}

int run_elementwise_pair(int w1, int w2) {
    const EngineItem& first = engine_state.items[w1];
    const EngineItem& second = engine_state.items[w2];
    const int nloops = wrktab.nloops[w1];
    bool together = first.lnwork == second.lnwork && first.lnwork >= elementwise_parallel_min &&
                    worker_pool::thread_count() > 1 && item_data(w1) != nullptr && item_data(w2) != nullptr;
    for (int d = 1; d <= nloops && together; ++d) together = first.iloop[d] == second.iloop[d];
    // The second item reads the first only at its own elements.
    const int ncodes = std::min(wrktab.ncwork[w2], max_codes);
    for (int c = 1; c <= ncodes && together; ++c) {
        const ExprCode& code = wrktab.icwork[w2][c];
        if (code.kind != TOKEN_WORKITEM || code.value != w1) continue;
        together = wrktab.ndwork[w1] == nloops;
        for (int d = 1; d <= nloops && together; ++d)
            together = wrktab.lindx[w2][c][d] == d && first.idwork[d] == first.iloop[d];
    }
    if (!together) return run_elementwise(w1) != 0 || run_elementwise(w2) != 0 ? 1 : 0;
    const std::array<Run, 2> runs{item_run(w1), item_run(w2)};
    return run_parallel(runs, first.lnwork);
}

bool may_run_variants(std::span<const int> items) {
    if (items.empty()) return false;
    const int root = items.back();
    const EngineItem& last = engine_state.items[root];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int w = items[i];
        if (!may_run_as_pair(w, root)) return false;
        const EngineItem& item = engine_state.items[w];
        if (item.lnwork != last.lnwork || item.iloop != last.iloop || item.unstored_range) return false;
        // Every item but the root writes its elements into its array for the items after it.
        if (w != root && item_data(w) == nullptr) return false;
        const int nloops = wrktab.nloops[w];
        const int ncodes = std::min(wrktab.ncwork[w], max_codes);
        for (int c = 1; c <= ncodes; ++c) {
            const ExprCode& code = wrktab.icwork[w][c];
            if (code.kind != TOKEN_WORKITEM) continue;
            // An item read is one of the earlier ones, at the reader's own elements.
            const int v = code.value;
            if (std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i), v) ==
                    items.begin() + static_cast<std::ptrdiff_t>(i) ||
                wrktab.ndwork[v] != nloops)
                return false;
            for (int d = 1; d <= nloops; ++d)
                if (wrktab.lindx[w][c][d] != d || engine_state.items[v].idwork[d] != engine_state.items[v].iloop[d])
                    return false;
        }
    }
    return true;
}

namespace {

// A thread's buffers of a run of variants: a block of the root's values for each variant.
struct VariantBlocks {
    std::vector<double> values;
    std::vector<const double*> views;
    void make(std::size_t variants) {
        if (values.size() < variants * block_size) values.resize(variants * block_size);
        views.resize(variants);
        for (std::size_t k = 0; k < variants; ++k) views[k] = values.data() + k * block_size;
    }
    double* at(std::size_t k) { return values.data() + k * block_size; }
};
thread_local VariantBlocks variant_blocks;

}  // namespace

int run_elementwise_variants(std::span<const int> items, std::span<const ExcalxVariant> variants,
                             const ExcalxVariantSink& sink) {
    const int root = items.back();
    const std::int64_t total = engine_state.items[root].lnwork;
    const auto count = static_cast<std::int64_t>(variants.size());
    // A task goes through every variant: its stretch is that of a task of one evaluation
    // shared among the variants, so that the threads share the work as evenly.
    const std::int64_t per_task = std::max<std::int64_t>(1, blocks_per_task / std::max<std::int64_t>(count, 1)) * block_size;
    const std::int64_t tasks = (total + per_task - 1) / per_task;
    std::vector<Run> runs;
    for (const int w : items) runs.push_back(item_run(w));
    std::atomic<bool> failed{false};
    const int most_threads = static_cast<int>(std::clamp<std::int64_t>(tasks / tasks_per_thread, 1, 1024));
    worker_pool::run(tasks, [&](std::int64_t t) {
        if (failed.load(std::memory_order_relaxed)) return;
        if (!worker_pool::on_worker() && interrupt_pending()) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        VariantBlocks& blocks = variant_blocks;
        blocks.make(variants.size());
        const std::int64_t end = std::min(total, (t + 1) * per_task);
        for (std::int64_t first = t * per_task; first < end; first += block_size) {
            const int n = static_cast<int>(std::min<std::int64_t>(block_size, end - first));
            for (std::size_t k = 0; k < variants.size(); ++k) {
                for (const Run& run : runs) {
                    Run mine = run;
                    mine.variant = &variants[k];
                    if (run.w == root) {
                        mine.out = blocks.at(k);
                        mine.out_first = first;
                    }
                    if (run_block(mine, first, n) != 0) {
                        failed.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            }
            sink(first, n, blocks.views);
        }
    }, most_threads);
    return failed.load() || interrupt_pending() ? 1 : 0;
}

bool scalar_body_runs_per_block(int w, int l) {
    if (w < 1 || w > max_work_items || wrktab.cdwork[w] != ITEM_ELEMENTWISE || wrktab.ndwork[w] != 0 ||
        wrktab.nloops[w] != 0 || wrktab.ncwork[w] < 1 || wrktab.ncwork[w] > max_codes || !runs_in_blocks(w))
        return false;
    for (int c = 1; c <= wrktab.ncwork[w]; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        switch (code.kind) {
            case TOKEN_CONSTANT:
            case TOKEN_IMMEDIATE:
            case TOKEN_OPERATOR:
            case TOKEN_FUNCTION: break;
            case TOKEN_INTRINSIC:
                if (code.value != INTRINSIC_STORE && code.value != INTRINSIC_VECTOR_SUBSCRIPT) return false;
                break;
            case TOKEN_NUMVAR: {
                const int v = code.value;
                if (v < 1 || v > numeric_variables.varmax || numeric_entry(v).name_length == 0) return false;
                const numeric_variable_entry& e = numeric_entry(v);
                // Its own dummy, scalars that do not change, and elements of arrays.
                if (e.kind == kind_scalar && e.status == status_dummy && code.count != l) return false;
                if (e.kind != kind_scalar && code.count <= 0) return false;
                break;
            }
            default: return false;
        }
    }
    return true;
}

int run_scalar_body(int w, int l, const double* dummies, std::int64_t n, double* values) {
    Run run;
    use_item_codes(run, w);
    run.nloops = 1;
    run.iloop = {0, n, 0, 0};
    run.out = values;
    run.passes_loop = l;
    run.pass_dummies = dummies;
    if (n >= elementwise_parallel_min && worker_pool::thread_count() > 1) return run_parallel(run, n);
    return run_serial(run, 0, n, block_size);
}

namespace {

// A thread's block of the values of an item whose values are not kept (run_elementwise_nonzero).
thread_local std::array<double, block_size> passing_block;

// Runs the elements from .. total - 1 of the run's item in blocks of `step` on this thread,
// as run_serial does, each block's values left in passing_block and the positions (from 1) of
// those that are not 0 appended at out + count.
int run_serial_nonzero(Run run, std::int64_t from, std::int64_t total, int step, double* out, std::int64_t& count) {
    run.out = passing_block.data();
    for (std::int64_t first = from; first < total; first += step) {
        if (interrupt_pending()) return engine_interrupted();
        const int n = static_cast<int>(std::min<std::int64_t>(step, total - first));
        run.out_first = first;
        if (run_block(run, first, n) != 0) {
            // Again one element at a time: the first element that fails is the one reported.
            for (std::int64_t e = first; e < first + n && n > 1; ++e) {
                run.out_first = e;
                if (run_block(run, e, 1) != 0) return 1;
            }
            return 1;
        }
        count += nonzero_indices(run.out, n, first + 1, out + count);
    }
    return 0;
}

// The same on every core, a stretch of where_stretch_length elements at a time: each task
// finds the positions of its elements at its own place in a buffer of the stretch, and this
// thread then appends them in order. A failing block makes the rest run on this thread, which
// reports the first failing element; Ctrl-C is seen between tasks, as in run_parallel.
int run_parallel_nonzero(const Run& run, std::int64_t total, double* out, std::int64_t& count) {
    constexpr std::int64_t per_task = blocks_per_task * block_size;
    const std::int64_t stretch = std::min(total, std::max(per_task, where_stretch_length / per_task * per_task));
    std::unique_ptr<double[]> found;
    std::vector<std::int64_t> found_count;
    try {
        found = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(stretch));
        found_count.resize(static_cast<std::size_t>((stretch + per_task - 1) / per_task));
    } catch (const std::bad_alloc&) {
        return run_serial_nonzero(run, 0, total, block_size, out, count);
    }
    for (std::int64_t from = 0; from < total; from += stretch) {
        const std::int64_t to = std::min(total, from + stretch);
        const std::int64_t tasks = (to - from + per_task - 1) / per_task;
        std::atomic<bool> failed{false};
        std::atomic<bool> stop{false};
        const int most_threads = static_cast<int>(std::clamp<std::int64_t>(tasks / tasks_per_thread, 1, 1024));
        worker_pool::run(tasks, [&](std::int64_t t) {
            if (stop.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed)) return;
            if (!worker_pool::on_worker() && interrupt_pending()) {
                stop.store(true, std::memory_order_relaxed);
                return;
            }
            Run mine = run;
            mine.out = passing_block.data();
            const std::int64_t start = from + t * per_task;
            const std::int64_t end = std::min(to, start + per_task);
            double* into = found.get() + (start - from);
            std::int64_t n_found = 0;
            for (std::int64_t first = start; first < end; first += block_size) {
                const int n = static_cast<int>(std::min<std::int64_t>(block_size, end - first));
                mine.out_first = first;
                if (run_block(mine, first, n) != 0) {
                    failed.store(true, std::memory_order_relaxed);
                    return;
                }
                n_found += nonzero_indices(mine.out, n, first + 1, into + n_found);
            }
            found_count[static_cast<std::size_t>(t)] = n_found;
        }, most_threads);
        if (stop.load() || interrupt_pending()) return engine_interrupted();
        if (failed.load()) return run_serial_nonzero(run, from, total, block_size, out, count);
        for (std::int64_t t = 0; t < tasks; ++t) {
            const std::int64_t n_found = found_count[static_cast<std::size_t>(t)];
            std::memcpy(out + count, found.get() + t * per_task, static_cast<std::size_t>(n_found) * sizeof(double));
            count += n_found;
        }
    }
    return 0;
}

}  // namespace

int run_elementwise_nonzero(int w, double* out, std::int64_t& count) {
    const EngineItem& item = engine_state.items[w];
    const Run run = item_run(w);
    count = 0;
    const std::int64_t total = item.lnwork;
    if (total == 0) return 0;
    if (run.nloops != 1 || out == nullptr) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    const bool blocks = runs_in_blocks(w);
    if (blocks && total >= elementwise_parallel_min && worker_pool::thread_count() > 1)
        return run_parallel_nonzero(run, total, out, count);
    // Random draws run in blocks too, in element order, as run_elementwise runs them.
    return run_serial_nonzero(run, 0, total, blocks || draws_in_blocks(w) ? block_size : 1, out, count);
}

int run_elementwise(int w) {
    const EngineItem& item = engine_state.items[w];
    Run run = item_run(w);
    const std::int64_t total = run.nloops == 0 ? 1 : item.lnwork;
    if (run.nloops > 0 && run.out == nullptr) return total == 0 ? 0 : engine_fail("OLDSIZE > 0: could not find dynamic array");
    const bool blocks = runs_in_blocks(w);
    if (blocks && run.nloops > 0 && total >= elementwise_parallel_min && worker_pool::thread_count() > 1)
        return run_parallel(run, total);
    if (blocks && run.nloops > 0) run.kept = prepare_kept_parts(w, total, run.iloop);
    const bool serial_blocks = blocks || (run.nloops > 0 && draws_in_blocks(w));
    const int status = run_serial(run, 0, total, serial_blocks ? block_size : 1);
    if (run.kept != nullptr) finish_kept_parts(*run.kept, status);
    return status;
}

namespace {

// Whether codes[1..ncodes] read only numbers, immediate values and scalars, apply operators
// and functions to values their codes have pushed, never hold more values than the element
// stack has room for, and end with the store holding one value: codes that run_one_element
// runs (while the scalars they read are no loop dummies).
bool one_element_codes(const ExprCode* codes, int ncodes) {
    int top = 0;
    int done = 0;  // items stored so far
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = codes[c];
        switch (code.kind) {
            case TOKEN_CONSTANT:
            case TOKEN_IMMEDIATE: ++top; break;
            case TOKEN_WORKITEM:
                if (code.count > 0 || code.value < 1 || code.value > done) return false;
                ++top;
                break;
            case TOKEN_NUMVAR:
                if (code.count > 0) return false;
                ++top;
                break;
            case TOKEN_OPERATOR:
                if (code.count < 1 || code.count > 2 || top < code.count) return false;
                top -= code.count - 1;
                break;
            case TOKEN_FUNCTION: {
                const int n = code.count % 100;
                if (n < 0 || top < n) return false;
                top += n == 0 ? 1 : 1 - n;
                break;
            }
            case TOKEN_INTRINSIC:
                if (code.value != INTRINSIC_STORE || top != 1) return false;
                top = 0;
                ++done;
                break;
            default: return false;
        }
        if (top > stack_limit) return false;
    }
    return ncodes >= 1 && top == 0 && done <= max_work_items;
}

// Every scalar slot of kept still a scalar that is no loop dummy.
bool scalars_still_plain(const KeptScalarCodes& kept) {
    for (const int v : kept.variables) {
        if (v < 1 || v > numeric_variables.varmax) return false;
        const numeric_variable_entry& e = numeric_entry(v);
        if (e.name_length == 0 || e.kind != kind_scalar || e.status == status_dummy) return false;
    }
    return true;
}

// Runs such codes for a run of one element on a stack of plain values: each code computes
// what run_code computes for a block of one element whose entries are all uniform, with the
// same routines. 0 with the value, or 1 after a failure.
int run_one_element(const KeptScalarCodes& kept, double& value) {
    std::array<double, stack_limit + 1> stack;
    std::array<double, max_work_items + 1> results;
    int top = 0;
    int done = 0;
    const int nconstants = static_cast<int>(kept.constants.size()) - 1;
    const int nimmediates = static_cast<int>(kept.immediates.size()) - 1;
    for (const ExprCode& code : std::span(kept.codes).subspan(1)) {
        switch (code.kind) {
            case TOKEN_CONSTANT: stack[static_cast<std::size_t>(++top)] = kept.constants[static_cast<std::size_t>(std::clamp<int>(code.value, 0, nconstants))]; break;
            case TOKEN_IMMEDIATE: stack[static_cast<std::size_t>(++top)] = kept.immediates[static_cast<std::size_t>(std::clamp<int>(code.value, 0, nimmediates))]; break;
            case TOKEN_NUMVAR: stack[static_cast<std::size_t>(++top)] = scalar_value(numeric_entry(code.value).data); break;
            case TOKEN_WORKITEM: stack[static_cast<std::size_t>(++top)] = results[static_cast<std::size_t>(code.value)]; break;
            case TOKEN_OPERATOR: {
                double& a = stack[static_cast<std::size_t>(top - code.count + 1)];
                if (code.count == 2) {
                    a = binary_value(code.value, a, stack[static_cast<std::size_t>(top)]);
                    --top;
                } else if (code.value == OP_MINUS) {
                    a = -a;
                } else if (code.value != OP_PLUS) {
                    a = calcop(code.value, OPROLE_PREFIX, 0, std::span<const double>(&a, 1));
                }
                break;
            }
            case TOKEN_FUNCTION: {
                const int f = code.value;
                const int n = code.count % 100;
                const int base = n == 0 ? ++top : top - n + 1;
                double* args = &stack[static_cast<std::size_t>(base)];
                if (n == 0) *args = 0.0;
                top = base;
                if (n == 1 && is_common_function(f)) {
                    (void)run_common_function(f, args, args, 1);
                } else if (f == FN_RAN && n <= 1) {
                    random_fractions(args, 1);
                } else {
                    int ier = 0;
                    *args = calcfn(n, f, 0, std::span<const double>(args, static_cast<std::size_t>(std::max(n, 1))), ier);
                    if (ier != 0) return function_failure(ier, f);
                }
                break;
            }
            default:  // the store: the item's value
                results[static_cast<std::size_t>(++done)] = stack[1];
                top = 0;
                break;
        }
    }
    value = results[static_cast<std::size_t>(done)];
    return 0;
}

}  // namespace

int excalx_kept_scalar(const KeptScalarCodes& kept, double& value) {
    // On a stack of plain values when the codes allow it.
    if (kept.alone && scalars_still_plain(kept)) {
        if (interrupt_pending()) return engine_interrupted();
        return run_one_element(kept, value);
    }
    // Codes of several items read one another's results: they run only as above.
    if (kept.items != 1 || kept.codes.size() < 2 || kept.constants.empty() || kept.immediates.empty())
        return engine_fail("the RPN code is invalid: kept codes no longer apply");
    Run run;
    run.codes = kept.codes.data();
    run.ncodes = static_cast<int>(kept.codes.size()) - 1;
    run.constants = kept.constants.data();
    run.nconstants = static_cast<int>(kept.constants.size()) - 1;
    run.immediates = kept.immediates.data();
    run.nimmediates = static_cast<int>(kept.immediates.size()) - 1;
    run.scalar_out = &value;
    // One element, as excalx runs an item without loop counters.
    return run_serial(run, 0, 1, 1);
}

bool kept_codes_run_alone(const KeptScalarCodes& kept) {
    return kept.codes.size() >= 2 && !kept.constants.empty() && !kept.immediates.empty() &&
           one_element_codes(kept.codes.data(), static_cast<int>(kept.codes.size()) - 1);
}
