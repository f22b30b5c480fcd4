// Tests of line cleaning (pre_parse_line) and the field parser (parse_input_line): field
// splitting, types, qualifiers, "=" and IFF, comments, TABs, limits, and the exact syntax
// error reports with their caret lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"

namespace {

std::string field(int i) {
    const auto& p = parseinputline;
    return std::string(p.strings[i].view().substr(0, static_cast<std::size_t>(p.lenst[i])));
}
std::string qualifier(int i, int j) {
    const auto& p = parseinputline;
    return std::string(p.qualifiers[i][j].view().substr(0, static_cast<std::size_t>(p.lenql[i][j])));
}

// Parses a command line (50 fields wanted) and returns the status; out gets what was written.
int parse(std::string line, std::string* out = nullptr, int wanted = max_fields, int kept = 0) {
    parseinputline.nfld = wanted;
    parseinputline.nfld_start = kept;
    testing::internal::CaptureStdout();
    const int status = parse_input_line(line);
    std::fflush(stdout);
    const std::string written = testing::internal::GetCapturedStdout();
    if (out) *out = written;
    return status;
}

struct FieldCase {
    const char* line;
    std::vector<std::string> texts;
    std::vector<int> types;
};

TEST(InterpParser, SplitsFieldsAndTypesThem) {
    const FieldCase cases[] = {
        {"GRAPH x,y", {"GRAPH", "x", "y"}, {2, 2, 2}},
        {"A,,B", {"A", "", "B"}, {2, 0, 2}},
        {",x", {"", "x"}, {0, 2}},
        {"1.5 -2 abc 1e3 1d-1", {"1.5", "-2", "abc", "1e3", "1d-1"}, {1, 1, 2, 1, 1}},
        {"x = 2*y", {"x", "=", " 2*y"}, {2, 3, 2}},
        {"x=2*y", {"x", "=", "2*y"}, {2, 3, 2}},
        {"x = 5", {"x", "=", " 5"}, {2, 3, 2}},
        {"Y = A IFF B > 0", {"Y", "=", " A IFF B > 0"}, {2, 3, 2}},
        {"A IFF B > 0", {"A", "IFF", "B > 0"}, {2, 3, 2}},
        {"A iff B", {"A", "iff", "B"}, {2, 3, 2}},
        {"= 5", {"", "=", " 5"}, {0, 3, 2}},
        {"`a b c' d", {"`a b c'", "d"}, {2, 2}},
        {"`a `b' c' d", {"`a `b' c'", "d"}, {2, 2}},
        {"`a'b", {"`a'b"}, {2}},
        {"(1, 2) f(x, y)", {"(1, 2)", "f(x, y)"}, {2, 2}},
        {"x ! comment", {"x"}, {2}},
        {"x,! comment", {"x"}, {2}},
        {"`a!b' !c", {"`a!b'"}, {2}},
        {"x = `a!b' ! c", {"x", "=", " `a!b' "}, {2, 3, 2}},
        {"A\tB\t", {"A", "B"}, {2, 2}},
        {"  lead   trail   ", {"lead", "trail"}, {2, 2}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(parse(c.line), 0) << c.line;
        const auto& p = parseinputline;
        ASSERT_EQ(p.nfld, static_cast<int>(c.texts.size())) << c.line;
        EXPECT_EQ(p.nfld_start, 0);
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(field(static_cast<int>(i)), c.texts[i]) << c.line << " field " << i + 1;
            EXPECT_EQ(p.itype[i], c.types[i]) << c.line << " field " << i + 1;
        }
        EXPECT_EQ(p.line_in.trimmed(), std::string(c.line).substr(0, p.line_in.lensig())) << c.line;
    }
    parse("1.5 -2 1d-1");
    EXPECT_EQ(parseinputline.reals[0], 1.5);
    EXPECT_EQ(parseinputline.reals[1], -2.0);
    EXPECT_DOUBLE_EQ(parseinputline.reals[2], 0.1);
}

TEST(InterpParser, QualifiersAreUpperCasedAndAttached) {
    ASSERT_EQ(parse("GRAPH\\hist\\-Line x\\Q(a b) y"), 0);
    const auto& p = parseinputline;
    ASSERT_EQ(p.nfld, 3);
    EXPECT_EQ(field(0), "GRAPH");
    ASSERT_EQ(p.nqual[0], 2);
    EXPECT_EQ(qualifier(0, 0), "HIST");
    EXPECT_EQ(qualifier(0, 1), "-LINE");
    EXPECT_EQ(field(1), "x");
    ASSERT_EQ(p.nqual[1], 1);
    EXPECT_EQ(qualifier(1, 0), "Q(A B)");
    EXPECT_EQ(p.nqual[2], 0);
    // A qualifier in brackets may hold "=": it is the bracket that keeps it.
    ASSERT_EQ(parse("SET\\(a=b)"), 0);
    EXPECT_EQ(qualifier(0, 0), "(A=B)");
}

TEST(InterpParser, CommentAndTabsAreBlankedInCallersText) {
    parseinputline.nfld = max_fields;
    parseinputline.nfld_start = 0;
    std::string line = "x\t=\ty ! note";
    ASSERT_EQ(parse_input_line(line), 0);
    EXPECT_EQ(line, "x = y       ");
    // With the comment meaning switched off (SET reading its own line) "!" is ordinary.
    comentc.ignore_coment = true;
    const int status = parse("SET COMMENT !");
    comentc.ignore_coment = false;
    ASSERT_EQ(status, 0);
    ASSERT_EQ(parseinputline.nfld, 3);
    EXPECT_EQ(field(2), "!");
    comentc.coment = '#';
    EXPECT_EQ(parse("a ! b # c"), 0);
    comentc.coment = '!';
    EXPECT_EQ(parseinputline.nfld, 3);
}

TEST(InterpParser, AppendsAfterKeptFields) {
    ASSERT_EQ(parse("GRAPH\\HIST"), 0);
    ASSERT_EQ(parse("x y", nullptr, 10, 1), 0);
    const auto& p = parseinputline;
    ASSERT_EQ(p.nfld, 3);
    EXPECT_EQ(p.nfld_start, 0);
    EXPECT_EQ(field(0), "GRAPH");
    EXPECT_EQ(qualifier(0, 0), "HIST");
    EXPECT_EQ(field(2), "y");
    // Nothing wanted: nothing parsed.
    ASSERT_EQ(parse("a b", nullptr, 0), 0);
    EXPECT_EQ(p.nfld_start, 0);
    // A blank line adds no field.
    ASSERT_EQ(parse("   \t "), 0);
    EXPECT_EQ(p.nfld, 0);
}

// Every field and qualifier the next line does not fill is blank over its whole width, also
// after a long line, after fields written by assignment, and after a field given out to a
// routine that fills it itself (which may write anywhere, also after the next parse began).
TEST(InterpParser, UnfilledFieldsAreBlankedWhateverWroteThem) {
    const auto blank = [](std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; };
    const std::string wide(900, 'w');
    ASSERT_EQ(parse("LONG\\QUALIFIERTEXT\\Q2 " + wide + "\\ZZ a b c d"), 0);
    auto& p = parseinputline;
    p.strings[7] = "set by a command";
    FixedText<field_width>& given = p.strings[9];  // as a routine that fills the field takes it
    given = std::string(field_width, 'g');
    ASSERT_EQ(parse("A = B"), 0);
    given = "written through the reference after the parse";
    ASSERT_EQ(parse("X\\Y"), 0);
    ASSERT_EQ(p.nfld, 1);
    EXPECT_EQ(field(0), "X");
    EXPECT_EQ(p.strings[0].lensig(), 1u);
    EXPECT_TRUE(blank(p.strings[0].view().substr(1)));
    EXPECT_EQ(qualifier(0, 0), "Y");
    EXPECT_TRUE(blank(p.qualifiers[0][0].view().substr(1)));
    for (int j = 1; j < max_qualifiers; ++j) EXPECT_TRUE(blank(p.qualifiers[0][j].view())) << j;
    for (int f = 1; f < max_fields; ++f) {
        EXPECT_TRUE(blank(p.strings[f].view())) << "field " << f + 1;
        EXPECT_EQ(p.strings[f].lensig(), 0u) << "field " << f + 1;
        for (int j = 0; j < max_qualifiers; ++j) EXPECT_TRUE(blank(p.qualifiers[f][j].view())) << f << " " << j;
    }
    // A copy of the record keeps its fields as they were, and a field once given out stays so.
    const ParseInputLine saved = p;
    given = "again";
    p = saved;
    ASSERT_EQ(parse("Q"), 0);
    EXPECT_TRUE(blank(p.strings[9].view()));
}

struct ErrorCase {
    const char* line;
    const char* report;  // exactly what is written
};

TEST(InterpParser, SyntaxErrorsShowLineAndCaret) {
    const ErrorCase cases[] = {
        {"a'b", " *** Syntax error: unbalanced quotes\n a'b\n  ^\n"},
        {"'abc", " *** Syntax error: unbalanced quotes\n 'abc\n ^\n"},
        {"x `abc", " *** Syntax error: unbalanced quotes\n x `abc\n       ^\n"},
        {"(a b", " *** Syntax error: unbalanced brackets\n (a b\n     ^\n"},
        {"a)", " *** Syntax error: unbalanced brackets\n a)\n  ^\n"},
        {"G\\ x", " *** Syntax error: null qualifier\n G\\ x\n   ^\n"},
        {"G\\", " *** Syntax error: null qualifier\n G\\\n   ^\n"},
        {"G\\\\A", " *** Syntax error: invalid qualifier\n G\\\\A\n   ^\n"},
        {"G\\A=1", " *** Syntax error: equal sign inside qualifier\n G\\A=1\n    ^\n"},
        {"G\\=", " *** Syntax error: equal sign inside qualifier\n G\\=\n   ^\n"},
        {"a \\b", " *** Syntax error: invalid qualifier\n a \\b\n   ^\n"},
        {"G\\`x'", " *** Syntax error: invalid quote inside qualifier\n G\\`x'\n   ^\n"},
        {"G\\(a", " *** Syntax error: unbalanced brackets\n G\\(a\n     ^\n"},
        {"a\tb'", " *** Syntax error: unbalanced quotes\n a b'\n    ^\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(parse(c.line, &out), 1) << c.line;
        EXPECT_EQ(out, c.report) << c.line;
        EXPECT_EQ(parseinputline.nfld_start, 0);
    }
    // The depths start again for the next line.
    ASSERT_EQ(parse("`a b' c"), 0);
    EXPECT_EQ(parseinputline.nfld, 2);
}

TEST(InterpParser, LimitsRefuseTheLine) {
    std::string out;
    EXPECT_EQ(parse("a b", &out, 1), 1);
    EXPECT_EQ(out, " *** Too many fields in input line\n a b\n   ^\n");
    EXPECT_EQ(parseinputline.nfld, 1);
    EXPECT_EQ(parse("= 1", &out, 1), 1);  // "=" would need field 2

    std::string many;
    for (int i = 0; i < max_fields; ++i) many += "x ";
    EXPECT_EQ(parse(many), 0);
    EXPECT_EQ(parseinputline.nfld, max_fields);
    EXPECT_EQ(parse(many + "y", &out), 1);
    EXPECT_EQ(out.substr(0, 35), " *** Too many fields in input line\n");

    std::string quals = "G";
    for (int j = 0; j < max_qualifiers; ++j) quals += "\\Q";
    EXPECT_EQ(parse(quals), 0);
    EXPECT_EQ(parseinputline.nqual[0], max_qualifiers);
    EXPECT_EQ(parse(quals + "\\Q", &out), 1);
    EXPECT_EQ(out.substr(0, 39), " *** Syntax error: too many qualifiers\n");

    EXPECT_EQ(parse("G\\" + std::string(qualifier_width, 'q')), 0);
    EXPECT_EQ(qualifier(0, 0), std::string(qualifier_width, 'Q'));
    EXPECT_EQ(parse("G\\" + std::string(qualifier_width + 1, 'q'), &out), 1);
    EXPECT_EQ(out.substr(0, 38), " *** Syntax error: qualifier too long\n");

    // A text longer than a line is read only up to the line width.
    EXPECT_EQ(parse(std::string(line_width + 100, 'z')), 0);
    EXPECT_EQ(parseinputline.lenst[0], line_width);
}

TEST(InterpParser, PreParseCleansLines) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"   GRAPH x   !comment", "GRAPH x"},
        {"GRAPH `a!b' x ! c", "GRAPH `a!b' x"},
        {"\tA\tB", "A B"},
        {"!only a comment", ""},
        {"   ", ""},
        {"x `a `b' c' ! d", "x `a `b' c'"},
        {"x `a ! b", "x `a ! b"},
        {"it's ! c", "it's"},
    };
    for (const auto& c : cases) {
        std::string line = c.in;
        EXPECT_EQ(pre_parse_line(line), 0);
        EXPECT_EQ(line, c.out) << c.in;
    }
}

}  // namespace
