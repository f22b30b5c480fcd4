// Trigonometry in degrees (see degree_trig.h for why the conversion factors are the
// single-precision ones). Called by the scalar function evaluator and the drawing code.
#include "interp/degree_trig.h"

#include <cmath>

double sind(double degrees) { return std::sin(degrees * degrees_to_radians); }
double cosd(double degrees) { return std::cos(degrees * degrees_to_radians); }
double tand(double degrees) { return std::tan(degrees * degrees_to_radians); }
double asind(double x) { return std::asin(x) * radians_to_degrees; }
double acosd(double x) { return std::acos(x) * radians_to_degrees; }
double atand(double x) { return std::atan(x) * radians_to_degrees; }
double atan2d(double y, double x) { return std::atan2(y, x) * radians_to_degrees; }
