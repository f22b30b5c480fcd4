// put_variable, delete_variable and update_history: every change to the numeric variable
// table and the scalar data table. Called by the evaluator's assignment, every command that
// stores a numeric result, the variable commands and start-up (PI and E).
#include "store/numeric_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "eval/worker_pool.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/interrupt.h"
#include "platform/plain_path.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace {

NumericVariables& nv = numeric_variables;

constexpr int table_step = 512;  // the numeric table grows by at least this many bytes
constexpr int scalar_step = 64;  // the scalar data tables grow by at least this many slots

constexpr std::string_view msg_table = "creating dynamic array space for the numeric variable table";
constexpr std::string_view msg_scalars = "creating dynamic array space for the scalar data table";
constexpr std::string_view msg_aux_scalars = "creating dynamic array space for the auxiliary scalar data table";
constexpr std::string_view msg_make_vector = "creating dynamic array space for the data for a vector";
constexpr std::string_view msg_make_matrix = "creating dynamic array space for the data for a matrix";
constexpr std::string_view msg_alter_vector = "altering dynamic array space for the data for a vector";
constexpr std::string_view msg_alter_matrix = "altering dynamic array space for the data for a matrix";
constexpr std::string_view msg_free_data = "deallocating dynamic array space from a variable data array";

// Element count of a data array with these extents, saturated far beyond what the pool
// can give so that the pool, not an overflow, refuses impossible sizes.
std::int64_t element_count(std::int64_t a, std::int64_t b = 1, std::int64_t c = 1) {
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    if (a < 0 || b < 0 || c < 0) return -1;
    if (a > cap || b > cap || c > cap) return cap;
    const std::int64_t ab = a * b;
    return ab > cap || (c > 0 && ab > cap / c) ? cap : ab * c;
}

std::int64_t data_count(const numeric_variable_entry& e) {
    switch (e.kind) {
        case kind_vector: return element_count(e.size1);
        case kind_matrix: return element_count(e.size1, e.size2);
        case kind_tensor: return element_count(e.size1, e.size2, e.size3);
        default: return 0;
    }
}

void clear_slot(int i) {
    const numeric_variable_entry blank{};
    std::memcpy(&numeric_entry(i), &blank, sizeof blank);
}

bool same_name(const FixedText<max_name_length>& stored, std::int32_t length, std::string_view name) {
    return length == static_cast<std::int32_t>(name.size()) && stored.view().substr(0, name.size()) == name;
}

// Frees a plain pool array if it has any elements; false when the pool refuses.
bool free_array(std::int32_t address, std::int64_t count, int type) {
    if (count <= 0) return true;
    return chsize(address, count, 0, type) == 0;
}

// ---- name index ----------------------------------------------------------------------------
// Look-ups and new slots would otherwise scan the whole table for every store, which makes a
// session with many variables quadratic. The index maps each name to its slot; it belongs to
// one table (its address, slot count and slot length) and is rebuilt whenever the table it
// describes is not the current one, or when a name was changed outside this file.

struct NameIndex {
    std::unordered_map<std::string, int> slots;
    std::int32_t varadr = -1;
    std::int32_t varmax = -1;
    std::int32_t varlen = -1;
    std::int32_t varnum = -1;
    int lowest_free = 1;  // every slot below it is in use
    bool current() const {
        return varadr == nv.varadr && varmax == nv.varmax && varlen == nv.varlen && varnum == nv.varnum;
    }
    void follow_table() {
        varadr = nv.varadr;
        varmax = nv.varmax;
        varlen = nv.varlen;
        varnum = nv.varnum;
    }
};
NameIndex name_index;

void rebuild_name_index() {
    NameIndex& x = name_index;
    x.slots.clear();
    x.slots.reserve(static_cast<std::size_t>(std::max(nv.varnum, 0)) + 16);
    x.lowest_free = nv.varmax + 1;
    for (int i = nv.varmax; i >= 1; --i) {
        const numeric_variable_entry& e = numeric_entry(i);
        if (e.name_length <= 0) {
            x.lowest_free = i;
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min(e.name_length, max_name_length));
        x.slots.insert_or_assign(std::string(e.name.view().substr(0, n)), i);  // the first slot wins
    }
    x.follow_table();
}

NameIndex& current_index() {
    if (!name_index.current()) rebuild_name_index();
    return name_index;
}

// ---- slots -------------------------------------------------------------------------------

