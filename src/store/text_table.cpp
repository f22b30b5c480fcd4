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
#include "platform/plain_path.h"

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
// character positions. The source is read where it lies; a store that writes over the block
// it lies in takes a copy first (own).
struct Placement {
    bool positions = false;
    std::int64_t single = 0;        // the one position, when spec.kind is 0
    const IndexSpec* list = nullptr;  // the positions, when spec.kind is 1
    std::int64_t highest = 0;       // the largest position written (m)
    std::string_view source;
    std::string copy;
    void own() {
        copy.assign(source);
        source = copy;
    }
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

// Writes the target element at dst: the old content (base characters at old, which may be dst
// itself), blanks up to its new length, then the source characters at their positions; or
// the whole source (which may overlap dst).
void write_element(char* dst, const Placement& p, const char* old, std::int64_t base) {
    if (!p.positions) {
        if (!p.source.empty() && p.source.data() != dst) std::memmove(dst, p.source.data(), p.source.size());
        return;
    }
    const std::int64_t length = placed_length(p, base);
    if (base > 0 && old != dst) std::memcpy(dst, old, static_cast<std::size_t>(base));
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

// ---- growing where the arrays lie -----------------------------------------------------------
// A variable that grows keeps room in its blocks, half as much again, so that growing it a
// little at a time (element after element of a text array, text after text appended to a
// string) moves it only now and then. Its counts stay those of what it holds: the room is
// the pool's business and shows nowhere. The room holds no defined characters: whatever the
// variable grows into is written first.

std::int64_t with_room(std::int64_t count) { return std::min<std::int64_t>(count + count / 2 + 64, INT32_MAX); }

// Elements the block of the array at address (of count elements) holds from its first one.
std::int64_t capacity_of(std::int32_t address, std::int64_t count, int type) {
    ArrayRoom room;
    if (address <= 0 || count <= 0 || !array_room(address, count, type, room)) return std::max<std::int64_t>(count, 0);
    return room.from_first;
}

// Creates an array of count elements; one that is to grow gets room (with_room).
bool make_array(std::int32_t& address, std::int64_t count, int type, bool growing) {
    if (!growing || plain_path()) return chsize(address, 0, count, type) == 0;
    bool zeros = false;
    return chsize_with_room(address, count, with_room(count), type, zeros) == 0;
}

bool make_arrays(Made& m, bool array, bool growing = false) {
    if (m.char_count > 0 && !make_array(m.chars, m.char_count, 1, growing)) return false;
    if (!array) return true;
    if (!make_array(m.starts, m.element_count, 4, growing)) {
        (void)free_array(m.chars, m.char_count, 1);
        return false;
    }
    if (!make_array(m.lengths, m.element_count, 4, growing)) {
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
    if (!make_arrays(m, false, base > 0 && m.char_count > base)) return false;
    const char* from = old > 0 && base > 0 ? l1_ptr(text_entry(old).chars) : nullptr;
    if (m.char_count > 0) write_element(l1_ptr(m.chars), p, from, base);
    return true;
}

// A text array whose element k is written, its elements laid out in order, one after
// another; old is the existing array's entry or 0. Unset elements below k are single blanks.
// An array that is being stored into element by element gets room to grow (growing).
bool build_array(int old, std::int64_t k, const Placement& p, Made& m, bool growing) {
    const std::int64_t n = old > 0 ? text_entry(old).element_count : 0;
    auto old_length = [&](std::int64_t i) -> std::int64_t {
        return i <= n ? i4d(std::int64_t{text_entry(old).lengths} + i) : 1;
    };
    auto old_start = [&](std::int64_t i) -> std::int64_t { return i4d(std::int64_t{text_entry(old).starts} + i); };
    m.element_count = std::max(n, k);
    const std::int64_t base = k <= n ? old_length(k) : 0;
    const std::int64_t target = placed_length(p, base);
    std::int64_t total = target + std::max<std::int64_t>(k - n - 1, 0);
    for (std::int64_t i = 1; i <= n; ++i) total += i == k ? 0 : old_length(i);
    m.char_count = total > INT_MAX ? std::int64_t{1} << 40 : total;  // let the pool refuse it
    if (!make_arrays(m, true, growing || (n > 0 && k > n))) return false;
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
    e.unused_chars = 0;
    e.chars = m.chars;
    e.char_count = static_cast<std::int32_t>(m.char_count);
    e.element_count = array ? static_cast<std::int32_t>(m.element_count) : 0;
    e.starts = array ? m.starts : 0;
    e.lengths = array ? m.lengths : 0;
}

// One of a variable's arrays made ready to hold count elements: where it lies when its block
// has room, else a copy of its elements in a new array with room, the old array kept until
// the store is done.
struct Grown {
    std::int32_t address = 0;  // the array to write
    std::int32_t old = 0;      // the array it replaces (0: it is the same)
    std::int64_t old_count = 0;
    std::int64_t count = 0;
    int type = 1;
};

bool make_room(std::int32_t address, std::int64_t old_count, std::int64_t count, int type, Grown& g) {
    g = {address, 0, old_count, count, type};
    if (count <= capacity_of(address, old_count, type)) return true;
    std::int32_t made = 0;
    if (!make_array(made, count, type, true)) return false;
    const auto bytes = [type](std::int32_t a) { return pool_origin + std::int64_t{a} * type; };
    if (old_count > 0) std::memcpy(bytes(made), bytes(address), static_cast<std::size_t>(std::min(old_count, count) * type));
    g.address = made;
    g.old = address;
    return true;
}

// Gives back a new array made for a store that could not be done.
void undo_room(const Grown& g) {
    if (g.old != 0) (void)free_array(g.address, g.count, g.type);
}

// The array now holds count elements: where it lies, or in the new array (the old one freed).
bool settle_room(Grown& g) {
    if (g.old != 0) return free_array(g.old, g.old_count, g.type);
    return g.count == g.old_count || place_in_block(g.address, g.old_count, g.count, 0, g.count, {}, g.type);
}

// A store that would leave most of a big block unused builds the variable anew at its size.
bool much_smaller(std::int64_t count, std::int64_t capacity) { return capacity > 4096 && count < capacity / 4; }

// The source lies in the block of the characters at chars (capacity of them).
bool source_within(const Placement& p, std::int32_t chars, std::int64_t capacity) {
    if (p.source.empty() || chars <= 0) return false;
    const char* first = l1_ptr(chars);
    return p.source.data() < first + capacity && p.source.data() + p.source.size() > first;
}

// Results of the stores done where a variable lies: done (0), refused by the pool after its
// message (1), or not a store for them: the variable is built anew, at its size (rebuild) or
// with room to grow (relay, a text array being stored into whose elements are laid out
// again in order).
constexpr int rebuild = -1;
constexpr int relay = -2;

// The single string `entry` written where its characters lie, or moved with room to grow. A
// text that the evaluator appended in the room beyond them (the source starts at the
// characters and is longer) is already where it goes: it costs no copy.
int store_string_in_place(int entry, Placement& p) {
    text_variable_entry& e = text_entry(entry);
    const std::int64_t old_count = e.char_count;
    if (old_count <= 0 || e.chars <= 0) return rebuild;
    const std::int64_t count = placed_length(p, old_count);
    const std::int64_t capacity = capacity_of(e.chars, old_count, 1);
    if (count <= 0 || count > INT32_MAX || much_smaller(count, capacity)) return rebuild;
    const bool appended = !p.positions && p.source.data() == l1_ptr(e.chars) && count <= capacity;
    if (!appended && source_within(p, e.chars, capacity)) p.own();
    Grown c;
    if (!make_room(e.chars, old_count, count, 1, c)) return 1;
    char* text = l1_ptr(c.address);
    if (!appended) write_element(text, p, text, old_count);
    const bool settled = settle_room(c);
    e.chars = c.address;
    e.char_count = static_cast<std::int32_t>(count);
    return settled ? 0 : 1;
}

// Where a store puts element k of a text array, and what the character array then is.
struct ElementPlace {
    std::int64_t at = 0;     // the element's first character
    std::int64_t reach = 0;  // the character array's new length
    std::int64_t freed = 0;  // characters the element gives up and no element holds then
};

// Element k keeps its place when it fits there or ends the character array; one that
// outgrows its place moves to the end, so that a store never moves the other elements.
// The array never gets shorter here: an empty element may start at its end.
ElementPlace place_element(const text_variable_entry& e, std::int64_t k, std::int64_t base, std::int64_t length) {
    const std::int64_t n = e.element_count;
    const std::int64_t used = e.char_count;
    if (k > n) {
        const std::int64_t at = used + (k - n - 1);  // after the single blanks added below k
        return {at, at + length, 0};
    }
    const std::int64_t start = i4d(std::int64_t{e.starts} + k);
    if (length <= base) return {start, used, base - length};
    if (start + base == used) return {start, start + length, 0};
    return {used, used + length, base};
}

// Element k of the text array `entry` written where its arrays lie, grown in their room or
// moved with room to grow: the other elements keep their places, and elements added below k
// are single blanks. When the characters that no element holds outweigh those the elements
// hold, the array is laid out again instead.
int store_element_in_place(int entry, std::int64_t k, Placement& p) {
    text_variable_entry& e = text_entry(entry);
    const std::int64_t n = e.element_count;
    const std::int64_t used = e.char_count;
    if (n <= 0 || used <= 0 || e.chars <= 0 || e.starts <= 0 || e.lengths <= 0) return rebuild;
    const std::int64_t base = k <= n ? i4d(std::int64_t{e.lengths} + k) : 0;
    const std::int64_t length = placed_length(p, base);
    const std::int64_t count = std::max(n, k);
    const ElementPlace place = place_element(e, k, base, length);
    const std::int64_t unused = std::clamp<std::int64_t>(e.unused_chars, 0, used) + place.freed;
    const std::int64_t held = place.reach - std::min(unused, place.reach);
    const std::int64_t capacity = capacity_of(e.chars, used, 1);
    if (place.reach > INT32_MAX || count > INT32_MAX || much_smaller(held, capacity)) return rebuild;
    if (unused > held + count + 4096) return relay;
    if (source_within(p, e.chars, capacity)) p.own();
    Grown c;
    Grown st;
    Grown ln;
    if (!make_room(e.chars, used, place.reach, 1, c)) return 1;
    if (!make_room(e.starts, n, count, 4, st)) {
        undo_room(c);
        return 1;
    }
    if (!make_room(e.lengths, n, count, 4, ln)) {
        undo_room(c);
        undo_room(st);
        return 1;
    }
    char* text = l1_ptr(c.address);
    auto start = [&](std::int64_t i) -> std::int32_t& { return i4d(std::int64_t{st.address} + i); };
    auto len = [&](std::int64_t i) -> std::int32_t& { return i4d(std::int64_t{ln.address} + i); };
    for (std::int64_t i = n + 1; i < k; ++i) {
        const std::int64_t at = used + (i - n - 1);
        start(i) = static_cast<std::int32_t>(at);
        len(i) = 1;
        text[at] = ' ';
    }
    const char* old = k <= n ? text + start(k) : nullptr;
    write_element(text + place.at, p, old, base);
    start(k) = static_cast<std::int32_t>(place.at);
    len(k) = static_cast<std::int32_t>(length);
    const bool settled = settle_room(c) & settle_room(st) & settle_room(ln);
    e.chars = c.address;
    e.starts = st.address;
    e.lengths = ln.address;
    e.char_count = static_cast<std::int32_t>(place.reach);
    e.element_count = static_cast<std::int32_t>(count);
    e.unused_chars = static_cast<std::int32_t>(std::min(unused, place.reach));
    return settled ? 0 : 1;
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
    if (leng > 0) p.source = std::string_view(l1_ptr(saddr), static_cast<std::size_t>(leng));
    if (idxc == 1 && !prepare_positions(spec, p, mess)) return 1;

    const bool array = idxa > 0;
    const int found = find_text_variable(name);
    const int same = found > 0 && (text_entry(found).array_flag > 0) == array ? found : 0;
    int status = rebuild;
    if (same > 0 && !plain_path() && find_numeric_variable(name) == 0) {
        status = array ? store_element_in_place(same, idxa, p) : store_string_in_place(same, p);
        if (status == 1) error_message(mess, msg_alter);
        if (status >= 0) return status;
    }
    // A new entry goes at the end; replacing the other form frees a place first.
    if (found == 0 && !room_for_entry()) {
        error_message(mess, msg_alter);
        return 1;
    }
    Made m;
    if (!(array ? build_array(same, idxa, p, m, status == relay) : build_string(same, p, m))) {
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
