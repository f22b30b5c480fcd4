// The save file: SAVE–RESTORE–SAVE byte identity, the version record, truncated and
// corrupted files leaving the state untouched, legend-only curves, the recall buffers, and
// files of older versions written here record by record from their layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafiles/save_state.h"
#include "interp/settings.h"
#include "platform/record_file.h"
#include "platform/recio.h"
#include "store_test_support.h"

using namespace store_test;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes SAVE would write for the current state: the state's fingerprint.
Bytes saved_bytes(const std::string& path) {
    std::remove(path.c_str());
    auto s = capture_records();
    EXPECT_EQ(capture_state(*s, "SAVE"), 0);
    const int unit = recio::find_unit();
    EXPECT_EQ(recio::open_unit(unit, path, recio::Status::New, recio::Form::Unformatted), 0);
    EXPECT_EQ(write_save_file(unit, *s), 0);
    recio::close_unit(unit);
    return read_bytes(path);
}

// Reads path into a staging copy; with commit, also puts it in place. Returns the status
// and leaves what was reported in out.
int load(const std::string& path, std::string& out, bool commit = true, bool buffers = true,
         std::unique_ptr<SaveState>* kept = nullptr) {
    auto s = capture_records();
    int status = 1;
    out = output_of([&] {
        const int unit = recio::find_unit();
        if (recio::open_unit(unit, path, recio::Status::Old, recio::Form::Unformatted) != 0) return;
        status = read_save_file(unit, path, buffers, *s);
        recio::close_unit(unit);
        if (status == 0 && commit) status = commit_state(*s);
    });
    if (kept != nullptr) *kept = std::move(s);
    return status;
}

// Offsets of the record boundaries of a framed file.
std::vector<std::size_t> record_ends(const Bytes& b) {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    while (at + 4 <= b.size()) {
        std::uint32_t n = 0;
        std::memcpy(&n, b.data() + at, 4);
        at += 8 + n;
        ends.push_back(at);
    }
    return ends;
}

// Offset of the data of record k (from 0).
std::size_t record_data(const Bytes& b, int k) {
    std::size_t at = 0;
    for (int i = 0; i < k; ++i) {
        std::uint32_t n = 0;
        std::memcpy(&n, b.data() + at, 4);
        at += 8 + n;
    }
    return at + 4;
}

