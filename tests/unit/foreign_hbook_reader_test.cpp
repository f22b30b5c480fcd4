// RESTORE\HBOOK over damaged copies of the shared reference files: each restore ends in the
// file's own variables or in a message, and a failed one leaves the variables an earlier
// command made exactly as they were. Best run under the sanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "foreign/foreign_readers.h"
#include "store_test_support.h"

namespace {

using namespace store_test;

constexpr int kUnit = 48;

std::string shared_file(const std::string& name) {
    const char* env = std::getenv("ORVANDA_SHARED_DIR");
    const std::string dir = env && *env ? env : ORVANDA_SHARED_DIR;
    return dir + "/testdata/hbook/" + name;
}

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name a histogram or ntuple restore can make.
const char* const kNames[] = {"NHIST",  "ID1",    "NBINS",    "NOENT",   "HMEAN",  "HSTD",  "HEQUIV", "HSTART",
                              "HXLO",   "HXINC",  "HLO",      "HHI",     "STRTHT", "LENHT", "HTITLE", "NSCAT",
                              "ID2",    "NSBINX", "SNOENT",   "NSBINY",  "ISCAT",  "SXLO",  "SXINC",  "SYLO",
                              "SYINC",  "OUTSID", "STRTST",   "LENST",   "STITLE", "DATA",  "HERROR", "X",
                              "Y",      "Z",      "NTUPLE10", "NTAGS10", "NTUPLE1", "NTAGS1", "A",
                              "B",      "C",      "D",        "E",       "PX",      "PY",      "PXY",
                              "CHARGE1", "ENERGYSU", "PT",      "PHI0",    "NHITS",   "K",       "R",
                              "KR"};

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
                       {"buffers4096.hbook", true, 3, "", 16384, {2}, true}};

// The words (file word numbers from 0) of every histogram and ntuple header bank, links to
// data, found by their names where a bank's counts are plausible.
std::vector<std::size_t> header_bank_words(const std::vector<char>& bytes) {
    const auto word = [&](std::size_t w) {
        std::uint32_t u = 0;
        for (std::size_t k = 0; k < 4; ++k) u = u << 8 | static_cast<unsigned char>(bytes[4 * w + k]);
        return u;
    };
    std::vector<std::size_t> out;
    const std::size_t count = bytes.size() / 4;
    for (std::size_t w = 16; w + 4 < count; ++w) {
        const std::uint32_t name = word(w);
        if (name != 0x4849444Eu && name != 0x48494431u && name != 0x48494432u) continue;  // HIDN, HID1, HID2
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
    // The variables a sound copy gives over the earlier ones, which are set up again after.
    Snapshot reference(const Case& c) {
        put_earlier_variables();
        EXPECT_EQ(restore(shared_file(c.file), c), 0) << c.file;
        Snapshot s = snapshot();
        put_earlier_variables();
        return s;
    }
    // Restores the damaged bytes: the sound file's variables (when sound is given) or a
    // failure that changed nothing. Returns false on a wrong outcome.
    bool check(const std::vector<char>& bytes, const Case& c, const Snapshot& earlier, const Snapshot* sound) {
        write(bytes);
        return check_written(c, earlier, sound);
    }
    bool check_written(const Case& c, const Snapshot& earlier, const Snapshot* sound) {
        if (restore(path_, c) != 0) return snapshot() == earlier;
        const bool right = !sound || snapshot() == *sound;
        put_earlier_variables();
        return right;
    }
    std::string path_;
};

// One test a file (and a file's damage in slices), so that the big files run side by side.
class HbookRestoreFuzz : public HbookFuzz, public ::testing::WithParamInterface<Case> {};
constexpr std::uint32_t kSlices = 8;
class HbookDamageFuzz : public HbookFuzz, public ::testing::WithParamInterface<std::tuple<Case, int>> {};

TEST_P(HbookRestoreFuzz, CutsGiveTheFileOrChangeNothing) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.file);
    const auto bytes = file_bytes(shared_file(c.file));
    int wrong = 0;
    (void)output_of([&] {
        const Snapshot sound = reference(c);
        const Snapshot earlier = snapshot();
        // The file written once, then cut shorter and shorter in place: at every fourth
        // byte of the first 64 KiB (the record-length probe's reach and the directories);
        // past it a read depends only on which record a cut leaves short, so there the
        // cuts fall on each record's first three words, its middle and its last word.
        write(bytes);
        const std::size_t rec = c.record_bytes;
        for (std::size_t cut = (bytes.size() - 1) / 4 * 4 + 4; cut >= 4;) {
            cut -= 4;
            const std::size_t in = cut % rec;
            if (cut >= 65536 && in > 8 && in != rec / 2 && in != rec - 4) continue;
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
    const auto bytes = file_bytes(shared_file(c.file));
    const std::size_t record = c.record_bytes;  // record 2
    int wrong = 0;
    (void)output_of([&] {
        (void)reference(c);
        const Snapshot earlier = snapshot();
        // Every bit of the directory head, then each of its words at the extremes.
        for (std::size_t byte = record; byte < record + 176; ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                if (!mine()) continue;
                auto copy = bytes;
                copy[byte] = static_cast<char>(copy[byte] ^ (1 << bit));
                if (!check(copy, c, earlier, nullptr)) ++wrong;
            }
        std::vector<std::size_t> words;
        for (std::size_t word = record / 4; word < record / 4 + 44 && c.directory_records.empty(); ++word) words.push_back(word);
        for (const std::size_t r : c.directory_records)
            for (std::size_t word = (r - 1) * record / 4; word < r * record / 4; ++word) words.push_back(word);
        if (c.header_banks)
            for (const std::size_t word : header_bank_words(bytes)) words.push_back(word);
        for (const std::size_t word : words)
            for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
                if (!mine()) continue;
                auto copy = bytes;
                for (int k = 0; k < 4; ++k)
                    copy[4 * word + static_cast<std::size_t>(k)] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
                if (!check(copy, c, earlier, nullptr)) ++wrong;
            }
        std::mt19937 rng(2024);
        for (int n = 0; n < 2000; ++n) {  // 2000 seeded flips a case, 18000 in all
            auto copy = bytes;
            const std::size_t byte = rng() % copy.size();
            copy[byte] = static_cast<char>(copy[byte] ^ (1 << (rng() % 8)));
            if (mine() && !check(copy, c, earlier, nullptr)) ++wrong;
        }
    });
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HbookRestoreFuzz, ::testing::ValuesIn(kCases));
INSTANTIATE_TEST_SUITE_P(Files, HbookDamageFuzz, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Range(0, static_cast<int>(kSlices))));

}  // namespace
