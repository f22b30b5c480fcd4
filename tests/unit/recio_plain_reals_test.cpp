// The quick routes of list-directed input and output: a real in its plain form read by
// from_chars must be the value strtod gives (bit for bit, ties, subnormals, the edges of the
// range, long mantissas, D exponents), a record of plain numbers must give what list_input
// gives and leave every other form to it, the records of a file read in blocks must be those
// that read_record gives, the unit left after the last one taken; the list form of a real
// and the digits of formatted output must be printf's.
#include "platform/format_edit.h"
#include "platform/list_directed.h"
#include "platform/recio.h"
#include "recio_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using recio::Read;

// What strtod (strtof) makes of the text as the classic reading understands it: D and Q
// exponents are E exponents, and a sign alone begins an exponent.
std::string as_c_text(const std::string& t) {
    std::string c;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch == 'd' || ch == 'D' || ch == 'q' || ch == 'Q') {
            c.push_back('e');
        } else if ((ch == '+' || ch == '-') && i > 0 && (std::isdigit(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '.')) {
            c += 'e';
            c.push_back(ch);
        } else {
            c.push_back(ch);
        }
    }
    return c;
}

void expect_as_strtod(const std::string& text) {
    const std::string c = as_c_text(text);
    char* end = nullptr;
    const double want = std::strtod(c.c_str(), &end);
    ASSERT_EQ(*end, '\0') << text;
    double got = -12345;
    ASSERT_EQ(recio::edit::read_list_real(text, false, got), 0) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << text;
    const float want_single = std::strtof(c.c_str(), nullptr);
    double got_single = -12345;
    ASSERT_EQ(recio::edit::read_list_real(text, true, got_single), 0) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(got_single)), std::bit_cast<std::uint32_t>(want_single))
        << text;
}

TEST(RecioPlainReals, HostileTextsRoundAsStrtod) {
    const char* texts[] = {
        // ties: 2^53 + 1, halfway between 1 and the next double, just off it either way
        "9007199254740993", "9007199254740995", "1.00000000000000011102230246251565404236316680908203125",
        "1.00000000000000011102230246251565404236316680908203124",
        "1.00000000000000011102230246251565404236316680908203126", "0.500000000000000027755575615628913510590791702270507812",
        // subnormals and the edges of the range
        "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "4.94e-324",
        "2.2250738585072009e-308", "2.2250738585072014e-308", "2.2250738585072011e-308", "1e-310", "-1e-320",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e308", "1e309", "-1e400",
        "1e-400", "1D-99999", "1e99999", "0e999999", "-0", "-0.0E-5", "0", "000000.0000000",
        // long mantissas
        "123456789012345678901234567890", "0.1000000000000000055511151231257827021181583404541015625",
        "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706",
        "00000000000000000000000000000000000000000000000000000000000000000000000001.5",
        // the spellings of classic input
        "+1.5", "-.5", "5.", ".5E1", "1.5D+03", "1.5d-3", "2.5Q2", "1.5+3", "1.5-3", "-7E+0", "+.0", "1E0001",
    };
    for (const char* t : texts) expect_as_strtod(t);
}

TEST(RecioPlainReals, RandomValuesAndDigitStringsRoundAsStrtod) {
    std::mt19937_64 rng(20260117);
    char buf[128];
    for (int i = 0; i < 40000; ++i) {
        // any finite double, written with 17, 19 and 25 significant digits
        double x = 0;
        do {
            x = std::bit_cast<double>(rng());
        } while (!std::isfinite(x));
        const int digits = i % 3 == 0 ? 16 : (i % 3 == 1 ? 18 : 24);
        std::snprintf(buf, sizeof buf, "%.*e", digits, x);
        expect_as_strtod(buf);
        // random digits with a point somewhere and an exponent near the ends of the range
        std::string t;
        const int n = 1 + static_cast<int>(rng() % 40);
        const int point = static_cast<int>(rng() % static_cast<std::uint64_t>(n + 1));
        for (int k = 0; k < n; ++k) {
            if (k == point) t.push_back('.');
            t.push_back(static_cast<char>('0' + rng() % 10));
        }
        const long e = static_cast<long>(rng() % 700) - 350;
        t += (i % 2 == 0 ? "E" : "D") + std::to_string(e);
        expect_as_strtod(t);
    }
}

