// Working state of the numeric evaluation engine and the pieces its files share: the
// per-item results, the failure helpers, operand views and the element interpreter.
// Private to the engine (engine*.cpp); everybody else calls excalx (eval/engine.h).
#pragma once

#include "eval/expr_records.h"
#include "store/pool.h"

#include <array>
#include <cstdint>
#include <string_view>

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
    int ordrd = 0;                          // order flag of a vector result
    bool evalflag = false;                  // the size pre-pass has run
};

struct EngineState {
    std::array<EngineItem, max_work_items + 1> items{};
};
inline EngineState engine_state;

// A failure: the message (cut to 80 characters) goes to the error record; returns 1.
int engine_fail(std::string_view message);
// The element count of extents 1..nd, saturated just above engine_max_elements so that an
// impossible size fails as an allocation instead of overflowing.
std::int64_t element_product(const std::array<std::int64_t, 4>& ext, int nd);

// A failure already reported by the routine that met it: the message stays blank.
int engine_fail_reported();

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
// Size pre-passes of the array operators and the lists (called by size_item).
[[nodiscard]] int size_array_operator(int w);
[[nodiscard]] int size_list(int w);
// Runs an element-wise item over its elements.
[[nodiscard]] int run_elementwise(int w);
// Runs an array-operator item.
[[nodiscard]] int run_array_operator(int w);
// Runs a list item.
[[nodiscard]] int run_list(int w);

// The result array of item w as 8-byte reals, element 1 at index 0 (nullptr when none).
inline double* item_data(int w) {
    const EngineItem& item = engine_state.items[w];
    return item.oldsize > 0 ? r8_ptr(item.worka) : nullptr;
}
