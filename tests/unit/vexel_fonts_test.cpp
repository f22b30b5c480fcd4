// Stroke fonts: the font file this build generates (layout, text glyphs, special characters
// and accents), font selection and its cache, a refused font, the slant and the ASCII
// translation.
#include "vexel_font_test_support.h"

#include "core/special_characters.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// The generated file, through the same selection as the program.
class GeneratedFontFile : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_FONTS", std::filesystem::path(ORVANDA_FONT_FILE).parent_path().c_str(), 1);
        // The reset follows the change of folder, so that the first selection of the test is not
        // answered from fonts an earlier test left in memory.
        reset_fonts_for_test();
    }
    void TearDown() override {
        reset_fonts_for_test();
        ::unsetenv("KELVOR_FONTS");
    }
    // A code without a glyph has an offset outside the stroke bytes in use: the test fonts write
    // 32767, which is beyond a whole 24000-byte font record.
    static bool has_glyph(unsigned char code) { return font.offsets[code] >= 0 && font.offsets[code] < font.size; }
    // A failed assertion leaves only this helper; the calling test goes on with whatever font was
    // selected before.
    void select(std::string_view name) { ASSERT_EQ(pfont(name, 0), 0) << name; }
};

TEST_F(GeneratedFontFile, HeadersHoldTheLayout) {
    std::ifstream file(ORVANDA_FONT_FILE, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Two records of 12000 bytes for each of the 43 fonts, 1032000 bytes in all. This must hold
    // before the loop, whose header views point into these bytes without a check.
    ASSERT_EQ(bytes.size(), 86u * 12000u);
    for (int n = 1; n <= kFontCount; ++n) {
        const std::string_view header(bytes.data() + (n - 1) * kFontRecordBytes, kFontHeaderBytes);
        // The header holds eight integers, four reals, four more integers and then the name, so v
        // is filled in two runs with r between them.
        std::array<int, 12> v{};
        std::array<float, 4> r{};
        std::array<char, 16> name{};
        std::vector<recio::InItem> items;
        for (int i = 0; i < 8; ++i) items.emplace_back(&v[static_cast<std::size_t>(i)]);
        for (auto& x : r) items.emplace_back(&x);
        for (int i = 8; i < 12; ++i) items.emplace_back(&v[static_cast<std::size_t>(i)]);
        for (auto& c : name) items.emplace_back(std::span<char>(&c, 1));
        std::string error;
        ASSERT_EQ(recio::format_from_text(kFontHeaderFormat, header, items, error), recio::Read::Ok) << error;
        EXPECT_GT(v[0], 0);
        EXPECT_LE(v[0], kMaxStrokeBytes);
        // These are v[1] to v[11], beginning with the grid size; v[0], the count of stroke bytes,
        // has only its range checked.
        const std::array<int, 11> expected{21, 0, 11, 20, 63, 20, 42, 20, 50, -32768, 0};
        for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(v[i + 1], expected[i]) << "font " << n << " field " << i + 1;
        EXPECT_FLOAT_EQ(r[0], 0.6f);
        EXPECT_FLOAT_EQ(r[1], 1.0f);
        EXPECT_FLOAT_EQ(r[2], 1.0f);
        EXPECT_FLOAT_EQ(r[3], 0.0f);
        EXPECT_EQ(FixedText<16>(std::string_view(name.data(), 16)), font_names[static_cast<std::size_t>(n - 1)]);
    }
}

TEST_F(GeneratedFontFile, TextFontsHaveEveryPrintableCharacter) {
    // Fonts 22 to 28, 40 and 41 are left out: the full printable set is not demanded of them.
    for (const int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 29, 30, 31, 32,
                        33, 34, 35, 36, 37, 38, 39, 42, 43}) {
        select(font_names[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(font_number.ifont, n);
        EXPECT_EQ(font.mgrid, 2);
        EXPECT_TRUE(font.lispon);
        for (int a = 33; a < 127; ++a)
            EXPECT_TRUE(has_glyph(ascii_font_code(static_cast<unsigned char>(a)))) << font_names[n - 1] << " " << char(a);
    }
}

TEST_F(GeneratedFontFile, EverySpecialCharacterAndAccentHasAGlyph) {
    for (std::size_t row = 0; row < special_characters.size(); ++row) {
        const auto& s = special_characters[row];
        for (int bold = 0; bold < 2; ++bold) {
            // In bold, the Greek rows keep their codes but take them from the outline font. The
            // other rows use the same font in both passes.
            const bool outline = bold == 1 && static_cast<int>(row) < kGreekRows;
            select(outline ? "KELVOR.OUTLINE" : s.upper_font);
            EXPECT_TRUE(has_glyph(s.upper)) << s.name << " upper bold " << bold;
            select(outline ? "KELVOR.OUTLINE" : s.lower_font);
            EXPECT_TRUE(has_glyph(s.lower)) << s.name << " lower bold " << bold;
        }
    }
    const std::pair<std::string_view, std::vector<unsigned char>> accents[] = {
        {"STANDARD", {0xBF, 0x4B, 0xB1, 0x7F, 0x60, 0xA1, 0xA5}},
        {"KLAR", {0xB1, 0xB2, 0xB3, 0xB5}},
        {"SPECIAL", {0x9A, 0x4E}},
        {"KELVOR.1", {0xC1, 0xCA, 0x73, 0x41}},
    };
    for (const auto& [name, codes] : accents) {
        select(name);
        for (const unsigned char c : codes) EXPECT_TRUE(has_glyph(c)) << name << " " << int(c);
    }
    for (const std::string_view name : {"HIRAGANA", "KATAKANA", "KANJI1", "KANJI5"}) {
        select(name);
        int present = 0;
        // Only a lower bound on the filled codes is checked, so glyphs can be added to these fonts
        // without touching the test.
        for (int c = 0x41; c < 256; ++c) present += has_glyph(static_cast<unsigned char>(c)) ? 1 : 0;
        EXPECT_GE(present, name.starts_with("KANJI") ? 25 : 80) << name;
    }
}

using FontSelection = TestFontFolder;

TEST_F(FontSelection, NamesAreExactAndFailuresKeepTheFont) {
    write_fonts(simple_test_font);
    EXPECT_EQ(pfont("standard", 0), 1);
    EXPECT_EQ(pfont("STANDARD   ", 0), 0);
    EXPECT_EQ(font_number.ifont, 1);
    EXPECT_EQ(pfont("ROMAN.2", 1), 1);
    EXPECT_EQ(pfont("KLAR", 0), 0);
    EXPECT_EQ(palpha_fonts.libfont, "KLAR");
    // The selection also leaves the font's number where psym_dwg picks it up for its text records;
    // the name F32 shows that record 32 was really read.
    EXPECT_EQ(kirn_att_set.ifont_set, 32);
    EXPECT_EQ(font.name, "F32");
}

TEST_F(FontSelection, CacheHoldsFiveFontsAndReplacesTheOldest) {
    write_fonts(simple_test_font);
    // Six fonts for five slots: font 6 takes the slot of font 1. The two records are then changed
    // on disk only, so the name that comes back tells whether a font was read or found in memory.
    for (const int n : {1, 2, 3, 4, 5, 6}) ASSERT_EQ(pfont(font_names[static_cast<std::size_t>(n - 1)], 0), 0);
    TestFont changed = simple_test_font(1);
    changed.name = "NEW1";
    rewrite_font(1, changed);
    changed.name = "NEW5";
    rewrite_font(5, changed);
    ASSERT_EQ(pfont("STANDARD", 0), 0);  // slot reused by font 6: read again
    EXPECT_EQ(font.name, "NEW1");
    ASSERT_EQ(pfont("ITALIC.3", 0), 0);  // font 5 still cached
    EXPECT_EQ(font.name, "F5");
}

TEST_F(FontSelection, BadHeadersAreRefused) {
    // One fault each for fonts 2, 3 and 4. In font 4 a glyph takes 6 bytes (count, width and two
    // points of two bytes), so even the first one ends beyond a size of 3.
    write_fonts([](int n) {
        TestFont f = simple_test_font(n);
        if (n == 2) f.size_override = 23309;
        if (n == 3) f.grid = 0;
        if (n == 4) f.size_override = 3;  // glyphs run past the stroke area
        return f;
    });
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    // Name, number and loaded font must all still be those of font 1, so a header has to be judged
    // before any of them is overwritten.
    for (const std::string_view bad : {"HELVETICA.1", "GOTHIC.ENGLISH", "ROMAN.3"}) {
        EXPECT_EQ(pfont(bad, 0), 1) << bad;
        EXPECT_EQ(palpha_fonts.libfont, "STANDARD");
        EXPECT_EQ(font_number.ifont, 1);
        EXPECT_EQ(font.name, "F1");
    }
}

TEST_F(FontSelection, SlantLastsUntilTheNextSelection) {
    write_fonts(simple_test_font);
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    float old = -1;
    // The tangent has no finite value at 90 degrees. A refused angle also leaves the caller's old
    // value alone, hence the -1 put there first.
    EXPECT_EQ(psangl(90.0f, old), 1);
    EXPECT_EQ(psangl(-90.0f, old), 1);
    EXPECT_EQ(old, -1);
    EXPECT_EQ(psangl(89.9f, old), 0);
    EXPECT_EQ(old, 0.0f);
    EXPECT_FLOAT_EQ(font.angl, 89.9f);
    // The slant is the tangent divided by the grid size: about 572.96 / 21 = 27.28.
    EXPECT_NEAR(lotran.l21, std::tan(89.9 * M_PI / 180) / 21, 1e-3);
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    EXPECT_EQ(font.angl, 0.0f);
    EXPECT_EQ(lotran.l21, 0.0f);
}

TEST_F(FontSelection, GridSizeChoosesThePointWidth) {
    write_fonts([](int n) {
        TestFont f = simple_test_font(n);
        f.grid = n == 1 ? 16 : 17;
        // On a grid of 16 a point is packed as x * 16 + y, so (1, 2) becomes 18. The usual glyph
        // would not fit, with coordinates up to 60.
        if (n == 1) f.glyphs = {{ascii_font_code('A'), 5, {{1, 2}, {3, 4}}}};
        return f;
    });
    ASSERT_EQ(pfont("STANDARD", 0), 0);
    EXPECT_EQ(font.mgrid, 1);
    EXPECT_TRUE(font.grid16);
    ASSERT_EQ(pfont("HELVETICA.1", 0), 0);
    EXPECT_EQ(font.mgrid, 2);
    EXPECT_FALSE(font.grid16);
}

TEST(FontTranslation, AsciiToFontCodes) {
    unsigned char text[] = {'A', '~', 200, 'B'};
    // Source and target are the same array, so translation in place has to work. The count of 2
    // keeps the byte 200 out of reach.
    EXPECT_EQ(pascebc(text, text, 2), 0);
    EXPECT_EQ(text[0], 0xC1);
    EXPECT_EQ(text[1], 0x67);
    unsigned char more[] = {'a', 'b', 200, 'c'};
    // Translation stops at 200, which is not ASCII: the bytes before it are already changed and
    // the c after it is not.
    EXPECT_EQ(pascebc(more, more, 4), 1);
    EXPECT_EQ(more[0], 0x81);
    EXPECT_EQ(more[1], 0x82);
    EXPECT_EQ(more[3], 'c');
    EXPECT_EQ(pascebc(more, more, 0), 0);
    // The codes follow EBCDIC for letters and digits, whose letters come in separate runs: z is 40
    // above a, not 25, so a fixed shift from ASCII would fail here.
    const std::pair<unsigned char, unsigned char> table[] = {
        {'\n', 0x15}, {'[', 0xAD}, {'\\', 0xAC}, {']', 0xBD}, {'^', 0xB1}, {'`', 0xB3}, {'{', 0x8B},
        {'}', 0x9B}, {8, 0x16}, {9, 0x05}, {1, 0x01}, {2, 0x02}, {3, 0x03}, {'0', 0xF0}, {'z', 0xA9}};
    for (const auto& [ascii, code] : table) EXPECT_EQ(ascii_font_code(ascii), code) << int(ascii);
}

}  // namespace
