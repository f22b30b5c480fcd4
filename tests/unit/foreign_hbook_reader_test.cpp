// RESTORE\HBOOK over damaged copies of the shared reference files: each restore ends in the
// file's own variables (less the objects or rows whose keys or buffers were damaged, each
// warned of) or in a message, and a failed one leaves the variables an earlier command made
// exactly as they were. Best run under the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "foreign/foreign_readers.h"
#include "hbook_test_support.h"
#include "store_test_support.h"

namespace {

using namespace store_test;

constexpr int kUnit = 48;

using hbook_test::file_bytes;
using hbook_test::shared_file;

// Every name a histogram or ntuple restore can make.
const char* const kNames[] = {"NHIST",  "ID1",    "NBINS",    "NOENT",   "HMEAN",  "HSTD",  "HEQUIV", "HSTART",
                              "HXLO",   "HXINC",  "HLO",      "HHI",     "STRTHT", "LENHT", "HTITLE", "NSCAT",
                              "ID2",    "NSBINX", "SNOENT",   "NSBINY",  "ISCAT",  "SXLO",  "SXINC",  "SYLO",
                              "SYINC",  "OUTSID", "STRTST",   "LENST",   "STITLE", "DATA",  "HERROR", "X",
                              "Y",      "Z",      "NTUPLE10", "NTAGS10", "NTUPLE1", "NTAGS1", "A",
                              "B",      "C",      "D",        "E",       "PX",      "PY",      "PXY",
                              "CHARGE1", "ENERGYSU", "PT",      "PHI0",    "NHITS",   "K",       "R",
                              "KR",     "MINUSR", "S"};

// What the variables of those names hold: kind, sizes, values (texts as their characters).
using Snapshot = std::map<std::string, std::vector<double>>;

Snapshot snapshot() {
    Snapshot s;
    for (const char* name : kNames) {
        if (const int slot = find_numeric_variable(name); slot > 0) {
            const numeric_variable_entry& e = numeric_entry(slot);
            std::vector<double> v{double(e.kind), double(e.size1), double(e.size2)};
            if (e.kind == 0) v.push_back(scalar_value(e.data));
            else {
                const std::vector<double> d = data(name);
                v.insert(v.end(), d.begin(), d.end());
            }
            s[name] = v;
        }
        if (const int k = find_text_variable(name); k > 0) {
            const text_variable_entry& e = text_entry(k);
            std::vector<double> v{-1.0, double(e.element_count), double(e.char_count)};
            for (std::int32_t c = 1; c <= e.char_count; ++c) v.push_back(l1d(std::int64_t{e.chars} + c));
            s[std::string(name) + "$text"] = v;
        }
    }
    return s;
}

// The values of variable name in s (texts as their characters' codes), when s has it.
const std::vector<double>* values_of(const Snapshot& s, const std::string& name) {
    const auto it = s.find(name);
    return it == s.end() ? nullptr : &it->second;
}
double at(const std::vector<double>& v, std::size_t k) { return k + 3 < v.size() ? v[k + 3] : -1e300; }
std::vector<double> slice(const std::vector<double>* v, double first, double count) {
    if (!v || first < 1 || count < 0 || first - 1 + count > double(v->size() - 3)) return {-1e300};
    const auto b = v->begin() + 3 + static_cast<std::ptrdiff_t>(first - 1);
    return {b, b + static_cast<std::ptrdiff_t>(count)};
}

// Whether got, what a restore of a damaged copy made, is sound less whole objects (and an
// ntuple less some of its rows): every histogram got holds is sound's of the same identifier,
// value for value, every row of an ntuple is one of sound's in the same order, and every name
// got holds that sound does not is as earlier left it.
bool part_of(const Snapshot& got, const Snapshot& sound, const Snapshot& earlier, bool row_wise) {
    const auto made = [&](const std::string& name, const std::vector<double>& v) {
        return !earlier.contains(name) || earlier.at(name) != v;
    };
    for (const auto& [name, v] : got)
        if (!sound.contains(name) && made(name, v)) return false;
    struct Dimension {
        const char* ids;
        std::vector<const char*> per_histogram;
        const char *start, *title_start, *title_length, *titles;
    };
    const Dimension dimensions[] = {
        {"ID1", {"NBINS", "NOENT", "HMEAN", "HSTD", "HEQUIV", "HXLO", "HXINC", "HLO", "HHI"}, "HSTART", "STRTHT", "LENHT", "HTITLE$text"},
        {"ID2", {"NSBINX", "SNOENT", "NSBINY", "SXLO", "SXINC", "SYLO", "SYINC"}, "ISCAT", "STRTST", "LENST", "STITLE$text"}};
    for (const Dimension& d : dimensions) {
        const auto* ids = values_of(got, d.ids);
        const auto* sound_ids = values_of(sound, d.ids);
        if (!ids) continue;
        if (!sound_ids) return false;
        for (std::size_t k = 0; k + 3 < ids->size(); ++k) {
            const auto found = std::find(sound_ids->begin() + 3, sound_ids->end(), at(*ids, k));
            if (found == sound_ids->end()) return false;
            const auto j = static_cast<std::size_t>(found - sound_ids->begin() - 3);
            for (const char* name : d.per_histogram) {
                const auto *a = values_of(got, name), *b = values_of(sound, name);
                if (!a || !b || at(*a, k) != at(*b, j)) return false;
            }
            const auto title = [&](const Snapshot& s, std::size_t i) {
                return slice(values_of(s, d.titles), at(*values_of(s, d.title_start), i), at(*values_of(s, d.title_length), i));
            };
            if (title(got, k) != title(sound, j)) return false;
            const bool two = d.ids[2] == '2';
            const auto bins = [&](const Snapshot& s, std::size_t i) {
                return two ? at(*values_of(s, "NSBINX"), i) * at(*values_of(s, "NSBINY"), i) : at(*values_of(s, "NBINS"), i);
            };
            for (const char* name : {"DATA", "HERROR"})
                if (slice(values_of(got, name), at(*values_of(got, d.start), k), bins(got, k)) !=
                    slice(values_of(sound, name), at(*values_of(sound, d.start), j), bins(sound, j)))
                    return false;
            if (two && slice(values_of(got, "OUTSID"), double(8 * k + 1), 8) != slice(values_of(sound, "OUTSID"), double(8 * j + 1), 8))
                return false;
        }
    }
    // An ntuple's columns, the vectors made: the rows got holds are rows of sound's, in order.
    std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>> columns;
    for (const auto& [name, v] : got)
        if (row_wise && !name.ends_with("$text") && v[0] == 1 && made(name, v)) columns.emplace_back(&v, values_of(sound, name));
    std::size_t from = 0;
    const std::size_t rows = columns.empty() ? 0 : columns.front().first->size() - 3;
    for (std::size_t r = 0; r < rows; ++r, ++from) {
        const auto same = [&](std::size_t sr) {
            return std::all_of(columns.begin(), columns.end(), [&](const auto& c) { return at(*c.first, r) == at(*c.second, sr); });
        };
        while (from + 3 < columns.front().second->size() && !same(from)) ++from;
        if (from + 3 >= columns.front().second->size()) return false;
    }
    return true;
}

// Variables of the same names that no restore makes: what a failed restore must leave.
void put_earlier_variables() {
    for (const char* name : kNames) {
        if (const int slot = find_numeric_variable(name); slot > 0) {
            ASSERT_EQ(delete_variable(slot), 0);
        }
        if (const int k = find_text_variable(name); k > 0) {
            ASSERT_EQ(delete_text_variable(k), 0);
        }
    }
    ASSERT_EQ(put_scalar("NHIST", -7), 0);
    ASSERT_EQ(put_vector("DATA", {-1, -2}), 0);
    ASSERT_EQ(put_vector("X", {-3}), 0);
    ASSERT_EQ(put_matrix("NTUPLE10", 1, 2, {-4, -5}), 0);
    ASSERT_EQ(put_text("HTITLE", 0, "earlier"), 0);
    ASSERT_EQ(put_text("NTAGS10", 1, "T"), 0);
}

struct Case {
    const char* file;
    bool row_wise;
    int id;
    const char* dir = "";  // a directory below //TOP, or none
    std::size_t record_bytes = 4096;
    // The directory records whose every word is set to the extremes; none: the first 44 words
    // of record 2.
    std::vector<std::size_t> directory_records = {};
    // Whether the words of every histogram and ntuple header bank are set to the extremes too.
    bool header_banks = false;
    // Whether every word of every cycle of the top directory is, and which further words (file
    // words from 0).
    bool cycles = false;
    std::vector<std::size_t> words = {};
    // Past the first 64 KiB, the cuts fall in every cut_every-th record (an object over a
    // thousand records fails the same way wherever it is cut).
    std::size_t cut_every = 1;
    int flips = 2000;  // seeded bit flips anywhere in the file
    std::size_t dense = 65536;  // the bytes from the start cut at every fourth byte
};
const Case kCases[] = {{"one.hbook", false, 0},
                       {"one4096.hbook", false, 0, "", 16384},
                       {"two.hbook", false, 0},
                       {"rwn.hbook", true, 10},
                       {"cwn.hbook", false, 0},
                       {"subdirs.hbook", false, 0, "/DET/CAL", 4096, {2, 3, 5, 8}},
                       {"subdirs.hbook", true, 8, "/det", 4096, {2, 3, 5}},
                       {"longrwn.hbook", true, 30, "", 4096, {2, 3}},
                       {"longrwn4096.hbook", true, 30, "", 16384, {2}},
                       {"titles.hbook", true, 80, "", 4096, {2, 3}, true},
                       {"titles4096.hbook", false, 0, "", 16384, {2}, true},
                       {"dirnames.hbook", true, 20, "/RUN1/SET2", 4096, {2, 3, 6, 27}, true},
                       {"dirnames4096.hbook", false, 0, "/X-Y", 16384, {2, 14}, true},
                       {"buffers.hbook", true, 5, "", 4096, {2, 3}, true},
                       {"buffers4096.hbook", true, 3, "", 16384, {2}, true},
                       // Several cycles, holes of deleted keys, a memory-resident ntuple.
                       {"cycles.hbook", false, 0, "", 4096, {2, 3}, true},
                       {"cycles.hbook", true, 3, "", 4096, {}, true, true},
                       // Seven-word cycles and bare subdirectory records.
                       {"opte.hbook", false, 0, "", 4096, {2, 3, 7}, true},
                       {"opte.hbook", true, 2, "", 4096, {2, 3}},
                       {"opte.hbook", false, 0, "/SUB", 4096, {2, 3, 7}},
                       // A directory over records that are not consecutive, 999 buffer keys.
                       {"wide.hbook", false, 0, "", 4096, {2}, true},
                       {"wide.hbook", true, 1, "", 4096, {}, false, true},
                       // An object over 2^20 words: its cycle, the directory's count of words
                       // written, and its head.
                       {"huge.hbook", false, 0, "", 4096, {}, false, true, {1037, 1038, 3072, 3073, 3074, 3075, 3076}, 16, 400},
                       // A 16-character name, key and record tables over many records.
                       {"many.hbook", false, 0, "/ABCDEFGHIJKLMNOPQ", 4096, {2, 13, 102}},
                       {"many.hbook", true, 2, "/LEVEL1/LEVEL2/LEVEL3/LEVEL4/LEVEL5/LEVEL6", 4096, {134}},
                       // Option bits, projections, slices and bands, stored errors of both kinds:
                       // their banks at the extremes; cut at every fourth byte as far as the end
                       // of the top directory.
                       {"options.hbook", false, 0, "", 4096, {}, true, false, {}, 1, 2000, 12288},
                       // Packed channels, profiles and variable bins: every word of their banks
                       // at the extremes, in both directories and at both record lengths.
                       {"kinds.hbook", false, 0, "", 4096, {2, 3}, true, true},
                       {"kinds.hbook", false, 0, "/PACK", 4096, {6}, true, true},
                       {"kinds4096.hbook", false, 0, "/PACK", 16384, {}, true, true},
                       // Labelled histograms and the status bits HBOOK sets itself: every word of
                       // their banks, the label banks' too (their characters a label and counts),
                       // at the extremes; cut at every fourth byte as far as the end of the top
                       // directory.
                       {"labels.hbook", false, 0, "", 4096, {}, true, false, {}, 1, 500, 12288}};

std::uint32_t word_at(const std::vector<char>& bytes, std::size_t w) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u = u << 8 | static_cast<unsigned char>(bytes[4 * w + k]);
    return u;
}

