// Stroke fonts: finding and opening the font file, reading and checking a font, the
// five-font cache, the text transformation, the slant setter and the ASCII-to-font-code
// table. Called by the text drawers, the FONT label, the F text command and PLOTTEXT.
#include "core/fonts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/sysutil.h"
#include "devices/text_mode.h"
#include "platform/fortran_format.h"
#include "platform/record_file.h"

#ifndef ORVANDA_BUILD_FONT_FILE
#define ORVANDA_BUILD_FONT_FILE "vaxfont.dat"
#endif

namespace {

constexpr int kFontUnit = 19;

// ASCII to font codes: EBCDIC code page 037 with nine bytes moved, so that every printable
// character has its own glyph slot and the control codes of text strings stay apart.
constexpr std::array<unsigned char, 128> kAsciiToFont = [] {
    std::array<unsigned char, 128> t{
        0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
        0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
        0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
        0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
        0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
        0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
        0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07};
    t['\n'] = 0x15;
    t['['] = 0xAD;
    t['\\'] = 0xAC;
    t[']'] = 0xBD;
    t['^'] = 0xB1;
    t['`'] = 0xB3;
    t['{'] = 0x8B;
    t['}'] = 0x9B;
    t['~'] = 0x67;
    return t;
}();

// One cached font: its header, offsets and whole stroke area.
struct CacheSlot {
    FontHeader linec1;
    std::array<std::int16_t, 256> linec2{};
    std::array<unsigned char, kStrokeAreaCapacity> linec3{};
};

struct FontCache {
    std::array<CacheSlot, 5> slots{};
    std::array<int, kFontCount> markc{};  // slot (1..5) holding font n, 0 when none
    std::array<int, 5> marki{};            // font held by each slot, 0 when empty
    int ireplace = 0;                      // slot last filled
};
constinit FontCache font_cache;

std::array<unsigned char, kFontRecordBytes> palpha_buffs{};
bool font_file_open = false;

void font_message(std::string_view text) {
    transparent_mode(0);
    (void)recio::write_record(recio::kStdout, text);
}

// The integer header fields are held as 16-bit values.
std::int16_t low16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// Reads the header from the buffer and checks the font: the stroke area fits the record,
// the grid is positive and every present glyph lies inside the stroke area.
[[nodiscard]] int parse_font_record(FontHeader& header, std::array<std::int16_t, 256>& offsets) {
    std::array<int, 12> ints{};
    std::array<float, 4> reals{};
    std::array<char, 16> name{};
    std::vector<recio::InItem> items;
    for (int i = 0; i < 8; ++i) items.emplace_back(&ints[static_cast<std::size_t>(i)]);
    for (auto& r : reals) items.emplace_back(&r);
    for (int i = 8; i < 12; ++i) items.emplace_back(&ints[static_cast<std::size_t>(i)]);
    for (auto& c : name) items.emplace_back(std::span<char>(&c, 1));
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(palpha_buffs.data()), kFontHeaderBytes);
    if (recio::format_from_text(kFontHeaderFormat, text, items, error) != recio::Read::Ok) return 1;
    const int size = ints[0];
    const int grid = ints[1];
    if (size < 0 || size > kMaxStrokeBytes || grid <= 0 || grid > 255) return 1;
    for (std::size_t c = 0; c < 256; ++c) {
        const auto lo = palpha_buffs[kGlyphOffsetsAt + 2 * c];
        const auto hi = palpha_buffs[kGlyphOffsetsAt + 2 * c + 1];
        offsets[c] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    const int entry_bytes = grid > 16 ? 2 : 1;
    for (const std::int16_t o : offsets) {
        if (o < 0 || o >= size) continue;  // absent glyph
        if (o + 2 > size) return 1;
        const int count = palpha_buffs[static_cast<std::size_t>(kStrokeAreaAt + o)];
        if (o + 2 + count * entry_bytes > size) return 1;
    }
    header.size = low16(size);
    header.grid = low16(grid);
    header.hspac = low16(ints[2]);
    header.vspac = low16(ints[3]);
    header.psupx = low16(ints[4]);
    header.psupy = low16(ints[5]);
    header.psubx = low16(ints[6]);
    header.psuby = low16(ints[7]);
    header.shgt = reals[0];
    header.scal = reals[1];
    header.sscal = reals[2];
    header.angl = reals[3];
    header.refx = low16(ints[8]);
    header.refy = low16(ints[9]);
    header.switc = low16(ints[10]);
    header.lspac = low16(ints[11]);
    header.name = std::string_view(name.data(), name.size());
    return 0;
}

// Reads font n from the file into the next cache slot; 0, or 1 after the message.
[[nodiscard]] int read_font(int n) {
    const int first = 2 * n - 1;
    std::span<std::byte> buffer(reinterpret_cast<std::byte*>(palpha_buffs.data()), palpha_buffs.size());
    if (recio::read_direct(kFontUnit, first, buffer.first(kFontFileRecordBytes)) != recio::Read::Ok) {
        font_message(" FONT FILE READ ERROR, NUMREC=" + std::to_string(first));
        return 1;
    }
    if (recio::read_direct(kFontUnit, first + 1, buffer.last(kFontFileRecordBytes)) != recio::Read::Ok) {
        font_message(" 2nd FONT FILE READ ERROR, NUMREC=" + std::to_string(first + 1));
        return 1;
    }
    FontHeader header;
    std::array<std::int16_t, 256> offsets{};
    if (parse_font_record(header, offsets) != 0) {
        font_message(" PFONT: error reading font data");
        return 1;
    }
    FontCache& c = font_cache;
    c.ireplace = c.ireplace % 5 + 1;
    const auto s = static_cast<std::size_t>(c.ireplace - 1);
    if (c.marki[s] != 0) c.markc[static_cast<std::size_t>(c.marki[s] - 1)] = 0;
    c.marki[s] = n;
    c.markc[static_cast<std::size_t>(n - 1)] = c.ireplace;
    CacheSlot& slot = c.slots[s];
    slot.linec1 = header;
    slot.linec2 = offsets;
    slot.linec3.fill(0);
    std::memcpy(slot.linec3.data(), palpha_buffs.data() + kStrokeAreaAt, static_cast<std::size_t>(kMaxStrokeBytes));
    return 0;
}

void load_from_cache(int n) {
    const int s = font_cache.markc[static_cast<std::size_t>(n - 1)];
    const CacheSlot& slot = font_cache.slots[static_cast<std::size_t>(s - 1)];
    static_cast<FontHeader&>(font) = slot.linec1;
    font.offsets = slot.linec2;
    std::memcpy(font.strokes.data(), slot.linec3.data(), static_cast<std::size_t>(font.size));
}

}  // namespace

