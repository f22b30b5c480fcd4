// Build-time generator of the stroke-font file "vaxfont.dat": reads the glyph outlines of
// the Hershey fonts (".jhf" text files of the hershey-fonts-data package), places them at
// the program's font codes, adds the signs the package lacks, and writes the 43 fonts in
// the layout of vexel/src/core/font_file.h. Run by CMake:
//     make_font_file <folder of .jhf files> <output file>
// It also writes the acknowledgements the font data's licence asks for beside the output.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/font_file.h"
#include "core/fonts.h"
#include "core/special_characters.h"
#include "platform/fortran_format.h"
#include "platform/int_conv.h"
#include "platform/record_file.h"

namespace {

// A glyph in the Hershey design coordinates: x to the right, y downward, baseline at 9.
struct Point {
    int x;
    int y;
};
using Stroke = std::vector<Point>;
// Extents and points share one origin, so right - left is the advance width. A glyph with no
// strokes is valid: it draws nothing and only advances, like a blank.
struct Glyph {
    int left = 0;
    int right = 0;
    std::vector<Stroke> strokes;
};
using Source = std::vector<Glyph>;  // glyph k stands in the slot of ASCII 32 + k
using FontGlyphs = std::map<int, Glyph>;  // font code -> glyph

// Set once by main before the first load_source call, which builds every path from it.
std::string jhf_folder;

// Returning false lets a caller write "return fail(...)". Nested calls each print a line, so a bad
// count shows as "bad pair count" followed by the file it was found in.
bool fail(const std::string& text) {
    std::fprintf(stderr, "make_font_file: %s\n", text.c_str());
    return false;
}

// One .jhf glyph: columns 1-5 a number, 6-8 the pair count n, then 2n characters that may
// run over line ends. The first pair holds the left and right extent; " R" lifts the pen.
bool parse_glyph(const std::vector<std::string>& lines, std::size_t& at, Glyph& glyph) {
    // On entry `at` is the glyph's first line, on success one past its last. That is how
    // load_source steps from glyph to glyph.
    const std::string& head = lines[at];
    if (head.size() < 8) return fail("short glyph line");
    int pairs = 0;
    try {
        // stoi skips the blanks that pad the count and throws when the three columns hold no
        // number, hence the catch.
        pairs = std::stoi(head.substr(5, 3));
    } catch (...) {
        return fail("bad pair count");
    }
    // Continuation lines are joined whole until 2n characters are there: a count of 40 needs 80. A
    // negative count becomes a huge size and swallows the remaining lines, after which the test
    // for fewer than one pair rejects it.
    std::string body = head.substr(8);
    while (body.size() < static_cast<std::size_t>(2 * pairs) && at + 1 < lines.size()) body += lines[++at];
    ++at;
    if (pairs < 1 || body.size() < static_cast<std::size_t>(2 * pairs)) return fail("truncated glyph");
    // Coordinates are stored as distances from the letter R: 'M' gives -5, 'R' gives 0 and 'W'
    // gives 5.
    glyph.left = body[0] - 'R';
    glyph.right = body[1] - 'R';
    Stroke stroke;
    // Pair 0 held the extents, so the points start at pair 1.
    for (int p = 1; p < pairs; ++p) {
        const char a = body[static_cast<std::size_t>(2 * p)];
        const char b = body[static_cast<std::size_t>(2 * p + 1)];
        // This must be tested before decoding, since the pair would otherwise pass as the point
        // (-50, 0). Repeated pen lifts leave no empty stroke behind.
        if (a == ' ' && b == 'R') {
            if (!stroke.empty()) glyph.strokes.push_back(stroke);
            stroke.clear();
        } else {
            stroke.push_back({a - 'R', b - 'R'});
        }
    }
    // No pen lift follows the last stroke, so it is stored here.
    if (!stroke.empty()) glyph.strokes.push_back(stroke);
    return true;
}

// Appends the glyphs in file order. That order is the only link between a glyph and its character,
// as slot() counts from the start of the source; the glyph numbers in the file are not used.
bool load_source(const std::string& name, Source& source) {
    const std::string path = jhf_folder + "/" + name + ".jhf";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return fail("cannot read " + path);
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += static_cast<char>(c);
        }
    }
    // Keeps a last line that has no line end.
    if (!line.empty()) lines.push_back(line);
    std::fclose(file);
    // Empty lines are dropped because parse_glyph would take one for a glyph head and fail on its
    // length.
    std::vector<std::string> kept;
    for (auto& l : lines)
        if (!l.empty()) kept.push_back(l);
    // The loop has no increment because parse_glyph moves `at` past each glyph it reads.
    for (std::size_t at = 0; at < kept.size();) {
        Glyph glyph;
        if (!parse_glyph(kept, at, glyph)) return fail("in " + path);
        source.push_back(glyph);
    }
    return true;
}

