// Small text, memory and system utilities: significant length, case tables, date, login
// and host names, terminal width. Called from every subsystem; start-up uses datetime,
// get_username and get_termtype.
#include "core/sysutil.h"

#include "core/number_text.h"
#include "interp/messages.h"
#include "platform/recio.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Translation tables: the 26 ASCII letters and the 26 accented Latin-1 letters 193..218 /
// 225..250 are mapped; every other code stays as it is.
using CaseTable = std::array<unsigned char, 256>;

CaseTable build_case_table(bool to_upper) {
    CaseTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    const int ascii_from = to_upper ? 'a' : 'A';
    const int ascii_to = to_upper ? 'A' : 'a';
    const int latin_from = to_upper ? 225 : 193;
    const int latin_to = to_upper ? 193 : 225;
    for (int i = 0; i < 26; ++i) {
        t[ascii_from + i] = static_cast<unsigned char>(ascii_to + i);
        t[latin_from + i] = static_cast<unsigned char>(latin_to + i);
    }
    return t;
}

const CaseTable& upper_table() {
    static const CaseTable t = build_case_table(true);
    return t;
}

const CaseTable& lower_table() {
    static const CaseTable t = build_case_table(false);
    return t;
}

// Copies forward character by character, so input and output may be the same memory.
void translate(std::string_view in, std::span<char> out, const CaseTable& table) {
    const std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), ' ');
}

// Copies a text into a fixed field, cut or blank-padded.
void fill_field(std::span<char> field, std::string_view text) {
    const std::size_t n = std::min(field.size(), text.size());
    std::copy_n(text.data(), n, field.data());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

struct ArgCount {
    int count = 0;
    bool waiting = false;
};
ArgCount arg_count;

}  // namespace

// ---- texts ----------------------------------------------------------------------------

int lensig(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return static_cast<int>(n);
}

void uprcase(std::string_view line, std::span<char> upline) { translate(line, upline, upper_table()); }

void lwrcase(std::string_view line, std::span<char> lwline) { translate(line, lwline, lower_table()); }

std::string upper_case(std::string_view line) {
    std::string out(line.size(), ' ');
    translate(line, std::span<char>(out), upper_table());
    return out;
}

void left_justify(std::span<char> string) {
    const auto first = std::find_if(string.begin(), string.end(), [](char c) { return c != ' '; });
    if (first == string.end() || first == string.begin()) return;  // all blank, or nothing to move
    const auto moved_end = std::copy(first, string.end(), string.begin());
    std::fill(moved_end, string.end(), ' ');
}

// ---- memory ---------------------------------------------------------------------------

void copy_array(const void* src, void* dest, std::int64_t nbytes) {
    if (nbytes < 1) return;
    std::memmove(dest, src, static_cast<std::size_t>(nbytes));
}

void movec(std::int64_t num, const void* str1, void* str2) { copy_array(str1, str2, num); }

void zero_array(void* a, std::int64_t nbytes) {
    if (nbytes < 1) return;
    std::memset(a, 0, static_cast<std::size_t>(nbytes));
}

int lib_get_vm(std::int64_t nbytes, void*& iaddr) {
    iaddr = nbytes > 0 ? std::malloc(static_cast<std::size_t>(nbytes)) : nullptr;
    return iaddr != nullptr ? 1 : 0;
}

int lib_free_vm(std::int64_t, void*& iaddr) {
    std::free(iaddr);
    iaddr = nullptr;
    return 1;
}

// ---- system ---------------------------------------------------------------------------

void find_unit(int& lunz) {
    lunz = recio::find_unit();
    // Written list-directed: one more blank in front.
    if (lunz < 0) (void)recio::write_record(recio::kStdout, "  *** UNABLE TO FIND AN UN-OPENED UNIT ***");
}

// One reading of the clock for date and time, so the two always belong together.
std::string datetime() {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02d:%02d:%02d", t.tm_mday, months[t.tm_mon % 12],
                  (t.tm_year + 1900) % 10000, t.tm_hour, t.tm_min, t.tm_sec);
    return std::string(buf, 20);
}

void get_prcnam(FixedText<15>& result, int& length) {
    std::string text;
    convert_real_to_char(static_cast<float>(::getpid()), 15, false, text, length);
    result = text;
}

void get_username(FixedText<12>& result, int& length) {
    const char* user = std::getenv("USER");
    result = user != nullptr ? std::string_view(user) : std::string_view();
    length = static_cast<int>(result.lensig());
}

void get_termtype(FixedText<20>& name) {
    const char* type = std::getenv("KELVOR_TERMINAL_TYPE");
    const std::string_view value = type != nullptr ? std::string_view(type) : std::string_view();
    uprcase(value.substr(0, std::min<std::size_t>(value.size(), 20)), name);
}

// The host name comes from the system call, not from a shell and a file in /tmp.
int node_name(std::span<char> name) {
    std::fill(name.begin(), name.end(), ' ');
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        rite("Unable to get hostname");
        return 1;
    }
    fill_field(name, host);
    return 1;
}

// The width is set through the terminal driver, and only on a real terminal: a pipe or a
// file has no width, and no shell line is built from the number.
int term_width(int iwidth) {
    if (iwidth < 10 || iwidth > 254) {
        rite("ERROR IN LINEWIDTH SPECIFICATION !!");
        return 1;
    }
    if (::isatty(STDOUT_FILENO) == 0) return 0;
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
        ws.ws_col = static_cast<unsigned short>(iwidth);
        (void)::ioctl(STDOUT_FILENO, TIOCSWINSZ, &ws);
    }
    const char* mode = iwidth <= 80 ? " \x1b[?3l" : " \x1b[?3h";
    (void)recio::write_record(recio::kStdout, mode);
    return 0;
}

void formsg() { put_formsg(); }

unsigned char lswap(unsigned char a) {
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if ((a >> i) & 1U) r = static_cast<unsigned char>(r | (1U << (7 - i)));
    return r;
}

bool lok_e_trap() { return false; }
void lok_e_untrap() {}
void sig_on() {}
void sig_off() {}

int nargsi(int n) {
    arg_count.count = n;
    arg_count.waiting = true;
    return n;
}

int nargs() {
    if (!arg_count.waiting) {
        rite("** Error in NARGS - NARGSI must be called first **");
        return 0;
    }
    arg_count.waiting = false;
    return arg_count.count;
}
