// The numeric evaluation engine's entry excalx: walks the work items that the last
// conversion left in `wrktab` from the deepest level up, gives each its result array, runs
// it, and hands the root's result to the caller in the command's temporary space.
// Called by excalc, the compile pipeline, the assignment statement and the fitting commands.
#include "eval/engine.h"

#include "eval/compile_records.h"
#include "eval/engine_internal.h"
#include "eval/array_functions.h"
#include "eval/function_table.h"
#include "eval/text_numeric_functions.h"
#include "eval/worker_pool.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Every array this call made, so that each exit can release them.
struct Allocation {
    std::int32_t address = 0;
    std::int64_t count = 0;
};
std::vector<Allocation> allocations;

constexpr std::string_view engine_routine = "EXCALX routine";

// Deletes every array this call still owns. 0, or 1 after reporting a refused delete.
int release_all() {
    int status = 0;
    for (std::size_t i = 0; i < allocations.size(); ++i) {
        std::int32_t address = allocations[i].address;
        if (chsize(address, allocations[i].count, 0, 8) != 0) {
            error_message(engine_routine, "de-allocating dynamic array space");
            rite("    I = " + integer_to_char(static_cast<int>(i + 1)));
            status = 1;
        }
    }
    allocations.clear();
    return status;
}

int allocation_failure(int w) {
    error_message(engine_routine, "allocating dynamic array space");
    rite("    IWORK = " + integer_to_char(w));
    return engine_fail_reported();
}

// Makes an array of count 8-byte reals and records it. Its elements are zero from `zero_from`
// on (count: none): writing a big array twice costs as much as the arithmetic, so arrays
// that are written whole before they are read are not cleared.
int new_array(int w, std::int64_t count, std::int32_t& address, std::int64_t zero_from) {
    if (count > engine_max_elements) return allocation_failure(w);
    allocations.reserve(allocations.size() + 1);
    address = 0;
    if (chsize(address, 0, count, 8) != 0) return allocation_failure(w);
    allocations.push_back({address, count});
    if (zero_from < count && !zero_elements(r8_ptr(address) + zero_from, count - zero_from)) return engine_interrupted();
    return 0;
}

// An element-wise item writes every element of its result before anything reads it; a loop
// function clears its result itself, a stretch ahead of the pass that fills it.
bool written_whole(int w) { return wrktab.cdwork[w] == ITEM_ELEMENTWISE || is_loop_function_item(w); }

int function_of(int w) { return wrktab.icwork[w][wrktab.ncwork[w]].value; }

// SMOOTH writes each of its values before anything reads them (or fails, its array unread).
bool writes_its_values(int w) { return wrktab.cdwork[w] == ITEM_ARRAY_FUNCTION && function_of(w) == FN_SMOOTH; }

// Where clearing starts in item w's new array of size elements whose first `kept` already
// hold values: nowhere for the items above, after the values for those that write their
// values (the room beyond them stays zero, as the pool keeps it), else after the kept ones.
std::int64_t cleared_from(int w, std::int64_t size, std::int64_t kept) {
    if (written_whole(w)) return size;
    if (writes_its_values(w)) return std::max(kept, std::min(size, engine_state.items[w].lnwork));
    return kept;
}

// ---- the work space kept from one call to the next ---------------------------------------------
// A command that runs one conversion many times (a fit, a search over scalars) must not pay for
// fresh memory on every call: the arrays of the items stay with their items from one call to
// the next, and the caller may give the result array back (excalx_recycle) to take the next
// result. An item takes a kept array up again only when it needs exactly the size that a new
// array would have, cleared as a new one would be, so that every value, size and zero is that
// of a fresh call. The kept arrays go when another conversion runs and when the command's
// temporary arrays are freed.
struct KeptWorkSpace {
    std::uint64_t conversion = 0;                         // wrktab_conversion they belong to
    std::array<Allocation, max_work_items + 1> arrays{};  // per item, between calls
    std::size_t arrays_end = 0;                           // arrays from here on hold nothing
    Allocation handed;                                    // the last result, now the caller's
    int handed_owner = 0;                                 // the item that made it
    bool hooked = false;
    // The last call ran this conversion to its end without loop functions: its items are
    // sized and their arrays kept, so that excalx_variants may run them again.
    bool variants_ready = false;
};
KeptWorkSpace kept;

void free_kept_array(Allocation& a) {
    if (a.address == 0) return;
    std::int32_t address = a.address;
    if (chsize(address, a.count, 0, 8) != 0) error_message(engine_routine, "de-allocating dynamic array space");
    a = {};
}

// Frees every kept array; the last result is the temporary space's, which frees it itself.
// It runs whenever the temporary arrays are freed (twice a command line): only the slots
// that ever held an array since the last time are looked at.
void drop_kept_work_space() {
    kept.variants_ready = false;
    for (std::size_t w = 0; w < kept.arrays_end; ++w) free_kept_array(kept.arrays[w]);
    kept.arrays_end = 0;
    kept.handed = {};
    kept.handed_owner = 0;
}

