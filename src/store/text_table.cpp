// put_text_variable and delete_text_variable: every change to the text variable table.
// Called by the text assignment, the commands that store texts, DESTROY and RENAME, and by
// put_variable when a numeric store takes over a text variable's name.
#include "store/text_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "interp/messages.h"

namespace {

TextVariables& tv = text_variables;

constexpr int table_step = 512;  // the text table grows by at least this many bytes
constexpr std::string_view msg_alter = "altering dynamic array space in PUT_TEXT_VARIABLE routine";

// ---- name index ----------------------------------------------------------------------------
// A scan of the whole table for every look-up makes a session with many text variables
// quadratic. The index maps each name to its entry; it describes one state of the table (its
// address, entry length and entry count) and is rebuilt when the table is not in that state
// any more, or when a name was changed outside this file. A delete renumbers the later
// entries, so it leaves the index to be rebuilt by the next look-up.

struct TextNameIndex {
    std::unordered_map<std::string, int> entries;
    std::int32_t tvaradr = -1;
    std::int32_t tvarlen = -1;
    std::int32_t tvarnum = -1;
    bool current() const { return tvaradr == tv.tvaradr && tvarlen == tv.tvarlen && tvarnum == tv.tvarnum; }
    void follow_table() {
        tvaradr = tv.tvaradr;
        tvarlen = tv.tvarlen;
        tvarnum = tv.tvarnum;
    }
};
TextNameIndex text_index;

std::string entry_name(const text_variable_entry& e) {
    const auto n = static_cast<std::size_t>(std::clamp(e.name_length, 0, max_name_length));
    return std::string(e.name.view().substr(0, n));
}

const TextNameIndex& current_text_index() {
    if (text_index.current()) return text_index;
    text_index.entries.clear();
    text_index.entries.reserve(static_cast<std::size_t>(std::max(tv.tvarnum, 0)) + 16);
    for (int k = tv.tvarnum; k >= 1; --k) text_index.entries.insert_or_assign(entry_name(text_entry(k)), k);  // the first entry wins
    text_index.follow_table();
    return text_index;
}

bool free_array(std::int32_t address, std::int64_t count, int type) {
    if (count <= 0) return true;
    return chsize(address, count, 0, type) == 0;
}

void clear_entry(int k) {
    const text_variable_entry blank{};
    std::memcpy(&text_entry(k), &blank, sizeof blank);
}

// Room for one more entry at the end of the table; false after the pool's message.
bool room_for_entry() {
    if (tv.tvarlen == 0) tv.tvarlen = static_cast<std::int32_t>(sizeof(text_variable_entry));
    if (std::int64_t{tv.tvarnum + 1} * tv.tvarlen <= tv.tvaralc) return true;
    // Half as much again each time, in whole steps, so that many variables cost no copying.
    const std::int64_t grown = std::min<std::int64_t>(
        (std::int64_t{tv.tvaralc} + std::max<std::int64_t>(tv.tvaralc / 2, table_step)) / table_step * table_step,
        INT32_MAX / table_step * table_step);
    std::int32_t address = tv.tvaradr;
    if (grown <= tv.tvaralc || chsize(address, tv.tvaralc, grown, 1) != 0) return false;
    std::memset(l1_ptr(address) + tv.tvaralc, 0, static_cast<std::size_t>(grown - tv.tvaralc));
    const bool indexed = text_index.current();
    tv.tvaradr = address;
    if (indexed) text_index.follow_table();
    tv.tvaralc = static_cast<std::int32_t>(grown);
    return true;
}

// Frees the character, length and start arrays of entry k in that order; on a refusal
// returns the 1-based number of the array that could not be freed, else 0.
int free_entry_arrays(int k) {
    text_variable_entry& e = text_entry(k);
    if (!free_array(e.chars, e.char_count, 1)) return 1;
    e.char_count = 0;
    if (e.array_flag > 0) {
        if (!free_array(e.lengths, e.element_count, 4)) return 2;
        if (!free_array(e.starts, e.element_count, 4)) return 3;
        e.element_count = 0;
    }
    return 0;
}

// What the store has to place into the target element: the whole source, or single
// character positions.
struct Placement {
    bool positions = false;
    std::int64_t single = 0;        // the one position, when spec.kind is 0
    const IndexSpec* list = nullptr;  // the positions, when spec.kind is 1
    std::int64_t highest = 0;       // the largest position written (m)
    std::string source;
};

std::int64_t list_at(const IndexSpec& s, std::int64_t i) { return i4d(std::int64_t{s.list} + i + 1); }

// Checks the character positions; false after "character index <= 0".
bool prepare_positions(IndexSpec& spec, Placement& p, std::string_view mess) {
    p.positions = true;
    const auto leng = static_cast<std::int64_t>(p.source.size());
    if (spec.kind == 0) {
        p.single = spec.index;
        p.highest = spec.index;
        if (spec.index < 1) {
            error_message(mess, "character index <= 0");
            return false;
        }
        return true;
    }
    spec.count = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(spec.count, 0), leng));
    p.list = &spec;
    for (std::int64_t i = 0; i < spec.count; ++i) {
        const std::int64_t at = list_at(spec, i);
        if (at < 1) {
            error_message(mess, "character index <= 0");
            return false;
        }
        p.highest = std::max(p.highest, at);
    }
    return true;
}

