// Eigenvalues and eigenvectors of a real symmetric matrix (Householder reduction and
// implicit QL). Called by the evaluator's EIGEN block.
#pragma once

// z: n rows by n + 1 columns, by columns (leading dimension n). On entry the lower triangle of
// columns 1..n holds the matrix; on return those columns hold orthonormal eigenvectors and
// column n + 1 the eigenvalues in ascending order. work: n values. ierr: 0, or the 1-based
// index of an eigenvalue not found within 30 iterations (or at once, when its iteration or
// its vector overflowed to a value that is not finite), or -1 when the interrupt key was
// pressed (the flag is read every interrupt_poll_work operations; z is then incomplete), or
// -2 when an eigenvalue lies beyond the largest number (a matrix of elements near it).
// The matrix must hold finite values only; one of huge or tiny elements is solved scaled.
void eigen_rs(int n, double* z, double* work, int& ierr);
