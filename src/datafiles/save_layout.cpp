// The save file, record group by record group: one codec per group serves SAVE (writing
// version 2.3) and RESTORE (reading any version), with the version gates that send the
// reader to the older layouts (save_layout_old.cpp) and the checks that keep a bad file
// out of the state. Called through write_save_file and read_save_file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "datafiles/save_channel.h"
#include "datafiles/save_layout_old.h"
#include "datafiles/save_state.h"
#include "interp/messages.h"
#include "interp/settings.h"

namespace {

// Number of legend_entries items in each window record of legends_23. It follows max_window, so a
// change of that constant changes the record length and breaks reading of existing files.
constexpr int legend_entry_count = max_window + 1;

// Moves a name through a field that is save_name_width characters wide in the file, whatever the
// size of the name in memory. The length item has to be transferred first, since it decides how
// many characters count.
template <class Io>
void name_field(Io& io, FixedText<max_name_length>& name, std::int32_t length) {
    // When reading, length comes straight from the file and has not been checked yet, so it is
    // clamped before it cuts the text: -5 gives 0 and an empty name. The table checks that follow
    // refuse such an entry.
    const auto n = static_cast<std::size_t>(std::clamp(length, 0, save_name_width));
    FixedText<save_name_width> field(name.view().substr(0, n));
    io.text(field);
    // Keeps the first n characters, so filler behind the name in the file does not become part of
    // it.
    if constexpr (Io::reading) name = field.view().substr(0, n);
}

// One 100-byte entry of the numeric table; a free slot is 100 zero bytes.
template <class Io>
void numeric_entry_codec(Io& io, numeric_variable_entry& e) {
    // The writer sends 25 zero items of 4 bytes, which makes the 100 bytes of a free slot. The
    // reader has no such branch: it learns that a slot is free from the first item and still has
    // to consume the rest.
    if constexpr (!Io::reading) {
        if (e.name_length <= 0) {
            for (int k = 0; k < 25; ++k) io.constant(std::int32_t{0});
            return;
        }
    }
    io.item(e.name_length);
    io.constant(std::int32_t{0});
    name_field(io, e.name, e.name_length);
    io.item(e.status);
    io.item(e.kind);
    // For a scalar, data is the 1-based slot in the scalars table and must survive the trip. For
    // an array it is an address, whose values follow later in a record of their own. The reader
    // takes the item as it stands and numeric_table_sound judges it for scalars.
    if (Io::reading || e.kind == kind_scalar) {
        io.item(e.data);
    } else {
        io.address(e.data);
    }
    io.item(e.size1);
    io.item(e.size2);
    io.item(e.size3);
    io.item(e.low1);
    io.item(e.low2);
    io.item(e.low3);
    io.item(e.high1);
    io.item(e.high2);
    io.item(e.high3);
    io.item(e.history_lines);
    io.item(e.history_chars);
    io.address(e.history_lengths);
    io.address(e.history_text);
    // Resets a free slot completely, so stray values in its other fields do not reach the state. A
    // negative name_length is kept here and then refused by numeric_table_sound.
    if constexpr (Io::reading) {
        if (e.name_length == 0) e = numeric_variable_entry{};
    }
}

// One 60-byte entry of the text table.
template <class Io>
void text_entry_codec(Io& io, text_variable_entry& e) {
    // The item order is the file format. The addresses keep their places in the entry, while the
    // characters, starts and lengths themselves are separate records that text_variables_23
    // handles after the table.
    io.item(e.name_length);
    io.constant(std::int32_t{0});
    name_field(io, e.name, e.name_length);
    io.item(e.array_flag);
    io.address(e.chars);
    io.item(e.element_count);
    io.item(e.char_count);
    io.address(e.starts);
    io.address(e.lengths);
}

// Zero is refused too, so a caller whose table marks free slots with 0 must skip those first, as
// numeric_table_sound does. The upper limit catches lengths that name_field had to clamp.
bool valid_name_length(std::int32_t n) { return n >= 1 && n <= save_name_width; }

// Elements of a data array, in 64 bits and held at 2^40 (more than any record holds);
// -1 for a negative size.
std::int64_t element_count(const numeric_variable_entry& e) {
    // The cap leaves room for further arithmetic in 64 bits while still being too large to match a
    // real record.
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    if (e.size1 < 0 || e.size2 < 0 || e.size3 < 0) return -1;
    // The product is formed in 64 bits because two large 32-bit sizes overflow 32 bits, for
    // example 100000 by 100000.
    const std::int64_t rows_columns = std::min(std::int64_t{e.size1} * e.size2, cap);
    switch (e.kind) {
        case kind_vector: return e.size1;
        case kind_matrix: return rows_columns;
        // The division comes before the multiplication because the product itself could overflow
        // 64 bits. With 2^20 rows, 2^20 columns and size3 of 2, rows_columns is 2^40, which
        // exceeds cap / 2, so the result is cap. A size3 of 0 skips the division and gives 0.
        case kind_tensor: return e.size3 > 0 && rows_columns > cap / e.size3 ? cap : rows_columns * e.size3;
        default: return 0;
    }
}

// Every used slot: a valid name and kind, sizes and history counts; the scalars' slots in
// range, in use and each taken once; varnum the number of used slots.
bool numeric_table_sound(const SaveState& s) {
    // Scalar slots already claimed. Two names on one slot would share a single value, so the
    // second claim fails the table.
    std::set<std::int32_t> taken;
    std::int32_t used = 0;
    for (const SavedNumeric& v : s.slots) {
        const numeric_variable_entry& e = v.entry;
        if (e.name_length == 0) continue;
        ++used;
        if (!valid_name_length(e.name_length) || e.kind < kind_scalar || e.kind > kind_tensor) return false;
        if (e.history_lines < 0 || e.history_chars < 0 || element_count(e) < 0) return false;
        if (e.kind == kind_scalar) {
            // The range test must stand before the lookup, since data indexes in_use directly:
            // data 1 is element 0, and data equal to tscal is the last element.
            if (e.data < 1 || e.data > s.tscal || s.in_use[static_cast<std::size_t>(e.data - 1)] == 0) return false;
            if (!taken.insert(e.data).second) return false;
        }
    }
    // A varnum that disagrees with the table fails the file even when each entry is valid by
    // itself.
    return used == s.varnum;
}

// Transfers the counts, the table, the two scalar tables and then the records of each used
// variable. The order matters to the reader: each step sizes or checks what the next one relies
// on.
template <class Ch>
void numeric_variables_23(Ch& ch, SaveState& s) {
    ch.group(2);
    ch.record([&](auto& io) {
        io.item(s.varnum);
        io.item(s.varmax);
        io.item(s.nscal);
        io.item(s.tscal);
    });
    // These counts size the tables below, so they are checked before anything is allocated from
    // them.
    if (!ch.check(s.varmax >= 0 && s.varnum >= 0 && s.varnum <= s.varmax && s.nscal >= 0 && s.tscal >= 0 &&
                  s.nscal <= s.tscal))
        return;
    ch.group(3);
    ch.record([&](auto& io) {
        // The bytes needed are computed in 64 bits and tested before slots is sized, so a damaged
        // varmax cannot lead to a huge allocation.
        if (!io.need(std::int64_t{100} * s.varmax)) return;
        if constexpr (Ch::reading) s.slots.assign(static_cast<std::size_t>(s.varmax), SavedNumeric{});
        for (SavedNumeric& v : s.slots) numeric_entry_codec(io, v.entry);
    });
    // in_use and scalars run in parallel, both tscal items long, and a scalar's data field points
    // into both.
    ch.group(4);
    ch.record([&](auto& io) { io.array(s.in_use, s.tscal); });
    ch.group(5);
    ch.record([&](auto& io) { io.array(s.scalars, s.tscal); });
    // ok is asked first because after a failed read in_use may be shorter than tscal, and
    // numeric_table_sound indexes it up to that count.
    if (!ch.ok() || !ch.check(numeric_table_sound(s))) return;
    // Each used slot brings its history line lengths and its history text, then its values unless
    // it is a scalar, whose value is already in scalars. Free slots have no records at all, so
    // writer and reader must skip the same ones.
    for (SavedNumeric& v : s.slots) {
        numeric_variable_entry& e = v.entry;
        if (e.name_length == 0) continue;
        ch.record([&](auto& io) { io.array(v.line_lengths, e.history_lines); });
        ch.record([&](auto& io) { io.text(v.history, e.history_chars); });
        if (e.kind != kind_scalar) ch.data_record(v.data, v.data_at, element_count(e));
        if (!ch.ok()) return;
        // The line lengths must add up to the history text. A negative length counts as 2^40,
        // because otherwise it could cancel against another: -5 and 15 would pass for a text of 10
        // characters.
        std::int64_t sum = 0;
        for (const std::int32_t n : v.line_lengths) sum += n < 0 ? std::int64_t{1} << 40 : n;
        if (!ch.check(sum == e.history_chars)) return;
    }
}

// Checks that each element of a text array lies inside the characters of its variable. Starts
// count from 0: with char_count 10, start 7 and length 3 pass, but start 7 and length 4 fail. The
// sum is taken in 64 bits so that two large values cannot wrap round to a small one.
bool text_tables_sound(const SavedText& t) {
    const text_variable_entry& e = t.entry;
    // The loop below indexes both vectors with one counter, so they must be equally long.
    if (t.starts.size() != t.lengths.size()) return false;
    for (std::size_t k = 0; k < t.lengths.size(); ++k) {
        const std::int64_t start = t.starts[k];
        const std::int64_t length = t.lengths[k];
        if (start < 0 || length < 0 || start + length > e.char_count) return false;
    }
    return true;
}

// Transfers the number of text variables, the table of entries, and then the records of each
// variable in table order.
template <class Ch>
void text_variables_23(Ch& ch, SaveState& s) {
    // For the writer this is the number of texts held; for the reader it is only a starting value
    // that the record replaces.
    std::int32_t count = static_cast<std::int32_t>(s.texts.size());
    ch.group(6);
    ch.record([&](auto& io) { io.item(count); });
    if (!ch.check(count >= 0)) return;
    ch.group(7);
    ch.record([&](auto& io) {
        // As with the numeric table, the size is tested before texts is allocated from a count
        // found in the file.
        if (!io.need(std::int64_t{60} * count)) return;
        if constexpr (Ch::reading) s.texts.assign(static_cast<std::size_t>(count), SavedText{});
        for (SavedText& t : s.texts) text_entry_codec(io, t.entry);
    });
    for (SavedText& t : s.texts) {
        const text_variable_entry& e = t.entry;
        // The counts are checked here because the records that follow take their lengths from
        // them.
        if (!ch.check(valid_name_length(e.name_length) && e.element_count >= 0 && e.char_count >= 0)) return;
        // A variable that is not an array has no length and start records, only its characters. In
        // the file the lengths come before the starts, the reverse of the address order in the
        // table entry.
        if (e.array_flag > 0) {
            ch.record([&](auto& io) { io.array(t.lengths, e.element_count); });
            ch.record([&](auto& io) { io.array(t.starts, e.element_count); });
            if (!ch.ok() || !ch.check(text_tables_sound(t))) return;
        }
        ch.record([&](auto& io) { io.text(t.chars, e.char_count); });
    }
}

}  // namespace