// Filled completely by main before any font is built and only read afterwards, so the references
// handed out by src and slot stay valid.
std::map<std::string, Source> sources;

// An unknown name makes at() throw, as does a slot past the end of a source. Nothing here catches
// it, so the generator stops rather than write a wrong glyph.
const Source& src(const std::string& name) { return sources.at(name); }

// The glyph in the slot of ASCII character c.
const Glyph& slot(const std::string& name, int c) { return src(name).at(static_cast<std::size_t>(c - 32)); }

// ---- glyphs made from strokes, for signs the package lacks ---------------------------------

Stroke arc(double cx, double cy, double r, double from_deg, double to_deg, int steps) {
    // Angles run counter-clockwise on the page, because y grows downward and the sine is
    // subtracted. There are steps + 1 points, so 0 to 360 closes the circle. For breve(), 180 to
    // 360 around (0, -15) with radius 3 runs from (-3, -15) through (0, -12) to (3, -15), a cup
    // open at the top.
    Stroke s;
    for (int i = 0; i <= steps; ++i) {
        const double a = (from_deg + (to_deg - from_deg) * i / steps) * M_PI / 180.0;
        s.push_back({static_cast<int>(std::lround(cx + r * std::cos(a))),
                     static_cast<int>(std::lround(cy - r * std::sin(a)))});
    }
    return s;
}

// One full sine period in nine points, the hump first and the dip after it. wave(-8, 8, -3, 2)
// peaks at (-4, -5) and has its lowest point at (4, -1).
Stroke wave(int x0, int x1, int y, int amp) {
    Stroke s;
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        s.push_back({static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                     static_cast<int>(std::lround(y - amp * std::sin(2 * M_PI * t)))});
    }
    return s;
}

Glyph made(int left, int right, std::vector<Stroke> strokes) { return Glyph{left, right, std::move(strokes)}; }

// Reflects about x = 0. The extents change places as well as sign, so the width stays the same and
// left stays the smaller one.
Glyph mirrored(const Glyph& g) {
    Glyph m{-g.right, -g.left, {}};
    for (const auto& s : g.strokes) {
        Stroke t;
        for (const auto& p : s) t.push_back({-p.x, p.y});
        m.strokes.push_back(t);
    }
    return m;
}

// Works on a copy, so the loaded source glyph is untouched. The extents stay those of g: added
// strokes never widen the glyph.
Glyph with(const Glyph& g, const std::vector<Stroke>& more) {
    Glyph r = g;
    for (const auto& s : more) r.strokes.push_back(s);
    return r;
}