void open_kept_work_space() {
    if (!kept.hooked) {
        temp_space_end_hook = &drop_kept_work_space;
        kept.hooked = true;
    }
    if (kept.conversion != wrktab_conversion) {
        drop_kept_work_space();
        kept.conversion = wrktab_conversion;
    }
    kept.handed = {};
    kept.handed_owner = 0;
}

// Takes up item w's kept array when it has `size` elements (the size a new array would have);
// any other kept array of w is freed. True when taken.
bool take_kept_array(int w, std::int64_t size, std::int32_t& address) {
    if (plain_path()) return false;
    Allocation& a = kept.arrays[static_cast<std::size_t>(w)];
    if (a.address == 0) return false;
    if (a.count != size) {
        free_kept_array(a);
        return false;
    }
    allocations.push_back(a);
    address = a.address;
    a = {};
    return true;
}

// After a successful call: every array still held by an item stays with the item that made it
// for the next call (an item that wrote over it takes it up again from there).
void keep_item_arrays() {
    if (plain_path()) return;
    const int last = std::clamp(wrktab.iworkmax, 0, max_work_items);
    for (Allocation& a : allocations) {
        for (int w = 1; w <= last && a.address != 0; ++w) {
            const EngineItem& item = engine_state.items[w];
            Allocation& slot = kept.arrays[static_cast<std::size_t>(w)];
            if (item.worka == a.address && item.oldsize == a.count && item.owner == w && slot.address == 0) {
                slot = a;
                kept.arrays_end = std::max(kept.arrays_end, static_cast<std::size_t>(w) + 1);
                a = {};
            }
        }
    }
    std::erase_if(allocations, [](const Allocation& a) { return a.address == 0; });
}

// Calls f(w) for every item of the current conversion, deepest level first, in evaluation
// order; items taken into their parent are passed over. Stops at the first nonzero answer.
template <class F>
int for_each_item(F&& f) {
    for (int n = std::min(wrktab.nlev, max_level); n >= 0; --n) {
        const int count = std::min(wrktab.nnest[n], max_items_per_level);
        for (int p = 1; p <= count; ++p) {
            const int w = wrktab.inest[n][p];
            if (w < 1 || w > max_work_items || wrktab.ncwork[w] <= 0) continue;
            if (wrktab.ncwork[w] > max_codes)
                return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
            if (f(w) != 0) return 1;
        }
    }
    return 0;
}

// ---- results written over dead operands -------------------------------------------------------
// An item's array that only one element-wise item reads, whole and at that item's own elements,
// is dead once the reader has read it: the reader writes its result over it, each element
// after reading it, so that a long expression over big arrays holds an array or two at a time
// rather than one for every operator. Not with loop functions, whose items run many times.
struct DeadArrays {
    bool counted = false;                           // readers are counted for this call
    std::array<int, max_work_items + 1> readers{};  // codes of this conversion that read each item
};
DeadArrays dead;

// Items may write over dead operands, and the ROLL and WHERE items below may be left to their
// readers: never on the plain path.
bool writes_over() { return write_over_dead_operands && !plain_path(); }

// Counts the codes that read each item, the first time an array item is given its array.
void count_readers() {
    dead.counted = true;
    dead.readers.fill(0);
    (void)for_each_item([](int w) {
        const int ncodes = std::min(wrktab.ncwork[w], max_codes);
        for (int c = 1; c <= ncodes; ++c) {
            const ExprCode& code = wrktab.icwork[w][c];
            if (code.kind == TOKEN_WORKITEM && code.value >= 1 && code.value <= max_work_items)
                ++dead.readers[static_cast<std::size_t>(code.value)];
        }
        return 0;
    });
}

// The operand item whose array of `size` elements item w may write its result over: every
// code that reads it is w's (may_write_over). 0 when there is none.
int dead_operand(int w, std::int64_t size) {
    if (!writes_over() || engine_loops.any || wrktab.cdwork[w] != ITEM_ELEMENTWISE) return 0;
    if (!dead.counted) count_readers();
    const int ncodes = std::min(wrktab.ncwork[w], max_codes);
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        const int v = code.value;
        if (code.kind != TOKEN_WORKITEM || v < 1 || v > max_work_items || v == w) continue;
        const EngineItem& operand = engine_state.items[v];
        if (operand.worka == 0 || operand.oldsize != size || operand.owner < 1) continue;
        int reads = 0;
        for (int k = 1; k <= ncodes; ++k)
            if (wrktab.icwork[w][k].kind == TOKEN_WORKITEM && wrktab.icwork[w][k].value == v) ++reads;
        if (reads == dead.readers[static_cast<std::size_t>(v)] && may_write_over(w, v)) return v;
    }
    return 0;
}

