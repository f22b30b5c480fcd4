// The mathematical function library: special functions, distributions, orthogonal
// polynomials and angular-momentum coefficients behind the scalar built-in functions
// (calcfn, src/eval/scalar_ops.cpp). Every routine takes 8-byte reals (whole-number
// orders and counts as 32-bit integers, already truncated by the caller) and returns one.
#pragma once

#include <span>

namespace mathlib {

// A routine that rejects its arguments prints its own warning and returns a value (usually
// 0); the caller stores whatever comes back.
double psi(double x);          // digamma function
double airy(double x);         // Airy function Ai(x)
double biry(double x);         // Airy function Bi(x)
double alogam(double x);       // log of the gamma function, x > 0
double besi0(double x);        // modified Bessel functions I0, I1, K0, K1 (K: x > 0)
double besi1(double x);
double besk0(double x);
double besk1(double x);
double cosint(double x);       // cosine integral Ci(x)
double sinint(double x);       // sine integral Si(x)
double dawson(double x);       // Dawson's integral
double ellick(double k);       // complete elliptic integral of the first kind, |k| < 1
double ellice(double k);       // complete elliptic integral of the second kind, |k| < 1
double expint(double x);       // exponential integral E1(x)
double ei(double x);           // exponential integral Ei(x)
double expn(double x, int n);  // generalised exponential integral E_n(x)
double freq(double x);         // normal distribution function
double gauss(double x);        // (1 + erf(x/sqrt 2))/2
double gaussin(double p);      // inverse of gauss
double agauss(double p);       // inverse of the normal distribution function
double aerf(double x);         // inverse error function
double aerfc(double x);        // inverse complementary error function
double gamma(double x);        // gamma function
double gammln(double x);       // log-gamma, x > 0
double gammq(double a, double x);   // regularised upper incomplete gamma Q(a, x)
double gammai(double a, double x);  // incomplete gamma
double gamaic(double a, double x);  // complementary incomplete gamma
double gamait(double a, double x);  // Tricomi's incomplete gamma
double dilog(double x);        // real dilogarithm
double strh0(double x);        // Struve functions H0, H1
double strh1(double x);
double voigt(double e, double e0, double gamma, double sigma);  // Voigt line profile
double frec1(double x);        // Fresnel integrals at sqrt(2|x|/pi) with the sign of x
double frec2(double x);        // Fresnel integrals of cos / sin of pi t^2/2
double fres1(double x);
double fres2(double x);
double plmn(int l, int m, double x);  // normalised associated Legendre function
double plmu(int l, int m, double x);  // associated Legendre function, not normalised
double ferdir(double x, double p);    // Fermi-Dirac integral of order p (-1/2, 1/2, 3/2)
double factor(int n);                 // n factorial
double ber(double x);          // Kelvin functions ber, bei, ker, kei
double bei(double x);
double aker(double x);
double akei(double x);
double radmac(int k, double x);       // Rademacher function
double walsh(int k, double x);        // Walsh function
double beta(double a, double b);      // beta function
double betai(double x, double p, double q);  // regularised incomplete beta function
double binom(int n, int m);           // binomial coefficient
double cheby(int n, double x);        // Chebyshev polynomial
double hermit(int n, double x);       // Hermite polynomial
double dlague(int n, double x);       // Laguerre polynomial
double dlegen(int n, double x);       // Legendre polynomial
double djacob(double a, double b, int n, double x);  // Jacobi polynomial, n at most 25
double poica(double a, int n, double x);             // Poisson-Charlier polynomial
double chisq(double x, int n);        // P(chi-square with n degrees of freedom > x)
double chisqi(double p, int n);       // its inverse
double prob(double x, double n);      // the same probability, n given as a real
double finell(double k, double phi);  // incomplete elliptic integral, first kind
double einell(double k, double phi);  // incomplete elliptic integral, second kind
double stud(double t, int n);         // Student's t distribution function
double studin(double p, int n);       // its inverse
double bivnor(double h, double k, double r);            // bivariate normal probability
double chlogu(double a, double b, double x);            // confluent hypergeometric U(a, b, x)
double fisher(int m, int n, double x);                  // F-distribution probability
double hypgeo(double a, double b, double c, double x);  // Gauss hypergeometric function
// Clebsch-Gordan coefficient and Wigner 3-j symbol of three or six arguments: the span
// carries the count in place of an announced argument count.
double clebsg(std::span<const double> j);
double wign3j(std::span<const double> j);
double wign6j(double a, double b, double c, double d, double e, double f);  // Wigner 6-j symbol
double racahc(double a, double b, double c, double d, double e, double f);  // Racah coefficient
double jahnuf(double a, double b, double c, double d, double e, double f);  // Jahn U-function
double wign9j(std::span<const double, 9> j);          // Wigner 9-j symbol
double normal(double x, double a, double b);          // normal density, mean a, deviation b
double tina(double x, double b, double c, double d);  // exponentially modified Gaussian
// Stopwatch: x = 0 starts it, x > 0 gives seconds since the last start, x < 0 seconds
// since midnight.
double eltime(double x);

}  // namespace mathlib

// ---- matrix and number routines (lu_prime.cpp) behind INVERSE, DET and PFACTORS ----------
namespace mathlib {

// LU decomposition in place of the n by n matrix a (by columns, 0-based) with implicit
// partial pivoting; indx receives the 0-based pivot rows, vv is work of n, d the sign of the
// permutation. A zero pivot becomes 1e-20. 0, 1 when a row is entirely zero, or 2 when the
// interrupt key was pressed (the flag is read every interrupt_poll_work operations).
[[nodiscard]] int ludcmp(double* a, int n, int* indx, double* vv, double& d);
// Solves with ludcmp's factors: b (n values) in, the solution out. 0, or 2 when the
// interrupt key was pressed (b is then incomplete).
[[nodiscard]] int lubksb(const double* a, int n, const int* indx, double* b);
// The inverse from ludcmp's factors: out (n * n, by columns) receives lubksb's solution for
// every column of the identity, value for value. The factors are transposed in place (rows
// become contiguous) and left so. 0, or 2 when the interrupt key was pressed.
[[nodiscard]] int lu_inverse(double* lu, int n, const int* indx, double* out);
// The smallest prime >= n for n up to 997; above it the first odd number from n on that no
// prime below 1000 divides. n <= 3 is returned as it is.
[[nodiscard]] int nextprime(int n);

// The clock ELTIME reads: local seconds since midnight. Unit tests install their own;
// null means the platform's local time.
struct eltime_clock_record {
    int (*seconds_since_midnight)() = nullptr;
};
constinit inline eltime_clock_record eltime_clock;

}  // namespace mathlib
