// Plotting symbols: vexel_symbol's markers drawn as pen strokes, symbol's stroke alphabet
// and its packed point table with the decoder cils2. All drawing goes through plot_r.
#include "core/symbols.h"

#include "core/pen.h"
#include "platform/int_conv.h"

#include <cmath>
#include <cstdint>

namespace {

// Character index, entry k for code k + 31: (first point's position) * 32 + point count;
// a point p (1-based) sits at position 2p - 1. Each word of the point list packs two
// points, the first in its high byte; a point byte is (x + 8) * 16 + (y + 8).
constexpr std::int32_t character_index[71] = {
    0, 0, 45, 0, 879, 0, 0, 38,
    1828, 2084, 2347, 2341, 3046, 2338, 3109, 3426,
    3562, 4195, 4392, 4910, 5798, 6185, 6764, 7525,
    7858, 9005, 9833, 10410, 11043, 11236, 11491, 11628,
    0, 12392, 12908, 7016, 13671, 14119, 14182, 14570,
    15206, 4194, 15589, 15910, 12963, 16293, 16612, 3625,
    16871, 17323, 18025, 1068, 18596, 15590, 18851, 19045,
    19367, 19813, 20132, 20388, 16674, 20644, 20901, 0,
    21221, 21477, 21225, 21798, 22117, 21802, 21483,
};

// The words are whole numbers below 65536, which a float holds exactly, so cils2 can split them
// into bytes without rounding loss. The 175 words hold 350 points.
constexpr float point_words[175] = {
    40366.0f, 44959.0f, 40622.0f, 45007.0f, 52925.0f, 52926.0f, 49071.0f, 43160.0f,
    35224.0f, 47305.0f, 51899.0f, 39820.0f, 36511.0f, 49102.0f, 47273.0f, 44735.0f,
    39081.0f, 44703.0f, 35787.0f, 43949.0f, 43435.0f, 52617.0f, 43917.0f, 51623.0f,
    47289.0f, 43432.0f, 47311.0f, 35007.0f, 39049.0f, 36511.0f, 49102.0f, 51640.0f,
    39080.0f, 44958.0f, 51336.0f, 52430.0f, 49055.0f, 36493.0f, 35465.0f, 39096.0f,
    51659.0f, 48284.0f, 48333.0f, 52927.0f, 40846.0f, 36746.0f, 51882.0f, 43944.0f,
    35224.0f, 47305.0f, 52156.0f, 35983.0f, 53131.0f, 40124.0f, 52169.0f, 47256.0f,
    35214.0f, 40895.0f, 52879.0f, 53198.0f, 35464.0f, 35465.0f, 39096.0f, 51659.0f,
    48284.0f, 48333.0f, 52927.0f, 40846.0f, 36252.0f, 35722.0f, 35224.0f, 47305.0f,
    51899.0f, 39820.0f, 36511.0f, 49102.0f, 51896.0f, 47529.0f, 43192.0f, 48557.0f,
    44220.0f, 42936.0f, 47529.0f, 43192.0f, 48557.0f, 44220.0f, 51595.0f, 52620.0f,
    52362.0f, 51849.0f, 52109.0f, 36511.0f, 49102.0f, 52668.0f, 44200.0f, 39065.0f,
    43464.0f, 52927.0f, 40846.0f, 34955.0f, 52169.0f, 47240.0f, 36799.0f, 52941.0f,
    48268.0f, 48331.0f, 51662.0f, 51640.0f, 34959.0f, 49102.0f, 51336.0f, 35771.0f,
    35727.0f, 53162.0f, 51913.0f, 47256.0f, 35214.0f, 40895.0f, 52879.0f, 34955.0f,
    52175.0f, 51407.0f, 51640.0f, 39049.0f, 36744.0f, 35791.0f, 40136.0f, 34959.0f,
    44239.0f, 51336.0f, 36808.0f, 53128.0f, 36799.0f, 52940.0f, 48011.0f, 39049.0f,
    36511.0f, 49102.0f, 51640.0f, 39112.0f, 43656.0f, 36799.0f, 52940.0f, 48011.0f,
    39880.0f, 43183.0f, 36815.0f, 36776.0f, 53135.0f, 34987.0f, 51407.0f, 34988.0f,
    36780.0f, 53164.0f, 51343.0f, 43944.0f, 43983.0f, 36815.0f, 35016.0f, 47272.0f,
    44991.0f, 39080.0f, 44959.0f, 43183.0f, 40623.0f, 48810.0f, 27238.0f, 42666.0f,
    26248.0f, 42602.0f, 34954.0f, 34440.0f, 26792.0f, 34408.0f, 35496.0f,
};

struct Marker {
    float x, y, cosang, sinang;

