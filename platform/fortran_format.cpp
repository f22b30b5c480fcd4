// The FORMAT interpreter: the parser that turns a format text into a FormatProgram, and
// the walker that runs it for output (building records) and for input (reading fields).
// Callers: READ, WRITE, LIST\MATRIX, RCHAR, the legend number format and the font header.
#include "platform/fortran_format.h"

#include "platform/format_edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>

namespace recio {

namespace {

// The same bound serves the parser for widths, digit counts, repeats, scale factors and tab
// positions, so a parsed Tn always lands inside the longest record.
constexpr int kMaxNumber = static_cast<int>(kMaxFormattedRecord);  // widths, counts, repeats
// parse_list and parse_group call each other once per nested parenthesis, so this bounds the stack
// they use. The outer list has depth 0, so 64 groups may nest inside it and the 65th is refused.
constexpr int kMaxDepth = 64;                                      // nested parentheses
// Steps a run may take without transferring an item: a format like "(999999(999999(SP)))"
// is stopped instead of spinning, while any ordinary format stays far below.
constexpr long kMaxIdleSteps = 4'000'000;
// end_record charges a record its length plus one, so that empty records use up this allowance
// too.
constexpr std::size_t kMaxOutputTotal = std::size_t{16} << 20;  // characters of one statement
// The test is made while a record is being ended: record 65536 still passes and the next one fails
// the statement.
constexpr std::size_t kMaxOutputRecords = 65536;                 // records of one statement

// ---------------------------------------------------------------- parser

class Parser {
public:
    // Keeps a view of the text and a reference to the program, so both must outlive the parser.
    // Ops are appended, so the program has to start empty.
    Parser(std::string_view text, FormatProgram& program) : text_(text), prog_(program) {}