// The words (file words from 0) of every cycle of the top directory: its records joined as
// its record list gives them, its key area, four words a cycle, or seven where word 16 is 1.
std::vector<std::size_t> cycle_words(const std::vector<char>& bytes, std::size_t record_bytes) {
    const std::size_t lrecl = record_bytes / 4;
    const auto top = [&](std::size_t n) { return word_at(bytes, lrecl + n - 1); };
    std::vector<std::size_t> records;
    for (std::size_t k = 0; k < top(top(24)); ++k) records.push_back(top(top(24) + 1 + k));
    const auto file_word = [&](std::size_t n) { return (records[(n - 1) / lrecl] - 1) * lrecl + (n - 1) % lrecl; };
    const std::size_t cycle_length = top(16) == 1 ? 7 : 4;
    std::vector<std::size_t> out;
    for (std::size_t key = 0; key < top(31); ++key) {
        const std::size_t cycle = word_at(bytes, file_word(top(27) + 3 * key));
        for (std::size_t w = 0; w < cycle_length; ++w) out.push_back(file_word(cycle + w));
    }
    return out;
}

// The words (file word numbers from 0) of every histogram and ntuple header bank, and of the
// contents banks and those of profiles, variable bins and labels, links to data, found by their
// names where a bank's counts are plausible.
std::vector<std::size_t> header_bank_words(const std::vector<char>& bytes) {
    const auto word = [&](std::size_t w) { return word_at(bytes, w); };
    const std::uint32_t names[] = {0x4849444Eu, 0x48494431u, 0x48494432u,   // HIDN, HID1, HID2
                                   0x48494450u, 0x48434F50u, 0x48493145u,   // HIDP, HCOP, HI1E
                                   0x4849314Eu, 0x4842494Eu, 0x48434F31u,   // HI1N, HBIN, HCO1
                                   0x48434F32u, 0x484C4358u, 0x484C4359u};  // HCO2, HLCX, HLCY
    std::vector<std::size_t> out;
    const std::size_t count = bytes.size() / 4;
    for (std::size_t w = 16; w + 4 < count; ++w) {
        const std::uint32_t name = word(w);
        if (std::find(std::begin(names), std::end(names), name) == std::end(names)) continue;
        const std::uint32_t nl = word(w + 1);
        const std::uint32_t nd = word(w + 3);
        if (nl > 16 || nd == 0 || nd > 200 || w < 4 + nl || w + 5 + nd > count) continue;
        for (std::size_t k = w - 4 - nl; k < w + 5 + nd; ++k) out.push_back(k);
    }
    return out;
}

