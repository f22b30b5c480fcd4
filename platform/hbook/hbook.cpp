// The HBOOK layer of the reader: the banks inside the objects the RZ layer (rz_file.h) reads,
// the store of histograms and ntuples that hrin fills, and the calls RESTORE\HBOOK makes.
// A bank at address L has its links at L-NL..L-1, the next link at L, its numeric identifier
// at L+3, its name at L+4, NL, NS and ND at L+5..L+7, the status word at L+8 and its ND data
// words after that. Every word the reader relies on, with the files that show it, is tabled in
// README.md beside this file; a word holding a value never seen there is refused, never read
// as something else.
#include "hbook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
    const auto name = image.at(b.l + 4);
    const auto nl = image.at(b.l + 5);
    const auto nd = image.at(b.l + 7);
    if (!name || !nl || !nd || *nl < 0 || *nl > 64 || *nd < 0) return std::nullopt;
    if (!image.holds(b.l - *nl, b.l + 8 + std::int64_t{*nd})) return std::nullopt;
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

// ---- histograms --------------------------------------------------------------------------

// Ok: read; Skip: a known bank whose words hold values the reader has not seen, or a kind it
// names but does not read; Kind: a bank of a kind the reader does not know; Bad: the object
// does not hold together.
enum class Parsed { Ok, Skip, Kind, Bad };

// Status words (data word 1) of the histogram headers: a 1-D histogram, one with a stored sum
// of squared weights (bit 8), one with variable bins (bit 5), a 2-D histogram.
constexpr Word kHid1Status = 0x1;
constexpr Word kHid1ErrorStatus = 0x101;
constexpr Word kHid1VariableStatus = 0x21;
constexpr Word kHid2Status = 0x2;
constexpr Word kChannelBits = 32;

// Contents of 32 bits a channel are read. Fewer bits a channel (the packed channels a maximum
// content at booking gives) are named in the warning and not read.
Parsed whole_channels(const Bank& cont, std::string& why) {
    if (cont.nd < 2) return Parsed::Skip;
    const Word bits = cont.data(1);
    if (bits == kChannelBits) return Parsed::Ok;
    if (bits >= 1 && bits < kChannelBits) why = "packed channels (" + std::to_string(bits) + " bits a channel)";
    return Parsed::Skip;
}

// Where the data words of a bank begin among its image's words.
std::size_t data_index(const Bank& b) { return *b.image->index(b.l + 9); }

// The sums of squared weights in the bank after the contents bank (HI1E of a 1-D, HI2E of a
// 2-D histogram): exactly one a bin, x fastest.
Parsed stored_errors(const Bank& cont, Word name, std::int64_t bins, Histogram& h) {
    const auto err = open_bank(*cont.image, cont.next());
    if (!err || err->name != name || err->nd != bins) return Parsed::Skip;
    if (bins > 0) h.sumw2 = data_index(*err);
    return Parsed::Ok;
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
    if (sw == 0) return;
    const double mean = swx / sw;
    h.mean = static_cast<float>(mean);
    h.std = static_cast<float>(std::sqrt(std::fabs(swx2 / sw - mean * mean)));
}

Parsed parse_1d(const Bank& top, Histogram& h, std::string& why) {
    h.dim = 1;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.title = bank_text(top, 10, top.nd);
    const int nx = h.axes.nx;
    const auto cont = open_bank(*top.image, top.link(1));
    if (!cont || cont->name != kHco1) return Parsed::Bad;
    if (const Parsed whole = whole_channels(*cont, why); whole != Parsed::Ok) return whole;
    if (nx < 1 || cont->nd != std::int64_t{nx} + 10) return Parsed::Skip;
    h.entries = cont->data(2);
    h.cells = data_index(*cont) + 8;  // channels from d 9
    if (top.data(1) == kHid1ErrorStatus && stored_errors(*cont, kHi1e, nx, h) != Parsed::Ok) return Parsed::Skip;
    return Parsed::Ok;
}

