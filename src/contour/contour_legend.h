// Two pieces of CONTOUR that stand apart from its control flow: the legend (a column of
// text right of a narrowed axis box listing every level with its label number and the
// percentage of area and volume beyond it) and the measuring of those percentages on a
// bilinearly interpolated mesh of the matrix.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Narrows the axis box to 75 % of the window width. Returns its former right edge in
// percent of the window width; xr receives the new right edge in plot units.
float contour_legend_frame(float& xr);

// Sets FONT to STANDARD, places the legend right of xr (position in contour_carry), made
// smaller when its widest line or heading word would run past the window, and
// draws the heading words at 50 degrees.
void contour_legend_heading(float xr, bool areas, bool volumes);

// The text of a legend line: [nn "=",] the level in the LEGFRMT format, and the area and
// volume percentages asked for with one decimal. 0, or 1 when LEGFRMT does not suit the
// items (no message).
[[nodiscard]] int contour_legend_text_quiet(int nn, double level, double area, double volume, bool areas,
                                            bool volumes, std::string& text);

// The same, writing "error writing legend" when it fails.
[[nodiscard]] int contour_legend_text(int nn, double level, double area, double volume, bool areas, bool volumes,
                                      std::string& text);

// Draws the legend line of label number nn one line below the last. 0, or 1 after
// "error writing legend" when LEGFRMT does not suit the items.
[[nodiscard]] int contour_legend_line(int nn, double level, double area, double volume, bool areas, bool volumes);

// The matrix part and mesh over which areas and volumes are measured: columns i1..i2 and
// rows j1..j2 (1-based) of z (nrow rows, by columns), each interval cut into intrpx by
// intrpy mesh steps.
struct ContourMesh {
    const double* z = nullptr;
    std::int64_t nrow = 0;
    int i1 = 1, i2 = 1, j1 = 1, j2 = 1;
    int intrpx = 1, intrpy = 1;
};

// Per level, the number of finite mesh values beyond it (above a non-negative level, below
// a negative one) and the sum of their absolute values; totarea the number of finite mesh
// values, totvolm the sum of all their absolute values. False when interrupted.
bool contour_mesh_sums(const ContourMesh& mesh, std::span<const double> levels, std::span<double> counts,
                       std::span<double> sums, double& totarea, double& totvolm);
