// Graph attribute and label tables: initial contents, name matching, the unit conversions
// between plot units and percent of the page or window, and the side effects of setting an
// attribute or a label on the devices, the fonts and the text drawer.
#include "core/attributes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/device_ranges.h"
#include "core/fonts.h"
#include "core/nice_scales.h"
#include "core/pen.h"
#include "core/plot_units.h"
#include "core/sysutil.h"
#include "core/text_commands.h"
#include "core/text_placement.h"
#include "devices/colour_level.h"
#include "devices/device_interface.h"
#include "devices/plot_devices.h"
#include "devices/terminal_buffer.h"
#include "devices/text_mode.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

namespace {

// Holds the graph attributes and labels and answers reads and writes by name. An attribute is one
// index, counted from 1, into three parallel arrays: name, value and percent flag; labels are
// pairs of slots, name then text. A name passes through work_name and find_entry to its index,
// setnam stores value and flag, and side_effect then passes the change on to devices, scaling or
// linked entries. Reads in the other unit go through getdyn or getpcnt, which work from the
// current window and page. Entry 1 is nonzero once vexeli has run, and setnam, getpcnt, setlab and
// getlab run it first when it is still zero.
struct InitialEntry {
    std::string_view name;  // with its prefix
    float value;
};

// Position is meaning here: element i becomes table entry kGptr + i, and the offsets below
// (kCharsz, kLinthk and so on) count into this list. The first character of a name is its prefix
// and also sets the initial percent flag.
constexpr InitialEntry kGeneral[16] = {
    {" MASK", 0},   {" BOX", 1},    {"%CHARSZ", 1}, {"%CHARA", 0},  {" PMODE", 1},  {" ALIAS", 1},
    {" HISTYP", 0}, {" LINTYP", 1}, {" LINTHK", 1}, {" PTYPE", 0},  {" COLOUR", 1}, {" CURSOR", 1},
    {" ERRBAR", 0}, {" BUFFER", 1}, {" CLIP", 1},   {" NUMBLD", 0}};

// The X and Y lists must keep the same order, because one set of offsets serves both blocks. XMIN
// is entry 26 + 14 = 40 and YMIN is entry 63 + 14 = 77.
constexpr InitialEntry kXAxis[37] = {
    {"%XLWIND", 0},  {"%XUWIND", 100}, {"%XLAXIS", 12}, {"%XUAXIS", 94}, {" NXDIG", 5},   {" NXDEC", -1},
    {" XPOW", 0},    {" XPAUTO", 1},   {"%XNUMSZ", 2},  {"%XLABSZ", 3},  {"%XTICL", 2},   {"%XTICS", 1},
    {"%XTICA", -90}, {" XCROSS", 0},   {" XMIN", 0},    {" XMAX", 10},   {" NLXINC", 5},  {" NSXINC", 5},
    {" XAUTO", 2},   {"%XITICL", 3},   {"%XITICA", -90}, {"%XNUMA", 0},  {" XTICTP", 1},  {" BOTTIC", 1},
    {" BOTNUM", 0},  {" TOPTIC", -1},  {" TOPNUM", 0},  {" NXGRID", 0},  {" XAXIS", 1},   {" XAXISA", 0},
    {" XLOG", 0},    {" XZERO", 0},    {" XMOD", 0},    {" XLEADZ", 0},  {" XOFF", 0},    {" XVMIN", 0},
    {" XVMAX", 10}};

constexpr InitialEntry kYAxis[37] = {
    {"%YLWIND", 0},  {"%YUWIND", 100}, {"%YLAXIS", 12}, {"%YUAXIS", 94}, {" NYDIG", 5},   {" NYDEC", -1},
    {" YPOW", 0},    {" YPAUTO", 1},   {"%YNUMSZ", 2},  {"%YLABSZ", 3},  {"%YTICL", 2},   {"%YTICS", 1},
    {"%YTICA", 90},  {" YCROSS", 0},   {" YMIN", 0},    {" YMAX", 10},   {" NLYINC", 5},  {" NSYINC", 5},
    {" YAUTO", 2},   {"%YITICL", 3},   {"%YITICA", 90}, {"%YNUMA", -90}, {" YTICTP", 1},  {" LEFTIC", 1},
    {" LEFNUM", 0},  {" RITTIC", -1},  {" RITNUM", 0},  {" NYGRID", 0},  {" YAXIS", 1},   {" YAXISA", 90},
    {" YLOG", 0},    {" YZERO", 0},    {" YMOD", 0},    {" YLEADZ", 0},  {" YOFF", 0},    {" YVMIN", 0},
    {" YVMAX", 10}};

constexpr InitialEntry kText[4] = {{"%TXTHIT", 3}, {" TXTANG", 0}, {"%XLOC", 50}, {"%YLOC", 50}};

constexpr std::string_view kLabelNames[7] = {"XLABEL", "YLABEL", "CHAR", "TEXT", "HEZ", "HEXCHR", "FONT"};

// Offsets inside an axis block.
constexpr int kLwind = 0, kUwind = 1, kLaxis = 2, kUaxis = 3, kTica = 12, kMin = 14, kMax = 15, kAuto = 18,
              kItica = 20, kNuma = 21, kAxisa = 29, kLog = 30, kVmin = 35, kVmax = 36;
// Offsets inside the general and text blocks.
constexpr int kCharsz = 2, kChara = 3, kLinthk = 8, kPtype = 9, kColour = 10, kBuffer = 13, kNumbld = 15;
constexpr int kTxthit = 0, kXloc = 2, kYloc = 3;

// k counts from 1 and is not checked, so callers must deal with a 0 from find_entry before coming
// here.
float& value(int k) { return vexelc.table[static_cast<std::size_t>(k - 1)]; }
bool& percent(int k) { return gdynam.dynam[static_cast<std::size_t>(k - 1)]; }

void table_message(const std::string& text) {
    transparent_mode(0);
    (void)recio::write_record(plot_output_unit.iouts, text);
}

void store_entry(int k, const InitialEntry& e) {
    gnames.names[static_cast<std::size_t>(k - 1)] = e.name;
    value(k) = e.value;
    percent(k) = e.name[0] == '%';
}

int device_colour(int logical, int device) {
    // The bounds are those of the colour table, 12 logical colours by 21 device codes; anything
    // outside gives device colour 0 instead of an out-of-range read.
    if (logical < 0 || logical > 11 || device < 0 || device > 20) return 0;
    return vexel_colours.colours[static_cast<std::size_t>(logical)][static_cast<std::size_t>(device)];
}

void apply_colour(float v) {
    // Only the colour in use is limited: setting 15 draws with 11, while the attribute table still
    // holds 15.
    const int c = std::clamp(saturated_int(v), 0, 11);
    vexel_colours.icolr = c;
    plot_color(device_colour(c, plotmonitor.imonitor), device_colour(c, plotmonitor2.imonitor2));
    if (to_bit_or_not.well && bitmap_device.ibit == 5) plot_colours.icolour_1 = device_colour(c, 6);
}

// The window rectangle in plot units, each edge by its own flag.
struct Window {
    float xl, xu, yl, yu;
};
Window window_in_plot_units() {
    const HardcopyRange& h = hardcopyrange;
    auto edge = [](int k, float lo, float hi) {
        // A percentage edge is a share of the page span: on a page from 0 to 200, an edge of 25
        // percent lies at 50. One edge may be in percent while its opposite is in plot units.
        return percent(k) ? lo + (hi - lo) * value(k) / 100.0f : value(k);
    };
    return {edge(kXptr + kLwind, h.xminhp, h.xmaxhp), edge(kXptr + kUwind, h.xminhp, h.xmaxhp),
            edge(kYptr + kLwind, h.yminhp, h.ymaxhp), edge(kYptr + kUwind, h.yminhp, h.ymaxhp)};
}

// A percentage of a span; 0 where the span is empty, so no infinity or NaN comes back.
float percent_of(float part, float whole) { return whole == 0.0f ? 0.0f : part / whole * 100.0f; }

// The name matched against the table: upper case, cut or padded to 8 characters, with the
// two spellings the table does not hold mapped to its own.
FixedText<8> work_name(std::string_view name) {
    FixedText<8> w;
    uprcase(name, w);
    const int len = lensig(w.view());
    if (len == 6 && w.view().substr(0, 6) == "NERROR") w = "ERRBAR";
    if (len == 5 && w.view().substr(0, 5) == "COLOR") w = "COLOUR";
    return w;
}

// Whether table entry k answers the name w: a name with '%' matches the stored name whole, one
// without matches it less its first character.
bool entry_matches(int k, const FixedText<8>& w) {
    const FixedText<8>& stored = gnames.names[static_cast<std::size_t>(k - 1)];
    // A percent request therefore finds only attributes stored with that prefix: "%XLOC" matches,
    // but "%MASK" does not, because the entry is stored as " MASK".
    return w[0] == '%' ? stored == w : FixedText<8>(stored.view().substr(1)) == w;
}

int scan_entries(const FixedText<8>& w) {
    for (int k = 1; k <= gnames.nnames; ++k) {
        if (entry_matches(k, w)) return k;
    }
    return 0;
}

// The table's names hashed, so that the attribute reads of every drawn line do not walk the
// table: the first entry under each spelling, as the scan finds it. An answer is checked against
// the table before it is used, and a table that changed is indexed again.
struct NameIndex {
    std::unordered_map<std::string, int> whole;  // names with '%', as stored
    std::unordered_map<std::string, int> tail;   // names without it: the stored name less its first character
    int indexed = -1;                            // gnames.nnames when indexed

