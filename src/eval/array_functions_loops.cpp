// The LOOP-family functions LOOP, SUM, PROD, RSUM and RPROD: the loop tables of one engine
// call, the dummy values, the sizing of each loop's result over all its passes and the block
// that folds the body's value of each pass into the result. Called by the engine's level
// walk (engine.cpp), which restarts the walk at the level this file names.
#include "eval/engine_internal.h"

#include "platform/interrupt.h"
#include "eval/function_table.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool valid_loop(int l) { return l >= 1 && l <= max_loop_functions && engine_loops.active[l]; }

int loop_of(int w) { return wrktab.icwork[w][wrktab.ncwork[w]].count; }

bool slab_per_pass(int fn) { return fn == FN_LOOP || fn == FN_RSUM || fn == FN_RPROD; }

// The values of loop l's range.
struct Range {
    const double* data = nullptr;
    std::int64_t n = 0;
    bool from_item = false;
    double single = 0.0;  // a one-element range written as a number; data points here
    bool unstored = false;  // no data: element k is (k-1)*step + start
    double start = 0.0;
    double step = 0.0;
    double at(std::int64_t k) const {
        return unstored ? static_cast<double>(k - 1) * step + start : data[k - 1];
    }
};

int range_of(int l, Range& r) {
    const int source = wrktab.irang[l];
    if (source == 0) {
        // The range is the number written as the LOOP item's second code.
        const int w = wrktab.lpwork[l];
        OperandView v;
        if (w < 1 || w > max_work_items || wrktab.ncwork[w] < 3 || operand_view(wrktab.icwork[w][2], v) != 0) return 1;
        if (v.nd != 0) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
        r.single = v.scalar;
        r.data = &r.single;
        r.n = 1;
        return 0;
    }
    if (source > 0) {
        if (source > max_work_items) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(source));
        const EngineItem& item = engine_state.items[source];
        r.from_item = true;
        if (wrktab.ndwork[source] == 0) {
            r.data = &item.works;
            r.n = 1;
            return 0;
        }
        r.n = item.idwork[1];
        if (item.unstored_range) {
            r.unstored = true;
            r.start = item.range_start;
            r.step = item.range_step;
            return 0;
        }
        r.data = item_data(source);
        if (r.n > 0 && r.data == nullptr) return engine_fail("the range is a null set");
        return 0;
    }
    const int v = -source;
    if (v < 1 || v > numeric_variables.varmax || numeric_entry(v).name_length == 0)
        return engine_fail("the RPN code is invalid: variable# " + integer_to_char(v));
    const numeric_variable_entry& e = numeric_entry(v);
    if (e.kind == kind_scalar) {
        r.data = &scalar_value(e.data);
        r.n = 1;
        return 0;
    }
    r.n = e.size1;
    r.data = r.n > 0 ? r8_ptr(e.data) : nullptr;
    return 0;
}

int range_length(int l, std::int64_t& n) {
    Range r;
    if (range_of(l, r) != 0) return 1;
    if (r.n < 1) return engine_fail("the range is a null set");
    n = r.n;
    return 0;
}

// The dummy of loop l takes range element k (1-based), truncated toward zero.
int set_dummy(int l, std::int64_t k) {
    Range r;
    if (range_of(l, r) != 0) return 1;
    if (k < 1 || k > r.n) return engine_fail("the range is a null set");
    int value = 0;
    if (checked_int(r.at(k), value) != 0)
        return engine_fail("loop range value is not a whole number within the integer range");
    engine_loops.dummy[l] = value;
    return 0;
}

// Shape of the body (argument 1) of a loop function item.
int body_shape(int w, OperandView& body) {
    const ExprCode& code = wrktab.icwork[w][1];
    if (wrktab.ncwork[w] < 2) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
    if (code.kind == TOKEN_NUMVAR && code.value >= 1 && code.value <= numeric_variables.varmax) {
        const numeric_variable_entry& e = numeric_entry(code.value);
        if (e.kind == kind_scalar && e.status == status_dummy) {
            body = {};
            return dummy_value(code, body.scalar) != 0 ? engine_fail("LPFLAG is zero 4") : 0;
        }
    }
    // While sizing, the body's items have their shapes but not yet their values.
    const bool was = engine_loops.sizing;
    engine_loops.sizing = !engine_loops.first_pass_done;
    const int status = operand_view(code, body);
    engine_loops.sizing = was;
    return status;
}

std::int64_t product(const std::array<std::int64_t, 4>& ext, int nd) { return element_product(ext, nd); }

