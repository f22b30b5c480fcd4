// create_first_tables: the numeric table, the scalar data tables, the text table and the
// constants PI and E, made by initialize_orvanda at start-up.
#include "store/store_init.h"

#include <cstring>

#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/text_table.h"

namespace {

// Empties the variable store, then builds it up again until put_variable can work on it. The
// release half frees blocks by the counts kept in the two global table structures, so a count of
// zero means there is nothing to free. The constants come last because they are stored through the
// finished tables.
constexpr int first_table_bytes = 512;
constexpr int first_scalar_slots = 64;
constexpr std::string_view routine = "INITIALIZE_ORVANDA routine";

// Removes every variable and releases the tables, so that a second call starts afresh.
int release_tables() {
    NumericVariables& nv = numeric_variables;
    TextVariables& tv = text_variables;
    for (const int kind : {-1, -2, -4, -8})
        if (delete_variable(kind) != 0) return 1;
    // Must run while the text table still exists, since its entries hold the addresses of the
    // arrays to free; the table's own block stays and is freed below.
    if (delete_text_variable(-1) != 0) return 1;
    if (nv.varalc > 0 && chsize(nv.varadr, nv.varalc, 0, 1) != 0) return 1;
    if (nv.tscal > 0 && (chsize(nv.ascal, nv.tscal, 0, 8) != 0 || chsize(nv.escal, nv.tscal, 0, 1) != 0)) return 1;
    if (tv.tvaralc > 0 && chsize(tv.tvaradr, tv.tvaralc, 0, 1) != 0) return 1;
    nv = NumericVariables{};
    tv = TextVariables{};
    return 0;
}

}  // namespace

int create_first_tables() {
    if (release_tables() != 0) return 1;
    NumericVariables& nv = numeric_variables;
    nv.varlen = static_cast<std::int32_t>(sizeof(numeric_variable_entry));
    if (chsize(nv.varadr, 0, first_table_bytes, 1) != 0) return 1;
    std::memset(l1_ptr(nv.varadr), 0, first_table_bytes);
    nv.varalc = first_table_bytes;
    numeric_names_changed();
    if (chsize(nv.ascal, 0, first_scalar_slots, 8) != 0) return 1;
    if (chsize(nv.escal, 0, first_scalar_slots, 1) != 0) return 1;
    // 64 slots of 8 bytes, 512 bytes in all; the other array has one byte for each slot.
    std::memset(r8_ptr(nv.ascal), 0, first_scalar_slots * sizeof(double));
    std::memset(l1_ptr(nv.escal), 0, first_scalar_slots);
    nv.tscal = first_scalar_slots;
    text_variables.tvarlen = static_cast<std::int32_t>(sizeof(text_variable_entry));
    // The name index may still describe the released table, so the next look-up has to rebuild it.
    text_names_changed();

    const IndexSpec none;
    constexpr std::string_view line = "pre-defined constant";
    if (put_variable("PI", 0, none, none, none, 0, 3.141592653589793, 0, 0, 0, 0, line, routine) != 0) return 1;
    return put_variable("E", 0, none, none, none, 0, 2.718281828459045, 0, 0, 0, 0, line, routine);
}