    // Parses from the first parenthesis to its match and does not look at what follows. The End op
    // goes in last, and the walker relies on it: it indexes the ops without a bounds test and
    // stops there.
    int run(std::string& error) {
        skip_blanks();
        if (at_end() || text_[pos_] != '(') return fail("Missing initial left parenthesis in format", error);
        ++pos_;
        if (parse_list(0, error) != 0) return 1;
        FormatOp end;
        end.kind = OpKind::End;
        end.column = pos_;
        prog_.ops.push_back(end);
        return 0;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    // Yields the character in upper case, so descriptors match in either case, and '\0' at the
    // end, so callers can compare without testing for the end first. The cast is needed because
    // toupper is undefined for negative char values.
    char peek() const { return at_end() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_]))); }
    void skip_blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Returns 1 in every case, so a caller can report and leave in one statement. The quoted
    // format is cut to 80 characters, and the column counts from 1: pos_ 4 is shown as column 5,
    // and the end of the text as one past its last character.
    int fail(const std::string& message, std::string& error) const {
        error = message + ": " + std::string(text_.substr(0, 80)) + ", column " +
                std::to_string(std::min(pos_, text_.size()) + 1);
        return 1;
    }

    // An unsigned number; false when there is none. Too large a number is an error.
    bool number(int& value, bool& too_large) {
        // Leading blanks are consumed even when no number follows. A blank after a digit ends the
        // number, so "1 2" gives 1 here and leaves the 2 for the next step.
        skip_blanks();
        if (!is_digit(peek())) return false;
        long v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (text_[pos_] - '0');
            if (v > kMaxNumber) {
                too_large = true;
                v = kMaxNumber + 1L;  // keeps counting digits without overflowing
            }
            ++pos_;
        }
        value = static_cast<int>(v);
        return true;
    }

    // Unlike number, this makes a missing number an error. The flag positive decides whether 0 is
    // refused and which message a missing number gets.
    int required_number(int& value, bool positive, std::string& error) {
        bool too_large = false;
        if (!number(value, too_large)) {
            return fail(positive ? "Positive width required in format" : "Nonnegative width required in format",
                        error);
        }
        if (too_large) return fail("Number too large in format", error);
        if (positive && value == 0) return fail("Positive width required in format", error);
        return 0;
    }

    // Without the mark, value is left untouched, so the default in the op stands for "not given".
    // Once the mark is seen a number must follow: "I5." fails.
    int optional_after(char mark, int& value, bool positive, std::string& error) {
        skip_blanks();
        if (peek() != mark) return 0;
        ++pos_;
        return required_number(value, positive, error);
    }

    // Entered just behind a '(' and left just behind its matching ')'. Reaching the end of the
    // text first is an error at every depth.
    int parse_list(int depth, std::string& error) {
        if (depth > kMaxDepth) return fail("Format nesting too deep", error);
        for (;;) {
            skip_blanks();
            if (at_end()) return fail("Unexpected end of format string", error);
            const char c = peek();
            if (c == ')') {
                ++pos_;
                return 0;
            }
            // Commas are skipped wherever they stand and are not demanded between items, so
            // "(I2,I3)", "(I2I3)" and "(I2,,I3)" give the same ops.
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (parse_item(depth, error) != 0) return 1;
        }
    }

    void push(FormatOp op, std::size_t column) {
        op.column = column;
        prog_.ops.push_back(std::move(op));
    }

    // Reads text_ directly instead of through peek, so that case and blanks are kept. Only the
    // quote that opened the literal can end it; the other kind is an ordinary character inside.
    int parse_literal(std::string& error) {
        const std::size_t column = pos_;
        const char quote = text_[pos_++];
        std::string literal;
        for (;;) {
            if (at_end()) return fail("Unterminated character constant in format", error);
            const char c = text_[pos_++];
            if (c == quote) {
                // Two quotes in a row stand for one in the text: 'it''s' becomes it's. A single
                // quote ends the literal, also when it is the last character of the format.
                if (!at_end() && text_[pos_] == quote) {
                    literal.push_back(quote);
                    ++pos_;
                    continue;
                }
                break;
            }
            literal.push_back(c);
        }
        FormatOp op;
        op.kind = OpKind::Literal;
        op.text = std::move(literal);
        push(std::move(op), column);
        return 0;
    }

    // Brackets the ops of the group between a GroupBegin and a GroupEnd whose n fields hold each
    // other's index. "(I2,3(F5.1))" gives Data at 0, GroupBegin at 1 with repeat 3 and n 3, Data
    // at 2, GroupEnd at 3 with n 1, and End at 4.
    int parse_group(int repeat, int depth, std::string& error) {
        const std::size_t column = pos_;
        ++pos_;  // '('
        // An index is kept rather than a reference, because the pushes made for the body may
        // reallocate the vector.
        const std::size_t begin = prog_.ops.size();
        FormatOp open;
        open.kind = OpKind::GroupBegin;
        open.repeat = repeat;
        push(open, column);
        // Only groups directly inside the outer parentheses set the point, and a later one
        // replaces an earlier one, so the last such group wins. It is the index of GroupBegin
        // itself, so the repeat count applies again after reversion.
        if (depth == 0) prog_.reversion = begin;
        if (parse_list(depth + 1, error) != 0) return 1;
        FormatOp close;
        close.kind = OpKind::GroupEnd;
        close.n = static_cast<int>(begin);
        push(close, pos_ - 1);
        // The index of the closing op is known only now that the body has been parsed.
        prog_.ops[begin].n = static_cast<int>(prog_.ops.size() - 1);
        return 0;
    }

    int simple(OpKind kind, int n, std::size_t column) {
        FormatOp op;
        op.kind = kind;
        op.n = n;
        push(op, column);
        return 0;
    }

    // Handles one item, with the prefix number read before its meaning is known: it is the factor
    // of P, the distance of X, or a repeat count. "1PE12.4" takes two passes, since the P ends an
    // item and parse_list comes back for E12.4.
    int parse_item(int depth, std::string& error) {
        const std::size_t column = pos_;
        char c = peek();
        if (c == '\'' || c == '"') return parse_literal(error);
        if (c == '/') {
            ++pos_;
            return simple(OpKind::Slash, 0, column);
        }
        if (c == ':') {
            ++pos_;
            return simple(OpKind::Colon, 0, column);
        }
        // An optional count: a repeat count, or the factor of kP (which alone may be signed).
        bool negative = false;
        // Kept apart from negative so that a plus sign is noticed as well: "+3I2" is refused just
        // like "-3I2".
        bool signed_count = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            signed_count = true;
            ++pos_;
        }
        int count = 0;
        bool too_large = false;
        const bool has_count = number(count, too_large);
        if (too_large) return fail("Number too large in format", error);
        if (signed_count && !has_count) return fail("Expected integer after sign in format", error);
        // number skips blanks before the digits but not behind them, so this is what lets "2 P" or
        // "3 I5" through.
        skip_blanks();
        c = peek();
        if (c == 'P') {
            if (!has_count) return fail("Expected integer before P in format", error);
            ++pos_;
            return simple(OpKind::Scale, negative ? -count : count, column);
        }
        if (signed_count) return fail("Expected P edit descriptor in format", error);
        // This test must stay behind the one for P: "0P" is valid and sets the scale factor back
        // to zero, while "0I5" is an error.
        if (has_count && count == 0) return fail("Zero repeat count in format", error);
        const int repeat = has_count ? count : 1;
        if (c == '(') return parse_group(repeat, depth, error);
        if (c == '/') {
            ++pos_;
            FormatOp op;
            op.kind = OpKind::Slash;
            op.repeat = repeat;
            push(op, column);
            return 0;
        }
        // The count becomes the distance in n and not a repeat, so "5X" is a single op with n 5
        // and a bare X has n 1.
        if (c == 'X') {
            ++pos_;
            return simple(OpKind::X, repeat, column);
        }
        // A count may precede a data descriptor, a group, a slash, X or P. Before anything else,
        // such as "3T5", "2SP" or "3'x'", it ends here as an error.
        if (has_count && !is_data_letter(c)) return unexpected(error);
        return parse_word(repeat, column, error);
    }

    // strchr also finds the terminating '\0' of its string, which is what peek returns at the end
    // of the text, hence the second test.
    static bool is_data_letter(char c) { return std::strchr("IFEDGZAL", c) != nullptr && c != '\0'; }

    // The character is shown as it was written, without the upper-casing of peek. The end test
    // comes first because there may be no character to show.
    int unexpected(std::string& error) {
        if (at_end()) return fail("Unexpected end of format string", error);
        return fail(std::string("Unexpected element '") + text_[pos_] + "' in format", error);
    }

    // Takes the position and mode descriptors, which carry no repeat, and hands the data letters
    // on to parse_data.
    int parse_word(int repeat, std::size_t column, std::string& error) {
        const char c = peek();
        if (c == 'T') {
            ++pos_;
            skip_blanks();
            OpKind kind = OpKind::T;
            if (peek() == 'L') kind = OpKind::TL;
            // TRn moves right exactly as nX does, so both become the same op and the walker needs
            // no event for TR.
            if (peek() == 'R') kind = OpKind::X;
            if (kind != OpKind::T) ++pos_;
            int n = 0;
            bool too_large = false;
            // Zero is refused, and tab_position depends on that: it computes n - 1 in an unsigned
            // type, which would wrap around for T0.
            if (!number(n, too_large) || n == 0) return fail("Positive integer required in format", error);
            if (too_large) return fail("Number too large in format", error);
            return simple(kind, n, column);
        }
        if (c == 'S') {
            ++pos_;
            skip_blanks();
            if (peek() == 'P') {
                ++pos_;
                return simple(OpKind::SignPlus, 0, column);
            }
            // S and SS have the same effect: no plus sign until the next SP.
            if (peek() == 'S') ++pos_;
            return simple(OpKind::SignSuppress, 0, column);
        }
        if (c == 'B') {
            ++pos_;
            skip_blanks();
            if (peek() == 'N' || peek() == 'Z') {
                const OpKind kind = peek() == 'N' ? OpKind::BlankNull : OpKind::BlankZero;
                ++pos_;
                return simple(kind, 0, column);
            }
            return unexpected(error);
        }
        if (!is_data_letter(c)) return unexpected(error);
        return parse_data(repeat, column, error);
    }

    // Reads the width and digit parts that the letter allows and pushes a single Data op, with the
    // repeat count left for the walker to unroll. Parts not given keep the defaults of the op.
    int parse_data(int repeat, std::size_t column, std::string& error) {
        FormatOp op;
        op.kind = OpKind::Data;
        op.repeat = repeat;
        const char c = peek();
        ++pos_;
        int status = 0;
        switch (c) {
        case 'I':
        case 'Z':
            op.edit = c == 'I' ? EditKind::I : EditKind::Z;
            // Width 0 is accepted here because output uses it for the minimal width;
            // InputRun::read_item refuses it when reading.
            status = required_number(op.w, false, error);
            if (status == 0) status = optional_after('.', op.d, false, error);
            // "I3.5" is refused because five digits cannot fit in three columns. "I0.5" passes,
            // since a minimal width grows with the digits.
            if (status == 0 && op.w > 0 && op.d > op.w) return fail("Minimum digits exceeds field width", error);
            break;
        case 'F':
            op.edit = EditKind::F;
            status = required_number(op.w, false, error);
            if (status == 0) status = required_point(op.d, error);
            break;
        case 'E':
        case 'D':
            op.edit = c == 'D' ? EditKind::D : EditKind::E;
            skip_blanks();
            if (c == 'E' && peek() == 'S') {
                op.edit = EditKind::ES;
                ++pos_;
            } else if (c == 'E' && peek() == 'N') {
                return fail("EN edit descriptor is not supported in format", error);
            }
            // Unlike F and G, the exponent forms have no minimal width, so "E0.3" is an error.
            status = required_number(op.w, true, error);
            if (status == 0) status = required_point(op.d, error);
            // "E12.4E3" gives w 12, d 4 and e 3. D takes no exponent digit count, so an E behind
            // it begins a new item.
            if (status == 0 && op.edit != EditKind::D) status = optional_after('E', op.e, true, error);
            break;
        case 'G':
            op.edit = EditKind::G;
            status = required_number(op.w, false, error);
            // With a width the decimals are mandatory, as in "G12.4", while "G0" may stand alone
            // or be followed by a point and digits.
            if (status == 0 && op.w > 0) status = required_point(op.d, error);
            else if (status == 0) status = optional_after('.', op.d, false, error);
            if (status == 0) status = optional_after('E', op.e, true, error);
            break;
        case 'A': {
            op.edit = EditKind::A;
            bool too_large = false;
            if (number(op.w, too_large)) {
                if (too_large) return fail("Number too large in format", error);
                if (op.w == 0) return fail("Positive width required in format", error);
            } else {
                // -1 marks a missing width. Output then writes the text at its own length, and
                // input takes as many characters as the target holds.
                op.w = -1;
            }
            break;
        }
        default:  // 'L'
            op.edit = EditKind::L;
            status = required_number(op.w, false, error);
            break;
        }
        if (status != 0) return 1;
        push(std::move(op), column);
        return 0;
    }

    // Both the point and the digits behind it are required: "F8" and "F8." are errors, "F8.0" is
    // not.
    int required_point(int& d, std::string& error) {
        skip_blanks();
        if (peek() != '.') return fail("Period required in format", error);
        ++pos_;
        return required_number(d, false, error);
    }

    std::string_view text_;
    FormatProgram& prog_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------- walker