// Restart of the walk for the next pass of loop l, or none when it is complete.
int advance(int l, int& restart_level) {
    ++engine_loops.jcnt[l];
    if (engine_loops.jcnt[l] > engine_loops.jloop[l]) return 0;
    // A long loop is where Ctrl-C is pressed: end the evaluation at the next pass.
    if (interrupt_pending()) return engine_interrupted();
    if (set_dummy(l, engine_loops.jcnt[l]) != 0) return 1;
    restart_level = engine_loops.ntop[l];
    return 0;
}

// The result of a loop function is cleared as the passes reach it, in stretches of this many
// elements, the interrupt flag polled before each: a LOOP of a thousand million passes neither
// takes its gigabytes before the first pass nor keeps Ctrl-C waiting while it clears them.
constexpr std::int64_t clear_stretch = std::int64_t{1} << 16;

// Zeroes the result of loop l (item w) up to element `upto` (0-based, exclusive).
int clear_result(int w, int l, std::int64_t upto) {
    const EngineItem& item = engine_state.items[w];
    double* out = item_data(w);
    std::int64_t& cleared = engine_loops.cleared[l];
    upto = std::min(upto, item.oldsize);
    if (out == nullptr) return 0;
    while (cleared < upto) {
        if (interrupt_pending()) return engine_interrupted();
        const std::int64_t end = std::min(item.oldsize, cleared + clear_stretch);
        std::fill(out + cleared, out + end, 0.0);
        cleared = end;
    }
    return 0;
}

// Loop l has made its last pass: what no pass reached is zero as well.
int clear_rest(int w, int l) { return clear_result(w, l, engine_state.items[w].oldsize); }

// Folds b into the result of pass j of a loop with function fn.
int combine(int w, int fn, std::int64_t j, const OperandView& b) {
    EngineItem& item = engine_state.items[w];
    if (wrktab.ndwork[w] == 0) {
        const double v = b.nd == 0 ? b.scalar : 0.0;
        if (b.nd != 0) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
        item.works = j == 1 ? v : fn == FN_SUM ? item.works + v : item.works * v;
        return 0;
    }
    double* out = item_data(w);
    const std::int64_t rows = std::max<std::int64_t>(item.idwork[1], 1);
    const std::int64_t cols = std::max<std::int64_t>(item.idwork[2], 1);
    const std::int64_t r = b.nd == 0 ? 1 : b.ext[1];
    const std::int64_t c = b.nd >= 2 ? b.ext[2] : 1;
    const std::int64_t slab = b.nd == 0 ? 1 : b.nd == 1 ? rows : rows * cols;
    const std::int64_t base = slab_per_pass(fn) ? (j - 1) * slab : 0;
    const std::int64_t previous = base - slab;
    if (r > rows || (b.nd >= 2 && c > cols) || base + (c - 1) * rows + r > item.oldsize || out == nullptr)
        return engine_fail("loop body changed its size from one pass to the next");
    if (clear_result(w, loop_of(w), base + slab) != 0) return 1;
    const bool add = fn == FN_SUM || fn == FN_RSUM;
    for (std::int64_t k = 0; k < c; ++k) {
        for (std::int64_t i = 0; i < r; ++i) {
            const std::int64_t off = k * rows + i;
            const double v = b.nd == 0 ? b.scalar : b.data[k * r + i];
            double& to = out[base + off];
            if (fn == FN_LOOP || j == 1) to = v;
            else if (fn == FN_SUM || fn == FN_PROD) to = add ? to + v : to * v;
            else to = add ? out[previous + off] + v : out[previous + off] * v;
        }
    }
    return 0;
}

// ---- all passes at once -------------------------------------------------------------------------
// A loop whose body is one scalar item of plain codes (SUM(V[I]*V[I], I, 1:N), say) runs the
// body for a stretch of passes as one element-wise run, the dummy taking one value per
// element, and then folds the values in pass order through the same `combine`: every result
// and message is that of one pass at a time, without a walk of the levels per pass.

constexpr std::int64_t passes_at_once = 65536;

// The body item of loop l when the loop may run its passes at once, else 0. Only the loop
// function item, the body and the range items may lie on the levels a pass runs again.
int vector_body(int w, int l) {
    int loops = 0;
    for (int k = 1; k <= max_loop_functions; ++k) loops += engine_loops.active[k] ? 1 : 0;
    const ExprCode& code = wrktab.icwork[w][1];
    if (loops != 1 || wrktab.ncwork[w] < 2 || code.kind != TOKEN_WORKITEM || code.count > 0) return 0;
    const int body = code.value;
    if (!scalar_body_runs_per_block(body, l)) return 0;
    const int low = std::max(wrktab.looplev[l], 0);
    const int high = std::min(engine_loops.ntop[l], max_level);
    bool body_seen = false;
    for (int n = low; n <= high; ++n) {
        const int count = std::min(wrktab.nnest[n], max_items_per_level);
        for (int p = 1; p <= count; ++p) {
            const int x = wrktab.inest[n][p];
            if (x < 1 || x > max_work_items || wrktab.ncwork[x] <= 0 || x == w) continue;
            if (x == body && n > low) {
                body_seen = true;
                continue;
            }
            if (!wrktab.looprang[x] || wrktab.cdwork[x] != ITEM_ELEMENTWISE) return 0;
        }
    }
    return body_seen ? body : 0;
}

