// Whole-array work items of the numeric evaluation engine: the array operators (inner and
// outer product, transpose, reflect, concatenation, union, intersection) and the lists
// that build an array from their entries; their size pre-passes and their computation.
// Called by excalx (engine.cpp) through size_item and the run_* entries.
#include "eval/engine_internal.h"

#include "eval/function_table.h"
#include "interp/numconv.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int order_ascending = -1;
constexpr int order_descending = -2;

int item_operator(int w) { return wrktab.icwork[w][wrktab.ncwork[w]].value; }
bool is_prefix(int op) { return op == OP_TRANSPOSE || op == OP_REFLECT; }

// The operands of an array-operator item: codes 1 and 2, or code 1 of a prefix operator.
int operator_operands(int w, OperandView& a, OperandView& b) {
    const int op = item_operator(w);
    const int needed = is_prefix(op) ? 1 : 2;
    if (wrktab.ncwork[w] != needed + 1)
        return engine_fail("the RPN code is invalid: operator# " + integer_to_char(op) + ", JSTACK= " +
                           integer_to_char(wrktab.ncwork[w] - 1));
    if (operand_view(wrktab.icwork[w][1], a) != 0) return 1;
    if (needed == 2 && operand_view(wrktab.icwork[w][2], b) != 0) return 1;
    return 0;
}

// The shape rules the compiler has checked already; an operand that breaks them is refused
// here too, with the compiler's words, rather than read out of its bounds.
int check_operands(int op, const OperandView& a, const OperandView& b) {
    switch (op) {
        case OP_INNER:
            if (a.nd < 1 || b.nd < 1) return engine_fail("inner product operand not an array");
            return 0;
        case OP_OUTER:
            if (a.nd < 1 || b.nd < 1) return engine_fail("outer product operand not an array");
            if (a.nd + b.nd > 3) return engine_fail("outer product result dimension too large");
            return 0;
        case OP_TRANSPOSE: return a.nd == 2 ? 0 : engine_fail("transpose operand not a matrix");
        case OP_REFLECT: return a.nd == 2 ? 0 : engine_fail("reflect operand not a matrix");
        case OP_CONCAT: return a.nd == 1 && b.nd == 1 ? 0 : engine_fail("concatenation operand not a vector");
        case OP_UNION: return a.nd == 1 && b.nd == 1 ? 0 : engine_fail("union operand not a vector");
        case OP_INTERSECT: return a.nd == 1 && b.nd == 1 ? 0 : engine_fail("intersection operand not a vector");
        default: return engine_fail("the RPN code is invalid: operator# " + integer_to_char(op));
    }
}

void set_shape(EngineItem& item, const std::array<std::int64_t, 4>& ext, int nd) {
    item.idwork = {0, 0, 0, 0};
    for (int d = 1; d <= nd; ++d) item.idwork[d] = ext[d];
    item.iloop = item.idwork;
    item.lnwork = nd == 0 ? 0 : element_product(ext, nd);
}

// Inner product: the last index of a is contracted with the first of b.
int size_inner(EngineItem& item, const OperandView& a, const OperandView& b) {
    if (a.ext[a.nd] != b.ext[1]) return engine_fail("inner product dimension mismatch");
    std::array<std::int64_t, 4> ext{};
    int nd = 0;
    for (int d = 1; d < a.nd; ++d) ext[++nd] = a.ext[d];
    for (int d = 2; d <= b.nd; ++d) ext[++nd] = b.ext[d];
    if (nd > 3) return engine_fail("inner product result dimension too large");
    set_shape(item, ext, nd);
    return 0;
}

// ---- computations -----------------------------------------------------------------------------