enum class Event { Data, Literal, X, T, TL, Slash, Colon, End, Runaway };

// Steps through the program one transfer at a time, keeping the group repeat counts and
// the modes (scale factor, sign, blanks) that persist through the whole statement.
class Walker {
public:
    // Holds a reference to the program and pointers to its ops, so the program must stay alive and
    // unchanged during the run.
    explicit Walker(const FormatProgram& program) : prog_(program) {}

    // Returns one event per call, with op pointing at the op it came from. Mode changes and group
    // brackets are handled inside the loop and not reported. "3I2" is loaded once and then gives
    // three Data events before the walk goes on.
    Event next(const FormatOp*& op) {
        for (;;) {
            // Counts the turns of this loop since the last data transfer. Only a Data event resets
            // it, so literals, slashes and reversions count as idle steps as well.
            if (++idle_ > kMaxIdleSteps) return Event::Runaway;
            if (data_left_ > 0) {
                --data_left_;
                idle_ = 0;
                op = current_;
                return Event::Data;
            }
            const FormatOp& o = prog_.ops[pc_++];
            op = &o;
            switch (o.kind) {
            case OpKind::Data:
                current_ = &o;
                data_left_ = o.repeat;
                break;
            case OpKind::Literal: return Event::Literal;
            case OpKind::X: return Event::X;
            case OpKind::T: return Event::T;
            case OpKind::TL: return Event::TL;
            case OpKind::Slash: return Event::Slash;
            case OpKind::Colon: return Event::Colon;
            case OpKind::Scale: scale = o.n; break;
            case OpKind::SignPlus: plus = true; break;
            case OpKind::SignSuppress: plus = false; break;
            case OpKind::BlankNull: blanks = edit::Blanks::Null; break;
            case OpKind::BlankZero: blanks = edit::Blanks::Zero; break;
            // pc_ has already moved past the GroupBegin, so the frame remembers the first op of
            // the body.
            case OpKind::GroupBegin: stack_.push_back({pc_, o.repeat}); break;
            case OpKind::GroupEnd:
                // left includes the run that is just ending: a repeat of 3 goes to 2 and 1,
                // jumping back both times, and then to 0, which drops the frame. The body has then
                // run three times.
                if (--stack_.back().left > 0) {
                    pc_ = stack_.back().begin;
                } else {
                    stack_.pop_back();
                }
                break;
            case OpKind::End:
                // Stays on the End op, so that a further call gives End again instead of running
                // past the ops; only revert moves away from it.
                --pc_;
                return Event::End;
            }
        }
    }

