// The HBOOK file reader. An RZ file is a direct-access file of records of LREC 32-bit words,
// big-endian. Record 1 is empty; the top directory begins in record 2 and may continue in
// further records, which word LD of the directory lists (their count, then their numbers).
// The directory's key area (start at word 26, key count at 31, words per key at 32) holds per
// key the word offset of its newest cycle and the key words (identifier, then 0 for an HBOOK
// object). A cycle gives the record and offset where the object begins, its length and, when
// it runs over its record, the record where it continues.
// An object is a memory image of the banks that made it: five words (2, length N, the address
// of the top bank, the lowest address, one past the highest), then N words. A bank at address
// L has its links at L-NL..L-1, the next link at L, its numeric identifier at L+3, its name at
// L+4, NL, NS and ND at L+5..L+7, the status word at L+8 and its ND data words after that.
#include "hbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "../int_conv.h"
#include "../recio.h"
#include "../record_file.h"

namespace hbook {
namespace {

using Word = std::int32_t;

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
constexpr Word kHco1 = name_word("HCO1");
constexpr Word kHco2 = name_word("HCO2");
constexpr Word kHi1e = name_word("HI1E");
constexpr Word kHcon = name_word("HCON");

constexpr int kMinRecordLength = 32;
constexpr int kMaxRecordLength = 65536;
constexpr int kMaxKeyWords = 10;

float as_real(Word w) { return std::bit_cast<float>(w); }

Word from_bytes(const std::byte* b) {
    const auto u = (std::to_integer<std::uint32_t>(b[0]) << 24) | (std::to_integer<std::uint32_t>(b[1]) << 16) |
                   (std::to_integer<std::uint32_t>(b[2]) << 8) | std::to_integer<std::uint32_t>(b[3]);
    return static_cast<Word>(u);
}

std::string words_text(std::span<const Word> words) {
    std::string s;
    for (Word w : words) {
        const auto u = static_cast<std::uint32_t>(w);
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((u >> shift) & 0xFFu));
    }
    return s;
}

struct Histogram {
    int dim = 1;
    Axes axes;
    int entries = 0;
    std::vector<float> cells;   // 1-D: bins 0..nx+1; 2-D: (nx+2)*(ny+2), x fastest
    std::vector<float> sumw2;   // 1-D with stored errors: bins 1..nx; else empty
};

struct Ntuple {
    bool column_wise = false;
    std::vector<std::string> tags;
    int events = 0;
    std::vector<float> values;  // event after event
};

struct Listed {
    int id = 0;
    char kind = '?';
    std::string title;
};

// The open file and what has been read from it.
struct HbookState {
    int unit = -1;
    int lrecl = 0;
    std::vector<Word> dir;      // the current directory, its records end to end
    std::string path;           // and its name, "//TOP" for the top
    std::map<int, Histogram> histograms;
    std::map<int, Ntuple> ntuples;
    std::vector<std::string> warnings;
};
HbookState g_hbook;

// Reads record rec of the open file into out (lrecl words): 0, or 1 when it cannot be read.
int read_record(int rec, std::vector<Word>& out) {
    if (g_hbook.unit < 0 || rec < 1) return 1;
    std::vector<std::byte> bytes(static_cast<std::size_t>(g_hbook.lrecl) * 4);
    if (recio::read_direct(g_hbook.unit, rec, bytes) != recio::Read::Ok) return 1;
    out.resize(static_cast<std::size_t>(g_hbook.lrecl));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = from_bytes(bytes.data() + 4 * k);
    return 0;
}

// Word n (from 1) of the current directory, when it lies inside.
std::optional<Word> dir_word(std::int64_t n) {
    if (n < 1 || n > static_cast<std::int64_t>(g_hbook.dir.size())) return std::nullopt;
    return g_hbook.dir[static_cast<std::size_t>(n - 1)];
}

// ---- the record-length probe -------------------------------------------------------------

// The probe reads the file in blocks of kProbeBlock words (a unit opened with records of that
// length), each once; of a short last block, the words the file holds, found by halving.
constexpr int kProbeBlock = 1024;

class ProbeReader {
public:
    explicit ProbeReader(int unit) : unit_(unit) {}
    // Word n (from 1) of the file, when the file holds it.
    std::optional<Word> word(std::int64_t n) {
        if (n < 1) return std::nullopt;
        const std::int64_t block = (n - 1) / kProbeBlock + 1;
        const auto k = static_cast<std::size_t>((n - 1) % kProbeBlock);
        int rec = 0;
        if (checked_narrow(block, rec) != 0) return std::nullopt;
        const auto at = static_cast<std::size_t>(block - 1);
        if (at >= blocks_.size()) {
            blocks_.resize(at + 1);
            loaded_.resize(at + 1, false);
        }
        if (!loaded_[at]) {
            load(rec, blocks_[at]);
            loaded_[at] = true;
        }
        if (k >= blocks_[at].size()) return std::nullopt;
        return blocks_[at][k];
    }

private:
    void load(int rec, std::vector<Word>& out) {
        if (read(rec, kProbeBlock, out) == 0) return;
        int held = 0;  // words known to be there
        int short_of = kProbeBlock;  // words known not to be
        while (short_of - held > 1) {
            const int mid = held + (short_of - held) / 2;
            std::vector<Word> probe;
            if (read(rec, mid, probe) == 0) held = mid;
            else short_of = mid;
        }
        out.clear();
        if (held > 0) (void)read(rec, held, out);
    }
    int read(int rec, int words, std::vector<Word>& out) {
        bytes_.resize(static_cast<std::size_t>(words) * 4);
        if (recio::read_direct(unit_, rec, bytes_) != recio::Read::Ok) return 1;
        out.resize(static_cast<std::size_t>(words));
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = from_bytes(bytes_.data() + 4 * k);
        return 0;
    }
    int unit_;
    std::vector<std::vector<Word>> blocks_;  // block b at b - 1; the probe asks for at most ~130
    std::vector<bool> loaded_;
    std::vector<std::byte> bytes_;  // one buffer for every read
};

int probe_length(int unit, int& lrecl) {
    ProbeReader file(unit);
    for (int j = kMinRecordLength; j <= kMaxRecordLength; ++j) {
        const auto lb = file.word(std::int64_t{j} + 25);
        if (!lb) return 1;  // the file ends before this directory could: so for every longer one
        if (*lb < 1 || *lb > j) continue;
        const auto len = file.word(std::int64_t{j} + *lb + 1);
        if (!len || *len != j) continue;
        const auto ld = file.word(std::int64_t{j} + 24);
        const auto end = file.word(std::int64_t{j} + 30);
        if (!ld || !end || *ld < 1 || *ld > j) continue;
        const auto nrec = file.word(std::int64_t{j} + *ld);
        if (!nrec || std::int64_t{*nrec} * j != *end) continue;
        lrecl = j;
        return 0;
    }
    return 1;
}

// ---- directories and keys ----------------------------------------------------------------

// Reads the directory that begins in record first: that record and the records its list
// names (word LD: their count, then their numbers). 0, or 1 when it does not hold together.
int read_directory(int first_record, std::vector<Word>& dir) {
    std::vector<Word> first;
    if (read_record(first_record, first) != 0) return 1;
    const Word ld = first[23];
    if (ld < 1 || ld >= g_hbook.lrecl) return 1;
    const Word nrec = first[static_cast<std::size_t>(ld - 1)];
    if (nrec < 1 || nrec > g_hbook.lrecl - ld) return 1;
    dir.clear();
    std::vector<Word> rec;
    for (Word k = 1; k <= nrec; ++k) {
        const Word r = first[static_cast<std::size_t>(ld - 1 + k)];
        if (read_record(r, rec) != 0) return 1;
        dir.insert(dir.end(), rec.begin(), rec.end());
    }
    return 0;
}

int read_top_directory() {
    std::vector<Word> dir;
    if (read_directory(2, dir) != 0) return 1;
    g_hbook.dir = std::move(dir);
    g_hbook.path = "//TOP";
    return 0;
}

// Subdirectories: word NSD (23) of a directory counts them, word LS (26) is where their list
// begins; each entry has kSubdirectoryWords words: the name in the first four (16 characters,
// blank padded) and the record where the subdirectory begins in the sixth.
constexpr int kSubdirectoryWords = 7;
constexpr int kSubdirectoryNameWords = 4;

enum class Found { Yes, No, Bad };

// Makes the subdirectory name (upper case) of the current directory current.
Found enter_subdirectory(const std::string& name) {
    const auto nsd = dir_word(23);
    const auto ls = dir_word(26);
    if (!nsd || !ls || *nsd < 0 || *ls < 1) return Found::Bad;
    const std::int64_t end = *ls + std::int64_t{*nsd} * kSubdirectoryWords - 1;
    if (*nsd > 0 && end > static_cast<std::int64_t>(g_hbook.dir.size())) return Found::Bad;
    for (Word k = 0; k < *nsd; ++k) {
        const std::int64_t at = *ls + std::int64_t{k} * kSubdirectoryWords;
        std::vector<Word> words;
        for (int w = 0; w < kSubdirectoryNameWords; ++w) words.push_back(*dir_word(at + w));
        std::string stored = words_text(words);
        while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\0')) stored.pop_back();
        for (char& c : stored) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (stored != name) continue;
        const Word record = *dir_word(at + 5);
        std::vector<Word> dir;
        if (record < 2 || read_directory(record, dir) != 0) return Found::Bad;
        g_hbook.dir = std::move(dir);
        g_hbook.path += "/" + name;
        return Found::Yes;
    }
    return Found::No;
}

struct Key {
    int id = 0;
    int record = 0;
    int offset = 0;
    int length = 0;
    int continuation = 0;
};

// The keys of the current directory whose second key word (if any) is 0: the HBOOK objects.
// 0, or 1 when the key area or a cycle does not hold together.
int directory_keys(std::vector<Key>& keys) {
    keys.clear();
    const auto start = dir_word(27);
    const auto count = dir_word(31);
    const auto nwkey = dir_word(32);
    if (!start || !count || !nwkey) return 1;
    if (*nwkey < 1 || *nwkey > kMaxKeyWords || *count < 0 || *start < 1) return 1;
    const std::int64_t stride = std::int64_t{*nwkey} + 1;
    if (*start + std::int64_t{*count} * stride - 1 > static_cast<std::int64_t>(g_hbook.dir.size())) return 1;
    for (Word k = 0; k < *count; ++k) {
        const std::int64_t at = *start + k * stride;
        const Word cycle = *dir_word(at);
        const Word id = *dir_word(at + 1);
        if (*nwkey >= 2 && *dir_word(at + 2) != 0) continue;  // a part of a column-wise ntuple
        const auto w1 = dir_word(cycle);
        const auto w3 = dir_word(std::int64_t{cycle} + 2);
        const auto w4 = dir_word(std::int64_t{cycle} + 3);
        if (!w1 || !w3 || !w4) return 1;
        Key key;
        key.id = id;
        key.record = static_cast<int>(static_cast<std::uint32_t>(*w3) >> 16);
        key.offset = static_cast<int>(static_cast<std::uint32_t>(*w3) & 0xFFFFu);
        key.length = static_cast<int>(static_cast<std::uint32_t>(*w4) & 0xFFFFu);
        key.continuation = static_cast<int>(static_cast<std::uint32_t>(*w1) >> 16);
        if (key.offset < 1 || key.offset > g_hbook.lrecl || key.length < 5) return 1;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.id < b.id; });
    return 0;
}