// The operand item whose array WHERE's item w may write its indices over: a vector item that
// only w reads. The k-th index is written after the k-th element is read, never ahead of it.
int dead_where_operand(int w, std::int64_t size) {
    if (!writes_over() || engine_loops.any || wrktab.cdwork[w] != ITEM_ARRAY_FUNCTION) return 0;
    if (wrktab.ncwork[w] != 2 || function_of(w) != FN_WHERE) return 0;
    const ExprCode& code = wrktab.icwork[w][1];
    const int v = code.value;
    if (code.kind != TOKEN_WORKITEM || v < 1 || v > max_work_items || v == w || wrktab.ndwork[v] != 1) return 0;
    if (!dead.counted) count_readers();
    const EngineItem& operand = engine_state.items[v];
    if (operand.worka == 0 || operand.oldsize != size || operand.owner < 1) return 0;
    return dead.readers[static_cast<std::size_t>(v)] == 1 ? v : 0;
}

// A ROLL of a vector, item w, whose every reader is an element-wise item reading it whole: it
// is left uncomputed, and each reader computes the elements it reads (no array of its own,
// which for a long vector is as big as the vector). Not in loops, nor while parts are kept.
bool leave_roll_to_readers(int w) {
    EngineItem& item = engine_state.items[w];
    item.deferred.rolled = false;
    if (!writes_over() || engine_loops.any || keeping_parts() || wrktab.cdwork[w] != ITEM_ARRAY_FUNCTION ||
        wrktab.ndwork[w] != 1 || wrktab.ncwork[w] != 3 || function_of(w) != FN_ROLL)
        return false;
    if (!dead.counted) count_readers();
    if (dead.readers[static_cast<std::size_t>(w)] < 1) return false;
    const int others = for_each_item([w](int r) {
        const int ncodes = std::min(wrktab.ncwork[r], max_codes);
        for (int c = 1; c <= ncodes; ++c) {
            const ExprCode& code = wrktab.icwork[r][c];
            if (code.kind == TOKEN_WORKITEM && code.value == w && (wrktab.cdwork[r] != ITEM_ELEMENTWISE || code.count > 0))
                return 1;
        }
        return 0;
    });
    if (others != 0) return false;
    FunctionCall call;
    OperandView x, shift;
    if (function_call(w, call) != 0 || call.narg != 2 || operand_view(call.args[0], x) != 0 ||
        operand_view(call.args[1], shift) != 0 || x.nd != 1 || shift.nd != 0 || x.data == nullptr ||
        x.ext[1] != item.lnwork || x.ext[1] < 1)
        return false;
    std::int64_t m = 0;
    double f = 0.0;
    if (split_shift(shift.scalar, m, f) != 0) return false;
    item.deferred.rolled = true;
    item.deferred.roll_x = x.data;
    item.deferred.roll_n = x.ext[1];
    item.deferred.roll_m = m;
    item.deferred.roll_s = shift.scalar;
    item.deferred.roll_f = f;
    return true;
}

// An element-wise vector item v that only a WHERE item reads, whole: its values are not kept,
// only the indices of the nonzero ones, gathered block by block at the front of its array, so
// that the vector is never in memory and its array's pages beyond the indices are never
// touched; WHERE, writing over the same array (dead_where_operand), then finds them in place.
bool gathered_for_where(int v) {
    const EngineItem& item = engine_state.items[v];
    if (!writes_over() || engine_loops.any || keeping_parts() || wrktab.cdwork[v] != ITEM_ELEMENTWISE ||
        wrktab.nloops[v] != 1 || wrktab.ndwork[v] != 1 || wrktab.looprang[v] || item.owner != v)
        return false;
    if (!dead.counted) count_readers();
    if (dead.readers[static_cast<std::size_t>(v)] != 1) return false;
    return for_each_item([v](int r) {
        return wrktab.cdwork[r] == ITEM_ARRAY_FUNCTION && wrktab.ncwork[r] == 2 && function_of(r) == FN_WHERE &&
                       wrktab.icwork[r][1].kind == TOKEN_WORKITEM && wrktab.icwork[r][1].value == v
                   ? 1
                   : 0;
    }) != 0;
}

int run_gathering_for_where(int v) {
    EngineItem& item = engine_state.items[v];
    std::int64_t count = 0;
    if (run_elementwise_nonzero(v, item_data(v), count) != 0) return 1;
    item.deferred.where_count = count;
    return 0;
}

// Gives item w room for lnwork elements. Arrays only grow during a call, in steps of 64,
// so that an item run again keeps its array.
int provide_array(int w) {
    EngineItem& item = engine_state.items[w];
    if (item.lnwork <= item.oldsize) return 0;
    const std::int64_t steps = (item.lnwork - item.oldsize + 63) / 64;
    const std::int64_t size = item.oldsize + 64 * steps;
    std::int32_t address = 0;
    if (item.oldsize == 0) {
        if (const int v = std::max(dead_operand(w, size), dead_where_operand(w, size)); v > 0) {
            free_kept_array(kept.arrays[static_cast<std::size_t>(w)]);
            const EngineItem& operand = engine_state.items[v];
            item.worka = operand.worka;
            item.oldsize = size;
            item.owner = operand.owner;
            return 0;
        }
    }
    if (item.oldsize == 0 && take_kept_array(w, size, address)) {
        item.worka = address;
        item.oldsize = size;
        item.owner = w;
        const std::int64_t from = cleared_from(w, size, 0);
        return from >= size || zero_elements(r8_ptr(address) + from, size - from) ? 0 : engine_interrupted();
    }
    if (new_array(w, size, address, cleared_from(w, size, item.oldsize)) != 0) return 1;
    if (item.oldsize > 0) {
        auto old = std::find_if(allocations.begin(), allocations.end(),
                                [&](const Allocation& a) { return a.address == item.worka; });
        if (old == allocations.end()) return engine_fail("OLDSIZE > 0: could not find dynamic array");
        std::memcpy(r8_ptr(address), r8_ptr(item.worka), static_cast<std::size_t>(item.oldsize) * sizeof(double));
        std::int32_t old_address = old->address;
        const std::int64_t old_count = old->count;
        allocations.erase(old);
        if (chsize(old_address, old_count, 0, 8) != 0) {
            error_message(engine_routine, "de-allocating dynamic array space");
            return engine_fail_reported();
        }
    }
    item.worka = address;
    item.oldsize = size;
    item.owner = w;
    return 0;
}

