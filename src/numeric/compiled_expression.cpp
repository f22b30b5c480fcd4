// The compile-once, evaluate-many expression of the fitting and searching commands, and the
// access to scalar values by table slot that their trial loops use. Called by FIT and its
// least-squares engine, and by the other commands of this folder that search over scalars.
#include "numeric/compiled_expression.h"

#include "eval/compile_records.h"
#include "eval/compiler.h"
#include "eval/engine.h"
#include "eval/rpn.h"
#include "store/numeric_table.h"
#include "interp/messages.h"
#include "store/temp_space.h"

#include <algorithm>
#include <string>

namespace numeric {

CompiledExpression::~CompiledExpression() {
    if (collect_) fitcm1.isafit = false;
    if (keep_parts_) excalx_forget_parts();
}

int CompiledExpression::compile(std::string_view text) {
    compiled_ = false;
    if (keep_parts_) excalx_forget_parts();
    if (collect_) {
        fitcm1.isafit = true;
        fitcm1.nparam = 0;
    }
    int kind = -1;
    if (exvalx(text, kind) != 0) return 1;
    if (exrpn(1) != 0) return 1;
    compiled_ = true;
    return 0;
}

int CompiledExpression::evaluate(EvaluatedValue& value) const {
    if (!compiled_) {
        // A failed compile leaves the evaluator's records half made: never run them.
        experr.errmes = "expression not compiled";
        experr.errptr = 0;
        return 1;
    }
    value = EvaluatedValue{};
    excalx_input.istr = 1;
    excalx_keep_parts(keep_parts_);
    const int status = excalx(value.scalar, value.address, value.nd, value.n1, value.n2, value.n3, value.ordered);
    excalx_keep_parts(false);
    return status;
}

void release(const EvaluatedValue& value) {
    if (value.nd > 0 && value.address != 0) excalx_recycle(value.address);
}

void report_evaluation_failure(std::string_view routine, std::string_view suffix, std::string_view echo) {
    error_message(routine, std::string(experr.errmes.trimmed()) + std::string(suffix));
    if (!echo.empty()) rite(echo);
    if (experr.errptr <= 0) return;
    rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::clamp(experr.lexpbuf, 0, max_expression_length))));
    rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(std::min(experr.errptr, max_expression_length))));
}

double scalar_variable(int table_index) { return scalar_value(numeric_entry(table_index).data); }

void set_scalar_variable(int table_index, double value) { scalar_value(numeric_entry(table_index).data) = value; }

}  // namespace numeric
