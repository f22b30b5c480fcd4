// Raster printer writers: the page bitmap turned into an HP PCL file (LaserJet, ThinkJet),
// an HP PaintJet file, DEC LA100 sixel graphics or a Printronix plot-mode file, and the
// settings they read. HARDCOPY opens the output unit in the writer's record form and calls
// one of them; the device set-up hands the LaserJet resolution to hpjet_density.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

// Resolution of the fixed-raster PCL writers: chosen from the page size while
// auto_density is set, else dens ("100", "150" or "300").
struct BitDens {
    bool auto_density = true;
    FixedText<3> dens;
};
constinit inline BitDens bit_dens;

// Printronix lines as text records (true) or unformatted records (HARDCOPY's choice).
struct Spool {
    bool fmted = true;
};
constinit inline Spool spool;

// PaintJet transparency mode, set by HARDCOPY PT for one output.
struct WriteBitmapHpPaint {
    bool transparency = false;
};
constinit inline WriteBitmapHpPaint writebitmaphppaint;

// PCL modes: 0 ThinkJet page, 1 a whole print job, 2 for a TeX document, 3 as 2 and cut
// to the inked area, 4 appended to an existing file.
enum PclMode : int { pcl_thinkjet = 0, pcl_job = 1, pcl_tex = 2, pcl_tex_cut = 3, pcl_append = 4 };

// The 300-dpi page in the dynamic raster (the fixed raster when none could be obtained),
// as text records; the "c" form with run-length rows. 0, or 1 after the failure line.
[[nodiscard]] int write_hp300(int unit, int mode);
[[nodiscard]] int write_hp300c(int unit, int mode);
// The fixed-raster page: raster holds lines of nd1 bytes; at most n2 of them are read, and
// no byte outside raster. write_hpjet writes unformatted records, write_hpjetc list-directed
// ones with run-length rows. n1 and count are not used (the page size decides the bytes).
[[nodiscard]] int write_hpjet(int unit, std::span<const unsigned char> raster, int nd1, int n1, int n2, int count,
                              int mode);
[[nodiscard]] int write_hpjetc(int unit, std::span<const unsigned char> raster, int nd1, int n1, int n2, int count,
                               int mode);
// "100", "150", "300" fix the resolution, "AUT" makes it automatic, "INQ" answers with
// "AUT" or the resolution in text; anything else changes nothing. Both share bit_dens.
void hpjet_density(FixedText<3>& text);
void hpjetc_density(FixedText<3>& text);

// The PaintJet page from the dynamic colour raster; closes unit after a good write.
[[nodiscard]] int write_hppaint(int unit);
// LA100 sixel graphics from the fixed raster (lines of nd1 bytes); the counts are not used.
[[nodiscard]] int write_la100(int unit, std::span<const unsigned char> raster, int nd1, int n1, int n2, int count);
// Printronix plot mode from the fixed raster, at most n2 lines; records by spool.fmted.
[[nodiscard]] int write_px(int unit, std::span<const unsigned char> raster, int nd1, int n1, int n2, int count);

// What the writers share: a raster of whole lines, the page size in use and the rows.
namespace raster_rows {

struct Raster {
    const unsigned char* data = nullptr;
    int line_bytes = 0;  // bytes a line
    int lines = 0;       // whole lines held
    const unsigned char* line(int j) const { return data + static_cast<long long>(j) * line_bytes; }
};

// The lines of nd1 bytes that raster holds whole, at most max_lines of them.
Raster fixed_raster(std::span<const unsigned char> raster, int nd1, int max_lines);
// Bytes of a line in use: the page height in bytes (ymaxh2 + 1 bits), at most cap and
// at most the raster's line.
int bytes_in_use(const Raster& r, int cap);
// Lines of the page (xmaxh2 + 1), at most the raster's.
int lines_in_use(const Raster& r);
// One more than the last line (0-based, below lines) with a nonzero byte among its first
// bytes; 1 when there is none.
int last_line(const Raster& r, int lines, int bytes);
// Appends run-length pairs (count - 1, value) for bytes: a run over 256 bytes is given as
// (255, value) pairs for each 256 and the pair of the rest.
void append_runs(std::string& out, std::span<const unsigned char> bytes);
// n in three digits with leading zeros.
std::string three_digits(int n);

// How a writer's records reach the file: the bytes and a line feed; a blank, the bytes and
// a line feed (list-directed, never wrapped); or an unformatted sequential record.
enum class RecordForm { Text, Blank, Unformatted };
[[nodiscard]] int put_record(int unit, RecordForm form, std::string_view bytes);

}  // namespace raster_rows
