// PIEGRAPH on the recording device: wedge geometry, explode, the four kinds of fill, the
// units of the qualifiers, the vector-length warnings, the refusals before drawing, and the
// centre picked with the scripted cursor. The fixture's page and window run from 0 to 10
// plot units, so a radius below 10 gives 500 arc steps for the whole circle.
#include "graph_test_support.h"
#include "store_test_support.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "platform/interrupt.h"
#include "devices/crosshair.h"
#include "graph/graph_commands.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"

namespace {

using store_test::put_scalar;
using store_test::put_vector;
using store_test::run_line;

struct Point {
    double x, y;
};
// One run of monitor-1 pen moves: a move and the draws after it.
using PenRun = std::vector<Point>;

constexpr double pi = 3.14159265358979323846;

double degrees(Point from, Point to) { return std::atan2(to.y - from.y, to.x - from.x) * 180.0 / pi; }

class PieGraph : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        start({{"XLWIND", 0}, {"XUWIND", 10}, {"YLWIND", 0}, {"YUWIND", 10}, {"XLAXIS", 1}, {"XUAXIS", 9},
               {"YLAXIS", 1}, {"YUAXIS", 9}, {"XMIN", 0}, {"XMAX", 100}, {"YMIN", 0}, {"YMAX", 100}});
        miscellaneous.colour = 4;
        // The screen: 100 pixels across the page, one every 0.1 plot units.
        monitorrange = {0, 10, 0, 10, 0, 100, 0, 100};
        vectors({1, 1, 2}, {0, 0, 0}, {0, 0, 0});
    }
    static void vectors(const std::vector<double>& v, const std::vector<double>& e, const std::vector<double>& f) {
        ASSERT_EQ(put_vector("V", v), 0);
        ASSERT_EQ(put_vector("E", e), 0);
        ASSERT_EQ(put_vector("F", f), 0);
        ASSERT_EQ(put_vector("C", std::vector<double>(f.size(), 2)), 0);
        ASSERT_EQ(put_vector("O", std::vector<double>(f.size(), 3)), 0);
    }
    std::string run(const std::string& line, int status = 0) {
        clear_log();
        return run_line(line, pie_graph, status);
    }
    // The pen runs that reached the screen, and those of more than two points (the outlines).
    std::vector<PenRun> runs() const {
        std::vector<PenRun> out;
        for (const RecordedCall& c : monitor1_calls()) {
            if (c.ipen == 3) out.emplace_back();
            if ((c.ipen == 2 || c.ipen == 3) && !out.empty()) out.back().push_back({c.x, c.y});
        }
        return out;
    }
    std::vector<PenRun> outlines() const {
        std::vector<PenRun> out;
        for (const PenRun& r : runs())
            if (r.size() > 2) out.push_back(r);
        return out;
    }
    bool drawn() const {
        for (const RecordedCall& c : device.calls)
            if (c.kind == RecordedCall::Kind::Monitor || c.kind == RecordedCall::Kind::Hardcopy) return true;
        return false;
    }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    int dots() const {
        int n = 0;
        for (const RecordedCall& c : monitor1_calls()) n += c.ipen == 20 ? 1 : 0;
        return n;
    }
    std::string echo() const { return std::string(parseinputline.strings[0].view().substr(0, parseinputline.lenst[0])); }
    // Every arc vertex lies at radius r from the apex, and the arc turns counterclockwise.
    static void expect_arc(const PenRun& w, Point apex, double r, double from, double span) {
        ASSERT_GE(w.size(), 13u);
        EXPECT_NEAR(w.front().x, apex.x, 1e-4);
        EXPECT_NEAR(w.front().y, apex.y, 1e-4);
        EXPECT_NEAR(w.back().x, apex.x, 1e-4);
        EXPECT_NEAR(w.back().y, apex.y, 1e-4);
        double previous = from - 1e-3;
        double turned = 0;
        for (std::size_t k = 1; k + 1 < w.size(); ++k) {
            EXPECT_NEAR(std::hypot(w[k].x - apex.x, w[k].y - apex.y), r, 1e-4) << k;
            double a = degrees(apex, w[k]);
            while (a < previous - 1e-3) a += 360.0;
            if (k > 1) turned += a - previous;
            EXPECT_GE(a, previous - 1e-3) << k;
            previous = a;
        }
        const double start = degrees(apex, w[1]);
        EXPECT_NEAR(std::remainder(start - from, 360.0), 0.0, 1e-3);
        EXPECT_NEAR(turned, span, 1e-3);
    }
    std::deque<CursorEvent> events_;
};

