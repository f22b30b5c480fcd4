// Embedded text commands: the line scanner that cuts a text into plain pieces and
// commands, the commands themselves, justification by a measuring pass, special
// characters by name and hexadecimal text. Called through text_commands.h.
#include "core/text_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/attributes.h"
#include "core/fonts.h"
#include "core/number_text.h"
#include "core/plot_units.h"
#include "core/special_characters.h"
#include "core/stroke_text.h"
#include "core/symbols.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

namespace {

// vexel_line appends this character as the end mark, and scan_line draws the last plain piece when
// it meets it; one inside the text ends the line there.
constexpr char kEsc = 27;
// Each script level multiplies the height by this and leaving the level divides by it again, so
// height 1 becomes 0.6 and then 1.
constexpr float kScriptFactor = 0.6f;

// The state of one line: position, direction, measured length and the script counters.
struct Line {
    float x = 0, y = 0;
    float cosa = 1, sina = 0;
    // Grows only while measuring; place_by_code turns it into the shift of the starting point.
    float plen = 0;
    // Greatest height of the line: it starts at the entry height, and H commands can only raise
    // it.
    float hitmax = 0;
    // Open subscript and superscript levels. At most one of them is above zero, because each
    // script command first closes a level of the other kind.
    int idcnt = 0, iucnt = 0;
    // True during the measuring pass: pieces then add to plen and nothing is drawn.
    bool justify = false;
    // These four point at the caller's variables, so what H, F and the script commands change is
    // still in force after vexel_line returns.
    float* height = nullptr;
    float* angle = nullptr;
    FixedText<60>* font = nullptr;
    int* lenfont = nullptr;
};

void command_message(const std::string& text) {
    transparent_mode(0);
    (void)recio::write_record(plot_output_unit.iouts, text);
}


[[nodiscard]] int set_slant(float angle, std::string_view item) {
    // The bit pattern of the float goes into the first integer word, not its rounded value: 20.0
    // is passed as hexadecimal 41A00000.
    const std::array<std::int32_t, 2> value{[&] { std::int32_t w; std::memcpy(&w, &angle, 4); return w; }(), 0};
    std::array<std::int32_t, 2> old{};
    if (psalph(psalph_code("ANGL"), value, old) != 0) {
        command_message(" *** ERROR in calling PSALPH with " + bracketed_command(item) + " ***");
        return 1;
    }
    return 0;
}

// Draws (or, while measuring, measures) one text piece.
void gline_sub(std::string_view piece, Line& l) {
    // Declared outside the block because piece becomes a view of it and is used to the end of the
    // function.
    std::string codes;
    if (mode.asis) {
        static constexpr std::string_view digits = "0123456789ABCDEF";
        // Two digits give one character: "4A" is 4 * 16 + 10 = 74. An odd last digit is ignored,
        // and lower-case digits count as errors here.
        for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
            const auto hi = digits.find(piece[i]);
            const auto lo = digits.find(piece[i + 1]);
            if (hi == std::string_view::npos || lo == std::string_view::npos) {
                transparent_mode(0);
                (void)recio::write_list_text(recio::kStdout,
                                             "GLINE_SUB: hex code error " + std::string(piece.substr(i, 2)));
                // A bad pair still yields one character, so the number of characters stays half
                // the number of digits.
                codes += '\0';
            } else {
                codes += static_cast<char>(hi * 16 + lo);
            }
        }
        piece = codes;
    }
    const int n = static_cast<int>(piece.size());
    // Measuring adds the length of the piece at the height now in force and leaves x and y alone;
    // place_by_code sets both before the drawing pass.
    if (l.justify) {
        l.plen += psmlen(piece, n, *l.height);
        return;
    }
    (void)psymbold(l.x, l.y, *l.height, piece, *l.angle, n);
    psymlc(l.x, l.y);
}

