// Between the running state and its staging copy: capture_records/capture_state take the
// state out (SAVE, and RESTORE's base), commit_state puts a checked copy in place with all
// its pool arrays made and filled before anything old is released. Called by SAVE and RESTORE.
#include <algorithm>
#include <cstring>
#include <string>

#include "datafiles/save_state.h"
#include "interp/messages.h"
#include "eval/worker_pool.h"
#include "interp/settings.h"
#include "platform/interrupt.h"
#include "store/pool.h"

namespace {

// Moves the whole user state between the running globals with their pool arrays and a SaveState.
// Capturing copies small items but keeps only addresses for large numeric data. Committing makes
// and fills all new arrays first, then releases the old ones, and only then overwrites the
// globals, so a lack of space or an interrupt leaves the running state as it was. The staged
// entries carry the new addresses from one step to the next: make_arrays writes them, fill_arrays
// copies to them, and the install functions put them in the tables.
NumericVariables& nv = numeric_variables;
TextVariables& tv = text_variables;

template <class T>
std::vector<T> pool_copy(std::int32_t address, std::int64_t count) {
    // A negative count gives an empty vector. The address counts elements of T, so address 10 of
    // 8-byte items is byte 80 from pool_origin; the product is formed in 64 bits because it can
    // exceed 32.
    std::vector<T> v(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    if (!v.empty()) std::memcpy(v.data(), pool_origin + std::int64_t{address} * static_cast<std::int64_t>(sizeof(T)),
                                v.size() * sizeof(T));
    return v;
}

// Copies staged items into the pool array at address (of their element size), a big array
// over the worker threads. false when the interrupt key stopped it (or had come before).
template <class Items>
bool pool_fill(std::int32_t address, const Items& items) {
    using T = typename Items::value_type;
    // Asked before the empty test, so a pending interrupt also stops the commit at an array with
    // nothing to copy.
    if (interrupt_pending()) return false;
    return items.empty() || worker_pool::copy(pool_origin + std::int64_t{address} * static_cast<std::int64_t>(sizeof(T)), items.data(),
                             items.size() * sizeof(T));
}

std::string pool_text(std::int32_t address, std::int64_t count) {
    if (count <= 0) return {};
    return std::string(l1_ptr(address), static_cast<std::size_t>(count));
}

std::int64_t data_count(const numeric_variable_entry& e) {
    switch (e.kind) {
        case kind_vector: return e.size1;
        case kind_matrix: return std::int64_t{e.size1} * e.size2;
        case kind_tensor: return std::int64_t{e.size1} * e.size2 * e.size3;
        default: return 0;
    }
}

// Returns 1, the failure code of the capture functions, so that a caller can report and leave in
// one statement.
int name_too_long(std::string_view routine, std::string_view name) {
    error_message(routine, "variable name longer than 28 characters: " + std::string(name));
    return 1;
}

// Slot i - 1 mirrors table entry i, unused entries included, so positions survive a save. Stops
// with 1 at the first name that is too long, leaving s partly filled.
int capture_numeric(SaveState& s, std::string_view routine) {
    s.varnum = nv.varnum;
    s.varmax = nv.varmax;
    s.nscal = nv.nscal;
    s.tscal = nv.tscal;
    s.slots.assign(static_cast<std::size_t>(std::max(nv.varmax, 0)), SavedNumeric{});
    for (int i = 1; i <= nv.varmax; ++i) {
        SavedNumeric& v = s.slots[static_cast<std::size_t>(i - 1)];
        settle_columns(numeric_entry(i));  // the file holds every matrix's columns together
        // Copied only after settle_columns, so that the copy describes the matrix as it was left
        // by that call.
        v.entry = numeric_entry(i);
        const numeric_variable_entry& e = v.entry;
        if (e.name_length <= 0) continue;
        if (e.name_length > save_name_width) return name_too_long(routine, e.name.trimmed());
        v.line_lengths = pool_copy<std::int32_t>(e.history_lengths, e.history_lines);
        v.history = pool_text(e.history_text, e.history_chars);
        // Only the address of the data is kept, not a copy, so it holds just as long as the live
        // array stays where it is. Scalars need none: their entry.data is a slot in the table
        // copied below.
        if (e.kind != kind_scalar) v.data_at = e.data;
    }
    s.in_use = pool_copy<char>(nv.escal, nv.tscal);
    s.scalars = pool_copy<double>(nv.ascal, nv.tscal);
    return 0;
}

// A text array's elements taken out in order, one after another, wherever they lie in its
// character array: the copy holds exactly its elements' characters.
void capture_elements(SavedText& t) {
    // Elements "ab" at offset 10 and "cde" at offset 0 become the characters "abcde" with starts 0
    // and 2 and char_count 5. The entry still has its pool addresses here, and they are needed
    // until the loop ends.
    text_variable_entry& e = t.entry;
    t.lengths = pool_copy<std::int32_t>(e.lengths, e.element_count);
    t.starts.assign(t.lengths.size(), 0);
    std::int64_t total = 0;
    for (const std::int32_t length : t.lengths) total += length;
    t.chars.clear();
    t.chars.reserve(static_cast<std::size_t>(total));
    for (std::size_t j = 0; j < t.lengths.size(); ++j) {
        // The start is the number of characters gathered so far, so it must be taken before the
        // append. An empty element gets the same start as the one after it.
        t.starts[j] = static_cast<std::int32_t>(t.chars.size());
        const std::int32_t start = i4d(std::int64_t{e.starts} + static_cast<std::int64_t>(j) + 1);
        if (t.lengths[j] > 0) t.chars.append(l1_ptr(e.chars) + start, static_cast<std::size_t>(t.lengths[j]));
    }
    e.char_count = static_cast<std::int32_t>(t.chars.size());
    // The packed copy has no gaps, so the count of unused characters taken over from the live
    // entry no longer applies.
    e.unused_chars = 0;
}

// A plain text is copied as it lies, while an array goes through capture_elements, which also
// corrects the entry's character count. A name that is too long ends the capture with 1.
int capture_texts(SaveState& s, std::string_view routine) {
    s.texts.assign(static_cast<std::size_t>(std::max(tv.tvarnum, 0)), SavedText{});
    for (int k = 1; k <= tv.tvarnum; ++k) {
        SavedText& t = s.texts[static_cast<std::size_t>(k - 1)];
        t.entry = text_entry(k);
        const text_variable_entry& e = t.entry;
        if (e.name_length > save_name_width) return name_too_long(routine, e.name.trimmed());
        if (e.array_flag > 0) {
            capture_elements(t);
            continue;
        }
        t.chars = pool_text(e.chars, e.char_count);
    }
    return 0;
}

// Coordinates and error arrays are kept as addresses of the live arrays, the per-point symbol
// arrays as copies. An optional array is looked at only when its flag is set, because its address
// means nothing otherwise. Index 0 stays empty, so curve i is s.curves[i].
void capture_curves(SaveState& s) {
    const ReplotCommon& r = replot_common;
    s.curves.assign(static_cast<std::size_t>(r.ireplot) + 1, SavedCurve{});
    for (int i = 1; i <= r.ireplot; ++i) {
        SavedCurve& c = s.curves[static_cast<std::size_t>(i)];
        // The symbol arrays hold |numrepl| items, as a curve with a negative count has them too.
        const std::int64_t m = std::abs(std::int64_t{r.numrepl[i]});
        c.x_at = r.intx[i];
        c.y_at = r.inty[i];
        if (r.xe1r[i]) c.xe1_at = r.intxe1[i];
        if (r.xe2r[i]) c.xe2_at = r.intxe2[i];
        if (r.ye1r[i]) c.ye1_at = r.intye1[i];
        if (r.ye2r[i]) c.ye2_at = r.intye2[i];
        if (r.ptr[i]) c.pc = pool_copy<std::int8_t>(r.intpc[i], m);
        if (r.szr[i]) c.pcsz = pool_copy<float>(r.intpcsz[i], m);
        if (r.clr[i]) c.pccol = pool_copy<std::int8_t>(r.intpccol[i], m);
        if (r.agr[i]) c.pcang = pool_copy<float>(r.intpcang[i], m);
    }
}

// A per-point symbol array of numpchar items (an array of another length is cut or padded).
template <class T>
std::vector<T> symbol_array(std::int32_t address, std::int32_t count, std::int32_t numpchar) {
    // With numpchar 5, an array of 3 gives its 3 items and two zeros, and an array of 8 gives its
    // first 5. The smaller count keeps the copy from reading beyond the pool array.
    std::vector<T> v = pool_copy<T>(address, std::min(count, numpchar));
    v.resize(static_cast<std::size_t>(std::max(numpchar, 0)));
    return v;
}

// An array whose own count is 0 has no pool array, and its staged vector is left as it was.
void capture_symbols(SaveState& s) {
    const PcharC& p = pchar_c;
    if (p.ntold > 0) s.pc = symbol_array<std::int8_t>(p.initpchar, p.ntold, p.numpchar);
    if (p.nsold > 0) s.pcsz = symbol_array<float>(p.initpcsz, p.nsold, p.numpchar);
    if (p.ncold > 0) s.pccol = symbol_array<std::int8_t>(p.initpccol, p.ncold, p.numpchar);
    if (p.naold > 0) s.pcang = symbol_array<float>(p.initpcang, p.naold, p.numpchar);
}

// ---- commit --------------------------------------------------------------------------------

// The new pool arrays of a commit, made in the staging copy's list (beside the data arrays
// a reading made there): all released again when one cannot be made.
struct ArrayMaker {
    // Owned by the SaveState, not by the maker, so commit_state can release everything through
    // s.staged after a failure.
    PoolArrays& arrays;
    int group = 2;  // the group the arrays belong to, for the report
    bool make(std::int32_t& address, std::int64_t count, int type) { return arrays.make(address, count, type); }
    // The array a reading made already (at, not 0) or a new one.
    bool take(std::int32_t& address, std::int32_t at, std::int64_t count) {
        // Address 0 means that no array was made yet. An array made earlier is taken over as it is
        // and count is not looked at, so its length must already be right.
        if (at == 0) return make(address, count, 8);
        address = at;
        return true;
    }
};

std::int32_t table_bytes(std::int64_t entries, std::int64_t width) {
    // Rounds up to whole blocks of 512 bytes, with one block at least: 600 bytes become 1024, and
    // an empty table still gets 512. The cap is 2147483136, the largest multiple of 512 that fits
    // in 32 bits.
    const std::int64_t bytes = std::max<std::int64_t>((entries * width + 511) / 512 * 512, 512);
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX / 512 * 512));
}