// A 2-D histogram's errors are stored when a bank follows its contents bank; its status word
// is the same either way.
Parsed parse_2d(const Bank& top, Histogram& h, std::string& why) {
    h.dim = 2;
    if (top.nd < 11) return Parsed::Bad;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.ny = top.data(7);
    h.axes.ymin = as_real(top.data(8));
    h.axes.ymax = as_real(top.data(9));
    h.axes.title = bank_text(top, 12, top.nd);
    const std::int64_t nx = h.axes.nx;
    const std::int64_t ny = h.axes.ny;
    const auto cont = open_bank(*top.image, top.link(1));
    if (!cont || cont->name != kHco2) return Parsed::Bad;
    if (const Parsed whole = whole_channels(*cont, why); whole != Parsed::Ok) return whole;
    if (nx < 1 || ny < 1 || cont->nd != (nx + 2) * (ny + 2) + 2) return Parsed::Skip;
    h.entries = cont->data(2);
    h.cells = data_index(*cont) + 2;  // cells from d 3
    if (cont->next() && stored_errors(*cont, kHi2e, nx * ny, h) != Parsed::Ok) return Parsed::Skip;
    return Parsed::Ok;
}

// ---- row-wise ntuples --------------------------------------------------------------------

// A row-wise ntuple's header bank HIDN: data 1 the status (8), 2 the column count, 3 the
// event count, 4 the words of a buffer (a whole number of rows), 6 the number of full buffers
// written out under keys (id, 1), (id, 2), ..., 7 one past the words used in the last buffer,
// 8 the words of the title, 9 where the title begins, 10 where the tags begin, two words (eight
// characters) a tag; the title follows the tags and ends the bank. The header object holds the
// buffers HBOOK keeps in memory (HCON banks): the first at the header's first link, each
// further one at the next link of the one before, the last also at the header's third link.
// An ntuple on disk keeps one there, the buffer being filled; a memory-resident one (booked
// without a file) keeps them all and writes none under keys of their own. The rows are the
// buffers under keys in key order, then those the header holds, the last as far as data 7.
constexpr Word kRwnStatus = 8;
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

// The HCON chain of a header: Bad when a link leads to no buffer bank, Skip when the chain
// does not end at the header's third link or a bank is not a buffer of the ntuple's size.
Parsed held_buffers(const Bank& top, RwnLayout& layout) {
    auto bank = open_bank(*top.image, top.link(1));
    if (!bank || bank->name != kHcon) return Parsed::Bad;
    // Each bank takes its data words and nine more, so the image bounds the chain.
    const std::size_t most = top.image->words.size() / (static_cast<std::size_t>(layout.buffer) + 9) + 1;
    while (true) {
        if (bank->nd != layout.buffer || layout.held.size() == most) return Parsed::Skip;
        layout.held.push_back(*bank);
        if (!bank->next()) break;
        bank = open_bank(*top.image, bank->next());
        if (!bank || bank->name != kHcon) return Parsed::Bad;
    }
    return layout.held.back().l == top.link(3) ? Parsed::Ok : Parsed::Skip;
}

