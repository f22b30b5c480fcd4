// The binary record prescription reader: a state machine over character classes checks the
// text and collects its items, then the items are expanded (groups repeated) into fields with
// byte positions. Called by the READ readers through bindec.h.
#include "datafiles/bindec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interp/messages.h"

namespace {

constexpr int max_items = 50;
constexpr int max_levels = 25;
// Repeat counts and widths stop growing here, so that digits never overflow.
constexpr std::int64_t number_cap = 1'000'000'000;
// A record is below 2 GiB, and a prescription that needs more expansion steps than this
// can only be a mistyped repeat count.
constexpr std::int64_t max_record_bytes = 2'147'483'647;
constexpr std::int64_t max_steps = 1'000'000;
constexpr std::string_view too_long = "binary record prescription longer than 2147483647 bytes";

enum CharClass { c_end, c_blank, c_letter, c_digit, c_comma, c_open, c_close, c_other };
enum ItemKind { k_open, k_close, k_i, k_r, k_x, k_t, k_l, k_a };

struct Item {
    ItemKind kind = k_open;
    std::int64_t repeat = 1;  // for a closing bracket: the index of its opening item
    std::int64_t width = 0;
};

CharClass class_of(std::size_t pos, std::string_view text) {
    if (pos >= text.size()) return c_end;
    const char c = text[pos];
    switch (c) {
    case ' ': case '\t': return c_blank;
    case 'A': case 'I': case 'L': case 'R': case 'T': case 'X':
    case 'a': case 'i': case 'l': case 'r': case 't': case 'x': return c_letter;
    case ',': return c_comma;
    case '(': case '[': case '{': return c_open;
    case ')': case ']': case '}': return c_close;
    default: break;
    }
    return c >= '0' && c <= '9' ? c_digit : c_other;  // bytes above 127 are "other" too
}

// Next state by state (1..6) and class; a negative entry is the error of that number, 0 the end.
constexpr int next_state[7][8] = {
    {},
    {-1, 1, 4, 3, -9, 2, -12, -2},
    {-11, -4, 4, 3, -9, 2, -12, -2},
    {-11, -4, 4, 3, -5, 2, -5, -2},
    {-11, -4, -5, 5, -5, -5, -5, -2},
    {0, -4, -5, 5, 2, -10, 6, -2},
    {0, -4, -5, -5, 2, -10, 6, -2},
};

std::string_view syntax_text(int n) {
    switch (n) {
    case 1: return "Null string";
    case 2: return "Invalid character";
    case 3: return "Unpaired parenthesis";
    case 4: return "Imbedded blank";
    case 5: return "Illegal code entry";
    case 9: return "Illegal comma";
    case 10: return "Illegal opening parenthesis";
    case 11: return "Incomplete format specification";
    case 12: return "Illegal closing parenthesis";
    case 13: return "Too many levels of parentheses";
    default: break;
    }
    return "Too many format codes";
}

// The report of a syntax error; marker is the 1-based column the caret stands under.
int syntax_error(std::string_view fmt, int n, std::int64_t marker) {
    error_message("READ", "binary record prescription error");
    rite(syntax_text(n));
    if (marker >= 1) {
        rite(fmt);
        rite(std::string(static_cast<std::size_t>(std::min<std::int64_t>(marker, 255) - 1), ' ') + "^");
    }
    return 1;
}

// The caret column of an error of the state table met at 1-based position p.
std::int64_t table_marker(int n, CharClass cls, std::int64_t p) {
    int d = 1;
    if (n == 1 || n == 11 || (n == 5 && (cls == c_comma || cls == c_open || cls == c_close))) d = 2;
    return p - d - 1;
}

ItemKind code_kind(char c) {
    switch (c) {
    case 'I': case 'i': return k_i;
    case 'R': case 'r': return k_r;
    case 'X': case 'x': return k_x;
    case 'T': case 't': return k_t;
    case 'L': case 'l': return k_l;
    default: break;
    }
    return k_a;
}

// Checks the text and collects its items. 0, or 1 after the report.
int scan_items(std::string_view fmt, std::vector<Item>& items) {
    std::array<std::int64_t, max_levels + 1> opening{};
    int level = 0;
    int state = 1;
    std::int64_t repeat = 0;
    for (std::size_t pos = 0;; ++pos) {
        const CharClass cls = class_of(pos, fmt);
        const auto p = static_cast<std::int64_t>(pos) + 1;
        const int next = next_state[state][cls];
        if (next < 0) return syntax_error(fmt, -next, table_marker(-next, cls, p));
        if (next == 0) {
            if (level != 0) return syntax_error(fmt, 3, p - 1);
            return 0;
        }
        const bool adds_item = cls == c_letter || cls == c_open || (cls == c_close);
        if (adds_item && static_cast<int>(items.size()) >= max_items) return syntax_error(fmt, 14, p);
        if (cls == c_digit && next == 3) {
            repeat = std::min(repeat * 10 + (fmt[pos] - '0'), number_cap);
        } else if (cls == c_digit) {
            items.back().width = std::min(items.back().width * 10 + (fmt[pos] - '0'), number_cap);
        } else if (cls == c_letter) {
            items.push_back({code_kind(fmt[pos]), repeat == 0 ? 1 : repeat, 0});
            repeat = 0;
        } else if (cls == c_open) {
            if (level >= max_levels) return syntax_error(fmt, 13, p);
            ++level;
            opening[static_cast<std::size_t>(level)] = static_cast<std::int64_t>(items.size());
            items.push_back({k_open, repeat == 0 ? 1 : repeat, 0});
            repeat = 0;
        } else if (cls == c_close) {
            if (level == 0) return syntax_error(fmt, 3, p - 1);
            items.push_back({k_close, opening[static_cast<std::size_t>(level)], 0});
            --level;
        }
        state = next;
    }
}

// The width check of a field-producing code; the message, or empty when the width suits.
std::string_view width_error(ItemKind kind, std::int64_t w, int& type) {
    switch (kind) {
    case k_i:
        type = w == 1 ? binary_i1 : w == 2 ? binary_i2 : binary_i4;
        return w == 1 || w == 2 || w == 4 ? "" : "illegal format: expecting I1, I2 or I4";
    case k_r:
        type = w == 4 ? binary_r4 : binary_r8;
        return w == 4 || w == 8 ? "" : "illegal format: expecting R4 or R8";
    case k_l:
        type = w == 1 ? binary_l1 : binary_l4;
        return w == 1 || w == 4 ? "" : "illegal format: expecting L1 or L4";
    default: break;
    }
    type = binary_a;
    return "";
}

int expansion_error(std::string_view text) {
    error_message("READ", text);
    return 1;
}

}  // namespace