// A cleared slot carrying name, the lowest free one first; 0 after a message.
int take_slot(std::string_view name, std::string_view mess) {
    if (nv.varlen == 0) nv.varlen = static_cast<std::int32_t>(sizeof(numeric_variable_entry));
    NameIndex& index = current_index();
    int slot = 0;
    for (int i = std::max(index.lowest_free, 1); i <= nv.varmax && slot == 0; ++i)
        if (numeric_entry(i).name_length == 0) slot = i;
    if (slot == 0) {
        if (std::int64_t{nv.varmax + 1} * nv.varlen > nv.varalc) {
            // Half as much again each time, in whole steps: growing by one step would copy
            // the whole table every few variables.
            const std::int64_t grown = std::min<std::int64_t>(
                (std::int64_t{nv.varalc} + std::max(nv.varalc / 2, table_step)) / table_step * table_step,
                INT32_MAX / table_step * table_step);
            std::int32_t address = nv.varadr;
            if (grown <= nv.varalc || chsize(address, nv.varalc, grown, 1) != 0) {
                error_message(mess, msg_table);
                return 0;
            }
            std::memset(l1_ptr(address) + nv.varalc, 0, static_cast<std::size_t>(grown - nv.varalc));
            nv.varadr = address;
            nv.varalc = static_cast<std::int32_t>(grown);
        }
        slot = ++nv.varmax;
    }
    clear_slot(slot);
    numeric_variable_entry& e = numeric_entry(slot);
    e.name_length = static_cast<std::int32_t>(name.size());
    e.name = name;
    ++nv.varnum;
    index.slots.try_emplace(std::string(name), slot);
    index.lowest_free = slot + 1;
    index.follow_table();
    return slot;
}

// Makes both scalar tables 64 slots longer. Both new tables are made before either old one
// is released, so a refusal leaves the old ones in place.
bool grow_scalar_tables(std::string_view mess) {
    const std::int64_t grown = (std::int64_t{nv.tscal} + std::max(nv.tscal / 2, scalar_step)) / scalar_step * scalar_step;
    std::int32_t values = 0;
    std::int32_t in_use = 0;
    if (chsize(values, 0, grown, 8) != 0) {
        error_message(mess, msg_scalars);
        return false;
    }
    if (chsize(in_use, 0, grown, 1) != 0) {
        error_message(mess, msg_aux_scalars);
        (void)free_array(values, grown, 8);
        return false;
    }
    std::memset(r8_ptr(values), 0, static_cast<std::size_t>(grown) * 8);
    std::memset(l1_ptr(in_use), 0, static_cast<std::size_t>(grown));
    if (nv.tscal > 0) {
        std::memcpy(r8_ptr(values), r8_ptr(nv.ascal), static_cast<std::size_t>(nv.tscal) * 8);
        std::memcpy(l1_ptr(in_use), l1_ptr(nv.escal), static_cast<std::size_t>(nv.tscal));
        if (!free_array(nv.ascal, nv.tscal, 8) || !free_array(nv.escal, nv.tscal, 1))
            error_message(mess, "deallocating dynamic array space for the scalar data table");
    }
    nv.ascal = values;
    nv.escal = in_use;
    nv.tscal = static_cast<std::int32_t>(grown);
    return true;
}

// Every scalar slot below it is in use (a hint checked against the table it was made for).
struct ScalarHint {
    std::int32_t escal = -1;
    int lowest_free = 1;
};
ScalarHint scalar_hint;

// The lowest free scalar slot, marked in use; 0 after a message.
int take_scalar_slot(std::string_view mess) {
    if (scalar_hint.escal != nv.escal) scalar_hint = {nv.escal, 1};
    int s = 0;
    for (int i = std::max(scalar_hint.lowest_free, 1); i <= nv.tscal && s == 0; ++i)
        if (scalar_in_use(i) == 0) s = i;
    if (s == 0) {
        s = nv.tscal + 1;
        if (!grow_scalar_tables(mess)) return 0;
    }
    scalar_in_use(s) = 1;
    scalar_value(s) = 0.0;
    ++nv.nscal;
    scalar_hint = {nv.escal, s + 1};
    return s;
}

void release_scalar_slot(int s) {
    scalar_in_use(s) = 0;
    --nv.nscal;
    if (scalar_hint.escal == nv.escal) scalar_hint.lowest_free = std::min(scalar_hint.lowest_free, s);
}

int delete_slot(int k) {
    constexpr std::string_view routine = "??";
    numeric_variable_entry& e = numeric_entry(k);
    if (e.kind == kind_scalar) {
        if (e.data >= 1 && e.data <= nv.tscal && scalar_in_use(e.data) != 0) release_scalar_slot(e.data);
        e.data = 0;
    } else {
        if (!free_array(e.data, data_count(e), 8)) {
            error_message(routine, "deallocating space for data: DELETE_VARIABLE routine");
            return 1;
        }
        e.size1 = e.size2 = e.size3 = 0;  // a repeated delete must not free the data again
    }
    if (!free_array(e.history_text, e.history_chars, 1)) {
        error_message(routine, "deallocating space for history lines: DELETE_VARIABLE routine");
        return 1;
    }
    e.history_chars = 0;
    if (!free_array(e.history_lengths, e.history_lines, 4)) {
        error_message(routine, "deallocating space for history line lengths: DELETE_VARIABLE routine");
        return 1;
    }
    const bool indexed = name_index.current();
    if (indexed) {
        const auto n = static_cast<std::size_t>(std::clamp(e.name_length, 0, max_name_length));
        const auto it = name_index.slots.find(std::string(e.name.view().substr(0, n)));
        if (it != name_index.slots.end() && it->second == k) name_index.slots.erase(it);
        name_index.lowest_free = std::min(name_index.lowest_free, k);
    }
    clear_slot(k);
    --nv.varnum;
    if (indexed) name_index.follow_table();
    return 0;
}

// ---- histories ---------------------------------------------------------------------------

