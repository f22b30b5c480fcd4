// The single-key loop of 3DPLOT: turns by one step or a whole animated turn, zoom, the
// angle increment, eye distance, label height and marker size asked for on the terminal,
// the menu, the save of the current view to the hardcopy outputs, and Q. Keys and answers
// come through ThreeDInput: the terminal's (read_key, and list-directed reads of
// plot_input_unit) for the command, a scripted one in the unit tests.
#pragma once

#include <cstdint>
#include <optional>

#include "contour/three_d_scene.h"
#include "platform/fortran_format.h"
#include "platform/recio.h"

class ThreeDInput {
public:
    virtual ~ThreeDInput() = default;
    // The next key; nullopt once the key input has ended for good.
    virtual std::optional<char> key() = 0;
    // One number in free form into item: Ok, Error (the answer is no number) or EndOfFile
    // (also when the interrupt key abandons the answer).
    virtual recio::Read number(recio::InItem item) = 0;
};

// Keys from read_key with type-ahead discarded (a wait the interrupt key ends is no key and
// the loop waits again); answers by a list-directed read of plot_input_unit.
class ThreeDTerminalInput final : public ThreeDInput {
public:
    std::optional<char> key() override;
    recio::Read number(recio::InItem item) override;
};

// The output paths as found when the command started: the save draws on them.
struct ThreeDOutputs {
    bool well = false;
    std::int32_t imonitor = 0;
    std::int32_t imonitor2 = 0;
};

// A full turn never takes more steps than this: an animation cannot be interrupted.
inline constexpr int three_d_max_turn_steps = 3600;
// The steps of a full turn with increment ainc: 360 / ainc truncated, none for an
// increment of 0 or below or a count that is not finite, at most three_d_max_turn_steps.
int three_d_turn_steps(double ainc);

// Rebuilds the scene in the starting orientation, draws it (flushed) and writes the menu.
void three_d_start_view(ThreeDScene& scene);
// Runs the key loop until Q or the end of the key input.
void three_d_key_loop(ThreeDScene& scene, ThreeDInput& input, const ThreeDOutputs& saved);