// The drawing settings of curve i, shared by the full curve record and the shorter one of
// stored_curves_23. The order of the items is the file format, so a change here changes both
// records.
template <class Io>
void curve_reals(Io& io, ReplotCommon& r, int i) {
    io.item(r.lintyp[i]);
    io.item(r.mask[i]);
    io.item(r.pmode[i]);
    io.item(r.histyp[i]);
    io.item(r.charsz[i]);
    io.item(r.error[i]);
    io.item(r.autopl[i]);
    io.item(r.colrs[i]);
    io.item(r.linthk[i]);
}

// These flags also say which optional records follow for the curve, so they must be transferred
// before curve_data_23 runs.
template <class Io>
void curve_flags(Io& io, ReplotCommon& r, int i) {
    for (auto* flag : {&r.xe1r, &r.xe2r, &r.ye1r, &r.ye2r, &r.ptr, &r.szr, &r.clr, &r.agr}) io.flag1((*flag)[i]);
}
// The template bodies are in this source file, so the reader of the older layouts can link to them
// only through these instantiations. They cover reading alone, since old layouts are not written.
template void curve_reals(RecordIn&, ReplotCommon&, int);
template void curve_flags(RecordIn&, ReplotCommon&, int);

// The full curve record, with address fields between the settings and the flags. In version 2.3 it
// serves only curve 0; curves from 1 on use the shorter record in stored_curves_23.
template <class Io>
void curve_record_92(Io& io, ReplotCommon& r, int i) {
    io.text(r.hexchar[i]);
    curve_reals(io, r, i);
    for (auto* a : {&r.intx, &r.intxe1, &r.intxe2, &r.inty, &r.intye1, &r.intye2, &r.intpccol, &r.intpcsz, &r.intpc})
        io.address((*a)[i]);
    io.item(r.numrepl[i]);
    io.address(r.intpcang[i]);
    curve_flags(io, r, i);
}
template void curve_record_92(RecordIn&, ReplotCommon&, int);

