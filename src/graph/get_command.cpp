// GET: copies a program setting or graph attribute into numeric or text variables, or
// shows it; typed alone, answers one request per line until an empty one. It changes no
// setting. Called by the dispatcher's GET front end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/fonts.h"
#include "core/hatching.h"
#include "core/sysutil.h"
#include "devices/plot_devices.h"
#include "eval/assignment.h"
#include "graph/graph_commands.h"
#include "graph/pchar.h"
#include "graph/settings_dialogue.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/reduction_support.h"
#include "store/fetch.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

namespace reduce = numeric::reduce;
using dispcmd::typed_field;

constexpr std::string_view routine = "GET";
// The value by which getnam reports a name it does not know. get_request tests for exact equality,
// so it must stay a float constant with this very value.
constexpr float unknown_attribute = 9.99e-37f;

// Done: the request completed (it is recorded); Ended: it stopped after a message with
// status 0; Failed: GET fails.
enum class Outcome { Done, Ended, Failed };

// One GET request as it is passed down to the handlers. The output variables are not held here;
// the handlers read them from the parsed line by field number.
struct Request {
    std::string keyword;
    std::string name;  // "GET " + keyword: the name failures are reported under
};

// Fields count from 0, the command itself, so the keyword is field 1 and the outputs start at 2.
// Both helpers test the count before the type, which makes them usable for fields beyond the end
// of the line.
bool field_is_text(int i) { return i < parseinputline.nfld && dispcmd::field_type(i) == field_text; }
bool field_given(int i) { return i < parseinputline.nfld && dispcmd::field_type(i) != field_empty; }

// An output field that is not text: an error that ends the request, or fails GET where
// nobody can correct it.
Outcome wrong_output(std::string_view name, std::string_view text) {
    error_message(name, text);
    // In batch mode or without prompting the command fails; otherwise the request just ends, and
    // in the prompting loop the user is asked for the next one.
    return (miscellaneous.batch_mode || miscellaneous.no_prompt) ? Outcome::Failed : Outcome::Ended;
}

// Turns the 0 or 1 of the storing routines into an Outcome. Ended cannot come from here, so a
// failed store always makes GET fail.
Outcome done_if(int status) { return status == 0 ? Outcome::Done : Outcome::Failed; }

// ---- storing ----

std::string history(const Request& r, int last_field) {
    // Rebuilds the command from the upper-case keyword and the fields as typed, up to and
    // including last_field, for instance GET HATCH 3 SP for last_field = 3.
    std::string line = "GET " + r.keyword;
    for (int i = 2; i <= last_field; ++i) line += " " + typed_field(i);
    return line;
}

// The output field is parsed as typed, not evaluated, because it names where the value goes. The
// line is handed to store_scalar along with the value.
int store_number(const Request& r, int field, double value, const std::string& line) {
    reduce::Target t;
    if (reduce::parse_target_text(r.name, typed_field(field), t) != 0) return 1;
    return reduce::store_scalar(r.name, t, value, line);
}

