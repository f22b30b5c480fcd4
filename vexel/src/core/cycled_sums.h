// Running sums of a cycle of steps, each sum rounded as a loop adding one step at a time
// rounds it, taken many steps at a time: the hatch lines and the dashes of a figure far
// larger than the page pass the stretch beyond the page this way, at the cost of a few
// steps a power of two, and still start where the step-by-step loop would have them start.
// Called by hatch and dline.
#pragma once

#include <cmath>
#include <limits>

template <class T>
struct CycledSum {
    T value{};     // the sum so far
    int next = 0;  // the step added next, 0..n-1
};

// Adds step(next), step(next + 1), ... (cycling over n steps, none negative) to sum.value,
// rounded in T at each step, for as long as the next sum stays below `below`; stops before a
// step that would leave the sum unchanged when stop_at_standstill is set (else only when a
// whole round adds nothing). The result is the state the step-by-step loop reaches.
//
// Between two powers of two every sum is a multiple of one spacing u, and a step s adds
// s rounded to a multiple of u, a tie going to the even multiple: what a step adds depends
// only on the step and on whether the sum is an odd or even multiple of u. A round of steps
// without a tie adds the same from every sum; a round with one ends on the same parity
// whatever it started on. So from the second round on, every round adds what the second
// did until the sums leave the range, and whole runs of rounds are added at once, exactly,
// staying two rounds clear of the range's end and of `below`.
template <class T, class Step>
void skip_cycled_sums(CycledSum<T>& sum, Step step_of, int n, T below, bool stop_at_standstill) {
    if (n < 1) return;
    // One step; false (state unchanged) when it would reach `below` or stand still.
    const auto step = [&] {
        const T next = sum.value + step_of(sum.next);
        if (!(next < below)) return false;
        if (next == sum.value && stop_at_standstill) return false;
        sum.value = next;
        sum.next = (sum.next + 1) % n;
        return true;
    };
    const auto round = [&] {
        for (int k = 0; k < n; ++k)
            if (!step()) return false;
        return true;
    };
    for (;;) {
        if (!(sum.value < below)) return;
        const T c0 = sum.value;
        // The range of c0's spacing: its sums up to hi (not included) are multiples of one u.
        const T magnitude = std::abs(c0);
        bool uniform = std::isfinite(c0) && magnitude >= std::numeric_limits<T>::min();
        T hi = 0;
        if (uniform) {
            int e = 0;
            (void)std::frexp(magnitude, &e);  // 2^(e-1) <= magnitude < 2^e
            hi = c0 > 0 ? std::ldexp(T{1}, e) : -std::ldexp(T{1}, e - 1);
            uniform = c0 < hi;  // -2^(e-1) itself borders a finer spacing
        }
        if (!round()) return;
        const T c1 = sum.value;
        if (!round()) return;
        const T c2 = sum.value;
        const T delta = c2 - c1;
        if (delta == 0) return;  // the second round added nothing, and so will every later one
        if (!uniform || !(c2 < hi)) continue;
        const T limit = below < hi ? below : hi;
        const long double runs = std::floor((static_cast<long double>(limit) - c2) / delta) - 2;
        if (runs < 1) continue;
        sum.value = c2 + static_cast<T>(runs) * delta;
    }
}
