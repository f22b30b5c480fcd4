// PCL raster writers for the HP LaserJet and ThinkJet: the page bitmap as raster rows, one
// row a raster line, plain or run-length encoded, with the header and end sequences of each
// mode; the resolution setting they share; and the row and record helpers that the other
// raster printer writers use too. Called by HARDCOPY and by the device set-up.
#include "devices/raster_writers.h"

#include "core/device_ranges.h"
#include "core/pen.h"
#include "devices/bitmap.h"
#include "devices/plot_work_copy.h"
#include "platform/int_conv.h"
#include "platform/list_directed.h"
#include "platform/record_file.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace raster_rows {

// Whole lines are counted, so a partial last line is ignored: 1000 bytes with nd1 = 300 give 3
// lines. The test on nd1 must precede the division, and a negative max_lines counts as zero.
Raster fixed_raster(std::span<const unsigned char> raster, int nd1, int max_lines) {
    if (nd1 <= 0) return {};
    const long long whole = static_cast<long long>(raster.size()) / nd1;
    return {raster.data(), nd1, static_cast<int>(std::clamp<long long>(whole, 0, std::max(max_lines, 0)))};
}

// ymaxh2 is the highest dot index, hence the + 1, and the dots are rounded up to whole bytes: 2246
// means 2247 dots, or 281 bytes. The sum is done in long long because a saturated INT_MAX plus one
// would overflow an int. Neither cap nor r.line_bytes may be negative, or std::clamp gets reversed
// bounds.
int bytes_in_use(const Raster& r, int cap) {
    const long long bits = static_cast<long long>(saturated_int(hardcopyrange2.ymaxh2)) + 1;
    const long long bytes = (bits + 7) / 8;
    return static_cast<int>(std::clamp<long long>(bytes, 0, std::min(cap, r.line_bytes)));
}

// Raster lines run across x, so the line count comes from xmaxh2 while the bytes of a line come
// from ymaxh2.
int lines_in_use(const Raster& r) {
    const long long lines = static_cast<long long>(saturated_int(hardcopyrange2.xmaxh2)) + 1;
    return static_cast<int>(std::clamp<long long>(lines, 0, r.lines));
}

namespace {

bool has_ink(const unsigned char* line, int bytes) {
    return std::any_of(line, line + bytes, [](unsigned char b) { return b != 0; });
}

}  // namespace

// Searches upwards from the bottom and returns a 1-based line. A blank page, or one with no lines,
// still gives 1, so callers must be ready for a row that the raster does not have.
int last_line(const Raster& r, int lines, int bytes) {
    for (int j = std::min(lines, r.lines); j >= 1; --j)
        if (has_ink(r.line(j - 1), bytes)) return j;
    return 1;
}

// Appends pairs of (repeat count - 1, value), so one pair covers 1 to 256 equal bytes. A run of
// 600 becomes counts 255, 255 and 87, that is 256 + 256 + 88. Input without repeats doubles in
// size.
void append_runs(std::string& out, std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t n = 1;
        while (i + n < bytes.size() && bytes[i + n] == bytes[i]) ++n;
        const char value = static_cast<char>(bytes[i]);
        i += n;
        // The test is > 256 and not >= 256, so at least one byte is left for the final pair and n
        // - 1 cannot wrap below zero.
        for (; n > 256; n -= 256) out += {static_cast<char>(255), value};
        out += {static_cast<char>(n - 1), value};
    }
}

// Pads but never cuts: 7 becomes "007", while a number of four digits keeps all four.
std::string three_digits(int n) {
    std::string text = std::to_string(n);
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text;
}

int put_record(int unit, RecordForm form, std::string_view bytes) {
    switch (form) {
    case RecordForm::Text: return recio::write_record(unit, bytes);
    case RecordForm::Blank: return recio::write_list_text(unit, bytes);
    case RecordForm::Unformatted:
        return recio::write_unformatted(unit, std::as_bytes(std::span<const char>(bytes.data(), bytes.size())));
    }
    // Reached when form matches none of the cases; the nonzero result counts as a failure in
    // write_pcl.
    return 1;
}

}  // namespace raster_rows

