#!/usr/bin/env python3
"""Writes the reference table of the mathematical function library's unit test.

Run by hand (needs python3-mpmath); the output is committed and the unit test reads it
without Python:
    python3 tools/make_mathlib_reference.py > tests/unit/data/mathlib_reference.txt
Each line: NAME rel_tol abs_tol value arg1 [arg2 ...]; a result passes when
|got - value| <= max(rel_tol*|value|, abs_tol).
"""
import mpmath as mp

mp.mp.dps = 40
rows = []


def add(name, args, value, rel=0.0, abs_=0.0):
    rows.append((name, rel, float(abs_), mp.mpf(value), args))


def lgamma_abs(x):
    return mp.log(abs(mp.gamma(x)))


# Gamma family.
for x in [4.5, 0.5, -0.5, -1.5, 1.5, 0.1, 10.3, 25.7, 34.5, -2.3, -10.7, -17.25, 33.0, 34.0, 5.0, 3.3e-5]:
    add("GAMMA", [x], mp.gamma(x), rel=1e-11)
for n in [0, 1, 5, 20, 25, 30]:
    add("FACTORIAL", [n], mp.factorial(n), rel=0.0)
for n in [31, 50, 100, 170]:
    add("FACTORIAL", [n], mp.factorial(n), rel=1e-10)
for x in [0.5, 1.0, 2.5, 7.0, 10.0, 33.3, 50.0]:
    add("LOGAM", [x], mp.loggamma(x), abs_=5e-10)
    add("GAMMLN", [x], mp.loggamma(x), abs_=5e-10)

# Beta, binomial, digamma.
for a, b in [(1, 1), (2, 3), (0.5, 0.5), (100, 100), (5.5, 7.25), (0.1, 20), (150, 30)]:
    add("BETA", [a, b], mp.beta(a, b), rel=1e-9)
for n, m in [(5, 2), (30, 10), (20, 0), (1000, 3)]:
    add("BINOM", [n, m], mp.binomial(n, m), rel=0.0)
for n, m in [(50, 25), (100, 50), (200, 37), (62, 20)]:
    add("BINOM", [n, m], mp.binomial(n, m), rel=1e-9)
# Too big: the logarithm comes back.
add("BINOM", [60000, 30000], mp.log(mp.binomial(60000, 30000)), rel=1e-9)
for x in [1.0, 0.5, 3.7, 12.5, 20.0, -0.5, -2.5, -12.3, 100.0, 1e6]:
    add("PSI", [x], mp.digamma(x), rel=1e-9)
add("PSI", [1.4616321449683623], mp.digamma(1.4616321449683623), abs_=1e-10)
add("PSI", [1.46], mp.digamma(1.46), abs_=1e-10)


# Incomplete gamma and beta.
def tricomi(a, x):
    if a <= 0 and a == int(a):
        return mp.mpf(x) ** (-a)  # the limit at a pole of the Kummer form
    return mp.exp(-x) * mp.hyp1f1(1, a + 1, x) * mp.rgamma(a + 1)


for a, x in [(1, 2), (0.5, 0.3), (2.5, 3), (5, 10), (0.1, 5), (10, 2), (3, 0.5), (20, 25)]:
    add("GAMMAIN", [a, x], mp.gammainc(a, 0, x), rel=1e-8)
for a, x in [(1, 2), (0.5, 0.3), (2.5, 3), (3, 10), (-0.5, 0.5), (-1.5, 2), (0, 1), (-2, 0.5), (-3.5, 3),
             (-1.0005, 0.3), (4, 0.5), (12, 8)]:
    add("GAMMACIN", [a, x], mp.gammainc(a, x), rel=1e-8)
for a, x in [(0.5, 0.3), (2.5, 3), (-0.5, 0.5), (-1.5, 2), (-2, 0.5), (3, 10), (6, 4), (-2.5, 0.8), (-3, 4)]:
    add("GAMMATIN", [a, x], tricomi(a, x), rel=1e-8)
