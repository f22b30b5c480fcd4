// The PLOTTEXT command: typesets a text file into the current window with the stroke
// fonts. Text-format commands between the two control characters (at first "<" and ">")
// change font, height, colour, slant, bold, spacing and margins, place sub- and
// superscripts and accents, insert hexadecimal font codes and justify a line left, right
// or centred (centred and right-justified text is first measured, then drawn). Draws at
// once and keeps nothing for REPLOT. Called by the dispatcher.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "core/fonts.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/text_commands.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "draw/draw_commands.h"
#include "draw/plottext_accents.h"
#include "draw/text_file_unit.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "platform/int_conv.h"
#include "store/fetch.h"

namespace {

constexpr std::string_view routine = "PLOTTEXT";
constexpr std::size_t input_width = 132;      // characters of one input line
constexpr std::size_t logical_width = 25000;  // characters of one joined line
constexpr std::size_t command_width = 20;     // characters of one text-format command
constexpr float script_factor = 0.6f;
constexpr float italic_slant = 20.0f;

// What a justification restores: the drawing state after the last command of the drawing
// pass (the level counters too, so that the drawing pass starts as the measuring one did).
struct Snapshot {
    std::size_t pos = 0;
    float baseline = 0;
    bool hex = false;
    std::string font;
    float height = 0, spacing = 0, margin = 0;
    char c1 = '<', c2 = '>';
    int colour = 0;
    bool italics = false;
    int sup = 0, sub = 0;
};

// The layout state of one PLOTTEXT command.
struct Layout {
    float xl = 0, xu = 0, yl = 0, yu = 0;  // the window
    float x = 0;
    Snapshot s;         // the current drawing state (s.pos: the scan position)
    bool centre = false, right = false;  // a measuring pass is pending
    float measured = 0, target = 0;
    Snapshot saved;     // taken after every command of the drawing pass
    bool has_text = true;
    int line_number = 0;
    [[nodiscard]] bool measuring() const { return centre || right; }
    [[nodiscard]] float width() const { return xu - xl; }
};

// The end of the command on every way out: the plot flushed, as-is mode and slant off,
// the starting font selected again, PTYPE 0 (the file is closed by its own guard).
struct PlottextGuard {
    std::string start_font;
    ~PlottextGuard() {
        flush_plot();
        mode.asis = false;
        float old = 0;
        (void)psangl(0.0f, old);
        if (!start_font.empty()) (void)palpha(start_font, 0);
        (void)setnam("PTYPE", 0.0f);
    }
};

int fail(std::string_view text) {
    transparent_mode(0);
    transparent_mode2(0);
    error_message(routine, text);
    return 1;
}

std::string upper(std::string_view t) {
    std::string u(t);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

int set_slant(bool italics) {
    const float angle = italics ? italic_slant : 0.0f;
    float old = 0;
    if (psangl(angle, old) != 0) return fail("calling PSANGL with angle= " + real8_to_char(angle));
    return 0;
}

void select_font(const std::string& name) { (void)palpha(name, 0); }

void apply_colour(int colour) {
    if (colour == 0) {
        (void)setnam("PTYPE", 1.0f);
    } else {
        (void)setnam("PTYPE", 0.0f);
        (void)setnam("COLOUR", static_cast<float>(colour));
    }
}

// Draws text (ASCII, or font codes in as-is mode) at (x, y) in pieces the stroke text
// takes; returns the x after the last character.
float draw_text(float x, float y, float height, std::string_view text, bool asis) {
    mode.asis = asis;
    float yy = y;
    for (std::size_t at = 0; at < text.size(); at += 256) {
        const std::string_view piece = text.substr(at, 256);
        (void)psymbold(x, yy, height, piece, 0.0f, static_cast<int>(piece.size()));
        psymlc(x, yy);
        yy = y;
        if (numeric::reduce::interrupted()) break;
    }
    mode.asis = false;
    return x;
}

float measure_text(float height, std::string_view text, bool asis) {
    mode.asis = asis;
    float length = 0;
    for (std::size_t at = 0; at < text.size(); at += 256) {
        const std::string_view piece = text.substr(at, 256);
        length += psmlen(piece, static_cast<int>(piece.size()), height);
    }
    mode.asis = false;
    return length;
}

// One segment of text: drawn, or measured while a justification is pending.
int segment(Layout& l, std::string_view text) {
    if (text.empty()) return 0;
    std::string codes;
    if (l.s.hex) {
        const std::string hex = upper(text);
        constexpr std::string_view digits = "0123456789ABCDEF";
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            const auto hi = digits.find(hex[i]), lo = digits.find(hex[i + 1]);
            if (hi == std::string_view::npos || lo == std::string_view::npos)
                return fail("converting " + hex.substr(i, 2) + " to hexadecimal, on text line " +
                            integer_to_char(l.line_number));
            codes += static_cast<char>(hi * 16 + lo);
        }
    }
    const std::string_view drawn = l.s.hex ? std::string_view(codes) : text;
    if (l.measuring())
        l.measured += measure_text(l.s.height, drawn, l.s.hex);
    else
        l.x = draw_text(l.x, l.s.baseline, l.s.height, drawn, l.s.hex);
    l.has_text = true;
    return 0;
}

// Restores the snapshot after a measurement and places the text; the drawing pass starts
// again at the snapshot's position.
int finish_measurement(Layout& l) {
    l.x = l.right ? l.target - l.measured : l.target - l.measured / 2.0f;
    l.s = l.saved;
    l.centre = l.right = false;
    l.measured = 0;
    select_font(l.s.font);
    apply_colour(l.s.colour);
    return set_slant(l.s.italics);
}

// A number of a command: 0 with value (a trailing "%" taken of span), 1 after the message.
int number(const Layout& l, std::string_view command, std::string_view text, float span, float& value,
           bool& percent) {
    percent = !text.empty() && text.back() == '%';
    if (percent) text.remove_suffix(1);
    double d = 0;
    const bool read = ch_real8(text, d) == 0;
    // A value beyond the 4-byte range is no number either.
    const double v = percent ? d * span / 100.0 : d;
    if (!read || !std::isfinite(v) || !std::isfinite(static_cast<float>(v)))
        return fail("converting " + std::string(1, l.s.c1) + std::string(command) + std::string(1, l.s.c2) +
                    " to real number(s)");
    value = static_cast<float>(v);
    return 0;
}

int incorrect(const Layout& l, std::string_view command) {
    return fail("incorrect text-format command " + std::string(1, l.s.c1) + std::string(command) +
                std::string(1, l.s.c2) + " on line " + integer_to_char(l.line_number));
}

// The accent of the character c over the text just drawn.
int accent(Layout& l, std::string_view command, char c) {
    namespace pa = plottext_accents;
    const int k = pa::accent_of(c);
    if (k == 0) return incorrect(l, command);
    const int f = std::clamp(font_number.ifont, 1, 43);
    const auto i = static_cast<std::size_t>(k - 1);
    const pa::AccentRow& row = pa::row_of(f);
    if (row.size[i] == 0) {
        transparent_mode(0);
        warning_message(routine, "accents not supported for font: " + l.s.font);
        return 0;
    }
    const pa::AccentGlyph& g = pa::glyphs[static_cast<std::size_t>(k)];
    select_font(std::string(g.font));
    if (set_slant(l.s.italics) != 0) return 1;
    const auto bold = psym_hatching.nhatch;
    psym_hatching.nhatch = {0, 0};
    const std::string code(1, static_cast<char>(g.code));
    const float h = l.s.height;
    (void)draw_text(l.x + row.dx[i] / 100.0f * h, l.s.baseline + row.dy[i] / 100.0f * h, row.size[i] / 100.0f * h,
                    code, true);
    psym_hatching.nhatch = bold;
    select_font(l.s.font);
    return set_slant(l.s.italics);
}

// Opens or closes a script level: up (^) or down (_).
void script(Layout& l, bool up) {
    Snapshot& s = l.s;
    int& closing = up ? s.sub : s.sup;
    int& opening = up ? s.sup : s.sub;
    const float sign = up ? 1.0f : -1.0f;
    if (closing > 0) {
        --closing;
        s.baseline += sign * s.height;
        s.height /= script_factor;
    } else {
        ++opening;
        s.height *= script_factor;
        s.baseline += sign * s.height;
    }
}

// The J commands. 2 when a pending measurement was finished (scanning restarts).
int justify(Layout& l, std::string_view command, char which, std::string_view arg) {
    if (l.measuring()) return finish_measurement(l) != 0 ? 1 : 2;
    float v = 0;
    bool percent = false;
    const bool given = !arg.empty();
    if (given && number(l, command, arg, l.width(), v, percent) != 0) return 1;
    const float at = given ? (percent ? l.xl + v : v) : 0.0f;
    if (which == 'L') {
        l.x = given ? at : l.xl + l.s.margin;
        return 0;
    }
    if (which == 'R') {
        l.target = given ? at : l.xu;
        l.right = true;
    } else {
        l.target = given ? at : l.xl + l.s.margin + (l.width() - l.s.margin) / 2.0f;
        l.centre = true;
    }
    l.measured = 0;
    l.saved = l.s;
    return 0;
}

// One text-format command (without its control characters). 0 done, 1 failed, 2 the
// scan restarts at the snapshot.
int run_command(Layout& l, std::string_view command) {
    if (command.empty()) return 0;
    if (command.size() > command_width) return incorrect(l, command);
    Snapshot& s = l.s;
    const std::string head = upper(command.substr(0, 2));
    const char first = head[0];
    const std::string_view rest1 = command.substr(1);
    float v = 0;
    bool percent = false;
    if (first == 'X') {
        s.hex = !s.hex;
    } else if (head == "EM") {
        if (command.size() > 2 && number(l, command, command.substr(2), 0.0f, v, percent) != 0) return 1;
        s.italics = !s.italics;
        if (set_slant(s.italics) != 0) return 1;
    } else if (first == 'F') {
        s.font = upper(rest1);
        select_font(s.font);
        if (set_slant(s.italics) != 0) return 1;
    } else if (first == 'H') {
        if (number(l, command, rest1, l.yu - l.yl, v, percent) != 0) return 1;
        s.height = v;
    } else if (first == 'B') {
        if (l.measuring()) return 0;
        psym_hatching.nhatch = {0, 0};
        if (!rest1.empty()) {
            const auto colon = rest1.find(':');
            if (number(l, command, rest1.substr(0, colon), 0.0f, v, percent) != 0) return 1;
            psym_hatching.nhatch[0] = saturated_int(v);
            if (colon != std::string_view::npos) {
                if (number(l, command, rest1.substr(colon + 1), 0.0f, v, percent) != 0) return 1;
                psym_hatching.nhatch[1] = saturated_int(v);
            }
        }
    } else if (first == 'L') {
        if (number(l, command, rest1, 0.0f, v, percent) != 0) return 1;
        plot_hardcopy_linewidth.lwidth = saturated_int(v);
    } else if (first == 'Z') {
        if (number(l, command, rest1, l.width(), v, percent) != 0) return 1;
        l.x += v;
        if (l.measuring()) l.measured += v;
    } else if (first == '\\') {
        if (l.measuring()) return 0;
        if (command.size() != 2) return incorrect(l, command);
        return accent(l, command, command[1]);
    } else if (first == 'S') {
        if (number(l, command, rest1, l.yu - l.yl, v, percent) != 0) return 1;
        s.baseline += s.spacing - v;
        s.spacing = v;
    } else if (first == 'M') {
        if (number(l, command, rest1, l.width(), v, percent) != 0) return 1;
        s.margin = v;
    } else if (first == '^' || first == '_') {
        script(l, first == '^');
    } else if (first == 'Q') {
        if (rest1.empty() || rest1.size() > 2) return incorrect(l, command);
        s.c1 = rest1[0];
        s.c2 = rest1.back();
    } else if (first == ' ') {
        s.baseline -= s.spacing;
        l.x = l.xl + s.margin;
    } else if (first == 'C') {
        if (number(l, command, rest1, 0.0f, v, percent) != 0) return 1;
        s.colour = saturated_int(v);
        if (!l.measuring()) apply_colour(s.colour);
    } else if (first == 'J' && head.size() == 2 && (head[1] == 'L' || head[1] == 'R' || head[1] == 'C')) {
        return justify(l, command, head[1], command.substr(2));
    } else {
        return incorrect(l, command);
    }
    return 0;
}

// Typesets one logical line.
int typeset(Layout& l, const std::string& line) {
    l.centre = l.right = false;
    l.measured = 0;
    if (l.has_text) l.s.baseline -= l.s.spacing;
    l.has_text = false;
    l.x = l.xl + l.s.margin;
    l.s.sup = l.s.sub = 0;
    l.s.pos = 0;
    l.saved = l.s;
    for (;;) {
        const std::size_t open = line.find(l.s.c1, l.s.pos);
        // A control character that ends the line is drawn as text.
        const bool last = open == std::string::npos || open + 1 >= line.size();
        const std::size_t end = last ? line.size() : open;
        if (segment(l, std::string_view(line).substr(l.s.pos, end - l.s.pos)) != 0) return 1;
        if (numeric::reduce::interrupted()) return 0;
        if (last) {
            if (!l.measuring()) return 0;
            if (finish_measurement(l) != 0) return 1;
            continue;
        }
        const std::size_t close = line.find(l.s.c2, open + 1);
        if (close == std::string::npos)
            return fail("unpaired control characters on line " + integer_to_char(l.line_number));
        l.s.pos = close + 1;
        const bool drawing = !l.measuring();
        const int status = run_command(l, std::string_view(line).substr(open + 1, close - open - 1));
        if (status == 1) return 1;
        if (status == 0 && drawing && !l.measuring()) l.saved = l.s;
    }
}

// Replaces the special-character names of the line (ALPHA, ...) by their font codes.
void special_names(const Layout& l, std::string& line) {
    const char c1 = l.s.c1, c2 = l.s.c2;
    std::string font = l.s.font;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = line.find(c1, pos);
        if (open == std::string::npos) return;
        const std::size_t close = line.find(c2, open + 1);
        if (close == std::string::npos) return;
        const std::string name = line.substr(open + 1, close - open - 1);
        if (!name.empty() && std::toupper(static_cast<unsigned char>(name[0])) == 'F') font = upper(name.substr(1));
        FixedText<2> hex;
        FixedText<14> symbol_font;
        int lf = 0;
        if (!name.empty() && name.size() <= command_width) name_in_hexcode(name, hex, symbol_font, lf);
        const std::string code = hex.str();
        if (code.size() != 2) {
            pos = close + 1;
            continue;
        }
        const std::string sfont(symbol_font.view().substr(0, static_cast<std::size_t>(std::clamp(lf, 0, 14))));
        const std::string b1(1, c1), b2(1, c2);
        const std::string insert =
            b1 + "F" + sfont + b2 + b1 + "X" + b2 + code + b1 + "X" + b2 + b1 + "F" + font + b2;
        line.replace(open, close - open + 1, insert);
        pos = open + insert.size();
        if (line.size() > logical_width) line.resize(logical_width);
    }
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Reads, joins and typesets the lines of the file. 0 at the end or an interrupt, 1 failed.
int typeset_file(Layout& l, TextFileUnit& file, const std::string& name) {
    std::string line;
    for (;;) {
        std::string logical;
        bool more = true;
        bool first = true;
        while (more) {
            const recio::Read r = file.read(line, input_width);
            if (numeric::reduce::interrupted()) return 0;
            if (r == recio::Read::EndOfFile) {
                if (first) return 0;
                break;
            }
            if (r == recio::Read::Error) {
                fail("reading " + name);
                put_formsg();
                return 1;
            }
            ++l.line_number;
            line = trimmed(line);
            if (first) {
                if (line.find_first_not_of(' ') == std::string::npos) continue;
                if (line.size() >= 2 && line[0] == l.s.c1 && line[1] == comentc.coment) continue;
            }
            first = false;
            const std::string tail = {l.s.c1, '-', l.s.c2};
            more = line.size() > 3 && line.ends_with(tail);
            if (more) line.resize(line.size() - 3);
            logical += line;
            if (logical.size() > logical_width) logical.resize(logical_width);
        }
        special_names(l, logical);
        if (typeset(l, logical) != 0) return 1;
        if (numeric::reduce::interrupted()) return 0;
    }
}

}  // namespace

