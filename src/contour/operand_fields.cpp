/*
 * Turns command fields into PlotOperand records. read_plot_operand evaluates the typed text and
 * falls back on prompting, while borrow_named_matrix takes a variable's own data without
 * evaluating an expression. Both open the field first, which may extend the shared parsed line,
 * and counting_vector supplies a vector without any field.
 */
#include "contour/operand_fields.h"

#include "interp/messages.h"
#include "interp/settings.h"
#include "store/command_line.h"
#include "store/evaluate.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

bool plot_prompting_off() { return miscellaneous.batch_mode || miscellaneous.no_prompt; }

bool borrow_named_matrix(int f, PlotOperand& o, std::string& text) {
    if (parseinputline.itype[open_operand_field(f)] != field_text ||
        !plain_matrix_data(store_cmd::field(f), o.address, o.n1, o.n2))
        return false;
    text = store_cmd::field(f);
    o.nd = 2;
    return true;
}

int read_plot_operand(std::string_view routine, int f, std::string_view missing, std::string_view what,
                      PlotOperand& o, std::string& text) {
    const std::size_t i = open_operand_field(f);
    bool from_field = parseinputline.itype[i] == field_text;
    text = from_field ? store_cmd::field(f) : std::string{};
    for (;;) {
        if (!from_field) {
            if (plot_prompting_off()) {
                error_message(routine, missing);
                return 1;
            }
            if (!read_answer(what, text) || text.empty()) return 1;
        }
        // The typed field gets one try; every later pass prompts instead, otherwise a bad field
        // would be evaluated again without end.
        from_field = false;
        int n3 = 0;
        // The third extent is dropped, since tensors are rejected below.
        if (get_variable(text, o.nd, o.scalar, o.address, o.n1, o.n2, n3) != 0) {
            if (plot_prompting_off()) return 1;
            continue;
        }
        if (o.nd == 0 || o.nd == 3) {
            error_message(routine, text + (o.nd == 0 ? " is a scalar" : " is a tensor"));
            if (plot_prompting_off()) return 1;
            continue;
        }
        return 0;
    }
}

int counting_vector(int n, PlotOperand& o) {
    // Eight bytes per element, matching the doubles written through r8_ptr.
    if (get_temp_space(o.address, n, 8) != 0) return 1;
    double* v = r8_ptr(o.address);
    for (int k = 0; k < n; ++k) v[k] = k + 1;
    o.nd = 1;
    o.n1 = n;
    return 0;
}
