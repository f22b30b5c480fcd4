// The page bitmap and the PNG page image as the pen primitive and the page start reach
// them: rasterising one pixel line, obtaining and freeing the dynamic raster, creating and
// freeing the PNG image. Called by pen_down, plot_point and clear_plot.
#pragma once

#include <cstdint>

// Rasterises the pixel line (ix1, iy1)-(ix2, iy2) into the active bitmap or the PNG image
// in the current drawing level; bitmap is the fixed raster of nbytes bytes a line.
void plot_hardcopy(int ix1, int iy1, int ix2, int iy2, unsigned char* bitmap, int nbytes, std::int32_t& n1,
                   std::int32_t& n2);
// Obtains the dynamic raster (codes 5, 32, 132) of graphics_bitmap's size; 0 or 1.
int bitmap_get_vm();
// Gives the dynamic raster back when one is held.
void bitmap_free_vm();
// A fresh PNG page image of the given size in pixels, and freeing it.
void gd_setup(int width, int height);
void gd_free();
