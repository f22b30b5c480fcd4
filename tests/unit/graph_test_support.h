// Shared by the graph drawing tests: temporary pool arrays made from plain values and a
// curve of x and y values for the renderer and the data-drawing entry.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graph/curve_renderer.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace graph_test {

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

}  // namespace graph_test
