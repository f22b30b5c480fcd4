// Logarithmic axis lines: axlog draws a long tic at every whole power of the base, labels
// chosen decades as base and raised exponent or as decimal numbers, and puts intermediate
// tics at chosen mantissas inside the decades. Called by gaxis for every axis and box side
// whose base has a magnitude above 1.
#include "core/axis_lines.h"

#include "core/attributes.h"
#include "core/number_text.h"
#include "core/pen.h"
#include "core/stroke_text.h"
#include "platform/interrupt.h"
#include "platform/int_conv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr float dtor = 0.017453292f;
constexpr float e_real4 = 2.7182817f;
constexpr char code_up = 9;  // the stroke text's superscript step

// The mantissas 2..N-1 that get an intermediate tic: either a marked set or 2, 2+t, ...
struct Mantissas {
    bool marked_mode = false;
    std::array<bool, 10> marked{};
    std::int64_t step = 1;
    std::int64_t base = 10;  // N

    bool used(std::int64_t i) const {
        if (i < 2 || i >= base) return false;
        if (marked_mode) return i <= 9 && marked[static_cast<std::size_t>(i)];
        return (i - 2) % step == 0;
    }
    std::int64_t stride() const { return marked_mode ? 1 : step; }
};

constexpr std::int64_t most_mantissa_tics = 100;

Mantissas choose_mantissas(std::int64_t nbase, int nsinc_in) {
    Mantissas m;
    m.base = nbase;
    std::int64_t nsinc = nsinc_in;
    if (nsinc < 0 && nbase > 10) nsinc = -nsinc;
    if (nsinc < 0) {
        m.marked_mode = true;
        for (std::int64_t digits = -nsinc; digits > 0; digits /= 10) {
            const std::int64_t d = digits % 10;
            if (d >= 2) m.marked[static_cast<std::size_t>(d)] = true;
        }
        return m;
    }
    if (nbase == 10) {
        m.marked_mode = true;
        static constexpr std::array<std::array<int, 8>, 6> sets{{
            {}, {5}, {2, 5}, {2, 4, 7}, {2, 4, 6, 8}, {2, 3, 4, 5, 6, 7, 8, 9}}};
        const std::size_t k = static_cast<std::size_t>(std::clamp<std::int64_t>(nsinc, 0, 5));
        for (int d : sets[k])
            if (d != 0) m.marked[static_cast<std::size_t>(d)] = true;
        return m;
    }
    nsinc = std::min(nsinc, nbase - 1);
    m.step = nsinc <= 0 ? nbase : (nbase - 1) / nsinc;
    if (m.step < 1) m.step = 1;
    // A base beyond any decade's room for tics: no more than a bounded number of them.
    m.step = std::max(m.step, (nbase - 2 + most_mantissa_tics - 1) / most_mantissa_tics);
    return m;
}

// Smallest whole exponent not below e and largest not above it, the old program's way.
int ceil_exponent(float e) { return saturated_int(e >= 0.0f ? e + 0.99999f : e); }
int floor_exponent(float e) { return saturated_int(e >= 0.0f ? e : e - 0.99999f); }

// base**k in 4-byte reals: base**|k| by repeated multiplication, and its reciprocal for a
// negative k, so that 10**-7 is exactly the 4-byte 0.0000001. Once base**|k| passes 1e8 the
// value lies beyond the decimal labels either way and the loop stops; a base barely above 1
// takes many steps to get there, so the key is read as it goes.
float integer_power(float base, int k) {
    float p = 1.0f;
    const std::int64_t n = k < 0 ? -static_cast<std::int64_t>(k) : k;
    InterruptPoll poll;
    for (std::int64_t i = 0; i < n && p <= 1e8f; ++i) {
        if (poll.step()) break;
        p *= base;
    }
    return k < 0 ? 1.0f / p : p;
}