struct History {
    std::int32_t lines = 0;
    std::int32_t chars = 0;
    std::int32_t lengths = 0;  // pool address, 4-byte line lengths
    std::int32_t text = 0;     // pool address, characters
};

enum class BuildResult { ok, no_lengths, no_text };

// New history arrays holding line and then the first `keep` lines of old.
BuildResult build_history(std::string_view line, const History& old, std::int32_t keep, History& made) {
    std::int64_t kept_chars = 0;
    for (std::int32_t i = 1; i <= keep; ++i) kept_chars += i4d(std::int64_t{old.lengths} + i);
    const std::int64_t chars = static_cast<std::int64_t>(line.size()) + kept_chars;
    History h;
    if (chsize(h.lengths, 0, std::int64_t{keep} + 1, 4) != 0) return BuildResult::no_lengths;
    if (chars > 0 && chsize(h.text, 0, chars, 1) != 0) {
        (void)free_array(h.lengths, std::int64_t{keep} + 1, 4);
        return BuildResult::no_text;
    }
    h.lines = keep + 1;
    h.chars = static_cast<std::int32_t>(chars);
    i4d(std::int64_t{h.lengths} + 1) = static_cast<std::int32_t>(line.size());
    if (keep > 0) std::memcpy(i4_ptr(h.lengths) + 1, i4_ptr(old.lengths), static_cast<std::size_t>(keep) * 4);
    if (!line.empty()) std::memcpy(l1_ptr(h.text), line.data(), line.size());
    if (kept_chars > 0) std::memcpy(l1_ptr(h.text) + line.size(), l1_ptr(old.text), static_cast<std::size_t>(kept_chars));
    made = h;
    return BuildResult::ok;
}

// Lines of an old history of `lines` lines that survive one new line.
std::int32_t lines_to_keep(std::int32_t lines) {
    const std::int32_t keep = lines < miscellaneous.history_max ? lines : lines - 1;
    return std::max(keep, 0);
}

void attach(int slot, const History& h) {
    note_history_change();
    numeric_variable_entry& e = numeric_entry(slot);
    e.history_lines = h.lines;
    e.history_chars = h.chars;
    e.history_lengths = h.lengths;
    e.history_text = h.text;
}

History detach(int slot) {
    numeric_variable_entry& e = numeric_entry(slot);
    const History h{e.history_lines, e.history_chars, e.history_lengths, e.history_text};
    attach(slot, History{});
    return h;
}

// Frees a history's arrays; 1 after a message naming which array could not be freed.
int free_history(const History& h, std::string_view mess, std::string_view what) {
    if (!free_array(h.lengths, h.lines, 4)) {
        error_message(mess, "deallocating dynamic array space for the " + std::string(what) + " line lengths");
        return 1;
    }
    if (!free_array(h.text, h.chars, 1)) {
        error_message(mess, "deallocating dynamic array space for the " + std::string(what) + " line characters");
        return 1;
    }
    return 0;
}

void warn_history(BuildResult r, std::string_view mess, std::string_view verb) {
    const std::string what = r == BuildResult::no_lengths ? "line lengths" : "line characters";
    warning_message(mess, "trouble " + std::string(verb) + " dynamic array space for history " + what);
}

// ---- placing values ----------------------------------------------------------------------

// One index group: a single index or a list in the pool.
struct Indices {
    const IndexSpec& spec;
    std::int64_t size() const { return spec.kind == 0 ? 1 : spec.count; }
    std::int64_t at(std::int64_t i) const {  // 0-based
        return spec.kind == 0 ? spec.index : i4d(std::int64_t{spec.list} + i + 1);
    }
    void range(std::int64_t& lo, std::int64_t& hi) const {
        lo = hi = at(0);
        for (std::int64_t i = 1; i < size(); ++i) {
            lo = std::min(lo, at(i));
            hi = std::max(hi, at(i));
        }
    }
};

bool valid_group(const IndexSpec& s) { return s.kind == 0 || (s.kind == 1 && s.count >= 1); }

// Element counts from this size on are refused by the pool; no room is laid out for them.
constexpr std::int64_t element_cap = std::int64_t{1} << 40;

// The shape of a data array: index bounds of both dimensions, and where its columns start in
// the array: lead elements apart (0: together, one after another).
struct Box {
    std::int64_t lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 1;
    std::int64_t lead = 0;
    std::int64_t n1() const { return hi1 - lo1 + 1; }
    std::int64_t n2() const { return hi2 - lo2 + 1; }
    std::int64_t count() const { return element_count(n1(), n2()); }
    std::int64_t stride() const { return lead > 0 ? lead : n1(); }
    // The elements from the first to the last one, the room between the columns included.
    std::int64_t span() const { return stride() * (n2() - 1) + n1(); }
    std::int64_t position(std::int64_t r, std::int64_t c) const { return (r - lo1) + stride() * (c - lo2); }
    bool same_bounds(const Box& b) const { return lo1 == b.lo1 && hi1 == b.hi1 && lo2 == b.lo2 && hi2 == b.hi2; }
};

// The directions an array has grown in, kept with it in the pool (ArrayShape::grows): when it
// moves, it gets room in each of them.
constexpr int grows_up = 1;     // rows (vector elements) above the highest
constexpr int grows_down = 2;   // rows below the lowest
constexpr int grows_right = 4;  // columns above the highest
constexpr int grows_left = 8;   // columns below the lowest

