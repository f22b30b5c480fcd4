#!/usr/bin/env python3
"""Writes the reference values of the mathematical library at the edges of its domains.

Run by hand (needs python3-mpmath); the output is committed and the unit test
tests/unit/mathlib_domain_edge_test.cpp reads it without Python:
    python3 tools/make_mathlib_edge_reference.py > tests/unit/data/mathlib_edge_reference.txt
Same line format as tools/make_mathlib_reference.py: NAME rel_tol abs_tol value arg1 [arg2 ...];
a result passes when |got - value| <= max(rel_tol*|value|, abs_tol). Each case is a point where
a routine once gave a plainly wrong value (orders of magnitude off, not finite, or a probability
above 1); the tolerance is the routine's working accuracy, 1e-8 relative where none is stated.
"""
import mpmath as mp

mp.mp.dps = 50
rows = []
REL = 1e-8


def add(name, args, value, rel=REL, abs_=0.0):
    rows.append((name, rel, float(abs_), mp.mpf(value), args))


def chi_tail(x, n):
    return mp.gammainc(mp.mpf(n) / 2, 0 if x == 0 else mp.mpf(x) / 2, mp.inf, regularized=True)


def chi_lower(x, n):
    return mp.gammainc(mp.mpf(n) / 2, 0, mp.mpf(x) / 2, regularized=True)


def bisect_log(f, lo, hi, steps=400):
    """Root of an increasing f between lo and hi (both > 0), halving in ln x."""
    lo, hi = mp.mpf(lo), mp.mpf(hi)
    for _ in range(steps):
        mid = mp.sqrt(lo * hi)
        if f(mid) > 0:
            hi = mid
        else:
            lo = mid
    return mp.sqrt(lo * hi)


def chi_quantile(p, n):
    p = mp.mpf(p)
    if p < 0.5:
        return bisect_log(lambda x: mp.log(p) - mp.log(chi_tail(x, n)), 1e-300, 1e6)
    return bisect_log(lambda x: mp.log(chi_lower(x, n)) - mp.log(1 - p), 1e-300, 1e6)


def inverse_normal(p):
    # The x < 0 with Phi(x) = p, for p < 1/2.
    p = mp.mpf(p)
    return -bisect_log(lambda t: mp.log(p) - mp.log(mp.ncdf(-t)), 1e-30, 100)


def inverse_erfc(v):
    v = mp.mpf(v)
    return bisect_log(lambda t: mp.log(v) - mp.log(mp.erfc(t)), 1e-30, 100)


def tricomi(a, x):
    return mp.exp(-x) * mp.hyp1f1(1, a + 1, x) * mp.rgamma(a + 1)


def plmn_ref(l, m, x):
    ma = abs(m)
    return mp.legenp(l, ma, x) * (-1) ** ma * mp.sqrt((2 * l + 1) / mp.mpf(2) * mp.factorial(l - ma) / mp.factorial(l + ma))


def charlier(a, n, x):
    a, x = mp.mpf(a), mp.mpf(x)
    s = sum(mp.binomial(n, k) * mp.binomial(x, k) * mp.factorial(k) * (-a) ** (-k) for k in range(min(n, 3) + 1)
            if mp.binomial(x, k) != 0)
    return (-1) ** n * mp.exp((n * mp.log(a) - mp.loggamma(n + 1)) / 2) * s


# The chi-square upper tail stays within [0, 1] (and is right) where it is near 1.
for x, n in [(1, 47), (37.69131865705261, 99), (0.5, 31), (5, 61)]:
    add("CHISQ", [x, n], chi_tail(x, n), rel=2e-7)
    add("PROB", [x, n], chi_tail(x, n), rel=2e-7)

# Incomplete elliptic integrals beyond half a period, and at k sin(phi) = 1.
for k, phi in [(0.7549977731528417, -9.010078661514003), (0.5, 4.0), (0.3, 100.0), (0.7, -2.0)]:
    add("FINELLIC", [k, phi], mp.ellipf(phi, mp.mpf(k) ** 2), rel=1e-10)
    add("EINELLIC", [k, phi], mp.ellipe(phi, mp.mpf(k) ** 2), rel=1e-10)
add("EINELLIC", [1, 1.5707963267948966], 1, rel=1e-12)
add("EINELLIC", [1, -1.5707963267948966], -1, rel=1e-12)

# Inverse normal and complementary error functions far in the tail.
for p in [1e-300, 1e-290, 1e-310, 5e-324, 1e-200, 1e-140]:
    add("AGAUSS", [p], inverse_normal(p), rel=5e-8)
for v in [1e-300, 1e-310, 5e-324, 1e-200, 1e-150]:
    add("AERFC", [v], inverse_erfc(v), rel=5e-8)

