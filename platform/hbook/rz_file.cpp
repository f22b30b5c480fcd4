// The RZ layer of the HBOOK reader. An RZ file is a direct-access file of records of LREC
// 32-bit words, big-endian. Record 1 is empty; the top directory begins in record 2 and may
// continue in further records, which word LD of the directory lists (their count, then their
// numbers); subdirectories begin in records their parent's list names, and are read the same
// way. Word 16 of a directory gives its layout (see Layout). The key area (start at word LK,
// 27, key count at 31, key words at 32) holds per key the word offset of its newest cycle and
// the key words (identifier, then 0 for an HBOOK object, k for buffer k of a row-wise
// ntuple). A cycle gives the record and word where the object begins, its length and, when it
// runs over its record, the record where it continues; it then runs on through the records
// after that one.
// An object is a memory image of the banks that made it: the count of address words (2), the
// number of data words N, the address of the top bank, pairs of (lowest, one past the highest)
// addresses, then N words.
#include "rz_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "../int_conv.h"
#include "../recio.h"
#include "../record_file.h"

namespace hbook::rz {
namespace {

constexpr int kMinRecordLength = 32;
constexpr int kMaxRecordLength = 65536;
constexpr int kKeyWords = 2;

Word from_bytes(const std::byte* b) {
    const auto u = (std::to_integer<std::uint32_t>(b[0]) << 24) | (std::to_integer<std::uint32_t>(b[1]) << 16) |
                   (std::to_integer<std::uint32_t>(b[2]) << 8) | std::to_integer<std::uint32_t>(b[3]);
    return static_cast<Word>(u);
}

void words_from_bytes(std::span<const std::byte> bytes, std::vector<Word>& out) {
    out.resize(bytes.size() / 4);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = from_bytes(bytes.data() + 4 * k);
}

// The open file. The last record read is kept: buffers and small objects share records, and
// an object is read from its head first.
struct RzFile {
    int unit = -1;
    int lrecl = 0;
    std::int64_t words = 0;  // the file's size in words
    std::vector<std::byte> bytes;
    int cached = 0;  // the record in cache, 0 for none
    std::vector<Word> cache;
};
RzFile g_file;

// Why the last read that failed did so.
std::string g_failure;

int failed(std::string why) {
    g_failure = std::move(why);
    return 1;
}

std::string word_is(int n, const char* what, std::int64_t v) {
    return "word " + std::to_string(n) + " (" + what + ") is " + std::to_string(v);
}

// Record rec of the open file (lrecl words), or nullptr when it cannot be read. The words
// stay valid until the next call.
const Word* record(int rec) {
    if (g_file.unit < 0 || rec < 1) return nullptr;
    if (rec == g_file.cached) return g_file.cache.data();
    g_file.cached = 0;
    g_file.bytes.resize(static_cast<std::size_t>(g_file.lrecl) * 4);
    if (recio::read_direct(g_file.unit, rec, g_file.bytes) != recio::Read::Ok) return nullptr;
    words_from_bytes(g_file.bytes, g_file.cache);
    g_file.cached = rec;
    return g_file.cache.data();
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
        words_from_bytes(bytes_, out);
        return 0;
    }
    int unit_;
    std::vector<std::vector<Word>> blocks_;  // block b at b - 1; the probe asks for at most ~130
    std::vector<bool> loaded_;
    std::vector<std::byte> bytes_;  // one buffer for every read
};

// The length j at which record 2 reads as a directory: its record list (word LD) names as
// many records as its word 30 counts words of j, and word LB + 1 holds j.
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

// ---- directories -------------------------------------------------------------------------

// Word 16 of a directory: its layout. Only the two values seen are read.
constexpr std::size_t kLayoutWord = 15;

// Reads the directory that begins in record first_record: the records its list names (word
// LD: their count, then their numbers, the first being first_record itself), joined in that
// order. No record may be named twice, so a directory is never larger than the file.
int read_directory(int first_record, Directory& dir) {
    const std::string which = "the directory in record " + std::to_string(first_record) + ": ";
    const Word* first = record(first_record);
    if (!first) return failed(which + "no such record");
    const int lrecl = g_file.lrecl;
    const Word ld = first[23];
    if (ld < 1 || ld >= lrecl) return failed(which + word_is(24, "where its record list is", ld));
    const Word nrec = first[ld - 1];
    if (nrec < 1 || nrec > lrecl - ld) return failed(which + "its record list counts " + std::to_string(nrec) + " records");
    const std::vector<Word> records(first + ld, first + ld + nrec);
    const Word layout = first[kLayoutWord];
    if (records.front() != first_record)
        return failed(which + "its record list begins with record " + std::to_string(records.front()) + ", not its own");
    if (layout != 0 && layout != 1) return failed(which + word_is(16, "its layout", layout));
    std::vector<Word> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end())
        return failed(which + "its record list names record " + std::to_string(*twice) + " twice");
    dir.words.clear();
    for (const Word r : records) {
        const Word* w = record(r);
        if (!w) return failed(which + "record " + std::to_string(r) + " of its record list is not in the file");
        dir.words.insert(dir.words.end(), w, w + lrecl);
    }
    dir.first_record = first_record;
    dir.layout = layout == 0 ? Layout::Classic : Layout::Large;
    return 0;
}

