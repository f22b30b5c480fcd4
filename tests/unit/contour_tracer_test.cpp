// The grid contour tracer on the recording device: lines read back from the coordinate
// store, labels through a spy of the number writer; the growth of the store; an interrupt
// during CONTOUR.
#include "graph_test_support.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "contour/contour_commands.h"
#include "contour/contour_state.h"
#include "contour/grid_tracer.h"
#include "store/numeric_table.h"
#include "store_test_support.h"
#include "platform/interrupt.h"

namespace {

using Point = std::pair<double, double>;

struct LabelSpy {
    static inline std::vector<float> values;
    static inline bool interrupt = false;
    static void write(float, float, float, float value, float, int) {
        values.push_back(value);
        if (interrupt) ctrlc.ctrlc_called = 1;
    }
};

class ContourTracer : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        GraphCommandFixture::SetUp();
        start({{"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9}, {"XAUTO", 0}, {"YAUTO", 0},
               {"XMIN", 0}, {"XMAX", 10}, {"YMIN", 0}, {"YMAX", 10}});
        miscellaneous.cntsep = 0.0f;
        miscellaneous.labsiz = 1.5f;
        LabelSpy::values.clear();
        LabelSpy::interrupt = false;
        contour_labels.boxes.clear();
        contour_labels.rings.clear();
        contour_label_writer.write = LabelSpy::write;
        OrvandaCntrs& c = orvanda_cntrs;
        c.mxplt = 64;
        c.npltd = 0;
        ASSERT_EQ(get_temp_space(c.ivx, c.mxplt, 8), 0);
        ASSERT_EQ(get_temp_space(c.ivy, c.mxplt, 8), 0);
        c.stcor = true;
    }
    void TearDown() override {
        contour_label_writer.write = nullptr;
        orvanda_cntrs = OrvandaCntrs{};
        GraphCommandFixture::TearDown();
    }
    // Traces one level of z (by columns, x columns and y rows) and returns the stored points.
    std::vector<Point> trace(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                             double level, double label = 0.0) {
        orvanda_cntrs.npltd = 0;
        ContourGrid g;
        g.x = x.data();
        g.nx = static_cast<int>(x.size());
        g.y = y.data();
        g.ny = static_cast<int>(y.size());
        g.z = z.data();
        g.idimx = g.ny;
        g.holes = std::any_of(z.begin(), z.end(), [](double v) { return !std::isfinite(v); });
        clear_tour_extent();
        EXPECT_EQ(cntour(g, level, label == 0.0 ? level : label), 0);
        std::vector<Point> p;
        for (int k = 0; k < orvanda_cntrs.npltd; ++k) p.emplace_back(r8_ptr(orvanda_cntrs.ivx)[k], r8_ptr(orvanda_cntrs.ivy)[k]);
        return p;
    }
};

void expect_points(const std::vector<Point>& got, const std::vector<Point>& want) {
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].first, want[k].first, 1e-6) << k;
        EXPECT_NEAR(got[k].second, want[k].second, 1e-6) << k;
    }
}

// High corners at (0,0) and (1,1) of a unit cell; the centre value is 0.5.
TEST_F(ContourTracer, SaddleCentreDecidesWhichCornersJoin) {
    const std::vector<double> x{0, 1}, y{0, 1}, z{1, 0, 0, 1};
    // Centre at or below the level: two lines, each around one high corner.
    expect_points(trace(x, y, z, 0.6), {{1, 0.6}, {0.6, 0.6}, {0.6, 1}, {0, 0.4}, {0.4, 0.4}, {0.4, 0}});
    // Centre above the level: the high corners join, the lines go around the low corners.
    expect_points(trace(x, y, z, 0.4), {{1, 0.4}, {0.6, 0.4}, {0.6, 0}, {0, 0.6}, {0.4, 0.6}, {0.4, 1}});
}

TEST_F(ContourTracer, CornerEqualToTheLevelCountsLow) {
    EXPECT_TRUE(trace({0, 1}, {0, 1}, {1, 0, 0, 0}, 1.0).empty());
    EXPECT_EQ(tour1b.xmin, 1e27f);
    EXPECT_EQ(tour1b.ymax, -1e27f);
}

