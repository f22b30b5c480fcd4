// Stroke text drawing: setting up the text transformation, the control codes of strings,
// glyph strokes through the pen primitive, filled and hatched characters, measuring, and
// the font-parameter setter. Called through stroke_text.h.
#include "core/stroke_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/fonts.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "platform/interrupt.h"
#include "devices/kirn_drawing.h"
#include "devices/page.h"
#include "devices/text_mode.h"
#include "draw/dither.h"
#include "platform/recio.h"

namespace {

// Sizes the fixed code buffers of psym, psymbold and psmlen. The copied count is the smallest of
// length, this limit and the string's size, so a longer text is cut, not refused, and memcpy never
// runs past either end.
constexpr int kMaxText = 256;
constexpr int kMaxPolygon = 1000;

enum class Control { None, NewLine, Backspace, Up, Down, Raise, Lower };

// Looks at codes as the font sees them, after any translation. The two tables differ, so one byte
// can change meaning with the mode: 0x09 is a superscript step only in as-is mode, and 0x05 only
// in translated text.
Control control_of(unsigned char code) {
    if (mode.asis) {
        switch (code) {
        case 0x15: return Control::NewLine;
        case 0x16: return Control::Backspace;
        case 0x09: return Control::Up;
        case 0x38: return Control::Down;
        case 0x0A: return Control::Raise;
        case 0x39: return Control::Lower;
        default: return Control::None;
        }
    }
    switch (code) {
    case 0x15: return Control::NewLine;
    case 0x16: return Control::Backspace;
    case 0x05: return Control::Up;
    case 0x01: return Control::Down;
    case 0x03: return Control::Raise;
    case 0x02: return Control::Lower;
    default: return Control::None;
    }
}

// The position state of one string: the text position, the line start and the levels.
struct Run {
    float px = 0, py = 0;
    float xmarg = 0, ymarg = 0;
    int levels = 0, levelv = 0;
    float dsubx = 0, dsuby = 0, dsupx = 0, dsupy = 0;
};

// P = P + sign * T(a, b).
void move_by(Run& r, float sign, float a, float b) {
    // Uses only the 2x2 part of totran, because this is a displacement. The constant shift in t31
    // and t32 belongs to points and is added in glyph_point. Since totran is rescaled inside
    // scripts, the same a and b move less there when shgt is below 1.
    const Totran& t = totran;
    r.px += sign * (a * t.t11 + b * t.t21);
    r.py += sign * (a * t.t12 + b * t.t22);
}

// The script steps place the reference point of the smaller characters on the superscript
// (subscript) point of the larger ones: the offsets are taken from the reference point.
// (Moving by the reference point itself as well would throw scripts far off the line in
// fonts whose reference point is not their origin.)
void apply_control(Control c, Run& r) {
    const Font& f = font;
    const float shgt = f.shgt;
    switch (c) {
    case Control::NewLine: {
        // The step goes through lotran and gotran, not totran, so line spacing stays the same when
        // a script is open. It starts from the margin rather than the current position, and the
        // margin then follows. The levels and the scale in totran carry over to the new line.
        const float step = -static_cast<float>(f.grid + f.vspac);
        const float u = step * lotran.l21, v = step * lotran.l22;
        r.px = r.xmarg + (u * gotran.g11 + v * gotran.g21);
        r.py = r.ymarg + (u * gotran.g12 + v * gotran.g22);
        r.xmarg = r.px;
        r.ymarg = r.py;
        break;
    }
    case Control::Backspace: move_by(r, -1, static_cast<float>(f.grid + f.hspac), 0); break;
    // Up and Down change the size only between level 0 and its neighbours; deeper levels move but
    // keep the size. With shgt 0.5, levels 1 and 2 are both drawn at half size.
    case Control::Up:
        ++r.levels;
        if (r.levels < 0) {
            move_by(r, -1, r.dsubx, r.dsuby);
        } else if (r.levels == 0) {
            transf(1.0f / shgt);
            move_by(r, -1, r.dsubx, r.dsuby);
        } else {
            // The move comes before the shrink, so the offset is measured at the larger size. Down
            // from level 1 undoes this in reverse: it enlarges first, then moves back by the same
            // offset. Swapping either pair would leave the text off the baseline after a script.
            move_by(r, 1, r.dsupx, r.dsupy);
            if (r.levels == 1) transf(shgt);
        }
        break;
    case Control::Down:
        --r.levels;
        if (r.levels < 0) {
            move_by(r, 1, r.dsubx, r.dsuby);
            if (r.levels == -1) transf(shgt);
        } else if (r.levels == 0) {
            transf(1.0f / shgt);
            move_by(r, -1, r.dsupx, r.dsupy);
        } else {
            move_by(r, -1, r.dsupx, r.dsupy);
        }
        break;
    case Control::Raise:
        ++r.levelv;
        // Raise and Lower rescale at every step, unlike Up and Down: with shgt 0.5, two Raise
        // codes give quarter size. A Raise that ends at level 0 or below is undoing an earlier
        // Lower, so it enlarges and takes back the subscript offset.
        if (r.levelv <= 0) {
            transf(1.0f / shgt);
            move_by(r, -1, r.dsubx, r.dsuby);
        } else {
            move_by(r, 1, r.dsupx, r.dsupy);
            transf(shgt);
        }
        break;
    case Control::Lower:
        --r.levelv;
        if (r.levelv < 0) {
            move_by(r, 1, r.dsubx, r.dsuby);
            transf(shgt);
        } else {
            transf(1.0f / shgt);
            move_by(r, -1, r.dsupx, r.dsupy);
        }
        break;
    case Control::None: break;
    }
}

// The advance of a glyph of width w, in font units.
int advance_of(int width) {
    // With lispon set, the glyph's own width plus lspac counts; otherwise every character takes
    // the same cell of grid + hspac and the width is ignored. The result is cut to 16 bits.
    // Drawing and psmlen both use this, which keeps them in step.
    const Font& f = font;
    return f.lispon ? static_cast<std::int16_t>(width + f.lspac) : static_cast<std::int16_t>(f.grid + f.hspac);
}

// Makes sure a font is selected; false when none can be.
bool ensure_font() {
    // Once a font has been found, psymcd short-circuits later calls. The standard font is loaded
    // only when palpcd is not set, so a font chosen earlier is kept. A nonzero result from pfont
    // means failure and leaves psymcd unset, so the next text tries again.
    if (called.psymcd) return true;
    if (!called.palpcd && pfont("STANDARD", 0) != 0) return false;
    called.psymcd = true;
    return true;
}

// Steps 3 to 5 of every text: position, levels and the transformations.
void set_up_run(Run& r, float x, float y, float height, float angle) {
    const Font& f = font;
    // Clearing the run and rebuilding totran below drops any script level or scale that the
    // previous string left open. The called position is set to the start point too, so psymlc
    // gives (x, y) if nothing gets drawn.
    r = Run{};
    r.px = r.xmarg = called.xc = x;
    r.py = r.ymarg = called.yc = y;
    r.dsubx = static_cast<float>(f.psubx - f.refx);
    r.dsuby = static_cast<float>(f.psuby - f.refy);
    r.dsupx = static_cast<float>(f.psupx - f.refx);
    r.dsupy = static_cast<float>(f.psupy - f.refy);
    const double a = static_cast<double>(angle) * M_PI / 180.0;
    const float c = height * static_cast<float>(std::cos(a));
    const float s = height * static_cast<float>(std::sin(a));
    // The initializer follows the column order of the fields: g11, g21, g31, then g12, g22, g32.
    // At angle 90 and height 2, c is 0 and s is 2, so a step of (1, 0) becomes (g11, g12) = (0,
    // 2), straight up the page.
    gotran = Gotran{c, -s, 0, s, c, 0, 0, 0, 1};
    const Lotran& l = lotran;
    const Gotran& g = gotran;
    Totran& t = totran;
    // Row-vector product lotran * gotran: font units pass through lotran first, then through the
    // height and rotation. The third column is set to 0, 0, 1 directly because no perspective part
    // is needed.
    t.t11 = l.l11 * g.g11 + l.l12 * g.g21 + l.l13 * g.g31;
    t.t12 = l.l11 * g.g12 + l.l12 * g.g22 + l.l13 * g.g32;
    t.t21 = l.l21 * g.g11 + l.l22 * g.g21 + l.l23 * g.g31;
    t.t22 = l.l21 * g.g12 + l.l22 * g.g22 + l.l23 * g.g32;
    t.t31 = l.l31 * g.g11 + l.l32 * g.g21 + l.l33 * g.g31;
    t.t32 = l.l31 * g.g12 + l.l32 * g.g22 + l.l33 * g.g32;
    t.t13 = 0;
    t.t23 = 0;
    t.t33 = 1;
}

// Where glyph point (x, y) lands on the page.
void glyph_point(const Run& r, int x, int y, float& px, float& py) {
    // Adds the constant shift t31, t32 on top of the running position. transf scales that shift
    // together with the 2x2 part, so it shrinks and grows with script characters.
    const Totran& t = totran;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    px = r.px + (fx * t.t11 + fy * t.t21) + t.t31;
    py = r.py + (fx * t.t12 + fy * t.t22) + t.t32;
}

// The glyph of code c, or an empty span when the font has none.
std::span<const unsigned char> glyph_of(unsigned char c, int& len) {
    const Font& f = font;
    // A negative offset, or one past the stroke area in use, marks a code without a glyph; len is
    // then left untouched.
    const int o = f.offsets[c];
    if (o < 0 || o >= f.size) return {};
    // A glyph starts with two bytes, its entry count and its width, followed by count entries of
    // mgrid bytes. A count of 5 gives 7 bytes when mgrid is 1 and 12 when it is 2. Pen-up markers
    // count as entries.
    len = f.strokes[static_cast<std::size_t>(o)] * f.mgrid + 2;
    return std::span<const unsigned char>(f.strokes.data() + o, static_cast<std::size_t>(len));
}

// How one string's characters are filled (bold text).
struct Fill {
    bool draw = true;
    bool hatch = false;
    bool dots = false;
    int column_step = 0, row_step = 0;
    std::vector<float> xs, ys;
};

void fill_polygon(Fill& fill) {
    if (fill.xs.empty()) return;
    // The text flag is off only while the hatch and dot routines run and then gets its earlier
    // value back, so the following outline strokes are again drawn as part of the text.
    const bool was_text = cdwg.dwgtxt;
    cdwg.dwgtxt = false;
    const int n = static_cast<int>(fill.xs.size());
    if (fill.hatch) {
        hatch_draw(fill.xs.data(), fill.ys.data(), n, psym_hatching.nhatch[0]);
        // The second pattern is used only together with a first hatch pattern; when the first
        // value selects dots, it has no effect.
        if (psym_hatching.nhatch[1] > 0) hatch_draw(fill.xs.data(), fill.ys.data(), n, psym_hatching.nhatch[1]);
    }
    if (fill.dots) dither(fill.xs.data(), fill.ys.data(), n, fill.column_step, fill.row_step, false);
    cdwg.dwgtxt = was_text;
    fill.xs.clear();
    fill.ys.clear();
}

void add_point(Fill& fill, float x, float y) {
    // Points past the limit are left out of the filled area only; the outline does not pass
    // through here and is still drawn in full.
    if (fill.xs.size() >= static_cast<std::size_t>(kMaxPolygon)) return;
    fill.xs.push_back(x);
    fill.ys.push_back(y);
}

// Draws the glyph's strokes; with a fill, also collects and fills its polygons.
void draw_glyph(const Run& r, std::span<const unsigned char> glyph, int len, Fill* fill, bool percent_sign) {
    const bool filling = fill != nullptr && (fill->hatch || fill->dots);
    const bool draw = fill == nullptr || fill->draw;
    // Entry positions count from 1, so 3 is the first byte after the count and the width.
    int ipt = 3, x = 0, y = 0, moves = 0;
    bool moveto = false, first = true;
    while (splite(glyph, len, ipt, x, y, font.mgrid, moveto) == 0) {
        float px, py;
        glyph_point(r, x, y, px, py);
        // The first point is a pen-up move whether or not a marker precedes it, and such a marker
        // is not counted in moves.
        if (first) {
            if (draw) plot_r(px, py, 3);
            if (filling) add_point(*fill, px, py);
            first = false;
            continue;
        }
        // Other glyphs keep all their sub-paths in one list, filled once at the end. In a percent
        // sign the first and fourth pen-up moves join sub-paths and the others close a polygon:
        // five sub-paths are filled as {1, 2}, {3} and {4, 5}, presumably ring, bar and ring.
        if (filling && percent_sign && moveto) {
            ++moves;
            if (moves != 1 && moves != 4) fill_polygon(*fill);
        }
        if (draw) plot_r(px, py, moveto ? 3 : 2);
        if (filling) add_point(*fill, px, py);
    }
    if (filling) fill_polygon(*fill);
}

// Draws n codes; false when a glyph is missing. bold: stop at an interrupt, fill glyphs.
bool draw_codes(Run& r, const unsigned char* codes, const unsigned char* ascii, int n, Fill* fill) {
    for (int i = 0; i < n; ++i) {
        // Leaving the loop here still returns true, so an interrupted bold text counts as success.
        // psym passes no fill and therefore never checks for interrupts.
        if (fill != nullptr && interrupt_pending()) break;
        const unsigned char c = codes[i];
        const Control control = control_of(c);
        if (control != Control::None) {
            apply_control(control, r);
            called.xc = r.px;
            called.yc = r.py;
            continue;
        }
        int len = 0;
        const auto glyph = glyph_of(c, len);
        // A missing glyph ends the string. Characters already drawn stay, and the called position
        // is where the missing one would have started.
        if (glyph.empty()) return false;
        // Outside as-is mode the codes have been translated, so the sign is recognised in the
        // untranslated copy. Both arrays must keep the same index for the same character.
        const bool percent_sign = mode.asis ? c == 0x6C : ascii[i] == '%';
        draw_glyph(r, glyph, len, fill, percent_sign);
        move_by(r, 1, static_cast<float>(advance_of(glyph[1])), 0);
        called.xc = r.px;
        called.yc = r.py;
    }
    return true;
}

// Records the text as one text record of the open drawing (its strokes then are not).
void start_drawing_record(float x, float y, float height, std::string_view string, float angle, int length) {
    // Without an open drawing, or with its stroke flag set, no text record is made and dwgtxt
    // stays as it was. Once set here, the flag lasts until the caller clears it, which is why each
    // later exit of psym and psymbold does so.
    if (!cdwg.dwgon || cdwg.stroke) return;
    cdwg.dwgtxt = true;
    psym_dwg(x, y, height, string, angle, length);
}

void illegal_character(std::string_view who) {
    transparent_mode(0);
    (void)recio::write_list_text(recio::kStdout, std::string(who) + ": ascii string contains illegal character");
}

}  // namespace

