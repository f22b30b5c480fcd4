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

double airy(double) { return not_available("AIRY"); }
double biry(double) { return not_available("BIRY"); }
double besi0(double) { return not_available("BESI0"); }
double besi1(double) { return not_available("BESI1"); }
double besk0(double) { return not_available("BESK0"); }
double besk1(double) { return not_available("BESK1"); }
double cosint(double) { return not_available("COSINT"); }
double sinint(double) { return not_available("SININT"); }
double dawson(double) { return not_available("DAWSON"); }
double ellick(double) { return not_available("ELLICK"); }
double ellice(double) { return not_available("ELLICE"); }
double expint(double) { return not_available("EXPINT"); }
double ei(double) { return not_available("EI"); }
double expn(double, int) { return not_available("EXPN"); }
double dilog(double) { return not_available("DILOG"); }
double strh0(double) { return not_available("STRH0"); }
double strh1(double) { return not_available("STRH1"); }
double frec1(double) { return not_available("FREC1"); }
double frec2(double) { return not_available("FREC2"); }
double fres1(double) { return not_available("FRES1"); }
double fres2(double) { return not_available("FRES2"); }
double plmn(int, int, double) { return not_available("PLMN"); }
double plmu(int, int, double) { return not_available("PLMU"); }
double ferdir(double, double) { return not_available("FERDIR"); }
double ber(double) { return not_available("BER"); }
double bei(double) { return not_available("BEI"); }
double aker(double) { return not_available("AKER"); }
double akei(double) { return not_available("AKEI"); }
double radmac(int, double) { return not_available("RADMAC"); }
double walsh(int, double) { return not_available("WALSH"); }
double cheby(int, double) { return not_available("CHEBY"); }
double hermit(int, double) { return not_available("HERMIT"); }
double dlague(int, double) { return not_available("DLAGUE"); }
double dlegen(int, double) { return not_available("DLEGEN"); }
double djacob(double, double, int, double) { return not_available("DJACOB"); }
double poica(double, int, double) { return not_available("POICA"); }
double finell(double, double) { return not_available("FINELL"); }
double einell(double, double) { return not_available("EINELL"); }
double clebsg(std::span<const double>) { return not_available("CLEBSG"); }
double wign3j(std::span<const double>) { return not_available("WIGN3J"); }
double wign6j(double, double, double, double, double, double) { return not_available("WIGN6J"); }
double racahc(double, double, double, double, double, double) { return not_available("RACAHC"); }
double jahnuf(double, double, double, double, double, double) { return not_available("JAHNUF"); }
double wign9j(std::span<const double, 9>) { return not_available("WIGN9J"); }
double eltime(double) { return not_available("ELTIME"); }

}  // namespace mathlib