std::string integer_text(int k) {
    if (k == 0) return "0";
    std::string digits;
    int nsig = 0;
    (void)btd(k, digits, 0, nsig, ' ');
    return digits;
}

std::string decimal_label(float v) {
    char field[64];
    std::snprintf(field, sizeof field, "%25.7f", static_cast<double>(v));
    std::string s(field);
    const std::size_t first = s.find_first_not_of(' ');
    const std::size_t last = s.find_last_not_of("0 ");
    if (first == std::string::npos || last == std::string::npos || last < first) return "0";
    s = s.substr(first, last - first + 1);
    if (s.front() == '.') s.insert(0, 1, '0');
    if (s.size() > 1 && s.back() == '.') s.pop_back();
    return s;
}

// One call's drawing state: the frame, scale and what the tics look like.
struct LogAxis {
    const AxlogArgs& args;
    AxisFrame frame;
    float pfact;
    float cosa, sina;
    float log_base;
    bool bounded;  // only tics inside emin..emax (a range without a whole exponent)
    AxisGrid& grid;

    float along(float exponent) const { return (exponent - args.emin) * pfact; }

    void tic_out(float a, float length) const {
        const float tx = length * cosa;
        const float ty = length * sina;
        plot_r(frame.page_x(a + tx, ty), frame.page_y(a + tx, ty), 2);
        if (args.marks.tic_type == 2) plot_r(frame.page_x(a - tx, -ty), frame.page_y(a - tx, -ty), 2);
    }

    void record(float px, float py) {
        const int cap = std::min<int>(grid.capacity, static_cast<int>(std::min(grid.x.size(), grid.y.size())));
        if (grid.count >= cap) return;
        grid.x[static_cast<std::size_t>(grid.count)] = px;
        grid.y[static_cast<std::size_t>(grid.count)] = py;
        ++grid.count;
    }

    void intermediate_tic(float exponent) {
        if (bounded && !(std::min(args.emin, args.emax) <= exponent && exponent <= std::max(args.emin, args.emax)))
            return;
        const float a = along(exponent);
        const float px = frame.page_x(a, 0);
        const float py = frame.page_y(a, 0);
        plot_r(px, py, 2);
        if (args.marks.grid < 0) record(px, py);
        tic_out(a, args.marks.tic_short);
        plot_r(px, py, 3);
    }

    // Intermediate tics of the decade above exponent k for the used mantissas from..to.
    int decade_tics(int k, const Mantissas& m, std::int64_t from, std::int64_t to) {
        for (std::int64_t i = from; i <= to; i += m.stride()) {
            if (interrupt_pending()) return 1;
            if (m.used(i))
                intermediate_tic(static_cast<float>(k) + std::log(static_cast<float>(i)) / log_base);
        }
        return 0;
    }
};

// The first of 2, 2+t, ... not below limit, searching no further than N.
std::int64_t first_mantissa_from(const Mantissas& m, float limit) {
    if (!(limit > 2.0f)) return 2;
    if (!(limit < static_cast<float>(m.base))) return m.base;
    const std::int64_t t = m.stride();
    const std::int64_t steps = (static_cast<std::int64_t>(std::ceil(limit)) - 2 + t - 1) / t;
    return std::min(2 + steps * t, m.base);
}

// The smallest whole number from 2 to N not below limit, N when none.
std::int64_t first_whole_from(std::int64_t nbase, float limit) {
    if (!(limit > 2.0f)) return 2;
    if (!(limit < static_cast<float>(nbase))) return nbase;
    return std::min(static_cast<std::int64_t>(std::ceil(limit)), nbase);
}

// An axis of more whole exponents than a page can show one by one: long tics only at the
// multiples of a round step (1, 2 or 5 times a power of ten) and at both ends, no
// intermediate tics, and labels at the multiples of a round label step, no more than fit
// side by side; the ends are labelled too where they do not crowd the label next to them.
// So the drawing stays bounded whatever the range. Step 1 is the plain axis.
constexpr std::int64_t most_decade_tics = 200;
constexpr std::int64_t most_decade_labels = 20;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