    // Items are left at the end of the format: it starts again at its reversion point.
    void revert() {
        // The scale, sign and blank modes are left alone, since they hold for the whole statement:
        // a 2P met in the first round still applies to the fields of the second.
        pc_ = prog_.reversion;
        stack_.clear();
        data_left_ = 0;
    }

    // The runs read these modes as they handle a data item, so a change affects the fields behind
    // it: in "(F8.2,2P,F8.2)" the first round scales only the second field.
    int scale = 0;
    bool plus = false;
    edit::Blanks blanks = edit::Blanks::Null;

private:
    struct Frame {
        std::size_t begin;
        int left;
    };
    const FormatProgram& prog_;
    std::size_t pc_ = 0;
    std::vector<Frame> stack_;
    // The Data op being repeated and how often it is still due. While data_left_ is positive, next
    // does not look at pc_.
    const FormatOp* current_ = nullptr;
    int data_left_ = 0;
    long idle_ = 0;
};

const char* edit_type_name(EditKind kind) {
    switch (kind) {
    case EditKind::I:
        return "INTEGER";
    case EditKind::A:
        return "CHARACTER";
    case EditKind::L:
        return "LOGICAL";
    default:
        return "REAL";
    }
}

// Output items are values and input items are pointers or spans, so both forms of a type are
// matched here and one message function serves both directions.
template <class T>
const char* item_type_name() {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int*>) return "INTEGER";
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, bool*>) return "LOGICAL";
    else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, std::span<char>>) return "CHARACTER";
    else return "REAL";
}

