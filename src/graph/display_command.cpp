// DISPLAY: the settings and attribute listings of DISPLAY MENU, the charts of a font, the
// hatch and dash patterns, the plotting symbols and the special characters (drawn in the
// current window over what it holds), or any other word written back. Called by the
// dispatcher's DISPLAY front end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/attribute_listings.h"
#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/fonts.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "devices/page.h"
#include "graph/graph_commands.h"
#include "graph/pchar.h"
#include "graph/settings_dialogue.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/format_edit.h"

namespace {

constexpr std::string_view routine = "DISPLAY";
constexpr std::string_view menu_names = "expecting: ORVANDA | FULL | SHORT | GENERAL | XAXIS | YAXIS";

// ---- charts ----

// The current window's corners in plot units.
struct Frame {
    // The corners start at zero, so a Frame that was never filled has no width and no height. A
    // caller that divides by dx() or dy() has to allow for zero, as display_special does.
    float xl = 0, xu = 0, yl = 0, yu = 0;
    float dx() const { return xu - xl; }
    float dy() const { return yu - yl; }
};

// The values go into Frame by position, so the four getnam calls must stay in the order of its
// members: xl, xu, yl, yu. The names carry no leading %, which is why the result is in plot units
// and not in percent.
Frame current_frame() { return {getnam("XLWIND"), getnam("XUWIND"), getnam("YLWIND"), getnam("YUWIND")}; }

// The text attributes the charts borrow, the font and the text-command switch, put back on
// every way out: the location as percent of the window, the sizes as they were held.
class TextAttributeGuard {
public:
    // Each chart builds the guard as its first statement, before it sets any attribute. Built
    // later, it would remember the chart's own values and leave them behind as the user's.
    TextAttributeGuard()
        : txthit_(held_attribute("TXTHIT")), xloc_(getnam("%XLOC")), yloc_(getnam("%YLOC")),
          charsz_(held_attribute("CHARSZ")),
          cursor_(getnam("CURSOR")), font_(palpha_fonts.libfont.str()), asis_(mode.asis) {}
    // A copy would run the destructor a second time and put the remembered values back over
    // whatever had been set in between, so copying is ruled out.
    TextAttributeGuard(const TextAttributeGuard&) = delete;
    TextAttributeGuard& operator=(const TextAttributeGuard&) = delete;
    // The text-command switch goes back first, then the font, which is selected again only when
    // its name has changed. Results are cast to void because a destructor has no way to report a
    // failure. The flush comes last, so it covers what the chart has drawn, whichever return ended
    // it.
    ~TextAttributeGuard() {
        mode.asis = asis_;
        if (palpha_fonts.libfont.str() != font_) (void)setlab("FONT", font_);
        put_back_attribute("TXTHIT", txthit_);
        (void)setnam("%XLOC", xloc_);
        (void)setnam("%YLOC", yloc_);
        put_back_attribute("CHARSZ", charsz_);
        (void)setnam("CURSOR", cursor_);
        flush_plot();
    }

private:
    // The two sizes are kept as HeldAttribute and go back through put_back_attribute, while the
    // location and CURSOR are plain numbers read with getnam. Members are initialised in the order
    // they are declared here, and the constructor's list follows the same order.
    HeldAttribute txthit_;
    float xloc_, yloc_;
    HeldAttribute charsz_;
    float cursor_;
    std::string font_;
    bool asis_;
};

// A TEXT label (text commands interpreted) at (x, y) with the justification in CURSOR.
void draw_label(float x, float y, const std::string& text) {
    (void)setnam("XLOC", x);
    (void)setnam("YLOC", y);
    (void)setlab("TEXT", text);
}

// In plot_r the third argument is the pen code: 3 moves to the point with the pen up, 2 draws to
// it from the last position.
void line_between(float x1, float y1, float x2, float y2) {
    plot_r(x1, y1, 3);
    plot_r(x2, y2, 2);
}

// One pen-up move and four strokes, the last of which returns to the first corner and closes the
// outline. The pen is left at (x1, y1).
void rectangle(float x1, float y1, float x2, float y2) {
    plot_r(x1, y1, 3);
    plot_r(x2, y1, 2);
    plot_r(x2, y2, 2);
    plot_r(x1, y2, 2);
    plot_r(x1, y1, 2);
}

// Ten boxes in two rows of five show hatch patterns 1 to 5 above and 6 to 10 below, each with its
// number outside the frame. The sizes are fractions of the current window, so the chart scales
// with it.
void display_fill() {
    const TextAttributeGuard guard;
    const Frame f = current_frame();
    const float x1 = f.xl + 0.1f * f.dx(), x2 = f.xl + 0.9f * f.dx();
    const float y1 = f.yl + 0.2f * f.dy(), y2 = f.yl + 0.8f * f.dy();
    // In a window from 0 to 100 the frame runs from 10 to 90, which makes each cell 16 wide.
    const float cell = (x2 - x1) / 5.0f;
    const float ymid = (y1 + y2) / 2.0f;
    rectangle(x1, y1, x2, y2);
    // Only the four inner dividers are drawn here, as the rectangle already supplies the outer
    // edges.
    for (int k = 1; k <= 4; ++k) line_between(x1 + k * cell, y1, x1 + k * cell, y2);
    line_between(x1, ymid, x2, ymid);
    (void)setnam("CURSOR", -2.0f);
    (void)setnam("TXTHIT", 0.1f * f.dy());
    for (int k = 0; k < 5; ++k) {
        // The middle of cell k, counted from 0: with x1 = 10 and cell = 16, the first label sits
        // at 18 and the last at 82.
        const float xc = x1 + (k + 0.5f) * cell;
        draw_label(xc, f.yu - 0.15f * f.dy(), std::to_string(k + 1));
        draw_label(xc, f.yl + 0.05f * f.dy(), std::to_string(k + 6));
        const float xa = x1 + k * cell, xb = xa + cell;
        // The corners go round the box in order, lower left, lower right, upper right, upper left,
        // and both rows share these x values. The first corner is not repeated; hatch_draw is told
        // there are 4.
        const std::array<float, 4> xs{xa, xb, xb, xa};
        const std::array<float, 4> upper{ymid, ymid, y2, y2};
        const std::array<float, 4> lower{y1, y1, ymid, ymid};
        hatch_draw(xs.data(), upper.data(), 4, k + 1);
        hatch_draw(xs.data(), lower.data(), 4, k + 6);
    }
}

// Draws line types 1 to 10 from top to bottom, each with its number to the left. The guard is
// needed because the labels change CURSOR, TXTHIT and the text location.
void display_lines() {
    const TextAttributeGuard guard;
    const Frame f = current_frame();
    const float x1 = f.xl + 0.1f * f.dx(), x2 = f.xl + 0.9f * f.dx();
    const float y1 = f.yl + 0.1f * f.dy(), y2 = f.yl + 0.9f * f.dy();
    const float w = x2 - x1, h = y2 - y1;
    const float xt = x1 + 0.1f * w;
    // The rows are h / 10 apart, so a character of h / 15.5 takes up about 65% of the row pitch
    // and neighbouring numbers stay clear of each other.
    const float height = h / 15.5f;
    (void)setnam("CURSOR", -3.0f);
    (void)setnam("TXTHIT", height);
    for (int i = 1; i <= 10; ++i) {
        // Row 1 lies one tenth of the height below the top and row 10 exactly on y1, so i has to
        // run from 1 to 10 for the chart to fill its area.
        const float y = y2 - static_cast<float>(i) * h / 10.0f;
        draw_label(xt, y, std::to_string(i));
        // dline is given only an end point, so the pen must first be moved, without drawing, to
        // where the line starts. Half a character height is added so that the line runs level with
        // the middle of its number.
        plot_r(xt + 0.05f * w, y + height / 2.0f, 3);
        dline(x2 - 0.1f * w, y + height / 2.0f, i, 1);
    }
}

// Lists symbols 1 to 18 in three columns of six. Each one is produced by an <M> text command
// inside a TEXT label, and CHARSZ is set along with TXTHIT because both sizes are borrowed for the
// chart.
void display_pchar() {
    const TextAttributeGuard guard;
    const Frame f = current_frame();
    (void)setnam("CURSOR", -2.0f);
    (void)setnam("TXTHIT", 0.06f * f.dy());
    (void)setnam("CHARSZ", 0.06f * f.dy());
    // These are the middles of three equal strips of the window, at 1/6, 1/2 and 5/6 of its width.
    const std::array<float, 3> columns{f.xl + f.dx() / 6.0f, f.xl + f.dx() / 2.0f, f.xl + 5.0f * f.dx() / 6.0f};
    for (int n = 1; n <= 18; ++n) {
        // Numbers run down a column before moving to the next one: n = 8 gives column 1, row 1,
        // the second entry of the middle column.
        const int column = (n - 1) / 6;
        const int row = (n - 1) % 6;
        // The first row lies 22% of the window height below the top and the sixth 82% below it, in
        // steps of 12%.
        const float y = f.yu - 0.1f * f.dy() - 0.12f * f.dy() * static_cast<float>(row + 1);
        const std::string number = recio::edit::write_integer(n, 2, -1, false);
        draw_label(columns[static_cast<std::size_t>(column)], y, number + " <M" + std::to_string(n) + ">");
    }
}

// Each entry is both the name shown and, in angle brackets, the text command that draws the
// character, so the spelling matters. The chart fills across its three columns, which makes the
// order here the reading order. Keep the size equal to the number of names: with too few, the
// remaining elements would be empty names and would draw empty commands.
constexpr std::array<std::string_view, 91> special_names{
    "Alpha",   "Overline",     "Degree",     "Beta",       "Leftarrow",  "Dagger",   "Gamma",   "Uparrow",
    "Ddagger", "Delta",        "Downarrow",  "S",          "Epsilon",    "Rightarrow", "Langle", "Zeta",
    "Parallel", "Rangle",      "Eta",        "Perp",       "Rlharpoons", "Theta",    "Mid",     "Vector",
    "Iota",    "Squarebullet", "Neg",        "Kappa",      "Box",        "Therefore", "Lambda", "Sum",
    "Angle",   "Mu",           "Vee",        "Nu",         "Prod",       "Wedge",    "Xi",      "Cdot",
    "Omicron", "Int",          "Infty",      "Pi",         "In",         "Rho",      "Ni",      "Sigma",
    "Surd",    "Propto",       "Tau",        "Exists",     "Upsilon",    "Oint",     "Forall",  "Phi",
    "Plus",    "Neq",          "Chi",        "Minus",      "Equiv",      "Psi",      "Pm",      "Approx",
    "Omega",   "Mp",           "Sim",        "Vartheta",   "Times",      "Lt",       "Varphi",  "Div",
    "Gt",      "Varepsilon",   "Oplus",      "Ll",         "Aleph",      "Otimes",   "Gg",      "Klogo",
    "Cap",     "Lsimeq",       "Nabla",      "Subset",     "Gsimeq",     "Partial",  "Cup",     "Leq",
    "Hbar",    "Supset",       "Geq"};

// Changes only the ASCII letters A to Z, whatever the locale, and passes every other character
// through. It turns a name such as Alpha into the command word for the lower-case form.
std::string lower_case(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Tabulates special_names in three framed columns, each row giving a name, its upper-case
// character and its lower-case one. The 91 names need 31 rows, and the pitch p is chosen so that
// these and the header fit in 34 steps.
void display_special() {
    const TextAttributeGuard guard;
    const Frame f = current_frame();
    const float xl = f.xl + 0.025f * f.dx(), xu = f.xu - 0.025f * f.dx();
    const float yu = f.yu - 0.025f * f.dy();
    const float inner = yu - (f.yl + 0.025f * f.dy());
    // The lower edge is dropped a little below the 2.5% margin, by 1.25% of the inner height. That
    // puts it about 1.3% of the window height above the bottom.
    const float yl = f.yl + 0.025f * f.dy() - 0.0125f * inner;
    const float p = (yu - yl) / 34.0f;
    const float third = (xu - xl) / 3.0f;
    rectangle(xl, yl, xu, yu);
    line_between(xl + third, yl, xl + third, yu);
    line_between(xl + 2.0f * third, yl, xl + 2.0f * third, yu);
    (void)setnam("TXTHIT", 0.6f * p);
    (void)setnam("CURSOR", -1.0f);
    (void)setlab("FONT", "STANDARD");
    // The header's character height is 95% of the entries' 0.6p, expressed as a percent of the
    // window height for the <H> command. Since p is about 2.83% of that height, the result is
    // about 1.6. A window of zero height gives 0 instead of a division by zero.
    const float percent = f.dy() == 0.0f ? 0.0f : 0.95f * 0.6f * p / f.dy() * 100.0f;
    std::string size;
    std::string unused;
    (void)recio::edit::write_real(percent, true, {'F', 4, 1, -1, 0, false}, size, unused);
    // The number is placed in the label's text, so the size command takes effect after the word
    // Name, and the two column titles follow it.
    const std::string header = " Name     <H" + size.substr(0, 4) + "%>Uppercase Lowercase";
    for (int c = 0; c < 3; ++c) draw_label(xl + static_cast<float>(c) * third, yu - p, header);
    line_between(xl, yu - 1.5f * p, xu, yu - 1.5f * p);
    for (std::size_t i = 0; i < special_names.size(); ++i) {
        const std::string_view name = special_names[i];
        std::string entry = " " + std::string(name);
        // Pads the name to a fixed 13 characters so that the commands after it start at the same
        // character position. The longest name, Squarebullet, takes exactly 13 with its leading
        // blank; a longer one would be cut here, though not inside the commands.
        entry.resize(13, ' ');
        entry += " <" + std::string(name) + ">" + std::string(8, ' ') + "<" + lower_case(name) + ">";
        // Entry 4, Leftarrow, gets row 1 and column 1. The last entry, 90, gets row 30, whose
        // label at yu - 33p is still one step above the lower edge.
        const auto row = static_cast<float>(i / 3);
        draw_label(xl + static_cast<float>(i % 3) * third, yu - 3.0f * p - row * p, entry);
    }
}

// Draws one digit with psym, which takes a character count instead of a terminated string. The
// digit is not checked and must lie in 0 to 15; the callers pass k - 1 (0 to 15) and 3 + j (4 to
// 15).
void hex_digit_label(float x, float y, int digit, float height) {
    static constexpr char digits[] = "0123456789ABCDEF";
    (void)psym(x, y, height, std::string_view(&digits[digit], 1), 0.0f, 1);
}

// The chart of font `name`; 1 when it cannot be selected (after the font service's message).
int display_font(const std::string& name) {
    const TextAttributeGuard guard;
    const Frame f = current_frame();
    const float dx = f.dx(), dy = f.dy();
    // A font that cannot be selected draws nothing at all, not a frame without characters.
    if (pfont(name, 0) != 0 || pfont("STANDARD", 0) != 0) return 1;
    // The headings are drawn in STANDARD with text commands interpreted, and the switch is turned
    // on only for the font's own characters. The guard restores whatever setting held before.
    mode.asis = false;
    const float small = 0.016f * dy, large = 0.024f * dy;
    // Divides the window width into 19 equal columns, with fractions allowed: 0 is the left edge
    // and 19 the right one. Headings, rules and characters all use this scale, so they stay
    // aligned.
    const auto column_x = [&](float k) { return f.xl + k / 19.0f * dx; };
    for (int k = 1; k <= 16; ++k) hex_digit_label(column_x(2.0f + k), f.yu - 0.126f * dy, k - 1, small);
    line_between(column_x(1.8f), f.yu - 0.132f * dy, column_x(18.8f), f.yu - 0.132f * dy);
    line_between(column_x(1.8f), f.yu - 0.136f * dy, column_x(18.8f), f.yu - 0.136f * dy);
    // There are 13 elements so that rows can be counted from 1 to 12, as j is. The heights are
    // kept because the characters are drawn in a later pass, after the font has changed.
    std::array<float, 13> row_y{};
    for (int j = 1; j <= 12; ++j) {
        // Each row is 5.4% of the window height, so the rule of row 12 lies 78.4% below the top,
        // just above the title at 82%.
        const float yr = f.yu - 0.136f * dy - 0.054f * static_cast<float>(j) * dy;
        row_y[static_cast<std::size_t>(j)] = yr;
        line_between(column_x(1.8f), yr, column_x(18.8f), yr);
        // Row j holds the codes whose first hex digit is 3 + j, from 4 in row 1 to F in row 12.
        // This must agree with the code computed in the last loop.
        hex_digit_label(column_x(2.1f), yr + 0.012f * dy, 3 + j, small);
    }
    const float top = f.yu - 0.096f * dy, bottom = row_y[12];
    line_between(column_x(2.7f), top, column_x(2.7f), bottom);
    line_between(column_x(2.8f), top, column_x(2.8f), bottom);
    // The dividers stand at 3.8, 4.8 and so on up to 18.8, which is where the horizontal rules
    // end. The two lines at 2.7 and 2.8 set off the first-digit column.
    for (int k = 1; k <= 16; ++k) line_between(column_x(k + 2.8f), top, column_x(k + 2.8f), bottom);
    constexpr std::string_view side = "1ST HEX DIGIT";
    // The side heading is written one character at a time, each 2.4% of the window height below
    // the one before, so that it reads downwards.
    for (std::size_t i = 0; i < side.size(); ++i) {
        const float y = f.yl + 0.7464f * dy - large * static_cast<float>(i + 1);
        (void)psym(column_x(1.2f), y, small, side.substr(i, 1), 0.0f, 1);
    }
    constexpr std::string_view top_label = "2ND HEX DIGIT";
    (void)psym(column_x(8.9f), f.yu - 0.076f * dy, small, top_label, 0.0f, static_cast<int>(top_label.size()));
    // The title is measured while STANDARD is selected, the font it is also drawn in, and half of
    // the space left over goes on each side of it.
    const float title_length = psmlen(name, static_cast<int>(name.size()), large);
    (void)psym(f.xl + (dx - title_length) / 2.0f, f.yu - 0.82f * dy, large, name, 0.0f, static_cast<int>(name.size()));
    // Only now does the charted font replace STANDARD, once every heading is drawn. A failure here
    // leaves the frame on the page, and the guard still puts back the user's font.
    if (pfont(name, 0) != 0) return 1;
    // Codes above 127 are font codes, not ASCII: draw every code as it is.
    mode.asis = true;
    for (int j = 1; j <= 12; ++j)
        for (int k = 1; k <= 16; ++k) {
            // The code starts at 64 and counts along the row: j = 1, k = 2 gives 65 (hex 41), and
            // j = 12, k = 16 gives 255 (hex FF). The cast keeps the byte even where char is signed
            // and the value turns negative.
            const auto code = static_cast<char>(64 + 16 * (j - 1) + (k - 1));
            (void)psym(column_x(2.0f + k), row_y[static_cast<std::size_t>(j)] + 0.01f * dy, large,
                       std::string_view(&code, 1), 0.0f, 1);
        }
    return 0;
}

// ---- listings ----

std::string integer_field(std::int32_t v, int width) { return recio::edit::write_integer(v, width, -1, false); }

std::string two_column(const std::string& left, const std::string& right) { return left + "  |  " + right; }

// Lists the program's own settings, as opposed to the graph attributes that vexel_menu_gxy shows.
// It only reads the shared settings and changes none of them.
void orvanda_menu() {
    const Miscellaneous& m = miscellaneous;
    const float h = window_height();
    // These sizes are held as a percent of the window height and are shown both ways: with a
    // height of 20, a held 2.5 appears as 0.500 and as 2.500%.
    const auto window_pair = [&](std::string_view name, float held) {
        return std::string(name) + f93(held * h / 100.0f) + "  " + f93(held) + "%";
    };
    // resize pads a short cell with blanks and cuts a long one, so the divider lands in the same
    // column on each line that uses it.
    const auto single = [](std::string_view name, const std::string& value, std::size_t width) {
        std::string text = std::string(name) + value;
        text.resize(width, ' ');
        return text;
    };
    rite("VERSION     = " + std::string(m.version.view()));
    rite("VERSIONDATE = " + std::string(m.version_date.view()));
    rite(" ");
    rite(two_column(window_pair("CNTSEP  = ", m.cntsep), window_pair("LABSIZ  = ", m.labsiz)));
    std::string legend = two_column(window_pair("LEGSIZ  = ", m.legsiz),
                                    "LEGFRMT = " + std::string(m.lgfrmt.view().substr(
                                                       0, static_cast<std::size_t>(std::clamp(m.nlgfrmt, 0, 132)))));
    // Limits the line to 67 characters, as the legend format can be up to 132 long. The min keeps
    // resize from padding a shorter line.
    legend.resize(std::min<std::size_t>(legend.size(), 67));
    rite(legend);
    rite(two_column(single("ERRFILL = ", f93(m.errfill), 31), single("ARROWID = ", f93(m.arrowid), 31)));
    rite(two_column(single("ARROLEN = ", f93(m.arrolen), 31), single("ARROTYP = ", f93(m.arrotyp), 31)));
    rite(two_column(single("TENSION = ", f93(m.sptens), 31), single("FILL    = ", integer_field(m.ipfill, 9), 31)));
    rite(two_column(single("SPEED   = ", integer_field(m.ipspd, 9), 31), single("SEED    = ", integer_field(m.plseed, 12), 31)));
    rite(two_column(single("POSTRES = ", integer_field(m.postres, 9), 31), single("WIDTH   = ", integer_field(m.iwidth, 9), 31)));
    rite(two_column(single("XPREV   = ", f93(plot_previous.xp), 31), single("YPREV   = ", f93(plot_previous.yp), 31)));
    rite(two_column(single("NCURVES = ", integer_field(m.ncurves, 9), 31),
                    single("WRAP    = ", integer_field(m.history_wrap, 5), 31)));
    rite(two_column(single("SHOWHISTORY = ", integer_field(m.history_show, 5), 31),
                    single("MAXHISTORY = ", integer_field(m.history_max, 5), 31)));
    rite("Current font = " + palpha_fonts.libfont.str());
    const PcharC& p = pchar_c;
    rite("Current plotting symbol= " + p.oldpchar.str());
    // Size, colour and angle get a line only when some text is held for them, so a symbol set by
    // number alone lists just its number.
    if (p.oldpcsz.lensig() > 0) rite("            symbol size= " + p.oldpcsz.str());
    if (p.oldpccol.lensig() > 0) rite("          symbol colour= " + p.oldpccol.str());
    if (p.oldpcang.lensig() > 0) rite("           symbol angle= " + p.oldpcang.str());
}

// One attribute of a two-attribute line: 8 characters of name and 23 of values.
std::string gname_part(std::string_view name) {
    const bool with_percent = !name.empty() && name[0] == '%';
    const std::string bare(with_percent ? name.substr(1) : name);
    int k = 0;
    // Searches for the name and stops at the first match. k counts from 1 and 0 means not found,
    // hence the k - 1 wherever the tables are indexed.
    for (int i = 1; i <= gnames.nnames && k == 0; ++i) {
        const std::string_view stored = gnames.names[static_cast<std::size_t>(i - 1)].view();
        // Stored names have one leading position that a % may occupy. A request with % is compared
        // with the whole name, a plain one with the name after that position. Trailing blanks are
        // cut before comparing.
        const std::string_view compared = with_percent ? stored : stored.substr(1);
        if (compared.substr(0, static_cast<std::size_t>(lensig(compared))) == name) k = i;
    }
    // TXTANG has no percent form: it is shown as the plain attribute it is.
    if (k == 0 && with_percent) return gname_part(bare);
    // A name that is not in the table is shown with the value 0 and raises no message.
    const float value = k > 0 ? vexelc.table[static_cast<std::size_t>(k - 1)] : 0.0f;
    std::string text = bare;
    text.resize(8, ' ');
    if (!with_percent) return text + "= " + f93(value) + std::string(12, ' ');
    // For attributes flagged in dynam the table holds the percent, and getdyn supplies the value
    // in plot units. Both are shown here; otherwise only the percent is, with blanks in place of
    // the first number.
    if (k > 0 && gdynam.dynam[static_cast<std::size_t>(k - 1)]) return text + "= " + f93(getdyn(k)) + "  " + f93(value) + "%";
    return text + "= " + f93(value) + std::string(11, ' ') + "%";
}

// An empty second name leaves the right half blank. That half is 33 characters wide, the same as
// in a full line, so the divider still meets the + of the separator.
void write_gname(std::string_view first, std::string_view second) {
    if (second.empty()) {
        rite(gname_part(first) + "  |" + std::string(33, ' '));
        return;
    }
    rite(two_column(gname_part(first), gname_part(second)));
}

// Section 'G' lists the general attributes and 'X' the x axis; any other letter lists the y axis.
void vexel_menu_gxy(char section) {
    static constexpr std::string_view sep = "---------------------------------+---------------------------------";
    using Pair = std::array<std::string_view, 2>;
    // The word sep as a first name stands for a separator line and is not looked up as an
    // attribute.
    const auto lines = [](std::initializer_list<Pair> pairs) {
        for (const Pair& p : pairs) {
            if (p[0] == "sep") rite(sep);
            else write_gname(p[0], p[1]);
        }
    };
    const auto label_line = [](std::string_view name) {
        const std::string text = getlab(name);
        rite(std::string(name) + " = " + text.substr(0, std::min<std::size_t>(text.size(), 70)));
    };
    if (section == 'G') {
        lines({{"%CHARSZ", "%CHARA"}, {"BOX", "HISTYP"}, {"LINTYP", "LINTHK"}, {"COLOUR", "CLIP"}, {"NUMBLD", ""},
               {"sep", ""}, {"CURSOR", ""}, {"%TXTHIT", "%TXTANG"}, {"%XLOC", "%YLOC"}, {"sep", ""}});
        label_line("XLABEL");
        label_line("YLABEL");
        lines({{"sep", ""}, {"%XLABSZ", "%YLABSZ"}});
        return;
    }
    const bool x = section == 'X';
    // Both axes share one table, and n picks the name for the axis in hand. The x name must come
    // first in each pair, or the listing for one axis would show an attribute of the other.
    const auto n = [x](std::string_view xname, std::string_view yname) { return x ? xname : yname; };
    lines({{n("%XLWIND", "%YLWIND"), n("%XUWIND", "%YUWIND")},
           {n("%XLAXIS", "%YLAXIS"), n("%XUAXIS", "%YUAXIS")},
           {n("XAXIS", "YAXIS"), n("XAXISA", "YAXISA")},
           {"sep", ""},
           {n("NXDIG", "NYDIG"), n("NXDEC", "NYDEC")},
           {n("XPOW", "YPOW"), n("XPAUTO", "YPAUTO")},
           {n("NLXINC", "NLYINC"), n("NSXINC", "NSYINC")},
           {"sep", ""},
           {n("%XNUMSZ", "%YNUMSZ"), n("%XNUMA", "%YNUMA")},
           {n("%XTICL", "%YTICL"), n("%XTICS", "%YTICS")},
           {n("%XTICA", "%YTICA"), n("%XITICA", "%YITICA")},
           {n("%XITICL", "%YITICL"), n("XTICTP", "YTICTP")},
           {n("BOTTIC", "LEFTIC"), n("BOTNUM", "LEFNUM")},
           {n("TOPTIC", "RITTIC"), n("TOPNUM", "RITNUM")},
           {n("XMIN", "YMIN"), n("XMAX", "YMAX")},
           {n("XVMIN", "YVMIN"), n("XVMAX", "YVMAX")},
           {"sep", ""},
           {n("NXGRID", "NYGRID"), n("XCROSS", "YCROSS")},
           {n("XLOG", "YLOG"), n("XZERO", "YZERO")},
           {n("XMOD", "YMOD"), n("XLEADZ", "YLEADZ")},
           {n("XOFF", "YOFF"), n("%XLABSZ", "%YLABSZ")}});
}

// ---- the command ----

// Field i's text, evaluated leniently (a word that names no text stands for itself).
int text_of_field(int i, std::string& text) { return dispcmd::fetch_text(i, text); }

// A missing or unknown menu word gets a warning but still returns 0, so the command counts as
// completed and is echoed. Only a failure to evaluate the field returns 1.
int display_menu(std::string& echo) {
    if (dispcmd::field_type(2) != field_text || parseinputline.nfld < 3) {
        warning_message("DISPLAY MENU", menu_names);
        return 0;
    }
    std::string text;
    if (text_of_field(2, text) != 0) return 1;
    echo += " " + dispcmd::typed_field(2);
    const std::string word = upper_case(text);
    // The result is a position in this list, and the cases below follow its order, so the two must
    // be changed together. An empty word skips the match and ends in the default warning.
    const int k = word.empty() ? -1 : dispcmd::match_keyword(word, {"FULL", "SHORT", "XAXIS", "YAXIS", "GENERAL", "ORVANDA"});
    switch (k) {
    case 0: vexel_menu(); break;
    case 1: vexel_short_menu(); break;
    case 2: vexel_menu_gxy('X'); break;
    case 3: vexel_menu_gxy('Y'); break;
    case 4: vexel_menu_gxy('G'); break;
    case 5: orvanda_menu(); break;
    default: warning_message("DISPLAY MENU", menu_names);
    }
    return 0;
}

// With no name given, charts the current font. A field that is not text is an error, whereas
// display_menu only warns about one.
int display_font_command(std::string& echo) {
    const int type = parseinputline.nfld > 2 ? dispcmd::field_type(2) : field_empty;
    if (type == field_empty) return display_font(palpha_fonts.libfont.str());
    if (type != field_text) {
        error_message(routine, "invalid font name");
        return 1;
    }
    std::string name;
    if (text_of_field(2, name) != 0) return 1;
    // The echo takes the field as typed, not its evaluated text, so that the recorded line repeats
    // the command the user gave.
    echo += " " + dispcmd::typed_field(2);
    return display_font(upper_case(name));
}

}  // namespace

// Evaluates the first parameter, hands over to the routine for that word and records the echoed
// command only if it succeeded. FONT and MENU receive the echo because they take a further field,
// which they add to it themselves.
int display() {
    // Qualifiers only cause a warning and the command goes on without them.
    if (dispcmd::qualifier_count(0) > 0) warning_message(routine, "there are no valid qualifiers");
    if (parseinputline.nfld < 2 || dispcmd::field_type(1) != field_text) {
        error_message(routine, "expecting a text string");
        return 1;
    }
    std::string text;
    if (text_of_field(1, text) != 0) return 1;
    std::string echo = "DISPLAY " + dispcmd::typed_field(1);
    // The upper-case copy serves only for choosing the branch. Text that matches no word is
    // written back from the original, with its case kept.
    const std::string word = upper_case(text);
    int status = 0;
    if (word == "FONT") status = display_font_command(echo);
    else if (word == "MENU") status = display_menu(echo);
    else if (word == "HATCH") display_fill();
    else if (word == "LINES") display_lines();
    else if (word == "PCHAR") display_pchar();
    else if (word == "SPECIAL") display_special();
    else rite(text);
    if (status != 0) return 1;
    dispcmd::record_echo_line(echo);
    return 0;
}
