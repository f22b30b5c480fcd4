// The command-line history file: see history_file.h. The file is opened without following
// a link and only when it is a regular file, so that a link planted under its name cannot
// make the program read or overwrite another file.
#include "interp/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <readline/history.h>

namespace history_file {
namespace {

constexpr std::size_t lines_kept = 1000;
constexpr std::size_t longest_file = std::size_t{4} << 20;  // more is not read

bool active = false;             // a terminal session: lines are noted and saved
std::vector<std::string> noted;  // this session's command lines, oldest first

std::string file_name() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/.orvanda_history";
}

// Opens name (flags without O_CREAT: an existing file only) when it is a regular file, or -1.
int open_regular(const std::string& name, int flags, mode_t mode = 0) {
    const int fd = ::open(name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lines of the file, oldest first; none when it is missing or not a regular file.
std::vector<std::string> read_lines(const std::string& name) {
    std::vector<std::string> lines;
    const int fd = open_regular(name, O_RDONLY);
    if (fd < 0) return lines;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0 || text.size() > longest_file) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (end > from) lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool write_lines(int fd, const std::vector<std::string>& lines, std::size_t first) {
    std::string text;
    for (std::size_t k = first; k < lines.size(); ++k) text += lines[k] + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the newest lines_kept of lines to a new file beside name and puts it in its place.
void rewrite(const std::string& name, const std::vector<std::string>& lines) {
    std::string temporary = name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // mode 0600
    if (fd < 0) return;
    const std::size_t first = lines.size() > lines_kept ? lines.size() - lines_kept : 0;
    const bool written = write_lines(fd, lines, first);
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), name.c_str()) != 0)
        (void)std::remove(temporary.c_str());
}

}  // namespace

void load() {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return;
    active = true;
    using_history();
    for (const std::string& line : read_lines(file_name())) add_history(line.c_str());
}

void note(const std::string& line) {
    if (active && !line.empty()) noted.push_back(line);
}

void save() {
    const std::string name = file_name();
    if (!active || noted.empty() || name.empty()) return;
    std::vector<std::string> lines = read_lines(name);
    const std::size_t before = lines.size();
    lines.insert(lines.end(), noted.begin(), noted.end());
    noted.clear();
    if (lines.size() > lines_kept) {
        rewrite(name, lines);
        return;
    }
    const int fd = open_regular(name, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0) return;
    (void)write_lines(fd, lines, before);
    (void)::close(fd);
}

}  // namespace history_file
