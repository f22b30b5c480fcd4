// The text side of the evaluator: the reverse Polish conversion and evaluation of text
// expressions with the text functions, text variables in numeric expressions (exptxt),
// EXPAND's rebuilt text, and the functions with numeric results that read texts or shapes
// (ICHAR, INDEX, CLEN, EQS, NES, SUB, SUP, EVAL, VLEN, LEN, WHERE).
#include "eval_compile_test_support.h"

#include "eval/text_eval.h"
#include "eval/text_internal.h"
#include "eval/text_numeric_functions.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using eval_test::CompilerTest;
using eval_test::marker;
using eval_test::message;

// Runs whole expressions through the compiler and evaluator against the variables that
// CompilerTest sets up. The helpers turn a failure into a returned string, so one table of cases
// can hold results and error messages alike.
class EvalText : public CompilerTest {
protected:
    // The clock source is global. DateAndTimeShareOneClockReading replaces it, so it is put back
    // here even when a test stops early, before the base class cleans up.
    void TearDown() override {
        text_clock.source = datetime;
        CompilerTest::TearDown();
    }

    // Compiles expr as text and evaluates it; the text, or "!" + the message on failure.
    std::string text(std::string_view expr) {
        if (compile(expr, 1) != 0) return "!" + message();
        std::int32_t address = 0;
        int length = 0;
        if (extext(address, length) != 0) return "!" + message();
        // An empty text has no characters to point at, so its address is not looked up.
        return std::string(length > 0 ? l1_ptr(address) : "", static_cast<std::size_t>(length));
    }

    // Compiles expr as a number and evaluates it: the values in order (a scalar as one), or
    // the message on failure (values left empty). dims receives the extents.
    std::string numbers(std::string_view expr, std::vector<double>& values, std::vector<int>* dims = nullptr) {
        values.clear();
        if (compile(expr, -1) != 0) return message();
        double r8 = 0;
        std::int32_t address = 0;
        int unused = 0;
        int nd = 0;
        int d1 = 0;
        int d2 = 0;
        int d3 = 0;
        if (excalc(r8, address, unused, nd, d1, d2, d3) != 0) return message();
        // The extents are stored before the scalar return, so scalars report them too, as {0, 1,
        // 0, 0}.
        if (dims != nullptr) *dims = {nd, d1, d2, d3};
        if (nd == 0) {
            values.push_back(r8);
            return {};
        }
        // Extents beyond nd come back as 0, so they are multiplied in only up to nd; using all
        // three would make a vector's count 0. Counting in 64 bits keeps the product from
        // overflowing an int.
        std::int64_t count = d1;
        if (nd >= 2) count *= d2;
        if (nd >= 3) count *= d3;
        // Values start one past the address: element k is at address + k, with k from 1.
        for (std::int64_t k = 1; k <= count; ++k) values.push_back(r8d(std::int64_t{address} + k));
        return {};
    }

    // Makes text variable name hold value (a single string).
    static void make_text(std::string_view name, std::string_view value) {
        std::int32_t a = 0;
        // At least one byte is requested so that an empty value still gets an address. ASSERT_EQ
        // returns only from this helper, so the calling test carries on after such a failure.
        ASSERT_EQ(get_temp_space(a, std::max<std::int64_t>(1, static_cast<std::int64_t>(value.size())), 1), 0);
        std::copy(value.begin(), value.end(), l1_ptr(a));
        IndexSpec spec;
        ASSERT_EQ(put_text_variable(name, 0, 0, spec, a, static_cast<std::int32_t>(value.size()), "TEST"), 0);
    }
};

// ---- reverse Polish conversion ---------------------------------------------------------------

