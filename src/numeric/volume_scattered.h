// VOLUME\NOMATRIX: the volume under scattered points (x, y, z), or with \POLAR (radius,
// angle in degrees, z), over their Delaunay triangles. Called by volumecalc
// (volume_command.cpp) once the qualifiers are read; echo holds the command word and them.
#pragma once

#include <string>

// 0, or 1 after a message under "VOLUME"; an interrupt ends it with 0 and no output.
[[nodiscard]] int scattered_volume(bool polar, std::string echo);