for a, x in [(1, 2), (0.5, 0.3), (2.5, 3), (5, 10), (10, 2), (3, 0.5)]:
    add("GAMMQ", [a, x], mp.gammainc(a, x, regularized=True), abs_=1e-6)
for x, p, q in [(0.5, 2, 2), (0.3, 1.5, 2.5), (0.9, 5, 3), (0.1, 0.5, 0.5), (0.7, 10, 20), (0.05, 2, 30),
                (0.25, 50, 0.5), (0.95, 0.5, 12.5), (1e-12, 3, 4)]:
    add("BETAIN", [x, p, q], mp.betainc(p, q, 0, x, regularized=True), abs_=1e-9)

# Hypergeometric.
for a, b, x in [(0.5, 1.5, 2), (1, 2, 5), (2, 3.5, 0.5), (-0.5, 0.3, 1.2), (1.5, -2.3, 0.7), (0.3, 2, 10),
                (2, 1, 3), (0.7, 0.7, 0.4), (1.2, 3.0, 1.5)]:
    add("CHLOGU", [a, b, x], mp.hyperu(a, b, x), rel=1e-7)


def hypgeo_sum(a, b, c, x):
    s = mp.mpf(1)
    y = mp.mpf(1)
    for i in range(101):
        y = ((i + a) / mp.mpf(i + c)) * y * (i + b) * x / (i + 1)
        if y == 0:
            break
        s += y
    return s


for a, b, c, x in [(1, 1, 2, 0.5), (0.5, 1.5, 2.5, -0.3), (-2, 3, 4, 0.7), (2, 3, 4, 0.9), (1.5, 2.5, 0.5, 0.2)]:
    add("HYPGEO", [a, b, c, x], hypgeo_sum(mp.mpf(a), mp.mpf(b), mp.mpf(c), mp.mpf(x)), rel=1e-12)

# Distributions.
ncdf = lambda x: mp.ncdf(x)
for x in [0.0, 1.0, -2.5, 5.0, -8.0, 0.3]:
    add("GAUSS", [x], ncdf(x), abs_=1e-12)
for x in [0.0, 1.3, -2.2, -12.0, 4.0]:
    add("FREQ", [x], ncdf(x) if x * 0.707106781 >= -8.9 else 0, abs_=1e-10)
for p in [0.975, 0.01, 0.3, 1e-10, 0.999, 0.6]:
    add("AGAUSS", [p], mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1), rel=5e-8)
for x in [0.5, -0.9, 0.99, 0.1, -0.3]:
    add("AERF", [x], mp.erfinv(x), rel=5e-8)
for x in [0.5, 1.5, 1e-5, 1.99, 0.9]:
    add("AERFC", [x], mp.erfinv(1 - mp.mpf(x)), rel=5e-8)
for p in [0.025, 0.3, 0.9, 1e-8, 0.99, 0.6]:
    add("GAUSSIN", [p], mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1), abs_=1e-7)


def chi_tail(x, n):
    return mp.gammainc(mp.mpf(n) / 2, mp.mpf(x) / 2, regularized=True)


for x, n in [(3.5, 1), (2, 2), (10, 5), (20, 10), (0.5, 3), (50, 7), (1e-3, 4), (100, 60), (30, 9)]:
    add("CHISQ", [x, n], chi_tail(x, n), rel=2e-7, abs_=1e-15)
    add("PROB", [x, n], chi_tail(x, n), rel=2e-7, abs_=1e-15)
for x, n in [(150, 101), (90, 120), (250, 200)]:
    add("CHISQ", [x, n], chi_tail(x, n), abs_=2e-4)
    add("PROB", [x, n], chi_tail(x, n), abs_=2e-4)
add("PROB", [200, 10], chi_tail(200, 10), rel=2e-7)
add("PROB", [400, 7], chi_tail(400, 7), rel=2e-7, abs_=1e-15)


def chi_quantile(p, n):
    return mp.findroot(lambda x: chi_tail(x, n) - p, mp.mpf(n))


