// The HBOOK file reader against the reference files in the shared test data, read in place,
// and a bounded fuzz over damaged copies of them that must end in values or a refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../platform/hbook/hbook.h"

namespace {

constexpr int kUnit = 47;

std::string shared_file(const std::string& name) {
    const char* env = std::getenv("ORVANDA_SHARED_DIR");
    const std::string dir = env && *env ? env : ORVANDA_SHARED_DIR;
    return dir + "/testdata/hbook/" + name;
}

#define SKIP_WITHOUT_SHARED_DATA()                                                             \
    if (!std::filesystem::exists(shared_file("one.hbook"))) GTEST_SKIP() << "no shared test data"

// Opens path as RESTORE does, reads the top directory: 0 or the first failing step's number.
int open_and_read(const std::string& path) {
    hbook::hlimit(7500000);
    int lrecl = 0;
    if (hbook::rzopen(kUnit, path, lrecl) != 0) return 1;
    if (hbook::hropen(kUnit, path, lrecl) != 0) return 2;
    if (hbook::hrin() != 0) {
        hbook::hrend();
        return 3;
    }
    return 0;
}

void expect_one_d(const std::string& file, int expected_lrecl) {
    SCOPED_TRACE(file);
    int lrecl = 0;
    ASSERT_EQ(hbook::rzopen(kUnit, shared_file(file), lrecl), 0);
    EXPECT_EQ(lrecl, expected_lrecl);
    ASSERT_EQ(open_and_read(shared_file(file)), 0);
    EXPECT_TRUE(hbook::warnings().empty());
    int n1 = -1, n2 = -1;
    hbook::hid12(n1, n2);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 0);
    EXPECT_EQ(hbook::hid1(), std::vector<int>{10});
    hbook::Axes axes;
    ASSERT_EQ(hbook::hgive(10, axes), 0);
    EXPECT_EQ(axes.title.substr(0, 8), "one-d   ");
    EXPECT_EQ(axes.nx, 100);
    EXPECT_EQ(axes.xmin, 0.0f);
    EXPECT_EQ(axes.xmax, 10.0f);
    EXPECT_EQ(hbook::hnoent(10), 5060);
    EXPECT_EQ(hbook::hstati(10, 1), 6.65000010f);
    EXPECT_EQ(hbook::hstati(10, 2), 2.36854386f);
    EXPECT_EQ(hbook::hstati(10, 3), 5060.0f);
    EXPECT_EQ(hbook::hi(10, 0), 3.0f);
    EXPECT_EQ(hbook::hi(10, 101), 7.0f);
    std::vector<float> data(100), err(100);
    ASSERT_EQ(hbook::hunpak(10, data), 0);
    ASSERT_EQ(hbook::hunpke(10, err), 0);
    for (int i = 1; i <= 100; ++i) {
        EXPECT_EQ(data[static_cast<std::size_t>(i - 1)], static_cast<float>(i));
        EXPECT_EQ(err[static_cast<std::size_t>(i - 1)], std::sqrt(static_cast<float>(i)));
    }
    hbook::hrend();
}

TEST(HbookReader, OneDimensionalHistogramAtBothRecordLengths) {
    SKIP_WITHOUT_SHARED_DATA();
    expect_one_d("one.hbook", 1024);
    expect_one_d("one4096.hbook", 4096);
}

