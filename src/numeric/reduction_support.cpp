// Field readers and result stores of the data-reduction commands: thin wrappers over the
// variable store's fetch, output-target and put_variable operations that keep each
// command's echo line. Called by sort_command.cpp, statistics_command.cpp, bin_command.cpp
// and the other reduction commands.
#include "numeric/reduction_support.h"

#include "core/sysutil.h"
#include "interp/messages.h"
#include "interp/parsed_line.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <cctype>

namespace numeric::reduce {

// Connects the reduction commands to the parsed input line and the variable store. The fetch
// routines turn a 1-based field number into data and add the field's text to the caller's echo
// line once the fetch has succeeded. A target is parsed into a Target first and handed to one of
// the store routines when the result is ready. Status results are 0 for success and 1 after a
// message, so callers can return at once. Temporary arrays live until a command's TempSpaceGuard
// goes out of scope and this destructor runs.
TempSpaceGuard::~TempSpaceGuard() { delete_temp_space(); }

namespace {

// Turns a 1-based field number into an array index. Zero would wrap round to a huge index, so k
// has to be on the line already.
std::size_t at(int k) { return static_cast<std::size_t>(k - 1); }
bool on_line(int k) { return k >= 1 && k <= max_fields; }

// The upper-cased name when text is a plain variable name, else empty.
std::string plain_name(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    const std::string_view name = text.substr(first, last - first + 1);
    // The cast to unsigned char is needed because isalpha is undefined for negative char values.
    if (name.size() > static_cast<std::size_t>(max_name_length) || std::isalpha(static_cast<unsigned char>(name[0])) == 0)
        return {};
    std::string upper;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // An index, operator or inner blank makes the text more than a plain name. The empty
        // result then sends the field through the general fetch instead.
        if (std::isalnum(u) == 0 && c != '_' && c != '$') return {};
        upper += static_cast<char>(std::toupper(u));
    }
    return upper;
}

}  // namespace

std::string field_string(int k) {
    if (!on_line(k)) return {};
    const ParseInputLine& p = parseinputline;
    // The stored length is clamped to the field width, so a bad length can neither go negative nor
    // reach past the field's text.
    const int n = std::clamp(p.lenst[at(k)], 0, field_width);
    return std::string(p.strings[at(k)].view().substr(0, static_cast<std::size_t>(n)));
}

int field_kind(int k) { return store_cmd::field_type(k); }

int fail(std::string_view routine, std::string_view text) {
    error_message(routine, text);
    return 1;
}

int fetch_vector(std::string_view routine, int k, std::string_view what, std::int32_t& addr, int& n, std::string& echo) {
    if (!on_line(k)) return fail(routine, std::string(what) + " not entered");
    ParseInputLine& p = parseinputline;
    if (get_vector(p.strings[at(k)], p.lenst[at(k)], field_kind(k), routine, what, addr, n) != 0) return 1;
    // The field is read again after the fetch because a prompt may have filled it in, and the echo
    // must show what was used.
    echo += " " + field_string(k);
    return 0;
}

int fetch_vector_copy(std::string_view routine, int k, std::string_view what, std::vector<double>& v,
                      std::string& echo) {
    ParseInputLine& p = parseinputline;
    // Raises the field count so that field k counts as part of the line. There is no on_line test
    // here, so k must lie between 1 and max_fields.
    if (p.nfld < k) p.nfld = k;
    std::int32_t address = 0;
    int n = 0;
    if (get_vector(p.strings[at(k)], p.lenst[at(k)], p.itype[at(k)], routine, what, address, n) != 0) return 1;
    // The values move into the caller's own vector, so they outlast the release of temporary
    // space.
    v.assign(r8_ptr(address), r8_ptr(address) + n);
    echo += " " + store_cmd::field(k);
    return 0;
}

const double* whole_vector_in_field(int k, int& n) {
    if (field_kind(k) != field_text) return nullptr;
    const std::string name = plain_name(field_string(k));
    const int slot = name.empty() ? 0 : find_numeric_variable(name);
    // The tests run left to right, so the table is looked at only for a positive slot. On a null
    // return n is left untouched.
    if (slot <= 0 || numeric_entry(slot).kind != kind_vector || numeric_entry(slot).size1 <= 0) return nullptr;
    const numeric_variable_entry& e = numeric_entry(slot);
    n = e.size1;
    return r8_ptr(e.data);
}

