// The HBOOK file reader against the reference files in the shared test data, read in place,
// and a bounded fuzz over damaged copies of them that must end in values or a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "../../platform/hbook/hbook.h"
#include "hbook_test_support.h"

namespace {

constexpr int kUnit = 47;

using hbook_test::file_bytes;
using hbook_test::shared_file;
using hbook_test::Unpacked;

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

// ---- the reference files against their descriptions ---------------------------------------

// What a description (.txt) says the library reads back, one read-back per "RZOPEN probe" line:
// the directory made current, the listing, every ntuple asked for (with the rows, columns and
// sums printed) and every histogram (with every bin, cell, statistic and sum printed; in
// many.txt one line a histogram). The descriptions' read-backs of single cycles are not
// RESTORE's calls and are not read.
struct DescribedOneD {
    int id = 0;
    std::string title;
    int nx = 0;
    float xmin = 0, xmax = 0;
    int entries = 0;
    bool stati_given = false;
    float stati[3] = {0, 0, 0};
    float under = 0, over = 0;
    std::vector<std::array<float, 3>> bins;  // bin, content, error
    std::optional<double> sum, sum2;         // of the contents and of the squared errors
    double printed = 5e-7;                   // half the last decimal the sums are printed with
};
struct DescribedTwoD {
    int id = 0;
    std::string title;
    int nx = 0, ny = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int entries = 0;
    std::vector<std::array<float, 3>> cells;     // i, j, HIJ
    bool cells_cut = false;                      // rows of cells printed as asterisks left out
    std::vector<std::array<float, 5>> unpacked;  // k, i, j, content, error
    std::vector<float> outside;                  // the OUTSID rows printed
    std::optional<double> sum, sum2;
};
struct DescribedNtuple {
    int id = 0;
    int nvar = 0;
    std::map<int, std::string> tags;       // by column, from 1
    std::vector<int> shown;                // the columns the rows print (all when empty)
    int nx = 0, ny = 0;
    std::vector<std::vector<float>> rows;  // event, then the values shown
    std::map<int, double> sums;            // by column
    std::optional<double> all;             // of every value
};
struct ReadBack {
    int lrecl = 0;
    std::string dir = "//TOP";
    std::vector<std::string> listing;
    int n1 = -1, n2 = -1;
    std::vector<int> id1, id2;  // all of them, or the first 20
    std::vector<DescribedOneD> one;
    std::vector<DescribedTwoD> two;
    std::vector<DescribedNtuple> ntuples;
};

std::vector<double> numbers_after(const std::string& line, std::size_t from) {
    std::vector<double> out;
    std::istringstream in(line.substr(std::min(from, line.size())));
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') out.push_back(v);
    }
    return out;
}
std::vector<double> numbers_after(const std::string& line, const std::string& marker) {
    const std::size_t at = line.find(marker);
    return at == std::string::npos ? std::vector<double>{} : numbers_after(line, at + marker.size());
}
std::string quoted(const std::string& line) {
    const std::size_t a = line.find('\'');
    const std::size_t b = line.find('\'', a + 1);
    return a == std::string::npos || b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
}
float as_float(const std::string& text) { return std::strtof(text.c_str(), nullptr); }
// The reals of a line as the 4-byte values printed (nine digits give the value back exactly).
std::vector<float> reals_after(const std::string& line, std::size_t from) {
    std::vector<float> out;
    std::istringstream in(line.substr(std::min(from, line.size())));
    std::string word;
    while (in >> word) out.push_back(as_float(word));
    return out;
}
float real_after(const std::string& line, const std::string& marker) {
    return as_float(line.substr(line.find(marker) + marker.size()));
}

class DescriptionParser {
public:
    std::vector<ReadBack> read(const std::string& path) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
        for (n_ = 0; n_ < lines_.size(); ++n_) {
            const std::string& line = lines_[n_];
            if (line.starts_with("Every cycle read alone")) break;
            if (line.starts_with("RZOPEN probe:")) {
                out_.emplace_back().lrecl = static_cast<int>(numbers_after(line, "(words) =")[0]);
                table_ = Table::None;
            } else if (out_.empty() && (line.starts_with("Read as histograms:") || line.starts_with("Read as ntuple"))) {
                // given11.txt and given12.txt print no probe line: their first line gives the
                // record length.
                out_.emplace_back().lrecl = static_cast<int>(numbers_after(lines_.front(), "record length")[0]);
            } else if (!out_.empty() && line.starts_with("RESTORE\\HBOOK\\DIR of ")) {
                // given12.txt: a further read-back of the same file, in the directory HCDIR names.
                const int lrecl = out_.back().lrecl;
                out_.emplace_back().lrecl = lrecl;
                out_.back().dir = quoted(line);
                table_ = Table::None;
            } else if (!out_.empty() && !in_table(line)) {
                table_ = Table::None;
                plain_line(line);
            }
        }
        return out_;
    }

private:
    enum class Table { None, Bins, Rows, Cells, Unpacked, OneLine };

    bool starts(const char* p) const { return lines_[n_].starts_with(p); }

    // A line of the table being read: false when the table has ended.
    bool in_table(const std::string& line) {
        ReadBack& rb = out_.back();
        const std::vector<double> nums = numbers_after(line, 0);
        const std::vector<float> v = reals_after(line, 0);
        switch (table_) {
            case Table::Bins:
                if (nums.size() != 3) return false;
                rb.one.back().bins.push_back({v[0], v[1], v[2]});
                return true;
            case Table::Rows: {
                DescribedNtuple& nt = rb.ntuples.back();
                if (line.starts_with("(columns shown:")) {
                    for (double c : numbers_after(line, ":")) nt.shown.push_back(int(c));
                    return true;
                }
                const std::size_t width = nt.shown.empty() ? static_cast<std::size_t>(nt.nvar) : nt.shown.size();
                const std::size_t first = line.find_first_not_of(' ');
                if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first])) ||
                    nums.size() != width + 1)
                    return false;
                nt.rows.push_back(v);
                return true;
            }
            case Table::Cells: {
                if (!line.starts_with(" j=")) return false;
                // A cell too wide for its field is printed as asterisks: that row is not compared.
                if (line.find('*') != std::string::npos) {
                    rb.two.back().cells_cut = true;
                    return true;
                }
                const std::vector<float> cells = reals_after(line, line.find(':') + 1);
                const float j = float(numbers_after(line.substr(0, line.find(':')), 3)[0]);
                for (std::size_t i = 0; i < cells.size(); ++i) rb.two.back().cells.push_back({float(i), j, cells[i]});
                return true;
            }
            case Table::Unpacked:
                if (nums.size() != 5) return false;
                rb.two.back().unpacked.push_back({v[0], v[1], v[2], v[3], v[4]});
                return true;
            case Table::OneLine: return one_line(line);
            case Table::None: return false;
        }
        return false;
    }

    // many.txt: id, 'title', nx, xmin, xmax, entries, sum of the contents, sum of the squared
    // errors, underflow, overflow, bins differing from the formula.
    bool one_line(const std::string& line) {
        const std::string title = quoted(line);
        const std::vector<double> nums = numbers_after(line, line.rfind('\'') + 1);
        if (title.empty() || nums.size() != 9) return false;
        DescribedOneD& h = out_.back().one.emplace_back();
        h.id = int(numbers_after(line.substr(0, line.find('\'')), 0)[0]);
        h.title = title;
        h.nx = int(nums[0]);
        h.xmin = float(nums[1]);
        h.xmax = float(nums[2]);
        h.entries = int(nums[3]);
        h.sum = nums[4];
        h.sum2 = nums[5];
        h.printed = 5e-6;
        h.under = float(nums[6]);
        h.over = float(nums[7]);
        return true;
    }

    void plain_line(const std::string& line) {
        ReadBack& rb = out_.back();
        const std::vector<double> nums = numbers_after(line, 0);
        if (starts("HCDIR('")) rb.dir = quoted(line);
        else if (starts("ntuple id")) rb.ntuples.emplace_back().id = static_cast<int>(nums[0]);
        else if (starts("HGIVEN column count NVAR")) {
            // Some descriptions give the count for room of 512 columns and then of 200 (RESTORE's).
            const std::vector<double> in_200 = numbers_after(line, "(room for 200) =");
            rb.ntuples.back().nvar = static_cast<int>(in_200.empty() ? numbers_after(line, "=")[0] : in_200[0]);
        }
        else if (starts("tag ")) rb.ntuples.back().tags[int(nums[0])] = quoted(line);
        else if (starts("HLATTR type =")) {
            rb.ntuples.back().nx = static_cast<int>(numbers_after(line, "nx =")[0]);
            rb.ntuples.back().ny = static_cast<int>(numbers_after(line, "ny =")[0]);
        } else if (starts("rows (HGNF)")) table_ = Table::Rows;
        else if (starts("column ") && line.find("sum =") != std::string::npos)
            rb.ntuples.back().sums[int(nums[0])] = numbers_after(line, "sum =")[0];
        else if (starts("sum of all values of all columns =")) rb.ntuples.back().all = nums[0];
        else if (starts("N1 (1-D histograms) =")) rb.n1 = int(numbers_after(line, "=")[0]);
        else if (starts("N2 (2-D histograms) =")) rb.n2 = int(numbers_after(line, "=")[0]);
        else if (starts("ID1 (HID1 order)")) identifiers(rb.id1);
        else if (starts("ID2 (HID2 order)")) identifiers(rb.id2);
        else if (starts("1-D histogram id")) rb.one.emplace_back().id = static_cast<int>(nums[0]);
        else if (starts("2-D histogram id")) rb.two.emplace_back().id = static_cast<int>(nums[0]);
        else if (starts("one line a histogram:")) table_ = Table::OneLine;
        else if (starts("title =")) {
            if (!rb.two.empty() && (rb.one.empty() || lines_[n_ - 1].starts_with("2-D"))) rb.two.back().title = quoted(line);
            else rb.one.back().title = quoted(line);
        } else if (starts("nx =") && line.find("xmin") == std::string::npos) rb.one.back().nx = int(nums[0]);
        else if (starts("xmin =")) {
            rb.one.back().xmin = real_after(line, "=");
            rb.one.back().xmax = real_after(line, "xmax =");
        } else if (starts("nx =") || starts("ny =")) {
            const bool x = starts("nx");
            const std::vector<float> v = reals_after(line, 4);  // count, "xmin", "=", value, ...
            (x ? rb.two.back().nx : rb.two.back().ny) = int(v[0]);
            (x ? rb.two.back().xmin : rb.two.back().ymin) = real_after(line, "min =");
            (x ? rb.two.back().xmax : rb.two.back().ymax) = real_after(line, "max =");
        } else if (starts("entries (HNOENT) =")) {
            const bool two = lines_[n_ - 1].starts_with("x width") || lines_[n_ - 1].starts_with("ny =");
            (two ? rb.two.back().entries : rb.one.back().entries) = int(nums[0]);
        } else if (starts("HSTATI ")) {
            rb.one.back().stati_given = true;
            rb.one.back().stati[int(nums[0]) - 1] = real_after(line, "=");
        } else if (starts("underflow HI(0) =")) rb.one.back().under = real_after(line, "=");
        else if (starts("overflow HI(nx+1) =")) rb.one.back().over = real_after(line, "=");
        else if (starts("sum of HUNPAK over all ")) {
            std::optional<double>& sum = line.find("cells") != std::string::npos ? rb.two.back().sum : rb.one.back().sum;
            std::optional<double>& sum2 = line.find("cells") != std::string::npos ? rb.two.back().sum2 : rb.one.back().sum2;
            sum = numbers_after(line, "bins =").empty() ? numbers_after(line, "cells =")[0] : numbers_after(line, "bins =")[0];
            sum2 = numbers_after(line, "HUNPKE**2 =")[0];
        } else if (starts("OUTSID rows 1..8 =")) rb.two.back().outside = reals_after(line, line.find('=') + 1);
        else if (starts("bin  content")) table_ = Table::Bins;
        else if (starts("all cells HIJ")) table_ = Table::Cells;
        else if (starts("HUNPAK/HUNPKE order")) table_ = Table::Unpacked;
        else if (starts("HLDIR(' ','T')")) listing();
    }

    // An identifier list: after its heading's "=", or on the lines after a heading without one.
    void identifiers(std::vector<int>& out) {
        for (double v : numbers_after(lines_[n_], "=")) out.push_back(int(v));
        if (lines_[n_].find('=') != std::string::npos) return;
        while (n_ + 1 < lines_.size() && !lines_[n_ + 1].empty() &&
               lines_[n_ + 1].find_first_not_of(" 0123456789-") == std::string::npos)
            for (double v : numbers_after(lines_[++n_], 0)) out.push_back(int(v));
    }

    void listing() {
        ReadBack& rb = out_.back();
        std::size_t k = n_ + 1;
        for (; k < lines_.size(); ++k) {
            const std::string& l = lines_[k];
            const bool entry = l.size() > 14 && l[12] == '(' && l[14] == ')';
            if (!l.empty() && !l.starts_with(" ===> Directory : ") && !entry) break;
            // Some descriptions keep a title's blank padding at the end of its line; the
            // listing ends its lines at the last character shown.
            rb.listing.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
        }
        while (!rb.listing.empty() && rb.listing.back().empty()) rb.listing.pop_back();
        // given10.txt starts at the first heading, without the two blank lines HBOOK prints
        // before each heading (every other description shows them).
        if (!rb.listing.empty() && !rb.listing.front().empty()) rb.listing.insert(rb.listing.begin(), 2, "");
        n_ = k - 1;
    }

    std::vector<std::string> lines_;
    std::size_t n_ = 0;
    std::vector<ReadBack> out_;
    Table table_ = Table::None;
};

