// The worker threads of the element interpreter: a fixed set started on the first run, a
// shared counter from which every thread takes the next task, and a condition variable each
// for the start and the end of a run. The calling thread wakes one worker and each worker
// that joins wakes up to two more. A run is open to the workers until the calling thread
// finds no task left; it then waits only for the workers that joined the run, so that on a
// busy machine it never waits for a worker that has not been given a core meanwhile.
// On a machine whose every core is taken by other work, a small run goes to the calling thread
// alone (threads_for_run): waking the workers there costs more than their share of the cores
// gives. Workers are started as they are first wanted, and never stopped.
// Called through worker_pool::run (worker_pool.h).
#include "eval/worker_pool.h"

#include "platform/interrupt.h"
#include "platform/plain_path.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace worker_pool {
namespace {

thread_local bool is_worker = false;

class Pool {
public:
    void run(std::int64_t count, const std::function<void(std::int64_t)>& task, int most_threads) {
        // Workers wanted besides this thread.
        std::int64_t threads = std::min<std::int64_t>(threads_for_run(count), count);
        if (most_threads > 0) threads = std::min<std::int64_t>(threads, most_threads);
        const int wanted = static_cast<int>(threads) - 1;
        if (wanted < 1) {
            for (std::int64_t i = 0; i < count; ++i) task(i);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            task_ = &task;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            open_ = true;
            ++generation_;
            to_wake_ = 0;
        }
        // Workers started now join the open run by themselves; the others sleep until woken.
        // This thread wakes one and goes to work; every worker that joins wakes up to two
        // more, so that waking them (a system call each, slow on a virtual machine) is not
        // all done before this thread's first task, and they come in a tree, not a line.
        const int started = start(wanted);
        if (started < wanted) {
            {
                const std::lock_guard lock(mutex_);
                to_wake_ = wanted - started - 1;
            }
            wake_.notify_one();
        }
        take_tasks(task, count);
        // Every task is taken: no worker may join any more, and those that joined finish theirs.
        // Workers started by this run are ready before it ends, so that nothing a worker needs
        // first is made during a later run.
        std::unique_lock lock(mutex_);
        open_ = false;
        to_wake_ = 0;
        done_.wait(lock, [&] { return joined_ == 0 && ready_ == expected_; });
        task_ = nullptr;
    }

private:
    // Starts workers until there are `workers` of them (at most one fewer than the cores);
    // the number to be started. This thread starts one, which starts the others (starting a
    // thread takes about a millisecond here), so that this thread goes to its tasks at once.
    // They join the open run as soon as they are ready; the run waits for them to be ready
    // (or to have failed to start) before it returns, so no worker is being started between runs.
    int start(int workers) {
        const auto before = static_cast<int>(threads_.size());
        if (workers <= before || failed_start_) return 0;
        workers = std::min(workers, thread_count() - 1);
        if (workers <= before) return 0;
        // Room for every worker: a thread once started must find its place.
        threads_.reserve(static_cast<std::size_t>(workers));
        {
            const std::lock_guard lock(mutex_);
            expected_ = workers;
        }
        {
            // Held until the thread is in threads_: the new worker adds the others there.
            // The workers block every signal (start_quiet), and the ones it starts inherit that.
            const std::lock_guard lock(mutex_);
            std::thread first;
            if (start_quiet(first, [this, more = workers - before - 1] { work(more); })) {
                threads_.push_back(std::move(first));
            } else {
                failed_start_ = true;
                expected_ = before;
            }
        }
        return workers - before;
    }

    // Starts `more` workers from a worker, before it is ready itself (so the run that started
    // them ends after every one is in threads_). A thread that cannot be started leaves the
    // runs to those that did start.
    void start_more(int more) {
        for (int i = 0; i < more; ++i) {
            try {
                std::thread t([this] { work(0); });
                const std::lock_guard lock(mutex_);
                threads_.push_back(std::move(t));
            } catch (const std::system_error&) {
                {
                    const std::lock_guard lock(mutex_);
                    failed_start_ = true;
                    expected_ -= more - i;
                }
                done_.notify_one();
                return;
            }
        }
    }

