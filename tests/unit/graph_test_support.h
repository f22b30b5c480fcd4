// Shared by the graph drawing tests: temporary pool arrays made from plain values, a curve
// of x and y values for the renderer and the data-drawing entry, and the fixture of graph
// commands run on the recording device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/attributes.h"
#include "platform/interrupt.h"
#include "devices/crosshair.h"
#include "graph/curve_renderer.h"
#include "interp/settings.h"
#include "store/pool.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "vexel_test_support.h"

namespace graph_test {

// Linear axes from 0 to 8 on the page's 1..9, clipping on, a solid line, no symbols,
// histogram or error bars: the settings the curve tests draw under.
inline void set_plain_axes() {
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, float>>{{"XLAXIS", 1}, {"XUAXIS", 9}, {"YLAXIS", 1}, {"YUAXIS", 9},
                                                    {"XMIN", 0},   {"XMAX", 8},   {"YMIN", 0},   {"YMAX", 8},
                                                    {"XAUTO", 0},  {"YAUTO", 0},  {"XLOG", 0},   {"YLOG", 0},
                                                    {"CLIP", 1},   {"LINTYP", 1}, {"MASK", 0},   {"PMODE", 1},
                                                    {"HISTYP", 0}, {"ERRBAR", 0}, {"CHARSZ", 0.4f}})
        ASSERT_EQ(setnam(name, value), 0) << name;
}

inline std::int32_t temp_doubles(const std::vector<double>& v) {
    std::int32_t a = 0;
    EXPECT_EQ(get_temp_space(a, static_cast<std::int64_t>(v.size()), 8), 0);
    std::memcpy(r8_ptr(a), v.data(), v.size() * sizeof(double));
    return a;
}

inline std::int32_t temp_floats(const std::vector<float>& v) {
    std::int32_t a = 0;
    EXPECT_EQ(get_temp_space(a, static_cast<std::int64_t>(v.size()), 4), 0);
    std::memcpy(&r4d(std::int64_t{a} + 1), v.data(), v.size() * sizeof(float));
    return a;
}

inline std::int32_t temp_codes(const std::vector<signed char>& v) {
    std::int32_t a = 0;
    EXPECT_EQ(get_temp_space(a, static_cast<std::int64_t>(v.size()), 1), 0);
    std::memcpy(l1_ptr(a), v.data(), v.size());
    return a;
}

inline CurveArrays curve_of(const std::vector<double>& x, const std::vector<double>& y) {
    CurveArrays c;
    c.initx = temp_doubles(x);
    c.inity = temp_doubles(y);
    c.npt = static_cast<std::int32_t>(x.size());
    return c;
}

// A graph command on the recording device: fresh variable tables and attribute table with
// the given attributes set; the settings block, the scripted cursor and the interrupt flag
// are given back afterwards.
class GraphCommandFixture : public RecordingFixture {
protected:
    void start(std::initializer_list<std::pair<const char*, float>> attributes) {
        saved_ = miscellaneous;
        ASSERT_EQ(create_first_tables(), 0);
        vexeli();
        for (const auto& [name, value] : attributes) ASSERT_EQ(setnam(name, value), 0) << name;
    }
    void TearDown() override {
        cursor_script = {};
        ctrlc.ctrlc_called = 0;
        delete_temp_space();
        miscellaneous = saved_;
        vexeli();
        RecordingFixture::TearDown();
    }
    Miscellaneous saved_;
};

}  // namespace graph_test
