// The DIGITIZE command: runs the image digitizing window, sets the graph's axis box and
// ranges from the three reference points, and stores the points as vectors of x, y and
// pen codes under the names of fields 2, 3 and 4 (a number or an empty field makes no
// vector). Called by the dispatcher's front end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/attributes.h"
#include "devices/png_viewer.h"
#include "draw/digitize_png.h"
#include "draw/draw_commands.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "DIGITIZE";
constexpr int capacity = 1000;

// One output vector named on the command line.
struct Output {
    bool named = false;
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};

// Fields 2 to 4: parses each text as an output name; the echo line gets every field given.
int read_outputs(std::array<Output, 3>& outputs, std::string& echo) {
    for (int i = 0; i < 3; ++i) {
        const int field = i + 2;
        const int type = store_cmd::field_type(field);
        if (type == field_empty) continue;
        if (type == field_text) {
            Output& o = outputs[static_cast<std::size_t>(i)];
            int index = 0, ier = 0;
            get_output_variable(store_cmd::field(field), index, o.ngroups, o.spec1, o.spec2, o.spec3, ier);
            if (ier != 0) {
                get_variable_error(routine, ier);
                return 1;
            }
            o.named = true;
            o.name = store_cmd::parsed_name();
        }
        echo += " " + store_cmd::field(field);
    }
    return 0;
}

// The axis box in percent and the fixed axis ranges of the reference points; autoscaling off.
void set_reference_frame(const DigitizedPoints& d) {
    const ReferenceFrame f = reference_frame(d.refs, d.width, d.height);
    (void)setnam("%XLAXIS", f.xlaxis);
    (void)setnam("%XUAXIS", f.xuaxis);
    (void)setnam("%YLAXIS", f.ylaxis);
    (void)setnam("%YUAXIS", f.yuaxis);
    (void)setnam("XAUTO", 0.0f);
    (void)setnam("YAUTO", 0.0f);
    (void)setnam("XMIN", f.xmin);
    (void)setnam("XMAX", f.xmax);
    (void)setnam("YMIN", f.ymin);
    (void)setnam("YMAX", f.ymax);
    miscellaneous.iauto = 0;
}

int store_vector(const Output& o, const std::vector<double>& values, const std::string& echo) {
    std::int32_t n = 0;
    std::int32_t address = 0;
    if (checked_narrow(values.size(), n) != 0 || get_temp_space(address, n, 8) != 0) {
        error_message(routine, "creating dynamic array space");
        return 1;
    }
    std::copy(values.begin(), values.end(), r8_ptr(address));
    return put_variable(o.name, o.ngroups, o.spec1, o.spec2, o.spec3, 1, 0.0, address, n, 0, 0, echo, routine);
}

}  // namespace

int digitize() {
    if (rpng_window.png_window == 0) {
        error_message(routine, "there is no png drawing open at this time");
        return 1;
    }
    std::string echo(routine);
    std::array<Output, 3> outputs;
    if (read_outputs(outputs, echo) != 0) return 1;
    store_cmd::set_echo_line(echo);
    DigitizedPoints d;
    if (digitize_png(capacity, d) != 0) return 1;
    set_reference_frame(d);
    if (!d.x.empty()) {
        const std::vector<double> pens(d.pen.begin(), d.pen.end());
        const std::array<const std::vector<double>*, 3> values{&d.x, &d.y, &pens};
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].named && store_vector(outputs[i], *values[i], echo) != 0) return 1;
    }
    write_stack_line(echo);
    return 0;
}
