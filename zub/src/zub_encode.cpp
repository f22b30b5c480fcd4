// Primitive encodings of the zub library: little-endian integers, strings with a 16-bit
// length, and the VAX F and D reals that the files hold, converted from and to the machine's
// IEEE formats on the bit fields. Every section procedure reads and writes through these.
#include "zub.h"

#include <bit>
#include <cstring>

// ---- Buffer ----------------------------------------------------------------------------------

const std::uint8_t* BUF::take(std::size_t n) {
    if (overrun || n > left()) {
        overrun = true;
        return nullptr;
    }
    const std::uint8_t* p = buf.data() + pos;
    pos += n;
    size += n;
    return p;
}

std::uint8_t* BUF::grow(std::size_t n) {
    buf.resize(pos + n);
    std::uint8_t* p = buf.data() + pos;
    pos += n;
    size += n;
    return p;
}

// ---- Integers --------------------------------------------------------------------------------

void bencode_2(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void bencode_4(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

void bencode_8(std::uint8_t* p, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

std::uint16_t bdecode_2(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t bdecode_4(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t bdecode_8(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void encode_uint(BUF* buf, std::uint32_t value) { bencode_4(buf->grow(4), value); }

std::uint32_t decode_uint(BUF* buf) {
    const std::uint8_t* p = buf->take(4);
    return p ? bdecode_4(p) : 0;
}

// ---- Strings ---------------------------------------------------------------------------------

std::uint32_t zub_str_size(const ZUB_STR& str) {
    return 2 + (str ? static_cast<std::uint32_t>(str->size() & 0xFFFF) : 0);
}

void encode_str(BUF* buf, const ZUB_STR& str) {
    // The length field is 16 bits: the setters refuse longer strings, so nothing is cut here
    // in practice; the modulo keeps length field and bytes consistent whatever happens.
    const std::size_t len = str ? (str->size() & 0xFFFF) : 0;
    std::uint8_t* p = buf->grow(2 + len);
    bencode_2(p, static_cast<std::uint16_t>(len));
    if (len > 0) std::memcpy(p + 2, str->data(), len);
}

void decode_str(BUF* buf, ZUB_STR* str) {
    const std::uint8_t* lenBytes = buf->take(2);
    if (!lenBytes) return;
    const std::size_t len = bdecode_2(lenBytes);
    const std::uint8_t* text = buf->take(len);
    if (!text) return;
    std::size_t used = 0;
    while (used < len && text[used] != 0) ++used;  // a stored NUL ends the text
    str->emplace(reinterpret_cast<const char*>(text), used);
}

// ---- VAX F -----------------------------------------------------------------------------------
// W (little-endian 32 bits): fraction high 7 bits in 0-6, exponent (excess 128) in 7-14, sign
// in 15, fraction low 16 bits in 16-31. IEEE single: fraction 0-22, exponent 23-30, sign 31.

namespace {

struct FloatLimit {
    std::uint32_t vaxExp, vaxFrac;    // VAX pattern without sign
    std::uint32_t ieeeExp, ieeeFrac;  // IEEE pattern without sign
};
constexpr FloatLimit sgl_limits[2] = {
    {255, 0x7FFFFF, 255, 0},  // largest VAX magnitude <-> infinity
    {0, 0, 0, 0},
};

struct DoubleLimit {
    std::uint32_t vaxExp;
    std::uint64_t vaxFrac;  // 55 bits
    std::uint32_t ieeeExp;
    std::uint64_t ieeeFrac;  // 52 bits
};
constexpr DoubleLimit dbl_limits[2] = {
    {255, (std::uint64_t{1} << 55) - 1, 2047, 0},
    {0, 0, 0, 0},
};

}  // namespace

void bencode_float(std::uint8_t* p, float value) {
    const std::uint32_t u = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = u >> 31;
    const std::uint32_t exp = (u >> 23) & 0xFF;
    const std::uint32_t frac = u & 0x7FFFFF;
    std::uint32_t vexp = (exp + 2) & 0xFF;
    std::uint32_t vfrac = frac;
    for (const FloatLimit& lim : sgl_limits) {
        if (exp == lim.ieeeExp && frac == lim.ieeeFrac) {
            vexp = lim.vaxExp;
            vfrac = lim.vaxFrac;
            break;
        }
    }
    const std::uint32_t w = ((vfrac >> 16) & 0x7F) | (vexp << 7) | (sign << 15) | ((vfrac & 0xFFFF) << 16);
    bencode_4(p, w);
}

float bdecode_float(const std::uint8_t* p) {
    const std::uint32_t w = bdecode_4(p);
    const std::uint32_t sign = (w >> 15) & 1;
    const std::uint32_t vexp = (w >> 7) & 0xFF;
    const std::uint32_t vfrac = ((w & 0x7F) << 16) | (w >> 16);
    std::uint32_t exp = (vexp - 2) & 0xFF;
    std::uint32_t frac = vfrac;
    for (const FloatLimit& lim : sgl_limits) {
        if (vexp == lim.vaxExp && vfrac == lim.vaxFrac) {
            exp = lim.ieeeExp;
            frac = lim.ieeeFrac;
            break;
        }
    }
    return std::bit_cast<float>((sign << 31) | (exp << 23) | frac);
}

// ---- VAX D -----------------------------------------------------------------------------------
// Words w0..w3 (little-endian 16 bits each): w0 = sign 15, exponent 7-14, fraction bits 54-48
// in 0-6; w1, w2, w3 = fraction bits 47-32, 31-16, 15-0. The IEEE fraction is the VAX
// fraction without its three lowest bits (dropped, not rounded, when reading).

void bencode_double(std::uint8_t* p, double value) {
    const std::uint64_t u = std::bit_cast<std::uint64_t>(value);
    const std::uint32_t sign = static_cast<std::uint32_t>(u >> 63);
    const std::uint32_t exp = static_cast<std::uint32_t>((u >> 52) & 0x7FF);
    const std::uint64_t frac = u & ((std::uint64_t{1} << 52) - 1);
    std::uint32_t vexp = (exp - 894) & 0xFF;
    std::uint64_t vfrac = frac << 3;
    for (const DoubleLimit& lim : dbl_limits) {
        if (exp == lim.ieeeExp && frac == lim.ieeeFrac) {
            vexp = lim.vaxExp;
            vfrac = lim.vaxFrac;
            break;
        }
    }
    const auto w0 = static_cast<std::uint16_t>((sign << 15) | (vexp << 7) | ((vfrac >> 48) & 0x7F));
    bencode_2(p, w0);
    bencode_2(p + 2, static_cast<std::uint16_t>((vfrac >> 32) & 0xFFFF));
    bencode_2(p + 4, static_cast<std::uint16_t>((vfrac >> 16) & 0xFFFF));
    bencode_2(p + 6, static_cast<std::uint16_t>(vfrac & 0xFFFF));
}

double bdecode_double(const std::uint8_t* p) {
    const std::uint32_t w0 = bdecode_2(p);
    const std::uint64_t sign = (w0 >> 15) & 1;
    const std::uint32_t vexp = (w0 >> 7) & 0xFF;
    const std::uint64_t vfrac = (std::uint64_t{w0 & 0x7Fu} << 48) | (std::uint64_t{bdecode_2(p + 2)} << 32) |
                                (std::uint64_t{bdecode_2(p + 4)} << 16) | bdecode_2(p + 6);
    std::uint64_t exp = vexp + 894u;
    std::uint64_t frac = vfrac >> 3;
    for (const DoubleLimit& lim : dbl_limits) {
        if (vexp == lim.vaxExp && vfrac == lim.vaxFrac) {
            exp = lim.ieeeExp;
            frac = lim.ieeeFrac;
            break;
        }
    }
    return std::bit_cast<double>((sign << 63) | (exp << 52) | frac);
}

void encode_float(BUF* buf, float value) { bencode_float(buf->grow(4), value); }

float decode_float(BUF* buf) {
    const std::uint8_t* p = buf->take(4);
    return p ? bdecode_float(p) : 0.0f;
}

void encode_double(BUF* buf, double value) { bencode_double(buf->grow(8), value); }

double decode_double(BUF* buf) {
    const std::uint8_t* p = buf->take(8);
    return p ? bdecode_double(p) : 0.0;
}
