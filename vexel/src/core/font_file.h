// The layout of the stroke-font file "vaxfont.dat", shared by its one writer (the build-time
// generator in tools/fontgen) and its one reader (pfont): fixed-length direct-access records,
// two per font, in font-number order.
//
//   font record = records 2n-1 and 2n back to back (kFontRecordBytes)
//   offset   0  180-byte ASCII header, format kFontHeaderFormat:
//               size grid hspac vspac psupx psupy psubx psuby (I8 each)
//               shgt scal sscal angl (F16.6 each)  refx refy switc lspac (I8 each)
//               4 unused bytes, the font's own name (16A1)
//   offset 180  256 glyph offsets, signed 16-bit little-endian, into the stroke area
//   offset 692  stroke area, `size` bytes (at most kMaxStrokeBytes)
//
// Glyph at offset o: point count k (u8), advance width w (u8), then k point entries of one
// byte (x in the high nibble, y in the low one) when grid <= 16, else two bytes (x, y);
// 0xFF / 0xFF 0xFF is a pen-up marker. An offset >= size means the glyph is absent.
#pragma once

#include <array>
#include <string_view>

inline constexpr int kFontFileRecordBytes = 12000;
inline constexpr int kFontRecordBytes = 2 * kFontFileRecordBytes;
inline constexpr int kFontHeaderBytes = 180;
inline constexpr int kGlyphOffsetsAt = 180;
inline constexpr int kStrokeAreaAt = 692;
inline constexpr int kMaxStrokeBytes = kFontRecordBytes - kStrokeAreaAt;  // 23308
inline constexpr int kStrokeAreaCapacity = 25000;
inline constexpr int kFontCount = 43;
inline constexpr std::string_view kFontHeaderFormat = "(8I8,4F16.6,4I8,4X,16A1)";

// The font names in font-number order (font n is entry n-1).
inline constexpr std::array<std::string_view, kFontCount> font_names{
    "STANDARD",       "HELVETICA.1",  "GOTHIC.ENGLISH", "ROMAN.3",      "ITALIC.3",
    "GREEK.2A",       "ITALIC.2A",    "ROMAN.2A",       "SANSERIF.2",   "GREEK.1",
    "SANSERIF.1",     "SCRIPT.1",     "GOTHIC.FRAKTUR", "GOTHIC.ITALIAN", "SCRIPT.2",
    "ROMAN.2",        "ITALIC.2",     "GREEK.2",        "CYRILLIC.2",   "SANSERIF.CART",
    "GREEK.CART",     "HIRAGANA",     "KATAKANA",       "KANJI1",       "KANJI2",
    "KANJI3",         "KANJI4",       "KANJI5",         "OLDALPH",      "KELVOR.1",
    "KELVOR.2",       "KLAR",         "ROMAN.FUTURA",   "ROMAN.SERIF",  "ROMAN.FASHON",
    "ROMAN.LOGO1",    "ROMAN.SWISSL", "ROMAN.SWISSM",   "ROMAN.SWISSB", "SPECIAL",
    "MATH",           "HEBREW",       "KELVOR.OUTLINE",
};
