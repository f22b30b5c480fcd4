// The expression coder excode: the table-driven lexer that turns a substring's text into
// tokens (numbers, names, operators, quote strings, punctuation), the STRING and VARTYPE
// special readings, and the call flow that runs the order checks and the second pass.
// Called by the compile pipeline once for every substring.
#include "eval/coder_internal.h"
#include "eval/compiler.h"

#include "core/sysutil.h"
#include "eval/function_table.h"
#include "interp/numconv.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"
#include "store/text_table.h"

#include <algorithm>
#include <string>

namespace {

// Character classes of the lexer.
enum : int {
    C_END = 1, C_INVALID, C_BLANK, C_LETTER, C_EXPONENT, C_DIGIT, C_POINT, C_CLOSE, C_OPEN, C_COMMA,
    C_COLON, C_DQUOTE, C_HASH, C_STAR, C_SIGN, C_OPCHAR, C_SEMICOLON, C_BACKQUOTE, C_APOSTROPHE
};

int char_class(unsigned char c) {
    if (c > 127 || c == 127) return C_INVALID;
    if (c == ' ' || c == '\t') return C_BLANK;
    if (c < 32) return C_INVALID;
    if (c == 'D' || c == 'E' || c == 'd' || c == 'e') return C_EXPONENT;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' || c == '_') return C_LETTER;
    if (c >= '0' && c <= '9') return C_DIGIT;
    switch (c) {
        case '.': return C_POINT;
        case ')': case ']': case '}': return C_CLOSE;
        case '(': case '[': case '{': return C_OPEN;
        case ',': return C_COMMA;
        case ':': return C_COLON;
        case '"': return C_DQUOTE;
        case '#': return C_HASH;
        case '*': return C_STAR;
        case '+': case '-': return C_SIGN;
        case ';': return C_SEMICOLON;
        case '`': return C_BACKQUOTE;
        case '\'': return C_APOSTROPHE;
        default: return C_OPCHAR;  // ! % & / < = > ? \ ^ | ~ @
    }
}

// Transitions: rows are states 1..12, columns classes 1..19. 1..12 continue; 54..63 end the
// token with the character taken; 101 ends it in error with the character taken; -1..-11 end
// it before the character; -102..-109 end it in error with the character taken.
constexpr int expars[13][20] = {
    {},
    {0, -7, 101, 1, 2, 2, 5, 6, 54, 55, 56, 59, 3, 60, 11, 4, 4, 62, 12, -107},
    {0, -1, -1, 2, 2, 2, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -107},
    {0, -102, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 58, 3, 3, 3, 3, 3, 3, -107},
    {0, -8, -8, 4, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, 4, 4, 4, -8, -8, -107},
    {0, -3, -3, 5, -3, 8, 5, 7, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -107},
    {0, -103, -103, 6, -103, -103, 7, -103, -103, -103, -103, -103, -103, -103, -103, -103, -103, -103, -103, -107},
    {0, -3, -109, 7, -109, 8, 7, -103, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -107},
    {0, -104, -104, 8, -104, -104, 10, -104, -104, -104, -104, -104, -104, -104, -104, 9, -104, -104, -104, -107},
    {0, -104, -104, 9, -104, -104, 10, -104, -104, -104, -104, -104, -104, -104, -104, -104, -104, -104, -104, -107},
    {0, -3, -3, 10, -3, -3, 10, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -107},
    {0, -8, -8, 11, -8, -8, -8, -8, -11, -8, -11, -11, -8, -8, 4, 4, 4, -105, -8, -107},
    {0, -108, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, -106, 63},
};

// What an ended token is (absolute entry, 50 taken off the single-character endings).
enum : int {
    T_NAME = 1, T_NUMBER = 3, T_CLOSE = 4, T_OPEN = 5, T_COMMA = 6, T_END = 7, T_OPERATOR = 8,
    T_COLON = 9, T_HASH = 10, T_WILDCARD = 11, T_SEMICOLON = 12, T_QUOTE = 13
};

constexpr int max_name_chars = 31;

std::string trim_right_blanks(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n));
}

// The lexing of one substring: its text as a working copy (STRING rewrites it), the
// positions of the token being read, and the bare name taken as text, if any.
struct Lexer {
    int s = 0;
    std::string text;  // text[0] is column 1
    int len = 0;
    int first = 0;
    int last = 0;
    std::string bare_name;

    char at(int column) const { return text[static_cast<std::size_t>(column - 1)]; }
    std::string_view span(int a, int b) const {
        if (b < a) return {};
        return std::string_view(text).substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
    }
    void store_text() const {
        subtab.subexp[s] = text.substr(0, static_cast<std::size_t>(len));
        subtab.sublen[s] = len;
    }