// item is the index from 0; the message counts from 1. Returns 1 so that callers can pass it
// straight on.
template <class T>
int type_mismatch(const FormatOp& op, std::size_t item, std::string& error) {
    error = std::string("Expected ") + edit_type_name(op.edit) + " for item " + std::to_string(item + 1) +
            " in formatted transfer, got " + item_type_name<T>();
    return 1;
}

const char* kNoDataError = "Insufficient data descriptors in format after reversion";
const char* kRunawayError = "Format repeats without transferring any item";

// Where a Tn (to position n) or TLn (n positions left, never before the first) edit moves
// the record position; reading and writing tab alike.
std::size_t tab_position(Event event, const FormatOp& op, std::size_t pos) {
    // pos counts from 0 and n from 1: T5 gives 4 whatever pos was, TL3 at 7 gives 4, and TL10 at 7
    // stops at 0.
    const auto n = static_cast<std::size_t>(op.n);
    if (event == Event::T) return n - 1;
    return pos >= n ? pos - n : 0;
}

// ---------------------------------------------------------------- output

class OutputRun {
public:
    // Records are appended to the caller's vector, which is not cleared first and may hold
    // finished records after a failure.
    OutputRun(const FormatProgram& program, std::vector<std::string>& records) : walker_(program), prog_(program), records_(records) {}

    // The run ends at the first Data, Colon or End event that finds no item left. Literals before
    // that point are still written: "(I2,' cm',I2)" with the single item 5 gives " 5 cm".
    int run(std::span<const OutItem> items, std::string& error) {
        std::size_t next = 0;
        const FormatOp* op = nullptr;
        for (;;) {
            const Event event = walker_.next(op);
            switch (event) {
            case Event::Data:
                if (next == items.size()) return finish(error);
                if (edit_item(*op, items[next], next, error) != 0) return 1;
                ++next;
                break;
            case Event::Literal:
                if (put(op->text, error) != 0) return 1;
                break;
            case Event::X:
                // Only the position moves. Blanks appear when put writes something further right,
                // so a trailing "5X" does not lengthen the record.
                pos_ += static_cast<std::size_t>(op->n);
                if (pos_ > kMaxFormattedRecord) return too_long(error);
                break;
            case Event::T:
            case Event::TL:
                pos_ = tab_position(event, *op, pos_);
                break;
            case Event::Slash:
                // The first round ends the current record and the others add empty ones:
                // "(I2,3/,I2)" writes the first number, two empty records and then the second
                // number.
                for (int i = 0; i < op->repeat; ++i) {
                    if (end_record(error) != 0) return 1;
                }
                break;
            case Event::Colon:
                if (next == items.size()) return finish(error);
                break;
            case Event::End:
                if (next == items.size()) return finish(error);
                // Items are left, but the part that would repeat has no data descriptor, so going
                // on would write records without ever using up an item.
                if (!prog_.has_data) {
                    error = kNoDataError;
                    return 1;
                }
                // Starting the format again also starts a new record, so the finished one has to
                // be stored before the walk resumes.
                if (end_record(error) != 0) return 1;
                walker_.revert();
                break;
            case Event::Runaway:
                error = kRunawayError;
                return 1;
            }
        }
    }

private:
    int too_long(std::string& error) {
        error = "Formatted record longer than " + std::to_string(kMaxFormattedRecord) + " characters";
        return 1;
    }

