// The REPLOT store: private copies of a curve's arrays with the attributes in force, the
// legend-only entries, the 700-curve limit, a failed copy, and clearing back to slot 0.
#include "vexel_font_test_support.h"

#include "core/attributes.h"
#include "core/device_ranges.h"
#include "graph/legend.h"
#include "graph/replot_services.h"
#include "graph/replot_store.h"
#include "graph/windows.h"
#include "platform/interrupt.h"
#include "store_test_support.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

using store_test::output_of;
using store_test::temp_reals;

// Copies values into temporary pool space and returns its address. The third argument of
// get_temp_space is the element size, 1 byte here and 4 in temp_floats. Element i of a pool array
// is read at address + i, counting from 1.
std::int32_t temp_bytes(const std::vector<signed char>& values) {
    std::int32_t address = 0;
    EXPECT_EQ(get_temp_space(address, static_cast<std::int64_t>(values.size()), 1), 0);
    std::memcpy(l1_ptr(address), values.data(), values.size());
    return address;
}

// Same as temp_bytes, but for 4-byte values. The address is widened to 64 bits before 1 is added,
// so the index sum cannot overflow 32 bits.
std::int32_t temp_floats(const std::vector<float>& values) {
    std::int32_t address = 0;
    EXPECT_EQ(get_temp_space(address, static_cast<std::int64_t>(values.size()), 4), 0);
    std::memcpy(&r4d(std::int64_t{address} + 1), values.data(), values.size() * sizeof(float));
    return address;
}

class ReplotStore : public TestFontFolder {
protected:
    void SetUp() override {
        TestFontFolder::SetUp();
        write_fonts(simple_test_font);
        saved_page_ = hardcopyrange;
        hardcopyrange = {0, 20, 0, 10, 1};  // window 0 is 10 plot units high
        vexeli();
        orvanda_window.numwindow = 0;
        graph_legend.legend_on[0] = false;
        graph_legend.legend_numsym[0] = 1;
        // Emptied before slot 0 is filled below: clearing a store that holds curves copies slot 0
        // back into the attribute table.
        replot_clear();
        ReplotCommon& r = replot_common;
        // Slot 0 holds the attributes that a clear brings back. MASK -4 and LINTYP 1 differ from
        // the values the clearing test sets later, so a restore shows.
        r.mask[0] = -4;
        r.pmode[0] = 1;
        r.hexchar[0] = "0001";
        r.lintyp[0] = 1;
        r.linthk[0] = 1;
        r.histyp[0] = 0;
        r.error[0] = 0;
    }
    void TearDown() override {
        replot_clear();
        delete_temp_space();
        graph_legend.legend_on[0] = false;
        hardcopyrange = saved_page_;
        vexeli();
        TestFontFolder::TearDown();
    }
    HardcopyRange saved_page_{};
};