    int open_token(int column) {
        const int t = ++excods.ncode[s];
        excods.icode[s][t] = {};
        excods.firstc[s][t] = column;
        excods.valid[s][t] = true;
        return t;
    }
    void drop_token() { --excods.ncode[s]; }

    [[nodiscard]] int run();
    [[nodiscard]] int read_token();
    [[nodiscard]] int lexer_error(int entry);
    [[nodiscard]] int take_name(int t);
    [[nodiscard]] int take_number(int t);
    [[nodiscard]] int take_operator(int t);
    [[nodiscard]] int take_quote(int t);
    void take_open(int t);
    [[nodiscard]] int rewrite_string();
    [[nodiscard]] int read_vartype_argument(bool& ended);
    [[nodiscard]] int name_token(int t, const std::string& upper, bool raw);
};

int Lexer::run() {
    excods.ncode[s] = 0;
    coder_flags = {};
    last = 0;
    for (;;) {
        first = last + 1;
        if (first > len) return 0;
        if (coder_flags.vartype2) {
            bool ended = false;
            if (read_vartype_argument(ended) != 0) return 1;
            if (ended) return 0;
            continue;
        }
        const int status = read_token();
        if (status < 0) return 0;  // end of the substring
        if (status > 0) return 1;
    }
}

// Reads one token from `first`: -1 at the end of the substring, 0 when read, 1 on failure.
int Lexer::read_token() {
    int state = 1;
    int count = 0;
    for (;;) {
        ++count;
        const int column = first + count - 1;
        const int cls = column > len ? C_END : char_class(static_cast<unsigned char>(at(column)));
        state = expars[state][cls];
        if (state <= 0 || state > 12) break;
    }
    if (state < 0 && state >= -99) --count;
    last = first + count - 1;
    if (state == -T_END) return -1;

    while (first < last && at(first) == ' ') ++first;
    if (coder_flags.qflag && !coder_flags.vartype)
        return fail_at(s, first, bare_name + " is undefined: not a function or a variable");
    if (excods.ncode[s] >= max_codes) return fail_at(s, first + 1, too_large_message());

    const int entry = state < 0 ? -state : state;
    const int t = open_token(first);
    if (entry > 100) return lexer_error(entry);
    const int kind = entry >= 50 ? entry - 50 : entry;
    switch (kind) {
        case T_NAME: return take_name(t);
        case T_NUMBER: return take_number(t);
        case T_CLOSE: excods.icode[s][t] = {0, TOKEN_PUNCT, PUNCT_CLOSE, 0}; return 0;
        case T_OPEN: take_open(t); return 0;
        case T_OPERATOR: return take_operator(t);
        case T_QUOTE: return take_quote(t);
        default: break;
    }
    int subkind = PUNCT_COMMA;
    if (kind == T_COLON) subkind = PUNCT_COLON;
    if (kind == T_HASH) subkind = PUNCT_HASH;
    if (kind == T_WILDCARD) subkind = PUNCT_WILDCARD;
    if (kind == T_SEMICOLON) subkind = PUNCT_SEMICOLON;
    excods.icode[s][t] = {0, TOKEN_PUNCT, subkind, 0};
    excods.valid[s][t] = false;  // legal only where a construct claims it
    return 0;
}

int Lexer::lexer_error(int entry) {
    switch (entry) {
        case 101: return fail_at(s, first, "invalid character");
        case 102: return fail_at(s, first, "no closing quote on operator");
        case 103: return fail_at(s, first, "invalid decimal point");
        case 104: {
            // Marked just after the exponent letter, so the user sees where digits were due.
            const std::string_view token = span(first, last);
            std::size_t letter = token.find('D');
            if (letter == std::string_view::npos) letter = token.find('E');
            const int column = letter == std::string_view::npos ? first : first + saturated_narrow<int>(letter) + 1;
            return fail_at(s, column, "invalid exponent");
        }
        case 105: return fail_at(s, first, "invalid semicolon after wildcard");
        case 106: return fail_at(s, first, "invalid opening quote");
        case 107: return fail_at(s, first, "invalid closing quote");
        case 108: return fail_at(s, first, "closing quote missing");
        default: return fail_at(s, first, "invalid real number");
    }
}

