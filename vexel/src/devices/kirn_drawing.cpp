// The kirn drawing files: opening (with the "~" backups), listing, closing, frames, the frame
// header and the pen and text records. Both files are direct-access units of the record
// layer; every record is encoded field by field, little-endian, as the editor reads it.
// Called by the KIRN command, the page-starting commands and the graphics core's recorders.
#include "devices/kirn_drawing.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/dashed_lines.h"
#include "core/device_ranges.h"
#include "core/stroke_text.h"
#include "core/sysutil.h"
#include "devices/colour_level.h"
#include "devices/text_mode.h"
#include "interp/messages.h"
#include "platform/format_edit.h"
#include "platform/record_file.h"

static_assert(std::endian::native == std::endian::little, "drawing records are written little-endian");

namespace {

using Bytes = std::vector<std::byte>;

// One record of the .dwg file: two reals, a 2-byte integer and two bytes (or, in the
// headers, a second 2-byte integer in the last two bytes).
Bytes dwg_record(float x, float y, std::int16_t code, std::uint8_t b11, std::uint8_t b12) {
    Bytes r;
    recio::append_value(r, x);
    recio::append_value(r, y);
    recio::append_value(r, code);
    recio::append_value(r, b11);
    recio::append_value(r, b12);
    return r;
}

// Same layout as dwg_record, so headers and pen records can share one file; only the last two
// bytes are read differently.
Bytes dwg_header(float x, float y, std::int16_t first, std::int16_t second) {
    Bytes r;
    recio::append_value(r, x);
    recio::append_value(r, y);
    recio::append_value(r, first);
    recio::append_value(r, second);
    return r;
}

struct Header {
    float x = 0.0f, y = 0.0f;
    std::int16_t first = 0, second = 0;
};

// 0 with the header record rec, or 1 when it cannot be read.
int read_header(int rec, Header& h) {
    std::array<std::byte, kDwgRecordBytes> raw{};
    if (recio::read_direct(cdwg.ldwg, rec, raw) != recio::Read::Ok) return 1;
    // take_value moves this offset along, so the fields must be taken in the order dwg_header
    // appended them.
    std::size_t at = 0;
    const std::span<const std::byte> view(raw);
    (void)recio::take_value(view, at, h.x);
    (void)recio::take_value(view, at, h.y);
    (void)recio::take_value(view, at, h.first);
    (void)recio::take_value(view, at, h.second);
    return 0;
}

// Saturates instead of wrapping: 40000 is stored as 32767, not as a negative number, which in a
// pen record would read as a text reference.
std::int16_t to_int16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Held to 0..127, so a colour of 200 is stored as 127 and a negative one as 0.
std::uint8_t colour_byte() { return static_cast<std::uint8_t>(std::clamp(kirn_att_set.icol_set, 0, 127)); }

// 0, or 1 when the pen record cannot be written; irecg advances only on success.
int append_pen(float x, float y, int code, std::uint8_t colour, std::uint8_t ltype) {
    // Stops one short of the largest record number so that the increment below cannot overflow.
    if (cdwg.irecg >= std::numeric_limits<std::int32_t>::max()) return 1;
    if (recio::write_direct(cdwg.ldwg, cdwg.irecg, dwg_record(x, y, to_int16(code), colour, ltype)) != 0) return 1;
    ++cdwg.irecg;
    return 0;
}

// The line-type table: the first values of types 1..10, then the second, then the third.
Bytes line_type_table() {
    std::array<std::array<float, 3>, 10> p{};
    for (int n = 1; n <= 10; ++n) {
        auto& v = p[static_cast<std::size_t>(n - 1)];
        dlineset(-n, v[0], v[1], v[2]);
    }
    Bytes r;
    // Ten reals per group: type 2 has its first value at byte 4 and its second at byte 44.
    for (std::size_t k = 0; k < 3; ++k)
        for (const auto& v : p) recio::append_value(r, v[k]);
    return r;  // the record layer fills the remaining 28 bytes with zeros
}

void tell(std::string_view text, std::int64_t n) { rite(std::string(text) + " " + recio::edit::list_integer(n)); }

// Both files closed and the drawing state back to no drawing; recording stops.
void close_files() {
    // The flags and the frame count are cleared even when no drawing is open; only the units
    // depend on dwgopen. The name in cdwgnam is kept, because dwg_close still prints it
    // afterwards.
    CDwg& d = cdwg;
    d.dwgon = false;
    d.dwgtxt = false;
    d.stroke = false;
    dwg_multi.nframe = 0;
    if (!cdwgnam.dwgopen) return;
    recio::close_unit(d.ldwg);
    recio::close_unit(d.ldwt);
    cdwgnam.dwgopen = false;
}

// Moves name.dwg and then name.dwt aside to their "~" names. A failure shows when the new
// file cannot then be created, so it is not reported here; the .dwt stays with a .dwg that
// could not be moved.
void move_to_backups(const std::string& name) {
    const std::string dwg = name + ".dwg", dwt = name + ".dwt";
    // rename replaces an earlier backup of the same name, so a single generation is kept.
    if (std::rename(dwg.c_str(), (dwg + "~").c_str()) != 0) return;
    (void)std::rename(dwt.c_str(), (dwt + "~").c_str());
}

void opening_failed(const std::string& path) {
    rite("Error opening " + path);
    formsg();
}

// Opens path as a new direct-access file on a free unit: the unit, or -1 after the message.
int create_file(const std::string& path, int recl) {
    int unit = -1;
    find_unit(unit);
    // With no free unit this returns before opening_failed, so nothing is printed from here.
    if (unit < 0) return -1;
    if (recio::open_unit(unit, path, recio::Status::New, recio::Form::Unformatted, recio::Access::Direct, recl) != 0) {
        opening_failed(path);
        return -1;
    }
    return unit;
}

// Gives up a half-made drawing: both units closed, the new files removed.
void discard_new_files(const std::string& name, int ldwg, int ldwt) {
    for (const auto& [unit, ext] : {std::pair{ldwg, ".dwg"}, std::pair{ldwt, ".dwt"}}) {
        // A unit of -1 marks a file that was not created here, so whatever exists under that name
        // is left alone.
        if (unit < 0) continue;
        recio::close_unit(unit);
        (void)recio::remove_file(name + ext);
    }
}

}  // namespace

