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

// The shape of a data array: index bounds and extents of both dimensions.
struct Box {
    std::int64_t lo1 = 1, hi1 = 0, lo2 = 1, hi2 = 1;
    std::int64_t n1() const { return hi1 - lo1 + 1; }
    std::int64_t n2() const { return hi2 - lo2 + 1; }
    std::int64_t count() const { return element_count(n1(), n2()); }
    std::int64_t position(std::int64_t r, std::int64_t c) const { return (r - lo1) + n1() * (c - lo2); }
};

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
    // A vector, or a matrix that keeps its rows: the old elements lie together in the new array.
    if (old.n2() == 1 || old.n1() == wide.n1())
        return copy(to + wide.position(old.lo1, old.lo2), from, column * static_cast<std::size_t>(old.n2()));
    for (std::int64_t c = old.lo2; c <= old.hi2; ++c) {
        if ((polled && interrupt_pending()) || !copy(to + wide.position(old.lo1, c), from + old.n1() * (c - old.lo2), column))
            return false;
    }
    return true;
}

// Zeros everywhere in the new array at data of the wider box, its room included, except
// where the old elements are about to be copied (so that the pages they fill are written
// once, and only long stretches of zeros give their pages back). With polled, the interrupt
// key stops it between columns: false when it did.
bool zero_around(std::int32_t data, const Box& wide, const Box* old, bool polled) {
    std::int64_t at = 0;  // the first element not yet zeroed or kept
    if (old != nullptr) {
        for (std::int64_t c = old->lo2; c <= old->hi2; ++c) {
            if (polled && interrupt_pending()) return false;
            const std::int64_t start = wide.position(old->lo1, c);
            zero_elements(data, at, start - at, 8);
            at = start + old->n1();
        }
    }
    zero_elements(data, at, room_of(data, wide.count(), 8) - at, 8);
    return true;
}

Box box_of(const numeric_variable_entry& e) {
    Box b{e.low1, e.high1, 1, 1};
    if (e.kind == kind_matrix) {
        b.lo2 = e.low2;
        b.hi2 = e.high2;
    }
    return b;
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

// Whether the old elements keep their places in the array of the wider box: it reaches only
// further up (a matrix by columns, or by rows while it has one column).
bool grows_at_end(const Box& box, const Box& old) {
    return box.lo1 == old.lo1 && box.lo2 == old.lo2 && (box.n1() == old.n1() || old.n2() == 1);
}

// Elements the room of an array grown at its end from old_count to count makes for.
std::int64_t room_to_grow(std::int64_t old_count, std::int64_t count) {
    return std::max(count, old_count + old_count / 2 + 16);
}

// The value, its elements copied first when they lie in the array of count elements at data
// that they are written into.
Value apart_from(const Value& value, std::int32_t data, std::int64_t count, std::vector<double>& copy) {
    Value v = value;
    if (v.dimx != 0 && v.data < r8_ptr(data) + count && r8_ptr(data) < v.data + v.count) {
        copy.assign(v.data, v.data + v.count);
        v.data = copy.data();
    }
    return v;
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
    Box old;
    if (existing) {
        old = box_of(numeric_entry(slot));
        box = {std::min(old.lo1, target.lo1), std::max(old.hi1, target.hi1), std::min(old.lo2, target.lo2),
               std::max(old.hi2, target.hi2)};
    }
    // Within the old bounds the elements are written in place; an array that only reaches
    // further up grows where it lies when its block has room; otherwise a wider array receives
    // the old elements at their indices.
    const bool in_place = existing && box.lo1 == old.lo1 && box.hi1 == old.hi1 && box.lo2 == old.lo2 &&
                          box.hi2 == old.hi2;
    const std::int32_t old_data = existing ? numeric_entry(slot).data : 0;
    std::int32_t data = old_data;
    const Indices* col_list = dima == 2 ? &cols : nullptr;
    // A key pressed before the store began is the caller's (READ stores the records it read
    // after the key): such a store runs to its end.
    const bool polled = !interrupt_pending();
    const bool at_end = existing && !in_place && grows_at_end(box, old);
    // Growing in place cannot give back old elements the value has overwritten: the key is
    // read only while the value goes into new elements alone, and a value that reaches old
    // ones grows in place only when it is written at once.
    const bool only_new = target.lo1 > old.hi1 || target.lo2 > old.hi2;
    if (in_place) {
        std::vector<double> copy;
        (void)place(r8_ptr(data), box, rows, col_list, apart_from(value, data, box.count(), copy), false);
    } else if (at_end && (only_new || placed_count(rows, col_list, value) <= interrupt_poll_work) &&
               resize_in_place(data, old.count(), box.count(), 8)) {
        std::vector<double> copy;
        if (!place(r8_ptr(data), box, rows, col_list, apart_from(value, data, box.count(), copy), polled && only_new)) {
            (void)resize_in_place(data, box.count(), old.count(), 8);  // the new elements are zeros again
            Stored stopped;
            stopped.interrupted = true;
            return stopped;
        }
    } else {
        // Made of zeros without writing them (fresh pages are zeros), so that only the pages
        // the old elements and the value reach cost memory and time. An array that grows at
        // its end gets room to grow into, half as much again, so that growing it an element
        // at a time moves it only now and then. The new array is the store's own until the
        // end: the interrupt key, read while the old elements and the value go in, frees it
        // and leaves the variable as it was.
        const std::int64_t room = at_end ? room_to_grow(old.count(), box.count()) : box.count();
        bool zeros = false;
        if (chsize_with_room(data, box.count(), room, 8, zeros) != 0) {
            error_message(mess, element_store_message(dima, value.dimx, existing));
            return {};
        }
        if ((!zeros && !zero_around(data, box, existing ? &old : nullptr, polled)) ||
            (existing && !copy_into(r8_ptr(data), box, r8_ptr(old_data), old, polled)) ||
            !place(r8_ptr(data), box, rows, col_list, value, polled)) {
            (void)free_array(data, box.count(), 8);
            Stored stopped;
            stopped.interrupted = true;
            return stopped;
        }
    }
    if (existing) {
        if (data != old_data && !free_array(old_data, old.count(), 8)) {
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

void numeric_names_changed() { name_index.varadr = -1; }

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
