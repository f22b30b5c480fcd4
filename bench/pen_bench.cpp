// Speed of the pen primitive: 10^6 draws through plot_r inside the page into a counting
// device on monitor 1, against a plain C++ loop doing the same inside tests, transform and
// clamp on the same points. Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws in one pass of either benchmark. With 10^6 of them, a time of 5 ms an iteration reads
// directly as 5 ns a draw.
constexpr int points = 1000000;

struct Counter {
    long long strokes = 0;
    double sum = 0.0;
};
// Shared by both benchmarks and held globally because the device hook is a plain function with no
// state of its own. Each benchmark must leave it zeroed for the next run.
Counter counter;

// Adding up both coordinates makes the result depend on the transform and clamp, so that work
// can't be dropped as unused.
void count_pen(MonitorSlot&, float xm, float ym, int) {
    ++counter.strokes;
    counter.sum += static_cast<double>(xm) + static_cast<double>(ym);
}
void nothing(MonitorSlot&) {}
bool no_colour(MonitorSlot&, int) { return true; }
void no_level(MonitorSlot&, int) {}
void no_video(MonitorSlot&, bool) {}
const DeviceOps counting_ops{nothing, count_pen, nothing, no_colour, no_level, nothing, nothing, no_video};

struct Curve {
    std::vector<float> x, y;
};

// A spiral inside the 25 x 19 cm landscape page.
const Curve& curve() {
    // Built on the first call and kept. Both benchmarks call this before their timed loop, so the
    // sines and cosines are never measured.
    static const Curve c = [] {
        Curve k;
        k.x.resize(points);
        k.y.resize(points);
        for (int i = 0; i < points; ++i) {
            const double t = i * 1e-4;
            // The radius grows from 1 to just under 11, so x stays within 1.5 to 23.5; y likewise
            // stays within 0.5 to 18.5. No point reaches the page edge.
            k.x[static_cast<std::size_t>(i)] = static_cast<float>(12.5 + (1.0 + 10.0 * i / points) * std::cos(t));
            k.y[static_cast<std::size_t>(i)] = static_cast<float>(9.5 + (1.0 + 8.0 * i / points) * std::sin(t));
        }
        return k;
    }();
    return c;
}

// The start-up page: VT640 screen, no second output, no bitmap.
void configure() {
    bitmap_device.ibit = 0;
    to_bit_or_not.well = false;
    if (hardcopy_range(0, 400, 0, 587, 0, 25, 0, 19, -1) != 0) std::abort();
    float x0 = 4, x1 = 634, y0 = 0, y1 = 479;
    if (monitor_range(1, 6, 0, 400, 0, 587, x0, x1, y0, y1, -1) != 0) std::abort();
    plotmonitor2.imonitor2 = 0;
    override_monitor_device(1, &counting_ops);
    plot_clear.clear = false;
    plot_clear_a = {true, true, true, true};
}

void BM_PlotR(benchmark::State& state) {
    configure();
    const Curve& c = curve();
    for (auto _ : state) {
        // Pen 3 moves to the start without drawing, so a repeated pass doesn't join the spiral's
        // end to its beginning.
        plot_r(c.x[0], c.y[0], 3);
        for (int i = 1; i < points; ++i) plot_r(c.x[static_cast<std::size_t>(i)], c.y[static_cast<std::size_t>(i)], 2);
    }
    benchmark::DoNotOptimize(counter.sum);
    state.counters["strokes/iter"] = static_cast<double>(counter.strokes) / static_cast<double>(state.iterations());
    // The library may call this function several times with growing iteration counts; strokes left
    // over would inflate the next strokes/iter.
    counter = {};
}

// The product is non-negative when x lies between the limits, whichever is larger, edges included:
// for limits 25 and 0, x = 5 gives (-20)*(-5) = 100, x = 30 gives 5*(-30) = -150. A NaN coordinate
// fails.
bool inside(float x, float y, float x0, float x1, float y0, float y1) {
    return (x - x0) * (x1 - x) >= 0.0f && (y - y0) * (y1 - y) >= 0.0f;
}

void BM_PlainLoop(benchmark::State& state) {
    configure();
    const Curve& c = curve();
    const HardcopyRange& h = hardcopyrange;
    const MonitorRange& m = monitorrange;
    const AffineMap& t = plot_to_monitor;
    const MonitorSize& s = monitor_size;
    for (auto _ : state) {
        float xp = c.x[0], yp = c.y[0];
        for (int i = 1; i < points; ++i) {
            const float x = c.x[static_cast<std::size_t>(i)], y = c.y[static_cast<std::size_t>(i)];
            // The previous point is tested again on purpose, although the last pass has just done
            // it, to match the work being compared.
            if (inside(x, y, h.xminhp, h.xmaxhp, h.yminhp, h.ymaxhp) && inside(xp, yp, h.xminhp, h.xmaxhp, h.yminhp, h.ymaxhp) &&
                inside(x, y, m.xminmp, m.xmaxmp, m.yminmp, m.ymaxmp) && inside(xp, yp, m.xminmp, m.xmaxmp, m.yminmp, m.ymaxmp)) {
                const float xm = std::max(std::min(t.x_of(x, y), s.xmaxmsize), s.xminmsize);
                const float ym = std::max(std::min(t.y_of(x, y), s.ymaxmsize), s.yminmsize);
                ++counter.strokes;
                counter.sum += static_cast<double>(xm) + static_cast<double>(ym);
            }
            xp = x;
            yp = y;
        }
    }
    benchmark::DoNotOptimize(counter.sum);
    state.counters["strokes/iter"] = static_cast<double>(counter.strokes) / static_cast<double>(state.iterations());
    counter = {};
}

}  // namespace

BENCHMARK(BM_PlotR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