// The length may be negative, so its absolute value is taken, cut to the 60 characters of the
// field. The result is a view into the caller's font field and changes with it.
std::string_view current_font(const Line& l) {
    return l.font->view().substr(0, static_cast<std::size_t>(std::min(std::abs(*l.lenfont), 60)));
}

// A special character by name; false when the item is no name.
bool draw_special(std::string_view item, Line& l) {
    FixedText<2> hexcode;
    FixedText<14> special_font;
    int lf = 0;
    name_in_hexcode(item, hexcode, special_font, lf);
    // Blank digits are how name_in_hexcode reports that the item is no name; do_item then tries it
    // as a command.
    if (hexcode == "  ") return false;
    const std::string wanted(special_font.view().substr(0, static_cast<std::size_t>(lf)));
    // Both names are padded to 60 characters before comparing, so trailing blanks do not cause a
    // font change.
    const bool other_font = FixedText<60>(wanted) != FixedText<60>(current_font(l));
    if (other_font) (void)pfont(wanted, 0);
    // gline_sub turns the two digits into one character only in hexadecimal mode. The earlier mode
    // is put back rather than switched off, since an X command may have set it.
    const bool old_asis = mode.asis;
    mode.asis = true;
    gline_sub(hexcode.view(), l);
    mode.asis = old_asis;
    if (other_font) (void)pfont(std::string(current_font(l)), 0);
    return true;
}

// The number of an item after its letter; a trailing "%" takes it as a percent of span.
[[nodiscard]] int item_number(std::string_view operand, std::string_view item, float span, float& number) {
    const bool in_percent = !operand.empty() && operand.back() == '%';
    if (in_percent) operand.remove_suffix(1);
    if (chreal(operand, number) != 0) {
        command_message(" *** ERROR converting " + bracketed_command(item) + " to real number(s) ***");
        return 1;
    }
    if (in_percent) number = number * span / 100.0f;
    return 0;
}

// The difference keeps its sign, so with the upper limit below the lower one a percentage gives a
// negative number.
float window_width() { return getnam("XUWIND") - getnam("XLWIND"); }
float window_height() { return getnam("YUWIND") - getnam("YLWIND"); }

void superscript(Line& l) {
    float& h = *l.height;
    // Opening a level shrinks the height first and then moves up by the new height, at right
    // angles to the text. From height 1 that is 0.6 up, and the subscript that closes it goes 0.6
    // down.
    if (l.idcnt < 1) {
        ++l.iucnt;
        h *= kScriptFactor;
        l.x -= h * l.sina;
        l.y += h * l.cosa;
    } else {
        // Closing a subscript moves before the height grows back, so the step equals the one taken
        // on opening. The other order would leave the text off its base line.
        --l.idcnt;
        l.x -= h * l.sina;
        l.y += h * l.cosa;
        h /= kScriptFactor;
    }
}

void subscript(Line& l) {
    float& h = *l.height;
    // The mirror of superscript: it opens a lower level only when no superscript is open,
    // otherwise it closes one and returns to that level's base line.
    if (l.iucnt < 1) {
        ++l.idcnt;
        h *= kScriptFactor;
        l.x += h * l.sina;
        l.y -= h * l.cosa;
    } else {
        --l.iucnt;
        l.x += h * l.sina;
        l.y -= h * l.cosa;
        h /= kScriptFactor;
    }
}

void set_colour(float number) {
    if (plot_level.ilev == 1) return;
    // The number picks a row of the colour table, forced into 0 to 11; the device code picks the
    // column, and a code outside 0 to 20 gives colour 0.
    const int c = std::clamp(saturated_int(number), 0, 11);
    vexel_colours.icolr = c;
    auto device = [&](int code) {
        if (code < 0 || code > 20) return 0;
        return vexel_colours.colours[static_cast<std::size_t>(c)][static_cast<std::size_t>(code)];
    };
    plot_color(device(plotmonitor.imonitor), device(plotmonitor2.imonitor2));
}