std::vector<ReadBack> read_description(const std::string& path) { return DescriptionParser().read(path); }

// A sum of 8-byte reals the description prints with some decimals: equal to the same sum of
// the values read, taken in the same order, to the decimals printed.
void expect_sum(double got, std::optional<double> want, const std::string& what, double printed = 5e-7) {
    if (want) {
        EXPECT_NEAR(got, *want, 5e-13 * std::fabs(*want) + printed) << what;
    }
}

// The sums of a histogram's contents and of its squared errors, as the description prints them.
void expect_sums(const std::vector<float>& data, const std::vector<float>& err, std::optional<double> want,
                 std::optional<double> want2, double printed = 5e-7) {
    double sum = 0, sum2 = 0;
    for (std::size_t k = 0; k < data.size(); ++k) {
        sum += data[k];
        sum2 += double(err[k]) * double(err[k]);
    }
    expect_sum(sum, want, "sum of the contents", printed);
    expect_sum(sum2, want2, "sum of the squared errors", printed);
}

void expect_ntuple(const DescribedNtuple& d) {
    SCOPED_TRACE("ntuple " + std::to_string(d.id));
    std::vector<std::string> tags;
    ASSERT_EQ(hbook::hgiven(d.id, 200, tags), d.nvar);
    if (d.nvar == 0) return;
    for (const auto& [column, tag] : d.tags) EXPECT_EQ(tags[static_cast<std::size_t>(column - 1)], tag) << "tag " << column;
    char type = ' ';
    int nx = 0, ny = 0;
    ASSERT_EQ(hbook::hlattr(d.id, type, nx, ny), 0);
    EXPECT_EQ(type, 'N');
    EXPECT_EQ(nx, d.nx);
    ASSERT_EQ(ny, d.ny);
    ASSERT_EQ(hbook::hgnpar(d.id), 0);
    std::vector<float> row(static_cast<std::size_t>(d.nvar));
    for (const std::vector<float>& want : d.rows) {
        ASSERT_EQ(hbook::hgnf(d.id, static_cast<int>(want[0]), row), 0);
        std::vector<float> shown;
        if (d.shown.empty()) shown = row;
        for (int c : d.shown) shown.push_back(row[static_cast<std::size_t>(c - 1)]);
        EXPECT_EQ(shown, std::vector<float>(want.begin() + 1, want.end())) << "event " << want[0];
    }
    std::vector<double> sums(static_cast<std::size_t>(d.nvar));
    double all = 0;
    for (int i = 1; i <= ny; ++i) {
        ASSERT_EQ(hbook::hgnf(d.id, i, row), 0) << "event " << i;
        for (std::size_t j = 0; j < sums.size(); ++j) sums[j] += row[j];
    }
    for (const double s : sums) all += s;
    for (const auto& [column, sum] : d.sums) expect_sum(sums[static_cast<std::size_t>(column - 1)], sum, "column sum");
    EXPECT_NEAR(all, d.all.value_or(all), 5e-13 * std::fabs(all) + 5e-7);
    EXPECT_NE(hbook::hgnf(d.id, ny + 1, row), 0);
}

// The title (without its trailing blanks), axes and entries of histogram id (a 1-D one has
// no y axis).
void expect_axes(int id, const hbook::Axes& want, int entries) {
    hbook::Axes axes;
    ASSERT_EQ(hbook::hgive(id, axes), 0);
    EXPECT_EQ(axes.title.substr(0, axes.title.find_last_not_of(' ') + 1), want.title);
    EXPECT_EQ(std::vector<float>({float(axes.nx), axes.xmin, axes.xmax, float(axes.ny), axes.ymin, axes.ymax}),
              std::vector<float>({float(want.nx), want.xmin, want.xmax, float(want.ny), want.ymin, want.ymax}));
    EXPECT_EQ(hbook::hnoent(id), entries);
}

void expect_histogram_1d(const DescribedOneD& d) {
    SCOPED_TRACE("1-D " + std::to_string(d.id));
    expect_axes(d.id, {d.title, d.nx, d.xmin, d.xmax, 0, 0, 0}, d.entries);
    for (int c = 1; c <= 3 && d.stati_given; ++c) EXPECT_EQ(hbook::hstati(d.id, c), d.stati[c - 1]) << "HSTATI " << c;
    EXPECT_EQ(hbook::hi(d.id, 0), d.under);
    EXPECT_EQ(hbook::hi(d.id, d.nx + 1), d.over);
    std::vector<float> data(static_cast<std::size_t>(d.nx)), err(data.size());
    ASSERT_EQ(hbook::hunpak(d.id, data), 0);
    ASSERT_EQ(hbook::hunpke(d.id, err), 0);
    for (const auto& [bin, content, error] : d.bins) {
        EXPECT_EQ(data[static_cast<std::size_t>(bin) - 1], content) << "bin " << bin;
        EXPECT_EQ(err[static_cast<std::size_t>(bin) - 1], error) << "bin " << bin;
    }
    expect_sums(data, err, d.sum, d.sum2, d.printed);
}

