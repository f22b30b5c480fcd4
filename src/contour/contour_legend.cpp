// The legend of CONTOUR and the area and volume measures (see contour_legend.h).
#include "contour/contour_legend.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "contour/contour_state.h"
#include "core/attributes.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/fortran_format.h"

// Both window edges and XUAXIS are read before %XUAXIS is overwritten, because the former edge
// could not be worked out afterwards.
float contour_legend_frame(float& xr) {
    const float xuwind = getnam("XUWIND");
    const float xlwind = getnam("XLWIND");
    const float width = std::fabs(xuwind - xlwind);
    // In a window from 0 to 20 with the axis box ending at 18, this gives 90. A window of zero
    // width yields 100 instead of a division by zero.
    const float saved = width > 0.0f ? std::fabs(getnam("XUAXIS") - xlwind) / width * 100.0f : 100.0f;
    (void)setnam("%XUAXIS", 75.0f);
    xr = xlwind + 0.75f * width;
    return saved;
}

namespace {

// In degrees; shared by the width estimate and the drawing, so the two agree on the slant.
constexpr float heading_angle = 50.0f;

// The left ends of the heading words for legend height s (sizleg set alongside).
void place_columns(ContourCarry& c, float s, bool labels) {
    // Needs c.xll set and leaves it unchanged, so a second call with a smaller s replaces the
    // first layout. With labels the columns start s, 6s, 8s, 15s and 20s right of xll.
    c.ht = s;
    c.sizleg = s;
    if (labels) {
        c.xll0 = c.xll + s;
        c.xll1 = c.xll0 + 5 * s;
        c.xll2 = c.xll1 + 2 * s;
        c.xll3 = c.xll2 + 7 * s;
        c.xll4 = c.xll3 + 5 * s;
    } else {
        // Without labels the legend lines are 1.2 times as high as the heading words, which stay
        // at s, and the columns start at 1.2s, 4.8s, 7.2s, 14.4s and 20.4s.
        c.sizleg = 1.2f * s;
        c.xll0 = c.xll + 1.2f * s;
        c.xll1 = c.xll0 + 3.6f * s;
        c.xll2 = c.xll1 + 2.4f * s;
        c.xll3 = c.xll2 + 7.2f * s;
        c.xll4 = c.xll3 + 6.0f * s;
    }
}

struct Word {
    float x;
    std::string_view text;
};

// The heading words and where they begin.
std::vector<Word> heading_words(const ContourCarry& c, bool labels, bool areas, bool volumes) {
    std::vector<Word> words;
    if (labels) words.push_back({c.xll0, "Label"});
    words.push_back({c.xll1, "Contour"});
    words.push_back({c.xll2, "Value"});
    if (areas) {
        words.push_back({c.xll3, "%Area"});
        if (volumes) words.push_back({c.xll4, "%Volm"});
    } else if (volumes) {
        // Without %Area, the volume heading moves up into the third column, as its figures do in
        // the line.
        words.push_back({c.xll3, "%Volm"});
    }
    return words;
}

// How far right of xll the legend reaches: its widest possible line (every field of the
// formats filled) and the ends of its slanted heading words.
float legend_reach(const ContourCarry& c, bool labels, bool areas, bool volumes) {
    float reach = 0.0f;
    std::string widest;
    // A LEGFRMT that does not fit is passed over silently here, leaving the heading words alone to
    // set the reach; contour_legend_line reports the error.
    if (contour_legend_text_quiet(88, -8.888e-88, 88.8, 88.8, areas, volumes, widest) == 0)
        reach = psmlen(widest, static_cast<int>(widest.size()), c.sizleg);
    // Horizontal share of a slanted word's length: cos 50° is about 0.64, so a word 10 long
    // reaches about 6.4 to the right.
    const float slant = std::cos(heading_angle * static_cast<float>(M_PI) / 180.0f);
    for (const Word& w : heading_words(c, labels, areas, volumes))
        reach = std::max(reach, w.x - c.xll + psmlen(w.text, static_cast<int>(w.text.size()), c.ht) * slant);
    return reach;
}

}  // namespace

void contour_legend_heading(float xr, bool areas, bool volumes) {
    (void)setlab("FONT", "STANDARD");
    ContourCarry& c = contour_carry;
    const float s = miscellaneous.legsiz / 100.0f * (getnam("YUWIND") - getnam("YLWIND"));
    c.xll = getnam("YTICL") * 1.1f + xr;
    // Height of the heading words, from which contour_legend_line steps down, so the heading must
    // come before the first line.
    c.yll = getnam("XTICL") + getnam("YUAXIS");
    const bool labels = miscellaneous.labsiz > 0.0f;
    place_columns(c, s, labels);
    // A legend that would run past the window's right edge is made smaller until it ends
    // just inside it.
    const float xuwind = getnam("XUWIND");
    // Keeps 1 % of the window width free at the right edge.
    const float room = xuwind - 0.01f * std::fabs(xuwind - getnam("XLWIND")) - c.xll;
    const float reach = legend_reach(c, labels, areas, volumes);
    // A room of 3 and a reach of 4 shrink s to three quarters. With no room at all the size is
    // left as it is.
    if (room > 0.0f && reach > room) place_columns(c, s * (room / reach), labels);
    for (const Word& w : heading_words(c, labels, areas, volumes))
        (void)psym(w.x, c.yll, c.ht, w.text, heading_angle, static_cast<int>(w.text.size()));
}

