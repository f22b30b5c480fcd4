// List-directed input and output. Output joins the list forms of format_edit; input scans
// values across records with the separators, repeat counts, null values and "/" of the
// classic list-directed READ. Callers: READ (FAST and "(*)"), WRITE, the start-up messages.
#include "platform/list_directed.h"

#include "platform/format_edit.h"

#include <algorithm>
#include <type_traits>

namespace recio {

namespace {

// A carriage return is not a blank here, so one left at the end of a record becomes part of the
// value before it.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// ListScanner and list_reals_plain both cut values here, so a change to the set keeps the two in
// step.
bool is_separator(char c) { return is_blank(c) || c == ',' || c == ';' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A Null still uses up the items it stands for, while a Slash uses none and ends the input.
enum class TokenKind { Value, Null, Slash };

// repeat counts for a Null as well as a Value: "3*" passes three items. quoted is kept apart from
// text because a quoted '5' fits a character item but is refused for a number or a logical.
struct Token {
    TokenKind kind = TokenKind::Null;
    std::string text;
    bool quoted = false;
    long repeat = 1;
};

// Scans list-directed values across the records of a source.
class ListScanner {
public:
    // Only a reference is kept, so the source must outlive the scanner.
    explicit ListScanner(const RecordSource& source) : source_(source) {}

    // after_value_ is deliberately not reset: with the records "1" and ",2" the comma still closes
    // the 1, and no null value comes between.
    Read fetch(std::string& error) {
        pos_ = 0;
        return next_record(source_, record_, error);
    }

    // item: the number of the item the value is for, for messages.
    Read next(Token& token, std::size_t item, std::string& error) {
        // At most one comma is passed over as the end of the previous value; the next one makes a
        // null. "1,,2" gives 1, a null, then 2.
        for (;;) {
            const Read status = skip_space(error);
            if (status != Read::Ok) return status;
            const char c = record_[pos_];
            if (c == ',' || c == ';') {
                ++pos_;
                if (after_value_) {
                    after_value_ = false;  // the comma that ends the value before it
                    continue;
                }
                token = Token{};  // nothing between two commas (or before the first)
                return Read::Ok;
            }
            if (c == '/') {
                token = Token{TokenKind::Slash, {}, false, 1};
                return Read::Ok;
            }
            return value_token(token, item, error);
        }
    }

private:
    Read skip_space(std::string& error) {
        for (;;) {
            while (pos_ < record_.size() && is_blank(record_[pos_])) ++pos_;
            // Ok therefore promises a character at pos_, which next() reads unchecked; empty and
            // blank records are passed over on the way.
            if (pos_ < record_.size()) return Read::Ok;
            const Read status = fetch(error);
            if (status != Read::Ok) return status;
        }
    }

    Read value_token(Token& token, std::size_t item, std::string& error) {
        token = Token{TokenKind::Value, {}, false, 1};
        // Set before the repeat count is looked at, so that the comma in "2*,5" closes the two
        // nulls instead of adding a third; the 5 goes to the third item.
        after_value_ = true;
        std::size_t p = pos_;
        while (p < record_.size() && is_digit(record_[p])) ++p;
        // Digits are a repeat count only with the star right behind them; otherwise pos_ has not
        // moved and the same digits are read again as the value.
        if (p > pos_ && p < record_.size() && record_[p] == '*') {
            long r = 0;
            for (std::size_t i = pos_; i < p; ++i) {
                r = r * 10 + (record_[i] - '0');
                // Tested at each digit, so a long row of digits is refused early; 2147483647 is
                // the largest count taken.
                if (r > 2147483647L) {
                    error = "Repeat count overflow in item " + std::to_string(item + 1) + " of list input";
                    return Read::Error;
                }
            }
            if (r == 0) {
                error = "Zero repeat count in item " + std::to_string(item + 1) + " of list input";
                return Read::Error;
            }
            token.repeat = r;
            pos_ = p + 1;
            // The repeated value must touch the star: "3* 5" is three nulls, and the 5 goes to the
            // fourth item.
            if (pos_ >= record_.size() || is_separator(record_[pos_])) {
                token.kind = TokenKind::Null;
                return Read::Ok;
            }
        }
        const char c = record_[pos_];
        if (c == '\'' || c == '"') return quoted_text(c, token, error);
        // A quote further on in an unquoted value is an ordinary character, so only a separator or
        // the record's end stops it.
        const std::size_t start = pos_;
        while (pos_ < record_.size() && !is_separator(record_[pos_])) ++pos_;
        token.text = record_.substr(start, pos_ - start);
        return Read::Ok;
    }

    // A quoted text; a doubled quote stands for one, and the text may go on in the next record.
    Read quoted_text(char quote, Token& token, std::string& error) {
        token.quoted = true;
        ++pos_;
        for (;;) {
            // The records are joined with nothing between them: "'ab" followed by "cd'" gives
            // abcd. If the source has no more records, its status is returned and the open text is
            // not delivered.
            if (pos_ >= record_.size()) {
                const Read status = fetch(error);
                if (status != Read::Ok) return status;
                continue;
            }
            const char c = record_[pos_++];
            if (c != quote) {
                token.text.push_back(c);
                continue;
            }
            // The pair must stand in one record: a quote that is the record's last character
            // closes the text.
            if (pos_ < record_.size() && record_[pos_] == quote) {
                token.text.push_back(quote);
                ++pos_;
                continue;
            }
            return Read::Ok;
        }
    }

    const RecordSource& source_;
    std::string record_;
    std::size_t pos_ = 0;
    // True from a value until the comma that may close it; this is what tells a closing comma from
    // a null value.
    bool after_value_ = false;
};

std::string item_number(std::size_t index) { return std::to_string(index + 1); }

// Handles each kind of InItem target, the last branch being the reals. Returns 0, or 1 with error
// set; a number or logical that is refused leaves its target unchanged.
template <class T>
int assign(const T& target, const Token& token, std::size_t index, std::string& error) {
    if constexpr (std::is_same_v<T, std::span<char>>) {
        // Texts are padded or cut without an error: in a field of 4, ab fills up with two blanks
        // and abcdef becomes abcd.
        std::fill(target.begin(), target.end(), ' ');
        const std::size_t n = std::min(token.text.size(), target.size());
        std::copy_n(token.text.begin(), n, target.begin());
        return 0;
    } else if constexpr (std::is_same_v<T, int*>) {
        bool overflow = false;
        if (!token.quoted && edit::read_list_integer(token.text, *target, overflow) == 0) return 0;
        error = overflow ? "Integer overflow while reading item " + item_number(index)
                         : "Bad integer for item " + item_number(index) + " in list input";
        return 1;
    } else if constexpr (std::is_same_v<T, bool*>) {
        // Only the first letter after an optional point decides, so T, .TRUE. and true are all
        // true, whatever follows the letter.
        std::string_view t = token.text;
        if (!t.empty() && t[0] == '.') t.remove_prefix(1);
        const char c = t.empty() ? ' ' : t[0];
        if (token.quoted || (c != 'T' && c != 't' && c != 'F' && c != 'f')) {
            error = "Bad logical value for item " + item_number(index) + " in list input";
            return 1;
        }
        *target = c == 'T' || c == 't';
        return 0;
    } else {
        constexpr bool single = std::is_same_v<T, float*>;
        double value = 0;
        if (token.quoted || edit::read_list_real(token.text, single, value) != 0) {
            error = "Bad real number in item " + item_number(index) + " of list input";
            return 1;
        }
        *target = static_cast<std::remove_pointer_t<T>>(value);
        return 0;
    }
}

}  // namespace

std::string list_record(std::span<const OutItem> items) {
    std::string record;
    // Starts false so that a first text gets its leading blank; "a", "b" gives " ab", while a text
    // after a number is set apart again.
    bool after_text = false;
    for (const OutItem& item : items) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string_view>) {
                    if (!after_text) record.push_back(' ');
                    record.append(value);
                } else if constexpr (std::is_same_v<T, int>) {
                    record += ' ' + edit::list_integer(value);
                } else if constexpr (std::is_same_v<T, bool>) {
                    record += value ? " T" : " F";
                } else {
                    record.push_back(' ');
                    edit::append_list_real(record, static_cast<double>(value), std::is_same_v<T, float>);
                }
                after_text = std::is_same_v<T, std::string_view>;
            },
            item);
    }
    return record;
}

