// The legend lines of CONTOUR (LEGFRMT and the scale factor it leaves) and the area and
// volume measures on the interpolated mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "contour/contour_legend.h"
#include "interp/settings.h"

namespace {

class ContourLegendText : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = miscellaneous;
        format("1PE10.3");
        miscellaneous.labsiz = 1.5f;
    }
    void TearDown() override { miscellaneous = saved_; }
    static void format(std::string_view f) {
        miscellaneous.lgfrmt = f;
        miscellaneous.nlgfrmt = static_cast<std::int32_t>(f.size());
    }
    static std::string text(bool areas, bool volumes) {
        std::string t;
        EXPECT_EQ(contour_legend_text(3, 0.25, 12.5, 42.0, areas, volumes, t), 0);
        return t;
    }
    Miscellaneous saved_;
};

TEST_F(ContourLegendText, ColumnsAsAsked) {
    EXPECT_EQ(text(true, true), " 3= 2.500E-01  12.5  42.0");
    EXPECT_EQ(text(true, false), " 3= 2.500E-01  12.5");
    // The percentage is not scaled by the 1P of the level's format.
    EXPECT_EQ(text(false, true), " 3= 2.500E-01  42.0");
    EXPECT_EQ(text(false, false), " 3= 2.500E-01");
    miscellaneous.labsiz = 0.0f;
    EXPECT_EQ(text(true, false), " 2.500E-01  12.5");
}

TEST_F(ContourLegendText, FormatThatDoesNotSuitFails) {
    format("A5");
    std::string t;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(contour_legend_text(1, 0.5, 0, 0, false, false, t), 1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("error writing legend"), std::string::npos);
}

TEST(ContourMesh, TwoByTwoMeshesElevenByEleven) {
    // z(row, column) by columns: 1 2 / 3 4.
    const std::vector<double> z{1, 3, 2, 4};
    const ContourMesh mesh{z.data(), 2, 1, 2, 1, 2, 10, 10};
    const std::array<double, 3> levels{0.0, 2.55, -1.0};
    std::array<double, 3> counts{}, sums{};
    double totarea = 0, totvolm = 0;
    ASSERT_TRUE(contour_mesh_sums(mesh, levels, counts, sums, totarea, totvolm));
    EXPECT_EQ(totarea, 121.0);
    EXPECT_EQ(counts[0], 121.0);  // a non-negative level below all values: 100 %
    EXPECT_NEAR(totvolm, 121.0 * 2.5, 1e-9);
    EXPECT_NEAR(sums[0], totvolm, 1e-9);
    // Above 2.55: the mesh points (a, b) with a + 2b >= 16.
    EXPECT_EQ(counts[1], 58.0);
    EXPECT_EQ(counts[2], 0.0);  // a negative level counts the values below it
}

TEST(ContourMesh, NonFiniteValuesAreLeftOut) {
    const std::vector<double> z{1, NAN, 2, 4};
    const ContourMesh mesh{z.data(), 2, 1, 2, 1, 2, 1, 1};
    const std::array<double, 1> levels{1.5};
    std::array<double, 1> counts{}, sums{};
    double totarea = 0, totvolm = 0;
    ASSERT_TRUE(contour_mesh_sums(mesh, levels, counts, sums, totarea, totvolm));
    EXPECT_EQ(totarea, 3.0);
    EXPECT_EQ(counts[0], 2.0);
    EXPECT_EQ(totvolm, 7.0);
}

}  // namespace