// ---- objects: memory images of banks -----------------------------------------------------

struct Segment {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::int64_t first = 0;  // index of its first word in words
};

struct Image {
    std::vector<Word> words;  // the words after the head, segment after segment
    std::vector<Segment> segments;
    std::int64_t entry = 0;

    std::optional<Word> at(std::int64_t address) const {
        for (const Segment& s : segments)
            if (address >= s.lo && address < s.hi) return words[static_cast<std::size_t>(s.first + address - s.lo)];
        return std::nullopt;
    }
    // Whether the addresses first to last all lie in one segment.
    bool holds(std::int64_t first, std::int64_t last) const {
        for (const Segment& s : segments)
            if (first >= s.lo && first < s.hi) return last >= first && last < s.hi;
        return false;
    }
};

constexpr int kMaxSegmentWords = 64;

// Reads an object's words from its records: 0, or 1 when a record is missing or the head
// does not agree with the length. The head is the count of address words, the number of
// data words, the top bank's address and pairs of (lowest, one past the highest) addresses.
int read_image(const Key& key, Image& image) {
    std::vector<Word> all;
    std::vector<Word> rec;
    int r = key.record;
    int offset = key.offset;
    while (static_cast<int>(all.size()) < key.length) {
        if (read_record(r, rec) != 0) return 1;
        const int take = std::min(key.length - static_cast<int>(all.size()), g_hbook.lrecl - offset + 1);
        all.insert(all.end(), rec.begin() + (offset - 1), rec.begin() + (offset - 1 + take));
        if (static_cast<int>(all.size()) < key.length) {
            if (r == key.record) {
                if (key.continuation < 1) return 1;
                r = key.continuation;
            } else {
                if (r == INT32_MAX) return 1;
                ++r;
            }
            offset = 1;
        }
    }
    const Word nseg = all[0];
    const std::int64_t n = all[1];
    if (nseg < 2 || nseg > kMaxSegmentWords || nseg % 2 != 0) return 1;
    const std::int64_t head = 3 + std::int64_t{nseg};
    if (n < 1 || head > key.length || n > key.length - head) return 1;
    std::int64_t total = 0;
    for (Word k = 0; k < nseg; k += 2) {
        const Segment s{all[static_cast<std::size_t>(3 + k)], all[static_cast<std::size_t>(4 + k)], total};
        if (s.hi <= s.lo || s.hi - s.lo > n - total) return 1;
        total += s.hi - s.lo;
        image.segments.push_back(s);
    }
    if (total != n) return 1;
    image.words.assign(all.begin() + head, all.begin() + head + n);
    image.entry = all[2];
    return 0;
}

