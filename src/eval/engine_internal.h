// Working state of the numeric evaluation engine and the pieces its files share: the
// per-item results, the failure helpers, operand views and the element interpreter.
// Private to the engine (engine*.cpp); everybody else calls excalx (eval/engine.h).
#pragma once

#include "eval/engine.h"
#include "eval/expr_records.h"
#include "store/pool.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Largest element count of one result array: pool addresses are 32-bit element offsets.
inline constexpr std::int64_t engine_max_elements = 2147483647;

// What the engine knows about one work item during a call.
struct EngineItem {
    double works = 0.0;                     // scalar result
    std::int32_t worka = 0;                 // pool address of the result array (0 none)
    std::array<std::int64_t, 4> idwork{};   // result extents 1..3
    std::array<std::int64_t, 4> iloop{};    // loop counter extents 1..3
    std::int64_t lnwork = 0;                // elements of the result (0: a scalar)
    std::int64_t oldsize = 0;               // elements allocated for worka
    int owner = 0;                          // the item that made worka: itself, or an operand
                                            // whose dead array it writes over
    int ordrd = 0;                          // order flag of a vector result
    bool evalflag = false;                  // the size pre-pass has run
    bool ran = false;                       // computed in this call: `works` holds its value
    std::array<std::int64_t, 4> idmax{};    // largest extents met over the loop iterations
    // A loop range kept as its start and increment instead of an array (element k is
    // (k-1)*range_step + range_start, as the range code computes it).
    bool unstored_range = false;
    double range_start = 0.0;
    double range_step = 0.0;
    // What a fast path left for the other items of this call to pick up. It belongs to
    // the call that set it and to nothing after it: excalx clears it for every item as it
    // starts and again as it returns, so no later statement can read it.
    struct Deferred {
        // A ROLL of a vector left uncomputed, its elements made by its element-wise readers
        // as they read them (roll_stretch over roll_x[0 .. roll_n-1]): it holds no array.
        bool rolled = false;
        const double* roll_x = nullptr;
        std::int64_t roll_n = 0;
        std::int64_t roll_m = 0;
        double roll_s = 0.0;
        double roll_f = 0.0;
        // An element-wise vector whose only reader is WHERE, run a stretch at a time with the
        // indices of its nonzero elements (from 1) gathered at the front of its array as it
        // went: their count (-1: the array holds the elements).
        std::int64_t where_count = -1;
    } deferred;
};

struct EngineState {
    std::array<EngineItem, max_work_items + 1> items{};
};
constinit inline EngineState engine_state;

// A failure: the message (cut to 80 characters) goes to the error record; returns 1.
int engine_fail(std::string_view message);
// The element count of extents 1..nd, saturated just above engine_max_elements so that an
// impossible size fails as an allocation instead of overflowing.
std::int64_t element_product(const std::array<std::int64_t, 4>& ext, int nd);

// A failure already reported by the routine that met it: the message stays blank.
int engine_fail_reported();
// The interrupt key stopped the evaluation: "evaluation interrupted"; returns 1.
int engine_interrupted();
// Zeroes, or copies, count elements in stretches with a look at the interrupt flag before
// each: a matrix result or a private copy of one can be tens of megabytes, its pages brought
// in as it is written. False, the rest left undone, once the key is pressed.
[[nodiscard]] bool zero_elements(double* to, std::int64_t count);
[[nodiscard]] bool copy_elements(const double* from, std::int64_t count, double* to);
// Reals a routine works on for the length of its call (a private copy of a matrix argument,
// say): a pool array, so that the pages of arrays freed earlier in the session, still in
// memory, are used again rather than fresh ones; from the heap when the pool has no block of
// that size. Given back when it goes.
class ScratchReals {
public:
    ScratchReals() = default;
    ScratchReals(const ScratchReals&) = delete;
    ScratchReals& operator=(const ScratchReals&) = delete;
    ~ScratchReals() { release(); }
    // count undefined reals in place of what it held. False, after the message, when neither
    // the pool nor the heap has them.
    [[nodiscard]] bool make(std::int64_t count);
    double* get() const { return data_; }
    double& operator[](std::size_t i) const { return data_[i]; }

private:
    void release();
    std::int32_t address_ = 0;  // the pool array, 0 none
    std::int64_t count_ = 0;
    std::unique_ptr<double[]> heap_;
    double* data_ = nullptr;
};

