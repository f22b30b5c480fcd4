// The interrupt handler and the ending-signal hook.
#include "platform/interrupt.h"

#include <array>

namespace {

// The dispositions the program was started with, read before any handler of ours is set.
struct InheritedSignals {
    std::array<bool, 4> ignored{};
    bool read = false;
};
constinit InheritedSignals inherited;

constexpr std::array<int, 4> watched_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void note_inherited_signals() {
    if (inherited.read) return;
    inherited.read = true;
    for (std::size_t i = 0; i < watched_signals.size(); ++i) {
        struct sigaction old {};
        inherited.ignored[i] = sigaction(watched_signals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
}

bool signal_ignored_at_start(int signo) {
    note_inherited_signals();
    for (std::size_t i = 0; i < watched_signals.size(); ++i)
        if (watched_signals[i] == signo) return inherited.ignored[i];
    return false;
}

extern "C" void ctrlc_handler(int) { ctrlc.ctrlc_called = 1; }

namespace {

// Caught, not ignored: the write that went past the limit fails with EFBIG all the same, and
// the programs the shell escape and SPAWN start get the default action back, as a caught
// signal's always is across exec.
extern "C" void file_size_handler(int) {}

}  // namespace

namespace {
// Whether our handler is known to be the one installed: the command fetch clears the flag for
// every line, and setting the same handler again each time would cost a system call a line.
bool handler_installed = false;
}  // namespace

void ctrlc_trap(int) {
    ctrlc.ctrlc_called = 0;
    if (handler_installed || signal_ignored_at_start(SIGINT)) return;
    struct sigaction sa {};
    sa.sa_handler = ctrlc_handler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read blocked on a FIFO or a slow device returns (EINTR) when the
    // interrupt key is pressed, instead of waiting on for data that may never come. The
    // readers that must go on (the command prompt) read again themselves.
    sa.sa_flags = 0;
    handler_installed = sigaction(SIGINT, &sa, nullptr) == 0;
}

void set_up_signals() {
    note_inherited_signals();
    ctrlc_trap();
    struct sigaction sa {};
    sa.sa_handler = file_size_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    (void)sigaction(SIGXFSZ, &sa, nullptr);
}

void interrupt_handler_may_have_changed() { handler_installed = false; }

void ctrlc_untrap(int) {
    ctrlc.ctrlc_called = 0;
    handler_installed = false;
    if (signal_ignored_at_start(SIGINT)) return;
    (void)std::signal(SIGINT, SIG_DFL);
}

namespace {

constexpr int max_ending_cleanups = 4;
struct EndingCleanups {
    void (*volatile routines[max_ending_cleanups])() = {};
    volatile std::sig_atomic_t count = 0;
};
constinit EndingCleanups ending_cleanups;

extern "C" void ending_signal_handler(int signo) {
    for (std::sig_atomic_t i = 0; i < ending_cleanups.count; ++i) ending_cleanups.routines[i]();
    (void)std::signal(signo, SIG_DFL);
    (void)std::raise(signo);
}

}  // namespace

void at_ending_signal(void (*cleanup)()) {
    note_inherited_signals();
    EndingCleanups& e = ending_cleanups;
    if (e.count >= max_ending_cleanups) return;
    e.routines[e.count] = cleanup;
    e.count = e.count + 1;
    if (e.count > 1) return;
    struct sigaction sa {};
    sa.sa_handler = ending_signal_handler;
    sigemptyset(&sa.sa_mask);
    for (const int signo : {SIGTERM, SIGHUP, SIGQUIT})
        if (!signal_ignored_at_start(signo)) (void)sigaction(signo, &sa, nullptr);
}
