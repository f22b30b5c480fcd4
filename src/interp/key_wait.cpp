// The wait for one key at a terminal that the interrupt key always ends at once (see
// key_wait.h): the line editor's key reader and the single-key reader both use it.
#include "interp/key_wait.h"

#include "devices/x11_window.h"
#include "platform/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <readline/readline.h>

namespace {

// The signals that may come while a key is awaited (those the line editor catches while it
// reads, handing them on to the program once it looks at them): held back while a key is
// awaited and read, everywhere but in the wait itself.
class SignalsHeld {
public:
    SignalsHeld() {
        sigemptyset(&held_);
        for (const int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH})
            sigaddset(&held_, signo);
        (void)pthread_sigmask(SIG_BLOCK, &held_, &before_);
    }
    ~SignalsHeld() { (void)pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    // The mask of the wait itself: the one from before.
    [[nodiscard]] const sigset_t& during_wait() const { return before_; }
    // Whether a signal came (the line editor's, not yet handed on, among them), or one held
    // back waits to be delivered.
    [[nodiscard]] bool signalled() const {
        if (rl_pending_signal() != 0 || ctrlc.ctrlc_called != 0) return true;
        sigset_t pending;
        if (sigpending(&pending) != 0) return false;
        for (int signo = 1; signo < NSIG; ++signo)
            if (sigismember(&held_, signo) == 1 && sigismember(&pending, signo) == 1) return true;
        return false;
    }

private:
    sigset_t held_{};
    sigset_t before_{};
};

}  // namespace

KeyReader::KeyReader(int fd)
    : own_(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
      given_(fd) {}

KeyReader::~KeyReader() {
    if (own_ >= 0) (void)::close(own_);
}

bool KeyReader::read_returns_now(short events) const {
    if (own_ >= 0 || (events & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    int queued = 0;
    return ::ioctl(given_, FIONREAD, &queued) == 0 && queued > 0;
}

KeyRead await_key(const KeyReader& reader, unsigned char& key, bool serve_window) {
    const SignalsHeld held;
    const int fd = reader.fd();
    for (;;) {
        if (held.signalled()) return KeyRead::Signal;
        if (serve_window) {
            xvst_wait_for_input(fd, &held.during_wait());
            if (held.signalled()) return KeyRead::Signal;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (::ppoll(&waiting, 1, nullptr, &held.during_wait()) < 0) return errno == EINTR ? KeyRead::Signal : KeyRead::Failed;
        if (held.signalled()) return KeyRead::Signal;
        if (!reader.read_returns_now(waiting.revents)) continue;
        const ssize_t got = ::read(fd, &key, 1);
        if (got == 1) return KeyRead::Key;
        if (got == 0) return KeyRead::End;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return KeyRead::Failed;
    }
}