Glyph forall() { return made(-9, 9, {{{-6, -12}, {0, 9}, {6, -12}}, {{-4, -4}, {4, -4}}}); }
// With y downward, the point at y = 7 is the low one, so this sign opens upward and wedge() is the
// same shape turned over.
Glyph vee() { return made(-9, 9, {{{-6, -7}, {0, 7}, {6, -7}}}); }
Glyph wedge() { return made(-9, 9, {{{-6, 7}, {0, -7}, {6, 7}}}); }
Glyph negation() { return made(-10, 10, {{{-7, -2}, {7, -2}, {7, 3}}}); }
Glyph approx() { return made(-11, 11, {wave(-8, 8, -3, 2), wave(-8, 8, 3, 2)}); }
Glyph much_less() { return made(-11, 11, {{{1, -7}, {-7, 0}, {1, 7}}, {{7, -7}, {-1, 0}, {7, 7}}}); }
Glyph less_sim() { return made(-10, 10, {{{6, -10}, {-6, -4}, {6, 2}}, wave(-6, 6, 7, 2)}); }
// The diagonal cross ends at (5, 5), about 7.07 from the centre, so its tips meet the circle of
// radius 7 just as those of the upright cross do.
Glyph circled(bool diagonal) {
    Glyph g = made(-10, 10, {arc(0, 0, 7, 0, 360, 24)});
    if (diagonal) {
        g.strokes.push_back({{-5, -5}, {5, 5}});
        g.strokes.push_back({{5, -5}, {-5, 5}});
    } else {
        g.strokes.push_back({{-7, 0}, {7, 0}});
        g.strokes.push_back({{0, -7}, {0, 7}});
    }
    return g;
}
Glyph left_angle() { return made(-7, 7, {{{3, -12}, {-3, -2}, {3, 8}}}); }
Glyph harpoons() { return made(-11, 11, {{{-8, -3}, {8, -3}, {4, -7}}, {{8, 3}, {-8, 3}, {-4, 7}}}); }
Glyph breve() { return made(-5, 5, {arc(0, -15, 3, 180, 360, 8)}); }
Glyph acute() { return made(-5, 5, {{{-1, -10}, {2, -15}}}); }
Glyph grave() { return made(-5, 5, {{{1, -10}, {-2, -15}}}); }
Glyph circumflex() { return made(-5, 5, {{{-3, -11}, {0, -15}, {3, -11}}}); }
Glyph double_acute() { return made(-6, 6, {{{-3, -10}, {0, -15}}, {{1, -10}, {4, -15}}}); }
Glyph tilde_accent() { return made(-6, 6, {wave(-4, 4, -13, 1)}); }
Glyph dot_over() { return made(-4, 4, {arc(0, -13, 1, 0, 360, 6)}); }
// Lies four units below the baseline at 9, whereas the other accents stand at negative y, above
// it.
Glyph bar_under() { return made(-7, 7, {{{-5, 13}, {5, 13}}}); }
Glyph vector_accent() { return made(-8, 8, {{{-5, -16}, {5, -16}}, {{2, -18}, {5, -16}, {2, -14}}}); }
Glyph overline() { return made(-8, 8, {{{-6, -16}, {6, -16}}}); }
Glyph varepsilon() { return made(-7, 7, {arc(1, 2, 5, 80, 280, 10), {{-4, 2}, {2, 2}}}); }
// The program's own mark: a K in a circle.
Glyph logo() {
    return made(-13, 13,
                {arc(0, -2, 11, 0, 360, 28), {{-4, -9}, {-4, 5}}, {{5, -9}, {-4, 0}}, {{-1, -3}, {5, 5}}});
}
// The bar is placed from the letter's left extent, so it keeps its distance from that edge if the
// source glyph is shifted. It rises from y = -7 to y = -9.
Glyph hbar(const Glyph& h) { return with(h, {{{h.left + 1, -7}, {h.left + 8, -9}}}); }
Glyph contour_integral(const Glyph& integral) { return with(integral, {arc(0, 0, 3, 0, 360, 12)}); }

// ---- the fonts ---------------------------------------------------------------------------

// ASCII text: glyph of ASCII a at the code of a. The accents that text lines put over
// letters are added at codes no ASCII character uses.
FontGlyphs text_font(const std::string& source_name) {
    // A source with fewer than 95 glyphs fills just the first characters; codes without a glyph
    // stay out of the map and are marked as absent by encode_font.
    FontGlyphs f;
    const Source& s = src(source_name);
    for (int a = 32; a < 127 && static_cast<std::size_t>(a - 32) < s.size(); ++a)
        f[ascii_font_code(static_cast<unsigned char>(a))] = s[static_cast<std::size_t>(a - 32)];
    f[0xA1] = dot_over();
    f[0xB2] = acute();
    f[0xB5] = tilde_accent();
    f[0xBF] = bar_under();
    return f;
}