int growth(const Box& box, const Box& old) {
    return (box.hi1 > old.hi1 ? grows_up : 0) | (box.lo1 < old.lo1 ? grows_down : 0) |
           (box.hi2 > old.hi2 ? grows_right : 0) | (box.lo2 < old.lo2 ? grows_left : 0);
}

// The box of a variable's data and where it lies in its block.
struct Held {
    Box box;
    ArrayRoom room;
};

Box box_of(const numeric_variable_entry& e) {
    Box b{e.low1, e.high1, 1, 1};
    if (e.kind == kind_matrix) {
        b.lo2 = e.low2;
        b.hi2 = e.high2;
    }
    return b;
}

Held held_array(const numeric_variable_entry& e) {
    Held h{box_of(e), {}};
    if (!array_room(e.data, h.box.count(), 8, h.room)) h.room = {0, h.box.count(), {}};
    if (h.room.shape.lead > h.box.n1()) h.box.lead = h.room.shape.lead;
    return h;
}

// Lays the wider box out where the old array lies: the columns as far apart as they are (a
// single column may lengthen past that), the first element moved by shift (<= 0) within the
// block. False when the box does not fit the block that way.
bool fits_where_it_lies(const Held& old, Box& box, std::int64_t& shift) {
    if (box.count() >= element_cap) return false;
    std::int64_t lead = old.box.stride();
    if (box.n2() == 1) lead = std::max(lead, box.n1());
    else if (box.n1() > lead) return false;
    box.lead = lead;
    shift = (box.lo1 - old.box.lo1) + lead * (box.lo2 - old.box.lo2);
    return -shift <= old.room.before && box.span() <= old.room.from_first - shift;
}

// Where a new array for box lies in a block of its own: with room half as much again in every
// direction it grows in, so that growing it an element at a time moves it only now and then.
// Room below its rows lies in front of every column; room above them after every column.
struct Spread {
    std::int64_t lead = 0;
    std::int64_t front = 0;  // elements in front of the first one
    std::int64_t total = 0;  // elements of the block
};

Spread spread(const Box& box, int grows) {
    const std::int64_t n1 = box.n1();
    const std::int64_t n2 = box.n2();
    Spread s{n1, 0, box.count()};
    if (grows == 0 || s.total >= element_cap) return s;
    const std::int64_t rows = n1 / 2 + (n2 == 1 ? 16 : 1);
    const std::int64_t columns = n2 / 2 + 1;
    const std::int64_t below = (grows & grows_down) != 0 ? rows : 0;
    const std::int64_t left = (grows & grows_left) != 0 ? columns : 0;
    s.lead = below + n1 + ((grows & grows_up) != 0 ? rows : 0);
    s.front = left * s.lead + below;
    s.total = s.lead * (left + n2 + ((grows & grows_right) != 0 ? columns : 0));
    return s;
}

struct Value {
    int dimx = 0;
    double scalar = 0.0;
    const double* data = nullptr;
    std::int64_t count = 0;
};

// The number of elements place writes.
std::int64_t placed_count(const Indices& rows, const Indices* cols, const Value& v) {
    const std::int64_t targets = element_count(rows.size(), cols != nullptr ? cols->size() : 1);
    return v.dimx == 0 ? targets : std::min(targets, v.count);
}

// Writes the value into the rows and columns addressed: a scalar everywhere, otherwise the
// value's elements in order (column order for a matrix) to the addressed elements, rows
// fastest, until either runs out. With polled, the writes go in stretches between reads of
// the interrupt flag; false when it stopped them.
bool place(double* data, const Box& box, const Indices& rows, const Indices* cols, const Value& v, bool polled) {
    const std::int64_t nr = rows.size();
    const std::int64_t n = placed_count(rows, cols, v);
    const auto write = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t t = first; t < last; ++t) {
            const std::int64_t r = rows.at(t % nr);
            const std::int64_t c = cols != nullptr ? cols->at(t / nr) : 1;
            data[box.position(r, c)] = v.dimx == 0 ? v.scalar : v.data[t];
        }
    };
    if (polled) return in_interruptible_stretches(n, 1, write);
    write(0, n);
    return true;
}

// Copies the elements of the old array into the wider one at the same indices, the big
// pieces over the worker threads (the first touch of the new pages costs more than the
// copying). With polled, the interrupt key stops the copy between pieces: false when it did.
bool copy_into(double* to, const Box& wide, const double* from, const Box& old, bool polled) {
    const auto column = static_cast<std::size_t>(old.n1()) * 8;
    const auto copy = [polled](double* into, const double* of, std::size_t bytes) {
        if (polled) return worker_pool::copy(into, of, bytes);
        std::memcpy(into, of, bytes);
        return true;
    };
    // A vector, or a matrix whose columns lie together in both arrays: one piece.
    if (old.n2() == 1 || (old.stride() == old.n1() && wide.stride() == old.n1()))
        return copy(to + wide.position(old.lo1, old.lo2), from, column * static_cast<std::size_t>(old.n2()));
    for (std::int64_t c = old.lo2; c <= old.hi2; ++c) {
        if ((polled && interrupt_pending()) ||
            !copy(to + wide.position(old.lo1, c), from + old.stride() * (c - old.lo2), column))
            return false;
    }
    return true;
}