    // Takes a point relative to the marker's centre, turns it and then shifts it. cosang and
    // sinang must belong to one angle; a pair whose squares do not add up to 1 would also change
    // the size.
    void at(float a, float b, int pen) const {
        const float rx = cosang * a - sinang * b;
        const float ry = sinang * a + cosang * b;
        plot_r(x + rx, y + ry, pen);
    }
    void move(float a, float b) const { at(a, b, 3); }
    void draw(float a, float b) const { at(a, b, 2); }
};

void square(const Marker& m, float s) {
    const float h = s * 0.5f;
    m.move(h, -h);
    m.draw(h, h);
    m.draw(-h, h);
    m.draw(-h, -h);
    m.draw(h, -h);
}

void cross(const Marker& m, float s) {
    const float h = s * 0.5f;
    m.move(h, -h);
    m.draw(-h, h);
    m.move(-h, -h);
    m.draw(h, h);
}

void diamond(const Marker& m, float s) {
    const float h = s * 0.5f;
    const float w = s * 0.4f;
    m.move(w, 0.0f);
    m.draw(0.0f, h);
    m.draw(-w, 0.0f);
    m.draw(0.0f, -h);
    m.draw(w, 0.0f);
}

// Equilateral, with its centroid on the marker's position: the tip lies 2b above and the base b
// below. For s = 3, b is 1 and a about 1.732, giving a height of 3 and sides of about 3.464.
void triangle(const Marker& m, float s) {
    const float a = s / 1.7320508f;
    const float b = s / 3.0f;
    m.move(a, -b);
    m.draw(0.0f, 2.0f * b);
    m.draw(-a, -b);
    m.draw(a, -b);
}

// Not turned: a circle looks the same at every angle.
void circle(const Marker& m, float s, int nfill) {
    const float r = s * 0.5f;
    // nfill also sets the smoothness, even for the open circle: 12 gives 24 chords of 15 degrees.
    // The last chord returns to the exact start point instead of a computed one, so rounding
    // leaves no gap.
    const int sides = 2 * nfill;
    const float t = 6.2831855f / static_cast<float>(sides);
    plot_r(m.x + r, m.y, 3);
    for (int j = 1; j < sides; ++j) {
        const float a = static_cast<float>(j) * t;
        plot_r(m.x + r * std::cos(a), m.y + r * std::sin(a), 2);
    }
    plot_r(m.x + r, m.y, 2);
}

void star(const Marker& m, float s) {
    // t is the distance between neighbouring outer points of a star of height s, g the distance
    // from the centre down to its two lowest points, and p the inner radius, a third of the outer
    // one. For s = 1 they are about 0.650, 0.447 and 0.184.
    const float t = (s + s) * 0.58778524f / 1.809017f;
    const float g = t * 0.5f * 1.3763819f;
    const float p = (s - g) / 3.0f;
    static constexpr float turns[5][2] = {
        {1.0f, 0.0f}, {0.309017f, 0.95105654f}, {-0.809017f, 0.58778524f}, {-0.809017f, -0.58778524f},
        {0.309017f, -0.95105654f}};
    const float px = -t / 2.0f, py = -g;
    m.move(px, py);
    // Starts at the lower left outer point and goes round in steps of 72 degrees, drawing an inner
    // point and then the next outer one. The index wraps at the fifth step, which closes the
    // outline at the start.
    for (int k = 0; k < 5; ++k) {
        const float c = turns[k][0], sn = turns[k][1];
        m.draw(-sn * -p, c * -p);  // the inner point (0, -p) turned
        const int next = (k + 1) % 5;
        const float c2 = turns[next][0], s2 = turns[next][1];
        m.draw(c2 * px - s2 * py, s2 * px + c2 * py);
    }
}

// Draws the shaft from tail to tip, then the head as a closed triangle. Marker 17 has its tail on
// the given position and reaches s beyond it; marker 18 is centred, from -s/2 to s/2.
void arrow(const Marker& m, float s, float tail, float head_base, float tip) {
    const float barb = 0.2f * s * 0.36397022f;
    m.move(0.0f, tail);
    m.draw(0.0f, tip);
    m.draw(-barb, head_base);
    m.draw(barb, head_base);
    m.draw(0.0f, tip);
}

// Must agree with the cases of outline: vexel_symbol sends these numbers there and the rest to
// single_marker, and a number missing from the chosen switch draws nothing.
bool is_looping(int n) { return n == 1 || n == 5 || (n >= 8 && n <= 15); }

void outline(const Marker& m, int n, float s, int nfill) {
    switch (n) {
    case 1: case 8: square(m, s); return;
    case 5: case 9: diamond(m, s); return;
    case 10: case 11: triangle(m, s); return;
    case 12: case 13: circle(m, s, nfill); return;
    case 14: case 15: star(m, s); return;
    default: return;
    }
}

void single_marker(const Marker& m, int n, float s) {
    const float h = s * 0.5f;
    switch (n) {
    case 2: cross(m, s); return;
    case 3: square(m, s); cross(m, s); return;
    case 4: m.move(h, 0.0f); m.draw(-h, 0.0f); m.move(0.0f, -h); m.draw(0.0f, h); return;
    case 6: {
        diamond(m, s);
        const float w = s * 0.4f;
        m.move(w, 0.0f);
        m.draw(-w, 0.0f);
        m.move(0.0f, h);
        m.draw(0.0f, -h);
        return;
    }
    case 7: {
        // The factor is the cosine of 45 degrees, so the diagonal strokes are as long as the
        // upright and level ones.
        const float q = h * 0.70710677f;
        m.move(h, 0.0f);
        m.draw(-h, 0.0f);
        m.move(q, q);
        m.draw(-q, -q);
        m.move(0.0f, h);
        m.draw(0.0f, -h);
        m.move(-q, q);
        m.draw(q, -q);
        return;
    }
    case 16: plot_r(m.x, m.y, 20); return;
    case 17: arrow(m, s, 0.0f, 0.8f * s, s); return;
    case 18: arrow(m, s, -h, 0.4f * s, h); return;
    default: return;
    }
}

void draw_entry(int entry, float ox, float oy, float xa, float ya, float size) {
    if (entry < 1 || entry > 71) return;
    const int packed = character_index[entry - 1];
    // A packed value of 101 means start 3 and 5 points, since 101 = 3 * 32 + 5. An entry with no
    // points draws nothing, and symbol still advances past it.
    const int start = packed / 32;
    int count = packed % 32;
    if (count == 0) return;
    // With a size of zero or less, at most the first stroke of the entry is drawn.
    if (size <= 0.0f && count > 2) count = 2;
    for (int k = 0; k < count; ++k) {
        float px = 0, py = 0;
        cils2(start + 2 * k, px, py);
        plot_r(ox + px * xa - py * ya, oy + py * xa + px * ya, k == 0 ? 3 : 2);
    }
}

}  // namespace