struct Bank {
    std::int64_t l = 0;
    Word name = 0;
    int nl = 0;
    int nd = 0;
    const Image* image = nullptr;

    Word data(int k) const { return *image->at(l + 8 + k); }  // k from 1 to nd; checked by open_bank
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
    return words_text(w);
}

enum class Parsed { Ok, Skip, Bad };

Parsed parse_1d(const Bank& top, Histogram& h) {
    h.dim = 1;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.title = bank_text(top, 10, top.nd);
    const int nx = h.axes.nx;
    const auto cont = open_bank(*top.image, top.link(1));
    if (!cont || cont->name != kHco1) return Parsed::Bad;
    if (nx < 1 || cont->nd != nx + 10) return Parsed::Skip;  // variable bins or another layout
    if (cont->data(1) != 32) return Parsed::Skip;            // packed channels
    h.entries = cont->data(2);
    h.cells.resize(static_cast<std::size_t>(nx) + 2);
    for (int i = 0; i <= nx + 1; ++i) h.cells[static_cast<std::size_t>(i)] = as_real(cont->data(9 + i));
    if ((top.data(1) & 0x100) != 0) {
        const auto err = open_bank(*top.image, cont->next());
        if (!err || err->name != kHi1e || err->nd < nx) return Parsed::Skip;
        h.sumw2.resize(static_cast<std::size_t>(nx));
        for (int i = 1; i <= nx; ++i) h.sumw2[static_cast<std::size_t>(i - 1)] = as_real(err->data(i));
    }
    return Parsed::Ok;
}

