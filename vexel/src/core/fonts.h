// Stroke fonts: the font table and the current font, the text transformation built from
// its header, font selection with a five-font cache over the font file, the italic slant
// and the translation of ASCII text into font codes. Called by the text drawers
// (stroke_text.*), the embedded text commands, the FONT label, SET/DISPLAY FONT and PLOTTEXT.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/font_file.h"
#include "devices/colour_level.h"  // kirn_att_set: the font number of drawing-file text records
#include "platform/fixed_text.h"

struct PalphaFonts {
    std::array<FixedText<20>, kFontCount> lib{};  // filled from font_names
    FixedText<20> libfont{"STANDARD"};           // the current font's name
    PalphaFonts() {
        for (std::size_t i = 0; i < lib.size(); ++i) lib[i] = font_names[i];
    }
};
inline PalphaFonts palpha_fonts;

struct FontNumber {
    std::int32_t ifont = 0;  // number of the current font, 1..43
};
constinit inline FontNumber font_number;

// The current font: header, glyph offsets and stroke area as read, plus derived members.
struct FontHeader {
    std::int16_t size = 0, grid = 0, hspac = 0, vspac = 0;
    std::int16_t psupx = 0, psupy = 0, psubx = 0, psuby = 0;
    float shgt = 0, scal = 0, sscal = 0, angl = 0;
    std::int16_t refx = 0, refy = 0, switc = 0, lspac = 0;
    FixedText<16> name;
};

struct Font : FontHeader {
    std::array<std::int16_t, 256> offsets{};
    std::array<unsigned char, kStrokeAreaCapacity> strokes{};
    bool grid16 = true;   // one-byte point entries
    bool lispon = false;  // proportional spacing
    std::int32_t mgrid = 1;  // bytes per point entry
};
constinit inline Font font;

// Text state: a font has been selected, the text routines have checked that once, and
// where the last string drawn ended (-2147483648 before any text).
struct Called {
    bool palpcd = false;
    bool psymcd = false;
    float xc = -2147483648.0f;
    float yc = -2147483648.0f;
};
constinit inline Called called;

// Font units to text heights, stored by columns: (x, y) -> (x*l11 + y*l21 + l31,
// x*l12 + y*l22 + l32).
struct Lotran {
    float l11 = 0, l21 = 0, l31 = 0, l12 = 0, l22 = 0, l32 = 0, l13 = 0, l23 = 0, l33 = 1;
};
constinit inline Lotran lotran;

// Where the font file is: KELVOR_FONTS/vaxfont.dat when that is not blank, else the system
// place, else (when that does not exist) the file this build made.
std::string font_file_path();

// Opens the font file if it is not open yet. Without a file the program cannot draw any
// text: the two lines are written and the program ends with status 1.
void open_font_file();

// Selects the font of that name (exact, trailing blanks ignored); what must be 0.
// Returns 0, or 1 after its message.
[[nodiscard]] int pfont(std::string_view name, int what);
// Rebuilds lotran and lispon from the current header; returns 0.
int loctra();
// Sets the current font's slant when -90 < newval < 90 (oldval gets the previous one);
// returns 0, else 1 with nothing changed.
[[nodiscard]] int psangl(float newval, float& oldval);
// Translates len bytes of ASCII into font codes (strout may be strin); 0, or 1 at the
// first byte above 127 (the bytes before it are translated).
[[nodiscard]] int pascebc(const unsigned char* strin, unsigned char* strout, int len);
// The font code of one ASCII byte (0..127).
unsigned char ascii_font_code(unsigned char byte);

// Forgets the open file, the cache and the current font, as at program start (tests).
void reset_fonts_for_test();
