// Stand-ins for the pen, number-text, font and text layers the axes call, until those
// layers are built: nothing is drawn, numbers are written plainly and the label table
// holds only the font name.
#include "core/axes_neighbours.h"

#include "core/attributes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Appends pen moves to the caller's vector while stand_in_pen_log.moves is set and drops them
// otherwise; colour calls just update plot_colours. realch and btd do format digits, into buffers
// the caller owns and without a terminating null.
void plot_r(float x, float y, int ipen) {
    if (stand_in_pen_log.moves != nullptr) stand_in_pen_log.moves->push_back({x, y, ipen});
}

void plot_color(int c1, int c2) {
    plot_colours.icolour_1 = c1;
    plot_colours.icolour_2 = c2;
}

void realch(double real, int nreal, int& ipow, int npos, int ndec, char* ch) {
    if (npos <= 0) return;
    // A negative nreal resets the caller's ipow, so the divisor becomes 1; otherwise 1234 with
    // ipow 2 is written as 12.34.
    if (nreal < 0) ipow = 0;
    const double v = real / std::pow(10.0, ipow);
    std::string text(static_cast<std::size_t>(npos) + 40, ' ');
    const int n = std::snprintf(text.data(), text.size(), "%*.*f", npos, ndec < 0 ? 0 : ndec, v);
    std::string s(text.data(), static_cast<std::size_t>(n));
    if (ndec == 0) s += '.';
    // Asterisks replace a number too wide for its field: 1234.5 with npos 4 and ndec 1 gives ****.
    if (static_cast<int>(s.size()) > npos) s.assign(static_cast<std::size_t>(npos), '*');
    s.insert(0, static_cast<std::size_t>(npos) - s.size(), ' ');
    std::memcpy(ch, s.data(), static_cast<std::size_t>(npos));
}

int btd(int numb, char* ch, int nch, int& nsig, char fill) {
    // Zero has no digits: nsig becomes 0 and the field holds fill characters alone.
    const std::string digits = numb == 0 ? std::string() : std::to_string(numb);
    nsig = static_cast<int>(digits.size());
    const int w = nch >= 1 ? nch : nsig;
    std::string out(static_cast<std::size_t>(w), fill);
    // Copies from the last digit leftwards, so a narrow field loses the leading digits: 1234 in 3
    // characters gives 234, with nsig still 4.
    for (int i = 0; i < w && i < nsig; ++i)
        out[static_cast<std::size_t>(w - 1 - i)] = digits[static_cast<std::size_t>(nsig - 1 - i)];
    std::memcpy(ch, out.data(), static_cast<std::size_t>(w));
    return 0;
}

float psmlen(std::string_view, int length, float height) {
    // Counts one height per character: 5 characters at 0.5 measure 2.5.
    return length <= 0 ? 0.0f : static_cast<float>(length) * height;
}

bool psym(float, float, float, std::string_view, float, int) { return false; }

bool psymbold(float, float, float, std::string_view, float, int) { return false; }

// Leaves height, angle, font and lenfont as passed; 0 differs from the 1 on which draw_label
// stops.
int vexel_line(float, float, float&, float&, std::string_view, int, int, FixedText<60>&, int&) {
    return 0;
}

int pfont(std::string_view, int, int) { return 0; }

int psalph_angle(float) { return 0; }

std::string label_text(std::string_view name) {
    std::string text(255, ' ');
    getlab(text, name);
    return text;
}