// New length of an element whose old content has base characters.
std::int64_t placed_length(const Placement& p, std::int64_t base) {
    return p.positions ? std::max(p.highest, base) : static_cast<std::int64_t>(p.source.size());
}

// Writes the target element at dst: the old content (base characters at old), blanks up to
// its new length, then the source characters at their positions; or the whole source.
void write_element(char* dst, const Placement& p, const char* old, std::int64_t base) {
    if (!p.positions) {
        if (!p.source.empty()) std::memcpy(dst, p.source.data(), p.source.size());
        return;
    }
    const std::int64_t length = placed_length(p, base);
    if (base > 0) std::memcpy(dst, old, static_cast<std::size_t>(base));
    std::memset(dst + base, ' ', static_cast<std::size_t>(length - base));
    if (p.list == nullptr) {
        if (!p.source.empty()) dst[p.single - 1] = p.source[0];
        return;
    }
    for (std::int64_t i = 0; i < p.list->count; ++i) dst[list_at(*p.list, i) - 1] = p.source[static_cast<std::size_t>(i)];
}

// The new arrays of a variable before they replace the old ones.
struct Made {
    std::int32_t chars = 0, starts = 0, lengths = 0;
    std::int64_t char_count = 0, element_count = 0;
};

void free_made(const Made& m) {
    (void)free_array(m.chars, m.char_count, 1);
    (void)free_array(m.starts, m.element_count, 4);
    (void)free_array(m.lengths, m.element_count, 4);
}

bool make_arrays(Made& m, bool array) {
    if (m.char_count > 0 && chsize(m.chars, 0, m.char_count, 1) != 0) return false;
    if (!array) return true;
    if (chsize(m.starts, 0, m.element_count, 4) != 0) {
        (void)free_array(m.chars, m.char_count, 1);
        return false;
    }
    if (chsize(m.lengths, 0, m.element_count, 4) != 0) {
        (void)free_array(m.chars, m.char_count, 1);
        (void)free_array(m.starts, m.element_count, 4);
        return false;
    }
    return true;
}

// A single string; old is the existing string's entry or 0.
bool build_string(int old, const Placement& p, Made& m) {
    const std::int64_t base = old > 0 ? text_entry(old).char_count : 0;
    m.char_count = placed_length(p, base);
    if (m.char_count > INT_MAX) m.char_count = std::int64_t{1} << 40;  // let the pool refuse it
    if (!make_arrays(m, false)) return false;
    const char* from = old > 0 && base > 0 ? l1_ptr(text_entry(old).chars) : nullptr;
    if (m.char_count > 0) write_element(l1_ptr(m.chars), p, from, base);
    return true;
}

// A text array whose element k is written; old is the existing array's entry or 0. Unset
// elements below k are single blanks.
bool build_array(int old, std::int64_t k, const Placement& p, Made& m) {
    const std::int64_t n = old > 0 ? text_entry(old).element_count : 0;
    auto old_length = [&](std::int64_t i) -> std::int64_t {
        return i <= n ? i4d(std::int64_t{text_entry(old).lengths} + i) : 1;
    };
    auto old_start = [&](std::int64_t i) -> std::int64_t { return i4d(std::int64_t{text_entry(old).starts} + i); };
    m.element_count = std::max(n, k);
    const std::int64_t base = k <= n ? old_length(k) : 0;
    const std::int64_t target = placed_length(p, base);
    std::int64_t total = target;
    if (n > 0) total += text_entry(old).char_count - (k <= n ? base : 0);
    total += std::max<std::int64_t>(k - n - 1, 0);
    m.char_count = total > INT_MAX ? std::int64_t{1} << 40 : total;  // let the pool refuse it
    if (!make_arrays(m, true)) return false;
    char* chars = l1_ptr(m.chars);
    std::int64_t start = 0;
    for (std::int64_t i = 1; i <= m.element_count; ++i) {
        const std::int64_t length = i == k ? target : old_length(i);
        i4d(std::int64_t{m.starts} + i) = static_cast<std::int32_t>(start);
        i4d(std::int64_t{m.lengths} + i) = static_cast<std::int32_t>(length);
        if (i == k) {
            const char* from = base > 0 ? l1_ptr(text_entry(old).chars) + old_start(k) : nullptr;
            write_element(chars + start, p, from, base);
        } else if (i <= n) {
            if (length > 0)
                std::memcpy(chars + start, l1_ptr(text_entry(old).chars) + old_start(i), static_cast<std::size_t>(length));
        } else {
            chars[start] = ' ';
        }
        start += length;
    }
    return true;
}