// The new arrays of everything the commit installs, addresses kept in the staging copy.
struct NewTables {
    // Table sizes in bytes and pool addresses, held apart from the globals until release_old_state
    // has used the old ones.
    std::int32_t varalc = 0, varadr = 0, ascal = 0, escal = 0, tvaralc = 0, tvaradr = 0;
};

// Overwrites the addresses in the staged entries with those of the new arrays. It stops at the
// first array that cannot be made and leaves the earlier ones listed in s.staged for the caller to
// release; maker.group then names the failing part in the message.
bool make_arrays(SaveState& s, NewTables& t, ArrayMaker& maker) {
    maker.group = 2;
    t.varalc = table_bytes(s.varmax, sizeof(numeric_variable_entry));
    if (!maker.make(t.varadr, t.varalc, 1) || !maker.make(t.ascal, s.tscal, 8) || !maker.make(t.escal, s.tscal, 1))
        return false;
    maker.group = 5;
    for (SavedNumeric& v : s.slots) {
        numeric_variable_entry& e = v.entry;
        // An unused slot owns no arrays. fill_arrays makes the same test, and the two must agree
        // on which arrays exist.
        if (e.name_length == 0) continue;
        if (!maker.make(e.history_lengths, e.history_lines, 4) || !maker.make(e.history_text, e.history_chars, 1))
            return false;
        // A scalar's data must stay untouched, as it is the slot number in the scalar table and
        // not a pool address.
        if (e.kind != kind_scalar && !maker.take(e.data, v.data_at, data_count(e))) return false;
    }
    maker.group = 7;
    t.tvaralc = table_bytes(static_cast<std::int64_t>(s.texts.size()), sizeof(text_variable_entry));
    if (!maker.make(t.tvaradr, t.tvaralc, 1)) return false;
    for (SavedText& x : s.texts) {
        text_variable_entry& e = x.entry;
        if (!maker.make(e.chars, e.char_count, 1)) return false;
        if (e.array_flag > 0 && (!maker.make(e.lengths, e.element_count, 4) || !maker.make(e.starts, e.element_count, 4)))
            return false;
    }
    maker.group = 11;
    ReplotCommon& r = s.replot;
    for (int i = 1; i <= r.ireplot; ++i) {
        const SavedCurve& c = s.curves[static_cast<std::size_t>(i)];
        // numrepl 30 makes coordinates and symbols of 30, while -30 makes symbols of 30 and no
        // coordinates.
        const std::int64_t n = std::max(r.numrepl[i], 0);
        const std::int64_t m = std::abs(std::int64_t{r.numrepl[i]});
        // An array not flagged gets address 0: the file's addresses are never used.
        const auto when = [](bool flag, std::int64_t count) { return flag ? count : 0; };
        const bool ok = maker.take(r.intx[i], c.x_at, n) && maker.take(r.inty[i], c.y_at, n) &&
                        maker.take(r.intxe1[i], c.xe1_at, when(r.xe1r[i], n)) &&
                        maker.take(r.intxe2[i], c.xe2_at, when(r.xe2r[i], n)) &&
                        maker.take(r.intye1[i], c.ye1_at, when(r.ye1r[i], n)) &&
                        maker.take(r.intye2[i], c.ye2_at, when(r.ye2r[i], n)) &&
                        maker.make(r.intpc[i], when(r.ptr[i], m), 1) && maker.make(r.intpcsz[i], when(r.szr[i], m), 4) &&
                        maker.make(r.intpccol[i], when(r.clr[i], m), 1) && maker.make(r.intpcang[i], when(r.agr[i], m), 4);
        if (!ok) return false;
    }
    // Without staged symbols, no symbol arrays are made; the running ones are then neither
    // released nor replaced.
    if (!s.have_symbols) return true;
    maker.group = 36;
    PcharC& p = s.pchar;
    return maker.make(p.initpchar, p.ntold, 1) && maker.make(p.initpcsz, p.nsold, 4) &&
           maker.make(p.initpccol, p.ncold, 1) && maker.make(p.initpcang, p.naold, 4);
}