// The root item of the call in progress (0 when it has none): a caller that asked for a bare
// range unstored (excalx_range) gets it so when the root is one.
int call_root = 0;

bool unstored_root_wanted(int w) { return excalx_range.wanted && w == call_root && w > 0; }

int run_item(int w) {
    // [text functions] ICHAR, INDEX, CLEN, EQS, NES, SUB, SUP, EVAL, VLEN, LEN and WHERE size
    // and compute their items themselves (eval/text_numeric_functions.h).
    if (wrktab.cdwork[w] == ITEM_ARRAY_FUNCTION && is_text_numeric_function(function_of(w))) {
        if (size_text_numeric_function(w) != 0 || provide_array(w) != 0) return 1;
        const int status = run_text_numeric_function(w);
        engine_state.items[w].ran = status == 0;
        return status;
    }
    if (size_item(w) != 0) return 1;
    EngineItem& item = engine_state.items[w];
    item.unstored_range = false;
    item.deferred.where_count = -1;
    if (leave_roll_to_readers(w)) {
        item.ran = true;
        return 0;
    }
    // A loop that runs over a bare range needs its start and increment, not every element:
    // a range of a thousand million passes must not take gigabytes before the first pass.
    // (On the plain path too: it is how the range is held, its elements computed as the range
    // code computes them.)
    // So does a DO loop, whose range is the root (excalx_range).
    if (((wrktab.looprang[w] && is_loop_range_item(w)) || unstored_root_wanted(w)) && item.lnwork <= engine_max_elements &&
        plain_range_item(w, item.range_start, item.range_step)) {
        item.unstored_range = true;
        item.ran = true;
        return 0;
    }
    if (provide_array(w) != 0) return 1;
    int status = 1;
    switch (wrktab.cdwork[w]) {
        case ITEM_ELEMENTWISE: status = gathered_for_where(w) ? run_gathering_for_where(w) : run_elementwise(w); break;
        case ITEM_ARRAY_OPERATOR: status = run_array_operator(w); break;
        case ITEM_LIST: status = run_list(w); break;
        case ITEM_ARRAY_FUNCTION: status = run_array_function(w); break;
        default: return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    }
    engine_state.items[w].ran = status == 0;
    return status;
}

// ---- loops -------------------------------------------------------------------------------------
// With LOOP-family functions the walk is not one sweep: a first pass over the loop levels only
// sizes the items (computing the ranges), then the evaluation pass runs them, and each pass of
// a loop restarts the walk at the level where its body begins.

// Sizes item w without running it; the operands it reads may not have data yet.
int size_only(int w) {
    engine_loops.sizing = true;
    int status = 0;
    if (wrktab.cdwork[w] == ITEM_ARRAY_FUNCTION && is_text_numeric_function(function_of(w))) {
        status = size_text_numeric_function(w);
        engine_state.items[w].evalflag = true;
    } else {
        status = size_item(w);
    }
    engine_loops.sizing = false;
    return status;
}

int visit_item(int w, int n, int& restart_level);

// A scalar item of plain arithmetic on variables, numbers and scalar results already
// computed in this call (a dummy plus one, say). The sizing pass computes such items, so that
// a range in a loop body whose ends they give has its true length from the first pass.
bool plain_scalar_item(int w) {
    if (wrktab.cdwork[w] != ITEM_ELEMENTWISE || wrktab.nloops[w] != 0 || wrktab.ndwork[w] != 0) return false;
    const int ncodes = std::min(wrktab.ncwork[w], max_codes);
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        switch (code.kind) {
            case TOKEN_NUMVAR:
            case TOKEN_CONSTANT:
            case TOKEN_IMMEDIATE:
            case TOKEN_OPERATOR: break;
            case TOKEN_INTRINSIC:
                if (code.value != INTRINSIC_STORE) return false;
                break;
            case TOKEN_WORKITEM:
                if (code.count > 0 || code.value < 1 || code.value > max_work_items ||
                    wrktab.ndwork[code.value] != 0 || !engine_state.items[code.value].ran)
                    return false;
                break;
            default: return false;
        }
    }
    return true;
}

