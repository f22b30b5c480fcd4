// Legend label measuring: scans a label like the text drawing does, sums the lengths of
// its plain runs and applies the embedded commands to the measurement only, then restores
// the text state. Also the AUTOHEIGHT search over a length function. Called by the legend
// entries and the unit tests.
#include "graph/legend_measure.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/attributes.h"
#include "core/fonts.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "core/text_commands.h"
#include "interp/messages.h"
#include "interp/numconv.h"

namespace {

constexpr std::string_view routine = "GRAPH legend";
constexpr char kEsc = 27;
constexpr float kScriptFactor = 0.6f;
constexpr std::size_t kMeasured = 255;  // labels are measured by their first 255 characters

// A hexadecimal pair as a font code: first digit 4..F, second 0..F; -1 when not valid.
int hex_pair(char first, char second) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    const auto hi = digits.find(first);
    const auto lo = digits.find(second);
    if (hi == std::string_view::npos || lo == std::string_view::npos || hi < 4) return -1;
    return static_cast<int>(hi * 16 + lo);
}

// The length of one plain run at the current height; in hexadecimal mode the run holds
// pairs of hexadecimal digits.
float run_length(std::string_view run, float height) {
    if (!mode.asis) return psmlen(run, static_cast<int>(run.size()), height);
    std::string codes;
    for (std::size_t i = 0; i + 1 < run.size(); i += 2) {
        const int code = hex_pair(run[i], run[i + 1]);
        if (code < 0) error_message(routine, "hex code error " + std::string(run.substr(i, 2)));
        codes += static_cast<char>(std::max(code, 0));
    }
    return psmlen(codes, static_cast<int>(codes.size()), height);
}

[[nodiscard]] int set_slant(float angle, std::string_view piece) {
    float old = 0.0f;
    if (psangl(angle, old) != 0) {
        error_message(routine, "calling PSANGL with " + bracketed_command(piece));
        return 1;
    }
    return 0;
}

// A special character by name: the length of that one character in its own font.
// 0 when measured or when piece is no name (is_name false), 1 after a bad code.
[[nodiscard]] int special_character(std::string_view piece, LegendMeasure& m, bool& is_name) {
    FixedText<2> hexcode;
    FixedText<14> special_font;
    int lf = 0;
    name_in_hexcode(piece, hexcode, special_font, lf);
    is_name = hexcode != "  ";
    if (!is_name) return 0;
    const int code = hex_pair(hexcode.view()[0], hexcode.view()[1]);
    if (code < 0) {
        error_message(routine, "invalid hex code " + hexcode.str());
        return 1;
    }
    const std::string wanted(special_font.view().substr(0, static_cast<std::size_t>(std::clamp(lf, 0, 14))));
    const bool other_font = FixedText<20>(wanted) != FixedText<20>(m.font);
    if (other_font) (void)pfont(wanted, 0);
    const bool old_asis = mode.asis;
    mode.asis = true;
    const std::string one(1, static_cast<char>(code));
    m.length += psmlen(one, 1, m.height);
    mode.asis = old_asis;
    if (other_font) (void)pfont(m.font, 0);
    return 0;
}

// The number after a command letter, a trailing "%" taking it as percent of span.
[[nodiscard]] int piece_number(std::string_view operand, std::string_view piece, float span, float& number) {
    const bool in_percent = !operand.empty() && operand.back() == '%';
    if (in_percent) operand.remove_suffix(1);
    double value = 0.0;
    if (operand.empty() || ch_real8(operand, value) != 0) {
        error_message(routine, "converting " + bracketed_command(piece) + " to real number(s)");
        return 1;
    }
    number = static_cast<float>(value);
    if (in_percent) number = number * span / 100.0f;
    return 0;
}

void superscript(LegendMeasure& m) {
    if (m.down < 1) {
        ++m.up;
        m.height *= kScriptFactor;
        m.hitmax += m.height;
    } else {
        --m.down;
        m.height /= kScriptFactor;
    }
}

void subscript(LegendMeasure& m) {
    if (m.up < 1) {
        ++m.down;
        m.height *= kScriptFactor;
    } else {
        --m.up;
        m.height /= kScriptFactor;
    }
}