for p, n in [(0.05, 1), (0.05, 2), (0.5, 2), (0.3, 1)]:
    add("CHISQINV", [p, n], chi_quantile(p, n), rel=2e-7)
for p, n in [(0.05, 3), (0.05, 10), (0.5, 5), (0.01, 30), (0.9, 4), (0.001, 6)]:
    add("CHISQINV", [p, n], chi_quantile(p, n), rel=1e-3)


def t_cdf(t, n):
    t = mp.mpf(t)
    x = n / (n + t * t)
    tail = mp.betainc(mp.mpf(n) / 2, mp.mpf(1) / 2, 0, x, regularized=True) / 2
    return 1 - tail if t > 0 else tail


for t, n in [(1, 1), (2, 2), (1.5, 5), (-0.7, 10), (3, 3), (0.3, 30), (-2.2, 4), (0.8, 7)]:
    add("STUDENT", [t, n], t_cdf(t, n), abs_=1e-7)


def t_quantile(p, n):
    return mp.findroot(lambda t: t_cdf(t, n) - p, mp.mpf(1))


for p, n in [(0.975, 1), (0.975, 2), (0.2, 1), (0.8, 2)]:
    add("STUDENTI", [p, n], t_quantile(p, n), rel=1e-6)
for p, n in [(0.95, 5), (0.9, 10), (0.99, 30), (0.2, 3), (0.995, 4), (0.7, 12)]:
    add("STUDENTI", [p, n], t_quantile(p, n), rel=1e-4)


def f_cdf(m, n, x):
    return mp.betainc(mp.mpf(m) / 2, mp.mpf(n) / 2, 0, m * mp.mpf(x) / (m * mp.mpf(x) + n), regularized=True)


for m, n, x in [(3, 5, 2), (4, 6, 0.5), (1, 1, 1), (2, 3, 1.5), (5, 2, 0.8), (7, 9, 1.2), (2, 2, 1), (1, 4, 3)]:
    add("FISHER", [m, n, x], f_cdf(m, n, x), abs_=1e-7)


# Bivariate normal and line shapes.
def bivnor_ref(h, k, r):
    h, k, r = mp.mpf(h), mp.mpf(k), mp.mpf(r)
    s = mp.sqrt(1 - r * r)
    return mp.quad(lambda x: mp.npdf(x) * (1 - mp.ncdf((k - r * x) / s)), [h, mp.inf])


for h, k, r in [(-1, 2, 0.5), (-1, -2, 0.5), (1, -1, 0.5), (1, 0, 0.5), (0.3, 0.7, -0.4), (0, 1.2, 0.8),
                (2, 1.5, 0.95), (-0.5, 0.0, -0.9), (1, 2, 0)]:
    add("BIVARNOR", [h, k, r], bivnor_ref(h, k, r), abs_=1e-9)
for x, a, b in [(1, 0, 1), (2.5, 1, 0.7), (-1, 0, 2), (0, 0, 1)]:
    add("NORMAL", [x, a, b], mp.npdf(x, a, b), rel=1e-9)


def tina_ref(x, b, c, d):
    x, b, c, d = mp.mpf(x), mp.mpf(b), mp.mpf(c), mp.mpf(d)
    return mp.erfc((x - b) / c) * mp.exp((x - b) / d) / (2 * d * mp.exp(c * c / (4 * d * d)))


for x, b, c, d in [(0, 0, 1, 1), (1, 0, 1, 2), (-2, 0, 0.5, 1), (1.5, 1, 0.3, 0.4), (3, 1, 2, 5)]:
    add("TINA", [x, b, c, d], tina_ref(x, b, c, d), rel=1e-9)


def voigt_ref(e, e0, g, s):
    z = (mp.mpf(e0) - e + 1j * mp.mpf(g)) / (mp.mpf(s) * mp.sqrt(2))
    w = mp.exp(-z * z) * mp.erfc(-1j * z)
    return mp.pi * mp.re(w) / g