// Test names show the file.
void PrintTo(const Case& c, std::ostream* os) { *os << c.file << (c.dir[0] != 0 ? " " : "") << c.dir; }

class HbookFuzz : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!std::filesystem::exists(shared_file("one.hbook"))) GTEST_SKIP() << "no shared test data";
        path_ = (std::filesystem::temp_directory_path() / ("orvanda_hbook_restore_" + std::to_string(getpid()))).string();
    }
    void TearDown() override {
        std::remove(path_.c_str());
        StoreTest::TearDown();
    }
    int restore(const std::string& path, const Case& c) {
        const std::string dir = c.dir;
        const int status = restore_hbook(kUnit, path, !dir.empty(), dir, false, c.row_wise, false, true, c.id);
        delete_temp_space();
        return status;
    }
    void write(const std::vector<char>& bytes) const {
        std::remove(path_.c_str());
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The shared file of c, unpacked first when it is kept packed.
    std::string source(const Case& c) {
        if (std::filesystem::exists(shared_file(c.file))) return shared_file(c.file);
        if (!unpacked_) unpacked_.emplace(c.file);
        return unpacked_->path();
    }
    // The variables a sound copy gives over the earlier ones, which are set up again after.
    Snapshot reference(const Case& c) {
        put_earlier_variables();
        EXPECT_EQ(restore(source(c), c), 0) << c.file;
        Snapshot s = snapshot();
        put_earlier_variables();
        return s;
    }
    // Writes bytes over the file written last from offset on.
    void patch(std::size_t offset, std::span<const char> bytes) const {
        std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Restores the sound file (written last) with its bytes from offset on replaced by damage:
    // any variables, or a failure that changed nothing; then puts the sound bytes back.
    // Returns false on a wrong outcome.
    bool check_damaged(const std::vector<char>& sound, std::size_t offset, std::span<const char> damage, const Case& c,
                       const Snapshot& earlier) {
        patch(offset, damage);
        const bool right = check_written(c, earlier, nullptr);
        patch(offset, std::span<const char>(sound).subspan(offset, damage.size()));
        return right;
    }
    // A failure must change nothing; a success must give sound's variables, or those of sound
    // less whole objects or rows that a damaged key or buffer cost.
    bool check_written(const Case& c, const Snapshot& earlier, const Snapshot* sound) {
        if (restore(path_, c) != 0) return snapshot() == earlier;
        bool right = true;
        if (sound) {
            const Snapshot got = snapshot();
            right = got == *sound || part_of(got, *sound, earlier, c.row_wise);
        }
        put_earlier_variables();
        return right;
    }
    std::string path_;
    std::optional<hbook_test::Unpacked> unpacked_;
};

// One test a file (and a file's damage in slices), so that the big files run side by side.
class HbookRestoreFuzz : public HbookFuzz, public ::testing::WithParamInterface<Case> {};
constexpr std::uint32_t kSlices = 8;
class HbookDamageFuzz : public HbookFuzz, public ::testing::WithParamInterface<std::tuple<Case, int>> {};

TEST_P(HbookRestoreFuzz, CutsGiveTheFileOrChangeNothing) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.file);
    const auto bytes = file_bytes(source(c));
    int wrong = 0;
    (void)output_of([&] {
        const Snapshot sound = reference(c);
        const Snapshot earlier = snapshot();
        // The file written once, then cut shorter and shorter in place: at every fourth
        // byte of the first 64 KiB (the record-length probe's reach and the directories),
        // or of as many bytes as the case gives; past that a read depends only on which
        // record a cut leaves short, so there the cuts fall on each record's first three
        // words, its middle and its last word.
        write(bytes);
        const std::size_t rec = c.record_bytes;
        for (std::size_t cut = (bytes.size() - 1) / 4 * 4 + 4; cut >= 4;) {
            cut -= 4;
            const std::size_t in = cut % rec;
            if (cut >= c.dense && ((in > 8 && in != rec / 2 && in != rec - 4) || cut / rec % c.cut_every != 0)) continue;
            std::filesystem::resize_file(path_, cut);
            if (!check_written(c, earlier, &sound)) ++wrong;
        }
    });
    EXPECT_EQ(wrong, 0);
}

