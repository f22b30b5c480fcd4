// The mixed-radix complex Fourier transform behind FFT, IFFT and CONVOL (called by the
// evaluator's Fourier blocks, src/eval/array_functions_fourier.cpp).
#pragma once

// In-place, unscaled transform of the complex values (a[k], b[k]): ntot values in all, n along
// the dimension transformed, nspan/n the spacing of that dimension's elements, |isn| the index
// step between consecutive values and the sign of isn the sign of the exponent:
// A(k) = sum over j of z(j) exp(sign * 2 pi i j k / n). Lengths are factored into 2, 3, 4, 5
// and odd primes up to 23 within an 11-place factor list. Returns 0 done; 1 a prime factor
// above 23; 2 the factor list needs more than 11 places; 3 the product of two or more
// square-free factors exceeds 210; cft_interrupted when the interrupt key stopped it (the
// data are then part-way). Codes 1 to 3 leave the data unchanged.
// The work runs in passes over cache-sized blocks, several butterflies at once, unless the
// plain path is asked for or the data hold values that are not finite or near overflow; both
// ways give the same values bit for bit.
[[nodiscard]] int cft(double* a, double* b, int ntot, int n, int nspan, int isn);
inline constexpr int cft_interrupted = 4;

// Off, cft and cft_real take the plain recursion as under the plain path; the tests turn it
// off to compare the two ways.
inline bool fast_fourier_passes = true;

// The forward transform (isn = +1) of the real series y[0..n) into re and im (n values each,
// not overlapping y): what cft gives for a = y, b = zeros, without changing y. Codes as cft.
[[nodiscard]] int cft_real(const double* y, int n, double* re, double* im);

// cft computed by its plain recursion, one series at a time: the reference of the fast passes.
[[nodiscard]] int cft_plain(double* a, double* b, int ntot, int n, int nspan, int isn);