// Subdirectories: word NSD (23) of a directory counts them, word LS (26) is where their list
// begins. An entry has seven words: the name in the first four, its length in the fifth, the
// record where the subdirectory's directory begins in the sixth, a date in the seventh. The
// classic layout keeps the record in the low 18 bits and sets bit 18 beside it; the large
// layout keeps the bare record.
constexpr int kSubdirectoryWords = 7;
constexpr std::uint32_t kRecordFlag = 0x40000u;
constexpr std::uint32_t kRecordBits = 0x3FFFFu;

// Names are held in ZEBRA's 6-bit character code, four characters a word from the lowest
// bits: code c is kSixBitCode[c]. Lower case is stored as upper case; in each word a blank
// after the first character is coded 0 (so a word of blanks is 45, 0x2D).
constexpr std::string_view kSixBitCode = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/()$= ,.#'!:\"_]&@?[><\\^;";
static_assert(kSixBitCode.size() == 64);
constexpr std::uint32_t kBlankCode = 45;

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

// The record of a subdirectory entry's sixth word, or 0 when the word is not one the layout
// writes.
int entry_record(Layout layout, Word where) {
    const auto u = static_cast<std::uint32_t>(where);
    if (layout == Layout::Large) return where >= 2 ? where : 0;
    return (u & ~kRecordBits) == kRecordFlag ? static_cast<int>(u & kRecordBits) : 0;
}

// ---- keys and cycles ---------------------------------------------------------------------

// A cycle of the classic layout, four words: word 1 the record where the object continues
// (high 16 bits), word 3 its first record and word (high and low 16 bits), word 4 its length
// (low 20 bits: an object of 2^20 words or more keeps the rest in its head).
int classic_cycle(const Directory& dir, std::int64_t at, Key& key) {
    const auto w1 = dir.word(at);
    const auto w3 = dir.word(at + 2);
    const auto w4 = dir.word(at + 3);
    if (!w1 || !w3 || !w4) return 1;
    key.record = static_cast<int>(static_cast<std::uint32_t>(*w3) >> 16);
    key.offset = static_cast<int>(static_cast<std::uint32_t>(*w3) & 0xFFFFu);
    key.length = static_cast<std::int64_t>(static_cast<std::uint32_t>(*w4) & 0xFFFFFu);
    key.length_wraps = true;
    key.continuation = static_cast<int>(static_cast<std::uint32_t>(*w1) >> 16);
    return 0;
}

// A cycle of the large layout, seven words: word 3 the first record, word 4 the word there
// (low 20 bits), word 5 the length, word 6 the record where the object continues (0 for
// none), word 7 the key's identifier.
int large_cycle(const Directory& dir, std::int64_t at, Key& key) {
    const auto w3 = dir.word(at + 2);
    const auto w4 = dir.word(at + 3);
    const auto w5 = dir.word(at + 4);
    const auto w6 = dir.word(at + 5);
    const auto w7 = dir.word(at + 6);
    if (!w3 || !w4 || !w5 || !w6 || !w7 || *w7 != key.id || *w6 < 0) return 1;
    key.record = *w3;
    key.offset = static_cast<int>(static_cast<std::uint32_t>(*w4) & 0xFFFFFu);
    key.length = *w5;
    key.length_wraps = false;
    key.continuation = *w6;
    return 0;
}

// The words the directory counts as written: word 14, and word 15 in units of 2^20.
std::int64_t words_written(const Directory& dir) {
    const Word low = dir.word(14).value_or(0);
    const Word mega = dir.word(15).value_or(0);
    if (low < 0 || mega < 0) return 0;
    return std::int64_t{mega} * (std::int64_t{1} << 20) + low;
}

// ---- objects -----------------------------------------------------------------------------

