// Working state and small predicates shared by the three steps of the reverse Polish
// conversion (exrpn): the converted list with the operand spans that the reverse Polish
// step records, and the item links of the decomposition. Private to src/eval/rpn*.cpp;
// meaningful only during one exrpn call.
#pragma once

#include "eval/expr_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Where one numbered thing (function with arguments, subscripted variable, operator, range,
// list) lies in the converted list: its own code and the first code that computes it.
struct RpnSpan {
    int code = 0;         // position of the thing's own code
    int first = 0;        // first code of its arguments, subscripts, operand or parts
    int index_first = 0;  // function with an index list: first code of that list; else 0
};

struct RpnWork {
    // Reverse Polish step.
    std::array<ExprCode, max_codes + 1> input{};  // copy of the substring's tokens
    int ninput = 0;
    std::array<ExprCode, max_codes + 1> stack{};  // operator stack
    int depth = 0;
    std::array<ExprCode, max_codes + 1> list{};   // the converted list; levels in wrktab.nest
    int nlist = 0;
    int nfun = 0;
    int nvar = 0;
    int nop = 0;
    int nrange = 0;
    int nlst = 0;
    std::array<RpnSpan, max_codes + 1> fun{};
    std::array<RpnSpan, max_codes + 1> var{};
    std::array<RpnSpan, max_codes + 1> op{};
    std::array<RpnSpan, max_codes + 1> range{};
    std::array<RpnSpan, max_codes + 1> lst{};

    // Decomposition: the list one pass writes, and the links between items.
    std::array<ExprCode, max_codes + 1> next{};
    std::array<std::int32_t, max_codes + 1> next_level{};
    int nnext = 0;
    int items = 0;                                       // item counter
    std::array<int, max_work_items + 1> parent{};        // 0 for a root item
    std::array<int, max_work_items + 1> ref_position{};  // where the item's reference sits in `next`
    std::array<int, max_work_items + 1> nindices{};      // indices after an indexed function's call
    std::array<bool, max_work_items + 1> mergeable{};    // a lone range: may be written into its parent

    // Shaping of one item.
    std::array<bool, max_codes + 1> own{};                      // code belongs to the item's own expression
    std::array<std::array<int, 4>, max_codes + 1> subscript_end{};  // last code of each subscript
    std::array<int, max_codes + 1> new_position{};
    std::array<ExprCode, max_codes + 1> shaped{};
    std::array<bool, max_codes + 1> shaped_own{};
    std::array<std::array<std::int32_t, 4>, max_codes + 1> shaped_lindx{};
    int nshaped = 0;
};
constinit inline RpnWork rpn_work;

// The three steps, in the order exrpn runs them; each returns 0, or 1 with experr.errmes set.
[[nodiscard]] int rpn_reverse_polish(int istr);
[[nodiscard]] int rpn_decompose();
[[nodiscard]] int rpn_shape_items();

// Sets the message of the error record (the marker is left alone) and returns 1.
int rpn_fail(std::string_view message);
// The message for a table of the conversion that would overflow.
std::string rpn_too_complex(std::string_view what);

// Predicates over codes.
bool rpn_is_loop_function(int fn);
bool rpn_is_dummy_index(const ExprCode& code);           // a numeric variable code of a DUMMY scalar
bool rpn_is_subscripted_variable(const ExprCode& code);  // numeric variable written with subscripts
bool rpn_has_arguments(const ExprCode& code);            // function code with an argument list
bool rpn_has_index_list(const ExprCode& code);           // function code with ")(" indices
bool rpn_is_array_operator(const ExprCode& code);
bool rpn_is_array_function(const ExprCode& code);
bool rpn_is_loop_code(const ExprCode& code);             // a LOOP-type function code
bool rpn_is_mark(const ExprCode& code);
// Dimension count of a plain numeric variable code (0 for a DUMMY index).
int rpn_variable_dims(const ExprCode& code);