for e, e0, g, s in [(0, 0, 1, 1), (1, 0, 0.5, 1), (3, 1, 0.2, 0.5), (-2, 0, 2, 1.5), (10, 0, 1, 1), (0.5, 0, 8, 1)]:
    add("VOIGT", [e, e0, g, s], voigt_ref(e, e0, g, s), rel=5e-8)

# Airy, Bessel, Kelvin and Struve functions.
for x in [-0.5, 0.0, 0.7, 1.0, 1.5, 3.0, 7.5, 25.0, 90.0]:
    add("AIRY", [x], mp.airyai(x), rel=1e-9)
for x in [-0.5, 0.0, 0.7, 1.0, 1.5, 2.0, 3.0, 7.5, 25.0, 104.0]:
    add("BIRY", [x], mp.airybi(x), rel=1e-9)
for x in [-1.0000001, -1.5, -2.5, -3.7, -6.0, -20.0, -60.0]:
    env = 2e-9 * mp.sqrt(mp.airyai(x) ** 2 + mp.airybi(x) ** 2)
    add("AIRY", [x], mp.airyai(x), abs_=env)
    add("BIRY", [x], mp.airybi(x), abs_=env)
for x in [0.0, 1e-6, 0.5, -2.9, 3.0, 5.5, -7.9, 12.0, 300.0, 700.0]:
    add("BESI0", [x], mp.besseli(0, x), rel=1e-9)
for x in [1e-6, 0.5, -2.9, 3.0, 5.5, -7.9, 12.0, 300.0, -700.0]:
    add("BESI1", [x], mp.besseli(1, x), rel=1e-9)
for x in [1e-6, 0.1, 1.0, 2.0, 2.5, 6.0, 8.5, 50.0, 700.0]:
    add("BESK0", [x], mp.besselk(0, x), rel=1e-9)
    add("BESK1", [x], mp.besselk(1, x), rel=1e-9)
for x in [0.1, 1.0, 3.5, 7.0, 12.0, 20.0]:
    tol = 1e-10 * max(1, abs(float(mp.ber(0, x))))
    add("BER", [x], mp.ber(0, x), abs_=tol)
    tol = 1e-10 * max(1, abs(float(mp.bei(0, x))))
    add("BEI", [x], mp.bei(0, x), abs_=tol)
for x in [0.1, 1.0, 2.5, 5.0]:
    add("KER", [x], mp.ker(0, x), abs_=5e-7)
    add("KEI", [x], mp.kei(0, x), abs_=5e-7)
for x in [6.0, 8.0, 10.0]:
    add("KER", [x], mp.ker(0, x), abs_=1e-4)
    add("KEI", [x], mp.kei(0, x), abs_=1e-4)
for x in [10.5, 15.0, 40.0, 119.0]:
    env = 5e-6 * mp.sqrt(mp.ker(0, x) ** 2 + mp.kei(0, x) ** 2)
    add("KER", [x], mp.ker(0, x), abs_=env)
    add("KEI", [x], mp.kei(0, x), abs_=env)
for x in [0.0, 0.5, 3.0, -3.0, 7.9, 8.0, -9.0, 20.0, 100.0]:
    add("STRUVE0", [x], mp.struveh(0, x), abs_=2e-7)
    add("STRUVE1", [x], mp.struveh(1, x), abs_=2e-7)

# Integral functions.
for x in [-50.0, -20.0, -5.0, -1.0, -1.0000001, -0.5, 0.2, 1.0, 2.5, 10.0, 100.0, 700.0]:
    add("EXPINT", [x], mp.e1(x) if x > 0 else -mp.ei(-x), rel=1e-9)
for x in [-3.0, -0.2, 0.5, 2.0, 7.0, 30.0]:
    add("EI", [x], mp.ei(x), rel=1e-9)
for x in [0.3725, 0.37250741]:
    add("EI", [x], mp.ei(x), abs_=1e-10)
for x, n in [(0.5, 1), (1.0, 1), (0.2, 5), (1.0, 20), (0.05, 3)]:
    add("EXPN", [x, n], mp.expint(n, x), rel=2e-7)
