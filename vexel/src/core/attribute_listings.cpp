// vexel_menu and vexel_short_menu: the attribute table as DISPLAY MENU FULL and SHORT show
// it. Each line starts from its template of names, bars and percent signs, and each value
// is written over its field.
#include "core/attribute_listings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/attributes.h"
#include "core/plot_units.h"
#include "core/sysutil.h"
#include "platform/format_edit.h"
#include "platform/recio.h"

namespace {

// Prints the attribute table as text, driven by constant layout tables that say which attribute
// stands in which cell. The two menu functions walk these layouts and let block_text turn each
// cell into a fixed-width piece: entry finds the name in gnames, the number comes straight from
// vexelc, and getdyn or getpcnt supplies the same quantity in the other unit. The finished lines
// go to the message unit through write_line. Nothing here changes an attribute, but until vexeli
// has filled the tables no name is found and the values read as zero.
enum class Kind { Plain, Percent, Angle, Pair };

struct Block {
    std::string_view name;
    Kind kind = Kind::Plain;
    std::string_view partner = {};  // the second field of a pair
};

constexpr Block plain(std::string_view n) { return {n, Kind::Plain}; }
constexpr Block pct(std::string_view n) { return {n, Kind::Percent}; }
constexpr Block angle(std::string_view n) { return {n, Kind::Angle}; }
constexpr Block pair(std::string_view n, std::string_view p) { return {n, Kind::Pair, p}; }

using FullLine = std::array<Block, 4>;
// Names are spelled as in the attribute table but without the prefix character. A name the table
// does not hold raises no error: entry gives 0 and the cell shows zero.
constexpr std::array<FullLine, 20> full_lines{{
    {plain("MASK"), plain("BOX"), pct("CHARSZ"), angle("CHARA")},
    {plain("PMODE"), plain("ALIAS"), plain("HISTYP"), pair("LINTYP", "LINTHK")},
    {plain("PTYPE"), plain("COLOUR"), plain("CURSOR"), plain("ERRBAR")},
    {pct("XLWIND"), pct("XUWIND"), pct("XLAXIS"), pct("XUAXIS")},
    {plain("NXDIG"), plain("NXDEC"), plain("XPOW"), plain("XPAUTO")},
    {pct("XNUMSZ"), pct("XLABSZ"), pct("XTICL"), pct("XTICS")},
    {angle("XTICA"), plain("XCROSS"), pair("XMIN", "XVMIN"), pair("XMAX", "XVMAX")},
    {plain("NLXINC"), plain("NSXINC"), plain("XAUTO"), pct("XITICL")},
    {angle("XITICA"), angle("XNUMA"), plain("XTICTP"), plain("BOTTIC")},
    {plain("BOTNUM"), plain("TOPTIC"), plain("TOPNUM"), plain("NXGRID")},
    {plain("XAXIS"), plain("XAXISA"), plain("XLOG"), plain("XZERO")},
    {pct("YLWIND"), pct("YUWIND"), pct("YLAXIS"), pct("YUAXIS")},
    {plain("NYDIG"), plain("NYDEC"), plain("YPOW"), plain("YPAUTO")},
    {pct("YNUMSZ"), pct("YLABSZ"), pct("YTICL"), pct("YTICS")},
    {angle("YTICA"), plain("YCROSS"), pair("YMIN", "YVMIN"), pair("YMAX", "YVMAX")},
    {plain("NLYINC"), plain("NSYINC"), plain("YAUTO"), pct("YITICL")},
    {angle("YITICA"), angle("YNUMA"), plain("YTICTP"), plain("LEFTIC")},
    {plain("LEFNUM"), plain("RITTIC"), plain("RITNUM"), plain("NYGRID")},
    {plain("YAXIS"), plain("YAXISA"), plain("YLOG"), plain("YZERO")},
    {pct("TXTHIT"), plain("TXTANG"), pct("XLOC"), pct("YLOC")},
}};

using ShortLine = std::array<Block, 2>;
constexpr std::array<ShortLine, 18> short_lines{{
    {plain("MASK"), pct("CHARSZ")},
    {plain("PMODE"), plain("HISTYP")},
    {plain("LINTYP"), plain("LINTHK")},  // drawn as three plain blocks with COLOUR
    {pct("XLWIND"), pct("XUWIND")},
    {pct("XLAXIS"), pct("XUAXIS")},
    {plain("NXDIG"), plain("NXDEC")},
    {plain("XPOW"), plain("XPAUTO")},
    {pair("XMIN", "XVMIN"), pair("XMAX", "XVMAX")},
    {plain("NLXINC"), plain("NSXINC")},
    {plain("XAUTO"), plain("XLOG")},
    {pct("YLWIND"), pct("YUWIND")},
    {pct("YLAXIS"), pct("YUAXIS")},
    {plain("NYDIG"), plain("NYDEC")},
    {plain("YPOW"), plain("YPAUTO")},
    {pair("YMIN", "YVMIN"), pair("YMAX", "YVMAX")},
    {plain("NLYINC"), plain("NSYINC")},
    {plain("YAUTO"), plain("YLOG")},
    {pct("XLOC"), pct("YLOC")},
}};

// The table entry (from 1) whose name, without its prefix, is name.
int entry(std::string_view name) {
    // Stored names are blank-padded to 8 characters, so the prefix is dropped and the rest trimmed
    // before comparing. The result counts from 1, which leaves 0 free to mean not found; stored
    // and in_percent test for it before indexing.
    for (int k = 1; k <= gnames.nnames; ++k) {
        const std::string_view stored = gnames.names[static_cast<std::size_t>(k - 1)].view().substr(1);
        if (stored.substr(0, static_cast<std::size_t>(lensig(stored))) == name) return k;
    }
    return 0;
}

float stored(int k) { return k > 0 ? vexelc.table[static_cast<std::size_t>(k - 1)] : 0.0f; }
bool in_percent(int k) { return k > 0 && gdynam.dynam[static_cast<std::size_t>(k - 1)]; }

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

// The name, "= " and the value fields of one block, name_width characters for the name:
// 1 + name_width + 2 + 9 + 12 characters (the last of them the "%" or a blank).
std::string block_text(const Block& b, std::size_t name_width) {
    // The value part after "= " is 21 characters for each kind, so columns line up: 9 + 12 for a
    // plain value, 9 + 2 + 9 + 1 for a pair or a percentage.
    const int k = entry(b.name);
    std::string text = " " + padded(b.name, name_width) + "= ";
    switch (b.kind) {
    case Kind::Plain:
        return text + f93(stored(k)) + std::string(12, ' ');
    case Kind::Pair:
        return text + f93(stored(k)) + "  " + f93(stored(entry(b.partner))) + " ";
    case Kind::Percent:
        // Plot units stand on the left and percent on the right, whichever way the entry is held.
        // The stored number goes into the column of its own unit and the other column is computed.
        if (in_percent(k)) return text + f93(getdyn(k)) + "  " + f93(stored(k)) + "%";
        return text + f93(stored(k)) + "  " + f93(getpcnt(k)) + "%";
    case Kind::Angle:
        if (in_percent(k)) return text + f93(getdyn(k)) + "  " + f93(stored(k)) + "%";
        // An angle held as a plain number has no percentage to show, since getpcnt returns angles
        // unchanged; the field stays blank before the percent sign.
        return text + f93(stored(k)) + std::string(11, ' ') + "%";
    }
    return text;
}

void write_line(const std::string& line) { (void)recio::write_record(plot_output_unit.iouts, " " + line); }

// A label can be up to 255 characters long, so it is cut or padded here to keep the line at its
// fixed length.
void write_label(std::string_view caption, std::string_view label, std::size_t width) {
    write_line(std::string(caption) + padded(getlab(label), width));
}

// Makes 1 + 9 + 2 + 9 = 21 characters, without the second value field, so that three of these fit
// in one framed row.
std::string short_plain(std::string_view name) { return " " + padded(name, 9) + "= " + f93(stored(entry(name))); }

}  // namespace