int bindec(std::string_view fmt, int nrmax, int& nread, std::span<int> kread, std::span<int> iform, int& mxlen) {
    nread = 0;
    mxlen = 0;
    std::vector<Item> items;
    if (scan_items(fmt, items) != 0) return 1;

    std::vector<std::int64_t> counters;
    std::int64_t position = 0;
    std::int64_t longest = 0;
    std::int64_t steps = 0;
    for (std::size_t i = 0; i < items.size();) {
        if (++steps > max_steps) return expansion_error("binary record prescription repeats too often");
        const Item& item = items[i];
        if (item.kind == k_open) {
            counters.push_back(item.repeat);
            ++i;
            continue;
        }
        if (item.kind == k_close) {
            if (--counters.back() >= 1) {
                i = static_cast<std::size_t>(item.repeat) + 1;
            } else {
                counters.pop_back();
                ++i;
            }
            continue;
        }
        if (item.kind == k_x) {
            position += item.repeat * item.width;
        } else if (item.kind == k_t) {
            position = std::max<std::int64_t>(item.width - 1, 0);
        } else {
            if (nread + item.repeat > nrmax) return expansion_error("too many fields in format");
            int type = 0;
            const std::string_view bad = width_error(item.kind, item.width, type);
            if (!bad.empty()) return expansion_error(bad);
            if (position + item.repeat * item.width > max_record_bytes) return expansion_error(too_long);
            for (std::int64_t j = 0; j < item.repeat; ++j) {
                kread[static_cast<std::size_t>(nread)] = static_cast<int>(position + item.width * j + 1);
                iform[static_cast<std::size_t>(nread)] = type;
                ++nread;
            }
            position += item.repeat * item.width;
        }
        longest = std::max(longest, position);
        if (longest > max_record_bytes) return expansion_error(too_long);
        ++i;
    }
    mxlen = static_cast<int>(longest);
    return 0;
}
