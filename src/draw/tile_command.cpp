// The TILE command: boxes (outlined, hatched or dotted) and labels described line by line
// in a text file, in the graph units of the current axes. Each line is split into fields by
// the command-line parser; a field left out repeats the value of the line before (also
// from one TILE command to the next). Draws at once and keeps nothing for REPLOT. Called by
// the dispatcher.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "devices/colour_level.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "draw/dither.h"
#include "draw/draw_commands.h"
#include "draw/text_file_unit.h"
#include "graph/attribute_guard.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view routine = "TILE";

// The values a line may leave out, kept from line to line and from one command to the next.
struct TileValues {
    float xlower = 0, xupper = 0, ycentre = 0;
    int fill = 0;
    float height = 0, colour = 0;
};
TileValues tile_values;

// The linear graph-to-plot maps of the current axes.
struct AxisMap {
    float xlaxis, xuaxis, ylaxis, yuaxis, xmin, xmax, ymin, ymax;
    [[nodiscard]] float x(float v) const { return xlaxis + (v - xmin) * (xuaxis - xlaxis) / (xmax - xmin); }
    [[nodiscard]] float y(float v) const { return ylaxis + (v - ymin) * (yuaxis - ylaxis) / (ymax - ymin); }
    [[nodiscard]] bool degenerate() const { return xuaxis == xlaxis || yuaxis == ylaxis || xmax == xmin || ymax == ymin; }
};

// Everything TILE changes for its drawing, put back on every way out: the parsed line,
// COLOUR, FONT, XLOC, YLOC, TXTHIT and CURSOR; the plot is flushed.
struct TileGuard {
    std::unique_ptr<ParseInputLine> parsed = std::make_unique<ParseInputLine>(parseinputline);
    std::string font = getlab("FONT");
    AttributeGuard attributes{"XLOC", "YLOC", "TXTHIT", "CURSOR"};
    TileGuard() { attributes.restore_colour(); }
    ~TileGuard() {
        flush_plot();
        (void)setlab("FONT", font);
        parseinputline = *parsed;
    }
    TileGuard(const TileGuard&) = delete;
    TileGuard& operator=(const TileGuard&) = delete;
};

void text_mode() {
    transparent_mode(0);
    transparent_mode2(0);
}

// A fault in a line: "file: " and the name, then the detail lines and the cleaned line.
int line_fault(const std::string& name, std::initializer_list<std::string> details, const std::string& cleaned) {
    text_mode();
    error_message(routine, "file: " + name);
    for (const std::string& d : details) rite(d);
    rite(cleaned);
    return 1;
}

// The file name from field 2, or asked for. 0 with name and the text for the stack line.
int file_name(std::string& name, std::string& typed) {
    const ParseInputLine& p = parseinputline;
    if (p.nfld >= 2 && p.itype[1] == field_text) {
        typed = dispcmd::typed_field(1);
    } else {
        if (miscellaneous.nunit > 1 || miscellaneous.batch_mode || miscellaneous.no_prompt) {
            error_message(routine, "no filename entered");
            return 1;
        }
        std::string reply;
        if (!read_answer("file", reply)) return 1;
        const std::size_t first = reply.find_first_not_of(' ');
        if (first == std::string::npos) return 1;
        typed = reply.substr(first);
    }
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), name, length) != 0) return 1;
    name.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(name.size()))));
    return 0;
}

// Takes fields 1 to 6 of the parsed line into the tile values; 0, or the failing field.
int take_fields(TileValues& v, bool text_line, int& justification) {
    const ParseInputLine& p = parseinputline;
    for (int k = 1; k <= 6 && k <= p.nfld; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (p.itype[i] == field_empty) continue;
        if (p.itype[i] != field_number) {
            if (k == 2 && text_line) {
                const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p.strings[i].view()[0])));
                const auto at = std::string_view("LCR").find(c);
                if (p.lenst[i] > 0 && at != std::string_view::npos) {
                    justification = static_cast<int>(at) + 1;
                    continue;
                }
            }
            if (k == 4 && text_line) continue;
            return k;
        }
        const double d = p.reals[i];
        switch (k) {
        case 1: v.xlower = static_cast<float>(d); break;
        case 2: v.xupper = static_cast<float>(d); break;
        case 3: v.ycentre = static_cast<float>(d); break;
        case 4: v.fill = saturated_int(d); break;
        case 5: v.height = static_cast<float>(d); break;
        default: v.colour = static_cast<float>(d); break;
        }
    }
    return 0;
}

// The page rectangle, when the page is set up: fills are clipped to it, so that a tile
// reaching far off the page does not scan rows and columns no device has.
bool clip_to_page(std::array<float, 4>& xp, std::array<float, 4>& yp) {
    const HardcopyRange& h = hardcopyrange;
    if (!(h.xmaxhp > h.xminhp && h.ymaxhp > h.yminhp)) return true;
    const float x1 = std::max(std::min(xp[0], xp[1]), h.xminhp), x2 = std::min(std::max(xp[0], xp[1]), h.xmaxhp);
    const float y1 = std::max(std::min(yp[0], yp[2]), h.yminhp), y2 = std::min(std::max(yp[0], yp[2]), h.ymaxhp);
    if (!(x1 < x2 && y1 < y2)) return false;
    xp = {x1, x2, x2, x1};
    yp = {y1, y1, y2, y2};
    return true;
}