    // Writes at the current position, padding a gap with blanks and overwriting what a tab moved
    // back over: "('abcdef',T3,'XY')" gives abXYef. The record keeps its length when the text ends
    // before its old end.
    int put(std::string_view text, std::string& error) {
        if (pos_ + text.size() > kMaxFormattedRecord) return too_long(error);
        if (record_.size() < pos_ + text.size()) record_.resize(pos_ + text.size(), ' ');
        std::copy(text.begin(), text.end(), record_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ += text.size();
        return 0;
    }

    int end_record(std::string& error) {
        total_ += record_.size() + 1;
        if (total_ > kMaxOutputTotal || ++count_ > kMaxOutputRecords) {
            error = "Formatted output too long";
            return 1;
        }
        records_.push_back(std::move(record_));
        // The string was moved from and its content is unspecified, so it is emptied before the
        // next record is built in it.
        record_.clear();
        pos_ = 0;
        return 0;
    }

    // The last record is stored even when it is empty, so "()" without items still produces one
    // empty record.
    int finish(std::string& error) { return end_record(error); }

    // The field is built apart and placed afterwards, so an item of the wrong type leaves the
    // record as it was.
    int edit_item(const FormatOp& op, const OutItem& item, std::size_t index, std::string& error) {
        std::string field;
        const int status = std::visit(
            [&](const auto& value) -> int {
                using T = std::decay_t<decltype(value)>;
                return edit_value<T>(op, value, index, field, error);
            },
            item);
        if (status != 0) return 1;
        return put(field, error);
    }

    // Checks the descriptor against the type of the item; G suits every type here. For an integer,
    // G passes -1 for the minimum digits, as its d does not mean that, and Z goes through uint32_t
    // so that -1 shows as eight F digits and not sixteen.
    template <class T>
    int edit_value(const FormatOp& op, const T& value, std::size_t index, std::string& field, std::string& error) {
        const EditKind k = op.edit;
        if constexpr (std::is_same_v<T, int>) {
            if (k == EditKind::I) field = edit::write_integer(value, op.w, op.d, walker_.plus);
            else if (k == EditKind::G) field = edit::write_integer(value, op.w, -1, walker_.plus);
            else if (k == EditKind::Z) field = edit::write_hex(static_cast<std::uint32_t>(value), 4, op.w, op.d);
            else return type_mismatch<T>(op, index, error);
        } else if constexpr (std::is_same_v<T, bool>) {
            if (k != EditKind::L && k != EditKind::G) return type_mismatch<T>(op, index, error);
            field = edit::write_logical(value, op.w);
        } else if constexpr (std::is_same_v<T, std::string_view>) {
            if (k != EditKind::A && k != EditKind::G) return type_mismatch<T>(op, index, error);
            // An A without width has w -1 and G0 has w 0; both mean the text at its own length.
            field = edit::write_text(value, op.w > 0 ? op.w : -1);
        } else {
            return edit_real(op, static_cast<double>(value), std::is_same_v<T, float>, index, field, error);
        }
        return 0;
    }

    // Reals of both sizes arrive as double, and single tells which it was. Z is served here too
    // because it needs the stored bits and not the value.
    int edit_real(const FormatOp& op, double x, bool single, std::size_t index, std::string& field,
                  std::string& error) {
        edit::RealSpec spec;
        switch (op.edit) {
        case EditKind::F: spec.letter = 'F'; break;
        case EditKind::E: spec.letter = 'E'; break;
        case EditKind::D: spec.letter = 'D'; break;
        case EditKind::ES: spec.letter = 'S'; break;
        case EditKind::G: spec.letter = 'G'; break;
        case EditKind::Z: {
            std::uint64_t bits = 0;
            // x was widened from a float, so narrowing it gives the original value back and the
            // bits shown are those of the 4-byte form.
            if (single) {
                const float f = static_cast<float>(x);
                std::uint32_t b = 0;
                std::memcpy(&b, &f, sizeof b);
                // Going through a 32-bit integer puts the bits in the low half whatever the byte
                // order; copying four bytes straight into the 64-bit variable would not.
                bits = b;
            } else {
                std::memcpy(&bits, &x, sizeof bits);
            }
            field = edit::write_hex(bits, single ? 4 : 8, op.w, op.d);
            return 0;
        }
        default:
            return type_mismatch<double>(op, index, error);
        }
        spec.w = op.w;
        spec.d = op.d;
        spec.e = op.e;
        // Scale and sign are taken from the walker now, as they stand at this item.
        spec.scale = walker_.scale;
        spec.plus = walker_.plus;
        return edit::write_real(x, single, spec, field, error);
    }

    Walker walker_;
    const FormatProgram& prog_;
    std::vector<std::string>& records_;
    std::string record_;
    // The next column, counted from 0. It may lie beyond the end of record_ after X or T, and
    // before it after a tab to the left.
    std::size_t pos_ = 0;
    std::size_t total_ = 0;
    std::size_t count_ = 0;
};

// ---------------------------------------------------------------- input

class InputRun {
public:
    // The source is held by reference and must outlive the run.
    InputRun(const FormatProgram& program, const RecordSource& source) : walker_(program), prog_(program), source_(source) {}

    // The items passed so far.
    std::size_t taken() const { return next_; }

