// RESTORE\QUAMB: a quamb histogram file (nine unformatted records) into variables. The whole
// file is read and checked first; only then are the variables made (or, with \LIST, the
// histograms and scatter plots listed).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/quamb_set.h"
#include "foreign/record_fields.h"
#include "interp/messages.h"
#include "platform/record_file.h"

namespace {

// Walks the records of the file in their fixed order and fills a QuambSet. read_quamb takes the
// block lengths from the second record into a Header, and read_histograms, read_scatter_plots and
// read_titles use them to work out how much to read. Those three must run in that order, since
// each takes the next record of the unit and the titles are checked against the counts the first
// two stored. restore_quamb then passes the complete set to list_quamb or commit_quamb.
constexpr std::string_view routine = "RESTORE\\QUAMB";
// Used for the messages where a count derived from a block length disagrees with the count stored
// in the file.
constexpr std::string_view check_routine = "RESTORE_QUAMB routine";

std::string i5(std::int32_t value) {
    std::string s = std::to_string(value);
    return s.size() > 5 ? "*****" : std::string(5 - s.size(), ' ') + s;
}

// Reads want bytes of the next record; on failure reports "error (code) reading ...".
bool read_part(int unit, std::size_t want, std::vector<std::byte>& rec, std::string_view failure,
               std::string_view file) {
    if (recio::read_unformatted_prefix(unit, want, rec) == recio::Read::Ok) return true;
    error_message(routine, std::string(failure) + std::string(file));
    return false;
}

// Takes count consecutive 4-byte words from byte offset at, as floats when real is set and as
// integers otherwise. Both kinds fit a double exactly. The caller must have read at + 4 * count
// bytes, as nothing is checked here.
void take_words(const RecordFields& r, std::size_t at, std::size_t count, bool real, std::vector<double>& out) {
    out.reserve(out.size() + count);  // the record holds them all
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(real ? static_cast<double>(r.r4(at + 4 * i)) : static_cast<double>(r.i4(at + 4 * i)));
}

struct Header {
    std::int32_t ntotal = 0, nsum = 0, lhists = 0, lscats = 0, lhtit = 0, lstit = 0;
};

int read_histograms(int unit, std::string_view file, const Header& hd, QuambSet& q) {
    std::vector<std::byte> rec;
    // The block is one count word followed by 16 words per histogram, with lhists its length in
    // bytes: 132 bytes are 33 words, hence 2 histograms. Division truncates toward zero, so a
    // length of 0 gives n = 0, not a negative number.
    const std::int32_t n = (hd.lhists / 4 - 1) / 16;
    if (n < 0) {
        error_message(routine, "error (3) reading from file " + std::string(file));
        return 1;
    }
    const auto un = static_cast<std::size_t>(n);
    if (!read_part(unit, 4 + 64 * un, rec, "error (3) reading from file ", file)) return 1;
    const RecordFields r(rec);
    q.nhist = r.i4(0);
    // The derived n sized the read, so the stored count must match it before it is used for
    // anything else.
    if (n != q.nhist) {
        error_message(check_routine, "    n=" + i5(n) + ", nhist= " + i5(q.nhist));
        return 1;
    }
    // The block is stored array by array, not histogram by histogram, and w is the byte length of
    // one array. With 2 histograms w is 8, so hxlow starts at byte 20. Arrays 4, 5, 8 and those
    // from 11 on are passed over.
    const std::size_t w = 4 * un;
    take_words(r, 4, un, false, q.ihist);
    take_words(r, 4 + w, un, false, q.nhbin);
    take_words(r, 4 + 2 * w, un, true, q.hxlow);
    take_words(r, 4 + 3 * w, un, true, q.hbin);
    take_words(r, 4 + 6 * w, un, true, q.hlow);
    take_words(r, 4 + 7 * w, un, true, q.hhigh);
    take_words(r, 4 + 9 * w, un, true, q.hylow);
    take_words(r, 4 + 10 * w, un, true, q.hyinc);
    return 0;
}

int read_scatter_plots(int unit, std::string_view file, const Header& hd, QuambSet& q) {
    std::vector<std::byte> rec;
    // The same scheme with 56 words per plot: 228 bytes are 57 words, hence 1 plot.
    const std::int32_t m = (hd.lscats / 4 - 1) / 56;
    if (m < 0) {
        error_message(routine, "error (4) reading from file " + std::string(file));
        return 1;
    }
    const auto um = static_cast<std::size_t>(m);
    if (!read_part(unit, 4 + 224 * um, rec, "error (4) reading from file ", file)) return 1;
    const RecordFields r(rec);
    q.nscat = r.i4(0);
    if (m != q.nscat) {
        error_message(check_routine, "    n=" + i5(m) + ", nscat= " + i5(q.nscat));
        return 1;
    }
    const std::size_t w = 4 * um;
    take_words(r, 4, um, false, q.iscat);
    take_words(r, 4 + w, um, false, q.nsbinx);
    take_words(r, 4 + 2 * w, um, false, q.nsbiny);
    take_words(r, 4 + 3 * w, um, true, q.sxlow);
    take_words(r, 4 + 4 * w, um, true, q.sbinx);
    take_words(r, 4 + 5 * w, um, true, q.sylow);
    take_words(r, 4 + 6 * w, um, true, q.sbiny);
    // This array has eight words per plot, so it spans 8 * w bytes and ends at 4 + 27 * w, well
    // inside the 224 bytes per plot that were read.
    take_words(r, 4 + 19 * w, 8 * um, true, q.outsid);  // after 14 single words and 5 sfract
    return 0;
}

int read_titles(int unit, std::string_view file, const Header& hd, QuambSet& q) {
    std::vector<std::byte> rec;
    // nhist is known here to be non-negative, because read_histograms accepted it only when equal
    // to its own n; that makes the cast to size_t below sound.
    if (hd.lhtit / 90 != q.nhist) {
        error_message(check_routine, "    nhtitle=" + i5(hd.lhtit / 90) + ", nhist= " + i5(q.nhist));
        return 1;
    }
    const auto nh = static_cast<std::size_t>(q.nhist);
    if (!read_part(unit, 90 * nh, rec, "error (7) reading from file ", file)) return 1;
    for (std::size_t i = 0; i < nh; ++i) q.htitles.push_back(RecordFields(rec).text(90 * i, 90));
    if (hd.lstit / 100 != q.nscat) {
        error_message(check_routine, "    nstitle=" + i5(hd.lstit / 100) + ", nscat= " + i5(q.nscat));
        return 1;
    }
    const auto ns = static_cast<std::size_t>(q.nscat);
    if (!read_part(unit, 100 * ns, rec, "error (8) reading from file ", file)) return 1;
    for (std::size_t i = 0; i < ns; ++i) q.stitles.push_back(RecordFields(rec).text(100 * i, 100));
    return 0;
}

int read_quamb(int unit, std::string_view file, QuambSet& q) {
    std::vector<std::byte> rec;
    // Nothing is used from this record; reading it moves the unit on to the one with the lengths.
    if (!read_part(unit, 16, rec, "error (1) reading from file ", file)) return 1;
    if (!read_part(unit, 44, rec, "error (2) reading from file ", file)) return 1;
    Header hd;
    // r2 refers to rec and does not copy it, so every length is moved into hd before the next read
    // refills the buffer.
    const RecordFields r2(rec);
    hd.ntotal = r2.i4(4);
    hd.nsum = r2.i4(8);
    hd.lhists = r2.i4(20);
    hd.lscats = r2.i4(24);
    hd.lhtit = r2.i4(28);
    hd.lstit = r2.i4(32);
    // The sign is tested first because a negative ntotal cast to size_t would ask for an enormous
    // read. read_part reports its own failures, so the message below is needed only for the
    // negative case.
    if (hd.ntotal < 0 ||
        !read_part(unit, 12 + 4 * static_cast<std::size_t>(hd.ntotal), rec, "error reading data from file ", file)) {
        if (hd.ntotal < 0) error_message(routine, "error reading data from file " + std::string(file));
        return 1;
    }
    // The values follow 12 leading bytes that are not used.
    take_words(RecordFields(rec), 12, static_cast<std::size_t>(hd.ntotal), true, q.data);
    if (read_histograms(unit, file, hd, q) != 0 || read_scatter_plots(unit, file, hd, q) != 0) return 1;
    // Two records of nsum / 2 words each follow, read only to reach the titles; nsum = 7 gives k =
    // 3 and 12 bytes from each.
    const std::size_t k = hd.nsum > 0 ? static_cast<std::size_t>(hd.nsum / 2) : 0;
    if (!read_part(unit, 4 * k, rec, "error (5) reading from file ", file)) return 1;
    if (!read_part(unit, 4 * k, rec, "error (6) reading from file ", file)) return 1;
    return read_titles(unit, file, hd, q);
}

}  // namespace

int restore_quamb(int unit, std::string_view file_name, bool list) {
    QuambSet q;
    if (read_quamb(unit, file_name, q) != 0) return 1;
    if (list) {
        list_quamb(q);
        return 0;
    }
    // Asks for DATA as well, since the bins were read from this file.
    return commit_quamb(q, true, file_name);
}
