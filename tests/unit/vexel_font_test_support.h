// Test fonts: writes a small font file of 43 fonts into a private folder and points
// KELVOR_FONTS at it, so font selection, text drawing and measuring can be checked on
// glyphs whose strokes the test knows. Used by the font, stroke text and text command tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/font_file.h"
#include "core/fonts.h"
#include "platform/fortran_format.h"
#include "platform/record_file.h"

struct TestGlyph {
    unsigned char code;
    int width;
    std::vector<std::pair<int, int>> points;  // (255, 255) lifts the pen (two-byte fonts)
};

struct TestFont {
    int grid = 21, hspac = 0, vspac = 11, psupx = 20, psupy = 63, psubx = 20, psuby = 42;
    float shgt = 0.6f, scal = 1.0f, sscal = 1.0f, angl = 0.0f;
    int refx = 20, refy = 50, switc = 0, lspac = 0;
    std::string name = "TEST";
    std::vector<TestGlyph> glyphs;
    int size_override = -1;  // a header size other than the stroke bytes written
};

inline std::vector<std::byte> test_font_record(const TestFont& f) {
    std::vector<unsigned char> area;
    std::vector<int> offsets(256, 32767);
    const bool one_byte = f.grid <= 16;
    for (const auto& g : f.glyphs) {
        offsets[g.code] = static_cast<int>(area.size());
        area.push_back(static_cast<unsigned char>(g.points.size()));
        area.push_back(static_cast<unsigned char>(g.width));
        for (const auto& [x, y] : g.points) {
            if (one_byte) {
                area.push_back(x == 255 ? 0xFF : static_cast<unsigned char>(x * 16 + y));
            } else {
                area.push_back(static_cast<unsigned char>(x));
                area.push_back(static_cast<unsigned char>(y));
            }
        }
    }
    const int size = f.size_override >= 0 ? f.size_override : static_cast<int>(area.size());
    std::string header, error;
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < 16; ++i) chars.emplace_back(1, i < f.name.size() ? f.name[i] : ' ');
    std::vector<recio::OutItem> items{size, f.grid, f.hspac, f.vspac, f.psupx, f.psupy, f.psubx, f.psuby,
                                      f.shgt, f.scal, f.sscal, f.angl, f.refx, f.refy, f.switc, f.lspac};
    for (const auto& c : chars) items.emplace_back(std::string_view(c));
    EXPECT_EQ(recio::format_to_text(kFontHeaderFormat, items, kFontHeaderBytes, header, error), 0) << error;
    header.resize(kFontHeaderBytes, ' ');
    std::vector<std::byte> record(kFontRecordBytes, std::byte{0});
    for (std::size_t i = 0; i < header.size(); ++i) record[i] = static_cast<std::byte>(header[i]);
    for (std::size_t c = 0; c < 256; ++c) {
        const auto v = static_cast<std::uint16_t>(offsets[c]);
        record[kGlyphOffsetsAt + 2 * c] = static_cast<std::byte>(v & 0xFF);
        record[kGlyphOffsetsAt + 2 * c + 1] = static_cast<std::byte>(v >> 8);
    }
    for (std::size_t i = 0; i < area.size(); ++i) record[kStrokeAreaAt + i] = static_cast<std::byte>(area[i]);
    return record;
}

// A folder with a font file made by make(n) for n = 1..43, named in KELVOR_FONTS.
class TestFontFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvanda_fonts_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ::setenv("KELVOR_FONTS", dir_.c_str(), 1);
        reset_fonts_for_test();
    }
    void TearDown() override {
        reset_fonts_for_test();
        ::unsetenv("KELVOR_FONTS");
        std::filesystem::remove_all(dir_);
    }
    void write_fonts(const std::function<TestFont(int)>& make) {
        const std::string path = dir_ + "/vaxfont.dat";
        const int unit = recio::find_unit();
        std::filesystem::remove(path);
        ASSERT_EQ(recio::open_unit(unit, path, recio::Status::New, recio::Form::Unformatted, recio::Access::Direct,
                                   kFontFileRecordBytes),
                  0);
        for (int n = 1; n <= kFontCount; ++n) write_font(unit, n, make(n));
        recio::close_unit(unit);
    }
    // Rewrites font n in place, behind the back of the open font unit.
    void rewrite_font(int n, const TestFont& f) {
        const auto record = test_font_record(f);
        std::fstream file(dir_ + "/vaxfont.dat", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(n - 1) * kFontRecordBytes);
        file.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
        ASSERT_TRUE(file.good());
    }
    std::string dir_;

private:
    static void write_font(int unit, int n, const TestFont& f) {
        const auto record = test_font_record(f);
        const std::span<const std::byte> all(record);
        ASSERT_EQ(recio::write_direct(unit, 2 * n - 1, all.first(kFontFileRecordBytes)), 0);
        ASSERT_EQ(recio::write_direct(unit, 2 * n, all.last(kFontFileRecordBytes)), 0);
    }
};

// A font with glyphs for x, 2 and A: a 10 by 10 diagonal from the reference point.
inline TestFont simple_test_font(int n) {
    TestFont f;
    f.name = "F" + std::to_string(n);
    for (const unsigned char c : {ascii_font_code('x'), ascii_font_code('2'), ascii_font_code('A')})
        f.glyphs.push_back({c, 12, {{20, 50}, {30, 60}}});
    return f;
}