void expect_histogram_2d(const DescribedTwoD& d) {
    SCOPED_TRACE("2-D " + std::to_string(d.id));
    expect_axes(d.id, {d.title, d.nx, d.xmin, d.xmax, d.ny, d.ymin, d.ymax}, d.entries);
    if (!d.cells.empty() && !d.cells_cut) {
        EXPECT_EQ(d.cells.size(), static_cast<std::size_t>((d.nx + 2) * (d.ny + 2)));
    }
    // The cells are printed with four decimals (and read back into 4-byte reals).
    for (const auto& [i, j, v] : d.cells)
        EXPECT_NEAR(hbook::hij(d.id, int(i), int(j)), v, 5e-5 + 1.2e-7 * std::fabs(v)) << i << "," << j;
    // The outside regions as the OUTSID rows sum them (4-byte reals), to the digits printed.
    float right = 0, top = 0, left = 0, bottom = 0;
    for (int j = 1; j <= d.ny; ++j) right += hbook::hij(d.id, d.nx + 1, j);
    for (int i = 1; i <= d.nx; ++i) top += hbook::hij(d.id, i, d.ny + 1);
    for (int j = 1; j <= d.ny; ++j) left += hbook::hij(d.id, 0, j);
    for (int i = 1; i <= d.nx; ++i) bottom += hbook::hij(d.id, i, 0);
    const float outside[] = {right, hbook::hij(d.id, d.nx + 1, d.ny + 1), top,    hbook::hij(d.id, 0, d.ny + 1),
                             left,  hbook::hij(d.id, 0, 0),               bottom, hbook::hij(d.id, d.nx + 1, 0)};
    for (std::size_t k = 0; k < d.outside.size() && k < 8; ++k)
        EXPECT_NEAR(outside[k], d.outside[k], 1e-4 * std::fabs(d.outside[k])) << "OUTSID row " << k + 1;
    std::vector<float> data(static_cast<std::size_t>(d.nx * d.ny)), err(data.size());
    ASSERT_EQ(hbook::hunpak(d.id, data), 0);
    ASSERT_EQ(hbook::hunpke(d.id, err), 0);
    if (!d.sum) {
        EXPECT_EQ(d.unpacked.size(), data.size());  // printed whole where no sums are
    }
    for (const auto& [k, i, j, content, error] : d.unpacked) {
        EXPECT_EQ(data[static_cast<std::size_t>(k) - 1], content) << "cell " << k;
        EXPECT_EQ(err[static_cast<std::size_t>(k) - 1], error) << "cell " << k;
    }
    expect_sums(data, err, d.sum, d.sum2);
}

// The identifiers of a list the description prints (all, or the first 20 of count), less those
// the reader skips.
void expect_ids(const std::vector<int>& got, const std::vector<int>& described, int count, const std::set<int>& skipped) {
    std::vector<int> want;
    for (int id : described)
        if (!skipped.contains(id)) want.push_back(id);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size()))), want);
    const auto skipped_here = static_cast<int>(described.size() - want.size());
    if (count >= 0) {
        EXPECT_EQ(static_cast<int>(got.size()), count - skipped_here);
    }
}

// Reads the file as the description's read-back did and compares every value it prints. The
// objects the reader skips (kinds it names but does not read) must give the warnings given.
void expect_read_back(const std::string& path, const ReadBack& rb, const std::vector<std::string>& warnings = {},
                      const std::set<int>& skipped = {}) {
    SCOPED_TRACE(path + " " + rb.dir);
    int lrecl = 0;
    ASSERT_EQ(hbook::rzopen(kUnit, path, lrecl), 0);
    EXPECT_EQ(lrecl, rb.lrecl);
    hbook::hlimit(7500000);
    ASSERT_EQ(hbook::hropen(kUnit, path, lrecl), 0);
    ASSERT_EQ(hbook::hcdir(rb.dir), 0);
    std::vector<std::string> listing;
    // The descriptions' lines end at their last character shown (a blank title shows none).
    ASSERT_EQ(hbook::hldir([&](const std::string& s) { listing.push_back(s.substr(0, s.find_last_not_of(' ') + 1)); }), 0);
    EXPECT_EQ(listing, rb.listing);
    ASSERT_EQ(hbook::hrin(), 0);
    EXPECT_EQ(hbook::warnings(), warnings);
    for (const DescribedNtuple& d : rb.ntuples) expect_ntuple(d);
    expect_ids(hbook::hid1(), rb.id1, rb.n1, skipped);
    expect_ids(hbook::hid2(), rb.id2, rb.n2, skipped);
    for (const DescribedOneD& d : rb.one)
        if (!skipped.contains(d.id)) expect_histogram_1d(d);
    for (const DescribedTwoD& d : rb.two)
        if (!skipped.contains(d.id)) expect_histogram_2d(d);
    hbook::hrend();
}

TEST(HbookReader, ReferenceFilesReadAsTheirDescriptionsSay) {
    SKIP_WITHOUT_SHARED_DATA();
    // Per file: read-backs, and the rows, bins (or one-line histograms), cells and listing lines
    // its description prints (so that a description the parser misread cannot pass unread);
    // the warnings of the objects the reader skips.
    struct File {
        const char* name;
        std::size_t read_backs, rows, bins, cells, listing;
        std::vector<std::string> warnings = {};
        std::set<int> skipped = {};
    };
    const File files[] = {{"one", 1, 0, 100, 0, 4},    {"one4096", 1, 0, 100, 0, 4},   {"two", 1, 0, 25, 26, 6},
                          {"rwn", 1, 5, 0, 0, 4},      {"subdirs", 3, 7, 42, 42, 26},  {"longrwn", 1, 10, 6, 0, 5},
                          {"longrwn4096", 1, 10, 6, 0, 5},
                          {"titles", 1, 48, 18, 58, 12},     {"titles4096", 1, 48, 18, 58, 12},
                          {"dirnames", 11, 33, 55, 0, 100},  {"dirnames4096", 11, 33, 55, 0, 100},
                          {"buffers", 1, 38, 0, 0, 8},       {"buffers4096", 1, 38, 0, 0, 8},
                          {"cycles", 1, 26, 31, 0, 11},      {"opte", 2, 8, 6, 0, 13},
                          {"many", 10, 4, 681, 0, 951},       {"huge", 1, 0, 7, 0, 4},
                          {"options", 2, 0, 95, 990, 50},     {"options4096", 2, 0, 95, 990, 50},
                          {"wide", 1, 36, 37, 48, 14},        {"kinds", 2, 0, 231, 270, 61},
                          {"kinds4096", 2, 0, 231, 270, 61},
                          {"packed", 1, 0, 200, 582, 33},     {"packed8191", 1, 0, 200, 582, 33},
                          {"profiles", 2, 0, 92, 60, 31},     {"profiles4096", 2, 0, 92, 60, 31},
                          {"varbins", 1, 0, 62, 26, 18},      {"varbins8191", 1, 0, 62, 26, 18},
                          {"mixed", 3, 30, 81, 206, 57},      {"mixed4096", 3, 30, 81, 206, 57},
                          {"hrput", 2, 10, 18, 46, 20},       {"labels", 2, 0, 119, 466, 76},
                          {"labels4096", 2, 0, 119, 466, 76}, {"given10", 1, 0, 42, 52, 9},
                          {"given10_8191", 1, 0, 42, 52, 9},  {"given11", 1, 0, 7, 26, 6},
                          {"given12", 2, 10, 25, 32, 20}};
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const std::string name = std::string(f.name) + ".hbook";
        std::optional<Unpacked> unpacked;
        if (!std::filesystem::exists(shared_file(name))) unpacked.emplace(name);
        const std::string path = unpacked ? unpacked->path() : shared_file(name);
        ASSERT_FALSE(path.empty());
        const auto described = read_description(shared_file(std::string(f.name) + ".txt"));
        ASSERT_EQ(described.size(), f.read_backs);
        std::size_t rows = 0, bins = 0, cells = 0, listing = 0;
        for (const ReadBack& rb : described) {
            for (const auto& n : rb.ntuples) rows += n.rows.size();
            for (const auto& h : rb.one) bins += h.bins.empty() ? 1 : h.bins.size();
            for (const auto& h : rb.two) cells += h.cells.size() + h.unpacked.size();
            listing += rb.listing.size();
        }
        EXPECT_EQ(std::vector<std::size_t>({rows, bins, cells, listing}),
                  std::vector<std::size_t>({f.rows, f.bins, f.cells, f.listing}));
        for (const ReadBack& rb : described) expect_read_back(path, rb, f.warnings, f.skipped);
    }
}