void put_i4(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

class SaveFileTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        miscellaneous.iwidth = 300;  // reports on one line
        vexeli();
        replot_common = ReplotCommon{};
        replot_text = ReplotText{};
        legend_replot = LegendReplot{};
        delete_text = DeleteText{};
        aliases = Aliases{};
        tt_buffer = TtBuffer{};
        orvanda_window = OrvandaWindow{};
        graph_legend = GraphLegend{};
        pchar_c = PcharC{};
        dir_ = ::testing::TempDir() + "save_file_test_" + std::to_string(::getpid()) + "_";
    }
    void TearDown() override {
        // Every file a case wrote carries this process's prefix.
        const std::filesystem::path prefix(dir_);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(prefix.parent_path(), ec)) {
            if (entry.path().filename().string().starts_with(prefix.filename().string()))
                std::filesystem::remove(entry.path(), ec);
        }
        StoreTest::TearDown();
    }
    std::string path(const std::string& name) const { return dir_ + name; }

    // A curve of n points with a first y error array; n <= 0 makes a legend-only entry
    // carrying -n per-point symbols.
    void store_curve(int n) {
        ReplotCommon& r = replot_common;
        const int i = ++r.ireplot;
        r.numrepl[i] = n;
        r.hexchar[i] = "0001";
        r.mask[i] = n > 0 ? 0.0f : -1.0f;
        r.xlablen[i] = 4;
        r.xlabels[i] = "TIME";
        if (n > 0) {
            ASSERT_EQ(chsize(r.intx[i], 0, n, 8), 0);
            ASSERT_EQ(chsize(r.inty[i], 0, n, 8), 0);
            ASSERT_EQ(chsize(r.intye1[i], 0, n, 8), 0);
            r.ye1r[i] = true;
            for (int k = 1; k <= n; ++k) {
                r8d(std::int64_t{r.intx[i]} + k) = k;
                r8d(std::int64_t{r.inty[i]} + k) = k * k;
                r8d(std::int64_t{r.intye1[i]} + k) = 0.5;
            }
        } else {
            ASSERT_EQ(chsize(r.intpc[i], 0, -n, 1), 0);
            r.ptr[i] = true;
            for (int k = 1; k <= -n; ++k) l1d(std::int64_t{r.intpc[i]} + k) = static_cast<char>(k);
        }
    }

    void fill_state() {
        ASSERT_EQ(put_scalar("A", 1.5, "A=1.5"), 0);
        ASSERT_EQ(put_vector("V", {3, 1, 2}, -1), 0);
        ASSERT_EQ(put_matrix("M", 2, 2, {1, 2, 3, 4}), 0);
        ASSERT_EQ(put_text("T", 0, "hello"), 0);
        ASSERT_EQ(put_text("TA", 2, "two"), 0);
        numeric_entry(find_numeric_variable("A")).status = status_dummy;
        store_curve(4);
        store_curve(-3);
        replot_text.ireplotxt = 1;
        replot_text.text_save[1] = "label";
        replot_text.lentext_save[1] = 5;
        legend_replot.ileg_replot = 1;
        legend_replot.lbl_replot[1] = "curve";
        legend_replot.len_lbl_replot[1] = 5;
        aliases.nalias = 1;
        aliases.lal[0] = 2;
        aliases.alias[0] = "GR";
        aliases.lals[0] = 5;
        aliases.alias_string[0] = "GRAPH";
        tt_buffer.lenbufs[0] = 3;
        tt_buffer.buffers[0] = "one";
        tt_buffer.lenbufk[0] = 4;
        tt_buffer.bufferk[0] = "key1";
        tt_buffer.last = 36;
        tt_buffer.nbuff = 2;
        tt_buffer.lenbuf[35] = 6;
        tt_buffer.buffer[35] = "newest";
        tt_buffer.lenbuf[34] = 6;
        tt_buffer.buffer[34] = "oldest";
        miscellaneous.nlgfrmt = 4;
        miscellaneous.lgfrmt = "(F8)";
        miscellaneous.errfill = 7.0f;
    }
    std::string dir_;
};

TEST_F(SaveFileTest, VersionRecordAndEmptyState) {
    const Bytes b = saved_bytes(path("empty.sav"));
    const Bytes head = {4, 0, 0, 0, 0x33, 0x33, 0x13, 0x40, 4, 0, 0, 0};
    ASSERT_GE(b.size(), head.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), head);
    // Group 2, then the scalar tables hold tscal (at least 64) items even with no scalars.
    std::int32_t tscal = 0;
    std::memcpy(&tscal, b.data() + record_data(b, 1) + 12, 4);
    EXPECT_GE(tscal, 64);
    const std::size_t in_use = record_data(b, 3);
    std::uint32_t length = 0;
    std::memcpy(&length, b.data() + in_use - 4, 4);
    EXPECT_EQ(length, static_cast<std::uint32_t>(tscal));
}

