// vexel_txt: draws the TEXT or HEZ label through the text-line routine, at XLOC, YLOC or
// where the user puts the cross-hair, with the justification of the key typed; its menus
// and the two-letter justification reply go through the graphics library's own units.
// Called by setlab for the TEXT and HEZ labels.
#include "core/text_placement.h"

#include "core/attributes.h"
#include "core/fonts.h"
#include "core/stroke_text.h"
#include "core/text_commands.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "core/plot_units.h"
#include "core/sysutil.h"
#include "core/text_probe.h"
#include "devices/crosshair.h"
#include "devices/page.h"
#include "devices/screen_services.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/interrupt.h"
#include "platform/recio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace {

// Terminal sequences for reverse video and for normal text again; the keys in the menus are shown
// between them.
const std::string rev = "\x1b[7m";
const std::string end = "\x1b[0m";

struct Justification {
    const char* letters;
    const char* text;
    // The code vexel_line takes as icursor. The rows are not in code order, so a reply is looked
    // up by its letters.
    int code;
};
// In the order the menu shows them.
constexpr std::array<Justification, 12> justifications{{
    {"UL", "Upper  left", 8},
    {"CL", "Centre left", 7},
    {"LL", "Lower  left", 1},
    {"UC", "Upper  centre", 10},
    {"CC", "Centre centre", 9},
    {"LC", "Lower  centre", 2},
    {"UR", "Upper  right", 12},
    {"CR", "Centre right", 11},
    {"LR", "Lower  right", 3},
    {"LU", "Lower left   at  90 deg", 4},
    {"LD", "Lower left   at 270 deg", 5},
    {"CV", "Lower centre at  90 deg", 6},
}};

void line(std::string_view text) { (void)recio::write_record(plot_output_unit.iouts, " " + std::string(text)); }

std::string key_item(std::string_view key, std::string_view text) {
    return rev + " " + std::string(key) + " " + end + std::string(text);
}

void write_prompt() {
    line(key_item("M", "Menu") + "   " + key_item("Q", "Quit") + "   " + key_item("/", "Clear alpha-numeric screen"));
}

void write_key_menu() {
    static constexpr std::array<std::array<const char*, 2>, 12> items{{
        {"M", "Menu"},
        {"Q", "Quit"},
        {"/", "Clear alpha-numeric screen"},
        {"L", "Left  justify"},
        {"R", "Right justify"},
        {"C", "Centre"},
        {"U", "Left justify at  90 deg"},
        {"D", "Left justify at 270 deg"},
        {"V", "Centre       at  90 deg"},
        {"J", "Set justification"},
        {"X", "Left justify and use XLOC"},
        {"Y", "Left justify and use YLOC"},
    }};
    for (const auto& item : items) line(key_item(item[0], item[1]));
}

void write_justification_prompt() {
    (void)recio::write_no_advance(plot_output_unit.iouts, " Enter two letter justification code >> ");
}

// The justification typed at the prompt; false at end of input and when the interrupt key
// abandons the answer.
bool read_justification(int& code) {
    // The full menu appears at first and again after a read error; an unknown reply brings back
    // only the prompt.
    bool with_menu = true;
    for (;;) {
        if (with_menu) {
            for (const Justification& j : justifications) line(rev + " " + j.letters + " " + end + j.text);
        }
        write_justification_prompt();
        std::string reply;
        const recio::Read r = recio::read_record(plot_input_unit.iins, reply);
        // code is left untouched here, and the caller gives up the whole label.
        if (r == recio::Read::EndOfFile || interrupt_pending()) return false;
        if (r == recio::Read::Error) {
            with_menu = true;
            continue;
        }
        // Padding makes a short reply comparable: "c" becomes "C " and matches nothing, while
        // "ulx" is cut to "UL" and gives 8.
        reply.resize(std::max<std::size_t>(reply.size(), 2), ' ');
        const std::string letters = upper_case(reply.substr(0, 2));
        for (const Justification& j : justifications) {
            if (letters == j.letters) {
                code = j.code;
                return true;
            }
        }
        with_menu = false;
    }
}

struct Placement {
    float x = 0, y = 0;
    // Starts as the CURSOR value and is replaced when the key chooses a justification.
    int just = 0;
};

// Quit blanks the caller's text and sets q_typed; Stop, from an abandoned justification prompt,
// leaves the text as it is.
enum class Outcome { Draw, Quit, Stop };

// The cross-hair loop: keys choose the point and justification, or quit.
Outcome place_interactively(Placement& p, float xloc, float yloc) {
    // Where the cross-hair is to appear: first the stored location, then the last point reached,
    // so M and "/" do not lose the user's place.
    float showx = xloc, showy = yloc;
    for (;;) {
        float x = 0, y = 0;
        char key = '0';
        crosshair_r(x, y, key, showx, showy);
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        switch (k) {
        case 'Q':
            return Outcome::Quit;
        case '/':
            transparent_mode(0);
            cltrans();
            showx = x;
            showy = y;
            // Goes on with the surrounding loop, so the cross-hair is read again.
            continue;
        case 'M':
            transparent_mode(0);
            write_key_menu();
            showx = x;
            showy = y;
            continue;
        case 'L': case 'C': case 'R': case 'U': case 'D': case 'V':
            // The position in the string plus 1 is the justification code: R is at position 2 and
            // gives 3. The order of the letters must therefore follow the codes 1 to 6.
            p = {x, y, static_cast<int>(std::string_view("LCRUDV").find(k)) + 1};
            return Outcome::Draw;
        case 'X':
            // X keeps the stored XLOC and takes only y from the cross-hair; Y does the opposite.
            p = {xloc, y, 1};
            return Outcome::Draw;
        case 'Y':
            p = {x, yloc, 1};
            return Outcome::Draw;
        case 'J': {
            transparent_mode(0);
            xvst_alpha();
            int code = 0;
            if (!read_justification(code)) return Outcome::Stop;
            p = {x, y, code};
            return Outcome::Draw;
        }
        default:
            // Any other key accepts the point and leaves p.just at the value CURSOR had on entry.
            p.x = x;
            p.y = y;
            return Outcome::Draw;
        }
    }
}