bool psym(float x, float y, float height, std::string_view string, float angle, int length) {
    // An empty request is a success and returns before anything shared is touched, so psymlc still
    // gives the end of the previous text.
    if (length < 1) return false;
    start_drawing_record(x, y, height, string, angle, length);
    const int n = std::min({length, kMaxText, static_cast<int>(string.size())});
    if (!ensure_font()) {
        cdwg.dwgtxt = false;
        return true;
    }
    Run r;
    set_up_run(r, x, y, height, angle);
    std::array<unsigned char, kMaxText> codes{};
    std::memcpy(codes.data(), string.data(), static_cast<std::size_t>(n));
    const std::array<unsigned char, kMaxText> ascii = codes;
    // The translation works in place. One untranslatable byte rejects the whole string before any
    // stroke, though the called position has already been set to (x, y).
    if (!mode.asis && pascebc(codes.data(), codes.data(), n) != 0) {
        illegal_character("PSYM");
        cdwg.dwgtxt = false;
        return true;
    }
    const bool ok = draw_codes(r, codes.data(), ascii.data(), n, nullptr);
    if (ok) flush_plot();
    cdwg.dwgtxt = false;
    return !ok;
}

bool psymbold(float x, float y, float height, std::string_view string, float angle, int length) {
    if (interrupt_pending()) return false;
    if (length < 1) return false;
    Fill fill;
    auto& nh = psym_hatching.nhatch;
    // The signs are removed in the shared setting itself, so the request to omit the outline lasts
    // for this call; a later call draws outlines unless the value is made negative again.
    nh[1] = std::abs(nh[1]);
    if (nh[0] < 0) {
        fill.draw = false;
        nh[0] = -nh[0];
    }
    fill.hatch = nh[0] >= 1 && nh[0] <= 10;
    fill.dots = nh[0] > 10;
    // One number carries both dot steps: 34 gives a column step of 3 and a row step of 4. The
    // steps are used only when the value is above 10.
    fill.column_step = nh[0] / 10;
    fill.row_step = nh[0] % 10;
    start_drawing_record(x, y, height, string, angle, length);
    const int n = std::min({length, kMaxText, static_cast<int>(string.size())});
    if (!ensure_font()) {
        cdwg.dwgtxt = false;
        return true;
    }
    Run r;
    set_up_run(r, x, y, height, angle);
    std::array<unsigned char, kMaxText> codes{};
    std::memcpy(codes.data(), string.data(), static_cast<std::size_t>(n));
    const std::array<unsigned char, kMaxText> ascii = codes;
    if (!mode.asis) {
        // A byte above 127 cannot be drawn: it shows as "?" and the rest is still translated.
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            codes[i] = ascii_font_code(ascii[i] > 127 ? '?' : ascii[i]);
    }
    const bool ok = draw_codes(r, codes.data(), ascii.data(), n, &fill);
    cdwg.dwgtxt = false;
    return !ok;
}