    // The threads a run of `tasks` tasks may use, the calling thread included (threads_for_load).
    // The load is read at most once a second, with this process's own use of the cores over
    // that time.
    int threads_for_run(std::int64_t tasks) {
        if (!follow_load) return thread_count();
        const auto now = std::chrono::steady_clock::now();
        if (load_read_ && now - load_time_ < std::chrono::seconds(1))
            return threads_for_load(thread_count(), load_, load_own_, tasks);
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const double cpu_seconds = static_cast<double>(cpu.tv_sec) + 1e-9 * static_cast<double>(cpu.tv_nsec);
        double load = 0.0;
        if (getloadavg(&load, 1) != 1) load = 0.0;
        const double own = load_read_ ? (cpu_seconds - load_cpu_) / std::chrono::duration<double>(now - load_time_).count() : 0.0;
        load_ = load;
        load_own_ = own;
        load_read_ = true;
        load_time_ = now;
        load_cpu_ = cpu_seconds;
        return threads_for_load(thread_count(), load_, load_own_, tasks);
    }

    void take_tasks(const std::function<void(std::int64_t)>& task, std::int64_t count) {
        for (std::int64_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) task(i);
    }

    void work(int more) {
        is_worker = true;
        start_more(more);
        if (void (*prepare)() = thread_start.load()) prepare();
        {
            const std::lock_guard lock(mutex_);
            ++ready_;
        }
        done_.notify_one();
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(std::int64_t)>* task = nullptr;
            std::int64_t count = 0;
            int wakes = 0;  // sleeping workers this one wakes for the run
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                // A run already over is left alone: its tasks are done and its caller gone.
                if (!open_) continue;
                ++joined_;
                task = task_;
                count = count_;
                wakes = std::min(to_wake_, 2);
                to_wake_ -= wakes;
            }
            for (int i = 0; i < wakes; ++i) wake_.notify_one();
            take_tasks(*task, count);
            bool last = false;
            {
                const std::lock_guard lock(mutex_);
                last = --joined_ == 0 && !open_;
            }
            if (last) done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(std::int64_t)>* task_ = nullptr;
    std::int64_t count_ = 0;
    std::atomic<std::int64_t> next_{0};
    std::uint64_t generation_ = 0;
    bool open_ = false;  // the current run still takes workers
    int joined_ = 0;     // workers in the current run
    int to_wake_ = 0;    // sleeping workers still to be woken for the current run
    int ready_ = 0;      // workers started and prepared
    int expected_ = 0;   // workers started or being started
    bool failed_start_ = false;
    // The last reading of the load (threads_for_run).
    bool load_read_ = false;
    std::chrono::steady_clock::time_point load_time_;
    double load_cpu_ = 0.0;
    double load_ = 0.0;
    double load_own_ = 0.0;
};

// Never destroyed: the workers sleep in it between runs until the process ends, and the
// end of the process takes them with it. Waking and joining them at the exit, each freeing
// its own records, cost every session's end milliseconds for nothing.
Pool& pool = *std::make_unique<Pool>().release();

}  // namespace

