// The readers' variable maker: staging, the pool arrays taken up front, namesakes deleted.
#include "foreign/foreign_variables.h"

#include <algorithm>
#include <cstring>

#include "interp/messages.h"
#include "platform/int_conv.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace {

// A lookup result of 0 or less means no such variable. The numeric table goes first, and a failed
// deletion there returns before the text table is looked at.
int delete_namesakes(std::string_view name) {
    if (const int k = find_numeric_variable(name); k > 0 && delete_variable(k) != 0) return 1;
    if (const int k = find_text_variable(name); k > 0 && delete_text_variable(k) != 0) return 1;
    return 0;
}

}  // namespace

// The namesakes go before the new variable is made, so a failure in put_variable does not bring
// them back. Any kind other than 0 or 1 is made as a matrix.
int put_quamb_variable(std::string_view name, int kind, double value, std::int32_t address, std::int32_t rows,
                       std::int32_t columns, std::string_view history, std::string_view mess) {
    if (delete_namesakes(name) != 0) return 1;
    const IndexSpec none;
    if (kind == 0) return put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, history, mess);
    if (kind == 1) return put_variable(name, 0, none, none, none, 1, 0.0, address, rows, 0, 0, history, mess);
    return put_variable(name, 0, none, none, none, 2, 0.0, address, rows, columns, 0, history, mess);
}

void StagedVariables::scalar(std::string name, double value) {
    Staged s;
    s.name = std::move(name);
    s.value = value;
    staged_.push_back(std::move(s));
}

void StagedVariables::vector(std::string name, std::vector<double> values) {
    Staged s;
    s.name = std::move(name);
    s.kind = 1;
    // The count must be read before the next line moves the values away.
    s.rows = saturated_narrow<std::int32_t>(values.size());
    s.values = std::move(values);
    staged_.push_back(std::move(s));
}

void StagedVariables::matrix(std::string name, std::vector<double> values, std::int32_t rows,
                             std::int32_t columns) {
    Staged s;
    s.name = std::move(name);
    s.kind = 2;
    s.rows = rows;
    s.columns = columns;
    s.values = std::move(values);
    staged_.push_back(std::move(s));
}

// Built as a matrix of 0 columns, then relabelled as kind 1; in_pool stays set, so commit neither
// takes an array for it nor copies into it.
void StagedVariables::pool_vector(std::string name, std::int32_t address, std::int32_t rows) {
    pool_matrix(std::move(name), address, rows, 0);
    staged_.back().kind = 1;
}

void StagedVariables::pool_matrix(std::string name, std::int32_t address, std::int32_t rows, std::int32_t columns) {
    Staged s;
    s.name = std::move(name);
    s.kind = 2;
    s.rows = rows;
    s.columns = columns;
    s.addresses.push_back(address);
    s.in_pool = true;
    staged_.push_back(std::move(s));
}

void StagedVariables::text(std::string name, std::string value) {
    Staged s;
    s.name = std::move(name);
    s.kind = 3;
    s.texts.push_back(std::move(value));
    staged_.push_back(std::move(s));
}

void StagedVariables::text_array(std::string name, std::vector<std::string> elements) {
    Staged s;
    s.name = std::move(name);
    s.kind = 4;
    s.texts = std::move(elements);
    staged_.push_back(std::move(s));
}

// Stored just like a text array; kind 5 only tells commit to leave the existing variable of that
// name in place.
void StagedVariables::text_elements(std::string name, std::vector<std::string> elements) {
    text_array(std::move(name), std::move(elements));
    staged_.back().kind = 5;
}

void StagedVariables::absent(std::string name) {
    Staged s;
    s.name = std::move(name);
    s.kind = 6;
    staged_.push_back(std::move(s));
}