// Read-only view of an operand that the array operators, lists and root codes use:
// a numeric variable, a work-item result, a numeric subvariable or a plain number.
struct OperandView {
    int nd = 0;                             // 0 scalar, 1..3 dimensions
    std::array<std::int64_t, 4> ext{0, 1, 0, 0};
    const double* data = nullptr;           // element 1 (arrays only)
    double scalar = 0.0;
    int order = 0;                          // order flag of a vector
    std::int64_t count() const {
        std::int64_t n = 1;
        for (int d = 1; d <= nd; ++d) n *= ext[d];
        return nd == 0 ? 1 : n;
    }
};
// The operand that code stands for. 0, or 1 after a failure (a DUMMY outside its loop,
// a quote string, a code that is no operand).
[[nodiscard]] int operand_view(const ExprCode& code, OperandView& view);

// Size pre-pass of work item w (element-wise, array operator or list): shapes and checks
// the operands and sets the item's loop extents, element count and result extents.
[[nodiscard]] int size_item(int w);
// True (1) when item w is a bare range start:end:step whose three values are known scalars now;
// start and step are then set. A failing check answers 0: the item then runs as usual.
[[nodiscard]] int plain_range_item(int w, double& start, double& step);
// Size pre-passes of the array operators and the lists (called by size_item).
[[nodiscard]] int size_array_operator(int w);
[[nodiscard]] int size_list(int w);
// Runs an element-wise item over its elements.
[[nodiscard]] int run_elementwise(int w);
// An element-wise vector only WHERE reads (engine.cpp) runs on every core a stretch of this
// many elements at a time (rounded to whole tasks): the positions its tasks find wait in a
// buffer of the stretch until they are appended in order. The tests make it short.
inline std::int64_t where_stretch_length = std::int64_t{1} << 18;
// Runs element-wise vector item w over its elements without keeping them: the positions (from
// 1) of those that are not 0 are written in order at out, `count` of them. Each block's values
// are computed as run_elementwise computes them. out may be the item's own array (never
// written ahead of the elements found). 0, or 1 as run_elementwise.
[[nodiscard]] int run_elementwise_nonzero(int w, double* out, std::int64_t& count);
// True when items w1 and w2, run one after the other, may run as one pass over their elements
// (run_elementwise_pair): element-wise items of plain codes with the same number of loops,
// whose operands are read without subscripts, so that no block can fail.
bool may_run_as_pair(int w1, int w2);
// Items write their results over the arrays of dead operands (may_write_over); the tests turn
// it off to compare the two ways.
inline bool write_over_dead_operands = true;
// True when item w may write its result over the array of item v, which no other code reads:
// w is element-wise, none of its codes can fail or reads elements other than its own, and it
// reads v whole, laid out as its own elements, so each element of v is read before the same
// element of the result is written.
bool may_write_over(int w, int v);
// Runs sized items w1 and w2 as run_elementwise(w1) then run_elementwise(w2) would: when
// both have the same elements, enough of them to use every core, and w2 reads w1 only at its
// own elements, each stretch of elements goes through both items at once (the workers are
// woken once, and the stretch of w1 is still in the cache when w2 reads it).
[[nodiscard]] int run_elementwise_pair(int w1, int w2);
// True when the items of a conversion, in evaluation order, may run again for variants of its
// scalars (excalx_variants): element-wise items of plain codes over the same elements that
// read operands without subscripts, each earlier item read only at the reader's own elements.
bool may_run_variants(std::span<const int> items);
// Runs the sized items (the last one the root, whose result stays untouched) once for every
// variant, handing the root's values to the sink. 0, or 1 after a failing block or an
// interrupt (nothing reported).
[[nodiscard]] int run_elementwise_variants(std::span<const int> items, std::span<const ExcalxVariant> variants,
                                           const ExcalxVariantSink& sink);
