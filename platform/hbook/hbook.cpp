// The HBOOK layer of the reader: the banks inside the objects the RZ layer (rz_file.h) reads,
// the store of histograms and ntuples that hrin fills, and the calls RESTORE\HBOOK makes.
// A bank at address L has its links at L-NL..L-1, the next link at L, its numeric identifier
// at L+3, its name at L+4, NL, NS and ND at L+5..L+7, the status word at L+8 and its ND data
// words after that. Every word the reader relies on, with the files that show it, is tabled in
// README.md beside this file, and the status word of a header bit by bit; a word holding a
// value never seen there is refused, never read as something else, but for a status bit not
// tabled, which is named in a warning and passed over. An object whose banks do not hold
// together is skipped with a warning that says why; the file's records, directories, keys and
// cycles failing to hold together fail the read.
#include "hbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "../recio.h"
#include "rz_file.h"

namespace hbook {
namespace {

using rz::as_real;
using rz::Image;
using rz::Key;
using rz::Word;

constexpr Word name_word(const char (&s)[5]) {
    return static_cast<Word>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                             (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                             (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}
constexpr Word kHid1 = name_word("HID1");
constexpr Word kHid2 = name_word("HID2");
constexpr Word kHidn = name_word("HIDN");
constexpr Word kHidt = name_word("HIDT");
constexpr Word kHidp = name_word("HIDP");
constexpr Word kHco1 = name_word("HCO1");
constexpr Word kHco2 = name_word("HCO2");
constexpr Word kHi1e = name_word("HI1E");
constexpr Word kHi2e = name_word("HI2E");
constexpr Word kHcon = name_word("HCON");

// A histogram keeps the words of its object; its channels and stored errors are read from
// them where they lie.
struct Histogram {
    int dim = 1;
    Axes axes;
    int entries = 0;
    std::vector<Word> words;
    std::size_t cells = 0;   // where the channels begin: 1-D bins 0..nx+1; 2-D (nx+2)*(ny+2) cells
    std::optional<std::size_t> sumw2;  // where the stored sums of squared weights begin, x fastest
    float mean = 0, std = 0;           // HSTATI cases 1 and 2 of a 1-D histogram
    float equiv = 0;                   // HSTATI case 3
    bool fill_sums = false;            // mean, std and equiv from the sums kept at fill time

    float cell(std::size_t k) const { return as_real(words[cells + k]); }
    float stored_error(std::size_t k) const { return std::sqrt(std::fabs(as_real(words[*sumw2 + k]))); }
};

struct Ntuple {
    bool column_wise = false;
    std::vector<std::string> tags;
    int events = 0;
    std::int64_t buffer = 0;          // the words of a buffer
    std::vector<Key> buffers;         // the buffers under keys of their own, until read
    std::vector<float> held;          // the rows the header object holds, after those
    bool read = false;                // values holds every row
    std::vector<float> values;        // event after event
};

struct Listed {
    int id = 0;
    char kind = '?';
    std::string title;
};

// What hrin has read, and the current directory.
struct HbookState {
    rz::Directory dir;
    std::map<int, Histogram> histograms;
    std::map<int, Ntuple> ntuples;
    std::vector<std::string> warnings;
};
HbookState g_hbook;

std::string upper_case(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// ---- keys --------------------------------------------------------------------------------

// The keys ordered by identifier, then number, for find_key.
std::vector<Key> keys_by_identifier(std::vector<Key> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.id != b.id ? a.id < b.id : a.number < b.number; });
    return keys;
}

const Key* find_key(const std::vector<Key>& keys, int id, int number) {
    const auto it = std::lower_bound(keys.begin(), keys.end(), std::pair{id, number}, [](const Key& k, const std::pair<int, int>& v) {
        return k.id != v.first ? k.id < v.first : k.number < v.second;
    });
    return it != keys.end() && it->id == id && it->number == number ? &*it : nullptr;
}

// ---- banks -------------------------------------------------------------------------------

struct Bank {
    std::int64_t l = 0;
    Word id = 0;  // the numeric identifier; a header's is its object's
    Word name = 0;
    int nl = 0;
    int nd = 0;
    const Image* image = nullptr;

    Word data(int k) const { return *image->at(l + 8 + k); }  // k from 1 to nd; checked by open_bank
    // The data words 1 to nd, one after another (open_bank has checked that they lie in one
    // segment); only for nd >= 1.
    const Word* data_words() const { return image->words.data() + *image->index(l + 9); }
    std::optional<std::int64_t> link(int k) const {
        if (k < 1 || k > nl) return std::nullopt;
        const Word a = *image->at(l - k);
        if (a == 0) return std::nullopt;
        return a;
    }
    std::optional<std::int64_t> next() const {
        const Word a = *image->at(l);
        if (a == 0) return std::nullopt;
        return a;
    }
};

std::optional<Bank> open_bank(const Image& image, std::optional<std::int64_t> l) {
    if (!l) return std::nullopt;
    Bank b;
    b.l = *l;
    b.image = &image;
    const auto id = image.at(b.l + 3);
    const auto name = image.at(b.l + 4);
    const auto nl = image.at(b.l + 5);
    const auto nd = image.at(b.l + 7);
    if (!id || !name || !nl || !nd || *nl < 0 || *nl > 64 || *nd < 0) return std::nullopt;
    if (!image.holds(b.l - *nl, b.l + 8 + std::int64_t{*nd})) return std::nullopt;
    b.id = *id;
    b.name = *name;
    b.nl = *nl;
    b.nd = *nd;
    return b;
}

std::string bank_text(const Bank& b, int first, int last) {
    std::vector<Word> w;
    for (int k = first; k <= last && k <= b.nd; ++k) w.push_back(b.data(k));
    return rz::words_text(w);
}

// The first count data words of a bank, as reals, appended to out.
void append_reals(const Bank& bank, std::int64_t count, std::vector<float>& out) {
    if (count == 0) return;
    const Word* w = bank.data_words();
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count));
    std::transform(w, w + count, out.begin() + static_cast<std::ptrdiff_t>(at), as_real);
}

// ---- why an object is skipped ------------------------------------------------------------

// Ok: read; Skip: skipped, for the reason given (a kind the reader names but does not read, or
// a bank that does not hold together); Kind: a bank of a kind the reader does not know; Bad: the
// file around the object does not hold together.
enum class Parsed { Ok, Skip, Kind, Bad };

// What the warning of an object says: why it is skipped, and the status bits not known.
struct Reasons {
    std::string why;
    std::string unknown;  // "<kind>: status bits 0x... not known", when there are such bits
};

std::string hex(std::uint32_t v) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%X", v);
    return text.data();
}