TEST_F(PieGraph, WedgesFollowCounterclockwiseFromTheStartingAngle) {
    EXPECT_EQ(run("PIEGRAPH\\WORLD v e f c o 2 5 5"), "");
    const std::vector<PenRun> w = outlines();
    ASSERT_EQ(w.size(), 3u);
    // 500 steps for the circle: 125, 125 and 250 steps, each an apex, the arc and the apex.
    EXPECT_EQ(w[0].size(), 128u);
    EXPECT_EQ(w[2].size(), 253u);
    expect_arc(w[0], {5, 5}, 2, 0, 90);
    expect_arc(w[1], {5, 5}, 2, 90, 90);
    expect_arc(w[2], {5, 5}, 2, 180, 180);
    EXPECT_EQ(dots(), 0);
    EXPECT_EQ(echo(), "PIEGRAPH\\WORLD v e f c o 2 5 5");
    EXPECT_EQ(getnam("COLOUR"), 4.0f);

    // A starting angle follows both centre coordinates.
    (void)run("PIEGRAPH\\WORLD v e f c o 2 5 5 -90");
    expect_arc(outlines().at(0), {5, 5}, 2, -90, 90);
    expect_arc(outlines().at(2), {5, 5}, 2, 90, 180);
}

TEST_F(PieGraph, ExplodeMovesTheWholeWedgeAlongItsMidAngle) {
    vectors({1, 1, 2}, {20, 0, 0}, {0, 0, 0});
    (void)run("PIEGRAPH\\WORLD v e f c o 2 5 5");
    const std::vector<PenRun> w = outlines();
    ASSERT_EQ(w.size(), 3u);
    const double out = 0.2 * 2 / std::sqrt(2.0);  // 0.2 radius along 45 degrees
    expect_arc(w[0], {5 + out, 5 + out}, 2, 0, 90);
    expect_arc(w[1], {5, 5}, 2, 90, 90);
}

TEST_F(PieGraph, FillCodes) {
    struct Case {
        double code;
        bool outline, hatched;
        int column_step, row_step;  // 0: no dots
    };
    for (const Case& c : {Case{0, true, false, 0, 0}, Case{-3, false, true, 0, 0}, Case{23, true, false, 2, 3},
                          Case{20, true, false, 2, 1}}) {
        vectors({1}, {0}, {c.code});
        (void)run("PIEGRAPH\\WORLD v e f c o 3 5 5");
        EXPECT_EQ(outlines().size(), c.outline ? 1u : 0u) << c.code;
        EXPECT_EQ(runs().size() > outlines().size(), c.hatched) << c.code;
        if (c.column_step == 0) {
            EXPECT_EQ(dots(), 0) << c.code;
            continue;
        }
        // Dots sit on pixel columns and rows that are multiples of the steps (column j at
        // x = (j - 1) * 0.1), and every such grid point well inside the circle has one.
        std::set<long> columns, rows;
        for (const RecordedCall& d : monitor1_calls()) {
            if (d.ipen != 20) continue;
            const long j = std::lround(d.x * 10) + 1, i = std::lround(d.y * 10) + 1;
            EXPECT_EQ(j % c.column_step, 0) << c.code;
            EXPECT_EQ(i % c.row_step, 0) << c.code;
            columns.insert(j);
            rows.insert(i);
        }
        EXPECT_EQ(*std::next(columns.begin()) - *columns.begin(), c.column_step) << c.code;
        EXPECT_EQ(*std::next(rows.begin()) - *rows.begin(), c.row_step) << c.code;
        EXPECT_NEAR(static_cast<double>(dots()), pi * 9 / (0.01 * c.column_step * c.row_step),
                    0.05 * pi * 9 / (0.01 * c.column_step * c.row_step))
            << c.code;
    }
}