// Plotting symbol k: a marker for 1..31, a character of that code for 33..96.
void plotting_symbol(float number, Line& l) {
    const float c = getnam("CHARSZ");
    if (!l.justify) {
        int k = saturated_int(number);
        // Number 0 stands for the first character of the CHAR label.
        if (k == 0) k = static_cast<unsigned char>(getlab("CHAR").c_str()[0]);
        const float chara = getnam("CHARA");
        if (k >= 1 && k <= 31) {
            const float wh = std::abs(window_height());
            // The fill count grows with the symbol's share of the window height, with 10 as the
            // least: size 0.5 in a height of 10 gives 25 + 1 = 26. The cap at INT_MAX - 1 keeps
            // the added 1 from overflowing.
            const int fills = std::max(10, (wh == 0.0f ? 0 : std::min(saturated_int(500.0f * c / wh), INT_MAX - 1)) + 1);
            const double a = static_cast<double>(chara) * M_PI / 180.0;
            vexel_symbol(l.x + 0.5f * c * l.cosa, l.y + 0.5f * c * (l.sina + 1.0f), c,
                         static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), fills, k);
        } else if (k >= 33 && k <= 96) {
            const std::string one(1, static_cast<char>(k));
            symbol(l.x, l.y, c, one, chara, 1);
        }
    } else {
        // The symbol takes up CHARSZ, not the current text height, in both passes. Codes that draw
        // nothing, such as 32, still take this room.
        l.plen += c;
    }
    l.x += c * l.cosa;
    l.y += c * l.sina;
}

void write_command_list() {
    static constexpr std::string_view lines[] = {
        "B bolding             C  colour",    "_ sub-script          ^  super-script",
        "H height              EM italics",   "F font                M  plotting symbol marker",
        "Z horizontal space    V  vertical space", "X hexadecimal input", "",
        "DEF   reset the defaults",          "NODEF do not reset the defaults"};
    transparent_mode(0);
    for (const auto& text : lines) (void)recio::write_list_text(plot_output_unit.iouts, text);
}

[[nodiscard]] int bold_command(std::string_view operand, std::string_view item) {
    auto& nh = psym_hatching.nhatch;
    // A bare B ends bolding and clears both hatch counts.
    if (operand.empty()) {
        vexel_bolding.bold = false;
        nh = {0, 0};
        return 0;
    }
    // "B4:2" gives the pair 4 and 2, and "B4" gives 4 and 0. Both numbers are converted before
    // anything is stored, so a bad operand leaves the old bolding in force.
    const auto colon = operand.find(':');
    float n = 0, m = 0;
    if (chreal(operand.substr(0, colon), n) != 0 ||
        (colon != std::string_view::npos && chreal(operand.substr(colon + 1), m) != 0)) {
        command_message(" *** ERROR converting " + bracketed_command(item) + " to real number(s) ***");
        return 1;
    }
    vexel_bolding.bold = true;
    nh = {saturated_int(n), saturated_int(m)};
    return 0;
}