// The long ntuple and the long histogram, every row and bin by the rule that made them (the
// description prints only some): A = r, B = r/2, C = mod(r,11); bin i = mod(i,97).
TEST(HbookReader, EveryRowAndBinOfTheLongFiles) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const char* file : {"longrwn.hbook", "longrwn4096.hbook"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(open_and_read(shared_file(file)), 0);
        std::vector<float> row(4);
        int wrong = 0;
        for (int r = 1; r <= 25000; ++r) {
            ASSERT_EQ(hbook::hgnf(30, r, row), 0);
            if (row[0] != float(r) || row[1] != float(r) / 2.0f || row[2] != float(r % 11) || std::fabs(row[3]) > 1.0f) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        std::vector<float> bins(5000), errors(5000);
        ASSERT_EQ(hbook::hunpak(31, bins), 0);
        ASSERT_EQ(hbook::hunpke(31, errors), 0);
        for (int i = 1; i <= 5000; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            if (bins[k] != float(i % 97) || errors[k] != std::sqrt(float(i % 97))) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        hbook::hrend();
    }
}

// The rows and bins of the newer files by the rules that made them (the descriptions print
// only some): every row of the ntuples of wide, cycles and opte, every bin of huge and of the
// 600 histograms of many.
TEST(HbookReader, EveryValueOfTheNewFilesByItsRule) {
    SKIP_WITHOUT_SHARED_DATA();
    struct Ntuple {
        const char* file;
        int id, events;
        float (*value)(int row, int column);  // both from 1
    };
    const Ntuple ntuples[] = {
        {"wide.hbook", 1, 100000, [](int r, int) { return float(r) / 8.0f; }},
        {"wide.hbook", 2, 300, [](int r, int c) { return float(1000 * c + r); }},
        {"wide.hbook", 3, 7000, [](int r, int c) { return float(10 * r + c); }},
        {"cycles.hbook", 2, 610, [](int r, int c) { return c == 1 ? float(r) : float(r <= 5 ? 1 : r <= 10 ? 2 : 3); }},
        {"cycles.hbook", 3, 1200, [](int r, int c) { return c == 1 ? float(r) : -float(r); }},
        {"cycles.hbook", 8, 700, [](int r, int c) { return float(c == 1 ? r : 8000 + r); }},
        {"opte.hbook", 2, 600, [](int r, int c) { return float(c * r); }}};
    for (const Ntuple& n : ntuples) {
        SCOPED_TRACE(std::string(n.file) + " " + std::to_string(n.id));
        ASSERT_EQ(open_and_read(shared_file(n.file)), 0);
        std::vector<std::string> tags;
        const int nvar = hbook::hgiven(n.id, 200, tags);
        std::vector<float> row(static_cast<std::size_t>(nvar));
        int wrong = 0;
        for (int r = 1; r <= n.events; ++r) {
            ASSERT_EQ(hbook::hgnf(n.id, r, row), 0);
            for (int c = 1; c <= nvar; ++c) wrong += row[static_cast<std::size_t>(c - 1)] != n.value(r, c);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_NE(hbook::hgnf(n.id, n.events + 1, row), 0);
        hbook::hrend();
    }
    const Unpacked huge("huge.hbook");
    ASSERT_EQ(open_and_read(huge.path()), 0);
    std::vector<float> bins(1100000);
    ASSERT_EQ(hbook::hunpak(1, bins), 0);
    int wrong = 0;
    for (int i = 1; i <= 1100000; ++i) wrong += bins[static_cast<std::size_t>(i - 1)] != float(i % 1000);
    hbook::hrend();
    ASSERT_EQ(open_and_read(shared_file("many.hbook")), 0);
    bins.resize(10);
    for (int k = 1; k <= 600; ++k) {
        ASSERT_EQ(hbook::hunpak(k, bins), 0);
        for (int i = 1; i <= 10; ++i) wrong += bins[static_cast<std::size_t>(i - 1)] != float(k) + float(i) / 1000.0f;
    }
    EXPECT_EQ(wrong, 0);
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

// Sets the big-endian word at byte of bytes to now; the word it held.
std::uint32_t replace_word(std::vector<char>& bytes, std::size_t byte, std::uint32_t now) {
    std::uint32_t was = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        was = was << 8 | static_cast<unsigned char>(bytes[byte + k]);
        bytes[byte + k] = static_cast<char>(now >> (24 - 8 * k));
    }
    return was;
}

// A key whose newest cycle is an older one reads that one; a cycle that holds an ntuple header
// written alone (beside a buffer key) skips the ntuple with a warning that says so. The keys of
// cycles.hbook begin at word 1044 of its directory (records 2 and 3).
TEST(HbookReader, OlderCyclesAndHeadersWrittenAlone) {
    SKIP_WITHOUT_SHARED_DATA();
    auto bytes = file_bytes(shared_file("cycles.hbook"));
    const auto key_word = [](std::size_t n) { return 4 * (2048 + n - 1025); };  // word n of record 3
    ASSERT_EQ(replace_word(bytes, key_word(1044), 2037), 2029u);  // key (1,0): cycle 2
    ASSERT_EQ(replace_word(bytes, key_word(1065), 1993), 1989u);  // key (8,0): the 55-word header
    ScratchFile f("cycles");
    f.write(bytes);
    ASSERT_EQ(open_and_read(f.path()), 0);
    EXPECT_EQ(hbook::warnings(), std::vector<std::string>{"object 8: ntuple header written alone: skipped"});
    std::vector<float> bins(10);
    ASSERT_EQ(hbook::hunpak(1, bins), 0);
    EXPECT_EQ(bins, (std::vector<float>{1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210}));
    std::vector<std::string> tags;
    EXPECT_EQ(hbook::hgiven(8, 200, tags), 0);
    EXPECT_EQ(hbook::hgiven(3, 200, tags), 2);
    std::vector<std::string> lines;
    ASSERT_EQ(hbook::hldir([&](const std::string& line) { lines.push_back(line); }), 0);
    EXPECT_EQ(lines[8], "          8 (?)   ");
    hbook::hrend();
}

// A header word holding a value no file has shown skips that object alone, with a warning that
// names it and says why; the other objects of the file are read.
TEST(HbookReader, HeaderWordsNeverSeenSkipTheirObjectSayingWhy) {
    SKIP_WITHOUT_SHARED_DATA();
    struct Damage {
        const char* what;
        std::size_t byte;  // in titles.hbook
        std::uint32_t was, now;
        int id;
        const char* why;
    };
    const Damage damages[] = {
        {"ntuple tags start", 20748 + 4 * 14, 32, 33, 4, "damaged bank (HIDN tags and title not where its words 8 to 10 say)"},
        {"ntuple status", 25080 + 4 * 5, 8, 9, 9, "damaged bank (status word 0x9 is not a row-wise ntuple's)"},
        {"ntuple title words", 29592 + 4 * 12, 6, 5, 24, "damaged bank (HIDN tags and title not where its words 8 to 10 say)"},
        {"1-D status", 34856 + 4 * 5, 1, 3, 180, "damaged bank (status word 0x3 is not a 1-D histogram's)"},
        {"2-D status", 35500 + 4 * 5, 2, 0x302, 280, "damaged bank (status bit 10 without the HI2E bank of stored errors)"},
        {"1-D bins", 34856 + 4 * 7, 8, 0, 180, "damaged bank (HID1 of 0 bins)"},
        {"1-D bins past an index", 34856 + 4 * 7, 8, 0x7FFFFFFE, 180, "damaged bank (HID1 of 2147483646 bins)"},
        {"1-D contents link", 34856 - 4 * 5, 0x7247c9, 0x7247c8, 180, "damaged bank (HID1 link 1 leads to no HCO1 bank)"}};
    const auto sound = file_bytes(shared_file("titles.hbook"));
    ScratchFile f("layout");
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        auto bytes = sound;
        ASSERT_EQ(replace_word(bytes, d.byte, d.now), d.was);
        f.write(bytes);
        ASSERT_EQ(open_and_read(f.path()), 0);
        EXPECT_EQ(hbook::warnings(), std::vector<std::string>{"object " + std::to_string(d.id) + ": " + d.why + ": skipped"});
        hbook::Axes axes;
        std::vector<std::string> tags;
        EXPECT_NE(hbook::hgive(d.id, axes), 0);
        EXPECT_EQ(hbook::hgiven(d.id, 200, tags), 0);
        const int others = static_cast<int>(hbook::hid1().size() + hbook::hid2().size()) +
                           (hbook::hgiven(1, 200, tags) > 0) + (hbook::hgiven(4, 200, tags) > 0) +
                           (hbook::hgiven(9, 200, tags) > 0) + (hbook::hgiven(24, 200, tags) > 0) +
                           (hbook::hgiven(80, 200, tags) > 0);
        EXPECT_EQ(others, 8);
        hbook::hrend();
    }
}

// The big-endian word w (from 0) of bytes.
std::uint32_t word_of(const std::vector<char>& bytes, std::size_t w) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < 4; ++k) u = u << 8 | static_cast<unsigned char>(bytes[4 * w + k]);
    return u;
}

// Word n (from 1) of the directory of a classic-layout file (lrecl words a record) that begins
// in record first: its records joined as its record list gives them.
std::uint32_t directory_word(const std::vector<char>& bytes, std::size_t lrecl, std::size_t first, std::size_t n) {
    const auto in_first = [&](std::size_t k) { return word_of(bytes, (first - 1) * lrecl + k - 1); };
    const std::size_t record = in_first(in_first(24) + 1 + (n - 1) / lrecl);
    return word_of(bytes, (record - 1) * lrecl + (n - 1) % lrecl);
}

// An object of a directory as the file holds it: its key's identifier, the file word (from 0)
// where its top bank's address lies, that address, one past its highest address, and its
// segments of addresses (lowest, one past the highest, the file word of the lowest).
struct Placed {
    int id = 0;
    std::size_t top = 0;
    std::int64_t address = 0, past = 0;
    std::vector<std::array<std::int64_t, 3>> segments;
    // The file byte of address at (which must lie in a segment).
    std::size_t byte(std::int64_t at) const {
        for (const auto& [lo, hi, word] : segments)
            if (at >= lo && at < hi) return 4 * static_cast<std::size_t>(word + at - lo);
        ADD_FAILURE() << "address " << at << " outside object " << id;
        return 0;
    }
    bool holds(std::int64_t at) const {
        return std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return at >= s[0] && at < s[1]; });
    }
};

