// Angular-momentum coupling coefficients behind CLEBSG, WIGN3J, WIGN6J, RACAHC, JAHNUF and
// WIGN9J of the scalar function evaluator. Factorials come from a table of 0! .. 100! kept as
// mantissa and even decimal exponent, so products of large factorials never overflow; a
// coefficient that would need more of the table is refused with a message.
#include "mathlib/math_messages.h"
#include "mathlib/mathlib.h"
#include "mathlib/mathlib_internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace mathlib {

namespace {

using big = std::int64_t;

constexpr int table_top = 100;

struct factorial_table_record {
    bool built = false;
    std::array<double, table_top + 1> h{};
    std::array<int, table_top + 1> j{};
};
factorial_table_record factorial_table;

// One evaluation: set when a doubled argument or a factorial falls outside the table.
struct coupling_call_record {
    bool too_large = false;
};
coupling_call_record coupling_call;

void build_factorials() {
    factorial_table_record& t = factorial_table;
    if (t.built) return;
    t.h[0] = 1.0;
    t.j[0] = 0;
    for (std::size_t i = 1; i <= table_top; ++i) {
        t.h[i] = t.h[i - 1] * static_cast<double>(i);
        t.j[i] = t.j[i - 1];
        while (t.h[i] >= 10.0) {
            t.h[i] *= sp(0.01);
            t.j[i] += 2;
        }
    }
    t.built = true;
}

// A value carried as mantissa and decimal exponent.
struct split {
    double h = 1.0;
    int e = 0;
};

// n! from the table (n counts whole units); outside the table the call is refused later.
split fact(big n) {
    if (n < 0 || n > table_top) {
        coupling_call.too_large = true;
        return {};
    }
    const auto i = static_cast<std::size_t>(n);
    return {factorial_table.h[i], factorial_table.j[i]};
}

split times(split a, split b) { return {a.h * b.h, a.e + b.e}; }
split over(split a, split b) { return {a.h / b.h, a.e - b.e}; }

// Brings v to its true size: once per unit of exponent, times 10 or 0.1.
double scaled(double v, int e) {
    for (; e > 0; --e) v *= 10.0;
    for (; e < 0; ++e) v *= 0.1;
    return v;
}

// The doubled argument 2j; an argument beyond 32 bits refuses the call.
big doubled(double x) {
    const double t = std::trunc(x >= 0.0 ? 2.0 * x + 0.1 : 2.0 * x - 0.1);
    if (!(std::fabs(t) <= static_cast<double>(INT_MAX))) {
        coupling_call.too_large = true;
        return 0;
    }
    return static_cast<big>(t);
}

// (-1)^(n/2) for even n >= 0.
double iparf(big n) { return 1.0 - static_cast<double>(n % 4); }
double sign_of_half(big n) { return (std::llabs(n) / 2) % 2 == 0 ? 1.0 : -1.0; }

bool even(big n) { return n % 2 == 0; }

bool triad(big a, big b, big c) { return a + b - c >= 0 && a - b + c >= 0 && -a + b + c >= 0 && even(a + b + c); }

// Delta(a, b, c) squared, from doubled arguments.
split delta2(big a, big b, big c) {
    return over(times(times(fact((a + b - c) / 2), fact((a - b + c) / 2)), fact((-a + b + c) / 2)),
                fact((a + b + c) / 2 + 1));
}

split root(split v) { return {std::sqrt(v.h), v.e / 2}; }

// Clebsch-Gordan coefficient <j1 m1 j2 m2 | j m> of doubled arguments.
double clebsch6(big j1, big j2, big j, big m1, big m2, big m) {
    if (m1 + m2 != m) return 0.0;
    if (j1 + j2 - j < 0 || j2 + j - j1 < 0 || j1 + j - j2 < 0) return 0.0;
    if (j1 + m1 < 0 || j1 - m1 < 0 || j2 + m2 < 0 || j2 - m2 < 0 || j + m < 0 || j - m < 0) return 0.0;
    if (!even(j1 + m1) || !even(j2 + m2) || !even(j + m) || !even(j1 + j2 + j)) return 0.0;
    const big a = (j1 + j2 - j) / 2, b = (j2 + j - j1) / 2, c = (j1 + j - j2) / 2;
    const big p1 = (j1 + m1) / 2, q1 = (j1 - m1) / 2, p2 = (j2 + m2) / 2, q2 = (j2 - m2) / 2;
    const big p = (j + m) / 2, q = (j - m) / 2;
    split y = times(times(fact(a), fact(b)), fact(c));
    y = times(y, times(times(fact(p1), fact(q1)), times(fact(p2), fact(q2))));
    y = over(times(y, times(fact(p), fact(q))), fact((j1 + j2 + j) / 2 + 1));
    y.h *= static_cast<double>(j + 1);
    y = root(y);
    const big lo = std::max<big>({0, (j2 - j - m1) / 2, (j1 + m2 - j) / 2});
    const big hi = std::min<big>({a, q1, p2});
    double sum = 0.0;
    double sign = lo % 2 == 0 ? 1.0 : -1.0;
    for (big nu = lo; nu <= hi && !coupling_call.too_large; ++nu) {
        split d = times(times(fact(nu), fact(a - nu)), times(fact(q1 - nu), fact(p2 - nu)));
        d = times(d, times(fact((j - j2 + m1) / 2 + nu), fact((j - j1 - m2) / 2 + nu)));
        sum += sign * scaled(1.0 / d.h, y.e - d.e);
        sign = -sign;
    }
    return y.h * sum;
}

// (j1 j2 j3; 0 0 0) of doubled arguments.
double three_j_zero(big j1, big j2, big j3) {
    if (!even(j1) || !even(j2) || !even(j3)) return 0.0;
    const big two_j = (j1 + j2 + j3) / 2;  // 2J in whole units
    if (two_j % 2 != 0 || !triad(j1, j2, j3)) return 0.0;
    const big jj = two_j / 2;
    const big a = j1 / 2, b = j2 / 2, c = j3 / 2;
    split r = root(over(times(times(fact(two_j - 2 * a), fact(two_j - 2 * b)), fact(two_j - 2 * c)),
                        fact(two_j + 1)));
    r = times(r, over(fact(jj), times(times(fact(jj - a), fact(jj - b)), fact(jj - c))));
    if (coupling_call.too_large) return 0.0;
    return (jj % 2 == 0 ? 1.0 : -1.0) * scaled(r.h, r.e);
}

// The Racah sum R(a, b, c, d, e, f) of doubled arguments.
double racah(big a, big b, big c, big d, big e, big f) {
    if (!triad(a, b, c) || !triad(d, e, c) || !triad(d, b, f) || !triad(a, e, f)) return 0.0;
    const split pre = root(times(times(delta2(a, b, c), delta2(d, e, c)), times(delta2(d, b, f), delta2(a, e, f))));
    const big top = (a + b + d + e) / 2 + 1;
    const big abc = (a + b - c) / 2, dec = (d + e - c) / 2, aef = (a + e - f) / 2, dbf = (d + b - f) / 2;
    const big cfad = (c + f - a - d) / 2, cfbe = (c + f - b - e) / 2;
    const big lo = std::max<big>({0, -cfad, -cfbe});
    const big hi = std::min<big>({top, abc, dec, aef, dbf});
    double sum = 0.0;
    double sign = lo % 2 == 0 ? 1.0 : -1.0;
    for (big nu = lo; nu <= hi && !coupling_call.too_large; ++nu) {
        split den = times(times(fact(nu), fact(abc - nu)), times(fact(dec - nu), fact(aef - nu)));
        den = times(den, times(times(fact(dbf - nu), fact(nu + cfad)), fact(nu + cfbe)));
        const split term = over(fact(top - nu), den);
        sum += sign * scaled(term.h, term.e + pre.e);
        sign = -sign;
    }
    return pre.h * sum;
}

double refused(std::string_view entry) {
    math_message("  " + std::string(entry) + " -- ARGUMENTS TOO LARGE FOR THE FACTORIAL TABLE");
    return 0.0;
}

// Starts an evaluation: the table exists, nothing is refused yet.
void begin_call() {
    build_factorials();
    coupling_call.too_large = false;
}

double finish(std::string_view entry, double value) {
    if (coupling_call.too_large) return refused(entry);
    return value;
}

// True when the sum of the nine j is odd and an odd permutation of rows and columns (the
// array possibly transposed) leaves the array as it is: that permutation changes the
// symbol's sign, so the symbol is 0.
bool odd_symmetric(const std::array<big, 9>& d) {
    big total = 0;
    for (big v : d) total += v;
    if ((total % 4 + 4) % 4 != 2) return false;  // the doubled values: the sum of the j is odd
    static constexpr std::array<std::array<std::size_t, 3>, 6> perms = {
        {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}}};
    static constexpr std::array<int, 6> parity = {0, 1, 1, 1, 0, 0};
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t c = 0; c < 6; ++c) {
            if ((parity[r] + parity[c]) % 2 == 0) continue;
            for (bool transposed : {false, true}) {
                bool same = true;
                for (std::size_t i = 0; i < 3 && same; ++i) {
                    for (std::size_t k = 0; k < 3 && same; ++k) {
                        const std::size_t at = transposed ? perms[c][k] * 3 + perms[r][i] : perms[r][i] * 3 + perms[c][k];
                        same = d[at] == d[i * 3 + k];
                    }
                }
                if (same) return true;
            }
        }
    }
    return false;
}

}  // namespace

