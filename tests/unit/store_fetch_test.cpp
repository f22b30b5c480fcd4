// Argument fetch and output targets: the wording of every reference-error code, the shape
// fetches with their defaults and refusals (no terminal: prompting disabled), text fields,
// and the target scanner with its index specs and name expansion.
#include "store/fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp/settings.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

// Variables are made through the store_test helpers. Each wrapper here returns void because
// ASSERT_EQ leaves a function with a plain return, and it ends the wrapper alone: the test body
// that called it runs on.
class StoreFetch : public store_test::StoreTest {
protected:
    // With prompting off, a missing argument is refused with a message the test can compare. With
    // name replacement off, a target T means T itself and not the text stored in T;
    // NameExpansionFallsBackQuietly switches that on for its own scans.
    void configure() override {
        miscellaneous.no_prompt = true;  // a unit test has no terminal to ask
        miscellaneous.replace_name = false;
        miscellaneous.replace_text_name = false;
    }
    static void scalar(std::string_view name, double value) { ASSERT_EQ(store_test::put_scalar(name, value), 0); }
    static void vector(std::string_view name, const std::vector<double>& values) {
        ASSERT_EQ(store_test::put_vector(name, values), 0);
    }
    // Every element is 0.5 because the tests look at a matrix's shape and kind, not at its values.
    static void matrix(std::string_view name, int rows, int cols) {
        ASSERT_EQ(store_test::put_matrix(name, rows, cols, std::vector<double>(static_cast<std::size_t>(rows * cols), 0.5)), 0);
    }
    static void text(std::string_view name, const std::string& value) {
        ASSERT_EQ(store_test::put_text(name, 0, value), 0);
    }
};

// A field of the parsed-line shape.
struct Field {
    // The text has a fixed width, so the used length travels beside it. A fetch may rewrite both:
    // "3.0" with length 3 comes back as "3", and an empty field with a default of -0.5 comes back
    // as "-0.5". That is why str() cuts at length before comparing.
    FixedText<field_width> text;
    int length = 0;
    explicit Field(std::string_view s) : text(s), length(static_cast<int>(s.size())) {}
    std::string str() const { return std::string(text.view().substr(0, static_cast<std::size_t>(length))); }
};

TEST(StoreFetchErrors, EveryCodeHasItsMessage) {
    GetVariableError& g = getvariableerror;
    g.nameg = "NAME";
    g.lng = 4;
    g.namev = "NAME[I]";
    g.lnv = 7;
    g.namet = "I";
    g.lnt = 1;
    // Codes 2 and 41 have no wording of their own and get the general line, with the number
    // right-aligned: five blanks before 2, four before 41.
    const std::vector<std::pair<int, std::string>> table = {
        {-1, "variable NAME does not exist"},
        {1, "NAME is a scalar and scalars may not have indices"},
        {2, "??? error number =     2"},
        {3, "NAME[I] has a negative initial index"},
        {4, "in NAME[I]: I is a matrix used for an index"},
        {5, "in NAME[I]: a vector index was used so other indices cannot be specified"},
        {6, "in NAME[I]: I is a non-positive initial index"},
        {7, "in NAME[I]: scalar I does not exist"},
        {8, "in NAME[I]: negative final index"},
        {9, "in NAME[I]: scalar I is a non-positive final index"},
        {10, "NAME is not a matrix and only matrices may have a second set of indices"},
        {11, "in NAME[I]: invalid variable name or indices"},
        {12, "unmatched parenthesis in NAME[I]"},
        {13, "in NAME[I]: invalid character in name or indices"},
        {14, "variable name is blank"},
        {15, "in NAME[I]: # is not allowed as index increment"},
        {16, "in NAME[I]: index > vector length"},
        {17, "in NAME[I]: index <= 0"},
        {18, "in NAME[I]: increment = 0"},
        {19, "in NAME[I]: indices indicate a null vector"},
        {20, "in NAME[I]: index > matrix row length"},
        {21, "in NAME[I]: indices indicate a null matrix"},
        {22, "in NAME[I]: index > matrix column length"},
        {23, "in NAME[I]: matrix requires column indices when row indices are given"},
        {24, "NAME is a reserved name"},
        {25, "in NAME: a text vector must have an array index"},
        {26, "in NAME: only one array element may be requested at a time"},
        {27, "in NAME: text scalars may not have array indices"},
        {28, "NAME does not have closing }"},
        {29, "invalid syntax in NAME"},
        {30, "qualifiers not allowed in NAME"},
        {31, "only scalars are allowed in NAME"},
        {32, "undefined scalar in NAME"},
        {33, "NAME[I] exceeds maximum variable name length of 32"},
        {34, "invalid initial character in variable name: NAME[I]"},
        {35, "invalid character in variable name: NAME[I]"},
        {36, "internal blank in variable name: NAME[I]"},
        {37, "non-vector or scalar index in variable: NAME[I]"},
        {38, "invalid comma in index in variable: NAME[I]"},
        {39, "in NAME[I]: text array index <= 0"},
        {40, "in NAME[I]: index is not a finite number"},
        {41, "??? error number =    41"},
    };
    for (const auto& [code, message] : table) {
        // The routine adds the five leading blanks and the line end; the caller's name "TEST" does
        // not appear in the output.
        EXPECT_EQ(output_of([&] { get_variable_error("TEST", code); }), "     " + message + "\n") << code;
    }
    // These codes print nothing. The target scanner returns -100 after the evaluator has already
    // reported the failure, as for Y[2,3,4], and -200 when an indexed numeric target names a text
    // variable, as for T[2].
    for (const int silent : {0, -100, -200}) EXPECT_EQ(output_of([&] { get_variable_error("TEST", silent); }), "");
}

