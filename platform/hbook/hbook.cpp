// The HBOOK layer of the reader: the banks inside the objects the RZ layer (rz_file.h) reads,
// the store of histograms and ntuples that hrin fills, and the calls RESTORE\HBOOK makes.
// A bank at address L has its links at L-NL..L-1, the next link at L, its numeric identifier
// at L+3, its name at L+4, NL, NS and ND at L+5..L+7, the status word at L+8 and its ND data
// words after that. Every word the reader relies on, with the files that show it, is tabled in
// README.md beside this file, and the status word of a header bit by bit; a word holding a
// value never seen there is refused, never read as something else, but for a status bit not
// tabled, which is named in a warning and passed over, and a link the reader does not follow,
// whose bank is passed over. An object whose banks do not hold together, or whose key or cycle
// does not, is skipped with a warning that says why, and so are an ntuple's buffers one by
// one; only the file's records and directories failing to hold together fail the read.
#include "hbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "../int_conv.h"
#include "../number_spelling.h"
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
constexpr Word kHcop = name_word("HCOP");
constexpr Word kHi1e = name_word("HI1E");
constexpr Word kHi1n = name_word("HI1N");
constexpr Word kHi2e = name_word("HI2E");
constexpr Word kHbin = name_word("HBIN");
constexpr Word kHcon = name_word("HCON");

// A histogram keeps the words of its object; channels of 4-byte reals and stored errors are
// read from them where they lie. Packed channels are unpacked once, and a profile's means and
// errors worked out once, into vectors of their own.
struct Histogram {
    int dim = 1;
    Axes axes;
    int entries = 0;
    std::vector<Word> words;
    std::size_t cells = 0;   // where the channels begin: 1-D bins 0..nx+1; 2-D (nx+2)*(ny+2) cells
    std::vector<float> channels;       // the channels, when they are not words of 4-byte reals
    std::vector<float> errors;         // a profile's errors, one a bin
    std::optional<std::size_t> sumw2;  // where the stored sums of squared weights begin, x fastest
    float mean = 0, std = 0;           // HSTATI cases 1 and 2 of a 1-D histogram
    float equiv = 0;                   // HSTATI case 3
    bool fill_sums = false;            // mean, std and equiv from the sums kept at fill time

    float cell(std::size_t k) const { return channels.empty() ? as_real(words[cells + k]) : channels[k]; }
    // The error of bin or cell k (from 0) whose content is c.
    float error(std::size_t k, float c) const {
        if (!errors.empty()) return errors[k];
        if (sumw2) return std::sqrt(std::fabs(as_real(words[*sumw2 + k])));
        return std::sqrt(std::fabs(c));
    }
};

struct Ntuple {
    int id = 0;
    bool column_wise = false;
    std::vector<std::string> tags;
    int events = 0;
    std::int64_t buffer = 0;          // the words of a buffer
    std::int64_t written = 0;         // the buffers it writes under keys of their own
    std::vector<Key> buffers;         // those found, until read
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
    std::map<int, std::size_t> skipped;  // the warning of each identifier whose object is skipped
    std::string failure;                 // why the last call that failed did so
};
HbookState g_hbook;

// Warns that the object of identifier id is skipped, for the reason given.
void warn_skipped(int id, const std::string& warning) {
    g_hbook.skipped.try_emplace(id, g_hbook.warnings.size());
    g_hbook.warnings.push_back(warning);
}

// Fails a call for the reason the RZ layer gives, or the one given.
int fail_with(int status, std::string why = rz::failure()) {
    g_hbook.failure = std::move(why);
    return status;
}

std::string upper_case(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// ---- keys --------------------------------------------------------------------------------

// The keys ordered by identifier, then number, for first_key.
std::vector<Key> keys_by_identifier(std::vector<Key> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.id != b.id ? a.id < b.id : a.number < b.number; });
    return keys;
}

// The first of those keys that does not come before (id, number).
std::vector<Key>::const_iterator first_key(const std::vector<Key>& keys, int id, int number) {
    return std::lower_bound(keys.begin(), keys.end(), std::pair{id, number}, [](const Key& k, const std::pair<int, int>& v) {
        return k.id != v.first ? k.id < v.first : k.number < v.second;
    });
}

// ---- banks -------------------------------------------------------------------------------