// Must stay equal, character for character, to what list_record makes of doubles: one blank, then
// the same real form.
void append_list_record(std::string& out, std::span<const double> values) {
    for (const double x : values) {
        out.push_back(' ');
        edit::append_list_real(out, x, false);
    }
}

std::string list_record(std::initializer_list<OutItem> items) {
    return list_record(std::span<const OutItem>(items.begin(), items.size()));
}

int write_list(int unit, std::span<const OutItem> items) { return write_record(unit, list_record(items)); }

int write_list(int unit, std::initializer_list<OutItem> items) {
    return write_list(unit, std::span<const OutItem>(items.begin(), items.size()));
}

int list_to_text(std::span<const OutItem> items, std::size_t max_len, std::string& text, std::string& error) {
    text = list_record(items);
    // A record of exactly max_len fits. A longer one leaves text empty, never cut short.
    if (text.size() <= max_len) return 0;
    text.clear();
    error = "End of record";
    return 1;
}

namespace {

// The items from next on; next ends at the first item not passed.
Read list_items(ListScanner& scanner, std::span<const InItem> items, std::string& error, std::size_t& next) {
    // Fetched before the loop so that even an empty item list uses up one record.
    Read status = scanner.fetch(error);
    if (status != Read::Ok) return status;
    while (next < items.size()) {
        Token token;
        status = scanner.next(token, next, error);
        if (status != Read::Ok) return status;
        if (token.kind == TokenKind::Slash) return Read::Ok;
        // next moves on only after an item is done, so on a failure it names the failing item, and
        // earlier items keep their new values. Surplus copies are dropped: 5*1 into three items
        // fills three.
        for (long r = 0; r < token.repeat && next < items.size(); ++r, ++next) {
            if (token.kind == TokenKind::Null) continue;
            const int failed = std::visit(
                [&](const auto& target) { return assign(target, token, next, error); }, items[next]);
            if (failed != 0) return Read::Error;
        }
    }
    return Read::Ok;
}

}  // namespace