// A low point in column 3 of 4: the closed line's start edge has its high corner in the
// last column; it is drawn once and ends where it began.
TEST_F(ContourTracer, ClosedLineBesideTheRightBoundaryDrawnOnce) {
    std::vector<double> z(12, 1.0);
    z[(2 - 1) + 3 * (3 - 1)] = 0.0;
    const std::vector<Point> p = trace({1, 2, 3, 4}, {1, 2, 3}, z, 0.5);
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p.front(), p.back());
    std::vector<Point> distinct(p.begin(), p.end() - 1);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const Point& q : p) EXPECT_LE(std::hypot(q.first - 3, q.second - 2), 0.5 + 1e-6);
    EXPECT_FLOAT_EQ(tour1b.xmax, 3.5f);
}

// A NaN corner makes its four cells holes: the line of z = x ends at them and goes on
// beyond them, and nothing non-finite is stored.
TEST_F(ContourTracer, LinesEndAtHoles) {
    std::vector<double> z;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 5; ++j) z.push_back(i);
    z[(3 - 1) + 5 * (2 - 1)] = std::nan("");
    const std::vector<Point> p = trace({1, 2, 3}, {1, 2, 3, 4, 5}, z, 1.5);
    for (const Point& q : p) {
        EXPECT_TRUE(std::isfinite(q.first) && std::isfinite(q.second));
        EXPECT_NEAR(q.first, 1.5, 1e-6);
        EXPECT_FALSE(q.second > 2 && q.second < 4) << q.second;
    }
    EXPECT_EQ(p.size(), 8u) << ::testing::PrintToString(p);  // two pieces of four points
}

// Isolated low points every third column and row, in each of the nine phases, on a grid wide
// and tall enough for several words of columns and bands of rows: every closed line is drawn
// once, and the lines come in the order of their start edges, row by row and in each row
// column by column (the start edge of a low point at column a, row b has its high corner at
// column a + 1, the last column included).
TEST_F(ContourTracer, ClosedLinesStartRowByRowThenColumnByColumn) {
    const int nx = 139;
    const int ny = 140;
    std::vector<double> x(nx), y(ny);
    for (int i = 0; i < nx; ++i) x[static_cast<std::size_t>(i)] = i + 1;
    for (int j = 0; j < ny; ++j) y[static_cast<std::size_t>(j)] = j + 1;
    for (int phase = 0; phase < 9; ++phase) {
        std::vector<double> z(static_cast<std::size_t>(nx) * ny, 1.0);
        std::vector<Point> lows;  // (column, row), row by row
        for (int b = 2 + phase / 3; b <= ny - 1; b += 3)
            for (int a = 2 + phase % 3; a <= nx - 1; a += 3) {
                z[static_cast<std::size_t>((b - 1) + ny * (a - 1))] = 0.0;
                lows.emplace_back(a, b);
            }
        const std::vector<Point> p = trace(x, y, z, 0.5);
        std::vector<Point> centres;
        for (std::size_t start = 0; start < p.size();) {
            std::size_t end = start + 1;
            while (end < p.size() && p[end] != p[start]) ++end;
            ASSERT_LT(end, p.size()) << "phase " << phase << ": a line that does not close";
            double cx = 0.0, cy = 0.0;
            for (std::size_t k = start; k < end; ++k) {
                cx += p[k].first;
                cy += p[k].second;
            }
            centres.emplace_back(cx / static_cast<double>(end - start), cy / static_cast<double>(end - start));
            start = end + 1;
        }
        ASSERT_EQ(centres.size(), lows.size()) << "phase " << phase;
        for (std::size_t k = 0; k < lows.size(); ++k) {
            EXPECT_NEAR(centres[k].first, lows[k].first, 1e-4) << "phase " << phase << ", line " << k;
            EXPECT_NEAR(centres[k].second, lows[k].second, 1e-4) << "phase " << phase << ", line " << k;
        }
    }
}

TEST_F(ContourTracer, LabelsWriteWholeNumbersOrLeadingDigits) {
    miscellaneous.cntsep = 10.0f;
    // z = y on a wide grid: horizontal lines long enough for a gap.
    std::vector<double> z;
    for (int i = 0; i < 11; ++i)
        for (double yv : {0.0, 0.1}) z.push_back(yv);
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    (void)trace(x, {0, 0.1}, z, 0.035);
    ASSERT_FALSE(LabelSpy::values.empty());
    EXPECT_EQ(LabelSpy::values.front(), 350.0f);
    LabelSpy::values.clear();
    (void)trace(x, {0, 0.1}, z, 0.05, 7.0);  // a legend number
    ASSERT_FALSE(LabelSpy::values.empty());
    EXPECT_EQ(LabelSpy::values.front(), 7.0f);
}

