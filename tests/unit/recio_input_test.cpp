// Formatted and list-directed input. The expected values are what gfortran reads from the
// same records (checked once by hand against it): separators, null values and repeats,
// implied decimals, scale factors, blank modes, short records, and the errors.
#include "platform/fortran_format.h"
#include "platform/list_directed.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using recio::InItem;
using recio::Read;

// A source over a fixed list of records.
recio::RecordSource records_source(const std::vector<std::string>& records) {
    // The closure holds its own copy of the records and its own position, so the source stays
    // valid after the caller's vector is gone, and a new source begins again at the first record.
    // At the end the caller's string is left unchanged.
    return [records, next = std::size_t{0}](std::string& record) mutable {
        if (next == records.size()) return Read::EndOfFile;
        record = records[next++];
        return Read::Ok;
    };
}

// Each value starts at -7, which no record here contains, so a -7 in the result marks an item that
// was never stored: a null value, or one after the point where reading stopped.
std::array<int, 6> ints_from(const std::vector<std::string>& records, Read& status) {
    std::array<int, 6> v{-7, -7, -7, -7, -7, -7};
    std::vector<InItem> items;
    for (int& x : v) items.emplace_back(&x);
    std::string error;
    status = recio::list_input(records_source(records), items, error);
    if (status == Read::Error) {
        EXPECT_FALSE(error.empty());
    }
    return v;
}

TEST(RecioListInput, SeparatorsNullsRepeatsAndSlash) {
    struct Case {
        std::vector<std::string> records;
        Read status;
        std::array<int, 6> values;
    };
    // In the first case the empty place between the commas leaves item 2 alone, 2*5 fills items 4
    // and 5, and the slash ends the input with Ok, so the 9 is never read. A repeat count with
    // nothing after it, as in 2*, passes over that many items. Running out of records before six
    // items is EndOfFile, but the values already read stay. A fraction for an integer, a zero
    // repeat count and a number too large for an int are errors.
    const Case cases[] = {
        {{"1,,3 2*5 /  9"}, Read::Ok, {1, -7, 3, 5, 5, -7}},
        {{"1,,3 2*, 4"}, Read::Ok, {1, -7, 3, -7, -7, 4}},
        {{"+12 -3 0007 , ,"}, Read::EndOfFile, {12, -3, 7, -7, -7, -7}},
        {{",1"}, Read::EndOfFile, {-7, 1, -7, -7, -7, -7}},
        {{"\t4\t5;6"}, Read::EndOfFile, {4, 5, 6, -7, -7, -7}},
        {{"1 2,", ", 3", "4 5 6 7"}, Read::Ok, {1, 2, -7, 3, 4, 5}},  // a comma ends a record, one starts the next
        {{"1 2,", ", 3", "", "   "}, Read::EndOfFile, {1, 2, -7, 3, -7, -7}},
        {{"   "}, Read::EndOfFile, {-7, -7, -7, -7, -7, -7}},
        {{}, Read::EndOfFile, {-7, -7, -7, -7, -7, -7}},
        {{"1.5 2"}, Read::Error, {-7, -7, -7, -7, -7, -7}},
        {{"0*3 1"}, Read::Error, {-7, -7, -7, -7, -7, -7}},
        {{"99999999999 1"}, Read::Error, {-7, -7, -7, -7, -7, -7}},
        {{"123456789012*4"}, Read::Error, {-7, -7, -7, -7, -7, -7}},
        {{"1 'x' 2"}, Read::Error, {1, -7, -7, -7, -7, -7}},
    };
    for (const Case& c : cases) {
        Read status = Read::Ok;
        const auto values = ints_from(c.records, status);
        // front() on an empty vector is undefined, so the case without records needs its own
        // label.
        const std::string where = c.records.empty() ? "(no records)" : c.records.front();
        EXPECT_EQ(status, c.status) << where;
        EXPECT_EQ(values, c.values) << where;
    }
}