double clebsg(std::span<const double> j) {
    begin_call();
    if (j.size() == 3) {
        const big j1 = doubled(j[0]), j2 = doubled(j[1]), j3 = doubled(j[2]);
        if (coupling_call.too_large) return refused("CLEBSG");
        const double w = three_j_zero(j1, j2, j3);
        const double sign = even((j1 - j2) / 2) ? 1.0 : -1.0;
        return finish("CLEBSG", sign * std::sqrt(static_cast<double>(j3 + 1)) * w);
    }
    std::array<big, 6> d{};
    for (std::size_t i = 0; i < 6; ++i) d[i] = i < j.size() ? doubled(j[i]) : 0;
    if (coupling_call.too_large) return refused("CLEBSG");
    return finish("CLEBSG", clebsch6(d[0], d[1], d[2], d[3], d[4], d[5]));
}

double wign3j(std::span<const double> j) {
    begin_call();
    if (j.size() == 3) {
        const big j1 = doubled(j[0]), j2 = doubled(j[1]), j3 = doubled(j[2]);
        if (coupling_call.too_large) return refused("WIGN3J");
        return finish("WIGN3J", three_j_zero(j1, j2, j3));
    }
    std::array<big, 6> d{};
    for (std::size_t i = 0; i < 6; ++i) d[i] = i < j.size() ? doubled(j[i]) : 0;
    if (coupling_call.too_large) return refused("WIGN3J");
    const double c = clebsch6(d[0], d[1], d[2], d[3], d[4], -d[5]);
    if (coupling_call.too_large) return refused("WIGN3J");
    if (c == 0.0) return 0.0;
    return iparf(std::llabs(d[0] - d[1] - d[5])) * c / std::sqrt(static_cast<double>(d[2] + 1));
}