std::string bank_name(Word name) { return rz::words_text(std::span<const Word>(&name, 1)); }

Parsed damaged(Reasons& r, const std::string& detail) {
    r.why = "damaged bank (" + detail + ")";
    return Parsed::Skip;
}

// The link of a bank that leads to another, for warnings: link 1 and up, or 0 the next link.
struct Via {
    Word bank;
    int link;
    std::string text() const {
        return bank_name(bank) + (link > 0 ? " link " + std::to_string(link) : std::string(" next link"));
    }
};

// ---- the status word ---------------------------------------------------------------------

// The status word of a header (its data word 1) is read bit by bit, bit 1 the lowest, against
// the bits README.md tables for each kind of header: every bit the reference files show on it.
// HBOOK counts a header with bit 1 among the 1-D histograms and one with bit 2 or 3 among the
// 2-D ones, so a header's kind bits must name its own kind and no other. A bit not known is no
// reason to skip: the object is read when its banks are all that the layout gives, with a
// warning that names the bits.
constexpr std::uint32_t status_bit(int n) { return std::uint32_t{1} << (n - 1); }
constexpr std::uint32_t kVariableBins = status_bit(6);  // HBOOKB: skipped
constexpr std::uint32_t kFillSums = status_bit(7);      // HIDOPT 'STAT'
constexpr std::uint32_t kStoredErrors = status_bit(9);  // HBARX, HOPERA 'E': HI1E or HI2E is there

struct HeaderBits {
    const char* kind;
    std::uint32_t own;      // the kind bit that must be set
    std::uint32_t foreign;  // kind bits of other kinds, which must not
    std::uint32_t known;
};
// 1-D: 'ERRO' (11), HMAXIM (20), HMINIM (21), 'INTE' (22), 'LOGY' (26) change nothing read.
constexpr HeaderBits kOneDBits{"1-D histogram", status_bit(1), status_bit(2) | status_bit(3),
                               status_bit(1) | kVariableBins | kFillSums | kStoredErrors | status_bit(11) |
                                   status_bit(20) | status_bit(21) | status_bit(22) | status_bit(26)};
// 2-D: projections, slices or bands (8) are passed over, HOPERA 'E' (10) marks stored errors
// beside bit 9, HMAXIM (20) and HMINIM (21) values take HID2 words 6 and 10, which are not read.
constexpr HeaderBits kTwoDBits{"2-D histogram", status_bit(2), status_bit(1),
                               status_bit(2) | status_bit(8) | kStoredErrors | status_bit(10) | status_bit(20) |
                                   status_bit(21)};
constexpr HeaderBits kRowWiseBits{"row-wise ntuple", status_bit(4), status_bit(1) | status_bit(2) | status_bit(3),
                                  status_bit(4)};

// The status word of a header (which has a data word 1), when its kind bits name the header's
// kind; the bits not known go into the reasons.
std::optional<std::uint32_t> header_status(const Bank& top, const HeaderBits& bits, Reasons& r) {
    const auto status = static_cast<std::uint32_t>(top.data(1));
    if ((status & bits.own) == 0 || (status & bits.foreign) != 0) {
        (void)damaged(r, "status word " + hex(status) + " is not a " + bits.kind + "'s");
        return std::nullopt;
    }
    if (const std::uint32_t unknown = status & ~bits.known; unknown != 0)
        r.unknown = std::string(bits.kind) + ": status bits " + hex(unknown) + " not known";
    return status;
}

// ---- histograms --------------------------------------------------------------------------

constexpr Word kChannelBits = 32;

// A contents bank (HCO1, HCO2, and those of projections, slices and bands) reached through a
// link of from: named name, with its two links empty.
std::optional<Bank> contents_bank(const Bank& from, Via via, Word name, Reasons& r) {
    const auto b = open_bank(*from.image, via.link > 0 ? from.link(via.link) : from.next());
    if (!b || b->name != name) {
        (void)damaged(r, via.text() + " leads to no " + bank_name(name) + " bank");
        return std::nullopt;
    }
    if (b->nl != 2 || b->link(1) || b->link(2)) {
        (void)damaged(r, bank_name(name) + " links not as the layout gives");
        return std::nullopt;
    }
    return b;
}