int thread_count() {
    // The plain path runs every task on the calling thread, in order.
    if (plain_path()) return 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

bool on_worker() { return is_worker; }

int threads_for_load(int cores, double load, double own, std::int64_t tasks) {
    const double others = std::max(0.0, load - std::max(0.0, own));
    return std::lround(others) < cores || tasks >= many_tasks ? std::max(cores, 1) : 1;
}

void run(std::int64_t count, const std::function<void(std::int64_t)>& task, int most_threads) {
    pool.run(count, task, most_threads);
}

bool run_interruptible(std::int64_t count, const std::function<void(std::int64_t)>& task, int most_threads) {
    std::atomic<bool> stop{false};
    pool.run(count, [&](std::int64_t i) {
        if (stop.load(std::memory_order_relaxed)) return;
        if (!is_worker && ctrlc.ctrlc_called != 0) {
            stop.store(true, std::memory_order_relaxed);
            return;
        }
        task(i);
    }, most_threads);
    // A key the workers' tasks left unseen still says the run may be cut short.
    return !stop.load() && ctrlc.ctrlc_called == 0;
}

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// Writes back one byte of every huge page from first to end: a present page is left as it
// is, a missing one is brought in.
void touch(char* first, char* end) {
    auto at = reinterpret_cast<std::uintptr_t>(first);
    for (; at < reinterpret_cast<std::uintptr_t>(end); at = (at / huge_page + 1) * huge_page) {
        volatile char* byte = reinterpret_cast<char*>(at);
        *byte = *byte;
    }
}

}  // namespace

void first_touch(void* to, std::size_t bytes) {
    auto* begin = static_cast<char*>(to);
    const auto base = reinterpret_cast<std::uintptr_t>(begin) / huge_page;
    const auto pieces = static_cast<std::int64_t>((reinterpret_cast<std::uintptr_t>(begin) + bytes + huge_page - 1) / huge_page - base);
    // A few pages cost less to bring in here than waking the workers does.
    constexpr std::int64_t few = 4;
    if (bytes == 0) return;
    const auto touch_piece = [&](std::int64_t i) {
        char* from = std::max(begin, reinterpret_cast<char*>((base + static_cast<std::uintptr_t>(i)) * huge_page));
        touch(from, std::min(begin + bytes, from + 1));
    };
    // The interrupt key stops the touching between pages (the caller then sees the flag);
    // only this thread reads the flag, the workers the stop it sets.
    if (pieces <= few || thread_count() < 2) {
        for (std::int64_t i = 0; i < pieces && ctrlc.ctrlc_called == 0; ++i) touch_piece(i);
        return;
    }
    // Once a worker touches pages, this thread only watches the flag: a signal is handled
    // when the fault in progress ends, and the fault of a huge page can take milliseconds
    // (tens of them where the memory must be compacted first), during which the workers would
    // go on bringing in pages. Until a worker has come (every core may be busy), this thread
    // touches pages itself.
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> touched{0};
    std::atomic<bool> worker_came{false};
    const auto take_piece = [&] {
        const std::int64_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= pieces) return false;
        touch_piece(i);
        touched.fetch_add(1, std::memory_order_release);
        return true;
    };
    run(pieces, [&](std::int64_t) {
        if (is_worker) {
            worker_came.store(true, std::memory_order_relaxed);
            while (!stop.load(std::memory_order_relaxed) && take_piece()) {}
            return;
        }
        while (touched.load(std::memory_order_acquire) < pieces) {
            if (ctrlc.ctrlc_called != 0) {
                stop.store(true, std::memory_order_relaxed);
                return;
            }
            if (worker_came.load(std::memory_order_relaxed) || !take_piece())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

bool copy(void* to, const void* from, std::size_t bytes) {
    // Pieces of whole huge pages: each thread then faults in pages of its own.
    constexpr std::size_t piece = huge_page;
    if (bytes < 2 * piece) {
        std::memcpy(to, from, bytes);
        return true;
    }
    auto* out = static_cast<char*>(to);
    const auto* in = static_cast<const char*>(from);
    const auto pieces = static_cast<std::int64_t>((bytes + piece - 1) / piece);
    return run_interruptible(pieces, [&](std::int64_t i) {
        const std::size_t at = static_cast<std::size_t>(i) * piece;
        std::memcpy(out + at, in + at, std::min(piece, bytes - at));
    });
}

bool start_quiet(std::thread& thread, std::function<void()> body) {
    // The thread inherits this thread's mask while it is changed.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = true;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}

}  // namespace worker_pool
