// Single-key terminal input (read_key) and the terminal-mode routines tcgeta, tcseta and
// tcsetaf. Only the local flags, VMIN and VTIME of standard input are ever changed, and
// the modes found at the first call are put back on RESET, on every stop of the program and
// after a stop and continue (SIGCONT) in the modes wanted at that moment.
#include "interp/read_key.h"

#include "interp/key_wait.h"
#include "platform/interrupt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr std::int32_t echo_bit = ECHO;      // 8 on Linux
constexpr std::int32_t canonical_bit = ICANON;  // 2 on Linux
constexpr char esc = 27;

// The modes the terminal should be in right now, for the continue-signal handler: only
// async-signal-safe work happens there (one tcsetattr).
struct termios wanted_modes{};
volatile std::sig_atomic_t wanted_valid = 0;
volatile std::sig_atomic_t modes_changed = 0;

bool input_is_terminal() { return ::isatty(STDIN_FILENO) != 0; }

void write_line(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int apply(int fd, const TerminalModes& record, int when, const char* get_error, const char* set_error) {
    struct termios t {};
    if (::tcgetattr(fd, &t) != 0) {
        write_line(get_error);
        return -1;
    }
    t.c_lflag = static_cast<tcflag_t>(record.lflag);
    t.c_cc[VMIN] = static_cast<cc_t>(record.vmin);
    t.c_cc[VTIME] = static_cast<cc_t>(record.vtime);
    const int result = ::tcsetattr(fd, when, &t);
    if (result != 0) {
        write_line(set_error);
        return result;
    }
    if (fd == STDIN_FILENO) {
        wanted_modes = t;
        wanted_valid = 1;
        modes_changed = 1;
    }
    return result;
}

// The modes found at the first call, whole, for the handler of the ending signals.
struct termios found_modes{};

void put_back_found_modes() {
    if (modes_changed != 0) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &found_modes);
}

extern "C" void read_key_reset(int /*signo*/) {
    if (wanted_valid != 0) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &wanted_modes);
    read_key_ioctl.reapply_raw = true;
}

TerminalModes working_modes(bool echo) {
    TerminalModes w = read_key_ioctl.saved;
    w.lflag &= ~canonical_bit;
    if (echo) w.lflag |= echo_bit;
    else w.lflag &= ~echo_bit;
    w.vmin = 1;
    w.vtime = 0;
    return w;
}

void set_modes(const TerminalModes& m, bool purge) {
    if (purge) (void)tcsetaf(STDIN_FILENO, m);
    else (void)tcseta(STDIN_FILENO, m);
}

// What next_byte gives when there is no byte: the input ended or failed, or the interrupt
// key ended the wait (also when it was pressed before the wait began).
constexpr int no_byte = -1;
constexpr int interrupted = -2;

int no_byte_or_interrupted() { return interrupt_pending() ? interrupted : no_byte; }

// One key from the terminal, through the wait the interrupt key always ends at once.
int next_terminal_byte(const KeyReader& reader) {
    for (;;) {
        if (interrupt_pending()) return interrupted;
        unsigned char key = 0;
        switch (await_key(reader, key, false)) {
            case KeyRead::Key: return key;
            case KeyRead::Signal: continue;  // looked at above
            case KeyRead::End:
            case KeyRead::Failed: return no_byte_or_interrupted();
        }
    }
}

// One byte of input: from the terminal (reader set), or from the stdio stream that reads
// the command lines when the input is not a terminal, where a line end stands for the
// Return key. no_byte or interrupted when there is none.
int next_byte(const KeyReader* reader) {
    if (interrupt_pending()) return interrupted;
    if (reader != nullptr) return next_terminal_byte(*reader);
    std::fflush(stdout);
    const int c = std::getc(stdin);
    if (c == EOF) {
        // A wait the interrupt key ended leaves the stream's error mark, which the next
        // line read would take for a failing input.
        if (std::ferror(stdin) != 0 && errno == EINTR) std::clearerr(stdin);
        return no_byte_or_interrupted();
    }
    return c == '\n' ? '\r' : c;
}

struct Options {
    bool echo = false, lc = false, purge = false, fast = false, reset = false, prompt = false;
};

Options scan_options(std::string_view options) {
    Options o;
    const auto has = [&](std::string_view s) { return options.find(s) != std::string_view::npos; };
    o.echo = has("EC");
    if (has("K")) std::fputs("\x1b=", stdout);
    if (has("NOK")) std::fputs("\x1b>", stdout);
    o.lc = has("LC");
    o.purge = has("PU");
    o.fast = has("FAST");
    o.reset = has("RESET");
    o.prompt = has("PR");
    return o;
}