    // A record is fetched before the first step, so even a call without items consumes one. A
    // result other than Ok from the source ends the run and is returned as it is.
    Read run(std::span<const InItem> items, std::string& error) {
        Read status = fetch(error);
        if (status != Read::Ok) return status;
        const FormatOp* op = nullptr;
        for (;;) {
            const Event event = walker_.next(op);
            switch (event) {
            case Event::Data:
                if (next_ == items.size()) return Read::Ok;
                if (read_item(*op, items[next_], next_, error) != 0) return Read::Error;
                ++next_;
                break;
            case Event::Literal:
                // Reached also behind the last item, because the walk goes on until a Data, Colon
                // or End event: "(I2,'x')" with one item fails here, while "(I2,:,'x')" stops at
                // the colon.
                error = "Constant string in input format";
                return Read::Error;
            case Event::X:
                pos_ += static_cast<std::size_t>(op->n);
                break;
            case Event::T:
            case Event::TL:
                pos_ = tab_position(event, *op, pos_);
                break;
            case Event::Slash:
                // What is left of the current record is dropped. "(I2,2/,I2)" passes over one
                // whole record and takes its second number from the third.
                for (int i = 0; i < op->repeat; ++i) {
                    status = fetch(error);
                    if (status != Read::Ok) return status;
                }
                break;
            case Event::Colon:
                if (next_ == items.size()) return Read::Ok;
                break;
            case Event::End:
                if (next_ == items.size()) return Read::Ok;
                if (!prog_.has_data) {
                    error = kNoDataError;
                    return Read::Error;
                }
                status = fetch(error);
                if (status != Read::Ok) return status;
                walker_.revert();
                break;
            case Event::Runaway:
                error = kRunawayError;
                return Read::Error;
            }
        }
    }

private:
    // A member and not a local, so that taken can report it after a failure too. It grows only
    // after an item was read, so the failing item is not counted.
    std::size_t next_ = 0;

    Read fetch(std::string& error) {
        pos_ = 0;
        return next_record(source_, record_, error);
    }

    // The next w characters; a record that ends sooner gives a shorter field.
    std::string_view field(int w) {
        // With the record "1234567", position 3 and w 5, the field is "4567" and the position
        // becomes 8; the next field is empty. The position advances by the full w so that later
        // tabs count columns as if the record were long enough. The view points into record_ and
        // holds until the next fetch.
        const std::size_t start = std::min(pos_, record_.size());
        const std::size_t len = std::min(static_cast<std::size_t>(w), record_.size() - start);
        pos_ += static_cast<std::size_t>(w);
        return std::string_view(record_).substr(start, len);
    }

    int read_item(const FormatOp& op, const InItem& item, std::size_t index, std::string& error) {
        // Input has no minimal width, so I0, F0.d, G0 and the like are refused here. An A without
        // width carries -1 and passes.
        if (op.w == 0) {
            error = "Positive width required in format for input";
            return 1;
        }
        return std::visit(
            [&](const auto& target) -> int {
                using T = std::decay_t<decltype(target)>;
                return read_value<T>(op, target, index, error);
            },
            item);
    }

    // The target is written in place, and items read before a later failure keep their new values.
    // G reads whatever type the target has.
    template <class T>
    int read_value(const FormatOp& op, const T& target, std::size_t index, std::string& error) {
        const EditKind k = op.edit;
        if constexpr (std::is_same_v<T, int*>) {
            if (k == EditKind::I || k == EditKind::G) return edit::read_integer(field(op.w), walker_.blanks, *target, error);
            if (k == EditKind::Z) return edit::read_hex(field(op.w), walker_.blanks, *target, error);
            return type_mismatch<T>(op, index, error);
        } else if constexpr (std::is_same_v<T, bool*>) {
            if (k != EditKind::L && k != EditKind::G) return type_mismatch<T>(op, index, error);
            return edit::read_logical(field(op.w), *target, error);
        } else if constexpr (std::is_same_v<T, std::span<char>>) {
            if (k != EditKind::A && k != EditKind::G) return type_mismatch<T>(op, index, error);
            const std::string_view f = field(op.w > 0 ? op.w : static_cast<int>(target.size()));
            // A field wider than the target keeps its rightmost characters: A5 on "abcde" into
            // three characters stores "cde". A shorter one is stored from the left with blanks
            // behind it.
            const std::string_view kept = f.size() > target.size() ? f.substr(f.size() - target.size()) : f;
            std::fill(target.begin(), target.end(), ' ');
            std::copy(kept.begin(), kept.end(), target.begin());
            return 0;
        } else {
            // The descriptors that remain, F, E, D, ES and G, read a real in the same way, so the
            // letter is not passed on.
            if (k == EditKind::I || k == EditKind::A || k == EditKind::L || k == EditKind::Z) {
                return type_mismatch<T>(op, index, error);
            }
            constexpr bool single = std::is_same_v<T, float*>;
            double value = 0;
            // The value goes to a local first, so the target keeps its old content when the field
            // is not a number.
            if (edit::read_real(field(op.w), op.d, walker_.scale, walker_.blanks, single, value, error) != 0) {
                return 1;
            }
            *target = static_cast<std::remove_pointer_t<T>>(value);
            return 0;
        }
    }

    Walker walker_;
    const FormatProgram& prog_;
    const RecordSource& source_;
    std::string record_;
    std::size_t pos_ = 0;
};

}  // namespace

// The record is emptied first, so nothing of the previous one survives in a source that appends or
// fails. An error text already present is kept, and the general message fills in only when there
// is none.
Read next_record(const RecordSource& source, std::string& record, std::string& error) {
    record.clear();
    const Read status = source(record);
    if (status == Read::Error && error.empty()) error = "Error reading a record";
    return status;
}

