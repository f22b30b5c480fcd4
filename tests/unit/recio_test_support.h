// A fixture shared by the record-file unit tests: a fresh directory per test (removed
// afterwards, with every unit closed, so parallel runs never share files) and small
// readers and writers of whole files. Used by recio_units_test.cpp and recio_records_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/recio.h"

namespace recio_test {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "recio_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        recio::close_all_units();
        std::filesystem::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& p, const std::string& raw) { std::ofstream(p, std::ios::binary) << raw; }
    std::filesystem::path dir_;
};

}  // namespace recio_test
