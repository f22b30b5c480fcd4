// VOLUME over scattered points: the points are checked, sorted and triangulated by the
// contour routines (scattered_gridding.h), and the volume under the plane of each triangle
// is summed (see volume_scattered.h).
#include "numeric/volume_scattered.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "contour/scattered_gridding.h"
#include "contour/scattered_surface.h"
#include "platform/interrupt.h"
#include "interp/degree_trig.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace {

using numeric::reduce::Target;

constexpr std::string_view routine = "VOLUME";

// Polled inside convert_polar's loop and again after the sum, so a long run can be left early.
bool stopped() { return ctrlc.ctrlc_called != 0; }

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// One operand vector of fields 2 to 4 (asked for when the field is empty), and its text.
int read_vector(int field, std::string_view what, std::span<double>& v, std::string& text, std::string& echo) {
    ParseInputLine& p = parseinputline;
    // A field beyond nfld is marked empty, with no length or text, before get_vector sees it.
    // Raising nfld also matters for the echo, because store_cmd::field returns nothing for a field
    // past nfld. With VOLUME x, nfld is 2, so reading field 3 clears that one entry and sets nfld
    // to 3.
    if (p.nfld < field) {
        for (int k = p.nfld + 1; k <= field; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            p.itype[i] = field_empty;
            p.lenst[i] = 0;
            p.strings[i] = std::string_view{};
        }
        p.nfld = field;
    }
    const auto i = static_cast<std::size_t>(field - 1);
    std::int32_t address = 0;
    int n = 0;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, what, address, n) != 0) return 1;
    // The span views the pool storage itself, so convert_polar's writes land in that array. A
    // negative count becomes an empty span.
    v = {r8_ptr(address), static_cast<std::size_t>(std::max(n, 0))};
    text = store_cmd::field(field);
    echo += " " + text;
    return 0;
}

// Radius and angle to x and y, the cosine and sine of the angle rounded to 4-byte reals.
bool convert_polar(std::span<double> x, std::span<double> y) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (stopped()) return false;
        // Radius 2 at 60 degrees gives c = 0.5 and s = 0.8660254, hence x = 1 and y = 1.7320508.
        const double c = static_cast<float>(cosd(y[i]));
        const double s = static_cast<float>(sind(y[i]));
        // Kept aside because x[i] is overwritten before y[i] is computed from the same radius.
        const double r = x[i];
        x[i] = r * c;
        y[i] = r * s;
    }
    return true;
}

}  // namespace

int scattered_volume(bool polar, std::string echo) {
    std::array<std::span<double>, 3> v;
    std::array<std::string, 3> text;
    if (read_vector(2, "independent variable", v[0], text[0], echo) != 0 ||
        read_vector(3, "dependent variable", v[1], text[1], echo) != 0 ||
        read_vector(4, "z variable", v[2], text[2], echo) != 0)
        return 1;
    std::size_t n = v[0].size();
    // Each length is compared with the minimum so far: 10, 8 and 9 give n = 8 with two warnings,
    // while 10, 8 and 8 give one.
    for (std::size_t k : {std::size_t{1}, std::size_t{2}}) {
        if (v[k].size() == n) continue;
        warning_message(routine, "input vectors have different lengths, using the minimum");
        n = std::min(n, v[k].size());
    }
    if (n < 4) return fail("triangulation requires at least 4 points");
    // Valid because n is by now no larger than any of the three sizes.
    for (auto& a : v) a = a.first(n);
    for (std::size_t k = 0; k < 3; ++k)
        if (check_finite(routine, text[k], v[k]) != 0) return 1;

    // The target is optional, and it is parsed before the triangulation so that a bad name fails
    // before the long work starts.
    const bool named = store_cmd::field_type(5) == field_text;
    Target out;
    if (named) {
        if (numeric::reduce::parse_target(routine, 5, out) != 0) return 1;
        echo += " " + store_cmd::field(5);
    }
    // False means only an interrupt, which ends the command with 0.
    if (polar && !convert_polar(v[0], v[1])) return 0;
    // Done after the polar conversion, so the test applies to the x and y that are triangulated,
    // not to radius and angle.
    for (std::size_t k = 0; k < 2; ++k)
        if (check_coordinate_size(routine, text[k], v[k]) != 0) return 1;

    const TrapGuard guard;
    if (guard.raised()) {
        error_message(routine, "math error");
        put_sysmsg(0);
        return 1;
    }
    const ScatteredMesh mesh = sort_and_triangulate(v[0], v[1], v[2], {});
    switch (mesh.status) {
        case MeshStatus::made: break;
        case MeshStatus::interrupted: return 0;
        // No message is added here, unlike the three failures below.
        case MeshStatus::no_space: return 1;
        case MeshStatus::coincident: return fail(duplicate_points_text(mesh.pair));
        case MeshStatus::too_few: return fail("triangulation requires at least 4 points");
        case MeshStatus::collinear: return fail("all data points are collinear");
    }
    // The sum is rounded to a 4-byte real before it is stored or shown: one third becomes
    // 0.3333333433.
    const double result = static_cast<float>(
        volume(static_cast<int>(n), v[0], v[1], v[2], mesh.iadj, mesh.iend));
    // Catches an interrupt during the sum, before the echo line, target variable or stack line is
    // touched.
    if (stopped()) return 0;
    store_cmd::set_echo_line(echo);
    if (named) {
        if (numeric::reduce::store_scalar(routine, out, result, echo) != 0) return 1;
    } else {
        rite("Volume = " + real8_to_char(result));
    }
    write_stack_line(echo);
    return 0;
}