Parsed parse_2d(const Bank& top, Histogram& h) {
    h.dim = 2;
    if (top.nd < 11) return Parsed::Bad;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.ny = top.data(7);
    h.axes.ymin = as_real(top.data(8));
    h.axes.ymax = as_real(top.data(9));
    h.axes.title = bank_text(top, 12, top.nd);
    if ((top.data(1) & 0x100) != 0) return Parsed::Skip;  // stored 2-D errors: layout not known
    const std::int64_t nx = h.axes.nx;
    const std::int64_t ny = h.axes.ny;
    const auto cont = open_bank(*top.image, top.link(1));
    if (!cont || cont->name != kHco2) return Parsed::Bad;
    if (nx < 1 || ny < 1 || cont->nd != (nx + 2) * (ny + 2) + 2) return Parsed::Skip;
    if (cont->data(1) != 32) return Parsed::Skip;
    h.entries = cont->data(2);
    h.cells.resize(static_cast<std::size_t>((nx + 2) * (ny + 2)));
    for (std::size_t k = 0; k < h.cells.size(); ++k) h.cells[k] = as_real(cont->data(3 + static_cast<int>(k)));
    return Parsed::Ok;
}

Parsed parse_rwn(const Bank& top, Ntuple& n) {
    if (top.nd < 11) return Parsed::Bad;
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    const Word per_tag = top.data(8);
    const Word tags_at = top.data(10);
    if (nvar < 1 || nev < 0 || per_tag < 1 || per_tag > 2 || tags_at < 1) return Parsed::Skip;
    if (std::int64_t{tags_at} + std::int64_t{nvar} * per_tag - 1 > top.nd) return Parsed::Bad;
    for (Word j = 0; j < nvar; ++j) n.tags.push_back(bank_text(top, tags_at + j * per_tag, tags_at + (j + 1) * per_tag - 1));
    n.events = nev;
    const auto data = open_bank(*top.image, top.link(1));
    if (!data || data->name != kHcon) return Parsed::Bad;
    if (std::int64_t{nvar} * nev > data->nd) return Parsed::Skip;  // rows in further buffers
    n.values.resize(static_cast<std::size_t>(std::int64_t{nvar} * nev));
    for (std::size_t k = 0; k < n.values.size(); ++k) n.values[k] = as_real(data->data(static_cast<int>(k) + 1));
    return Parsed::Ok;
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
    return Parsed::Ok;
}

