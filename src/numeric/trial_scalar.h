// The scalar that FMIN, FZERO and TRANSFORM write their trial values into: its creation, the
// check of the variables an expression uses, and the return of a vector that stood aside for
// the scalar with its values and history. Called by solvers.cpp and transform_command.cpp.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace numeric {

// Creates (or replaces) the scalar `name` with value 0 and history line; its table slot, 0
// after put_variable's report.
[[nodiscard]] int make_trial_scalar(std::string_view name, std::string_view line, std::string_view routine);

// The variables of the last compile: 1 when none, 2 when `index` is not among them, 3 when
// one of them is not a scalar (checked in that order); 0 when all is well.
[[nodiscard]] int check_vars_used(int index);

// The history of a vector variable taken off its slot before the vector is deleted, so that
// the vector can come back with it; freed when not given back.
class SavedHistory {
public:
    SavedHistory() = default;
    ~SavedHistory();
    SavedHistory(const SavedHistory&) = delete;
    SavedHistory& operator=(const SavedHistory&) = delete;

    void take(int slot);
    // Stores values under name as a vector whose history is the saved one followed by line.
    // 0, or 1 after put_variable's report.
    [[nodiscard]] int restore(std::string_view name, const std::vector<double>& values, std::string_view line,
                              std::string_view routine);

private:
    void free_saved();
    std::int32_t lines_ = 0;
    std::int32_t chars_ = 0;
    std::int32_t lengths_ = 0;
    std::int32_t text_ = 0;
};

// Stores values as a whole vector under name (no history carried). 0, or 1 after a report.
[[nodiscard]] int store_vector(std::string_view name, const std::vector<double>& values, std::string_view line,
                               std::string_view routine);

}  // namespace numeric