# Near 0 and near negative integers: x + (i - 1), not (x + i) - 1.
for x in [1e-10, 1e-16, 1e-300, -15.9996870446334, -3.0000001, -2.99999999]:
    add("PSI", [x], mp.digamma(x), rel=1e-9)
for a, b in [(1e-12, 2), (1e-16, 2), (0.04584734112210695, 171.5506507038653), (1e-300, 50)]:
    add("BETA", [a, b], mp.beta(a, b), rel=1e-9)
for x in [1e-17, 1e-100, 1e-300]:
    add("GAMMLN", [x], mp.loggamma(x), abs_=5e-10)
for a, x in [(1e-15, 2), (115.0282860696192, 35.17436670077859)]:
    add("GAMMAIN", [a, x], mp.gammainc(a, 0, x))

# Associated Legendre functions of high degree and Laguerre polynomials beyond overflow.
for l, m, x in [(140, 2, 0.3), (200, 5, -0.7), (300, 150, 0.5), (90, 90, 0.3), (500, -3, 0.2)]:
    add("PLMN", [l, m, x], plmn_ref(l, m, x), rel=1e-9, abs_=1e-300)
for n, x in [(149, 523.0103432132853), (170, -4.122534562472562), (160, 3.5)]:
    add("LAGUERRE", [n, x], mp.laguerre(n, 0, x), rel=1e-9)

# Confluent hypergeometric U where the ascending series cancels, and at a = 0.
for a, b, x in [(9.49629370582548, -1, 95.2987134734909), (5.5, 0.5, 60.0), (0, 2, 0.0118)]:
    add("CHLOGU", [a, b, x], mp.hyperu(a, b, x), rel=1e-7)

# Quantiles of chi-square and Student's t far in their tails.
for p, n in [(1e-17, 5), (0.9999999987900421, 3), (1e-100, 10), (1e-40, 1), (0.999999999, 7)]:
    add("CHISQINV", [p, n], chi_quantile(p, n))
for p in [1e-9, 1e-12, 1e-300, 1 - 1e-12]:
    # tan(pi (p - 1/2)) = -cot(pi p); 4-byte pi/2 in the routine, hence 1e-7.
    add("STUDENTI", [p, 1], -mp.cot(mp.pi * mp.mpf(p)), rel=1e-7)
for p in [1e-310, 1e-20]:
    p_ = mp.mpf(p)
    add("STUDENTI", [p, 2], (2 * p_ - 1) / mp.sqrt(2 * p_ * (1 - p_)), rel=1e-7)

# Reflection near negative integers.
for a, x in [(-3.99999999, 0.0005951497718197525), (-2.0000001, 0.3)]:
    add("GAMMATIN", [a, x], tricomi(mp.mpf(a), mp.mpf(x)))
for a, x in [(1e-8, 0.28089820345832783), (-2.0000001, 0.3)]:
    add("GAMMACIN", [a, x], mp.gammainc(a, x))

# Inverse hyperbolic functions where the logarithmic formulas cancel or overflow.
for x in [1e-17, -1e-17, 1e-9, -2112147.69, 1e200, -1e200, -0.3, -1000.0]:
    add("ASINH", [x], mp.asinh(x), rel=1e-14)
for x in [1e200, 1.5]:
    add("ACOSH", [x], mp.acosh(x), rel=1e-14)
for x in [1e-20, -1e-9, 0.1]:
    add("ATANH", [x], mp.atanh(x), rel=1e-14)
for x in [-1.634591525259062e-10, 1e-200, 1e-310, 1e200, -50.0, -1e-3, 1e7]:
    add("ACSCH", [x], mp.asinh(1 / mp.mpf(x)), rel=1e-14)

# Symbols that symmetry makes zero.
add("WIGN9J", [1, 1, 1, 1, 1, 1, 1, 1, 1], 0)
add("WIGN9J", [2, 1, 2, 2, 1, 2, 1, 1, 1], 0)

# Calls that once ran for seconds.
add("BETAIN", [0.5, 1e10, 1e10], 0.5, abs_=1e-9)
add("POICA", [2, 1e308, 1], charlier(2, 2147483647, 1), abs_=1e-300)

print("# Reference values at the edges of the domains (tools/make_mathlib_edge_reference.py).")
print("# NAME rel_tol abs_tol value args...: |got - value| <= max(rel_tol*|value|, abs_tol)")
for name, rel, abs_, value, args in rows:
    arg_text = " ".join(repr(float(a)) for a in args)
    if abs(value) < mp.mpf("1e-320"):
        value = mp.mpf(0)  # below the smallest subnormal: the 8-byte value is 0
    print(f"{name} {rel:g} {abs_:g} {mp.nstr(value, 17, min_fixed=0, max_fixed=0)} {arg_text}")
