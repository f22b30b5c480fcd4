// The pixel grids of the three output paths (screen, plot file, page bitmap) over a
// rectangle of the page: one pixel's size in plot units and the pixel columns and rows the
// rectangle's edges fall in. Called by the page erase and the dot-pattern fill.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

struct PixelGrid {
    float xinc = 0.0f, yinc = 0.0f;  // one pixel in plot units
    std::int32_t nxmin = 0, nxmax = 0, nymin = 0, nymax = 0;  // 1-based, from the page origin
};

// The pixel numbers of a grid's columns (rows) that lie on the page, with one to spare on
// each side, however far the grid's rectangle reaches: what lies beyond them is never
// drawn, so a rectangle far off the page costs no more than the page.
struct PixelSpan {
    std::int64_t first = 0, last = 0;
};
PixelSpan page_columns(const PixelGrid& g);
PixelSpan page_rows(const PixelGrid& g);

// The grids of the rectangle xmin..xmax, ymin..ymax (plot units, low to high).
void pixel_extent(float xmin, float xmax, float ymin, float ymax, PixelGrid& screen, PixelGrid& plot_file,
                  PixelGrid& bitmap);
// 0 when no grid has more pixels than the PNG page's own limit, else 1 after a message
// naming routine: a resolution too fine or an axis box far off the page is refused before
// any raster is sized.
[[nodiscard]] int pixel_grids_fit(std::string_view routine, std::initializer_list<PixelGrid> grids);
// The grid a PostScript file at the resolution POSTRES would have over the rectangle (units
// "IN" count inches, any other centimetres), whatever the output paths: at least one pixel.
PixelGrid postscript_pixel_grid(float xmin, float xmax, float ymin, float ymax);
