// The line of a plain curve drawn in stretches on the worker threads (see line_stretches.h).
// A stretch of points starts from a guess of the pen state the stretches before it leave:
// the polyline's previous point is known exactly (it is the point before), the pen's is
// found by drawing the few points before the stretch without output, and the PostScript
// path count by counting its points as draws. Written in order, each stretch is kept when
// its guess proves to be the state really left, and drawn again from that state otherwise.
#include "graph/line_stretches.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/pen_run.h"
#include "eval/worker_pool.h"
#include "graph/curve_render_state.h"
#include "graph/polyline.h"

namespace {

// Points drawn before a stretch to find the pen state it starts from.
constexpr std::int64_t lead_in = 4;

struct Stretch {
    std::int64_t first = 0, last = 0;  // points, from 1
    PenRunState entry, exit;
    PolylinePrevious end;  // the polyline's previous point after the stretch
    PenRunOutput out;
    bool failed = false;  // no memory for its output on the worker: drawn again
    char* room = nullptr;  // its part of the shared room for records, if any
    std::size_t room_size = 0;
};

// Room for the PostscriptBytes records of every stretch at once, a dozen bytes a point of a
// usual line, in one block given to huge pages: the first touch of fresh memory costs a fault
// every 4 KiB otherwise, tens of them a stretch. Kept from one line to the next.
class SharedRoom {
public:
    SharedRoom() = default;
    SharedRoom(const SharedRoom&) = delete;
    SharedRoom& operator=(const SharedRoom&) = delete;
    ~SharedRoom() { release(); }
    // At least bytes of room; nullptr when none can be had (each stretch then takes its own).
    char* take(std::size_t bytes) {
        if (bytes <= size_) return base_;
        release();
        constexpr std::size_t huge = std::size_t{2} << 20;
        const std::size_t size = (bytes + huge - 1) / huge * huge;
        void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
        (void)::madvise(at, size, MADV_HUGEPAGE);
#endif
        base_ = static_cast<char*>(at);
        size_ = size;
        return base_;
    }

private:
    void release() {
        if (base_ != nullptr) ::munmap(base_, size_);
        base_ = nullptr;
        size_ = 0;
    }
    char* base_ = nullptr;
    std::size_t size_ = 0;
};

class Line {
public:
    Line(const double* xs, const double* ys, std::int64_t npt, bool xlog, bool ylog, bool starting)
        : xs_(xs), ys_(ys), npt_(npt), xlog_(xlog), ylog_(ylog), starting_(starting) {}

    // Point i (from 1) as the renderer hands it to the polyline.
    void point(PolylinePrevious& previous, std::int64_t i, PenRunState& s, PenRunOutput* out) const {
        const double x = xs_[i - 1], y = ys_[i - 1];
        const bool move = i == 1 || gap(i) || gap(i - 1);
        const int ipen = move ? pen_move : i == npt_ ? pen_draw_last : pen_draw;
        polyline_run_point(previous, starting_ && i == 1, x, y, ipen, s, out);
    }

    // Points first..last from the state s after previous.
    void draw(Stretch& st, PolylinePrevious previous, PenRunState s) const {
        st.out.clear();
        if (st.room != nullptr) st.out.postscript.lend(st.room, st.room_size);
        st.entry = s;
        for (std::int64_t i = st.first; i <= st.last; ++i) point(previous, i, s, &st.out);
        st.exit = s;
        st.end = previous;
    }

    // The stretch after the known state at point `start` (the previous point there given).
    void draw_guessed(Stretch& st, const PenRunState& known, std::int64_t start, const PolylinePrevious& at_start) const {
        const std::int64_t from = std::max(start, st.first - lead_in);
        PolylinePrevious previous = from == start ? at_start : polyline_run_previous_of(xs_[from - 2], ys_[from - 2]);
        PenRunState s = pen_run_guess(known);
        for (std::int64_t i = from; i < st.first; ++i) point(previous, i, s, nullptr);
        s = pen_run_guess(s);
        const std::int64_t moves = start == 1 ? 1 : 0;
        pen_run_guess_course(s, known, moves, st.first - start - moves);
        draw(st, previous, s);
    }

private:
    // A point a logarithmic axis cannot show: no line reaches it or leaves it.
    bool gap(std::int64_t i) const {
        if (i < 1) return false;
        return (xlog_ && !(xs_[i - 1] > 0.0)) || (ylog_ && !(ys_[i - 1] > 0.0));
    }

    const double* xs_;
    const double* ys_;
    std::int64_t npt_;
    bool xlog_, ylog_;
    bool starting_;
};

}  // namespace

int draw_line_in_stretches(const double* xs, const double* ys, std::int64_t npt, bool xlog, bool ylog) {
    if (npt < line_stretches.min_points || npt < 1) return -1;
    const bool starting = polyline_run_begin();
    if (!pen_run_possible(polyline_run_line_type())) return -1;
    const Line line(xs, ys, npt, xlog, ylog, starting);
    const std::int64_t per = std::max<std::int64_t>(line_stretches.stretch_points, 1);
    // Enough stretches at a time for every thread even on a busy machine (a long line is
    // milliseconds of work for each), and a few for each thread on a quiet one.
    const std::int64_t tasks = std::max<std::int64_t>(worker_pool::many_tasks, 4 * worker_pool::thread_count());
    static std::vector<Stretch> stretches;
    if (static_cast<std::int64_t>(stretches.size()) < tasks) stretches.resize(static_cast<std::size_t>(tasks));
    static SharedRoom shared;
    const auto slice = static_cast<std::size_t>(per) * 16;
    char* const room = shared.take(slice * static_cast<std::size_t>(tasks));
    for (std::int64_t k = 0; k < tasks; ++k) {
        Stretch& st = stretches[static_cast<std::size_t>(k)];
        st.room = room == nullptr ? nullptr : room + static_cast<std::size_t>(k) * slice;
        st.room_size = room == nullptr ? 0 : slice;
    }
    std::vector<const PenRunOutput*> outs;
    outs.reserve(static_cast<std::size_t>(tasks));
    PenRunState known = pen_run_now();
    PolylinePrevious previous = polyline_run_previous();
    int status = 0;
    for (std::int64_t start = 1; start <= npt; start += tasks * per) {
        if (render_interrupted()) {
            status = 1;
            break;
        }
        const std::int64_t count = std::min(tasks, (npt - start) / per + 1);
        for (std::int64_t k = 0; k < count; ++k) {
            Stretch& st = stretches[static_cast<std::size_t>(k)];
            st.first = start + k * per;
            st.last = std::min(npt, st.first + per - 1);
            st.failed = false;
        }
        worker_pool::run(count, [&](std::int64_t k) {
            Stretch& st = stretches[static_cast<std::size_t>(k)];
            try {
                if (k == 0) line.draw(st, previous, known);
                else line.draw_guessed(st, known, start, previous);
            } catch (const std::bad_alloc&) {
                st.failed = true;
            }
        });
        outs.clear();
        for (std::int64_t k = 0; k < count; ++k) {
            Stretch& st = stretches[static_cast<std::size_t>(k)];
            if (st.failed || (k > 0 && !pen_run_continues(known, st.entry))) line.draw(st, previous, known);
            pen_run_join(known, st.entry, st.exit);
            outs.push_back(&st.out);
            previous = st.end;
        }
        pen_run_write(outs);
    }
    pen_run_end(known);
    polyline_run_end(previous);
    return status;
}
