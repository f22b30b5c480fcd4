// The other raster printer writers: the HP PaintJet (three colour planes, run-length rows),
// the DEC LA100 (sixel graphics) and the Printronix plot mode, each reading the page bitmap
// line by line. Called by HARDCOPY.
#include "devices/raster_writers.h"

#include "core/device_ranges.h"
#include "core/sysutil.h"
#include "devices/bitmap.h"
#include "devices/plot_work_copy.h"
#include "platform/list_directed.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

using raster_rows::Raster;
using raster_rows::RecordForm;

constexpr char esc = 27;

// The colour raster, three plane lines a page x; none when it could not be obtained.
Raster colour_raster() {
    const BitmapRaster& dyn = bitmap_raster;
    const GraphicsBitmap& g = graphics_bitmap;
    const long long size = static_cast<long long>(g.nxdim) * g.nydim;
    if (dyn.nbytes <= 0 || !dyn.block || g.nxdim <= 0 || g.nydim <= 0 || size > dyn.nbytes) return {};
    return {dyn.block.get(), g.nxdim, g.nydim};
}

int paint_lines(int unit, const Raster& r) {
    std::string record;
    for (int j = 1; j <= r.lines; ++j) {
        std::string pairs;
        raster_rows::append_runs(pairs, {r.line(j - 1), static_cast<std::size_t>(r.line_bytes)});
        record = std::string{esc} + "*b" + raster_rows::three_digits(static_cast<int>(pairs.size())) +
                 (j % 3 == 0 ? "W" : "V") + pairs;
        if (raster_rows::put_record(unit, RecordForm::Text, record) != 0) return 1;
    }
    return 0;
}

int paint_page(int unit) {
    static constexpr const char* setup[] = {"%8",    "*t180R", "*r3U", "*v90A", "*v88B", "*v85C", "*v0I",
                                            "*v4A",  "*v4B",   "*v6C", "*v7I",  "*r0A",  "*b1M"};
    auto put = [unit](std::string_view tail) {
        return raster_rows::put_record(unit, RecordForm::Text, std::string{esc} + std::string(tail));
    };
    for (const char* line : setup)
        if (put(line) != 0) return 1;
    if (writebitmaphppaint.transparency && put("&k3W") != 0) return 1;
    if (paint_lines(unit, colour_raster()) != 0) return 1;
    if (writebitmaphppaint.transparency && put("&k1W") != 0) return 1;
    if (put("*rB") != 0 || put("%@") != 0) return 1;
    return recio::flush_unit(unit);
}

// Sixel rows of six raster lines: the k-th line of a group adds 2^k to the character of
// every column (page y) it has ink in.
int sixel_rows(int unit, const Raster& r, int bytes) {
    const int jend = raster_rows::last_line(r, raster_rows::lines_in_use(r), bytes);
    const std::string blank_row(static_cast<std::size_t>(bytes) * 8, '?');
    std::string row = blank_row;
    for (int j = 1; j <= jend; ++j) {
        const int k = (j - 1) % 6;
        if (j <= r.lines) {
            const unsigned char* line = r.line(j - 1);
            for (std::size_t c = 0; c < row.size(); ++c)
                if ((line[c / 8] & (0x80U >> (c % 8))) != 0) row[c] = static_cast<char>(row[c] + (1 << k));
        }
        if (k != 5 && j != jend) continue;
        for (std::size_t at = 0; at < row.size(); at += 131)
            if (raster_rows::put_record(unit, RecordForm::Blank, std::string_view(row).substr(at, 131)) != 0)
                return 1;
        if (raster_rows::put_record(unit, RecordForm::Blank, "$-") != 0) return 1;
        row = blank_row;
    }
    return 0;
}

// One Printronix line: groups of three bytes as four characters of six dots each, lowest
// dots first, ended by ENQ at most at position 132.
std::string px_line(const unsigned char* line, int line_bytes, int bytes) {
    int iend = bytes;
    while (iend > 0 && line[iend - 1] == 0) --iend;
    const int groups = (iend + 2) / 3;
    std::string record;
    for (int g = 0; g < groups; ++g) {
        unsigned long dots = 0;
        for (int b = 0; b < 3; ++b) {
            const int at = 3 * g + b;
            if (at < line_bytes) dots |= static_cast<unsigned long>(lswap(line[at])) << (8 * b);
        }
        for (int q = 0; q < 4; ++q) {
            const auto v = static_cast<int>((dots >> (6 * q)) & 63U);
            record += static_cast<char>(v < 32 ? v + 64 : v);
        }
    }
    if (record.size() > 131) record.resize(131);
    record += '\5';
    return record;
}

}  // namespace

int write_hppaint(int unit) {
    if (paint_page(unit) != 0) return unit_failure("Error writing HP Paintjet plot file on unit", unit);
    recio::close_unit(unit);
    return 0;
}

int write_la100(int unit, std::span<const unsigned char> raster, int nd1, int /*n1*/, int /*n2*/, int /*count*/) {
    const Raster r = raster_rows::fixed_raster(raster, nd1, std::numeric_limits<int>::max());
    const int bytes = raster_rows::bytes_in_use(r, 132);
    const bool failed = raster_rows::put_record(unit, RecordForm::Blank, std::string{esc} + "P1q") != 0 ||
                        sixel_rows(unit, r, bytes) != 0 ||
                        raster_rows::put_record(unit, RecordForm::Blank, std::string{esc} + "\\\f") != 0 ||
                        recio::flush_unit(unit) != 0;
    return failed ? unit_failure("Error writing LA100 plot file on unit", unit) : 0;
}

int write_px(int unit, std::span<const unsigned char> raster, int nd1, int /*n1*/, int n2, int /*count*/) {
    const Raster r = raster_rows::fixed_raster(raster, nd1, n2);
    const int bytes = raster_rows::bytes_in_use(r, 99);
    const int jend = raster_rows::last_line(r, raster_rows::lines_in_use(r), bytes);
    const RecordForm form = spool.fmted ? RecordForm::Text : RecordForm::Unformatted;
    for (int j = 1; j <= std::min(jend, r.lines); ++j) {
        if (raster_rows::put_record(unit, form, px_line(r.line(j - 1), r.line_bytes, bytes)) != 0)
            return unit_failure("Error writing Printronix plot file on unit", unit);
    }
    if (recio::flush_unit(unit) != 0) return unit_failure("Error writing Printronix plot file on unit", unit);
    return 0;
}