TEST(RecioListInput, RealsTextsAndLogicals) {
    std::string error;
    std::array<float, 4> r{};
    // A sign after the digits begins an exponent without a letter: 1+3 is 1 times 10^3.
    EXPECT_EQ(recio::list_from_text("1+3 5. -.5E-1 inf", {&r[0], &r[1], &r[2], &r[3]}, error), Read::Ok);
    EXPECT_EQ(r[0], 1000.0f);
    EXPECT_EQ(r[1], 5.0f);
    EXPECT_EQ(r[2], -0.05f);
    EXPECT_TRUE(std::isinf(r[3]));
    // Going out of range is not an error in list input: too large becomes infinity, too small
    // becomes zero, and the status stays Ok.
    EXPECT_EQ(recio::list_from_text("nan -Infinity 1e50 1e-50", {&r[0], &r[1], &r[2], &r[3]}, error), Read::Ok);
    EXPECT_TRUE(std::isnan(r[0]));
    EXPECT_EQ(r[1], -INFINITY);
    EXPECT_EQ(r[2], INFINITY);  // beyond a 4-byte real
    EXPECT_EQ(r[3], 0.0f);
    double d = 0;
    EXPECT_EQ(recio::list_from_text("  1.5d300", {&d}, error), Read::Ok);
    EXPECT_EQ(d, 1.5e300);
    for (const char* bad : {"abc", "1e", "1.5e+", ".", "+", "1.2.3"}) {
        EXPECT_EQ(recio::list_from_text(bad, {&d}, error), Read::Error) << bad;
    }

    std::array<char, 5> a{};
    std::array<char, 5> b{};
    std::array<char, 5> c{};
    const auto text = [](const std::array<char, 5>& t) { return std::string(t.begin(), t.end()); };
    // Quotes keep the blank and the comma as part of the text; shorter texts are filled with
    // blanks to the length of the item.
    ASSERT_EQ(recio::list_from_text("ab 'c d' \"e,f\"", {std::span<char>(a), std::span<char>(b), std::span<char>(c)}, error),
              Read::Ok);
    EXPECT_EQ(text(a), "ab   ");
    EXPECT_EQ(text(b), "c d  ");
    EXPECT_EQ(text(c), "e,f  ");
    // The fill makes an untouched item visible, since blanks could also have come from the reader.
    c.fill('z');
    ASSERT_EQ(recio::list_from_text("abcdefgh,x/y z", {std::span<char>(a), std::span<char>(b), std::span<char>(c)}, error),
              Read::Ok);
    EXPECT_EQ(text(a), "abcde");
    EXPECT_EQ(text(b), "x    ");
    EXPECT_EQ(text(c), "zzzzz");  // the slash ended the input
    // A quoted text goes on in the next record; a doubled quote is one quote.
    const std::vector<std::string> records = {"'it''s a", "b' 7"};
    int n = 0;
    // The whole text is "it's ab", seven characters for an item of five. The two that do not fit
    // must still be consumed up to the closing quote in the second record, or n would not get its
    // 7.
    const std::vector<InItem> items = {std::span<char>(a), &n};
    ASSERT_EQ(recio::list_input(records_source(records), items, error), Read::Ok);
    EXPECT_EQ(text(a), "it's ");
    EXPECT_EQ(n, 7);

    // Each flag starts as the opposite of what is expected, so a value that was not stored fails
    // the check.
    bool l[3] = {false, true, false};
    EXPECT_EQ(recio::list_from_text("T .false. .t", {&l[0], &l[1], &l[2]}, error), Read::Ok);
    EXPECT_TRUE(l[0]);
    EXPECT_FALSE(l[1]);
    EXPECT_TRUE(l[2]);
    EXPECT_EQ(recio::list_from_text("yes", {&l[0]}, error), Read::Error);
}

TEST(RecioFormatInput, FieldsAsTheClassicRuntimeReadsThem) {
    struct Case {
        const char* record;
        const char* format;
        std::vector<double> expected;
    };
    // Without a written point the last d digits are decimals: 12345 under F5.2 is 123.45. Blanks
    // inside a field are skipped by default, so " 1 3" under F4.1 is 1.3, while BZ makes them
    // zeros: " 1 2" is 0102, or 10.2. 2P divides by 100 only where the field has no exponent: 15
    // gives 1.5, then 0.015, but 15E1 stays 15. In the T case, T3 reads 34, TL4 goes back from
    // column 5 to 1 for 12, and TR1 skips column 3 to read the 4.
    const Case cases[] = {
        {"12345 1 3  -1.5e2  1.5 -2", "(F5.2,F4.1,F8.3,2F5.0)", {123.45, 1.3, -150, 1.5}},
        {" 1 2  34", "(BZ,F4.1,BN,F4.1)", {10.2, 3.4}},
        {"  1.5+3 2.5-2  15E1 15D-1", "(F7.1,F6.1,F6.3,F6.0)", {1500, 0.025, 0.15, 1.5}},
        {"  15 1.5 15E1", "(2P,F4.1,F4.1,F6.1)", {0.015, 0.015, 15}},
        {"  1.5   2.5", "(G5.1,E6.1)", {1.5, 2.5}},
        {"123456", "(T3,F2.0,TL4,F2.0,TR1,F1.0)", {34, 12, 4}},
        {" -    .", "(F3.0,F4.0)", {0, 0}},
        {"1.0  2.0", "(F3.1,(F5.1))", {1, 2}},
        {"  4.5", "(F10.2)", {4.5}},  // a short record reads as if padded
        {"Inf -nan", "(F4.0,F4.0)", {INFINITY, NAN}},
    };
    for (const Case& c : cases) {
        // The number of expected values sets the number of items; a format may have descriptors
        // left over, as the first case does.
        std::vector<double> values(c.expected.size(), -7.0);
        std::vector<InItem> items;
        for (double& v : values) items.emplace_back(&v);
        std::string error;
        ASSERT_EQ(recio::format_from_text(c.format, c.record, items, error), Read::Ok) << c.format << ": " << error;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // NaN is unequal to itself, so it cannot go through the comparison below.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(values[i])) << c.format;
            } else {
                EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << c.format << " item " << i + 1;
            }
        }
    }
}

