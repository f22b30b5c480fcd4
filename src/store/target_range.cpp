// check_target_range: the one check of an output index range, shared by the output-target
// parsers (and so by assignment and every command storing into elements) and the READ readers.
#include "store/target_range.h"

#include <algorithm>
#include <cmath>

#include "store/numeric_table.h"
#include "store/pool.h"

namespace {

constexpr double lowest_index = -2147483648.0;
constexpr double highest_index = 2147483647.0;

// Elements the numeric variable in slot has along the group's dimension (low, high) and
// across it; an absent or other-kind variable adds nothing.
struct Present {
    double low = 0.0;
    double high = 0.0;
    double across = 1.0;
    bool any = false;
};

Present present_extent(int slot, TargetGroup group) {
    Present p;
    if (slot <= 0 || group == TargetGroup::text) return p;
    const numeric_variable_entry& e = numeric_entry(slot);
    if (e.name_length <= 0) return p;
    if (group == TargetGroup::vector && e.kind == kind_vector) {
        p = {static_cast<double>(e.low1), static_cast<double>(e.high1), 1.0, true};
    } else if (group == TargetGroup::rows && e.kind == kind_matrix) {
        p = {static_cast<double>(e.low1), static_cast<double>(e.high1), static_cast<double>(e.size2), true};
    } else if (group == TargetGroup::columns && e.kind == kind_matrix) {
        p = {static_cast<double>(e.low2), static_cast<double>(e.high2), static_cast<double>(e.size1), true};
    }
    return p;
}

}  // namespace

int target_range_error(TargetGroup group) {
    switch (group) {
        case TargetGroup::rows: return 20;     // index > matrix row length
        case TargetGroup::columns: return 22;  // index > matrix column length
        default: return 16;                    // index > vector length
    }
}

int check_target_range(int slot, TargetGroup group, double low, double high, std::int64_t count, bool values_built) {
    const int refused = target_range_error(group);
    if (!std::isfinite(low) || !std::isfinite(high)) return nonfinite_index_error;
    if (!(low >= lowest_index && high <= highest_index && low <= high)) return refused;
    const std::int64_t capacity = pool_capacity();
    if (capacity <= 0) return 0;  // no pool: the stores report it themselves
    const double element = group == TargetGroup::text ? 1.0 : 8.0;
    double need = static_cast<double>(count) * (values_built ? 4.0 : 12.0);  // the values, the index list
    const Present p = present_extent(slot, group);
    const double first = p.any ? std::min(low, p.low) : low;
    const double last = p.any ? std::max(high, p.high) : high;
    need += (std::trunc(last) - std::trunc(first) + 1.0) * p.across * element;  // the variable after the store
    return need > static_cast<double>(capacity) ? refused : 0;
}
