// The page bitmap and the PNG page image as the pen primitive and the page start reach
// them: rasterising one pixel line, obtaining and freeing the dynamic raster, creating and
// freeing the PNG image. Called by pen_down, plot_point and clear_plot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The dynamic raster (codes 5, 32, 132) of graphics_bitmap's nxdim x nydim bytes; nbytes
// is 0 while there is none.
struct BitmapRaster {
    std::unique_ptr<unsigned char[]> block;
    std::int32_t nbytes = 0;
};
constinit inline BitmapRaster bitmap_raster;

// Rasterises the pixel line (ix1, iy1)-(ix2, iy2) into the active bitmap or the PNG image
// in the current drawing level; bitmap is the fixed raster of nbytes bytes a line.
void plot_hardcopy(int ix1, int iy1, int ix2, int iy2, unsigned char* bitmap, int nbytes, std::int32_t& n1,
                   std::int32_t& n2);
// The same for a column of pixels, ix from iy1 to iy2 (a wide pen's span): on a printer's
// raster a run of bits in one raster line, set a byte at a time.
void plot_hardcopy_column(int ix, int iy1, int iy2, unsigned char* bitmap, int nbytes, std::int32_t& n1,
                          std::int32_t& n2);
// A run of lines on the PNG page: while it is open, a one-pixel line at the end pixel of
// the line drawn just before it, in the same colour, is not drawn again (it would leave
// the pixel as it is; a dense curve has many). Whoever changes the page image in another
// way while a run is open forgets that end. Opened around a plain curve by its renderer.
void png_line_run_begin();
void png_line_run_end();
void png_line_run_forget();
// The last line drawn in the open run: its end pixel in image coordinates and its colour.
struct PngLineState {
    bool known = false;
    int x = 0, y = 0, colour = 0;
};
// Whether a line is drawn on the PNG page after the line noted in last (false: it repeats
// its end pixel), which it becomes in an open run.
bool png_line_kept(PngLineState& last, bool open, int x1, int y1, int x2, int y2, int colour);
// The image row of page row 0 (image rows count downwards).
int png_page_top();
bool png_line_run_open();
PngLineState png_line_run_last();
void png_line_run_set_last(const PngLineState& last);
// Obtains the dynamic raster (codes 5, 32, 132) of graphics_bitmap's size, zeroed; 1, or
// 0 after its message (drawing then falls back to the fixed raster).
int bitmap_get_vm();
// Gives the dynamic raster back when one is held.
void bitmap_free_vm();
// The largest PNG page image, in pixels (16384 x 16384: a gigabyte of true colour).
inline constexpr long long png_page_max_pixels = 1LL << 28;
// A fresh PNG page image of the given size in pixels (none above png_page_max_pixels), made
// at its first use, and freeing it.
void gd_setup(int width, int height);
void gd_free();
// A one-pixel line in image coordinates in colour 0..11 (others draw nothing). Colour 0 is
// the page's white background, which the erase level draws in.
constexpr int png_background = 0;
void gd_draw_line(int ix1, int iy1, int ix2, int iy2, int colour);
// True while the page started last is still the blank one nothing has been drawn on.
bool gd_page_blank();
// The page image as a PNG file: 0, 1 when the file cannot be opened, 2 when the image
// cannot be encoded or written (the caller reports).
[[nodiscard]] int gd_write_png(const std::string& path);
// The size of a PNG file (0 x 0 after a message on standard error), and the file loaded as
// the page image of that size.
void gd_getdimensions(const std::string& path, int& width, int& height);
void gd_copyfile(const std::string& path, int width, int height);
// The current page image's size (0 x 0 when there is none), for tests and HARDCOPY.
void gd_image_size(int& width, int& height);