// Zeros everywhere in the block of the new array at data of the wider box, except where the
// old elements are about to be copied (so that the pages they fill are written once, and
// only long stretches of zeros give their pages back). With polled, the interrupt key stops
// it between columns: false when it did.
bool zero_around(std::int32_t data, const Box& wide, const Box* old, bool polled) {
    ArrayRoom room;
    if (!array_room(data, wide.count(), 8, room)) return true;
    std::int64_t at = -room.before;  // the first element not yet zeroed or kept
    if (old != nullptr) {
        for (std::int64_t c = old->lo2; c <= old->hi2; ++c) {
            if (polled && interrupt_pending()) return false;
            const std::int64_t start = wide.position(old->lo1, c);
            zero_elements(data, at, start - at, 8);
            at = start + old->n1();
        }
    }
    zero_elements(data, at, room.from_first - at, 8);
    return true;
}

// Sets the elements of the array at data of box that old does not hold to zero again.
void zero_gained(std::int32_t data, const Box& box, const Box& old) {
    for (std::int64_t c = box.lo2; c <= box.hi2; ++c) {
        if (c < old.lo2 || c > old.hi2) {
            zero_elements(data, box.position(box.lo1, c), box.n1(), 8);
            continue;
        }
        zero_elements(data, box.position(box.lo1, c), old.lo1 - box.lo1, 8);
        zero_elements(data, box.position(old.hi1 + 1, c), box.hi1 - old.hi1, 8);
    }
}

// Closes up the columns of the array at data of box (lead apart) where they lie, and zeros
// what they leave.
void close_up(std::int32_t data, const Box& box) {
    double* const p = r8_ptr(data);
    const std::int64_t n1 = box.n1();
    for (std::int64_t c = 1; c < box.n2(); ++c)
        std::memmove(p + c * n1, p + c * box.stride(), static_cast<std::size_t>(n1) * 8);
    zero_elements(data, box.count(), box.span() - box.count(), 8);
}

// ---- the stores --------------------------------------------------------------------------

struct Stored {
    bool ok = false;
    int slot = 0;
    bool newvar = false;
    History carried;
    bool interrupted = false;  // the interrupt key stopped the store; nothing was changed
};

// Deletes the old variable at slot (if any) and takes a slot for the new one.
int replace_slot(int old_slot, std::string_view name, std::string_view mess) {
    if (old_slot > 0 && delete_slot(old_slot) != 0) return 0;
    return take_slot(name, mess);
}

Stored store_whole_scalar(std::string_view name, int slot, double value, std::string_view mess) {
    if (slot > 0 && numeric_entry(slot).kind == kind_scalar) {
        numeric_variable_entry& e = numeric_entry(slot);
        scalar_value(e.data) = value;
        if (e.status == status_dummy) e.status = status_fixed;
        return {true, slot, false, {}};
    }
    const int s = take_scalar_slot(mess);
    if (s == 0) return {};
    const int v = replace_slot(slot, name, mess);
    if (v == 0) {
        release_scalar_slot(s);
        return {};
    }
    numeric_variable_entry& e = numeric_entry(v);
    e.kind = kind_scalar;
    e.data = s;
    scalar_value(s) = value;
    return {true, v, true, {}};
}

Stored append_vector(int slot, std::int32_t adrx, std::int32_t n, std::string_view mess) {
    numeric_variable_entry& e = numeric_entry(slot);
    const std::int64_t old = e.size1;
    if (n < 0 || std::int64_t{e.high1} + n > INT_MAX) {
        error_message(mess, msg_alter_vector);
        return {};
    }
    const std::int32_t old_data = e.data;
    std::int32_t data = old_data;
    if (chsize(data, old, old + n, 8) != 0) {
        error_message(mess, msg_alter_vector);
        return {};
    }
    // Appending a vector to itself (or a part of it): the source moved with the array.
    std::int32_t source = adrx;
    if (adrx >= old_data && adrx < old_data + old) source = data + (adrx - old_data);
    if (n > 0) std::memmove(r8_ptr(data) + old, r8_ptr(source), static_cast<std::size_t>(n) * 8);
    e.data = data;
    e.size1 += n;
    e.high1 += n;
    e.status = 0;
    return {true, slot, false, {}};
}