int visit(int w, int n, int& restart_level) {
    const bool loop_level = n >= wrktab.mnarg && n <= wrktab.mxtop;
    engine_loops.unchecked_subscripts = loop_level && !wrktab.looprang[w];
    const int status = visit_item(w, n, restart_level);
    engine_loops.unchecked_subscripts = false;
    return status;
}

int visit_item(int w, int n, int& restart_level) {
    restart_level = -1;
    const bool loop_level = n >= wrktab.mnarg && n <= wrktab.mxtop;
    const EngineItem& item = engine_state.items[w];
    if (loop_level && !engine_loops.first_pass_done) {
        if (is_loop_function_item(w)) return size_loop_function(w, restart_level);
        // Ranges are computed now, so that the loops know their lengths.
        if (wrktab.looprang[w]) return run_item(w) != 0 ? 1 : range_computed(w);
        if (plain_scalar_item(w)) return run_item(w);
        if (!item.evalflag || wrktab.loopflag[w] == 0) return size_only(w);
        return 0;
    }
    if (is_loop_function_item(w)) {
        if (provide_array(w) != 0) return 1;
        return run_loop_function(w, restart_level);
    }
    // Every pass sizes its items again: a body whose shape follows the dummy (V(1:I)) must not
    // be read with the shape of the first pass. A body that outgrows the loop's result fails.
    return run_item(w);
}

int walk_loop_levels() {
    int n = std::min(wrktab.nlev, max_level);
    while (n >= 0) {
        int restart_level = -1;
        const int count = std::min(wrktab.nnest[n], max_items_per_level);
        for (int p = 1; p <= count && restart_level < 0; ++p) {
            const int w = wrktab.inest[n][p];
            if (w < 1 || w > max_work_items || wrktab.ncwork[w] <= 0) continue;
            if (wrktab.ncwork[w] > max_codes)
                return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
            if (visit(w, n, restart_level) != 0) return 1;
        }
        if (restart_level < 0 && end_loop_level(n, restart_level) != 0) return 1;
        if (restart_level >= 0) {
            n = std::min(restart_level, max_level);
            continue;
        }
        --n;
    }
    return 0;
}

// The item whose result is the expression's: the last one run, that is the last item of the
// lowest level that holds any (every other item lies deeper than the item that uses it,
// and the root need not lie on level 0). 0 when the conversion made no item.
int root_item() {
    int root = 0;
    (void)for_each_item([&](int w) {
        root = w;
        return 0;
    });
    return root;
}

// Sizes item w and gives it its array, as run_item does before running it.
int prepare_elementwise(int w) {
    if (size_item(w) != 0) return 1;
    engine_state.items[w].unstored_range = false;
    return provide_array(w);
}

// Items w1 and w2 (may_run_as_pair) one after the other, with the failures of that order.
int run_pair(int w1, int w2) {
    if (prepare_elementwise(w1) != 0) return 1;
    if (size_item(w2) != 0) {
        // Running w1 first reports its failure, if any, before this one.
        const FixedText<error_message_width> failure = experr.errmes;
        if (run_elementwise(w1) != 0) return 1;
        engine_state.items[w1].ran = true;
        experr.errmes = failure;
        return 1;
    }
    engine_state.items[w2].unstored_range = false;
    engine_state.items[w1].deferred.where_count = -1;
    engine_state.items[w2].deferred.where_count = -1;
    if (provide_array(w2) != 0) return 1;
    const int status = run_elementwise_pair(w1, w2);
    engine_state.items[w1].ran = status == 0;
    engine_state.items[w2].ran = status == 0;
    return status;
}

// Runs the items in evaluation order; two element-wise items in a row that may run as one
// pass over their elements run so. Items before an invalid one run first, as a walk that
// meets them one by one would run them.
int run_items() {
    static std::vector<int> order;
    order.clear();
    const int listed = for_each_item([&](int w) {
        order.push_back(w);
        return 0;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!plain_path() && i + 1 < order.size() && !unstored_root_wanted(order[i + 1]) &&
            may_run_as_pair(order[i], order[i + 1])) {
            if (run_pair(order[i], order[i + 1]) != 0) return 1;
            ++i;
        } else if (run_item(order[i]) != 0) {
            return 1;
        }
    }
    return listed;
}

int walk_levels() { return start_loops() ? walk_loop_levels() : run_items(); }

struct Result {
    double scalar = 0.0;
    std::int32_t address = 0;
    std::int64_t count = 0;  // elements allocated at address
    int nd = 0;
    std::array<std::int64_t, 4> ext{0, 1, 0, 0};
    int order = 0;
    int item = 0;  // the work item that computed it (0: a copy of a plain code)
};

// The converted list is a single plain code: its value is taken directly. An array is
// copied, so that the caller may keep or change the result without touching the variable.
int evaluate_plain_root(const ExprCode& code, Result& result) {
    OperandView view;
    if (operand_view(code, view) != 0) return 1;
    result.nd = view.nd;
    if (view.nd == 0) {
        result.scalar = view.scalar;
        return 0;
    }
    result.ext = view.ext;
    result.order = view.nd == 1 ? view.order : 0;
    result.count = view.count();
    if (result.count == 0) return 0;
    if (new_array(0, result.count, result.address, result.count) != 0) return 1;
    if (!worker_pool::copy(r8_ptr(result.address), view.data, static_cast<std::size_t>(result.count) * sizeof(double)))
        return engine_interrupted();
    return 0;
}