// Works in three passes over the staged list: take the arrays, fill them, then make the variables.
// Only the first pass can be undone; a failure in the third leaves the variables already made, and
// the namesakes already deleted, as they are.
int StagedVariables::commit(std::string_view history, std::string_view routine, std::string_view alloc_message) {
    // Every array first, so that a refusal leaves the tables as they were.
    std::vector<std::int32_t> taken;
    auto give_back = [&taken] {
        for (const std::int32_t a : taken) delete_one_temp_array(a);
        taken.clear();
    };
    for (Staged& s : staged_) {
        // Scalars pass this test but match neither branch below, so they get no array either.
        if (s.in_pool || s.kind == 6) continue;
        if (s.kind == 1 || s.kind == 2) {
            std::int32_t a = 0;
            // A vector or matrix without values is refused here before any space is asked for,
            // under the same message as a failed request.
            if (s.values.empty() || get_temp_space(a, std::ssize(s.values), 8) != 0) {
                give_back();
                error_message(routine, alloc_message);
                return 1;
            }
            taken.push_back(a);
            s.addresses.push_back(a);
        } else if (s.kind >= 3) {
            // One character array for all the elements.
            std::int64_t total = 0;
            for (const std::string& t : s.texts) total += std::ssize(t);
            std::int32_t a = 0;
            // At least one byte is taken even when every text is empty, so that addresses[0]
            // exists for the later passes.
            if (get_temp_space(a, std::max<std::int64_t>(1, total), 1) != 0) {
                give_back();
                error_message(routine, alloc_message);
                return 1;
            }
            taken.push_back(a);
            s.addresses.push_back(a);
        }
    }
    for (Staged& s : staged_) {
        if ((s.kind == 1 || s.kind == 2) && !s.in_pool) {
            std::copy(s.values.begin(), s.values.end(), r8_ptr(s.addresses[0]));
            std::vector<double>().swap(s.values);  // given back at once: a big restore holds one copy, not two
        }
        // The texts are packed without separators: "AB", "" and "CDE" start at offsets 0, 2 and 2.
        // Numeric entries have no texts, so the loop does nothing for them.
        std::int64_t at = 0;
        for (const std::string& t : s.texts) {
            if (!t.empty()) std::memcpy(l1_ptr(s.addresses[0]) + at, t.data(), t.size());
            at += std::ssize(t);
        }
    }
    int status = 0;
    for (const Staged& s : staged_) {
        if (s.kind == 6) {
            status = delete_namesakes(s.name);
        } else if (s.kind <= 2) {
            // A scalar has no entry in addresses, so reading addresses[0] for it would run past an
            // empty vector.
            const std::int32_t a = s.kind == 0 ? 0 : s.addresses[0];
            status = put_quamb_variable(s.name, s.kind, s.value, a, s.rows, s.columns, history, "RESTORE");
        } else {
            status = s.kind == 5 ? 0 : delete_namesakes(s.name);
            IndexSpec none;
            // Follows the same packing as the copy above: with the block at 100 and lengths 2, 0
            // and 3, the elements are taken from 100, 102 and 102.
            std::int32_t at = s.addresses[0];
            for (std::size_t k = 0; status == 0 && k < s.texts.size(); ++k) {
                // A single text is stored as element 0, while array elements count from 1.
                const int element = s.kind == 3 ? 0 : saturated_narrow<int>(k + 1);
                const auto length = saturated_narrow<std::int32_t>(s.texts[k].size());
                status = put_text_variable(s.name, element, 0, none, at, length, routine);
                at += length;
            }
        }
        // The first failure ends the making, but the text blocks below are still released,
        // including those of variables not reached.
        if (status != 0) break;
    }
    // Arrays the numeric tables adopted are off the list; the rest go.
    for (const Staged& s : staged_)
        if (s.kind >= 3)
            for (const std::int32_t a : s.addresses) delete_one_temp_array(a);
    staged_.clear();
    return status;
}

std::string trimmed_or_blank(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    // The result has at least one character: "AB  " gives "AB", while an empty or all-blank text
    // gives one blank.
    return n == 0 ? std::string(" ") : std::string(text.substr(0, n));
}