Parsed expect_length(const Bank& b, std::int64_t nd, Reasons& r) {
    if (b.nd == nd) return Parsed::Ok;
    return damaged(r, bank_name(b.name) + " of " + std::to_string(b.nd) + " data words where " + std::to_string(nd) +
                          " belong");
}

// Contents of 32 bits a channel are read. Fewer bits a channel (the packed channels a maximum
// content at booking gives) are named in the warning and not read.
Parsed whole_channels(const Bank& cont, Reasons& r) {
    if (cont.nd < 2) return expect_length(cont, 2, r);
    const Word bits = cont.data(1);
    if (bits == kChannelBits) return Parsed::Ok;
    if (bits >= 1 && bits < kChannelBits) {
        r.why = "packed channels (" + std::to_string(bits) + " bits a channel)";
        return Parsed::Skip;
    }
    return damaged(r, bank_name(cont.name) + " of " + std::to_string(bits) + " bits a channel");
}

// Where the data words of a bank begin among its image's words.
std::size_t data_index(const Bank& b) { return *b.image->index(b.l + 9); }

// The sums of squared weights in the bank on the contents bank's next link (HI1E of a 1-D, HI2E
// of a 2-D histogram): exactly one a bin, x fastest, and nothing after it. Read wherever it is
// there; status bit 9 says it must be (HBAR2 leaves it there without the bit).
Parsed stored_errors(const Bank& cont, Word name, std::int64_t bins, bool required, Histogram& h, Reasons& r) {
    if (!cont.next()) {
        if (!required) return Parsed::Ok;
        return damaged(r, "status bit 9 without the " + bank_name(name) + " bank of stored errors");
    }
    const auto err = open_bank(*cont.image, cont.next());
    if (!err || err->name != name || err->nl != 0 || err->next())
        return damaged(r, Via{cont.name, 0}.text() + " leads to no " + bank_name(name) + " bank");
    if (expect_length(*err, bins, r) != Parsed::Ok) return Parsed::Skip;
    if (bins > 0) h.sumw2 = data_index(*err);
    return Parsed::Ok;
}

// HSTATI's mean and standard deviation from the sums of w, w x and w x**2; left 0 when the
// sum of w is.
void set_mean_and_width(Histogram& h, double sw, double swx, double swx2) {
    if (sw == 0) return;
    const double mean = swx / sw;
    h.mean = static_cast<float>(mean);
    h.std = static_cast<float>(std::sqrt(std::fabs(swx2 / sw - mean * mean)));
}

// The mean and standard deviation of HSTATI, from the contents at the bin centres: the first
// centre in 4-byte reals, the width then added in 8-byte reals.
void set_moments(Histogram& h) {
    const int nx = h.axes.nx;
    const float width = (h.axes.xmax - h.axes.xmin) / static_cast<float>(nx);
    double x = h.axes.xmin - width / 2.0f;
    float sw = 0;
    double swx = 0;
    double swx2 = 0;
    for (int i = 1; i <= nx; ++i) {
        x += width;
        const float c = std::fabs(h.cell(static_cast<std::size_t>(i)));
        sw += c;
        swx += c * x;
        swx2 += c * x * x;
    }
    set_mean_and_width(h, sw, swx, swx2);
}

// Under 'STAT' (status bit 7) HCO1 data words 3 to 8 keep the sums of the fills inside the
// range: of w and of w**2 (4-byte reals), of w x and of w x**2 (8-byte reals, high word
// first). HSTATI takes the mean, the width and the equivalent events from them.
double real8(Word high, Word low) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32 |
                                 static_cast<std::uint32_t>(low));
}

void set_fill_sum_moments(const Bank& cont, Histogram& h) {
    const double sw = as_real(cont.data(3));
    const double sw2 = as_real(cont.data(4));
    const double swx = real8(cont.data(5), cont.data(6));
    const double swx2 = real8(cont.data(7), cont.data(8));
    h.fill_sums = true;
    h.equiv = sw2 != 0 ? static_cast<float>(sw * sw / sw2) : 0.0f;
    set_mean_and_width(h, sw, swx, swx2);
}