TEST_F(SaveFileTest, SaveRestoreSaveIsByteIdentical) {
    fill_state();
    const Bytes first = saved_bytes(path("a.sav"));
    EXPECT_EQ(saved_bytes(path("b.sav")), first);  // two SAVEs of one state
    ASSERT_EQ(delete_variable(-2), 0);
    ASSERT_EQ(put_scalar("Z", 9.0), 0);
    std::string out;
    ASSERT_EQ(load(path("a.sav"), out), 0) << out;
    EXPECT_EQ(saved_bytes(path("c.sav")), first);
    EXPECT_EQ(find_numeric_variable("Z"), 0);
    EXPECT_EQ(numeric_entry(find_numeric_variable("A")).status, status_dummy);
    EXPECT_EQ(numeric_entry(find_numeric_variable("V")).status, -1);
    EXPECT_EQ(data("V"), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(replot_common.ireplot, 2);
    EXPECT_EQ(r8d(std::int64_t{replot_common.intye1[1]} + 4), 0.5);
    EXPECT_EQ(l1d(std::int64_t{replot_common.intpc[2]} + 3), 3);
    EXPECT_EQ(replot_common.inty[2], 0);  // a legend-only entry owns no data arrays
}

// A text array whose elements were stored out of order, moved and left with characters no
// element holds is saved exactly as the same elements stored in order.
TEST_F(SaveFileTest, TextArraysSaveTheirElementsInOrder) {
    std::vector<std::string> model(40, " ");
    ASSERT_EQ(put_text("TA", 40, "forty"), 0);
    model[39] = "forty";
    for (int i = 39; i >= 1; i -= 2) {
        model[static_cast<std::size_t>(i - 1)] = std::to_string(i * i);
        ASSERT_EQ(put_text("TA", i, model[static_cast<std::size_t>(i - 1)]), 0);
    }
    for (const auto& [i, text] : std::vector<std::pair<int, std::string>>{{3, "grown longer"}, {39, ""}, {5, "s"}, {42, "end"}}) {
        ASSERT_EQ(put_text("TA", i, text), 0);
        model.resize(std::max<std::size_t>(model.size(), static_cast<std::size_t>(i)), " ");
        model[static_cast<std::size_t>(i - 1)] = text;
    }
    ASSERT_GT(text_entry(find_text_variable("TA")).unused_chars, 0);
    const Bytes scattered = saved_bytes(path("scattered.sav"));
    ASSERT_EQ(delete_text_variable(-1), 0);
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(put_text("TA", static_cast<int>(i) + 1, model[i]), 0);
    EXPECT_EQ(text_entry(find_text_variable("TA")).unused_chars, 0);
    EXPECT_EQ(saved_bytes(path("in_order.sav")), scattered);
    std::string out;
    ASSERT_EQ(load(path("scattered.sav"), out), 0) << out;
    const text_variable_entry& e = text_entry(find_text_variable("TA"));
    std::vector<std::string> restored;
    for (int i = 1; i <= e.element_count; ++i)
        restored.emplace_back(l1_ptr(e.chars) + i4d(std::int64_t{e.starts} + i), static_cast<std::size_t>(i4d(std::int64_t{e.lengths} + i)));
    EXPECT_EQ(restored, model);
}

TEST_F(SaveFileTest, EmptyPerPointRecordClearsItsFlag) {
    store_curve(-3);
    Bytes b = saved_bytes(path("legend.sav"));
    // The per-point symbol record of curve 1 is the last record of group 11: find it by its
    // three bytes 1 2 3 and make it empty.
    const std::vector<std::size_t> ends = record_ends(b);
    for (std::size_t k = 1; k < ends.size(); ++k) {
        const std::size_t at = ends[k - 1];
        std::uint32_t n = 0;
        std::memcpy(&n, b.data() + at, 4);
        if (n == 3 && b[at + 4] == 1 && b[at + 5] == 2 && b[at + 6] == 3) {
            Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
            const Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0};
            cut.insert(cut.end(), empty.begin(), empty.end());
            cut.insert(cut.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 11), b.end());
            b = cut;
            break;
        }
    }
    write_bytes(path("legend0.sav"), b);
    std::string out;
    ASSERT_EQ(load(path("legend0.sav"), out), 0) << out;
    EXPECT_FALSE(replot_common.ptr[1]);
    EXPECT_EQ(replot_common.intpc[1], 0);
}