TEST(RecioFormatInput, IntegersTextsLogicalsAndFaults) {
    std::string error;
    int i[4] = {-7, -7, -7, -7};
    // The third field shows that a blank may stand between sign and digit; the last one is all
    // blank and stores 0 instead of leaving -7.
    EXPECT_EQ(recio::format_from_text("(4I4)", "  12  -3 + 4   ", {&i[0], &i[1], &i[2], &i[3]}, error), Read::Ok);
    EXPECT_EQ(i[0], 12);
    EXPECT_EQ(i[1], -3);
    EXPECT_EQ(i[2], 4);
    EXPECT_EQ(i[3], 0);
    EXPECT_EQ(recio::format_from_text("(Z4,Z4,Z10)", "  ff  -1  7fffffff", {&i[0], &i[1], &i[2]}, error), Read::Ok);
    EXPECT_EQ(i[0], 255);
    EXPECT_EQ(i[1], -1);
    EXPECT_EQ(i[2], 2147483647);

    std::array<char, 5> a{};
    std::array<char, 5> b{};
    const auto text = [](const std::array<char, 5>& t) { return std::string(t.begin(), t.end()); };
    // A3 gives three characters and two blanks; A7 covers defghij, of which the last five fit.
    EXPECT_EQ(recio::format_from_text("(A3,A7)", "abcdefghijkl", {std::span<char>(a), std::span<char>(b)}, error), Read::Ok);
    EXPECT_EQ(text(a), "abc  ");
    EXPECT_EQ(text(b), "fghij");  // a wider field keeps its rightmost characters
    EXPECT_EQ(recio::format_from_text("(A3,A7)", "abcdefgh", {std::span<char>(a), std::span<char>(b)}, error), Read::Ok);
    EXPECT_EQ(text(b), "defgh");  // the record ended: the field is what was left
    // A without a width takes the length of the item. The second field starts beyond the record
    // and reads as blanks, not as the end of the file.
    EXPECT_EQ(recio::format_from_text("(A,A)", "xy", {std::span<char>(a), std::span<char>(b)}, error), Read::Ok);
    EXPECT_EQ(text(a), "xy   ");
    EXPECT_EQ(text(b), "     ");

    bool l[2] = {false, false};
    EXPECT_EQ(recio::format_from_text("(L3,L3)", " .T  F  x", {&l[0], &l[1]}, error), Read::Ok);
    EXPECT_TRUE(l[0]);
    EXPECT_FALSE(l[1]);

    // Needing a second record of a one-record text is the end of file; a later item keeps its value.
    i[1] = -7;
    EXPECT_EQ(recio::format_from_text("(I2,/,I2)", "1 2", {&i[0], &i[1]}, error), Read::EndOfFile);
    EXPECT_EQ(i[0], 1);
    EXPECT_EQ(i[1], -7);
    // With an item left over at the closing parenthesis, the format starts again on a new record,
    // and there is none.
    EXPECT_EQ(recio::format_from_text("(I2)", "1 2", {&i[0], &i[1]}, error), Read::EndOfFile);

    float r = 0;
    struct Bad {
        const char* format;
        const char* record;
    };
    // The faults are a stray character, exponents without digits, a real out of range, a blank
    // logical, a literal in an input format, a zero width, an integer overflow and a lone sign for
    // an integer.
    for (const Bad& bad : {Bad{"(I4)", "  1x"}, Bad{"(F6.1)", "1.5E  "}, Bad{"(F5.0)", "6 -"}, Bad{"(F8.0)", "1e10000"},
                           Bad{"(L4)", "    "}, Bad{"('xyz',I3)", "abc 12"}, Bad{"(F0.1)", "1.5"},
                           Bad{"(I12)", "99999999999"}, Bad{"(I4)", " +  "}}) {
        // Cleared so that the message of the previous case cannot satisfy the check at the end of
        // the loop.
        error.clear();
        // The capital letter in the format picks the type of the item, so that the fault under
        // test is the one refused and not a mismatch of types.
        if (std::string(bad.format).find('F') != std::string::npos) {
            EXPECT_EQ(recio::format_from_text(bad.format, bad.record, {&r}, error), Read::Error) << bad.format;
        } else if (std::string(bad.format).find('L') != std::string::npos) {
            EXPECT_EQ(recio::format_from_text(bad.format, bad.record, {&l[0]}, error), Read::Error) << bad.format;
        } else {
            EXPECT_EQ(recio::format_from_text(bad.format, bad.record, {&i[0]}, error), Read::Error) << bad.format;
        }
        EXPECT_FALSE(error.empty()) << bad.format;
    }
    r = -7;
    EXPECT_EQ(recio::format_from_text("(F4.1)", "  - ", {&r}, error), Read::Ok);  // a sign alone is zero
    EXPECT_EQ(r, 0.0f);
    EXPECT_FALSE(std::signbit(r));
    // Here the exponent is +0. With blanks skipped it would have no digits, which is the error
    // seen above for "1.5E  ".
    EXPECT_EQ(recio::format_from_text("(BZ,F6.1)", "1.5E+ ", {&r}, error), Read::Ok);  // BZ: the blank is a 0
    EXPECT_EQ(r, 1.5f);
    EXPECT_EQ(recio::format_from_text("(F3.1)", "1.5", {&i[0]}, error), Read::Error);  // a real field for an integer
    EXPECT_EQ(recio::format_from_text("(I3)", "1.5", {&r}, error), Read::Error);
    EXPECT_EQ(recio::format_from_text("(Q3)", "1.5", {&r}, error), Read::Error);
}