namespace {

// A flagged per-point array of a stored curve: |numrepl| items; the reader also takes an
// empty record, which clears the flag.
template <class Io, class T>
void per_point_array(Io& io, std::vector<T>& v, std::int64_t count, bool& flag) {
    // flag refers to the curve's own entry in ptr, szr, clr or agr, so clearing it changes the
    // restored state: the curve no longer claims an array that the file did not supply.
    if constexpr (Io::reading) {
        if (io.at_end()) {
            v.clear();
            flag = false;
            return;
        }
    }
    io.array(v, count);
}

}  // namespace

// Transfers the data of one curve. numrepl and the flags of curve i must be in place already,
// because they decide which records exist and how long they are.
template <class Ch>
void curve_data_23(Ch& ch, ReplotCommon& r, SavedCurve& c, int i) {
    // A negative numrepl means no coordinates but still per-point attributes. With -50, points is
    // 0 and m is 50: the x and y records are passed with no items, while a symbol array has 50.
    const std::int64_t n = r.numrepl[i];
    const std::int64_t points = n > 0 ? n : 0;
    const std::int64_t m = std::llabs(n);
    // The x error records stand between x and y, and the y error records after y. A record whose
    // flag is off is absent from the file, not empty.
    ch.data_record(c.x, c.x_at, points);
    if (r.xe1r[i]) ch.data_record(c.xe1, c.xe1_at, points);
    if (r.xe2r[i]) ch.data_record(c.xe2, c.xe2_at, points);
    ch.data_record(c.y, c.y_at, points);
    if (r.ye1r[i]) ch.data_record(c.ye1, c.ye1_at, points);
    if (r.ye2r[i]) ch.data_record(c.ye2, c.ye2_at, points);
    if (r.ptr[i]) ch.record([&](auto& io) { per_point_array(io, c.pc, m, r.ptr[i]); });
    if (r.szr[i]) ch.record([&](auto& io) { per_point_array(io, c.pcsz, m, r.szr[i]); });
    if (r.clr[i]) ch.record([&](auto& io) { per_point_array(io, c.pccol, m, r.clr[i]); });
    if (r.agr[i]) ch.record([&](auto& io) { per_point_array(io, c.pcang, m, r.agr[i]); });
}
template void curve_data_23(SaveIn&, ReplotCommon&, SavedCurve&, int);

