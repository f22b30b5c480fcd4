// The HBOOK file reader. An RZ file is a direct-access file of records of LREC 32-bit words,
// big-endian. Record 1 is empty; the top directory begins in record 2 and may continue in
// further records, which word LD of the directory lists (their count, then their numbers);
// subdirectories begin in records their parent's list names, and are read the same way.
// The directory's key area (start at word LK, 27, key count at 31, words per key at 32) holds
// per key the word offset of its newest cycle and the key words (identifier, then 0 for an
// HBOOK object, k for buffer k of a row-wise ntuple). A cycle gives the record and offset
// where the object begins, its length and, when it runs over its record, the record where it
// continues; it then runs on through the records after that one.
// An object is a memory image of the banks that made it: five words (2, length N, the address
// of the top bank, the lowest address, one past the highest), then N words. A bank at address
// L has its links at L-NL..L-1, the next link at L, its numeric identifier at L+3, its name at
// L+4, NL, NS and ND at L+5..L+7, the status word at L+8 and its ND data words after that.
// Every word the reader relies on, with the files that show it, is tabled in README.md beside
// this file; a word holding a value never seen there is refused, never read as something else.
#include "hbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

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
constexpr int kKeyWords = 2;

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

// A directory: its records joined in the order of its record list, the record where it
// begins, and its path (the names below //TOP as they were asked for).
struct Directory {
    std::vector<Word> words;
    int first_record = 0;
    std::string path;

    // Word n (from 1), when it lies inside.
    std::optional<Word> word(std::int64_t n) const {
        if (n < 1 || n > static_cast<std::int64_t>(words.size())) return std::nullopt;
        return words[static_cast<std::size_t>(n - 1)];
    }
};

// The open file and what has been read from it.
struct HbookState {
    int unit = -1;
    int lrecl = 0;
    Directory dir;  // the current directory
    std::vector<std::byte> bytes;  // one record's bytes, for every read
    std::map<int, Histogram> histograms;
    std::map<int, Ntuple> ntuples;
    std::vector<std::string> warnings;
    std::int64_t file_words = 0;  // the open file's size in words
};
HbookState g_hbook;

// Reads record rec of the open file into out (lrecl words): 0, or 1 when it cannot be read.
int read_record(int rec, std::vector<Word>& out) {
    if (g_hbook.unit < 0 || rec < 1) return 1;
    g_hbook.bytes.resize(static_cast<std::size_t>(g_hbook.lrecl) * 4);
    if (recio::read_direct(g_hbook.unit, rec, g_hbook.bytes) != recio::Read::Ok) return 1;
    out.resize(static_cast<std::size_t>(g_hbook.lrecl));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = from_bytes(g_hbook.bytes.data() + 4 * k);
    return 0;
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

// Reads the directory that begins in record first_record: the records its list names (word
// LD: their count, then their numbers, the first being first_record itself), joined in that
// order. No record may be named twice, so a directory is never larger than the file.
// 0, or 1 when it does not hold together.
int read_directory(int first_record, Directory& dir) {
    std::vector<Word> first;
    if (read_record(first_record, first) != 0) return 1;
    const Word ld = first[23];
    if (ld < 1 || ld >= g_hbook.lrecl) return 1;
    const Word nrec = first[static_cast<std::size_t>(ld - 1)];
    if (nrec < 1 || nrec > g_hbook.lrecl - ld) return 1;
    const std::vector<Word> records(first.begin() + ld, first.begin() + ld + nrec);
    if (records.front() != first_record) return 1;
    std::vector<Word> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return 1;
    dir.words = std::move(first);
    std::vector<Word> rec;
    for (std::size_t k = 1; k < records.size(); ++k) {
        if (read_record(records[k], rec) != 0) return 1;
        dir.words.insert(dir.words.end(), rec.begin(), rec.end());
    }
    dir.first_record = first_record;
    return 0;
}

int read_top_directory(Directory& dir) {
    if (read_directory(2, dir) != 0) return 1;
    dir.path = "//TOP";
    return 0;
}

// Subdirectories: word NSD (23) of a directory counts them, word LS (26) is where their list
// begins. An entry has seven words: the name in the first four, its length in the fifth, the
// record where the subdirectory's directory begins in the sixth (its low 18 bits, with bit 18
// set beside it), a date in the seventh.
constexpr int kSubdirectoryWords = 7;
constexpr int kNameWords = 4;
constexpr int kMaxNameLength = 4 * kNameWords;
constexpr std::uint32_t kRecordFlag = 0x40000u;

// Names are held in ZEBRA's 6-bit character code, four characters a word from the lowest
// bits: code c is kSixBitCode[c]. Lower case is stored as upper case; in each word a blank
// after the first character is coded 0 (so a word of blanks is 45, 0x2D).
constexpr std::string_view kSixBitCode = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/()$= ,.#'!:\"_]&@?[><\\^;";
static_assert(kSixBitCode.size() == 64);
constexpr std::uint32_t kBlankCode = 45;

// The four code words of name (upper-cased, blank padded to 16 characters): 0, or 1 when the
// name is too long or holds a character the code has not.
int encode_name(const std::string& name, std::array<Word, kNameWords>& code) {
    if (name.size() > static_cast<std::size_t>(kMaxNameLength)) return 1;
    for (int w = 0; w < kNameWords; ++w) {
        std::uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            const auto at = static_cast<std::size_t>(4 * w + c);
            char ch = at < name.size() ? name[at] : ' ';
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            std::uint32_t v = kBlankCode;
            if (ch != ' ') {
                const std::size_t k = kSixBitCode.find(ch, 1);
                if (k == std::string_view::npos) return 1;
                v = static_cast<std::uint32_t>(k);
            } else if (c > 0) {
                v = 0;
            }
            word |= v << (6 * c);
        }
        code[static_cast<std::size_t>(w)] = static_cast<Word>(word);
    }
    return 0;
}