// A 1-D histogram: HID1 (one link, to HCO1), HCO1 (data 1 the bits a channel, 2 the entries,
// 3 to 8 the fill sums under 'STAT', then underflow, the bins, overflow), and HI1E after it.
Parsed parse_1d(const Bank& top, Histogram& h, Reasons& r) {
    h.dim = 1;
    if (top.nd < 9) return damaged(r, "HID1 of " + std::to_string(top.nd) + " data words");
    const auto status = header_status(top, kOneDBits, r);
    if (!status) return Parsed::Skip;
    if ((*status & kVariableBins) != 0) {
        r.why = "variable bins";
        return Parsed::Skip;
    }
    if (top.nl != 1) return damaged(r, "HID1 of " + std::to_string(top.nl) + " links");
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.title = bank_text(top, 10, top.nd);
    const int nx = h.axes.nx;
    if (nx < 1) return damaged(r, "HID1 of " + std::to_string(nx) + " bins");
    const auto cont = contents_bank(top, {kHid1, 1}, kHco1, r);
    if (!cont) return Parsed::Skip;
    if (whole_channels(*cont, r) != Parsed::Ok || expect_length(*cont, std::int64_t{nx} + 10, r) != Parsed::Ok)
        return Parsed::Skip;
    h.entries = cont->data(2);
    h.equiv = static_cast<float>(h.entries);
    h.cells = data_index(*cont) + 8;  // channels from d 9
    if (stored_errors(*cont, kHi1e, nx, (*status & kStoredErrors) != 0, h, r) != Parsed::Ok) return Parsed::Skip;
    if ((*status & kFillSums) != 0) set_fill_sum_moments(*cont, h);
    return Parsed::Ok;
}

// Projections, slices and bands (HBPROX, HBPROY, HBSLIX, HBSLIY, HBANDX, HBANDY) hang on HID2
// links 2 to 7. They are not the histogram's contents, and are only checked to be what the
// layout gives: a projection is a contents bank over its axis (n + 10 data words, n the x or
// y bins); slices are a bank of no data words and a link a slice, each to such a contents bank;
// bands are a chain of banks on their next links, each with the band's two limits and a link
// to its contents bank.
enum class ExtraForm { Projection, Slices, Bands };
struct Extra {
    int link;
    Word name;
    ExtraForm form;
    bool y;  // over the y axis
};
constexpr Extra kExtras[] = {{2, name_word("PROX"), ExtraForm::Projection, false},
                             {3, name_word("PROY"), ExtraForm::Projection, true},
                             {4, name_word("SLIX"), ExtraForm::Slices, false},
                             {5, name_word("SLIY"), ExtraForm::Slices, true},
                             {6, name_word("BANX"), ExtraForm::Bands, false},
                             {7, name_word("BANY"), ExtraForm::Bands, true}};
constexpr int kHid2Links = 7;

Parsed extra_contents(const Bank& from, int link, Word name, std::int64_t n, Reasons& r) {
    const auto b = contents_bank(from, {from.name, link}, name, r);
    if (!b) return Parsed::Skip;
    if (b->next()) return damaged(r, bank_name(name) + " next link not as the layout gives");
    return expect_length(*b, n + 10, r);
}

// Slices: a bank of no data words and a link a slice, each to a contents bank.
Parsed slices(const Bank& top, const Extra& e, std::int64_t n, Reasons& r) {
    const auto b = open_bank(*top.image, top.link(e.link));
    if (!b || b->name != e.name || b->nl < 1 || b->nd != 0 || b->next())
        return damaged(r, Via{kHid2, e.link}.text() + " leads to no " + bank_name(e.name) + " bank of slices");
    for (int s = 1; s <= b->nl; ++s)
        if (extra_contents(*b, s, e.name, n, r) != Parsed::Ok) return Parsed::Skip;
    return Parsed::Ok;
}

// Bands: a chain of banks on their next links, each of two data words (the band's limits) and
// one link, to a contents bank.
Parsed bands(const Bank& top, const Extra& e, std::int64_t n, Reasons& r) {
    // Each band bank takes a dozen words, so the image bounds the chain.
    const std::size_t most = top.image->words.size() / 12 + 1;
    Via via{kHid2, e.link};
    std::optional<std::int64_t> at = top.link(e.link);
    for (std::size_t k = 0; at; ++k) {
        const auto b = open_bank(*top.image, at);
        if (!b || b->name != e.name || b->nl != 1 || b->nd != 2 || k == most)
            return damaged(r, via.text() + " leads to no " + bank_name(e.name) + " band");
        if (extra_contents(*b, 1, e.name, n, r) != Parsed::Ok) return Parsed::Skip;
        at = b->next();
        via = {e.name, 0};
    }
    return Parsed::Ok;
}

Parsed extra_banks(const Bank& top, std::int64_t nx, std::int64_t ny, Reasons& r) {
    for (const Extra& e : kExtras) {
        if (!top.link(e.link)) continue;
        const std::int64_t n = e.y ? ny : nx;
        Parsed checked = Parsed::Ok;
        switch (e.form) {
            case ExtraForm::Projection: checked = extra_contents(top, e.link, e.name, n, r); break;
            case ExtraForm::Slices: checked = slices(top, e, n, r); break;
            case ExtraForm::Bands: checked = bands(top, e, n, r); break;
        }
        if (checked != Parsed::Ok) return Parsed::Skip;
    }
    return Parsed::Ok;
}

