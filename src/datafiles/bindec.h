// Binary record prescriptions such as "(I4,2R8,X4,L1)": the byte layout of one unformatted
// record, checked and expanded into a flat list of fields. Called by the READ readers for
// READ\BINARY; messages go out under "READ".
#pragma once

#include <span>
#include <string_view>

// Type codes of the expanded fields.
inline constexpr int binary_i1 = 1;
inline constexpr int binary_i2 = 2;
inline constexpr int binary_i4 = 3;
inline constexpr int binary_r4 = 4;
inline constexpr int binary_r8 = 5;
inline constexpr int binary_l1 = 7;
inline constexpr int binary_l4 = 8;
inline constexpr int binary_a = 9;

// Expands the prescription fmt (upper case) into at most nrmax fields: field k lies at the
// 1-based byte kread[k] of the record and has type code iform[k] (both spans hold nrmax
// elements); mxlen is the number of bytes a record must have. 0, or 1 after the report.
[[nodiscard]] int bindec(std::string_view fmt, int nrmax, int& nread, std::span<int> kread, std::span<int> iform,
                         int& mxlen);
