// Line cleaning (pre_parse_line) and the field parser (parse_input_line): two table-driven
// scanners that turn a typed line into the parsed-line record. Called by line input, the
// dispatcher, the prompting code and every routine that parses a reply.
#include "interp/parser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"

namespace {

constexpr char kBackquote = '`';
constexpr char kApostrophe = '\'';

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// ---------------------------------------------------------------- pre_parse_line

int pre_parse_line(std::string& line) {
    // States: 1 outside quotes, 2 a quote opened, 3 a further quote, 4 inside quotes,
    // 5 a quote closed, 6 quotes balanced again, 100 comment found.
    // Columns: backquote, apostrophe, other, comment.
    static constexpr int next[7][4] = {
        {}, {2, 1, 1, 100}, {3, 5, 4, 4}, {3, 5, 4, 4}, {3, 5, 4, 4}, {3, 5, 4, 4}, {3, 1, 1, 100},
    };
    const char comment = comentc.coment;
    std::string result;
    result.reserve(line.size());
    int state = 1;
    int depth = 0;
    for (char& c : line) {
        if (c == '\t') c = ' ';
        if (c == ' ' && result.empty()) continue;
        result += c;
        int cls = 2;  // other
        if (c == kBackquote) cls = 0;
        if (c == kApostrophe) cls = 1;
        if (c == comment) cls = 3;  // the comment character wins over the quote classes
        state = next[state][cls];
        if (state == 100) break;
        if (state == 2 || state == 3) ++depth;
        if (state == 5 && --depth == 0) state = 6;
    }
    if (state == 100) {
        result.pop_back();  // the comment character
        while (!result.empty() && result.back() == ' ') result.pop_back();
    }
    line = std::move(result);
    return 0;
}

// ---------------------------------------------------------------- parse_input_line

namespace {

// Character classes of the field scanner (column of the transition table).
enum ParseClass { kB, kC, kQ, kA, kO, kX, kS, kT, kE, kK };

ParseClass parse_class(char c) {
    if (c == comentc.coment && !comentc.ignore_coment) return kK;
    switch (c) {
        case ' ': return kB;
        case ',': return kC;
        case kBackquote: return kQ;
        case kApostrophe: return kA;
        case '(': case '[': case '{': return kO;
        case ')': case ']': case '}': return kX;
        case '\\': return kS;
        case '=': return kE;
        default: return kT;
    }
}

constexpr int kEndScan = 100;
// Codes of the syntax errors (negative table entries and the pending error).
constexpr int kInvalidQualifier = -12;
constexpr int kUnbalancedQuotes = -14;
constexpr int kQuoteInQualifier = -16;
constexpr int kUnbalancedBrackets = -18;
constexpr int kNullQualifier = -22;
constexpr int kEqualInQualifier = -30;

// Next state by (state 1..24, class B C Q A O X S T E K).
constexpr int kParseNext[25][10] = {
    {},
    {1, 3, 6, -14, 11, -18, -12, 4, 18, 100},         // 1 separator
    {2, 1, 6, -14, 11, -18, -12, 4, 18, 100},         // 2 blank after a field
    {1, 3, 6, -14, 11, -18, -12, 4, 18, 100},         // 3 empty field after a comma
    {2, 1, 7, -14, 12, -18, 16, 5, 18, 100},          // 4 first character of a field
    {2, 1, 7, -14, 12, -18, 16, 5, 18, 100},          // 5 inside a field
    {8, 8, 7, 9, 8, 8, 8, 8, 8, 8},                   // 6 quote opening a field
    {8, 8, 7, 9, 8, 8, 8, 8, 8, 8},                   // 7 further quote
    {8, 8, 7, 9, 8, 8, 8, 8, 8, 8},                   // 8 inside quotes
    {8, 8, 7, 9, 8, 8, 8, 8, 8, 8},                   // 9 quote closed one level
    {2, 1, 7, -14, 12, -18, 16, 5, 18, 100},          // 10 quotes balanced
    {13, 13, 13, 13, 12, 14, 13, 13, 13, 13},         // 11 bracket opening a field
    {13, 13, 13, 13, 12, 14, 13, 13, 13, 13},         // 12 further bracket
    {13, 13, 13, 13, 12, 14, 13, 13, 13, 13},         // 13 inside brackets
    {13, 13, 13, 13, 12, 14, 13, 13, 13, 13},         // 14 bracket closed one level
    {2, 1, 7, -14, 12, -18, 16, 5, 18, 100},          // 15 brackets balanced
    {-22, -22, -16, -16, 21, -18, -12, 17, -30, -22}, // 16 qualifier begins
    {2, 1, -16, -16, 21, -18, 16, 17, -30, 100},      // 17 inside a qualifier
    {19, 19, 19, 19, 19, 19, 19, 19, 19, 100},        // 18 after "=" or IFF
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20},         // 19 first character of the rest
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20},         // 20 rest of the line
    {22, 22, -16, -16, 21, 23, -12, 22, 22, 22},      // 21 bracket opening in a qualifier
    {22, 22, -16, -16, 21, 23, -12, 22, 22, 22},      // 22 inside brackets in a qualifier
    {22, 22, -16, -16, 21, 23, -12, 22, 22, 22},      // 23 bracket closed in a qualifier
    {2, 1, -14, -14, 21, -18, 17, 17, 18, 100},       // 24 qualifier brackets balanced
};