TEST_F(ReplotStore, CurveIsAPrivateCopyWithTheAttributesInForce) {
    const std::int32_t x = temp_reals({1, 2, 3});
    const std::int32_t y = temp_reals({4, 5, 6});
    const std::int32_t ye = temp_reals({0.1, 0.2, 0.3});
    const std::int32_t sym = temp_bytes({3, -4, 5});
    ASSERT_EQ(setnam("CHARSZ", 0.5f), 0);
    ASSERT_EQ(setnam("LINTYP", 3), 0);
    ASSERT_EQ(setlab("XLABEL", "time"), 0);
    ReplotArrays a;
    a.x = x;
    a.y = y;
    a.ye1 = true;
    a.ye1_at = ye;
    a.symbols = true;
    a.symbols_at = sym;
    // The numbers after the command name end up in the slot's mask (-1), histyp (2) and error (1),
    // as checked below. The last argument is the number of points.
    ASSERT_EQ(replot_store("GRAPH", -1, 2, 1, 0, a, 3), 0);
    // Element 2 held 2 when it was stored. A slot that merely kept the caller's address would now
    // read 99.
    r8d(std::int64_t{x} + 2) = 99;  // the caller's array changes afterwards

    const ReplotCommon& r = replot_common;
    // Slot 0 is reserved for the saved attributes, so the first curve goes into slot 1.
    ASSERT_EQ(r.ireplot, 1);
    EXPECT_EQ(r.numrepl[1], 3);
    EXPECT_EQ(r8d(std::int64_t{r.intx[1]} + 2), 2);
    EXPECT_EQ(r8d(std::int64_t{r.inty[1]} + 3), 6);
    EXPECT_EQ(r8d(std::int64_t{r.intye1[1]} + 1), 0.1);
    // The cast reads the stored byte as signed, so that the symbol code -4 compares as -4.
    EXPECT_EQ(static_cast<signed char>(l1d(std::int64_t{r.intpc[1]} + 2)), -4);
    EXPECT_TRUE(r.ye1r[1] && r.ptr[1]);
    // Each flag says whether the slot has that optional array. Only ye1 and the symbols were
    // given, so the others must stay off.
    EXPECT_FALSE(r.xe1r[1] || r.xe2r[1] || r.ye2r[1] || r.szr[1] || r.clr[1] || r.agr[1]);
    EXPECT_EQ(r.mask[1], -1);
    EXPECT_EQ(r.histyp[1], 2);
    EXPECT_EQ(r.error[1], 1);
    EXPECT_EQ(r.lintyp[1], 3);
    EXPECT_FLOAT_EQ(r.charsz[1], 5);  // 0.5 of a 10-unit window: 5 %
    EXPECT_EQ(r.xlabels[1].trimmed(), "time");
    EXPECT_EQ(r.xlablen[1], 4);
    EXPECT_EQ(r.repwind[1], 0);
}

TEST_F(ReplotStore, LegendLabelWithoutData) {
    ReplotArrays a;
    a.symbols = true;
    a.symbols_at = temp_bytes({7, 8});
    a.sizes = true;
    a.sizes_at = temp_floats({1.5f, 2.5f});
    // Number of samples the symbol and size arrays really hold. The point count passed to the
    // store is 0, so it cannot supply this length.
    a.held = 2;
    ASSERT_EQ(replot_store("GRAPH", -2, 0, 0, 0, a, 0), 0);
    EXPECT_EQ(replot_common.ireplot, 0);  // legend off: nothing kept

    graph_legend.legend_on[0] = true;
    graph_legend.legend_numsym[0] = 3;
    ASSERT_EQ(replot_store("GRAPH", -2, 0, 0, 0, a, 0), 0);
    const ReplotCommon& r = replot_common;
    ASSERT_EQ(r.ireplot, 1);
    // A negative count marks an entry without data. Its size is the legend's number of symbols, 3
    // here, and not the 2 samples held.
    EXPECT_EQ(r.numrepl[1], -3);
    EXPECT_TRUE(r.ptr[1] && r.szr[1]);
    EXPECT_FALSE(r.clr[1] || r.agr[1] || r.xe1r[1]);
    // Two samples were held, the third is zero: never read past the caller's array.
    EXPECT_EQ(l1d(std::int64_t{r.intpc[1]} + 2), 8);
    EXPECT_EQ(l1d(std::int64_t{r.intpc[1]} + 3), 0);
    EXPECT_EQ(r4d(std::int64_t{r.intpcsz[1]} + 2), 2.5f);
    EXPECT_EQ(r4d(std::int64_t{r.intpcsz[1]} + 3), 0.0f);
}

