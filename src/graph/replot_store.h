// The REPLOT store: private copies of the curves GRAPH and ELLIPSE drew, with the
// attributes in force, so a window's picture can be drawn again. Slot 0 holds the
// defaults put back into the attribute table when the store is cleared; curves use
// slots 1..ireplot. The member order and types are those of the save file.
#pragma once

#include <array>
#include <cstdint>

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
inline ReplotCommon replot_common;

// The legend labels drawn with the stored curves (slots 1..ileg_replot; slot 0 unused), so a
// window's legend can be drawn again.
struct LegendReplot {
    template <typename T>
    using Slots = std::array<T, max_replot + 1>;
    std::int32_t ileg_replot = 0;           // number of stored labels
    Slots<std::int32_t> len_lbl_replot{};   // label length, at most 255
    Slots<std::int32_t> ipt{};              // slot of the curve the label belongs to
    Slots<std::int32_t> leg_nsym_replot{};  // sample symbols drawn with the label
    Slots<std::int32_t> legwind{};          // window number
    Slots<FixedText<255>> lbl_replot;
};
inline LegendReplot legend_replot;
