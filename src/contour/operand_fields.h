// Operand fields of SURFACE and SLICES: a field beyond the last one typed is made an empty
// field, so that the fetch services take its default or prompt for it.
#pragma once

#include <cstddef>
#include <string_view>

#include "interp/parsed_line.h"

// The 0-based index of field f (1-based), opened as an empty field when not typed.
inline std::size_t open_operand_field(int f) {
    ParseInputLine& p = parseinputline;
    for (int k = p.nfld + 1; k <= f; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        p.itype[i] = field_empty;
        p.lenst[i] = 0;
        p.strings[i] = std::string_view{};
    }
    if (p.nfld < f) p.nfld = f;
    return static_cast<std::size_t>(f - 1);
}