namespace {

// Transfers the number of stored curves, the full record of curve 0, and then for each curve from
// 1 on a settings record, two label records and its data.
template <class Ch>
void stored_curves_23(Ch& ch, SaveState& s) {
    ReplotCommon& r = s.replot;
    ch.group(8);
    ch.record([&](auto& io) {
        io.item(r.ireplot);
        io.flag4(s.replot_flag);
    });
    // ireplot is used as an index into the fixed curve tables and sizes curves, so nothing goes on
    // before it is in range.
    if (!ch.check(r.ireplot >= 0 && r.ireplot <= max_replot)) return;
    ch.group(10);
    ch.record([&](auto& io) { curve_record_92(io, r, 0); });
    ch.group(11);
    // One element more than ireplot, because curves are indexed from 1 and element 0 stays empty.
    // The writer relies on curves having this size already.
    if constexpr (Ch::reading) s.curves.assign(static_cast<std::size_t>(r.ireplot) + 1, SavedCurve{});
    for (int i = 1; i <= r.ireplot && ch.ok(); ++i) {
        ch.record([&](auto& io) {
            io.text(r.hexchar[i]);
            curve_reals(io, r, i);
            io.item(r.numrepl[i]);
            curve_flags(io, r, i);
            io.item(r.xlablen[i]);
            io.item(r.ylablen[i]);
        });
        // INT32_MIN is refused because its absolute value does not fit in 32 bits. The label
        // lengths are limited to 255.
        if (!ch.check(r.numrepl[i] > INT32_MIN && r.xlablen[i] >= 0 && r.xlablen[i] <= 255 && r.ylablen[i] >= 0 &&
                      r.ylablen[i] <= 255))
            return;
        ch.record([&](auto& io) { io.text(r.xlabels[i]); });
        ch.record([&](auto& io) { io.text(r.ylabels[i]); });
        curve_data_23(ch, r, s.curves[static_cast<std::size_t>(i)], i);
    }
}

}  // namespace

// width is the number of characters the text occupies in the file, which depends on the version;
// the other items are the same in both layouts. The caller checks the length.
template <class Io>
void stored_text_codec(Io& io, ReplotText& t, int i, std::size_t width) {
    io.text_cut(t.text_save[i], width);
    io.item(t.lentext_save[i]);
    io.item(t.cursor_save[i]);
    io.flag1(t.txtgr_save[i]);
    io.item(t.xloc_save[i]);
    io.item(t.yloc_save[i]);
    io.item(t.txthit_save[i]);
    io.item(t.ymin_save[i]);
    io.item(t.ymax_save[i]);
    io.item(t.txtang_save[i]);
    io.item(t.txtcolr_save[i]);
    io.item(t.linthk_save[i]);
}

// Counterpart of stored_text_codec for erasable texts, with a font item and without the limits in
// y. The pointer list fixes the order of the items in the file.
template <class Io>
void erasable_text_codec(Io& io, DeleteText& d, int i, std::size_t width) {
    io.text_cut(d.dtext[i], width);
    io.item(d.dtextlen[i]);
    io.text(d.dfont[i]);
    for (auto* v : {&d.dcursor, &d.dxloc, &d.dyloc, &d.dtxthit, &d.dtxtang, &d.dtxtcolr, &d.dlinthk}) io.item((*v)[i]);
}

