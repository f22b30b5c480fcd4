// Helpers shared by the store's unit tests: capturing what the store reports, and making
// pool arrays from plain values.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "store/pool.h"
#include "store/temp_space.h"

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

}  // namespace store_test