// The objects of the directory that begins in record first, in key order. Each object is
// taken to run on in the record after its first, as those of options.hbook and two.hbook do;
// its head is its count of address words, its length, its top bank and pairs of lowest and
// one past the highest address.
std::vector<Placed> placed_objects(const std::vector<char>& bytes, std::size_t lrecl, std::size_t first) {
    const auto dir = [&](std::size_t n) { return directory_word(bytes, lrecl, first, n); };
    std::vector<Placed> out;
    for (std::size_t k = 0; k < dir(31); ++k) {
        const std::size_t key = dir(27) + 3 * k;
        if (dir(key + 2) != 0) continue;
        const std::uint32_t where = dir(dir(key) + 2);
        const std::size_t start = ((where >> 16) - 1) * lrecl + (where & 0xFFFFu) - 1;
        Placed p;
        p.id = static_cast<int>(dir(key + 1));
        p.address = word_of(bytes, start + 2);
        const std::size_t pairs = word_of(bytes, start) / 2;
        auto data = static_cast<std::int64_t>(start + 3 + 2 * pairs);
        for (std::size_t s = 0; s < pairs; ++s) {
            const std::int64_t lo = word_of(bytes, start + 3 + 2 * s);
            const std::int64_t hi = word_of(bytes, start + 4 + 2 * s);
            p.segments.push_back({lo, hi, data});
            data += hi - lo;
            p.past = std::max(p.past, hi);
        }
        p.top = p.byte(p.address) / 4;
        out.push_back(p);
    }
    return out;
}

const Placed& placed(const std::vector<Placed>& objects, int id) {
    return *std::find_if(objects.begin(), objects.end(), [&](const Placed& p) { return p.id == id; });
}

// The address of the bank reached from the top bank of p through the links via, each k > 0
// link k and 0 the next link.
std::int64_t bank_address(const std::vector<char>& bytes, const Placed& p, const std::vector<int>& via) {
    std::int64_t at = p.address;
    for (const int k : via) at = static_cast<std::int32_t>(word_of(bytes, p.byte(at - k) / 4));
    return at;
}

// Words are given from the address of a bank of the object, its top bank unless via leads on
// to another: 9 its status word (of a header; 8 is a bank's own), -k its link k, 0 its next
// link, 8 + k its data word k. Itself sets the word to that bank's own address.
constexpr int kStatus = 9;
enum class To { Value, Set, Clear, Itself, Past };
struct Change {
    int id;
    int at;
    To to;
    std::uint32_t v = 0;
    std::vector<int> via = {};
};

// Whether the change changed the word.
bool apply(std::vector<char>& bytes, const std::vector<Placed>& objects, const Change& c) {
    const Placed& p = placed(objects, c.id);
    const std::int64_t bank = bank_address(bytes, p, c.via);
    const std::size_t byte = p.byte(bank + c.at);
    const std::uint32_t was = word_of(bytes, byte / 4);
    std::uint32_t now = c.v;
    if (c.to == To::Set) now = was | c.v;
    if (c.to == To::Clear) now = was & ~c.v;
    if (c.to == To::Itself) now = static_cast<std::uint32_t>(bank);
    if (c.to == To::Past) now = static_cast<std::uint32_t>(p.past);
    return replace_word(bytes, byte, now) != now;
}

// A copy of a reference file with banks of objects of its top directory damaged: every object
// reads as the description says, but those named, which are skipped or read with the warnings
// given.
struct DamagedTop {
    const char* what;
    std::vector<Change> changes;
    std::vector<std::string> warnings;
    std::set<int> skipped;
};

void expect_damaged_top(const std::string& name, std::size_t objects_in_top, const std::vector<DamagedTop>& damages) {
    const auto sound = file_bytes(shared_file(name + ".hbook"));
    const auto objects = placed_objects(sound, 1024, 2);
    ASSERT_EQ(objects.size(), objects_in_top);
    const ReadBack top = read_description(shared_file(name + ".txt")).front();
    ScratchFile f(name);
    for (const DamagedTop& d : damages) {
        SCOPED_TRACE(d.what);
        auto bytes = sound;
        for (const Change& c : d.changes) ASSERT_TRUE(apply(bytes, objects, c));
        f.write(bytes);
        expect_read_back(f.path(), top, d.warnings, d.skipped);
    }
}

// Copies of options.hbook with one object's status bits or header links changed: every other
// object reads as the description says, and the changed one is read with a warning that names
// the bits not known, or skipped with one that names what is damaged.
TEST(HbookReader, OptionBitsAndBrokenLinksOfOneObject) {
    SKIP_WITHOUT_SHARED_DATA();
    expect_damaged_top("options", 25, {
        {"a bit not known on a 1-D (HSCALE's, known on a 2-D only)",
         {{101, kStatus, To::Set, 0x40000}},
         {"object 101: 1-D histogram: status bits 0x40000 not known; contents read"},
         {}},
        {"display bits and extremes set on plain histograms",
         {{9, kStatus, To::Set, 0x2200400}, {19, kStatus, To::Set, 0x180080}},
         {},
         {}},
        {"stored errors with their bit cleared, and the bit set without them",
         {{12, kStatus, To::Clear, 0x100}, {7, kStatus, To::Set, 0x100}},
         {"object 7: damaged bank (status bit 9 without the HI1E bank of stored errors): skipped"},
         {7}},
        {"a projection link broken",
         {{210, -2, To::Value, 0xFFFFFFFF}},
         {"object 210: damaged bank (HID2 link 2 leads to no PROX bank): skipped"},
         {210}},
        {"slices past the object", {{212, -4, To::Past}}, {"object 212: damaged bank (HID2 link 4 leads to no SLIX bank of slices): skipped"}, {212}},
        {"a bit not known (HBIGBI's, known on a 1-D only) and bands linked to the header",
         {{214, kStatus, To::Set, 0x10000}, {214, -6, To::Itself}},
         {"object 214: 2-D histogram: status bits 0x10000 not known; damaged bank (HID2 link 6 leads to no BANX band): skipped"},
         {214}},
        {"no contents", {{8, -1, To::Value, 0}}, {"object 8: damaged bank (HID2 link 1 leads to no HCO2 bank): skipped"}, {8}},
        {"HBARX after a projection: bit 9 without HI2E, a bank on the projection's next link",
         {{210, kStatus, To::Set, 0x100}, {210, 0, To::Itself, 0, {2}}, {211, -1, To::Value, 0xFFFFFFFF, {3}}},
         {},
         {}}});
}

// Copies of given10.hbook: a range HBOOK fixed (HID1 word 6 left 0, bit 5 clear) is read only
// with its lower edge below its upper and exactly the bins its contents bank holds; a word 6 of
// 0 on a 2-D is damage; HOPERA's bit 10 on a 2-D asks for its HI2E bank where HBARX's bit 9
// alone does not. NaN is spelt as the program spells it.
TEST(HbookReader, FixedRangesAndTwoDErrorsOfGiven10) {
    SKIP_WITHOUT_SHARED_DATA();
    const auto id21 = [](const char* why) { return std::string("object 21: damaged bank (") + why + "): skipped"; };
    expect_damaged_top("given10", 6, {
        {"edges swapped; a 2-D's x word 0; bit 10 without HI2E; HBIGBI's bit on a 2-D",
         {{21, 12, To::Value, 0x40A00000}, {21, 13, To::Value, 0x40000000}, {23, 14, To::Value, 0},
          {20, kStatus, To::Set, 0x200}, {23, kStatus, To::Set, 0x10000}},
         {"object 20: damaged bank (status bit 10 without the HI2E bank of stored errors): skipped",
          id21("HID1 of 30 bins on [5, 2] where its word 6 gives 0 bins a unit"),
          "object 23: 2-D histogram: status bits 0x10000 not known; damaged bank (HID2 x axis of 2 bins on [0, 1] where its word 6 gives "
          "0 bins a unit): skipped"},
         {20, 21, 23}},
        {"equal edges", {{21, 12, To::Value, 0x40A00000}}, {id21("HID1 of 30 bins on [5, 5] where its word 6 gives 0 bins a unit")}, {21}},
        {"a NaN edge, negative", {{21, 13, To::Value, 0xFFC00000}}, {id21("HID1 of 30 bins on [2, NaN] where its word 6 gives 0 bins a unit")}, {21}},
        {"a bin fewer, the contents bank running on in a word of 0",
         {{21, 11, To::Value, 29}, {21, 8 + 40, To::Value, 0, {1}}},
         {id21("HCO1 of 40 data words where 39 belong")},
         {21}},
        {"a bin more", {{21, 11, To::Value, 31}}, {id21("HCO1 of 40 data words where 41 belong")}, {21}}});
}

// A copy of a reference file (with //TOP and one subdirectory) with banks of its objects
// damaged: every object reads as the description says, but those named, which are skipped or
// read with the warnings given.
struct DamagedCopy {
    const char* what;
    std::size_t dir;  // 0 //TOP, 1 the subdirectory
    std::vector<Change> changes;
    std::vector<std::string> warnings;
    std::set<int> skipped;
};

