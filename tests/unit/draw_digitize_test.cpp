// The arithmetic of DIGITIZE: the pixel-to-graph map through three reference points, the
// axis box and ranges they give, and the reading of typed coordinate pairs.
#include <gtest/gtest.h>

#include <string>

#include "draw/digitize_frame.h"
#include "draw/digitize_png.h"

namespace {

ReferencePoints refs(std::array<double, 3> px, std::array<double, 3> py, std::array<double, 3> gx,
                     std::array<double, 3> gy) {
    ReferencePoints r;
    r.px = px;
    r.py = py;
    r.gx = gx;
    r.gy = gy;
    return r;
}

}  // namespace

TEST(DigitizeMap, SolvesThroughTheReferencePoints) {
    // Rows grow downwards: the frame whose y grows upwards gets a negative f.
    PixelMap m;
    ASSERT_EQ(coordinate_transform(refs({0, 100, 0}, {0, 0, 100}, {0, 10, 0}, {10, 10, 0}), m), 1);
    EXPECT_DOUBLE_EQ(m.x(50, 50), 5.0);
    EXPECT_DOUBLE_EQ(m.y(50, 50), 5.0);
    EXPECT_DOUBLE_EQ(m.f, -0.1);
    // A sheared, rotated frame is reproduced at every reference point and interpolated between.
    const ReferencePoints r = refs({13, 402, 77}, {311, 290, 41}, {-1.5, 7.25, 3}, {2, 40, -9});
    ASSERT_EQ(coordinate_transform(r, m), 1);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(m.x(r.px[k], r.py[k]), r.gx[k], 1e-12);
        EXPECT_NEAR(m.y(r.px[k], r.py[k]), r.gy[k], 1e-12);
    }
    EXPECT_NEAR(m.x((13 + 402) / 2.0, (311 + 290) / 2.0), (-1.5 + 7.25) / 2, 1e-12);
}

TEST(DigitizeMap, RefusesPointsOnOneLine) {
    PixelMap m;
    m.a = 42;
    for (const ReferencePoints& r : {refs({0, 100, 200}, {0, 50, 100}, {0, 1, 2}, {0, 1, 2}),
                                     refs({5, 5, 5}, {1, 2, 3}, {0, 1, 2}, {0, 1, 2}),
                                     refs({7, 7, 9}, {3, 3, 1}, {0, 1, 2}, {0, 1, 2})}) {
        EXPECT_EQ(coordinate_transform(r, m), 0);
        EXPECT_EQ(m.a, 42);
    }
}

TEST(DigitizeFrame, AxisBoxAndRangesFromTheExtremePoints) {
    // Columns 100, 400, 100 of 500: 20 % to 80 %; the tie between points 1 and 3 goes to
    // point 1, for the x range and, among rows 300, 300, 50 of 400, for the y range.
    const ReferenceFrame f = reference_frame(refs({100, 400, 100}, {300, 300, 50}, {20, 80, 99}, {0, 7, 100}), 500, 400);
    EXPECT_FLOAT_EQ(f.xlaxis, 20);
    EXPECT_FLOAT_EQ(f.xuaxis, 80);
    EXPECT_FLOAT_EQ(f.ylaxis, 25);
    EXPECT_FLOAT_EQ(f.yuaxis, 87.5);
    EXPECT_FLOAT_EQ(f.xmin, 20);
    EXPECT_FLOAT_EQ(f.xmax, 80);
    EXPECT_FLOAT_EQ(f.ymin, 0);
    EXPECT_FLOAT_EQ(f.ymax, 100);
    // Reversed graph coordinates stay with their points.
    const ReferenceFrame g = reference_frame(refs({400, 100, 250}, {10, 390, 200}, {-3, 3, 0}, {-5, 5, 0}), 500, 400);
    EXPECT_FLOAT_EQ(g.xlaxis, 20);
    EXPECT_FLOAT_EQ(g.yuaxis, 97.5);
    EXPECT_FLOAT_EQ(g.xmin, 3);
    EXPECT_FLOAT_EQ(g.xmax, -3);
    EXPECT_FLOAT_EQ(g.ymin, 5);
    EXPECT_FLOAT_EQ(g.ymax, -5);
}

TEST(DigitizeInput, CoordinatePairs) {
    struct Case {
        std::string line;
        bool ok;
        double x, y;
    };
    const Case cases[] = {
        {"20 0", true, 20, 0},     {"  -1.5e2\t+3.25  ", true, -150, 3.25}, {"4,5", true, 4, 5},
        {"4 , 5", true, 4, 5},     {"", false, 0, 0},                      {"7", false, 0, 0},
        {"1 2 3", false, 0, 0},    {"x 2", false, 0, 0},                    {"1 2q", false, 0, 0},
        {"nan 1", false, 0, 0},    {"1 inf", false, 0, 0},                  {"1e999 2", false, 0, 0},
        {"1,,2", false, 0, 0},
    };
    for (const Case& c : cases) {
        double x = -1, y = -1;
        EXPECT_EQ(parse_coordinate_pair(c.line, x, y), c.ok) << "'" << c.line << "'";
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.line;
            EXPECT_EQ(y, c.y) << c.line;
        }
    }
}