Stored store_whole_array(std::string_view name, int slot, int dimx, std::int32_t adrx, std::int32_t nrowx,
                         std::int32_t ncolx, std::string_view mess) {
    if (dimx == kind_vector && slot > 0 && numeric_entry(slot).kind == kind_vector && miscellaneous.append)
        return append_vector(slot, adrx, nrowx, mess);
    const std::int64_t count = dimx == kind_vector ? element_count(nrowx) : element_count(nrowx, ncolx);
    // A vector stored whole from its own array (a reader filled it in place) keeps that array:
    // the slot gives it up before it is deleted, and nothing else changes from a fresh store.
    const bool own_array = dimx == kind_vector && slot > 0 && count > 0 && numeric_entry(slot).kind == kind_vector &&
                           numeric_entry(slot).data == adrx && numeric_entry(slot).size1 == nrowx;
    if (own_array) numeric_entry(slot).size1 = 0;
    // The new data first: a refusal must leave the old variable as it was.
    std::int32_t data = adrx;
    if (!own_array && (count <= 0 || !take_temp_array(adrx, count, 8))) {
        if (chsize(data, 0, count, 8) != 0) {
            error_message(mess, dimx == kind_vector ? msg_make_vector : msg_make_matrix);
            return {};
        }
        std::memcpy(r8_ptr(data), r8_ptr(adrx), static_cast<std::size_t>(count) * 8);
    }
    History carried;
    if (slot > 0 && numeric_entry(slot).kind == dimx) carried = detach(slot);
    const int v = replace_slot(slot, name, mess);
    if (v == 0) {
        // An own array goes back to its variable while that still stands.
        if (own_array && numeric_entry(slot).name_length > 0) numeric_entry(slot).size1 = nrowx;
        else (void)free_array(data, count, 8);
        if (slot > 0 && numeric_entry(slot).name_length > 0) attach(slot, carried);
        else (void)free_history(carried, mess, "temp. history");
        return {};
    }
    numeric_variable_entry& e = numeric_entry(v);
    e.kind = dimx;
    e.data = data;
    e.size1 = nrowx;
    e.low1 = 1;
    e.high1 = nrowx;
    if (dimx == kind_vector) {
        e.status = ncolx;  // the order flag
    } else {
        e.size2 = ncolx;
        e.low2 = 1;
        e.high2 = ncolx;
    }
    return {true, v, true, carried};
}

std::string_view element_store_message(int dima, int dimx, bool existing) {
    if (dima == 1) {
        if (!existing) return dimx == kind_matrix ? msg_make_matrix : msg_make_vector;
        return dimx == kind_scalar ? msg_make_vector : dimx == kind_vector ? msg_alter_vector : msg_alter_matrix;
    }
    return existing && dimx == kind_matrix ? msg_alter_matrix : msg_make_matrix;
}

// The value, its elements copied first when they lie in the block of the array at data that
// they are written into.
Value apart_from(const Value& value, std::int32_t data, const ArrayRoom& room, std::vector<double>& copy) {
    Value v = value;
    const double* first = r8_ptr(data) - room.before;
    const double* end = r8_ptr(data) + room.from_first;
    if (v.dimx != 0 && v.data < end && first < v.data + v.count) {
        copy.assign(v.data, v.data + v.count);
        v.data = copy.data();
    }
    return v;
}

// A new array for the wider box (the old one's elements copied in at their indices, laid out
// with room as spread says) and the value placed in it; the store's own until the end: the
// interrupt key, read while the old elements and the value go in, frees it. Made of zeros
// without writing them where fresh pages are zeros, so that only the pages the old elements
// and the value reach cost memory and time. Not ok after a message, or when the key stopped
// it (interrupted); data becomes the new array's address when it is ok.
struct Made {
    bool ok = false;
    bool interrupted = false;
};

Made make_wider(std::int32_t& data, Box& box, const Held* old, int grows, const Indices& rows, const Indices* cols,
                const Value& value, bool polled, std::string_view message, std::string_view mess) {
    Spread s = spread(box, grows);
    bool zeros = false;
    std::int32_t made = 0;
    if (chsize_with_room(made, box.count(), s.total, 8, zeros) != 0) {
        error_message(mess, message);
        return {};
    }
    ArrayRoom room;
    if (!array_room(made, box.count(), 8, room) || room.from_first < s.total) s = {box.n1(), 0, box.count()};
    box.lead = s.lead;
    if (!place_in_block(made, box.count(), box.count(), s.front, box.span(), {s.lead, grows}, 8)) box.lead = 0;
    if ((!zeros && !zero_around(made, box, old != nullptr ? &old->box : nullptr, polled)) ||
        (old != nullptr && !copy_into(r8_ptr(made), box, r8_ptr(data), old->box, polled)) ||
        !place(r8_ptr(made), box, rows, cols, value, polled)) {
        (void)free_array(made, box.count(), 8);
        return {false, true};
    }
    data = made;
    return {true, false};
}