// Follows the same comma rule as ListScanner::next but gives up at anything unusual, so the caller
// can read the whole record again with list_input. What follows the last value is not looked at.
bool list_reals_plain(std::string_view record, std::span<double> values) {
    const std::size_t n = record.size();
    std::size_t pos = 0;
    bool after_value = false;
    for (double& value : values) {
        for (;;) {
            while (pos < n && is_blank(record[pos])) ++pos;
            if (pos == n) return false;
            const char c = record[pos];
            if (c != ',' && c != ';') break;
            if (!after_value) return false;  // a null value
            after_value = false;             // the comma that ends the value before it
            ++pos;
        }
        const char c = record[pos];
        if (c == '/' || c == '\'' || c == '"') return false;
        // The common form read where it stands; any other goes through the token's text.
        const std::size_t used = edit::plain_real_prefix(record.substr(pos), value);
        // The prefix counts only if the value ends there; otherwise a text such as 1.5x would pass
        // as 1.5.
        if (used > 0 && (pos + used == n || is_separator(record[pos + used]))) {
            pos += used;
            after_value = true;
            continue;
        }
        const std::size_t start = pos;
        std::size_t digits_end = pos;
        while (digits_end < n && is_digit(record[digits_end])) ++digits_end;
        // One such text stands for several values, which this loop of one text per value cannot
        // spread.
        if (digits_end > start && digits_end < n && record[digits_end] == '*') return false;  // a repeat count
        while (pos < n && !is_separator(record[pos])) ++pos;
        if (edit::read_list_real(record.substr(start, pos - start), false, value) != 0) return false;
        after_value = true;
    }
    return true;
}

Read list_input(const RecordSource& source, std::span<const InItem> items, std::string& error, std::size_t* taken) {
    // A new scanner for each call: what is left of the last record is lost to the next one.
    ListScanner scanner(source);
    std::size_t next = 0;
    const Read status = list_items(scanner, items, error, next);
    // Set whatever the status, so a caller can tell how far a failed read came.
    if (taken != nullptr) *taken = next;
    return status;
}

Read read_list(int unit, std::span<const InItem> items, std::string& error) {
    const RecordSource source = [unit](std::string& record) {
        return read_record(unit, record, kMaxFormattedRecord);
    };
    return list_input(source, items, error);
}

Read read_list(int unit, std::initializer_list<InItem> items, std::string& error) {
    return read_list(unit, std::span<const InItem>(items.begin(), items.size()), error);
}

Read list_from_text(std::string_view text, std::span<const InItem> items, std::string& error) {
    // The temporary source lives until the return expression is finished, which covers the
    // scanner's reference to it.
    return list_input(text_source(text), items, error);
}

Read list_from_text(std::string_view text, std::initializer_list<InItem> items, std::string& error) {
    return list_from_text(text, std::span<const InItem>(items.begin(), items.size()), error);
}

}  // namespace recio
