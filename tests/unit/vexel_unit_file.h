// A formatted unit opened on a fresh temporary file, so a test can read back the bytes a
// device driver wrote on its monitor's unit. Used by the terminal byte tests.
#pragma once

#include "platform/recio.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class UnitFile {
public:
    UnitFile() {
        char name[] = "/tmp/orvanda_termXXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        path_ = name;
        unit_ = recio::find_unit();
        if (unit_ >= 0 && recio::open_unit(unit_, path_, recio::Status::Unknown, recio::Form::Formatted) != 0) unit_ = -1;
    }
    ~UnitFile() {
        if (unit_ >= 0) recio::close_unit(unit_);
        if (!path_.empty()) std::remove(path_.c_str());
    }
    UnitFile(const UnitFile&) = delete;
    UnitFile& operator=(const UnitFile&) = delete;

    int unit() const { return unit_; }  // -1 when the file could not be made
    std::string written() const {
        (void)recio::flush_unit(unit_);
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string path_;
    int unit_ = -1;
};