TEST_F(ReplotStore, FullStoreWarnsAndKeepsTheFirst700) {
    const std::int32_t x = temp_reals({1, 2});
    ReplotArrays a;
    a.x = a.y = x;
    std::string out = output_of([&] {
        // Fills slots 1 to 700. A failed ASSERT leaves only the lambda, so the checks after it
        // still run.
        for (int i = 0; i < max_replot; ++i) ASSERT_EQ(replot_store("GRAPH", 0, 0, 0, 0, a, 2), 0);
    });
    EXPECT_EQ(out, "");
    // The 701st curve is dropped with a message, yet the call returns 0: a full store is a warning
    // and does not fail the command.
    out = output_of([&] { EXPECT_EQ(replot_store("GRAPH", 0, 0, 0, 0, a, 2), 0); });
    EXPECT_EQ(out, " *** Maximum number of REPLOTable curves = 700\n");
    EXPECT_EQ(replot_common.ireplot, max_replot);
}

TEST_F(ReplotStore, FailedCopyStoresNothing) {
    ReplotArrays a;  // too many points for the dynamic array space
    const std::string out = output_of([&] {
        // With 2147483647 points, x alone would need about 17 GB as 8-byte values. The request for
        // space fails, the call returns 1 and no slot is taken.
        EXPECT_EQ(replot_store("GRAPH", 0, 0, 0, 0, a, std::numeric_limits<std::int32_t>::max()), 1);
    });
    EXPECT_NE(out.find("creating dynamic array space (991)"), std::string::npos) << out;
    EXPECT_EQ(replot_common.ireplot, 0);

    // A long curve's copy stopped by the interrupt key keeps nothing and says nothing; the
    // next curve takes the slot.
    const std::vector<double> values(600000, 1.5);
    ReplotArrays big;
    big.x = big.y = temp_reals(values);
    ctrlc.ctrlc_called = 1;
    const std::string stopped = output_of([&] { EXPECT_EQ(replot_store("GRAPH", 0, 0, 0, 0, big, 600000), 1); });
    // The flag is put back by hand, otherwise the next store would be stopped as well.
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(stopped, "");
    EXPECT_EQ(replot_common.ireplot, 0);
    // The same arrays now go through. Reading element 600000 below shows that the copy ran to its
    // last point.
    ASSERT_EQ(replot_store("GRAPH", 0, 0, 0, 0, big, 600000), 0);
    EXPECT_EQ(replot_common.ireplot, 1);
    EXPECT_EQ(r8d(std::int64_t{replot_common.inty[1]} + 600000), 1.5);
}

TEST_F(ReplotStore, ClearPutsSlotZeroBackAndZeroesTheCounts) {
    const std::int32_t x = temp_reals({1, 2});
    ReplotArrays a;
    a.x = a.y = x;
    ASSERT_EQ(setnam("MASK", -3), 0);
    ASSERT_EQ(setnam("LINTYP", 5), 0);
    ASSERT_EQ(replot_store("GRAPH", -3, 0, 0, 0, a, 2), 0);
    // These counts are set directly, without storing any text or legend entry, to show that the
    // clear zeroes them itself.
    legend_replot.ileg_replot = 2;
    replot_text.ireplotxt = 4;
    graph_legend.legend_entries[0] = 3;
    replot_clear();
    EXPECT_EQ(replot_common.ireplot, 0);
    // A curve was stored, so slot 0 is copied back: MASK goes from -3 to -4 and LINTYP from 5 to
    // 1.
    EXPECT_EQ(getnam("MASK"), -4);
    EXPECT_EQ(getnam("LINTYP"), 1);
    EXPECT_EQ(legend_replot.ileg_replot, 0);
    EXPECT_EQ(replot_text.ireplotxt, 0);
    EXPECT_EQ(graph_legend.legend_entries[0], 0);

    // An empty store changes no attribute but still zeroes the counts.
    ASSERT_EQ(setnam("LINTYP", 6), 0);
    // The store is empty now, so the restore is skipped and LINTYP keeps the 6 just set, while the
    // text count still goes from 1 to 0.
    replot_text.ireplotxt = 1;
    replot_clear();
    EXPECT_EQ(getnam("LINTYP"), 6);
    EXPECT_EQ(replot_text.ireplotxt, 0);
}

}  // namespace