// Why a scan stopped early (besides the table's own error codes).
enum class Stop { None, EndOfScan, TooManyFields, TooManyQualifiers, QualifierTooLong };

// Blanks a field for the next line. Only what was written is blanked again: the field's text
// knows its extent, a qualifier is blank beyond its length, and the slots from the field's
// qualifier count on are empty (only this parser writes qualifiers).
void clear_field(ParseInputLine& p, int f) {
    p.reals[f] = 0;
    p.lenst[f] = 0;
    p.itype[f] = field_empty;
    p.strings[f].clear();
    const int slots = std::clamp(p.nqual[f], 0, max_qualifiers);
    p.nqual[f] = 0;
    for (int j = 0; j < slots; ++j) {
        const int used = std::clamp(p.lenql[f][j], 0, qualifier_width);
        std::fill_n(p.qualifiers[f][j].data(), used, ' ');
        p.lenql[f][j] = 0;
    }
}

class FieldScanner {
public:
    FieldScanner(std::string& text, int field_max) : text_(text), field_max_(field_max) {}

    // Runs over the first n characters; returns 0 or the failure's message already reported.
    int scan(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            char& c = text_[i];
            if (c == '\t') c = ' ';
            const int next = kParseNext[state_][parse_class(c)];
            if (next < 0) return report(syntax_message(next), i, n);
            if (next == kEndScan) return 0;
            state_ = next;
            const Stop stop = act(c, i, n);
            if (stop == Stop::EndOfScan) return 0;
            if (stop != Stop::None) return report(stop_message(stop), i, n);
        }
        if (pending_ < 0) return report(syntax_message(pending_), n, n);
        return 0;
    }

