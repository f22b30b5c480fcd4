// The trial scalar of the searching commands and the return of the vector it replaced.
// The vector's history arrays are held here while the scalar stands in for it, so that a
// failed search does not lose them.
#include "numeric/trial_scalar.h"

#include "eval/compile_records.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>

namespace numeric {

int make_trial_scalar(std::string_view name, std::string_view line, std::string_view routine) {
    const IndexSpec none;
    if (put_variable(name, 0, none, none, none, 0, 0.0, 0, 0, 0, 0, line, routine) != 0) return 0;
    return find_numeric_variable(name);
}

int check_vars_used(int index) {
    const int n = std::clamp(vars_used.nvused, 0, max_vars_used);
    if (n == 0) return 1;
    bool found = false;
    for (int i = 1; i <= n; ++i) {
        if (vars_used.ivused[static_cast<std::size_t>(i)] == index) found = true;
    }
    if (!found) return 2;
    for (int i = 1; i <= n; ++i) {
        const int k = vars_used.ivused[static_cast<std::size_t>(i)];
        if (k < 1 || k > numeric_variables.varmax || numeric_entry(k).kind != 0) return 3;
    }
    return 0;
}

SavedHistory::~SavedHistory() { free_saved(); }

void SavedHistory::take(int slot) {
    free_saved();
    numeric_variable_entry& e = numeric_entry(slot);
    lines_ = e.history_lines;
    chars_ = e.history_chars;
    lengths_ = e.history_lengths;
    text_ = e.history_text;
    e.history_lines = e.history_chars = e.history_lengths = e.history_text = 0;
    note_history_change();
}

void SavedHistory::free_saved() {
    if (lines_ > 0 && lengths_ != 0) (void)chsize(lengths_, lines_, 0, 4);
    if (chars_ > 0 && text_ != 0) (void)chsize(text_, chars_, 0, 1);
    lines_ = chars_ = lengths_ = text_ = 0;
}

int store_vector(std::string_view name, const std::vector<double>& values, std::string_view line,
                 std::string_view routine) {
    const auto n = static_cast<std::int64_t>(values.size());
    std::int32_t address = 0;
    if (get_temp_space(address, std::max<std::int64_t>(n, 1), 8) != 0) return 1;
    std::copy(values.begin(), values.end(), r8_ptr(address));
    const IndexSpec none;
    const int rc = put_variable(name, 0, none, none, none, 1, 0.0, address, static_cast<std::int32_t>(n), 0, 0, line,
                                routine);
    return rc;
}

int SavedHistory::restore(std::string_view name, const std::vector<double>& values, std::string_view line,
                          std::string_view routine) {
    // The scalar standing in gives way to the vector; only then does the old history, with
    // the line after it, replace the new vector's one-line history.
    const int scalar = find_numeric_variable(name);
    if (scalar > 0 && numeric_entry(scalar).kind == 0 && delete_variable(scalar) != 0) return 1;
    if (store_vector(name, values, line, routine) != 0) return 1;
    const int slot = find_numeric_variable(name);
    if (slot == 0 || lines_ <= 0) return 0;
    numeric_variable_entry& e = numeric_entry(slot);
    std::int32_t fresh_lengths = e.history_lengths;
    std::int32_t fresh_text = e.history_text;
    const std::int32_t fresh_lines = e.history_lines;
    const std::int32_t fresh_chars = e.history_chars;
    e.history_lines = e.history_chars = e.history_lengths = e.history_text = 0;
    note_history_change();
    const int rc = update_history(slot, true, lines_, chars_, lengths_, text_, line, routine);
    lines_ = chars_ = lengths_ = text_ = 0;  // given to update_history, which frees them
    if (fresh_lines > 0 && fresh_lengths != 0) (void)chsize(fresh_lengths, fresh_lines, 0, 4);
    if (fresh_chars > 0 && fresh_text != 0) (void)chsize(fresh_text, fresh_chars, 0, 1);
    return rc;
}

}  // namespace numeric
