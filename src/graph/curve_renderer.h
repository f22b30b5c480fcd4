// The curve renderer orvanda_vxlt and the arrays of one curve: a line with symbols, error
// bars and an area fill, or one of the four histogram styles (HISTYP 1..4), drawn into the
// current graph after the axes have been scaled. Called only by the data-drawing entry
// (data_drawing.h), through which every plotting command draws.
#pragma once

#include <cstdint>

// One curve in the dynamic array space, by pool address (element i from 1). x, y and the
// error arrays are 8-byte reals; the per-point arrays are 1-byte signed symbol codes (fill
// codes of bar histograms), 4-byte real size factors (bar-width factors), 1-byte signed
// logical colours and 4-byte real angles in degrees. The attribute MASK says which
// per-point arrays are read (-1 symbols, -2 also sizes, -3 also colours, -4 also angles)
// and ERRBAR which error arrays; the others may hold any address.
struct CurveArrays {
    std::int32_t initx = 0;
    std::int32_t initxe1 = 0;
    std::int32_t initxe2 = 0;
    std::int32_t inity = 0;
    std::int32_t initye1 = 0;
    std::int32_t initye2 = 0;
    std::int32_t npt = 0;
    std::int32_t ichar = 0;   // symbol codes
    std::int32_t isizpt = 0;  // size factors
    std::int32_t icolpt = 0;  // logical colours
    std::int32_t iangpt = 0;  // angles
};

// Draws the curve. 0 when finished (or nothing had to be drawn: axes not yet scaled, an
// empty axis range), 1 when it stopped on the interrupt flag. ERRBAR is 0 afterwards.
[[nodiscard]] int orvanda_vxlt(const CurveArrays& curve);
