// Name look-ups and wildcard lists of the variable store: get_variable_index, parse_name,
// check_res_name, and get_wild's pattern rules and list growth.
#include "store/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/settings.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store/wildcards.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

// Fixture for the tests that need a live store. Its helpers fill variables through store_test and
// assert a zero status; a failed ASSERT returns only from the helper, so the test body still runs
// on afterwards.
class StoreNames : public store_test::StoreTest {
protected:
    static void scalar(std::string_view name, double value) { ASSERT_EQ(store_test::put_scalar(name, value), 0); }
    // All n elements are 1.0, since the name tests look only at kind and size.
    static void vector(std::string_view name, int n) {
        ASSERT_EQ(store_test::put_vector(name, std::vector<double>(static_cast<std::size_t>(n), 1.0)), 0);
    }
    static void text(std::string_view name, const std::string& value) {
        ASSERT_EQ(store_test::put_text(name, 0, value), 0);
    }
};

TEST_F(StoreNames, VariableIndexFindsNamesAndIndexedNames) {
    scalar("X", 2);
    vector("V", 3);
    std::string name = "x";
    // Neither output is ever expected to be -5, so a value left unwritten shows up as a failure.
    int indx = -5, ndout = -5;
    EXPECT_EQ(get_variable_index(name, indx, ndout), 0);
    EXPECT_EQ(name, "X");
    EXPECT_EQ(indx, find_numeric_variable("X"));
    EXPECT_EQ(ndout, kind_scalar);

    name = "v[3]";
    // The result tells the form of the name: 0 for a plain name, 1 for one with an index, 2 for an
    // error. indx is still the slot of V itself, not of the element.
    EXPECT_EQ(get_variable_index(name, indx, ndout), 1);
    EXPECT_EQ(indx, find_numeric_variable("V"));
    EXPECT_EQ(ndout, kind_vector);

    name = "1A";  // a leading digit is allowed here; not found
    // An unknown plain name is no error: the result stays 0, and only indx 0 with ndout -1 tells
    // that nothing was found.
    EXPECT_EQ(get_variable_index(name, indx, ndout), 0);
    EXPECT_EQ(indx, 0);
    EXPECT_EQ(ndout, -1);
}