// Tries the variable's own data first and falls back to fetch_vector for expressions, indexed
// names and empty fields. The caller cannot tell which one it got, so it must treat data as
// read-only either way.
int fetch_vector_readonly(std::string_view routine, int k, std::string_view what, const double*& data, int& n,
                          std::string& echo) {
    if (const double* own = whole_vector_in_field(k, n); own != nullptr) {
        data = own;
        echo += " " + field_string(k);
        return 0;
    }
    std::int32_t addr = 0;
    if (fetch_vector(routine, k, what, addr, n, echo) != 0) return 1;
    data = r8_ptr(addr);
    return 0;
}

int fetch_matrix(std::string_view routine, int k, std::string_view what, std::int32_t& addr, int& nrow, int& ncol,
                 std::string& echo) {
    if (!on_line(k)) return fail(routine, std::string(what) + " not entered");
    ParseInputLine& p = parseinputline;
    if (get_matrix(p.strings[at(k)], p.lenst[at(k)], field_kind(k), routine, what, addr, nrow, ncol) != 0) return 1;
    echo += " " + field_string(k);
    return 0;
}

int fetch_scalar(std::string_view routine, int k, std::string_view what, double& value, bool& given, bool has_default,
                 double default_value, std::string& echo) {
    // Beyond the last possible field there is nothing to prompt for, so the default is taken or
    // the call fails before any array is indexed.
    if (!on_line(k)) {
        given = false;
        if (has_default) {
            value = default_value;
            return 0;
        }
        return fail(routine, std::string(what) + " not entered");
    }
    ParseInputLine& p = parseinputline;
    // The number already parsed from the field is put in value before get_scalar is called with
    // it.
    value = p.reals[at(k)];
    if (get_scalar(p.strings[at(k)], p.lenst[at(k)], value, field_kind(k), routine, what, given, has_default,
                   default_value) != 0)
        return 1;
    // A default that was taken stays out of the echo, while a required value is echoed even if it
    // came from a prompt.
    if (given || !has_default) echo += " " + field_string(k);
    return 0;
}

int parse_target_text(std::string_view routine, std::string_view text, Target& t) {
    int index = 0;
    int ier = 0;
    get_output_variable(text, index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
    if (ier == -200)
        return fail(routine, store_cmd::parsed_name() + " is a text variable: a number cannot be stored in it");
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    // The name is copied out straight after the parse, since parsed_name() takes no argument and a
    // later parse could change its answer.
    t.name = store_cmd::parsed_name();
    return 0;
}

int parse_target(std::string_view routine, int k, Target& t) { return parse_target_text(routine, field_string(k), t); }

int store_vector(std::string_view routine, const Target& t, std::int32_t addr, int n, int order, std::string_view echo) {
    return put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, 1, 0.0, addr, n, order, 0, echo, routine);
}

// Passes 2 as the dimension and ncol in the position where store_vector passes its order value.
int store_matrix(std::string_view routine, const Target& t, std::int32_t addr, int nrow, int ncol,
                 std::string_view echo) {
    return put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, 2, 0.0, addr, nrow, ncol, 0, echo, routine);
}

int store_scalar(std::string_view routine, const Target& t, double value, std::string_view echo) {
    return put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, 0, value, 0, 0, 0, 0, echo, routine);
}

int zeroed_array(std::string_view routine, std::int64_t n, std::int32_t& addr) {
    // The size is tested first, so an empty request never reaches the allocator. Both cases give
    // the same message.
    if (n < 1 || get_temp_space(addr, n, 8) != 0) return fail(routine, "allocating dynamic array space");
    // Callers such as REBIN add into the array with +=, so it has to start at zero.
    std::fill(r8_ptr(addr), r8_ptr(addr) + n, 0.0);
    return 0;
}

// 2.5 gives 3 and 2.4 gives 2. Truncation goes towards zero, so -1.2 becomes 0 and only values of
// -1.5 or below come out negative.
int rounded_count(double v) { return saturated_int(v + 0.5); }

}  // namespace numeric::reduce
