// 3DPLOT x y z p {c}: a point cloud in perspective inside a box frame, on the screen only,
// turned and zoomed with single keys (three_d_keys.cpp) until Q. Fetches and checks the
// operands, builds the scene (three_d_scene.cpp) and puts the output paths, kirn
// recording and COLOUR back on every way out. Called by the 3DPLOT front end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "contour/contour_commands.h"
#include "contour/operand_fields.h"
#include "contour/three_d_keys.h"
#include "contour/three_d_plot.h"
#include "contour/three_d_scene.h"
#include "core/attributes.h"
#include "devices/kirn_drawing.h"
#include "devices/plot_devices.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "3DPLOT";

// While the command runs only the screen is drawn on; its end (also after a failure) frees
// the work arrays and puts the output paths, recording and COLOUR back.
class ScreenOnly {
public:
    ScreenOnly()
        : saved_{to_bit_or_not.well, plotmonitor.imonitor, plotmonitor2.imonitor2}, colr_(getnam("COLOUR")) {
        to_bit_or_not.well = false;
        plotmonitor2.imonitor2 = 0;
        dwg_output("OFF");
    }
    ScreenOnly(const ScreenOnly&) = delete;
    ScreenOnly& operator=(const ScreenOnly&) = delete;
    ~ScreenOnly() {
        delete_temp_space();
        to_bit_or_not.well = saved_.well;
        plotmonitor2.imonitor2 = saved_.imonitor2;
        plotmonitor.imonitor = saved_.imonitor;
        dwg_output("ON");
        (void)setnam("COLOUR", colr_);
    }
    const ThreeDOutputs& saved() const { return saved_; }
    float colour() const { return colr_; }

private:
    ThreeDOutputs saved_;
    float colr_;
};

struct Operands {
    std::string echo{routine};
    int npt = 0;
};

// Fetches the vector of field f and adds its text to the echo line.
int fetch(Operands& o, int f, std::string_view what, std::int32_t& address, int& length) {
    const std::size_t i = open_operand_field(f);
    ParseInputLine& p = parseinputline;
    if (get_vector(p.strings[i], p.lenst[i], p.itype[i], routine, what, address, length) != 0) return 1;
    o.echo += " " + store_cmd::field(f);
    store_cmd::set_echo_line(o.echo);
    return 0;
}

int unequal_lengths() {
    error_message(routine, "vector lengths must all be equal");
    return 1;
}

// A coordinate that is not finite would make every range and the whole picture NaN.
int check_finite(int f, std::int32_t address, int length) {
    const std::span<const double> v{r8_ptr(address), static_cast<std::size_t>(length)};
    if (std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); })) return 0;
    error_message(routine, store_cmd::field(f) + " holds a value that is not a finite number");
    return 1;
}

int fetch_coordinate(Operands& o, int f, std::string_view what, std::int32_t& address) {
    int length = 0;
    if (fetch(o, f, what, address, length) != 0) return 1;
    if (f == 2) o.npt = length;
    else if (length != o.npt) return unequal_lengths();
    return check_finite(f, address, length);
}

int read_operands(ThreeDScene& s, Operands& o, bool colours_given) {
    if (fetch_coordinate(o, 2, "independent (x) vector", s.x) != 0) return 1;
    if (fetch_coordinate(o, 3, "dependent (y) vector", s.y) != 0) return 1;
    if (fetch_coordinate(o, 4, "height (z) vector", s.z) != 0) return 1;
    int length = 0;
    if (fetch(o, 5, "pen (p) vector", s.p, length) != 0) return 1;
    if (length != o.npt) return unequal_lengths();
    s.npt = o.npt;
    if (colours_given) {
        if (fetch(o, 6, "colour (c) vector", s.c, length) != 0) return 1;
        // Colours 1 .. npt - 1 are read; a single point reads colour 1.
        if ((length != s.npt && length != s.npt - 1) || length < 1) return unequal_lengths();
        return 0;
    }
    if (get_temp_space(s.c, s.npt, 8) != 0) return 1;
    std::fill_n(r8_ptr(s.c), s.npt, static_cast<double>(s.colr));
    return 0;
}

}  // namespace

int three_d_plot_with(ThreeDInput& input) {
    const bool colours_given = parseinputline.nfld == 6;
    store_cmd::set_echo_line(routine);
    const ScreenOnly paths;
    ThreeDScene scene;
    scene.colr = paths.colour();
    scene.size = getnam("CHARSZ");
    Operands operands;
    if (read_operands(scene, operands, colours_given) != 0) return 1;
    write_stack_line(operands.echo);
    if (three_d_build(scene) != 0) return 1;
    three_d_start_view(scene);
    three_d_key_loop(scene, input, paths.saved());
    return 0;
}

int three_d_plot() {
    ThreeDTerminalInput terminal;
    return three_d_plot_with(terminal);
}
