// Shared fixture of the axis, number-label and text-placement tests: a 30 x 30 page seen
// whole by monitor 1 through the recording device, so every pen move arrives unclipped in
// plot units, and every text handed to the text drawers noted. Records the fixture changes
// are put back afterwards.
#pragma once

#include "core/device_ranges.h"
#include "core/pen.h"
#include "core/text_probe.h"
#include "devices/plot_devices.h"
#include "devices/recording_device.h"

#include <cmath>
#include <string>
#include <vector>

namespace axes_test {

struct Pen {
    float x, y;
    int ipen;
};

class Recording {
public:
    Recording()
        : m1_(plotmonitor), m2_(plotmonitor2), page_(hardcopyrange), range_(monitorrange), well_(to_bit_or_not),
          clear_(plot_clear), clear_a_(plot_clear_a) {
        plotmonitor = {1, 6};
        plotmonitor2 = {0, 7};
        hardcopyrange = {0, 30, 0, 30, 1};
        monitorrange = {0, 30, 0, 30, 0, 30, 0, 30};
        to_bit_or_not.well = false;
        plot_clear.clear = false;
        plot_clear_a = {true, true, true, true};
        install_recording_device(&device_);
        text_probe.calls = &texts;
    }
    ~Recording() {
        install_recording_device(nullptr);
        text_probe.calls = nullptr;
        plotmonitor = m1_;
        plotmonitor2 = m2_;
        hardcopyrange = page_;
        monitorrange = range_;
        to_bit_or_not = well_;
        plot_clear = clear_;
        plot_clear_a = clear_a_;
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // The moves (3) and draws (2) that reached the screen, texts' strokes included.
    std::vector<Pen> pens() const {
        std::vector<Pen> out;
        for (const RecordedCall& c : device_.calls)
            if (c.kind == RecordedCall::Kind::Monitor && c.which == 1) out.push_back({c.x, c.y, c.ipen});
        return out;
    }
    std::vector<std::string> text_strings() const {
        std::vector<std::string> out;
        for (const TextCall& t : texts) out.push_back(t.text);
        return out;
    }

    std::vector<TextCall> texts;

private:
    RecordingDevice device_;
    PlotMonitor m1_;
    PlotMonitor2 m2_;
    HardcopyRange page_;
    MonitorRange range_;
    ToBitOrNot well_;
    PlotClear clear_;
    PlotClearA clear_a_;
};

inline bool near(float a, float b, float tol = 1e-4f) { return std::fabs(a - b) <= tol; }

}  // namespace axes_test