// Stored texts (groups 12, 13) and, from version 1.04, erasable texts (14, 15); texts are
// 1024 characters wide from version 2.3, 255 before.
template <class Ch>
void texts_of_pictures(Ch& ch, SaveState& s, float version) {
    // The f suffix matters: 2.3 as a float is about 2.29999995, so against a double 2.3 this test
    // would fail for version 2.3 itself and choose width 255.
    const std::size_t width = version >= 2.3f ? 1024 : 255;
    ReplotText& t = s.replot_texts;
    ch.group(12);
    ch.record([&](auto& io) { io.item(t.ireplotxt); });
    if (!ch.check(t.ireplotxt >= 0 && t.ireplotxt <= max_replot)) return;
    ch.group(13);
    // The loop includes both ends, so a count of 0 still has one record, for entry 0. The same
    // holds for the erasable texts below.
    for (int i = 0; i <= t.ireplotxt && ch.ok(); ++i) {
        ch.record([&](auto& io) { stored_text_codec(io, t, i, width); });
        // The result is not used here; a failed check ends the loop through ch.ok().
        ch.check(t.lentext_save[i] >= 0 && t.lentext_save[i] <= 1024);
    }
    // Older files go straight on to the legend or attribute groups, so delete_texts is left as it
    // was.
    if (version < 1.04f) return;
    DeleteText& d = s.delete_texts;
    ch.group(14);
    ch.record([&](auto& io) { io.item(d.ndtxt); });
    if (!ch.check(d.ndtxt >= 0 && d.ndtxt <= max_delete_texts)) return;
    ch.group(15);
    for (int i = 0; i <= d.ndtxt && ch.ok(); ++i) {
        ch.record([&](auto& io) { erasable_text_codec(io, d, i, width); });
        ch.check(d.dtextlen[i] >= 0 && d.dtextlen[i] <= 1024);
    }
}

// Transfers the legend labels 0 to ileg_replot, a count the caller must have transferred before.
// The older layout puts the label text first and has no legwind; the current one puts legwind and
// then the text at the end.
template <class Ch>
void legend_label_records(Ch& ch, SaveState& s, bool current_layout) {
    LegendReplot& l = s.legend_labels;
    if (!ch.check(l.ileg_replot >= 0 && l.ileg_replot <= max_replot)) return;
    ch.group(19);
    for (int i = 0; i <= l.ileg_replot && ch.ok(); ++i) {
        ch.record([&](auto& io) {
            if (!current_layout) io.text(l.lbl_replot[i]);
            io.item(l.len_lbl_replot[i]);
            io.item(l.ipt[i]);
            io.item(l.leg_nsym_replot[i]);
            if (current_layout) {
                io.item(l.legwind[i]);
                io.text(l.lbl_replot[i]);
            }
        });
        ch.check(l.len_lbl_replot[i] >= 0 && l.len_lbl_replot[i] <= 255);
    }
}
template void legend_label_records(SaveIn&, SaveState&, bool);

namespace {

// Transfers one record per legend window, 0 to legend_windows, and then the legend labels.
template <class Ch>
void legends_23(Ch& ch, SaveState& s) {
    GraphLegend& g = s.legends;
    ch.group(16);
    ch.record([&](auto& io) { io.item(s.legend_windows); });
    if (!ch.check(s.legend_windows >= 0 && s.legend_windows <= max_window)) return;
    ch.group(17);
    for (int w = 0; w <= s.legend_windows && ch.ok(); ++w) {
        ch.record([&](auto& io) {
            for (auto* v : {&g.xleglo, &g.xlegup, &g.yleglo, &g.ylegup, &g.legend_title_height, &g.hitmin})
                io.item((*v)[w]);
            io.item(g.legend_numsym[w]);
            // The whole legend_entries table is repeated in each window record. When reading, each
            // copy overwrites the one before, so the last record decides.
            for (int k = 0; k < legend_entry_count; ++k) io.item(g.legend_entries[k]);
            io.item(g.legend_title_len[w]);
            io.item(g.legend_units[w]);
            for (auto* f : {&g.legend_on, &g.legend_blanking, &g.frame_given, &g.legend_frame_on, &g.legend_label_auto})
                io.flag4((*f)[w]);
            io.text(g.legend_title[w]);
        });
        ch.check(g.legend_title_len[w] >= 0 && g.legend_title_len[w] <= 255);
    }
    ch.group(18);
    ch.record([&](auto& io) { io.item(s.legend_labels.ileg_replot); });
    // The count just transferred bounds the label records, which is why it has a group of its own
    // before them.
    legend_label_records(ch, s, true);
}

}  // namespace

// Groups 20 to 24: the attribute table and the label table.
template <class Ch>
void attribute_tables(Ch& ch, SaveState& s) {
    // The attribute table has a fixed size, so a file with any other count is refused: reading on
    // would put values in the wrong attributes.
    std::int32_t count = kAttributeCount;
    ch.group(20);
    ch.record([&](auto& io) { io.item(count); });
    if (!ch.check(count == kAttributeCount)) return;
    ch.group(21);
    ch.record([&](auto& io) {
        for (float& v : s.attributes.table) io.item(v);
    });
    ch.group(22);
    ch.record([&](auto& io) {
        for (bool& f : s.dynam.dynam) io.flag1(f);
    });
    ch.group(23);
    ch.record([&](auto& io) { io.item(s.labels.nlabs); });
    // The limit is the capacity of the label table, since the loop below indexes it up to nlabs.
    // Only labels in use are in the file.
    if (!ch.check(s.labels.nlabs >= 0 && s.labels.nlabs <= static_cast<std::int32_t>(s.labels.labels.size()))) return;
    ch.group(24);
    ch.record([&](auto& io) {
        for (int k = 0; k < s.labels.nlabs; ++k) io.text(s.labels.labels[static_cast<std::size_t>(k)]);
    });
}