// The first length characters the code words hold: 0, or 1 when a word holds bits beyond its
// four characters or a character's code is 0 where a word begins.
int decode_name(const std::array<Word, kNameWords>& code, int length, std::string& name) {
    name.clear();
    for (const Word w : code)
        if ((static_cast<std::uint32_t>(w) >> 24) != 0) return 1;
    for (int c = 0; c < length; ++c) {
        const auto word = static_cast<std::uint32_t>(code[static_cast<std::size_t>(c / 4)]);
        const std::uint32_t v = (word >> (6 * (c % 4))) & 0x3Fu;
        if (v == 0 && c % 4 == 0) return 1;
        name.push_back(v == kBlankCode ? ' ' : kSixBitCode[v]);
    }
    return 0;
}

struct Subdirectory {
    std::array<Word, kNameWords> code{};
    std::string name;  // as the code gives it: upper case, digits and signs
    int record = 0;
};

int subdirectories(const Directory& dir, std::vector<Subdirectory>& out) {
    out.clear();
    const auto nsd = dir.word(23);
    const auto ls = dir.word(26);
    if (!nsd || !ls || *nsd < 0) return 1;
    if (*nsd == 0) return 0;
    if (*ls < 1 || *ls + std::int64_t{*nsd} * kSubdirectoryWords - 1 > static_cast<std::int64_t>(dir.words.size()))
        return 1;
    for (Word k = 0; k < *nsd; ++k) {
        const std::int64_t at = *ls + std::int64_t{k} * kSubdirectoryWords;
        Subdirectory s;
        for (int w = 0; w < kNameWords; ++w) s.code[static_cast<std::size_t>(w)] = *dir.word(at + w);
        const Word length = *dir.word(at + kNameWords);
        if (length < 1 || length > kMaxNameLength || decode_name(s.code, length, s.name) != 0) return 1;
        const auto where = static_cast<std::uint32_t>(*dir.word(at + 5));
        if ((where & ~0x3FFFFu) != kRecordFlag) return 1;
        s.record = static_cast<int>(where & 0x3FFFFu);
        out.push_back(std::move(s));
    }
    return 0;
}

// Reads the subdirectory s of parent, which begins with the same name and names parent's
// first record as its parent's (word 5). 0, or 1 when it does not hold together.
int open_subdirectory(const Directory& parent, const Subdirectory& s, Directory& out) {
    if (s.record < 2 || read_directory(s.record, out) != 0) return 1;
    if (!std::equal(s.code.begin(), s.code.end(), out.words.begin())) return 1;
    if (out.words[4] != parent.first_record) return 1;
    return 0;
}