// A 2-D histogram: HID2 (seven links: HCO2, then the projections, slices and bands), HCO2 (data
// 1 the bits a channel, 2 the entries, then the cells), and HI2E after it.
Parsed parse_2d(const Bank& top, Histogram& h, Reasons& r) {
    h.dim = 2;
    if (top.nd < 11) return damaged(r, "HID2 of " + std::to_string(top.nd) + " data words");
    const auto status = header_status(top, kTwoDBits, r);
    if (!status) return Parsed::Skip;
    if (top.nl != kHid2Links) return damaged(r, "HID2 of " + std::to_string(top.nl) + " links");
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.ny = top.data(7);
    h.axes.ymin = as_real(top.data(8));
    h.axes.ymax = as_real(top.data(9));
    h.axes.title = bank_text(top, 12, top.nd);
    const std::int64_t nx = h.axes.nx;
    const std::int64_t ny = h.axes.ny;
    if (nx < 1 || ny < 1) return damaged(r, "HID2 of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells");
    const auto cont = contents_bank(top, {kHid2, 1}, kHco2, r);
    if (!cont) return Parsed::Skip;
    if (whole_channels(*cont, r) != Parsed::Ok || expect_length(*cont, (nx + 2) * (ny + 2) + 2, r) != Parsed::Ok)
        return Parsed::Skip;
    h.entries = cont->data(2);
    h.equiv = static_cast<float>(h.entries);
    h.cells = data_index(*cont) + 2;  // cells from d 3
    if (stored_errors(*cont, kHi2e, nx * ny, (*status & kStoredErrors) != 0, h, r) != Parsed::Ok) return Parsed::Skip;
    return extra_banks(top, nx, ny, r);
}

// ---- row-wise ntuples --------------------------------------------------------------------

// A row-wise ntuple's header bank HIDN: data 1 the status (bit 4), 2 the column count, 3 the
// event count, 4 the words of a buffer (a whole number of rows), 6 the number of full buffers
// written out under keys (id, 1), (id, 2), ..., 7 one past the words used in the last buffer,
// 8 the words of the title, 9 where the title begins, 10 where the tags begin, two words (eight
// characters) a tag; the title follows the tags and ends the bank. The header object holds the
// buffers HBOOK keeps in memory (HCON banks): the first at the header's first link, each
// further one at the next link of the one before, the last also at the header's third link.
// An ntuple on disk keeps one there, the buffer being filled; a memory-resident one (booked
// without a file) keeps them all and writes none under keys of their own. The rows are the
// buffers under keys in key order, then those the header holds, the last as far as data 7.
constexpr int kTagWords = 2;
constexpr int kHeaderWords = 11;
constexpr Word kTagsStart = 32;  // after the header words and the 80 characters of the RZ path

struct RwnLayout {
    std::int64_t buffer = 0;
    std::int64_t written = 0;
    std::int64_t used = 0;
    std::vector<Bank> held;  // the HCON banks of the header object, in order
};

// Where the title of a row-wise ntuple's header lies: its first and last data word, when the
// title follows the tags and ends the bank as the layout above has it.
std::optional<std::pair<int, int>> rwn_title_words(const Bank& top) {
    if (top.nd < kHeaderWords) return std::nullopt;
    const std::int64_t nvar = top.data(2);
    const std::int64_t title_words = top.data(8);
    const std::int64_t title_at = top.data(9);
    const std::int64_t tags_at = top.data(10);
    if (nvar < 1 || tags_at != kTagsStart || title_words < 0) return std::nullopt;
    if (title_at != tags_at + kTagWords * nvar || title_at + title_words - 1 != top.nd) return std::nullopt;
    return std::pair{static_cast<int>(title_at), top.nd};
}

// The HCON chain of a header: each a buffer of the ntuple's size, the last at the header's
// third link.
Parsed held_buffers(const Bank& top, RwnLayout& layout, Reasons& r) {
    auto bank = open_bank(*top.image, top.link(1));
    // Each bank takes its data words and nine more, so the image bounds the chain.
    const std::size_t most = top.image->words.size() / (static_cast<std::size_t>(layout.buffer) + 9) + 1;
    while (true) {
        if (!bank || bank->name != kHcon || bank->nd != layout.buffer || layout.held.size() == most)
            return damaged(r, "HIDN buffers do not chain as its links say");
        layout.held.push_back(*bank);
        if (!bank->next()) break;
        bank = open_bank(*top.image, bank->next());
    }
    if (layout.held.back().l != top.link(3)) return damaged(r, "HIDN link 3 is not its last buffer");
    return Parsed::Ok;
}

Parsed parse_rwn(const Bank& top, Ntuple& n, RwnLayout& layout, Reasons& r) {
    if (top.nd < kHeaderWords) return damaged(r, "HIDN of " + std::to_string(top.nd) + " data words");
    if (!header_status(top, kRowWiseBits, r)) return Parsed::Skip;
    if (!rwn_title_words(top)) return damaged(r, "HIDN tags and title not where its words 8 to 10 say");
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    const Word tags_at = top.data(10);
    if (nev < 0) return damaged(r, "HIDN of " + std::to_string(nev) + " events");
    for (Word j = 0; j < nvar; ++j) n.tags.push_back(bank_text(top, tags_at + j * kTagWords, tags_at + (j + 1) * kTagWords - 1));
    n.events = nev;
    layout.buffer = top.data(4);
    layout.written = top.data(6);
    layout.used = std::int64_t{top.data(7)} - 1;
    if (layout.buffer < nvar || layout.buffer % nvar != 0 || layout.written < 0)
        return damaged(r, "HIDN buffers of " + std::to_string(layout.buffer) + " words for " + std::to_string(nvar) +
                              " columns");
    if (held_buffers(top, layout, r) != Parsed::Ok) return Parsed::Skip;
    const auto held = static_cast<std::int64_t>(layout.held.size());
    if ((held > 1 && layout.written > 0) || layout.used < 0 || layout.used % nvar != 0 || layout.used > layout.buffer ||
        (layout.written + held - 1) * layout.buffer + layout.used != std::int64_t{nvar} * nev)
        return damaged(r, "HIDN buffers do not hold its " + std::to_string(nev) + " events");
    n.buffer = layout.buffer;
    return Parsed::Ok;
}