TEST_F(EvalText, ConversionOrder) {
    // In the expected strings Q is a quoted text, T a text variable, F a function with its
    // argument count and O an operator with its operand count. Joining runs from left to right, so
    // a//b//c gives a b // c //, while parentheses around b//c move both operators to the end. A
    // numeric argument such as 2.5 is a single entry ahead of the format.
    struct Case { const char* expr; const char* rpn; };
    const Case cases[] = {
        {"`a'//`b'//`c'", "Q:a Q:b O:///2 Q:c O:///2"},
        {"`a'//(`b'//`c')", "Q:a Q:b Q:c O:///2 O:///2"},
        {"UCASE(`a')//DATE", "Q:a F:UCASE/1/0 F:DATE/0/0 O:///2"},
        {"S//TA(2)", "T:S/0/0 T:TA/2/0 O:///2"},
        {"RCHAR(2.5,`F6.2')", "NS:1 Q:F6.2 F:RCHAR/2/0"},
        {"LCASE(UCASE(S//`x'))", "T:S/0/0 Q:x O:///2 F:UCASE/1/0 F:LCASE/1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(compile(c.expr, 1), 0) << message();
        // The conversion works on the expression compile has just left in slot 1, so the two calls
        // must stay in this order.
        ASSERT_EQ(exrpnt(1), 0) << message();
        EXPECT_EQ(eval_test::tokens(1), c.rpn);
    }
}

// Every token handled so far keeps its marker; the last one stands under the culprit.
TEST_F(EvalText, ConversionRefusesNumericTokens) {
    ASSERT_EQ(compile("`a'//X", 1), 0) << message();
    EXPECT_EQ(exrpnt(1), 1);
    EXPECT_EQ(message(), "numeric variable in character expression");
    // The marks stand where the tokens start: `a' in column 1, // in column 4 and X in column 6.
    EXPECT_EQ(marker(), "^  ^ ^");

    // Tokens written by hand reach each refusal directly, whatever the compiler would make of such
    // an expression.
    struct Case { ExprCode code; const char* message; };
    const Case cases[] = {
        {{0, TOKEN_NUMVAR, 1, 0}, "numeric variable in character expression"},
        {{0, TOKEN_CONSTANT, 1, 0}, "numeric constant in character expression"},
        {{0, TOKEN_IMMEDIATE, 1, 0}, "numeric value in character expression"},
        {{2, TOKEN_RANGE, 1, 0}, "range vector in character expression"},
        {{2, TOKEN_LIST, 1, 0}, "list vector in character expression"},
        {{2, TOKEN_OPERATOR, OP_PLUS, 0}, "numeric operator in character expression"},
        {{1, TOKEN_FUNCTION, FN_SIN, 0}, "numeric function in character expression"},
        {{1, TOKEN_FUNCTION, FN_ICHAR, 0}, "numeric function in character expression"},
        {{0, TOKEN_PUNCT, PUNCT_HASH, 0}, "ERROR in EXRPNT: # or * left on stack"},
        {{0, TOKEN_PUNCT, PUNCT_WILDCARD, 0}, "ERROR in EXRPNT: # or * left on stack"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh `a' as token 1 and puts its own token in slot 2. ncode
        // must be raised to 2 or the new token would not be read, and a first column of 5 gives
        // the second mark its place.
        ASSERT_EQ(compile("`a'", 1), 0);
        excods.icode[1][2] = c.code;
        excods.firstc[1][2] = 5;
        excods.ncode[1] = 2;
        EXPECT_EQ(exrpnt(1), 1);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(marker(), "^   ^");
    }
}

// ---- evaluation and the text functions ----------------------------------------------------------

TEST_F(EvalText, TextExpressions) {
    struct Case { const char* expr; const char* result; };
    // S is hello, and TA(1) and TA(2) are ab and cde. CHAR drops a fraction, so 66.9 gives B, and
    // takes one character per vector element. Index vectors may repeat and go backwards:
    // S([5;1;1]) is ohh. The 3X in a format adds no trailing blanks. EXPAND puts in values while
    // rebuilding: V(#) becomes V(10), and S turns into its quoted contents.
    const Case cases[] = {
        {"UCASE(`abc-XYZ')", "ABC-XYZ"},
        {"LCASE(`ABC-xyz')", "abc-xyz"},
        {"TCASE(`aB')", "Ab"},
        {"UCASE(`\xe1\xfa\xfb')", "\xc1\xda\xfb"},   // Latin-1 letters follow the ASCII ones
        {"LCASE(`\xc1\xda\xdb')", "\xe1\xfa\xdb"},
        {"TCASE(`\xe1\xc1')", "\xc1\xe1"},
        {"CHAR(65)", "A"},
        {"CHAR(66.9)", "B"},
        {"CHAR([72;105])", "Hi"},
        {"RCHAR(2.5)", "2.5"},
        {"RCHAR(-1E20)", "-1.E+20"},
        {"RCHAR(2.5,`F6.2')", "  2.50"},
        {"RCHAR(2.5,`F6.2,3X')", "  2.50"},
        {"RCHAR(2,`1PE10.3')", " 2.000E+00"},
        {"S", "hello"},
        {"S(2:4)", "ell"},
        {"S([5;1;1])", "ohh"},
        {"S(#)", "o"},
        {"TA(2)", "cde"},
        {"TA(2)(2:3)", "de"},
        {"`x'//S//`y'//TA(1)", "xhelloyab"},
        {"STRING(abc)", "abc"},
        {"EXPAND(`X+Y*2')", "X+Y*2"},
        {"EXPAND(`V(#)+ICHAR(S)')", "V(10)+ICHAR(`hello')"},
        {"VARTYPE(`abc')", "literal string"},
        {"VARNAME(X)", "X"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.expr), c.result) << c.expr;
}

TEST_F(EvalText, TextFailures) {
    struct Case { const char* expr; const char* message; };
    // CHAR(1E300) must give the ordinary range message, so the limit has to be tested on the
    // double before any conversion to an integer. The index failures sit just outside the valid
    // ranges: S has 5 characters and TA has 3 entries. The refused formats include an integer edit
    // for a real value, a slash that starts a second record, and unbalanced parentheses.
    const Case cases[] = {
        {"CHAR(128)", "CHAR function argument > 127"},
        {"CHAR(-1)", "CHAR function argument < 0"},
        {"CHAR([65;200])", "CHAR function argument > 127"},
        {"CHAR(M)", "CHAR function argument can only be scalar/vector"},
        {"CHAR(1E300)", "CHAR function argument > 127"},
        {"RCHAR(V)", "first argument to RCHAR must be scalar"},
        {"RCHAR(1,`I5')", "error writing to string using specified format"},
        {"RCHAR(1,`F6.2,/,F6.2')", "error writing to string using specified format"},
        {"RCHAR(1,`F99999999.2')", "error writing to string using specified format"},
        {"RCHAR(1,`((')", "error writing to string using specified format"},
        {"S(0)", "character index < 1"},
        {"S(6)", "character index > maximum"},
        {"S([1;6])", "character index > maximum"},
        {"S(M)", "character index can ONLY be scalar or vector"},
        {"TA(0)", "text array index < 1"},
        {"TA(4)", "text array index > maximum"},
        {"TA(V)", "text array index must be scalar"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.expr), std::string("!") + c.message) << c.expr;
}

// A format longer than the 3000-character field is refused, not cut.
TEST_F(EvalText, RcharFormatTooLong) {
    // F6.2 and its comma are 5 characters, so this format is 2999 long and refused. The next one,
    // at 2998, is the longest accepted, which is two less than the field.
    make_text("F", "F6.2," + std::string(2994, ' '));
    EXPECT_EQ(text("RCHAR(1,F)"), "!error writing to string using specified format");
    make_text("F", "F6.2," + std::string(2993, ' '));
    EXPECT_EQ(text("RCHAR(1,F)"), "  1.00");
}

TEST_F(EvalText, DateAndTimeShareOneClockReading) {
    // Static, so the lambda below can count without capturing anything. It keeps its value between
    // runs in one process, hence the reset on the next line.
    static int readings = 0;
    readings = 0;
    text_clock.source = [] {
        ++readings;
        return std::string("05-Mar-2007 09:07:03");
    };
    EXPECT_EQ(text("DATE"), "05-Mar-2007");
    EXPECT_EQ(text("TIME"), "09:07:03");
    readings = 0;
    // Both functions in one expression must use the same reading; with two readings the clock
    // could pass midnight in between and pair the old date with the new time.
    EXPECT_EQ(text("DATE//` '//TIME"), "05-Mar-2007 09:07:03");
    EXPECT_EQ(readings, 1);
}

TEST_F(EvalText, TranslateReadsTheEnvironment) {
    // The value ends in blanks to show that they are dropped from the result. A variable holding
    // only blanks is treated like an unset one, and the name comes back instead.
    ASSERT_EQ(setenv("ORVANDA_TEXT_TEST", "value  ", 1), 0);
    ASSERT_EQ(setenv("ORVANDA_TEXT_BLANK", "   ", 1), 0);
    ASSERT_EQ(setenv("ORVANDA_TEXT_LONG", std::string(400, 'v').c_str(), 1), 0);
    // Removed explicitly in case the environment running the tests already defines it.
    unsetenv("ORVANDA_TEXT_UNSET");
    EXPECT_EQ(text("TRANSLATE(`ORVANDA_TEXT_TEST')"), "value");
    // Only the part up to the first blank is taken as the name.
    EXPECT_EQ(text("TRANSLATE(`ORVANDA_TEXT_TEST and more')"), "value");
    EXPECT_EQ(text("TRANSLATE(`ORVANDA_TEXT_UNSET')"), "ORVANDA_TEXT_UNSET");
    EXPECT_EQ(text("TRANSLATE(`ORVANDA_TEXT_BLANK')"), "ORVANDA_TEXT_BLANK");
    // The mark joined on at the end shows that all 400 characters arrive and that the length is
    // reported correctly.
    EXPECT_EQ(text("TRANSLATE(`ORVANDA_TEXT_LONG')//`!'"), std::string(400, 'v') + "!");
    // With a leading blank there is no name before the first blank, so the text comes back
    // unchanged.
    EXPECT_EQ(text("TRANSLATE(` ORVANDA_TEXT_TEST')"), " ORVANDA_TEXT_TEST");
}

// Ten entries at most, and a token reached with ten on the stack is refused before it runs.
TEST_F(EvalText, StackLimits) {
    // Nesting to the right leaves every operand waiting: all nine are on the stack before the
    // first // runs. With the tenth in the next check, that first // finds the stack full and is
    // refused.
    EXPECT_EQ(text("`a'//(`b'//(`c'//(`d'//(`e'//(`f'//(`g'//(`h'//`i')))))))"), "abcdefghi");
    EXPECT_EQ(text("`a'//(`b'//(`c'//(`d'//(`e'//(`f'//(`g'//(`h'//(`i'//`j'))))))))"),
              "!ERROR in EXCALT: the RPN code is invalid (JSTACK>=MXSTAC)");

    // Writes n quoted texts and one last token straight into expression 1 and evaluates it,
    // bypassing the compiler and the conversion. All the quotes refer to the text left by the
    // compile of `a' below, so that call must come first.
    const auto run = [](int n, const ExprCode& last) {
        for (int t = 1; t <= n; ++t) excods.icode[1][t] = {0, TOKEN_QUOTE, 1, 1};
        excods.icode[1][n + 1] = last;
        excods.ncode[1] = n + 1;
        std::int32_t address = 0;
        int length = 0;
        return excalt(1, address, length);
    };
    ASSERT_EQ(compile("`a'", 1), 0);
    // Ten quotes with no operator after them do not meet the full-stack refusal; the failure is
    // that more than one entry remains at the end.
    EXPECT_EQ(run(9, {0, TOKEN_QUOTE, 1, 1}), 1);
    EXPECT_EQ(message(), "ERROR in EXCALT: stack index error");
    // Joining needs two operands and only one is there. RCHAR with two arguments fails in the same
    // way below, with ITABL naming the other kind of token.
    EXPECT_EQ(run(1, {2, TOKEN_OPERATOR, OP_CONCAT, 0}), 1);
    EXPECT_EQ(message(), "ERROR in EXCALT: the RPN code is invalid (ITABL=4, JSTACK<=0)");
    EXPECT_EQ(run(1, {2, TOKEN_FUNCTION, FN_RCHAR, 0}), 1);
    EXPECT_EQ(message(), "ERROR in EXCALT: the RPN code is invalid (ITABL=1, JSTACK<=0)");
    // Here enough operands are present, so what is refused is the operator itself; the SIN case
    // does the same for functions.
    EXPECT_EQ(run(2, {2, TOKEN_OPERATOR, OP_PLUS, 0}), 1);
    EXPECT_EQ(message(), "invalid character operator index");
    EXPECT_EQ(run(1, {1, TOKEN_FUNCTION, FN_SIN, 0}), 1);
    EXPECT_EQ(message(), "invalid character function index");
}

// ---- T = T//...: appending in the room beyond a string's characters ------------------------------

// The statement's evaluation appends to T in the room beyond its characters, which T does not
// show until the store takes them; every other evaluation copies. The values are those of the
// expression either way, and no shown text is written over.
TEST_F(EvalText, AppendingInTheRoomBeyondAString) {
    make_text("T", "abc");
    make_text("T", "abcdef");  // grown: its characters keep room
    // Like text(), but through the evaluation that may append to T. shown reports whether the
    // result stands on T's own characters and not in a copy.
    const auto in_place = [this](std::string_view expr, bool& shown) {
        shown = false;
        if (compile(expr, 1) != 0) return "!" + message();
        std::int32_t address = 0;
        int length = 0;
        if (extext_in_place(address, length, shown) != 0) return "!" + message();
        return std::string(length > 0 ? l1_ptr(address) : "", static_cast<std::size_t>(length));
    };
    struct Case {
        std::string expr;
        const char* result;  // nullptr: T followed by the 200 characters
        bool shown;
    };
    // The room can be used once per evaluation, and only when the joined text begins with all of
    // T. In (T//`1')//(T//`2') the first part takes it, the second part is copied, and its text is
    // then appended to the first. When UCASE(T) or a slice such as T(2:3) comes first, the result
    // is a copy from the start.
    const Case cases[] = {
        {"T", "abcdef", true},
        {"T//`xyz'", "abcdefxyz", true},
        {"T//`1'//`2'", "abcdef12", true},
        {"(T//`1')//(T//`2')", "abcdef1abcdef2", true},
        {"T//(T//`3')", "abcdefabcdef3", false},  // the room went to the inner T: the outer copies
        {"T//T", "abcdefabcdef", true},
        {"T//UCASE(T)", "abcdefABCDEF", true},
        {"UCASE(T)//T", "ABCDEFabcdef", false},
        {"`<'//T", "<abcdef", false},
        {"T(2:3)//T", "bcabcdef", false},
        {"T//`" + std::string(200, 'w') + "'", nullptr, false},  // more than the room holds: a copy
    };
    // Noted before the loop so that each case can show that T neither moved nor changed its
    // length.
    const std::int32_t chars = text_entry(find_text_variable("T")).chars;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const std::string expected = c.result != nullptr ? c.result : "abcdef" + std::string(200, 'w');
        bool shown = false;
        EXPECT_EQ(in_place(c.expr, shown), expected);
        EXPECT_EQ(shown, c.shown);
        // The plain evaluation must give the same text, and since nothing stores the result, T
        // must still read abcdef afterwards.
        EXPECT_EQ(text(c.expr), expected);
        EXPECT_EQ(text("T"), "abcdef");
        EXPECT_EQ(text_entry(find_text_variable("T")).char_count, 6);
        EXPECT_EQ(text_entry(find_text_variable("T")).chars, chars);
    }
    // What the plain evaluation gives is a copy of the caller's own.
    std::int32_t address = 0;
    int length = 0;
    ASSERT_EQ(compile("T", 1), 0);
    ASSERT_EQ(extext(address, length), 0);
    // A different address means the caller can change the result without altering T.
    EXPECT_NE(address, chars);
}

// ---- text variables in numeric expressions ------------------------------------------------------

TEST_F(EvalText, TextVariableContentsInNumericContext) {
    // The contents are compiled as part of the expression in upper case and within parentheses:
    // T+1 becomes (2*X)+1, which is 5 with X at 2. Without the parentheses, an operator next to T
    // could bind to only part of its text.
    make_text("T", "2*x");
    std::vector<double> v;
    EXPECT_EQ(numbers("T+1", v), "");
    EXPECT_EQ(v, std::vector<double>{5.0});

    const int s = find_text_variable("S");
    const int ta = find_text_variable("TA");
    // Room for two index values of 8 bytes each, read by the cases whose form is 1.
    std::int32_t positions = 0;
    ASSERT_EQ(get_temp_space(positions, 2, 8), 0);
    const auto set_positions = [&](double a, double b) {
        r8d(std::int64_t{positions} + 1) = a;
        r8d(std::int64_t{positions} + 2) = b;
    };
    // form says how characters are picked: -1 takes the whole text, 0 the single position pos, 1
    // the positions v1 and v2, and 2 stands for a matrix, which is refused. An element of 0 means
    // no array index was given.
    struct Case { int var; int element; int form; int pos; double v1; double v2; const char* result; };
    // Positions are truncated: 5 and 1.9 pick characters 5 and 1 of hello, giving (OH). An array
    // needs an element number and a single string must not have one, so each of the two is refused
    // in the other's place.
    const Case cases[] = {
        {s, 0, -1, 0, 0, 0, "(HELLO)"},
        {ta, 2, -1, 0, 0, 0, "(CDE)"},
        {s, 0, 0, 2, 0, 0, "(E)"},
        {s, 0, 1, 0, 5, 1.9, "(OH)"},
        {ta, 0, -1, 0, 0, 0, "!text array variables must have an array index"},
        {s, 1, -1, 0, 0, 0, "!text scalar variables cannot have an array index"},
        {ta, -1, -1, 0, 0, 0, "!text array index < 1"},
        {ta, 4, -1, 0, 0, 0, "!text array index > maximum"},
        {s, 0, 0, 0, 0, 0, "!text index less than zero"},
        {s, 0, 0, 6, 0, 0, "!text index out of range"},
        // Each position is tested against the length before it is tested against 1.
        {s, 0, 1, 0, 0, 9, "!text index less than zero"},
        {s, 0, 1, 0, 9, 0, "!text index out of range"},
        {s, 0, 2, 0, 0, 0, "!text index must be scalar or vector"},
        {ta, 1, 2, 0, 0, 0, "!text index cannot be matrix"},
    };
    for (const Case& c : cases) {
        set_positions(c.v1, c.v2);
        std::string out;
        const int status = exptxt(c.var, c.element, c.pos, positions, 2, c.form, out);
        EXPECT_EQ(status == 0 ? out : "!" + message(), c.result) << c.var << "/" << c.element << "/" << c.form;
    }

    std::string out;
    // The parentheses count towards the limit: 2998 characters plus 2 make exactly 3000, and one
    // more is refused.
    make_text("BIG", std::string(2998, 'a'));
    EXPECT_EQ(exptxt(find_text_variable("BIG"), 0, 0, 0, 0, -1, out), 0);
    EXPECT_EQ(out.size(), 3000u);
    make_text("BIG", std::string(2999, 'a'));
    EXPECT_EQ(exptxt(find_text_variable("BIG"), 0, 0, 0, 0, -1, out), 1);
    EXPECT_EQ(message(), "expanded text variable is too large");
}

// ---- EXPAND -----------------------------------------------------------------------------------

TEST_F(EvalText, ExpandGrowsItsBufferAndRefusesTooLongTexts) {
    // Past the first 256 characters the buffer grows; the text stays whole.
    std::string sum = "X";
    // One X and 150 times +Y make 301 characters, enough to pass the first 256.
    for (int k = 0; k < 150; ++k) sum += "+Y";
    EXPECT_EQ(text("EXPAND(`" + sum + "')"), sum);

    // The rebuilt text may be longer than what was typed: past 3000 characters it is refused.
    make_text("BIG", std::string(2988, 'a'));
    // ICHAR, two parentheses and two quotes add 9 characters, so this text is 2997 long. With 2992
    // characters in BIG it would be 3001, one too many.
    EXPECT_EQ(text("EXPAND(`ICHAR(BIG)')").size(), 2988u + 9u);
    make_text("BIG", std::string(2992, 'a'));
    EXPECT_EQ(text("EXPAND(`ICHAR(BIG)')"), "!EXPAND function: text longer than 3000 characters");
}

// ---- functions with numeric results -------------------------------------------------------------

TEST(EvalTextNumeric, TextComparisonsAndSearches) {
    struct Case { int fn; const char* s; const char* t; double value; };
    // INDEX counts from 1 and returns 0 when nothing is found; an empty pattern is found at 1,
    // even in an empty text. EQS and NES respect case and trailing blanks, so A and A with a blank
    // differ. SUB asks whether the first text lies within the second, SUP the reverse. CLEN uses
    // only the first text and counts its trailing blanks.
    const Case cases[] = {
        {FN_INDEX, "ABCABC", "CA", 3}, {FN_INDEX, "ABC", "X", 0},   {FN_INDEX, "ABC", "", 1},
        {FN_INDEX, "", "", 1},         {FN_INDEX, "AB", "ABC", 0},  {FN_INDEX, "ABC", "C", 3},
        {FN_EQS, "abc", "ABC", 0},     {FN_EQS, "A", "A ", 0},      {FN_EQS, "", "", 1},
        {FN_EQS, "same", "same", 1},   {FN_NES, "abc", "ABC", 1},   {FN_NES, "A", "A ", 1},
        {FN_NES, "", "", 0},           {FN_SUB, "BC", "ABCD", 1},   {FN_SUB, "ABCD", "BC", 0},
        {FN_SUB, "", "xyz", 1},        {FN_SUP, "ABCD", "BC", 1},   {FN_SUP, "BC", "ABCD", 0},
        {FN_CLEN, "hello world", "", 11}, {FN_CLEN, "", "", 0},     {FN_CLEN, "a  ", "", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_function_value(c.fn, c.s, c.t), c.value) << c.fn << " " << c.s << " / " << c.t;
}

TEST(EvalTextNumeric, CodesAndIndices) {
    double codes[3] = {};
    character_codes(std::string_view("AZ\xc8", 3), codes);
    EXPECT_EQ(codes[0], 65);
    EXPECT_EQ(codes[1], 90);
    // Codes above 127 come out negative, as signed bytes: 0xC8 is 200, and 200 - 256 is -56.
    EXPECT_EQ(codes[2], -56);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double v[] = {0, 2, 0, -1, nan};
    double out[5] = {};
    // The third argument is the number given to the first element, and the return value is how
    // many indices were written. NaN counts as nonzero, so positions 2, 4 and 5 are reported.
    EXPECT_EQ(nonzero_indices(v, 5, 1, out), 3);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 5);
    // Without the NaN and counting from 0, the same nonzero elements get the numbers 1 and 3.
    EXPECT_EQ(nonzero_indices(v, 4, 0, out), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(nonzero_indices(v, 1, 1, out), 0);
}

TEST_F(EvalText, NumericFunctionsInExpressions) {
    struct Case { const char* expr; std::vector<double> values; std::vector<int> dims; };
    const std::vector<double> m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // dims holds the number of dimensions followed by three extents. VLEN returns the extents
    // themselves, so a scalar gives 0 and the matrix M gives 3 and 4. WHERE(V*0) finds nothing and
    // is still a vector, of length 0, not an error. In the EQS and NES case the trailing blank
    // makes the texts differ, hence 1 + 10 = 11.
    const Case cases[] = {
        {"ICHAR(`AZ')", {65, 90}, {1, 2, 0, 0}},
        {"ICHAR(S)+0", {104, 101, 108, 108, 111}, {1, 5, 0, 0}},
        {"INDEX(`ABCABC',`CA')", {3}, {0, 1, 0, 0}},
        {"CLEN(S//TA(2))", {8}, {0, 1, 0, 0}},
        {"EQS(S,`hello')+NES(S,`hello ')*10", {11}, {0, 1, 0, 0}},
        {"SUB(`ell',S)+SUP(S,`lo')", {2}, {0, 1, 0, 0}},
        {"EVAL(`2*3')", {6}, {0, 1, 0, 0}},
        {"EVAL(`M')", m, {2, 3, 4, 0}},
        {"VLEN(V)", {10}, {1, 1, 0, 0}},
        {"VLEN(M)", {3, 4}, {1, 2, 0, 0}},
        {"VLEN(X)", {0}, {0, 1, 0, 0}},
        {"LEN(V)", {10}, {0, 1, 0, 0}},
        {"LEN(V(2:5))", {4}, {0, 1, 0, 0}},
        {"WHERE(V>7)", {8, 9, 10}, {1, 3, 0, 0}},
        {"WHERE(V*0)", {}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> values;
        std::vector<int> dims;
        EXPECT_EQ(numbers(c.expr, values, &dims), "") << c.expr;
        EXPECT_EQ(values, c.values) << c.expr;
        EXPECT_EQ(dims, c.dims) << c.expr;
    }
}

// WHERE of a variable counts in the variable's own index origin, of an expression from 1.
TEST_F(EvalText, WhereUsesTheVariablesIndexOrigin) {
    // A default index specification stands for no subscript, so Z is stored as a whole.
    const IndexSpec none;
    std::int32_t a = 0;
    ASSERT_EQ(get_temp_space(a, 4, 8), 0);
    const double data[] = {0, 2, 0, -1};
    std::copy(std::begin(data), std::end(data), r8_ptr(a));
    ASSERT_EQ(put_variable("Z", 0, none, none, none, 1, 0, a, 4, 0, 0, "test", "TEST"), 0);
    // The store is given no origin, so the bounds are set by hand: four elements numbered 0 to 3.
    numeric_variable_entry& z = numeric_entry(find_numeric_variable("Z"));
    z.low1 = 0;
    z.high1 = 3;
    std::vector<double> values;
    EXPECT_EQ(numbers("WHERE(Z)", values), "");
    EXPECT_EQ(values, (std::vector<double>{1, 3}));
    // Multiplying by 1 keeps the values but turns the variable into an expression, so the same two
    // elements are now numbered 2 and 4.
    EXPECT_EQ(numbers("WHERE(Z*1)", values), "");
    EXPECT_EQ(values, (std::vector<double>{2, 4}));
}

}  // namespace