// One item of a command; 0, or 1 after its message.
[[nodiscard]] int do_item(std::string_view item, Line& l) {
    // Names come first, so a special character whose name looks like a command wins. The item is
    // passed as typed because the case of its first letter selects the form.
    if (draw_special(item, l)) return 0;
    const std::string upper = upper_case(item);
    const std::string_view u = upper;
    // An empty item, as in "<H2,,X>", must not reach substr(1), which would throw; it falls
    // through to the error message.
    const std::string_view operand = u.empty() ? u : u.substr(1);
    VexelPsalph& p = vexel_psalph;
    float number = 0;
    // DEF has to be tested before the single letter D, or it would be taken as a subscript.
    if (u.starts_with("DEF")) {
        vexel_text.defaults = true;
    } else if (u.starts_with("NOD")) {
        vexel_text.defaults = false;
    } else if (u.starts_with("X")) {
        mode.asis = !mode.asis;
    } else if (u.starts_with("I") || u == "EM") {
        p.italics = !p.italics;
        // Turning italics off goes back to the slant the font had when the line began, which need
        // not be zero.
        p.angl = p.italics ? 20.0f : p.angl_old;
        return set_slant(p.angl, item);
    } else if (u.starts_with("F")) {
        *l.font = operand;
        *l.lenfont = static_cast<int>(std::min<std::size_t>(operand.size(), 60));
        (void)pfont(operand, 0);
        // The slant in p.angl is sent again after the font change, so italics stay on for the new
        // font.
        return set_slant(p.angl, item);
    } else if (u.starts_with("H")) {
        if (item_number(operand, item, window_height(), number) != 0) return 1;
        *l.height = number;
        l.hitmax = std::max(l.hitmax, number);
    } else if (u.starts_with("B")) {
        // Bolding is set only in the drawing pass.
        if (!l.justify) return bold_command(operand, item);
    } else if (u.starts_with("Z")) {
        if (item_number(operand, item, window_width(), number) != 0) return 1;
        l.x += number * l.cosa;
        l.y += number * l.sina;
        // Horizontal space counts towards the measured length; the vertical space of V does not.
        if (l.justify) l.plen += number;
    } else if (u.starts_with("V")) {
        if (item_number(operand, item, window_height(), number) != 0) return 1;
        l.x -= number * l.sina;
        l.y += number * l.cosa;
    } else if (u.starts_with("U") || u.starts_with("^")) {
        superscript(l);
    } else if (u.starts_with("D") || u.starts_with("_")) {
        subscript(l);
    } else if (u.starts_with("C")) {
        if (item_number(operand, item, 0, number) != 0) return 1;
        if (!l.justify) set_colour(number);
    } else if (u.starts_with("M")) {
        if (item_number(operand, item, 0, number) != 0) return 1;
        plotting_symbol(number, l);
    } else if (u.starts_with("?")) {
        if (!l.justify) write_command_list();
    } else {
        command_message(" *** ERROR: Incorrect text-format command " + bracketed_command(item) + " ***");
        return 1;
    }
    return 0;
}

// Items run from left to right and the first bad one stops the command; what the items before it
// changed stays in force.
[[nodiscard]] int do_command(std::string_view command, Line& l) {
    std::size_t start = 0;
    while (true) {
        const auto comma = command.find(',', start);
        const auto count = comma == std::string_view::npos ? std::string_view::npos : comma - start;
        const auto item = command.substr(start, count);
        if (do_item(item, l) != 0) return 1;
        if (comma == std::string_view::npos) return 0;
        start = comma + 1;
    }
}

// One pass over the line; false when the interrupt flag stopped it.
bool scan_line(std::string_view line, Line& l) {
    int state = 1;
    // piece is the start of the text not yet drawn, open the latest "<", and j1 and j2 the first
    // and last character of the command. For "a<H2>b" they are 0, 1, 2 and 3 when ">" is reached.
    std::size_t piece = 0, open = 0, j1 = 0, j2 = 0;
    auto draw_piece = [&](std::size_t from, std::size_t to) {
        if (to > from) gline_sub(line.substr(from, to - from), l);
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (interrupt_pending()) return false;
        const char ch = line[i];
        if (ch == kEsc) {
            // A command that was never closed is still part of the piece, so it is drawn as plain
            // text.
            draw_piece(piece, i);
            return true;
        }
        const int cls = ch == '<' ? 1 : ch == '>' ? 2 : 3;
        state = text_scan_next_state(state, cls);
        if (state == 2) open = i;
        if (state == 3) j1 = j2 = i;
        if (state == 4) j2 = i;
        if (state == 5) {
            // The text before the command is drawn first, while the old height, font and slant
            // still hold.
            draw_piece(piece, open);
            piece = i + 1;
            if (do_command(line.substr(j1, j2 - j1 + 1), l) != 0) {
                // A failed command becomes plain text: the next piece starts at its "<", so the
                // reader sees it in the drawing.
                piece = open;
                state = 1;
            }
        }
    }
    return true;
}

