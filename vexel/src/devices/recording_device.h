// The recording device: a test seam that stands in the place of both monitor slots and of
// the bitmap writer and logs, in order, every call the pen primitive and the page protocol
// make there. Only the unit tests install it (install_recording_device); no command or
// environment variable reaches it.
#pragma once

#include <array>
#include <vector>

struct RecordedCall {
    enum class Kind { Monitor, Hardcopy, PageStart, Flush, Colour, Level };
    Kind kind;
    int which;        // monitor 1 or 2; 3 the bitmap
    float x, y;       // Monitor: the point in plot units
    int ipen;         // Monitor: pen 2, 3, 20; Colour: colour of monitor 1; Level: the level
    std::array<int, 4> pixels;  // Hardcopy: ix1, iy1, ix2, iy2; Colour: [0] colour of monitor 2
};

class RecordingDevice {
public:
    virtual ~RecordingDevice() = default;
    virtual void record(const RecordedCall& call) { calls.push_back(call); }
    std::vector<RecordedCall> calls;
};

namespace recording_detail {
inline RecordingDevice* installed = nullptr;
}

// nullptr takes it out again.
inline void install_recording_device(RecordingDevice* device) { recording_detail::installed = device; }
inline RecordingDevice* recording_device() { return recording_detail::installed; }