void draw_box(const TileValues& v, const AxisMap& m, float ylower, float yupper) {
    const float x1 = m.x(v.xlower), x2 = m.x(v.xupper), y1 = m.y(ylower), y2 = m.y(yupper);
    if (v.fill >= 0) {
        plot_r(x1, y1, 3);
        plot_r(x2, y1, 2);
        plot_r(x2, y2, 2);
        plot_r(x1, y2, 2);
        plot_r(x1, y1, 2);
    }
    std::array<float, 4> xp = {x1, x2, x2, x1};
    std::array<float, 4> yp = {y1, y1, y2, y2};
    const int n = v.fill == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(v.fill);
    if (n == 0 || !clip_to_page(xp, yp)) return;
    if (n <= 10) {
        hatch_draw(xp.data(), yp.data(), 4, n);
    } else {
        const int ix = std::max(n / 10, 1), iy = std::max(n % 10, 1);
        dither(xp.data(), yp.data(), 4, std::min(ix, 9), iy, v.fill < 0);
    }
}

void draw_label(const TileValues& v, const AxisMap& m, float ylower, int justification, std::string_view label) {
    const float height = m.y(ylower + v.height) - m.y(ylower);
    float x = m.x(v.xlower);
    if (justification > 1) {
        const float length = psmlen(label, static_cast<int>(label.size()), height);
        x -= justification == 2 ? length / 2.0f : length;
    }
    (void)setnam("XLOC", x);
    (void)setnam("YLOC", m.y(ylower));
    (void)setnam("TXTHIT", height);
    (void)setlab("TEXT", label);
}

// Draws the lines of the open file. 0 at the end (or an interrupt), 1 after a message.
int draw_lines(TextFileUnit& file, const std::string& name, const AxisMap& m) {
    TileValues& v = tile_values;
    ParseInputLine& p = parseinputline;
    for (int line_number = 1;; ++line_number) {
        std::string line;
        const recio::Read r = file.read(line, line_width);
        if (r == recio::Read::EndOfFile) return 0;
        if (r == recio::Read::Error) {
            text_mode();
            error_message(routine, "reading " + name);
            put_formsg();
            return 1;
        }
        if (line.find_first_not_of(' ') == std::string::npos || line[0] == comentc.coment) continue;
        (void)pre_parse_line(line);
        if (line.empty()) continue;
        std::string parsed = line;
        p.nfld = 7;
        p.nfld_start = 0;
        if (parse_input_line(parsed) != 0 || p.nfld < 1) continue;
        const bool text_line = p.nfld == 7;
        int justification = 1;
        if (const int bad = take_fields(v, text_line, justification); bad != 0)
            return line_fault(name, {"    in field " + integer_to_char(bad), "    in line " + integer_to_char(line_number)},
                              line);
        const float ylower = v.ycentre - v.height / 2.0f, yupper = v.ycentre + v.height / 2.0f;
        for (const float f : {m.x(v.xlower), m.x(v.xupper), m.y(ylower), m.y(yupper)}) {
            if (!std::isfinite(f))
                return line_fault(name, {"    a value that is not a finite number in line " + integer_to_char(line_number)},
                                  line);
        }
        std::string label;
        if (text_line) {
            if (p.itype[3] != field_text) return line_fault(name, {"    in font field, line " + integer_to_char(line_number)}, line);
            (void)setlab("FONT", std::string(p.strings[3].view().substr(0, static_cast<std::size_t>(p.lenst[3]))));
            if (p.itype[6] != field_text) return line_fault(name, {"    in text field, line " + integer_to_char(line_number)}, line);
            const std::string_view typed = p.strings[6].view().substr(0, static_cast<std::size_t>(p.lenst[6]));
            label = typed.size() >= 2 ? std::string(typed.substr(1, typed.size() - 2)) : std::string();
        }
        (void)setnam("COLOUR", v.colour);
        if (text_line)
            draw_label(v, m, ylower, justification, label);
        else
            draw_box(v, m, ylower, yupper);
        if (numeric::reduce::interrupted()) return 0;
    }
}

}  // namespace

int tile() {
    const TileGuard guard;
    const AxisMap m{getnam("XLAXIS"), getnam("XUAXIS"), getnam("YLAXIS"), getnam("YUAXIS"),
                    getnam("XMIN"),   getnam("XMAX"),   getnam("YMIN"),   getnam("YMAX")};
    std::string name, typed;
    if (file_name(name, typed) != 0) return 1;
    if (m.degenerate()) {
        error_message(routine, "axis length or axis range is 0");
        return 1;
    }
    TextFileUnit file;
    if (file.open(name) != 0) {
        error_message(routine, "opening " + name);
        put_sysmsg(1);
        return 1;
    }
    dispcmd::record_echo_line("TILE " + typed);
    (void)setnam("CURSOR", -1.0f);
    return draw_lines(file, name, m);
}
