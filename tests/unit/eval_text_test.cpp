#include "eval_compile_test_support.h"
#include "eval/rpn.h"
namespace {
using eval_test::CompilerTest;
using eval_test::message;
std::string code_text(const ExprCode& c) {
    const auto num = [](int v) { return std::to_string(v); };
    switch (c.kind) {
        case TOKEN_FUNCTION: return function_name(c.value)+"/"+num(c.count);
        case TOKEN_NUMVAR: return numeric_variable_name(c.value) + "(" + num(c.count) + ")";
        case TOKEN_CONSTANT: return excons.chrcod[c.value].str();
        case TOKEN_OPERATOR: return (c.count == 1 ? "u" : "") + expopr.operat[c.value].str();
        case TOKEN_SEPARATOR: return "|";
        case TOKEN_INTRINSIC: return "X" + num(c.value)+"/"+num(c.count);
        case TOKEN_WORKITEM: return "W" + num(c.value) + (c.count > 0 ? "(" + num(c.count) + ")" : "");
        case TOKEN_IMMEDIATE: return "#" + num(immed_vals.immvals[c.value]);
        case TOKEN_RANGE: return "R";
        case TOKEN_LIST: return "L" + num(c.count);
        case TOKEN_NUMSUB: return "NS" + num(c.value);
        case TOKEN_CHARSUB: return "CS" + num(c.value);
        default: return "?" + num(c.kind);
    }
}
std::string layout() {
    std::string out;
    for (int n = wrktab.nlev; n >= 0; --n) for (int p = 1; p <= wrktab.nnest[n]; ++p) {
        const int w = wrktab.inest[n][p];
        if (wrktab.ncwork[w] == 0) continue;
        out += std::to_string(w) + "@" + std::to_string(n) + " cd" + std::to_string(wrktab.cdwork[w]) + " nd" + std::to_string(wrktab.ndwork[w]) + " nl" + std::to_string(wrktab.nloops[w]) + "[";
        for (int c = 1; c <= wrktab.ncwork[w]; ++c) out += (c > 1 ? " " : "") + code_text(wrktab.icwork[w][c]);
        out += "] ";
    }
    return out + "=> " + code_text(excods.icode[1][1]);
}
class TextDump : public CompilerTest {};
TEST_F(TextDump, Dump) {
    for (const char* e : {"WHERE(V)", "WHERE(V[2:5])", "WHERE(V*2)", "LEN(V[2:5])", "LEN(V)", "VLEN(M)", "VLEN(X)", "ICHAR(S)", "INDEX(S,`l')", "EQS(S,S)", "EVAL(`X')", "EVAL(`M')", "EVAL(`2*3')", "CLEN(S)+1", "EVAL(`V')+1", "SUM(EVAL(`I'),I,[1:3])", "EQS(S,`a')*V"}) {
        if (compile(e) != 0) { printf("%s: compile %s\n", e, message().c_str()); continue; }
        if (exrpn(1) != 0) { printf("%s: rpn %s\n", e, message().c_str()); continue; }
        printf("%-22s %s\n", e, layout().c_str());
    }
}
}