for x, n in [(2.5, 4), (2.5, 1), (7.3, 2), (20.0, 15), (40.0, 3), (1.2, 20)]:
    add("EXPN", [x, n], mp.expint(n, x), rel=1e-12)
for x in [0.1, 1.0, -3.0, 7.9, 8.1, 25.0, -100.0]:
    add("COSINT", [x], mp.ci(abs(x)), abs_=2e-7)
for x in [0.0, 0.1, 1.0, -3.0, 7.9, 8.1, 25.0, -100.0]:
    add("SININT", [x], mp.si(x), abs_=2e-7)
for x in [0.0, 0.5, 1.0, -1.7, 2.9, 3.0, 5.5, -10.0]:
    add("FREC1", [x], mp.fresnelc(x), abs_=5e-7)
    add("FRES1", [x], mp.fresnels(x), abs_=5e-7)
for x in [0.3, 2.0, -7.0, 30.0, 60.0]:
    z = mp.sign(x) * mp.sqrt(2 * abs(mp.mpf(x)) / mp.pi)
    add("FREC2", [x], mp.fresnelc(z), abs_=5e-7)
    add("FRES2", [x], mp.fresnels(z), abs_=5e-7)
for k in [0.0, 0.3, -0.7, 0.95, 0.9999]:
    add("ELLICK", [k], mp.ellipk(mp.mpf(k) ** 2), rel=5e-8)
    add("ELLICE", [k], mp.ellipe(mp.mpf(k) ** 2), abs_=5e-8)
for k, phi in [(0.5, 0.7), (0.9, 1.2), (0.99, 1.4), (0.99, -1.4), (1.0, 1.0), (0.3, 1.2), (1.1, 0.1),
               (0.8, -0.5), (0.999, 1.5707)]:
    m = mp.mpf(k) ** 2
    add("FINELLIC", [k, phi], mp.re(mp.ellipf(phi, m)), rel=1e-12)
    add("EINELLIC", [k, phi], mp.re(mp.ellipe(phi, m)), rel=1e-12)
for x in [-5.0, -1.0, -0.3, 0.0, 0.4, 0.7, 1.0, 1.5, 3.0, 50.0]:
    add("DILOG", [x], mp.re(mp.polylog(2, x)), abs_=1e-7)
for x in [0.0, 0.5, -1.2, 2.4, 3.0, -4.2, 6.0, 40.0]:
    add("DAWSON", [x], mp.sqrt(mp.pi) / 2 * mp.exp(-mp.mpf(x) ** 2) * mp.erfi(x), rel=2e-7)
for p in [-0.5, 0.5, 1.5]:
    for x in [-3.0, 0.0, 1.0, 2.5, 4.0, 10.0]:
        add("FERDIRAC", [x, p], mp.gamma(p + 1) * mp.re(-mp.polylog(p + 1, -mp.exp(x))), rel=2e-7)

# Polynomials, Legendre, Rademacher and Walsh functions.
for n, x in [(0, 0.3), (1, 0.3), (5, 0.3), (10, -0.77), (25, 0.9), (3, 2.5)]:
    add("CHEBY", [n, x], mp.chebyt(n, x), rel=1e-12, abs_=1e-13)
    add("HERMITE", [n, x], mp.hermite(n, x), rel=1e-12, abs_=1e-13)
    add("LEGENDRE", [n, x], mp.legendre(n, x), rel=1e-12, abs_=1e-13)
    add("LAGUERRE", [n, x], mp.laguerre(n, 0, x), rel=1e-12, abs_=1e-13)
for a, b, n, x in [(0.5, 1.5, 4, 0.3), (0.5, 1.5, 7, 0.9), (0, 0, 5, 0.4), (1, 2, 25, -0.6), (-0.5, 2.5, 1, 0.2),
                   (2, 3, 2, 0.7), (0.5, 1.5, 20, 0.55)]:
    add("JACOBI", [a, b, n, x], mp.jacobi(n, a, b, x), rel=1e-12, abs_=1e-13)