// Reads one object into the store (or into the listing). 0, or 1 when it does not hold together.
int read_object(const Key& key, Listed* listed) {
    Image image;
    if (read_image(key, image) != 0) return 1;
    const auto top = open_bank(image, image.entry);
    if (!top || top->nd < 1) return 1;
    const Word status = top->data(1);
    Parsed result = Parsed::Skip;
    if (top->name == kHid1 && (status & 1) != 0 && top->nd >= 9) {
        Histogram h;
        result = parse_1d(*top, h);
        if (listed) *listed = {key.id, '1', h.axes.title};
        else if (result == Parsed::Ok) g_hbook.histograms[key.id] = std::move(h);
    } else if (top->name == kHid2 && ((status >> 1) & 3) != 0) {
        Histogram h;
        result = parse_2d(*top, h);
        if (listed) *listed = {key.id, '2', h.axes.title};
        else if (result == Parsed::Ok) g_hbook.histograms[key.id] = std::move(h);
    } else if (top->name == kHidn) {
        Ntuple n;
        result = parse_rwn(*top, n);
        const Word title_at = top->nd >= 9 ? top->data(9) : 0;
        if (listed) *listed = {key.id, 'N', title_at >= 1 ? bank_text(*top, title_at, top->nd) : std::string()};
        else if (result == Parsed::Ok) g_hbook.ntuples[key.id] = std::move(n);
    } else if (top->name == kHidt) {
        Ntuple n;
        result = parse_cwn(*top, n);
        const Word title_at = top->nd >= 9 ? top->data(9) : 0;
        if (listed) *listed = {key.id, 'N', title_at >= 1 ? bank_text(*top, title_at, top->nd) : std::string()};
        else if (result == Parsed::Ok) g_hbook.ntuples[key.id] = std::move(n);
    }
    if (result == Parsed::Bad) return 1;
    if (result == Parsed::Skip && !listed)
        g_hbook.warnings.push_back("object " + std::to_string(key.id) + " is of a kind not read: skipped");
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

const Ntuple* find_ntuple(int id) {
    const auto it = g_hbook.ntuples.find(id);
    return it == g_hbook.ntuples.end() ? nullptr : &it->second;
}

}  // namespace

void hlimit(int) {
    g_hbook.histograms.clear();
    g_hbook.ntuples.clear();
    g_hbook.warnings.clear();
}

int rzopen(int unit, const std::string& file, int& lrecl) {
    if (recio::open_unit(unit, file, recio::Status::Old, recio::Form::Unformatted, recio::Access::Direct,
                         kProbeBlock * 4) != 0)
        return 1;
    const int status = probe_length(unit, lrecl);
    recio::close_unit(unit);
    return status;
}

void rzclos(int unit) { recio::close_unit(unit); }

int hropen(int unit, const std::string& file, int lrecl) {
    hrend();
    if (lrecl < kMinRecordLength || lrecl > kMaxRecordLength) return 1;
    if (recio::open_unit(unit, file, recio::Status::Old, recio::Form::Unformatted, recio::Access::Direct,
                         lrecl * 4) != 0)
        return 1;
    g_hbook.unit = unit;
    g_hbook.lrecl = lrecl;
    if (read_top_directory() != 0) {
        hrend();
        return 2;
    }
    return 0;
}

int hcdir(const std::string& path) {
    if (g_hbook.unit < 0) return 1;
    std::string upper;
    for (char c : path) upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    if (!upper.starts_with("//TOP")) return 1;
    std::vector<std::string> names;
    std::string rest = upper.substr(5);
    if (!rest.empty() && rest.front() != '/') return 1;
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t slash = rest.find('/', at);
        const std::size_t end = slash == std::string::npos ? rest.size() : slash;
        if (end > at) names.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    if (read_top_directory() != 0) return 2;
    for (const std::string& name : names) {
        const Found found = enter_subdirectory(name);
        if (found != Found::Yes) {
            // The top stays current after a failed change.
            if (read_top_directory() != 0) return 2;
            return found == Found::No ? 1 : 2;
        }
    }
    return 0;
}