// Resolves an upper-case name to a function, numeric variable or text variable token.
// 0 when resolved, 1 on failure, -1 when nothing matched. raw: VARTYPE's argument (no fit
// parameters are collected for it).
int Lexer::name_token(int t, const std::string& upper, bool raw) {
    ExprCode& code = excods.icode[s][t];
    if (upper.size() <= 32) {
        if (const int fn = find_function(upper); fn > 0) {
            code = {0, TOKEN_FUNCTION, fn, 0};
            return 0;
        }
    }
    if (const int v = find_numeric_variable(upper); v > 0) {
        const numeric_variable_entry& e = numeric_entry(v);
        if (e.kind == kind_scalar && e.status == status_dummy) excods.valid[s][t] = false;
        if (!raw && e.kind == kind_scalar && e.status == status_vary && fitcm1.isafit) {
            const auto begin = fitcm1.iparam.begin() + 1;
            const auto end = begin + fitcm1.nparam;
            if (std::find(begin, end, v) == end) {
                if (fitcm1.nparam >= max_fit_parameters)
                    return fail_at(s, first, "maximum number of fit parameters exceeded");
                fitcm1.iparam[++fitcm1.nparam] = v;
            }
        }
        if (vars_used.nvused >= max_vars_used)
            return fail_at(s, first, "expression too complex: more than 2200 variable references");
        vars_used.ivused[++vars_used.nvused] = v;
        code = {0, TOKEN_NUMVAR, v, 0};
        return 0;
    }
    if (const int v = find_text_variable(upper); v > 0) {
        code = {0, TOKEN_TEXTVAR, v, 0};
        return 0;
    }
    return -1;
}

int Lexer::take_name(int t) {
    const std::string_view written = span(first, last);
    if (saturated_narrow<int>(written.size()) > max_name_chars)
        return fail_at(s, first, "function or variable name too long: " + std::string(written));
    const std::string upper = trim_right_blanks(upper_case(written));
    if (find_function(upper) == FN_STRING) {
        drop_token();
        return rewrite_string();
    }
    const int found = name_token(t, upper, false);
    if (found > 0) return 1;
    if (found == 0) {
        if (excods.icode[s][t].kind == TOKEN_FUNCTION && excods.icode[s][t].value == FN_VARTYPE)
            coder_flags.vartype = true;
        return 0;
    }
    // A text expression may be a bare word, taken as the text itself.
    if (s == 1 && subtab.subtyp[1] == SUBSTRING_TEXT && t == 1) {
        if (exquot.nqcode >= max_quote_strings) return fail_at(s, first, "too many quote strings");
        const int q = add_quote_string(written);
        excods.icode[s][t] = {0, TOKEN_QUOTE, q, exquot.lenqc[q]};
        coder_flags.qflag = true;
        bare_name = trim_right_blanks(written);
        return 0;
    }
    return fail_at(s, first, upper + " is undefined: not a function or a variable");
}

int Lexer::take_number(int t) {
    const std::string written = trim_right_blanks(span(first, last));
    double value = 0.0;
    // The whole token must be the number: a blank left inside would end the conversion early.
    if (written.find(' ') != std::string::npos || ch_real8(written, value) != 0)
        return fail_at(s, first, "invalid real number: " + written);
    if (excons.nrcode >= max_codes) return fail_at(s, first, "too many constants");
    const int n = ++excons.nrcode;
    excons.rcode[n] = value;
    excons.chrcod[n] = span(first, last);
    excods.icode[s][t] = {0, TOKEN_CONSTANT, n, 0};
    return 0;
}

void Lexer::take_open(int t) {
    // Only VARTYPE's own bracket starts a raw argument; a later call in the same
    // substring keeps its ordinary coding.
    const bool after_vartype = t >= 2 && excods.icode[s][t - 1].kind == TOKEN_FUNCTION &&
                               excods.icode[s][t - 1].value == FN_VARTYPE;
    if (t >= 2 && is_punct(s, t - 1, PUNCT_CLOSE)) {
        drop_token();
        excods.icode[s][t - 1].value = PUNCT_PAIR;
    } else {
        excods.icode[s][t] = {0, TOKEN_PUNCT, PUNCT_OPEN, 0};
    }
    if (coder_flags.vartype && after_vartype) coder_flags.vartype2 = true;
}

int Lexer::take_operator(int t) {
    const std::string_view written = span(first, last);
    if (saturated_narrow<int>(written.size()) > max_name_chars)
        return fail_at(s, first, "operator name too long: " + std::string(written));
    const std::string upper = trim_right_blanks(upper_case(written));
    const int op = find_operator(upper);
    if (op == 0) return fail_at(s, first, "unknown operator: " + upper);
    excods.icode[s][t] = {0, TOKEN_OPERATOR, op, 0};
    return 0;
}