TEST_F(StoreFetch, ScalarFieldsDefaultsAndRefusals) {
    scalar("A", 2.5);
    vector("V", {1, 2});
    bool given = true;
    double real = 0;

    Field number("3.0");
    // For a number field the value comes in through real, and the field's text is then rewritten
    // from it.
    real = 3.0;
    ASSERT_EQ(get_scalar(number.text, number.length, real, field_number, "CMD", "size", given, false, 0), 0);
    EXPECT_TRUE(given);
    EXPECT_EQ(number.str(), "3");

    // real still holds 3 from the number field, so 2.5 shows that the name was evaluated, and that
    // lower case finds A.
    Field name("a");
    ASSERT_EQ(get_scalar(name.text, name.length, real, field_text, "CMD", "size", given, false, 0), 0);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(name.str(), "a");  // an evaluated field keeps its text

    // A default fills both the value and the field's text, while given turns false so that a
    // caller can tell it from typed input.
    Field empty("");
    ASSERT_EQ(get_scalar(empty.text, empty.length, real, field_empty, "CMD", "size", given, true, -0.5), 0);
    EXPECT_FALSE(given);
    EXPECT_EQ(real, -0.5);
    EXPECT_EQ(empty.str(), "-0.5");

    // The field now holds "-0.5" from the default, yet it is refused: the type field_empty
    // decides, not the text. The message uses the label "size" passed by the caller.
    int status = 0;
    std::string out = output_of([&] {
        status = get_scalar(empty.text, empty.length, real, field_empty, "CMD", "size", given, false, 0);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "     size not entered\n");

    // A value of the wrong kind is reported under the name as typed, not under the label.
    Field wrong("V");
    out = output_of([&] {
        status = get_scalar(wrong.text, wrong.length, real, field_text, "CMD", "size", given, false, 0);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "     V is a vector\n");
}

TEST_F(StoreFetch, VectorAndMatrixFetchCopyTheData) {
    vector("V", {4, 5, 6});
    matrix("M", 2, 3);
    Field v("v");
    std::int32_t address = 0;
    int npt = 0;
    ASSERT_EQ(get_vector(v.text, v.length, field_text, "CMD", "x", address, npt), 0);
    ASSERT_EQ(npt, 3);
    // The fetch hands out a copy: the address must differ from that of V's own data, so that work
    // on the fetched values leaves the variable alone.
    EXPECT_NE(address, numeric_entry(find_numeric_variable("V")).data);
    EXPECT_EQ((std::vector<double>(r8_ptr(address), r8_ptr(address) + 3)), (std::vector<double>{4, 5, 6}));

    Field m("M");
    int rows = 0, cols = 0;
    ASSERT_EQ(get_matrix(m.text, m.length, field_text, "CMD", "m", address, rows, cols), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 3);

    struct Case {
        std::string text;
        int type;
        std::string out;
    };
    // A missing or constant argument is reported by its label x, a variable of the wrong kind by
    // its typed name, so pi stays in lower case. The test does not create pi; it comes with the
    // store's set-up.
    const std::vector<Case> refusals = {
        {"3", field_number, "     x is constant\n"},
        {"=", field_equal, "     equal sign encountered; expecting x\n"},
        {"", field_empty, "     x not entered\n"},
        {"M", field_text, "     M is a matrix\n"},
        {"pi", field_text, "     pi is a scalar\n"},
    };
    for (const Case& c : refusals) {
        // A fresh field for each case keeps text rewritten by one fetch from reaching the next.
        Field f(c.text);
        int status = 0;
        const std::string out =
            output_of([&] { status = get_vector(f.text, f.length, c.type, "CMD", "x", address, npt); });
        EXPECT_EQ(status, 1) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST_F(StoreFetch, TextFields) {
    text("T", "hello there");
    std::string s;
    int lens = 0;
    // There is no text variable of this name, so the bare word itself is the result, in upper
    // case.
    ASSERT_EQ(get_text_variable("on", 2, s, lens), 0);
    EXPECT_EQ(s, "ON");
    EXPECT_EQ(lens, 2);

    ASSERT_EQ(get_text_variable("t", 1, s, lens), 0);
    EXPECT_EQ(s, "hello there");
    EXPECT_FALSE(gettextvar.getxtvarerr);
    // The stored text has 11 characters; with a limit of 5 both the string and the reported length
    // are cut.
    ASSERT_EQ(get_text_variable("t", 1, s, lens, 5), 0);  // cut to the receiver's length
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(lens, 5);

    // The length 13 counts the opening backquote and the closing apostrophe, which are both
    // removed from the result.
    ASSERT_EQ(get_text_variable("`quoted text'", 13, s, lens), 0);
    EXPECT_EQ(s, "quoted text");

    ::setenv("ORVFETCHTEST", "/some/dir  ", 1);
    // A negative length gives the size, here 18, and also allows literals. The variable's trailing
    // blanks are dropped before the rest is joined on, so 9 characters and the 5 of "/data" make
    // 14. The flag getxtvarerr is set although the status is 0.
    ASSERT_EQ(get_text_variable("$ORVFETCHTEST/data", -18, s, lens), 0);
    EXPECT_EQ(s, "/some/dir/data");
    EXPECT_EQ(lens, 14);
    EXPECT_TRUE(gettextvar.getxtvarerr);
    ::unsetenv("ORVFETCHTEST");
    int status = 0;
    // Allowing literals does not help an unset environment variable: it is an error and is not
    // taken as typed.
    std::string out = output_of([&] { status = get_text_variable("$ORVFETCHTEST", -13, s, lens); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "     environment variable could not be translated\n");

    // Not a text expression: taken as typed when the caller allows literals.
    ASSERT_EQ(get_text_variable("a(b", -3, s, lens), 0);
    EXPECT_EQ(s, "a(b");
    EXPECT_TRUE(gettextvar.getxtvarerr);
    out = output_of([&] { status = get_text_variable("", 0, s, lens); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "     name is blank\n");
}

// The numbers start at -1, which no test expects, so a result the scanner failed to set would
// show. The two name methods read the global error record, not this object: they describe the
// latest scan and must be called before the next one.
struct Parsed {
    int index = -1;
    int ngroups = -1;
    IndexSpec s1, s2, s3;
    int ier = -1;
    std::string nameg() const {
        return std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)));
    }
    std::string namev() const {
        return std::string(getvariableerror.namev.view().substr(0, static_cast<std::size_t>(getvariableerror.lnv)));
    }
};

Parsed numeric_target(std::string_view text) {
    Parsed p;
    get_output_variable(text, p.index, p.ngroups, p.s1, p.s2, p.s3, p.ier);
    return p;
}

// Text targets have two index groups at most, so s3 keeps its initial values.
Parsed text_target(std::string_view text) {
    Parsed p;
    get_output_text_variable(text, p.index, p.ngroups, p.s1, p.s2, p.ier);
    return p;
}

// The expected codes are those of the message table above. Blanks around a name are accepted, but
// one inside gives 36. Brackets of different shapes may close each other, as in X(1] and X{2,3).
// The characters $ and _ may follow the first letter but not begin a name. A name of 32 characters
// fits and one of 33 gives 33, while 301 characters end earlier with 11.
TEST_F(StoreFetch, TargetScannerCodes) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"x", 0},          {"  X  ", 0},       {"X Y", 36},          {"3X", 34},        {"X-1", 35},
        {"", 14},          {"   ", 14},        {"[3]", 14},          {")", 14},         {"X[,3]", 38},
        {"X[2,,3]", 38},   {"X[1]+2", 12},     {"X[1", 12},          {"X[(1]", 12},     {"X[1]]", 12},
        {"X(1]", 0},       {"X{2,3)", 0},      {"SIN", 24},          {"on", 24},        {"X,Y", 35},
        {"$X", 34},        {"_X", 34},         {"X$_1", 0},          {"X.Y", 35},      
        {std::string(32, 'A'), 0},             {std::string(33, 'A'), 33},
        {"A" + std::string(300, 'B'), 11},
    };
    for (const auto& [text, ier] : cases) EXPECT_EQ(numeric_target(text).ier, ier) << text;
    // The bare name loses its blanks, while namev keeps the leading one and drops the trailing
    // one. Index 0 means that no such variable exists yet, which is not an error for a target.
    const Parsed p = numeric_target(" x ");
    EXPECT_EQ(p.nameg(), "X");
    EXPECT_EQ(p.namev(), " X");
    EXPECT_EQ(p.ngroups, 0);
    EXPECT_EQ(p.index, 0);
    // Upper case is applied even when the name is refused, so the message shows all 33 letters as
    // capitals.
    EXPECT_EQ(numeric_target(std::string(33, 'a')).namev(), std::string(33, 'A'));
}

