// The parsed command line: the one record every command reads its fields and qualifiers from.
// Filled by parse_input_line (interp/parser.h); read by the dispatcher, the prompting code,
// the argument fetch of the variable store and every command routine.
// Indexing: field i (1-based in messages and in the text) is index i-1 here; qualifier j of
// field i is qualifiers[i-1][j-1] with its length lenql[i-1][j-1].
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

inline constexpr int max_fields = 50;           // fields in one line
inline constexpr int max_qualifiers = 10;       // qualifiers on one field
inline constexpr int qualifier_width = 60;      // characters in one qualifier
inline constexpr int field_width = 1024;        // characters in one field's text
inline constexpr int line_width = 1024;         // characters in one command line

// Field types held in itype.
inline constexpr int field_empty = 0;
inline constexpr int field_number = 1;
inline constexpr int field_text = 2;
inline constexpr int field_equal = 3;  // "=" or IFF

struct ParseInputLine {
    std::array<double, max_fields> reals{};  // value of each field of type 1
    std::array<int, max_fields> lenst{};     // length of each field's text
    std::array<int, max_fields> itype{};     // 0 empty, 1 number, 2 text, 3 "=" or IFF
    std::array<int, max_fields> nqual{};     // number of qualifiers of each field
    std::array<std::array<int, max_qualifiers>, max_fields> lenql{};  // [field][qualifier] lengths
    // On entry to the parser: how many fields may be added; on return: the number of fields.
    int nfld = 0;
    // On entry: fields already present that stay (new ones are appended); 0 on every return.
    int nfld_start = 0;
    // [field][qualifier]: upper case, without the "\"; blank beyond its length, and the slots
    // from nqual on empty (only the parser writes qualifiers).
    std::array<std::array<FixedText<qualifier_width>, max_qualifiers>, max_fields> qualifiers{};
    std::array<FieldText<field_width>, max_fields> strings{};  // each field as typed
    FieldText<line_width> line_in;                              // the line last given to the parser
};

constinit inline ParseInputLine parseinputline;