int contour_legend_text_quiet(int nn, double level, double area, double volume, bool areas, bool volumes,
                              std::string& text) {
    const Miscellaneous& m = miscellaneous;
    const bool labels = m.labsiz > 0.0f;
    // The clamp keeps a negative length from becoming a huge unsigned count.
    const auto nf = static_cast<std::size_t>(std::clamp(m.nlgfrmt, 0, 132));
    std::string format = labels ? "(I2,'='," : "(";
    format += m.lgfrmt.view().substr(0, nf);
    std::vector<recio::OutItem> items;
    if (labels) items.emplace_back(nn);
    items.emplace_back(level);
    if (areas && volumes) {
        // 0P cancels a scale factor left by LEGFRMT: after 1PE10.3, a plain F5.1 would print the
        // percentages ten times too large.
        format += ",1X,0PF5.1,1X,F5.1)";
        items.emplace_back(area);
        items.emplace_back(volume);
    } else if (areas || volumes) {
        format += ",1X,0PF5.1)";
        items.emplace_back(areas ? area : volume);
    } else {
        format += ")";
    }
    std::string error;
    text.clear();
    if (recio::format_to_text(format, items, 132, text, error) != 0) return 1;
    text.resize(static_cast<std::size_t>(lensig(text)));
    return 0;
}

int contour_legend_text(int nn, double level, double area, double volume, bool areas, bool volumes,
                        std::string& text) {
    if (contour_legend_text_quiet(nn, level, area, volume, areas, volumes, text) == 0) return 0;
    error_message("CONTOUR", "error writing legend");
    return 1;
}

int contour_legend_line(int nn, double level, double area, double volume, bool areas, bool volumes) {
    ContourCarry& c = contour_carry;
    // The position moves even if the text then fails or is not drawn.
    c.yll -= 1.4f * c.sizleg;
    std::string text;
    if (contour_legend_text(nn, level, area, volume, areas, volumes, text) != 0) return 1;
    // Lines at or below height 0 are skipped, and that still counts as success.
    if (c.yll > 0.0f) (void)psym(c.xll, c.yll, c.sizleg, text, 0.0f, static_cast<int>(text.size()));
    return 0;
}

// counts and sums need at least as many elements as levels, and intrpx and intrpy must be at least
// 1. After an interrupt the results are only partial.
bool contour_mesh_sums(const ContourMesh& mesh, std::span<const double> levels, std::span<double> counts,
                       std::span<double> sums, double& totarea, double& totvolm) {
    std::fill(counts.begin(), counts.end(), 0.0);
    std::fill(sums.begin(), sums.end(), 0.0);
    totarea = 0.0;
    totvolm = 0.0;
    // Three intervals cut into 10 steps give 31 points, the last one lying on column i2.
    const std::int64_t nx10 = std::int64_t{mesh.i2 - mesh.i1} * mesh.intrpx + 1;
    const std::int64_t ny10 = std::int64_t{mesh.j2 - mesh.j1} * mesh.intrpy + 1;
    const auto at = [&](std::int64_t j, std::int64_t i) { return mesh.z[(j - 1) + mesh.nrow * (i - 1)]; };
    for (std::int64_t a = 0; a < nx10; ++a) {
        if (ctrlc.ctrlc_called != 0) return false;
        // With i1 = 1 and intrpx = 10, a = 25 gives column 3 and fx = 0.5.
        const std::int64_t ixl = a / mesh.intrpx + mesh.i1;
        // On the last column there is no right neighbour; fx is 0 there, so the repeated column
        // adds nothing.
        const std::int64_t ixu = std::min<std::int64_t>(ixl + 1, mesh.i2);
        const double fx = static_cast<double>(a) / mesh.intrpx - static_cast<double>(a / mesh.intrpx);
        for (std::int64_t b = 0; b < ny10; ++b) {
            if (ctrlc.ctrlc_called != 0) return false;
            const std::int64_t jyl = b / mesh.intrpy + mesh.j1;
            const std::int64_t jyu = std::min<std::int64_t>(jyl + 1, mesh.j2);
            const double fy = static_cast<double>(b) / mesh.intrpy - static_cast<double>(b / mesh.intrpy);
            // A corner of weight 0 takes no part, so a non-finite neighbour leaves the
            // mesh points on the matrix's own points their values.
            const auto term = [](double w, double v) { return w == 0.0 ? 0.0 : w * v; };
            const double z = term((1 - fx) * (1 - fy), at(jyl, ixl)) + term(fx * (1 - fy), at(jyl, ixu)) +
                             term((1 - fx) * fy, at(jyu, ixl)) + term(fx * fy, at(jyu, ixu));
            if (!std::isfinite(z)) continue;
            totarea += 1.0;
            const double az = std::fabs(z);
            totvolm += az;
            for (std::size_t k = 0; k < levels.size(); ++k) {
                const double h = levels[k];
                // The comparison is strict, so a value equal to the level does not count, and
                // level 0 counts positive values. A value of 3 counts for both levels 1 and 2.
                if ((h >= 0 && z > h) || (h < 0 && z < h)) {
                    counts[k] += 1.0;
                    // Adds the whole absolute value, not just the part beyond the level, so it
                    // compares directly with totvolm.
                    sums[k] += az;
                }
            }
        }
    }
    return true;
}
