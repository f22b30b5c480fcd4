// SET keywords with their own handling: plotting symbols (single or per point), hatch and
// dash patterns, font, plot units, autoscale mode, PNG page size, cursor units, legend
// format, script extension, comment and shell characters. Called by orvanda_set.
#include "graph/set_keywords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "core/attributes.h"
#include "core/dashed_lines.h"
#include "core/fonts.h"
#include "core/hatching.h"
#include "core/pen.h"
#include "core/sysutil.h"
#include "devices/bitmap.h"
#include "devices/kirn_drawing.h"
#include "devices/plot_devices.h"
#include "graph/page_services.h"
#include "graph/pchar.h"
#include "graph/settings_dialogue.h"
#include "graph/windows.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "store/fetch.h"
#include "store/pool.h"

namespace {

// Field i (0-based) as typed; empty beyond the line, whatever an earlier line left there.
std::string typed_field(int i) { return i < parseinputline.nfld ? dispcmd::typed_field(i) : std::string(); }

// Both limits stand again as plain numbers in the warnings of set_legend_format and set_extension
// and in the clamps of own_prompt, so a new value here must be carried there too.
constexpr std::size_t max_legend_format = 132;
constexpr std::size_t max_extension = 20;

// Field index (0-based) of the value: field 3, or field 4 after an "=".
int value_field() { return dispcmd::field_type(2) == field_equal ? 3 : 2; }

// Gives the 0 that SET takes as a normal end, so a setter can refuse a value in one return
// statement. Refusals reported through error_message return 1 instead.
int warn(std::string_view routine, const std::string& text) {
    warning_message(routine, text);
    return 0;
}

// The text of the value field, evaluated leniently; false after the store's message.
bool value_text(std::string& text) { return dispcmd::fetch_text(value_field(), text) == 0; }

// ---- displays before the prompt ----

void show_pchar() {
    // The texts are what set_pchar last stored: a vector's name or a formatted number. An empty
    // one, as after a SET PCHAR that left the item off, gets no line.
    const PcharC& p = pchar_c;
    rite("Current plotting symbol: " + p.oldpchar.str());
    if (p.oldpcsz.lensig() > 0) rite("        symbol size: " + p.oldpcsz.str());
    if (p.oldpccol.lensig() > 0) rite("        symbol colour: " + p.oldpccol.str());
    if (p.oldpcang.lensig() > 0) rite("        symbol angle: " + p.oldpcang.str());
}

void show_hatch_table() {
    rite(" hatch#   p1    p2    p3    p4    p5    p6    p7    p8    p9    p10   angle");
    for (int n = 1; n <= 10; ++n) {
        std::array<float, 10> space{};
        int count = 0;
        float angle = 0.0f;
        hatch_get(n, space.data(), count, angle);
        // Both branches fill 10 columns: 9 characters and a blank for a negative angle, two blanks
        // and 8 characters otherwise.
        const std::string angle_text = angle < 0.0f ? number_cell(angle, 9, 9) + " " : "  " + number_cell(angle, 8, 8);
        rite(pattern_number(n, 4, 9) + hatch_spacing_columns(n) + angle_text);
    }
}

void show_dash_table() {
    rite(" line#   p1    p2    p3");
    for (int n = 1; n <= 10; ++n) rite(pattern_number(n, 4, 9) + dash_length_columns(n));
}

void show_fonts() {
    const auto& lib = palpha_fonts.lib;
    // Four names go to a row, and std::min ends the last row early: 10 fonts give rows of 4, 4 and
    // 2.
    for (std::size_t i = 0; i < lib.size(); i += 4) {
        std::string line;
        for (std::size_t j = i; j < std::min(i + 4, lib.size()); ++j) line += std::string(lib[j].view());
        line.resize(static_cast<std::size_t>(lensig(line)));
        rite(line);
    }
    rite("Current font: " + std::string(palpha_fonts.libfont.view()));
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// ---- PCHAR ----

// One of the four PCHAR items as the field gave it.
struct PcharItem {
    // Absent is a missing or empty field. Keep is a field that is neither empty, number nor text,
    // and leaves the item as it stands. Single is one value, Vector one value per point.
    enum Kind { Absent, Keep, Single, Vector } kind = Absent;
    double value = 0.0;
    std::int32_t address = 0;  // the vector's 8-byte reals (a temporary array)
    int count = 0;
    std::string text;
};

// Reads field i. 0 with the item, 1 when SET must end (the message has been given).
int read_pchar_item(int i, PcharItem& item) {
    const ParseInputLine& p = parseinputline;
    const int type = dispcmd::field_type(i);
    if (i >= p.nfld || type == field_empty) return item.kind = PcharItem::Absent, 0;
    if (type == field_number) {
        item.kind = PcharItem::Single;
        item.value = p.reals[static_cast<std::size_t>(i)];
        return 0;
    }
    if (type != field_text) return item.kind = PcharItem::Keep, 0;
    const std::string field = typed_field(i);
    int ndim = 0, idm1 = 0, idm2 = 0, idm3 = 0;
    double scalar = 0.0;
    std::int32_t address = 0;
    // The text may turn out to be a scalar, vector, matrix or tensor, told apart by ndim. A scalar
    // (0) is treated just like a typed number, a vector brings its address and, in idm1, its
    // length, and 2 and 3 are refused.
    if (get_variable(field, ndim, scalar, address, idm1, idm2, idm3) != 0) return 1;
    if (ndim == 2 || ndim == 3) {
        warning_message("SET PCHAR", field + (ndim == 2 ? " is a matrix" : " is a tensor"));
        return 1;
    }
    if (ndim == 0) {
        item.kind = PcharItem::Single;
        item.value = scalar;
        return 0;
    }
    item.kind = PcharItem::Vector;
    item.address = address;
    item.count = idm1;
    item.text = upper_case(field);
    return 0;
}

// The integer part as the symbol and colour items take it.
int whole(double v) { return saturated_int(v); }

// One per-point array of pchar_c: its address, count and element size.
struct PcharArray {
    // address and count refer to the members of pchar_c, so settle_array works on the common
    // itself. size is the bytes per element, 1 for symbols and colours and 4 for sizes and angles,
    // and must match what the fill function writes.
    std::int32_t& address;
    std::int32_t& count;
    int size;
};

// Fills element k (1-based) of an array from the vector value v.
void fill_symbol(std::int32_t a, int k, double v) { l1d(std::int64_t{a} + k) = static_cast<char>(std::clamp(whole(v), -99, 99)); }
// Colours are stored as 0 to 8 with the sign dropped: -3 becomes 3, 12 becomes 8, and -5000 is
// clamped to -1000 and also ends as 8. Clamping first keeps std::abs away from the most negative
// int, whose absolute value does not fit.
void fill_colour(std::int32_t a, int k, double v) {
    l1d(std::int64_t{a} + k) = static_cast<char>(std::min(std::abs(std::clamp(whole(v), -1000, 1000)), 8));
}
void fill_real(std::int32_t a, int k, double v) { r4d(std::int64_t{a} + k) = static_cast<float>(v); }

// Makes the array hold the first n values of the vector item (or deletes it when the item
// is no vector and no kept array). 0, or 1 after chsize's refusal, with nothing changed.
int settle_array(PcharArray array, const PcharItem& item, int n, void (*fill)(std::int32_t, int, double)) {
    // A kept array stays at its own length even when n is smaller; settle_point_count then holds
    // the number of points down to the shortest array.
    if (item.kind == PcharItem::Keep && array.count > 0) return 0;
    // Reached by an absent or single item, by Keep with no array behind it, and by a vector when
    // there are no points. The old per-point array goes, so that it does not outlive the item that
    // gave it.
    if (item.kind != PcharItem::Vector || n < 1) {
        if (array.count > 0 && chsize(array.address, array.count, 0, array.size) != 0) return 1;
        array.count = 0;
        return 0;
    }
    // The count changes only once chsize has succeeded, so it goes on describing the array that
    // exists. A vector longer than n is cut: with n = 30, the last 20 values of a 50-element
    // vector are not copied.
    if (chsize(array.address, array.count, n, array.size) != 0) return 1;
    array.count = n;
    for (int k = 1; k <= n; ++k) fill(array.address, k, r8d(std::int64_t{item.address} + k));
    return 0;
}

// numpchar never exceeds an array that exists, whatever failed on the way.
void settle_point_count() {
    // Counts of 0 mean no array and are passed over: 50, 0, 30, 0 gives 30, and four zeros give 0.
    PcharC& p = pchar_c;
    int n = 0;
    for (const int c : {p.ntold, p.nsold, p.ncold, p.naold})
        if (c > 0) n = n == 0 ? c : std::min(n, c);
    p.numpchar = n;
}

std::string single_text(double v, bool integer) {
    return integer ? integer_to_char(whole(v)) : real4_to_char(static_cast<float>(v));
}

// Works in three stages: the fields are read in order and their single values, flags and texts
// stored; the common point count is worked out; then the per-point arrays are resized and filled.
// The arrays must come last because the count depends on all four items.
int set_pchar(const SetRequest& r) {
    PcharC& p = pchar_c;
    std::array<PcharItem, 4> items;
    // Symbol.
    if (read_pchar_item(2, items[0]) != 0) return 0;
    // A single symbol out of range is refused, while fill_symbol clamps the values of a vector to
    // the same -99 to 99. Keep and Absent leave ipchar and the shown text as they were.
    if (items[0].kind == PcharItem::Single) {
        const int symbol = whole(items[0].value);
        if (symbol < -99 || symbol > 99) return warn("SET PCHAR", "maximum plotting symbol number = 99");
        p.ipchar = symbol;
        p.oldpchar = integer_to_char(symbol);
    } else if (items[0].kind == PcharItem::Vector) {
        p.oldpchar = items[0].text;
    }
    // Size, colour and angle: an absent item ends the list and clears those after it.
    FixedText<255>* texts[3] = {&p.oldpcsz, &p.oldpccol, &p.oldpcang};
    bool* flags[3] = {&p.szflg, &p.clflg, &p.agflg};
    for (int item = 1; item <= 3; ++item) {
        PcharItem& it = items[static_cast<std::size_t>(item)];
        if (read_pchar_item(2 + item, it) != 0) return 0;
        if (it.kind == PcharItem::Absent) {
            // The arrays of the cleared items are deleted later, when settle_array meets them as
            // Absent.
            for (int rest = item; rest <= 3; ++rest) {
                *flags[rest - 1] = false;
                texts[rest - 1]->clear();
                items[static_cast<std::size_t>(rest)].kind = PcharItem::Absent;
            }
            break;
        }
        if (it.kind == PcharItem::Keep) continue;
        // Only a single colour is refused for its sign; negative colours in a vector lose theirs
        // in fill_colour.
        if (item == 2 && it.kind == PcharItem::Single && whole(it.value) < 0)
            return warn("SET PCHAR", "colour number < 0");
        *flags[item - 1] = true;
        *texts[item - 1] = it.kind == PcharItem::Vector ? it.text : single_text(it.value, item == 2);
        // A vector sets the flag and the text but leaves the stored single value alone.
        if (it.kind != PcharItem::Single) continue;
        if (item == 1) p.pcsz = static_cast<float>(it.value);
        if (item == 2) p.ipcol = whole(it.value);
        if (item == 3) p.pcang = static_cast<float>(it.value);
    }
    // The point count: the shortest vector given, or kept array left in force.
    const std::array<int, 4> kept_counts{p.ntold, p.nsold, p.ncold, p.naold};
    // Single and absent items have no say in the count. A new size vector of 40 values with a kept
    // colour array of 25 gives n = 25, so the size array is made 25 long.
    int n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int c = 0;
        if (items[k].kind == PcharItem::Vector) c = items[k].count;
        if (items[k].kind == PcharItem::Keep) c = kept_counts[k];
        if (c > 0) n = n == 0 ? c : std::min(n, c);
    }
    // The chain stops at the first refusal and leaves the remaining arrays as they were.
    const bool failed = settle_array({p.initpchar, p.ntold, 1}, items[0], n, fill_symbol) != 0 ||
                        settle_array({p.initpcsz, p.nsold, 4}, items[1], n, fill_real) != 0 ||
                        settle_array({p.initpccol, p.ncold, 1}, items[2], n, fill_colour) != 0 ||
                        settle_array({p.initpcang, p.naold, 4}, items[3], n, fill_real) != 0;
    // Comes before the failure test, so that numpchar fits the existing arrays on both ways out.
    settle_point_count();
    if (failed) {
        error_message("SET PCHAR", "altering dynamic array space");
        return 1;
    }
    std::string rest = typed_field(2);
    for (int i = 3; i <= 5 && i < parseinputline.nfld; ++i)
        if (dispcmd::field_type(i) != field_empty) rest += " " + typed_field(i);
    write_set_stack_line(r, rest);
    return 0;
}

// ---- HATCH and LINES ----

// The pattern number of field 3, truncated; -1 after a warning or a failed fetch.
int pattern_number_field(std::string_view what, std::string_view routine) {
    double v = 0.0;
    if (dispcmd::fetch_scalar(2, "SET", what, v) != 0) return -1;
    // Truncation comes before the range test, so 10.9 counts as 10 and passes. 0 passes as well.
    const int n = whole(v);
    const std::string word = what == "hatch number" ? "hatch number" : "line number";
    // The comma drops warn's 0 and returns -1, which cannot be mistaken for a pattern number
    // because negative numbers are refused.
    if (n < 0) return warn(routine, word + " < 0"), -1;
    if (n > 10) return warn(routine, word + " > 10"), -1;
    return n;
}

int set_hatch(const SetRequest& r) {
    const int n = pattern_number_field("hatch number", "SET HATCH");
    if (n < 0) return 0;
    const std::string field = typed_field(3);
    int ndim = 0, idm1 = 0, idm2 = 0, idm3 = 0;
    double scalar = 0.0;
    std::int32_t address = 0;
    if (get_variable(field, ndim, scalar, address, idm1, idm2, idm3) != 0) return 0;
    if (ndim == 2) return warn("SET HATCH", field + " is a matrix, expecting a vector or scalar");
    if (ndim == 3) return warn("SET HATCH", field + " is a tensor, expecting a vector or scalar");
    std::array<float, 10> space{};
    int count = 1;
    if (ndim == 0) {
        space[0] = static_cast<float>(scalar);
    } else {
        // Ten is the size of space, so the length has to be tested before the copy below writes
        // into it.
        if (idm1 > 10) return warn("SET HATCH", "maximum number of hatch spacings = 10");
        count = idm1;
        for (int k = 0; k < count; ++k) space[static_cast<std::size_t>(k)] = static_cast<float>(r8d(std::int64_t{address} + k + 1));
    }
    double angle = 0.0;
    if (dispcmd::fetch_scalar(4, "SET", "hatch angle", angle) != 0) return 0;
    // Reached only when the number, the spacings and the angle have all been read, so a bad field
    // leaves the old pattern in place.
    hatch_set(n, space.data(), count, static_cast<float>(angle));
    write_set_stack_line(r, typed_field(2) + " " + field + " " + typed_field(4));
    return 0;
}

int set_lines(const SetRequest& r) {
    const int n = pattern_number_field("line number", "SET LINE");
    if (n < 0) return 0;
    ParseInputLine& p = parseinputline;
    // After a shorter line, place 3 may still hold the type and length of an earlier one. They are
    // blanked because get_vector is handed these places directly, without the nfld test that
    // typed_field makes.
    if (p.nfld <= 3) {
        p.itype[3] = field_empty;
        p.lenst[3] = 0;
    }
    std::int32_t address = 0;
    int count = 0;
    if (get_vector(p.strings[3], p.lenst[3], p.itype[3], "SET", "line spacing vector", address, count) != 0) return 0;
    if (count != 3) return warn("SET LINE", "line spacing vector must have 3 elements");
    float a = static_cast<float>(r8d(std::int64_t{address} + 1));
    float b = static_cast<float>(r8d(std::int64_t{address} + 2));
    float c = static_cast<float>(r8d(std::int64_t{address} + 3));
    // With a negative number dlineset fills these three arguments instead of storing them, which
    // is how dash_length_columns reads a pattern. Negative numbers must therefore be stopped
    // before this call.
    dlineset(n, a, b, c);
    write_set_stack_line(r, typed_field(2) + " " + typed_field(3));
    return 0;
}

// ---- texts ----

int set_font(const SetRequest& r) {
    std::string name;
    if (!value_text(name)) return 0;
    name = upper_case(name);
    // A nonzero result is taken as an unknown name, and SET then ends without a stack line.
    if (pfont(name, 0) != 0) return warn("SET FONT", "unknown font name: " + name);
    write_set_stack_line(r, name);
    return 0;
}

int set_legend_format(const SetRequest& r) {
    // Written before the text is fetched, and as it was typed, so the line goes out even when the
    // value is refused further down. set_extension and set_delimiter keep the same order.
    write_set_stack_line(r, typed_field(value_field()));
    std::string text;
    if (!value_text(text)) return 0;
    if (text.size() > max_legend_format) return warn("SET", "legend format longer than 132 characters");
    miscellaneous.lgfrmt = text;
    // The length is held beside the text, and own_prompt shows just that many characters.
    miscellaneous.nlgfrmt = static_cast<std::int32_t>(text.size());
    return 0;
}

int set_extension(const SetRequest& r) {
    write_set_stack_line(r, typed_field(value_field()));
    std::string text;
    if (!value_text(text)) return 0;
    if (text.size() > max_extension) return warn("SET", "file extension longer than 20 characters");
    miscellaneous.defext = text;
    miscellaneous.ldefext = static_cast<std::int32_t>(text.size());
    return 0;
}

int set_delimiter(const SetRequest& r, char& delimiter) {
    write_set_stack_line(r, typed_field(value_field()).substr(0, 1));
    std::string text;
    if (!value_text(text)) return 0;
    // Only the first character counts, and an empty text leaves the present delimiter in force.
    if (!text.empty()) delimiter = text[0];
    return 0;
}

int set_cursor_units(const SetRequest& r) {
    std::string text;
    if (!value_text(text)) return 0;
    text = upper_case(text);
    // An empty text never reaches match_keyword. The index found is stored as it is, so the words
    // must stay in the order cursor_units_name expects: 0 GRAPH, 1 PERCENT, 2 WORLD.
    const int k = text.empty() ? -1 : dispcmd::match_keyword(text, {"GRAPH", "PERCENT", "WORLD"});
    if (k < 0) {
        error_message("SET CUNITS", "unknown keyword: " + text);
        return 1;
    }
    miscellaneous.crsrdout = k;
    write_set_stack_line(r, text);
    return 0;
}

// The devices, windows, page outline and drawing format follow the new unit.
void set_up_for_units() {
    Miscellaneous& m = miscellaneous;
    // Saved here and put back after set_plot_devices, so that a change of unit does not alter it
    // through that call.
    const bool well = to_bit_or_not.well;
    (void)set_plot_devices(plotmonitor.imonitor, plotmonitor.ioutm, std::max(plotmonitor2.imonitor2, m.iplotter),
                           plotmonitor2.ioutm2, bitmap_device.ibit, m.units.view(), m.mode.view(), m.ipages);
    to_bit_or_not.well = well;
    // The call above got the larger of imonitor2 and the plotter number; with a plotter set,
    // imonitor2 itself is now cleared.
    if (m.iplotter > 0) plotmonitor2.imonitor2 = 0;
    reset_windows();
    set_window();
    draw_border(4);
    dwg_format(m.mode.view(), m.ipages);
    if (m.miror) mirror();
}

int set_units(const SetRequest& r) {
    std::string text;
    if (!value_text(text)) return 0;
    text = upper_case(text);
    if (text != "CM" && text != "IN") {
        error_message("SET UNITS", "unknown keyword: " + text);
        return 1;
    }
    // Must be stored first, because set_up_for_units passes m.units on to set_plot_devices.
    miscellaneous.units = text;
    set_up_for_units();
    // Every SET UNITS rescales, even to the unit already in force.
    const float factor = text == "IN" ? 0.3937008f : 2.54f;
    dlinescale(0, factor);
    hatch_scale(0, factor);
    // The same conversion as for the patterns: 25.4 becomes 10 for IN, and 10 becomes 25.4 for CM.
    plot_x_size.size_plot_x = text == "IN" ? plot_x_size.size_plot_x / 2.54f : plot_x_size.size_plot_x * 2.54f;
    write_set_stack_line(r, text);
    return 0;
}

// SET AUTOSCALE's value field takes these qualifiers (SET AUTOSCALE ON\VIRTUAL).
constexpr std::array<std::string_view, 2> autoscale_value_qualifiers{"VIRTUAL", "NOVIRTUAL"};
// Built from the array that set_autoscale matches against by index, so VIRTUAL must stay first and
// NOVIRTUAL second.
const QualifierRegistration autoscale_value_registered{"SET AUTOSCALE", autoscale_value_qualifiers};

int set_autoscale(const SetRequest& r) {
    Miscellaneous& m = miscellaneous;
    const int f = value_field();
    std::string field = typed_field(f);
    // Cleared first, so the virtual form holds only while its qualifier is repeated: a plain SET
    // AUTOSCALE ON after ON\VIRTUAL turns it off.
    m.ivirtual = 0;
    const int qualifiers = f < parseinputline.nfld ? dispcmd::qualifier_count(f) : 0;
    // A qualifier may be shortened, and each overrides the one before it, so the last one wins.
    // Negating one has the effect of the other: a negated NOVIRTUAL sets ivirtual to 1.
    for (int j = 0; j < qualifiers; ++j) {
        const dispcmd::QualifierWord q = dispcmd::qualifier_word(f, j);
        if (!q.bare.empty() && dispcmd::leading_part_of(q.bare, autoscale_value_qualifiers[0])) {
            m.ivirtual = q.negated ? 0 : 1;
        } else if (!q.bare.empty() && dispcmd::leading_part_of(q.bare, autoscale_value_qualifiers[1])) {
            m.ivirtual = q.negated ? 1 : 0;
        } else {
            return warn("SET AUTOSCALE", "unknown qualifier: " + q.typed);
        }
        field += "\\" + q.typed;
    }
    std::string text;
    if (!value_text(text)) return 0;
    text = upper_case(text);
    // The virtual forms lie three above the plain ones: ON goes from 1 to 4, XAXIS from 2 to 5,
    // YAXIS from 3 to 6, the numbers autoscale_name reads. OFF and COMMENSURATE take no shift.
    const int shift = m.ivirtual == 1 ? 3 : 0;
    if (text == "OFF") {
        m.iauto = 0;
        (void)setnam("XAUTO", 0.0f);
        (void)setnam("YAUTO", 0.0f);
    } else if (!text.empty() && dispcmd::leading_part_of(text, "COMMENSURATE")) {
        // This word may be shortened; OFF, ON, XAXIS and YAXIS must be given in full.
        m.iauto = -1;
    } else if (text == "ON") {
        m.iauto = 1 + shift;
    } else if (text == "XAXIS") {
        m.iauto = 2 + shift;
    } else if (text == "YAXIS") {
        m.iauto = 3 + shift;
    } else {
        return warn("SET AUTOSCALE", "unknown keyword: " + text);
    }
    write_set_stack_line(r, field);
    return 0;
}

int set_png(const SetRequest& r) {
    double x = 0.0, y = 0.0;
    if (dispcmd::fetch_scalar(2, "SET", "png xmax", x) != 0) return 0;
    if (dispcmd::fetch_scalar(3, "SET", "png ymax", y) != 0) return 0;
    // integer_setting saturates, so a huge entry becomes at most the largest int, and the pixel
    // product below is taken in long long, where two such values still fit. Testing both sides
    // against 1 first keeps that product positive.
    const int width = integer_setting(x);
    const int height = integer_setting(y);
    if (width < 1) return warn("SET PNG", "xmax < 1");
    if (height < 1) return warn("SET PNG", "ymax < 1");
    // Refused before the page image is made: a size the memory cannot hold would take
    // minutes to fail, and nothing drawn on it could be seen.
    if (static_cast<long long>(width) * height > png_page_max_pixels)
        return warn("SET PNG", "page image larger than 268435456 pixels (16384 x 16384)");
    png_common.png_xmax = width;
    png_common.png_ymax = height;
    // The pointer may be null when the caller has no use for the news. The flag is only ever
    // raised here, even for an unchanged size, so the caller must start it at false.
    if (r.png_changed != nullptr) *r.png_changed = true;
    write_set_stack_line(r, typed_field(2) + " " + typed_field(3));
    return 0;
}

// Each name here needs a branch in own_prompt and in set_own_keyword. Without them
// has_own_handling still accepts the keyword, but its prompt is empty and setting it returns 0
// with nothing done.
constexpr std::array<std::string_view, 12> own_keywords{"LINES", "HATCH",   "PCHAR", "FONT",      "EXTENSION", "COMMENT",
                                                        "SHELLCHAR", "CUNITS", "UNITS", "AUTOSCALE", "PNG", "LEGFRMT"};

}  // namespace

