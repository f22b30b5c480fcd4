// The RZ layer under the HBOOK reader (hbook.cpp, its one user): the open file and its
// records, the record-length probe, directories and their subdirectory lists, keys and their
// newest cycles, and objects read whole as memory images of banks. What the banks mean is the
// HBOOK layer's business; this layer knows records, directories, keys and cycles only.
// Every word it relies on is tabled in README.md beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hbook::rz {

using Word = std::int32_t;

constexpr int kNameWords = 4;
constexpr std::size_t kMaxNameLength = 4 * kNameWords;  // HBOOK cuts longer directory names

float as_real(Word w);
// The characters of words, four a word in reading order.
std::string words_text(std::span<const Word> words);

// The two layouts of directories, told apart by their word 16: 0 the classic one (four-word
// cycles, subdirectory entries that flag their record), 1 the one HROPEN's option 'E' makes
// for large files (seven-word cycles, bare record numbers).
enum class Layout { Classic, Large };

// A directory: its records joined in the order of its record list, the record where it
// begins, its layout and its path (the names below //TOP as they were asked for).
struct Directory {
    std::vector<Word> words;
    int first_record = 0;
    Layout layout = Layout::Classic;
    std::string path;

    // Word n (from 1), when it lies inside.
    std::optional<Word> word(std::int64_t n) const;
};

struct Subdirectory {
    std::array<Word, kNameWords> code{};
    std::string name;  // as the code gives it: upper case, digits and signs
    int record = 0;
};

// A key of a directory and where its newest cycle says the object lies.
struct Key {
    int id = 0;
    int number = 0;        // the second key word: 0 for an object, k for buffer k of an ntuple
    int record = 0;        // where the object begins, and the word there (from 1)
    int offset = 0;
    int continuation = 0;  // the record it continues in, 0 when it fits its first record
    std::int64_t length = 0;    // in words; for the classic layout only modulo 2^20
    bool length_wraps = false;  // the classic layout: the object's head settles the rest
    std::int64_t written = 0;   // the words the directory counts as written, which bound it
    bool cycle_read = true;     // false when its cycle does not hold together: no object is read
};

// An object's words after its head, and the address ranges they stand for.
struct Segment {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::int64_t first = 0;  // index of its first word in words
};

struct Image {
    std::vector<Word> words;
    std::vector<Segment> segments;
    std::int64_t entry = 0;  // the address of the top bank

    // Where address lies in words, when it lies inside.
    std::optional<std::size_t> index(std::int64_t address) const;
    std::optional<Word> at(std::int64_t address) const;
    // Whether the addresses first to last all lie in one segment.
    bool holds(std::int64_t first, std::int64_t last) const;
};

// Opens file on unit, finds its record length in words and closes the unit again: 0 with lrecl
// set, or 1 when the file is missing or no length fits.
int probe(int unit, const std::string& file, int& lrecl);
// Opens file on unit with records of lrecl words for the calls below: 0, or 1.
int open_file(int unit, const std::string& file, int lrecl);
// Closes the file; nothing happens when none is open.
void close_file();
bool file_open();
// The open file's size in words.
std::int64_t file_words();

// Each of these is 0, or 1 when what it reads does not hold together; failure() then says
// which directory and which of its words.
int read_top_directory(Directory& dir);
int subdirectories(const Directory& dir, std::vector<Subdirectory>& out);
// The subdirectory s of parent, which must name itself and parent as the entry and parent do.
int open_subdirectory(const Directory& parent, const Subdirectory& s, Directory& out);
// The four code words of a name (upper-cased, blank padded): 0, or 1 when it is longer than
// kMaxNameLength or holds a character the code has not.
int encode_name(const std::string& name, std::array<Word, kNameWords>& code);
// The keys of a directory in the order of its key area: 1 when the key area does not hold
// together. A key whose cycle does not is kept, marked, and leads to no object.
int directory_keys(const Directory& dir, std::vector<Key>& keys);
// Why the last of the calls above that failed did so.
const std::string& failure();

enum class ImageRead { Ok, Bad, HeaderAlone };
// Reads the object of key: Ok with its image; HeaderAlone for a bank written without its
// address table (an ntuple header written beside a buffer); Bad when the key's cycle does not
// hold together, a record is missing or the head does not agree with the cycle.
ImageRead read_image(const Key& key, Image& image);

}  // namespace hbook::rz
