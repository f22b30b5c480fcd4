// The pixel-to-graph map and the reference frame of DIGITIZE (digitize_frame.h).
#include "draw/digitize_frame.h"

#include <cstddef>

namespace {

// The determinant of the 3 by 3 matrix with columns c0, c1, c2.
double det3(const std::array<double, 3>& c0, const std::array<double, 3>& c1, const std::array<double, 3>& c2) {
    return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
           c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
}

// Index of the smallest (largest when `largest`) value; strict comparisons from the first.
std::size_t extreme(const std::array<double, 3>& v, bool largest) {
    std::size_t k = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (largest ? v[i] > v[k] : v[i] < v[k]) k = i;
    return k;
}

}  // namespace

int coordinate_transform(const ReferencePoints& refs, PixelMap& map) {
    const std::array<double, 3> ones{1.0, 1.0, 1.0};
    const auto& x = refs.px;
    const auto& y = refs.py;
    // The determinant of the matrix with rows (1, column, row), written out.
    const double d = x[0] * y[1] - x[1] * y[0] - (y[1] - y[0]) * x[2] + (x[1] - x[0]) * y[2];
    if (d == 0.0) return 0;
    map.a = det3(refs.gx, x, y) / d;
    map.b = det3(ones, refs.gx, y) / d;
    map.c = det3(ones, x, refs.gx) / d;
    map.d = det3(refs.gy, x, y) / d;
    map.e = det3(ones, refs.gy, y) / d;
    map.f = det3(ones, x, refs.gy) / d;
    return 1;
}

ReferenceFrame reference_frame(const ReferencePoints& refs, std::int32_t width, std::int32_t height) {
    std::array<double, 3> h{};
    for (std::size_t k = 0; k < h.size(); ++k) h[k] = height - refs.py[k];
    const std::size_t left = extreme(refs.px, false), right = extreme(refs.px, true);
    const std::size_t low = extreme(h, false), high = extreme(h, true);
    const double w = width, ht = height;
    ReferenceFrame f;
    f.xlaxis = static_cast<float>(refs.px[left] / w * 100.0);
    f.xuaxis = static_cast<float>(refs.px[right] / w * 100.0);
    f.ylaxis = static_cast<float>(h[low] / ht * 100.0);
    f.yuaxis = static_cast<float>(h[high] / ht * 100.0);
    f.xmin = static_cast<float>(refs.gx[left]);
    f.xmax = static_cast<float>(refs.gx[right]);
    f.ymin = static_cast<float>(refs.gy[low]);
    f.ymax = static_cast<float>(refs.gy[high]);
    return f;
}