// The words of an object in order: from its first word in its first record, then the
// continuation record and the records after it.
class ObjectWords {
public:
    explicit ObjectWords(const Key& key) : key_(key), record_(key.record), offset_(key.offset) {}
    // Appends the next n words to out: 0, or 1 when a record is missing.
    int take(std::int64_t n, std::vector<Word>& out) {
        const int lrecl = g_file.lrecl;
        while (n > 0) {
            if (offset_ > lrecl && next_record() != 0) return 1;
            const Word* w = record(record_);
            if (!w) return 1;
            const int k = saturated_narrow<int>(std::min<std::int64_t>(n, lrecl - offset_ + 1));
            out.insert(out.end(), w + offset_ - 1, w + offset_ - 1 + k);
            offset_ += k;
            n -= k;
        }
        return 0;
    }

private:
    int next_record() {
        if (record_ == key_.record) {
            if (key_.continuation < 1) return 1;
            record_ = key_.continuation;
        } else {
            if (record_ == INT32_MAX) return 1;
            ++record_;
        }
        offset_ = 1;
        return 0;
    }
    const Key& key_;
    int record_;
    int offset_;
};

constexpr int kMaxSegmentWords = 64;
constexpr std::int64_t kLengthModulus = std::int64_t{1} << 20;

// Whether an object of length words agrees with its cycle: the same length, or for the
// classic layout the same low 20 bits and no more than the directory has written.
bool length_agrees(const Key& key, std::int64_t length) {
    if (length > g_file.words) return false;
    if (!key.length_wraps) return length == key.length;
    return length % kLengthModulus == key.length && (length < kLengthModulus || length <= key.written);
}

}  // namespace

float as_real(Word w) { return std::bit_cast<float>(w); }

const std::string& failure() { return g_failure; }

std::string words_text(std::span<const Word> words) {
    std::string s;
    for (Word w : words) {
        const auto u = static_cast<std::uint32_t>(w);
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((u >> shift) & 0xFFu));
    }
    return s;
}

std::optional<Word> Directory::word(std::int64_t n) const {
    if (n < 1 || n > static_cast<std::int64_t>(words.size())) return std::nullopt;
    return words[static_cast<std::size_t>(n - 1)];
}

std::optional<std::size_t> Image::index(std::int64_t address) const {
    for (const Segment& s : segments)
        if (address >= s.lo && address < s.hi) return static_cast<std::size_t>(s.first + address - s.lo);
    return std::nullopt;
}

std::optional<Word> Image::at(std::int64_t address) const {
    const auto k = index(address);
    if (!k) return std::nullopt;
    return words[*k];
}

bool Image::holds(std::int64_t first, std::int64_t last) const {
    for (const Segment& s : segments)
        if (first >= s.lo && first < s.hi) return last >= first && last < s.hi;
    return false;
}

int probe(int unit, const std::string& file, int& lrecl) {
    if (recio::open_unit(unit, file, recio::Status::Old, recio::Form::Unformatted, recio::Access::Direct,
                         kProbeBlock * 4) != 0)
        return 1;
    const int status = probe_length(unit, lrecl);
    recio::close_unit(unit);
    return status;
}

int open_file(int unit, const std::string& file, int lrecl) {
    close_file();
    if (lrecl < kMinRecordLength || lrecl > kMaxRecordLength) return 1;
    if (recio::open_unit(unit, file, recio::Status::Old, recio::Form::Unformatted, recio::Access::Direct,
                         lrecl * 4) != 0)
        return 1;
    g_file.unit = unit;
    g_file.lrecl = lrecl;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    g_file.words = error ? 0 : static_cast<std::int64_t>(size / 4);
    return 0;
}

void close_file() {
    if (g_file.unit >= 0) recio::close_unit(g_file.unit);
    g_file = RzFile{};
}

bool file_open() { return g_file.unit >= 0; }

std::int64_t file_words() { return g_file.words; }

int read_top_directory(Directory& dir) {
    if (read_directory(2, dir) != 0) return 1;
    dir.path = "//TOP";
    return 0;
}

int subdirectories(const Directory& dir, std::vector<Subdirectory>& out) {
    out.clear();
    const std::string which = "the directory " + dir.path + " in record " + std::to_string(dir.first_record) + ": ";
    const auto nsd = dir.word(23);
    const auto ls = dir.word(26);
    if (!nsd || !ls || *nsd < 0) return failed(which + word_is(23, "its subdirectories", nsd.value_or(0)));
    if (*nsd == 0) return 0;
    if (*ls < 1 || *ls + std::int64_t{*nsd} * kSubdirectoryWords - 1 > static_cast<std::int64_t>(dir.words.size()))
        return failed(which + "its list of " + std::to_string(*nsd) + " subdirectories from word " + std::to_string(*ls) +
                      " runs past its records");
    for (Word k = 0; k < *nsd; ++k) {
        const std::int64_t at = *ls + std::int64_t{k} * kSubdirectoryWords;
        const std::string entry = which + "subdirectory " + std::to_string(k + 1) + ": ";
        Subdirectory s;
        for (int w = 0; w < kNameWords; ++w) s.code[static_cast<std::size_t>(w)] = *dir.word(at + w);
        const Word length = *dir.word(at + kNameWords);
        if (length < 1 || length > static_cast<Word>(kMaxNameLength))
            return failed(entry + "a name of " + std::to_string(length) + " characters");
        if (decode_name(s.code, length, s.name) != 0) return failed(entry + "its name is not in ZEBRA's character code");
        s.record = entry_record(dir.layout, *dir.word(at + 5));
        if (s.record == 0) return failed(entry + "its record word is " + std::to_string(*dir.word(at + 5)));
        out.push_back(std::move(s));
    }
    return 0;
}