struct Bank {
    std::int64_t l = 0;
    Word id = 0;  // the numeric identifier; a header's is its object's
    Word name = 0;
    int nl = 0;
    int nd = 0;
    Word status = 0;  // the bank's own status word (not a header's data word 1)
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
    // Link k from 1, or the next link for k = 0.
    std::optional<std::int64_t> follow(int k) const { return k > 0 ? link(k) : next(); }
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
    b.status = *image.at(b.l + 8);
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
// a bank that does not hold together); Kind: a bank of a kind the reader does not know.
enum class Parsed { Ok, Skip, Kind };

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
// the bits README.md tables for each kind of header: every bit the reference files show on it,
// and those HBOOK sets with the banks its bookings hang on a histogram. HBOOK counts a header
// with bit 1 among the 1-D histograms and one with bit 2 or 3 among the 2-D ones, so a
// header's kind bits must name its own kind and no other. A bit not known is no reason to
// skip: the object is read when its banks are all that the layout gives, with a warning that
// names the bits.
constexpr std::uint32_t status_bit(int n) { return std::uint32_t{1} << (n - 1); }
constexpr std::uint32_t kAutomaticRange = status_bit(5);  // HAUT on HCO1 link 2: passed over
constexpr std::uint32_t kVariableBins = status_bit(6);    // HBOOKB: the edges in HBIN at HID1 link 2
constexpr std::uint32_t kFillSums = status_bit(7);        // HIDOPT 'STAT'
constexpr std::uint32_t kSideBanks = status_bit(8);       // projections, slices or bands
constexpr std::uint32_t kStoredErrors = status_bit(9);    // HBARX, HOPERA 'E'
constexpr std::uint32_t kOperatedErrors = status_bit(10); // HOPERA 'E' on a 2-D, beside bit 9
constexpr std::uint32_t kFunction = status_bit(12);       // HFUNC: HFUN on the contents bank's link 1: passed over
constexpr std::uint32_t kBigBins = status_bit(17);        // HBIGBI: its count in HID1's own bank status word, not read
constexpr std::uint32_t kNormalised = status_bit(18);     // HNORMA: its factor in HID1 d 9, not applied
constexpr std::uint32_t kScaled = status_bit(19);         // HSCALE on a 2-D: its factor in HID2 d 11, not applied
constexpr std::uint32_t kMaximum = status_bit(20);        // HMAXIM: its value in a word of the header
constexpr std::uint32_t kMinimum = status_bit(21);        // HMINIM: likewise
// The options HIDOPT keeps for drawing and printing, which change nothing read: 'ERRO' (11),
// 'ROTA' (13), 'PFUN' (14), 'NPLO' (15), 'NPHI' (16), 'INTE' (22), '2PAG' (23), '1EVL' (24),
// 'NPST' (25), 'LOGY' (26), 'BLAC' (27), 'STAR' (28, which HBFUN1 sets too), 'NPCH' (29),
// 'NPCO' (30), 'PERR' (31).
constexpr std::uint32_t kDisplayBits = status_bit(11) | status_bit(13) | status_bit(14) | status_bit(15) | status_bit(16) |
                                       status_bit(22) | status_bit(23) | status_bit(24) | status_bit(25) | status_bit(26) |
                                       status_bit(27) | status_bit(28) | status_bit(29) | status_bit(30) | status_bit(31);

struct HeaderBits {
    const char* kind;
    std::uint32_t all;      // kind bits that must all be set
    std::uint32_t any;      // kind bits of which one at least must be set (0: none asked for)
    std::uint32_t foreign;  // kind bits of other kinds, which must not
    std::uint32_t known;
};
constexpr HeaderBits kOneDBits{"1-D histogram", status_bit(1), 0, status_bit(2) | status_bit(3),
                               status_bit(1) | kAutomaticRange | kVariableBins | kFillSums | kStoredErrors | kFunction |
                                   kBigBins | kNormalised | kMaximum | kMinimum | kDisplayBits};
// A profile (HIDP) always has bits 1, 8 and 9; HMAXIM and HMINIM write their values over its y
// limits (HIDP d 8 and 7), which are not read.
constexpr HeaderBits kProfileBits{"profile", status_bit(1) | kSideBanks | kStoredErrors, 0, status_bit(2) | status_bit(3),
                                  status_bit(1) | kFillSums | kSideBanks | kStoredErrors | kNormalised | kMaximum |
                                      kMinimum | kDisplayBits};
// 2-D: bit 2, or bit 3 alone ('TABL', which clears bit 2); projections, slices or bands (8)
// are passed over, HOPERA 'E' (10) marks stored errors beside bit 9, 'STAT' (7) keeps no sums
// on a 2-D, HSCALE (19) changes no contents, HMAXIM (20) and HMINIM (21) values take HID2
// words 10 and 6.
constexpr HeaderBits kTwoDBits{"2-D histogram", 0, status_bit(2) | status_bit(3), status_bit(1),
                               status_bit(2) | status_bit(3) | kFillSums | kSideBanks | kStoredErrors | kOperatedErrors |
                                   kFunction | kScaled | kMaximum | kMinimum | kDisplayBits};
constexpr HeaderBits kRowWiseBits{"row-wise ntuple", status_bit(4), 0, status_bit(1) | status_bit(2) | status_bit(3),
                                  status_bit(4)};

// The status word of a header (which has a data word 1), when its kind bits name the header's
// kind; the bits not known go into the reasons.
std::optional<std::uint32_t> header_status(const Bank& top, const HeaderBits& bits, Reasons& r) {
    const auto status = static_cast<std::uint32_t>(top.data(1));
    if ((status & bits.all) != bits.all || (bits.any != 0 && (status & bits.any) == 0) || (status & bits.foreign) != 0) {
        (void)damaged(r, "status word " + hex(status) + " is not a " + bits.kind + "'s");
        return std::nullopt;
    }
    if (const std::uint32_t unknown = status & ~bits.known; unknown != 0)
        r.unknown = std::string(bits.kind) + ": status bits " + hex(unknown) + " not known";
    return status;
}

// ---- histograms --------------------------------------------------------------------------

// Channels are 4-byte reals (32 bits a channel), or packed: 1 to 16 bits a channel, as many
// whole channels to a word as fit (the highest bits left over), each an unsigned whole number.
// A 1-D contents bank puts a word's first channel in its lowest bits, a 2-D one in the highest
// it uses. HBOOK asks for more than 16 bits as 4-byte reals, so other counts are refused.
constexpr Word kChannelBits = 32;
constexpr Word kMostPackedBits = 16;

std::int64_t channel_words(std::int64_t channels, Word bits) {
    const std::int64_t per_word = kChannelBits / bits;
    return (channels + per_word - 1) / per_word;
}

// Unpacks count channels from words into out: the whole words, then what the last one holds.
void unpack_channels(const Word* words, std::int64_t count, Word bits, bool low_first, std::vector<float>& out) {
    const int per_word = kChannelBits / bits;
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
    const auto shift = [&](int c) { return (low_first ? c : per_word - 1 - c) * bits; };
    out.resize(static_cast<std::size_t>(count));
    float* to = out.data();
    const std::int64_t whole = count / per_word;
    for (std::int64_t w = 0; w < whole; ++w, to += per_word) {
        const auto u = static_cast<std::uint32_t>(words[w]);
        for (int c = 0; c < per_word; ++c) to[c] = static_cast<float>((u >> shift(c)) & mask);
    }
    const auto rest = static_cast<int>(count - whole * per_word);
    for (int c = 0; c < rest; ++c) to[c] = static_cast<float>((static_cast<std::uint32_t>(words[whole]) >> shift(c)) & mask);
}

// A contents bank (HCO1, HCO2, HCOP, and those of projections, slices and bands) reached
// through a link of from: named name, with two links, which are not followed (HFUNC's HFUN
// and an automatic range's HAUT hang on those of HCO1).
std::optional<Bank> contents_bank(const Bank& from, Via via, Word name, Reasons& r) {
    const auto b = open_bank(*from.image, from.follow(via.link));
    if (!b || b->name != name) {
        (void)damaged(r, via.text() + " leads to no " + bank_name(name) + " bank");
        return std::nullopt;
    }
    if (b->nl != 2) {
        (void)damaged(r, bank_name(name) + " of " + std::to_string(b->nl) + " links");
        return std::nullopt;
    }
    return b;
}

Parsed expect_length(const Bank& b, std::int64_t nd, Reasons& r) {
    if (b.nd == nd) return Parsed::Ok;
    return damaged(r, bank_name(b.name) + " of " + std::to_string(b.nd) + " data words where " + std::to_string(nd) +
                          " belong");
}

// The bits a channel of a contents bank (its data word 1), when they are 32 or, where packed
// channels may be, 1 to 16, and the bank holds its header words and count channels. HFC1
// leaves room for more bins after the channels (the bank then runs on in words of 0), so the
// bins the header gives are the bank's, not the bins its length would hold.
std::optional<Word> contents_channels(const Bank& cont, int header, std::int64_t count, bool packed, Reasons& r) {
    if (cont.nd < 2) {
        (void)expect_length(cont, header, r);
        return std::nullopt;
    }
    const Word bits = cont.data(1);
    if (bits != kChannelBits && !(packed && bits >= 1 && bits <= kMostPackedBits)) {
        (void)damaged(r, bank_name(cont.name) + " of " + std::to_string(bits) + " bits a channel");
        return std::nullopt;
    }
    const std::int64_t used = header + channel_words(count, bits);
    const Word* words = cont.data_words();
    if (cont.nd < used || std::any_of(words + used, words + cont.nd, [](Word w) { return w != 0; })) {
        (void)expect_length(cont, used, r);
        return std::nullopt;
    }
    return bits;
}

// Where the data words of a bank begin among its image's words.
std::size_t data_index(const Bank& b) { return *b.image->index(b.l + 9); }

// The channels of a contents bank from its data word first: 4-byte reals are read where they
// lie, packed ones unpacked.
void take_channels(const Bank& cont, int first, std::int64_t count, Word bits, bool low_first, Histogram& h) {
    if (bits == kChannelBits) {
        h.cells = data_index(cont) + static_cast<std::size_t>(first - 1);
        return;
    }
    unpack_channels(cont.data_words() + (first - 1), count, bits, low_first, h.channels);
}

// The bank of no links on link k of from (0: its next link): named name, of nd data words.
std::optional<Bank> bare_bank(const Bank& from, int k, Word name, std::int64_t nd, Reasons& r) {
    const auto b = open_bank(*from.image, from.follow(k));
    if (!b || b->name != name || b->nl != 0) {
        (void)damaged(r, Via{from.name, k}.text() + " leads to no " + bank_name(name) + " bank");
        return std::nullopt;
    }
    if (expect_length(*b, nd, r) != Parsed::Ok) return std::nullopt;
    return b;
}

// The sums of squared weights in the bank on the contents bank's next link (HI1E of a 1-D, HI2E
// of a 2-D histogram): exactly one a bin, x fastest. Read wherever it is there; required_by is
// the status bit that asks for it, 0 for none (HBAR2 leaves it there without a bit).
Parsed stored_errors(const Bank& cont, Word name, std::int64_t bins, int required_by, Histogram& h, Reasons& r) {
    if (!cont.next()) {
        if (required_by == 0) return Parsed::Ok;
        return damaged(r, "status bit " + std::to_string(required_by) + " without the " + bank_name(name) +
                              " bank of stored errors");
    }
    const auto err = bare_bank(cont, 0, name, bins, r);
    if (!err) return Parsed::Skip;
    h.sumw2 = data_index(*err);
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
// centre in 4-byte reals, the width then added in 8-byte reals. Variable bins have them at
// the equal-width centres too. Where every bin is 0 HSTATI gives 0 for all three cases, the
// equivalent events too (a profile whose means are all 0 shows it).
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
    if (sw == 0) h.equiv = 0;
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

// A bin count along an axis: at least one, and room in an int for its two outside bins (the
// channels a packed bank holds can bring a count near the largest int within a file's length).
bool bin_count_usable(int n) { return n >= 1 && n <= std::numeric_limits<int>::max() - 2; }

// A 4-byte real in a message: nine digits at most, and NaN, Inf and -Inf spelt as the
// program's other messages spell them, whatever the sign of a NaN.
std::string real_text(float v) { return format_number("%.9g", static_cast<double>(v)); }

// A header keeps beside an axis's bins and edges the bins a unit of x (or y), n / (upper -
// lower) in 4-byte reals, as HBOOK works it out when the histogram is booked. Edges or a count
// that disagree with it (a NaN, an edge moved onto or past the other, one bin more) are damage:
// the object is skipped rather than read with such an axis. The two agree to a few units in
// the last place of a 4-byte real (the reference files to the last bit; a machine that works
// the word out in longer reals may round it otherwise). HBOOK leaves the word as booked when
// HLABEL or HFC1 renumber an axis to run from 1 to n + 1, and 0 for an automatic range: while
// it is still to be chosen (status bit 5) the edges are only asked to be numbers; once HBOOK
// has fixed it from the first fills, lower below upper (the bins are then checked against the
// contents bank, which must hold exactly their channels).
constexpr double kPerUnitTolerance = 0x1p-21;  // 4 units in the last place of a 4-byte real

// What a word of 0 in place of the bins a unit may mean: nothing, an automatic range still to
// be chosen, or one HBOOK has fixed.
enum class ZeroPerUnit { Refused, RangeToChoose, RangeFixed };

Parsed axis_agrees(const Bank& top, const char* axis, int n, float lo, float hi, int word, ZeroPerUnit zero, Reasons& r) {
    const float per_unit = as_real(top.data(word));
    const auto count = static_cast<float>(n);
    const double ratio = static_cast<double>(n) / (static_cast<double>(hi) - static_cast<double>(lo));
    const bool agrees = std::fabs(ratio - per_unit) <= kPerUnitTolerance * std::fabs(per_unit);
    const bool renumbered = lo == 1 && hi == count + 1;
    const bool automatic = per_unit == 0 && (zero == ZeroPerUnit::RangeToChoose || (zero == ZeroPerUnit::RangeFixed && lo < hi));
    if (std::isfinite(lo) && std::isfinite(hi) && (agrees || renumbered || automatic)) return Parsed::Ok;
    return damaged(r, bank_name(top.name) + axis + " of " + std::to_string(n) + " bins on [" + real_text(lo) + ", " +
                          real_text(hi) + "] where its word " + std::to_string(word) + " gives " + real_text(per_unit) +
                          " bins a unit");
}

// The axis and title words HID1 and HIDP share: d 3 the bins, 4 and 5 the edges (with
// variable bins the first and the last), d 6 their check, the title from d 10.
Parsed one_d_axes(const Bank& top, ZeroPerUnit zero, Histogram& h, Reasons& r) {
    h.dim = 1;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.title = bank_text(top, 10, top.nd);
    if (!bin_count_usable(h.axes.nx)) return damaged(r, bank_name(top.name) + " of " + std::to_string(h.axes.nx) + " bins");
    return axis_agrees(top, "", h.axes.nx, h.axes.xmin, h.axes.xmax, 6, zero, r);
}

ZeroPerUnit automatic_range(std::uint32_t status) {
    return (status & kAutomaticRange) != 0 ? ZeroPerUnit::RangeToChoose : ZeroPerUnit::Refused;
}

// A 1-D histogram: HID1 (one link, to HCO1; with variable bins a second, to HBIN, the nx + 1
// edges), HCO1 (data 1 the bits a channel, 2 the entries, 3 to 8 the fill sums under 'STAT',
// then the channels of underflow, the bins and overflow), and HI1E after it.
Parsed parse_1d(const Bank& top, Histogram& h, Reasons& r) {
    if (top.nd < 9) return damaged(r, "HID1 of " + std::to_string(top.nd) + " data words");
    const auto status = header_status(top, kOneDBits, r);
    if (!status) return Parsed::Skip;
    const bool variable = (*status & kVariableBins) != 0;
    if (top.nl < (variable ? 2 : 1)) return damaged(r, "HID1 of " + std::to_string(top.nl) + " links");
    // When HBOOK fixes an automatic range from the first fills, it writes the edges, leaves
    // word 6 at 0, drops the bank HAUT and clears bit 5.
    const bool range_fixed = (*status & kAutomaticRange) == 0 && as_real(top.data(6)) == 0;
    if (one_d_axes(top, range_fixed ? ZeroPerUnit::RangeFixed : automatic_range(*status), h, r) != Parsed::Ok)
        return Parsed::Skip;
    const std::int64_t nx = h.axes.nx;
    if (variable && !bare_bank(top, 2, kHbin, nx + 1, r)) return Parsed::Skip;
    const auto cont = contents_bank(top, {kHid1, 1}, kHco1, r);
    if (!cont) return Parsed::Skip;
    const auto bits = contents_channels(*cont, 8, nx + 2, true, r);
    if (!bits) return Parsed::Skip;
    // Nothing but the contents bank checks the bins of a fixed range: it holds exactly them.
    if (range_fixed && expect_length(*cont, 8 + channel_words(nx + 2, *bits), r) != Parsed::Ok) return Parsed::Skip;
    h.entries = cont->data(2);
    h.equiv = static_cast<float>(h.entries);
    take_channels(*cont, 9, nx + 2, *bits, true, h);
    if (stored_errors(*cont, kHi1e, nx, (*status & kStoredErrors) != 0 ? 9 : 0, h, r) != Parsed::Ok) return Parsed::Skip;
    if ((*status & kFillSums) != 0) set_fill_sum_moments(*cont, h);
    return Parsed::Ok;
}

// A profile's option, in the status word of its HI1E bank: ' ', 'S', 'I' or 'P'. Under 'P'
// HI1E holds the sums of |w| times the squared deviations from the running mean instead of
// the sums of |w| y**2.
enum class ProfileOption { Blank = 0, Spread = 1, Integer = 2, Deviations = 4 };
constexpr std::uint32_t kOptionBits = 7;

std::optional<ProfileOption> profile_option(Word bank_status) {
    switch (static_cast<std::uint32_t>(bank_status) & kOptionBits) {
        case 0: return ProfileOption::Blank;
        case 1: return ProfileOption::Spread;
        case 2: return ProfileOption::Integer;
        case 4: return ProfileOption::Deviations;
        default: return std::nullopt;
    }
}

// The mean and the error of one profile bin from its sums: c of |w| y, s of |w| y**2 (or
// under 'P' of the squared deviations), w of w. HUNPAK gives the mean c/w; HUNPKE the spread
// sqrt(|s/N - (c/N)**2|) (under 'P' sqrt(|s/N|)), N = |w|, with option 'S', and the error on
// the mean, the spread over sqrt(N), otherwise: the spread in 8-byte reals, divided by the
// 4-byte sqrt(N), rounded once. A spread of 0 over N >= 1 becomes 1/sqrt(12) with option 'I'
// and sqrt(|c|) otherwise, both in 4-byte reals. A bin whose weights sum to 0 gives c itself
// and error 0 (an empty bin 0 and 0).
std::pair<float, float> profile_bin(float c, float s, float w, ProfileOption option) {
    if (w == 0) return {c, 0.0f};
    const float n = std::fabs(w);
    const float root_n = std::sqrt(n);
    const double mean = static_cast<double>(c) / n;
    const double variance = option == ProfileOption::Deviations ? static_cast<double>(s) / n : static_cast<double>(s) / n - mean * mean;
    const double spread = std::sqrt(std::fabs(variance));
    if (static_cast<float>(spread) == 0 && n >= 1) {
        const auto fallback = static_cast<float>(option == ProfileOption::Integer ? 1 / std::sqrt(12.0) : std::sqrt(std::fabs(double{c})));
        return {c / w, option == ProfileOption::Spread ? fallback : fallback / root_n};
    }
    return {c / w, static_cast<float>(option == ProfileOption::Spread ? spread : spread / root_n)};
}

// A profile: HIDP (its first link to HCOP; its axes and title as HID1's), HCOP (the HCO1
// layout, 4-byte reals: the sums of |w| y of the channels, and under 'STAT' the fill sums),
// then on the next links HI1E (the sums of |w| y**2 a bin, its bank status word the option)
// and HI1N (the sums of w a bin). HI of underflow and overflow is 0.
Parsed parse_profile(const Bank& top, Histogram& h, Reasons& r) {
    if (top.nd < 9) return damaged(r, "HIDP of " + std::to_string(top.nd) + " data words");
    const auto status = header_status(top, kProfileBits, r);
    if (!status) return Parsed::Skip;
    if (top.nl < 1) return damaged(r, "HIDP of " + std::to_string(top.nl) + " links");
    if (one_d_axes(top, automatic_range(*status), h, r) != Parsed::Ok) return Parsed::Skip;
    const std::int64_t nx = h.axes.nx;
    const auto cont = contents_bank(top, {kHidp, 1}, kHcop, r);
    if (!cont || !contents_channels(*cont, 8, nx + 2, false, r)) return Parsed::Skip;
    const auto squares = bare_bank(*cont, 0, kHi1e, nx, r);
    if (!squares) return Parsed::Skip;
    const auto weights = bare_bank(*squares, 0, kHi1n, nx, r);
    if (!weights) return Parsed::Skip;
    const auto option = profile_option(squares->status);
    if (!option)
        return damaged(r, "HI1E of profile option " + std::to_string(static_cast<std::uint32_t>(squares->status) & kOptionBits));
    h.entries = cont->data(2);
    h.equiv = static_cast<float>(h.entries);
    h.channels.assign(static_cast<std::size_t>(nx) + 2, 0.0f);
    h.errors.resize(static_cast<std::size_t>(nx));
    const Word* sums = cont->data_words() + 9;  // bin 1's channel: d 10
    for (std::size_t k = 0; k < h.errors.size(); ++k) {
        const float c = as_real(sums[k]);
        const float s = as_real(squares->data_words()[k]);
        const float w = as_real(weights->data_words()[k]);
        std::tie(h.channels[k + 1], h.errors[k]) = profile_bin(c, s, w, *option);
    }
    if ((*status & kFillSums) != 0) set_fill_sum_moments(*cont, h);
    return Parsed::Ok;
}

// Projections, slices and bands (HBPROX, HBPROY, HBSLIX, HBSLIY, HBANDX, HBANDY) hang on HID2
// links 2 to 7. They are not the histogram's contents, and are only checked to be what the
// layout gives: a projection is a contents bank of the HCO1 layout over its axis (n + 2
// channels, n the x or y bins); slices are a bank of no data words and a link a slice, each to
// such a contents bank; bands are a chain of banks on their next links, each with the band's
// two limits and a link to its contents bank. The next links of the contents banks (where
// HBARX hangs their errors) are not followed.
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
    return b && contents_channels(*b, 8, n + 2, true, r) ? Parsed::Ok : Parsed::Skip;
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
// 1 the bits a channel, 2 the entries, then the channels of the cells), and HI2E after it.
// HBARX sets bit 9 and stores no errors of the 2-D itself: before any projection, slice or
// band it books nothing, after them it hangs errors on those alone.
Parsed parse_2d(const Bank& top, Histogram& h, Reasons& r) {
    h.dim = 2;
    if (top.nd < 11) return damaged(r, "HID2 of " + std::to_string(top.nd) + " data words");
    const auto status = header_status(top, kTwoDBits, r);
    if (!status) return Parsed::Skip;
    if (top.nl < kHid2Links) return damaged(r, "HID2 of " + std::to_string(top.nl) + " links");
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.ny = top.data(7);
    h.axes.ymin = as_real(top.data(8));
    h.axes.ymax = as_real(top.data(9));
    h.axes.title = bank_text(top, 12, top.nd);
    const std::int64_t nx = h.axes.nx;
    const std::int64_t ny = h.axes.ny;
    if (!bin_count_usable(h.axes.nx) || !bin_count_usable(h.axes.ny))
        return damaged(r, "HID2 of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells");
    // HMINIM's value takes the place of the x check, HMAXIM's that of the y check.
    constexpr ZeroPerUnit kNoZero = ZeroPerUnit::Refused;
    if ((*status & kMinimum) == 0 && axis_agrees(top, " x axis", h.axes.nx, h.axes.xmin, h.axes.xmax, 6, kNoZero, r) != Parsed::Ok)
        return Parsed::Skip;
    if ((*status & kMaximum) == 0 && axis_agrees(top, " y axis", h.axes.ny, h.axes.ymin, h.axes.ymax, 10, kNoZero, r) != Parsed::Ok)
        return Parsed::Skip;
    const auto cont = contents_bank(top, {kHid2, 1}, kHco2, r);
    if (!cont) return Parsed::Skip;
    const std::int64_t cells = (nx + 2) * (ny + 2);
    const auto bits = contents_channels(*cont, 2, cells, true, r);
    if (!bits) return Parsed::Skip;
    h.entries = cont->data(2);
    h.equiv = static_cast<float>(h.entries);
    take_channels(*cont, 3, cells, *bits, false, h);
    // HBARX sets bit 9 on a 2-D and books no HI2E: its errors are then sqrt(|content|), as they
    // are when it hangs its errors on projections, slices or bands. HOPERA 'E' (bit 10) stores
    // them, but beside those banks, where no file shows what becomes of them.
    const bool required = (*status & kOperatedErrors) != 0 && (*status & kSideBanks) == 0;
    if (stored_errors(*cont, kHi2e, nx * ny, required ? 10 : 0, h, r) != Parsed::Ok) return Parsed::Skip;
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

// A run of consecutive buffers of an ntuple, by number.
struct BufferRun {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Adds buffers first to last, which come after those in runs, joining them to the last run
// where they follow it.
void add_buffers(std::vector<BufferRun>& runs, std::int64_t first, std::int64_t last) {
    if (!runs.empty() && runs.back().last + 1 == first) runs.back().last = last;
    else runs.push_back({first, last});
}

// Warns of the buffers of ntuple n whose rows are skipped for the reason given, a line for
// each run of consecutive buffers, and takes their rows off its events.
void skip_buffers(Ntuple& n, const std::vector<BufferRun>& runs, const std::string& why) {
    const auto rows = n.buffer / static_cast<std::int64_t>(n.tags.size());
    for (const auto& [first, last] : runs) {
        const std::string which = first == last ? "buffer " + std::to_string(first)
                                                : "buffers " + std::to_string(first) + " to " + std::to_string(last);
        g_hbook.warnings.push_back("object " + std::to_string(n.id) + ": " + which + " (rows " +
                                   std::to_string((first - 1) * rows + 1) + " to " + std::to_string(last * rows) +
                                   "): " + why + ": skipped");
        n.events -= saturated_narrow<int>((last - first + 1) * rows);
    }
}

// Keeps what hrin needs of an ntuple's rows: the keys of its written buffers (the first where
// two name one buffer), and the rows its header holds. Buffers without their keys are skipped,
// with a warning, a run at a time: the keys there are, not the count the header gives, bound
// the work.
void keep_rows(const RwnLayout& layout, const std::vector<Key>& keys, Ntuple& n) {
    std::vector<BufferRun> missing;
    std::int64_t wanted = 1;  // the first buffer number not yet met
    for (auto key = first_key(keys, n.id, 1); key != keys.end() && key->id == n.id && key->number <= layout.written; ++key) {
        if (key->number < wanted) continue;
        if (key->number > wanted) add_buffers(missing, wanted, key->number - 1);
        n.buffers.push_back(*key);
        wanted = std::int64_t{key->number} + 1;
    }
    if (wanted <= layout.written) add_buffers(missing, wanted, layout.written);
    skip_buffers(n, missing, "no key");
    n.written = layout.written;
    for (std::size_t k = 0; k < layout.held.size(); ++k)
        append_reals(layout.held[k], k + 1 < layout.held.size() ? layout.buffer : layout.used, n.held);
    n.read = n.buffers.empty();
    if (n.read) n.values = std::move(n.held);
}

// Reads the buffers of an ntuple that are under keys of their own, then appends those its
// header holds. The values grow only by what a buffer's bank holds; a buffer that does not
// hold together is skipped, with a warning. 0, or 1 when the file has been released.
int read_rows(Ntuple& n) {
    if (n.read) return 0;
    if (!rz::file_open()) return 1;
    std::vector<float> values;
    // Every value comes from the file, so the file's size bounds what is set aside for them.
    const std::int64_t total = static_cast<std::int64_t>(n.buffers.size()) * n.buffer + static_cast<std::int64_t>(n.held.size());
    values.reserve(static_cast<std::size_t>(std::min(total, rz::file_words())));
    std::vector<BufferRun> damaged_buffers;
    for (const Key& key : n.buffers) {
        Image image;
        const bool read = rz::read_image(key, image) == rz::ImageRead::Ok;
        const auto buffer = read ? open_bank(image, image.entry) : std::nullopt;
        if (!buffer || buffer->name != kHcon || buffer->nd != n.buffer) add_buffers(damaged_buffers, key.number, key.number);
        else append_reals(*buffer, n.buffer, values);
    }
    skip_buffers(n, damaged_buffers, "damaged");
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

// Reads a histogram header (HID1, HIDP or HID2) into the store (or the listing); the store
// takes the image's words.
Parsed read_histogram(const Bank& top, Image& image, int id, Listed* listed, Reasons& r) {
    Histogram h;
    const bool one = top.name != kHid2;
    const Parsed result = top.name == kHid1   ? parse_1d(top, h, r)
                          : top.name == kHidp ? parse_profile(top, h, r)
                                              : parse_2d(top, h, r);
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
    n.id = id;
    Parsed result = Parsed::Ok;
    if (top.name == kHidn) {
        RwnLayout layout;
        result = parse_rwn(top, n, layout, r);
        const auto title = rwn_title_words(top);
        if (listed) *listed = {id, 'N', title ? bank_text(top, title->first, title->second) : std::string()};
        else if (result == Parsed::Ok) keep_rows(layout, keys, n);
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

// The keys of objects (number 0) that lead to one place in the file, each group in the order
// of the directory's key area: only those of two keys or more are kept.
using SharedPlaces = std::map<std::pair<int, int>, std::vector<Key>>;

SharedPlaces shared_places(const std::vector<Key>& in_order) {
    SharedPlaces places;
    for (const Key& key : in_order)
        if (key.number == 0 && key.cycle_read) places[{key.record, key.offset}].push_back(key);
    std::erase_if(places, [](const auto& place) { return place.second.size() < 2; });
    return places;
}

// When key leads to banks another key leads to as well, the key whose banks they are: the one
// that names the identifier the header holds, or, when none does, the first in the key area.
std::optional<Key> banks_owner(const Key& key, Word header_id, const SharedPlaces& places) {
    const auto place = places.find({key.record, key.offset});
    if (place == places.end()) return std::nullopt;
    const std::vector<Key>& sharing = place->second;
    const auto named = std::find_if(sharing.begin(), sharing.end(), [&](const Key& k) { return k.id == header_id; });
    return named != sharing.end() ? *named : sharing.front();
}

bool same_key(const Key& a, const Key& b) {
    return a.id == b.id && a.number == b.number && a.record == b.record && a.offset == b.offset;
}

// Reads one object into the store (or into the listing, which needs no rows and warns of
// nothing). keys are the directory's, ordered by identifier for hrin, where the buffers of a
// row-wise ntuple are found; named holds the identifiers whose objects hrin has met, each
// under its own key; places the keys that lead to one place. An object is read under its key's
// identifier, whatever identifier its header holds: HRENID renames keys and leaves every bank
// as it was booked. An object that is not read is named in a warning: true then.
bool read_object(const Key& key, const std::vector<Key>& keys, const SharedPlaces& places, Listed* listed,
                 std::set<int>* named) {
    Image image;
    const rz::ImageRead image_read = rz::read_image(key, image);
    Reasons r;
    Parsed result = Parsed::Skip;
    if (listed) *listed = {key.id, '?', std::string()};
    const std::string object = "object " + std::to_string(key.id);
    const auto top = image_read == rz::ImageRead::Ok ? open_bank(image, image.entry) : std::nullopt;
    if (image_read == rz::ImageRead::Bad) {
        r.why = "its key's cycle leads to no object that holds together";
    } else if (image_read == rz::ImageRead::HeaderAlone) {
        r.why = "ntuple header written alone";
    } else if (!top) {
        (void)damaged(r, "no bank where the object begins");
    } else if (const auto owner = listed ? std::nullopt : banks_owner(key, top->id, places); owner && !same_key(*owner, key)) {
        warn_skipped(key.id, "key " + std::to_string(key.id) + " holds object " + std::to_string(owner->id) + ": skipped");
        return true;
    } else if (named && !named->insert(key.id).second) {
        g_hbook.warnings.push_back(object + ": a second key names it: skipped");
        return true;
    } else if (!known_header(top->name)) {
        result = Parsed::Kind;
    } else if (top->name == kHidn || top->name == kHidt) {
        result = read_ntuple(*top, key.id, keys, listed, r);
    } else {
        result = read_histogram(*top, image, key.id, listed, r);
    }
    if (listed) return false;
    if (result == Parsed::Ok) {
        if (!r.unknown.empty()) g_hbook.warnings.push_back(object + ": " + r.unknown + "; contents read");
        return false;
    }
    if (result == Parsed::Kind) warn_skipped(key.id, object + " is of a kind not read: skipped");
    else warn_skipped(key.id, object + ": " + (r.unknown.empty() ? "" : r.unknown + "; ") + r.why + ": skipped");
    return true;
}

Ntuple* find_ntuple(int id) {
    const auto it = g_hbook.ntuples.find(id);
    return it == g_hbook.ntuples.end() ? nullptr : &it->second;
}

// Warns of the keys of buffers (number not 0) that no ntuple read takes as its own (a
// column-wise one takes every key of its identifier), one line an identifier; keys (ordered
// by identifier, then number) of identifiers whose objects were skipped with a warning
// already are passed over.
void warn_of_stray_keys(const std::vector<Key>& keys, const std::set<int>& skipped) {
    std::map<int, std::vector<int>> stray;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const Key& key = keys[k];
        if (key.number == 0 || skipped.contains(key.id)) continue;
        const bool again = k > 0 && keys[k - 1].id == key.id && keys[k - 1].number == key.number;
        const Ntuple* n = find_ntuple(key.id);
        const bool taken = n && (n->column_wise || (!again && key.number >= 1 && key.number <= n->written));
        if (!taken) stray[key.id].push_back(key.number);
    }
    for (const auto& [id, numbers] : stray) {
        const std::string ident = std::to_string(id);
        const auto key_text = [&](int number) { return "(" + ident + "," + std::to_string(number) + ")"; };
        const std::string which = numbers.size() == 1 ? "key " + key_text(numbers.front()) + " belongs"
                                                      : std::to_string(numbers.size()) + " keys, " + key_text(numbers.front()) +
                                                            " to " + key_text(numbers.back()) + ", belong";
        g_hbook.warnings.push_back("object " + ident + ": " + which + " to no ntuple read: skipped");
    }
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
        (void)read_object(key, keys, {}, &listed, nullptr);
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
            out[k] = errors ? h->error(k, c) : c;
        }
    return 0;
}

}  // namespace

void hlimit(int) {
    g_hbook.histograms.clear();
    g_hbook.ntuples.clear();
    g_hbook.warnings.clear();
    g_hbook.skipped.clear();
}

int rzopen(int unit, const std::string& file, int& lrecl) { return rz::probe(unit, file, lrecl); }

void rzclos(int unit) { recio::close_unit(unit); }

int hropen(int unit, const std::string& file, int lrecl) {
    hrend();
    if (rz::open_file(unit, file, lrecl) != 0) return 1;
    if (rz::read_top_directory(g_hbook.dir) != 0) {
        hrend();
        return fail_with(2);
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
    if (rz::read_top_directory(dir) != 0) return fail_with(2);
    for (const std::string& name : names) {
        std::vector<rz::Subdirectory> below;
        if (rz::subdirectories(dir, below) != 0) return fail_with(2);
        std::array<Word, rz::kNameWords> wanted{};
        if (rz::encode_name(name, wanted) != 0) return 1;
        const auto it = std::find_if(below.begin(), below.end(), [&](const rz::Subdirectory& s) { return s.code == wanted; });
        if (it == below.end()) return 1;
        rz::Directory next;
        if (rz::open_subdirectory(dir, *it, next) != 0) return fail_with(2);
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
        if (list_directory(dir, write) != 0) return fail_with(1);
        std::vector<rz::Subdirectory> below;
        if (rz::subdirectories(dir, below) != 0) return fail_with(1);
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            rz::Directory sub;
            if (!seen.insert(it->record).second)
                return fail_with(1, "the directory in record " + std::to_string(it->record) + " is met twice in the tree");
            if (rz::open_subdirectory(dir, *it, sub) != 0) return fail_with(1);
            sub.path = dir.path + "/" + it->name;
            pending.push_back(std::move(sub));
        }
    }
    return 0;
}

int hrin() {
    std::vector<Key> in_order;
    if (rz::directory_keys(g_hbook.dir, in_order) != 0) return fail_with(1);
    const SharedPlaces places = shared_places(in_order);
    const std::vector<Key> keys = keys_by_identifier(std::move(in_order));
    std::set<int> named;
    std::set<int> skipped;
    for (const Key& key : keys)
        if (key.number == 0 && read_object(key, keys, places, nullptr, &named)) skipped.insert(key.id);
    warn_of_stray_keys(keys, skipped);
    return 0;
}

const std::vector<std::string>& warnings() { return g_hbook.warnings; }

const std::string& failure() { return g_hbook.failure; }

std::optional<std::size_t> skip_warning(int id) {
    const auto it = g_hbook.skipped.find(id);
    if (it == g_hbook.skipped.end()) return std::nullopt;
    return it->second;
}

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
    Ntuple* n = find_ntuple(id);
    if (!n) return -1;
    (void)read_rows(*n);  // the rows of damaged buffers are not counted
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
    if (!n || n->column_wise || read_rows(*n) != 0 || event < 1 || event > n->events) return 1;
    const std::size_t nvar = n->tags.size();
    if (row.size() < nvar) return 1;
    const std::size_t base = static_cast<std::size_t>(event - 1) * nvar;
    for (std::size_t j = 0; j < nvar; ++j) row[j] = n->values[base + j];
    return 0;
}

}  // namespace hbook