namespace {

using raster_rows::Raster;
using raster_rows::RecordForm;

constexpr char esc = 27;

struct PclWriter {
    int row_cap;         // bytes of a row at most
    bool compressed;     // run-length rows
    bool fixed_300;      // always "300", else the shared resolution setting
    RecordForm form;
};

// The resolution of a page ibits dots high.
std::string resolution(const PclWriter& w, int ibits) {
    if (w.fixed_300) return "300";
    // With automatic density off, the text stored by set_density is used as it stands. Otherwise
    // the page height picks the resolution; both limits equal 7.5 inches (750 dots at 100, 1125 at
    // 150). A page of 1123 dots gets "150" and one of 2247 gets "300".
    if (!bit_dens.auto_density) return std::string(bit_dens.dens.view());
    if (ibits <= 750) return "100";
    return ibits <= 1125 ? "150" : "300";
}

// The resolution is put before the start of raster graphics, since PCL fixes it once the raster
// has begun. The two TeX modes leave out the reset and the margin, which would disturb the page
// they are placed in; append mode begins with a form feed in place of the reset.
std::string header(const PclWriter& w, int mode, int ibits) {
    const std::string res = std::string{esc} + "*t" + resolution(w, ibits) + "R";
    const std::string start = std::string{esc} + "*r1A";
    const std::string margin = std::string{esc} + "&a4C";
    std::string h;
    switch (mode) {
    case pcl_thinkjet:
        h = std::string{esc} + "E" + esc + (ibits <= 640 ? "*r640S" : "*r1280S") + esc + "*rA";
        break;
    case pcl_tex:
    case pcl_tex_cut: h = res + start; break;
    case pcl_append: h = "\f" + res + margin + start; break;
    default: h = std::string{esc} + "E" + res + margin + start; break;
    }
    if (w.compressed && mode != pcl_thinkjet) h += std::string{esc} + "*b1M";
    return h;
}

// The area of the page that is sent: rows jbeg..jend and bytes ibeg..iend_max (1-based).
struct Area {
    int jbeg = 1, jend = 1, ibeg = 1, iend_max = 0;
};

// The right and bottom limits are worked out for every mode, but pcl_tex_cut also trims blank rows
// at the top and blank bytes at the left. The left edge is the smallest first inked byte over the
// rows, so one cut fits them all and the columns stay aligned.
Area page_area(const Raster& r, const PclWriter& w, int mode) {
    Area a;
    a.iend_max = raster_rows::bytes_in_use(r, w.row_cap);
    const int jend_max = raster_rows::lines_in_use(r);
    a.jend = raster_rows::last_line(r, jend_max, a.iend_max);
    if (mode != pcl_tex_cut) return a;
    int first_row = 0;
    int first_byte = a.iend_max;
    // The bound by r.lines matters because last_line returns 1 even for a raster without lines.
    for (int j = 1; j <= std::min(a.jend, r.lines); ++j) {
        const unsigned char* line = r.line(j - 1);
        const auto* ink = std::find_if(line, line + a.iend_max, [](unsigned char b) { return b != 0; });
        if (ink == line + a.iend_max) continue;
        if (first_row == 0) first_row = j;
        first_byte = std::min(first_byte, static_cast<int>(ink - line) + 1);
    }
    a.jbeg = first_row == 0 ? 1 : first_row;
    // On a blank page first_byte is still iend_max, which may be 0; the 1-based start must not
    // fall below 1.
    a.ibeg = std::max(first_byte, 1);
    return a;
}

// The row's bytes ibeg..iend_max; none for a row beyond the raster.
std::span<const unsigned char> row_bytes(const Raster& r, int j, const Area& a) {
    if (j > r.lines || a.iend_max < a.ibeg) return {};
    return {r.line(j - 1) + (a.ibeg - 1), static_cast<std::size_t>(a.iend_max - a.ibeg + 1)};
}

// The row without its trailing zero bytes.
std::span<const unsigned char> inked_part(std::span<const unsigned char> row) {
    std::size_t n = row.size();
    while (n > 0 && row[n - 1] == 0) --n;
    return row.first(n);
}

// The number before "W" tells the printer how many data bytes follow, so it must match the bytes
// appended exactly. Three inked bytes in a plain row give "*b003W" and those bytes; a blank plain
// row gives "*b000W". Trailing zeros can be dropped because PCL fills a short row with white.
std::string row_record(const PclWriter& w, std::span<const unsigned char> row) {
    std::string record{esc};
    record += "*b";
    const std::span<const unsigned char> ink = inked_part(row);
    if (!w.compressed) {
        record += raster_rows::three_digits(static_cast<int>(ink.size())) + "W";
        record.append(reinterpret_cast<const char*>(ink.data()), ink.size());
        return record;
    }
    // An empty row still sends one zero byte.
    static constexpr unsigned char zero[1] = {0};
    // The pairs are built apart from the record because their encoded length has to be written
    // ahead of them.
    std::string pairs;
    pairs.reserve(2 * row.size());
    raster_rows::append_runs(pairs, ink.empty() ? std::span<const unsigned char>(zero) : ink);
    return record + raster_rows::three_digits(static_cast<int>(pairs.size())) + "W" + pairs;
}

int write_pcl(int unit, const Raster& r, const PclWriter& w, int mode) {
    const Area a = page_area(r, w, mode);
    // Capped one below INT_MAX so that adding one cannot overflow.
    const int ibits = std::min(saturated_int(hardcopyrange2.ymaxh2), INT_MAX - 1) + 1;
    auto put = [&](std::string_view bytes) { return raster_rows::put_record(unit, w.form, bytes); };
    if (put(header(w, mode, ibits)) != 0) return unit_failure("Error writing bitmap file on unit", unit);
    for (int j = a.jbeg; j <= a.jend; ++j) {
        if (put(row_record(w, row_bytes(r, j, a))) != 0)
            return unit_failure("Error writing bitmap file on unit", unit);
    }
    const std::string end = std::string{esc} + "*rB";
    // Compression is switched off before the raster is ended. Each later step is skipped once one
    // has failed, and a failed flush also makes the whole call fail.
    bool failed = w.compressed && put(std::string{esc} + "*b0M") != 0;
    failed = failed || put(end) != 0;
    failed = failed || ((mode == pcl_tex || mode == pcl_tex_cut) && put(end) != 0);
    failed = failed || recio::flush_unit(unit) != 0;
    return failed ? unit_failure("Error writing bitmap file on unit", unit) : 0;
}

// The 300-dpi page: the dynamic raster, or the fixed one that drawing fell back to.
Raster page_300() {
    const BitmapRaster& dyn = bitmap_raster;
    const GraphicsBitmap& g = graphics_bitmap;
    // Multiplied in long long so that large dimensions cannot overflow. The dynamic block is used
    // when it really holds nxdim * nydim bytes; the Raster just points into that storage and must
    // not outlive it.
    const long long size = static_cast<long long>(g.nxdim) * g.nydim;
    if (dyn.nbytes > 0 && dyn.block && g.nxdim > 0 && g.nydim > 0 && size <= dyn.nbytes)
        return {dyn.block.get(), g.nxdim, g.nydim};
    return raster_rows::fixed_raster(plothardcopy.hardcopy, hardcopy_line_bytes, plothardcopy.n2);
}

// "INQ" is a query: it overwrites the caller's text with the current setting. Any other unknown
// text changes nothing. Both public density functions come here, so the plain and the compressed
// LaserJet writers share one setting.
void set_density(FixedText<3>& text) {
    if (text == "100" || text == "150" || text == "300") {
        bit_dens.auto_density = false;
        bit_dens.dens = text.view();
    } else if (text == "AUT") {
        bit_dens.auto_density = true;
    } else if (text == "INQ") {
        text = bit_dens.auto_density ? std::string_view("AUT") : bit_dens.dens.view();
    }
}

}  // namespace

int write_hp300(int unit, int mode) { return write_pcl(unit, page_300(), {282, false, true, RecordForm::Text}, mode); }

int write_hp300c(int unit, int mode) { return write_pcl(unit, page_300(), {600, true, true, RecordForm::Text}, mode); }

// The line count comes from n2 and the size of raster; n1 and count are not used.
int write_hpjet(int unit, std::span<const unsigned char> raster, int nd1, int /*n1*/, int n2, int /*count*/,
                int mode) {
    return write_pcl(unit, raster_rows::fixed_raster(raster, nd1, n2), {188, false, false, RecordForm::Unformatted},
                     mode);
}

int write_hpjetc(int unit, std::span<const unsigned char> raster, int nd1, int /*n1*/, int n2, int /*count*/,
                 int mode) {
    return write_pcl(unit, raster_rows::fixed_raster(raster, nd1, n2), {188, true, false, RecordForm::Blank}, mode);
}

void hpjet_density(FixedText<3>& text) { set_density(text); }

void hpjetc_density(FixedText<3>& text) { set_density(text); }