[[nodiscard]] int apply_piece(std::string_view piece, LegendMeasure& m) {
    bool is_name = false;
    if (special_character(piece, m, is_name) != 0) return 1;
    if (is_name) return 0;
    const std::string upper = upper_case(piece);
    const std::string_view u = upper;
    const std::string_view operand = u.empty() ? u : u.substr(1);
    VexelPsalph& p = vexel_psalph;
    float number = 0.0f;
    if (u.starts_with("DEF") || u.starts_with("NOD") || u.starts_with("B") || u.starts_with("V") ||
        u.starts_with("C") || u.starts_with("?"))
        return 0;
    if (u.starts_with("X")) {
        mode.asis = !mode.asis;
    } else if (u.starts_with("I") || u == "EM") {
        p.italics = !p.italics;
        return set_slant(p.italics ? 20.0f : m.slant_before, piece);
    } else if (u.starts_with("F")) {
        m.font = std::string(operand);
        (void)pfont(m.font, 0);
        return set_slant(p.italics ? 20.0f : m.slant_before, piece);
    } else if (u.starts_with("H")) {
        if (piece_number(operand, piece, getnam("YUWIND") - getnam("YLWIND"), number) != 0) return 1;
        m.height = number;
        m.hitmax = std::max(m.hitmax, number);
    } else if (u.starts_with("Z")) {
        if (piece_number(operand, piece, getnam("XUWIND") - getnam("XLWIND"), number) != 0) return 1;
        m.length += number;
    } else if (u.starts_with("U") || u.starts_with("^")) {
        superscript(m);
    } else if (u.starts_with("D") || u.starts_with("_")) {
        subscript(m);
    } else if (u.starts_with("M")) {
        m.length += getnam("CHARSZ");
    } else {
        error_message(routine, "invalid text-format command " + bracketed_command(piece));
        return 1;
    }
    return 0;
}

// The text state a measurement changes and puts back.
struct TextState {
    std::string font;
    bool asis = false;
    bool italics = false;
    float slant = 0.0f;
    std::array<char, 2> ctrl{};
};

}  // namespace

int legend_do_command(std::string_view command, LegendMeasure& m) {
    std::size_t start = 0;
    while (true) {
        const auto comma = command.find(',', start);
        const auto count = comma == std::string_view::npos ? std::string_view::npos : comma - start;
        if (apply_piece(command.substr(start, count), m) != 0) return 1;
        if (comma == std::string_view::npos) return 0;
        start = comma + 1;
    }
}

int legend_label_length(float& length, float height, float& hitmax, std::string_view label, int label_length) {
    if (ctrlc.ctrlc_called != 0) return 1;
    if (label_length <= 0) return 0;
    if (!called.palpcd) (void)pfont("STANDARD", 0);
    const TextState saved{getlab("FONT"), mode.asis, vexel_psalph.italics, font.angl, vexel_controls.ctrl};
    LegendMeasure m;
    m.height = height;
    m.hitmax = height;
    m.font = saved.font;
    m.slant_before = saved.slant;
    const std::size_t n = std::min({static_cast<std::size_t>(label_length), kMeasured, label.size()});
    std::string line(label.substr(0, n));
    line += kEsc;
    int state = 1;
    std::size_t run = 0, open = 0, j1 = 0, j2 = 0;
    auto measure_run = [&](std::size_t to) {
        if (to > run) m.length += run_length(std::string_view(line).substr(run, to - run), m.height);
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (ctrlc.ctrlc_called != 0) break;
        const char ch = line[i];
        if (ch == kEsc) {
            measure_run(i);
            break;
        }
        state = text_scan_next_state(state, ch == '<' ? 1 : ch == '>' ? 2 : 3);
        if (state == 2) open = i;
        if (state == 3) j1 = j2 = i;
        if (state == 4) j2 = i;
        if (state == 5) {
            measure_run(open);
            run = i + 1;
            if (legend_do_command(std::string_view(line).substr(j1, j2 - j1 + 1), m) != 0) break;
        }
    }
    mode.asis = saved.asis;
    if (m.font != saved.font) (void)pfont(saved.font, 0);
    vexel_controls.ctrl = saved.ctrl;
    vexel_psalph.italics = saved.italics;
    float old = 0.0f;
    (void)psangl(saved.slant, old);
    length = m.length;
    hitmax = m.hitmax;
    return ctrlc.ctrlc_called != 0 ? 1 : 0;
}

int legend_fit_height(float width, float txthit, bool empty_label, const LegendLengthAt& length_at, float& height) {
    height = txthit;
    if (empty_label || !(width > 0.0f)) return 0;
    float len = 0.0f;
    // Bracket: grow the trial height until the label reaches the column.
    float h1 = 0.0f, h2 = txthit;
    int grown = 0;
    while (true) {
        if (length_at(h2, len) != 0) return 1;
        if (len >= width) break;
        if (++grown > 60) return 0;  // never reaches the column: keep TXTHIT
        h2 *= 1.25f;
    }
    // Bisection down to a tenth of a plot unit.
    float r = h2, d = h1 - h2;
    for (int i = 0; i < 40; ++i) {
        d /= 2.0f;
        const float mid = r + d;
        if (length_at(mid, len) != 0) return 1;
        const float f = width - len;
        if (f <= 0.0f) r = mid;
        if (std::fabs(d) < 0.1f || f == 0.0f) break;
    }
    // Shrink until the label fits.
    float h = r;
    for (int i = 0; i < 1000; ++i) {
        if (length_at(h, len) != 0) return 1;
        if (!(len > width)) break;
        h *= 0.98f;
    }
    height = h;
    return 0;
}
