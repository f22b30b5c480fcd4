// Messages: rite, error_message and warning_message (placeholder bodies until the
// journal and script state exist).
#include "interp/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

void rite(std::string_view text) {
    if (text.empty()) return;
    std::string line = " ";
    line.append(text.substr(0, 256));
    std::puts(line.c_str());
}

void error_message(std::string_view, std::string_view text) { rite(std::string("    ") + std::string(text)); }

void warning_message(std::string_view, std::string_view text) { rite(std::string("    ") + std::string(text)); }

void put_formsg() { std::fprintf(stderr, " : %s\n", std::strerror(errno)); }

void put_sysmsg(int) {
    rite(" ");
    put_formsg();
}