float psmlen(std::string_view string, int length, float height) {
    if (!called.palpcd) (void)pfont("STANDARD", 0);
    if (length <= 0) return 0.0f;
    const Font& f = font;
    // s is the length of one font unit along the baseline. It takes the place of totran here, so
    // measuring does not disturb the transformation or the end position of the last drawn text.
    // With s = 0.1, a fixed cell of 20 adds 2.0 per character.
    float s = lotran.l11 * height;
    const int n = std::min({length, kMaxText, static_cast<int>(string.size())});
    std::array<unsigned char, kMaxText> codes{};
    std::memcpy(codes.data(), string.data(), static_cast<std::size_t>(n));
    if (!mode.asis && pascebc(codes.data(), codes.data(), n) != 0) {
        illegal_character("PSMLEN");
        return 0.0f;
    }
    const float dsubx = static_cast<float>(f.psubx - f.refx);
    const float dsupx = static_cast<float>(f.psupx - f.refx);
    int levels = 0, levelv = 0;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = codes[static_cast<std::size_t>(i)];
        switch (control_of(c)) {
        // A new line neither adds nor resets, so a text of several lines yields the sum of their
        // advances.
        case Control::NewLine: break;
        case Control::Backspace: sum -= static_cast<float>(f.grid + f.hspac) * s; break;
        // The script cases repeat apply_control with the horizontal offsets alone, in the same
        // order of move and rescale. A change to one must be made in the other, or measured and
        // drawn lengths part.
        case Control::Up:
            ++levels;
            if (levels < 0) {
                sum -= dsubx * s;
            } else if (levels == 0) {
                s /= f.shgt;
                sum -= dsubx * s;
            } else {
                sum += dsupx * s;
                if (levels == 1) s *= f.shgt;
            }
            break;
        case Control::Down:
            --levels;
            if (levels < 0) {
                sum += dsubx * s;
                if (levels == -1) s *= f.shgt;
            } else if (levels == 0) {
                s /= f.shgt;
                sum -= dsupx * s;
            } else {
                sum -= dsupx * s;
            }
            break;
        case Control::Raise:
            ++levelv;
            if (levelv <= 0) {
                s /= f.shgt;
                sum -= dsubx * s;
            } else {
                sum += dsupx * s;
                s *= f.shgt;
            }
            break;
        case Control::Lower:
            --levelv;
            if (levelv < 0) {
                sum += dsubx * s;
                s *= f.shgt;
            } else {
                s /= f.shgt;
                sum -= dsupx * s;
            }
            break;
        case Control::None: {
            const int o = f.offsets[c];
            // A code without a glyph does not stop the measuring, as it would stop drawing; it
            // counts with width 0 and still adds lspac or the fixed cell.
            const int width = (o >= 0 && o + 1 < kStrokeAreaCapacity) ? f.strokes[static_cast<std::size_t>(o + 1)] : 0;
            sum += static_cast<float>(advance_of(width)) * s;
            break;
        }
        }
    }
    return sum;
}

