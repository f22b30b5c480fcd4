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

// The records gathered by the open PostscriptRecordBlock, if any.
struct Gathered {
    static constexpr std::size_t bytes = std::size_t{1} << 16;
    std::vector<char> text = std::vector<char>(bytes);
    std::size_t used = 0;
};
Gathered* gathered = nullptr;

void flush_gathered() {
    if (gathered->used == 0) return;
    (void)recio::write_ended_record(postscriptplot.lunps, {gathered->text.data(), gathered->used});
    gathered->used = 0;
}

// One record ended by its newline.
void write_ended(std::string_view record) {
    if (gathered == nullptr || record.size() > Gathered::bytes) {
        if (gathered != nullptr) flush_gathered();
        (void)recio::write_ended_record(postscriptplot.lunps, record);
        return;
    }
    if (Gathered::bytes - gathered->used < record.size()) flush_gathered();
    std::memcpy(gathered->text.data() + gathered->used, record.data(), record.size());
    gathered->used += record.size();
}

void line(std::string_view text) {
    if (gathered == nullptr) {
        (void)recio::write_record(postscriptplot.lunps, text);
        return;
    }
    write_ended(std::string(text) + '\n');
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
        write_ended(view());
    }
};

std::string number(int v) { return std::string(Record{}.put(v).view()); }

// Right-aligned in width columns.
std::string column(int v, int width) { return std::string(Record{}.put(v, width).view()); }

std::string two_digits(int v) { return v < 10 ? "0" + number(v) : number(v); }

// "x y" and the one-letter operator, as the pen moves are written.
void point_record(int x, int y, char op) { Record{}.put(x).put(' ').put(y).put(' ').put(op).write(); }

// v (0 or more) in decimal at p; the end of it.
char* put_decimal(char* p, int v) {
    std::array<char, 10> digits;
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// The record of a dot, "x y d", as point_record writes it (x and y are 0 or more): a
// density map writes hundreds of thousands.
void dot_record(int x, int y) {
    constexpr std::size_t longest = 24;  // two numbers of ten digits, the blanks, "d", the newline
    if (gathered != nullptr) {
        // Straight into the block.
        if (Gathered::bytes - gathered->used < longest) flush_gathered();
        char* start = gathered->text.data() + gathered->used;
        char* p = put_decimal(start, x);
        *p++ = ' ';
        p = put_decimal(p, y);
        std::memcpy(p, " d\n", 3);
        gathered->used += static_cast<std::size_t>(p + 3 - start);
        return;
    }
    std::array<char, longest> text;
    char* p = put_decimal(text.data(), x);
    *p++ = ' ';
    p = put_decimal(p, y);
    std::memcpy(p, " d\n", 3);
    write_ended({text.data(), static_cast<std::size_t>(p + 3 - text.data())});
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

}  // namespace

PostscriptRecordBlock::PostscriptRecordBlock() : owner_(gathered == nullptr) {
    if (!owner_) return;
    static Gathered block;
    block.used = 0;
    gathered = &block;
}

PostscriptRecordBlock::~PostscriptRecordBlock() {
    if (!owner_) return;
    flush_gathered();
    gathered = nullptr;
}

void postscript_plot_init(int unit) {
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
    postscript_colour(plot_colours.icolour_2);
    postscript_setlinewidth(postscript_linewidth.pwidth);
    postscript_plot(0.0f, 0.0f, 3);
    p.new_box = 1;
}

void postscript_plot(float xm, float ym, int ipen) {
    PostscriptPlot& p = postscriptplot;
    PostscriptCurrent& c = postscript_current;
    const int x = nearest(ym);
    const int y = p.ioff - nearest(xm);
    if (x < 0 || y < 0) return;
    if (ipen == 2 || ipen == 20) p.widest = std::max(p.widest, postscript_linewidth.pwidth);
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
            Record{}.put(c.icx, 5).put(" ").put(c.icy, 5).put(" m").write();
            p.npath = 1;
        }
        point_record(x, y, 'l');
        p.npath += 1;
        break;
    case 3:
        point_record(x, y, 'm');
        p.npath += 1;
        break;
    case 20:
        dot_record(x, y);
        p.npath += 2;
        break;
    default: break;
    }
    if (p.npath > 499) {
        line("s");
        p.npath = 0;
    }
    c.icx = x;
    c.icy = y;
}

void postscript_setlinewidth(int width) {
    PostscriptPlot& p = postscriptplot;
    int& w = postscript_linewidth.pwidth;
    w = width >= 1 && width <= 9999 ? width : 2;
    line((p.npath >= 1 ? "s " : "  ") + column(w, 4) + " setlinewidth");
    p.npath = 0;
}

void postscript_colour(int colour) {
    if (!postscriptcolour.pscolour) return;
    PostscriptPlot& p = postscriptplot;
    const int c = colour < 0 || colour > 11 ? 7 : colour;
    line((p.npath >= 1 ? "s c" : "c") + two_digits(c));
    p.npath = 0;
}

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

int write_plot_postscript(int work_unit, int out_unit) {
    if (recio::rewind_unit(work_unit) != 0) return read_failure(work_unit);
    for (const std::string& text : eps_header())
        if (recio::write_record(out_unit, text) != 0) return write_failure(out_unit);
    // The driver's records are short, end in no blank and are all whole lines, so the
    // work file goes over in blocks exactly as a record-by-record copy would write it.
    const recio::Copy copied = recio::copy_rest(work_unit, out_unit);
    if (copied == recio::Copy::ReadError) return read_failure(work_unit);
    if (copied == recio::Copy::WriteError) return write_failure(out_unit);
    for (const char* s : {"0 0 m s", "saveobj restore", "showpage", "%%Trailer"})
        if (recio::write_record(out_unit, s) != 0) return write_failure(out_unit);
    return 0;
}