// Copies the staged values into the new arrays of make_arrays, before anything old is
// released. false when the interrupt key stopped it: the new arrays are then only released.
bool fill_arrays(const SaveState& s, const NewTables& t) {
    if (!pool_fill(t.ascal, s.scalars) || !pool_fill(t.escal, s.in_use)) return false;
    for (const SavedNumeric& v : s.slots) {
        const numeric_variable_entry& e = v.entry;
        if (e.name_length == 0) continue;
        if (!pool_fill(e.history_lengths, v.line_lengths) || !pool_fill(e.history_text, v.history)) return false;
        // v.data is empty when a reading filled the array directly; pool_fill then copies nothing
        // and the array keeps its contents.
        if (e.kind != kind_scalar && !pool_fill(e.data, v.data)) return false;
    }
    for (const SavedText& x : s.texts) {
        const text_variable_entry& e = x.entry;
        if (!pool_fill(e.chars, x.chars)) return false;
        if (e.array_flag > 0 && (!pool_fill(e.lengths, x.lengths) || !pool_fill(e.starts, x.starts))) return false;
    }
    const ReplotCommon& r = s.replot;
    for (int i = 1; i <= r.ireplot; ++i) {
        const SavedCurve& c = s.curves[static_cast<std::size_t>(i)];
        // Address 0 marks an array that is absent, either not flagged or of a curve without
        // coordinates. The symbol arrays below are chosen by their flags instead.
        for (auto [address, data] : {std::pair{r.intx[i], &c.x}, {r.inty[i], &c.y}, {r.intxe1[i], &c.xe1},
                                     {r.intxe2[i], &c.xe2}, {r.intye1[i], &c.ye1}, {r.intye2[i], &c.ye2}})
            if (address != 0 && !pool_fill(address, *data)) return false;
        if ((r.ptr[i] && !pool_fill(r.intpc[i], c.pc)) || (r.szr[i] && !pool_fill(r.intpcsz[i], c.pcsz)) ||
            (r.clr[i] && !pool_fill(r.intpccol[i], c.pccol)) || (r.agr[i] && !pool_fill(r.intpcang[i], c.pcang)))
            return false;
    }
    if (!s.have_symbols) return true;
    const PcharC& p = s.pchar;
    return pool_fill(p.initpchar, s.pc) && pool_fill(p.initpcsz, s.pcsz) && pool_fill(p.initpccol, s.pccol) &&
           pool_fill(p.initpcang, s.pcang);
}