// Element-wise items of plain codes with at least this many elements run on every core;
// below it, waking the workers costs more than it saves (measured with
// SIN(X)*EXP(-X/10)+X**2). The tests set it to 1 and to the largest value to compare the
// two paths.
inline std::int64_t elementwise_parallel_min = 100000;
// True when item w, the scalar body of loop l, may run many passes at once: an element-wise
// item of plain codes that reads only numbers, unchanging scalars, elements of arrays and
// the dummy of loop l.
bool scalar_body_runs_per_block(int w, int l);
// Runs such a body for n passes at once: pass k + 1 (k from 0) with the dummy of loop l at
// dummies[k] gives values[k]. 0, or 1 with the message of the first failing pass.
[[nodiscard]] int run_scalar_body(int w, int l, const double* dummies, std::int64_t n, double* values);
// Parts of an element-wise item kept from one call to the next (eval/engine_parts.cpp).
// While a caller that evaluates one expression many times asks for it (excalx_keep_parts),
// a serial run of an element-wise item of plain codes keeps the values of its costly parts (a
// subexpression with a function whose sibling reads a scalar that it does not read) and, in
// the next call, reads them instead of running their codes when every scalar and every array
// that the part reads holds, bit for bit, what it held when they were computed: the same
// operations on the same values give the same values.
struct KeptPart {
    int first = 0;                       // codes first .. last compute the part
    int last = 0;
    std::vector<int> scalars;            // the scalars it reads (slots), directly or through items
    std::vector<double> scalar_values;   // their values when `values` were computed
    std::vector<double> values;          // one per element of the item
    bool filled = false;                 // `values` hold the part for scalar_values
    bool use = false;                    // this call reads `values`
    bool fill = false;                   // this call runs the codes and writes `values`
};
struct KeptParts {
    std::vector<KeptPart> parts;
    // Per code 0 .. ncodes in this call: bit 1 a used part starts there, bit 2 a filled part ends there.
    std::vector<unsigned char> marks;
};
// True while a caller asks for parts to be kept (excalx_keep_parts).
bool keeping_parts();
// The parts of item w for this call (nullptr: run every code as usual).
KeptParts* prepare_kept_parts(int w, std::int64_t total, const std::array<std::int64_t, 4>& iloop);
// The run of the item is over (status 0: every block ran): the parts computed in it are kept.
void finish_kept_parts(KeptParts& parts, int status);
// Scalar functions that only compute: no messages, no failures, no random numbers, no user
// code. Items made of such codes may run a block of elements per code (engine_elements.cpp).
bool is_plain_function(int f);
// The used part that starts at code c and ends last among them.
const KeptPart& kept_part_at(const KeptParts& parts, int c);

// Runs an array-operator item.
[[nodiscard]] int run_array_operator(int w);
// Runs a list item.
[[nodiscard]] int run_list(int w);

// The LOOP-family bookkeeping of one call (per LOOP number 1..6). Each loop keeps the current
// value of its own dummy, so a dummy may live in any slot of the variable table.
struct EngineLoops {
    std::array<std::int64_t, max_loop_functions + 1> jcnt{};    // current pass, from 1
    std::array<std::int64_t, max_loop_functions + 1> jloop{};   // passes (range length)
    std::array<std::int64_t, max_loop_functions + 1> iargsz{};  // largest range length met
    std::array<int, max_loop_functions + 1> ntop{};             // level a new pass starts at
    std::array<std::int32_t, max_loop_functions + 1> dummy{};   // current dummy value
    std::array<std::int64_t, max_loop_functions + 1> cleared{}; // result elements zeroed so far
    std::array<bool, max_loop_functions + 1> active{};          // belongs to this conversion
    bool any = false;                                           // some loop is active
    bool first_pass_done = false;                               // sizing pass over
    bool sizing = false;    // items are only being sized: operands may have no data yet
    // The item being sized lies in a loop body: its scalar subscripts change from pass to
    // pass, so they are checked when the elements are read, not beforehand.
    bool unchecked_subscripts = false;
};
constinit inline EngineLoops engine_loops;

// The current value of the DUMMY scalar that code names (its count field is the loop that
// owns it). 0, or 1 (nothing reported) when no running loop owns it.
[[nodiscard]] int dummy_value(const ExprCode& code, double& value);
// Sets up the loop tables for a call; true when the conversion holds loop functions.
bool start_loops();
// Item w has just computed a range: the loops it serves that have not started take its first value.
[[nodiscard]] int range_computed(int w);
// True when item w computes the whole range of an active loop.
bool is_loop_range_item(int w);
// True when item w is the function item of an active loop.
bool is_loop_function_item(int w);
// The loop-family item w met during the sizing pass or the evaluation pass. restart_level
// is set to the level the walk must restart at (-1: go on with the next item).
[[nodiscard]] int size_loop_function(int w, int& restart_level);
[[nodiscard]] int run_loop_function(int w, int& restart_level);
// The bookkeeping after the last item of level n. restart_level as above.
[[nodiscard]] int end_loop_level(int n, int& restart_level);

// The function code of a function item and its arguments (codes 1..narg).
struct FunctionCall {
    int fn = 0;
    int narg = 0;
    const ExprCode* args = nullptr;  // args[0] is argument 1
};
[[nodiscard]] int function_call(int w, FunctionCall& call);
// Sets the result extents ext[1..nd] of item w, its loop extents and element count.
void set_item_shape(EngineItem& item, const std::array<std::int64_t, 4>& ext, int nd);

// Whole-array built-in functions (array_functions*.cpp).
[[nodiscard]] int size_array_function(int w);
[[nodiscard]] int run_array_function(int w);

// The result array of item w as 8-byte reals, element 1 at index 0 (nullptr when none).
inline double* item_data(int w) {
    const EngineItem& item = engine_state.items[w];
    return item.oldsize > 0 ? r8_ptr(item.worka) : nullptr;
}