struct DecadeThinning {
    std::int64_t step = 1;
    std::int64_t label_step = 1;
    float room = 0.0f;  // the exponents a label needs along the axis

    bool thinned() const { return step > 1 || label_step > 1; }

    // Whether the end k (k1 or k2) of the axis from k1 to k2 is labelled: when no round label
    // lies closer to it than a label's room.
    bool end_labelled(std::int64_t k, std::int64_t k1, std::int64_t k2) const {
        const std::int64_t below = floor_div(k, label_step) * label_step;  // the round labels nearest k
        const std::int64_t above = below == k ? k : below + label_step;
        std::int64_t nearest_gap = -1;
        for (const std::int64_t m : {below, above})
            if (m != k && m >= k1 && m <= k2 && (nearest_gap < 0 || std::llabs(m - k) < nearest_gap))
                nearest_gap = std::llabs(m - k);
        // With no round label on the axis, the last end yields to the first.
        if (nearest_gap < 0 && k == k2 && k1 != k2 && floor_div(k1, label_step) == floor_div(k2, label_step))
            nearest_gap = k2 - k1;
        return nearest_gap < 0 || static_cast<float>(nearest_gap) >= room;
    }

    bool labelled(std::int64_t k, std::int64_t k1, std::int64_t k2) const {
        if (k % label_step == 0) return true;
        return (k == k1 || k == k2) && end_labelled(k, k1, k2);
    }
};

// label_room: the exponents a label needs along the axis (a character taken as wide as it is
// high); labels_fitting: how many such labels fit along the whole axis.
DecadeThinning thin_decades(std::int64_t span, std::int64_t every, std::int64_t labels_fitting, float label_room) {
    DecadeThinning t;
    if (span <= most_decade_tics) return t;
    t.step = round_step_at_least((span + most_decade_tics - 1) / most_decade_tics);
    const std::int64_t labels = std::clamp<std::int64_t>(labels_fitting, 1, most_decade_labels);
    const std::int64_t wanted = std::max(every, (span + labels - 1) / labels);
    t.label_step = round_step_at_least(wanted);
    while (t.label_step % t.step != 0) t.label_step = round_step_at_least(t.label_step + 1);
    t.room = label_room;
    return t;
}

// The exponent after k: the next multiple of the step, but the last one k2 is never passed
// over.
std::int64_t next_decade(std::int64_t k, std::int64_t k2, std::int64_t step) {
    const std::int64_t next = step == 1 ? k + 1 : (floor_div(k, step) + 1) * step;
    return k < k2 && next > k2 ? k2 : next;
}

}  // namespace

