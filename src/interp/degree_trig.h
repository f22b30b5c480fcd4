// Trigonometry in degrees: the SIND ... ATAN2D functions of the expression language and the
// angle handling of the drawing and graph code. The factors are the single-precision values
// of pi/180 and 180/pi held in 8-byte reals, so cosd(90) is about 1.2E-8, not 0; results
// must stay exactly as users have always seen them.
#pragma once

inline constexpr double degrees_to_radians = 0.01745329238474369;
inline constexpr double radians_to_degrees = 57.295780181884766;

double sind(double degrees);
double cosd(double degrees);
double tand(double degrees);
double asind(double x);
double acosd(double x);
double atand(double x);
// The angle in degrees of the point (x, y), the quadrant chosen by both signs.
double atan2d(double y, double x);