// Returns 0 with an empty one-frame drawing ready, or 1. It does not close a drawing already open,
// so callers close first. The shared state is replaced only after both files exist and their
// opening records are written; a failure before that removes the new files but does not bring the
// backups back.
int dwg_open(std::string_view name_in) {
    const std::string name(name_in.substr(0, static_cast<std::size_t>(lensig(name_in))));
    if (name.size() > kDwgNameLength) {
        rite("Error opening " + name + ".dwg");
        rite("the drawing name is longer than " + std::to_string(kDwgNameLength) + " characters");
        return 1;
    }
    if (recio::file_exists(name + ".dwg")) move_to_backups(name);
    const int ldwg = create_file(name + ".dwg", kDwgRecordBytes);
    if (ldwg < 0) return 1;
    const int ldwt = create_file(name + ".dwt", kDwtRecordBytes);
    if (ldwt < 0) {
        discard_new_files(name, ldwg, -1);
        return 1;
    }
    const HardcopyRange& page = hardcopyrange;
    if (recio::write_direct(ldwg, 1, dwg_header(page.xminhp, page.yminhp, 0, 0)) != 0 ||
        recio::write_direct(ldwg, 2, dwg_header(page.xmaxhp, page.ymaxhp, 0, 1)) != 0 ||
        recio::write_direct(ldwt, 1, line_type_table()) != 0) {
        opening_failed(name + ".dwg");
        discard_new_files(name, ldwg, ldwt);
        return 1;
    }
    // Records 1 and 2 of the .dwg are the first frame's headers and record 1 of the .dwt is the
    // line-type table, hence the starting numbers 3 and 2. Members not named here return to their
    // defaults.
    cdwg = {.dwgon = true, .ldwg = ldwg, .ldwt = ldwt, .irecg = 3, .irect = 2};
    cdwgnam = {.dwgopen = true, .dwgnam = FixedText<kDwgNameLength>(name)};
    dwg_multi = {};
    dwg_previous = {};
    return 0;
}