void take_item_result(int w, Result& result) {
    const EngineItem& item = engine_state.items[w];
    result.nd = wrktab.ndwork[w];
    if (result.nd == 0) {
        result.scalar = item.works;
        return;
    }
    if (item.unstored_range && unstored_root_wanted(w)) {
        result.ext = {0, item.lnwork, 0, 0};
        excalx_range.given = true;
        excalx_range.start = item.range_start;
        excalx_range.step = item.range_step;
        return;
    }
    for (int d = 1; d <= 3; ++d) result.ext[d] = d <= result.nd ? item.idwork[d] : 0;
    result.order = result.nd == 1 ? item.ordrd : 0;
    if (item.lnwork > 0 && item.oldsize > 0) {
        result.address = item.worka;
        result.count = item.oldsize;
        result.item = w;
    }
}

// The result array changes owner: from this call's list to the command's temporary space.
int hand_over(const Result& result) {
    if (result.count == 0) return 0;
    auto entry = std::find_if(allocations.begin(), allocations.end(),
                              [&](const Allocation& a) { return a.address == result.address; });
    if (entry == allocations.end()) return engine_fail("OLDSIZE > 0: could not find dynamic array");
    OrvandaTempSpace& ts = orvanda_temp_space;
    if (ts.isave >= max_temp_arrays) {
        // Listing nothing would leave the array without an owner: the evaluation fails.
        error_message(engine_routine, "maximum number of concurrent space allocations exceeded");
        return engine_fail_reported();
    }
    const auto i = static_cast<std::size_t>(ts.isave++);
    ts.iad[i] = result.address;
    ts.nalloc[i] = static_cast<std::int32_t>(result.count);
    ts.ibite[i] = 8;
    allocations.erase(entry);
    if (result.item > 0) {
        kept.handed = {result.address, result.count};
        kept.handed_owner = engine_state.items[result.item].owner;
    }
    return 0;
}

// The highest item number a call has used since the table was last cleared: a conversion
// with fewer items leaves those above its own to be cleared too.
int items_used = 0;

// Every item starts the call as new: nothing of an earlier statement's items (shapes, scalar
// results, arrays, what a fast path left behind) can reach this one.
void reset_call_state() {
    experr.errptr = 1;
    experr.errbuf.clear();
    experr.errbuf.put(0, '^');
    experr.errmes.clear();
    const int last = std::clamp(wrktab.iworkmax, 0, max_work_items);
    for (int w = 1; w <= std::max(last, items_used); ++w) engine_state.items[w] = EngineItem{};
    items_used = last;
}

// As the call returns, what its fast paths left with the items (a rolled vector's address
// among them) goes with it.
void forget_deferred() {
    for (int w = 1; w <= items_used; ++w) engine_state.items[w].deferred = {};
}

// The matrices the evaluation reads whole get their columns closed up first (a matrix grown
// by rows keeps room between them, see settle_columns): whole reads, the element-wise runs on
// the worker threads among them, take the data as one block. Subscripted reads go where the
// columns lie.
// plain_root: the single code of an expression without work items (nullptr when it has them).
void settle_whole_reads(const ExprCode* plain_root) {
    const auto settle = [](const ExprCode& code) {
        if (code.kind == TOKEN_NUMVAR && code.count <= 0 && code.value >= 1 && code.value <= numeric_variables.varmax)
            settle_columns(numeric_entry(code.value));
    };
    if (plain_root != nullptr) settle(*plain_root);
    (void)for_each_item([&](int w) {
        for (int c = 1; c <= std::min(wrktab.ncwork[w], max_codes); ++c) settle(wrktab.icwork[w][c]);
        return 0;
    });
}

int evaluate(int s, Result& result) {
    (void)start_loops();
    const int root = root_item();
    call_root = root;
    const bool plain = s >= 1 && s <= max_substrings && excods.ncode[s] == 1;
    settle_whole_reads(root == 0 && plain ? &excods.icode[s][1] : nullptr);
    if (root == 0) {
        if (s < 1 || s > max_substrings || excods.ncode[s] != 1)
            return engine_fail("the RPN code is invalid: no work item and no single code");
        return evaluate_plain_root(excods.icode[s][1], result);
    }
    dead.counted = false;
    if (walk_levels() != 0) return 1;
    take_item_result(root, result);
    return 0;
}

}  // namespace

// A worker thread's failure leaves the error record alone: the calling thread runs the
// failing elements again and reports the first of them.
int engine_fail(std::string_view message) {
    if (worker_pool::on_worker()) return 1;
    experr.errmes = message.substr(0, error_message_width);
    return 1;
}

int engine_interrupted() { return engine_fail("evaluation interrupted"); }

bool zero_elements(double* to, std::int64_t count) {
    return in_interruptible_stretches(count, 1, [&](std::int64_t first, std::int64_t last) {
        std::fill(to + first, to + last, 0.0);
    });
}