// a as P rows by K columns, b as K rows by Q columns, the product by columns. Storage by
// columns makes this hold for every shape: the leading extents of a (one for a matrix, two
// for a three-dimensional array) fold into P and the trailing extents of b into Q, so a
// matrix with a three-dimensional array walks its four counters as three flat ones. The
// interrupt key is read between the passes over a's columns, whatever the shape: false,
// the result unfinished, when it came.
bool inner_product(const OperandView& a, const OperandView& b, double* out, double& scalar) {
    const std::int64_t k_count = b.ext[1];
    const std::int64_t p_count = k_count > 0 ? a.count() / k_count : 0;
    const std::int64_t q_count = k_count > 0 ? b.count() / k_count : 0;
    if (a.nd == 1 && b.nd == 1) {
        double sum = 0.0;
        const bool done = in_interruptible_stretches(k_count, 1, [&](std::int64_t first, std::int64_t last) {
            for (std::int64_t k = first; k < last; ++k) sum += a.data[k] * b.data[k];
        });
        scalar = sum;
        return done;
    }
    if (out == nullptr) return true;  // an empty result
    InterruptPoll poll;
    for (std::int64_t q = 0; q < q_count; ++q) {
        double* column = out + q * p_count;
        std::fill(column, column + p_count, 0.0);
        for (std::int64_t k = 0; k < k_count; ++k) {
            if (poll.step(std::max<std::int64_t>(p_count, 1))) return false;
            const double factor = b.data[k + k_count * q];
            const double* a_column = a.data + k * p_count;
            for (std::int64_t p = 0; p < p_count; ++p) column[p] += a_column[p] * factor;
        }
    }
    return true;
}

// The outer product, column by column of the result; false when the interrupt key came.
bool outer_product(const OperandView& a, const OperandView& b, double* out) {
    const std::int64_t p_count = a.count();
    InterruptPoll poll;
    for (std::int64_t q = 0; q < b.count(); ++q) {
        if (poll.step(std::max<std::int64_t>(p_count, 1))) return false;
        for (std::int64_t p = 0; p < p_count; ++p) out[p + p_count * q] = a.data[p] * b.data[q];
    }
    return true;
}

void transpose(const OperandView& a, double* out) {
    const std::int64_t rows = a.ext[1];
    const std::int64_t cols = a.ext[2];
    for (std::int64_t i = 0; i < cols; ++i)
        for (std::int64_t j = 0; j < rows; ++j) out[i + cols * j] = a.data[j + rows * i];
}

void reflect(const OperandView& a, double* out) {
    const std::int64_t rows = a.ext[1];
    const std::int64_t cols = a.ext[2];
    for (std::int64_t j = 0; j < cols; ++j)
        std::memcpy(out + rows * j, a.data + rows * (cols - 1 - j), static_cast<std::size_t>(rows) * sizeof(double));
}

// A vector operand in the order the set operators read it.
std::vector<double> values_of(const OperandView& v, bool backwards) {
    std::vector<double> values(v.data, v.data + v.count());
    if (backwards) std::reverse(values.begin(), values.end());
    return values;
}

// Whether y occurs in s; an ordered s (ascending or descending) is searched only until it
// has passed y.
bool occurs(double y, const std::vector<double>& s, int order) {
    for (const double x : s) {
        if (x == y) return true;
        if (order == order_ascending && x > y) return false;
        if (order == order_descending && x < y) return false;
    }
    return false;
}

// Both operands ordered the same way (descending when `down`): a merge.
std::vector<double> merge_union(const std::vector<double>& a, const std::vector<double>& b, bool down) {
    const auto before = [down](double x, double y) { return down ? x > y : x < y; };
    std::vector<double> out;
    std::size_t i = 0;
    for (const double y : b) {
        while (i < a.size() && before(a[i], y)) out.push_back(a[i++]);
        if (i < a.size() && a[i] == y) out.push_back(a[i++]);
        else out.push_back(y);
    }
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    return out;
}

std::vector<double> merge_intersection(const std::vector<double>& a, const std::vector<double>& b, bool down) {
    const auto before = [down](double x, double y) { return down ? x > y : x < y; };
    std::vector<double> out;
    std::size_t i = 0;
    for (const double y : b) {
        while (i < a.size() && before(a[i], y)) ++i;
        if (i >= a.size()) break;
        if (a[i] == y) out.push_back(a[i++]);
    }
    return out;
}

