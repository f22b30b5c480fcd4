// The plotting-symbol settings of SET PCHAR: a single symbol, size, colour and angle, or
// per-point arrays of them in the dynamic array space (owned here). Written by SET PCHAR,
// read by GRAPH and GET, reset by initialize_orvanda.
#pragma once

#include <cstdint>

#include "platform/fixed_text.h"

struct PcharC {
    std::int32_t numpchar = 0;   // points covered by the per-point arrays (0: none)
    std::int32_t initpchar = 0;  // pool byte address of the symbol array (1-byte integers)
    std::int32_t ntold = 0;      // its element count
    std::int32_t ipchar = 0;     // the single plotting symbol
    std::int32_t initpcsz = 0;   // pool address of the size array (4-byte reals)
    std::int32_t nsold = 0;
    float pcsz = 0.0f;           // the single symbol size
    std::int32_t initpccol = 0;  // pool byte address of the colour array (1-byte integers)
    std::int32_t ncold = 0;
    std::int32_t ipcol = 0;      // the single symbol colour
    std::int32_t initpcang = 0;  // pool address of the angle array (4-byte reals)
    std::int32_t naold = 0;
    float pcang = 0.0f;          // the single symbol angle
    bool szflg = false, clflg = false, agflg = false;  // a size, a colour, an angle was given
    FixedText<255> oldpchar, oldpcsz, oldpccol, oldpcang;  // texts shown at the next prompt
};
constinit inline PcharC pchar_c;