Stored store_elements(std::string_view name, int slot, int dima, const IndexSpec& spec1, const IndexSpec& spec2,
                      const Value& value, std::string_view mess) {
    const Indices rows{spec1};
    const Indices cols{spec2};
    const int kind = dima == 1 ? kind_vector : kind_matrix;
    const bool existing = slot > 0 && numeric_entry(slot).kind == kind;
    Box target;
    rows.range(target.lo1, target.hi1);
    if (dima == 2) cols.range(target.lo2, target.hi2);
    Box box = target;
    Held old;
    if (existing) {
        old = held_array(numeric_entry(slot));
        box = {std::min(old.box.lo1, target.lo1), std::max(old.box.hi1, target.hi1), std::min(old.box.lo2, target.lo2),
               std::max(old.box.hi2, target.hi2)};
    }
    const std::int32_t old_data = existing ? numeric_entry(slot).data : 0;
    std::int32_t data = old_data;
    const Indices* col_list = dima == 2 ? &cols : nullptr;
    // A key pressed before the store began is the caller's (READ stores the records it read
    // after the key): such a store runs to its end.
    const bool polled = !interrupt_pending();
    // Growing where the array lies cannot give back old elements the value has overwritten:
    // the key is read only while the value goes into new elements alone, and a value that
    // reaches old ones grows the array where it lies only when it is written at once.
    const bool only_new = target.hi1 < old.box.lo1 || target.lo1 > old.box.hi1 || target.hi2 < old.box.lo2 ||
                          target.lo2 > old.box.hi2;
    bool moved = false;
    std::int64_t shift = 0;
    std::vector<double> copy;
    if (existing && box.same_bounds(old.box)) {
        // Within the old bounds the elements are written where they are.
        box.lead = old.box.lead;
        (void)place(r8_ptr(data), box, rows, col_list, apart_from(value, data, old.room, copy), false);
    } else if (existing && !plain_path() && (only_new || placed_count(rows, col_list, value) <= interrupt_poll_work) &&
               fits_where_it_lies(old, box, shift) &&
               place_in_block(data, old.box.count(), box.count(), shift, box.span(),
                              {box.lead, old.room.shape.grows | growth(box, old.box)}, 8)) {
        // The block has room in the directions the array grows: it grows where it lies, over
        // zeros; the key gives the elements gained back as zeros.
        if (!place(r8_ptr(data), box, rows, col_list, apart_from(value, old_data, old.room, copy), polled && only_new)) {
            zero_gained(data, box, old.box);
            (void)place_in_block(data, box.count(), old.box.count(), -shift, old.box.span(), old.room.shape, 8);
            Stored stopped;
            stopped.interrupted = true;
            return stopped;
        }
    } else {
        // The plain path makes the wider array at its own size, with no room to grow into.
        const int grows = existing && !plain_path() ? old.room.shape.grows | growth(box, old.box) : 0;
        const Made m = make_wider(data, box, existing ? &old : nullptr, grows, rows, col_list, value, polled,
                                  element_store_message(dima, value.dimx, existing), mess);
        if (!m.ok) {
            Stored stopped;
            stopped.interrupted = m.interrupted;
            return stopped;
        }
        moved = true;
    }
    if (existing) {
        if (moved && !free_array(old_data, old.box.count(), 8)) {
            error_message(mess, msg_free_data);
            (void)free_array(data, box.count(), 8);
            return {};
        }
        numeric_variable_entry& e = numeric_entry(slot);
        e.data = data;
        e.low1 = static_cast<std::int32_t>(box.lo1);
        e.high1 = static_cast<std::int32_t>(box.hi1);
        e.size1 = static_cast<std::int32_t>(box.n1());
        if (kind == kind_vector) {
            e.status = 0;
        } else {
            e.low2 = static_cast<std::int32_t>(box.lo2);
            e.high2 = static_cast<std::int32_t>(box.hi2);
            e.size2 = static_cast<std::int32_t>(box.n2());
        }
        return {true, slot, false, {}};
    }
    const int v_slot = replace_slot(slot, name, mess);
    if (v_slot == 0) {
        (void)free_array(data, box.count(), 8);
        return {};
    }
    numeric_variable_entry& e = numeric_entry(v_slot);
    e.kind = kind;
    e.data = data;
    e.low1 = static_cast<std::int32_t>(box.lo1);
    e.high1 = static_cast<std::int32_t>(box.hi1);
    e.size1 = static_cast<std::int32_t>(box.n1());
    if (kind == kind_matrix) {
        e.low2 = static_cast<std::int32_t>(box.lo2);
        e.high2 = static_cast<std::int32_t>(box.hi2);
        e.size2 = static_cast<std::int32_t>(box.n2());
    }
    return {true, v_slot, true, {}};
}

}  // namespace

void settle_columns(const numeric_variable_entry& e) {
    if (e.kind != kind_matrix || e.size2 <= 1 || e.size1 <= 0) return;
    const Held h = held_array(e);
    if (h.box.stride() == h.box.n1()) return;
    std::int32_t data = e.data;
    close_up(data, h.box);
    (void)place_in_block(data, h.box.count(), h.box.count(), 0, h.box.count(), {0, h.room.shape.grows}, 8);
}

std::int64_t numeric_lead(const numeric_variable_entry& e) {
    if (e.kind != kind_matrix || e.size2 <= 1) return e.size1;
    return held_array(e).box.stride();
}

int find_numeric_variable(std::string_view name) {
    if (nv.varlen == 0 || name.empty() || name.size() > max_name_length) return 0;
    const NameIndex& index = current_index();
    const auto it = index.slots.find(std::string(name));
    if (it == index.slots.end()) return 0;
    const numeric_variable_entry& e = numeric_entry(it->second);
    if (same_name(e.name, e.name_length, name)) return it->second;
    // A name changed behind the index's back: look again in a fresh one.
    numeric_names_changed();
    const auto again = current_index().slots.find(std::string(name));
    return again == name_index.slots.end() ? 0 : again->second;
}

void numeric_names_changed() {
    name_index.varadr = -1;
    note_history_change();
}