void fill_entry(text_variable_entry& e, bool array, const Made& m) {
    e.array_flag = array ? 1 : 0;
    e.chars = m.chars;
    e.char_count = static_cast<std::int32_t>(m.char_count);
    e.element_count = array ? static_cast<std::int32_t>(m.element_count) : 0;
    e.starts = array ? m.starts : 0;
    e.lengths = array ? m.lengths : 0;
}

}  // namespace

int find_text_variable(std::string_view name) {
    if (tv.tvarnum <= 0 || name.empty() || name.size() > max_name_length) return 0;
    const auto same = [&](int k) {
        const text_variable_entry& e = text_entry(k);
        return e.name_length == static_cast<std::int32_t>(name.size()) && e.name.view().substr(0, name.size()) == name;
    };
    const auto it = current_text_index().entries.find(std::string(name));
    if (it == text_index.entries.end()) return 0;
    if (same(it->second)) return it->second;
    // A name changed behind the index's back: look again in a fresh one.
    text_names_changed();
    const auto again = current_text_index().entries.find(std::string(name));
    return again == text_index.entries.end() ? 0 : again->second;
}

void text_names_changed() { text_index.tvaradr = -1; }

int put_text_variable(std::string_view name, int idxa, int idxc, IndexSpec& spec, std::int32_t saddr,
                      std::int32_t leng, std::string_view mess) {
    if (name.empty() || name.size() > max_name_length) {
        error_message(mess, "invalid variable name: " + std::string(name));
        return 1;
    }
    if (idxa < 0) {
        error_message(mess, "element index <= 0");
        return 1;
    }
    Placement p;
    if (leng > 0) p.source.assign(l1_ptr(saddr), static_cast<std::size_t>(leng));
    if (idxc == 1 && !prepare_positions(spec, p, mess)) return 1;

    const bool array = idxa > 0;
    const int found = find_text_variable(name);
    const int same = found > 0 && (text_entry(found).array_flag > 0) == array ? found : 0;
    // A new entry goes at the end; replacing the other form frees a place first.
    if (found == 0 && !room_for_entry()) {
        error_message(mess, msg_alter);
        return 1;
    }
    Made m;
    if (!(array ? build_array(same, idxa, p, m) : build_string(same, p, m))) {
        error_message(mess, msg_alter);
        return 1;
    }
    // Only now does a numeric variable of that name give way.
    if (const int numeric = find_numeric_variable(name); numeric > 0 && delete_variable(numeric) != 0) {
        free_made(m);
        return 1;
    }
    if (same > 0) {
        const int failed = free_entry_arrays(same);
        fill_entry(text_entry(same), array, m);
        if (failed != 0) {
            error_message(mess, msg_alter);
            return 1;
        }
        return 0;
    }
    if (found > 0 && delete_text_variable(found) != 0) {
        free_made(m);
        return 1;
    }
    const bool indexed = text_index.current();
    const int k = ++tv.tvarnum;
    clear_entry(k);
    text_variable_entry& e = text_entry(k);
    e.name_length = static_cast<std::int32_t>(name.size());
    e.name = name;
    fill_entry(e, array, m);
    if (indexed) {
        text_index.entries.insert_or_assign(std::string(name), k);
        text_index.follow_table();
    }
    return 0;
}

int delete_text_variable(int k) {
    constexpr std::string_view routine = "??";
    text_names_changed();  // the later entries are renumbered
    if (k >= 1 && k <= tv.tvarnum) {
        if (const int failed = free_entry_arrays(k); failed != 0) {
            error_message(routine, "#" + std::to_string(failed) + " in DELETE_TEXT_VARIABLE routine");
            return 1;
        }
        for (int j = k; j < tv.tvarnum; ++j) std::memcpy(&text_entry(j), &text_entry(j + 1), sizeof(text_variable_entry));
        clear_entry(tv.tvarnum);
        --tv.tvarnum;
        return 0;
    }
    if (k != -1) return 0;
    for (int j = 1; j <= tv.tvarnum; ++j) {
        if (const int failed = free_entry_arrays(j); failed != 0) {
            error_message(routine, "#" + std::to_string(failed + 3) + " in DELETE_TEXT_VARIABLE routine");
            return 1;
        }
    }
    tv.tvarnum = 0;
    return 0;
}