int hldir(const LineWriter& write) {
    std::vector<Key> keys;
    if (directory_keys(keys) != 0) return 1;
    write("");
    write("");
    write(" ===> Directory : " + g_hbook.path);
    for (const Key& key : keys) {
        Listed listed;
        if (read_object(key, &listed) != 0) return 1;
        std::string title = listed.title;
        while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
        std::string id = std::to_string(listed.id);
        if (id.size() < 11) id.insert(0, 11 - id.size(), ' ');
        write(id + " (" + listed.kind + ")   " + title);
    }
    return 0;
}

int hrin() {
    std::vector<Key> keys;
    if (directory_keys(keys) != 0) return 1;
    int last = 0;
    bool first = true;
    for (const Key& key : keys) {
        if (!first && key.id == last) continue;
        first = false;
        last = key.id;
        if (read_object(key, nullptr) != 0) return 1;
    }
    return 0;
}

const std::vector<std::string>& warnings() { return g_hbook.warnings; }

void hrend() {
    if (g_hbook.unit >= 0) recio::close_unit(g_hbook.unit);
    g_hbook.unit = -1;
    g_hbook.dir.clear();
    g_hbook.path.clear();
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
    const int nx = h->axes.nx;
    const float width = (h->axes.xmax - h->axes.xmin) / static_cast<float>(nx);
    double x = h->axes.xmin - width / 2.0f;
    float sw = 0;
    double swx = 0;
    double swx2 = 0;
    for (int i = 1; i <= nx; ++i) {
        x += width;
        const float c = std::fabs(h->cells[static_cast<std::size_t>(i)]);
        sw += c;
        swx += c * x;
        swx2 += c * x * x;
    }
    if (sw == 0) return 0;
    const double mean = swx / sw;
    if (icase == 1) return static_cast<float>(mean);
    if (icase == 2) return static_cast<float>(std::sqrt(std::fabs(swx2 / sw - mean * mean)));
    return 0;
}

float hi(int id, int i) {
    const Histogram* h = find_histogram(id);
    if (!h || h->dim != 1 || i < 0 || i > h->axes.nx + 1) return 0;
    return h->cells[static_cast<std::size_t>(i)];
}

float hij(int id, int i, int j) {
    const Histogram* h = find_histogram(id);
    if (!h || h->dim != 2 || i < 0 || i > h->axes.nx + 1 || j < 0 || j > h->axes.ny + 1) return 0;
    return h->cells[cell_index(*h, i, j)];
}

namespace {
int unpack(int id, std::span<float> out, bool errors) {
    const Histogram* h = find_histogram(id);
    if (!h) return 1;
    const std::size_t nx = static_cast<std::size_t>(h->axes.nx);
    const std::size_t ny = h->dim == 2 ? static_cast<std::size_t>(h->axes.ny) : 1;
    if (out.size() < nx * ny) return 1;
    for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t i = 0; i < nx; ++i) {
            const std::size_t k = i + nx * j;
            const float c = h->dim == 1 ? h->cells[i + 1] : h->cells[cell_index(*h, static_cast<int>(i) + 1, static_cast<int>(j) + 1)];
            if (!errors) out[k] = c;
            else if (!h->sumw2.empty()) out[k] = std::sqrt(std::fabs(h->sumw2[k]));
            else out[k] = std::sqrt(std::fabs(c));
        }
    return 0;
}
}  // namespace

int hunpak(int id, std::span<float> out) { return unpack(id, out, false); }
int hunpke(int id, std::span<float> out) { return unpack(id, out, true); }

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

void hgnpar(int) {}

int hgnf(int id, int event, std::span<float> row) {
    const Ntuple* n = find_ntuple(id);
    if (!n || n->column_wise || event < 1 || event > n->events) return 1;
    const std::size_t nvar = n->tags.size();
    if (row.size() < nvar) return 1;
    const std::size_t base = static_cast<std::size_t>(event - 1) * nvar;
    for (std::size_t j = 0; j < nvar; ++j) row[j] = n->values[base + j];
    return 0;
}

}  // namespace hbook