TEST_F(StoreNames, VariableIndexReportsBadNames) {
    struct Case {
        std::string name;
        std::string message;
    };
    // "[3]" has no name before its bracket, so the bracket counts as a bad character; "Q[3]" is
    // well formed and fails only because Q does not exist.
    const std::vector<Case> cases = {
        {"", "    variable name is blank\n"},
        {"A B", "    invalid character ( ) in variable name\n"},
        {"A+1", "    invalid character (+) in variable name\n"},
        {"[3]", "    invalid character ([) in variable name\n"},
        {"Q[3]", "    indices on non-existent variable: Q[3]\n"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        int indx = 0, ndout = 0;
        int result = 0;
        const std::string out = output_of([&] { result = get_variable_index(name, indx, ndout); });
        EXPECT_EQ(result, 2) << c.name;
        EXPECT_EQ(out, " " + c.message) << c.name;
    }
}

TEST_F(StoreNames, ParseNameTellsShapeOfEitherTable) {
    vector("V", 4);
    text("T", "abc");
    // These start unset, so parse_name must write all five even when the name is not found, as the
    // sum below reads each of them.
    int indx, ndim, numr, numc, npln;
    parse_name("v", indx, ndim, numr, numc, npln);
    EXPECT_EQ(indx, find_numeric_variable("V"));
    EXPECT_EQ(ndim, kind_vector);
    EXPECT_EQ(numr, 4);
    parse_name("T", indx, ndim, numr, numc, npln);
    // For a text variable indx is a slot in the text table, and ndim -1 is what tells the caller
    // which table it belongs to.
    EXPECT_EQ(indx, 1);
    EXPECT_EQ(ndim, -1);
    parse_name("NONE", indx, ndim, numr, numc, npln);
    EXPECT_EQ(indx + ndim + numr + numc + npln, 0);
    parse_name(std::string(40, 'A'), indx, ndim, numr, numc, npln);
    EXPECT_EQ(indx, 0);
}

TEST(StoreNamesReserved, FunctionNamesAndKeywordsAreReserved) {
    // 24 marks a reserved name and 0 a free one. ONE is free although it begins with the reserved
    // ON, while SINE is refused just as SIN is.
    for (const auto& [name, want] : std::vector<std::pair<std::string, int>>{
             {"SIN", 24}, {"ON", 24}, {"PORTRAIT", 24}, {"SSUM", 24}, {"ONE", 0}, {"X", 0}, {"SINE", 24}}) {
        int ier = -1;
        check_res_name(FixedText<32>(name), ier);
        EXPECT_EQ(ier, want) << name;
    }
    // Adding or removing a keyword changes this count.
    EXPECT_EQ(keywords.nkeys, 47);
    EXPECT_TRUE(is_keyword("COMMENSURATE"));
    EXPECT_FALSE(is_keyword("COMMENSURAT"));
}

TEST(StoreNamesWildcard, PatternRules) {
    struct Case {
        std::string pattern;
        std::string name;
        bool match;
    };
    // Text before a star must start the name and text after it must end it, and the two may share
    // letters: AB*B matches AB. With stars at both ends, *A* finds A anywhere. In ** and A*B* the
    // last star is an ordinary character, so A*B* matches AXB* but not AXB.
    const std::vector<Case> cases = {
        {"A*", "A", true},     {"A*", "AB", true},    {"A*", "BA", false},  {"*A", "A", true},
        {"*A", "BA", true},    {"*A", "AB", false},   {"*A*", "BAB", true}, {"*A*", "B", false},
        {"*", "ANY", true},    {"**", "ANY", false},  {"**", "A*", true},   {"ABC*", "AB", false},
        {"ABC*", "ABCD", true}, {"AB*B", "AB", true}, {"AB*CD", "ABXCD", true}, {"AB*CD", "ABC", false},
        {"*AB*CD", "XABYCD", true}, {"*AB*CD", "XCD", false}, {"A", "A", true}, {"A", "AB", false},
        {"A*B*", "AXB*", true}, {"A*B*", "AXB", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(StoreNames, GetWildCollectsSlotsAndGrowsLists) {
    text("AT", "x");
    std::string pattern = "a*";
    SlotList num, txt;
    ASSERT_EQ(get_temp_space(num.address, 16, 4), 0);
    ASSERT_EQ(get_temp_space(txt.address, 16, 4), 0);
    // get_wild compares against this count to decide when to grow, so it has to agree with the
    // space obtained above.
    num.allocated = txt.allocated = 16;
    // Seventeen matches are one more than the 16 entries obtained, which forces the numeric list
    // to grow, here to 32.
    for (int i = 0; i < 17; ++i) scalar("A" + std::to_string(i), i);
    ASSERT_EQ(get_wild(std::span<char>(pattern), num, txt, "SHOW"), 0);
    EXPECT_EQ(pattern, "A*");
    EXPECT_EQ(num.used, 17);
    EXPECT_EQ(num.allocated, 32);
    // Entries are counted from 1 after the address. The address is read again after the call
    // because growth may move the list; first and last slots show that the old entries were
    // carried over.
    EXPECT_EQ(i4d(std::int64_t{num.address} + 1), find_numeric_variable("A0"));
    EXPECT_EQ(i4d(std::int64_t{num.address} + 17), find_numeric_variable("A16"));
    EXPECT_EQ(txt.used, 1);

    // A second pattern appends; no match leaves the counts alone.
    std::string none_matching = "Q*";
    ASSERT_EQ(get_wild(std::span<char>(none_matching), num, txt, "SHOW"), 0);
    EXPECT_EQ(num.used, 17);
    // Without a star only A1 itself matches, not A10 to A16. Its slot is already listed and is
    // added again, so 17 becomes 18: duplicates are kept.
    std::string again = "A1";
    ASSERT_EQ(get_wild(std::span<char>(again), num, txt, "SHOW"), 0);
    EXPECT_EQ(num.used, 18);
}

}  // namespace
