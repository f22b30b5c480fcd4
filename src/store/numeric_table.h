// The numeric variable table and the scalar data table: named scalars, vectors and matrices
// of 8-byte reals with their histories. put_variable stores every numeric result; the
// evaluator, SHOW, FIT and SAVE read the tables directly through the accessors below.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"
#include "store/index_spec.h"
#include "store/pool.h"

inline constexpr int max_name_length = 32;

// Variable kinds (the `kind` member) and scalar statuses (the `status` member of a scalar).
inline constexpr int kind_scalar = 0;
inline constexpr int kind_vector = 1;
inline constexpr int kind_matrix = 2;
inline constexpr int kind_tensor = 3;
inline constexpr int status_vary = 1;
inline constexpr int status_fixed = 0;
inline constexpr int status_dummy = -1;

// One slot of the numeric table. The name keeps all 32 characters apart from the status
// word; the save file encodes the entry field by field.
struct numeric_variable_entry {
    std::int32_t name_length = 0;  // 0 marks a free slot
    std::int32_t reserved = 0;
    FixedText<max_name_length> name;  // upper case, name_length characters significant
    std::int32_t status = 0;  // scalar: 1 VARY, 0 FIXED, -1 DUMMY; vector: order flag 0, -1 ascending, -2 descending
    std::int32_t kind = 0;    // 0 scalar, 1 vector, 2 matrix, 3 three-dimensional
    std::int32_t data = 0;    // scalar: its slot in the scalar data table; else pool address of the data
    std::int32_t size1 = 0;   // vector length, or matrix rows
    std::int32_t size2 = 0;   // matrix columns
    std::int32_t size3 = 0;   // third extent
    std::int32_t low1 = 0;    // lowest row (vector element) index
    std::int32_t low2 = 0;    // lowest column index
    std::int32_t low3 = 0;    // lowest third index
    std::int32_t high1 = 0;   // highest row (vector element) index
    std::int32_t high2 = 0;   // highest column index
    std::int32_t high3 = 0;   // highest third index
    std::int32_t history_lines = 0;    // history line count, newest line first
    std::int32_t history_chars = 0;    // history character count (sum of the line lengths)
    std::int32_t history_lengths = 0;  // pool address of the line lengths (4-byte), 0 when none
    std::int32_t history_text = 0;     // pool address of the characters (1-byte), 0 when none
};

// Header of the numeric table (in the pool, 1-byte view) and of the scalar data tables.
// Stores move the tables: re-read varadr, ascal and escal after every store.
struct NumericVariables {
    std::int32_t varalc = 0;  // bytes allocated for the table (a multiple of 512)
    std::int32_t varadr = 0;  // pool address of the table, 1-byte view
    std::int32_t varlen = 0;  // bytes per slot
    std::int32_t varnum = 0;  // defined variables
    std::int32_t varmax = 0;  // slots ever used; slots 1..varmax are searched
    std::int32_t tscal = 0;   // slots of the scalar data table (a multiple of 64)
    std::int32_t nscal = 0;   // scalar slots in use
    std::int32_t ascal = 0;   // pool address of the scalar values (8-byte reals)
    std::int32_t escal = 0;   // pool address of the in-use bytes (1 a slot)
};
constinit inline NumericVariables numeric_variables;

// Slot i (1-based) of the numeric table.
inline numeric_variable_entry& numeric_entry(int i) {
    return *reinterpret_cast<numeric_variable_entry*>(
        pool_origin + numeric_variables.varadr + std::int64_t{i - 1} * numeric_variables.varlen);
}
// Value and in-use byte of scalar slot s (1-based).
inline double& scalar_value(int s) { return r8d(std::int64_t{numeric_variables.ascal} + s); }
inline char& scalar_in_use(int s) { return l1d(std::int64_t{numeric_variables.escal} + s); }

// The slot of the numeric variable called name (exact length and characters), 0 if none.
// Names are found through an index; code that writes a slot's name other than through the
// stores here (RENAME) calls numeric_names_changed afterwards.
int find_numeric_variable(std::string_view name);
void numeric_names_changed();

// Creates or replaces the numeric variable `name` (upper case, checked by the caller), wholly
// (dima 0) or the elements that spec1 (dima 1, a vector) or spec1 and spec2 (dima 2, a
// matrix) address. The value is the scalar valx (dimx 0), or nrowx 8-byte reals at adrx
// (dimx 1) or an nrowx by ncolx matrix by columns at adrx (dimx 2); for a whole vector ncolx
// is the order flag to record. A listed temporary array of exactly the value's size is
// adopted instead of copied. line is the history line; failures are reported under mess
// and give 1, leaving every existing variable as it was. spec3 and nplnx are not used.
[[nodiscard]] int put_variable(std::string_view name, int dima, const IndexSpec& spec1,
                               const IndexSpec& spec2, const IndexSpec& spec3, int dimx, double valx,
                               std::int32_t adrx, std::int32_t nrowx, std::int32_t ncolx,
                               std::int32_t nplnx, std::string_view line, std::string_view mess);

// Changes made to any variable's history (and to the whole table at once): every new set of
// history arrays counts one.
struct HistoryChanges {
    std::uint64_t count = 0;
};
constinit inline HistoryChanges history_changes;
inline void note_history_change() { ++history_changes.count; }

// What a kept store knows of its variable's history: that it held only the store's line when
// the count of history changes was `changes` and the most lines kept history_max.
struct KeptHistory {
    std::uint64_t changes = 0;
    std::int32_t history_max = -1;
};

// The store of a whole scalar value into slot, an existing scalar variable, for a caller that
// knows the slot (a statement that a script loop runs again): value and status as put_variable
// sets them, and line recorded in the history as put_variable records it; when the history
// already holds only that line (the record would leave it as it is) it is not built again,
// and known remembers that until a history changes. 0, or 1 as update_history.
[[nodiscard]] int store_kept_scalar(int slot, double value, std::string_view line, std::string_view mess,
                                    KeptHistory& known);

// A matrix grown by rows keeps room between its columns, so that the next rows go in where it
// lies: its columns then start numeric_lead(e) elements apart, not size1. Element reads may
// take that into account; everything else that reads a matrix's data whole calls
// settle_columns first, which closes the columns up where they lie (it allocates nothing and
// cannot fail), so that element (r, c) is data element (r - low1 + 1) + size1 * (c - low2).
void settle_columns(const numeric_variable_entry& e);
std::int64_t numeric_lead(const numeric_variable_entry& e);

// Deletes slot k (k >= 1), or every variable of one kind: -1 vectors, -2 scalars,
// -4 matrices, -8 three-dimensional arrays; other k do nothing. 0, or 1 after a message.
[[nodiscard]] int delete_variable(int k);

// Records line as the newest history line of slot `slot`. newvar: the slot was made by this
// store; then h1 > 0 carries an old history of h1 lines and h2 characters whose line
// lengths and characters are the arrays at h3 and h4 (plain pool arrays, freed here).
// Lines beyond history_max are dropped, oldest first; an existing variable changes only
// while history_flag is on. 0, or 1 when an old array cannot be freed.
[[nodiscard]] int update_history(int slot, bool newvar, std::int32_t h1, std::int32_t h2, std::int32_t h3,
                                 std::int32_t h4, std::string_view line, std::string_view mess);
