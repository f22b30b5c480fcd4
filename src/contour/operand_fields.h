// Operand fields of the contour-family commands (CONTOUR, DENSITY, GRID, SURFACE, SLICES,
// 3DPLOT): a field beyond the last one typed is made an empty field, so that the fetch
// services take its default or prompt for it; a matrix or vector operand read from its
// field or asked for at the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// A numeric operand: its kind (0 scalar, 1 vector, 2 matrix), value or pool address (a
// temporary array of the command, or a variable's own data that the command only reads: see
// borrow_named_matrix), extents.
struct PlotOperand {
    int nd = 0;
    double scalar = 0.0;
    std::int32_t address = 0;
    int n1 = 0;
    int n2 = 0;
};

// Prompting is off in batch mode and with NOPROMPT: a missing operand is then an error.
bool plot_prompting_off();

// Field f (1-based) evaluated as a matrix or vector into o; an empty field is asked for as
// `what` (missing: the error when prompting is off), a scalar, tensor or failed reference
// asked again. text: the operand as typed. 0, or 1 (after a message, or an empty answer).
[[nodiscard]] int read_plot_operand(std::string_view routine, int f, std::string_view missing, std::string_view what,
                                    PlotOperand& o, std::string& text);

// Field f (1-based), when it plainly names a matrix, taken as that matrix's own data (the
// command must only read it: a copy of a big one costs a good part of drawing it), with text
// the name; false, o and text untouched, for any other field.
[[nodiscard]] bool borrow_named_matrix(int f, PlotOperand& o, std::string& text);

// o made the vector 1, 2, ..., n in temporary space. 0, or 1 after a message.
[[nodiscard]] int counting_vector(int n, PlotOperand& o);
