// Degree trigonometry: the single-precision conversion factors must show in the results
// (cosd(90) is not 0), because scripts and stored results depend on these exact values.
#include "interp/degree_trig.h"

#include <gtest/gtest.h>

TEST(InterpDegreeTrig, UsesSinglePrecisionFactors) {
    struct Case { const char* what; double got; double want; };
    const Case cases[] = {
        {"cosd(90)", cosd(90.0), 1.2167964475066282e-08},
        {"sind(30)", sind(30.0), 0.4999999964874112},
        {"tand(45)", tand(45.0), 0.9999999878320356},
        {"asind(1)", asind(1.0), 90.00000105055241},
        {"acosd(0)", acosd(0.0), 90.00000105055241},
        {"atand(1)", atand(1.0), 45.00000052527621},
        {"atan2d(1,-1)", atan2d(1.0, -1.0), 135.00000157582863},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
}

TEST(InterpDegreeTrig, Atan2dTakesTheQuadrantFromBothSigns) {
    EXPECT_NEAR(atan2d(-1.0, -1.0), -135.0, 1e-5);
    EXPECT_NEAR(atan2d(1.0, 0.0), 90.0, 1e-5);
    EXPECT_NEAR(atan2d(0.0, -1.0), 180.0, 1e-5);
    EXPECT_NEAR(atan2d(-1.0, 1.0), -45.0, 1e-5);
}