TEST(RecioPlainReals, NotRealsStayRefused) {
    for (const char* t : {"", "+", "-", ".", "e5", "1e", "1e+", "1.5*2", "1..5", "1.5e5.5", "+-1", "-+1", "0x10",
                          "1,5", "1 5", "TRUE", "1.5DD3"}) {
        double v = 0;
        EXPECT_NE(recio::edit::read_list_real(t, false, v), 0) << t;
    }
    double v = 0;
    ASSERT_EQ(recio::edit::read_list_real("-nan", false, v), 0);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_FALSE(std::signbit(v));
    ASSERT_EQ(recio::edit::read_list_real("-Infinity", false, v), 0);
    EXPECT_EQ(v, -HUGE_VAL);
}

// Four values of a record read by list_input (from that record and the ones after it).
Read general(const std::vector<std::string>& records, std::vector<double>& values) {
    values.assign(4, -7);
    std::vector<recio::InItem> items;
    for (double& x : values) items.emplace_back(&x);
    std::size_t next = 0;
    const recio::RecordSource source = [&](std::string& record) {
        if (next == records.size()) return Read::EndOfFile;
        record = records[next++];
        return Read::Ok;
    };
    std::string error;
    return recio::list_input(source, items, error);
}

TEST(RecioPlainReals, PlainRecordsGiveWhatListInputGives) {
    struct Case {
        std::string record;
        bool plain;
    };
    const Case cases[] = {
        {"1 2 3 4", true},
        {"  1.5e3\t-2.5D-1 , 3 ,4   ", true},
        {"1,2;3,4,", true},
        {"1 2 3 4 5 anything / 'x' 2*3", true},  // what follows the values is not looked at
        {"1.00000000000000011102230246251565404236316680908203125 2 3 4", true},
        {"1 2 3", false},      // the values go on in the next record
        {"", false},
        {"1,,3 4 5", false},   // a null value
        {",1 2 3 4", false},
        {"2*1 3 4", false},    // a repeat count
        {"1 2 / 3 4", false},  // a slash
        {"1 '2' 3 4", false},  // a quoted text
        {"1 2 x 4", false},    // not a value: list_input's error
        {"1 2 3+ 4", false},
        {"1e99999 -1e99999 1e-99999 4", true},
        {"inf -nan 1.5+3 1D2", true},
    };
    for (const Case& c : cases) {
        std::vector<double> fast(4, -7);
        const bool plain = recio::list_reals_plain(c.record, fast);
        EXPECT_EQ(plain, c.plain) << c.record;
        if (!plain) continue;
        std::vector<double> want;
        ASSERT_EQ(general({c.record}, want), Read::Ok) << c.record;
        for (std::size_t k = 0; k < 4; ++k) {
            if (std::isnan(want[k])) {
                EXPECT_TRUE(std::isnan(fast[k])) << c.record;
            } else {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(want[k])) << c.record;
            }
        }
    }
}

// The list form of an 8-byte real by way of printf: 17 significant digits, in the fixed
// form with 20 characters and 5 blanks from 0.1 to below 10^17 - 0.5, else in 25
// characters as d.dddddddddddddddd, E and a signed three-digit exponent.
std::string list_form_by_printf(double x) {
    const double ax = std::fabs(x);
    const std::string sign = std::signbit(x) ? "-" : "";
    char buf[400];
    std::string body;
    if (ax >= 0.1 && 0.5 < 1e17 - ax) {
        std::snprintf(buf, sizeof buf, "%.0f", std::floor(ax));
        const int s = ax < 1 ? 0 : static_cast<int>(std::strlen(buf));
        std::snprintf(buf, sizeof buf, "%#.*f", 17 - s, ax);  // the point also without decimals
        body = sign + buf;
        return std::string(20 - body.size(), ' ') + body + "     ";
    }
    std::snprintf(buf, sizeof buf, "%.16e", ax);
    const int ex = std::atoi(buf + 19);
    std::snprintf(buf + 18, sizeof buf - 18, "E%c%03d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    body = sign + buf;
    return std::string(25 - body.size(), ' ') + body;
}

TEST(RecioPlainReals, ListFormOfRealsAsPrintfLaysItOut) {
    std::vector<double> values = {0.1, 1e17, 1e17 - 16, 1e17 - 32, 99999999999999999.0, 1.0, 0.5, 1e-300, 5e-324,
                                  1.7976931348623157e308, 2.2250738585072014e-308, 123456.78901234567};
    for (int k = -30; k <= 30; ++k) {
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 30000; ++i) {
        double x = 0;
        do {
            x = std::bit_cast<double>(rng());
        } while (!std::isfinite(x) || x == 0);
        values.push_back(x);
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)));
        // a tie: an odd n over 2^k whose decimal has exactly 18 significant digits, the last a 5
        const int k = 10 + static_cast<int>(rng() % 12);
        const double low = 1e17 / std::pow(5.0, k);
        const auto n = static_cast<std::uint64_t>(low + static_cast<double>(rng() % static_cast<std::uint64_t>(low * 8))) | 1;
        values.push_back(std::ldexp(static_cast<double>(n), -k));
    }
    for (const double v : values) {
        for (const double x : {v, -v}) {
            ASSERT_EQ(recio::edit::list_real(x, false), list_form_by_printf(x)) << std::bit_cast<std::uint64_t>(x);
        }
    }
}