TEST(RecioFormatInput, FontHeaderRoundTrip) {
    // The header of a font record: 8 integers, 4 reals, 4 integers, 4 skipped, 16 characters.
    const char* format = "(8I8,4F16.6,4I8,4X,16A1)";
    std::vector<recio::OutItem> out;
    for (int k = 1; k <= 8; ++k) out.emplace_back(k * 100 - 3);
    // These values are exact in binary and need at most three decimals, so F16.6 gives them back
    // without loss.
    for (float f : {1.5f, -2.25f, 1000.125f, 0.0f}) out.emplace_back(f);
    for (int k = 1; k <= 4; ++k) out.emplace_back(-k);
    const std::string name = "STANDARD        ";
    for (std::size_t k = 0; k < name.size(); ++k) out.emplace_back(std::string_view(name).substr(k, 1));
    std::string header;
    std::string error;
    // The widths add up to the record: 64 + 64 + 32 + 4 + 16 = 180.
    ASSERT_EQ(recio::format_to_text(format, out, 180, header, error), 0) << error;
    ASSERT_EQ(header.size(), 180u);
    EXPECT_EQ(header.substr(0, 16), "      97     197");

    int ints[12] = {};
    float reals[4] = {};
    std::array<char, 16> chars{};
    std::vector<InItem> in;
    // Items must follow the order of the format, so the integers are split around the reals; 4X
    // moves the position and takes no item.
    for (int k = 0; k < 8; ++k) in.emplace_back(&ints[k]);
    for (float& f : reals) in.emplace_back(&f);
    for (int k = 8; k < 12; ++k) in.emplace_back(&ints[k]);
    for (char& ch : chars) in.emplace_back(std::span<char>(&ch, 1));
    ASSERT_EQ(recio::format_from_text(format, header, in, error), Read::Ok) << error;
    EXPECT_EQ(ints[0], 97);
    EXPECT_EQ(ints[7], 797);
    EXPECT_EQ(ints[11], -4);
    EXPECT_EQ(reals[2], 1000.125f);
    EXPECT_EQ(std::string(chars.begin(), chars.end()), name);
}

}  // namespace