std::string upper_case(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

struct Key {
    int id = 0;
    int number = 0;  // the second key word: 0 for an object, k for buffer k of a row-wise ntuple
    int record = 0;
    int offset = 0;
    int length = 0;
    int continuation = 0;
};

// The keys of a directory in the order of its key area: two key words each, the identifier
// and a number. Word 1 of a key's newest cycle holds the record where
// the object continues (high 16 bits), word 3 its first record and word (high and low 16
// bits), word 4 its length (low 20 bits). 0, or 1 when the key area or a cycle does not hold
// together.
int directory_keys(const Directory& dir, std::vector<Key>& keys) {
    keys.clear();
    const auto start = dir.word(27);
    const auto count = dir.word(31);
    const auto nwkey = dir.word(32);
    if (!start || !count || !nwkey) return 1;
    if (*nwkey != kKeyWords || *count < 0 || *start < 1) return 1;
    const std::int64_t stride = std::int64_t{*nwkey} + 1;
    if (*start + std::int64_t{*count} * stride - 1 > static_cast<std::int64_t>(dir.words.size())) return 1;
    for (Word k = 0; k < *count; ++k) {
        const std::int64_t at = *start + k * stride;
        const Word cycle = *dir.word(at);
        const auto w1 = dir.word(cycle);
        const auto w3 = dir.word(std::int64_t{cycle} + 2);
        const auto w4 = dir.word(std::int64_t{cycle} + 3);
        if (!w1 || !w3 || !w4) return 1;
        Key key;
        key.id = *dir.word(at + 1);
        key.number = *dir.word(at + 2);
        key.record = static_cast<int>(static_cast<std::uint32_t>(*w3) >> 16);
        key.offset = static_cast<int>(static_cast<std::uint32_t>(*w3) & 0xFFFFu);
        key.length = static_cast<int>(static_cast<std::uint32_t>(*w4) & 0xFFFFFu);
        key.continuation = static_cast<int>(static_cast<std::uint32_t>(*w1) >> 16);
        if (key.offset < 1 || key.offset > g_hbook.lrecl || key.length < 5) return 1;
        keys.push_back(key);
    }
    return 0;
}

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

    // Where address lies in words, when it lies inside.
    std::optional<std::size_t> index(std::int64_t address) const {
        for (const Segment& s : segments)
            if (address >= s.lo && address < s.hi) return static_cast<std::size_t>(s.first + address - s.lo);
        return std::nullopt;
    }
    std::optional<Word> at(std::int64_t address) const {
        const auto k = index(address);
        if (!k) return std::nullopt;
        return words[*k];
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
    return words_text(w);
}

// Ok: read; Skip: a known bank whose words hold values the reader has not seen; Kind: a bank
// of a kind the reader does not read; Bad: the object does not hold together.
enum class Parsed { Ok, Skip, Kind, Bad };

// Status words (data word 1) of the histogram headers: a 1-D histogram, one with a stored sum
// of squared weights (bit 8), a 2-D histogram.
constexpr Word kHid1Status = 0x1;
constexpr Word kHid1ErrorStatus = 0x101;
constexpr Word kHid2Status = 0x2;

Parsed parse_1d(const Bank& top, Histogram& h) {
    h.dim = 1;
    h.axes.nx = top.data(3);
    h.axes.xmin = as_real(top.data(4));
    h.axes.xmax = as_real(top.data(5));
    h.axes.title = bank_text(top, 10, top.nd);
    const int nx = h.axes.nx;
    const auto cont = open_bank(*top.image, top.link(1));
    if (!cont || cont->name != kHco1) return Parsed::Bad;
    if (nx < 1 || cont->nd != std::int64_t{nx} + 10) return Parsed::Skip;  // variable bins or another layout
    if (cont->data(1) != 32) return Parsed::Skip;            // packed channels
    h.entries = cont->data(2);
    h.cells.resize(static_cast<std::size_t>(nx) + 2);
    for (int i = 0; i <= nx + 1; ++i) h.cells[static_cast<std::size_t>(i)] = as_real(cont->data(9 + i));
    if (top.data(1) == kHid1ErrorStatus) {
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

// A row-wise ntuple's header bank HIDN: data 1 the status (8), 2 the column count, 3 the
// event count, 4 the words of a buffer (a whole number of rows), 6 the number of full buffers
// written out under keys (id, 1), (id, 2), ..., 7 one past the words used in the last buffer,
// which the header holds (the HCON bank at its first link), 8 the words of the title, 9 where
// the title begins, 10 where the tags begin, two words (eight characters) a tag; the title
// follows the tags and ends the bank. The rows are the written buffers in key order, then the
// last.
constexpr Word kRwnStatus = 8;
constexpr int kTagWords = 2;
constexpr int kHeaderWords = 11;
constexpr Word kTagsStart = 32;  // after the header words and the 80 characters of the RZ path

struct RwnLayout {
    std::int64_t buffer = 0;
    std::int64_t written = 0;
    std::int64_t used = 0;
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

Parsed parse_rwn(const Bank& top, Ntuple& n, RwnLayout& layout) {
    if (top.nd < kHeaderWords) return Parsed::Bad;
    if (top.data(1) != kRwnStatus || !rwn_title_words(top)) return Parsed::Skip;
    const Word nvar = top.data(2);
    const Word nev = top.data(3);
    const Word tags_at = top.data(10);
    if (nev < 0) return Parsed::Skip;
    for (Word j = 0; j < nvar; ++j) n.tags.push_back(bank_text(top, tags_at + j * kTagWords, tags_at + (j + 1) * kTagWords - 1));
    n.events = nev;
    const auto last = open_bank(*top.image, top.link(1));
    if (!last || last->name != kHcon) return Parsed::Bad;
    layout.buffer = top.data(4);
    layout.written = top.data(6);
    layout.used = std::int64_t{top.data(7)} - 1;
    if (layout.buffer < nvar || layout.buffer % nvar != 0 || layout.written < 0) return Parsed::Skip;
    if (last->nd != layout.buffer || layout.used < 0 || layout.used % nvar != 0 || layout.used > layout.buffer)
        return Parsed::Skip;
    if (layout.written * layout.buffer + layout.used != std::int64_t{nvar} * nev) return Parsed::Skip;
    return Parsed::Ok;
}

// Reads the rows of a row-wise ntuple whose header parse_rwn has read: every written buffer,
// then the last. The values grow only by what a buffer's bank holds.
Parsed read_rwn_rows(const Bank& top, int id, const RwnLayout& layout, const std::vector<Key>& keys, Ntuple& n) {
    const auto append = [&n](const Bank& bank, std::int64_t words) {
        if (words == 0) return;
        const Word* w = bank.data_words();
        const std::size_t at = n.values.size();
        n.values.resize(at + static_cast<std::size_t>(words));
        std::transform(w, w + words, n.values.begin() + static_cast<std::ptrdiff_t>(at), as_real);
    };
    // Every value comes from the file, so the file's size bounds what is set aside for them.
    n.values.reserve(static_cast<std::size_t>(std::min(layout.written * layout.buffer + layout.used, g_hbook.file_words)));
    for (std::int64_t k = 1; k <= layout.written; ++k) {
        const Key* key = find_key(keys, id, static_cast<int>(k));
        if (!key) return Parsed::Bad;
        Image image;
        if (read_image(*key, image) != 0) return Parsed::Bad;
        const auto buffer = open_bank(image, image.entry);
        if (!buffer || buffer->name != kHcon || buffer->nd != layout.buffer) return Parsed::Bad;
        append(*buffer, layout.buffer);
    }
    append(*open_bank(*top.image, top.link(1)), layout.used);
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

// Reads one object into the store (or into the listing, which needs no rows). keys are the
// directory's, where the buffers of a row-wise ntuple are found. 0, or 1 when it does not hold
// together.
int read_object(const Key& key, const std::vector<Key>& keys, Listed* listed) {
    Image image;
    if (read_image(key, image) != 0) return 1;
    const auto top = open_bank(image, image.entry);
    if (!top || top->nd < 1) return 1;
    const Word status = top->data(1);
    Parsed result = Parsed::Kind;
    if (listed) *listed = {key.id, '?', std::string()};
    if (top->name == kHid1 && top->nd >= 9) {
        Histogram h;
        result = status == kHid1Status || status == kHid1ErrorStatus ? parse_1d(*top, h) : Parsed::Skip;
        if (listed) *listed = {key.id, '1', bank_text(*top, 10, top->nd)};
        else if (result == Parsed::Ok) g_hbook.histograms[key.id] = std::move(h);
    } else if (top->name == kHid2) {
        Histogram h;
        result = status == kHid2Status ? parse_2d(*top, h) : Parsed::Skip;
        if (listed) *listed = {key.id, '2', bank_text(*top, 12, top->nd)};
        else if (result == Parsed::Ok) g_hbook.histograms[key.id] = std::move(h);
    } else if (top->name == kHidn) {
        Ntuple n;
        RwnLayout layout;
        result = parse_rwn(*top, n, layout);
        const auto title = rwn_title_words(*top);
        if (listed) *listed = {key.id, 'N', title ? bank_text(*top, title->first, title->second) : std::string()};
        else if (result == Parsed::Ok) result = read_rwn_rows(*top, key.id, layout, keys, n);
        if (!listed && result == Parsed::Ok) g_hbook.ntuples[key.id] = std::move(n);
    } else if (top->name == kHidt) {
        Ntuple n;
        result = parse_cwn(*top, n);
        const Word title_at = top->nd >= 9 ? top->data(9) : 0;
        if (listed) *listed = {key.id, 'N', title_at >= 1 ? bank_text(*top, title_at, top->nd) : std::string()};
        else if (result == Parsed::Ok) g_hbook.ntuples[key.id] = std::move(n);
    }
    if (result == Parsed::Bad) return 1;
    if (listed || result == Parsed::Ok) return 0;
    const std::string object = "object " + std::to_string(key.id);
    g_hbook.warnings.push_back(result == Parsed::Kind ? object + " is of a kind not read: skipped"
                                                      : object + ": layout not understood: skipped");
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
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    g_hbook.file_words = error ? 0 : static_cast<std::int64_t>(size / 4);
    if (read_top_directory(g_hbook.dir) != 0) {
        hrend();
        return 2;
    }
    return 0;
}

int hcdir(const std::string& path) {
    if (g_hbook.unit < 0) return 1;
    if (!upper_case(path.substr(0, 5)).starts_with("//TOP")) return 1;
    const std::string rest = path.substr(5);
    if (!rest.empty() && rest.front() != '/') return 1;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t slash = rest.find('/', at);
        const std::size_t end = slash == std::string::npos ? rest.size() : slash;
        if (end > at) names.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    Directory dir;
    if (read_top_directory(dir) != 0) return 2;
    for (const std::string& name : names) {
        std::vector<Subdirectory> below;
        if (subdirectories(dir, below) != 0) return 2;
        std::array<Word, kNameWords> wanted{};
        if (encode_name(name, wanted) != 0) return 1;
        const auto it = std::find_if(below.begin(), below.end(), [&](const Subdirectory& s) { return s.code == wanted; });
        if (it == below.end()) return 1;
        Directory next;
        if (open_subdirectory(dir, *it, next) != 0) return 2;
        next.path = dir.path + "/" + name;
        dir = std::move(next);
    }
    g_hbook.dir = std::move(dir);
    return 0;
}

namespace {
// Lists the objects of one directory under its heading.
int list_directory(const Directory& dir, const LineWriter& write) {
    std::vector<Key> keys;
    if (directory_keys(dir, keys) != 0) return 1;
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
}  // namespace

int hldir(const LineWriter& write) {
    // Depth first: each directory, then the tree below each of its subdirectories in the order
    // of its list. A directory met a second time means the tree is broken, not a loop to walk.
    std::vector<Directory> pending{g_hbook.dir};
    std::set<int> seen{g_hbook.dir.first_record};
    while (!pending.empty()) {
        const Directory dir = std::move(pending.back());
        pending.pop_back();
        if (list_directory(dir, write) != 0) return 1;
        std::vector<Subdirectory> below;
        if (subdirectories(dir, below) != 0) return 1;
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            Directory sub;
            if (!seen.insert(it->record).second || open_subdirectory(dir, *it, sub) != 0) return 1;
            sub.path = dir.path + "/" + it->name;
            pending.push_back(std::move(sub));
        }
    }
    return 0;
}

int hrin() {
    std::vector<Key> in_order;
    if (directory_keys(g_hbook.dir, in_order) != 0) return 1;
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
    if (g_hbook.unit >= 0) recio::close_unit(g_hbook.unit);
    g_hbook.unit = -1;
    g_hbook.dir = Directory{};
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