// The start of the text for a justification code, from the measured length.
void place_by_code(int icursor, float x0, float y0, Line& l) {
    const float plen = l.plen, hitmax = l.hitmax;
    float dx = 0, dy = 0;
    switch (icursor) {
    case 2: case 10: dx = -plen / 2 * l.cosa; dy = -plen / 2 * l.sina; break;
    case 3: case 12: dx = -plen * l.cosa; dy = -plen * l.sina; break;
    case 6: dy = -plen / 2; break;
    case 9: dx = -plen / 2 * l.cosa; dy = -plen / 2 * l.sina; break;
    case 11: dx = -plen * l.cosa; dy = -plen * l.sina; break;
    default: break;
    }
    // Codes 7, 9 and 11 centre vertically and 8, 10 and 12 hang the text below the point. With
    // length 10, greatest height 2, angle 0 and code 9, the text starts 5 to the left and 1 below.
    if (icursor == 7 || icursor == 9 || icursor == 11) dy -= hitmax / 2;
    if (icursor == 8 || icursor == 10 || icursor == 12) dy -= hitmax;
    l.x = x0 + dx;
    l.y = y0 + dy;
}

// The settings a line saves at its start and the measuring pass restores.
struct Saved {
    FixedText<60> font;
    int lenfont = 0;
    bool asis = false, italics = false;
    float height = 0;
    // Colour is not saved, because the measuring pass does not change it.
    std::array<char, 2> ctrl{};
    bool bold = false;
    std::array<std::int32_t, 2> nhatch{};
};

void restore(const Saved& s, Line& l) {
    // Undoes what the commands did while measuring, so that the drawing pass starts from the same
    // settings. The font field and its length are set before pfont because current_font reads
    // them.
    mode.asis = s.asis;
    *l.font = s.font;
    *l.lenfont = s.lenfont;
    (void)pfont(std::string(current_font(l)), 0);
    *l.height = s.height;
    vexel_controls.ctrl = s.ctrl;
    vexel_psalph.italics = s.italics;
    vexel_psalph.angl = vexel_psalph.angl_old;
    (void)set_slant(vexel_psalph.angl_old, "");
    // A script left open in the measuring pass would otherwise be closed, not opened, by the first
    // opposite command of the drawing pass.
    l.idcnt = l.iucnt = 0;
    vexel_bolding.bold = s.bold;
    psym_hatching.nhatch = s.nhatch;
}

}  // namespace

std::string bracketed_command(std::string_view item) {
    // These characters serve the messages only; scan_line itself looks for "<" and ">". A NUL here
    // is left out of the result.
    const auto& c = vexel_controls.ctrl;
    std::string s;
    if (c[0] != '\0') s += c[0];
    s += item;
    if (c[1] != '\0') s += c[1];
    return s;
}

int text_scan_next_state(int state, int cls) {
    // Rows are states and columns classes, both counted from 1, so row 0 and column 0 are fillers;
    // the arguments are not range-checked. "<>" goes from 2 back to 1 and stays plain text, and a
    // second "<" starts the command afresh.
    static constexpr int table[6][4] = {
        {0, 0, 0, 0}, {0, 2, 1, 1}, {0, 2, 1, 3}, {0, 2, 5, 4}, {0, 2, 5, 4}, {0, 2, 1, 1}};
    return table[state][cls];
}

