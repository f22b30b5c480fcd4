// The PostScript output on monitor 2: colour choice set by start-up and DEVICE, and the
// driver entries the pen output, the page start and the colour change call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

struct PostscriptColour {
    bool pscolour = true;  // colour PostScript
};
constinit inline PostscriptColour postscriptcolour;

struct PostscriptGrey {
    bool psgrey = false;  // grey-scale PostScript
};
constinit inline PostscriptGrey postscriptgrey;

// The page's work file and what has been drawn on it, in work-file units (1/300 inch).
struct PostscriptPlot {
    std::int32_t lunps = 0;  // unit of the work file
    std::int32_t new_box = 1;  // 1 while nothing has started the bounding box on this page
    std::int32_t ixll = 0, iyll = 0, ixur = 0, iyur = 0;
    std::int32_t npath = 0;  // path elements since the last stroke
    std::int32_t ioff = 3276;  // page offset of the turn by 90 degrees
    std::int32_t widest = 0;   // the widest line width anything on this page was drawn with
};
constinit inline PostscriptPlot postscriptplot;

struct PostscriptCurrent {
    std::int32_t icx = 0, icy = 0;  // last point written
};
constinit inline PostscriptCurrent postscript_current;

struct PostscriptLinewidth {
    std::int32_t pwidth = 2;
};
constinit inline PostscriptLinewidth postscript_linewidth;

// The page state a pen move changes, held apart from the driver's (a stretch of a curve
// drawn on another thread), and the records it makes, gathered in a buffer.
struct PostscriptPenState {
    PostscriptPlot plot;
    PostscriptCurrent current;
};
struct PostscriptBytes {
    char* data = nullptr;  // not cleared: only the used part is ever read
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::unique_ptr<char[]> owned;  // the bytes once they outgrow the room lent them
    // Takes size bytes at `at` (whoever lends them keeps them) for bytes to come.
    void lend(char* at, std::size_t size) {
        owned.reset();
        data = at;
        capacity = size;
        used = 0;
    }
    // Room for n more bytes at the end of those used.
    char* room(std::size_t n) {
        if (capacity - used < n) reserve(std::max(2 * capacity, used + n + 4096));
        return data + used;
    }
    // Room for size bytes in all.
    void reserve(std::size_t size) {
        if (size <= capacity) return;
        std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(size);
        if (used > 0) std::memcpy(more.get(), data, used);
        owned = std::move(more);
        data = owned.get();
        capacity = size;
    }
    std::string_view view() const { return {data, used}; }
};

// A run of point records (postscript_run_begin) for as long as it lives, unless one is
// open already; a density map's rows of dots are written in one.
class PostscriptRecordBlock {
public:
    PostscriptRecordBlock();
    ~PostscriptRecordBlock();
    PostscriptRecordBlock(const PostscriptRecordBlock&) = delete;
    PostscriptRecordBlock& operator=(const PostscriptRecordBlock&) = delete;

private:
    bool owner_ = false;  // false inside an open run, which writes the records
};

// Page header into the work file open on unit.
void postscript_plot_init(int unit);
// One pen move in PostScript device units (pen 2, 3 or 20).
void postscript_plot(float xm, float ym, int ipen);
// The same move on a page state of its own, drawn with line width pwidth, its records
// appended to out; and blocks of records so made written, in order and together, to the
// work file where the driver stands.
void postscript_plot_into(PostscriptPenState& state, int pwidth, float xm, float ym, int ipen, PostscriptBytes& out);
void postscript_write_byte_blocks(std::span<const std::string_view> blocks);
// Dots at xm[0..n) along one row ym, as postscript_plot(xm[k], ym, 20) one by one would
// draw them.
void postscript_dot_row(const float* xm, std::size_t n, float ym);
void postscript_colour(int colour);
// The drawing level of the plot file: at the erase level (1) marks are drawn in the paper's
// white until another level is set; it is written just before the next mark, so a level
// switched to and fro around nothing leaves the file as it was.
void postscript_level(int level);
bool postscript_erasing();
// Line width command, 1..9999 (anything else gives 2).
void postscript_setlinewidth(int width);
// A run of point records (a curve's, a row of dots): while it is open, the pen moves' and
// dots' records are gathered and written in blocks, before any other record, when a page
// starts anew, and at its end. Opened around a plain curve by its renderer.
void postscript_run_begin();
void postscript_run_end();
// The page erase's white fill on the work file: fill_begin strokes what is pending and
// starts a new path (the caller then passes the rectangle through the pen); fill_white
// closes and fills it in white and puts the drawing colour back.
void postscript_fill_begin();
void postscript_fill_white();
// The EPS file of the current page from the work file on work_unit onto out_unit (open
// for writing). 0, or 1 after its message.
[[nodiscard]] int write_plot_postscript(int work_unit, int out_unit);