// Lines close together: each takes its labels where they cover no earlier label.
TEST_F(ContourTracer, LabelsOfNeighbouringLinesDoNotOverlap) {
    miscellaneous.cntsep = 10.0f;
    std::vector<double> z;
    for (int i = 0; i < 11; ++i)
        for (double yv : {0.0, 1.0}) z.push_back(yv);
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (double level : {0.30, 0.31, 0.32, 0.33}) (void)trace(x, {0, 1}, z, level);
    const std::vector<ContourLabelBox>& b = contour_labels.boxes;
    ASSERT_GE(b.size(), 4u);
    for (std::size_t i = 0; i < b.size(); ++i)
        for (std::size_t j = i + 1; j < b.size(); ++j)
            EXPECT_FALSE(b[i].x0 < b[j].x1 && b[j].x0 < b[i].x1 && b[i].y0 < b[j].y1 && b[j].y0 < b[i].y1) << i << " " << j;
}

// True when the stroke from a to b passes through the inside of the box (shrunk by a hair, so
// that a line touching its own label's edge at the ends of its gap does not count).
bool crosses(const ContourLabelBox& box, float ax, float ay, float bx, float by) {
    const double e = 1e-3 * (box.x1 - box.x0);
    double t0 = 0.0, t1 = 1.0;
    const auto clip = [&](double from, double step, double lo, double hi) {
        if (step == 0.0) return lo < from && from < hi;
        const double u = (lo - from) / step, v = (hi - from) / step;
        t0 = std::max(t0, std::min(u, v));
        t1 = std::min(t1, std::max(u, v));
        return t0 < t1;
    };
    return clip(ax, bx - ax, box.x0 + e, box.x1 - e) && clip(ay, by - ay, box.y0 + e, box.y1 - e);
}

// A crowded plot with many small closed lines that end inside their first label gap and are
// drawn whole without a label: none of their strokes passes through a label, whether the
// label was written before the line or after it.
TEST_F(ContourTracer, LinesDrawnWholeLeaveTheLabelsClear) {
    miscellaneous.cntsep = 50.0f;
    for (const auto& [name, value] : {std::pair{"XMIN", 0.0f}, {"XMAX", 61.0f}, {"YMIN", 0.0f}, {"YMAX", 40.0f}})
        ASSERT_EQ(setnam(name, value), 0);
    std::vector<double> z;
    for (int i = 1; i <= 39; ++i)
        for (int j = 1; j <= 60; ++j)
            z.push_back(std::sin(j * 0.877982) * std::cos(i * 0.866295) + 0.01 * std::sin(((i - 1) * 60 + j) * 12.9898));
    ASSERT_EQ(store_test::put_matrix("MM", 60, 39, z), 0);
    device.calls.clear();
    (void)store_test::run_line("CONTOUR\\NOAXES MM 17", contour, 0);
    const std::vector<ContourLabelBox>& boxes = contour_labels.boxes;
    ASSERT_GT(boxes.size(), 20u);
    EXPECT_FALSE(contour_labels.rings.empty());
    // The lines drawn whole: closed pieces, from a pen move back to the same place.
    std::vector<std::vector<std::pair<float, float>>> pieces;
    for (const RecordedCall& c : device.calls) {
        if (c.kind != RecordedCall::Kind::Monitor || c.which != 1) continue;
        if (c.ipen != 2 || pieces.empty()) pieces.emplace_back();
        pieces.back().emplace_back(c.x, c.y);
    }
    int whole = 0;
    int through = 0;
    for (const auto& piece : pieces) {
        if (piece.size() < 4 || piece.front() != piece.back()) continue;
        ContourLabelBox extent{piece[0].first, piece[0].second, piece[0].first, piece[0].second};
        for (const auto& [x, y] : piece)
            extent = {std::min(extent.x0, x), std::min(extent.y0, y), std::max(extent.x1, x), std::max(extent.y1, y)};
        const auto same = [&](const ContourLabelBox& r) {
            return r.x0 == extent.x0 && r.y0 == extent.y0 && r.x1 == extent.x1 && r.y1 == extent.y1;
        };
        if (std::none_of(contour_labels.rings.begin(), contour_labels.rings.end(), same)) continue;
        ++whole;
        for (std::size_t k = 1; k < piece.size(); ++k)
            for (const ContourLabelBox& b : boxes)
                through += crosses(b, piece[k - 1].first, piece[k - 1].second, piece[k].first, piece[k].second) ? 1 : 0;
    }
    EXPECT_GT(whole, 10);
    EXPECT_EQ(through, 0);
}

