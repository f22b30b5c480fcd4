// The mixed-radix complex Fourier transform behind FFT, IFFT and CONVOL (called by the
// evaluator's Fourier blocks, src/eval/array_functions_fourier.cpp).
#pragma once

// In-place, unscaled transform of the complex values (a[k], b[k]): ntot values in all, n along
// the dimension transformed, nspan/n the spacing of that dimension's elements, |isn| the index
// step between consecutive values and the sign of isn the sign of the exponent:
// A(k) = sum over j of z(j) exp(sign * 2 pi i j k / n). Lengths are factored into 2, 3, 4, 5
// and odd primes up to 23 within an 11-place factor list. Returns 0 done; 1 a prime factor
// above 23; 2 the factor list needs more than 11 places; 3 the product of two or more
// square-free factors exceeds 210. Codes 1 to 3 leave the data unchanged.
[[nodiscard]] int cft(double* a, double* b, int ntot, int n, int nspan, int isn);