// A failed release is only reported. The new arrays are complete by then, so the commit carries on
// with them.
void report_release(bool ok) {
    if (!ok) error_message("RESTORE", "deallocating dynamic array space of the state being replaced");
}

// Releases the variables, the tables, the stored curves and the symbol arrays being replaced.
void release_old_state(bool symbols) {
    bool ok = true;
    // The call stands before "&& ok" so that an earlier failure does not skip this release. The
    // variables go before their table, since its entries hold the addresses of their arrays.
    for (const int kind : {-1, -2, -4, -8}) ok = delete_variable(kind) == 0 && ok;
    if (nv.varalc > 0) ok = chsize(nv.varadr, nv.varalc, 0, 1) == 0 && ok;
    if (nv.tscal > 0) ok = chsize(nv.ascal, nv.tscal, 0, 8) == 0 && chsize(nv.escal, nv.tscal, 0, 1) == 0 && ok;
    ok = delete_text_variable(-1) == 0 && ok;
    if (tv.tvaralc > 0) ok = chsize(tv.tvaradr, tv.tvaralc, 0, 1) == 0 && ok;
    replot_clear();
    // When no symbols were staged, pchar_c stays in force after the commit and its arrays must
    // live on.
    if (symbols) {
        PcharC& p = pchar_c;
        if (p.ntold > 0) ok = chsize(p.initpchar, p.ntold, 0, 1) == 0 && ok;
        if (p.nsold > 0) ok = chsize(p.initpcsz, p.nsold, 0, 4) == 0 && ok;
        if (p.ncold > 0) ok = chsize(p.initpccol, p.ncold, 0, 1) == 0 && ok;
        if (p.naold > 0) ok = chsize(p.initpcang, p.naold, 0, 4) == 0 && ok;
    }
    report_release(ok);
}

