// Formatted and list-directed output against the reference table that gfortran wrote
// (tests/unit/fortran: format_cases.txt run through format_table.f90 gives
// format_table.ref), plus the refusals of bad formats and of runaway output.
#include "platform/fortran_format.h"
#include "platform/list_directed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that can't be opened yields an empty vector rather than an error, so callers have to
// notice the missing data themselves.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One expected result: the header text without its "@@ " marker, and the output records below it
// exactly as read, blanks included, since the tests compare whole strings.
struct Block {
    std::string header;
    std::vector<std::string> lines;
};

// The reference output cut into blocks, each under its "@@ " header line, in file order.
std::vector<Block> reference_blocks(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    for (const std::string& line : lines) {
        // rfind with start position 0 can match only at the beginning of the line, so "@@ "
        // further along in a record does not open a new block.
        if (line.rfind("@@ ", 0) == 0) {
            blocks.push_back({line.substr(3), {}});
        } else if (!blocks.empty()) {
            // Lines ahead of the first header belong to no block and are dropped.
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// The result points into the caller's vector, so it holds only while that vector lives unchanged.
// With duplicate headers the first one wins; nullptr means there is none.
const Block* find_block(const std::vector<Block>& blocks, const std::string& header) {
    for (const Block& b : blocks) {
        if (b.header == header) return &b;
    }
    return nullptr;
}

// The values of one case as the Fortran program read them (list-directed, so "1d10" is 1e10).
std::vector<recio::OutItem> case_items(char kind, const std::string& values) {
    std::istringstream in(values);
    std::vector<recio::OutItem> items;
    for (std::string token; in >> token;) {
        // strtof and strtod stop at a 'd' exponent and would read "1d10" as 1. Only the lower-case
        // letter is replaced.
        std::replace(token.begin(), token.end(), 'd', 'e');
        switch (kind) {
        case 'I': items.emplace_back(static_cast<int>(std::strtol(token.c_str(), nullptr, 10))); break;
        // Parsing straight to float rounds once, to single precision, and the float type also
        // makes the item a single-precision real.
        case 'R': items.emplace_back(std::strtof(token.c_str(), nullptr)); break;
        case 'D': items.emplace_back(std::strtod(token.c_str(), nullptr)); break;
        // Any kind letter other than I, R or D is taken as logical, and only the exact token "T"
        // counts as true.
        default: items.emplace_back(token == "T"); break;
        }
    }
    return items;
}

// Runs a format, or list-directed output for "*", and returns the records. A failure comes back as
// a single line holding the message, so a comparison with the reference fails and prints the
// reason.
std::vector<std::string> run_case(const std::string& format, const std::vector<recio::OutItem>& items) {
    if (format == "*") return {recio::list_record(items)};
    recio::FormatProgram program;
    std::string error;
    if (recio::parse_format(format, program, error) != 0) return {"parse error: " + error};
    std::vector<std::string> records;
    if (recio::format_output(program, items, records, error) != 0) return {"run error: " + error};
    return records;
}

// Walks the case file and the reference blocks in step: the n-th case must have the n-th block,
// with the same header. A case added to one file alone stops the test at the first header that
// differs.
TEST(RecioFormatReference, MatchesTheGfortranTable) {
    const std::string dir = std::string(ORVANDA_SOURCE_DIR) + "/tests/unit/fortran/";
    const auto cases = read_lines(dir + "format_cases.txt");
    const auto blocks = reference_blocks(read_lines(dir + "format_table.ref"));
    ASSERT_FALSE(cases.empty());
    ASSERT_FALSE(blocks.empty());
    std::size_t next_block = 0;
    // A case takes two lines, the head and its values, so the loop stops when no line is left to
    // follow a head.
    for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
        const std::string& head = cases[i];
        // Blank and '!' lines are skipped only where a head is expected. An empty line right after
        // a head is that case's value list, with no items.
        if (head.empty() || head[0] == '!') continue;
        const std::size_t bar1 = head.find('|');
        // With no bar at all, bar1 + 1 wraps round to 0 and this search fails too, so the one
        // check on bar2 covers both bars.
        const std::size_t bar2 = head.find('|', bar1 + 1);
        ASSERT_NE(bar2, std::string::npos) << head;
        ASSERT_LT(next_block, blocks.size()) << "no reference for " << head;
        const Block& block = blocks[next_block++];
        ASSERT_EQ(block.header, head);
        const auto items = case_items(head[0], cases[++i]);
        // Everything after the second bar is the format, so it may contain bars itself: "I|a|(I5)"
        // has bars at 1 and 3, and substr(4) gives "(I5)".
        EXPECT_EQ(run_case(head.substr(bar2 + 1), items), block.lines) << head;
    }
    // Catches a case file that holds nothing but comments and blanks, which would otherwise pass
    // without comparing anything.
    EXPECT_GT(next_block, 0u);
}

// Covers statements that mix item types, which the case file can't express because one kind letter
// applies to all the values of a case.
TEST(RecioFormatReference, MixedStatementsMatchTheGfortranTable) {
    using recio::OutItem;
    using std::string_view;
    const auto blocks =
        reference_blocks(read_lines(std::string(ORVANDA_SOURCE_DIR) + "/tests/unit/fortran/format_table.ref"));
    struct Mixed {
        const char* format;  // "*": list-directed
        std::vector<OutItem> items;
    };
    // Position matters: entry k is compared with the block "mixed k+1", so inserting an entry in
    // the middle shifts the later ones. The literal types matter as well, since 2.5f is a
    // single-precision item and 2.5 a double.
    const std::vector<Mixed> mixed = {
        {"(1X,A,4X,1P,G15.5,6X,2G15.5)", {string_view("A"), 1.05f, 1.0488088f, 0.19807406f}},
        {"*", {string_view("a"), string_view("b")}},
        {"*", {string_view("a"), 1, string_view("b"), 2.0f, true, string_view("c")}},
        {"*", {1, string_view("a"), false, 3, 2.5, string_view("x"), string_view("y")}},
        {"*", {string_view("")}},
        {"*", {}},
        {"(A,I3,A,F6.2)", {string_view("n="), 7, string_view(" x="), 2.5f}},
        {"(2(A,1X,I2,:,\", \"))", {string_view("one"), 1, string_view("two"), 2, string_view("three"), 3}},
        {"(A,T10,A,TL4,A,TR2,A)", {string_view("abc"), string_view("def"), string_view("X"), string_view("Y")}},
        {"(A5,A2,A)", {string_view("ab"), string_view("xyz"), string_view("")}},
        {"(I6,\"th table entry=\",I3,\", specified type=\",I3)", {12, 8, 4}},
        {"(G12.4,G12.4,G6.2,G4.1)", {42, string_view("txt"), true, -3}},
        {"('it''s', \"dq\"\"x\", I2)", {5}},
    };
    for (std::size_t k = 0; k < mixed.size(); ++k) {
        const Block* block = find_block(blocks, "mixed " + std::to_string(k + 1));
        ASSERT_NE(block, nullptr) << k + 1;
        EXPECT_EQ(run_case(mixed[k].format, mixed[k].items), block->lines) << "mixed " << k + 1;
    }
}

TEST(RecioFormatErrors, BadFormatsAreRefusedWithAMessage) {
    // Each text has to fail in parse_format itself, before any item is looked at, and again
    // through format_to_text.
    const char* bad[] = {
        "(Q5)", "(I3", "I3", "", "(T0,I2)", "(0I2)", "(3)", "(F5)", "(F5.)", "(E0.3)", "(E10.3E0)",
        "(I2000000000)", "(2000000000I2)", "('abc)", "(-1I3)", "(5Habcde)", "(EN10.3)", "(P)", "(A0)",
        "(3T5)", "(BQ)", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((I2))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
    };
    for (const char* text : bad) {
        recio::FormatProgram program;
        std::string error;
        EXPECT_EQ(recio::parse_format(text, program, error), 1) << text;
        EXPECT_FALSE(error.empty()) << text;
        std::string out;
        // Without this, the message left by parse_format would satisfy the second check even if
        // format_to_text set none.
        error.clear();
        EXPECT_EQ(recio::format_to_text(text, {1}, 100, out, error), 1) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // What follows the closing parenthesis is not part of the format.
    std::string out;
    std::string error;
    // The blank after the parenthesis is accepted. 1P puts one digit before the point and .0
    // leaves none after it, so the tie 2.5 goes to the even digit 2, and "2.E+00" is padded to
    // width 7.
    EXPECT_EQ(recio::format_to_text("(1PE7.0) ", {2.5}, 15, out, error), 0) << error;
    EXPECT_EQ(out, " 2.E+00");
}

TEST(RecioFormatErrors, RunTimeFaultsAreErrors) {
    struct Case {
        const char* format;
        std::vector<recio::OutItem> items;
    };
    // These formats parse, and fail only when run. For the scale factor entry d is 3 and k is -3,
    // so -d < k does not hold, and the fault comes at the second item. The huge repeats need a
    // limit that acts during the run: the nested ones ask for 10^12 passes, and the literal for 20
    // million characters in one record.
    const std::vector<Case> cases = {
        {"(F8.2)", {3}},                       // an integer for a real descriptor
        {"(I5)", {2.5}},                       // a real for an integer descriptor
        {"(A)", {true}},
        {"(L2)", {std::string_view("x")}},
        {"(E10.3E2,-3PE10.3)", {1.0, 1.0}},    // scale factor outside -d < k < d+2
        {"(G10.0)", {1.0}},
        {"('a')", {1}},                        // items left and no data descriptor
        {"()", {1}},
        {"(I2,('x'))", {1, 2}},                // the part it starts again from has no data
        {"(1000000(1000000(SP)),I2)", {1}},    // would spin without transferring an item
        {"(1000000('xxxxxxxxxxxxxxxxxxxx'))", {}},  // a record past the limit
        {"(TR1000000,TR1000000,I2)", {1}},
        {"(1000000(1000000/))", {}},           // too many records
    };
    for (const Case& c : cases) {
        recio::FormatProgram program;
        std::string error;
        // A parse failure stops the test here, so the error expected below can come only from
        // format_output.
        ASSERT_EQ(recio::parse_format(c.format, program, error), 0) << c.format << ": " << error;
        std::vector<std::string> records;
        EXPECT_EQ(recio::format_output(program, c.items, records, error), 1) << c.format;
        EXPECT_FALSE(error.empty()) << c.format;
    }
}

TEST(RecioFormatInternal, OneRecordOfBoundedLength) {
    std::string text;
    std::string error;
    EXPECT_EQ(recio::format_to_text("(F6.2)", {2.5}, 3000, text, error), 0);
    EXPECT_EQ(text, "  2.50");
    // The length limit of 3000 is far from reached, so it is the slash starting another record
    // that fails.
    EXPECT_EQ(recio::format_to_text("(I3,/,I3)", {1, 2}, 3000, text, error), 1);  // a second record
    // Three fields of 5 need 15 characters, and 12 are allowed.
    EXPECT_EQ(recio::format_to_text("(3I5)", {1, 2, 3}, 12, text, error), 1);    // longer than the field
    // The repeat count of 10 is no demand for ten items: output ends when the two are used up,
    // giving 2 x 13 = 26 characters with no padding up to 132.
    EXPECT_EQ(recio::format_to_text("(1P,10D13.4)", {1.0, -2.0}, 132, text, error), 0);
    EXPECT_EQ(text, "   1.0000D+00  -2.0000D+00");

    const recio::OutItem items[] = {1, 2, 3, 4};
    // A default integer takes 12 columns here, so four need 48 and exceed the 40 allowed, while
    // the first three fit in 36.
    EXPECT_EQ(recio::list_to_text(items, 40, text, error), 1);
    EXPECT_EQ(recio::list_to_text(std::span(items, 3), 40, text, error), 0);
    EXPECT_EQ(text, "           1           2           3");
}

}  // namespace