int put_variable(std::string_view name, int dima, const IndexSpec& spec1, const IndexSpec& spec2, const IndexSpec&,
                 int dimx, double valx, std::int32_t adrx, std::int32_t nrowx, std::int32_t ncolx, std::int32_t,
                 std::string_view line, std::string_view mess) {
    if (name.empty() || name.size() > max_name_length) {
        error_message(mess, "invalid variable name: " + std::string(name));
        return 1;
    }
    if (dimx < 0 || dimx > 2 || dima < 0 || dima > 2 || (dima >= 1 && !valid_group(spec1)) ||
        (dima == 2 && !valid_group(spec2))) {
        error_message(mess, "invalid index or value for " + std::string(name));
        return 1;
    }
    // A text variable of that name gives way, but only once the numeric store has succeeded.
    const int text = find_text_variable(name);
    const int slot = text > 0 ? 0 : find_numeric_variable(name);
    // Two index groups on a vector would silently turn it into a matrix.
    if (dima == 2 && slot > 0 && numeric_entry(slot).kind == kind_vector) {
        error_message(mess, std::string(name) + " is not a matrix and only matrices may have a second set of indices");
        return 1;
    }
    Stored stored;
    if (dima == 0 && dimx == kind_scalar) {
        stored = store_whole_scalar(name, slot, valx, mess);
    } else if (dima == 0) {
        stored = store_whole_array(name, slot, dimx, adrx, nrowx, ncolx, mess);
    } else {
        Value value{dimx, valx, nullptr, 0};
        if (dimx != kind_scalar) {
            value.data = r8_ptr(adrx);
            value.count = dimx == kind_vector ? element_count(nrowx) : element_count(nrowx, ncolx);
        }
        stored = store_elements(name, slot, dima, spec1, spec2, value, mess);
    }
    if (stored.interrupted) {
        error_message(mess, "interrupted, " + std::string(name) + " left as it was");
        return 1;
    }
    if (!stored.ok) return 1;
    if (text > 0) (void)delete_text_variable(text);
    const History& h = stored.carried;
    return update_history(stored.slot, stored.newvar, h.lines, h.chars, h.lengths, h.text, line, mess);
}

int delete_variable(int k) {
    if (k >= 1) return k <= nv.varmax && numeric_entry(k).name_length > 0 ? delete_slot(k) : 0;
    int kind;
    switch (k) {
        case -1: kind = kind_vector; break;
        case -2: kind = kind_scalar; break;
        case -4: kind = kind_matrix; break;
        case -8: kind = kind_tensor; break;
        default: return 0;
    }
    for (int i = 1; i <= nv.varmax; ++i) {
        const numeric_variable_entry& e = numeric_entry(i);
        if (e.name_length > 0 && e.kind == kind && delete_slot(i) != 0) return 1;
    }
    return 0;
}

namespace {

// True when the history of slot holds line and nothing else, as many times as a new line
// would leave it holding: recording line again would give the same history.
bool history_only_of(int slot, std::string_view line) {
    const numeric_variable_entry& e = numeric_entry(slot);
    const std::int64_t length = static_cast<std::int64_t>(line.size());
    if (e.history_lines < 1 || e.history_lines < miscellaneous.history_max ||
        e.history_chars != e.history_lines * length)
        return false;
    const std::int32_t* lengths = i4_ptr(e.history_lengths);
    const char* text = l1_ptr(e.history_text);
    for (std::int32_t i = 0; i < e.history_lines; ++i)
        if (lengths[i] != length || std::memcmp(text + i * length, line.data(), line.size()) != 0) return false;
    return true;
}

}  // namespace

int store_kept_scalar(int slot, double value, std::string_view line, std::string_view mess, KeptHistory& known) {
    numeric_variable_entry& e = numeric_entry(slot);
    scalar_value(e.data) = value;
    if (e.status == status_dummy) e.status = status_fixed;
    if (!miscellaneous.history_flag) return 0;
    // No history changed since this one was found to hold only the line.
    if (known.changes == history_changes.count && known.history_max == miscellaneous.history_max) return 0;
    if (history_only_of(slot, line)) {
        known = {history_changes.count, miscellaneous.history_max};
        return 0;
    }
    return update_history(slot, false, 0, 0, 0, 0, line, mess);
}

int update_history(int slot, bool newvar, std::int32_t h1, std::int32_t h2, std::int32_t h3, std::int32_t h4,
                   std::string_view line, std::string_view mess) {
    History made;
    if (!newvar) {
        if (!miscellaneous.history_flag) return 0;
        const numeric_variable_entry& e = numeric_entry(slot);
        const History old{e.history_lines, e.history_chars, e.history_lengths, e.history_text};
        const BuildResult r = build_history(line, old, lines_to_keep(old.lines), made);
        if (r != BuildResult::ok) {
            warn_history(r, mess, "extending");
            return 0;
        }
        attach(slot, made);
        return free_history(old, mess, "history");
    }
    const History carried{h1 > 0 ? h1 : 0, h1 > 0 ? h2 : 0, h3, h4};
    const BuildResult r = build_history(line, carried, lines_to_keep(carried.lines), made);
    if (r != BuildResult::ok) warn_history(r, mess, "creating");
    else attach(slot, made);
    return carried.lines > 0 ? free_history(carried, mess, "temp. history") : 0;
}
