// SCALAR, VECTOR and MATRIX: declare numeric variables by name and shape (one routine,
// `variable`), set a scalar's FIT status, resize vectors and reshape matrices in place.
// Called by the dispatcher's front ends after the line has been parsed and completed.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/qualifier_registry.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/variable_commands.h"

namespace {

using store_cmd::field;
using store_cmd::field_type;

// Indexed by the kind passed to variable(), so the order must follow the values of kind_scalar,
// kind_vector and kind_matrix.
constexpr std::array<std::string_view, 3> command_names{"SCALAR", "VECTOR", "MATRIX"};

constexpr std::string_view msg_make_vector = "creating dynamic array space for the data for a vector";
constexpr std::string_view msg_make_matrix = "creating dynamic array space for the data for a matrix";
constexpr std::string_view msg_alter_vector = "altering dynamic array space for the data for a vector";
// Also reported when the work array for a MATRIX line cannot be had.
constexpr std::string_view msg_alter_matrix = "altering dynamic array space for the data for a matrix";

// What one SCALAR, VECTOR or MATRIX line asks for.
struct Declaration {
    // One of kind_scalar, kind_vector or kind_matrix; it selects the branch in read_declaration
    // and declare.
    int kind = 0;
    std::string_view command;
    std::string echo;                // the history line and stack record
    int status = status_fixed;       // SCALAR: the status to set
    // A name typed twice is kept twice; its second declaration then finds the variable made by the
    // first.
    std::vector<std::string> names;  // parsed names, upper case
    int rows = 0;                    // VECTOR: the length
    int columns = 0;
    // Shared by all the matrices of the line, which have the same shape.
    std::int32_t work = 0;           // MATRIX: rows x columns work array
};

// read_scalar_qualifiers picks these by position, so DUMMY must stay first and VARY second.
constexpr std::array<std::string_view, 2> scalar_qualifiers{"DUMMY", "VARY"};
const QualifierRegistration scalar_registered{"SCALAR", scalar_qualifiers};

// SCALAR's qualifiers: the last recognised DUMMY or VARY form decides the status.
void read_scalar_qualifiers(Declaration& d) {
    // With \VARY followed by \-DUMMY the scalar ends up fixed, since a negated form of either word
    // sets status_fixed. An unknown qualifier only draws a warning and stays out of the echo.
    for (int j = 0; j < store_cmd::qualifier_count(); ++j) {
        const store_cmd::Qualifier q = store_cmd::qualifier(j);
        if (store_cmd::leading_part(q.bare, scalar_qualifiers[0])) {
            d.status = q.negated ? status_fixed : status_dummy;
        } else if (store_cmd::leading_part(q.bare, scalar_qualifiers[1])) {
            d.status = q.negated ? status_fixed : status_vary;
        } else {
            warning_message(d.command, "unknown qualifier: " + q.typed);
            continue;
        }
        d.echo += "\\" + q.typed;
    }
}

// Checks and parses every name field before anything is made.
int read_names(Declaration& d, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (field_type(i) != field_text) {
            error_message(d.command, "expecting variable name in field " + std::to_string(i));
            return 1;
        }
        // Taken before the field is overwritten below: the echo keeps the text as typed, while the
        // field receives the parsed name.
        const std::string typed = field(i);
        int index = 0;
        int ngroups = 0;
        IndexSpec s1, s2, s3;
        int ier = 0;
        get_output_variable(typed, index, ngroups, s1, s2, s3, ier);
        // Two ways of finding indices: -200 is a text variable with indices, and ngroups above 0
        // is a name that parsed well but carries index groups.
        if (ier == -200 || (ier == 0 && ngroups > 0)) {
            error_message(d.command, "indices not allowed");
            return 1;
        }
        if (ier != 0) {
            get_variable_error(d.command, ier);
            return 1;
        }
        d.echo += " " + typed;
        // Must be read before the next get_output_variable call, which replaces the name held in
        // getvariableerror.
        const std::string name = store_cmd::parsed_name();
        const auto k = static_cast<std::size_t>(i - 1);
        parseinputline.strings[k] = name;
        parseinputline.lenst[k] = static_cast<int>(name.size());
        d.names.push_back(name);
    }
    return 0;
}

// One size field, truncated toward zero; its text joins the echo line.
int read_size(Declaration& d, int i, std::string_view what, int& size) {
    const auto k = static_cast<std::size_t>(i - 1);
    ParseInputLine& p = parseinputline;
    const std::string typed = field(i);
    // Noted before get_scalar, which is handed this same field's type and text.
    const bool number = p.itype[k] == field_number;
    double value = p.reals[k];
    bool given = false;
    if (get_scalar(p.strings[k], p.lenst[k], value, p.itype[k], d.command, what, given, false, 0.0) != 0) return 1;
    p.reals[k] = value;
    // The fraction is dropped, so 2.9 gives 2, and 0.5 gives 0, which check_size then rejects.
    size = saturated_int(value);
    // A number as typed; otherwise the field as evaluated, which is the answer when asked.
    d.echo += " " + (number ? typed : field(i));
    return 0;
}