    void rebuild() {
        whole.clear();
        tail.clear();
        for (int k = 1; k <= gnames.nnames; ++k) {
            const FixedText<8>& stored = gnames.names[static_cast<std::size_t>(k - 1)];
            // emplace leaves an existing key alone, so the lowest entry wins for a repeated name,
            // in agreement with scan_entries.
            whole.emplace(std::string(stored.view()), k);
            tail.emplace(std::string(FixedText<8>(stored.view().substr(1)).view()), k);
        }
        indexed = gnames.nnames;
    }

    int find(const FixedText<8>& w) const {
        const auto& map = w[0] == '%' ? whole : tail;
        const auto it = map.find(std::string(w.view()));
        return it == map.end() ? 0 : it->second;
    }
};
NameIndex name_index;

int find_entry(const FixedText<8>& w) {
    // A changed count is the only change noticed here. Names rewritten under the same count are
    // caught by the entry_matches check below, or by vexeli resetting indexed.
    if (name_index.indexed != gnames.nnames) name_index.rebuild();
    const int k = name_index.find(w);
    if (k != 0 && entry_matches(k, w)) return k;
    // Not indexed, or the table changed under the index: the scan answers, and indexes again.
    const int scanned = scan_entries(w);
    // An unknown name costs a full scan on each call but does not rebuild the index, since the
    // scan found nothing to add.
    if (scanned != 0) name_index.rebuild();
    return scanned;
}

void side_effect(int k, float v) {
    // The callers have already stored v in the table, so the branches below deal only with what
    // follows from it; the log branch replaces the stored value itself.
    const int whole = saturated_int(v);
    if (k == kGptr + kLinthk) {
        line_thickness(whole);
    } else if (k == kGptr + kPtype) {
        // Other values stay in the table but are not sent to the devices.
        if (whole >= 0 && whole <= 2) {
            plot_data_level(whole);
            plot_data_level2(whole);
            transparent_mode(0);
            transparent_mode2(0);
        }
    } else if (k == kGptr + kColour) {
        apply_colour(v);
    } else if (k == kGptr + kBuffer) {
        if (whole == 1 || whole == 2) {
            plot_mode(whole);
            plot_mode2(whole);
        }
    } else if (k == kGptr + kNumbld) {
        vexel_numbld.bold_axis_numbers = whole;
    } else if (k == kXptr + kMin || k == kXptr + kMax || k == kYptr + kMin || k == kYptr + kMax) {
        const int block = k < kYptr ? kXptr : kYptr;
        // Setting an axis limit also overwrites its partner at offset 35 or 36: YMIN, entry 77, is
        // 14 past the start of its block, so YVMIN, entry 98, receives the same value.
        value(block + (k - block == kMin ? kVmin : kVmax)) = v;
    } else if (k == kXptr + kAuto || k == kYptr + kAuto) {
        if (whole == 2) auto_scale(k == kXptr + kAuto ? "XAXIS" : "YAXIS");
    } else if (k == kXptr + kLog || k == kYptr + kLog) {
        constexpr float e = 2.7182817f;
        // A log base within 5 percent of e, about 2.58 to 2.85, is snapped to e, so typing 2.7
        // gives natural logs. Other values are reduced to whole numbers.
        value(k) = (v > 0.95f * e && v < 1.05f * e) ? e : static_cast<float>(whole);
    }
}

int label_slot(const FixedText<255>& name) {
    // Steps over the odd slots only, so a label whose text happens to read like a name is not
    // taken for one.
    for (int s = 1; s <= glabel.nlabs; s += 2)
        if (glabel.labels[static_cast<std::size_t>(s - 1)] == name) return s;
    return 0;
}

FixedText<255>& label_text(std::string_view name) {
    // The name's slot counted from 1 is also the array index of the text that follows it. The name
    // must exist: a 0 from label_slot would select the first name slot instead.
    return glabel.labels[static_cast<std::size_t>(label_slot(FixedText<255>(name)))];
}

// The codes of the first two plotting characters as hexadecimal pairs, "(Z2)" each.
void write_hexchr_from_char() {
    static constexpr char digits[] = "0123456789ABCDEF";
    const FixedText<255>& chars = label_text("CHAR");
    FixedText<255>& hex = label_text("HEXCHR");
    for (std::size_t i = 0; i < 2; ++i) {
        const auto code = static_cast<unsigned char>(chars[i]);
        // A code below 16 gets a blank as its first digit: code 4 becomes " 4", while "A", code
        // 65, becomes "41".
        hex[2 * i] = code < 16 ? ' ' : digits[code >> 4];
        hex[2 * i + 1] = digits[code & 15];
    }
}

}  // namespace

