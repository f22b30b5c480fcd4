// Third step of exrpn: every work item is put into the form the numeric evaluator runs. Its
// class comes from its last code; subscripts and ranges become intrinsic codes on the
// evaluator's value stack; array operands are mapped onto the item's loop counters; and
// operands of the wrong shape are refused here, before anything is computed. Called by exrpn.
#include "eval/coder_internal.h"
#include "eval/function_table.h"
#include "eval/rpn_internal.h"
#include "interp/numconv.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <iterator>

namespace {

// Aliases for the shared global records. W is scratch space that each shaped item overwrites, and
// T is the item table, read and rewritten in place, so one item must be finished before the next
// one starts.
RpnWork& W = rpn_work;
wrktab_record& T = wrktab;

// The limit is written out in the text, while new_immediate tests max_codes; change the two
// together.
constexpr const char* range_overflow = "too many immediate values (max 2200)";
constexpr const char* subscript_overflow = "too many immed. values (max 2200)";

// What one item's shaping has found so far.
struct ItemShape {
    int w = 0;
    int cls = ITEM_ELEMENTWISE;
    // Copied before mark_codes writes index counts into the item. Its kind selects the class, and
    // its value selects the operator or function rule.
    ExprCode last;
    int ndwork = 0;
    // Number of loop counters, which can exceed the result's dimensions: an inner product of two
    // matrices has 2 dimensions but needs 3 counters.
    int loops = 0;
    int operand = 0;      // operands (class 2) or arguments (class 3) seen
    int first_shape = 0;  // shape of the first operand of an array operator
};

// The bounds test lets callers use the value directly as an index into T.ndwork and W.nindices.
bool is_reference(const ExprCode& c) {
    return c.kind == TOKEN_WORKITEM && c.value >= 1 && c.value <= max_work_items;
}

// Clamped because the loop mapping of a code has usable slots for dimensions 1 to 3 only.
int numsub_dims(const ExprCode& c) { return std::clamp(subnum.subnd[c.value], 0, 3); }

ExprCode intrinsic(int operands, int number) {
    return {operands, TOKEN_INTRINSIC, number, 0};
}

// Stores the value in the next slot of the shared table and returns a code that carries the slot
// number, not the value. With immcntr at 7, a value of 1 goes to slot 8 and the code's value is 8.
// On overflow the code is left unchanged.
int new_immediate(int value, const char* overflow, ExprCode& code) {
    if (immed_vals.immcntr >= max_codes) return rpn_fail(overflow);
    const int number = ++immed_vals.immcntr;
    immed_vals.immvals[number] = value;
    code = {0, TOKEN_IMMEDIATE, number, 0};
    return 0;
}

int too_long() { return rpn_fail(rpn_too_complex("more than 2200 codes in a work item")); }

// Positions start at 1. The loop mapping is cleared because W still holds the previous item's
// data; the shape rules fill it in after the code has been appended.
int append(const ExprCode& code, bool own) {
    if (W.nshaped >= max_codes) return too_long();
    const int p = ++W.nshaped;
    W.shaped[p] = code;
    W.shaped_own[p] = own;
    W.shaped_lindx[p] = {};
    return 0;
}

// Inserts subscript codes directly after position p of the shaped list.
int insert_after(int p, const ExprCode* codes, int n) {
    // Tested for the whole group before anything moves, so a failure leaves the list as it was.
    if (W.nshaped + n > max_codes) return too_long();
    // Runs from the end downwards because source and target overlap. With 5 codes, p = 3 and n =
    // 4, code 5 moves to 9 and code 4 to 8, which frees positions 4 to 7.
    for (int q = W.nshaped; q > p; --q) {
        W.shaped[q + n] = W.shaped[q];
        W.shaped_own[q + n] = W.shaped_own[q];
        W.shaped_lindx[q + n] = W.shaped_lindx[q];
    }
    for (int k = 0; k < n; ++k) {
        W.shaped[p + 1 + k] = codes[k];
        W.shaped_own[p + 1 + k] = false;
        W.shaped_lindx[p + 1 + k] = {};
    }
    W.nshaped += n;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Marking pass: which codes belong to subscript lists and to the parts of ranges and lists.

int subscript_dims(const ExprCode& c) {
    if (c.kind == TOKEN_NUMVAR) return rpn_variable_dims(c);
    // Reads the shape stored when the referenced item was itself shaped, so that item must have
    // been processed earlier.
    if (is_reference(c)) return T.ndwork[c.value];
    return 0;
}

// Marks the `count` subscripts that lie directly before code c; `before` is left on the
// code that precedes the first of them.
int mark_subscripts(int w, int c, int count, int& before) {
    // Walks backwards, last subscript first. For codes I, 1, 3, RANGE with 2 parts, X at c = 5,
    // subscript 2 ends at 4 and covers 2 to 4, subscript 1 ends at 1, and `before` becomes 0.
    int pos = c - 1;
    for (int s = count; s >= 1; --s) {
        if (pos < 1) return rpn_fail("ERROR in EXRPN: subscript codes missing");
        const ExprCode& sc = T.icwork[w][pos];
        // A position in the unshaped item; expand_subscripts translates it through new_position,
        // because inserted codes shift the shaped list.
        W.subscript_end[c][s] = pos;
        if (sc.kind == TOKEN_RANGE) {
            const int parts = sc.count;
            if (parts < 0 || pos - parts < 1) return rpn_fail("ERROR in EXRPN: subscript codes missing");
            // Clears the range code as well as its parts, so apply_rules never takes a subscript
            // range for an operand of the item.
            for (int q = pos - parts; q <= pos; ++q) W.own[q] = false;
            pos -= parts + 1;
            continue;
        }
        const int dims = subscript_dims(sc);
        // Scalars and vectors pass. A vector subscript contributes one dimension to the result,
        // and there is no form for a subscript with more.
        if (dims == 2) return rpn_fail("ERROR in EXRPN: matrix subscript in index " + integer_to_char(s));
        if (dims >= 3) return rpn_fail("ERROR in EXRPN: tensor subscript in index " + integer_to_char(s));
        W.own[pos] = false;
        --pos;
    }
    before = pos;
    return 0;
}

int mark_codes(int w) {
    const int n = T.ncwork[w];
    for (int c = 1; c <= n; ++c) W.own[c] = true;
    // Scans from the end because a code follows its operands in reverse Polish order: the consumer
    // is met first and can claim the codes before it. Whatever stays marked as own is an operand
    // or operation of the item itself.
    for (int c = n; c >= 1; --c) {
        ExprCode& code = T.icwork[w][c];
        int count = 0;
        if (rpn_is_subscripted_variable(code)) {
            count = code.count;
            // The written subscripts must match the variable's dimension count. The limit of 3
            // also keeps the writes to subscript_end within its four slots.
            if (count != numeric_entry(code.value).kind || count > 3)
                return rpn_fail("variable " + numeric_variable_name(code.value) + " has wrong number of indices");
        } else if (is_reference(code)) {
            // Written back into the item itself, since shape_item copies the code later and both
            // handle_code and is_vector_subscript read the count there. A count of 0 means the
            // referenced result is used whole.
            code.count = W.nindices[code.value];
            count = code.count;
            if (count > 0 && count != T.ndwork[code.value])
                return rpn_fail("function or expression has wrong number of indices");
        } else if (code.kind == TOKEN_RANGE || code.kind == TOKEN_LIST) {
            // The clamp keeps the marking from running below position 1. Only the parts lose their
            // mark; the range or list code stays an own code unless an enclosing subscript list
            // has claimed it.
            const int parts = std::clamp<int>(code.count, 0, c - 1);
            for (int q = c - parts; q < c; ++q) W.own[q] = false;
            c -= parts;
            continue;
        }
        if (count == 0) continue;
        int before = 0;
        if (mark_subscripts(w, c, count, before) != 0) return 1;
        // Set to the first subscript code, so that the loop's decrement continues at the code
        // before the whole subscript list.
        c = before + 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Subscripts, ranges and lists in the shaped list.

bool is_vector_subscript(const ExprCode& c) {
    if (c.kind == TOKEN_NUMVAR) return !rpn_is_subscripted_variable(c) && rpn_variable_dims(c) == 1;
    // A reference with indices of its own is excluded by the count that mark_codes stored in it.
    return is_reference(c) && c.count == 0 && T.ndwork[c.value] == 1;
}

// The subscripts of the code at c (a variable or an indexed item reference), already in
// the shaped list: vectors pass their elements through the vector-subscript intrinsic,
// ranges become range subscripts; each array subscript is one dimension of the result.
int expand_subscripts(int c, const ExprCode& code, int count, int& dims) {
    int dim = 0;
    // Counts codes inserted here for earlier subscripts of the same code, which new_position does
    // not know about. With two vector subscripts at 1 and 2, four codes go in after 1, so the
    // second is found at 2 + 4 = 6.
    int shift = 0;
    for (int s = 1; s <= count; ++s) {
        const int p = W.new_position[W.subscript_end[c][s]] + shift;
        const ExprCode sc = W.shaped[p];
        if (sc.kind == TOKEN_RANGE) {
            ++dim;
            // Relies on the layout left by shape_range: the loop counter immediate at p - 2, the
            // range-element intrinsic at p - 1 and the range code at p.
            if (p < 3 || W.shaped[p - 1].kind != TOKEN_INTRINSIC) return rpn_fail("ERROR in EXRPN: subscript codes missing");
            // Replaces the default counter 1 by this subscript's result dimension. A fresh
            // immediate is used, so the slot of the old one stays occupied.
            if (new_immediate(dim, range_overflow, W.shaped[p - 2]) != 0) return 1;
            W.shaped[p - 1] = intrinsic(4, INTRINSIC_RANGE_SUBSCRIPT);
        } else if (is_vector_subscript(sc)) {
            ++dim;
            // The subscript vector is stepped by the loop counter of the result dimension it
            // produces, not by the subscript's place: in A(2,V) the vector V gets counter 1.
            W.shaped_lindx[p][1] = dim;
            ExprCode codes[4];
            // Three immediates tell the intrinsic what is being subscripted: variable or item, its
            // number, and the result dimension. Together with the vector's own code they make up
            // the 4 operands.
            if (new_immediate(code.kind == TOKEN_NUMVAR ? TOKEN_NUMVAR : TOKEN_WORKITEM, subscript_overflow, codes[0]) != 0 ||
                new_immediate(code.value, subscript_overflow, codes[1]) != 0 ||
                new_immediate(dim, subscript_overflow, codes[2]) != 0)
                return 1;
            codes[3] = intrinsic(4, INTRINSIC_VECTOR_SUBSCRIPT);
            if (insert_after(p, codes, 4) != 0) return 1;
            shift += 4;
        }
    }
    // Scalar subscripts add nothing, so A(2,1:3) yields a vector and A(2,3) a scalar.
    dims = dim;
    return 0;
}

// A range's parts (directly before it) must be scalars; its increment (when not written),
// loop counter and the range-element intrinsic go in before the range code.
int shape_range(const ExprCode& code) {
    // The parts are expected to be the last codes in the shaped list, which holds because
    // shape_item appends the range code itself after this call.
    const int parts = code.count;
    if (parts < 2 || parts > 3 || W.nshaped < parts) return rpn_fail("element 1 of range is illegal");
    for (int m = 1; m <= parts; ++m) {
        const ExprCode& pc = W.shaped[W.nshaped - parts + m];
        int shape = 0;
        switch (pc.kind) {
            case TOKEN_NUMVAR: shape = rpn_variable_dims(pc); break;
            case TOKEN_WORKITEM: shape = is_reference(pc) ? T.ndwork[pc.value] : 0; break;
            case TOKEN_CONSTANT:
            case TOKEN_IMMEDIATE: break;
            default: return rpn_fail("element " + integer_to_char(m) + " of range is illegal");
        }
        if (shape > 0) return rpn_fail("element " + integer_to_char(m) + " of range is an array");
    }
    ExprCode value;
    // Brings both written forms to four operands: 2:8 becomes 2, 8, 1, 1 and 2:8:2 becomes 2, 8,
    // 2, 1, where the last value is the loop counter.
    if (parts == 2) {
        if (new_immediate(1, range_overflow, value) != 0 || append(value, false) != 0) return 1;
    }
    // Counter 1 suits a range that stands as an operand; expand_subscripts overwrites it when the
    // range turns out to be a subscript.
    if (new_immediate(1, range_overflow, value) != 0 || append(value, false) != 0) return 1;
    return append(intrinsic(4, INTRINSIC_RANGE_ELEMENT), false);
}

// Kind of a list entry: 1 scalar, 2 vector, 3 matrix; 0 for a code that cannot be one.
int list_entry_kind(const ExprCode& e, std::int32_t& arg) {
    // Tells the entries apart by sign: a positive number is an array variable, a negative one an
    // array-valued item, and 0 a scalar.
    arg = 0;
    int dims = 0;
    if (e.kind == TOKEN_NUMVAR && !rpn_is_subscripted_variable(e)) {
        dims = rpn_variable_dims(e);
        if (dims > 0) arg = e.value;
    } else if (is_reference(e) && e.count == 0) {
        dims = T.ndwork[e.value];
        if (dims > 0) arg = -e.value;
    } else if (e.kind != TOKEN_CONSTANT && e.kind != TOKEN_IMMEDIATE) {
        return 0;
    }
    // The kind is also the dimension count of the resulting list: scalars (kind 1) form a vector,
    // vectors (kind 2) a matrix.
    return dims + 1;
}

// The entries of a list (directly before its code) must all be of one kind; the list has
// one dimension more than its entries.
int shape_list(const ExprCode& code, ItemShape& item) {
    const int list = code.extra;
    const int entries = code.count;
    // Checked before the number is used as an index into T.lstdim and T.lstarg.
    if (list < 1 || list > max_work_items) return rpn_fail(rpn_too_complex("more than 150 lists"));
    if (entries > max_list_entries) return rpn_fail(rpn_too_complex("more than 50 list entries"));
    // Zero means that no entry has been seen yet, and the first entry then fixes the kind for the
    // rest. A list without entries keeps 0 and so has shape 0.
    T.lstdim[list] = 0;
    for (int m = 1; m <= entries; ++m) {
        // Entries are single codes at the end of the shaped list, entry m at nshaped - entries +
        // m; a result below 1 means the count exceeds the codes present.
        if (W.nshaped - entries + m < 1) return rpn_fail("element " + integer_to_char(m) + " of range vector is illegal");
        const ExprCode& e = W.shaped[W.nshaped - entries + m];
        std::int32_t arg = 0;
        const int kind = list_entry_kind(e, arg);
        if (kind == 0) return rpn_fail("element " + integer_to_char(m) + " of range vector is illegal");
        T.lstarg[list][m] = arg;
        // A list of three-dimensional arrays would have four dimensions.
        if (kind > 3) return rpn_fail("element " + integer_to_char(m) + " of list is illegal");
        if (T.lstdim[list] == 0) T.lstdim[list] = kind;
        if (kind != T.lstdim[list]) return rpn_fail("element " + integer_to_char(m) + " of list is illegal");
    }
    item.ndwork = item.loops = T.lstdim[list];
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Shape rules of array operators and array functions.

void map_dims(int p, int dims, int offset) {
    // Dimension d of the operand at p is stepped by loop counter d + offset; slots of absent
    // dimensions stay 0.
    for (int d = 1; d <= std::min(dims, 3); ++d) W.shaped_lindx[p][d] = d + offset;
}

int operator_operand(ItemShape& item, int s, int p) {
    const int n = ++item.operand;
    const int op = item.last.value;
    const auto vectors = [&](const char* first_message, const char* second_message) {
        if (s != 1) return rpn_fail(n == 1 ? first_message : second_message);
        // Each operand gets its own loop counter, 1 for the first and 2 for the second, so the
        // vectors are run through independently although the result has one dimension.
        W.shaped_lindx[p][1] = n;
        item.ndwork = 1;
        item.loops = 2;
        return 0;
    };
    const auto matrix = [&](const char* message) {
        if (s != 2) return rpn_fail(message);
        map_dims(p, 2, 0);
        item.ndwork = item.loops = 2;
        return 0;
    };
    if (n > 2) return 0;
    switch (op) {
        case OP_INNER:
        case OP_OUTER: {
            const bool inner = op == OP_INNER;
            if (s < 1) return rpn_fail(inner ? "inner product operand not an array" : "outer product operand not an array");
            if (n == 1) {
                // Only remembered here; the result shape can be worked out once the second operand
                // is known.
                item.first_shape = s;
                map_dims(p, s, 0);
                return 0;
            }
            const int s1 = item.first_shape;
            // The inner product drops the last dimension of the first operand and the first of the
            // second: two matrices give 2 + 2 - 2 = 2, two vectors give 0. The outer product adds
            // the shapes, so a vector and a matrix give 3.
            item.ndwork = inner ? s1 + s - 2 : s1 + s;
            if (item.ndwork > 3)
                return rpn_fail(inner ? "inner product result dimension too large" : "outer product result dimension too large");
            item.loops = inner ? s1 + s - 1 : s1 + s;
            // For an inner product the offset makes the operands share one counter. With two
            // matrices the first uses counters 1 and 2, the second 2 and 3, and 2 is the shared
            // one. An outer product shares none.
            map_dims(p, s, inner ? s1 - 1 : s1);
            return 0;
        }
        case OP_TRANSPOSE: return matrix("transpose operand not a matrix");
        case OP_REFLECT: return matrix("reflect operand not a matrix");
        case OP_CONCAT: return vectors("concatenation operand not a vector", "concatenation operand not a vector");
        case OP_UNION: return vectors("union operand not a vector", "union operand not a vector");
        case OP_INTERSECT: return vectors("intersection operand not a vector", "intersectoin not a vector");
        default: return 0;
    }
}

// Result shape from the first argument's shape s.
constexpr int SHAPE_S = -1;       // s
constexpr int SHAPE_S_PLUS = -2;  // s + 1
constexpr int SHAPE_VLEN = -3;    // 0 for a scalar, else 1

// One rule per function for its first argument, which also settles the shape of the result. The
// message may be null only where `allowed` is 0, because it is then never used.
struct FirstArgument {
    int fn;
    unsigned allowed;  // bit s set: shape s is accepted; 0: no check
    // Either a fixed count from 0 up or one of the negative SHAPE_ codes, which cannot collide
    // with a count; result_shape resolves both. The same holds for `loops`.
    int ndwork;
    int loops;
    const char* message;
};

// There is no bit for three dimensions; function_argument refuses such an argument whenever a mask
// is set.
constexpr unsigned SCALAR = 1U << 0;
constexpr unsigned VECTOR = 1U << 1;
constexpr unsigned MATRIX = 1U << 2;

// Searched by function number, and the first match counts. A function without a row is not checked
// on its first argument and keeps result shape 0.
const FirstArgument first_arguments[] = {
    {FN_MAX, 0, 0, 0, nullptr},
    {FN_MIN, 0, 0, 0, nullptr},
    {FN_LOOP, 0, SHAPE_S_PLUS, SHAPE_S, nullptr},
    {FN_RSUM, 0, SHAPE_S_PLUS, SHAPE_S, nullptr},
    {FN_RPROD, 0, SHAPE_S_PLUS, SHAPE_S, nullptr},
    {FN_SUM, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_PROD, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_ICHAR, 0, 1, 1, nullptr},
    {FN_EVAL, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_EQS, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_NES, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_SUB, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_SUP, 0, SHAPE_S, SHAPE_S, nullptr},
    {FN_INDEX, 0, 0, 0, nullptr},
    {FN_CLEN, 0, 0, 0, nullptr},
    {FN_EXIST, 0, 0, 0, nullptr},
    {FN_SSUM, 0, 0, 0, nullptr},
    {FN_VLEN, 0, SHAPE_VLEN, SHAPE_VLEN, nullptr},
    {FN_LEN, VECTOR, 0, 0, "argument of LEN function must be a vector"},
    {FN_WHERE, VECTOR, 1, 1, "argument of WHERE function must be a vector"},
    {FN_ROLL, VECTOR | MATRIX, SHAPE_S, SHAPE_S, "first argument of ROLL function must be a vector or a matrix"},
    {FN_STEP, VECTOR | MATRIX, SHAPE_S, SHAPE_S, "first argument of STEP function must be a vector or a matrix"},
    {FN_WRAP, MATRIX, 2, 2, "first argument of WRAP function must be a matrix"},
    {FN_FOLD, VECTOR, 2, 2, "first argument of FOLD function must be a vector"},
    {FN_UNFOLD, MATRIX, 1, 1, "argument of UNFOLD function must be a matrix"},
    {FN_CONVOL, VECTOR, 1, 1, "first argument of CONVOL function must be a vector"},
    {FN_INTEGRAL, VECTOR, 1, 1, "first argument of INTEGRAL function must be a vector"},
    {FN_DERIV, VECTOR, 1, 1, "first argument of DERIV function must be a vector"},
    {FN_INTERP, VECTOR, 1, 1, "first argument of INTERP function must be a vector"},
    {FN_SMOOTH, VECTOR, 1, 1, "first argument of SMOOTH function must be a vector"},
    {FN_FFT, VECTOR, 2, 2, "first argument of FFT function must be a vector"},
    {FN_SAVGOL, SCALAR, 1, 1, "first argument of SAVGOL function must be a scalar or constant"},
    {FN_SPLINTERP, VECTOR, 2, 2, "first argument of SPLINTERP function must be a vector"},
    {FN_SPLSMOOTH, VECTOR, 2, 2, "first argument of SPLSMOOTH function must be a vector"},
    {FN_FIRST, VECTOR, 0, 0, "argument of FIRST function must be a vector"},
    {FN_LAST, VECTOR, 0, 0, "argument of LAST function must be a vector"},
    {FN_IFFT, MATRIX, 1, 1, "first argument of IFFT function must be a matrix"},
    {FN_ICLOSE, VECTOR, 0, 0, "first argument of ICLOSE function must be a vector"},
    {FN_GAUSSJ, MATRIX, 1, 1, "first argument of GAUSSJ function must be a matrix"},
    {FN_AREA, VECTOR, 0, 0, "first argument of AREA function must be a vector"},
    {FN_PFACTORS, SCALAR, 1, 1, "argument of PFACTORS function must be a scalar or constant"},
    {FN_INVERSE, MATRIX, 2, 2, "argument of INVERSE function must be a matrix"},
    {FN_DET, MATRIX, 0, 0, "argument of DET function must be a matrix"},
    {FN_IDENTITY, SCALAR, 2, 2, "IDENTITY function argument must be a scalar or a constant"},
    {FN_EIGEN, MATRIX, 2, 2, "EIGEN function argument must be a symmetric matrix"},
    {FN_IEQUAL, VECTOR, 0, 0, "first argument of IEQUAL function must be a vector"},
    {FN_JOIN, VECTOR, 2, 2, "first argument of JOIN function must be a vector"},
    {FN_BIN, VECTOR, 1, 1, "first argument of BIN function must be a vector"},
};

// A shape rule for arguments after the first. These rules check but never change the result shape.
struct LaterArgument {
    int fn;
    int from;
    int to;        // last argument number the rule covers
    int required;  // the shape the argument must have
    const char* message;
};

// Stands for no upper limit, which holds as long as argument numbers stay at or below it.
constexpr int EVERY = 99;

// A function may have several rows, each for its own argument numbers: CONVOL wants a vector as
// argument 2 and a scalar as argument 3. Arguments that no row covers are accepted.
const LaterArgument later_arguments[] = {
    {FN_LOOP, 2, EVERY, 1, "3rd argument of function must be a vector"},
    {FN_SUM, 2, EVERY, 1, "3rd argument of function must be a vector"},
    {FN_PROD, 2, EVERY, 1, "3rd argument of function must be a vector"},
    {FN_RSUM, 2, EVERY, 1, "3rd argument of function must be a vector"},
    {FN_RPROD, 2, EVERY, 1, "3rd argument of function must be a vector"},
    {FN_ROLL, 2, EVERY, 0, "second argument of ROLL function must be a scalar or constant"},
    {FN_STEP, 2, EVERY, 0, "second argument of STEP function must be a scalar or constant"},
    {FN_WRAP, 2, EVERY, 0, "second argument of WRAP function must be a scalar or constant"},
    {FN_FOLD, 2, EVERY, 0, "second argument of FOLD function must be a scalar or constant"},
    {FN_CONVOL, 2, 2, 1, "second argument of CONVOL function must be a vector"},
    {FN_CONVOL, 3, 3, 0, "third argument of CONVOL function must be a constant or scalar"},
    {FN_INTEGRAL, 2, 2, 1, "second argument of INTEGRAL function must be a vector"},
    {FN_DERIV, 2, 2, 1, "second argument of DERIV function must be a vector"},
    {FN_INTERP, 2, 3, 1, "second and third arguments of INTERP function must be vectors"},
    {FN_SMOOTH, 2, 4, 1, "second & third & fourth arguments of SMOOTH function must be vectors"},
    {FN_SAVGOL, 2, 2, 0, "second argument of SAVGOL function must be a constant or scalar"},
    {FN_SAVGOL, 3, 3, 1, "third argument of SAVGOL function must be a vector"},
    {FN_SPLINTERP, 2, 2, 1, "second argument of SPLINTERP function must be a vector"},
    {FN_SPLINTERP, 3, 3, 0, "third argument of SPLINTERP function must be a constant or scalar"},
    {FN_SPLSMOOTH, 2, 2, 1, "second argument of SPLSMOOTH function must be a vector"},
    {FN_SPLSMOOTH, 3, 3, 0, "third argument of SPLSMOOTH function must be a constant or scalar"},
    {FN_SPLSMOOTH, 4, 4, 1, "fourth argument of SPLSMOOTH function must be a vector"},
    {FN_ICLOSE, 2, EVERY, 0, "second argument of ICLOSE function must be a scalar or constant"},
    {FN_IEQUAL, 2, EVERY, 0, "second argument of IEQUAL function must be a scalar or constant"},
    {FN_JOIN, 2, EVERY, 1, "second argument of JOIN function must be a vector"},
};

int result_shape(int rule, int s) {
    switch (rule) {
        case SHAPE_S: return s;
        // Can reach 4 for a three-dimensional argument; function_argument refuses that result.
        case SHAPE_S_PLUS: return s + 1;
        case SHAPE_VLEN: return s == 0 ? 0 : 1;
        default: return rule;
    }
}

// A scalar range of a LOOP-family function is a range of one element. A DUMMY index is not:
// its value exists only while its own loop runs, after the range has been read.
bool one_element_range(int fn, const ExprCode& code) {
    const bool family = fn == FN_LOOP || fn == FN_SUM || fn == FN_PROD || fn == FN_RSUM || fn == FN_RPROD;
    return family && !rpn_is_dummy_index(code);
}

// Text and keyword arguments (character subvariables) are the evaluator's to check.
int function_argument(ItemShape& item, const ExprCode& code, int s) {
    // Counted for text arguments too, although their shape is not checked, so that the numbers of
    // the arguments after them still match the rules.
    const int n = ++item.operand;
    const int fn = item.last.value;
    const bool checked = code.kind != TOKEN_CHARSUB;
    if (n == 1) {
        const auto* rule = std::find_if(std::begin(first_arguments), std::end(first_arguments),
                                        [fn](const FirstArgument& r) { return r.fn == fn; });
        if (rule == std::end(first_arguments)) return 0;
        // Bit s of the mask decides. For ROLL the mask is 6: a vector gives (6 >> 1) & 1 = 1 and
        // passes, a scalar gives 6 & 1 = 0 and is refused.
        if (checked && rule->allowed != 0 && (s > 2 || ((rule->allowed >> s) & 1U) == 0)) return rpn_fail(rule->message);
        item.ndwork = result_shape(rule->ndwork, s);
        item.loops = result_shape(rule->loops, s);
        if (item.ndwork > 3) return rpn_fail(rpn_too_complex("result with more than 3 dimensions"));
        return 0;
    }
    // With one argument the table's shape 0 stands, so the result is a scalar. From the second
    // argument on, the result takes that argument's shape instead.
    if (fn == FN_MAX || fn == FN_MIN) {
        item.ndwork = item.loops = s;
        return 0;
    }
    if (!checked) return 0;
    for (const LaterArgument& rule : later_arguments) {
        if (rule.fn != fn || n < rule.from || n > rule.to) continue;
        // A DUMMY index also has shape 0 but falls through to the rule, which requires a vector
        // and therefore refuses it.
        if (s == 0 && one_element_range(fn, code)) continue;
        if (s != rule.required) return rpn_fail(rule.message);
    }
    return 0;
}

int apply_rules(ItemShape& item, const ExprCode& code, int s, bool last, int p) {
    switch (item.cls) {
        case ITEM_ELEMENTWISE:
            // Constants, operators and scalar operands arrive with shape 0 and combine with
            // anything.
            if (s <= 0) return 0;
            // The first array operand fixes the shape and later arrays must equal it. Since each
            // dimension d uses counter d, operands are stepped element by element together.
            if (item.ndwork == 0) {
                item.ndwork = item.loops = s;
            } else if (s != item.ndwork) {
                return rpn_fail("ERROR in EXRPN: dimension mismatch");
            }
            map_dims(p, s, 0);
            return 0;
        // The last code is the operator or function itself and must not be counted as an operand.
        case ITEM_ARRAY_OPERATOR: return last ? 0 : operator_operand(item, s, p);
        case ITEM_ARRAY_FUNCTION: return last ? 0 : function_argument(item, code, s);
        // A list has already received its shape from shape_list.
        default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// One item.

int item_class(const ExprCode& last) {
    // In reverse Polish order the last code is the operation that yields the item's result, so it
    // alone decides the class.
    if (rpn_is_array_operator(last)) return ITEM_ARRAY_OPERATOR;
    if (rpn_is_array_function(last)) return ITEM_ARRAY_FUNCTION;
    if (last.kind == TOKEN_LIST) return ITEM_LIST;
    return ITEM_ELEMENTWISE;
}

// Handles code c by its kind (inserting what it needs in front of it) and gives its shape.
int handle_code(ItemShape& item, int c, const ExprCode& code, int& s) {
    s = 0;
    switch (code.kind) {
        case TOKEN_NUMVAR:
            // Runs before the variable's own code is appended, so the subscripts are still at the
            // end of the shaped list and the inserted codes land in front of the variable.
            if (rpn_is_subscripted_variable(code)) return expand_subscripts(c, code, code.count, s);
            s = rpn_variable_dims(code);
            return 0;
        case TOKEN_WORKITEM:
            if (!is_reference(code)) return 0;
            if (code.count > 0) return expand_subscripts(c, code, code.count, s);
            s = T.ndwork[code.value];
            return 0;
        case TOKEN_NUMSUB: s = numsub_dims(code); return 0;
        case TOKEN_RANGE: s = 1; return shape_range(code);
        case TOKEN_LIST:
            // T.ncwork still holds the unshaped length here, because shape_item replaces it only
            // after its loop; c is a position in that same unshaped list.
            if (c == T.ncwork[item.w] && item.cls == ITEM_LIST) return shape_list(code, item);
            return 0;
        default: return 0;
    }
}

int shape_item(int w) {
    ItemShape item;
    item.w = w;
    item.last = T.icwork[w][T.ncwork[w]];
    item.cls = item_class(item.last);
    // Must come before the loop, which depends on the own marks, the subscript ends and the index
    // counts stored in references.
    if (mark_codes(w) != 0) return 1;

    const int n = T.ncwork[w];
    W.nshaped = 0;
    for (int c = 1; c <= n; ++c) {
        const ExprCode code = T.icwork[w][c];
        int s = 0;
        if (handle_code(item, c, code, s) != 0) return 1;
        if (append(code, W.own[c]) != 0) return 1;
        // Recorded after the append, so it already includes the codes inserted in front; a later
        // subscripted code looks its subscripts up here.
        W.new_position[c] = W.nshaped;
        // Subscripts and parts of ranges or lists are skipped, so they neither shape the result
        // nor count as operands.
        if (W.own[c] && apply_rules(item, code, s, c == n, W.nshaped) != 0) return 1;
    }
    // An element-wise item leaves its value on the stack and needs this code to store it; V + 1
    // becomes V, 1, +, store. The other classes get no store code.
    if (item.cls == ITEM_ELEMENTWISE && append(intrinsic(1, INTRINSIC_STORE), false) != 0) return 1;

    // Copied back only now, because the loop above reads the old codes while the shaped list may
    // grow longer than they are.
    T.ncwork[w] = W.nshaped;
    for (int c = 1; c <= W.nshaped; ++c) {
        T.icwork[w][c] = W.shaped[c];
        T.dimflg[w][c] = W.shaped_own[c];
        T.lindx[w][c] = W.shaped_lindx[c];
    }
    T.cdwork[w] = item.cls;
    // Items that refer to this one read this shape, so it has to be in place before they are
    // shaped.
    T.ndwork[w] = item.ndwork;
    T.nloops[w] = item.loops;
    return 0;
}

}  // namespace

int rpn_shape_items() {
    // Empty items are skipped by the pass below, so their shape, loops and class are zeroed here
    // rather than left with earlier values.
    for (int w = 1; w <= T.iworkmax; ++w) {
        if (T.ncwork[w] != 0) continue;
        T.ndwork[w] = 0;
        T.nloops[w] = 0;
        T.cdwork[w] = 0;
    }
    // Deepest level first: an item takes the shapes of the items it refers to from T.ndwork, and
    // with nlev = 2 levels 2 and 1 are done before the root level 0.
    for (int n = T.nlev; n >= 0; --n) {
        for (int p = 1; p <= T.nnest[n]; ++p) {
            const int w = T.inest[n][p];
            // The empty test also protects shape_item, which reads the item's last code at once.
            // The first error ends the pass, leaving the remaining items unshaped.
            if (T.ncwork[w] != 0 && shape_item(w) != 0) return 1;
        }
    }
    return 0;
}
