// The reverse Polish conversion exrpn: expressions are compiled with exvalx, converted, and
// their work items compared as compact text (one item per "w@level[codes]"), together with
// the shapes, loop-counter maps and LOOP bookkeeping that the numeric evaluator reads.
#include "eval_compile_test_support.h"

#include "eval/rpn.h"

#include <random>

namespace {

using eval_test::CompilerTest;
using eval_test::message;

// One code as text: names, constants as written, "u-" for a prefix operator, "|" a
// separator mark, "X7" intrinsic 7, "W3" a reference to item 3 ("W3(1)" with one index),
// "#5" an immediate value 5, "R" a range, "L3" a list of three entries.
std::string code_text(const ExprCode& c) {
    const auto num = [](int v) { return std::to_string(v); };
    switch (c.kind) {
        case TOKEN_FUNCTION: return function_name(c.value);
        case TOKEN_NUMVAR: {
            const numeric_variable_entry& e = numeric_entry(c.value);
            const bool dummy = e.kind == kind_scalar && e.status == status_dummy;
            return numeric_variable_name(c.value) + (c.count > 0 && !dummy ? "(" + num(c.count) + ")" : "");
        }
        case TOKEN_CONSTANT: return excons.chrcod[c.value].str();
        case TOKEN_OPERATOR: return (c.count == 1 ? "u" : "") + expopr.operat[c.value].str();
        case TOKEN_SEPARATOR: return "|";
        case TOKEN_INTRINSIC: return "X" + num(c.value);
        case TOKEN_WORKITEM: return "W" + num(c.value) + (c.count > 0 ? "(" + num(c.count) + ")" : "");
        case TOKEN_IMMEDIATE: return "#" + num(immed_vals.immvals[c.value]);
        case TOKEN_RANGE: return "R";
        case TOKEN_LIST: return "L" + num(c.count);
        case TOKEN_NUMSUB: return "NS" + num(c.value);
        case TOKEN_CHARSUB: return "CS" + num(c.value);
        default: return "?" + num(c.kind);
    }
}

std::string item_codes(int w) {
    std::string out;
    for (int c = 1; c <= wrktab.ncwork[w]; ++c) out += (c > 1 ? " " : "") + code_text(wrktab.icwork[w][c]);
    return out;
}

// Every item in evaluation order, then the one code left of the substring.
std::string layout() {
    std::string out;
    for (int n = wrktab.nlev; n >= 0; --n) {
        for (int p = 1; p <= wrktab.nnest[n]; ++p) {
            const int w = wrktab.inest[n][p];
            if (wrktab.ncwork[w] == 0) continue;
            out += std::to_string(w) + "@" + std::to_string(n) + "[" + item_codes(w) + "] ";
        }
    }
    return out + "=> " + code_text(excods.icode[1][1]);
}

// The item the converted substring refers to (0 when it needed none).
int root() {
    const ExprCode& c = excods.icode[1][1];
    return c.kind == TOKEN_WORKITEM ? c.value : 0;
}

// Replaces "{NAME}" by the table index of numeric variable NAME.
std::string with_indices(std::string text) {
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{')) {
        const std::size_t close = text.find('}', open);
        const int index = find_numeric_variable(text.substr(open + 1, close - open - 1));
        text.replace(open, close - open + 1, std::to_string(index));
    }
    return text;
}

// Besides the compiler's variables: W a vector of 5, T3 a 2 by 3 by 4 array.
class EvalRpn : public CompilerTest {
protected:
    void SetUp() override {
        CompilerTest::SetUp();
        const IndexSpec none;
        std::int32_t a = 0;
        ASSERT_EQ(get_temp_space(a, 24, 8), 0);
        for (int k = 1; k <= 24; ++k) r8d(std::int64_t{a} + k) = k;
        ASSERT_EQ(put_variable("W", 0, none, none, none, 1, 0, a, 5, 0, 0, "test", "TEST"), 0);
        ASSERT_EQ(put_variable("T3", 0, none, none, none, 1, 0, a, 24, 0, 0, "test", "TEST"), 0);
        numeric_variable_entry& t = numeric_entry(find_numeric_variable("T3"));
        t.kind = kind_tensor;
        t.size1 = 2;
        t.size2 = 3;
        t.size3 = 4;
        t.low2 = t.low3 = 1;
        t.high1 = 2;
        t.high2 = 3;
        t.high3 = 4;
    }