// Keeps what hrin needs of an ntuple's rows: the keys of its written buffers (each must be
// there), and the rows its header holds.
Parsed keep_rows(int id, const RwnLayout& layout, const std::vector<Key>& keys, Ntuple& n) {
    for (std::int64_t k = 1; k <= layout.written; ++k) {
        const Key* key = find_key(keys, id, static_cast<int>(k));
        if (!key) return Parsed::Bad;
        n.buffers.push_back(*key);
    }
    for (std::size_t k = 0; k < layout.held.size(); ++k)
        append_reals(layout.held[k], k + 1 < layout.held.size() ? layout.buffer : layout.used, n.held);
    n.read = n.buffers.empty();
    if (n.read) n.values = std::move(n.held);
    return Parsed::Ok;
}

// Reads the buffers of an ntuple that are under keys of their own, then appends those its
// header holds. The values grow only by what a buffer's bank holds. 0, or 1.
int read_rows(Ntuple& n) {
    if (n.read) return 0;
    if (!rz::file_open()) return 1;
    std::vector<float> values;
    // Every value comes from the file, so the file's size bounds what is set aside for them.
    const std::int64_t total = static_cast<std::int64_t>(n.buffers.size()) * n.buffer + static_cast<std::int64_t>(n.held.size());
    values.reserve(static_cast<std::size_t>(std::min(total, rz::file_words())));
    for (const Key& key : n.buffers) {
        Image image;
        if (rz::read_image(key, image) != rz::ImageRead::Ok) return 1;
        const auto buffer = open_bank(image, image.entry);
        if (!buffer || buffer->name != kHcon || buffer->nd != n.buffer) return 1;
        append_reals(*buffer, n.buffer, values);
    }
    values.insert(values.end(), n.held.begin(), n.held.end());
    n.values = std::move(values);
    n.buffers = {};
    n.held = {};
    n.read = true;
    return 0;
}

// A column-wise ntuple: only its column and event counts are read (its tags stay blank); its
// rows are refused by hgnf.
Parsed parse_cwn(const Bank& top, Ntuple& n, Reasons& r) {
    if (top.nd < 9) return damaged(r, "HIDT of " + std::to_string(top.nd) + " data words");
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    if (nvar < 1 || nvar > top.nd || nev < 0)
        return damaged(r, "HIDT of " + std::to_string(nvar) + " columns and " + std::to_string(nev) + " events");
    n.column_wise = true;
    n.tags.assign(static_cast<std::size_t>(nvar), std::string(8, ' '));
    n.events = nev;
    n.read = true;
    return Parsed::Ok;
}

// ---- objects -----------------------------------------------------------------------------

// Reads a histogram header of either dimension into the store (or the listing); the store
// takes the image's words.
Parsed read_histogram(const Bank& top, Image& image, int id, Listed* listed, Reasons& r) {
    Histogram h;
    const bool one = top.name == kHid1;
    const Parsed result = one ? parse_1d(top, h, r) : parse_2d(top, h, r);
    if (listed) *listed = {id, one ? '1' : '2', bank_text(top, one ? 10 : 12, top.nd)};
    if (!listed && result == Parsed::Ok) {
        h.words = std::move(image.words);
        if (h.dim == 1 && !h.fill_sums) set_moments(h);
        g_hbook.histograms[id] = std::move(h);
    }
    return result;
}

Parsed read_ntuple(const Bank& top, int id, const std::vector<Key>& keys, Listed* listed, Reasons& r) {
    Ntuple n;
    Parsed result = Parsed::Ok;
    if (top.name == kHidn) {
        RwnLayout layout;
        result = parse_rwn(top, n, layout, r);
        const auto title = rwn_title_words(top);
        if (listed) *listed = {id, 'N', title ? bank_text(top, title->first, title->second) : std::string()};
        else if (result == Parsed::Ok) result = keep_rows(id, layout, keys, n);
    } else {
        result = parse_cwn(top, n, r);
        const Word title_at = top.nd >= 9 ? top.data(9) : 0;
        if (listed) *listed = {id, 'N', title_at >= 1 ? bank_text(top, title_at, top.nd) : std::string()};
    }
    if (!listed && result == Parsed::Ok) g_hbook.ntuples[id] = std::move(n);
    return result;
}

bool known_header(Word name) {
    return name == kHid1 || name == kHid2 || name == kHidn || name == kHidt || name == kHidp;
}