void psymlc(float& x, float& y) {
    x = called.xc;
    y = called.yc;
}

std::int32_t psalph_code(std::string_view name) {
    std::int32_t word = 0;
    // Shorter names are padded with blanks and longer ones cut to four bytes. The bytes keep their
    // memory order, so the number depends on the machine and should be compared only with words
    // packed the same way.
    char bytes[4] = {' ', ' ', ' ', ' '};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(4, name.size()));
    std::memcpy(&word, bytes, 4);
    return word;
}

int psalph(std::int32_t what, std::span<const std::int32_t, 2> value, std::span<std::int32_t, 2> oldval) {
    if (!called.palpcd && pfont("STANDARD", 0) != 0) return 1;
    static const std::string_view names[11] = {"HSPC", "VSPC", "SUPS", "SUBS", "SHGT", "SCAL",
                                               "HSCL", "ANGL", "LTRS", "REFP", "LSPC"};
    // Numbers 1 to 11 are taken directly; anything else is compared with the packed names. The
    // order of names fixes the numbering, and the tables pairs and reals below are indexed by the
    // same number less one.
    int n = (what >= 1 && what <= 11) ? what : 0;
    for (int i = 0; i < 11 && n == 0; ++i)
        if (psalph_code(names[i]) == what) n = i + 1;
    if (n == 0) return 1;
    Font& f = font;
    auto as_real = [](std::int32_t word) { float r; std::memcpy(&r, &word, 4); return r; };
    auto as_word = [](float r) { std::int32_t w; std::memcpy(&w, &r, 4); return w; };
    auto low16 = [](std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); };
    std::int16_t* pairs[][2] = {{&f.hspac, nullptr}, {&f.vspac, nullptr}, {&f.psupx, &f.psupy},
                                {&f.psubx, &f.psuby}, {}, {}, {}, {}, {&f.switc, nullptr},
                                {&f.refx, &f.refy}, {&f.lspac, nullptr}};
    float* reals[] = {nullptr, nullptr, nullptr, nullptr, &f.shgt, &f.scal, &f.sscal, &f.angl};
    const auto i = static_cast<std::size_t>(n - 1);
    if (n >= 5 && n <= 8) {
        // The old value is handed back before the new one is checked, so the caller receives it
        // even when the change is refused. Parameters 5 to 8 travel as the bit pattern of a float
        // inside the integer word.
        oldval[0] = as_word(*reals[i]);
        const float v = as_real(value[0]);
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // as well.
        if (n == 8 && !(v > -90.0f && v < 90.0f)) return 1;
        *reals[i] = v;
    } else {
        oldval[0] = *pairs[i][0];
        if (pairs[i][1] != nullptr) oldval[1] = *pairs[i][1];
        // Keeps the cell grid + spacing at 1 or more: with a grid of 20, -19 is accepted and -20
        // refused.
        if ((n == 1 || n == 2) && !(value[0] > -f.grid)) return 1;
        *pairs[i][0] = low16(value[0]);
        if (pairs[i][1] != nullptr) *pairs[i][1] = low16(value[1]);
    }
    return loctra();
}