// Stores an array by way of temporary space holding 8-byte reals. The target is parsed first, so a
// bad one fails before any space is taken. The space is not released here but by delete_temp_space
// in orvanda_get or in the prompting loop.
int store_values(const Request& r, int field, const std::vector<double>& values, const std::string& line) {
    reduce::Target t;
    if (reduce::parse_target_text(r.name, typed_field(field), t) != 0) return 1;
    std::int32_t address = 0;
    if (get_temp_space(address, static_cast<std::int64_t>(values.size()), 8) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    std::copy(values.begin(), values.end(), r8_ptr(address));
    return reduce::store_vector(r.name, t, address, static_cast<int>(values.size()), 0, line);
}

int store_text(const Request& r, const std::string& text) {
    std::int32_t address = 0;
    // Asks for at least one byte, so an empty text still has a valid address. The true length, 0
    // in that case, is what goes on to store_text_target.
    if (get_temp_space(address, std::max<std::int64_t>(1, static_cast<std::int64_t>(text.size())), 1) != 0) {
        error_message(routine, "allocating dynamic array space");
        return 1;
    }
    if (!text.empty()) std::memcpy(l1_ptr(address), text.data(), text.size());
    return store_text_target(typed_field(2), address, static_cast<int>(text.size()), r.name);
}

// ---- values ----

std::string device_name() {
    const Miscellaneous& m = miscellaneous;
    if (m.bitmap) {
        if (!to_bit_or_not.well) return "OFF";
        // The last decimal digit of ibit selects the bitmap device, so 26 counts as 6, PNG. Digits
        // 1 to 5 have names in the table, and the rest are reported as OFF.
        const int kind = bitmap_device.ibit % 10;
        if (kind == 6) return "PNG";
        if (kind < 1 || kind > 5) return "OFF";
        const auto k = static_cast<std::size_t>(kind);
        // Each name is held in two consecutive pieces that are joined here: kind 1 uses elements 0
        // and 1, kind 3 uses 4 and 5.
        return std::string(m.bitmap_devicename[2 * k - 2].view()) + m.bitmap_devicename[2 * k - 1].str();
    }
    const int code = plotmonitor2.imonitor2;
    // Only codes 1 to 20 are used as an index, without an offset. Anything else means OFF and
    // never reaches the table.
    if (code <= 0 || code > 20) return "OFF";
    return m.device_names[static_cast<std::size_t>(code)].str();
}

// The text keywords: their value and display caption; false for another keyword.
bool text_value(const std::string& keyword, std::string& value, std::string& caption) {
    const Miscellaneous& m = miscellaneous;
    if (keyword == "LEGFRMT") {
        // The held length is clamped before the conversion to size_t, as a negative one would
        // otherwise become huge and take in the whole buffer.
        value = m.lgfrmt.view().substr(0, static_cast<std::size_t>(std::clamp(m.nlgfrmt, 0, 132)));
        caption = "Current legend format = ";
    } else if (keyword == "FONT") {
        value = palpha_fonts.libfont.str();
        caption = "Current font = ";
    } else if (keyword == "DEVICE") {
        value = device_name();
        caption = "Current hardcopy device = ";
    } else if (keyword == "CUNITS") {
        value = cursor_units_name(m.crsrdout);
        caption = "Current cursor readout units: ";
    } else if (keyword == "UNITS") {
        value = m.units.view();
        caption = "Current world units type: ";
    } else if (keyword == "VERSIONDATE") {
        value = m.version_date.view();
        caption = "program version date = ";
    } else if (keyword == "VERSION") {
        value = m.version.view();
        caption = "program version = ";
    } else if (keyword == "AUTOSCALE") {
        value = autoscale_name(m.iauto);
        caption = "Current autoscale setting = ";
    } else {
        // value and caption are left untouched here, and get_request goes on to the numeric
        // settings.
        return false;
    }
    return true;
}

// Without an output field the value is shown after its caption; with one it is stored and nothing
// is shown. get_number works the same way.
Outcome get_text(const Request& r, const std::string& value, const std::string& caption) {
    if (!field_given(2)) {
        rite(caption + value);
        return Outcome::Done;
    }
    if (!field_is_text(2)) return wrong_output(r.name, "expecting output variable");
    return done_if(store_text(r, value));
}

Outcome get_number(const Request& r, float value) {
    if (!field_given(2)) {
        rite(r.keyword + " = " + real4_to_char(value));
        return Outcome::Done;
    }
    if (!field_is_text(2)) return wrong_output(routine, "expecting output variable");
    // The history here ends at field 2, the one variable a number can go to. The line that get_one
    // records covers all the fields typed.
    return done_if(store_number(r, 2, static_cast<double>(value), history(r, 2)));
}

// ---- HATCH and LINES ----

// The pattern number of field 3: 1..10, or 0 after the request ended or -1 after a failure.
int pattern_number_field(const Request& r, std::string_view word) {
    double v = 0.0;
    if (dispcmd::fetch_scalar(2, r.name, word, v) != 0) return -1;
    // At most one of the three messages below applies: 11 gives the one for > 10. Each of them
    // returns 0, which ends the request without failing GET, unlike a value that could not be
    // fetched.
    const int n = integer_setting(v);
    const std::string w(word);
    if (n < 0) error_message(r.name, w + " < 0");
    if (n > 10) error_message(r.name, w + " > 10");
    if (n == 0) error_message(r.name, w + " = 0");
    return (n < 1 || n > 10) ? 0 : n;
}

struct HatchPattern {
    std::array<float, 10> space{};
    int count = 0;
    float angle = 0.0f;
};

// hatch_get fills the struct through the pointer and the references. Only the first count spacings
// belong to the pattern; the others are zero unless hatch_get writes them.
HatchPattern read_hatch(int n) {
    HatchPattern h;
    hatch_get(n, h.space.data(), h.count, h.angle);
    return h;
}

// The angle column: wider by one for a zero angle, and one wider again in the one-pattern
// display.
std::string hatch_angle_cell(float angle, std::size_t extra) {
    return angle == 0.0f ? " " + number_cell(angle, 9 + extra, 9 + extra) : "  " + number_cell(angle, 8 + extra, 8 + extra);
}

// With no number, lists all ten patterns; with a number alone, shows that one; with variables,
// stores the spacings and the angle.
Outcome get_hatch(const Request& r) {
    static constexpr std::string_view header = "hatch#   p1    p2    p3    p4    p5    p6    p7    p8    p9    p10   angle";
    if (!field_given(2)) {
        rite(" " + std::string(header));
        for (int n = 1; n <= 10; ++n)
            rite(pattern_number(n, 4, 9) + hatch_spacing_columns(n) + hatch_angle_cell(read_hatch(n).angle, 0));
        return Outcome::Done;
    }
    const int n = pattern_number_field(r, "hatch number");
    if (n <= 0) return n < 0 ? Outcome::Failed : Outcome::Ended;
    const HatchPattern h = read_hatch(n);
    if (!field_given(3)) {
        rite(header);
        rite(pattern_number(n, 3, 8) + hatch_spacing_columns(n) + hatch_angle_cell(h.angle, 1));
        return Outcome::Done;
    }
    if (!field_is_text(3)) return wrong_output(r.name, "expecting output spacing variable");
    // Takes only the spacings in use, and the clamp keeps the copy inside the ten elements
    // whatever count says.
    std::vector<double> values(h.space.begin(), h.space.begin() + std::clamp(h.count, 0, 10));
    const bool with_angle = field_given(4);
    // With no variable for the angle, it becomes the last element of the array: two spacings and
    // an angle of 45 are stored as three values. With one, the array holds spacings alone.
    if (!with_angle) values.push_back(h.angle);
    if (store_values(r, 3, values, history(r, 3)) != 0) return Outcome::Failed;
    if (!with_angle) return Outcome::Done;
    // This test comes after the spacings are stored, so that variable keeps its new values even
    // when the angle field is refused.
    if (!field_is_text(4)) return wrong_output(r.name, "expecting output angle variable");
    return done_if(store_number(r, 4, static_cast<double>(h.angle), history(r, 4)));
}

Outcome get_lines(const Request& r) {
    static constexpr std::string_view header = "line#   p1    p2    p3";
    if (!field_given(2)) {
        rite(header);
        for (int n = 1; n <= 10; ++n) rite(pattern_number(n, 3, 8) + dash_length_columns(n));
        return Outcome::Done;
    }
    const int n = pattern_number_field(r, "line number");
    if (n <= 0) return n < 0 ? Outcome::Failed : Outcome::Ended;
    if (!field_given(3)) {
        rite(header);
        rite(pattern_number(n, 3, 8) + dash_length_columns(n));
        return Outcome::Done;
    }
    if (!field_is_text(3)) return wrong_output(r.name, "expecting output spacing variable");
    float a = 0.0f, b = 0.0f, c = 0.0f;
    // Pattern 4 is asked for as -4, and its three lengths come back in a, b and c. They are stored
    // as one array of three elements.
    dlineset(-n, a, b, c);
    return done_if(store_values(r, 3, {a, b, c}, history(r, 3)));
}

// ---- PCHAR ----

std::string pchar_history() {
    // Goes over the four possible output fields, whatever the number typed. An empty one adds just
    // a blank, and the blanks this leaves at the end are cut off by the resize.
    std::string line = "GET PCHAR";
    for (int i = 2; i <= 5; ++i) line += " " + (field_given(i) ? typed_field(i) : std::string());
    line.resize(static_cast<std::size_t>(lensig(line)));
    return line;
}

// One PCHAR output: the single value, or the per-point array of count elements of
// `bytes` bytes (1-byte integers or 4-byte reals).
int store_pchar_item(const Request& r, int field, double single, std::int32_t address, int count, int bytes) {
    // A count of 0 or less means that no array is held and one value applies to all points, so a
    // scalar is stored.
    if (count <= 0) return store_number(r, field, single, pchar_history());
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        // Elements count from 1, so the first lies at address + 1. The sum is formed in 64 bits so
        // that it cannot overflow a 32-bit integer.
        const std::int64_t at = std::int64_t{address} + k;
        // One-byte elements are read as signed, so a byte of 255 gives -1 and not 255.
        values[static_cast<std::size_t>(k - 1)] = bytes == 1 ? static_cast<double>(static_cast<signed char>(l1d(at)))
                                                             : static_cast<double>(r4d(at));
    }
    return store_values(r, field, values, pchar_history());
}

