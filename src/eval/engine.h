// The numeric evaluation engine: runs the work items that the last exrpn left in `wrktab`.
// Called by excalc, by the compile pipeline for inner numeric substrings, by the assignment
// statement, CALL, and the fitting commands (once per evaluation).
#pragma once

#include <cstdint>

// The substring whose conversion the next excalx runs; when that conversion made no work
// item, the value is the substring's single remaining code (a constant, a variable, an
// immediate value, a numeric subvariable). A caller that converted another substring than
// 1 sets it just before the call; every call sets it back to 1.
struct excalx_input_record {
    int istr = 1;
};
constinit inline excalx_input_record excalx_input;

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