std::string f93(double value) {
    recio::edit::RealSpec spec;
    spec.letter = 'F';
    spec.w = 9;
    spec.d = 3;
    std::string out;
    std::string error;
    // A failed edit gives nine stars, so the field keeps its width and the columns after it do not
    // shift.
    if (recio::edit::write_real(value, true, spec, out, error) != 0) return std::string(9, '*');
    // A value that rounds to zero is shown without its sign.
    if (out.find_first_of("123456789*") == std::string::npos) std::replace(out.begin(), out.end(), '-', ' ');
    return out;
}

void vexel_menu() {
    (void)term_width(132);
    for (const FullLine& line : full_lines) {
        std::string text;
        // Each block is 1 + 8 + 2 + 21 = 32 characters plus one separator, so four of them fill
        // the 132 columns asked for above. The last separator is a blank instead of a bar.
        for (std::size_t b = 0; b < line.size(); ++b) text += block_text(line[b], 8) + (b < 3 ? "|" : " ");
        write_line(text);
    }
    // The caption takes 9 characters, and 9 + 123 gives the same 132 columns as the lines above.
    write_label("XLABEL = ", "XLABEL", 123);
    write_label("YLABEL = ", "YLABEL", 123);
}

void vexel_short_menu() {
    const std::string frame = "+" + std::string(34, '-') + "+" + std::string(34, '-') + "+";
    write_line(frame);
    for (std::size_t i = 0; i < short_lines.size(); ++i) {
        // The third row is built by hand to fit COLOUR in: 1 + 21 + 2 + 21 + 2 + 21 + 3 = 71
        // characters, the width of the frame. The index is fixed, so inserting a row before it in
        // short_lines means changing it too.
        if (i == 2) {
            write_line("|" + short_plain("LINTYP") + " |" + short_plain("LINTHK") + " |" + short_plain("COLOUR") + "  |");
            continue;
        }
        // A 33-character block of the short listing is followed by one blank.
        write_line("|" + block_text(short_lines[i][0], 9) + " |" + block_text(short_lines[i][1], 9) + " |");
    }
    write_line(frame);
    write_label("XLABEL = ", "XLABEL", 71);
    write_label("YLABEL = ", "YLABEL", 71);
    write_line(frame);
}
