// Readers of the save file layouts of versions 1.0 to 2.2: each turns its records into the
// current staging form (4-byte reals widened, counts stored plus one corrected, missing
// fields given their current meaning). Called by the file layout in save_layout.cpp.
#include "datafiles/save_layout_old.h"

#include <cstdlib>

#include "platform/int_conv.h"

namespace {

// Decodes older save files record by record into a SaveState and leaves the running state alone.
// Readers that take a version choose their record shapes by it. Counts and lengths are tested
// through ch.check before they size a read or index an array, and a failed test ends the reader.
// Records come in a fixed sequence, so even one whose content is not wanted has to be read. What a
// layout lacks is either derived here or flagged in the state, as with label_windows_missing,
// which the commit in save_state.cpp acts on.
constexpr int scalar_step = 64;

// The significant length of a fixed-width name.
std::int32_t name_length_of(const FixedText<32>& name) { return static_cast<std::int32_t>(name.lensig()); }

// Zero is refused because the commit treats an entry with name length 0 as an unused slot. The
// upper limit has to hold before a name record is read with this length.
bool old_name_fits(std::int32_t n) { return n >= 1 && n <= max_name_length; }

// The next slot of the scalar tables for a scalar of an old file (64 more slots when full).
void take_scalar_slot(SaveState& s, SavedNumeric& v, double value) {
    // Slots count from 1 in entry.data but from 0 in the vectors. The 65th scalar finds nscal and
    // tscal both 64, grows both tables to 128, gets data 65 and lands at index 64. in_use and
    // scalars must grow together, since tscal is the size of both.
    if (s.nscal == s.tscal) {
        s.tscal += scalar_step;
        s.in_use.resize(static_cast<std::size_t>(s.tscal), 0);
        s.scalars.resize(static_cast<std::size_t>(s.tscal), 0.0);
    }
    ++s.nscal;
    v.entry.data = s.nscal;
    s.in_use[static_cast<std::size_t>(s.nscal - 1)] = 1;
    s.scalars[static_cast<std::size_t>(s.nscal - 1)] = value;
}

// Has to run before the first take_scalar_slot, which relies on both scalar vectors being tscal
// long. They start with 64 free slots even if no scalar follows. The count only reserves room; no
// variable slot is added by it.
void start_numeric_tables(SaveState& s, std::int32_t count) {
    s.varnum = s.varmax = 0;
    s.slots.clear();
    s.slots.reserve(static_cast<std::size_t>(count));
    s.nscal = 0;
    s.tscal = scalar_step;
    s.in_use.assign(scalar_step, 0);
    s.scalars.assign(scalar_step, 0.0);
}

// The staged table is packed, with no free slots between variables, so varnum and varmax stay
// equal. A scalar must have its slot number by now, because v is moved away here.
void add_numeric(SaveState& s, SavedNumeric&& v) {
    s.slots.push_back(std::move(v));
    s.varnum = s.varmax = static_cast<std::int32_t>(s.slots.size());
}

std::vector<double> widened(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// Reals of an old layout: 4-byte reals widened to 8 bytes.
template <class Io>
void float_array(Io& io, std::vector<double>& v, std::int64_t n) {
    std::vector<float> f;
    io.array(f, n);
    // A short record leaves v as it was instead of filling it from an incomplete read.
    if (!io.short_record) v = widened(f);
}

// N-A: names of 32 characters, 4-byte reals, histories of 60-character lines.
void numeric_na(SaveIn& ch, SaveState& s) {
    std::int32_t stored = 0;
    ch.record([&](auto& io) { io.item(stored); });
    // The stored number is one too high: 4 means three variables, 1 means none, and 0 gives -1 and
    // fails the check. Subtracting in 64 bits keeps the smallest 32-bit value from overflowing.
    const std::int64_t count = std::int64_t{stored} - 1;
    if (!ch.check(count >= 0)) return;
    start_numeric_tables(s, 0);
    for (std::int64_t k = 0; k < count && ch.ok(); ++k) {
        SavedNumeric v;
        numeric_variable_entry& e = v.entry;
        FixedText<32> name;
        std::int32_t ignored = 0, lines = 0, code = 0;
        float value = 0.0f;
        ch.record([&](auto& io) {
            io.text(name);
            io.item(e.kind);
            io.item(ignored);
            io.item(e.size1);
            io.item(e.size2);
            io.item(value);
            io.item(lines);
            io.item(code);
        });
        e.name_length = name_length_of(name);
        e.name = name.view();
        // Has to pass before the reads below, as lines sizes the history record and size1 and
        // size2 size the data record.
        if (!ch.check(old_name_fits(e.name_length) && e.kind >= kind_scalar && e.kind <= kind_tensor && lines >= 0 &&
                      e.size1 >= 0 && e.size2 >= 0))
            return;
        std::string text;
        // All history lines share one record, which is read even when lines is 0. The product is
        // taken in 64 bits because lines * 60 can exceed 32 bits.
        ch.record([&](auto& io) { io.text(text, std::int64_t{lines} * 60); });
        // Cuts the text into 60-character pieces (0 to 59, 60 to 119 and so on) and joins them
        // without their padding, keeping each length in line_lengths. The ch.ok() test matters:
        // substr throws when its start lies beyond the end of a text that was not fully read.
        for (std::int32_t l = 0; l < lines && ch.ok(); ++l) {
            const FixedText<60> line(std::string_view(text).substr(static_cast<std::size_t>(l) * 60, 60));
            v.line_lengths.push_back(static_cast<std::int32_t>(line.lensig()));
            v.history += line.trimmed();
        }
        e.history_lines = lines;
        e.history_chars = static_cast<std::int32_t>(v.history.size());
        if (e.kind == kind_scalar) {
            // The code is looked at for scalars only. Any value other than 1 counts as vary, so an
            // unexpected code does not fail the file.
            e.status = code == 1 ? status_fixed : status_vary;
            take_scalar_slot(s, v, value);
        } else if (e.kind == kind_vector) {
            ch.record([&](auto& io) { float_array(io, v.data, e.size1); });
            // This layout stores no index limits, so they are made up from the size: a vector of
            // 20 elements runs from 1 to 20.
            e.low1 = 1;
            e.high1 = e.size1;
        } else if (e.kind == kind_matrix) {
            ch.record([&](auto& io) { float_array(io, v.data, std::int64_t{e.size1} * e.size2); });
            e.low1 = e.low2 = 1;
            e.high1 = e.size1;
            e.high2 = e.size2;
        } else {
            // A tensor is not carried over. Its name goes on the list, no data record is read for
            // it, and continue skips add_numeric, so it takes no slot and is not counted in
            // varnum.
            s.dropped_tensors.push_back(name.str());
            continue;
        }
        add_numeric(s, std::move(v));
    }
}

// N-B: a 62-byte head per variable, then name, history and data records.
void numeric_nb(SaveIn& ch, SaveState& s) {
    std::int32_t count = 0;
    ch.record([&](auto& io) { io.item(count); });
    if (!ch.check(count >= 0)) return;
    start_numeric_tables(s, 0);
    for (std::int32_t k = 0; k < count && ch.ok(); ++k) {
        SavedNumeric v;
        numeric_variable_entry& e = v.entry;
        bool dummy = false, vary = false;
        double value = 0.0;
        ch.record([&](auto& io) {
            io.item(e.kind);
            io.flag1(dummy);
            io.flag1(vary);
            // The order of the items is the layout itself: 4 bytes of kind, 2 of flags, 36 for
            // these nine integers, 8 for the value and 12 for the three lengths make the 62 bytes.
            for (std::int32_t* w : {&e.size1, &e.size2, &e.size3, &e.low1, &e.low2, &e.low3, &e.high1, &e.high2, &e.high3})
                io.item(*w);
            io.item(value);
            io.item(e.name_length);
            io.item(e.history_lines);
            io.item(e.history_chars);
        });
        if (!ch.check(old_name_fits(e.name_length) && e.kind >= kind_scalar && e.kind <= kind_tensor &&
                      e.history_lines >= 0 && e.history_chars >= 0 && e.size1 >= 0 && e.size2 >= 0 && e.size3 >= 0))
            return;
        ch.record([&](auto& io) { io.text(e.name, e.name_length); });
        ch.record([&](auto& io) { io.array(v.line_lengths, e.history_lines); });
        ch.record([&](auto& io) { io.text(v.history, e.history_chars); });
        std::int64_t sum = 0;
        // A negative length adds 2^40, more than a 32-bit history_chars can hold. Without that,
        // lengths 5 and -2 would pass as a history of 3 characters.
        for (const std::int32_t n : v.line_lengths) sum += n < 0 ? std::int64_t{1} << 40 : n;
        if (!ch.check(sum == e.history_chars)) return;
        if (e.kind == kind_scalar) {
            // The dummy flag wins when both flags are set; with neither set the scalar is fixed.
            e.status = dummy ? status_dummy : vary ? status_vary : status_fixed;
            take_scalar_slot(s, v, value);
        } else if (e.kind == kind_vector) {
            ch.record([&](auto& io) { io.array(v.data, e.size1); });
        } else if (e.kind == kind_matrix) {
            ch.record([&](auto& io) { io.array(v.data, std::int64_t{e.size1} * e.size2); });
        } else {
            s.dropped_tensors.push_back(e.name.str());
            continue;
        }
        add_numeric(s, std::move(v));
    }
}

}  // namespace

// Below 2.0 the count is one too high and index limits have to be made up; from 2.0 on the count
// is exact and the limits come from the head record.
void old_numeric_variables(SaveIn& ch, SaveState& s, float v) {
    ch.group(2);
    if (v < 2.0f) {
        numeric_na(ch, s);
    } else {
        numeric_nb(ch, s);
    }
}

// Takes the count from group 6, then for each variable in group 7 a head, the element tables of an
// array, and the characters. s.texts is cleared first and filled as reading goes on, so after a
// failure it holds only the variables before the bad one, and the channel's state tells whether s
// can be used.
void old_text_variables(SaveIn& ch, SaveState& s, float v) {
    ch.group(6);
    std::int32_t stored = 0;
    ch.record([&](auto& io) { io.item(stored); });
    const std::int64_t count = v < 2.0f ? std::int64_t{stored} - 1 : stored;
    if (!ch.check(count >= 0)) return;
    ch.group(7);
    s.texts.clear();
    for (std::int64_t k = 0; k < count && ch.ok(); ++k) {
        SavedText t;
        text_variable_entry& e = t.entry;
        FixedText<32> name;
        std::int32_t ignored = 0;
        // The 1.0 head has no array fields, so array_flag and element_count keep the values of a
        // fresh SavedText. The comparison is exact: 1.01 already takes the next branch.
        if (v == 1.0f) {
            ch.record([&](auto& io) {
                io.text(name);
                io.item(ignored);
                io.item(e.char_count);
            });
        } else if (v < 2.0f) {
            ch.record([&](auto& io) {
                io.text(name);
                io.item(e.array_flag);
                io.item(e.element_count);
                io.item(e.char_count);
            });
        } else {
            ch.record([&](auto& io) {
                io.item(e.name_length);
                io.item(e.array_flag);
                io.item(e.element_count);
                io.item(e.char_count);
            });
        }
        // Heads below 2.0 hold the padded name but no length. It has to be derived before the
        // check below, which tests the length for both kinds of head.
        if (v < 2.0f) {
            e.name_length = name_length_of(name);
            e.name = name.view();
        }
        if (!ch.check(old_name_fits(e.name_length) && e.element_count >= 0 && e.char_count >= 0)) return;
        if (v == 2.0f) ch.record([&](auto& io) { io.text(e.name, e.name_length); });
        if (e.array_flag > 0) {
            // The two tables are the same in both cases, but below 2.0 they share one record and
            // later each has its own.
            if (v < 2.0f) {
                ch.record([&](auto& io) {
                    io.array(t.lengths, e.element_count);
                    io.array(t.starts, e.element_count);
                });
            } else {
                ch.record([&](auto& io) { io.array(t.lengths, e.element_count); });
                ch.record([&](auto& io) { io.array(t.starts, e.element_count); });
            }
            // Every element must lie inside the character array, with starts counted from 0. For
            // 10 characters, start 7 with length 3 ends at 10 and passes, while start 8 with
            // length 3 fails. The 64-bit sum cannot wrap.
            for (std::size_t j = 0; j < t.lengths.size() && ch.ok(); ++j) {
                const std::int64_t start = t.starts[j], length = t.lengths[j];
                ch.check(start >= 0 && length >= 0 && start + length <= e.char_count);
            }
        }
        // Versions between 1.0 and 2.0 have a record of two integers here. It is read only to
        // reach the characters behind it.
        if (v != 1.0f && v < 2.0f) ch.record([&](auto& io) {
            io.item(ignored);
            io.item(ignored);
        });
        ch.record([&](auto& io) { io.text(t.chars, e.char_count); });
        s.texts.push_back(std::move(t));
    }
}

namespace {

// R-A: a 72-byte record per curve and all six data arrays in two records of 4-byte reals.
template <class Io>
void curve_record_72(Io& io, ReplotCommon& r, int i) {
    io.text(r.hexchar[i]);
    curve_reals(io, r, i);
    // These addresses are read just to keep the position in the record; make_arrays later replaces
    // each with that of a new array.
    for (auto* a : {&r.intpccol, &r.intpcsz, &r.intx, &r.inty, &r.intpc}) io.address((*a)[i]);
    io.item(r.numrepl[i]);
    io.constant(std::int32_t{0});
    io.address(r.intpcang[i]);
}

void curve_data_ra(SaveIn& ch, ReplotCommon& r, SavedCurve& c, int i) {
    // The sign of numrepl matters: 50 gives 50 coordinates and 50 symbol values, while -50 gives n
    // = 0 and m = 50, symbol values without coordinates.
    const std::int64_t n = r.numrepl[i] > 0 ? r.numrepl[i] : 0;
    const std::int64_t m = std::llabs(std::int64_t{r.numrepl[i]});
    const auto three = [&](std::vector<double>& a, std::vector<double>& b, std::vector<double>& d) {
        ch.record([&](auto& io) {
            float_array(io, a, n);
            float_array(io, b, n);
            float_array(io, d, n);
        });
    };
    // One record holds the coordinates and both error arrays end to end, so the three must be read
    // in a single call. The record is read even when n is 0.
    three(c.x, c.xe1, c.xe2);
    three(c.y, c.ye1, c.ye2);
    ch.record([&](auto& io) { io.array(c.pc, m); });
    ch.record([&](auto& io) { io.array(c.pcsz, m); });
    ch.record([&](auto& io) { io.array(c.pccol, m); });
    ch.record([&](auto& io) { io.array(c.pcang, m); });
    // No flags are stored in this layout because all eight optional arrays are always present.
    // Setting them makes make_arrays and fill_arrays carry these arrays over.
    for (auto* flag : {&r.xe1r, &r.xe2r, &r.ye1r, &r.ye2r, &r.ptr, &r.szr, &r.clr, &r.agr}) (*flag)[i] = true;
}

// R-B and R-C: the data records of version 2.3 with 4-byte reals.
void curve_data_rb(SaveIn& ch, ReplotCommon& r, SavedCurve& c, int i) {
    const std::int64_t n = r.numrepl[i] > 0 ? r.numrepl[i] : 0;
    const std::int64_t m = std::llabs(std::int64_t{r.numrepl[i]});
    ch.record([&](auto& io) { float_array(io, c.x, n); });
    // An array whose flag is off has no record at all, so the flags of the curve record must be in
    // r before this runs. A wrong flag would shift every later read by one record.
    if (r.xe1r[i]) ch.record([&](auto& io) { float_array(io, c.xe1, n); });
    if (r.xe2r[i]) ch.record([&](auto& io) { float_array(io, c.xe2, n); });
    ch.record([&](auto& io) { float_array(io, c.y, n); });
    if (r.ye1r[i]) ch.record([&](auto& io) { float_array(io, c.ye1, n); });
    if (r.ye2r[i]) ch.record([&](auto& io) { float_array(io, c.ye2, n); });
    if (r.ptr[i]) ch.record([&](auto& io) { io.array(c.pc, m); });
    if (r.szr[i]) ch.record([&](auto& io) { io.array(c.pcsz, m); });
    if (r.clr[i]) ch.record([&](auto& io) { io.array(c.pccol, m); });
    if (r.agr[i]) ch.record([&](auto& io) { io.array(c.pcang, m); });
}

}  // namespace

// Group 8 gives the number of curves, group 10 a head for index 0 without data, and group 11 a
// head and its data for each curve from 1. The version selects head and data reader together,
// since the data readers depend on what the head left in r.
void old_stored_curves(SaveIn& ch, SaveState& s, float v) {
    ReplotCommon& r = s.replot;
    ch.group(8);
    ch.record([&](auto& io) {
        io.item(r.ireplot);
        io.flag4(s.replot_flag);
    });
    // ireplot is the highest index used in the arrays of r and also sizes s.curves, so it is
    // limited first.
    if (!ch.check(r.ireplot >= 0 && r.ireplot <= max_replot)) return;
    if (v >= 1.06f && v < 2.0f) ch.record([](auto&) {});
    ch.group(10);
    const bool ra = v < 1.02f;
    if (ra) {
        ch.record([&](auto& io) { curve_record_72(io, r, 0); });
    } else {
        ch.record([&](auto& io) { curve_record_92(io, r, 0); });
    }
    r.xlablen[0] = r.ylablen[0] = 0;
    ch.group(11);
    // One element more than there are curves: index 0 stays empty so that curve i has the same
    // index here as in the arrays of r.
    s.curves.assign(static_cast<std::size_t>(r.ireplot) + 1, SavedCurve{});
    for (int i = 1; i <= r.ireplot && ch.ok(); ++i) {
        if (ra) {
            ch.record([&](auto& io) { curve_record_72(io, r, i); });
        } else if (v < 2.0f) {
            ch.record([&](auto& io) { curve_record_92(io, r, i); });
        } else {
            ch.record([&](auto& io) {
                // From 2.0 on the head has no array addresses; the flags follow the count
                // directly.
                io.text(r.hexchar[i]);
                curve_reals(io, r, i);
                io.item(r.numrepl[i]);
                curve_flags(io, r, i);
            });
        }
        r.xlablen[i] = r.ylablen[i] = 0;
        r.xlabels[i].clear();
        r.ylabels[i].clear();
        // The smallest 32-bit value is refused because its absolute value, 2147483648, does not
        // fit in 32 bits.
        if (!ch.check(r.numrepl[i] > INT32_MIN)) return;
        SavedCurve& c = s.curves[static_cast<std::size_t>(i)];
        if (ra) {
            curve_data_ra(ch, r, c, i);
        } else if (v < 2.0f) {
            curve_data_rb(ch, r, c, i);
        } else {
            curve_data_23(ch, r, c, i);
        }
    }
}

// These layouts hold a single legend, so everything goes to index 0 and the other legends in s
// stay as they were.
void old_legends(SaveIn& ch, SaveState& s, float v) {
    GraphLegend& g = s.legends;
    ch.group(17);
    ch.record([&](auto& io) {
        for (auto* f : {&g.legend_on, &g.legend_blanking, &g.frame_given, &g.legend_frame_on, &g.legend_label_auto})
            io.flag4((*f)[0]);
    });
    ch.record([&](auto& io) {
        io.text(g.legend_title[0]);
        io.item(g.legend_title_height[0]);
        io.item(g.legend_title_len[0]);
        io.item(g.legend_units[0]);
        for (auto* c : {&g.xleglo, &g.xlegup, &g.yleglo, &g.ylegup}) io.item((*c)[0]);
        io.item(g.legend_numsym[0]);
    });
    if (!ch.check(g.legend_title_len[0] >= 0 && g.legend_title_len[0] <= 255)) return;
    LegendReplot& l = s.legend_labels;
    ch.group(18);
    ch.record([&](auto& io) {
        // A file before 1.11 has no entry count, and legend_entries[0] then keeps the value it
        // already had in s.
        if (v >= 1.11f) io.item(g.legend_entries[0]);
        io.item(l.ileg_replot);
        io.item(g.hitmin[0]);
    });
    legend_label_records(ch, s, false);
    // Makes install_pictures give the labels the current window number, as this layout stores
    // none.
    s.label_windows_missing = true;
}

// Entries 2, 4, 6 and 8 of the old table tell where its four sections begin. All four starts are
// read and checked before the first move, so a bad one leaves the table unchanged.
void move_old_attribute_sections(SaveIn& ch, SaveState& s) {
    auto& table = s.attributes.table;
    auto& dynam = s.dynam.dynam;
    // Entry k (from 1) of the table and its percent flag.
    const auto move_section = [&](int first, int last, int old_start) {
        // Going from the last entry down lets a section move up over itself: from 5-8 to 7-10,
        // entry 8 goes to 10 and 7 to 9 before 6 and 5 overwrite them. The percent flags move
        // along to stay with their entries.
        for (int i = last; i >= first; --i) {
            const int from = i + old_start - first;
            table[static_cast<std::size_t>(i - 1)] = table[static_cast<std::size_t>(from - 1)];
            dynam[static_cast<std::size_t>(i - 1)] = dynam[static_cast<std::size_t>(from - 1)];
        }
    };
    int starts[4] = {};
    const int entries[4] = {2, 4, 6, 8};
    const int firsts[4] = {kGptr, kXptr, kYptr, kTptr};
    const int lasts[4] = {kXptr - 1, kYptr - 1, kTptr - 1, kAttributeCount};
    for (int k = 0; k < 4; ++k) {
        int start = 0;
        if (!ch.check(checked_int(table[static_cast<std::size_t>(entries[k] - 1)], start) == 0)) return;
        // Every entry of the section must come from inside the table.
        const std::int64_t lowest = std::int64_t{start};
        // The section's length comes from the current layout: with four entries, a start of 5
        // reaches entry 8.
        const std::int64_t highest = std::int64_t{start} + lasts[k] - firsts[k];
        if (!ch.check(lowest >= 1 && highest <= kAttributeCount)) return;
        starts[k] = start;
    }
    // The last section goes first, so one that moves up does not overwrite a higher section still
    // waiting to be moved.
    for (int k = 3; k >= 0; --k) move_section(firsts[k], lasts[k], starts[k]);
    // Written after the moves, since a section may start as low as entry 1 and these values would
    // destroy its source. Entries 2, 4, 6 and 8 now hold the new starts: 10 + 16 = 26, 26 + 37 =
    // 63, 63 + 37 = 100.
    const float header[9] = {103, 10, 16, 26, 37, 63, 37, 100, 4};
    for (int k = 0; k < 9; ++k) table[static_cast<std::size_t>(k)] = header[k];
}

void old_windows(SaveIn& ch, SaveState& s) {
    OrvandaWindow& w = s.windows;
    ch.group(25);
    ch.record([&](auto& io) {
        io.item(w.numwindow);
        io.item(w.nummax);
        io.flag4(w.border);
        for (int k = 0; k < 4; ++k) io.constant(0.0f);
    });
    // nummax is the highest index written below. Windows count from 1, so index 0 and those above
    // nummax keep what s had.
    if (!ch.check(w.nummax >= 0 && w.nummax <= max_window && w.numwindow >= 0 && w.numwindow <= max_window)) return;
    ch.group(26);
    for (int k = 1; k <= w.nummax; ++k) {
        ch.record([&](auto& io) {
            for (auto* c : {&w.xl, &w.yl, &w.xu, &w.yu}) io.item((*c)[k]);
            io.item(w.nums[k]);
        });
    }
}

void old_autoscale(SaveIn& ch, SaveState& s, float v) {
    ch.group(30);
    ch.record([](auto&) {});  // six integers, not used
    if (v < 2.0f) {
        float value = 0.0f;
        ch.record([&](auto& io) { io.item(value); });
        // The older form is a real, so the check also fails a value that cannot be converted to an
        // integer.
        ch.check(checked_int(value, s.iauto) == 0);
    } else {
        std::int16_t value = 0;
        ch.record([&](auto& io) { io.item(value); });
        s.iauto = value;
    }
}

void old_device_record(SaveIn& ch, SaveState& s, float v) {
    ch.group(33);
    ch.record([&](auto& io) {
        io.flag1(s.devflip);
        io.item(s.imonitor2);
        io.item(s.iplotter);
        io.item(s.ibitdev);
        if (v < 2.0f) {
            // Before 2.0 an integer stands in the place of this flag, and s.well keeps its earlier
            // value.
            io.constant(std::int32_t{0});
        } else {
            io.flag4(s.well);
        }
        io.text(s.units);
        io.text(s.mode);
        io.item(s.ipages);
        io.flag1(s.bitmap);
        io.item(s.ipspd);
    });
    s.have_devices = true;
    s.old_bitmap_device = v < 2.0f;
}

void old_recall_buffers(SaveIn& ch, SaveState& s) {
    TtBuffer& b = s.buffers;
    std::int32_t count = 0;
    ch.group(40);
    ch.record([&](auto& io) {
        io.item(s.lbuf);
        io.item(count);
    });
    // count bounds the index into the ring's arrays in the loop for group 41, so it is tested
    // before anything is stored there.
    if (!ch.check(s.lbuf >= 1 && s.lbuf <= recall_ring_max && count >= 0 && count <= recall_ring_max)) return;
    const auto entry = [&](std::int32_t& length, FixedText<recall_text_width>& text) {
        ch.record([&](auto& io) {
            io.item(length);
            // The length comes from the same record as the text, so it has to be tested in the
            // middle of the record; the check after it then fails the channel.
            if (length >= 0 && length <= recall_text_width) io.text(text);
        });
        ch.check(length >= 0 && length <= recall_text_width);
    };
    ch.group(41);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count) && ch.ok(); ++k) entry(b.lenbuf[k], b.buffer[k]);
    b.last = b.nbuff = count;
    ch.group(43);
    // The last two groups have no stored count: the file holds one record for every slot of these
    // arrays.
    for (std::size_t k = 0; k < b.lenbufs.size() && ch.ok(); ++k) entry(b.lenbufs[k], b.buffers[k]);
    ch.group(45);
    for (std::size_t k = 0; k < b.lenbufk.size() && ch.ok(); ++k) entry(b.lenbufk[k], b.bufferk[k]);
    s.have_buffers = ch.ok();
}