// Bold stand-in: every stroke drawn twice, one unit apart.
FontGlyphs doubled(FontGlyphs f) {
    // The copies are gathered in `more` first, since adding to g.strokes while walking it would
    // invalidate the iteration. The right extent grows by one to make room for the shifted copy.
    // Accents are doubled too, as they are ordinary entries of the map.
    for (auto& [code, g] : f) {
        std::vector<Stroke> more;
        for (const auto& s : g.strokes) {
            Stroke t;
            for (const auto& p : s) t.push_back({p.x + 1, p.y});
            more.push_back(t);
        }
        for (auto& s : more) g.strokes.push_back(s);
        ++g.right;
    }
    return f;
}

// The letter slot of Greek letter i (0 alpha .. 23 omega) in the two layouts of the package.
char greek_letter(int i, bool symbol_layout) {
    // Position i holds the Latin letter whose slot carries Greek letter i. Gamma, i = 2, is at 'G'
    // here but at 'C' in the plain alphabetical layout; omega, i = 23, is at 'W' and 'X'.
    static constexpr char symbol_order[] = "ABGDEZHQIKLMNXOPRSTUFCYW";
    return symbol_layout ? symbol_order[i] : static_cast<char>('A' + i);
}

// The Greek letters of a Greek source at the codes of the special-character table.
void place_greek(FontGlyphs& f, const std::string& source_name, bool symbol_layout) {
    // Row i of the table must be Greek letter i, as the same index picks the code and the slot.
    // Lower case sits 32 slots after upper case in both layouts.
    for (int i = 0; i < kGreekRows; ++i) {
        const auto& row = special_characters[static_cast<std::size_t>(i)];
        const char letter = greek_letter(i, symbol_layout);
        f[row.upper] = slot(source_name, letter);
        f[row.lower] = slot(source_name, letter - 'A' + 'a');
    }
}

// The signs of the KELVOR layout other than the Greek letters.
void place_kelvor_signs(FontGlyphs& f, const std::string& greek_source, bool symbol_layout) {
    // Each pair is the font code, then the slot in "mathlow". One slot may serve several codes:
    // 0x69 goes to both 0x8E and 0x44.
    const std::pair<int, int> from_mathlow[] = {
        {0x71, 0x77}, {0x75, 0x6E}, {0x77, 0x6D}, {0xBE, 0x3F}, {0xA1, 0x60}, {0x8C, 0x26},
        {0xAE, 0x27}, {0x9E, 0x21}, {0xBF, 0x22}, {0x42, 0x23}, {0x43, 0x78}, {0x8E, 0x69},
        {0x44, 0x69}, {0x45, 0x6B}, {0x46, 0x6A}, {0x47, 0x6C}, {0x48, 0x79}, {0x49, 0x7A},
        {0x51, 0x5E}, {0x52, 0x76}, {0x53, 0x68}, {0x54, 0x64}, {0x55, 0x65}, {0x56, 0x66},
        {0x57, 0x67}, {0x62, 0x7C}, {0x64, 0x24}, {0x65, 0x7E}, {0xBC, 0x40}};
    for (const auto& [code, at] : from_mathlow) f[code] = slot("mathlow", at);
    f[0x8A] = slot("symbolic", 0x69);
    f[0x9A] = slot("symbolic", 0x6B);
    f[0xAA] = slot("symbolic", 0x6A);
    f[0x9C] = slot("markers", 0x42);
    f[0x9F] = slot("markers", 0x4B);
    f[0x73] = logo();
    f[0x4A] = hbar(slot("rowmans", 'h'));
    f[0x8F] = approx();
    f[0x41] = forall();
    f[0x58] = vee();
    f[0x59] = wedge();
    f[0x5F] = negation();
    f[0x63] = mirrored(slot("mathlow", 0x68));
    f[0x8D] = harpoons();
    f[0x9D] = circled(true);
    f[0xAB] = left_angle();
    // Signs that come in left and right forms are drawn once and reflected, so a change to
    // left_angle, much_less or less_sim changes its partner as well.
    f[0xBB] = mirrored(left_angle());
    f[0xB4] = vector_accent();
    f[0xB6] = overline();
    f[0xB7] = much_less();
    f[0xB8] = mirrored(much_less());
    f[0xB9] = less_sim();
    f[0xBA] = mirrored(less_sim());
    f[0xCE] = varepsilon();
    // These must agree with greek_letter, which gives Q or H for theta (i = 7) and F or U for phi
    // (i = 20). Here their lower-case slots go to two further codes.
    const char theta = symbol_layout ? 'q' : 'h';
    const char phi = symbol_layout ? 'f' : 'u';
    f[0xDB] = slot(greek_source, theta);
    f[0xFC] = slot(greek_source, phi);
}