void show_pchar() {
    const PcharC& p = pchar_c;
    rite("Current plotting symbol: " + p.oldpchar.str());
    if (p.oldpcsz.lensig() > 0) rite("        symbol size: " + p.oldpcsz.str());
    if (p.oldpccol.lensig() > 0) rite("        symbol colour: " + p.oldpccol.str());
    if (p.oldpcang.lensig() > 0) rite("        symbol angle: " + p.oldpcang.str());
}

Outcome get_pchar(const Request& r) {
    const PcharC& p = pchar_c;
    if (!field_given(2)) {
        show_pchar();
        return Outcome::Done;
    }
    if (!field_is_text(2)) return wrong_output(r.name, "expecting output symbol number variable");
    // The symbol number is always stored first, whether or not size, colour and angle were set.
    // The rest follow field by field, and what is already stored stays if a later one is refused.
    if (store_pchar_item(r, 2, p.ipchar, p.initpchar, p.ntold, 1) != 0) return Outcome::Failed;
    struct Item {
        bool given;
        const char* warning;
        const char* wrong;
        double single;
        std::int32_t address;
        int count;
        int bytes;
    };
    // The order size, colour, angle fixes the fields 3, 4 and 5 through the index. The last number
    // in each entry is the element width, 1 byte for colours and 4 for sizes and angles.
    const Item items[3] = {
        {p.szflg, "size, colour and angle were not set, so these output variables cannot be made",
         "expecting output symbol size variable", p.pcsz, p.initpcsz, p.nsold, 4},
        {p.clflg, "colour and angle were not set, so these output variables cannot be made",
         "expecting output symbol colour variable", static_cast<double>(p.ipcol), p.initpccol, p.ncold, 1},
        {p.agflg, "angle was not set, so this output variable cannot be made", "expecting output symbol angle variable",
         p.pcang, p.initpcang, p.naold, 4},
    };
    for (int i = 0; i < 3; ++i) {
        const int field = 3 + i;
        // The first empty field ends the outputs and the request still counts as done; fields
        // after such a gap are not looked at.
        if (!field_given(field)) break;
        const Item& item = items[i];
        // An attribute that was never set has no value to store. The request ends after a warning,
        // so it is not recorded, but GET itself does not fail.
        if (!item.given) {
            warning_message(r.name, item.warning);
            return Outcome::Ended;
        }
        if (!field_is_text(field)) return wrong_output(r.name, item.wrong);
        if (store_pchar_item(r, field, item.single, item.address, item.count, item.bytes) != 0) return Outcome::Failed;
    }
    return Outcome::Done;
}

