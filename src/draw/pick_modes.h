// The matrix and counts modes of PICK: a grid of picked points, the extreme matrix cell in
// picked circles, sums of y over picked x intervals and sums of matrix cells inside picked
// quadrilaterals; and the output targets every PICK mode stores into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/index_spec.h"

namespace pick {

// A parsed output name.
struct Target {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};
// Parses field (0-based) as an output name and appends it to echo; 1 after the message.
[[nodiscard]] int parse_target(int field, Target& t, std::string& echo);
// Stores values as a vector (cols 0) of rows elements or a rows by cols matrix (by columns).
[[nodiscard]] int store(const Target& t, const std::vector<double>& values, int rows, int cols,
                        const std::string& echo);
// A number from field (0-based), prompting when it is missing; appended to echo.
[[nodiscard]] int number_field(int field, std::string_view command, std::string_view what, double& value,
                               std::string& echo);

struct ModeFlags {
    bool polygon = false, npts = false, min = false, max = false, vector = true, matrix = false;
};
// COUNTS: on a vector, or (vector flag cleared) on a matrix when MATRIX is set.
[[nodiscard]] int counts_modes(const ModeFlags& f, std::string& echo);
// MATRIX without COUNTS: the grid, or the extremes with MAX or MIN.
[[nodiscard]] int matrix_modes(const ModeFlags& f, std::string& echo);

}  // namespace pick