// The order matters, because later steps overwrite codes set earlier. text_font puts the dot and
// the underbar at 0xA1 and 0xBF, and place_kelvor_signs then replaces both with signs from
// "mathlow".
FontGlyphs kelvor_font(const std::string& greek_source, bool symbol_layout) {
    FontGlyphs f = text_font(greek_source);
    place_greek(f, greek_source, symbol_layout);
    place_kelvor_signs(f, greek_source, symbol_layout);
    return f;
}

FontGlyphs math_font() {
    FontGlyphs f = text_font("mathupp");
    f[0xD6] = slot("mathupp", 0x5F);
    // The slot 0x71 is used twice: with a small circle added here, and plain at 0xD2.
    f[0xD1] = contour_integral(slot("mathupp", 0x71));
    f[0xD2] = slot("mathupp", 0x71);
    f[0xC9] = slot("mathupp", 0x70);
    f[0xE8] = slot("mathupp", 0x6F);
    f[0xE7] = slot("mathupp", 0x62);
    f[0xE2] = slot("mathupp", 0x3B);
    f[0xD4] = slot("mathupp", 0x3A);
    f[0xC7] = circled(false);
    return f;
}

// The codes from 0x41 up that no ASCII character translates to, in order.
std::vector<int> free_codes() {
    // Control characters are marked too, so a code that any of the 128 ASCII values translates to
    // is left out. The ascending order decides which code each Japanese glyph gets.
    std::vector<bool> used(256, false);
    for (int a = 0; a < 128; ++a) used[ascii_font_code(static_cast<unsigned char>(a))] = true;
    std::vector<int> codes;
    for (int c = 0x41; c < 256; ++c)
        if (!used[static_cast<std::size_t>(c)]) codes.push_back(c);
    return codes;
}

// Japanese glyphs first..last of the package on the free codes, with its full stop and comma.
FontGlyphs japanese_font(int first, int last) {
    FontGlyphs f;
    const Source& s = src("japanese");
    // The blank has no strokes and a width of 16.
    f[ascii_font_code(' ')] = Glyph{-8, 8, {}};
    f[ascii_font_code('.')] = s.at(0);
    f[ascii_font_code(',')] = s.at(1);
    // Glyph `first` goes to the first free code, the next to the second and so on: for 33..112,
    // glyph 33 takes codes[0] and glyph 112 codes[79]. Free codes exclude those of ASCII
    // characters, so the blank, full stop and comma set above are not overwritten. The loop also
    // ends when the free codes run out.
    const std::vector<int> codes = free_codes();
    for (int k = first, i = 0; k <= last && static_cast<std::size_t>(i) < codes.size(); ++k, ++i)
        f[codes[static_cast<std::size_t>(i)]] = s.at(static_cast<std::size_t>(k));
    return f;
}

FontGlyphs special_font() {
    FontGlyphs f = text_font("symbolic");
    const Source& m = src("markers");
    // Sixteen markers from the slots of 'A' to 'P' (indices 33 to 48) replace what text_font put
    // at codes 0x20 to 0x2F, so this must follow text_font.
    for (int k = 0; k < 16; ++k) f[0x20 + k] = m.at(static_cast<std::size_t>(0x41 - 32 + k));
    f[0x9A] = breve();
    f[0x4E] = double_acute();
    return f;
}

FontGlyphs outline_font() {
    FontGlyphs f = text_font("greekc");
    place_greek(f, "greekc", false);
    return f;
}