int plottext() {
    const ParseInputLine& p = parseinputline;
    if (p.nfld < 2 || p.itype[1] != field_text) {
        error_message(routine, "expecting filename");
        return 1;
    }
    const std::string typed = dispcmd::typed_field(1);
    if (miscellaneous.stack) dispcmd::record_echo_line("PLOTTEXT " + typed);
    std::string name;
    int length = 0;
    if (get_text_variable(typed, -static_cast<int>(typed.size()), name, length) != 0) return 1;
    name.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(name.size()))));
    TextFileUnit file;
    if (file.open(name) != 0) {
        error_message(routine, "opening " + name);
        put_formsg();
        return 1;
    }
    PlottextGuard guard;
    Layout l;
    l.xl = getnam("XLWIND");
    l.xu = getnam("XUWIND");
    l.yl = getnam("YLWIND");
    l.yu = getnam("YUWIND");
    l.s.height = getnam("TXTHIT");
    l.s.spacing = 1.5f * l.s.height;
    l.s.margin = 0.01f * l.width();
    l.s.baseline = l.yu;
    std::string font = getlab("FONT");
    font = font.substr(0, std::min(font.size(), std::size_t{20}));
    l.s.font = upper(font);
    guard.start_font = l.s.font;
    l.s.colour = saturated_int(getnam("COLOUR"));
    select_font(l.s.font);
    return typeset_file(l, file, name);
}