namespace {

// Transfers the window numbers and limits, then one record for each window from 0 to nummax, so a
// nummax of 3 means four records.
template <class Ch>
void windows_23(Ch& ch, SaveState& s) {
    OrvandaWindow& w = s.windows;
    ch.group(25);
    ch.record([&](auto& io) {
        io.item(w.numwindow);
        io.item(w.nummax);
        io.flag4(w.border);
    });
    if (!ch.check(w.nummax >= 0 && w.nummax <= max_window && w.numwindow >= 0 && w.numwindow <= max_window)) return;
    ch.group(26);
    for (int k = 0; k <= w.nummax; ++k) {
        ch.record([&](auto& io) {
            io.item(w.nums[k]);
            for (auto* v : {&w.xl, &w.yl, &w.xu, &w.yu, &w.xlw, &w.ylw, &w.xuw, &w.yuw}) io.item((*v)[k]);
        });
    }
}

}  // namespace

// Groups 27 to 29: colour, default script extension, stack settings. The stack unit and
// flags belong to the running program: they are written and, when read, only checked.
template <class Ch>
void colour_extension_stack(Ch& ch, SaveState& s) {
    ch.group(27);
    ch.record([&](auto& io) { io.item(s.colour); });
    ch.group(28);
    ch.record([&](auto& io) {
        io.item(s.ldefext);
        io.text(s.defext);
    });
    if (!ch.check(s.ldefext >= 0 && s.ldefext <= 20)) return;
    ch.group(29);
    // Local copies take part in the transfer, so what the reader finds lands in them and is
    // dropped, and miscellaneous keeps its values.
    std::int32_t unit = miscellaneous.iout_unit;
    bool stack = miscellaneous.stack, stack1 = miscellaneous.stack1, execomm = miscellaneous.execomm;
    ch.record([&](auto& io) {
        io.item(unit);
        io.flag4(stack);
        io.flag4(stack1);
        io.flag4(execomm);
    });
}

// Groups 31 and 32: the aliases.
template <class Ch>
void alias_table(Ch& ch, SaveState& s) {
    Aliases& a = s.aliases;
    ch.group(31);
    ch.record([&](auto& io) { io.item(a.nalias); });
    if (!ch.check(a.nalias >= 0 && a.nalias <= max_aliases)) return;
    ch.group(32);
    // Each alias has two records. The lengths come first so that they can be checked before they
    // set how much text the second record holds.
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.nalias) && ch.ok(); ++i) {
        ch.record([&](auto& io) {
            io.item(a.lal[i]);
            io.item(a.lals[i]);
        });
        if (!ch.check(a.lal[i] >= 0 && a.lal[i] <= alias_name_width && a.lals[i] >= 0 && a.lals[i] <= 1024)) return;
        ch.record([&](auto& io) {
            io.text(a.alias[i], a.lal[i]);
            io.text(a.alias_string[i], a.lals[i]);
        });
    }
}

// Groups 34 to 39: the plotting-symbol settings and their per-point arrays.
template <class Ch>
void plotting_symbols(Ch& ch, SaveState& s) {
    PcharC& p = s.pchar;
    ch.group(34);
    ch.record([&](auto& io) {
        io.text(p.oldpchar);
        io.text(p.oldpcsz);
        io.text(p.oldpccol);
        io.text(p.oldpcang);
    });
    ch.group(35);
    ch.record([&](auto& io) {
        io.flag1(p.szflg);
        io.flag1(p.clflg);
        io.flag1(p.agflg);
        io.item(p.ipchar);
        io.item(p.pcsz);
        io.item(p.ipcol);
        io.item(p.pcang);
        io.item(p.numpchar);
        io.item(p.ntold);
        io.item(p.nsold);
        io.item(p.ncold);
        io.item(p.naold);
    });
    // Each count says whether its array is present: it is either 0 or the full numpchar. With
    // numpchar 50, ntold 50 and nsold 0, group 36 has a record of 50 items and group 37 has none.
    const auto count_fits = [&](std::int32_t n) { return n == 0 || n == p.numpchar; };
    if (!ch.check(p.numpchar >= 0 && count_fits(p.ntold) && count_fits(p.nsold) && count_fits(p.ncold) &&
                  count_fits(p.naold)))
        return;
    s.have_symbols = true;
    // The group number moves on even where an array is absent, so a read error is reported under
    // the group in which it happened.
    ch.group(36);
    if (p.ntold > 0) ch.record([&](auto& io) { io.array(s.pc, p.numpchar); });
    ch.group(37);
    if (p.nsold > 0) ch.record([&](auto& io) { io.array(s.pcsz, p.numpchar); });
    ch.group(38);
    if (p.ncold > 0) ch.record([&](auto& io) { io.array(s.pccol, p.numpchar); });
    ch.group(39);
    if (p.naold > 0) ch.record([&](auto& io) { io.array(s.pcang, p.numpchar); });
}