// Reads one object into the store (or into the listing, which needs no rows and warns of
// nothing). keys are the directory's, where the buffers of a row-wise ntuple are found; named
// holds the identifiers whose objects hrin has met, each under its own key. 0, or 1 when the
// file around the object does not hold together.
int read_object(const Key& key, const std::vector<Key>& keys, Listed* listed, std::set<int>* named) {
    Image image;
    const rz::ImageRead image_read = rz::read_image(key, image);
    if (image_read == rz::ImageRead::Bad) return 1;
    Reasons r;
    Parsed result = Parsed::Skip;
    if (listed) *listed = {key.id, '?', std::string()};
    const std::string object = "object " + std::to_string(key.id);
    const auto top = image_read == rz::ImageRead::Ok ? open_bank(image, image.entry) : std::nullopt;
    if (image_read == rz::ImageRead::HeaderAlone) {
        r.why = "ntuple header written alone";
    } else if (!top) {
        (void)damaged(r, "no bank where the object begins");
    } else if (!known_header(top->name)) {
        result = Parsed::Kind;
    } else if (!listed && top->id != key.id) {
        g_hbook.warnings.push_back("key " + std::to_string(key.id) + " holds object " + std::to_string(top->id) +
                                   ": skipped");
        return 0;
    } else if (named && !named->insert(key.id).second) {
        g_hbook.warnings.push_back(object + ": a second key names it: skipped");
        return 0;
    } else if (top->name == kHid1 || top->name == kHid2) {
        result = read_histogram(*top, image, key.id, listed, r);
    } else if (top->name == kHidn || top->name == kHidt) {
        result = read_ntuple(*top, key.id, keys, listed, r);
    } else {
        r.why = "profile";
        if (listed) *listed = {key.id, '1', bank_text(*top, 10, top->nd)};
    }
    if (result == Parsed::Bad) return 1;
    if (listed) return 0;
    if (result == Parsed::Ok) {
        if (!r.unknown.empty()) g_hbook.warnings.push_back(object + ": " + r.unknown + "; contents read");
    } else if (result == Parsed::Kind) {
        g_hbook.warnings.push_back(object + " is of a kind not read: skipped");
    } else {
        g_hbook.warnings.push_back(object + ": " + (r.unknown.empty() ? "" : r.unknown + "; ") + r.why + ": skipped");
    }
    return 0;
}

// 2-D contents are stored row after row from the y overflow down to the y underflow, x fastest.
std::size_t cell_index(const Histogram& h, int i, int j) {
    const std::size_t row = static_cast<std::size_t>(h.axes.nx) + 2;
    return static_cast<std::size_t>(i) + row * static_cast<std::size_t>(h.axes.ny + 1 - j);
}

const Histogram* find_histogram(int id) {
    const auto it = g_hbook.histograms.find(id);
    return it == g_hbook.histograms.end() ? nullptr : &it->second;
}

Ntuple* find_ntuple(int id) {
    const auto it = g_hbook.ntuples.find(id);
    return it == g_hbook.ntuples.end() ? nullptr : &it->second;
}

// Lists the objects of one directory under its heading.
int list_directory(const rz::Directory& dir, const LineWriter& write) {
    std::vector<Key> keys;
    if (rz::directory_keys(dir, keys) != 0) return 1;
    write("");
    write("");
    write(" ===> Directory : " + dir.path);
    for (const Key& key : keys) {
        if (key.number != 0) continue;
        Listed listed;
        if (read_object(key, keys, &listed, nullptr) != 0) return 1;
        std::string title = listed.title;
        while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
        std::string id = std::to_string(listed.id);
        if (id.size() < 11) id.insert(0, 11 - id.size(), ' ');
        write(id + " (" + listed.kind + ")   " + title);
    }
    return 0;
}

template <class T>
int unpack(int id, std::span<T> out, bool errors) {
    const Histogram* h = find_histogram(id);
    if (!h) return 1;
    const std::size_t nx = static_cast<std::size_t>(h->axes.nx);
    const std::size_t ny = h->dim == 2 ? static_cast<std::size_t>(h->axes.ny) : 1;
    if (out.size() < nx * ny) return 1;
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            const std::size_t k = i + nx * j;
            const float c = h->dim == 1 ? h->cell(i + 1) : h->cell(cell_index(*h, static_cast<int>(i) + 1, static_cast<int>(j) + 1));
            float v = c;
            if (errors) v = h->sumw2 ? h->stored_error(k) : std::sqrt(std::fabs(c));
            out[k] = v;
        }
    return 0;
}

}  // namespace

void hlimit(int) {
    g_hbook.histograms.clear();
    g_hbook.ntuples.clear();
    g_hbook.warnings.clear();
}

int rzopen(int unit, const std::string& file, int& lrecl) { return rz::probe(unit, file, lrecl); }

void rzclos(int unit) { recio::close_unit(unit); }

int hropen(int unit, const std::string& file, int lrecl) {
    hrend();
    if (rz::open_file(unit, file, lrecl) != 0) return 1;
    if (rz::read_top_directory(g_hbook.dir) != 0) {
        hrend();
        return 2;
    }
    return 0;
}

int hcdir(const std::string& path) {
    if (!rz::file_open()) return 1;
    if (!upper_case(path.substr(0, 5)).starts_with("//TOP")) return 1;
    const std::string rest = path.substr(5);
    if (!rest.empty() && rest.front() != '/') return 1;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t slash = rest.find('/', at);
        const std::size_t end = slash == std::string::npos ? rest.size() : slash;
        if (end > at) names.push_back(rest.substr(at, std::min(end - at, rz::kMaxNameLength)));
        at = end + 1;
    }
    rz::Directory dir;
    if (rz::read_top_directory(dir) != 0) return 2;
    for (const std::string& name : names) {
        std::vector<rz::Subdirectory> below;
        if (rz::subdirectories(dir, below) != 0) return 2;
        std::array<Word, rz::kNameWords> wanted{};
        if (rz::encode_name(name, wanted) != 0) return 1;
        const auto it = std::find_if(below.begin(), below.end(), [&](const rz::Subdirectory& s) { return s.code == wanted; });
        if (it == below.end()) return 1;
        rz::Directory next;
        if (rz::open_subdirectory(dir, *it, next) != 0) return 2;
        next.path = dir.path + "/" + name;
        dir = std::move(next);
    }
    g_hbook.dir = std::move(dir);
    return 0;
}

