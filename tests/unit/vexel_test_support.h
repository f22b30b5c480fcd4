// Shared fixture of the graphics tests: a 10 x 10 page seen whole by both monitors and
// the bitmap (identity transformations), the recording device installed, and the log of
// recorded calls as short texts. Every record the fixture changes is put back afterwards.
#pragma once

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/recording_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

inline std::string format_call(const RecordedCall& c) {
    char buf[96];
    switch (c.kind) {
    case RecordedCall::Kind::Monitor:
        std::snprintf(buf, sizeof buf, "m%d %d %g %g", c.which, c.ipen, static_cast<double>(c.x), static_cast<double>(c.y));
        break;
    case RecordedCall::Kind::Hardcopy:
        std::snprintf(buf, sizeof buf, "hc %d %d %d %d", c.pixels[0], c.pixels[1], c.pixels[2], c.pixels[3]);
        break;
    case RecordedCall::Kind::PageStart: std::snprintf(buf, sizeof buf, "page %d", c.which); break;
    case RecordedCall::Kind::Flush: std::snprintf(buf, sizeof buf, "flush"); break;
    case RecordedCall::Kind::Colour: std::snprintf(buf, sizeof buf, "colour %d %d", c.ipen, c.pixels[0]); break;
    case RecordedCall::Kind::Level: std::snprintf(buf, sizeof buf, "level %d %d", c.which, c.ipen); break;
    }
    return buf;
}

// A test draws through the library, the installed device collects the calls, and the filters below
// turn them into texts in the order they were made. Use clear_log() to leave out the calls of a
// setup step.
class RecordingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The values fill Saved by position, so their order must match its members; a new record
        // needs a place in both lists and in TearDown.
        saved_ = Saved{plotmonitor, plotmonitor2, hardcopyrange, monitorrange, monitor2range, plot_to_hardcopy,
                       to_bit_or_not, plot_clear, plot_clear_a, plot_previous, plot_hardcopy_linewidth, plot_x_size};
        plotmonitor = {1, 6};
        plotmonitor2 = {14, 7};
        hardcopyrange = {0, 10, 0, 10, 1};
        monitorrange = {0, 10, 0, 10, 0, 10, 0, 10};
        monitor2range = monitorrange;
        plot_to_hardcopy = AffineMap{};
        to_bit_or_not.well = true;
        plot_clear.clear = false;
        plot_clear_a = {true, true, true, true};
        plot_previous = {};
        plot_hardcopy_linewidth.lwidth = 0;
        plothardcopy.xlast = plothardcopy.ylast = 0;
        install_recording_device(&device);
    }
    void TearDown() override {
        // The library holds a pointer to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        install_recording_device(nullptr);
        plotmonitor = saved_.m1;
        plotmonitor2 = saved_.m2;
        hardcopyrange = saved_.page;
        monitorrange = saved_.r1;
        monitor2range = saved_.r2;
        plot_to_hardcopy = saved_.hp;
        to_bit_or_not = saved_.well;
        plot_clear = saved_.clear;
        plot_clear_a = saved_.clear_a;
        plot_previous = saved_.previous;
        plot_hardcopy_linewidth = saved_.width;
        plot_x_size = saved_.xsize;
    }

    // A page from -100 to 100 on both axes, for figures around the origin.
    void wide_page() {
        // Call it before drawing. It changes only the ranges and keeps the identity map to the
        // hardcopy; TearDown puts the old ranges back.
        hardcopyrange = {-100, 100, -100, 100, 1};
        monitorrange = {-100, 100, -100, 100, -100, 100, -100, 100};
        monitor2range = monitorrange;
    }

    // The empty prefix matches each text, so this is the whole log.
    Log log() const { return select(""); }
    Log monitor1() const { return select("m1 "); }
    Log hardcopy() const { return select("hc "); }
    // Gives the calls themselves, for checks that need more than the six digits %g leaves in the
    // texts.
    std::vector<RecordedCall> monitor1_calls() const {
        std::vector<RecordedCall> out;
        for (const auto& c : device.calls)
            if (c.kind == RecordedCall::Kind::Monitor && c.which == 1) out.push_back(c);
        return out;
    }
    // Counts page starts of both monitors together.
    int pages() const { return static_cast<int>(select("page ").size()); }
    void clear_log() { device.calls.clear(); }

    RecordingDevice device;

private:
    Log select(const std::string& prefix) const {
        Log out;
        for (const auto& c : device.calls) {
            const std::string text = format_call(c);
            // Searching backwards from position 0 can match only there, which makes this a test
            // for the start of the text.
            if (text.rfind(prefix, 0) == 0) out.push_back(text);
        }
        return out;
    }
    struct Saved {
        PlotMonitor m1;
        PlotMonitor2 m2;
        HardcopyRange page;
        MonitorRange r1, r2;
        AffineMap hp;
        ToBitOrNot well;
        PlotClear clear;
        PlotClearA clear_a;
        PlotPrevious previous;
        PlotHardcopyLinewidth width;
        PlotXSize xsize;
    };
    Saved saved_{};
};