namespace {

template <class Ch>
void device_record_23(Ch& ch, SaveState& s) {
    ch.group(33);
    ch.record([&](auto& io) {
        io.flag1(s.devflip);
        io.item(s.imonitor2);
        io.item(s.iplotter);
        io.item(s.ibitdev);
        io.flag4(s.well);
        io.text(s.units);
        io.text(s.mode);
        io.item(s.ipages);
        io.flag4(s.bitmap);
        io.item(s.ipspd);
    });
    // Set only where the layout has this record, so a state from a file without devices can be
    // told apart.
    s.have_devices = true;
}

// Groups 40 to 46. The ring is written oldest entry first and read back from slot 1.
template <class Ch>
void recall_buffers_23(Ch& ch, SaveState& s) {
    TtBuffer& b = s.buffers;
    std::int32_t count = b.nbuff;
    ch.group(40);
    ch.record([&](auto& io) {
        io.item(s.lbuf);
        io.item(count);
    });
    if (!ch.check(s.lbuf >= 1 && s.lbuf <= recall_ring_max && count >= 0 && count <= recall_ring_max)) return;
    // Maps file order to slots. Writing with last 2 and four entries, the slots before wrapping
    // are -1, 0, 1 and 2; adding recall_slots to the first two gives the last two slots of the
    // ring. Reading ignores last and uses slots 1 to 4.
    std::vector<std::size_t> ring;  // 0-based slots, oldest entry first
    for (std::int32_t i = count; i >= 1; --i) {
        std::int32_t slot = b.last - i + 1;
        if (slot <= 0) slot += recall_slots;
        if constexpr (Ch::reading) slot = count - i + 1;
        ring.push_back(static_cast<std::size_t>(std::clamp(slot, 1, recall_slots) - 1));
    }
    ch.group(41);
    // Here each length has a record of its own, unlike the fixed sets below, which put all their
    // lengths in one record.
    for (const std::size_t k : ring) {
        ch.record([&](auto& io) { io.item(b.lenbuf[k]); });
        if (!ch.check(b.lenbuf[k] >= 0 && b.lenbuf[k] <= recall_text_width)) return;
    }
    ch.group(42);
    for (const std::size_t k : ring) ch.record([&](auto& io) { io.text(b.buffer[k], b.lenbuf[k]); });
    // After reading, the newest entry is in slot count, so last must point there. An empty ring
    // leaves both at 0.
    if constexpr (Ch::reading) {
        b.last = count;
        b.nbuff = count;
    }
    // Handles a set of fixed size, from the highest index down to 0. An entry of length 0 has no
    // text record, so the lengths must be read and checked before the texts. The return inside
    // leaves only this helper; ch.ok() carries the failure on.
    const auto fixed_set = [&](int first_group, auto& lengths, auto& texts) {
        ch.group(first_group);
        ch.record([&](auto& io) {
            for (std::size_t k = lengths.size(); k-- > 0;) io.item(lengths[k]);
        });
        for (const std::int32_t n : lengths)
            if (!ch.check(n >= 0 && n <= recall_text_width)) return;
        ch.group(first_group + 1);
        for (std::size_t k = lengths.size(); k-- > 0;)
            if (lengths[k] > 0) ch.record([&](auto& io) { io.text(texts[k], lengths[k]); });
    };
    fixed_set(43, b.lenbufs, b.buffers);
    fixed_set(45, b.lenbufk, b.bufferk);
    s.have_buffers = ch.ok();
}

// Groups 47 and 48; version 2.0 has no history_max.
template <class Ch>
void settings_records(Ch& ch, SaveState& s, float v) {
    // The format text has its length in group 47 and its characters in group 48, so the length is
    // checked between the two.
    ch.group(47);
    ch.record([&](auto& io) {
        for (float* f : {&s.cntsep, &s.labsiz, &s.legsiz, &s.errfill, &s.arrowid, &s.arrolen, &s.arrotyp}) io.item(*f);
        io.item(s.history_show);
        if (v > 2.0f) io.item(s.history_max);
        io.item(s.ipfill);
        io.item(s.sptens);
        io.item(s.nlgfrmt);
    });
    if (!ch.check(s.nlgfrmt >= 0 && s.nlgfrmt <= 132)) return;
    ch.group(48);
    ch.record([&](auto& io) { io.text(s.lgfrmt, s.nlgfrmt); });
    s.have_settings = ch.ok();
}

// The whole file after the version record, for version 2.3 and, through the gates, older
// ones. The writer always passes 2.3.
template <class Ch>
void file_layout(Ch& ch, SaveState& s, float v, bool buffers) {
    // The groups run in file order and each call starts where the last one stopped, so none can be
    // moved or skipped. The constexpr branches keep the old readers out of the writing instance,
    // which would otherwise have to compile them for output.
    if (v > 2.0f) {
        numeric_variables_23(ch, s);
    } else if constexpr (Ch::reading) {
        old_numeric_variables(ch, s, v);
    }
    if (v > 2.0f) {
        text_variables_23(ch, s);
    } else if constexpr (Ch::reading) {
        old_text_variables(ch, s, v);
    }
    if (v >= 2.2f) {
        stored_curves_23(ch, s);
    } else if constexpr (Ch::reading) {
        old_stored_curves(ch, s, v);
    }
    texts_of_pictures(ch, s, v);
    if (v >= 2.0f) {
        legends_23(ch, s);
    } else if constexpr (Ch::reading) {
        // Files before 1.05 have no legend groups, so nothing is read and the legends of the state
        // stay as they were.
        if (v >= 1.05f) old_legends(ch, s, v);
    }
    attribute_tables(ch, s);
    if constexpr (Ch::reading) {
        // This must follow attribute_tables, because it rearranges the table just read.
        if (v < 1.04f && ch.ok()) move_old_attribute_sections(ch, s);
    }
    if (v >= 2.0f) {
        windows_23(ch, s);
    } else if constexpr (Ch::reading) {
        old_windows(ch, s);
    }
    colour_extension_stack(ch, s);
    if (v > 2.0f) {
        ch.group(30);
        ch.record([&](auto& io) { io.item(s.iauto); });
    } else if constexpr (Ch::reading) {
        old_autoscale(ch, s, v);
    }
    alias_table(ch, s);
    if (v > 2.0f) {
        device_record_23(ch, s);
    } else if constexpr (Ch::reading) {
        if (v >= 1.08f) old_device_record(ch, s, v);
    }
    if (v >= 1.07f) plotting_symbols(ch, s);
    // Without buffers the reader stops here, which leaves out the settings of groups 47 and 48 as
    // well as the recall buffers, since they lie behind them in the file.
    if (!buffers || !ch.ok()) return;
    if (v >= 1.09f) {
        recall_buffers_23(ch, s);
    } else if constexpr (Ch::reading) {
        if (v >= 1.03f) old_recall_buffers(ch, s);
    }
    if (v >= 2.0f) settings_records(ch, s, v);
}

// Versions that fall between the gates, or come after this program's own, match no layout.
bool known_version(float v) {
    // A version that is not a number would pass both range tests, as its comparisons are false, so
    // isfinite has to catch it.
    if (!std::isfinite(v) || v < 1.0f || v > save_version) return false;
    // Version 1.0 itself is accepted, but 1.005 is not; likewise below, 2.1 and 2.2 pass and 2.15
    // does not.
    if (v > 1.0f && v < 1.01f) return false;
    return !(v > 2.1f && v < 2.2f);
}

// The number in the message is the group last announced through group(), so the numbers in the
// codecs are visible to users.
void report_failure(const SaveIn& in, const std::string& file_name) {
    if (in.failure == SaveIn::Failure::end_of_file) {
        error_message("RESTORE", "end of file encountered while reading file: " + file_name);
    } else {
        error_message("RESTORE", "error reading file: " + file_name + ", (#" + std::to_string(in.group_number) + ")");
    }
}

}  // namespace