    // Compiles and converts substring 1; 0, or 1 with the conversion's message.
    int convert(std::string_view expr) {
        if (compile(expr, -1) != 0) {
            ADD_FAILURE() << "compile of " << expr << " failed: " << message();
            return 1;
        }
        return exrpn(1);
    }
};

TEST_F(EvalRpn, WorkItemsOfExpressions) {
    struct Case { const char* expr; const char* layout; };
    const Case cases[] = {
        // One plain code makes no item.
        {"X", "=> X"},
        {"2.5", "=> 2.5"},
        // Priorities: equal ones group from the left, ** and ^ from the right; a prefix minus
        // binds weaker than * but takes its own operand before +.
        {"X+Y*2", "1@0[X Y 2 * + X5] => W1"},
        {"X-Y-2", "1@0[X Y - 2 - X5] => W1"},
        {"X**Y**2", "1@0[X Y 2 ** ** X5] => W1"},
        {"X^Y^2", "1@0[X Y 2 ^ ^ X5] => W1"},
        {"-X*Y", "1@0[X Y * u- X5] => W1"},
        {"-X+Y", "1@0[X u- Y + X5] => W1"},
        {"(X+Y)*2", "1@0[X Y + 2 * X5] => W1"},
        {"X>1&Y<2", "1@0[X 1 > Y 2 < & X5] => W1"},
        // Scalar functions take their arguments from one level deeper.
        {"ATAN2(X,Y)", "1@0[X Y ATAN2 X5] => W1"},
        {"SIN(X+Y)", "1@1[X Y + X5] 2@0[W1 SIN X5] => W2"},
        {"V*2+1", "1@0[V 2 * 1 + X5] => W1"},
        // Subscripts: an expression is an item of its own, a range is written inline (its
        // item keeps its number, emptied), a vector passes its elements through intrinsic 4.
        {"V(X+1)", "1@1[X 1 + X5] 2@0[W1 V(1) X5] => W2"},
        {"V(1:3)", "2@0[1 3 #1 #1 X1 R V(1) X5] => W2"},
        {"V(2:8:3)", "2@0[2 8 3 #1 X1 R V(1) X5] => W2"},
        {"V(W)", "1@0[W #2 #{V} #1 X4 V(1) X5] => W1"},
        {"M(1:3,W)", "2@0[1 3 #1 #1 X1 R W #2 #{M} #2 X4 M(2) X5] => W2"},
        {"V(V(2))", "1@1[2 V(1) X5] 2@0[W1 V(1) X5] => W2"},
        {"V(#)*V(*)", "2@0[#10 V(1) #1 #10 #1 #1 X1 R V(1) * X5] => W2"},
        {"(1:5)*2", "1@0[1 5 #1 #1 X7 R 2 * X5] => W1"},
        // Array operators and functions: their operands and arguments are whole arrays.
        {"V<>W", "1@1[V W <>] => W1"},
        {"SIN(V<>W)", "1@2[V W <>] 2@0[W1 SIN X5] => W2"},
        {"M<>W+1", "1@1[M W <>] 2@0[W1 1 + X5] => W2"},
        {"<-M", "1@1[M u<-] => W1"},
        {"(V+1)//W", "1@2[V 1 + X5] 2@1[W1 W //] => W2"},
        {"MAX(V,X)", "1@1[V X MAX] => W1"},
        {"MAX(V+1)*2", "1@2[V 1 + X5] 2@1[W1 MAX] 3@0[W2 2 * X5] => W3"},
        {"(1:3)<>W", "1@2[1 3 #1 #1 X7 R X5] 2@1[W1 W <>] => W2"},
        // An index list after a call: the item of the call is indexed where it is used.
        {"MAX(X,V)(2)", "1@2[X V MAX] 2@0[2 W1(1) X5] => W2"},
        {"(V+1)(3)", "1@3[V 1 + X5] 2@2[W1 NULL X5] 3@0[3 W2(1) X5] => W3"},
        // An indexed call as the left operand of an array operator: its index list belongs
        // to the operand.
        {"MAX(X,V)(1:3)<>W", "1@4[X V MAX] 3@2[1 3 #1 #1 X1 R W1(1) X5] 4@1[W3 W <>] => W4"},
        // Lists.
        {"(X;Y;2)", "1@0[X Y 2 L3] => W1"},
        {"(V;W+1)", "1@1[W 1 + X5] 2@0[V W1 L2] => W2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(convert(c.expr), 0) << message();
        EXPECT_EQ(layout(), with_indices(c.layout));
        EXPECT_EQ(excods.ncode[1], 1);
    }
}

TEST_F(EvalRpn, ShapesOfItems) {
    struct Case { const char* expr; int cls; int ndwork; int nloops; };
    const Case cases[] = {
        {"X+1", ITEM_ELEMENTWISE, 0, 0},
        {"V+W", ITEM_ELEMENTWISE, 1, 1},
        {"2*M", ITEM_ELEMENTWISE, 2, 2},
        {"T3+1", ITEM_ELEMENTWISE, 3, 3},
        {"V(1:3)", ITEM_ELEMENTWISE, 1, 1},
        {"M(1:3,2)", ITEM_ELEMENTWISE, 1, 1},
        {"M(1:3,W)", ITEM_ELEMENTWISE, 2, 2},
        {"M(2,3)", ITEM_ELEMENTWISE, 0, 0},
        {"V<>W", ITEM_ARRAY_OPERATOR, 0, 1},
        {"M<>V", ITEM_ARRAY_OPERATOR, 1, 2},
        {"M<>M", ITEM_ARRAY_OPERATOR, 2, 3},
        {"T3<>M", ITEM_ARRAY_OPERATOR, 3, 4},
        {"V><W", ITEM_ARRAY_OPERATOR, 2, 2},
        {"<-M", ITEM_ARRAY_OPERATOR, 2, 2},
        {">-M", ITEM_ARRAY_OPERATOR, 2, 2},
        {"V//W", ITEM_ARRAY_OPERATOR, 1, 2},
        {"V/|W", ITEM_ARRAY_OPERATOR, 1, 2},
        {"V/&W", ITEM_ARRAY_OPERATOR, 1, 2},
        {"MAX(V)", ITEM_ARRAY_FUNCTION, 0, 0},
        {"MAX(V,W)", ITEM_ARRAY_FUNCTION, 1, 1},
        {"MAX(X,V,Y)", ITEM_ARRAY_FUNCTION, 0, 0},
        {"VLEN(X)", ITEM_ARRAY_FUNCTION, 0, 0},
        {"VLEN(V)", ITEM_ARRAY_FUNCTION, 1, 1},
        {"WHERE(V)", ITEM_ARRAY_FUNCTION, 1, 1},
        {"ROLL(M,2)", ITEM_ARRAY_FUNCTION, 2, 2},
        {"FFT(V)", ITEM_ARRAY_FUNCTION, 2, 2},
        {"UNFOLD(M)", ITEM_ARRAY_FUNCTION, 1, 1},
        {"IDENTITY(3)", ITEM_ARRAY_FUNCTION, 2, 2},
        {"CONVOL(V,W,2)", ITEM_ARRAY_FUNCTION, 1, 1},
        {"SPLSMOOTH(V,W,1,V)", ITEM_ARRAY_FUNCTION, 2, 2},
        {"SUM(V(I),I,1:3)", ITEM_ARRAY_FUNCTION, 0, 0},
        {"LOOP(V*I,I,1:4)", ITEM_ARRAY_FUNCTION, 2, 1},
        {"RSUM(M,I,W)", ITEM_ARRAY_FUNCTION, 3, 2},
        {"(X;Y;2)", ITEM_LIST, 1, 1},
        {"(V;W)", ITEM_LIST, 2, 2},
        {"(M;M)", ITEM_LIST, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ASSERT_EQ(convert(c.expr), 0) << message();
        const int w = root();
        ASSERT_GT(w, 0);
        EXPECT_EQ(wrktab.cdwork[w], c.cls);
        EXPECT_EQ(wrktab.ndwork[w], c.ndwork);
        EXPECT_EQ(wrktab.nloops[w], c.nloops);
    }
}

TEST_F(EvalRpn, ShapeChecksRefuseWrongOperands) {
    struct Case { const char* expr; const char* message; };
    const Case cases[] = {
        {"V+M", "ERROR in EXRPN: dimension mismatch"},
        {"M*(1:3)", "ERROR in EXRPN: dimension mismatch"},
        {"M><M", "outer product result dimension too large"},
        {"T3<>T3", "inner product result dimension too large"},
        {"<-V", "transpose operand not a matrix"},
        {">-X", "reflect operand not a matrix"},
        {"X<>V", "inner product operand not an array"},
        {"V<>2", "inner product operand not an array"},
        {"X><V", "outer product operand not an array"},
        {"M//V", "concatenation operand not a vector"},
        {"V/|M", "union operand not a vector"},
        {"X/&V", "intersection operand not a vector"},
        {"V/&X", "intersectoin not a vector"},
        {"V(M)", "ERROR in EXRPN: matrix subscript in index 1"},
        {"M(1,M)", "ERROR in EXRPN: matrix subscript in index 2"},
        {"V(T3)", "ERROR in EXRPN: tensor subscript in index 1"},
        {"(1:V)*2", "element 2 of range is an array"},
        {"V(X:W)", "element 2 of range is an array"},
        {"(V;X)", "element 2 of list is illegal"},
        {"(X;V)", "element 2 of list is illegal"},
        {"(T3;T3)", "element 1 of list is illegal"},
        {"(1:2;3)", "semicolon not allowed in range specification"},
        {"SUM(V(I),I,M)", "3rd argument of function must be a vector"},
        {"LOOP(SUM(J,J,I),I,1:3)", "3rd argument of function must be a vector"},
        {"LEN(M)", "argument of LEN function must be a vector"},
        {"ROLL(X,1)", "first argument of ROLL function must be a vector or a matrix"},
        {"ROLL(V,W)", "second argument of ROLL function must be a scalar or constant"},
        {"INTERP(V,W,M)", "second and third arguments of INTERP function must be vectors"},
        {"SAVGOL(2,3,M)", "third argument of SAVGOL function must be a vector"},
        {"EIGEN(V)", "EIGEN function argument must be a symmetric matrix"},
        {"IDENTITY(V)", "IDENTITY function argument must be a scalar or a constant"},
        {"JOIN(V,M)", "second argument of JOIN function must be a vector"},
        {"MAX(V,X)(2)", "function or expression has wrong number of indices"},
        {"(M+1)(2)", "function or expression has wrong number of indices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        if (std::string_view(c.message).starts_with("semicolon")) {
            EXPECT_EQ(compile(c.expr, -1), 1);  // refused by the coder already
        } else {
            EXPECT_EQ(convert(c.expr), 1);
        }
        EXPECT_EQ(message(), c.message);
    }
}

TEST_F(EvalRpn, SubscriptCountIsCheckedAgainstTheVariable) {
    // The coder checks the count too; a variable that changed kind since is caught here.
    ASSERT_EQ(compile("V(2)+1", -1), 0) << message();
    numeric_variable_entry& v = numeric_entry(find_numeric_variable("V"));
    const numeric_variable_entry saved = v;
    v.kind = kind_matrix;
    EXPECT_EQ(exrpn(1), 1);
    EXPECT_EQ(message(), "variable V has wrong number of indices");
    v = saved;
}

TEST_F(EvalRpn, ASecondConversionOfOneCompileIsRefused) {
    // The first conversion rewrote the list into one item reference.
    ASSERT_EQ(convert("X+1"), 0) << message();
    EXPECT_EQ(exrpn(1), 1);
    EXPECT_EQ(message(), "ERROR in EXRPN: expression already converted");
    // A plain code converts to itself any number of times.
    ASSERT_EQ(convert("X"), 0) << message();
    ASSERT_EQ(exrpn(1), 0) << message();
    EXPECT_EQ(layout(), "=> X");
}

TEST_F(EvalRpn, LoopCountersAndOwnCodes) {
    // M(1:3,W): the range runs on counter 1, the vector W on counter 2.
    ASSERT_EQ(convert("M(1:3,W)"), 0) << message();
    int w = root();
    ASSERT_EQ(item_codes(w), with_indices("1 3 #1 #1 X1 R W #2 #{M} #2 X4 M(2) X5"));
    EXPECT_EQ(wrktab.lindx[w][7][1], 2);   // W
    EXPECT_EQ(wrktab.lindx[w][12][1], 1);  // M
    EXPECT_EQ(wrktab.lindx[w][12][2], 2);
    for (int c = 1; c <= wrktab.ncwork[w]; ++c) EXPECT_EQ(wrktab.dimflg[w][c], c == 12) << "code " << c;

    // A matrix and a vector inner product: the contracted index is counter 2 of both.
    ASSERT_EQ(convert("M<>W"), 0) << message();
    w = root();
    EXPECT_EQ(wrktab.lindx[w][1][1], 1);
    EXPECT_EQ(wrktab.lindx[w][1][2], 2);
    EXPECT_EQ(wrktab.lindx[w][2][1], 2);
    ASSERT_EQ(convert("V><M"), 0) << message();
    w = root();
    EXPECT_EQ(wrktab.lindx[w][2][1], 2);
    EXPECT_EQ(wrktab.lindx[w][2][2], 3);
    ASSERT_EQ(convert("V//W"), 0) << message();
    w = root();
    EXPECT_EQ(wrktab.lindx[w][1][1], 1);
    EXPECT_EQ(wrktab.lindx[w][2][1], 2);

    // Element-wise operands map dimension d to counter d; scalars to none.
    ASSERT_EQ(convert("X*M+1"), 0) << message();
    w = root();
    EXPECT_EQ(wrktab.lindx[w][1][1], 0);
    EXPECT_EQ(wrktab.lindx[w][2][1], 1);
    EXPECT_EQ(wrktab.lindx[w][2][2], 2);
}

TEST_F(EvalRpn, LoopBookkeeping) {
    // The range lies below the body: the body is run again for every value of the dummy
    // from the level just above the range.
    ASSERT_EQ(convert("SUM(V(I),I,1:3)"), 0) << message();
    EXPECT_EQ(layout(), "1@4[1 3 #1 #1 X7 R X5] 2@2[I V(1) X5] 3@1[W2 W1 SUM] => W3");
    EXPECT_EQ(wrktab.lpwork[1], 3);
    EXPECT_TRUE(wrktab.loopconv[1]);
    EXPECT_FALSE(wrktab.loopconv[2]);
    EXPECT_EQ(wrktab.iarg[1], 2);
    EXPECT_EQ(wrktab.irang[1], 1);
    EXPECT_EQ(wrktab.loopflag[3], 1);
    EXPECT_EQ(wrktab.loopflag[2], 1);
    EXPECT_EQ(wrktab.loopflag[1], 0);
    EXPECT_TRUE(wrktab.looprang[1]);
    EXPECT_FALSE(wrktab.looprang[2]);
    EXPECT_EQ(wrktab.looplev[1], 1);
    EXPECT_EQ(wrktab.ranglev[1], 4);
    EXPECT_EQ(wrktab.itop[1], 3);
    EXPECT_EQ(wrktab.mnarg, 1);
    EXPECT_EQ(wrktab.mxtop, 3);

    // A range that is a vector variable is named by minus its table index.
    ASSERT_EQ(convert("LOOP(V*I,I,W)"), 0) << message();
    EXPECT_EQ(wrktab.irang[1], -find_numeric_variable("W"));
    EXPECT_EQ(wrktab.iarg[1], 1);

    // Two LOOPs one after the other: the first one's range lies below the second one's,
    // and both below the bodies.
    ASSERT_EQ(convert("SUM(V(I),I,1:3)+SUM(W(J),J,1:2)"), 0) << message();
    EXPECT_GT(wrktab.ranglev[1], wrktab.ranglev[2]);
    EXPECT_GT(wrktab.ranglev[2], wrktab.looplev[2] + 1);
    EXPECT_TRUE(wrktab.loopconv[1] && wrktab.loopconv[2]);
    EXPECT_NE(wrktab.lpwork[1], wrktab.lpwork[2]);

    // Nested: the inner LOOP's item carries the outer LOOP's number.
    ASSERT_EQ(convert("SUM(SUM(M(I,J),J,1:4),I,1:3)"), 0) << message();
    const int outer = wrktab.lpwork[1];
    const int inner = wrktab.lpwork[2];
    ASSERT_GT(outer, 0);
    ASSERT_GT(inner, 0);
    EXPECT_EQ(wrktab.loopflag[outer], 1);
    EXPECT_EQ(wrktab.loopflag[inner], 1);
    EXPECT_EQ(wrktab.iarg[1], inner);
    EXPECT_GT(wrktab.ranglev[1], wrktab.ranglev[2]);
    EXPECT_EQ(wrktab.ndwork[outer], 0);
}

TEST_F(EvalRpn, LoopsOfOtherSubstringsAreNotClaimed) {
    // LOOP numbers count over the whole compile; a LOOP coded in another substring has no
    // item in this conversion, and nothing of an earlier conversion is left for it.
    ASSERT_EQ(convert("SUM(V(I),I,1:3)+SUM(W(J),J,1:2)"), 0) << message();
    ASSERT_EQ(compile("SUM(V(I),I,1:3)", -1), 0) << message();
    rectangular_fill.nloopf = 3;
    ASSERT_EQ(exrpn(1), 0) << message();
    EXPECT_TRUE(wrktab.loopconv[1]);
    EXPECT_FALSE(wrktab.loopconv[2]);
    EXPECT_FALSE(wrktab.loopconv[3]);
    EXPECT_EQ(wrktab.lpwork[2], 0);
    EXPECT_EQ(wrktab.irang[2], 1);
}

TEST_F(EvalRpn, TablesRefuseWhatDoesNotFit) {
    // 151 argument items.
    std::string many = "SIN(X+1)";
    for (int k = 2; k <= 151; ++k) many += "+SIN(X+1)";
    EXPECT_EQ(convert(many), 1);
    EXPECT_EQ(message(), "expression too complex: more than 150 work items");

    // Levels 0..30.
    std::string deep = "X+1";
    for (int k = 1; k <= 31; ++k) deep = "SIN(" + deep + ")";
    EXPECT_EQ(convert(deep), 1);
    EXPECT_EQ(message(), "expression too complex: more than 31 levels");

    // One element-wise item of more than 2200 codes once its subscripts are expanded.
    std::string wide = "M(V,V)";
    for (int k = 2; k <= 200; ++k) wide += "+M(V,V)";
    EXPECT_EQ(convert(wide), 1);
    EXPECT_EQ(message(), "expression too complex: more than 2200 codes in a work item");

    // Immediate values: the table is full.
    ASSERT_EQ(compile("V(W)", -1), 0) << message();
    immed_vals.immcntr = max_codes - 1;
    EXPECT_EQ(exrpn(1), 1);
    EXPECT_EQ(message(), "too many immed. values (max 2200)");
    ASSERT_EQ(compile("V(1:3)", -1), 0) << message();
    immed_vals.immcntr = max_codes;
    EXPECT_EQ(exrpn(1), 1);
    EXPECT_EQ(message(), "too many immediate values (max 2200)");
}

// Random expressions: every one either fails with a message or converts into items that
// hang together as the evaluator expects.
std::string random_expression(std::mt19937& rng, int depth) {
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const atoms[] = {"X", "Y", "2", "V", "W", "M", "T3", "V(1)", "V(X+1)", "M(1:2,W)",
                                        "V(2:4)", "(1:3)", "(X;Y)", "(V;W)", "M(#,*)", "V(W)"};
    static const char* const operators[] = {"+", "-", "*", "/", "**", "<>", "><", "//", "/|", "/&", ">"};
    if (depth <= 0) return atoms[pick(static_cast<int>(std::size(atoms)))];
    const std::string a = random_expression(rng, depth - 1);
    switch (pick(9)) {
        case 0: return "-" + a;
        case 1: return "<-" + a;
        case 2: return "SIN(" + a + ")";
        case 3: return "MAX(" + a + "," + random_expression(rng, depth - 1) + ")";
        case 4: return "SUM(V(I)+" + a + ",I,1:3)";
        case 5: return "(" + a + ")(2)";
        case 6: return "(" + a + ";" + random_expression(rng, depth - 1) + ")";
        default:
            return "(" + a + ")" + operators[pick(static_cast<int>(std::size(operators)))] + "(" +
                   random_expression(rng, depth - 1) + ")";
    }
}

// Every item is referenced once, from a shallower level, except the root; element-wise
// items end by storing their element; shapes stay within three dimensions.
void expect_consistent_items() {
    std::array<int, max_work_items + 1> level_of{};
    std::array<int, max_work_items + 1> uses{};
    level_of.fill(-1);
    for (int n = 0; n <= wrktab.nlev; ++n)
        for (int p = 1; p <= wrktab.nnest[n]; ++p)
            if (wrktab.ncwork[wrktab.inest[n][p]] > 0) level_of[wrktab.inest[n][p]] = n;
    for (int w = 1; w <= wrktab.iworkmax; ++w) {
        if (level_of[w] < 0) continue;
        EXPECT_LE(wrktab.ndwork[w], 3);
        EXPECT_LE(wrktab.nloops[w], 4);
        if (wrktab.cdwork[w] == ITEM_ELEMENTWISE) {
            const ExprCode& last = wrktab.icwork[w][wrktab.ncwork[w]];
            EXPECT_TRUE(last.kind == TOKEN_INTRINSIC && last.value == INTRINSIC_STORE) << item_codes(w);
        }
        for (int c = 1; c <= wrktab.ncwork[w]; ++c) {
            const ExprCode& code = wrktab.icwork[w][c];
            EXPECT_NE(code.kind, TOKEN_SEPARATOR);
            if (code.kind != TOKEN_WORKITEM) continue;
            ASSERT_GE(level_of[code.value], 0) << "item " << w << " refers to a missing item";
            EXPECT_GT(level_of[code.value], level_of[w]);
            ++uses[code.value];
        }
    }
    for (int w = 1; w <= wrktab.iworkmax; ++w) {
        if (level_of[w] < 0) continue;
        EXPECT_EQ(uses[w], w == root() ? 0 : 1) << "item " << w;
    }
}

TEST_F(EvalRpn, RandomExpressionsConvertConsistently) {
    std::mt19937 rng(20071023);
    int converted = 0;
    for (int k = 0; k < 3000; ++k) {
        const std::string expr = random_expression(rng, 1 + k % 4);
        SCOPED_TRACE(expr);
        int kind = -1;
        if (exvalx(expr, kind) != 0) continue;
        if (exrpn(1) != 0) {
            EXPECT_FALSE(message().empty());
            continue;
        }
        ++converted;
        EXPECT_EQ(excods.ncode[1], 1);
        expect_consistent_items();
    }
    EXPECT_GT(converted, 300);
}

}  // namespace