int open_subdirectory(const Directory& parent, const Subdirectory& s, Directory& out) {
    const std::string which = "the subdirectory " + s.name + " of " + parent.path + " in record " + std::to_string(s.record) + ": ";
    if (s.record < 2) return failed(which + "no such directory");
    if (read_directory(s.record, out) != 0) return 1;
    if (!std::equal(s.code.begin(), s.code.end(), out.words.begin())) return failed(which + "it names another");
    if (out.words[4] != parent.first_record) return failed(which + "it names another parent");
    if (out.layout != parent.layout) return failed(which + "its layout is not its parent's");
    return 0;
}

int encode_name(const std::string& name, std::array<Word, kNameWords>& code) {
    if (name.size() > kMaxNameLength) return 1;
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

int directory_keys(const Directory& dir, std::vector<Key>& keys) {
    keys.clear();
    const std::string which = "the directory " + dir.path + " in record " + std::to_string(dir.first_record) + ": ";
    const auto start = dir.word(27);
    const auto count = dir.word(31);
    const auto nwkey = dir.word(32);
    if (!start || !count || !nwkey) return failed(which + "its key words lie past its records");
    if (*nwkey != kKeyWords) return failed(which + word_is(32, "words a key", *nwkey));
    if (*count < 0) return failed(which + word_is(31, "its keys", *count));
    if (*start < 1) return failed(which + word_is(27, "where its keys are", *start));
    const std::int64_t stride = std::int64_t{*nwkey} + 1;
    if (*start + std::int64_t{*count} * stride - 1 > static_cast<std::int64_t>(dir.words.size()))
        return failed(which + "its " + std::to_string(*count) + " keys from word " + std::to_string(*start) +
                      " run past its records");
    const std::int64_t written = words_written(dir);
    keys.reserve(static_cast<std::size_t>(*count));
    for (Word k = 0; k < *count; ++k) {
        const std::int64_t at = *start + k * stride;
        Key key;
        key.id = *dir.word(at + 1);
        key.number = *dir.word(at + 2);
        key.written = written;
        const Word cycle = *dir.word(at);
        const int read = dir.layout == Layout::Classic ? classic_cycle(dir, cycle, key) : large_cycle(dir, cycle, key);
        key.cycle_read = read == 0 && key.record >= 1 && key.offset >= 1 && key.offset <= g_file.lrecl && key.length >= 0;
        keys.push_back(key);
    }
    return 0;
}

ImageRead read_image(const Key& key, Image& image) {
    if (!key.cycle_read) return ImageRead::Bad;
    ObjectWords object(key);
    std::vector<Word> head;
    if (object.take(3, head) != 0) return ImageRead::Bad;
    const Word nseg = head[0];
    const std::int64_t n = head[1];
    if (nseg < 0 || nseg > kMaxSegmentWords || nseg % 2 != 0 || n < 1) return ImageRead::Bad;
    if (!length_agrees(key, 3 + std::int64_t{nseg} + n)) return ImageRead::Bad;
    if (nseg == 0) return ImageRead::HeaderAlone;
    if (object.take(nseg, head) != 0) return ImageRead::Bad;
    std::int64_t total = 0;
    for (Word k = 0; k < nseg; k += 2) {
        const Segment s{head[static_cast<std::size_t>(3 + k)], head[static_cast<std::size_t>(4 + k)], total};
        if (s.hi <= s.lo || s.hi - s.lo > n - total) return ImageRead::Bad;
        total += s.hi - s.lo;
        image.segments.push_back(s);
    }
    if (total != n) return ImageRead::Bad;
    image.words.reserve(static_cast<std::size_t>(n));
    if (object.take(n, image.words) != 0) return ImageRead::Bad;
    image.entry = head[2];
    return ImageRead::Ok;
}

}  // namespace hbook::rz
