// The REPLOT store: private copies of the curves GRAPH and ELLIPSE drew, with the
// attributes in force, the texts TEXT drew and the legend labels GRAPH drew, so a window's
// picture can be drawn again. Slot 0 of the curves holds the defaults put back into the
// attribute table when the store is cleared; items use slots 1..count. The member order
// and types of the three records are those of the save file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int max_replot = 700;  // slots 1..700

struct ReplotCommon {
    template <typename T>
    using Slots = std::array<T, max_replot + 1>;
    Slots<float> lintyp{};
    Slots<float> mask{};
    Slots<float> pmode{};
    Slots<float> histyp{};
    Slots<float> charsz{};
    Slots<float> error{};
    Slots<float> autopl{};
    Slots<float> colrs{};
    Slots<float> linthk{};
    Slots<std::int32_t> intx{};
    Slots<std::int32_t> intxe1{};
    Slots<std::int32_t> intxe2{};
    Slots<std::int32_t> inty{};
    Slots<std::int32_t> intye1{};
    Slots<std::int32_t> intye2{};
    std::int32_t ireplot = 0;  // number of stored curves
    Slots<std::int32_t> intpccol{};
    Slots<std::int32_t> intpcsz{};
    Slots<std::int32_t> intpc{};
    Slots<std::int32_t> numrepl{};
    Slots<std::int32_t> intpcang{};
    Slots<std::int32_t> repwind{};
    Slots<bool> xe1r{}, xe2r{}, ye1r{}, ye2r{};
    Slots<bool> ptr{}, szr{}, clr{}, agr{};
    Slots<FixedText<4>> hexchar;
    Slots<std::int32_t> xlablen{}, ylablen{};
    Slots<FixedText<255>> xlabels, ylabels;
};
constinit inline ReplotCommon replot_common;

// The texts drawn by TEXT, at most max_replot.
struct ReplotText {
    template <typename T>
    using Slots = std::array<T, max_replot + 1>;
    Slots<float> txtcolr_save{};  // COLOUR of the text
    Slots<float> cursor_save{};   // justification to redraw with, never positive
    Slots<float> xloc_save{}, yloc_save{};  // graph units when txtgr_save, else % of the window
    Slots<float> txthit_save{};   // plot units when txtgr_save, else % of the window height
    Slots<float> txtang_save{};
    Slots<float> ymin_save{}, ymax_save{};  // the y data range when the text was drawn
    Slots<float> linthk_save{};
    Slots<std::int32_t> lentext_save{};
    Slots<std::int32_t> txtwind{};
    std::int32_t ireplotxt = 0;  // number of stored texts
    Slots<bool> txtgr_save{};
    Slots<FixedText<1024>> text_save;
    // The serial number of the erasable-text entry drawn with it (0 for none); in memory
    // only, not in the save file.
    Slots<std::uint32_t> txtserial{};
};
constinit inline ReplotText replot_text;

// The legend labels drawn by GRAPH, at most max_replot.
struct LegendReplot {
    template <typename T>
    using Slots = std::array<T, max_replot + 1>;
    std::int32_t ileg_replot = 0;          // number of stored labels
    Slots<std::int32_t> len_lbl_replot{};  // label length, at most 255
    Slots<std::int32_t> ipt{};             // curve slot the label belongs to
    Slots<std::int32_t> leg_nsym_replot{};  // sample symbols drawn with the label
    Slots<std::int32_t> legwind{};         // window number
    Slots<FixedText<255>> lbl_replot;
};
constinit inline LegendReplot legend_replot;

// The arrays a drawing command hands to replot_store: pool addresses of the caller's
// arrays (x, y and errors 8-byte reals; symbols and colours 1-byte; sizes and angles
// 4-byte reals), each optional one with its flag.
struct ReplotArrays {
    std::int32_t x = 0, y = 0;
    bool xe1 = false, xe2 = false, ye1 = false, ye2 = false;
    std::int32_t xe1_at = 0, xe2_at = 0, ye1_at = 0, ye2_at = 0;
    bool symbols = false, sizes = false, colours = false, angles = false;
    std::int32_t symbols_at = 0, sizes_at = 0, colours_at = 0, angles_at = 0;
    bool symbols_zero = false;  // the symbol codes are all zero (stored as zeros, not copied)
    // For a legend label without data: the elements the per-point arrays really hold.
    std::int32_t held = 0;
};

// Stores a drawn curve of n points (n 0: a legend label without data) with the
// attributes in force. 0, also when the store is full (after its message) or a label
// finds the window's legend off; 1 after "creating dynamic array space (99n)" under the
// command's name, with nothing stored.
[[nodiscard]] int replot_store(std::string_view command, int mask, int histyp, int error_mode, int autopl,
                               const ReplotArrays& arrays, std::int32_t n);