int axlog(const AxlogArgs& g, int& width_out, AxisGrid& grid) {
    psym_hatching.nhatch[0] = vexel_numbld.bold_axis_numbers;
    psym_hatching.nhatch[1] = 0;
    width_out = 0;
    grid.count = 0;
    const AxisMarks& marks = g.marks;

    float b = std::fabs(g.base);
    const bool is_e = b == e_real4;
    const bool decimal = g.base < 0.0f && !is_e;
    const std::int64_t nbase = saturated_int(b);
    const std::string base_text = (is_e ? std::string("e") : integer_text(static_cast<int>(nbase))) + code_up;

    const float cost = std::cos(g.theta * dtor);
    const float sint = std::sin(g.theta * dtor);
    const NumberPlacer placer = make_number_placer(g.theta, cost, sint, marks);
    const float xend = g.x0 + g.slen * cost;
    const float yend = g.y0 + g.slen * sint;

    plot_r(g.x0, g.y0, 3);
    // An empty range has no scale: the line alone.
    if (!(g.emin != g.emax) || !std::isfinite(g.emin) || !std::isfinite(g.emax) || b <= 1.0f) {
        plot_r(xend, yend, 2);
        psym_hatching.nhatch[0] = psym_hatching.nhatch[1] = 0;
        return 0;
    }

    const int k1 = ceil_exponent(g.emin);
    const int k2 = floor_exponent(g.emax);
    const std::int64_t span = std::llabs(static_cast<std::int64_t>(k2) - k1);
    std::int64_t c = g.nlinc == 0 ? span : std::min<std::int64_t>(std::llabs(g.nlinc), span);
    c = std::max<std::int64_t>(c, 1);
    const std::int64_t r = std::max<std::int64_t>(span / c, 1);

    const Mantissas mant = choose_mantissas(nbase, g.nsinc);
    LogAxis axis{g,
                 AxisFrame{g.x0, g.y0, cost, sint},
                 g.slen / (g.emax - g.emin),
                 std::cos(marks.tic_angle * dtor),
                 std::sin(marks.tic_angle * dtor),
                 std::log(b),
                 k1 > k2,
                 grid};

    // The partial decade below the first whole exponent.
    const std::int64_t m0 = first_mantissa_from(mant, std::pow(b, g.emin - static_cast<float>(k1) + 1.0f));
    if (axis.decade_tics(k1 - 1, mant, m0, mant.base - 1) != 0) return 1;

    // Labels side by side along the axis: as many as the longest one fits, a character
    // taken as wide as it is high.
    const auto longest = static_cast<float>(
        base_text.size() + std::max(integer_text(k1).size(), integer_text(k2).size()));
    const float fitting = marks.height > 0.0f ? std::fabs(g.slen) / (longest * marks.height) : 1e9f;
    const float label_room = std::fabs(longest * marks.height / axis.pfact);
    const DecadeThinning thin =
        thin_decades(span, r, std::isfinite(fitting) ? static_cast<std::int64_t>(std::min(fitting, 1e9f)) : 1,
                     std::isfinite(label_room) ? label_room : 0.0f);
    std::int64_t j = -1;
    for (std::int64_t k = k1; k <= k2; k = next_decade(k, k2, thin.step)) {
        if (interrupt_pending()) return 1;
        ++j;
        const bool labelled = !thin.thinned() ? k == k1 || k == k2 || j % r == 0 : thin.labelled(k, k1, k2);
        if (labelled) j = 0;
        const float a = axis.along(static_cast<float>(k));
        const float px = axis.frame.page_x(a, 0);
        const float py = axis.frame.page_y(a, 0);
        plot_r(px, py, 2);
        const int sel = marks.grid;
        if (labelled && sel != 0 && (sel < 0 || (k - k1 + 2) % sel == 0)) axis.record(px, py);
        axis.tic_out(a, marks.tic_long);
        if (labelled && marks.height > 0.0f) {
            std::string label;
            const int kk = static_cast<int>(k);
            if (decimal) {
                const float v = integer_power(b, kk);
                if (interrupt_pending()) return 1;
                if (!(v > 9999999.0f || v < 0.0000001f)) label = decimal_label(v);
            }
            if (label.empty()) label = base_text + integer_text(kk);
            width_out = std::max(width_out, static_cast<int>(label.size()));
            place_number(placer, px, py, label);
        }
        plot_r(px, py, 3);
        if (!thin.thinned() && k != k2 && axis.decade_tics(static_cast<int>(k), mant, 2, mant.base - 1) != 0) return 1;
    }

    // The partial decade above the last whole exponent (the one below already covered it
    // when the range holds no whole exponent).
    if (k1 <= k2) {
        const float limit = std::pow(b, g.emax - static_cast<float>(k2));
        const std::int64_t upper = first_whole_from(mant.base, limit);
        if (axis.decade_tics(k2, mant, 2, upper - 1) != 0) return 1;
    }

    plot_r(xend, yend, 2);
    psym_hatching.nhatch[0] = 0;
    psym_hatching.nhatch[1] = 0;
    return 0;
}