// Passes only sizes of 1 or more, so the allocations and copies that follow never deal with an
// empty vector or matrix.
int check_size(std::string_view command, int size, std::string_view what) {
    if (size < 0) {
        error_message(command, std::string(what) + " < 0");
        return 1;
    }
    if (size == 0) {
        error_message(command, std::string(what) + " = 0");
        return 1;
    }
    return 0;
}

// A temporary array of count zeros; 0 after the message when none can be had.
std::int32_t zeros(std::int64_t count, std::string_view command, std::string_view message) {
    std::int32_t address = 0;
    if (get_zeroed_temp_space(address, count, 8) != 0) {
        error_message(command, message);
        return 0;
    }
    return address;
}

// For variables that already exist and are changed in place; new ones pass the same echo text to
// put_variable instead.
int keep_history(int slot, const Declaration& d) {
    return update_history(slot, false, 0, 0, 0, 0, d.echo, d.command);
}

// An existing scalar keeps its value and only changes status. Any other name, including one held
// by a vector or matrix, goes through put_variable with the value 1.
int declare_scalar(const Declaration& d, const std::string& name) {
    const int slot = find_numeric_variable(name);
    if (slot > 0 && numeric_entry(slot).kind == kind_scalar) {
        numeric_entry(slot).status = d.status;
        return keep_history(slot, d);
    }
    const IndexSpec none;
    if (put_variable(name, 0, none, none, none, kind_scalar, 1.0, 0, 0, 0, 0, d.echo, d.command) != 0) return 1;
    // put_variable returns only a status, so the slot is looked up by name afterwards.
    numeric_entry(find_numeric_variable(name)).status = d.status;
    return 0;
}

// Only the added tail is cleared, so this relies on chsize keeping the leading elements. Growing
// from 3 to 5 zeroes elements 4 and 5, which are 16 bytes from offset 3; shrinking clears nothing.
int resize_vector(const Declaration& d, int slot) {
    numeric_variable_entry& e = numeric_entry(slot);
    const std::int64_t old = std::max(e.size1, 0);
    // chsize works on a local copy of the address, so the entry is not assigned a new address or
    // size when it fails.
    std::int32_t data = e.data;
    if (chsize(data, old, d.rows, 8) != 0) {
        error_message(d.command, msg_alter_vector);
        return 1;
    }
    if (d.rows > old) std::memset(r8_ptr(data) + old, 0, static_cast<std::size_t>(d.rows - old) * 8);
    // Fetched again by slot, so the updates do not depend on the earlier reference still being
    // good after chsize.
    numeric_variable_entry& moved = numeric_entry(slot);
    moved.data = data;
    moved.size1 = d.rows;
    // The index range restarts at 1, whatever bounds the vector had before.
    moved.low1 = 1;
    moved.high1 = d.rows;
    moved.status = 0;
    return keep_history(slot, d);
}

// An existing vector is resized with its values; any other name gets a fresh array of zeros.
int declare_vector(const Declaration& d, const std::string& name) {
    const int slot = find_numeric_variable(name);
    if (slot > 0 && numeric_entry(slot).kind == kind_vector) return resize_vector(d, slot);
    const std::int32_t data = zeros(d.rows, d.command, msg_make_vector);
    // zeros has already given the message.
    if (data == 0) return 1;
    const IndexSpec none;
    return put_variable(name, 0, none, none, none, kind_vector, 0.0, data, d.rows, 0, 0, d.echo, d.command);
}

// The old matrix's elements by position, as far as both shapes reach; the rest zeros.
int reshape_matrix(const Declaration& d, int slot) {
    // Comes before the sizes and data address are read, so that those reads see the entry as this
    // call leaves it.
    settle_columns(numeric_entry(slot));
    numeric_variable_entry& e = numeric_entry(slot);
    const std::int64_t old_rows = std::max(e.size1, 0);
    const std::int64_t old_columns = std::max(e.size2, 0);
    // Multiplied in 64 bits: 50000 by 50000 is 2.5e9, too large for a 32-bit int.
    const std::int64_t count = std::int64_t{d.rows} * d.columns;
    double* work = r8_ptr(d.work);
    // Needed for each matrix, because the work array still holds the elements of the previous name
    // on the line.
    std::memset(work, 0, static_cast<std::size_t>(count) * 8);
    const std::int64_t rows = std::min<std::int64_t>(old_rows, d.rows);
    const std::int64_t columns = std::min<std::int64_t>(old_columns, d.columns);
    const double* old = r8_ptr(e.data);
    // Elements lie column by column, so a new row count moves every column after the first. Going
    // from 2 x 3 to 3 x 2 copies two columns of two elements: the second moves from offset 2 to
    // offset 3, and offsets 2 and 5 stay zero. Building this in the work array keeps old columns
    // from being overwritten before they are read.
    for (std::int64_t c = 0; c < columns; ++c)
        std::memcpy(work + c * d.rows, old + c * old_rows, static_cast<std::size_t>(rows) * 8);
    std::int32_t data = e.data;
    const std::int64_t old_count = old_rows * old_columns;
    const int status = old_count > 0 ? chsize(data, old_count, count, 8) : chsize(data, 0, count, 8);
    if (status != 0) {
        error_message(d.command, msg_alter_matrix);
        return 1;
    }
    // The whole block is rewritten from the work array, so the layout chsize leaves in it does not
    // matter.
    std::memcpy(r8_ptr(data), r8_ptr(d.work), static_cast<std::size_t>(count) * 8);
    numeric_variable_entry& moved = numeric_entry(slot);
    moved.data = data;
    moved.size1 = d.rows;
    moved.size2 = d.columns;
    moved.low1 = moved.low2 = 1;
    moved.high1 = d.rows;
    moved.high2 = d.columns;
    return keep_history(slot, d);
}

