// The marker for a numerical kernel built twice on x86-64, for AVX2 and for the base
// instruction set, the loader picking the one the processor runs, and the four-double vector
// such kernels work in. Used by the dense matrix routines (src/numeric/eigen.cpp,
// src/mathlib/lu_prime.cpp); GAUSSJ's kernels choose among their builds themselves
// (src/numeric/gauss_jordan_kernels.cpp).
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

// Four doubles handled as one value (GCC and Clang map them onto the target's vectors). Only
// element-wise operations are used on them, so every element's result is the one a scalar
// loop gives.
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneBits __attribute__((vector_size(32)));

// Four doubles anywhere in an array, read and written as one vector.
typedef double UnalignedLanes __attribute__((vector_size(32), aligned(8), may_alias));
[[gnu::always_inline]] inline const UnalignedLanes* lanes_at(const double* p) {
    return reinterpret_cast<const UnalignedLanes*>(p);
}
[[gnu::always_inline]] inline UnalignedLanes* lanes_at(double* p) { return reinterpret_cast<UnalignedLanes*>(p); }
