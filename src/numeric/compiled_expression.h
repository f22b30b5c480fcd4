// Compile once, evaluate many: an expression compiled and converted a single time, then
// evaluated again for every trial of a fitting or searching command (FIT, MINUIT, FMIN,
// FZERO, TRANSFORM), with the trial values written into scalars between evaluations.
#pragma once

#include <cstdint>
#include <string_view>

namespace numeric {

// One evaluation: a scalar (nd 0, value in scalar) or an array (nd 1..3, the 8-byte reals at
// pool address `address`, a temporary array of the current command, extents n1..n3; a
// vector's order flag in ordered).
struct EvaluatedValue {
    double scalar = 0.0;
    std::int32_t address = 0;
    int nd = 0;
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    int ordered = 0;
};

// The evaluator keeps one compiled expression at a time: nothing else may be compiled
// between compile() and the last evaluate(). With collect_parameters the VARY scalars the
// expression names are listed in fitcm1 while it compiles; the list stays valid after the
// compile, and fitcm1.isafit is cleared when the object ends, on every way out.
class CompiledExpression {
public:
    explicit CompiledExpression(bool collect_parameters = false) : collect_(collect_parameters) {}
    ~CompiledExpression();
    CompiledExpression(const CompiledExpression&) = delete;
    CompiledExpression& operator=(const CompiledExpression&) = delete;

    // exvalx with a numeric result imposed, then exrpn(1). 0, or 1 with experr filled (nothing
    // reported).
    [[nodiscard]] int compile(std::string_view text);
    // One excalx with the scalars' current values. 0, or 1 with experr filled.
    [[nodiscard]] int evaluate(EvaluatedValue& value) const;
    // From now on each evaluation keeps the values of the costly parts of the expression and
    // reads them back while the scalars and arrays they read are unchanged (excalx_keep_parts):
    // for a search that changes a few scalars at a time. The kept values go with the object.
    void keep_parts() { keep_parts_ = true; }

private:
    bool collect_ = false;
    bool keep_parts_ = false;
    bool compiled_ = false;
};

// Frees the array of an evaluation as soon as it has been used, so that a long search stays
// within the 500 temporary arrays; the last evaluation's array goes back to the evaluator,
// which writes the next result into it.
void release(const EvaluatedValue& value);

// Reports the evaluator's failure (record experr) under routine: its message followed by
// suffix, then the command's echo line when one is given, then the expression and the
// marker line when a position is marked.
void report_evaluation_failure(std::string_view routine, std::string_view suffix, std::string_view echo);

// The value of the scalar in numeric-table slot table_index, read and written through the
// table each time: any store may move the scalar data table, so no pointer is kept.
[[nodiscard]] double scalar_variable(int table_index);
void set_scalar_variable(int table_index, double value);

}  // namespace numeric
