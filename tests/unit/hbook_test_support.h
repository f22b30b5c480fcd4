// The shared HBOOK reference files for the reader's tests (platform_hbook_test.cpp and
// foreign_hbook_reader_test.cpp): where they are, their bytes, and the packed ones unpacked
// into a folder of the test's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace hbook_test {

inline std::string shared_file(const std::string& name) {
    const char* env = std::getenv("ORVANDA_SHARED_DIR");
    const std::string dir = env && *env ? env : ORVANDA_SHARED_DIR;
    return dir + "/testdata/hbook/" + name;
}

inline std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A reference file kept xz-packed (name + ".xz") unpacked into a folder of its own, removed
// again at the end; never beside the shared files.
class Unpacked {
public:
    explicit Unpacked(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() / ("orvanda_hbook_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        const std::string command = "xz -dc '" + shared_file(name + ".xz") + "' > '" + path_ + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) path_.clear();
    }
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;
    ~Unpacked() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }  // empty when it could not be unpacked

private:
    std::filesystem::path dir_;
    std::string path_;
};

}  // namespace hbook_test