unsigned char ascii_font_code(unsigned char byte) { return kAsciiToFont[byte & 0x7F]; }

int pascebc(const unsigned char* strin, unsigned char* strout, int len) {
    for (int i = 0; i < len; ++i) {
        if (strin[i] > 127) return 1;
        strout[i] = kAsciiToFont[strin[i]];
    }
    return 0;
}

std::string font_file_path() {
    const char* env = std::getenv("KELVOR_FONTS");
    std::string dir = env == nullptr ? "" : std::string(env).substr(0, 255);
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\0')) dir.pop_back();
    if (lensig(dir) > 0) return dir + "/vaxfont.dat";
    const std::string system_file = "/usr/local/bin/vaxfont.dat";
    if (recio::file_exists(system_file)) return system_file;
    return ORVANDA_BUILD_FONT_FILE;
}

void open_font_file() {
    if (font_file_open) return;
    if (recio::open_unit(kFontUnit, font_file_path(), recio::Status::Input, recio::Form::Unformatted,
                         recio::Access::Direct, kFontFileRecordBytes) != 0) {
        transparent_mode(0);
        (void)recio::write_record(recio::kStdout, " vaxfont.dat file not found.");
        (void)recio::write_record(recio::kStdout, " Check environment variable KELVOR_FONTS");
        std::fflush(stdout);
        recio::close_all_units();
        std::fflush(nullptr);
        std::exit(1);
    }
    font_file_open = true;
}

int pfont(std::string_view name, int what) {
    if (what != 0) {
        font_message(" PFONT error: user defined font files not supported");
        return 1;
    }
    open_font_file();
    int n = 0;
    const FixedText<20> wanted(name.substr(0, static_cast<std::size_t>(lensig(name))));
    if (lensig(name) <= 20)
        for (int i = 0; i < kFontCount && n == 0; ++i)
            if (palpha_fonts.lib[static_cast<std::size_t>(i)] == wanted) n = i + 1;
    if (n == 0) {
        font_message(" PFONT: no such font");
        return 1;
    }
    // A font that does not read well leaves the previous font in force, name included.
    if (font_cache.markc[static_cast<std::size_t>(n - 1)] == 0 && read_font(n) != 0) return 1;
    palpha_fonts.libfont = wanted;
    font_number.ifont = n;
    kirn_att_set.ifont_set = n;
    load_from_cache(n);
    called.palpcd = true;
    font.grid16 = font.grid <= 16;
    font.mgrid = font.grid16 ? 1 : 2;
    return loctra();
}

int loctra() {
    font.lispon = font.switc == -32768;
    const float d = font.sscal / static_cast<float>(font.grid);
    const float s = font.scal * d;
    Lotran& l = lotran;
    l.l11 = s;
    l.l12 = 0;
    l.l13 = 0;
    l.l21 = static_cast<float>(std::tan(static_cast<double>(font.angl) * M_PI / 180.0)) * s;
    l.l22 = d;
    l.l23 = 0;
    // The slant turns about the reference point's height (the baseline), so slanted text
    // still starts at the text position.
    l.l31 = -static_cast<float>(font.refx) * s - static_cast<float>(font.refy) * l.l21;
    l.l32 = -static_cast<float>(font.refy) * d;
    l.l33 = 1;
    return 0;
}

int psangl(float newval, float& oldval) {
    if (!(newval > -90.0f && newval < 90.0f)) return 1;
    oldval = font.angl;
    font.angl = newval;
    return loctra();
}

void reset_fonts_for_test() {
    recio::close_unit(kFontUnit);
    font_file_open = false;
    font_cache.markc.fill(0);
    font_cache.marki.fill(0);
    font_cache.ireplace = 0;
    palpha_fonts.libfont = "STANDARD";
    font_number.ifont = 0;
    called = Called{};
    static_cast<FontHeader&>(font) = FontHeader{};
}
