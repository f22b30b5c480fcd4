// A small pool of worker threads, one per core available to the process, started on first
// use and kept until the process ends. The element interpreter (engine_elements.cpp) spreads
// the blocks of a big element-wise item over it, and big copies of arrays go over it too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace worker_pool {

// Threads that share a run: the workers plus the calling thread (the cores available, >= 1).
int thread_count();
// True on a worker thread, false on the thread that called run (and everywhere else).
bool on_worker();
// Called by every worker as it starts, before it takes a task (the element interpreter makes
// its per-thread space there); a run that starts workers returns only after they have called
// it, so that nothing a worker needs first is made during a later run.
inline std::atomic<void (*)()> thread_start{nullptr};
// Runs follow the load of the machine (true: see threads_for_load), or use every core
// always (false: the tests of the threads set it, so that every run has workers to race).
inline std::atomic<bool> follow_load{true};
// A run of this many tasks is worth the workers on a machine whose cores are all taken: a few
// milliseconds of work for each thread.
inline constexpr std::int64_t many_tasks = 256;
// The threads a run of `tasks` tasks may use on `cores` cores, the calling thread included,
// when the 1-minute load average is `load` and this process itself kept `own` cores busy on
// average lately: every core while the others' load leaves one idle or the run has many
// tasks, else the calling thread alone (the workers would get their share of the busy cores,
// but waking them costs more than a small run's share gives).
int threads_for_load(int cores, double load, double own, std::int64_t tasks);
// Calls task(i) once for every i in 0 .. count-1, spread over the workers and the calling
// thread (at most most_threads of them, 0: no limit), and returns when every call has
// returned. Tasks may run in any order and at once.
// Not re-entrant: only one thread at a time may call it, never from inside a task.
void run(std::int64_t count, const std::function<void(std::int64_t)>& task, int most_threads = 0);
// As run, but the interrupt key stops it between tasks: only the calling thread reads the
// flag, the workers the stop it sets. False when the key was pressed (some tasks may then
// not have run).
[[nodiscard]] bool run_interruptible(std::int64_t count, const std::function<void(std::int64_t)>& task,
                                     int most_threads = 0);
// Copies bytes from one block to another that does not overlap it; a big copy is spread
// over the workers, since the first touch of fresh pages costs far more than the copying.
// The interrupt key stops it between pieces of a huge page: false when the key was pressed,
// and the copy may then be left part-way. Called like run: never from inside a task.
[[nodiscard]] bool copy(void* to, const void* from, std::size_t bytes);
// Brings in the pages of a block that several threads are about to write, each huge page by one
// thread: threads that first write into one fresh huge page at once would each clear a huge
// page of their own, and all but one would be thrown away. The bytes keep their values. The
// interrupt key stops it between pages: once a worker takes part, the calling thread only
// watches the flag, so that it sees the key at once rather than after a fault of its own.
// Called like run: never from inside a task.
void first_touch(void* to, std::size_t bytes);

// Starts a thread of its own running body (beside the pool: it may call run while the caller
// does not). It blocks every signal, so that Ctrl-C and the others go on reaching the thread
// that polls for them. False when no thread could be started.
bool start_quiet(std::thread& thread, std::function<void()> body);

}  // namespace worker_pool