private:
    ParseInputLine& p_ = parseinputline;
    std::string& text_;
    int field_max_;
    int state_ = 1;
    int pending_ = 0;
    int quote_depth_ = 0;
    int bracket_depth_ = 0;

    static const char* syntax_message(int code) {
        switch (code) {
            case kInvalidQualifier: return "*** Syntax error: invalid qualifier";
            case kUnbalancedQuotes: return "*** Syntax error: unbalanced quotes";
            case kQuoteInQualifier: return "*** Syntax error: invalid quote inside qualifier";
            case kUnbalancedBrackets: return "*** Syntax error: unbalanced brackets";
            case kNullQualifier: return "*** Syntax error: null qualifier";
            case kEqualInQualifier: return "*** Syntax error: equal sign inside qualifier";
            default: return "*** Syntax error";
        }
    }
    static const char* stop_message(Stop stop) {
        switch (stop) {
            case Stop::TooManyFields: return "*** Too many fields in input line";
            case Stop::TooManyQualifiers: return "*** Syntax error: too many qualifiers";
            case Stop::QualifierTooLong: return "*** Syntax error: qualifier too long";
            default: return "*** Syntax error";
        }
    }

    // The message, the line, and a caret under character i (0-based; n is one past the end).
    int report(const char* message, std::size_t i, std::size_t n) {
        rite(message);
        rite(std::string_view(text_).substr(0, n));
        rite(std::string(i, ' ') + '^');
        return 1;
    }

    int current() const { return p_.nfld - 1; }

    bool start_field() {
        if (p_.nfld >= field_max_) return false;
        ++p_.nfld;
        return true;
    }
    void append(char c) {
        const int f = current();
        if (p_.lenst[f] >= field_width) return;  // cannot happen: a line holds at most 1024
        p_.strings[f].put(static_cast<std::size_t>(p_.lenst[f]++), c);
    }
    bool append_qualifier(char c) {
        const int f = current();
        const int q = p_.nqual[f] - 1;
        if (p_.lenql[f][q] >= qualifier_width) return false;
        p_.qualifiers[f][q][static_cast<std::size_t>(p_.lenql[f][q]++)] = upper(c);
        return true;
    }
    bool field_reads_iff() const {
        const int f = current();
        if (f < 0 || p_.lenst[f] != 3) return false;
        const std::string_view text = p_.strings[f].view();
        return upper(text[0]) == 'I' && upper(text[1]) == 'F' && upper(text[2]) == 'F';
    }

    // The action of the state just entered.
    Stop act(char c, std::size_t i, std::size_t n) {
        switch (state_) {
            case 1:
                pending_ = 0;
                return Stop::None;
            case 2:
                pending_ = 0;
                if (field_reads_iff()) {
                    p_.itype[current()] = field_equal;
                    state_ = 18;
                }
                return Stop::None;
            case 3:
                if (!start_field()) return Stop::TooManyFields;
                quote_depth_ = bracket_depth_ = pending_ = 0;
                return Stop::None;
            case 4:
                if (!start_field()) return Stop::TooManyFields;
                quote_depth_ = bracket_depth_ = pending_ = 0;
                append(c);
                return Stop::None;
            case 5: case 8: case 13:
                append(c);
                return Stop::None;
            case 6:
                if (!start_field()) return Stop::TooManyFields;
                bracket_depth_ = 0;
                quote_depth_ = 1;
                pending_ = kUnbalancedQuotes;
                append(c);
                return Stop::None;
            case 7:
                ++quote_depth_;
                append(c);
                return Stop::None;
            case 9:
                if (--quote_depth_ == 0) {
                    state_ = 10;
                    pending_ = 0;
                }
                append(c);
                return Stop::None;
            case 11:
                if (!start_field()) return Stop::TooManyFields;
                quote_depth_ = 0;
                bracket_depth_ = 1;
                pending_ = kUnbalancedBrackets;
                append(c);
                return Stop::None;
            case 12:
                ++bracket_depth_;
                append(c);
                return Stop::None;
            case 14:
                if (--bracket_depth_ == 0) {
                    state_ = 15;
                    pending_ = 0;
                }
                append(c);
                return Stop::None;
            case 16: {
                const int f = current();
                if (p_.nqual[f] >= max_qualifiers) return Stop::TooManyQualifiers;
                p_.lenql[f][p_.nqual[f]++] = 0;
                pending_ = kNullQualifier;
                return Stop::None;
            }
            case 17:
                pending_ = 0;
                return append_qualifier(c) ? Stop::None : Stop::QualifierTooLong;
            case 18: {
                // "=" never stands in field 1: a line that starts with it leaves field 1 empty.
                const int target = p_.nfld == 0 ? 2 : p_.nfld + 1;
                if (target > field_max_) return Stop::TooManyFields;
                p_.nfld = target;
                p_.strings[current()] = "=";
                p_.lenst[current()] = 1;
                p_.itype[current()] = field_equal;
                pending_ = 0;
                return Stop::None;
            }
            case 19:
                if (!start_field()) return Stop::TooManyFields;
                p_.itype[current()] = field_text;
                quote_depth_ = bracket_depth_ = pending_ = 0;
                if (c == kBackquote) ++quote_depth_;
                append(c);
                return Stop::None;
            case 20:
                if (c == kBackquote) ++quote_depth_;
                if (c == kApostrophe) --quote_depth_;
                if (c == comentc.coment && !comentc.ignore_coment && quote_depth_ == 0) {
                    std::fill(text_.begin() + static_cast<std::ptrdiff_t>(i),
                              text_.begin() + static_cast<std::ptrdiff_t>(n), ' ');
                    return Stop::EndOfScan;
                }
                append(c);
                return Stop::None;
            case 21:
                ++bracket_depth_;
                pending_ = kUnbalancedBrackets;
                return append_qualifier(c) ? Stop::None : Stop::QualifierTooLong;
            case 22:
                return append_qualifier(c) ? Stop::None : Stop::QualifierTooLong;
            case 23:
                if (--bracket_depth_ == 0) {
                    state_ = 24;
                    pending_ = 0;
                }
                return append_qualifier(c) ? Stop::None : Stop::QualifierTooLong;
            default:
                return Stop::None;
        }
    }
};

// Fields that were left untyped become text, and numbers when their whole text is one.
void type_fields(ParseInputLine& p) {
    for (int f = 0; f < p.nfld; ++f) {
        if (p.lenst[f] == 0 || p.itype[f] != field_empty) continue;
        p.itype[f] = field_text;
        double value = 0;
        if (ch_real8(p.strings[f].view().substr(0, static_cast<std::size_t>(p.lenst[f])), value) == 0) {
            p.itype[f] = field_number;
            p.reals[f] = value;
        }
    }
}

}  // namespace

int parse_input_line(std::string& text) {
    ParseInputLine& p = parseinputline;
    p.line_in = text;
    if (p.nfld <= 0) {
        p.nfld_start = 0;
        return 0;
    }
    const int kept = std::clamp(p.nfld_start, 0, max_fields);
    const int field_max = std::min(kept + p.nfld, max_fields);
    for (int f = kept; f < field_max; ++f) clear_field(p, f);
    p.nfld = kept;
    p.nfld_start = 0;

    // A command line holds at most 1024 characters; trailing blanks and TABs do not count.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(line_width));
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n == 0) return 0;

    FieldScanner scanner(text, field_max);
    if (scanner.scan(n) != 0) return 1;
    type_fields(p);
    return 0;
}