FontGlyphs build_font(int n) {
    // Several numbers share one source, and each still gets its own full record under its own
    // name. Every number from 1 to 42 has a case, which leaves 43 for the default.
    switch (n) {
    case 1: case 20: case 42: return text_font("rowmans");
    case 2: case 11: case 33: case 37: return text_font("futural");
    case 32: {
        // KLAR holds the circumflex and grave accents that text lines put over letters, in
        // place of the plain caret and backquote.
        FontGlyphs f = text_font("futural");
        f[0xB1] = circumflex();
        f[0xB3] = grave();
        return f;
    }
    case 9: case 38: return text_font("futuram");
    case 39: return doubled(text_font("futuram"));
    case 16: return text_font("rowmand");
    case 4: return text_font("rowmant");
    case 8: case 34: return text_font("timesr");
    case 7: case 17: return text_font("timesi");
    case 5: return text_font("timesib");
    case 36: return text_font("timesrb");
    case 6: return text_font("timesg");
    case 10: case 21: return text_font("greeks");
    case 18: return text_font("greekc");
    case 19: return text_font("cyrillic");
    case 12: return text_font("scripts");
    case 15: return text_font("scriptc");
    case 35: return text_font("cursive");
    case 3: return text_font("gothiceng");
    case 13: return text_font("gothicger");
    case 14: return text_font("gothicita");
    case 29: return text_font("gothgbt");
    case 22: return japanese_font(33, 112);
    case 23: return japanese_font(113, 192);
    // All five fonts hold the same 25 glyphs. The range starts at 2 because glyphs 0 and 1 are the
    // full stop and the comma.
    case 24: case 25: case 26: case 27: case 28: return japanese_font(2, 26);
    case 30: return kelvor_font("greeks", false);
    case 31: return kelvor_font("greek", true);
    case 40: return special_font();
    case 41: return math_font();
    default: return outline_font();  // 43
    }
}

// ---- encoding -----------------------------------------------------------------------------

bool encode_glyph(const Glyph& g, std::vector<unsigned char>& area) {
    // Layout of one glyph: pair count, width, then x and y bytes. The pair 0xFF 0xFF parts two
    // strokes and is included in the count, so strokes of 3 and 2 points make 6 pairs.
    std::vector<unsigned char> points;
    for (std::size_t s = 0; s < g.strokes.size(); ++s) {
        if (s > 0) points.insert(points.end(), {0xFF, 0xFF});
        for (const auto& p : g.strokes[s]) {
            // Moves the left extent to x = 20 and turns y upward with the baseline at 50. In
            // forall(), with left -9, the point (-6, -12) becomes (23, 71). The limit is 254, not
            // 255, so that no coordinate can be read as part of a stroke separator.
            const int x = p.x - g.left + 20;
            const int y = 59 - p.y;
            if (x < 0 || x > 254 || y < 0 || y > 254) return fail("point outside the grid");
            points.push_back(static_cast<unsigned char>(x));
            points.push_back(static_cast<unsigned char>(y));
        }
    }
    const std::size_t count = points.size() / 2;
    const int width = g.right - g.left;
    if (count > 255 || width < 0 || width > 255) return fail("glyph too large");
    area.push_back(static_cast<unsigned char>(count));
    area.push_back(static_cast<unsigned char>(width));
    area.insert(area.end(), points.begin(), points.end());
    return true;
}

