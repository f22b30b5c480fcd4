// Blocks every signal on the calling thread for the guard's lifetime. Threads started
// meanwhile inherit the mask and keep it, so that Ctrl-C and the other signals always
// reach the thread that polls for them. Used where the program starts helper threads.
#pragma once

#include <pthread.h>
#include <signal.h>

class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t old_;
};