void expect_damaged_copies(const std::string& name, std::size_t objects_in_both, const std::vector<DamagedCopy>& damages) {
    const auto sound = file_bytes(shared_file(name + ".hbook"));
    const std::size_t sub = directory_word(sound, 1024, 2, directory_word(sound, 1024, 2, 26) + 5) & 0x3FFFFu;
    const std::vector<Placed> objects[] = {placed_objects(sound, 1024, 2), placed_objects(sound, 1024, sub)};
    ASSERT_EQ(objects[0].size() + objects[1].size(), objects_in_both);
    const auto described = read_description(shared_file(name + ".txt"));
    ASSERT_EQ(described.size(), 2u);
    ScratchFile f(name);
    for (const DamagedCopy& d : damages) {
        SCOPED_TRACE(d.what);
        auto bytes = sound;
        for (const Change& c : d.changes) ASSERT_TRUE(apply(bytes, objects[d.dir], c));
        f.write(bytes);
        for (std::size_t dir = 0; dir < 2; ++dir)
            expect_read_back(f.path(), described[dir], dir == d.dir ? d.warnings : std::vector<std::string>{},
                             dir == d.dir ? d.skipped : std::set<int>{});
    }
}

// Copies of kinds.hbook with a bank of one object damaged, in //TOP or //TOP/PACK: packed
// channels of bits a channel HBOOK never writes, or of a count that does not fit the bank;
// variable bins without their edges; profiles without one of their three banks, of banks of
// other lengths, of options not known; axis words that disagree with the header's own bins a
// unit; and banks on the links that are not followed, which change nothing. Every other
// object reads as the description says.
TEST(HbookReader, DamagedBanksOfEveryKind) {
    SKIP_WITHOUT_SHARED_DATA();
    expect_damaged_copies("kinds", 36, {
        {"bits a channel 0, 17, 31 and past 32",
         0,
         {{7, 9, To::Value, 0, {1}}, {127, 9, To::Value, 17, {1}}, {22, 9, To::Value, 31, {1}}, {65, 9, To::Value, 33, {1}}},
         {"object 7: damaged bank (HCO1 of 0 bits a channel): skipped", "object 22: damaged bank (HCO2 of 31 bits a channel): skipped",
          "object 65: damaged bank (HCO1 of 33 bits a channel): skipped", "object 127: damaged bank (HCO1 of 17 bits a channel): skipped"},
         {7, 22, 65, 127}},
        {"bits a channel that do not fit the bank: 32 and 16 for 12 and 3",
         0,
         {{4095, 9, To::Value, 32, {1}}, {15, 9, To::Value, 16, {1}}},
         {"object 15: damaged bank (HCO1 of 9 data words where 11 belong): skipped",
          "object 4095: damaged bank (HCO1 of 22 data words where 35 belong): skipped"},
         {15, 4095}},
        {"variable bins: edges one short, no edges, no link for them",
         0,
         {{61, 7, To::Value, 3, {2}}, {62, -2, To::Value, 0}, {64, 5, To::Value, 1}},
         {"object 61: damaged bank (HBIN of 3 data words where 4 belong): skipped",
          "object 62: damaged bank (HID1 link 2 leads to no HBIN bank): skipped", "object 64: damaged bank (HID1 of 1 links): skipped"},
         {61, 62, 64}},
        {"variable bins' bit cleared: the edges on link 2 are passed over, as the contents give the same values", 0,
         {{64, kStatus, To::Clear, 0x20}}, {}, {}},
        {"profiles: no HI1E, HI1E one short, a status without bit 8",
         0,
         {{51, 0, To::Value, 0, {1}}, {52, 7, To::Value, 5, {1, 0}}},
         {"object 51: damaged bank (HCOP next link leads to no HI1E bank): skipped",
          "object 52: damaged bank (HI1E of 5 data words where 6 belong): skipped"},
         {51, 52}},
        {"profiles: HI1E linked to itself, options not known, no HI1N",
         1,
         {{8, 0, To::Itself, 0, {1, 0}}, {7, 8, To::Value, 3, {1, 0}}, {6, 8, To::Value, 5, {1, 0}}, {40, 0, To::Value, 0, {1, 0}}},
         {"object 6: damaged bank (HI1E of profile option 5): skipped", "object 7: damaged bank (HI1E of profile option 3): skipped",
          "object 8: damaged bank (HI1E next link leads to no HI1N bank): skipped",
          "object 40: damaged bank (HI1E next link leads to no HI1N bank): skipped"},
         {6, 7, 8, 40}},
        {"a profile whose status lacks bit 8", 1, {{8, kStatus, To::Clear, 0x80}}, {"object 8: damaged bank (status word 0x101 is not a profile's): skipped"}, {8}},
        {"banks on links not followed: HFUN and HAUT with their bits, HCOP's links, the next links of HBIN, HI1N and HI2E",
         1,
         {{20, -1, To::Itself, 0, {1}}, {20, -2, To::Value, 0xFFFFFFFF, {1}}, {20, kStatus, To::Set, 0x810}, {40, -2, To::Value, 12345, {1}},
          {50, 0, To::Itself, 0, {2}}, {6, 0, To::Itself, 0, {1, 0, 0}}, {23, 0, To::Itself, 0, {1, 0}}},
         {},
         {}},
        {"axis words that disagree with the bins a unit (word 6): a NaN edge, an edge on the other, one past it, a bin more, "
         "a profile's edge, a 2-D's y count, infinite edges",
         0,
         {{2, 12, To::Value, 0x7FC00000}, {5, 12, To::Value, 0x40400000}, {7, 12, To::Value, 0x42C80000}, {15, 11, To::Value, 5},
          {52, 13, To::Value, 0x40800000}, {22, 15, To::Value, 5}, {100, 13, To::Value, 0x7F800000}, {127, 12, To::Value, 0xFF800000}},
         {"object 2: damaged bank (HID1 of 7 bins on [NaN, 0] where its word 6 gives 1 bins a unit): skipped",
          "object 5: damaged bank (HID1 of 3 bins on [3, 3] where its word 6 gives 1 bins a unit): skipped",
          "object 7: damaged bank (HID1 of 12 bins on [100, 12] where its word 6 gives 1 bins a unit): skipped",
          "object 15: damaged bank (HID1 of 5 bins on [0, 4] where its word 6 gives 1 bins a unit): skipped",
          "object 22: damaged bank (HID2 y axis of 5 bins on [0, 4] where its word 10 gives 1 bins a unit): skipped",
          "object 52: damaged bank (HIDP of 6 bins on [-3, 4] where its word 6 gives 1 bins a unit): skipped",
          "object 100: damaged bank (HID1 of 3 bins on [0, Inf] where its word 6 gives 1 bins a unit): skipped",
          "object 127: damaged bank (HID1 of 9 bins on [-Inf, 4.5] where its word 6 gives 1 bins a unit): skipped"},
         {2, 5, 7, 15, 22, 52, 100, 127}},
        {"a bins a unit one unit off in its last place, as a machine of longer reals may round it: read", 0,
         {{100, 14, To::Value, 0x3F800001}, {22, 18, To::Value, 0x3F7FFFFF}}, {}, {}}});
}

// labels.hbook: label banks pass over, and so do the links that hold them, but the words read
// are checked as on any histogram: HFC1's contents bank, longer than its channels, must run on
// in words of 0; a 'TABL' 2-D (status bit 3 alone) takes no bit of a 1-D; an axis HLABEL
// renumbered runs from 1 to n + 1.
TEST(HbookReader, DamagedLabelledHistograms) {
    SKIP_WITHOUT_SHARED_DATA();
    expect_damaged_copies(
        "labels", 49,
        {{"HFC1's room for more bins not 0; bit 1 beside 'TABL'; a relabelled axis one bin short; a label link past the object",
          1,
          {{31, 8 + 111, To::Value, 1, {1}}, {71, kStatus, To::Set, 0x1}, {44, 15, To::Value, 4}, {21, -8, To::Past}},
          {"object 31: damaged bank (HCO1 of 111 data words where 13 belong): skipped",
           "object 44: damaged bank (HID2 y axis of 4 bins on [1, 6] where its word 10 gives 5 bins a unit): skipped",
           "object 71: damaged bank (status word 0x5 is not a 2-D histogram's): skipped"},
          {31, 44, 71}}});
}

// A directory that does not hold together fails the call that reads it, and failure() says
// which directory and which word: in two.hbook the top directory's layout (word 16) and its
// words a key (word 32); in dirnames.hbook the length of //TOP's first subdirectory's name.
TEST(HbookReader, DamagedDirectoriesSayWhichWord) {
    SKIP_WITHOUT_SHARED_DATA();
    struct Damage {
        const char* file;
        std::size_t byte;
        std::uint32_t now;
        int (*call)();
        const char* why;
    };
    const Damage damages[] = {
        {"two.hbook", 4 * (1024 + 15), 2, [] { return 0; }, "the directory in record 2: word 16 (its layout) is 2"},
        {"two.hbook", 4 * (1024 + 31), 3, [] { return hbook::hrin(); }, "the directory //TOP in record 2: word 32 (words a key) is 3"},
        {"dirnames.hbook", 0, 0, [] { return hbook::hcdir("//TOP/RUN1"); },
         "the directory //TOP in record 2: subdirectory 1: a name of 0 characters"}};
    ScratchFile f("directories");
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.why);
        auto bytes = file_bytes(shared_file(d.file));
        // dirnames: the name length of the first entry of //TOP's subdirectory list (word LS + 4).
        const std::size_t byte = d.byte != 0 ? d.byte : 4 * (1024 + directory_word(bytes, 1024, 2, 26) + 3);
        replace_word(bytes, byte, d.now);
        f.write(bytes);
        hbook::hlimit(7500000);
        int lrecl = 0;
        ASSERT_EQ(hbook::rzopen(kUnit, f.path(), lrecl), 0);
        const int opened = hbook::hropen(kUnit, f.path(), lrecl);
        EXPECT_NE(opened == 0 ? d.call() : opened, 0);
        EXPECT_EQ(hbook::failure(), d.why);
        hbook::hrend();
    }
}