TEST_F(PieGraph, UnitsOfRadiusAndCentre) {
    // Percent of the window (the default, and \-WORLD): a window 20 wide, radius 10 -> 2.
    wide_page();
    for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
             {"XLWIND", -10}, {"XUWIND", 10}, {"YLWIND", -10}, {"YUWIND", 10}})
        ASSERT_EQ(setnam(name, value), 0) << name;
    for (const char* line : {"PIEGRAPH\\PERCENT v e f c o 10 50 75", "PIEGRAPH\\-WORLD v e f c o 10 50 75",
                             "PIEGRAPH v e f c o 10 50 75"}) {
        (void)run(line);
        ASSERT_EQ(outlines().size(), 3u) << line;
        expect_arc(outlines()[0], {0, 5}, 2, 0, 90);
    }
    // Graph units: the radius is a length along the x axis, 8 plot units for 100 data units.
    (void)run("PIEGRAPH\\GRAPH v e f c o 25 50 50");
    ASSERT_EQ(outlines().size(), 3u);
    expect_arc(outlines()[0], {5, 5}, 2, 0, 90);
    // An unknown qualifier is warned about and left out of the echo line.
    EXPECT_EQ(run("PIEGRAPH\\WORLD\\ZZ v e f c o 2 0 0"), "     unknown qualifier: ZZ\n");
    EXPECT_EQ(echo().substr(0, 17), "PIEGRAPH\\WORLD v ");
}

TEST_F(PieGraph, ShorterVectorsWarnOnceEachAndLimitTheWedges) {
    vectors({1, 1, 1, 1, 1}, {0, 0, 0}, {0, 0, 0, 0, 0});
    std::string out = run("PIEGRAPH\\WORLD v e f c o 2 5 5");
    for (const char* what : {"explode vector", "fill pattern vector", "colour vector", "outline colour vector"})
        EXPECT_EQ(count(out, std::string("pie values vector length not equal to ") + what), 1) << what;
    EXPECT_EQ(count(out, "pie values vector"), 4);
    EXPECT_EQ(outlines().size(), 3u);
    ASSERT_EQ(put_vector("F", {0, 0, 0}), 0);
    ASSERT_EQ(put_vector("C", {1, 1, 1}), 0);
    ASSERT_EQ(put_vector("O", {1, 1, 1}), 0);
    out = run("PIEGRAPH\\WORLD v e f c o 2 5 5");
    EXPECT_EQ(count(out, "pie values vector length not equal to explode vector length"), 1);
    EXPECT_EQ(count(out, "pie values vector"), 1);
    EXPECT_EQ(outlines().size(), 3u);
}

