// Tests of the zub primitive encodings: the VAX F and D byte forms of known values, the limit
// patterns and the modular exponent rules at the edges, and strings with a 16-bit length.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "zub.h"

namespace {

using Bytes4 = std::array<std::uint8_t, 4>;
using Bytes8 = std::array<std::uint8_t, 8>;

Bytes4 vax_f(float v) {
    Bytes4 out{};
    bencode_float(out.data(), v);
    return out;
}

Bytes8 vax_d(double v) {
    Bytes8 out{};
    bencode_double(out.data(), v);
    return out;
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(ZubEncode, KnownValuesHaveTheirVaxBytes) {
    EXPECT_EQ(vax_f(1.0f), (Bytes4{0x80, 0x40, 0x00, 0x00}));
    EXPECT_EQ(vax_f(-2.5f), (Bytes4{0x20, 0xc1, 0x00, 0x00}));
    EXPECT_EQ(vax_f(0.1f), (Bytes4{0xcc, 0x3e, 0xcd, 0xcc}));
    EXPECT_EQ(vax_d(1.0), (Bytes8{0x80, 0x40, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(vax_d(-2.5), (Bytes8{0x20, 0xc1, 0, 0, 0, 0, 0, 0}));
    for (float v : {1.0f, -2.5f, 0.1f, 3.0e-20f, 1.0e30f}) {
        Bytes4 b = vax_f(v);
        EXPECT_EQ(bits(bdecode_float(b.data())), bits(v)) << v;
    }
    for (double v : {1.0, -2.5, 0.1, 1.0e-30, 6.02e23}) {
        Bytes8 b = vax_d(v);
        EXPECT_EQ(bits(bdecode_double(b.data())), bits(v)) << v;
    }
}

TEST(ZubEncode, FloatLimitsAndEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vax_f(inf), (Bytes4{0xff, 0x7f, 0xff, 0xff}));
    EXPECT_EQ(vax_f(-inf), (Bytes4{0xff, 0xff, 0xff, 0xff}));
    Bytes4 b = vax_f(-inf);
    EXPECT_EQ(bdecode_float(b.data()), -inf);
    b = vax_f(inf);
    EXPECT_EQ(bdecode_float(b.data()), inf);

    EXPECT_EQ(vax_f(0.0f), (Bytes4{0, 0, 0, 0}));
    EXPECT_EQ(vax_f(-0.0f), (Bytes4{0x00, 0x80, 0, 0}));
    b = vax_f(-0.0f);
    EXPECT_EQ(bits(bdecode_float(b.data())), 0x80000000u);

    // NaN: VAX exponent 1 and the fraction kept; reads back bit for bit.
    const float nan = std::bit_cast<float>(0x7fc00001u);
    b = vax_f(nan);
    EXPECT_EQ(((b[1] << 8 | b[0]) >> 7) & 0xFF, 1);
    EXPECT_EQ(bits(bdecode_float(b.data())), 0x7fc00001u);

    // IEEE exponent 254: VAX exponent 0; the fraction decides whether it survives.
    b = vax_f(std::bit_cast<float>(0x7f000001u));
    EXPECT_EQ(((b[1] << 8 | b[0]) >> 7) & 0xFF, 0);
    EXPECT_EQ(bits(bdecode_float(b.data())), 0x7f000001u);
    b = vax_f(std::bit_cast<float>(0x7f000000u));
    EXPECT_EQ(bits(bdecode_float(b.data())), 0u);

    // VAX exponent 1 decodes to IEEE exponent 255, exponent 2 to IEEE exponent 0.
    const Bytes4 exp1{0x80, 0x00, 0x00, 0x00}, exp2{0x00, 0x01, 0x05, 0x00};
    EXPECT_TRUE(std::isinf(bdecode_float(exp1.data())));
    EXPECT_EQ(bits(bdecode_float(exp2.data())) >> 23, 0u);
    EXPECT_EQ(bits(bdecode_float(exp2.data())), 5u);
}

TEST(ZubEncode, DoubleLimitsModularExponentAndTruncation) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(vax_d(inf), (Bytes8{0xff, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    Bytes8 b = vax_d(-inf);
    EXPECT_EQ(b[1], 0xff);
    EXPECT_EQ(bdecode_double(b.data()), -inf);
    b = vax_d(-0.0);
    EXPECT_EQ(b, (Bytes8{0x00, 0x80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bits(bdecode_double(b.data())), 0x8000000000000000u);

    // IEEE exponent 1 lies outside 895..1149: VAX exponent (1 - 894) mod 256 = 131.
    b = vax_d(std::bit_cast<double>(0x0010000000000000u));
    EXPECT_EQ(((b[1] << 8 | b[0]) >> 7) & 0xFF, 131);

    // VAX exponent 0 with a fraction: IEEE exponent 894.
    const Bytes8 exp0{0x01, 0x00, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ((bits(bdecode_double(exp0.data())) >> 52) & 0x7FF, 894u);

    // 1.0 with the three lowest VAX fraction bits set reads back as 1.0 (truncated); with
    // bit 3 set it is 1.0 plus one IEEE unit.
    const Bytes8 low3{0x80, 0x40, 0, 0, 0, 0, 0x07, 0x00}, bit3{0x80, 0x40, 0, 0, 0, 0, 0x08, 0x00};
    EXPECT_EQ(bdecode_double(low3.data()), 1.0);
    EXPECT_EQ(bits(bdecode_double(bit3.data())), bits(1.0) + 1);
    const Bytes8 negLow{0x80, 0xc0, 0, 0, 0, 0, 0x0f, 0x00};
    EXPECT_EQ(bits(bdecode_double(negLow.data())), bits(-1.0) + 1);
}

TEST(ZubEncode, IntegersAreLittleEndian) {
    std::uint8_t b[8];
    bencode_4(b, 0x11223344u);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    EXPECT_EQ(bdecode_4(b), 0x11223344u);
    bencode_8(b, 0x0102030405060708u);
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(bdecode_8(b), 0x0102030405060708u);
    bencode_2(b, 0xBEEF);
    EXPECT_EQ(b[0], 0xEF);
    EXPECT_EQ(bdecode_2(b), 0xBEEF);
}

TEST(ZubEncode, StringsCarryA16BitLength) {
    BUF out;
    encode_str(&out, std::nullopt);
    encode_str(&out, std::string());
    encode_str(&out, std::string("ab"));
    EXPECT_EQ(out.buf, (std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0, 'a', 'b'}));
    EXPECT_EQ(out.size, 8u);

    BUF in;
    in.buf = {3, 0, 'x', 0, 'y', 1, 0, 'z', 5, 0, 'q'};
    ZUB_STR s1, s2, s3;
    decode_str(&in, &s1);
    decode_str(&in, &s2);
    EXPECT_EQ(s1, std::string("x"));  // cut at the stored NUL, whole field skipped
    EXPECT_EQ(s2, std::string("z"));
    EXPECT_FALSE(in.overrun);
    decode_str(&in, &s3);  // length 5 with one byte left
    EXPECT_TRUE(in.overrun);
    EXPECT_FALSE(s3.has_value());
}

}  // namespace