// Overwrites the addresses of the old tables, so release_old_state must have run before. The
// entries are copied whole and already carry their new pool addresses.
void install_variables(SaveState& s, const NewTables& t) {
    nv.varalc = t.varalc;
    nv.varadr = t.varadr;
    nv.varlen = static_cast<std::int32_t>(sizeof(numeric_variable_entry));
    nv.varnum = s.varnum;
    nv.varmax = s.varmax;
    nv.nscal = s.nscal;
    nv.tscal = s.tscal;
    nv.ascal = t.ascal;
    nv.escal = t.escal;
    // The table is rounded up to 512 bytes, so clearing it all leaves the part behind the last
    // entry at zero. varadr has to be set first, as it tells where the table is.
    std::memset(l1_ptr(nv.varadr), 0, static_cast<std::size_t>(nv.varalc));
    for (int i = 1; i <= s.varmax; ++i) {
        const SavedNumeric& v = s.slots[static_cast<std::size_t>(i - 1)];
        std::memcpy(&numeric_entry(i), &v.entry, sizeof v.entry);
    }
    numeric_names_changed();

    tv.tvaralc = t.tvaralc;
    tv.tvaradr = t.tvaradr;
    tv.tvarlen = static_cast<std::int32_t>(sizeof(text_variable_entry));
    tv.tvarnum = static_cast<std::int32_t>(s.texts.size());
    std::memset(l1_ptr(tv.tvaradr), 0, static_cast<std::size_t>(tv.tvaralc));
    text_names_changed();
    for (int k = 1; k <= tv.tvarnum; ++k) {
        const SavedText& x = s.texts[static_cast<std::size_t>(k - 1)];
        std::memcpy(&text_entry(k), &x.entry, sizeof x.entry);
    }
}