// ---- PNG ----

Outcome get_png(const Request& r) {
    const PngCommon& png = png_common;
    if (!field_given(2)) {
        rite("xmax = " + integer_to_char(png.png_xmax) + ", ymax = " + integer_to_char(png.png_ymax));
        return Outcome::Done;
    }
    if (!field_is_text(2)) return wrong_output(r.name, "expecting output xmax variable");
    // Settles beforehand whether ymax was asked for, so that both stores get the same full line,
    // for instance GET PNG A B and not GET PNG A for the first.
    const int last = field_given(3) ? 3 : 2;
    if (store_number(r, 2, png.png_xmax, history(r, last)) != 0) return Outcome::Failed;
    if (last == 2) return Outcome::Done;
    if (!field_is_text(3)) return wrong_output(r.name, "expecting output ymax variable");
    return done_if(store_number(r, 3, png.png_ymax, history(r, last)));
}

// ---- one request ----

Outcome unknown_name(const std::string& keyword) {
    const std::string text = keyword + " is an unknown keyword";
    // At a terminal with prompting, a mistyped name is only a warning and a loop goes on.
    // Otherwise it fails GET, so that a script does not run on without its variable.
    if (at_terminal() && !miscellaneous.no_prompt) {
        warning_message(routine, text);
        return Outcome::Ended;
    }
    error_message(routine, text);
    return Outcome::Failed;
}