void cils2(int ipa, float& xp, float& yp) {
    // Two points share a word, so positions 1 and 3 fall in word 1, and 5 and 7 in word 2. A
    // remainder of 3 selects the low byte, the second point of the pair. A word outside the table
    // gives (0, 0).
    const int w = (ipa - 1) / 4 + 1;
    if (w < 1 || w > static_cast<int>(sizeof point_words / sizeof point_words[0])) {
        xp = yp = 0.0f;
        return;
    }
    const float v = point_words[w - 1];
    const int byte = ipa % 4 == 3 ? saturated_int(std::fmod(v, 256.0f)) : saturated_int(v / 256.0f);
    // Each half of the byte is a coordinate from -8 to 7. A byte of 165 is 10 * 16 + 5, which
    // gives the point (2, -3).
    xp = static_cast<float>(byte / 16 - 8);
    yp = static_cast<float>(byte % 16 - 8);
}

void vexel_symbol(float x, float y, float size, float cosang, float sinang, int nfill, int n) {
    const Marker m{x, y, cosang, sinang};
    if (!is_looping(n)) {
        single_marker(m, n, size);
        return;
    }
    const bool filled = n == 8 || n == 9 || n == 11 || n == 13 || n == 15;
    // Filling repeats the outline at shrinking sizes: size 12 with nfill 4 draws 12, 9, 6 and 3.
    // Open shapes are drawn once, but the loop condition makes an nfill below 1 suppress them as
    // well.
    const int passes = filled ? nfill : 1;
    const float step = size / static_cast<float>(nfill);
    float s = size;
    for (int pass = 0; pass < passes && nfill >= 1; ++pass) {
        outline(m, n, s, nfill);
        s -= step;
    }
}

void symbol(float x, float y, float size, std::string_view text, float angle, int n) {
    const float radians = angle * 0.0174533f;
    // Characters are designed seven grid units high, so u is one grid unit on the page. xa and ya
    // hold that unit already turned by the angle, and draw_entry needs no separate scale.
    const float u = size / 7.0f;
    float xa = u * std::cos(radians);
    float ya = u * std::sin(radians);
    float ox = x, oy = y;
    if (n < 0) {
        // Centred symbols use a larger grid unit, size / 4 instead of size / 7. Numbers -1 to -7
        // select entries 65 to 71. The pen is then lifted back to the centre.
        xa *= 1.75f;
        ya *= 1.75f;
        draw_entry(n >= -7 ? 64 - n : 65, ox, oy, xa, ya, size);
        plot_r(ox, oy, 3);
        return;
    }
    const int count = n < static_cast<int>(text.size()) ? n : static_cast<int>(text.size());
    for (int l = 0; l < count; ++l) {
        // The index starts at the blank, code 32, as entry 1, so "A" (65) is entry 34. Every
        // character advances six grid units, drawn or not: at size 7 and angle 0 the starts lie at
        // x, x + 6 and x + 12.
        draw_entry(static_cast<unsigned char>(text[static_cast<std::size_t>(l)]) - 31, ox, oy, xa, ya, size);
        ox += 6.0f * xa;
        oy += 6.0f * ya;
        plot_r(ox, oy, 3);
    }
}
