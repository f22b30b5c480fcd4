// FIGURE on the recording device: typed points in each unit code reach the screen and the
// plot file as the right polyline, and the command leaves outputs and COLOUR as it found
// them. The fixture's page and window run from 0 to 10 plot units; the axes from 1 to 9
// show 0..100 in x and y.
#include "graph_test_support.h"
#include "store_test_support.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/attributes.h"
#include "devices/crosshair.h"
#include "draw/draw_commands.h"
#include "interp/settings.h"

namespace {

struct Point {
    float x, y;
    bool operator==(const Point&) const = default;
};

class FigureCommand : public graph_test::GraphCommandFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        start({{"XLWIND", 0}, {"XUWIND", 10}, {"YLWIND", 0}, {"YUWIND", 10}, {"XLAXIS", 1}, {"XUAXIS", 9},
               {"YLAXIS", 1}, {"YUAXIS", 9}, {"XMIN", 0}, {"XMAX", 100}, {"YMIN", 0}, {"YMAX", 100}});
        miscellaneous.colour = 4;
        miscellaneous.ipfill = 0;
    }
    std::string run(const std::string& line, int status = 0) {
        clear_log();
        return store_test::run_line(line, figure, status);
    }
    // The points of the first pen run (a move and the draws after it) on monitor which.
    std::vector<Point> first_run(int which) const {
        std::vector<Point> out;
        for (const RecordedCall& c : device.calls) {
            if (c.kind != RecordedCall::Kind::Monitor || c.which != which) continue;
            if (c.ipen == 3) {
                if (out.size() > 1) break;
                out.clear();
            }
            if (c.ipen == 2 || c.ipen == 3) out.push_back({c.x, c.y});
        }
        return out;
    }
};

TEST_F(FigureCommand, TypedBoxInEachUnitCode) {
    struct Case {
        const char* line;
        std::vector<Point> box;
    };
    const Case cases[] = {
        {"FIGURE\\-CONFIRM BOX 10 10 90 90", {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}}},
        {"FIGURE\\-CONFIRM\\WORLD BOX 2 2 4 3", {{2, 2}, {4, 2}, {4, 3}, {2, 3}, {2, 2}}},
        {"FIGURE\\-CONFIRM\\GRAPH BOX 0 0 50 100", {{1, 1}, {5, 1}, {5, 9}, {1, 9}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), "");
        EXPECT_EQ(first_run(1), c.box);
        EXPECT_EQ(first_run(2), c.box);  // the plot file too
        EXPECT_EQ(getnam("COLOUR"), 4.0f);
        EXPECT_TRUE(to_bit_or_not.well);
        EXPECT_EQ(plotmonitor2.imonitor2, 14);
    }
}

TEST_F(FigureCommand, ShapesByType) {
    // POLYGON 3.9: a triangle (three vertices and the closing point).
    EXPECT_EQ(run("FIGURE\\-CONFIRM\\WORLD POLYGON 3.9 5 5 7 5"), "");
    EXPECT_EQ(first_run(1).size(), 4u);
    // A is an arc, ARR an arrow (an open head: base, tip, one barb, tip, the other barb).
    EXPECT_EQ(run("FIGURE\\-CONFIRM\\WORLD A 5 5 7 5 5 7"), "");
    EXPECT_EQ(first_run(1).front(), (Point{7, 5}));
    EXPECT_GT(first_run(1).size(), 20u);
    miscellaneous.arrotyp = 0;
    miscellaneous.arrolen = 0.2f;
    miscellaneous.arrowid = 0.15f;
    EXPECT_EQ(run("FIGURE\\-CONFIRM\\WORLD ARR 2 2 6 2"), "");
    std::set<std::pair<float, float>> arrow;
    for (const RecordedCall& c : monitor1_calls())
        if (c.ipen == 2 || c.ipen == 3) arrow.insert({c.x, c.y});
    EXPECT_EQ(arrow.size(), 4u);  // base, tip and the two barbs
    EXPECT_TRUE(arrow.count({2, 2}) && arrow.count({6, 2}));
    // A zero-length arrow draws nothing.
    EXPECT_EQ(run("FIGURE\\-CONFIRM\\WORLD ARROW 3 3 3 3"), "");
    EXPECT_TRUE(first_run(1).empty());
    // The circle's radius goes along x in graph units: 5 x-units are 0.4 plot units.
    EXPECT_EQ(run("FIGURE\\-CONFIRM\\GRAPH CIRCLE 5 50 50"), "");
    EXPECT_NEAR(first_run(1).front().x, 5.4f, 1e-5);
}

TEST_F(FigureCommand, PickedPointsAndQuit) {
    std::deque<CursorEvent> events{{3, 4, 'A'}, {6, 8, ' '}};
    cursor_script.events = &events;
    const std::string out = run("FIGURE\\-CONFIRM\\WORLD BOX");
    EXPECT_NE(out.find(" Choose the location of the first box corner\n"), std::string::npos);
    EXPECT_NE(out.find(" Choose the location of the opposite box corner\n"), std::string::npos);
    EXPECT_EQ(first_run(2), (std::vector<Point>{{3, 4}, {6, 4}, {6, 8}, {3, 8}, {3, 4}}));
    // Q at the second point: nothing reaches the plot file, everything is put back.
    events = {{3, 4, 'A'}, {0, 0, 'q'}};
    run("FIGURE\\-CONFIRM\\WORLD BOX");
    EXPECT_TRUE(first_run(2).empty());
    EXPECT_EQ(getnam("COLOUR"), 4.0f);
    EXPECT_TRUE(to_bit_or_not.well);
    EXPECT_EQ(plotmonitor2.imonitor2, 14);
}

}  // namespace