// Writes the version record and then the full layout, recall buffers and settings included. The
// state is not const because the same codecs also read into it. Returns 0, or 1 without a message,
// so reporting is left to the caller.
int write_save_file(int unit, SaveState& s) {
    SaveOut out(unit);
    float version = save_version;
    out.record([&](auto& io) { io.item(version); });
    file_layout(out, s, save_version, true);
    return out.ok() ? 0 : 1;
}

// Returns 0 when the file was read, 1 after reporting a failure, and 2 without a message for an
// interrupted read. The state is filled while reading, so after 1 or 2 it may be half filled and
// must not be taken over.
int read_save_file(int unit, const std::string& file_name, bool buffers, SaveState& s) {
    SaveIn in(unit, s.staged);
    in.group(1);
    in.record([&](auto& io) { io.item(s.version); });
    // Passing false on purpose turns an unknown version into an ordinary read error in group 1.
    if (in.ok() && !known_version(s.version)) in.check(false);
    if (in.ok()) {
        if (s.version < 2.2f) {
            rite("*** This save file was written in an old format ***");
            rite("    Please save the session again");
            rite("    to make use of the latest format");
        }
        file_layout(in, s, s.version, buffers);
    }
    if (in.ok()) return 0;
    // This test stands before the report so that an interrupt is not announced as a bad file.
    if (in.failure == SaveIn::Failure::interrupted) return 2;
    report_failure(in, file_name);
    return 1;
}