void install_pictures(SaveState& s) {
    ReplotCommon& r = s.replot;
    // Taken from the staged windows, because orvanda_window still holds the old ones until
    // install_records runs.
    const std::int32_t window = s.windows.numwindow;
    // The file keeps no window: the restored picture is the current window's.
    for (int i = 1; i <= r.ireplot; ++i) r.repwind[i] = window;
    replot_common = r;
    replot_text = s.replot_texts;
    for (int i = 1; i <= replot_text.ireplotxt; ++i) replot_text.txtwind[i] = window;
    delete_text = s.delete_texts;
    graph_legend = s.legends;
    legend_replot = s.legend_labels;
    // A layout that does store label windows leaves the flag off and keeps its own numbers. Index
    // 0 is included, unlike in the curve and text loops above.
    if (s.label_windows_missing)
        for (int i = 0; i <= legend_replot.ileg_replot; ++i) legend_replot.legwind[i] = window;
}

// Copies the plain records, which own no pool arrays except for the symbols, whose addresses in
// s.pchar are already the new ones. Recall buffers, device settings and the values of
// for_each_setting are captured but not put back by commit_state.
void install_records(SaveState& s) {
    vexeli();
    vexelc = s.attributes;
    gdynam = s.dynam;
    glabel.nlabs = s.labels.nlabs;
    // Copies only the labels in use; those beyond nlabs keep their contents and are hidden by the
    // count.
    for (int k = 0; k < s.labels.nlabs; ++k) glabel.labels[static_cast<std::size_t>(k)] = s.labels.labels[static_cast<std::size_t>(k)];
    orvanda_window = s.windows;
    Miscellaneous& m = miscellaneous;
    m.replot = s.replot_flag;
    m.colour = s.colour;
    m.ldefext = s.ldefext;
    m.defext = s.defext;
    m.iauto = s.iauto;
    aliases = s.aliases;
    if (s.have_symbols) pchar_c = s.pchar;
}

}  // namespace

// Takes only what can be copied by assignment, so it cannot fail on a name or touch the contents
// of the pool. The copied records still carry live pool addresses; capture_state adds the
// variables, curves and symbols.
std::unique_ptr<SaveState> capture_records() {
    auto s = std::make_unique<SaveState>();
    const Miscellaneous& m = miscellaneous;
    s->replot = replot_common;
    s->replot_flag = m.replot;
    s->replot_texts = replot_text;
    s->delete_texts = delete_text;
    s->legend_windows = orvanda_window.nummax;
    s->legends = graph_legend;
    s->legend_labels = legend_replot;
    s->attributes = vexelc;
    s->dynam = gdynam;
    s->labels = glabel;
    s->windows = orvanda_window;
    s->colour = m.colour;
    s->ldefext = m.ldefext;
    s->defext = m.defext;
    s->iauto = m.iauto;
    s->aliases = aliases;
    // The list of settings is kept in one place, and the direction of the assignment makes this a
    // capture: running value to staged value.
    for_each_device_setting(*s, [](auto& setting, auto& staged) { staged = setting; });
    s->pchar = pchar_c;
    s->buffers = tt_buffer;
    s->lbuf = tt_len_buff.lbuf;
    for_each_setting(*s, [](auto& setting, auto& staged) { staged = setting; });
    return s;
}

// Fails with 1 only for a name that is too long, already reported by then. Curves and symbols come
// after the variables because they cannot fail.
int capture_state(SaveState& s, std::string_view routine) {
    if (capture_numeric(s, routine) != 0 || capture_texts(s, routine) != 0) return 1;
    capture_curves(s);
    capture_symbols(s);
    return 0;
}

// Returns 0 when the new state is in place, 1 when an array could not be made, which is reported
// here, and 2 when the interrupt key stopped the copying, without a message. After 1 or 2 the
// running state is unchanged, but the entries in s hold addresses of released arrays, so s must
// not be committed again.
int commit_state(SaveState& s) {
    NewTables t;
    ArrayMaker maker{s.staged};
    if (!make_arrays(s, t, maker)) {
        s.staged.release_all();
        error_message("RESTORE", "altering dynamic array space, (#" + std::to_string(maker.group) + ")");
        return 1;
    }
    if (!fill_arrays(s, t)) {
        s.staged.release_all();
        return 2;
    }
    // The point of no return: before it every failure releases the new arrays, and after it no
    // step leaves early.
    s.staged.keep();
    // Has to come before the install calls, since it finds the old arrays through the globals that
    // they overwrite.
    release_old_state(s.have_symbols);
    install_variables(s, t);
    install_pictures(s);
    install_records(s);
    return 0;
}