int declare_matrix(const Declaration& d, const std::string& name) {
    const int slot = find_numeric_variable(name);
    if (slot > 0 && numeric_entry(slot).kind == kind_matrix) return reshape_matrix(d, slot);
    const std::int32_t data = zeros(std::int64_t{d.rows} * d.columns, d.command, msg_make_matrix);
    if (data == 0) return 1;
    const IndexSpec none;
    return put_variable(name, 0, none, none, none, kind_matrix, 0.0, data, d.rows, d.columns, 0, d.echo, d.command);
}

// Everything up to the first variable made: field count, qualifiers, names and sizes.
int read_declaration(Declaration& d) {
    const int nfld = parseinputline.nfld;
    if (d.kind == kind_scalar) {
        if (nfld < 2) {
            error_message(d.command, "invalid syntax");
            return 1;
        }
        // Read before the names so that the echo has the qualifiers next to the command word, as
        // in SCALAR\VARY A B.
        read_scalar_qualifiers(d);
        return read_names(d, 2, nfld);
    }
    if (d.kind == kind_vector) {
        if (nfld < 3) {
            error_message(d.command, "syntax:  VECTOR x1 {x2 ...} n");
            return 1;
        }
        // The last field is the length and the rest are names: VECTOR A B 10 has nfld = 4, names
        // in fields 2 and 3, and the length in field 4.
        if (read_names(d, 2, nfld - 1) != 0) return 1;
        if (read_size(d, nfld, "length", d.rows) != 0) return 1;
        return check_size(d.command, d.rows, "vector length");
    }
    if (nfld < 4) {
        error_message(d.command, "syntax:  MATRIX m1 { m2 ... } nrows ncolms");
        return 1;
    }
    // The last two fields are the sizes: MATRIX M 3 4 has nfld = 4, its one name in field 2, rows
    // in field 3 and columns in field 4.
    if (read_names(d, 2, nfld - 2) != 0) return 1;
    if (read_size(d, nfld - 1, "number of rows", d.rows) != 0) return 1;
    // Tested before the columns are read, so a bad row count ends the command without evaluating
    // the next field.
    if (check_size(d.command, d.rows, "number of rows") != 0) return 1;
    if (read_size(d, nfld, "number of columns", d.columns) != 0) return 1;
    if (check_size(d.command, d.columns, "number of columns") != 0) return 1;
    // Taken once both sizes are known to be positive, and before any matrix is touched. It is
    // obtained even if every name turns out to be new.
    if (get_temp_space(d.work, std::int64_t{d.rows} * d.columns, 8) != 0) {
        error_message(d.command, msg_alter_matrix);
        return 1;
    }
    return 0;
}

// Names are handled in order and the first failure stops the loop; variables already declared from
// the same line stay as they are.
int declare(Declaration& d) {
    if (read_declaration(d) != 0) return 1;
    for (const std::string& name : d.names) {
        const int status = d.kind == kind_scalar   ? declare_scalar(d, name)
                           : d.kind == kind_vector ? declare_vector(d, name)
                                                   : declare_matrix(d, name);
        if (status != 0) return 1;
    }
    return 0;
}

}  // namespace

int variable(int kind) {
    Declaration d;
    // Keeps the index into command_names in range: -1 is treated as 0 and 5 as 2.
    d.kind = std::clamp(kind, 0, 2);
    d.command = command_names[static_cast<std::size_t>(d.kind)];
    d.echo = std::string(d.command);
    const int status = declare(d);
    // Runs before the status is tested, so temporary space is released after a failure too.
    delete_temp_space();
    if (status != 0) return 1;
    // Reached only on success; a failed line leaves field 1 alone and writes no stack record.
    store_cmd::set_echo_line(d.echo);
    write_stack_line(d.echo);
    return 0;
}