bool encode_font(int n, std::vector<unsigned char>& record) {
    const FontGlyphs glyphs = build_font(n);
    std::vector<unsigned char> area;
    // Codes without a glyph keep 32767 as their mark. The others get the byte position of their
    // glyph in the stroke area.
    std::array<int, 256> offsets;
    offsets.fill(32767);
    for (const auto& [code, g] : glyphs) {
        // Must be taken before encode_glyph appends to the area, as the present size is where this
        // glyph begins.
        offsets[static_cast<std::size_t>(code)] = static_cast<int>(area.size());
        if (!encode_glyph(g, area)) return fail("font " + std::to_string(n));
    }
    // Has to come before the copy into the record below, which does no check of its own.
    if (area.size() > static_cast<std::size_t>(kMaxStrokeBytes)) return fail("font too large");
    std::string header, error;
    const std::string name(font_names[static_cast<std::size_t>(n - 1)]);
    // The items answer the fields of kFontHeaderFormat one after another, so their order, number
    // and kinds (whole, real, character) must change together with that format.
    std::vector<recio::OutItem> items{static_cast<int>(area.size()), 21, 0, 11, 20, 63, 20, 42,
                                      0.6f, 1.0f, 1.0f, 0.0f, 20, 50, -32768, 0};
    // The sixteen strings are all made before any view of them is taken, because a growing vector
    // would move them and leave the views dangling. Longer names are cut at 16 characters, shorter
    // ones filled with blanks.
    std::vector<std::string> name_chars;
    for (std::size_t i = 0; i < 16; ++i) name_chars.emplace_back(1, i < name.size() ? name[i] : ' ');
    for (const auto& c : name_chars) items.emplace_back(std::string_view(c));
    if (recio::format_to_text(kFontHeaderFormat, items, kFontHeaderBytes, header, error) != 0)
        return fail(error);
    header.resize(kFontHeaderBytes, ' ');
    // Sets the full size at once, so whatever the header, offsets and strokes do not cover is zero
    // and the output is the same on every run.
    record.assign(kFontRecordBytes, 0);
    std::copy(header.begin(), header.end(), record.begin());
    for (std::size_t c = 0; c < 256; ++c) {
        // Written byte by byte, low byte first, so the file does not depend on the byte order of
        // the build machine. The mark 32767 becomes 0xFF 0x7F.
        const auto v = static_cast<std::uint16_t>(offsets[c]);
        record[kGlyphOffsetsAt + 2 * c] = static_cast<unsigned char>(v & 0xFF);
        record[kGlyphOffsetsAt + 2 * c + 1] = static_cast<unsigned char>(v >> 8);
    }
    std::copy(area.begin(), area.end(), record.begin() + kStrokeAreaAt);
    return true;
}

bool write_notice(const std::string& output) {
    std::FILE* file = std::fopen((output + ".NOTICE").c_str(), "w");
    if (file == nullptr) return fail("cannot write the notice");
    std::fputs("The glyph data of vaxfont.dat come from the Hershey fonts.\n"
               "- The Hershey Fonts were originally created by Dr. A. V. Hershey while working at "
               "the U. S. National Bureau of Standards.\n"
               "- The format of the Font data in this distribution was originally created by James "
               "Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.\n",
               file);
    std::fclose(file);
    return true;
}

bool write_font_file(const std::string& output) {
    // An earlier output has to go first, as the file is opened with the status New, which in
    // Fortran's sense asks for a file that does not exist yet.
    std::remove(output.c_str());
    const int unit = recio::find_unit();
    if (unit < 0 || recio::open_unit(unit, output, recio::Status::New, recio::Form::Unformatted,
                                     recio::Access::Direct, kFontFileRecordBytes) != 0)
        return fail("cannot create " + output);
    bool ok = true;
    for (int n = 1; n <= kFontCount && ok; ++n) {
        std::vector<unsigned char> record;
        ok = encode_font(n, record);
        // A font record is written as two direct-access records: font 1 takes records 1 and 2,
        // font 43 takes 85 and 86. A failure in either step clears `ok` and ends both loops.
        for (int half = 0; half < 2 && ok; ++half) {
            const auto* first = reinterpret_cast<const std::byte*>(record.data()) + half * kFontFileRecordBytes;
            ok = recio::write_direct(unit, 2 * n - 1 + half,
                                     std::span<const std::byte>(first, kFontFileRecordBytes)) == 0;
        }
    }
    recio::close_unit(unit);
    // Removes a partly written file after closing it, so a failed build leaves no font file that
    // looks finished.
    if (!ok) std::remove(output.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font_file <folder of .jhf files> <output file>\n");
        return 2;
    }
    jhf_folder = argv[1];
    // Has to name every source that build_font and its helpers ask for. All are loaded up front,
    // so a missing or damaged source ends the run before the output is touched.
    const char* names[] = {"rowmans", "futural", "futuram", "rowmand", "rowmant", "timesr",
                           "timesi",  "timesib", "timesrb", "timesg",  "greeks",  "greek",
                           "greekc",  "cyrillic", "scripts", "scriptc", "cursive", "gothiceng",
                           "gothicger", "gothicita", "gothgbt", "japanese", "mathlow", "mathupp",
                           "symbolic", "markers"};
    for (const char* name : names)
        if (!load_source(name, sources[name])) return 1;
    if (!write_font_file(argv[2]) || !write_notice(argv[2])) return 1;
    return 0;
}