// The std::set both sorts the names and drops repeats, so a keyword found in more than one table
// is listed once.
std::vector<std::string> set_keyword_names() {
    std::set<std::string> names(own_keywords.begin(), own_keywords.end());
    names.insert(shown_only_keywords.begin(), shown_only_keywords.end());
    const auto add = [&names](std::string_view name) {
        // Without its percent sign %CNTSEP becomes CNTSEP and merges with the plain entry.
        if (!name.empty() && name.front() == '%') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) names.emplace(name);
    };
    for (const NumericSetting& s : numeric_setting_table()) add(s.keyword);
    // The attribute table after its layout entries; each name follows a one-character prefix.
    for (int k = kGptr; k <= std::min(gnames.nnames, kAttributeCount); ++k)
        add(gnames.names[static_cast<std::size_t>(k - 1)].view().substr(1));
    return {names.begin(), names.end()};
}

bool has_own_handling(std::string_view keyword) {
    // Compares whole names, so the keyword must already be upper-cased and expanded.
    return std::find(own_keywords.begin(), own_keywords.end(), keyword) != own_keywords.end();
}

std::string own_prompt(std::string_view keyword) {
    // Settings are shown only to someone typing; in a script or in batch mode the prompt alone is
    // returned.
    const bool show = at_terminal();
    const Miscellaneous& m = miscellaneous;
    if (keyword == "PCHAR") {
        if (show) show_pchar();
        return " symbol {size {colour {angle }}} >> ";
    }
    if (keyword == "HATCH") {
        if (show) show_hatch_table();
        return " hatch# spacevec angle >> ";
    }
    if (keyword == "LINES") {
        if (show) show_dash_table();
        return " line# spacevec >> ";
    }
    if (keyword == "FONT") {
        if (show) show_fonts();
        return " new font >> ";
    }
    std::string current;
    std::string prompt;
    if (keyword == "LEGFRMT") {
        // The clamp matters for a negative length, which the cast to size_t would turn into a huge
        // count.
        current = "Current legend format: " + std::string(m.lgfrmt.view().substr(0, static_cast<std::size_t>(std::clamp(m.nlgfrmt, 0, 132))));
        prompt = " new format >> ";
    } else if (keyword == "EXTENSION") {
        current = "Current file extension: " + std::string(m.defext.view().substr(0, static_cast<std::size_t>(std::clamp(m.ldefext, 0, 20))));
        prompt = " new file extension >> ";
    } else if (keyword == "COMMENT") {
        current = std::string("Current comment delimiter: ") + comentc.coment;
        prompt = " new comment delimiter >> ";
    } else if (keyword == "SHELLCHAR") {
        current = std::string("Current shell command delimiter: ") + shellc.shellchar;
        prompt = " new shell command delimiter >> ";
    } else if (keyword == "CUNITS") {
        current = "Current cursor readout units: " + std::string(cursor_units_name(m.crsrdout));
        prompt = " new cunits >> ";
    } else if (keyword == "UNITS") {
        current = "Current world units: " + std::string(m.units.view());
        prompt = " new world units >> ";
    } else if (keyword == "AUTOSCALE") {
        current = "autoscale setting: " + padded(autoscale_name(m.iauto), 15);
        prompt = " new autoscale setting >> ";
    } else if (keyword == "PNG") {
        current = " xmax = " + integer_to_char(png_common.png_xmax) + ", ymax = " + integer_to_char(png_common.png_ymax);
        prompt = " xmax ymax >> ";
    }
    if (show) rite(current);
    return prompt;
}

int set_own_keyword(const SetRequest& r) {
    const std::string& k = r.keyword;
    if (k == "PCHAR") return set_pchar(r);
    if (k == "HATCH") return set_hatch(r);
    if (k == "LINES") return set_lines(r);
    if (k == "FONT") return set_font(r);
    if (k == "LEGFRMT") return set_legend_format(r);
    if (k == "EXTENSION") return set_extension(r);
    if (k == "COMMENT") return set_delimiter(r, comentc.coment);
    if (k == "SHELLCHAR") return set_delimiter(r, shellc.shellchar);
    if (k == "CUNITS") return set_cursor_units(r);
    if (k == "UNITS") return set_units(r);
    if (k == "AUTOSCALE") return set_autoscale(r);
    if (k == "PNG") return set_png(r);
    return 0;
}

void write_set_stack_line(const SetRequest& request, std::string_view rest) {
    // For PNG with the values 640 and 480 this passes on "SET PNG 640 480", or "PNG 640 480" from
    // the name loop.
    write_stack_line((request.in_loop ? "" : "SET ") + request.keyword + " " + std::string(rest));
}