def charlier(a, n, x):
    a, x = mp.mpf(a), mp.mpf(x)
    s = sum(mp.binomial(n, k) * mp.binomial(x, k) * mp.factorial(k) * (-a) ** (-k) for k in range(n + 1))
    return (-1) ** n * mp.sqrt(a ** n / mp.factorial(n)) * s


for a, n, x in [(1.5, 0, 0.3), (1.5, 3, 2.0), (2.0, 5, 0.7), (0.8, 4, 3.0)]:
    add("POICA", [a, n, x], charlier(a, n, x), rel=1e-12, abs_=1e-13)


def plm(l, m, x):
    # No Condon-Shortley phase; negative m by the (l-|m|)!/(l+|m|)! rule.
    ma = abs(m)
    v = (-1) ** ma * mp.legenp(l, ma, x)
    if m < 0:
        v *= mp.factorial(l - ma) / mp.factorial(l + ma)
    return v


def plmn_ref(l, m, x):
    ma = abs(m)
    return mp.legenp(l, ma, x) * (-1) ** ma * mp.sqrt((2 * l + 1) / mp.mpf(2) * mp.factorial(l - ma) / mp.factorial(l + ma))


for l, m, x in [(0, 0, 0.3), (1, 1, 0.6), (3, 2, 0.5), (3, -2, 0.5), (5, 0, -0.4), (6, 4, 0.8), (10, 3, 0.25),
                (10, -7, -0.7), (4, 1, 1.0), (7, 6, 0.1)]:
    add("PLMU", [l, m, x], plm(l, m, x), rel=1e-12, abs_=1e-13)
    add("PLMN", [l, m, x], plmn_ref(l, m, x), rel=1e-12, abs_=1e-13)


def radmac_ref(k, x):
    y = mp.mpf(x) - int(x)
    a = 2 ** (k + 1) if k >= -1 else 0
    return 1 if int(a * y) % 2 == 0 else -1


for k, x in [(-1, 0.5), (0, 0.25), (0, 0.75), (2, 0.3), (5, -0.61), (10, 3.123), (29, 0.3)]:
    add("RADMAC", [k, x], radmac_ref(k, x))
for k, x in [(0, 0.3), (5, 0.3), (5, 0.7), (13, -0.41), (1023, 0.37), (2147483647, 0.3)]:
    w = 1
    for i in range(31):
        if (k >> i) & 1:
            w *= radmac_ref(i, x)
    add("WALSH", [k, x], w)

# Angular-momentum coefficients (exact, from sympy).
from sympy.physics import wigner as sw
from sympy import Rational as Q


def h(x):
    return Q(int(round(2 * x)), 2)


def ang(name, args, value):
    # The factorial table's mantissas lose 2e-8 per scaling step; alternating sums of
    # factorials near 60! magnify that to about 1e-4, and exact zeros of cancellation
    # (not of a selection rule) come out near 1e-9.
    rel = 3e-4 if max(abs(v) for v in args) >= 20 else 1e-5
    add(name, args, mp.mpf(float(value().evalf(30))), rel=rel, abs_=1e-8)


def exact(f, *a, **kw):
    # A broken triangle rule is 0, as the library gives it.
    def value():
        try:
            return sw.sympify(f(*a, **kw))
        except ValueError:
            return sw.sympify(0)
    return value


for a in [(0.5, 0.5, 1, 0.5, -0.5, 0), (1, 1, 2, 1, 0, 1), (1.5, 1, 2.5, -0.5, 1, 0.5), (2, 2, 2, 1, -1, 0),
          (4, 3.5, 5.5, -2, 1.5, -0.5), (10, 8, 12, 3, -2, 1), (20, 20, 20, 1, 0, 1), (1, 1, 1, 1, 0, 0)]:
    ang("CLEBSG", list(a), exact(sw.clebsch_gordan, *[h(v) for v in a]))
    j1, j2, j, m1, m2, m = a
    ang("WIGN3J", list(a), exact(sw.wigner_3j, h(j1), h(j2), h(j), h(m1), h(m2), h(m)))