// Decodes what follows an ESC into altkey; returns the key's result character, or
// interrupted when the interrupt key came before the sequence was whole.
int decode_escape(const KeyReader* reader, char& altkey) {
    const int second = next_byte(reader);
    if (second == interrupted) return interrupted;
    if (second < 0) return esc;
    altkey = static_cast<char>(second);
    if (second == '[') {
        const int third = next_byte(reader);
        if (third == interrupted) return interrupted;
        if (third < 0) return esc;
        switch (third) {
            case 'A': altkey = '^'; return '\0';
            case 'B': altkey = 'v'; return '\0';
            case 'C': altkey = '>'; return '\0';
            case 'D': altkey = '<'; return '\0';
            default: altkey = static_cast<char>(third); return esc;
        }
    }
    if (second == 'O') {
        const int third = next_byte(reader);
        if (third == interrupted) return interrupted;
        if (third < 0) return esc;
        altkey = static_cast<char>(third);
        if (third >= 'p' && third <= 'y') { altkey = static_cast<char>(third - 64); return '\0'; }
        if (third == 'l') { altkey = ','; return '\0'; }
        if (third == 'm') { altkey = '-'; return '\0'; }
        if (third == 'n') { altkey = '.'; return '\0'; }
        if (third == 'M') { altkey = '\r'; return '\0'; }
        if (third >= 'P' && third <= 'S') return '\0';
        return esc;
    }
    altkey = '\0';
    return esc;
}

// One key, decoded: its result character, or no_byte / interrupted when there is none.
int decoded_key(const KeyReader* reader, bool upper_case, char& altkey) {
    int key = next_byte(reader);
    if (key < 0) return key;
    if (upper_case && key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    return key == esc ? decode_escape(reader, altkey) : key;
}

void first_call(bool terminal) {
    ReadKeyIoctl& s = read_key_ioctl;
    s.first_done = true;
    if (!terminal) return;
    std::int32_t echo_mask = 0;
    std::int32_t canon_mask = 0;
    if (tcgeta(STDIN_FILENO, s.saved, echo_mask, canon_mask) != 0) return;
    (void)::tcgetattr(STDIN_FILENO, &found_modes);
    read_key_trap();
    // Every way out of the program puts the modes back: exit() from anywhere, and the
    // signals that end it.
    (void)std::atexit(restore_terminal_modes);
    at_ending_signal(put_back_found_modes);
    set_modes(working_modes(false), true);
}

}  // namespace

int tcgeta(int fd, TerminalModes& record, std::int32_t& echo_mask, std::int32_t& canon_mask) {
    echo_mask = echo_bit;
    canon_mask = canonical_bit;
    struct termios t {};
    const int result = ::tcgetattr(fd, &t);
    if (result != 0) {
        write_line("TCGETA: error in ioctl");
        return result;
    }
    record.lflag = static_cast<std::int32_t>(t.c_lflag);
    record.vmin = t.c_cc[VMIN];
    record.vtime = t.c_cc[VTIME];
    return result;
}

int tcseta(int fd, const TerminalModes& record) {
    return apply(fd, record, TCSANOW, "TCSETA: error in ioctl (TCGETA)", "TCSETA: error in ioctl (TCSETA)");
}

int tcsetaf(int fd, const TerminalModes& record) {
    return apply(fd, record, TCSAFLUSH, "TCSETAF: error in ioctl (TCGETA)", "TCSETAF: error in ioctl (TCSETAF)");
}

void read_key_trap() {
    struct sigaction sa {};
    sa.sa_handler = read_key_reset;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    (void)::sigaction(SIGCONT, &sa, nullptr);
}

void restore_terminal_modes() {
    if (modes_changed == 0 || !read_key_ioctl.first_done) return;
    (void)tcseta(STDIN_FILENO, read_key_ioctl.saved);
    modes_changed = 0;
}

char read_key(std::string_view options, std::string_view prompt, char& altkey, int /*timeout*/) {
    ReadKeyIoctl& s = read_key_ioctl;
    // Without a terminal there are no modes to change: the keys are the input lines' bytes.
    const bool terminal = input_is_terminal();
    if (!s.first_done) first_call(terminal);
    const Options o = scan_options(options);
    s.end_of_input = false;
    if (o.reset) {
        if (terminal) set_modes(s.saved, o.purge);
        s.reapply_raw = true;
        return ' ';
    }
    const TerminalModes working = working_modes(o.echo);
    if (terminal && (s.reapply_raw || !o.fast)) set_modes(working, o.purge);
    s.reapply_raw = false;
    altkey = '\0';
    if (o.prompt) std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    std::fflush(stdout);

    // The terminal's keys come through a non-blocking opening of its own (see key_wait.h).
    std::optional<KeyReader> reader;
    if (terminal) reader.emplace(STDIN_FILENO);
    char result = '\0';
    const int key = decoded_key(reader ? &*reader : nullptr, o.lc, altkey);
    // No key, or the interrupt key in the middle of one (a cursor key half read): the key is
    // abandoned, as at the wait.
    if (key < 0) {
        s.end_of_input = true;
        altkey = '\0';
    } else {
        result = static_cast<char>(key);
    }
    if (terminal && !o.fast) set_modes(s.saved, o.purge);
    return result;
}