bool copy_elements(const double* from, std::int64_t count, double* to) {
    return in_interruptible_stretches(count, 1, [&](std::int64_t first, std::int64_t last) {
        std::copy(from + first, from + last, to + first);
    });
}

bool ScratchReals::make(std::int64_t count) {
    release();
    if (count <= 0) return true;
    if (chsize_quiet(address_, count, 8) == 0) {
        count_ = count;
        data_ = r8_ptr(address_);
        return true;
    }
    address_ = 0;
    try {
        heap_ = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        error_message(engine_routine, "allocating dynamic array space");
        return false;
    }
    data_ = heap_.get();
    return true;
}

void ScratchReals::release() {
    if (address_ != 0 && chsize(address_, count_, 0, 8) != 0)
        error_message(engine_routine, "de-allocating dynamic array space");
    address_ = 0;
    count_ = 0;
    heap_.reset();
    data_ = nullptr;
}

int engine_fail_reported() {
    if (worker_pool::on_worker()) return 1;
    experr.errmes.clear();
    return 1;
}

int excalx(double& sclout, std::int32_t& iaddr, int& ndout, int& idim1, int& idim2, int& idim3, int& ordered) {
    const int substring = excalx_input.istr;
    excalx_input.istr = 1;
    excalx_range.given = false;
    call_root = 0;
    reset_call_state();
    allocations.clear();
    open_kept_work_space();
    kept.variants_ready = false;
    Result result;
    const int status = evaluate(substring, result) != 0 || hand_over(result) != 0 ? 1 : 0;
    forget_deferred();
    if (status != 0) {
        (void)release_all();
        return 1;
    }
    keep_item_arrays();
    if (release_all() != 0) return engine_fail_reported();
    kept.variants_ready = !engine_loops.any && result.item > 0;
    ndout = result.nd;
    iaddr = 0;
    idim2 = 0;
    idim3 = 0;
    ordered = 0;
    if (result.nd == 0) {
        sclout = result.scalar;
        idim1 = 1;
        return 0;
    }
    iaddr = result.address;
    idim1 = static_cast<int>(result.ext[1]);
    if (result.nd >= 2) idim2 = static_cast<int>(result.ext[2]);
    if (result.nd >= 3) idim3 = static_cast<int>(result.ext[3]);
    if (result.nd == 1) ordered = result.order;
    return 0;
}

namespace {

// A code that kept scalar codes may hold (keep_scalar_codes): a scalar that is no loop dummy,
// a number, a scalar operator or function (not the user hooks, which run code of their own),
// the result of an earlier item kept (items: how many), and the store as the last code.
bool keepable_code(const ExprCode& code, bool last, int items) {
    if (last) return code.kind == TOKEN_INTRINSIC && code.value == INTRINSIC_STORE;
    switch (code.kind) {
        case TOKEN_CONSTANT:
        case TOKEN_IMMEDIATE: return code.value >= 1 && code.value <= max_codes;
        case TOKEN_OPERATOR:
            return (code.count == 1 || code.count == 2) && code.value >= 1 && code.value <= operator_count &&
                   expopr.ioptyp[static_cast<std::size_t>(code.value)] == OPTYPE_SCALAR;
        case TOKEN_FUNCTION:
            return code.value >= 1 && code.value <= function_count && (code.value < FN_USER1 || code.value > FN_USERN) &&
                   expfun.ifntyp[static_cast<std::size_t>(code.value)] == FNTYPE_SCALAR;
        case TOKEN_NUMVAR: {
            const int v = code.value;
            if (code.count > 0 || v < 1 || v > numeric_variables.varmax) return false;
            const numeric_variable_entry& e = numeric_entry(v);
            return e.name_length > 0 && e.kind == kind_scalar && e.status != status_dummy;
        }
        case TOKEN_WORKITEM: return code.count <= 0 && items > 0;
        default: return false;
    }
}

// Appends the codes of one item to kept, renumbering constants and immediate values to
// kept's own copies and the items read to their places among the kept ones (ordinal: the
// kept place of each work item, 0 for none).
bool keep_item_codes(std::span<const ExprCode> codes, const std::array<int, max_work_items + 1>& ordinal,
                     KeptScalarCodes& kept) {
    for (std::size_t c = 0; c < codes.size(); ++c) {
        ExprCode code = codes[c];
        if (!keepable_code(code, c + 1 == codes.size(), kept.items)) return false;
        const auto index = static_cast<std::size_t>(code.value);
        if (code.kind == TOKEN_CONSTANT) {
            kept.constants.push_back(excons.rcode[index]);
            code.value = static_cast<std::int32_t>(kept.constants.size() - 1);
        } else if (code.kind == TOKEN_IMMEDIATE) {
            kept.immediates.push_back(immed_vals.immvals[index]);
            code.value = static_cast<std::int32_t>(kept.immediates.size() - 1);
        } else if (code.kind == TOKEN_NUMVAR) {
            const numeric_variable_entry& e = numeric_entry(code.value);
            kept.variables.push_back(code.value);
            kept.names.emplace_back(e.name.view().substr(0, static_cast<std::size_t>(e.name_length)));
        } else if (code.kind == TOKEN_WORKITEM) {
            if (code.value < 1 || code.value > max_work_items || ordinal[index] == 0) return false;
            code.value = ordinal[index];
        }
        kept.codes.push_back(code);
    }
    ++kept.items;
    return true;
}

// A scalar element-wise item of codes that fit in one (an item's codes, the store at the end).
bool scalar_item(int w) {
    return wrktab.cdwork[w] == ITEM_ELEMENTWISE && wrktab.nloops[w] == 0 && wrktab.ndwork[w] == 0 &&
           !wrktab.looprang[w] && wrktab.ncwork[w] >= 2 && wrktab.ncwork[w] <= max_codes;
}

}  // namespace