VexelColours::VexelColours() {
    struct Row {
        std::initializer_list<int> devices;
        std::array<std::int32_t, 12> numbers;
    };
    const Row rows[] = {
        {{0, 17, 19}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{1, 2, 6, 9}, {0, 7, 1, 4, 2, 5, 6, 3, 7, 7, 7, 7}},
        {{3, 4, 10, 13, 15, 16}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{5, 11, 20}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8}},
        {{7}, {0, 1, 2, 3, 4, 7, 5, 6, 1, 1, 1, 1}},
        {{8}, {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
        {{12}, {0, 7, 1, 3, 2, 5, 6, 4, 7, 7, 7, 7}},
        {{14, 18}, {0, 7, 1, 4, 2, 5, 6, 3, 8, 9, 10, 11}},
    };
    // Turns the rows round: they are written by device, but the table is indexed by logical colour
    // first. Logical colour 3, for example, is number 4 on device 1 and 3 on device 12. The rows
    // together cover device codes 0 to 20.
    for (const Row& row : rows)
        for (const int d : row.devices)
            for (std::size_t c = 0; c < 12; ++c) colours[c][static_cast<std::size_t>(d)] = row.numbers[c];
}

void vexeli() {
    // The layout entries.
    const float layout[9] = {103, kGptr, 16, kXptr, 37, kYptr, 37, kTptr, 4};
    const std::string_view layout_names[9] = {" CLEN", " GPTR", " GLEN", " XPTR", " XLEN",
                                              " YPTR", " YLEN", " TPTR", " TLEN"};
    gdynam.dynam.fill(false);
    gnames.nnames = kAttributeCount;
    name_index.indexed = -1;  // the names are written again below
    // These nine entries describe the blocks that follow: 9 + 16 + 37 + 37 + 4 = 103. The first
    // one, being nonzero, also marks the table as filled.
    for (int k = 1; k <= 9; ++k) store_entry(k, {layout_names[k - 1], layout[k - 1]});
    for (int i = 0; i < 16; ++i) {
        store_entry(kGptr + i, kGeneral[i]);
        // The loop writes the table directly without side_effect, so line width and colour are set
        // by hand here.
        if (i == kLinthk) plot_hardcopy_linewidth.lwidth = 1;
        if (i == kColour) {
            vexel_colours.icolr = 1;
            plot_color(device_colour(1, plotmonitor.imonitor), device_colour(1, plotmonitor2.imonitor2));
        }
    }
    for (int i = 0; i < 37; ++i) store_entry(kXptr + i, kXAxis[i]);
    for (int i = 0; i < 37; ++i) store_entry(kYptr + i, kYAxis[i]);
    for (int i = 0; i < 4; ++i) store_entry(kTptr + i, kText[i]);

    for (auto& slot : glabel.labels) slot.clear();
    for (std::size_t i = 0; i < 7; ++i) glabel.labels[2 * i] = kLabelNames[i];
    // Text i sits at index 2 * i + 1, so 5 is the text of CHAR, and 11 below is HEXCHR with the
    // same two codes in hexadecimal. The length is passed because these are raw character codes.
    glabel.labels[5] = std::string_view("\x04\x07", 2);
    glabel.labels[11] = "0407";
    glabel.labels[13] = palpha_fonts.libfont.view();
    glabel.nlabs = 14;
    vexel_text.defaults = true;
}

int setnam(std::string_view name, float v) {
    if (value(1) == 0.0f) vexeli();
    const FixedText<8> w = work_name(name);
    const int k = find_entry(w);
    if (k == 0) {
        FixedText<8> shown;
        uprcase(name, shown);
        table_message(" *** SETNAM ERROR: " + shown.str() + " is not a VEXEL name");
        return 1;
    }
    // The number is taken as given, in the unit the name asks for: "%XLOC" with 50 means half way
    // across the window, "XLOC" with 50 means plot unit 50. Storing comes before side_effect,
    // which may correct the stored value, as it does for a log base.
    value(k) = v;
    percent(k) = w[0] == '%';
    side_effect(k, v);
    return 0;
}

float getnam(std::string_view name) {
    const FixedText<8> w = work_name(name);
    const int k = find_entry(w);
    if (k == 0) return 9.99e-37f;
    const bool asks_percent = w[0] == '%';
    // A conversion is needed only when the unit asked for differs from the one held. With XLOC
    // held as 50 percent and a window from 0 to 200, "%XLOC" gives 50 and "XLOC" gives 100.
    if (asks_percent == percent(k)) return value(k);
    return asks_percent ? getpcnt(k) : getdyn(k);
}

HeldAttribute held_attribute(std::string_view name) {
    const int k = find_entry(work_name(name));
    if (k == 0) return {};
    return {value(k), percent(k)};
}

void put_back_attribute(std::string_view name, const HeldAttribute& held) {
    const int k = find_entry(work_name(name));
    if (k == 0) return;
    value(k) = held.value;
    percent(k) = held.percent;
    // Putting a value back repeats its consequences, so the devices follow the restored value;
    // restoring XMIN also sets XVMIN again.
    side_effect(k, held.value);
}

void set_in_held_unit(std::string_view name, float v) {
    const int k = find_entry(work_name(name));
    if (k == 0) return;
    const bool held_in_percent = percent(k);
    value(k) = v;
    percent(k) = false;
    if (held_in_percent) {
        // getpcnt reads the entry as plot units, which is why v is stored first and then replaced
        // by the result. In a window 200 high, a CHARSZ of 5 units becomes 2.5 percent.
        value(k) = getpcnt(k);
        percent(k) = true;
    }
    side_effect(k, value(k));
}

bool is_text_size(std::string_view name) {
    const int k = find_entry(work_name(name));
    // An unknown name gives entry 0, which equals neither index, so the answer is false.
    return k == kTptr + kTxthit || k == kGptr + kCharsz;
}

float getdyn(int k) {
    const float v = value(k);
    const Window w = window_in_plot_units();
    const float xaxisa = value(kXptr + kAxisa);
    const float yaxisa = value(kYptr + kAxisa);
    for (const int block : {kXptr, kYptr}) {
        const bool is_x = block == kXptr;
        const float lo = is_x ? w.xl : w.yl;
        const float hi = is_x ? w.xu : w.yu;
        // The edges come back already converted according to their own flags, so v is not scaled a
        // second time.
        if (k == block + kLwind) return lo;
        if (k == block + kUwind) return hi;
        if (k == block + kLaxis || k == block + kUaxis) return lo + (hi - lo) * v / 100.0f;
        // The stored number is ignored for these angles; they follow the axis directions. With the
        // initial XAXISA 0 and YAXISA 90, X tick marks get 270, the same direction as the initial
        // -90, and Y tick marks get 90.
        if (k == block + kTica || k == block + kItica) return is_x ? yaxisa - xaxisa + 180.0f : xaxisa - yaxisa + 180.0f;
        if (k == block + kNuma) return is_x ? -xaxisa : -yaxisa;
    }
    if (k == kTptr + kXloc) return w.xl + v * (w.xu - w.xl) / 100.0f;
    if (k == kTptr + kYloc) return w.yl + (w.yu - w.yl) * v / 100.0f;
    if (k == kGptr + kChara) return xaxisa;
    // Whatever is left counts as a size, taken as a share of the window height for X attributes
    // too, so equal percentages give equal lengths on both axes.
    return (w.yu - w.yl) * v / 100.0f;
}

float getpcnt(int k) {
    if (value(1) == 0.0f) vexeli();
    const float v = value(k);
    const Window w = window_in_plot_units();
    const HardcopyRange& h = hardcopyrange;
    // The sizes of both axes are measured against the window height, the reverse of the last line
    // of getdyn. The bare offsets 8 to 11 and 19 are number size, label size and the tick lengths
    // and sizes.
    static constexpr int kSizes[] = {kGptr + kCharsz, kXptr + 8,  kXptr + 9,  kXptr + 10, kXptr + 11, kXptr + 19,
                                     kYptr + 8,       kYptr + 9,  kYptr + 10, kYptr + 11, kYptr + 19, kTptr + kTxthit};
    for (const int s : kSizes)
        if (k == s) return percent_of(v, w.yu - w.yl);
    // Window edges are percentages of the page, whereas the axis ends and text positions below are
    // percentages of the window. In a window from 20 to 120, an XLOC of 70 is 50 percent.
    if (k == kXptr + kLwind || k == kXptr + kUwind) return percent_of(v - h.xminhp, h.xmaxhp - h.xminhp);
    if (k == kYptr + kLwind || k == kYptr + kUwind) return percent_of(v - h.yminhp, h.ymaxhp - h.yminhp);
    if (k == kXptr + kLaxis || k == kXptr + kUaxis || k == kTptr + kXloc) return percent_of(v - w.xl, w.xu - w.xl);
    if (k == kYptr + kLaxis || k == kYptr + kUaxis || k == kTptr + kYloc) return percent_of(v - w.yl, w.yu - w.yl);
    // Angles and attributes without a percent form come back unchanged.
    return v;
}

int setlab(std::string_view name, std::string_view text) {
    if (value(1) == 0.0f) vexeli();
    const int l1 = lensig(name);
    // A blank text still counts as one character, so a blank reaches the handling below; the min
    // further down covers a text that is truly empty.
    const auto l2 = static_cast<std::size_t>(std::max(lensig(text), 1));
    const std::string upper = upper_case(name.substr(0, static_cast<std::size_t>(l1)));
    const int s = label_slot(FixedText<255>(upper));
    if (s == 0) {
        table_message(" *** SETLAB ERROR: " + upper + " is not a VEXEL name");
        return 1;
    }
    // The text is stored before it is examined, so a HEXCHR or FONT that ends in an error message
    // still leaves the new text in its slot.
    glabel.labels[static_cast<std::size_t>(s)] = text;
    const std::string_view used = text.substr(0, std::min(l2, text.size()));
    if (upper == "TEXT" || upper == "HEZ") {
        // vexel_txt takes a writable span, so it is given a copy and the caller's text stays
        // untouched.
        std::string line(used);
        vexel_txt(upper == "HEZ", std::span<char>(line));
    } else if (upper == "HEXCHR") {
        FixedText<255> chars;
        if (hex_to_ascii(used, chars) != 0) {
            table_message(" *** SETLAB ERROR: bad hexcodes: " + std::string(used));
            return 1;
        }
        // CHAR and HEXCHR describe the same characters, and setting either one rewrites the other.
        // The partner is written directly, not through setlab, so the two do not call each other
        // in turn.
        label_text("CHAR") = chars.view();
    } else if (upper == "CHAR") {
        write_hexchr_from_char();
    } else if (upper == "FONT") {
        const std::string font_name = upper_case(used);
        if (pfont(font_name, 0) != 0) {
            table_message(" *** SETLAB ERROR: " + font_name + " is not a FONT name");
            return 1;
        }
    }
    return 0;
}

void getlab(std::span<char> text, std::string_view name) {
    if (value(1) == 0.0f) vexeli();
    FixedText<8> w;
    uprcase(name, w);
    const int s = label_slot(FixedText<255>(w.view()));
    if (s == 0) {
        table_message(" *** GETLAB ERROR: " + w.str() + " is not a VEXEL name");
        std::fill(text.begin(), text.end(), ' ');
        return;
    }
    FixedText<255>& slot = glabel.labels[static_cast<std::size_t>(s)];
    // The font name is taken from the font record on each read, so the answer follows the font in
    // use even when it was not chosen through this label.
    if (w == "FONT") slot = palpha_fonts.libfont.view();
    const std::size_t n = std::min(text.size(), slot.width());
    std::copy_n(slot.data(), n, text.begin());
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

std::string getlab(std::string_view name) {
    FixedText<255> text;
    // Reads into a buffer of full label width, so nothing is cut; an unknown name leaves it blank.
    getlab(std::span<char>(text.data(), text.width()), name);
    return text.str();
}
