// The variable commands SCALAR, VECTOR, MATRIX and SHOW run on parsed lines: data kept by
// resizes and reshapes, replacement of other kinds, and SHOW's text section, history lines,
// wrapping and narrow terminals, which the session tests cannot set up yet.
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

using store_test::data;
using store_test::none;
using store_test::var;

class StoreCommands : public store_test::StoreTest {
protected:
    void configure() override {
        miscellaneous.history_flag = true;
        miscellaneous.history_show = 1;
        miscellaneous.history_wrap = 0;
        miscellaneous.iwidth = 40;
        miscellaneous.no_prompt = true;
        miscellaneous.stack = false;
        miscellaneous.append = false;
    }
    void SetUp() override {
        StoreTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(delete_variable(-2), 0);  // no PI and E in the listings
    }
    // Parses line and runs the command routine for kind (0..2), or SHOW for -1.
    static std::string run(std::string line, int kind, int expected_status = 0) {
        return store_test::run_line(std::move(line), [kind] { return kind < 0 ? show() : variable(kind); },
                                    expected_status);
    }
    static void vector(std::string_view name, const std::vector<double>& values, int order = 0,
                       std::string_view line = "line") {
        ASSERT_EQ(store_test::put_vector(name, values, order, line), 0);
    }
    static void text(std::string_view name, int element, const std::string& value) {
        ASSERT_EQ(store_test::put_text(name, element, value), 0);
    }
};

TEST_F(StoreCommands, VectorResizeKeepsTheCommonPart) {
    vector("X", {1, 2, 3, 4, 5}, -1);
    run("VECTOR x 7", 1);
    EXPECT_EQ(data("X"), (std::vector<double>{1, 2, 3, 4, 5, 0, 0}));
    EXPECT_EQ(var("X").status, 0);
    EXPECT_EQ(var("X").high1, 7);
    EXPECT_EQ(var("X").history_lines, 2);
    run("VECTOR X 3", 1);
    EXPECT_EQ(data("X"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(var("X").low1, 1);
    EXPECT_EQ(var("X").size1, 3);
}

TEST_F(StoreCommands, MatrixReshapeKeepsElementsByPosition) {
    const std::int32_t a = store_test::temp_reals({11, 21, 31, 12, 22, 32});  // 3 x 2 by columns
    ASSERT_EQ(put_variable("M", 0, none, none, none, 2, 0, a, 3, 2, 0, "line", "TEST"), 0);
    run("MATRIX m 2 3", 2);
    EXPECT_EQ(data("M"), (std::vector<double>{11, 21, 12, 22, 0, 0}));
    EXPECT_EQ(var("M").size1, 2);
    EXPECT_EQ(var("M").high2, 3);
    run("MATRIX n p 1 2", 2);
    EXPECT_EQ(data("N"), (std::vector<double>{0, 0}));
    EXPECT_EQ(data("P"), (std::vector<double>{0, 0}));
}

TEST_F(StoreCommands, OtherKindsAreReplaced) {
    vector("V", {7, 8});
    text("T", 0, "abc");
    run("SCALAR\\VARY v", 0);
    EXPECT_EQ(var("V").kind, kind_scalar);
    EXPECT_EQ(scalar_value(var("V").data), 1.0);
    EXPECT_EQ(var("V").status, status_vary);
    EXPECT_EQ(var("V").history_lines, 1);
    scalar_value(var("V").data) = 4.5;
    run("SCALAR\\-V v", 0);
    EXPECT_EQ(scalar_value(var("V").data), 4.5);  // an existing scalar keeps its value
    EXPECT_EQ(var("V").status, status_fixed);

    run("VECTOR t 2", 1);
    EXPECT_EQ(find_text_variable("T"), 0);
    EXPECT_EQ(data("T"), (std::vector<double>{0, 0}));

    // A bad name later on the line stops the command before anything is made.
    miscellaneous.iwidth = 80;
    EXPECT_EQ(run("VECTOR a 1x 5", 1, 1), "     invalid initial character in variable name: 1X\n");
    EXPECT_EQ(find_numeric_variable("A"), 0);
}

TEST_F(StoreCommands, ShowListsTextStringsAndArrays) {
    text("S", 0, "hello");
    text("T", 1, "ab");
    text("T", 2, "");
    text("T", 3, "xyz");
    const std::string dashes = " " + std::string(39, '-') + "\n";
    EXPECT_EQ(run("SHOW", -1), dashes +
                                   "   text index  length contents\n" + dashes +
                                   "      S        ( 5 ) hello\n"
                                   "      T [ 1 ]  ( 2 ) ab\n"
                                   "      T [ 2 ]  ( 0 )\n"
                                   "      T [ 3 ]  ( 3 ) xyz\n");
    // Without arrays the element column is not there.
    EXPECT_EQ(run("SHOW\\TEXT S*", -1), dashes + "   text length contents\n" + dashes + "      S ( 5 ) hello\n");
}

TEST_F(StoreCommands, ShowHistoryLinesWrappingAndNarrowTerminals) {
    vector("X", {1, 2, 3}, -1, "A long history line that will wrap around");
    run("VECTOR x 3", 1);  // a second history line, newest first
    vector("Y", {1, 2, 3}, -1, "A long history line that will wrap around");
    const std::string dashes = " " + std::string(39, '-') + "\n";
    const std::string head = dashes + " vector indices length type history\n" + dashes;
    const std::string y_line = "      Y [ 1:3 ]      3  +O  A long histo\n";
    const std::string more = std::string(26, ' ') + "- ";
    miscellaneous.history_show = -1;
    EXPECT_EQ(run("SHOW", -1), head + "      X [ 1:3 ]      3      VECTOR x 3\n" + std::string(28, ' ') +
                                   "A long histo\n" + y_line);
    miscellaneous.history_show = 0;
    miscellaneous.history_wrap = 1;
    EXPECT_EQ(run("SHOW Y", -1),
              head + y_line + more + "ry line that\n" + more + " will wrap a\n" + more + "round\n");
    // The fixed columns alone pass the width: they are printed once and the listing ends.
    miscellaneous.iwidth = 20;
    const std::string out = run("SHOW Y", -1);
    EXPECT_EQ(out.find("A long"), std::string::npos);
    EXPECT_NE(out.find("+O"), std::string::npos);
}

}  // namespace