for a in [(2, 2, 2), (1, 1, 1), (0.5, 0.5, 1), (3, 5, 4), (10, 12, 8), (20, 20, 20)]:
    ang("WIGN3J", list(a), exact(sw.wigner_3j, *[h(v) for v in a], 0, 0, 0))
    ang("CLEBSG", list(a), exact(sw.clebsch_gordan, *[h(v) for v in a], 0, 0, 0))
six = [(1, 1, 1, 1, 1, 1), (0.5, 0.5, 1, 0.5, 0.5, 0), (2, 2, 2, 2, 2, 2), (1, 1, 3, 1, 1, 1), (1.5, 2, 2.5, 1, 3, 2),
       (3, 4, 5, 4, 3, 2), (10, 8, 12, 9, 11, 7.0), (20, 20, 20, 20, 20, 20)]
for a in six:
    ang("WIGN6J", list(a), exact(sw.wigner_6j, *[h(v) for v in a]))
    ang("RACAHC", list(a), exact(sw.racah, *[h(v) for v in a]))
    ang("JAHNUF", list(a), exact(lambda *b: sw.racah(*b) * sw.sqrt((2 * b[4] + 1) * (2 * b[5] + 1)), *[h(v) for v in a]))
for a in [(1, 1, 1, 1, 1, 1, 1, 1, 1), (1, 1, 0, 1, 1, 0, 0, 0, 0), (1, 2, 3, 2, 1, 3, 3, 3, 2),
          (0.5, 0.5, 1, 0.5, 0.5, 1, 1, 1, 2), (2, 2, 2, 2, 2, 2, 2, 2, 2), (4, 3, 5, 2, 6, 4, 4, 5, 3)]:
    ang("WIGN9J", list(a), exact(sw.wigner_9j, *[h(v) for v in a], prec=None))

# Internal routines.
for x in [-2.5, 15.5, -15.5, 0.3, 7.7]:
    add("DGAMMA", [x], mp.gamma(x), rel=1e-9)
for x in [-12.5, 50.5, 3.3, -4.2]:
    add("DLNGAM", [x], lgamma_abs(x), rel=1e-9)
for x in [-3.5, 20.5, 0.7, -11.3]:
    add("DGAMR", [x], mp.rgamma(x), rel=1e-9)
for x in [12.0, 30.5, 2e5]:
    xm = mp.mpf(x)
    add("D9LGMC", [x], mp.loggamma(xm) - ((xm - 0.5) * mp.log(xm) - xm + mp.log(mp.sqrt(2 * mp.pi))), rel=1e-9)
for x in [0.2, -0.3, 2.0, 1e-5]:
    add("DLNREL", [x], mp.log1p(x), rel=1e-9)
for x in [0.3, -0.001, 2.0, -0.45]:
    add("DEXPRL", [x], mp.expm1(x) / x, rel=1e-9)
for a, b in [(3, 15), (12, 20), (0.5, 4)]:
    add("DLBETA", [a, b], mp.log(mp.beta(a, b)), rel=1e-9)
for a, x in [(2.5, 1.3), (-2.5, 0.7), (30, 5.5), (4, 3), (-3, 1), (25, -3.5)]:
    add("GAMRA", [a, x], mp.rf(a, x), rel=1e-9)
for a, x in [(2.5, 0.01), (-3.3, 0.02), (15, 0.001), (0.7, 0.3)]:
    add("GAMRA1", [a, x], (mp.rf(a, x) - 1) / x, rel=1e-9)
for x in [0.3, 2.0, -7.5, 0.05]:
    add("DCOT", [x], mp.cot(x), rel=1e-9)

print("# Reference values of the mathematical function library (tools/make_mathlib_reference.py).")
print("# NAME rel_tol abs_tol value args...: |got - value| <= max(rel_tol*|value|, abs_tol)")
for name, rel, abs_, value, args in rows:
    arg_text = " ".join(repr(float(a)) for a in args)
    print(f"{name} {rel:g} {abs_:g} {mp.nstr(value, 17, min_fixed=0, max_fixed=0)} {arg_text}")