// Every cut of the file, at and between record boundaries, is refused with the message of
// its place and leaves the whole state as it was.
TEST_F(SaveFileTest, TruncatedFilesChangeNothing) {
    fill_state();
    const Bytes full = saved_bytes(path("full.sav"));
    const std::vector<std::size_t> ends = record_ends(full);
    ASSERT_EQ(ends.back(), full.size());
    const Bytes before = saved_bytes(path("before.sav"));
    const std::string cut_path = path("cut.sav");
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        for (const std::size_t extra : {std::size_t{0}, std::size_t{2}, std::size_t{5}}) {
            const std::size_t size = ends[k] + extra;
            if (size >= ends[k + 1]) continue;
            write_bytes(cut_path, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)));
            std::string out;
            ASSERT_EQ(load(cut_path, out), 1) << "cut at " << size;
            const std::string expected = extra == 0 ? "end of file encountered while reading file: " + cut_path
                                                    : "error reading file: " + cut_path + ", (#";
            EXPECT_NE(out.find(expected), std::string::npos) << "cut at " << size << ": " << out;
        }
    }
    EXPECT_EQ(saved_bytes(path("after.sav")), before);
}

// A count that does not fit its table, or a record shorter than its count, names its group.
TEST_F(SaveFileTest, CorruptedCountsNameTheirGroup) {
    fill_state();
    const Bytes full = saved_bytes(path("good.sav"));
    const Bytes before = saved_bytes(path("before.sav"));
    struct Case {
        int record;         // record index from 0
        std::size_t offset; // byte inside its data
        std::int32_t value;
        int group;
    };
    const Case cases[] = {
        {1, 4, 1 << 30, 3},   // varmax far beyond the table record
        {1, 12, -1, 2},       // tscal negative
        {1, 0, 4, 5},         // varnum not the number of used slots
        {0, 0, 0x40200000, 1} // version 2.5, after this program's own
    };
    for (const Case& c : cases) {
        Bytes b = full;
        put_i4(b, record_data(b, c.record) + c.offset, c.value);
        write_bytes(path("bad.sav"), b);
        std::string out;
        ASSERT_EQ(load(path("bad.sav"), out), 1);
        EXPECT_NE(out.find(", (#" + std::to_string(c.group) + ")"), std::string::npos) << out;
    }
    // A name of 29 characters in the numeric table, and a scalar slot out of range.
    Bytes b = full;
    put_i4(b, record_data(b, 2), 29);
    write_bytes(path("bad.sav"), b);
    std::string out;
    EXPECT_EQ(load(path("bad.sav"), out), 1);
    EXPECT_NE(out.find(", (#5)"), std::string::npos) << out;
    b = full;
    put_i4(b, record_data(b, 2) + 44, 100000);
    write_bytes(path("bad.sav"), b);
    EXPECT_EQ(load(path("bad.sav"), out), 1);
    // Slot 4 (V) made a tensor whose element count overflows 64 bits unless held.
    b = full;
    const std::size_t v = record_data(b, 2) + 300;
    put_i4(b, v + 40, kind_tensor);
    put_i4(b, v + 48, INT32_MAX);
    put_i4(b, v + 52, INT32_MAX);
    put_i4(b, v + 56, INT32_MAX);
    write_bytes(path("bad.sav"), b);
    EXPECT_EQ(load(path("bad.sav"), out), 1);
    EXPECT_NE(out.find(", (#5)"), std::string::npos) << out;
    EXPECT_EQ(saved_bytes(path("after.sav")), before);
}

TEST_F(SaveFileTest, RecallBuffersComeBackInPlaceOrStay) {
    fill_state();
    saved_bytes(path("buf.sav"));
    tt_buffer = TtBuffer{};
    std::unique_ptr<SaveState> s;
    std::string out;
    ASSERT_EQ(load(path("buf.sav"), out, false, false, &s), 0);
    EXPECT_FALSE(s->have_buffers);
    EXPECT_FALSE(s->have_settings);
    ASSERT_EQ(load(path("buf.sav"), out, false, true, &s), 0);
    ASSERT_TRUE(s->have_buffers);
    EXPECT_EQ(s->buffers.lenbufs[0], 3);
    EXPECT_EQ(s->buffers.buffers[0].trimmed(), "one");
    EXPECT_EQ(s->buffers.bufferk[0].trimmed(), "key1");
    EXPECT_EQ(s->buffers.nbuff, 2);
    EXPECT_EQ(s->buffers.buffer[0].trimmed(), "oldest");
    EXPECT_EQ(s->buffers.buffer[1].trimmed(), "newest");
    EXPECT_EQ(s->lgfrmt.trimmed(), "(F8)");
}