// Runs every pass of loop l (function fn, item w, body item body). 0, or 1 after the message
// the first failing pass would give.
int run_all_passes(int w, int l, int fn, int body) {
    Range r;
    if (range_of(l, r) != 0) return 1;
    const std::int64_t total = engine_loops.jloop[l];
    std::vector<double> dummies;
    std::vector<double> values;
    for (std::int64_t from = 1; from <= total; from += passes_at_once) {
        const std::int64_t n = std::min(passes_at_once, total - from + 1);
        dummies.resize(static_cast<std::size_t>(n));
        values.resize(static_cast<std::size_t>(n));
        // A range value that is no whole number ends the loop before its pass, as set_dummy does.
        std::int64_t good = 0;
        int bad_dummy = 0;
        for (; good < n; ++good) {
            int value = 0;
            if (checked_int(r.at(from + good), value) != 0) {
                bad_dummy = 1;
                break;
            }
            dummies[static_cast<std::size_t>(good)] = value;
        }
        if (good > 0 && run_scalar_body(body, l, dummies.data(), good, values.data()) != 0) return 1;
        OperandView pass;
        for (std::int64_t k = 0; k < good; ++k) {
            pass.scalar = values[static_cast<std::size_t>(k)];
            if (combine(w, fn, from + k, pass) != 0) return 1;
        }
        if (good > 0) {
            engine_loops.dummy[l] = static_cast<std::int32_t>(dummies[static_cast<std::size_t>(good - 1)]);
            engine_state.items[body].works = values[static_cast<std::size_t>(good - 1)];
        }
        if (bad_dummy != 0) return engine_fail("loop range value is not a whole number within the integer range");
    }
    engine_loops.jcnt[l] = total + 1;
    return clear_rest(w, l);
}

}  // namespace

int dummy_value(const ExprCode& code, double& value) {
    const int l = code.count;
    if (!valid_loop(l)) return 1;
    value = engine_loops.dummy[l];
    return 0;
}

bool start_loops() {
    EngineLoops& s = engine_loops;
    s = {};
    for (int l = 1; l <= max_loop_functions; ++l) {
        const int w = wrktab.lpwork[l];
        s.active[l] = wrktab.loopconv[l] && w >= 1 && w <= max_work_items && wrktab.ncwork[w] > 0;
        s.jcnt[l] = 1;
        s.jloop[l] = 2;
        s.any = s.any || s.active[l];
    }
    // A range held in a variable is known at once: the body may be sized with its first value.
    for (int l = 1; l <= max_loop_functions; ++l) {
        Range r;
        if (s.active[l] && wrktab.irang[l] <= 0 && range_of(l, r) == 0 && r.n >= 1) (void)set_dummy(l, 1);
    }
    experr.errmes.clear();
    return s.any;
}

int range_computed(int w) {
    for (int l = 1; l <= max_loop_functions; ++l) {
        if (!engine_loops.active[l] || wrktab.irang[l] != w || engine_loops.jcnt[l] != 1) continue;
        Range r;
        if (range_of(l, r) != 0) return 1;
        if (r.n >= 1 && set_dummy(l, 1) != 0) return 1;
    }
    return 0;
}

bool is_loop_range_item(int w) {
    for (int l = 1; l <= max_loop_functions; ++l)
        if (engine_loops.active[l] && wrktab.irang[l] == w) return true;
    return false;
}

bool is_loop_function_item(int w) {
    if (!engine_loops.any || wrktab.cdwork[w] != ITEM_ARRAY_FUNCTION) return false;
    const ExprCode& last = wrktab.icwork[w][wrktab.ncwork[w]];
    if (last.kind != TOKEN_FUNCTION) return false;
    const int fn = last.value;
    const bool family = fn == FN_LOOP || fn == FN_SUM || fn == FN_PROD || fn == FN_RSUM || fn == FN_RPROD;
    return family && valid_loop(last.count) && wrktab.lpwork[last.count] == w;
}