// Delivers the text once as a single record and then EndOfFile. It captures a view, so the
// characters must outlive the source.
RecordSource text_source(std::string_view text) {
    return [text, used = false](std::string& record) mutable {
        if (used) return Read::EndOfFile;
        used = true;
        record.assign(text);
        return Read::Ok;
    };
}

// The program is reset at the start so that ops of an earlier format do not remain, and again on
// failure, which leaves it empty and makes format_output and format_input refuse it.
int parse_format(std::string_view text, FormatProgram& program, std::string& error) {
    program = FormatProgram{};
    Parser parser(text, program);
    if (parser.run(error) != 0) {
        program = FormatProgram{};
        return 1;
    }
    // Only the part the format starts again from counts: "(I2,('x'))" cannot go on.
    program.has_data = std::any_of(program.ops.begin() + static_cast<std::ptrdiff_t>(program.reversion),
                                   program.ops.end(), [](const FormatOp& op) { return op.kind == OpKind::Data; });
    return 0;
}

int format_output(const FormatProgram& program, std::span<const OutItem> items, std::vector<std::string>& records,
                  std::string& error) {
    // A parsed program holds at least its End op, so an empty one was never parsed or failed to
    // parse. The walker would read beyond the ops without this test.
    if (program.ops.empty()) {
        error = "Empty format";
        return 1;
    }
    OutputRun run(program, records);
    return run.run(items, error);
}

Read format_input(const FormatProgram& program, const RecordSource& source, std::span<const InItem> items,
                  std::string& error, std::size_t* taken) {
    // Set at once so that the count is valid on the early return too. Afterwards it tells how many
    // items were filled, also when the run failed or met the end of the file.
    if (taken != nullptr) *taken = 0;
    if (program.ops.empty()) {
        error = "Empty format";
        return Read::Error;
    }
    InputRun run(program, source);
    const Read status = run.run(items, error);
    if (taken != nullptr) *taken = run.taken();
    return status;
}

// The records are all built before the first is written, so an error in the format or an item
// leaves the unit untouched. A failure while writing leaves the earlier records written.
int write_formatted(int unit, std::string_view format, std::span<const OutItem> items, std::string& error) {
    FormatProgram program;
    if (parse_format(format, program, error) != 0) return 1;
    std::vector<std::string> records;
    if (format_output(program, items, records, error) != 0) return 1;
    for (const std::string& record : records) {
        if (write_record(unit, record) != 0) {
            error = "Error writing to unit " + std::to_string(unit);
            return 1;
        }
    }
    return 0;
}

int write_formatted(int unit, std::string_view format, std::initializer_list<OutItem> items, std::string& error) {
    // The span points at the list's own array, which lives until the call is over.
    return write_formatted(unit, format, std::span<const OutItem>(items.begin(), items.size()), error);
}

// The format is parsed before the unit is touched, so a bad format consumes no record.
Read read_formatted(int unit, std::string_view format, std::span<const InItem> items, std::string& error) {
    FormatProgram program;
    if (parse_format(format, program, error) != 0) return Read::Error;
    const RecordSource source = [unit](std::string& record) {
        return read_record(unit, record, kMaxFormattedRecord);
    };
    return format_input(program, source, items, error);
}

// The result must be exactly one record of at most max_len characters. A slash or a reversion
// makes a second record and so fails, as in "(I2/I2)". On failure text is left empty.
int format_to_text(std::string_view format, std::span<const OutItem> items, std::size_t max_len, std::string& text,
                   std::string& error) {
    text.clear();
    FormatProgram program;
    if (parse_format(format, program, error) != 0) return 1;
    std::vector<std::string> records;
    if (format_output(program, items, records, error) != 0) return 1;
    if (records.size() != 1 || records.front().size() > max_len) {
        error = "End of record";
        return 1;
    }
    text = std::move(records.front());
    return 0;
}

int format_to_text(std::string_view format, std::initializer_list<OutItem> items, std::size_t max_len,
                   std::string& text, std::string& error) {
    return format_to_text(format, std::span<const OutItem>(items.begin(), items.size()), max_len, text, error);
}

// The text is the only record: a format that moves on to another one, by a slash or because items
// are left at its end, returns EndOfFile.
Read format_from_text(std::string_view format, std::string_view text, std::span<const InItem> items,
                      std::string& error) {
    FormatProgram program;
    if (parse_format(format, program, error) != 0) return Read::Error;
    return format_input(program, text_source(text), items, error);
}

Read format_from_text(std::string_view format, std::string_view text, std::initializer_list<InItem> items,
                      std::string& error) {
    return format_from_text(format, text, std::span<const InItem>(items.begin(), items.size()), error);
}

}  // namespace recio