// ---- older versions, written here from their layouts ------------------------------------

class OldFile {
public:
    template <class T>
    OldFile& put(T v) {
        recio::append_value(rec_, v);
        return *this;
    }
    OldFile& text(const std::string& t, std::size_t width) {
        std::string s = t;
        s.resize(width, ' ');
        for (char ch : s) put(ch);
        return *this;
    }
    OldFile& end() {
        const auto n = static_cast<std::uint32_t>(rec_.size());
        const auto* p = reinterpret_cast<const unsigned char*>(&n);
        bytes.insert(bytes.end(), p, p + 4);
        for (std::byte b : rec_) bytes.push_back(static_cast<unsigned char>(b));
        bytes.insert(bytes.end(), p, p + 4);
        rec_.clear();
        return *this;
    }
    Bytes bytes;

private:
    std::vector<std::byte> rec_;
};

// The groups from the stored texts on, for a file of version v with nothing stored.
void old_tail(OldFile& f, float v, const std::vector<float>& attributes) {
    f.put(std::int32_t{0}).end();                                           // 12
    f.text("", 255).put(0).put(0.0f).put(char{0});                          // 13, element 0
    for (int k = 0; k < 8; ++k) f.put(0.0f);
    f.end();
    if (v >= 1.04f) {
        f.put(std::int32_t{0}).end();                                       // 14
        f.text("", 255).put(0).text("", 16);                                // 15
        for (int k = 0; k < 7; ++k) f.put(0.0f);
        f.end();
    }
    if (v >= 1.05f && v < 2.0f) {                                           // L-A
        for (int k = 0; k < 5; ++k) f.put(std::int32_t{k == 0});
        f.end();
        f.text("OLD TITLE", 255).put(3.0f).put(9).put(1);
        for (float c : {1.0f, 2.0f, 3.0f, 4.0f}) f.put(c);
        f.put(5).end();
        if (v >= 1.11f) f.put(0);
        f.put(std::int32_t{0}).put(0.0f).end();
        f.text("", 255).put(0).put(0).put(0).end();
    }
    f.put(std::int32_t{103}).end();                                         // 20
    for (float a : attributes) f.put(a);
    f.end();
    for (int k = 0; k < 103; ++k) f.put(char{0});
    f.end();
    f.put(std::int32_t{0}).end().end();                                     // 23, 24
    f.put(0).put(0).put(1);                                                 // W-A
    for (int k = 0; k < 4; ++k) f.put(0.0f);
    f.end();
    f.put(1.0f).end();                                                      // 27
    f.put(4).text(".ORV", 20).end();                                        // 28
    f.put(0).put(0).put(0).put(1).end();                                    // 29
    for (int k = 0; k < 6; ++k) f.put(0);
    f.end();
    f.put(2.0f).end();                                                      // 30
    f.put(std::int32_t{0}).end();                                           // 31
}

std::vector<float> current_attributes() { return {vexelc.table.begin(), vexelc.table.end()}; }

TEST_F(SaveFileTest, Version10TextCountIsStoredPlusOne) {
    OldFile f;
    f.put(1.0f).end();
    f.put(std::int32_t{1}).end();  // N-A: no variables
    f.put(std::int32_t{4}).end();  // T-A: three texts
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        f.text(name, 32).put(0).put(std::int32_t{2}).end();
        f.text("ab", 2).end();
    }
    f.put(std::int32_t{0}).put(std::int32_t{0}).end();  // R-A
    f.text("0001", 4);
    for (int k = 0; k < 9; ++k) f.put(0.0f);
    for (int k = 0; k < 8; ++k) f.put(0);
    f.end();
    old_tail(f, 1.0f, current_attributes());
    write_bytes(path("v10.sav"), f.bytes);
    std::string out;
    ASSERT_EQ(load(path("v10.sav"), out), 0) << out;
    EXPECT_NE(out.find("*** This save file was written in an old format ***"), std::string::npos);
    EXPECT_NE(out.find("to make use of the latest format"), std::string::npos);
    EXPECT_EQ(text_variables.tvarnum, 3);
    EXPECT_EQ(find_text_variable("THREE"), 3);
    EXPECT_EQ(numeric_variables.varnum, 0);
    EXPECT_EQ(miscellaneous.iauto, 2);
}