double wign6j(double a, double b, double c, double d, double e, double f) {
    begin_call();
    const big j1 = doubled(a), j2 = doubled(b), j3 = doubled(c), j4 = doubled(d), j5 = doubled(e), j6 = doubled(f);
    if (coupling_call.too_large) return refused("WIGN6J");
    const double r = racah(j1, j2, j3, j4, j5, j6);
    if (coupling_call.too_large) return refused("WIGN6J");
    if (r == 0.0) return 0.0;
    return sign_of_half(j1 + j2 + j4 + j5) * r;
}

double racahc(double a, double b, double c, double d, double e, double f) {
    begin_call();
    const big j1 = doubled(a), j2 = doubled(b), j3 = doubled(c), j4 = doubled(d), j5 = doubled(e), j6 = doubled(f);
    if (coupling_call.too_large) return refused("RACAHC");
    return finish("RACAHC", racah(j1, j2, j5, j4, j3, j6));
}

double jahnuf(double a, double b, double c, double d, double e, double f) {
    begin_call();
    const big j1 = doubled(a), j2 = doubled(b), j3 = doubled(c), j4 = doubled(d), j5 = doubled(e), j6 = doubled(f);
    if (coupling_call.too_large) return refused("JAHNUF");
    const double r = racah(j1, j2, j5, j4, j3, j6);
    return finish("JAHNUF", std::sqrt(static_cast<double>(j5 + 1) * static_cast<double>(j6 + 1)) * r);
}

double wign9j(std::span<const double, 9> j) {
    begin_call();
    std::array<big, 9> d{};
    for (std::size_t i = 0; i < 9; ++i) d[i] = doubled(j[i]);
    if (coupling_call.too_large) return refused("WIGN9J");
    // Exactly 0 by symmetry: the sum below would leave rounding noise.
    if (odd_symmetric(d)) return finish("WIGN9J", 0.0);
    const big lo = std::max({std::llabs(d[0] - d[8]), std::llabs(d[3] - d[7]), std::llabs(d[1] - d[5])});
    const big hi = std::min({d[0] + d[8], d[3] + d[7], d[1] + d[5]});
    double sum = 0.0;
    for (big x = lo; x <= hi && !coupling_call.too_large; x += 2) {
        const double r1 = racah(d[0], d[3], d[6], d[7], d[8], x);
        const double r2 = racah(d[1], d[7], d[4], d[3], d[5], x);
        const double r3 = racah(d[8], d[5], d[2], d[1], d[0], x);
        sum += static_cast<double>(x + 1) * r1 * r2 * r3;
    }
    return finish("WIGN9J", sum);
}

}  // namespace mathlib