bool palpha(std::string_view name, int what) {
    const std::string_view cut = name.substr(0, std::min<std::size_t>(20, name.size()));
    return pfont(cut.substr(0, std::min(cut.find(' '), cut.size())), what) != 0;
}

void transf(float factor) {
    Totran& t = totran;
    for (float* e : {&t.t11, &t.t21, &t.t31, &t.t12, &t.t22, &t.t32, &t.t13, &t.t23, &t.t33}) *e *= factor;
}

int splite(std::span<const unsigned char> cha, int len, int& ipt, int& inx, int& iny, int mgrid, bool& moveto) {
    moveto = false;
    const int end = std::min(len, static_cast<int>(cha.size()));
    // Both bounds use positions from 1, and the whole entry must fit. Returning 1 is also the
    // normal end of a glyph, which stops the loop in draw_glyph.
    if (ipt < 3 || ipt + mgrid - 1 > end) return 1;
    auto at = [&](int byte) { return cha[static_cast<std::size_t>(byte - 1)]; };
    // A marker fills a whole entry, so in one-byte fonts the point (15, 15) cannot be stored. In
    // two-byte fonts both bytes must be 0xFF; an x of 255 with another y is an ordinary point.
    const bool marker = mgrid == 1 ? at(ipt) == 0xFF : (at(ipt) == 0xFF && at(ipt + 1) == 0xFF);
    if (marker) {
        moveto = true;
        ipt += mgrid;
        if (ipt + mgrid - 1 > end) return 1;
    }
    if (mgrid == 1) {
        // One-byte entries hold x in the high four bits and y in the low four: 0x3A is the point
        // (3, 10).
        inx = at(ipt) >> 4;
        iny = at(ipt) & 15;
    } else {
        inx = at(ipt);
        iny = at(ipt + 1);
    }
    ipt += mgrid;
    return 0;
}