// Version 2.0: statuses from the dummy and vary flags, the dummy flag winning.
TEST_F(SaveFileTest, Version20ScalarStatuses) {
    OldFile f;
    f.put(2.0f).end();
    f.put(std::int32_t{3}).end();
    const struct {
        const char* name;
        bool dummy, vary;
    } scalars[] = {{"D", true, true}, {"VY", false, true}, {"FX", false, false}};
    for (const auto& s : scalars) {
        f.put(std::int32_t{0}).put(static_cast<char>(s.dummy)).put(static_cast<char>(s.vary));
        for (int k = 0; k < 9; ++k) f.put(0);
        const std::string name = s.name;
        f.put(2.5).put(static_cast<std::int32_t>(name.size())).put(1).put(3).end();
        f.text(name, name.size()).end();
        f.put(3).end();
        f.text("X=1", 3).end();
    }
    f.put(std::int32_t{0}).end();  // T-C
    f.put(std::int32_t{0}).put(std::int32_t{0}).end();  // R-D
    f.text("0001", 4);
    for (int k = 0; k < 9; ++k) f.put(0.0f);
    for (int k = 0; k < 11; ++k) f.put(0);
    for (int k = 0; k < 8; ++k) f.put(char{0});
    f.end();
    write_bytes(path("v20.sav"), f.bytes);
    // The rest of a 2.0 file is checked by the cut: a file ending here fails at group 12.
    std::string out;
    EXPECT_EQ(load(path("v20.sav"), out), 1);
    EXPECT_NE(out.find("end of file encountered"), std::string::npos) << out;
    std::unique_ptr<SaveState> s;
    (void)load(path("v20.sav"), out, false, true, &s);
    ASSERT_EQ(s->slots.size(), 3u);
    EXPECT_EQ(s->slots[0].entry.status, status_dummy);
    EXPECT_EQ(s->slots[1].entry.status, status_vary);
    EXPECT_EQ(s->slots[2].entry.status, status_fixed);
    EXPECT_EQ(s->scalars[1], 2.5);
    EXPECT_EQ(s->slots[2].entry.data, 3);
}