int Lexer::take_quote(int t) {
    if (exquot.nqcode >= max_quote_strings) return fail_at(s, first, "too many quote strings");
    if (last - first < 2) return fail_at(s, first, "null quote string");
    const std::string_view inner = span(first + 1, last - 1);
    const int q = add_quote_string(inner);
    excods.icode[s][t] = {0, TOKEN_QUOTE, q, exquot.lenqc[q]};
    return 0;
}

// STRING(text) is coded as the quote string of its argument as written: the bracket becomes
// a back-quote, the closing ")" an apostrophe, and the name disappears from the text.
int Lexer::rewrite_string() {
    const char* const no_close = "STRING function has no closing parenthesis";
    const int bracket = last + 1;
    if (bracket > len) return fail_unmarked(no_close);
    if (bracket + 1 <= len && at(bracket + 1) == '`') {
        text.erase(static_cast<std::size_t>(bracket - 1), 1);
        --len;
    } else {
        text[static_cast<std::size_t>(bracket - 1)] = '`';
    }
    int close = 0;
    for (int c = bracket + 1; c <= len; ++c) {
        if (at(c) == ')') {
            close = c;
            break;
        }
    }
    if (close == 0) return fail_unmarked(no_close);
    if (at(close - 1) == '\'') {
        text.erase(static_cast<std::size_t>(close - 1), 1);
        --len;
    } else {
        text[static_cast<std::size_t>(close - 1)] = '\'';
    }
    text.erase(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(bracket - first));
    len -= bracket - first;
    store_text();
    last = first - 1;  // the next token is the quote string now at `first`
    return 0;
}

// VARTYPE's argument is read as it stands up to the next ")", so that any word can be asked
// about: a name in the tables becomes its token, anything else a quote string.
int Lexer::read_vartype_argument(bool& ended) {
    coder_flags.vartype2 = false;
    int close = 0;
    for (int c = first; c <= len; ++c) {
        if (at(c) == ')') {
            close = c;
            break;
        }
    }
    if (close == 0) return fail_unmarked("VARTYPE function is missing )");
    int a = first;
    int b = close - 1;
    while (a <= b && at(a) == ' ') ++a;
    while (b >= a && at(b) == ' ') --b;
    if (a > b) {
        ended = true;
        return 0;
    }
    if (excods.ncode[s] >= max_codes) return fail_at(s, a, too_large_message());
    const int t = open_token(a);
    std::string argument(span(a, b));
    const int found = name_token(t, upper_case(argument), true);
    if (found > 0) return 1;
    if (found < 0) {
        if (exquot.nqcode >= max_quote_strings) return fail_unmarked("too many quote strings");
        if (argument.size() >= 2 && argument.front() == '`' && argument.back() == '\'')
            argument = argument.substr(1, argument.size() - 2);
        else
            coder_flags.qflag = true;
        const int q = add_quote_string(argument);
        excods.icode[s][t] = {0, TOKEN_QUOTE, q, exquot.lenqc[q]};
    }
    last = close - 1;
    return 0;
}

}  // namespace

int lex_substring(int s) {
    Lexer lexer;
    lexer.s = s;
    lexer.len = std::clamp(subtab.sublen[s], 0, max_expression_length);
    lexer.text = std::string(subtab.subexp[s].view().substr(0, static_cast<std::size_t>(lexer.len)));
    return lexer.run();
}

int excode(int istr, bool& subflag) {
    experr.errbuf.clear();
    subflag = false;
    if (!excods.strcod[istr]) {
        if (lex_substring(istr) != 0) return 1;
        if (check_token_order(istr) != 0) return 1;
        excods.strcod[istr] = true;
        if (check_brackets(istr) != 0) return 1;
        if (mark_indexed_brackets(istr) != 0) return 1;
    }
    // Second pass: ranges, lists, subscripts and function arguments.
    SegmentCounters counters;
    int skip = 0;
    for (int i = 1; i <= excods.ncode[istr]; i += 1 + skip) {
        skip = 0;
        int status = 0;
        switch (excods.icode[istr][i].kind) {
            case TOKEN_PUNCT: status = code_punctuation(istr, i, skip, counters); break;
            case TOKEN_FUNCTION: status = code_function(istr, i, subflag); break;
            case TOKEN_NUMVAR: status = code_numeric_variable(istr, i); break;
            case TOKEN_TEXTVAR: status = code_text_variable(istr, i, subflag); break;
            default: break;
        }
        if (status != 0) return 1;
    }
    return 0;
}
