// The interrupt key and the ending signals, at the ground floor so that every room reaches
// them downward: the flag the SIGINT handler sets, its polls, and the work to do when
// SIGTERM, SIGHUP or SIGQUIT ends the run. A signal the program was started with ignored
// (nohup, a shell's rules for background jobs) stays ignored.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>

// Set by the SIGINT handler, polled by every long loop and cleared by the command fetch.
struct Ctrlc {
    volatile std::sig_atomic_t ctrlc_called = 0;
};
constinit inline Ctrlc ctrlc;

// Clears the flag and installs the handler that sets it (the signal no longer kills us);
// an interrupt signal ignored when the program started is left ignored. The handler is set
// once: later calls only clear the flag, until ctrlc_untrap or the call below.
void ctrlc_trap(int dummy = 0);
// Tells ctrlc_trap that a library may have set its own handler meanwhile (the line editor
// sets and restores its own while it reads), so that the next call sets ours again.
void interrupt_handler_may_have_changed();
// Clears the flag and restores the default action for SIGINT (or the inherited "ignore").
void ctrlc_untrap(int dummy = 0);
// The handler itself: sets the flag and returns.
extern "C" void ctrlc_handler(int signo);

// Work to do when SIGTERM, SIGHUP or SIGQUIT ends the program (only async-signal-safe
// calls). The first registration installs the handler for each of those signals the program
// was not started with ignored; it runs every routine in the order given, then the signal
// takes its default action. At most four routines.
void at_ending_signal(void (*cleanup)());

// The signal set-up of the program's first instant, before anything is written: the
// dispositions it was started with are noted, the interrupt key is caught (a key pressed
// during start-up is an interrupt like any other, never the end of the run) and SIGXFSZ is
// caught and passed over, so that a write beyond a file-size limit fails with EFBIG and is reported as a
// full disk is, instead of ending the session.
void set_up_signals();

// Notes which of SIGINT, SIGTERM, SIGHUP and SIGQUIT the program was started with ignored;
// called first thing at start-up (and by the routines here, before they set a handler).
void note_inherited_signals();
// Whether signo (one of those four) was ignored when the program started.
[[nodiscard]] bool signal_ignored_at_start(int signo);

[[nodiscard]] inline bool interrupt_pending() { return ctrlc.ctrlc_called != 0; }

// Units of work (element operations, roughly a nanosecond each) between two reads of the
// flag: a long pass answers the key within a fraction of a millisecond of work, and the read
// costs nothing measurable beside the work.
inline constexpr std::int64_t interrupt_poll_work = std::int64_t{1} << 16;

// A poll whose cost is bounded in work rather than in loop count: step(w) after each piece
// of w units of work reads the flag once every interrupt_poll_work units, so loops whose
// steps cost very different amounts answer the key equally soon.
class InterruptPoll {
public:
    [[nodiscard]] bool step(std::int64_t work = 1) {
        done_ += work;
        if (done_ < interrupt_poll_work) return false;
        done_ = 0;
        return interrupt_pending();
    }

private:
    std::int64_t done_ = 0;
};

// Runs body(first, last) over the items [0, count) in stretches of about interrupt_poll_work
// units of work, each item costing item_work, reading the flag before every stretch. Returns
// false, with the rest of the items not done, once the flag is set.
template <class Body>
[[nodiscard]] bool in_interruptible_stretches(std::int64_t count, std::int64_t item_work, Body&& body) {
    const std::int64_t stretch = std::max<std::int64_t>(1, interrupt_poll_work / std::max<std::int64_t>(1, item_work));
    for (std::int64_t first = 0; first < count; first += stretch) {
        if (interrupt_pending()) return false;
        body(first, std::min(count, first + stretch));
    }
    return true;
}