bool keep_scalar_codes(KeptScalarCodes& kept) {
    kept = KeptScalarCodes{};
    // Inner substrings evaluated while compiling, loop functions and quote strings tie the
    // conversion to values of the moment it was compiled.
    if (rectangular_fill.nloopf != 0 || subnum.nsubv != 0 || subchr.nchsub != 0 || exquot.nqcode != 0) return false;
    KeptScalarCodes made;
    made.codes.push_back({});
    made.constants.push_back(0.0);
    made.immediates.push_back(0);
    std::array<int, max_work_items + 1> ordinal{};
    int items = 0;
    // The items in the order the engine runs them, each whole before the next.
    const int failed = for_each_item([&](int w) {
        ++items;
        if (!scalar_item(w)) return 1;
        const auto codes = std::span<const ExprCode>(wrktab.icwork[w].data() + 1, static_cast<std::size_t>(wrktab.ncwork[w]));
        if (!keep_item_codes(codes, ordinal, made)) return 1;
        ordinal[static_cast<std::size_t>(w)] = made.items;
        return 0;
    });
    if (failed != 0) return false;
    if (items == 0) {
        // A single plain code: its value is what the code pushes, stored.
        if (excods.ncode[1] != 1) return false;
        const std::array<ExprCode, 2> codes{excods.icode[1][1], ExprCode{1, TOKEN_INTRINSIC, INTRINSIC_STORE, 0}};
        if (!keep_item_codes(codes, ordinal, made)) return false;
    }
    made.alone = kept_codes_run_alone(made);
    // Items that read one another run only on the stack of plain values.
    if (made.items > 1 && !made.alone) return false;
    kept = std::move(made);
    return true;
}

void excalx_recycle(std::int32_t address) {
    if (address == 0) return;
    const bool last_result = address == kept.handed.address && kept.handed_owner > 0;
    const auto w = static_cast<std::size_t>(kept.handed_owner);
    if (last_result && !plain_path() && kept.conversion == wrktab_conversion && kept.arrays[w].address == 0 &&
        take_temp_array(address, kept.handed.count, 8)) {
        kept.arrays[w] = kept.handed;
        kept.arrays_end = std::max(kept.arrays_end, w + 1);
    } else {
        delete_one_temp_array(address);
    }
    if (last_result) {
        kept.handed = {};
        kept.handed_owner = 0;
    }
}

namespace {

// Before a run of variants, which writes the arrays of the items before the root: when the
// root wrote the last result over their array, they take an array of their own (kept with
// the item that made theirs), so that the result the caller holds stays as it is. False when
// the pool has no room for it.
bool separate_from_result(std::span<const int> order) {
    const int root = order.back();
    const EngineItem& last = engine_state.items[root];
    const auto owner = static_cast<std::size_t>(last.owner);
    if (last.owner == root || last.owner < 1 || last.oldsize == 0) return true;
    Allocation& slot = kept.arrays[owner];
    // The caller gave the result back: the items may write there again.
    if (slot.address == last.worka) return true;
    std::int32_t address = 0;
    if (slot.address != 0 || chsize_quiet(address, last.oldsize, 8) != 0) return false;
    slot = {address, last.oldsize};
    kept.arrays_end = std::max(kept.arrays_end, owner + 1);
    for (const int w : order.first(order.size() - 1))
        if (engine_state.items[w].worka == last.worka) engine_state.items[w].worka = address;
    return true;
}

}  // namespace

bool excalx_variants(std::span<const ExcalxVariant> variants, const ExcalxVariantSink& sink) {
    if (plain_path() || variants.empty() || !kept.variants_ready || kept.conversion != wrktab_conversion) return false;
    static std::vector<int> order;
    order.clear();
    if (for_each_item([&](int w) {
            order.push_back(w);
            return 0;
        }) != 0)
        return false;
    if (!separate_from_result(order)) return false;
    // The items before the root read the arrays the last call kept for them (with the item
    // that made the array, when one writes over another's).
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        const EngineItem& item = engine_state.items[order[i]];
        const int holder = item.owner > 0 ? item.owner : order[i];
        if (kept.arrays[static_cast<std::size_t>(holder)].address != item.worka) return false;
    }
    if (!may_run_variants(order)) return false;
    return run_elementwise_variants(order, variants, sink) == 0;
}
