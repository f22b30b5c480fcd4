// The PostScript driver: one short line per pen move, colour or line-width change in the
// page's work file (units of 1/300 inch, page turned by 90 degrees), and the EPS writer
// that HARDCOPY calls to wrap the work file in header, prolog, colour table and trailer.
#include "devices/postscript.h"

#include "core/device_ranges.h"
#include "devices/device_interface.h"
#include "interp/messages.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <algorithm>

namespace {

int nearest(float v) { return rounded_int(static_cast<double>(v)); }

// The point records of an open run (a curve being drawn), gathered and written to the work
// file in blocks. Any other record writes them first; a page start on the same unit drops
// them, since the work file it reopens is written anew from its first record.
struct PointRun {
    bool open = false;
    std::size_t size = 0;
    std::array<char, std::size_t{1} << 16> block;
};
PointRun point_run;

// The erase level asked for, and the one the file's records draw with.
struct EraseLevel {
    bool wanted = false;
    bool written = false;
};
EraseLevel erase_level;

void write_points() {
    if (point_run.size == 0) return;
    (void)recio::write_ended_record(postscriptplot.lunps, std::string_view(point_run.block.data(), point_run.size));
    point_run.size = 0;
}

void line(std::string_view text) {
    write_points();
    (void)recio::write_record(postscriptplot.lunps, text);
}

// One short record built in place: a plot writes one per point, often a million, so they
// are put together without a string each.
struct Record {
    std::array<char, 40> text{};
    std::size_t size = 0;
    // v as long as it is, written in place.
    Record& put(int v) {
        const std::to_chars_result r = std::to_chars(text.data() + size, text.data() + text.size(), v);
        if (r.ec == std::errc{}) size = static_cast<std::size_t>(r.ptr - text.data());
        return *this;
    }
    // v right-aligned in width columns.
    Record& put(int v, int width) {
        std::array<char, 12> digits{};
        const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
        const auto n = static_cast<std::size_t>(end - digits.data());
        for (auto pad = static_cast<std::size_t>(std::max(width, 0)); pad > n && size < text.size(); --pad)
            text[size++] = ' ';
        return put(std::string_view(digits.data(), n));
    }
    Record& put(char ch) {
        if (size < text.size()) text[size++] = ch;
        return *this;
    }
    Record& put(std::string_view s) {
        s.copy(text.data() + size, std::min(s.size(), text.size() - size));
        size = std::min(text.size(), size + s.size());
        return *this;
    }
    std::string_view view() const { return {text.data(), size}; }
    // Ends the record with its newline and writes it in one piece.
    void write() {
        put('\n');
        write_points();
        (void)recio::write_ended_record(postscriptplot.lunps, view());
    }
};

std::string number(int v) { return std::string(Record{}.put(v).view()); }

// Right-aligned in width columns.
std::string column(int v, int width) { return std::string(Record{}.put(v, width).view()); }

std::string two_digits(int v) { return v < 10 ? "0" + number(v) : number(v); }

// The decimal digits of v at p; the end of them.
char* put_digits(char* p, unsigned v) {
    static constexpr std::array<unsigned, 9> tens{10U, 100U, 1000U, 10000U, 100000U,
                                                  1000000U, 10000000U, 100000000U, 1000000000U};
    std::size_t n = 1;
    while (n < 10 && v >= tens[n - 1]) ++n;
    static constexpr std::array<char, 200> pairs = [] {
        std::array<char, 200> a{};
        for (std::size_t i = 0; i < 100; ++i) {
            a[2 * i] = static_cast<char>('0' + i / 10);
            a[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return a;
    }();
    char* end = p + n;
    for (; v >= 100; v /= 100) {
        end -= 2;
        std::memcpy(end, pairs.data() + 2 * (v % 100), 2);
    }
    if (v >= 10) std::memcpy(end - 2, pairs.data() + 2 * v, 2);
    else end[-1] = static_cast<char>('0' + v);
    return p + n;
}

// The longest point record: two 10-digit numbers, two blanks, the operator, the newline.
constexpr std::size_t longest_point = 24;

// "x y" and the one-letter operator of a pen move, put together by hand at p (a million a
// plot); the end of the record. x and y are never negative.
char* point_text(char* p, int x, int y, char op) {
    p = put_digits(p, static_cast<unsigned>(x));
    *p++ = ' ';
    p = put_digits(p, static_cast<unsigned>(y));
    *p++ = ' ';
    *p++ = op;
    *p++ = '\n';
    return p;
}

// A point record of at most longest_point bytes, made by make(start) (which returns its
// end): in the run's block while one is open, else written alone.
template <typename Make>
void run_record(Make make) {
    std::array<char, longest_point> alone;
    if (point_run.open && point_run.block.size() - point_run.size < longest_point) write_points();
    char* const start = point_run.open ? point_run.block.data() + point_run.size : alone.data();
    const auto n = static_cast<std::size_t>(make(start) - start);
    if (point_run.open) point_run.size += n;
    else (void)recio::write_ended_record(postscriptplot.lunps, std::string_view(start, n));
}

// The record of a pen move, as the pen moves are written.
void point_record(int x, int y, char op) {
    run_record([&](char* start) { return point_text(start, x, y, op); });
}

// "x y d" of a dot whose "x " (lead, at most 11 bytes) is made already: a row of dots
// shares its x.
void dot_record(std::string_view lead, int y) {
    run_record([&](char* start) {
        std::memcpy(start, lead.data(), lead.size());
        char* p = put_digits(start + lead.size(), static_cast<unsigned>(y));
        std::memcpy(p, " d\n", 3);
        return p + 3;
    });
}

// The bounding box in points (0.24 per work-file unit = 3/25 per half unit), widened by half
// the widest line width and rounded outward, so that no stroke on its edge is shaved.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
int box_lower(int v, int width) {
    return saturated_int(static_cast<double>(floor_div((2 * std::int64_t{v} - width) * 3, 25)));
}
int box_upper(int v, int width) {
    return saturated_int(static_cast<double>(-floor_div(-(2 * std::int64_t{v} + width) * 3, 25)));
}

std::string bounding_box() {
    const PostscriptPlot& p = postscriptplot;
    const int w = p.widest;
    return "%%BoundingBox: " + column(box_lower(p.ixll, w), 5) + column(box_lower(p.iyll, w), 5) +
           column(box_upper(p.ixur, w), 5) + column(box_upper(p.iyur, w), 5);
}

constexpr std::array<const char*, 12> grey_table{"1 1 1", ".28 .28 .28", ".84 .84 .84", ".14 .14 .14",
                                                 ".56 .56 .56", ".42 .42 .42", ".70 .70 .70", "0 0 0",
                                                 "0 0 0", "0 0 0", "0 0 0", "0 0 0"};
constexpr std::array<const char*, 12> colour_table{"1 1 1", "1 0 0", "0 0 1", "1 0 1", "0 1 0", ".85 .65 .13",
                                                   "0 1 1", "0 0 0", "1 .5 0", "1 0 .5", "0 1 .5", "0 .5 1"};

std::vector<std::string> eps_header() {
    const PostscriptPlot& p = postscriptplot;
    std::vector<std::string> out{"%!PS-Adobe-2.0 EPSF-2.0", bounding_box(), "%%Creator: KELVOR Graphics",
                                 "%%EndComments"};
    const char* region = nullptr;
    const char* size = nullptr;
    if (p.ioff == 6600) region = "ISOC", size = "[1224 1584]";
    if (p.ioff == 10200) region = "ISOD", size = "[1584 2448]";
    if (p.ioff == 13200) region = "ISOE", size = "[2448 3168]";
    if (region != nullptr) {
        out.push_back(std::string("%%BeginFeature: *PageRegion ") + region);
        out.push_back(std::string("<</PageSize ") + size + " /ImagingBox null>> setpagedevice");
        out.emplace_back("%%EndFeature");
    }
    for (const char* s : {"/saveobj save def", "/s {stroke} bind def", "/m {moveto} bind def", "/l {lineto} bind def",
                          "/d {moveto 0 0 rlineto} bind def"})
        out.emplace_back(s);
    const bool grey = postscriptgrey.psgrey;
    if (grey || postscriptcolour.pscolour) {
        const auto& table = grey ? grey_table : colour_table;
        for (int i = 0; i < 12; ++i)
            out.push_back("/c" + two_digits(i) + " {" +
                          table[static_cast<std::size_t>(i)] + " setrgbcolor} bind def");
    }
    for (const char* s : {"0.24 0.24 scale", "1 setlinecap", "1 setlinejoin", "%%EndProlog"}) out.emplace_back(s);
    return out;
}

int write_failure(int unit) {
    (void)recio::write_list_text(recio::kStdout, "Error writing PostScript plot file on unit " + column(unit, 12));
    put_formsg();
    return 1;
}

int read_failure(int unit) {
    (void)recio::write_list_text(recio::kStdout, "Error reading PostScript work file on unit " + column(unit, 12));
    put_formsg();
    return 1;
}

// Where a pen move's records go: the work file (through the open run), or a buffer.
struct FileRecords {
    static void path_start(int x, int y) { Record{}.put(x, 5).put(" ").put(y, 5).put(" m").write(); }
    static void point(int x, int y, char op) { point_record(x, y, op); }
    static void stroke() { line("s"); }
};

struct BufferRecords {
    PostscriptBytes& out;
    void path_start(int x, int y) const {
        Record r;
        r.put(x, 5).put(" ").put(y, 5).put(" m").put('\n');
        const std::string_view v = r.view();
        std::memcpy(out.room(v.size()), v.data(), v.size());
        out.used += v.size();
    }
    void point(int x, int y, char op) const {
        char* const start = out.room(longest_point);
        out.used += static_cast<std::size_t>(point_text(start, x, y, op) - start);
    }
    void stroke() const {
        std::memcpy(out.room(2), "s\n", 2);
        out.used += 2;
    }
};

// One pen move in device units on the page state p, c, drawn with line width pwidth.
template <typename Records>
void plot_step(PostscriptPlot& p, PostscriptCurrent& c, int pwidth, float xm, float ym, int ipen, Records& out) {
    const int x = nearest(ym);
    const int y = p.ioff - nearest(xm);
    if (x < 0 || y < 0) return;
    if (ipen == 2 || ipen == 20) p.widest = std::max(p.widest, pwidth);
    if (p.new_box == 0) {
        p.ixll = std::min(p.ixll, x);
        p.iyll = std::min(p.iyll, y);
        p.ixur = std::max(p.ixur, x);
        p.iyur = std::max(p.iyur, y);
    } else if (ipen == 2) {
        p.ixll = std::min(c.icx, x);
        p.iyll = std::min(c.icy, y);
        p.ixur = std::max(c.icx, x);
        p.iyur = std::max(c.icy, y);
        p.new_box = 0;
    } else if (ipen == 20) {
        p.ixll = p.ixur = x;
        p.iyll = p.iyur = y;
        p.new_box = 0;
    }
    switch (ipen) {
    case 2:
        if (p.npath == 0) {
            out.path_start(c.icx, c.icy);
            p.npath = 1;
        }
        out.point(x, y, 'l');
        p.npath += 1;
        break;
    case 3:
        out.point(x, y, 'm');
        p.npath += 1;
        break;
    case 20:
        out.point(x, y, 'd');
        p.npath += 2;
        break;
    default: break;
    }
    if (p.npath > 499) {
        out.stroke();
        p.npath = 0;
    }
    c.icx = x;
    c.icy = y;
}

// The level asked for, written before a mark at another.
void write_level() {
    EraseLevel& e = erase_level;
    e.written = e.wanted;
    PostscriptPlot& p = postscriptplot;
    if (!e.written && postscriptcolour.pscolour) {
        postscript_colour(plot_colours.icolour_2);
        return;
    }
    line(std::string(p.npath >= 1 ? "s " : "") + (e.written ? "1 setgray" : "0 setgray"));
    p.npath = 0;
}

void mark_at_level() {
    if (erase_level.wanted != erase_level.written) write_level();
}

}  // namespace

PostscriptRecordBlock::PostscriptRecordBlock() : owner_(!point_run.open) {
    if (owner_) postscript_run_begin();
}

PostscriptRecordBlock::~PostscriptRecordBlock() {
    if (owner_) postscript_run_end();
}

void postscript_plot_init(int unit) {
    // Records gathered for another unit's file go there; those of this unit's file, which
    // the page start has just reopened to be written anew, are dropped.
    if (postscriptplot.lunps != unit) write_points();
    point_run.size = 0;
    PostscriptPlot& p = postscriptplot;
    p.lunps = unit;
    p.npath = 0;
    const float extent = monitor2range.xmaxm;
    p.ioff = 3276;
    if (extent > 3276.0f) p.ioff = 3482;
    if (extent > 3482.0f) p.ioff = 5076;
    if (extent > 5076.0f) p.ioff = 6600;
    if (extent > 6600.0f) p.ioff = 10200;
    if (extent > 10200.0f) p.ioff = 13200;
    // A new page draws nothing yet: an empty page shows an empty box, not the last page's.
    p.ixll = p.iyll = p.ixur = p.iyur = 0;
    p.widest = 0;
    p.new_box = 1;
    erase_level.written = false;
    postscript_colour(plot_colours.icolour_2);
    postscript_setlinewidth(postscript_linewidth.pwidth);
    postscript_plot(0.0f, 0.0f, 3);
    p.new_box = 1;
}

void postscript_plot(float xm, float ym, int ipen) {
    if (ipen != 3) mark_at_level();
    FileRecords out;
    plot_step(postscriptplot, postscript_current, postscript_linewidth.pwidth, xm, ym, ipen, out);
}

void postscript_plot_into(PostscriptPenState& state, int pwidth, float xm, float ym, int ipen, PostscriptBytes& out) {
    BufferRecords records{out};
    plot_step(state.plot, state.current, pwidth, xm, ym, ipen, records);
}

void postscript_write_byte_blocks(std::span<const std::string_view> blocks) {
    write_points();
    (void)recio::write_ended_records(postscriptplot.lunps, blocks);
}

void postscript_dot_row(const float* xm, std::size_t n, float ym) {
    mark_at_level();
    PostscriptPlot& p = postscriptplot;
    const int x = nearest(ym);
    if (x < 0) return;
    std::array<char, 11> lead;
    char* lead_end = put_digits(lead.data(), static_cast<unsigned>(x));
    *lead_end++ = ' ';
    const std::string_view shared(lead.data(), static_cast<std::size_t>(lead_end - lead.data()));
    // The box's y and the path count are kept here until the row is done: every record
    // written is bytes the compiler must take as able to change them.
    bool fresh = p.new_box != 0;
    int ylo = p.iyll, yhi = p.iyur, npath = p.npath, last = -1;
    const int ioff = p.ioff;
    for (std::size_t k = 0; k < n; ++k) {
        const int y = ioff - nearest(xm[k]);
        if (y < 0) continue;
        ylo = fresh ? y : std::min(ylo, y);
        yhi = fresh ? y : std::max(yhi, y);
        fresh = false;
        dot_record(shared, y);
        npath += 2;
        if (npath > 499) {
            line("s");
            npath = 0;
        }
        last = y;
    }
    if (last < 0) return;
    p.ixll = p.new_box != 0 ? x : std::min(p.ixll, x);
    p.ixur = p.new_box != 0 ? x : std::max(p.ixur, x);
    p.iyll = ylo;
    p.iyur = yhi;
    p.new_box = 0;
    p.npath = npath;
    p.widest = std::max(p.widest, postscript_linewidth.pwidth);
    postscript_current.icx = x;
    postscript_current.icy = last;
}

void postscript_setlinewidth(int width) {
    PostscriptPlot& p = postscriptplot;
    int& w = postscript_linewidth.pwidth;
    w = width >= 1 && width <= 9999 ? width : 2;
    line((p.npath >= 1 ? "s " : "  ") + column(w, 4) + " setlinewidth");
    p.npath = 0;
}

void postscript_colour(int colour) {
    // The colour comes back with the draw level.
    if (!postscriptcolour.pscolour || erase_level.written) return;
    PostscriptPlot& p = postscriptplot;
    const int c = colour < 0 || colour > 11 ? 7 : colour;
    line((p.npath >= 1 ? "s c" : "c") + two_digits(c));
    p.npath = 0;
}

void postscript_level(int level) { erase_level.wanted = level == 1; }

bool postscript_erasing() { return erase_level.wanted || erase_level.written; }

void postscript_fill_begin() {
    PostscriptPlot& p = postscriptplot;
    // A new path would drop the strokes not yet drawn, which may lie outside the rectangle.
    if (p.npath >= 1) line("s");
    line("newpath");
    p.npath = 0;
}

void postscript_fill_white() {
    line("closepath");
    line("1 setgray");
    line("fill");
    postscriptplot.npath = 0;
    if (postscriptcolour.pscolour) postscript_colour(plot_colours.icolour_2);
    else line("0 setgray");
}

void postscript_run_begin() { point_run.open = true; }

void postscript_run_end() {
    write_points();
    point_run.open = false;
}

int write_plot_postscript(int work_unit, int out_unit) {
    write_points();
    if (recio::rewind_unit(work_unit) != 0) return read_failure(work_unit);
    for (const std::string& text : eps_header())
        if (recio::write_record(out_unit, text) != 0) return write_failure(out_unit);
    // The driver's records are short, end in no blank and are all whole lines, so the
    // work file goes over in blocks exactly as a record-by-record copy would write it.
    const recio::Copy copied = recio::copy_rest(work_unit, out_unit);
    if (copied == recio::Copy::ReadError) return read_failure(work_unit);
    if (copied == recio::Copy::WriteError) return write_failure(out_unit);
    // The page goes on growing after the interrupt: the work file stays whole.
    if (copied == recio::Copy::Interrupted) return recio::wind_to_end(work_unit) == 0 ? 1 : read_failure(work_unit);
    for (const char* s : {"0 0 m s", "saveobj restore", "showpage", "%%Trailer"})
        if (recio::write_record(out_unit, s) != 0) return write_failure(out_unit);
    return 0;
}
