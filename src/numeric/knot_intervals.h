// The interval of a table that a point falls in, for the splines under tension: the first
// i from 1 up to n-2 with x[i] >= t (a walk up the table that stops at the first knot not
// below t), else n-1. Found by bisection and by a hint from the previous point instead of the
// walk, with the same answer for every table and point: a NaN point stops at i = 1, and a NaN
// knot stops the walk at itself, so the knots after the first NaN are never reached; knots
// that fall back (a table no set-up has checked) are searched through their running maximum,
// whose first i at or above t is the walk's.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

class KnotIntervals {
public:
    KnotIntervals(const double* x, int n) : keys_(x) {
        limit_ = std::max(n - 1, 1);
        for (int i = 1; i < limit_; ++i)
            if (std::isnan(x[i])) {
                limit_ = i;
                break;
            }
        bool ordered = true;
        for (int i = 2; i < limit_ && ordered; ++i) ordered = !(x[i] < x[i - 1]);
        if (ordered) return;
        running_max_.assign(x, x + limit_);
        for (int i = 2; i < limit_; ++i) running_max_[i] = std::max(running_max_[i - 1], running_max_[i]);
        keys_ = running_max_.data();
    }
    KnotIntervals(const KnotIntervals&) = delete;
    KnotIntervals& operator=(const KnotIntervals&) = delete;

    // The interval i >= 1 of t: the last one found when it still answers, else by bisection.
    [[nodiscard]] int of(double t) {
        if (answers(hint_, t)) return hint_;
        if (hint_ < limit_ && answers(hint_ + 1, t)) return ++hint_;
        const double* first = keys_ + 1;
        hint_ = 1 + static_cast<int>(std::partition_point(first, keys_ + limit_, [t](double k) { return k < t; }) - first);
        return hint_;
    }

private:
    // Whether i is the first index in [1, limit) whose key is not below t (limit when none is).
    [[nodiscard]] bool answers(int i, double t) const {
        return (i == limit_ || !(keys_[i] < t)) && (i == 1 || keys_[i - 1] < t);
    }

    const double* keys_;
    int limit_ = 1;
    int hint_ = 1;
    std::vector<double> running_max_;
};
