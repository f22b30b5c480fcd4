// RESTORE\VORTA: a vorta histogram file (ten unformatted records) into variables. The whole
// file is read and checked first; only then are the variables made.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/foreign_variables.h"
#include "foreign/record_fields.h"
#include "interp/messages.h"
#include "platform/list_directed.h"
#include "platform/record_file.h"
#include "platform/recio.h"

namespace {

// Reads a histogram file made of unformatted records in a fixed order and turns it into named
// variables. read_vorta walks the records, filling a VortaFile and a set of listing lines, and
// gives up with 1 at the first record that fails. restore_vorta acts on those two results only
// after a full success, so a bad file gives neither part of a listing nor part of the variables.
// Records are told apart by position alone, so the reads must keep their order.
constexpr std::string_view routine = "RESTORE\\VORTA";
constexpr std::int32_t vorta_version = 111;
constexpr std::size_t name_length = 32;

struct VortaFile {
    std::int32_t run = 0;
    std::int32_t analysed = 0;
    std::vector<double> xscl;
    std::int32_t h = 0;
    std::int32_t c = 0;
    std::vector<double> xlo, xhi, nbins, hstart;
    std::vector<std::string> names, titles;
    std::vector<double> hist;
};

// want is the record's length in bytes; record is refilled by each call, so values must be taken
// out of it before the next one.
bool read_head(int unit, std::size_t want, std::vector<std::byte>& record, std::string_view file) {
    return read_record_head(unit, want, record, routine, file);
}

std::string list_line(std::string_view text, std::int32_t value) {
    std::string line = recio::list_record({text, value});
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string cut(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// Records 1 to 9 (and 10 unless listing) into v; the listing lines into listing.
int read_vorta(int unit, std::string_view file, bool list, VortaFile& v, std::vector<std::string>& listing) {
    std::vector<std::byte> rec;
    if (!read_head(unit, 4, rec, file)) return 1;
    // The version is tested before any other record is read, since the offsets used below hold for
    // this layout only.
    if (const std::int32_t version = RecordFields(rec).i4(0); version != vorta_version) {
        error_message("RESTORE", "wrong version number (" + std::to_string(version) + ") in file " + std::string(file));
        return 1;
    }
    // These two records are read just to get past them; their contents are overwritten by the next
    // read.
    if (!read_head(unit, 8, rec, file) || !read_head(unit, 12, rec, file)) return 1;
    if (!read_head(unit, 4, rec, file)) return 1;
    v.run = RecordFields(rec).i4(0);
    if (!read_head(unit, 4, rec, file)) return 1;
    v.analysed = RecordFields(rec).i4(0);
    if (!read_head(unit, 800, rec, file)) return 1;
    // 200 four-byte reals fill the 800 bytes, the last one at offset 796.
    for (std::size_t i = 0; i < 200; ++i) v.xscl.push_back(RecordFields(rec).r4(4 * i));
    if (!read_head(unit, 8, rec, file)) return 1;
    v.h = RecordFields(rec).i4(0);
    v.c = RecordFields(rec).i4(4);
    // Negative counts must stop here: both are cast to std::size_t below, where -1 would become an
    // enormous record length.
    if (v.h < 0 || v.c < 0) {
        error_message(routine, "error reading file " + std::string(file));
        return 1;
    }
    listing.push_back(list_line("Run number = ", v.run));
    listing.push_back(list_line("I_ANALYZED = ", v.analysed));
    listing.push_back(list_line("Number of histograms = ", v.h));
    listing.push_back(list_line("Number of channels   = ", v.c));
    const auto h = static_cast<std::size_t>(v.h);
    // Each histogram has 24 bytes, of which bytes 8 to 15 are not used. For the second one (i = 1)
    // the four values lie at offsets 24, 28, 40 and 44.
    if (!read_head(unit, h * 24, rec, file)) return 1;
    const RecordFields limits(rec);
    for (std::size_t i = 0; i < h; ++i) {
        v.xlo.push_back(limits.r4(24 * i));
        v.xhi.push_back(limits.r4(24 * i + 4));
        v.nbins.push_back(limits.r4(24 * i + 16));
        v.hstart.push_back(limits.r4(24 * i + 20));
    }
    // Six texts of 32 characters make 192 bytes per histogram, and only the first two are kept:
    // the second histogram's name is at 192, its title at 224.
    if (!read_head(unit, h * 6 * name_length, rec, file)) return 1;
    const RecordFields texts(rec);
    for (std::size_t i = 0; i < h; ++i) {
        const std::string name = texts.text(6 * name_length * i, name_length);
        const std::string title = texts.text(6 * name_length * i + name_length, name_length);
        listing.emplace_back(" ");  // the blank line before each histogram
        listing.push_back(cut(recio::list_record({"Histo number = ", static_cast<int>(i + 1), " Name = ", name})));
        listing.push_back(cut(recio::list_record({"Title            : ", title})));
        v.names.push_back(trimmed_or_blank(name));
        v.titles.push_back(trimmed_or_blank(title));
    }
    // A listing ends before the channel record, so hist stays empty and restore_vorta must not
    // make HIST from it.
    if (list) return 0;
    const auto c = static_cast<std::size_t>(v.c);
    if (!read_head(unit, c * 4, rec, file)) return 1;
    const RecordFields counts(rec);
    v.hist.reserve(c);
    for (std::size_t i = 0; i < c; ++i) v.hist.push_back(counts.i4(4 * i));
    return 0;
}

}  // namespace

int restore_vorta(int unit, std::string_view file_name, bool list) {
    VortaFile v;
    std::vector<std::string> listing;
    if (read_vorta(unit, file_name, list, v, listing) != 0) return 1;
    if (list)
        for (const std::string& line : listing) rite(line);
    // The four scalars are made even for a listing; the arrays are left out then, and also when
    // their count is 0.
    StagedVariables s;
    s.scalar("RUN_NUMBER", v.run);
    s.scalar("I_ANALYZED", v.analysed);
    if (!list) s.vector("XSCL", std::move(v.xscl));
    s.scalar("NHIST", v.h);
    s.scalar("NCHAN", v.c);
    if (!list && v.h > 0) {
        s.vector("XLO", std::move(v.xlo));
        s.vector("XHI", std::move(v.xhi));
        s.vector("NBINS", std::move(v.nbins));
        s.vector("HSTART", std::move(v.hstart));
        s.text_array("HNAMES", std::move(v.names));
        s.text_array("TITLES", std::move(v.titles));
    }
    if (!list && v.c > 0) s.vector("HIST", std::move(v.hist));
    return s.commit("RESTORE\\VORTA " + std::string(file_name), routine, "modifying dynamic array space");
}