// Formatted output takes the digits of printf's %e and %f from to_chars.
TEST(RecioPlainReals, ToCharsWritesPrintfsDigits) {
    std::mt19937_64 rng(11);
    char a[700];
    char b[700];
    for (int i = 0; i < 20000; ++i) {
        double x = 0;
        do {
            x = std::fabs(std::bit_cast<double>(rng()));
        } while (!std::isfinite(x));
        if (i % 2 == 1) x = std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 40));
        const int e = static_cast<int>(rng() % 45);
        std::snprintf(a, sizeof a, "%.*e", e, x);
        *std::to_chars(b, b + sizeof b, x, std::chars_format::scientific, e).ptr = '\0';
        ASSERT_STREQ(a, b);
        if (x < 1e20) {
            const int f = static_cast<int>(rng() % 30);
            std::snprintf(a, sizeof a, "%.*f", f, x);
            *std::to_chars(b, b + sizeof b, x, std::chars_format::fixed, f).ptr = '\0';
            ASSERT_STREQ(a, b);
        }
    }
}

class RecioBlockRecords : public recio_test::FileTest {};

TEST_F(RecioBlockRecords, TheRecordsOfReadRecordAndTheUnitAfterTheLastTaken) {
    // Records across block edges: a line longer than a block, carriage returns, empty
    // lines and a last line without its newline.
    std::string raw;
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i) lines.push_back(std::to_string(i * 7919) + (i % 5 == 0 ? "\r" : ""));
    lines[100] = std::string(300000, 'x');
    lines[101] = "";
    lines[20000] = std::string(262143, 'y');
    for (const std::string& l : lines) raw += l + "\n";
    raw += "last";
    const std::string f = path("blocks.txt");
    put(f, raw);
    ASSERT_EQ(recio::open_unit(40, f, recio::Status::Old, recio::Form::Formatted), 0);
    std::string first;
    ASSERT_EQ(recio::read_record(40, first), Read::Ok);  // the blocks start where the unit stands
    recio::BlockRecords blocks;
    ASSERT_TRUE(recio::begin_block_records(40, blocks));
    lines.push_back("last");
    std::size_t i = 1;
    bool gave_back = false;
    std::string line;
    for (; i < 25000; ++i) {
        std::string_view record;
        const recio::Block got = recio::next_block_record(blocks, record);
        if (got == recio::Block::Other) {
            // The unit stands at the record: read_record takes it, the blocks go on after it.
            ASSERT_EQ(recio::read_record(40, line, std::string::npos), Read::Ok);
            record = line;
            ASSERT_TRUE(recio::begin_block_records(40, blocks));
        } else {
            ASSERT_EQ(got, recio::Block::Record) << i;
        }
        std::string want = lines[i];
        if (!want.empty() && want.back() == '\r') want.pop_back();
        ASSERT_EQ(record, want) << i;
        if (i % 1000 == 3 && !gave_back && got == recio::Block::Record) {
            recio::give_back_block_record(blocks);
            gave_back = true;
            --i;
        } else {
            gave_back = false;
        }
    }
    ASSERT_EQ(recio::end_block_records(blocks), 0);
    for (; i < lines.size(); ++i) {
        ASSERT_EQ(recio::read_record(40, line, std::string::npos), Read::Ok);
        std::string want = lines[i];
        if (!want.empty() && want.back() == '\r') want.pop_back();
        ASSERT_EQ(line, want) << i;
    }
    EXPECT_EQ(recio::read_record(40, line), Read::EndOfFile);
    // At the end of the file the blocks end too, and the unit stays at the end.
    ASSERT_TRUE(recio::begin_block_records(40, blocks));
    std::string_view record;
    EXPECT_EQ(recio::next_block_record(blocks, record), recio::Block::End);
    ASSERT_EQ(recio::end_block_records(blocks), 0);
    EXPECT_EQ(recio::read_record(40, line), Read::EndOfFile);
    // Standard input and unformatted units are not read in blocks.
    EXPECT_FALSE(recio::begin_block_records(recio::kStdin, blocks));
    ASSERT_EQ(recio::open_unit(41, path("u.bin"), recio::Status::New, recio::Form::Unformatted), 0);
    EXPECT_FALSE(recio::begin_block_records(41, blocks));
}

}  // namespace
