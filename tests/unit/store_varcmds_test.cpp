// DESTROY on parsed lines, for what the session tests cannot see: the element start and
// length tables of text arrays after parts are removed, and the name-expansion settings
// (SET EXPANDNAMES) that DESTROY overrides and must give back on every exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"
#include "store/numeric_table.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store/variable_commands.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

// Tests build variables with the put helpers, pass one line at a time to a command routine, then
// read the entries, starts and lengths straight from the store, so damage that a printed listing
// might hide still shows.
class VarcmdsText : public store_test::StoreTest {
protected:
    // Both name-replacing settings start off; the test of name expansion turns them on itself.
    void configure() override {
        miscellaneous.nunit = 1;
        miscellaneous.echo = false;
        miscellaneous.no_prompt = true;
        miscellaneous.stack = false;
        miscellaneous.append = false;
        miscellaneous.history_flag = true;
        miscellaneous.replace_name = false;
        miscellaneous.replace_text_name = false;
    }
    void SetUp() override {
        StoreTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the set-up would carry on with a store that is not ready.
        if (HasFatalFailure()) return;
        ASSERT_EQ(delete_text_variable(-1), 0);
    }
    // Parses line and runs routine; returns what it wrote.
    static std::string run(std::string line, int (*routine)(), int expected_status = 0) {
        return store_test::run_line(std::move(line), routine, expected_status);
    }
    static void vector(std::string_view name, const std::vector<double>& values) {
        ASSERT_EQ(store_test::put_vector(name, values), 0);
    }
    static void text(std::string_view name, int element, const std::string& value) {
        ASSERT_EQ(store_test::put_text(name, element, value), 0);
    }
    static void text_array(std::string_view name, const std::vector<std::string>& elements) {
        // Elements count from 1, since element 0 makes text() put a plain string instead of an
        // array element.
        for (std::size_t k = 0; k < elements.size(); ++k) text(name, static_cast<int>(k + 1), elements[k]);
    }
    // A string as one element; a text array as its elements; nothing when it does not exist.
    static std::vector<std::string> contents(std::string_view name) {
        const int k = find_text_variable(name);
        if (k == 0) return {};
        const text_variable_entry& e = text_entry(k);
        // The length comes from char_count and not from a terminator, as the characters lie in a
        // shared store.
        if (e.array_flag == 0) return {std::string(l1_ptr(e.chars), static_cast<std::size_t>(e.char_count))};
        std::vector<std::string> out;
        int total = 0;
        for (int j = 1; j <= e.element_count; ++j) {
            // Element numbers start at 1, so e.starts and e.lengths are the places just before the
            // first entry. The sum is formed in 64 bits.
            const int start = i4d(std::int64_t{e.starts} + j);
            const int length = i4d(std::int64_t{e.lengths} + j);
            // Elements must lie end to end with starts counted from 0: "ab", "c", "de" have starts
            // 0, 2, 3 and a total of 5. EXPECT is used because a fatal ASSERT cannot stand in a
            // function that returns a value.
            EXPECT_EQ(start, total) << name << " element " << j;
            total += length;
            out.emplace_back(l1_ptr(e.chars) + start, static_cast<std::size_t>(length));
        }
        EXPECT_EQ(total, e.char_count) << name;
        return out;
    }
    static std::vector<double> data(std::string_view name) {
        const int slot = find_numeric_variable(name);
        if (slot == 0) return {};
        const numeric_variable_entry& e = numeric_entry(slot);
        // Two pointers cannot become a list of doubles, so the braces pick the range constructor
        // and copy size1 values.
        return {r8_ptr(e.data), r8_ptr(e.data) + e.size1};
    }
};

using Strings = std::vector<std::string>;

TEST_F(VarcmdsText, DestroyRemovesCharactersAndElements) {
    struct Case {
        std::string line;
        Strings before;  // one entry: a string; more: a text array
        Strings after;   // empty: the variable is gone
        std::string output;
    };
    // In the fourth case "ab" loses its first character and "c" its only one, and the emptied
    // element is dropped, leaving "b", "de". In the last case "c" has no second character, so "ab"
    // stays whole too, although it has one; the message comes with status 0.
    const std::vector<Case> cases = {
        {"DESTROY T[2]", {"ABC"}, {"AC"}, ""},
        {"DESTROY T[[1;3]]", {"a", "bcd", "e"}, {"bcd"}, ""},
        {"DESTROY T[1:3]", {"a", "bcd", "e"}, {}, " text variable T is gone\n"},
        {"DESTROY T[1:2][1]", {"ab", "c", "de"}, {"b", "de"}, ""},
        {"DESTROY T[2][2:3]", {"a", "bcd", "e"}, {"a", "b", "e"}, ""},
        {"DESTROY T[1:2][2]", {"ab", "c", "de"}, {"ab", "c", "de"}, "     text character index > maximum (T)\n"},
    };
    for (const Case& c : cases) {
        // One entry means a string, so this table cannot describe an array of a single element.
        if (c.before.size() == 1) text("T", 0, c.before.front());
        else text_array("T", c.before);
        // Put after T, so that closing the gap in T must leave another variable's text as it was.
        text("OTHER", 0, "kept");
        EXPECT_EQ(run(c.line, destroy), c.output) << c.line;
        EXPECT_EQ(contents("T"), c.after) << c.line;
        EXPECT_EQ(contents("OTHER"), Strings{"kept"}) << c.line;
        ASSERT_EQ(delete_text_variable(-1), 0);
    }
}

TEST_F(VarcmdsText, DestroyExpandsNamesOnlyWhenAsked) {
    // Both settings are on, so a plain DESTROY that merely followed them would expand N and remove
    // the wrong variable.
    miscellaneous.replace_name = true;
    miscellaneous.replace_text_name = true;
    vector("X", {1, 2});
    text("N", 0, "X");
    // N holds "X", so the expanded line removes the vector X and leaves N for the next DESTROY.
    EXPECT_EQ(run("DESTROY\\EXPAND N", destroy), " vector X is gone\n");
    EXPECT_TRUE(miscellaneous.replace_name);
    EXPECT_TRUE(miscellaneous.replace_text_name);
    // X was destroyed above and is put back, to show that the plain line takes N literally and
    // spares X.
    vector("X", {1, 2});
    EXPECT_EQ(run("DESTROY N", destroy), " text variable N is gone\n");
    EXPECT_EQ(data("X"), (std::vector<double>{1, 2}));
    EXPECT_TRUE(miscellaneous.replace_name);
    // Restored on a failing line too.
    EXPECT_EQ(run("DESTROY\\-EXPAND 3", destroy, 1), "     parameter 2 is invalid\n");
    EXPECT_TRUE(miscellaneous.replace_name);
    EXPECT_TRUE(miscellaneous.replace_text_name);
}

}  // namespace
