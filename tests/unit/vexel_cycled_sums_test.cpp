// Running sums of a cycle of steps taken in runs: the state reached is the one the loop
// adding one step at a time reaches, in 4-byte and 8-byte reals, across powers of two, on
// sums that tie between two spacings, and where the steps stop moving the sum.
#include "core/cycled_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The loop the runs stand for; the number of steps it took.
template <class T>
std::int64_t one_by_one(CycledSum<T>& sum, const std::vector<T>& steps, T below, bool stop_at_standstill) {
    const int n = static_cast<int>(steps.size());
    std::int64_t count = 0;
    for (;;) {
        const T next = sum.value + steps[static_cast<std::size_t>(sum.next)];
        if (!(next < below)) return count;
        if (next == sum.value && stop_at_standstill) return count;
        sum.value = next;
        sum.next = (sum.next + 1) % n;
        ++count;
    }
}

template <class T>
struct Case {
    T start;
    int next;
    std::vector<T> steps;
    T below;
    bool stop_at_standstill;
};

template <class T>
void expect_as_one_by_one(const Case<T>& c) {
    CycledSum<T> expected{c.start, c.next}, got{c.start, c.next};
    const std::int64_t loop_steps = one_by_one(expected, c.steps, c.below, c.stop_at_standstill);
    int calls = 0;
    const auto step = [&](int k) {
        ++calls;
        return c.steps[static_cast<std::size_t>(k)];
    };
    skip_cycled_sums(got, step, static_cast<int>(c.steps.size()), c.below, c.stop_at_standstill);
    EXPECT_EQ(got.value, expected.value) << "from " << c.start << " below " << c.below;
    EXPECT_EQ(got.next, expected.next) << "from " << c.start << " below " << c.below;
    // A few steps a power of two, not one a step.
    if (loop_steps > 100000) {
        EXPECT_LT(calls, loop_steps / 100) << "from " << c.start;
    }
}

}  // namespace

TEST(CycledSums, FourByteSumsAsTheLoopAddsThem) {
    const std::vector<Case<float>> cases = {
        // Hatch spacings far from the page, across powers of two where the sums round to
        // coarser steps.
        {-3.0e5f, 0, {0.05f}, -2.0e5f, true},
        {-3.0e5f, 0, {0.2f, 0.1f}, -2.5e5f, true},
        {-2.0e6f, 1, {0.2f, 0.1f, 0.05f}, 1.0e6f, true},
        {-6.0e5f, 1, {0.2f, 0.1f, 0.05f}, -4.0e5f, true},
        {2.0e6f, 0, {0.125f}, 1.0e8f, true},
        // Steps of one and a half and of a half spacing tie between two sums: the even one.
        {1048576.0f, 0, {0.1875f}, 1.3e6f, true},
        {1048576.125f, 0, {0.1875f, 0.0625f, 0.3125f}, 1.2e6f, false},
        {-2.2e6f, 0, {0.1875f, 0.3125f}, -1.9e6f, false},
        // A step too small to move the sum: the loop stops there, or goes on with the others.
        {-8.0e6f, 0, {0.05f}, 0.0f, true},
        {-4.0e6f, 0, {0.3f, 0.01f}, 4.0e6f, true},
        {-1.0e5f, 0, {0.3f, 0.01f}, 1.0e5f, false},
        // Already at or past the bound, and a bound out of reach of the sums.
        {5.0f, 0, {0.5f}, 5.0f, true},
        {-1.0f, 0, {0.5f}, -std::numeric_limits<float>::infinity(), true},
    };
    for (const Case<float>& c : cases) expect_as_one_by_one(c);
}

TEST(CycledSums, EightByteSumsOfDashPatterns) {
    const std::vector<Case<double>> cases = {
        {0.0, 0, {0.3, 0.1, 0.05, 0.1}, 2.0e5, false},
        {0.25, 2, {0.3, 0.1, 0.3, 0.1}, 5.0e4, false},
        {0.0, 0, {1.0e-3, 2.0e-3, 1.0e-3, 2.0e-3}, 2.5e3, false},
        // A zero-length element is an element like the others.
        {0.0, 0, {0.4, 0.0, 0.4, 0.1}, 3.0e5, false},
        {1.0e15, 0, {0.375, 0.125}, 1.0000000001e15, false},
    };
    for (const Case<double>& c : cases) expect_as_one_by_one(c);
}
