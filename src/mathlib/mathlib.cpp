// Placeholder bodies of the mathematical function library: until each routine is written it
// reports "<NAME> function: not available yet" and flags the failure, so that the scalar
// function evaluator (calcfn) fails the expression instead of using an invented number.
#include "mathlib/mathlib.h"

#include "interp/messages.h"

#include <limits>
#include <string>
#include <string_view>

namespace mathlib {

namespace {

double not_available(std::string_view name) {
    const std::string routine = std::string(name) + " function";
    error_message(routine, routine + ": not available yet");
    mathlib_status.failed = true;
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double plmn(int, int, double) { return not_available("PLMN"); }
double plmu(int, int, double) { return not_available("PLMU"); }
double radmac(int, double) { return not_available("RADMAC"); }
double walsh(int, double) { return not_available("WALSH"); }
double cheby(int, double) { return not_available("CHEBY"); }
double hermit(int, double) { return not_available("HERMIT"); }
double dlague(int, double) { return not_available("DLAGUE"); }
double dlegen(int, double) { return not_available("DLEGEN"); }
double djacob(double, double, int, double) { return not_available("DJACOB"); }
double poica(double, int, double) { return not_available("POICA"); }
double clebsg(std::span<const double>) { return not_available("CLEBSG"); }
double wign3j(std::span<const double>) { return not_available("WIGN3J"); }
double wign6j(double, double, double, double, double, double) { return not_available("WIGN6J"); }
double racahc(double, double, double, double, double, double) { return not_available("RACAHC"); }
double jahnuf(double, double, double, double, double, double) { return not_available("JAHNUF"); }
double wign9j(std::span<const double, 9>) { return not_available("WIGN9J"); }
double eltime(double) { return not_available("ELTIME"); }

}  // namespace mathlib
