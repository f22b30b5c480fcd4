// Second step of exrpn: every code of the reverse Polish list gets a nesting level, the
// ranges of LOOP-type functions are pushed below their bodies, the list is cut into work
// items from the deepest level up, and the LOOP bookkeeping that the numeric evaluator
// needs is recorded in wrktab. Called by exrpn only.
#include "eval/rpn_internal.h"
#include "interp/numconv.h"

#include <algorithm>

namespace {

// W brings in the list and spans that rpn_reverse_polish left, and decompose shortens that list
// round by round until one code remains. T receives the levels, the work items and the LOOP
// tables.
RpnWork& W = rpn_work;
wrktab_record& T = wrktab;

// ---------------------------------------------------------------------------------------------
// Nesting levels.

int& level(int i) { return T.nest[i]; }

// The code after position x, stepping over a separator mark; 0 when past the end.
int code_after(int x) {
    // place_mark keeps two marks from ever being adjacent, so a single step past a mark is enough
    // to reach a real code.
    int y = x + 1;
    if (y <= W.nlist && rpn_is_mark(W.list[y])) ++y;
    return y <= W.nlist ? y : 0;
}

// Positions outside the list are ignored, so callers can pass on the 0 that code_after returns at
// the end of the list.
void add(int position, int increment) {
    if (position >= 1 && position <= W.nlist) level(position) += increment;
}

// Stores differences, not levels: once assign_levels has summed them, an increment holds for all
// later codes until another one cancels it, so nested spans simply add up. Scalar operators add
// nothing and stay on the level around them.
void collect_increments() {
    for (int k = 1; k <= W.nop; ++k) {
        const RpnSpan& s = W.op[k];
        if (s.code < 1 || !rpn_is_array_operator(W.list[s.code])) continue;
        // The operands come to lie two levels deeper than the surrounding codes and the operator
        // one level deeper, which gives the operator an item of its own. For "a <> b" the list a,
        // mark, b, <>, mark sums to 2 2 2 1 1.
        add(s.first, 2);
        add(s.code, -1);
        add(code_after(s.code), -1);
    }
    for (int f = 1; f <= W.nfun; ++f) {
        const RpnSpan& s = W.fun[f];
        if (s.code < 1) continue;
        if (s.index_first > 0) {
            // Relative to the surroundings the index list lies at 1, the arguments at 3 and the
            // function at 2; the final -2 returns to 0.
            add(s.index_first, 1);
            add(s.first, 2);
            add(s.code, -1);
            add(code_after(s.code), -2);
        } else if (!rpn_is_array_function(W.list[s.code])) {
            // Only the arguments go deeper. The function stays on the surrounding level, so with
            // plain a and b the whole of f(a,b)*2 becomes one item.
            add(s.first, 1);
            add(s.code, -1);
        } else {
            add(s.first, 2);
            add(s.code, -1);
            add(code_after(s.code), -1);
        }
    }
    for (int v = 1; v <= W.nvar; ++v) {
        add(W.var[v].first, 1);
        add(W.var[v].code, -1);
    }
    for (int r = 1; r <= W.nrange; ++r) {
        add(W.range[r].first, 1);
        add(W.range[r].code, -1);
    }
    for (int l = 1; l <= W.nlst; ++l) {
        add(W.lst[l].first, 2);
        add(W.lst[l].code, -1);
        add(code_after(W.lst[l].code), -1);
    }
}

// Position of the code that owns a separator mark, 0 for a mark that keeps its own level.
int mark_owner(const ExprCode& mark) {
    const int n = mark.value;
    const auto owner = [n](const auto& spans, int count) { return n >= 1 && n <= count ? spans[n].code : 0; };
    switch (mark.count) {
        // An indexed function lies one level deeper than its index list. A mark between two
        // indices that took the function's level would be dropped a round too early, and the two
        // indices would run into one item.
        case 1: return n >= 1 && n <= W.nfun && W.fun[n].index_first == 0 ? W.fun[n].code : 0;
        case 2: return owner(W.var, W.nvar);
        case TOKEN_OPERATOR: return owner(W.op, W.nop);
        case TOKEN_RANGE: return owner(W.range, W.nrange);
        case TOKEN_LIST: return owner(W.lst, W.nlst);
        default: return 0;
    }
}

int assign_levels() {
    for (int i = 1; i <= W.nlist; ++i) level(i) = 0;
    collect_increments();
    for (int i = 2; i <= W.nlist; ++i) level(i) += level(i - 1);
    // A mark has to lie less deep than the operands beside it, because that is what ends an item
    // in decompose_level. For "a <> b" the levels 2 2 2 1 1 become 2 1 2 1 0.
    for (int i = 1; i <= W.nlist; ++i)
        if (rpn_is_mark(W.list[i]) && level(i) > 0) --level(i);

    int highest = 0;
    int lowest = max_level;
    for (int i = 1; i <= W.nlist; ++i) {
        highest = std::max(highest, level(i));
        lowest = std::min(lowest, level(i));
    }
    if (lowest < 0)
        return rpn_fail("ERROR in EXRPN: invalid substring decomposition: MINLEV = " + integer_to_char(lowest));
    for (int i = 1; i <= W.nlist; ++i) level(i) -= lowest;
    // For an empty list lowest is still max_level, so nlev turns negative, decompose runs no round
    // and then fails because the list does not hold exactly one code.
    T.nlev = highest - lowest;

    // This must follow the search for the lowest level, which counts a trailing mark at its
    // lowered level. In "a <> b" that mark then goes from 0 back to 1, the level of its operator.
    for (int i = 1; i <= W.nlist; ++i) {
        if (!rpn_is_mark(W.list[i])) continue;
        const int owner = mark_owner(W.list[i]);
        if (owner >= 1) level(i) = level(owner);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// LOOP range placement.

int deepest(int from, int to) {
    int d = 0;
    for (int i = from; i <= to; ++i) d = std::max(d, level(i));
    return d;
}

// Deeper levels are cut into items first, so each range is moved deeper than its LOOP's body and
// deeper than the ranges placed before it. A range moves as a block and keeps the level
// differences inside it.
int place_loop_ranges() {
    T.mnarg = 100000;
    T.mxtop = 0;
    int deepest_range = 0;
    // Functions are numbered as they are read, an outer one before those in its arguments, so
    // counting down places the ranges of inner LOOPs before those of the outer ones.
    for (int f = W.nfun; f >= 1; --f) {
        const RpnSpan& s = W.fun[f];
        if (s.code < 1 || !rpn_is_loop_code(W.list[s.code])) continue;
        const int loop = W.list[s.code].count;
        if (loop < 1 || loop > max_loop_functions) return rpn_fail(rpn_too_complex("more than 6 LOOP functions"));
        const int own_level = level(s.code);
        T.looplev[loop] = own_level;
        T.mnarg = std::min(T.mnarg, own_level);

        // The body runs up to the first mark on the function's level; the range follows it.
        int mark = s.code;
        for (int i = s.first; i < s.code; ++i) {
            if (rpn_is_mark(W.list[i]) && level(i) == own_level) {
                mark = i;
                break;
            }
        }
        const int body_deepest = mark > s.first ? deepest(s.first, mark - 1) : own_level;
        // Without a mark on the function's level, mark is still s.code and there is no range to
        // move; ranglev and itop then keep the values from reset_loop_entries.
        if (mark + 1 <= s.code - 1) {
            int shallowest = level(mark + 1);
            for (int i = mark + 1; i < s.code; ++i) shallowest = std::min(shallowest, level(i));
            const int range_deepest = deepest(mark + 1, s.code - 1);
            // With a body reaching level 2, no range placed yet and a range whose shallowest code
            // is on level 1, the shift is 1 + 2 - 1 = 2: the range starts at level 3 and itop
            // becomes 2.
            const int shift = 1 + std::max(body_deepest, deepest_range) - shallowest;
            for (int i = mark + 1; i < s.code; ++i) level(i) += shift;
            deepest_range = std::max(deepest_range, range_deepest + shift);
            T.ranglev[loop] = shallowest + shift;
            T.itop[loop] = T.ranglev[loop] - 1;
            T.mxtop = std::max(T.mxtop, T.itop[loop]);
        }
        // decompose starts its rounds at nlev, so nlev has to grow with the shifted codes.
        if (s.first <= s.code) T.nlev = std::max(T.nlev, deepest(s.first, s.code));
    }
    if (T.mnarg == 100000) T.mnarg = 0;
    // This test must come before decompose, which uses levels as indexes into nnest and inest.
    if (T.nlev > max_level) return rpn_fail(rpn_too_complex("more than 31 levels"));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Decomposition into work items.

int append_next(const ExprCode& c, int lv) {
    if (W.nnext >= max_codes) return rpn_fail(rpn_too_complex("more than 2200 codes"));
    ++W.nnext;
    W.next[W.nnext] = c;
    W.next_level[W.nnext] = lv;
    return 0;
}

bool is_reference(const ExprCode& c) {
    return c.kind == TOKEN_WORKITEM && c.value >= 1 && c.value <= max_work_items;
}

int append_to_item(int w, const ExprCode& c) {
    if (T.ncwork[w] >= max_codes) return rpn_fail(rpn_too_complex("more than 2200 codes in a work item"));
    T.icwork[w][++T.ncwork[w]] = c;
    if (is_reference(c)) W.parent[c.value] = w;
    return 0;
}

int open_item(int n, const ExprCode& first, int& w) {
    if (W.items >= max_work_items) return rpn_fail(rpn_too_complex("more than 150 work items"));
    if (T.nnest[n] >= max_items_per_level) return rpn_fail(rpn_too_complex("more than 300 work items on a level"));
    w = ++W.items;
    // iworkmax is not lowered when close_item takes a number back; it bounds the clearing at the
    // end of decompose.
    T.iworkmax = std::max(T.iworkmax, w);
    W.parent[w] = 0;
    W.nindices[w] = 0;
    W.mergeable[w] = false;
    T.looprang[w] = false;
    T.loopflag[w] = 0;
    T.ncwork[w] = 0;
    T.inest[n][++T.nnest[n]] = w;
    if (append_to_item(w, first) != 0) return 1;
    // The reference enters the next list at once, one level up, so the following round sees the
    // whole item as a single operand. Its position is kept because close_item may have to
    // overwrite it.
    const ExprCode reference{0, TOKEN_WORKITEM, w, n};
    if (append_next(reference, n - 1) != 0) return 1;
    W.ref_position[w] = W.nnext;
    return 0;
}

// Writes every lone range that the item refers to into the item itself.
int take_in_ranges(int w) {
    for (int p = 1; p <= T.ncwork[w];) {
        const ExprCode c = T.icwork[w][p];
        const int x = c.value;
        if (!is_reference(c) || !W.mergeable[x] || T.ncwork[x] < 1) {
            ++p;
            continue;
        }
        const int len = T.ncwork[x];
        if (T.ncwork[w] - 1 + len > max_codes) return rpn_fail(rpn_too_complex("more than 2200 codes in a work item"));
        // The tail moves from its end backwards because source and target overlap. In an item of 4
        // codes with a 3-code range at p = 2, codes 3 and 4 move to 5 and 6, the range fills 2 to
        // 4, and the scan goes on at 5.
        for (int q = T.ncwork[w]; q > p; --q) T.icwork[w][q + len - 1] = T.icwork[w][q];
        for (int q = 1; q <= len; ++q) T.icwork[w][p + q - 1] = T.icwork[x][q];
        T.ncwork[w] += len - 1;
        // The emptied item keeps its number and its place in inest; record_items skips it by its
        // zero count.
        T.ncwork[x] = 0;
        p += len;
    }
    return 0;
}

int close_item(int w, int n) {
    if (T.ncwork[w] == 1) {
        // One code makes no item: it goes back in place of the reference.
        const ExprCode c = T.icwork[w][1];
        W.next[W.ref_position[w]] = c;
        if (is_reference(c)) W.parent[c.value] = 0;
        // Only one item is open at a time, so w is both the newest number and the last entry of
        // inest[n], and lowering the two counters releases exactly this item.
        --T.nnest[n];
        --W.items;
        T.ncwork[w] = 0;
        return 0;
    }
    const ExprCode last = T.icwork[w][T.ncwork[w]];
    // A range is lone if only its operand codes precede it: a count of 2 requires exactly 3 codes
    // in the item.
    if (last.kind == TOKEN_RANGE && T.ncwork[w] == last.count + 1) W.mergeable[w] = true;
    const bool whole_array = rpn_is_array_function(last) || rpn_has_index_list(last) || rpn_is_array_operator(last);
    if (!whole_array && take_in_ranges(w) != 0) return 1;
    // References that came in with a range still name the range's old item as parent. check_tree
    // climbs these pointers, so they must now lead to w.
    for (int p = 1; p <= T.ncwork[w]; ++p)
        if (is_reference(T.icwork[w][p])) W.parent[T.icwork[w][p].value] = w;
    return 0;
}

// On entry no code lies deeper than n, and on return none lies deeper than n - 1. A run of codes
// on level n becomes one item; a shallower code or mark ends the run, while a mark on level n is
// dropped without ending it.
int decompose_level(int n) {
    W.nnext = 0;
    T.nnest[n] = 0;
    int open = 0;
    const int count = W.nlist;
    for (int i = 1; i <= count; ++i) {
        const ExprCode c = W.list[i];
        const int lv = level(i);
        if (lv < n) {
            if (open != 0 && close_item(open, n) != 0) return 1;
            open = 0;
            if (append_next(c, lv) != 0) return 1;
            continue;
        }
        if (rpn_is_mark(c)) continue;
        if (open != 0) {
            if (append_to_item(open, c) != 0) return 1;
            continue;
        }
        // A lone last code would only make a one-code item that close_item takes back, so it moves
        // up a level directly.
        if (i == count && count > 1) {
            if (append_next(c, n - 1) != 0) return 1;
            break;
        }
        if (open_item(n, c, open) != 0) return 1;
    }
    if (open != 0 && close_item(open, n) != 0) return 1;

    W.nlist = W.nnext;
    for (int i = 1; i <= W.nlist; ++i) {
        W.list[i] = W.next[i];
        level(i) = W.next_level[i];
    }
    // Empty deepest levels are trimmed one round at a time, until a round leaves an item. An
    // expression that is one plain code ends with nlev = -1, and record_items then has nothing to
    // visit.
    if (n == T.nlev && T.nnest[n] == 0) --T.nlev;
    return 0;
}

int decompose() {
    W.items = 0;
    T.iworkmax = 0;
    T.nnest.fill(0);
    for (int n = T.nlev; n >= 0; --n)
        if (decompose_level(n) != 0) return 1;
    if (W.nlist != 1)
        return rpn_fail("ERROR in EXRPN: invalid substring decomposition: NCODE = " + integer_to_char(W.nlist));
    // Numbers handed out and then taken back hold no item.
    for (int w = W.items + 1; w <= T.iworkmax; ++w) T.ncwork[w] = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// LOOP bookkeeping.

bool is_loop_item(int w) { return T.ncwork[w] >= 1 && rpn_is_loop_code(T.icwork[w][T.ncwork[w]]); }

// The parents of item y must lead to item top.
int check_tree(int y, int top) {
    int z = y;
    for (int steps = 0; z != top; ++steps) {
        // A path longer than the number of possible items must be a cycle, so the climb ends in an
        // error instead of running on.
        if (z == 0 || steps > max_work_items) return rpn_fail("ERROR in EXRPN: tree pointer error");
        z = W.parent[z];
    }
    return 0;
}

// Visits the items below a LOOP item's argument x; body: a LOOP's body (marks loopflag and
// descends into a nested LOOP only through an argument not yet claimed), else its range
// (marks looprang everywhere).
int mark_tree(int x, int loop_item, int loop, bool body) {
    std::array<int, max_work_items + 1> pending{};
    std::array<bool, max_work_items + 1> seen{};
    int npending = 0;
    pending[++npending] = x;
    while (npending > 0) {
        const int y = pending[npending--];
        if (y < 1 || y > max_work_items || seen[y]) continue;
        seen[y] = true;
        if (check_tree(y, loop_item) != 0) return 1;
        if (!body) {
            T.looprang[y] = true;
        } else if (T.loopflag[y] == 0) {
            // The first LOOP to claim an item keeps it. record_items works from the deepest level
            // up, so an inner LOOP has claimed its body before the outer one gets here.
            T.loopflag[y] = loop;
        }
        if (body && is_loop_item(y)) {
            const ExprCode& argument = T.icwork[y][1];
            if (is_reference(argument) && T.loopflag[argument.value] == 0 && npending < max_work_items)
                pending[++npending] = argument.value;
            continue;
        }
        for (int p = 1; p <= T.ncwork[y]; ++p)
            if (is_reference(T.icwork[y][p]) && npending < max_work_items) pending[++npending] = T.icwork[y][p].value;
    }
    return 0;
}

int record_loop(int w) {
    const int loop = T.icwork[w][T.ncwork[w]].count;
    if (loop < 1 || loop > max_loop_functions) return rpn_fail(rpn_too_complex("more than 6 LOOP functions"));
    // The three codes are the body, the range and the function itself, in that order.
    if (T.ncwork[w] != 3) return rpn_fail("ERROR in EXRPN: function has wrong number of codes");
    T.lpwork[loop] = w;
    T.loopconv[loop] = true;
    T.loopflag[w] = loop;

    const ExprCode& body = T.icwork[w][1];
    if (body.kind == TOKEN_NUMVAR || body.kind == TOKEN_CONSTANT) {
        // A body that is a plain variable or constant has no item of its own, so the LOOP item
        // stands in for it.
        T.iarg[loop] = w;
    } else if (is_reference(body)) {
        T.iarg[loop] = body.value;
        if (mark_tree(body.value, w, loop, true) != 0) return 1;
    } else {
        return rpn_fail("argument of LOOP is wrong type");
    }

    const ExprCode& range = T.icwork[w][2];
    if (range.kind == TOKEN_NUMVAR) {
        // The sign tells the two sources apart: variable number 12 is stored as -12, while a range
        // computed by item 7 is stored as 7.
        T.irang[loop] = -range.value;
    } else if (range.kind == TOKEN_CONSTANT || range.kind == TOKEN_IMMEDIATE) {
        // A one-element range (a number, or a one-entry list folded into one): the engine
        // reads it from the LOOP item's own second code.
        T.irang[loop] = 0;
    } else if (is_reference(range)) {
        T.irang[loop] = range.value;
        if (mark_tree(range.value, w, loop, false) != 0) return 1;
    } else {
        return rpn_fail("LOOP function range is wrong type");
    }
    return 0;
}

int record_items() {
    for (int n = T.nlev; n >= 0; --n) {
        for (int p = 1; p <= T.nnest[n]; ++p) {
            const int w = T.inest[n][p];
            if (T.ncwork[w] == 0) continue;
            const ExprCode& last = T.icwork[w][T.ncwork[w]];
            // The hundreds of the count field hold the number of indices: 203 gives 2.
            W.nindices[w] = rpn_has_index_list(last) ? last.count / 100 : 0;
            if (rpn_is_loop_code(last) && record_loop(w) != 0) return 1;
        }
    }
    return 0;
}

// A LOOP item met on the path down the first argument of LOOP i is nested in it: its loopflag
// becomes i, which tells the evaluator so.
int mark_nested_loops() {
    const int loops = std::min(rectangular_fill.nloopf, max_loop_functions);
    for (int i = 1; i <= loops; ++i) {
        const int w = T.lpwork[i];
        if (w == 0 || !is_reference(T.icwork[w][1])) continue;
        int current = T.icwork[w][1].value;
        int column = 1;
        for (int guard = 0; guard < 100000; ++guard) {
            if (is_loop_item(current)) {
                T.loopflag[current] = i;
                // The walk returns to the parent and searches again from one column further on. It
                // may meet the same LOOP again before passing it, which only sets the same flag
                // once more.
                current = W.parent[current];
                if (current == w) break;
                if (current == 0) return rpn_fail("ERROR in EXRPN: tree pointer error");
                ++column;
            }
            int found = 0;
            for (int p = column; p <= T.ncwork[current] && found == 0; ++p)
                if (is_reference(T.icwork[current][p])) found = T.icwork[current][p].value;
            if (found == 0) break;
            current = found;
        }
    }
    return 0;
}

// wrktab outlasts a conversion. A LOOP number not used this time would otherwise keep an old
// lpwork entry, which mark_nested_loops could follow into unrelated items.
void reset_loop_entries() {
    for (int l = 1; l <= max_loop_functions; ++l) {
        T.iarg[l] = 0;
        T.irang[l] = 1;
        T.itop[l] = 0;
        T.looplev[l] = 0;
        T.ranglev[l] = 0;
        T.lpwork[l] = 0;
        T.loopconv[l] = false;
    }
}

}  // namespace

// The order is fixed: ranges are shifted on finished levels, items are cut from the shifted
// levels, and nested LOOPs are marked last because that step reads the lpwork entries and
// overwrites loopflag values set by record_items.
int rpn_decompose() {
    reset_loop_entries();
    if (assign_levels() != 0) return 1;
    if (place_loop_ranges() != 0) return 1;
    if (decompose() != 0) return 1;
    if (record_items() != 0) return 1;
    return mark_nested_loops();
}