// A key given the identifier of another object's key, in two.hbook (key words 2074-2075: id 3
// set to id 2): the second key of identifier 2 is refused with a warning, whether the 1-D's own
// identifier still says 3 or says 2 as well, and the first is read.
TEST(HbookReader, KeysThatDisagreeWithTheirObjects) {
    SKIP_WITHOUT_SHARED_DATA();
    auto bytes = file_bytes(shared_file("two.hbook"));
    const Placed third = placed(placed_objects(bytes, 1024, 2), 3);
    // The key first, then the 1-D's own identifier as well: each word from 3 to 2.
    const std::size_t damages[] = {4 * 2074, third.byte(third.address + 3)};
    ScratchFile f("keys");
    for (const std::size_t byte : damages) {
        SCOPED_TRACE(byte);
        ASSERT_EQ(replace_word(bytes, byte, 2), 3u);
        f.write(bytes);
        ASSERT_EQ(open_and_read(f.path()), 0);
        EXPECT_EQ(hbook::warnings(), std::vector<std::string>{"object 2: a second key names it: skipped"});
        EXPECT_EQ(hbook::hid1(), std::vector<int>{1});
        EXPECT_EQ(hbook::hid2(), std::vector<int>{2});
        hbook::hrend();
    }
}

// Every key's object is read under the key's identifier, whatever identifier its header holds:
// HRENID renames keys and leaves the banks as they were booked (given11: keys 1200 and 4000
// holding banks 12 and 40). So a header given another identifier changes nothing (given11's
// 2-D, its header's identifier at file word 3238), and a profile's key given a new identifier
// reads the profile under it (profiles.hbook: profile 31's key identifier at word 2078). A key
// that leads to the banks another key leads to costs its own object alone: the banks are the
// key's that names the identifier they hold, or, when none does, the first's in the key area
// (given11's keys from file word 2067, three words each: cycle offset, identifier, number);
// so does a second key of one identifier.
TEST(HbookReader, RenamedKeysAndKeysThatLeadElsewhere) {
    SKIP_WITHOUT_SHARED_DATA();
    struct Damage {
        const char* file;
        std::size_t word;  // from 0
        std::uint32_t now;
        std::size_t copied;  // when not 0, the word whose value it takes instead
        const char* warning;
        int gone;               // the identifier the sound file reads and this one skips
        std::pair<int, int> renamed;  // the identifier the sound file reads, and this one
    };
    const Damage damages[] = {{"given11", 2070, 2045, 0, "key 1200 holds object 5: skipped", 1200, {}},
                              {"given11", 2073, 0, 2070, "key 4000 holds object 1200: skipped", 4000, {}},
                              {"given11", 2074, 5, 0, "object 5: a second key names it: skipped", 4000, {}},
                              {"given11", 3238, 5, 0, nullptr, 0, {}},
                              {"given11", 3238, 1200, 0, nullptr, 0, {}},
                              {"profiles", 2078, 3100, 0, nullptr, 0, {31, 3100}}};
    const auto read_ids = [] {
        std::vector<int> ids = hbook::hid1();
        for (const int id : hbook::hid2()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ScratchFile f("renamed");
    for (const Damage& d : damages) {
        SCOPED_TRACE(std::string(d.file) + " word " + std::to_string(d.word));
        const std::string sound = shared_file(std::string(d.file) + ".hbook");
        ASSERT_EQ(open_and_read(sound), 0);
        EXPECT_TRUE(hbook::warnings().empty());
        std::vector<int> others = read_ids();
        const auto [from, to] = d.renamed;
        hbook::Axes was;
        const int was_entries = hbook::hnoent(from);
        if (from != 0) {
            ASSERT_EQ(hbook::hgive(from, was), 0);
        }
        hbook::hrend();
        if (d.gone != 0) {
            ASSERT_EQ(std::erase(others, d.gone), 1u);
        }
        if (from != 0) std::replace(others.begin(), others.end(), from, to);
        std::sort(others.begin(), others.end());
        auto bytes = file_bytes(sound);
        std::uint32_t now = d.now;
        if (d.copied != 0) replace_word(bytes, 4 * d.copied, now = replace_word(bytes, 4 * d.copied, 0));
        ASSERT_NE(replace_word(bytes, 4 * d.word, now), now);
        f.write(bytes);
        ASSERT_EQ(open_and_read(f.path()), 0);
        EXPECT_EQ(hbook::warnings(), d.warning ? std::vector<std::string>{d.warning} : std::vector<std::string>{});
        EXPECT_EQ(read_ids(), others);
        if (from != 0) {
            hbook::Axes axes;
            ASSERT_EQ(hbook::hgive(to, axes), 0);
            EXPECT_EQ(std::tie(axes.title, axes.nx, axes.xmin, axes.xmax), std::tie(was.title, was.nx, was.xmin, was.xmax));
            EXPECT_EQ(hbook::hnoent(to), was_entries);
        }
        hbook::hrend();
    }
}

// A key whose cycle does not hold together, in two.hbook (key area from file word 2067, the
// cycles of keys 1, 2 and 3 from words 3068, 3064 and 3060): the key's object is skipped with a
// warning, and the other two are read.
TEST(HbookReader, DamagedCyclesCostTheirOwnObject) {
    SKIP_WITHOUT_SHARED_DATA();
    const auto sound = file_bytes(shared_file("two.hbook"));
    struct Damage {
        const char* what;
        std::size_t word;
        std::uint32_t now;
        int id;
    };
    const Damage damages[] = {{"a cycle offset past the directory", 2073, 0x7FFFFFFF, 3},
                              {"a cycle's first record 0", 3066, 0x00000001, 2},
                              {"a cycle's length not the object's", 3071, 0x00100049, 1}};
    ScratchFile f("cycle");
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        auto bytes = sound;
        ASSERT_NE(replace_word(bytes, 4 * d.word, d.now), d.now);
        f.write(bytes);
        ASSERT_EQ(open_and_read(f.path()), 0);
        EXPECT_EQ(hbook::warnings(), std::vector<std::string>{"object " + std::to_string(d.id) +
                                                              ": its key's cycle leads to no object that holds together: skipped"});
        std::vector<int> ids = hbook::hid1();
        for (const int id : hbook::hid2()) ids.push_back(id);
        std::vector<int> others{1, 3, 2};
        std::erase(others, d.id);
        EXPECT_EQ(ids, others);
        std::vector<std::string> lines;
        ASSERT_EQ(hbook::hldir([&](const std::string& line) { lines.push_back(line); }), 0);
        EXPECT_EQ(lines[2 + static_cast<std::size_t>(d.id)], "          " + std::to_string(d.id) + " (?)   ");
        hbook::hrend();
    }
}

// rwn.hbook's header (HIDN at file word 4107, its one buffer HCON at 3095) made to count
// 2^31 - 2 buffers written under keys of their own, none of which the file has, each of one
// row: the missing buffers are warned of as one run, and the ntuple keeps the row its header
// holds, without a pass or a word set aside for each buffer the count names.
TEST(HbookReader, BufferCountsBeyondTheKeysCostNoWorkOfTheirOwn) {
    SKIP_WITHOUT_SHARED_DATA();
    auto bytes = file_bytes(shared_file("rwn.hbook"));
    const auto data_word = [](std::size_t k) { return 4 * (4106 + 8 + k); };
    ASSERT_EQ(replace_word(bytes, data_word(3), 0x7FFFFFFF), 5u);   // events
    ASSERT_EQ(replace_word(bytes, data_word(4), 3), 999u);          // buffer words: a row
    ASSERT_EQ(replace_word(bytes, data_word(6), 0x7FFFFFFE), 0u);   // buffers under keys
    ASSERT_EQ(replace_word(bytes, data_word(7), 4), 16u);           // the header's buffer: a row
    ASSERT_EQ(replace_word(bytes, 4 * (3094 + 7), 3), 999u);        // its HCON's length
    ScratchFile f("counts");
    f.write(bytes);
    ASSERT_EQ(open_and_read(f.path()), 0);
    EXPECT_EQ(hbook::warnings(),
              std::vector<std::string>{"object 10: buffers 1 to 2147483646 (rows 1 to 2147483646): no key: skipped"});
    char type = ' ';
    int columns = 0, events = 0;
    ASSERT_EQ(hbook::hlattr(10, type, columns, events), 0);
    EXPECT_EQ(std::tuple(columns, events), std::tuple(3, 1));
    std::vector<float> row(3);
    ASSERT_EQ(hbook::hgnf(10, 1, row), 0);
    EXPECT_EQ(row, std::vector<float>({1.0f, 10.5f, -0.25f}));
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

// The whole tree of dirnames.hbook listed and each of its directories made current, with each
// word of every directory record at the extremes: a listing, or a refusal, never a crash.
TEST(HbookReaderFuzz, DirectoryTreeWithExtremeWords) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("tree");
    const auto bytes = file_bytes(shared_file("dirnames.hbook"));
    const char* const paths[] = {"//TOP/RUN1/SET2", "//TOP/2024", "//TOP/A_B", "//TOP/X-Y", "//TOP/calib"};
    for (const std::size_t rec : {2, 3, 6, 9, 12, 15, 18, 21, 24, 27})
        for (std::size_t w = (rec - 1) * 1024; w < rec * 1024; ++w)
            for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
                auto copy = bytes;
                for (int k = 0; k < 4; ++k) copy[4 * w + static_cast<std::size_t>(k)] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
                f.write(copy);
                int lrecl = 0;
                if (hbook::rzopen(kUnit, f.path(), lrecl) != 0 || hbook::hropen(kUnit, f.path(), lrecl) != 0) continue;
                (void)hbook::hldir([](const std::string&) {});
                for (const char* path : paths)
                    if (hbook::hcdir(path) == 0) (void)hbook::hrin();
                hbook::hrend();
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

// Every value the reader gives for histogram id: HSTATI first (three values), then title, axes,
// entries, every channel and error, and the channels outside the range.
std::vector<float> histogram_values(int id) {
    hbook::Axes a;
    if (hbook::hgive(id, a) != 0) return {};
    std::vector<float> v{hbook::hstati(id, 1), hbook::hstati(id, 2), hbook::hstati(id, 3)};
    for (const char c : a.title) v.push_back(static_cast<float>(c));
    v.insert(v.end(), {float(a.nx), a.xmin, a.xmax, float(a.ny), a.ymin, a.ymax, float(hbook::hnoent(id))});
    std::vector<float> cells(static_cast<std::size_t>(a.nx) * static_cast<std::size_t>(std::max(a.ny, 1)));
    (void)hbook::hunpak(id, cells);
    v.insert(v.end(), cells.begin(), cells.end());
    (void)hbook::hunpke(id, cells);
    v.insert(v.end(), cells.begin(), cells.end());
    if (a.ny == 0) v.insert(v.end(), {hbook::hi(id, 0), hbook::hi(id, a.nx + 1)});
    for (int j = 0; j <= a.ny + 1 && a.ny > 0; ++j)
        for (int i = 0; i <= a.nx + 1; i += (j == 0 || j == a.ny + 1 ? 1 : a.nx + 1)) v.push_back(hbook::hij(id, i, j));
    return v;
}

// The values of every histogram of a directory, by identifier, and the warnings: nullopt
// when the file cannot be read.
struct DirectoryValues {
    std::map<int, std::vector<float>> values;
    std::vector<std::string> warnings;
};
std::optional<DirectoryValues> directory_values(const std::string& path, const std::string& dir) {
    hbook::hlimit(7500000);
    int lrecl = 0;
    if (hbook::rzopen(kUnit, path, lrecl) != 0 || hbook::hropen(kUnit, path, lrecl) != 0) return std::nullopt;
    DirectoryValues out;
    if (hbook::hcdir(dir) == 0 && hbook::hrin() == 0) {
        for (const auto& ids : {hbook::hid1(), hbook::hid2()})
            for (const int id : ids) out.values[id] = histogram_values(id);
        out.warnings = hbook::warnings();
    }
    hbook::hrend();
    return out;
}

// The banks of object p as the file holds them: the top bank, then every bank inside the
// object that a link or a next link reaches (but the top bank's next link, which leads out of
// it); each as the links from the top bank that reach it.
std::vector<std::vector<int>> object_banks(const std::vector<char>& bytes, const Placed& p) {
    std::vector<std::vector<int>> banks{{}};
    std::vector<std::int64_t> seen{p.address};
    for (std::size_t k = 0; k < banks.size(); ++k) {
        const std::int64_t at = bank_address(bytes, p, banks[k]);
        const auto nl = static_cast<int>(word_of(bytes, p.byte(at + 5) / 4));
        for (int j = k == 0 ? 1 : 0; j <= nl; ++j) {
            const std::int64_t to = static_cast<std::int32_t>(word_of(bytes, p.byte(at - j) / 4));
            if (to == 0 || !p.holds(to) || std::find(seen.begin(), seen.end(), to) != seen.end()) continue;
            seen.push_back(to);
            banks.push_back(banks[k]);
            banks.back().push_back(j);
        }
    }
    return banks;
}

// Every histogram of options.hbook, kinds.hbook and labels.hbook (both directories of each)
// with each bit of its status word turned over in turn, and in every bank of it each link and
// next link set to 0 (but where that is a sound file's), -1, past the object and to the bank
// itself, its name, link count and length to 0, -1 and the largest word, the bits a channel of
// every contents bank to 0, 17, 33 and -1, and the characters a label and the label count of
// every label bank to values HLABEL never writes: the histogram reads as in the sound file, or
// a warning names it (and it is then read as in the sound file or not at all); every other
// histogram reads as in the sound file. Bit 7 ('STAT') changes where HSTATI takes its values
// from, and nothing else.
TEST(HbookReaderFuzz, StatusBitsLinksAndBankWordsOfEveryKind) {
    SKIP_WITHOUT_SHARED_DATA();
    ScratchFile f("kinds_fuzz");
    int wrong = 0;
    const std::map<std::string, std::string> subdirectories{
        {"options.hbook", "//TOP/OPTS"}, {"kinds.hbook", "//TOP/PACK"}, {"labels.hbook", "//TOP/LAB"}};
    for (const auto& [file, sub] : subdirectories) {
        const auto sound = file_bytes(shared_file(file));
        const std::size_t below = directory_word(sound, 1024, 2, directory_word(sound, 1024, 2, 26) + 5) & 0x3FFFFu;
        for (const auto& [dir, first] : {std::pair<std::string, std::size_t>{"//TOP", 2}, {sub, below}}) {
            SCOPED_TRACE(file + " " + dir);
            const auto reference = directory_values(shared_file(file), dir);
            ASSERT_TRUE(reference);
            ASSERT_TRUE(reference->warnings.empty());
            const auto objects = placed_objects(sound, 1024, first);
            ASSERT_EQ(objects.size(), reference->values.size());
            for (const Placed& p : objects) {
                const std::uint32_t status = word_of(sound, p.top + kStatus);
                std::vector<Change> changes;
                for (int b = 0; b < 32; ++b) changes.push_back({p.id, kStatus, To::Value, status ^ (1u << b)});
                for (const std::vector<int>& via : object_banks(sound, p)) {
                    const std::size_t at = p.byte(bank_address(sound, p, via)) / 4;
                    const auto nl = static_cast<int>(word_of(sound, at + 5));
                    // HBAR2 sets no bit, so an HCO2 whose next link is 0 is one without stored
                    // errors, as HBOOK writes it.
                    const bool hbar2 = word_of(sound, at + 4) == 0x48434F32u && (status & 0x100u) == 0;  // HCO2
                    for (int k = via.empty() ? 1 : 0; k <= nl; ++k)
                        for (const To to : {To::Value, To::Itself, To::Past}) {
                            if (!(hbar2 && k == 0)) changes.push_back({p.id, -k, to, 0, via});
                            if (to == To::Value) changes.push_back({p.id, -k, to, 0xFFFFFFFFu, via});
                        }
                    for (const int word : {4, 5, 7})
                        for (const std::uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) changes.push_back({p.id, word, To::Value, v, via});
                    if (!via.empty() && nl == 2 && word_of(sound, at + 7) >= 2)
                        for (const std::uint32_t v : {0u, 17u, 33u, 0xFFFFFFFFu}) changes.push_back({p.id, 9, To::Value, v, via});
                    // The labels' banks, which are passed over: characters a label other than
                    // 16, label counts beyond the bank.
                    if (const std::uint32_t name = word_of(sound, at + 4); name == 0x484C4358u || name == 0x484C4359u) {  // HLCX, HLCY
                        for (const std::uint32_t v : {0u, 17u, 0xFFFFFFFFu}) changes.push_back({p.id, 9, To::Value, v, via});
                        for (const std::uint32_t v : {word_of(sound, at + 7), 0xFFFFFFFFu, 0x7FFFFFFFu})
                            changes.push_back({p.id, 10, To::Value, v, via});
                    }
                }
                for (const Change& c : changes) {
                    auto bytes = sound;
                    if (!apply(bytes, objects, c)) continue;
                    f.write(bytes);
                    const auto got = directory_values(f.path(), dir);
                    const std::string named = "object " + std::to_string(p.id);
                    bool right = got.has_value();
                    for (const std::string& w : got ? got->warnings : std::vector<std::string>{})
                        right = right && (w.starts_with(named + ":") || w.starts_with(named + " is of a kind"));
                    for (const auto& [id, values] : right ? reference->values : std::map<int, std::vector<float>>{}) {
                        const auto it = got->values.find(id);
                        if (it == got->values.end()) {
                            right = right && id == p.id && !got->warnings.empty();
                            continue;
                        }
                        const bool fill_sums = id == p.id && c.via.empty() && c.at == kStatus && (status ^ c.v) == 0x40u;
                        const std::size_t from = fill_sums ? 3 : 0;  // HSTATI aside
                        right = right && it->second.size() == values.size() &&
                                std::equal(values.begin() + static_cast<std::ptrdiff_t>(from), values.end(),
                                           it->second.begin() + static_cast<std::ptrdiff_t>(from));
                    }
                    if (!right) {
                        ++wrong;
                        ADD_FAILURE() << "object " << p.id << " bank " << c.via.size() << " word " << c.at << " to "
                                      << static_cast<int>(c.to) << " " << c.v;
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