TEST_F(PieGraph, RefusalsBeforeDrawing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_EQ(put_scalar("NANV", nan), 0);
    ASSERT_EQ(put_vector("VNEG", {1, -1, 2}), 0);
    ASSERT_EQ(put_vector("VZERO", {0, 0, 0}), 0);
    ASSERT_EQ(put_vector("VNAN", {1, nan, 2}), 0);
    ASSERT_EQ(put_vector("EINF", {0, inf, 0}), 0);
    ASSERT_EQ(put_vector("VHUGE", {1e308, 1e308, 1e308}), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PIEGRAPH\\WORLD v e f c o 0 5 5", "pie radius = 0"},
        {"PIEGRAPH\\WORLD v e f c o -1 5 5", "pie radius < 0"},
        {"PIEGRAPH\\WORLD vneg e f c o 2 5 5", "pie wedge value < 0"},
        {"PIEGRAPH\\WORLD vzero e f c o 2 5 5", "sum of pie wedge values = 0"},
        {"PIEGRAPH\\WORLD vnan e f c o 2 5 5", "pie wedge values vector is not a finite number"},
        {"PIEGRAPH\\WORLD vhuge e f c o 2 5 5", "pie wedge values vector is not a finite number"},
        {"PIEGRAPH\\WORLD v einf f c o 2 5 5", "explode percentage vector is not a finite number"},
        {"PIEGRAPH\\WORLD v e f c o nanv 5 5", "pie radius is not a finite number"},
        {"PIEGRAPH\\WORLD v e f c o 2 nanv 5", "x-coordinate of pie centre is not a finite number"},
        {"PIEGRAPH\\WORLD v e f c o 2 5 5 nanv", "starting angle is not a finite number"},
        {"PIEGRAPH\\WORLD v e f c o 1e39 5 5", "pie radius is not a finite number"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(run(line, 1), "     " + message + "\n") << line;
        EXPECT_FALSE(drawn()) << line;
        EXPECT_EQ(getnam("COLOUR"), 4.0f) << line;
    }
    // XMAX = XMIN leaves no length for a radius in graph units.
    ASSERT_EQ(setnam("XMAX", 0), 0);
    EXPECT_EQ(run("PIEGRAPH\\GRAPH v e f c o 2 5 5", 1), "     pie radius is not a finite number\n");
    // A wedge may not need more than ten million vertices: the first one is refused.
    EXPECT_EQ(run("PIEGRAPH\\WORLD v e f c o 1e6 5 5", 1), "     allocating dynamic array space\n");
    EXPECT_FALSE(drawn());
    EXPECT_EQ(getnam("COLOUR"), 4.0f);
}

TEST_F(PieGraph, InterruptStopsAfterTheCurrentWedge) {
    ctrlc.ctrlc_called = 1;
    EXPECT_EQ(run("PIEGRAPH\\WORLD v e f c o 2 5 5"), "");
    EXPECT_EQ(outlines().size(), 1u);
    for (const std::string& call : log()) EXPECT_NE(call, "flush");
}

TEST_F(PieGraph, PickedCentreOnTheScreenOnly) {
    constexpr std::string_view keys =
        " Q = quit                 / = clear alphanumerics\n K = keyboard entry       X = display coordinates\n";
    events_ = {{3, 4, 'A'}};
    cursor_script.events = &events_;
    const std::string out = run("PIEGRAPH\\WORLD v e f c o 2");
    EXPECT_EQ(out, std::string(keys) + " Choose the location of the pie centre\n");
    ASSERT_EQ(outlines().size(), 3u);
    expect_arc(outlines()[0], {3, 4}, 2, 0, 90);
    // The picked coordinates join the line only while commands are stacked.
    EXPECT_EQ(echo(), "PIEGRAPH\\WORLD v e f c o 2");
    // The marker and its erasure reach the screen alone, before the pie.
    const Log all = log();
    std::size_t erased = 0, first_other = all.size();
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].rfind("level 1 0", 0) == 0) erased = k;
        if (first_other == all.size() && (all[k].rfind("m2 ", 0) == 0 || all[k].rfind("hc ", 0) == 0))
            first_other = k;
    }
    EXPECT_GT(erased, 0u);
    EXPECT_GT(first_other, erased);
    EXPECT_TRUE(to_bit_or_not.well);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);

    // Only x typed: y is picked.
    events_ = {{7, 6, 'A'}};
    EXPECT_EQ(run("PIEGRAPH\\WORLD v e f c o 2 3"), std::string(keys) + " Choose the y-coordinate of the pie centre\n");
    expect_arc(outlines().at(0), {3, 6}, 2, 0, 90);

    // Q quits: nothing drawn, nothing recorded, everything put back.
    events_ = {{5, 5, 'Q'}};
    EXPECT_EQ(run("PIEGRAPH\\WORLD v e f c o 2"), std::string(keys) + " Choose the location of the pie centre\n");
    EXPECT_FALSE(drawn());
    EXPECT_EQ(echo().find(" v "), std::string::npos);
    EXPECT_EQ(getnam("COLOUR"), 4.0f);
    EXPECT_TRUE(to_bit_or_not.well);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);
}

}  // namespace
