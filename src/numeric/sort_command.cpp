// SORT: orders one vector up or down and re-arranges any further vectors of the same
// length the same way. Called by the dispatcher's front end; the sort itself is ssort8.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "interp/dispatch.h"
#include "interp/parsed_line.h"
#include "numeric/data_reduction.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <array>
#include <string>
#include <vector>

namespace {

using namespace numeric::reduce;

constexpr std::string_view routine = "SORT";

// One further vector, parsed in full before any sorting starts, so a bad field ends the command
// with nothing re-arranged.
struct Carried {
    std::int32_t addr = 0;
    Target target;
};

// Each key is the 1-based old position of the value now at that place. Sorting 30, 10, 20 upwards
// gives keys 2, 3, 1, so a carried 7, 8, 9 becomes 8, 9, 7.
int permute_and_store(const std::vector<Carried>& carried, const double* keys, int n, const std::string& echo) {
    std::int32_t temp = 0;
    if (get_temp_space(temp, n, 8) != 0) return 1;
    double* t = r8_ptr(temp);
    for (const Carried& c : carried) {
        if (interrupted()) return 0;
        double* v = r8_ptr(c.addr);
        for (int i = 0; i < n; ++i) t[i] = v[saturated_int(keys[i]) - 1];
        // The gather goes through t because writing straight into v would overwrite elements that
        // later keys still refer to.
        std::copy(t, t + n, v);
        if (store_vector(routine, c.target, c.addr, n, 0, echo) != 0) return 1;
    }
    return 0;
}

}  // namespace

constexpr std::array<std::string_view, 2> sort_qualifiers{"UP", "DOWN"};
const QualifierRegistration sort_qualifiers_registered{"SORT", sort_qualifiers};

int sort() {
    TempSpaceGuard guard;
    std::string echo = "SORT";
    int ihow = 2;
    numeric::read_qualifiers(routine, sort_qualifiers, echo, [&](int k, bool negated) {
        // Negation swaps the two directions: a negated UP sorts down and a negated DOWN sorts up.
        const bool up = (k == 0) != negated;
        ihow = up ? 2 : -2;
    });
    std::int32_t xaddr = 0;
    int n = 0;
    if (fetch_vector(routine, 2, "variable to sort", xaddr, n, echo) != 0) return 1;
    Target xt;
    if (parse_target(routine, 2, xt) != 0) return 1;
    std::vector<Carried> carried;
    for (int k = 3; k <= parseinputline.nfld && k <= max_fields; ++k) {
        if (field_kind(k) != field_text) return fail(routine, "expecting associated variable to re-arrange");
        Carried c;
        int m = 0;
        if (fetch_vector(routine, k, "variable to re-arrange", c.addr, m, echo) != 0) return 1;
        // The keys run from 1 to n and index every carried vector, so a shorter one would be read
        // past its end.
        if (m != n) return fail(routine, "all vectors must be same length");
        if (parse_target(routine, k, c.target) != 0) return 1;
        carried.push_back(c);
    }
    store_cmd::set_echo_line(echo);
    const int iord = ihow == 2 ? -1 : -2;
    // The positions are carried only for further vectors; alone, the values are sorted in
    // place, by their bits where that gives ssort8's order.
    std::int32_t kaddr = 0;
    double* keys = nullptr;
    if (!carried.empty()) {
        if (get_temp_space(kaddr, n, 8) != 0) return 1;
        keys = r8_ptr(kaddr);
        for (int i = 0; i < n; ++i) {
            if (interrupted()) return 0;
            keys[i] = i + 1;
        }
        numeric::ssort8(r8_ptr(xaddr), keys, n, ihow);
    } else if (!numeric::sort_values(r8_ptr(xaddr), n, ihow == 2)) {
        // Halving turns 2 or -2 into 1 or -1, the modes in which ssort8 never touches the
        // companion array, here null.
        numeric::ssort8(r8_ptr(xaddr), nullptr, n, ihow / 2);
    }
    // Must precede the stores: an interrupted sort returns with the values partly ordered, and for
    // a downward ssort8 still negated.
    if (interrupted()) return 0;
    if (store_vector(routine, xt, xaddr, n, iord, echo) != 0) return 1;
    if (keys != nullptr && permute_and_store(carried, keys, n, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