void dwg() {
    dwg_close();
    rite("Enter new drawing name or CTRL-D to exit.  (Use * for directory list)");
    for (;;) {
        (void)recio::write_no_advance(recio::kStdout, " Drawing name > ");
        std::string answer;
        // End of input or a read error leaves with no drawing open, since the previous one was
        // closed on entry.
        if (recio::read_record(recio::kStdin, answer, kDwgNameLength) != recio::Read::Ok) return;
        answer.resize(static_cast<std::size_t>(lensig(answer)));
        if (answer.empty()) continue;
        if (answer.find('*') != std::string::npos) {
            dwg_list(answer);
            continue;
        }
        if (dwg_open(answer) == 0) return;
    }
}

void dwg_batch(std::string_view name, int& status) {
    dwg_batch_close();
    status = dwg_open(name);
}

void dwg_list(std::string_view spec) {
    rite("List of drawing files:");
    constexpr std::string_view ext = ".dwg";
    // The extension is added to the answer before matching, so "ab*" looks for "ab*.dwg"; it is
    // stripped again from each path printed.
    const std::string pattern = std::string(spec.substr(0, static_cast<std::size_t>(lensig(spec)))) + std::string(ext);
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::string_view path = found.gl_pathv[i];
            if (path.ends_with(ext)) path.remove_suffix(ext.size());
            (void)recio::write_record(recio::kStdout, path);
        }
    }
    ::globfree(&found);
}

void dwg_close() {
    // Must be read before close_files, which clears dwgopen.
    const bool was_open = cdwgnam.dwgopen;
    close_files();
    if (!was_open) return;
    transparent_mode(0);
    rite("Closing drawing " + cdwgnam.dwgnam.str());
}

void dwg_batch_close() { close_files(); }

void dwg_output(std::string_view action) {
    if (!cdwgnam.dwgopen) return;
    std::string word(action.substr(0, 3));
    // Padding to three characters lets "on" match "ON " while "one" does not; "offset" is cut to
    // "OFF" and matches. Other words change nothing. put_dwg and psym_dwg test dwgopen, not this
    // switch.
    word.resize(3, ' ');
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "ON ") cdwg.dwgon = true;
    if (word == "OFF") cdwg.dwgon = false;
}

void dwg_next() {
    CDwg& d = cdwg;
    DwgMulti& m = dwg_multi;
    if (!cdwgnam.dwgopen) return;
    // A frame with no records yet is reused, so repeated calls do not add blank frames. The first
    // frame is empty at record 3, a later one just after its two headers.
    if (m.nframe == 0 ? d.irecg == 3 : d.irecg == m.ireci + 2) return;
    if (m.nframe >= kDwgMaxFrames) {
        tell("DWG_NEXT: too many frames: maximum is", kDwgMaxFrames);
        return;
    }
    // Leaves room for the three records below without overflowing irecg.
    if (d.irecg > std::numeric_limits<std::int32_t>::max() - 3) return;
    const HardcopyRange& page = hardcopyrange;
    const int rec = d.irecg;
    // With irecg at 10, the code 99 separator goes to 10 and the headers to 11 and 12; ireci
    // becomes 11 and irecg 13. If a write fails irecg stays at 10, so later records overwrite the
    // partial group.
    if (recio::write_direct(d.ldwg, rec, dwg_record(0.0f, 0.0f, 99, 0, 0)) != 0 ||
        recio::write_direct(d.ldwg, rec + 1, dwg_header(page.xminhp, page.yminhp, 0, 0)) != 0 ||
        recio::write_direct(d.ldwg, rec + 2, dwg_header(page.xmaxhp, page.ymaxhp, 0, 0)) != 0) {
        tell("DWG_NEXT: Error writing new-frame records at", rec);
        formsg();
        return;
    }
    // nframe stays 0 while there is only the first frame, so the first call makes it 2.
    m.nframe = std::max(m.nframe, 1) + 1;
    m.ireci = rec + 1;
    d.irecg = rec + 3;
    // Header 1 is read back so that only its frame count changes; the extents and the page mode
    // set by dwg_format survive.
    Header first;
    if (read_header(1, first) != 0) {
        rite("DWG_NEXT: Error reading drawing file header record 1");
        formsg();
        return;
    }
    if (recio::write_direct(d.ldwg, 1, dwg_header(first.x, first.y, first.first, to_int16(m.nframe))) != 0) {
        rite("DWG_NEXT: Error writing drawing file header record 1");
        formsg();
        return;
    }
    d.dwgon = true;
    d.dwgtxt = false;
    d.stroke = false;
}