TEST(HbookReader, TwoFileHistogramsAndErrors) {
    SKIP_WITHOUT_SHARED_DATA();
    ASSERT_EQ(open_and_read(shared_file("two.hbook")), 0);
    EXPECT_EQ(hbook::hid1(), (std::vector<int>{1, 3}));
    EXPECT_EQ(hbook::hid2(), std::vector<int>{2});
    EXPECT_EQ(hbook::hstati(1, 1), 0.486585438f);
    EXPECT_EQ(hbook::hstati(1, 2), 0.396112889f);
    EXPECT_EQ(hbook::hstati(3, 1), 3.0f);
    EXPECT_EQ(hbook::hstati(3, 2), 1.32287562f);
    std::vector<float> e3(5);
    ASSERT_EQ(hbook::hunpke(3, e3), 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(e3[static_cast<std::size_t>(i - 1)], std::sqrt(static_cast<float>(i * i + 1)));
    hbook::Axes axes;
    ASSERT_EQ(hbook::hgive(2, axes), 0);
    EXPECT_EQ(axes.nx, 2);
    EXPECT_EQ(axes.ny, 3);
    EXPECT_EQ(axes.ymax, 3.0f);
    EXPECT_EQ(hbook::hnoent(2), 14);
    std::vector<float> cells(6);
    ASSERT_EQ(hbook::hunpak(2, cells), 0);
    EXPECT_EQ(cells, (std::vector<float>{11, 21, 12, 22, 13, 23}));
    // The eight outside regions, as the OUTSID rows take them.
    EXPECT_EQ(hbook::hij(2, 3, 2), 1.0f);
    EXPECT_EQ(hbook::hij(2, 3, 4), 2.0f);
    EXPECT_EQ(hbook::hij(2, 1, 4), 4.0f);
    EXPECT_EQ(hbook::hij(2, 0, 4), 8.0f);
    EXPECT_EQ(hbook::hij(2, 0, 2), 16.0f);
    EXPECT_EQ(hbook::hij(2, 0, 0), 32.0f);
    EXPECT_EQ(hbook::hij(2, 2, 0), 64.0f);
    EXPECT_EQ(hbook::hij(2, 3, 0), 128.0f);
    EXPECT_EQ(hbook::hunpak(2, std::span<float>(cells).first(5)), 1);
    hbook::hrend();
}

TEST(HbookReader, ListingOfTwoFile) {
    SKIP_WITHOUT_SHARED_DATA();
    int lrecl = 0;
    ASSERT_EQ(hbook::rzopen(kUnit, shared_file("two.hbook"), lrecl), 0);
    ASSERT_EQ(hbook::hropen(kUnit, shared_file("two.hbook"), lrecl), 0);
    std::vector<std::string> lines;
    ASSERT_EQ(hbook::hldir([&](const std::string& s) { lines.push_back(s); }), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", " ===> Directory : //TOP", "          1 (1)   first 1-d",
                                               "          2 (2)   two-d", "          3 (1)   with errors"}));
    EXPECT_EQ(hbook::hcdir("//TOP/NOPE"), 1);
    EXPECT_EQ(hbook::hcdir("//top"), 0);
    hbook::hrend();
}

TEST(HbookReader, RowWiseNtuple) {
    SKIP_WITHOUT_SHARED_DATA();
    ASSERT_EQ(open_and_read(shared_file("rwn.hbook")), 0);
    int n1 = -1, n2 = -1;
    hbook::hid12(n1, n2);
    EXPECT_EQ(n1 + n2, 0);
    std::vector<std::string> tags;
    ASSERT_EQ(hbook::hgiven(10, 200, tags), 3);
    EXPECT_EQ(tags, (std::vector<std::string>{"X       ", "Y       ", "Z       "}));
    EXPECT_EQ(hbook::hgiven(11, 200, tags), 0);
    char type = ' ';
    int nx = 0, ny = 0;
    ASSERT_EQ(hbook::hlattr(10, type, nx, ny), 0);
    EXPECT_EQ(type, 'N');
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 5);
    std::vector<float> row(3);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(hbook::hgnf(10, i, row), 0);
        EXPECT_EQ(row, (std::vector<float>{static_cast<float>(i), 10.0f * i + 0.5f, -0.25f * i}));
    }
    EXPECT_NE(hbook::hgnf(10, 6, row), 0);
    std::vector<std::string> lines;
    ASSERT_EQ(hbook::hldir([&](const std::string& s) { lines.push_back(s); }), 0);
    EXPECT_EQ(lines.back(), "         10 (N)   rwn test");
    hbook::hrend();
}

TEST(HbookReader, ColumnWiseNtupleRowsAreRefused) {
    SKIP_WITHOUT_SHARED_DATA();
    ASSERT_EQ(open_and_read(shared_file("cwn.hbook")), 0);
    std::vector<std::string> tags;
    EXPECT_EQ(hbook::hgiven(1, 200, tags), 3);
    char type = ' ';
    int nx = 0, ny = 0;
    ASSERT_EQ(hbook::hlattr(1, type, nx, ny), 0);
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 4);
    std::vector<float> row(3);
    EXPECT_NE(hbook::hgnf(1, 1, row), 0);
    std::vector<std::string> lines;
    ASSERT_EQ(hbook::hldir([&](const std::string& s) { lines.push_back(s); }), 0);
    EXPECT_EQ(lines.back(), "          1 (N)   cwn test");
    hbook::hrend();
}

class ScratchFile {
public:
    explicit ScratchFile(const std::string& tag)
        : path_((std::filesystem::temp_directory_path() / ("orvanda_hbook_" + tag + "_" + std::to_string(getpid()))).string()) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    // A new file each time: truncating one in place makes some file systems write it out
    // at once, which the fuzz pays thousands of times.
    void write(const std::vector<char>& bytes) const {
        std::remove(path_.c_str());
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HbookReader, BadFilesFailTheProbe) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("bad");
    int lrecl = 0;
    EXPECT_NE(hbook::rzopen(kUnit, f.path() + ".missing", lrecl), 0);
    f.write({});
    EXPECT_NE(hbook::rzopen(kUnit, f.path(), lrecl), 0);
    f.write(std::vector<char>(20000, 0));
    EXPECT_NE(hbook::rzopen(kUnit, f.path(), lrecl), 0);
    auto one = file_bytes(shared_file("one.hbook"));
    one.resize(3000);
    f.write(one);
    EXPECT_NE(hbook::rzopen(kUnit, f.path(), lrecl), 0);
}