// A tall small ring around a peak, closed inside its first gap, beside a label written earlier
// above its start, out of reach of the start's overlap test: drawn whole, it leaves the
// label's box clear, and the points inside it are not stored.
TEST_F(ContourTracer, RingDrawnWholeLeavesAnEarlierLabelClear) {
    miscellaneous.cntsep = 10.0f;
    const std::vector<double> x{4.9, 5.0, 5.1}, y{4.2, 5.0, 5.8};
    const std::vector<double> z{0, 0, 0, 0, 1, 0, 0, 0, 0};
    const std::vector<Point> alone = trace(x, y, z, 0.5);
    ASSERT_GT(alone.size(), 6u);
    ASSERT_TRUE(LabelSpy::values.empty());  // drawn whole, without a label
    // Plot units: 1 + 0.8 x; the ring's top lies at y = 5.4, 5.32 on the plot.
    contour_labels.rings.clear();
    contour_labels.boxes = {{4.9f, 5.31f, 5.1f, 5.5f}};
    device.calls.clear();
    const std::vector<Point> beside = trace(x, y, z, 0.5);
    EXPECT_LT(beside.size(), alone.size());
    EXPECT_TRUE(std::none_of(beside.begin(), beside.end(), [](const Point& q) { return q.second > 5.35; }));
    const RecordedCall* last = nullptr;
    int strokes = 0;
    for (const RecordedCall& c : device.calls) {
        if (c.kind != RecordedCall::Kind::Monitor || c.which != 1) continue;
        if (c.ipen == 2 && last != nullptr) {
            ++strokes;
            EXPECT_FALSE(crosses(contour_labels.boxes[0], last->x, last->y, c.x, c.y)) << c.x << " " << c.y;
        }
        last = &c;
    }
    EXPECT_GT(strokes, 3);
}

TEST_F(ContourTracer, StoreGrowsBy64Points) {
    OrvandaCntrs& c = orvanda_cntrs;
    for (int k = 0; k < 150; ++k) {
        ASSERT_EQ(append_contour_point(k, -k), 0);
        if (k == 64) {
            EXPECT_EQ(c.mxplt, 128);
        }
    }
    EXPECT_EQ(c.mxplt, 192);
    EXPECT_EQ(c.npltd, 150);
    EXPECT_EQ(r8_ptr(c.ivx)[149], 149.0);
    EXPECT_EQ(r8_ptr(c.ivy)[0], 0.0);
    c.stcor = false;
    ASSERT_EQ(append_contour_point(1, 1), 0);
    EXPECT_EQ(c.npltd, 150);
}

TEST_F(ContourTracer, InterruptDuringContourLeavesNoOutputs) {
    miscellaneous.cntsep = 10.0f;
    orvanda_cntrs = OrvandaCntrs{};
    std::vector<double> z;
    for (int i = 1; i <= 20; ++i)
        for (int j = 1; j <= 20; ++j) z.push_back(i + j);
    ASSERT_EQ(store_test::put_matrix("M", 20, 20, z), 0);
    LabelSpy::interrupt = true;
    (void)store_test::run_line("CONTOUR M 5", contour, 0);
    EXPECT_FALSE(LabelSpy::values.empty());
    EXPECT_EQ(find_numeric_variable("CCONT"), 0);
    EXPECT_EQ(find_numeric_variable("CXMIN"), 0);
    EXPECT_EQ(orvanda_cntrs.cmode, 0);
    ctrlc.ctrlc_called = 0;
    LabelSpy::interrupt = false;
    (void)store_test::run_line("CONTOUR M 5", contour, 0);
    EXPECT_GT(find_numeric_variable("CCONT"), 0);
}

}  // namespace
