// The numeric evaluation engine: runs the work items that the last exrpn left in `wrktab`.
// Called by excalc, by the compile pipeline for inner numeric substrings, by the assignment
// statement, CALL, and the fitting commands (once per evaluation).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "eval/expr_records.h"

// The substring whose conversion the next excalx runs; when that conversion made no work
// item, the value is the substring's single remaining code (a constant, a variable, an
// immediate value, a numeric subvariable). A caller that converted another substring than
// 1 sets it just before the call; every call sets it back to 1.
struct excalx_input_record {
    int istr = 1;
};
constinit inline excalx_input_record excalx_input;

// A caller that can hold a bare range start:end:step as its start, increment and length (a
// DO loop's range) sets `wanted` around its evaluation; an excalx whose whole result is such a
// range then makes no array: it answers ndout 1, iaddr 0 and idim1 the length, sets `given`
// and leaves start and step here. Element k (from 1) is then (k - 1) * step + start, computed
// so in 8-byte reals (k - 1 converted exactly), as the range code computes the array's.
struct excalx_range_record {
    bool wanted = false;
    bool given = false;
    double start = 0.0;
    double step = 0.0;
};
constinit inline excalx_range_record excalx_range;

// Evaluates the current work items. Scalar: ndout 0, sclout the value, idim1 1. Arrays:
// ndout 1..3, iaddr the pool address of the 8-byte real result (temporary space of the
// current command), idim1..idim3 the extents; ordered is a vector's order flag (0, -1, -2).
// 0, or 1 with the message in experr (a blank message: the failure has been reported).
[[nodiscard]] int excalx(double& sclout, std::int32_t& iaddr, int& ndout, int& idim1, int& idim2, int& idim3,
                         int& ordered);

// Gives back a result array of the current command that its caller no longer needs (it frees
// it as delete_one_temp_array does): the last result of the current conversion is taken back
// instead, and the next call of that conversion writes its result there.
void excalx_recycle(std::int32_t address);

// One evaluation of a run of variants: the scalar variable in numeric-table slot `variable`
// is read as `value`, every other operand as it stands (variable 0: the conversion as it
// stands).
struct ExcalxVariant {
    int variable = 0;
    double value = 0.0;
};
// Takes the values of a run of variants for the result elements first + 1 .. first + n:
// values[k] holds the n values of variant k. Called on several threads at once, for
// stretches of elements that do not overlap.
using ExcalxVariantSink = std::function<void(std::int64_t first, int n, std::span<const double* const> values)>;
// Runs the conversion of the last excalx again, once for every variant, all in one pass over
// the elements on every core and without result arrays: each variant's values are, bit for bit,
// those an excalx with its scalar set to its value would give. Only a conversion whose items
// are all element-wise over the same elements, of plain codes that read their operands
// without subscripts, runs so, and only after a successful excalx of it. False for any
// other, and after an interrupt: the caller then evaluates the variants one at a time
// (the result of the last excalx is left as it was).
[[nodiscard]] bool excalx_variants(std::span<const ExcalxVariant> variants, const ExcalxVariantSink& sink);

// While on, the serial runs of element-wise items keep the values of their costly parts for
// the next call of the same conversion, and read them back where they still hold
// (engine_internal.h, KeptParts): for a caller that evaluates one expression many times with
// a few scalars changed between calls. excalx_forget_parts lets the kept values go.
void excalx_keep_parts(bool on);
void excalx_forget_parts();

// The codes of a scalar expression compiled to scalar element-wise items (or to one plain
// code), copied out of the compiled records so that it can run again without being compiled:
// the statements a script loop runs pass after pass (interp/kept_lines.h). Only codes that
// read scalars, numbers, immediate values and earlier items' results and apply scalar
// operators and functions are kept; the constants and immediate values are copied and the
// codes renumbered to the copies, a work-item code to the place of its item among the kept
// ones (1 for the first).
struct KeptScalarCodes {
    std::vector<ExprCode> codes;           // [1..n]: each item's codes in the order they run, each ending with the store
    int items = 0;                         // items kept; the value is the last one's
    std::vector<double> constants;         // [1..]; [0] unused
    std::vector<std::int32_t> immediates;  // [1..]; [0] unused
    std::vector<int> variables;            // numeric-table slots of the scalars the codes read
    std::vector<std::string> names;        // and their names
    bool alone = false;                    // the codes run on a stack of plain values (kept_codes_run_alone)
};

// Whether kept codes can run on a stack of plain values, each code computing what the element
// interpreter computes for one element (set in `alone` when they are kept).
[[nodiscard]] bool kept_codes_run_alone(const KeptScalarCodes& kept);

// Copies the last conversion of substring 1 (after a successful excalx of it) into kept when
// it is such an expression: true. False for any other, kept left empty.
[[nodiscard]] bool keep_scalar_codes(KeptScalarCodes& kept);

// Runs kept codes once with the scalars' current values, exactly as excalx runs their item
// (the same element interpreter): value receives the result. The caller has made sure that
// every slot in kept.variables still holds a scalar that is not a loop dummy. 0, or 1 with
// the message in experr (blank: reported already). The compiled records are not touched.
[[nodiscard]] int excalx_kept_scalar(const KeptScalarCodes& kept, double& value);