// Each element of `from` that does (keep) or does not occur in `in`.
void select(const std::vector<double>& from, const std::vector<double>& in, int in_order, bool keep,
            std::vector<double>& out) {
    for (const double y : from)
        if (occurs(y, in, in_order) == keep) out.push_back(y);
}

std::vector<double> set_union(const OperandView& a, const OperandView& b, int& order) {
    const int fa = a.order;
    const int fb = b.order;
    order = 0;
    if (fa == 0 && fb == 0) {
        std::vector<double> out = values_of(a, false);
        select(values_of(b, false), values_of(a, false), 0, false, out);
        return out;
    }
    if (fa == 0) {
        std::vector<double> out = values_of(b, false);
        select(values_of(a, false), values_of(b, false), fb, false, out);
        return out;
    }
    if (fb == 0) {
        // a is read ascending: a descending a from its last element.
        const std::vector<double> sorted_a = values_of(a, fa == order_descending);
        std::vector<double> out = sorted_a;
        select(values_of(b, false), sorted_a, order_ascending, false, out);
        return out;
    }
    if (fa == order_descending && fb == order_descending) {
        order = order_descending;
        return merge_union(values_of(a, false), values_of(b, false), true);
    }
    order = order_ascending;
    return merge_union(values_of(a, fa == order_descending), values_of(b, fb == order_descending), false);
}

std::vector<double> set_intersection(const OperandView& a, const OperandView& b, int& order) {
    const int fa = a.order;
    const int fb = b.order;
    order = 0;
    std::vector<double> out;
    if (fa == 0) {
        select(values_of(a, false), values_of(b, false), fb, true, out);
        return out;
    }
    if (fb == 0) {
        select(values_of(b, false), values_of(a, false), fa, true, out);
        return out;
    }
    if (fa == order_descending && fb == order_descending) {
        order = order_descending;
        return merge_intersection(values_of(a, false), values_of(b, false), true);
    }
    order = order_ascending;
    return merge_intersection(values_of(a, fa == order_descending), values_of(b, fb == order_descending), false);
}

bool valid_order(int flag) { return flag == 0 || flag == order_ascending || flag == order_descending; }

int run_set_operator(int w, int op, OperandView a, OperandView b) {
    EngineItem& item = engine_state.items[w];
    // An order flag the store does not know is read as none recorded.
    if (!valid_order(a.order)) a.order = 0;
    if (!valid_order(b.order)) b.order = 0;
    int order = 0;
    const std::vector<double> out = op == OP_UNION ? set_union(a, b, order) : set_intersection(a, b, order);
    const auto count = static_cast<std::int64_t>(out.size());
    if (count > item.oldsize) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    if (count > 0) std::memcpy(item_data(w), out.data(), out.size() * sizeof(double));
    item.lnwork = count;
    item.idwork = {0, count, 0, 0};
    item.ordrd = order;
    return 0;
}

// ---- lists ------------------------------------------------------------------------------------

struct ListShape {
    int d = 0;        // dimensions of the list: one more than its entries have
    int entries = 0;  // element count of the list
};

int list_shape(int w, ListShape& shape) {
    const ExprCode& last = wrktab.icwork[w][wrktab.ncwork[w]];
    shape.entries = last.count;
    const int list = last.value;
    shape.d = list >= 1 && list <= max_work_items ? wrktab.lstdim[list] : 0;
    if (last.kind != TOKEN_LIST || shape.entries < 1 || wrktab.ncwork[w] != shape.entries + 1)
        return engine_fail("the RPN code is invalid: list of workspace# " + integer_to_char(w));
    if (shape.d < 1 || shape.d > 3) return engine_fail("list elements not all the same size");
    return 0;
}

}  // namespace