TEST_P(HbookDamageFuzz, DamagedDirectoriesAndFlipsChangeNothingWhenRefused) {
    const Case& c = std::get<0>(GetParam());
    // This slice takes the damages of the list below that a scrambling of their numbers
    // gives it: neighbouring damages (often alike in cost) go to different slices.
    const auto slice = static_cast<std::uint32_t>(std::get<1>(GetParam()));
    std::uint32_t seen = 0;
    auto mine = [&] { return (seen++ * 2654435761u >> 16) % kSlices == slice; };
    SCOPED_TRACE(c.file);
    const auto bytes = file_bytes(source(c));
    const std::size_t record = c.record_bytes;  // record 2
    int wrong = 0;
    (void)output_of([&] {
        (void)reference(c);
        const Snapshot earlier = snapshot();
        write(bytes);
        const auto flipped = [&](std::size_t byte, int bit) {
            const char b = static_cast<char>(bytes[byte] ^ (1 << bit));
            return check_damaged(bytes, byte, std::span<const char>(&b, 1), c, earlier);
        };
        // Every bit of the directory head, then each of its words at the extremes.
        for (std::size_t byte = record; byte < record + 176; ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                if (mine() && !flipped(byte, bit)) ++wrong;
            }
        std::vector<std::size_t> words;
        for (std::size_t word = record / 4; word < record / 4 + 44 && c.directory_records.empty(); ++word) words.push_back(word);
        for (const std::size_t r : c.directory_records)
            for (std::size_t word = (r - 1) * record / 4; word < r * record / 4; ++word) words.push_back(word);
        if (c.header_banks)
            for (const std::size_t word : header_bank_words(bytes)) words.push_back(word);
        if (c.cycles)
            for (const std::size_t word : cycle_words(bytes, record)) words.push_back(word);
        words.insert(words.end(), c.words.begin(), c.words.end());
        for (const std::size_t word : words)
            for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
                if (!mine()) continue;
                std::array<char, 4> damage{};
                for (std::size_t k = 0; k < 4; ++k) damage[k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
                if (!check_damaged(bytes, 4 * word, damage, c, earlier)) ++wrong;
            }
        std::mt19937 rng(2024);
        for (int n = 0; n < c.flips; ++n) {
            const std::size_t byte = rng() % bytes.size();
            const int bit = static_cast<int>(rng() % 8);
            if (mine() && !flipped(byte, bit)) ++wrong;
        }
    });
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HbookRestoreFuzz, ::testing::ValuesIn(kCases));
INSTANTIATE_TEST_SUITE_P(Files, HbookDamageFuzz, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Range(0, static_cast<int>(kSlices))));

}  // namespace
