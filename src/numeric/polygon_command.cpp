// POLYGON: marks the data points inside (or, with \OUTSIDE, outside) a polygon with 1 in a
// 0/1 vector. Called by the dispatcher's front end; the test is inside_polygon.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "numeric/data_reduction.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/reduction_support.h"
#include "store/command_line.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

using namespace numeric::reduce;

// Builds a 0/1 vector with one element per data point, according to which side of a polygon the
// point lies on. The qualifiers are read first and fix the side, then fields 2 to 5 supply the
// vertices and the points, and field 6 names the result. Input vectors may be read in place, so
// the mask is built in temporary space and stored last.
constexpr std::string_view routine = "POLYGON";

}  // namespace

// The order matters: polygon() takes index 0 as the inside choice, and a lone \- matches the first
// keyword, which selects the outside points.
constexpr std::array<std::string_view, 2> polygon_qualifiers{"INSIDE", "OUTSIDE"};
const QualifierRegistration polygon_qualifiers_registered{"POLYGON", polygon_qualifiers};

int polygon() {
    TempSpaceGuard guard;
    std::string echo = "POLYGON";
    bool inside = true;
    // \INSIDE gives true and \OUTSIDE false, and a leading - flips either, so \-OUTSIDE means
    // inside. With several qualifiers the last one decides.
    numeric::read_qualifiers(routine, polygon_qualifiers, echo, [&](int k, bool negated) { inside = (k == 0) != negated; });
    const double* xp = nullptr;
    const double* yp = nullptr;
    const double* xd = nullptr;
    const double* yd = nullptr;
    int nxp = 0;
    int nyp = 0;
    int nxd = 0;
    int nyd = 0;
    if (fetch_vector_readonly(routine, 2, "xpoly vector", xp, nxp, echo) != 0) return 1;
    if (fetch_vector_readonly(routine, 3, "ypoly vector", yp, nyp, echo) != 0) return 1;
    if (nxp != nyp) warning_message(routine, "input vectors have different lengths, using minimum");
    const int nv = std::min(nxp, nyp);
    if (fetch_vector_readonly(routine, 4, "xdata vector", xd, nxd, echo) != 0) return 1;
    if (fetch_vector_readonly(routine, 5, "ydata vector", yd, nyd, echo) != 0) return 1;
    if (nxd != nyd) warning_message(routine, "input data vectors have different lengths, using minimum");
    const int n = std::min(nxd, nyd);
    if (field_kind(6) != field_text) return fail(routine, "no output index vector");
    Target t;
    if (parse_target(routine, 6, t) != 0) return 1;
    echo += " " + field_string(6);
    store_cmd::set_echo_line(echo);
    std::int32_t addr = 0;
    // The mask needs its own array because the target may name one of the input vectors, which the
    // loop is still reading.
    if (get_temp_space(addr, n, 8) != 0) return 1;
    double* mask = r8_ptr(addr);
    for (int i = 0; i < n; ++i) mask[i] = numeric::inside_polygon(xd[i], yd[i], xp, yp, nv) == inside ? 1.0 : 0.0;
    if (store_vector(routine, t, addr, n, 0, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