int size_array_operator(int w) {
    EngineItem& item = engine_state.items[w];
    OperandView a;
    OperandView b;
    if (operator_operands(w, a, b) != 0) return 1;
    const int op = item_operator(w);
    if (check_operands(op, a, b) != 0) return 1;
    switch (op) {
        case OP_INNER: return size_inner(item, a, b);
        case OP_OUTER: {
            std::array<std::int64_t, 4> ext{};
            int nd = 0;
            for (int d = 1; d <= a.nd; ++d) ext[++nd] = a.ext[d];
            for (int d = 1; d <= b.nd; ++d) ext[++nd] = b.ext[d];
            set_shape(item, ext, nd);
            return 0;
        }
        case OP_TRANSPOSE: set_shape(item, {0, a.ext[2], a.ext[1], 0}, 2); return 0;
        case OP_REFLECT: set_shape(item, {0, a.ext[1], a.ext[2], 0}, 2); return 0;
        case OP_CONCAT: set_shape(item, {0, a.ext[1] + b.ext[1], 0, 0}, 1); return 0;
        default:  // union and intersection: room for both; the computation sets the length
            set_shape(item, {0, a.ext[1] + b.ext[1], 0, 0}, 1);
            if (op == OP_INTERSECT) item.idwork[1] = std::min(a.ext[1], b.ext[1]);
            return 0;
    }
}

int run_array_operator(int w) {
    EngineItem& item = engine_state.items[w];
    OperandView a;
    OperandView b;
    if (operator_operands(w, a, b) != 0) return 1;
    const int op = item_operator(w);
    double* out = item_data(w);
    if (item.lnwork > 0 && out == nullptr) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    switch (op) {
        case OP_INNER: return inner_product(a, b, out, item.works) ? 0 : engine_interrupted();
        case OP_OUTER: return outer_product(a, b, out) ? 0 : engine_interrupted();
        case OP_TRANSPOSE: transpose(a, out); return 0;
        case OP_REFLECT: reflect(a, out); return 0;
        case OP_CONCAT:
            if (a.count() > 0) std::memcpy(out, a.data, static_cast<std::size_t>(a.count()) * sizeof(double));
            if (b.count() > 0)
                std::memcpy(out + a.count(), b.data, static_cast<std::size_t>(b.count()) * sizeof(double));
            return 0;
        default: return run_set_operator(w, op, a, b);
    }
}

int size_list(int w) {
    EngineItem& item = engine_state.items[w];
    ListShape shape;
    if (list_shape(w, shape) != 0) return 1;
    std::array<std::int64_t, 4> ext{};
    for (int k = 1; k <= shape.entries; ++k) {
        OperandView entry;
        if (operand_view(wrktab.icwork[w][k], entry) != 0) return 1;
        if (entry.nd != shape.d - 1) return engine_fail("list elements not all the same size");
        for (int d = 1; d < shape.d; ++d) {
            if (k == 1) ext[d] = entry.ext[d];
            else if (entry.ext[d] != ext[d]) return engine_fail("list elements not all the same size");
        }
    }
    ext[shape.d] = shape.entries;
    set_shape(item, ext, shape.d);
    return 0;
}

int run_list(int w) {
    const EngineItem& item = engine_state.items[w];
    ListShape shape;
    if (list_shape(w, shape) != 0) return 1;
    double* out = item_data(w);
    if (out == nullptr) return item.lnwork == 0 ? 0 : engine_fail("OLDSIZE > 0: could not find dynamic array");
    const std::int64_t block = item.lnwork / shape.entries;
    for (int k = 1; k <= shape.entries; ++k) {
        OperandView entry;
        if (operand_view(wrktab.icwork[w][k], entry) != 0) return 1;
        double* to = out + (k - 1) * block;
        if (shape.d == 1) *to = entry.scalar;
        else if (block > 0) std::memcpy(to, entry.data, static_cast<std::size_t>(block) * sizeof(double));
    }
    return 0;
}