TEST_F(StoreFetch, TargetIndexGroups) {
    scalar("I", 4);
    vector("L", {3, 1.9, -2.5});
    matrix("M", 2, 2);
    vector("X", {0, 0});
    Parsed p = numeric_target("X[2,3]");
    EXPECT_EQ(p.ier, 0);
    EXPECT_EQ(p.index, find_numeric_variable("X"));
    EXPECT_EQ(p.ngroups, 2);
    EXPECT_EQ(p.s1.kind, 0);
    // Kind 0 is a single index held in the spec itself; kind 1 is a list of count integers,
    // reached through i4_ptr.
    EXPECT_EQ(p.s1.index, 2);
    EXPECT_EQ(p.s2.index, 3);
    EXPECT_EQ(p.s3.kind + p.s3.index + p.s3.list + p.s3.count, 0);

    p = numeric_target("x[ 2.9 ]");
    EXPECT_EQ(p.ier, 0);
    EXPECT_EQ(p.ngroups, 1);
    EXPECT_EQ(p.s1.index, 2);
    // Fractions are cut toward zero: -2.9 gives -2, where rounding down would give -3.
    EXPECT_EQ(numeric_target("X[-2.9]").s1.index, -2);
    EXPECT_EQ(numeric_target("Y[i]").s1.index, 4);

    // The list follows the same rule, so 3, 1.9 and -2.5 become 3, 1 and -2. The negative element
    // passes with code 0: the scanner does not check the range here.
    p = numeric_target("Y[L]");
    ASSERT_EQ(p.ier, 0);
    ASSERT_EQ(p.s1.kind, 1);
    ASSERT_EQ(p.s1.count, 3);
    EXPECT_EQ((std::vector<int>(i4_ptr(p.s1.list), i4_ptr(p.s1.list) + 3)), (std::vector<int>{3, 1, -2}));

    // Ranges and expressions go through the evaluator; its failures are reported there.
    p = numeric_target("Y[1:5]");
    ASSERT_EQ(p.ier, 0);
    ASSERT_EQ(p.s1.kind, 1);
    EXPECT_EQ((std::vector<int>(i4_ptr(p.s1.list), i4_ptr(p.s1.list) + p.s1.count)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(numeric_target("Y[I*2-1]").s1.index, 7);
    // One comma is the limit. The evaluator reports what follows the first comma, (3,4), so only
    // the indentation and that part of its wording are checked.
    std::string out = output_of([&] { p = numeric_target("Y[2,3,4]"); });
    EXPECT_EQ(p.ier, -100);
    EXPECT_EQ(out.rfind("     ", 0), 0u);
    EXPECT_NE(out.find("(3,4)"), std::string::npos);

    // A matrix is refused as an index in either position.
    EXPECT_EQ(numeric_target("Y[M]").ier, 37);
    EXPECT_EQ(numeric_target("Y[1,M]").ier, 37);
    EXPECT_EQ(numeric_target("Y[1]").index, 0);
}

TEST_F(StoreFetch, TargetsOnTextVariables) {
    text("T", "abc");
    // The group is still counted when the target is refused.
    Parsed p = numeric_target("T[2]");
    EXPECT_EQ(p.ier, -200);
    EXPECT_EQ(p.ngroups, 1);
    EXPECT_EQ(numeric_target("T").ier, 0);  // a plain name: the store replaces the text variable

    // T is the only text variable, hence entry 1. The first group picks the array element, and the
    // second is kept apart in s2.
    p = text_target("t[4][2]");
    EXPECT_EQ(p.ier, 0);
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(p.ngroups, 2);
    EXPECT_EQ(p.s1.index, 4);
    EXPECT_EQ(p.s2.index, 2);
    // A text variable that does not exist is a valid target with index 0, and the unused second
    // group stays at zero.
    p = text_target("U[3]");
    EXPECT_EQ(p.ier, 0);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.ngroups, 1);
    EXPECT_EQ(p.s2.kind + p.s2.index, 0);
    EXPECT_EQ(text_target("U,V").ier, 35);  // no comma class for text targets
    EXPECT_EQ(text_target("U[1]x").ier, 12);
    EXPECT_EQ(text_target("").ier, 14);
}

TEST_F(StoreFetch, NameExpansionFallsBackQuietly) {
    text("T", "abc");
    text("S", "A B");
    miscellaneous.replace_name = true;
    Parsed p;
    // Both scans run inside the capture so that the silent fallback can be checked. T expands to
    // its contents, ABC; S holds "A B", which is no valid name because of the blank, so S itself
    // becomes the target.
    const std::string out = output_of([&] {
        p = numeric_target("T");
        EXPECT_EQ(p.ier, 0);
        EXPECT_EQ(p.nameg(), "ABC");
        p = numeric_target("S");
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(p.ier, 0);
    EXPECT_EQ(p.nameg(), "S");
    EXPECT_EQ(p.namev(), "S");
    miscellaneous.replace_name = false;
    EXPECT_EQ(numeric_target("T").nameg(), "T");
}

// This routine is more lenient than the target scanner: it accepts "a.b", where X.Y gives 35
// there. An opening bracket or a blank ends the name, but the closing one in "A)" is an invalid
// character.
TEST(StoreFetchPlainName, AcceptsOtherCharactersAndStopsAtBlankOrBracket) {
    const std::vector<std::tuple<std::string, int, int, std::string>> cases = {
        {"a.b", 3, 0, "A.B"}, {"ABC[1]", 6, 0, "ABC"}, {"AB CD", 5, 0, "AB"},   {"1A", 2, 34, ""},
        {"", 0, 14, ""},      {"A)", 2, 35, ""},       {"%X", 2, 0, "%X"},      {"sin", 3, 24, "SIN"},
        {std::string(33, 'Q'), 33, 33, ""},
    };
    for (const auto& [text, length, ier, name] : cases) {
        int got = -1;
        get_output_variable_name(text, length, got);
        EXPECT_EQ(got, ier) << text;
        // A reserved name is refused with 24 but still delivered, so its text is compared too. For
        // the other codes the empty name in the table is not checked.
        if (ier == 0 || ier == 24) {
            EXPECT_EQ(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(getvariableerror.lng)), name);
        }
    }
}

}  // namespace