TEST(HbookReader, PackedChannelsAreSkippedWithAWarning) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("packed");
    auto bytes = file_bytes(shared_file("one.hbook"));
    bytes[(3 * 1024 + 18) * 4 + 3] = 16;  // the contents bank's bits per channel: 32 -> 16
    f.write(bytes);
    ASSERT_EQ(open_and_read(f.path()), 0);
    int n1 = -1, n2 = -1;
    hbook::hid12(n1, n2);
    EXPECT_EQ(n1 + n2, 0);
    ASSERT_EQ(hbook::warnings().size(), 1u);
    EXPECT_NE(hbook::warnings()[0].find("10"), std::string::npos);
    hbook::hrend();
}

// Reads a damaged copy through every call the reader makes: it must not crash or hang.
void read_everything(const std::string& path) {
    if (open_and_read(path) != 0) return;
    hbook::hldir([](const std::string&) {});
    for (int id : hbook::hid1()) {
        hbook::Axes axes;
        if (hbook::hgive(id, axes) != 0) continue;
        std::vector<float> v(static_cast<std::size_t>(axes.nx));
        (void)hbook::hunpak(id, v);
        (void)hbook::hunpke(id, v);
        (void)hbook::hstati(id, 2);
        (void)hbook::hi(id, axes.nx + 1);
    }
    for (int id : hbook::hid2()) {
        hbook::Axes axes;
        if (hbook::hgive(id, axes) != 0) continue;
        std::vector<float> v(static_cast<std::size_t>(axes.nx) * static_cast<std::size_t>(axes.ny));
        (void)hbook::hunpak(id, v);
        (void)hbook::hij(id, axes.nx + 1, axes.ny + 1);
    }
    std::vector<std::string> tags;
    const int nvar = hbook::hgiven(10, 200, tags);
    std::vector<float> row(static_cast<std::size_t>(nvar));
    for (int i = 1; i <= 5; ++i) (void)hbook::hgnf(10, i, row);
    hbook::hrend();
}

TEST(HbookReaderFuzz, CutsAtEveryFourthByte) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("cut");
    for (const char* name : {"one.hbook", "two.hbook", "rwn.hbook"}) {
        const auto bytes = file_bytes(shared_file(name));
        for (std::size_t cut = 0; cut < bytes.size(); cut += 4) {
            f.write(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            read_everything(f.path());
        }
    }
}

TEST(HbookReaderFuzz, FlippedBitsAndExtremeWords) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("flip");
    for (const char* name : {"one.hbook", "two.hbook", "rwn.hbook", "cwn.hbook"}) {
        const auto bytes = file_bytes(shared_file(name));
        // Every bit of the directory's first record and the key record.
        for (std::size_t byte = 4096; byte < 4096 + 176; ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                auto copy = bytes;
                copy[byte] = static_cast<char>(copy[byte] ^ (1 << bit));
                f.write(copy);
                read_everything(f.path());
            }
        // Every bit of the key area and the cycles (the non-zero words of the third record).
        for (std::size_t byte = 8192; byte < 12288; ++byte)
            if (bytes[byte & ~std::size_t{3}] != 0 || bytes[(byte & ~std::size_t{3}) + 1] != 0 ||
                bytes[(byte & ~std::size_t{3}) + 2] != 0 || bytes[(byte & ~std::size_t{3}) + 3] != 0)
                for (int bit = 0; bit < 8; ++bit) {
                    auto copy = bytes;
                    copy[byte] = static_cast<char>(copy[byte] ^ (1 << bit));
                    f.write(copy);
                    read_everything(f.path());
                }
        // Each word of the directory head, the key area and the head of each later record set
        // to the extremes.
        std::vector<std::size_t> words;
        for (std::size_t w = 1024; w < 1080; ++w) words.push_back(w);
        for (std::size_t w = 2048; w < 3072; ++w)
            if (bytes[4 * w] != 0 || bytes[4 * w + 1] != 0 || bytes[4 * w + 2] != 0 || bytes[4 * w + 3] != 0) words.push_back(w);
        for (std::size_t rec = 3; rec < bytes.size() / 4096; ++rec)
            for (std::size_t w = 0; w < 32; ++w) words.push_back(rec * 1024 + w);
        for (std::size_t word : words)
            for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
                auto copy = bytes;
                for (int k = 0; k < 4; ++k) copy[4 * word + static_cast<std::size_t>(k)] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
                f.write(copy);
                read_everything(f.path());
            }
        std::mt19937 rng(12345);
        for (int n = 0; n < 2500; ++n) {  // 10^4 seeded flips over the four files
            auto copy = bytes;
            const std::size_t byte = rng() % copy.size();
            copy[byte] = static_cast<char>(copy[byte] ^ (1 << (rng() % 8)));
            f.write(copy);
            read_everything(f.path());
        }
    }
}

}  // namespace
