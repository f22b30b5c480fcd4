// The minimiser's line-printer pictures: round bin widths for a range (SCAN's points and the
// axes) and the plot of points around a centre (SCAN, MNCONTOUR). Called by
// minuit_explore.cpp and minuit_contours.cpp, which print the lines.
#include "platform/minuit/minuit_internal.h"

#include "platform/int_conv.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace minuit {

namespace {
// The divisions of a plot's axes: about its page width less the row labels and the frame, at
// most 99 (a line of 120 characters whatever the width), and its page length (less one but for
// MNCONTOUR's points).
int plot_columns() { return std::min(minuit_state.page.width, 120) - 21; }
int plot_rows(bool all_rows) { return std::max(minuit_state.page.length, 10) - (all_rows ? 0 : 1); }

// A position within this share of a cell of a cell's edge counts as on the edge (snap).
constexpr double edge_noise = 1e-6;

// The plot's frame: columns 16..17 hold the row marks, column 18 the left edge.
constexpr int left_edge = 18;

}  // namespace

namespace {

// Ten to a whole power as a four-byte real, as SCAN's bin widths are in the scan and scanp
// reference runs (0.2 is 0.200000003 there).
double single_power_of_ten(int power) {
    // Beyond the range of four-byte reals the widths are eight-byte ones.
    if (power < -37 || power > 37) return std::pow(10.0, power);
    float v = 1.0F;
    for (int i = 0; i < std::abs(power); ++i) v *= 10.0F;
    return static_cast<double>(power < 0 ? 1.0F / v : v);
}

// The marks from the highest y down, as the classic plot takes them: passes of neighbour
// exchanges that swap equal values too, until a pass swaps nothing, so that marks of one value
// (SCAN's centre, drawn blank and then X) change places at each meeting and which of them is
// drawn last depends on the others (round7 scanmnc: X first, so the blank overprints it).
std::vector<PlotPoint> drawing_order(std::vector<PlotPoint> points) {
    auto key = [](const PlotPoint& p) { return std::isnan(p.order_y) ? p.y : p.order_y; };
    for (std::size_t pass = 1; pass < points.size(); ++pass) {
        bool swapped = false;
        for (std::size_t j = 0; j + pass < points.size(); ++j) {
            if (key(points[j]) <= key(points[j + 1])) {
                std::swap(points[j], points[j + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    return points;
}

// The value STEPS widths past ORIGIN; in whole widths where the product alone would overflow (a
// range near the largest double, whose far edge is still finite).
double widths_on(double origin, int steps, double width) {
    const double span = steps * width;
    return std::isfinite(span) ? origin + span : (origin / width + steps) * width;
}

}  // namespace

Bins round_bins(double from, double to, int wanted) {
    if (!std::isfinite(from) || !std::isfinite(to)) return Bins{};
    const double low = std::min(from, to);
    double high = std::max(from, to);
    if (low == high) high = low + 1.0;
    Bins b;
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low)) return b;
    int divisions = std::max(wanted - 1, 1);
    for (int round = 0; round < 100; ++round) {
        const double raw_width = (high - low) / divisions;
        if (!(raw_width > 0.0) || !std::isfinite(raw_width)) return Bins{};  // a range lost in rounding
        int power = saturated_int(std::trunc(std::log10(raw_width)));
        if (raw_width <= 1.0) --power;
        const double mantissa = raw_width * single_power_of_ten(-power);
        double rounded = 1.0;
        if (mantissa <= 2.0) {
            rounded = 2.0;
        } else if (mantissa <= 2.5) {
            rounded = 2.5;
        } else if (mantissa <= 5.0) {
            rounded = 5.0;
        } else {
            ++power;
        }
        b.width = rounded * single_power_of_ten(power);
        // The edges in widths: truncated, and one lower when negative.
        const double low_edge = low / b.width;
        const double high_edge = high / b.width + 1.0;
        if (!(std::abs(low_edge) < 1e9 && std::abs(high_edge) < 1e9)) return Bins{};
        const int first_bin = saturated_int(low_edge) - (low_edge < 0.0 ? 1 : 0);
        const int past_last_bin = saturated_int(high_edge) - (high_edge < 0.0 ? 1 : 0);
        b.low = b.width * first_bin;
        b.high = b.width * past_last_bin;
        b.count = past_last_bin - first_bin;
        // Exactly half the bins wanted is avoided: one division more.
        if (wanted <= 5 || 2 * b.count != wanted) break;
        ++divisions;
    }
    return b;
}

std::vector<std::string> line_printer_plot(const std::vector<PlotPoint>& points, const PlotPoint& centre, bool snap,
                                           bool all_rows) {
    std::vector<PlotPoint> all{centre};
    all.insert(all.end(), points.begin(), points.end());
    double xmin = centre.x;
    double xmax = centre.x;
    double ymin = centre.y;
    double ymax = centre.y;
    for (const PlotPoint& p : all) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    // The ranges widened by a thousandth either way, in about 99 columns and 55 rows of round
    // widths (a page of 120 by 56); the first column lies below the smallest x, the first row
    // above the largest y.
    const double x_widening = four_byte(0.001) * (xmax - xmin);
    const double y_widening = four_byte(0.001) * (ymax - ymin);
    xmin -= x_widening;
    xmax += x_widening;
    ymin -= y_widening;
    ymax += y_widening;
    // Round bins as SCAN's: a count of exactly half the divisions asked for is refined (a
    // y axis of 28 rows on a page of 56 takes the width of 56 divisions), and equal values
    // span one unit.
    const double dx = round_bins(xmin, xmax, plot_columns() + 1).width;
    const double dy = round_bins(ymin, ymax, plot_rows(all_rows) + 1).width;
    // Snapped, a position within a millionth of a cell of its edge counts as on the edge.
    auto whole = [snap](double v) {
        const double nearest = std::nearbyint(v);
        return snap && std::abs(v - nearest) < edge_noise ? nearest : std::floor(v);
    };
    // The frame: whole cells from the one below the smallest x to the one holding the largest,
    // and from the one above the largest y to the one holding the smallest.
    const double x_left = dx * (-whole(-xmin / dx) - 1.0);
    const double top = dy * (whole(ymax / dy) + 1.0);
    const double columns = whole(xmax / dx) + 1.0 - x_left / dx;
    const double rows = top / dy + whole(-ymin / dy) + 1.0;
    if (!(columns < 500.0 && rows < 500.0)) return {};  // not finite, or no room
    const int right_edge = left_edge + 1 + saturated_int(std::nearbyint(columns));
    const int last_row = 1 + saturated_int(std::nearbyint(rows));
    // Clamped before they become whole numbers: a point far outside (a scan over a huge range)
    // lands on the edge.
    auto column = [&](double x) {
        return left_edge + 1 + saturated_int(std::clamp(whole((x - x_left) / dx), 0.0, std::nearbyint(columns) - 1.0));
    };
    auto row = [&](double y) { return 1 + saturated_int(std::clamp(whole((top - y) / dy), 0.0, std::nearbyint(rows) - 1.0)); };

    std::map<std::pair<int, int>, char> cells;
    bool overprint = false;
    for (const PlotPoint& p : drawing_order(all)) {
        const auto [where, empty] = cells.try_emplace({row(p.y), column(p.x)}, ' ');
        char& mark = where->second;
        // A blank leaves the place free; a mark on a different one is the overprint.
        if (mark == ' ') {
            mark = p.c;
        } else if (mark != p.c) {
            mark = '&';
            overprint = true;
        }
    }
    const int centre_row = row(centre.y);
    const int centre_column = column(centre.x);
    std::vector<std::string> lines;
    for (int r = 0; r <= last_row; ++r) {
        const bool labelled = r % 2 == 0 || r == last_row;
        std::string line = labelled ? " " + real_field(widths_on(top, -r, dy), 'G', 14, 7) + " " : std::string(16, ' ');
        line.resize(static_cast<std::size_t>(right_edge + 1), ' ');
        auto at = [&line](int c) -> char& { return line[static_cast<std::size_t>(c)]; };
        if (r == 0 || r == last_row) {
            std::fill(line.begin() + 16, line.end(), '.');
        } else {
            if (labelled) at(16) = at(17) = '.';
            at(left_edge) = at(right_edge) = '.';
            if (r == centre_row) std::fill(line.begin() + left_edge + 1, line.begin() + right_edge, '.');
            at(centre_column) = '.';
            for (const auto& [where, mark] : cells)
                if (where.first == r) at(where.second) = mark;
        }
        lines.push_back(line);
    }
    std::string ticks(static_cast<std::size_t>(right_edge + 1), ' ');
    std::string labels(12, ' ');
    for (int c = left_edge, k = 0; c <= right_edge; c += 10, ++k) {
        ticks[static_cast<std::size_t>(c)] = '/';
        labels += real_field(widths_on(x_left, 10 * k, dx), 'G', 10, 4);
    }
    lines.push_back(ticks);
    lines.push_back(labels);
    lines.push_back(std::string(25, ' ') + "ONE COLUMN=" + real_field(dx, 'G', 13, 7) +
                    (overprint ? "   Overprint character is &   " : std::string(30, ' ')));
    return lines;
}

}  // namespace minuit