Parsed parse_rwn(const Bank& top, Ntuple& n, RwnLayout& layout) {
    if (top.nd < kHeaderWords) return Parsed::Bad;
    if (top.data(1) != kRwnStatus || !rwn_title_words(top)) return Parsed::Skip;
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    const Word tags_at = top.data(10);
    if (nev < 0) return Parsed::Skip;
    for (Word j = 0; j < nvar; ++j) n.tags.push_back(bank_text(top, tags_at + j * kTagWords, tags_at + (j + 1) * kTagWords - 1));
    n.events = nev;
    layout.buffer = top.data(4);
    layout.written = top.data(6);
    layout.used = std::int64_t{top.data(7)} - 1;
    if (layout.buffer < nvar || layout.buffer % nvar != 0 || layout.written < 0) return Parsed::Skip;
    if (const Parsed chain = held_buffers(top, layout); chain != Parsed::Ok) return chain;
    const auto held = static_cast<std::int64_t>(layout.held.size());
    if (held > 1 && layout.written > 0) return Parsed::Skip;
    if (layout.used < 0 || layout.used % nvar != 0 || layout.used > layout.buffer) return Parsed::Skip;
    if ((layout.written + held - 1) * layout.buffer + layout.used != std::int64_t{nvar} * nev) return Parsed::Skip;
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
Parsed parse_cwn(const Bank& top, Ntuple& n) {
    if (top.nd < 9) return Parsed::Bad;
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    if (nvar < 1 || nvar > top.nd || nev < 0) return Parsed::Skip;
    n.column_wise = true;
    n.tags.assign(static_cast<std::size_t>(nvar), std::string(8, ' '));
    n.events = nev;
    n.read = true;
    return Parsed::Ok;
}

// ---- objects -----------------------------------------------------------------------------

// Reads a histogram header of either dimension into the store (or the listing); the store
// takes the image's words.
Parsed read_histogram(const Bank& top, Image& image, int id, Listed* listed, std::string& why) {
    const Word status = top.data(1);
    Histogram h;
    Parsed result = Parsed::Skip;
    if (top.name == kHid1) {
        if (status == kHid1VariableStatus) why = "variable bins";
        else if (status == kHid1Status || status == kHid1ErrorStatus) result = parse_1d(top, h, why);
        if (listed) *listed = {id, '1', bank_text(top, 10, top.nd)};
    } else {
        if (status == kHid2Status) result = parse_2d(top, h, why);
        if (listed) *listed = {id, '2', bank_text(top, 12, top.nd)};
    }
    if (!listed && result == Parsed::Ok) {
        h.words = std::move(image.words);
        if (h.dim == 1) set_moments(h);
        g_hbook.histograms[id] = std::move(h);
    }
    return result;
}

Parsed read_ntuple(const Bank& top, int id, const std::vector<Key>& keys, Listed* listed) {
    Ntuple n;
    Parsed result = Parsed::Ok;
    if (top.name == kHidn) {
        RwnLayout layout;
        result = parse_rwn(top, n, layout);
        const auto title = rwn_title_words(top);
        if (listed) *listed = {id, 'N', title ? bank_text(top, title->first, title->second) : std::string()};
        else if (result == Parsed::Ok) result = keep_rows(id, layout, keys, n);
    } else {
        result = parse_cwn(top, n);
        const Word title_at = top.nd >= 9 ? top.data(9) : 0;
        if (listed) *listed = {id, 'N', title_at >= 1 ? bank_text(top, title_at, top.nd) : std::string()};
    }
    if (!listed && result == Parsed::Ok) g_hbook.ntuples[id] = std::move(n);
    return result;
}

// Reads one object into the store (or into the listing, which needs no rows). keys are the
// directory's, where the buffers of a row-wise ntuple are found. 0, or 1 when it does not hold
// together.
int read_object(const Key& key, const std::vector<Key>& keys, Listed* listed) {
    Image image;
    const rz::ImageRead image_read = rz::read_image(key, image);
    if (image_read == rz::ImageRead::Bad) return 1;
    std::string why;
    Parsed result = Parsed::Skip;
    if (listed) *listed = {key.id, '?', std::string()};
    if (image_read == rz::ImageRead::HeaderAlone) {
        why = "ntuple header written alone";
    } else {
        const auto top = open_bank(image, image.entry);
        if (!top || top->nd < 1) return 1;
        if ((top->name == kHid1 && top->nd >= 9) || top->name == kHid2) result = read_histogram(*top, image, key.id, listed, why);
        else if (top->name == kHidn || top->name == kHidt) result = read_ntuple(*top, key.id, keys, listed);
        else if (top->name == kHidp) {
            why = "profile";
            if (listed) *listed = {key.id, '1', bank_text(*top, 10, top->nd)};
        } else {
            result = Parsed::Kind;
        }
    }
    if (result == Parsed::Bad) return 1;
    if (listed || result == Parsed::Ok) return 0;
    const std::string object = "object " + std::to_string(key.id);
    g_hbook.warnings.push_back(result == Parsed::Kind ? object + " is of a kind not read: skipped"
                                                      : object + ": " + (why.empty() ? "layout not understood" : why) + ": skipped");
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
        if (read_object(key, keys, &listed) != 0) return 1;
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
    const Key* last = nullptr;
    for (const Key& key : keys) {
        if (key.number != 0 || (last && key.id == last->id)) continue;
        last = &key;
        if (read_object(key, keys, nullptr) != 0) return 1;
    }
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
    if (icase == 3) return static_cast<float>(h->entries);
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