void dwg_format(std::string_view mode_word, int ipages) {
    if (!cdwgnam.dwgopen) return;
    // ireci is meaningful only after dwg_next has run; before that the headers are records 1 and
    // 2.
    const int rec = dwg_multi.nframe == 0 ? 1 : dwg_multi.ireci;
    const std::string word = upper_case(mode_word.substr(0, 9));
    const std::string_view trimmed(word.data(), static_cast<std::size_t>(lensig(word)));
    const std::int16_t page_mode = trimmed == "PORTRAIT" ? 1 : trimmed == "SQUARE" ? 2 : 0;
    const HardcopyRange& page = hardcopyrange;
    Header h;
    if (read_header(rec, h) != 0) return;
    // h.second is written back unchanged, because in record 1 it holds the frame count.
    if (recio::write_direct(cdwg.ldwg, rec, dwg_header(page.xminhp, page.yminhp, page_mode, h.second)) != 0) return;
    if (read_header(rec + 1, h) != 0) return;
    const std::int16_t count = page_mode == 2 ? std::int16_t{0} : to_int16(ipages);
    (void)recio::write_direct(cdwg.ldwg, rec + 1, dwg_header(page.xmaxhp, page.ymaxhp, count, h.second));
}

int put_dwg(float x, float y, int ipen, int ltype) {
    int status = 0;
    if (ipen == 2 && cdwgnam.dwgopen) {
        const DwgPrevious& p = dwg_previous;
        // Moves are not recorded when made; the last one is written only once a draw follows.
        // Moves to (1,1) and (2,2), then a draw to (5,5), give a code 3 record at (2,2) and a code
        // 2 record at (5,5).
        if (p.ipenp != 2) status = append_pen(p.xp, p.yp, 3, 0, 0);
        if (status == 0) status = append_pen(x, y, 2, colour_byte(), static_cast<std::uint8_t>(ltype & 0xFF));
    }
    // Kept up to date even with no drawing open or after a failed write.
    dwg_previous = {x, y, ipen};
    return status;
}

void psym_dwg(float x, float y, float height, std::string_view text, float angle, int length) {
    CDwg& d = cdwg;
    // Written as a negated comparison so that a NaN height is rejected too.
    if (!(height > 0.0f) || !cdwgnam.dwgopen) return;
    // The editor reserves these two record numbers.
    if (d.irect == 999 || d.irect == 1001) {
        // An empty record fills the reserved place, so a text due at 999 goes to 1000.
        if (d.irect > kDwtMaxRecord || recio::write_direct(d.ldwt, d.irect, {}) != 0) return;
        ++d.irect;
    }
    if (d.irect > kDwtMaxRecord) {
        if (!d.texts_full_told) tell("PSYM_DWG: too many texts: maximum is", kDwtMaxRecord);
        // The message appears once per drawing; dwg_open resets the flag.
        d.texts_full_told = true;
        return;
    }
    // A negative length becomes 0, and one longer than the text is cut, so the copy below stays
    // inside text.
    const int n = std::clamp(std::min(length, static_cast<int>(std::min<std::size_t>(text.size(), kDwtMaxText))), 0,
                             kDwtMaxText);
    const int font = mode.asis ? -kirn_att_set.ifont_set : kirn_att_set.ifont_set;
    Bytes r;
    recio::append_value(r, height);
    recio::append_value(r, angle);
    recio::append_value(r, static_cast<std::int16_t>(n));
    recio::append_value(r, to_int16(font));
    const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
    r.insert(r.end(), bytes, bytes + n);
    // The text goes first, so a .dwg record never points at a text that failed to be written.
    // irect advances only after both writes; if the pen record fails, the next text reuses this
    // record.
    if (recio::write_direct(d.ldwt, d.irect, r) != 0) return;
    if (append_pen(x, y, -d.irect, colour_byte(), 0) != 0) return;
    ++d.irect;
    // Makes the next draw write its starting move again, since the text record now stands between
    // it and the earlier stroke.
    dwg_previous.ipenp = 0;
}
