// Helpers shared by the store's unit tests: a fixture with fresh tables and the settings
// given back, capturing what the store reports, making pool arrays from plain values,
// storing variables, reading them back and running commands on parsed lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interp/parsed_line.h"
#include "interp/parser.h"
#include "interp/settings.h"
#include "platform/recio.h"
#include "store/numeric_table.h"
#include "store/pool.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"

namespace store_test {

// Runs f and returns everything it wrote to standard output.
template <class F>
std::string output_of(F&& f) {
    (void)recio::flush_unit(recio::kStdout);
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    (void)recio::flush_unit(recio::kStdout);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// A temporary 8-byte array holding values.
inline std::int32_t temp_reals(const std::vector<double>& values) {
    std::int32_t address = 0;
    EXPECT_EQ(get_temp_space(address, static_cast<std::int64_t>(values.size()), 8), 0);
    std::memcpy(r8_ptr(address), values.data(), values.size() * sizeof(double));
    return address;
}

// A temporary 1-byte array holding text.
inline std::int32_t temp_text(const std::string& text) {
    std::int32_t address = 0;
    EXPECT_EQ(get_temp_space(address, static_cast<std::int64_t>(text.size()), 1), 0);
    std::memcpy(l1_ptr(address), text.data(), text.size());
    return address;
}

// A temporary 4-byte array holding whole numbers.
inline std::int32_t temp_ints(const std::vector<std::int32_t>& values) {
    std::int32_t address = 0;
    EXPECT_EQ(get_temp_space(address, static_cast<std::int64_t>(values.size()), 4), 0);
    std::memcpy(i4_ptr(address), values.data(), values.size() * sizeof(std::int32_t));
    return address;
}

inline const IndexSpec none;

// Fresh first tables for every test, with the settings the test changes given back after
// it; configure() sets what the tables are made under, SetUp's callers add what follows.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = miscellaneous;
        miscellaneous.history_max = 5;
        configure();
        ASSERT_EQ(create_first_tables(), 0);
    }
    void TearDown() override {
        delete_temp_space();
        miscellaneous = saved_;
    }
    virtual void configure() {}
    Miscellaneous saved_;
};

// Stores scalar name; put_variable's status.
inline int put_scalar(std::string_view name, double value, std::string_view line = "line") {
    return put_variable(name, 0, none, none, none, 0, value, 0, 0, 0, 0, line, "TEST");
}

inline int put_vector(std::string_view name, const std::vector<double>& values, int order = 0,
                      std::string_view line = "line") {
    const std::int32_t a = temp_reals(values);
    return put_variable(name, 0, none, none, none, 1, 0, a, static_cast<std::int32_t>(values.size()), order, 0, line,
                        "TEST");
}

inline int put_matrix(std::string_view name, int rows, int cols, const std::vector<double>& by_columns) {
    const std::int32_t a = temp_reals(by_columns);
    return put_variable(name, 0, none, none, none, 2, 0, a, rows, cols, 0, "line", "TEST");
}

// A whole string (element 0) or one element of a text array.
inline int put_text(std::string_view name, int element, const std::string& value) {
    IndexSpec whole;
    const std::int32_t a = value.empty() ? 0 : temp_text(value);
    return put_text_variable(name, element, 0, whole, a, static_cast<std::int32_t>(value.size()), "TEST");
}

inline const numeric_variable_entry& var(std::string_view name) {
    const int slot = find_numeric_variable(name);
    EXPECT_GT(slot, 0) << name;
    return numeric_entry(slot);
}

// The values of a vector, or of a matrix by columns (read whole: its columns closed up first).
inline std::vector<double> data(std::string_view name) {
    const numeric_variable_entry& e = var(name);
    settle_columns(e);
    const std::int64_t n = std::int64_t{e.size1} * (e.kind == kind_matrix ? e.size2 : 1);
    return {r8_ptr(e.data), r8_ptr(e.data) + n};
}

// Parses line, runs routine() on it and returns what it wrote.
template <class F>
std::string run_line(std::string line, F&& routine, int expected_status = 0) {
    parseinputline.nfld = max_fields;
    parseinputline.nfld_start = 0;
    EXPECT_EQ(parse_input_line(line), 0);
    int status = -1;
    const std::string out = output_of([&] { status = routine(); });
    EXPECT_EQ(status, expected_status) << line;
    return out;
}

}  // namespace store_test