int hldir(const LineWriter& write) {
    // Depth first: each directory, then the tree below each of its subdirectories in the order
    // of its list. A directory met a second time means the tree is broken, not a loop to walk.
    std::vector<rz::Directory> pending{g_hbook.dir};
    std::set<int> seen{g_hbook.dir.first_record};
    while (!pending.empty()) {
        const rz::Directory dir = std::move(pending.back());
        pending.pop_back();
        if (list_directory(dir, write) != 0) return 1;
        std::vector<rz::Subdirectory> below;
        if (rz::subdirectories(dir, below) != 0) return 1;
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            rz::Directory sub;
            if (!seen.insert(it->record).second || rz::open_subdirectory(dir, *it, sub) != 0) return 1;
            sub.path = dir.path + "/" + it->name;
            pending.push_back(std::move(sub));
        }
    }
    return 0;
}

int hrin() {
    std::vector<Key> in_order;
    if (rz::directory_keys(g_hbook.dir, in_order) != 0) return 1;
    const std::vector<Key> keys = keys_by_identifier(std::move(in_order));
    std::set<int> named;
    for (const Key& key : keys)
        if (key.number == 0 && read_object(key, keys, nullptr, &named) != 0) return 1;
    return 0;
}

const std::vector<std::string>& warnings() { return g_hbook.warnings; }

void hrend() {
    rz::close_file();
    g_hbook.dir = rz::Directory{};
}

void hid12(int& n1, int& n2) {
    n1 = 0;
    n2 = 0;
    for (const auto& [id, h] : g_hbook.histograms) (h.dim == 1 ? n1 : n2) += 1;
}

std::vector<int> hid1() {
    std::vector<int> ids;
    for (const auto& [id, h] : g_hbook.histograms)
        if (h.dim == 1) ids.push_back(id);
    return ids;
}

std::vector<int> hid2() {
    std::vector<int> ids;
    for (const auto& [id, h] : g_hbook.histograms)
        if (h.dim == 2) ids.push_back(id);
    return ids;
}

int hgive(int id, Axes& axes) {
    const Histogram* h = find_histogram(id);
    if (!h) return 1;
    axes = h->axes;
    return 0;
}

int hnoent(int id) {
    const Histogram* h = find_histogram(id);
    return h ? h->entries : 0;
}

float hstati(int id, int icase) {
    const Histogram* h = find_histogram(id);
    if (!h) return 0;
    if (icase == 3) return h->equiv;
    if (h->dim != 1) return 0;
    if (icase == 1) return h->mean;
    if (icase == 2) return h->std;
    return 0;
}

float hi(int id, int i) {
    const Histogram* h = find_histogram(id);
    if (!h || h->dim != 1 || i < 0 || i > h->axes.nx + 1) return 0;
    return h->cell(static_cast<std::size_t>(i));
}

float hij(int id, int i, int j) {
    const Histogram* h = find_histogram(id);
    if (!h || h->dim != 2 || i < 0 || i > h->axes.nx + 1 || j < 0 || j > h->axes.ny + 1) return 0;
    return h->cell(cell_index(*h, i, j));
}

int hunpak(int id, std::span<float> out) { return unpack(id, out, false); }
int hunpke(int id, std::span<float> out) { return unpack(id, out, true); }
int hunpak(int id, std::span<double> out) { return unpack(id, out, false); }
int hunpke(int id, std::span<double> out) { return unpack(id, out, true); }

int hgiven(int id, int max_columns, std::vector<std::string>& tags) {
    tags.clear();
    const Ntuple* n = find_ntuple(id);
    if (!n) return 0;
    for (const std::string& t : n->tags) {
        if (static_cast<int>(tags.size()) >= max_columns) break;
        tags.push_back(t);
    }
    return static_cast<int>(tags.size());
}

int hlattr(int id, char& type, int& columns, int& events) {
    const Ntuple* n = find_ntuple(id);
    if (!n) return -1;
    type = 'N';
    columns = static_cast<int>(n->tags.size());
    events = n->events;
    return 0;
}

int hgnpar(int id) {
    Ntuple* n = find_ntuple(id);
    return n ? read_rows(*n) : 1;
}

int hgnf(int id, int event, std::span<float> row) {
    Ntuple* n = find_ntuple(id);
    if (!n || n->column_wise || event < 1 || event > n->events || read_rows(*n) != 0) return 1;
    const std::size_t nvar = n->tags.size();
    if (row.size() < nvar) return 1;
    const std::size_t base = static_cast<std::size_t>(event - 1) * nvar;
    for (std::size_t j = 0; j < nvar; ++j) row[j] = n->values[base + j];
    return 0;
}

}  // namespace hbook