int vexel_line(float x, float y, float& height, float& angle, std::string_view string, int length, int icursor,
               FixedText<60>& font_name, int& lenfont) {
    if (interrupt_pending()) return 1;
    if (length <= 0) return 0;
    if (!called.palpcd) (void)pfont("STANDARD", 0);
    VexelPsalph& p = vexel_psalph;
    // Read after the default font is loaded, since this is the slant that italics and the end of
    // the line return to.
    p.angl_old = font.angl;
    const Saved saved{font_name, std::abs(lenfont), mode.asis, p.italics, height, vexel_controls.ctrl,
                      vexel_bolding.bold, psym_hatching.nhatch};
    Line l;
    l.height = &height;
    l.angle = &angle;
    l.font = &font_name;
    l.lenfont = &lenfont;
    l.hitmax = height;
    std::string line(string.substr(0, std::min<std::size_t>({static_cast<std::size_t>(length), 255, string.size()})));
    line += kEsc;
    l.x = x;
    l.y = y;
    // The other codes start at the given point itself and need just one pass.
    static constexpr int measured[] = {2, 3, 6, 7, 8, 9, 10, 11, 12};
    l.justify = std::find(std::begin(measured), std::end(measured), icursor) != std::end(measured);
    // Codes 4, 5 and 6 overwrite the caller's angle.
    if (icursor == 4 || icursor == 6) angle = 90.0f;
    if (icursor == 5) angle = 270.0f;
    const double a = static_cast<double>(angle) * M_PI / 180.0;
    // Code 6 takes exact values, because the cosine computed for 90 degrees is about 6e-17 rather
    // than 0.
    l.cosa = icursor == 6 ? 0.0f : static_cast<float>(std::cos(a));
    l.sina = icursor == 6 ? 1.0f : static_cast<float>(std::sin(a));
    bool finished = scan_line(line, l);
    if (finished && l.justify) {
        // Cleared before the second scan, which then draws. An interrupt during measuring skips
        // that scan, so nothing is drawn.
        l.justify = false;
        place_by_code(icursor, x, y, l);
        restore(saved, l);
        finished = scan_line(line, l);
    }
    (void)set_slant(p.angl_old, "");
    return interrupt_pending() ? 1 : 0;
}

void name_in_hexcode(std::string_view name, FixedText<2>& hexcode, FixedText<14>& font_out, int& lf) {
    hexcode.clear();
    font_out.clear();
    lf = 0;
    if (name.empty()) return;
    const char first = name[0];
    // The case of the first letter selects the upper or lower form; the other letters may be in
    // either case. Items that begin with anything but a letter, such as "^" or "?", are never
    // names.
    const bool upper_form = first >= 'A' && first <= 'Z';
    const bool lower_form = first >= 'a' && first <= 'z';
    if (!upper_form && !lower_form) return;
    // Only 12 characters are compared, so a longer name matches the row that equals its first 12.
    const std::string key = upper_case(name.substr(0, std::min<std::size_t>(12, name.size())));
    for (std::size_t row = 0; row < special_characters.size(); ++row) {
        const SpecialCharacter& s = special_characters[row];
        if (s.name != key) continue;
        const unsigned char code = upper_form ? s.upper : s.lower;
        std::string_view font_name = upper_form ? s.upper_font : s.lower_font;
        // While bolding is on, the first kGreekRows rows take this font in place of their own.
        if (vexel_bolding.bold && static_cast<int>(row) < kGreekRows) font_name = "KELVOR.OUTLINE";
        static constexpr char digits[] = "0123456789ABCDEF";
        const char pair[2] = {digits[code >> 4], digits[code & 15]};
        hexcode = std::string_view(pair, 2);
        font_out = font_name;
        lf = static_cast<int>(font_name.size());
        return;
    }
}

int hex_to_ascii(std::string_view hex, FixedText<255>& ascii) {
    ascii.clear();
    // An odd last digit is dropped: "414" has 3 significant characters, makes one pair and gives
    // "A".
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lensig(hex)) / 2, 128);
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string chars;
    for (std::size_t i = 0; i < n; ++i) {
        int code = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            char c = hex[2 * i + j];
            if (c == ' ' && j == 0) c = '0';  // a "(Z2)" field right-justifies with blanks
            const auto d = digits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            // ascii is filled only after the whole text has converted, so it stays blank on this
            // return.
            if (d == std::string_view::npos) return 1;
            code = code * 16 + static_cast<int>(d);
        }
        chars += static_cast<char>(code);
    }
    ascii = chars;
    return 0;
}