// The order settles which meaning a name has: first the four keywords with several outputs, then
// the text settings, then the numeric ones, and graph attributes last. A new setting that shares
// its name with an attribute would therefore hide it.
Outcome get_request(const Request& r) {
    if (r.keyword == "HATCH") return get_hatch(r);
    if (r.keyword == "LINES") return get_lines(r);
    if (r.keyword == "PCHAR") return get_pchar(r);
    if (r.keyword == "PNG") return get_png(r);
    std::string value;
    std::string caption;
    if (text_value(r.keyword, value, caption)) return get_text(r, value, caption);
    if (const NumericSetting* s = find_numeric_setting(r.keyword); s != nullptr)
        return get_number(r, static_cast<float>(s->value(window_height())));
    const float v = getnam(r.keyword);
    if (v == unknown_attribute) return unknown_name(r.keyword);
    return get_number(r, v);
}

// The request in fields 2 on; recorded in the stack file when it completed.
Outcome get_one(bool in_loop) {
    // Callers make sure that field 1 exists: orvanda_get by testing the field count, the loop by
    // testing it again after splitting the reply.
    ParseInputLine& p = parseinputline;
    if (dispcmd::field_type(1) != field_text) {
        error_message(routine, "expecting keyword parameter");
        return Outcome::Failed;
    }
    const std::string keyword = upper_case(typed_field(1));
    // The upper-case keyword is also put back into the parsed line, so later readers of that field
    // see the same form as the handlers.
    p.strings[1] = keyword;
    const Request r{keyword, "GET " + keyword};
    const Outcome outcome = get_request(r);
    if (outcome != Outcome::Done) return outcome;
    std::string line = keyword == "PCHAR" ? pchar_history() : history(r, p.nfld - 1);
    // In the loop the word GET was recorded on a line of its own, so the first four characters are
    // dropped: GET XMIN A becomes XMIN A, just as it would be typed at the prompt.
    if (in_loop) line = line.substr(4);
    write_stack_line(line);
    return outcome;
}

// GET typed alone: one request per line until an empty one.
int prompting_loop() {
    // The opening GET, the completed requests and the final empty line together record the session
    // in the form in which it was answered.
    write_stack_line("GET");
    for (;;) {
        const SettingsReply reply = fetch_settings_reply(" name { variable(s) } >> ", true);
        // Both of these replies end the loop with status 1 and without the closing empty line.
        // Only a reply of kind Empty, or one with no keyword in it, is the normal way out.
        if (reply.kind == SettingsReply::TypedEmpty || reply.kind == SettingsReply::Failed) return 1;
        if (reply.kind == SettingsReply::Empty) {
            write_stack_line("");
            return 0;
        }
        // A reply that cannot be split is dropped and the prompt comes back. The fields go into
        // the same parsed line that a typed command uses, so get_one serves both cases.
        if (split_reply(reply.text, 1, 6, false) != 0) continue;
        if (parseinputline.nfld < 2) {
            write_stack_line("");
            return 0;
        }
        // A request that merely ended does not leave the loop, so a refused field can be typed
        // again.
        if (get_one(true) == Outcome::Failed) return 1;
        // Releases the space after each request, so a long session does not pile up the arrays of
        // earlier ones.
        delete_temp_space();
    }
}

}  // namespace

// Runs the single request on the command line, or the loop when only GET was typed, and returns 0
// or 1. A request that ended after a message counts as 0.
int orvanda_get() {
    int status = 0;
    if (parseinputline.nfld <= 1) status = prompting_loop();
    else status = get_one(false) == Outcome::Failed ? 1 : 0;
    // Also needed after the loop, because its failure exits return before the release at the end
    // of a pass.
    delete_temp_space();
    return status;
}