// Before 1.04 the attribute sections are moved to their current places; starts that are
// already 10, 26, 63 and 100 leave every value as it was.
TEST_F(SaveFileTest, Version103AttributeSections) {
    std::vector<float> a = current_attributes();
    a[1] = 10;
    a[3] = 26;
    a[5] = 63;
    a[7] = 100;
    a[0] = 99;  // the header is rewritten
    OldFile f;
    f.put(1.03f).end();
    f.put(std::int32_t{1}).end();
    f.put(std::int32_t{1}).end();
    f.put(std::int32_t{0}).put(std::int32_t{0}).end();  // R-B
    f.text("0001", 4);
    for (int k = 0; k < 9; ++k) f.put(0.0f);
    for (int k = 0; k < 11; ++k) f.put(0);
    for (int k = 0; k < 8; ++k) f.put(char{0});
    f.end();
    old_tail(f, 1.03f, a);
    f.put(std::int32_t{35}).put(std::int32_t{0}).end();  // B-A
    for (int k = 0; k < 36 + 13; ++k) f.put(0).text("", 1024).end();
    write_bytes(path("v103.sav"), f.bytes);
    std::string out;
    ASSERT_EQ(load(path("v103.sav"), out), 0) << out;
    for (int k = 9; k < 103; ++k) EXPECT_EQ(vexelc.table[static_cast<std::size_t>(k)], a[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(vexelc.table[0], 103.0f);
    EXPECT_EQ(vexelc.table[8], 4.0f);
}

// Version 1.05 keeps a legend for window 0 only; other windows keep theirs.
TEST_F(SaveFileTest, Version105LegendOfWindowZeroOnly) {
    graph_legend.legend_title[1] = "MINE";
    OldFile f;
    f.put(1.05f).end();
    f.put(std::int32_t{1}).end();
    f.put(std::int32_t{1}).end();
    f.put(std::int32_t{0}).put(std::int32_t{0}).end();
    f.text("0001", 4);
    for (int k = 0; k < 9; ++k) f.put(0.0f);
    for (int k = 0; k < 11; ++k) f.put(0);
    for (int k = 0; k < 8; ++k) f.put(char{0});
    f.end();
    old_tail(f, 1.05f, current_attributes());
    f.put(std::int32_t{35}).put(std::int32_t{0}).end();
    for (int k = 0; k < 36 + 13; ++k) f.put(0).text("", 1024).end();
    write_bytes(path("v105.sav"), f.bytes);
    std::string out;
    ASSERT_EQ(load(path("v105.sav"), out), 0) << out;
    EXPECT_EQ(graph_legend.legend_title[0].trimmed(), "OLD TITLE");
    EXPECT_TRUE(graph_legend.legend_on[0]);
    EXPECT_EQ(graph_legend.legend_numsym[0], 5);
    EXPECT_EQ(graph_legend.legend_title[1].trimmed(), "MINE");
}

// Version 2.1, made from a 2.3 file of the same state: curve records without label lengths
// and labels (R-D), texts of 255 characters. The curve comes back without its axis label.
TEST_F(SaveFileTest, Version21CurvesWithoutLabels) {
    store_curve(4);
    const Bytes b = saved_bytes(path("v23.sav"));
    std::vector<Bytes> records;
    for (std::size_t at = 0; at + 4 <= b.size();) {
        std::uint32_t n = 0;
        std::memcpy(&n, b.data() + at, 4);
        records.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                             b.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
        at += 8 + n;
    }
    // 0 version, 1-4 groups 2-5, 5-8 the histories of PI and E, 9-10 texts, 11 group 8,
    // 12 defaults, 13 attribute record, 14-15 labels, 16-18 x, y, first y error, 19-20 stored
    // texts, 21-22 erasable texts.
    ASSERT_GT(records.size(), 23u);
    ASSERT_EQ(records[13].size(), 60u);
    ASSERT_EQ(records[20].size(), 1065u);
    ASSERT_EQ(records[22].size(), 1072u);
    const float version = 2.1f;
    std::memcpy(records[0].data(), &version, 4);
    records[13].resize(52);
    for (const int k : {20, 22}) {
        Bytes& r = records[static_cast<std::size_t>(k)];
        Bytes cut(r.begin(), r.begin() + 255);
        cut.insert(cut.end(), r.begin() + 1024, r.end());
        r = cut;
    }
    records.erase(records.begin() + 14, records.begin() + 16);
    OldFile f;
    for (const Bytes& r : records) {
        for (unsigned char c : r) f.put(c);
        f.end();
    }
    write_bytes(path("v21.sav"), f.bytes);
    replot_common.xlablen[1] = 9;
    std::string out;
    ASSERT_EQ(load(path("v21.sav"), out), 0) << out;
    EXPECT_NE(out.find("*** This save file was written in an old format ***"), std::string::npos);
    EXPECT_EQ(replot_common.ireplot, 1);
    EXPECT_EQ(replot_common.xlablen[1], 0);
    EXPECT_EQ(replot_common.xlabels[1].trimmed(), "");
    EXPECT_EQ(r8d(std::int64_t{replot_common.inty[1]} + 3), 9.0);
    EXPECT_EQ(r8d(std::int64_t{replot_common.intye1[1]} + 2), 0.5);
}

}  // namespace
