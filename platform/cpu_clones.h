// The marker for a numerical kernel built twice on x86-64, for AVX2 and for the base
// instruction set, the loader picking the one the processor runs. Used by the dense matrix
// routines (src/numeric/gauss_jordan.cpp, src/mathlib/lu_prime.cpp).
#pragma once

// Neither build contracts a multiply and an add (-ffp-contract=off holds for both), so the
// two give the same values. Not under ThreadSanitizer, whose runtime is not ready when the
// loader makes the choice. Vectors never pass by value through such a kernel's signature:
// that would depend on the target's calling convention.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define WITH_AVX2_CLONE
#endif