int size_loop_function(int w, int& restart_level) {
    restart_level = -1;
    const int l = loop_of(w);
    const int fn = wrktab.icwork[w][wrktab.ncwork[w]].value;
    EngineLoops& s = engine_loops;
    EngineItem& item = engine_state.items[w];
    item.evalflag = true;
    s.ntop[l] = std::min(wrktab.itop[l], wrktab.nlev);
    const bool rectangular = rectangular_fill.recfil;
    if (!rectangular || s.jcnt[l] == 1) {
        OperandView body;
        if (body_shape(w, body) != 0) return 1;
        const int d = body.nd;
        if (slab_per_pass(fn) && d >= 3) return engine_fail("the RPN code is invalid: workspace# " + integer_to_char(w));
        item.lnwork = d == 0 ? 0 : product(body.ext, d);
        item.iloop = {0, 0, 0, 0};
        item.idwork = {0, 0, 0, 0};
        for (int k = 1; k <= d; ++k) {
            item.iloop[k] = item.idwork[k] = body.ext[k];
            item.idmax[k] = rectangular ? body.ext[k] : std::max(item.idmax[k], body.ext[k]);
        }
        std::int64_t n = 0;
        if (range_length(l, n) != 0 || set_dummy(l, 1) != 0) return 1;
        s.jloop[l] = n;
        s.iargsz[l] = rectangular ? n : std::max(s.iargsz[l], n);
        if (slab_per_pass(fn)) {
            item.idwork[d + 1] = s.iargsz[l];
            item.idmax[d + 1] = rectangular ? s.iargsz[l] : std::max(item.idmax[d + 1], s.iargsz[l]);
        }
        // Every pass of a rectangular fill has the same shape: no need to size them all.
        if (rectangular) s.jcnt[l] = s.jloop[l];
    }
    if (s.jcnt[l] < s.jloop[l]) return advance(l, restart_level);
    return 0;
}

int run_loop_function(int w, int& restart_level) {
    restart_level = -1;
    const int l = loop_of(w);
    const int fn = wrktab.icwork[w][wrktab.ncwork[w]].value;
    EngineLoops& s = engine_loops;
    EngineItem& item = engine_state.items[w];
    const std::int64_t j = s.jcnt[l];
    if (j == 1) {
        std::int64_t n = 0;
        if (range_length(l, n) != 0) return 1;
        s.jloop[l] = n;
        // The result is cleared a stretch ahead of the passes (combine) and at the end.
        s.cleared[l] = 0;
        item.works = fn == FN_PROD ? 1.0 : 0.0;
        if (n > 1) {
            if (const int body = vector_body(w, l); body != 0) return run_all_passes(w, l, fn, body);
        }
    }
    if (j > s.jloop[l]) return clear_rest(w, l);
    OperandView body;
    if (body_shape(w, body) != 0 || combine(w, fn, j, body) != 0 || advance(l, restart_level) != 0) return 1;
    return s.jcnt[l] > s.jloop[l] ? clear_rest(w, l) : 0;
}

int end_loop_level(int n, int& restart_level) {
    restart_level = -1;
    EngineLoops& s = engine_loops;
    for (int l = 1; l <= max_loop_functions; ++l) {
        if (!s.active[l]) continue;
        const bool mid = s.jcnt[l] > 1 && wrktab.loopflag[wrktab.lpwork[l]] == l;
        if (mid || (wrktab.ranglev[l] != n && wrktab.looplev[l] != n)) continue;
        s.jcnt[l] = 1;
        // A range computed inside another loop's body may not exist yet during sizing.
        Range r;
        if (range_of(l, r) != 0) return 1;
        if (r.n >= 1 && set_dummy(l, 1) != 0) return 1;
    }
    if (n != wrktab.mnarg) return 0;
    if (s.first_pass_done) {
        s.first_pass_done = false;
        return 0;
    }
    for (int l = 1; l <= max_loop_functions; ++l) {
        if (!s.active[l]) continue;
        s.jcnt[l] = 1;
        if (set_dummy(l, 1) != 0) return 1;
        EngineItem& item = engine_state.items[wrktab.lpwork[l]];
        const int nd = std::clamp(wrktab.ndwork[wrktab.lpwork[l]], 0, 3);
        for (int k = 1; k <= nd; ++k) item.idwork[k] = item.idmax[k];
        item.iloop = item.idwork;
        // Room for every pass: the largest extents, or one scalar per pass.
        // A scalar SUM or PROD keeps its value in `works`: it needs no array.
        item.lnwork = nd == 0 ? 0 : product(item.idwork, nd);
        if (item_data(wrktab.lpwork[l]) != nullptr)
            std::fill(item_data(wrktab.lpwork[l]), item_data(wrktab.lpwork[l]) + item.oldsize, 0.0);
    }
    s.first_pass_done = true;
    restart_level = wrktab.mxtop;
    return 0;
}