// With limits 10 and 30, the value 15 gives 25. The limits must differ, which the caller checks.
float percent_of(float v, float lo, float hi) { return (v - lo) / (hi - lo) * 100.0f; }

}  // namespace

void vexel_txt(bool asis, std::span<char> text) {
    if (getnam("CLEN") < 1.0f) vexeli();
    const bool asis_before = mode.asis;
    mode.asis = asis;
    const float ylwind = getnam("YLWIND");
    const float yuwind = getnam("YUWIND");
    const float xlwind = getnam("XLWIND");
    const float xuwind = getnam("XUWIND");
    const float entry_height = getnam("TXTHIT");
    const HeldAttribute entry_size = held_attribute("TXTHIT");
    float angle = getnam("TXTANG");
    const std::string_view view(text.data(), text.size());
    const int length = lensig(view);
    const std::string font_label = getlab("FONT");
    const FixedText<60> entry_font(font_label);
    // A working copy: F commands change this one, while entry_font keeps the name to go back to.
    FixedText<60> font = entry_font;
    int lenfont = static_cast<int>(font.lensig());
    const PlotColours entry_colours = plot_colours;

    Placement p;
    p.just = std::clamp(saturated_int(getnam("CURSOR")), -INT_MAX, INT_MAX);  // negated below
    // Kept apart because a key may replace p.just; the end of the function needs to know whether
    // the cross-hair was used.
    const int entry_just = p.just;
    // Zero or a negative CURSOR places the text at XLOC, YLOC without asking.
    if (p.just <= 0) {
        p.x = getnam("XLOC");
        p.y = getnam("YLOC");
    } else {
        const float xloc = getnam("XLOC");
        const float yloc = getnam("YLOC");
        transparent_mode(0);
        write_prompt();
        // Cleared before the loop, so after this call it is set only if the user quit.
        text_q_typed.q_typed = false;
        switch (place_interactively(p, xloc, yloc)) {
        case Outcome::Quit:
            std::fill(text.begin(), text.end(), ' ');
            text_q_typed.q_typed = true;
            transparent_mode(0);
            [[fallthrough]];
        case Outcome::Stop:
            flush_plot();
            xvst_alpha();
            return;
        case Outcome::Draw:
            break;
        }
        (void)setnam("CURSOR", static_cast<float>(p.just));
        // An empty window has no percent scale; the location is then left as it was.
        if (xuwind != xlwind) (void)setnam("%XLOC", percent_of(p.x, xlwind, xuwind));
        if (yuwind != ylwind) (void)setnam("%YLOC", percent_of(p.y, ylwind, yuwind));
    }

    float height = entry_height;
    // A negative CURSOR holds the code with its sign turned: -3 draws right-justified at the
    // stored location.
    const int just = p.just < 0 ? -p.just : p.just;
    // Called before vexel_line, which may change height and angle, so it gets the values the text
    // starts with.
    note_text(p.x, p.y, height, angle, view.substr(0, static_cast<std::size_t>(length)), just);
    // An interrupted line counts as DEF even after a NODEF command, so half-applied settings do
    // not stay behind.
    if (vexel_line(p.x, p.y, height, angle, view, length, just, font, lenfont) == 1) vexel_text.defaults = true;

    // TXTHIT stays in the unit it was set in (percent of the window height, or plot units):
    // turned into percent of this window, a change of page would change the size.
    if (vexel_text.defaults) {
        put_back_attribute("TXTHIT", entry_size);
        (void)pfont(entry_font.view().substr(0, entry_font.lensig()), 0);
        vexel_bolding.bold = false;
        psym_hatching.nhatch[0] = 0;
        psym_hatching.nhatch[1] = 0;
        vexel_psalph.italics = false;
        vexel_controls.ctrl = {'<', '>'};
        mode.asis = asis_before;
        // The colours are sent again only if a C command really changed them, and not at level 1,
        // where set_colour does nothing either.
        const bool differ = plot_colours.icolour_1 != entry_colours.icolour_1 ||
                            plot_colours.icolour_2 != entry_colours.icolour_2;
        if (differ && plot_level.ilev != 1) plot_color(entry_colours.icolour_1, entry_colours.icolour_2);
    } else {
        // After NODEF the height the line ended with becomes TXTHIT and its last font is loaded.
        // Bolding, slant, hexadecimal mode and colour stay as the commands left them, for the next
        // text.
        set_in_held_unit("TXTHIT", height);
        const int len = std::min(std::abs(lenfont), 60);
        (void)pfont(font.view().substr(0, static_cast<std::size_t>(len)), 0);
    }
    flush_plot();
    // Only the cross-hair way of placing ends with this call; a label at a stored location skips
    // it.
    if (entry_just > 0) xvst_alpha();
}
