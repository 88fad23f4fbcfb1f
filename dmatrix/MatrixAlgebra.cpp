// Dense linear algebra on the array classes: products, LU decomposition with back-substitution,
// and least-squares regression.
#include <cmath>

#include "dmatrix/Arrays.h"
#include "dmatrix/UserPort.h"

// Ordinary matrix product of this m-by-n array and B (n-by-p), giving m-by-p; when n differs from
// B.m() the default-constructed array comes back and nothing is raised. Each entry is built by
// adding products to the value ReDim leaves there.
TDoubleArray TDoubleArray::PostMultiplyBy(const TDoubleArray& B) const {
  TDoubleArray product;
  if (n() != B.m()) return product;
  product.ReDim(m(), B.n());
  for (int32_t a = 1; a <= m(); ++a)
    for (int32_t c = 1; c <= B.n(); ++c)
      for (int32_t i = 1; i <= n(); ++i) product.SetE(a, c, product.E(a, c) + E(a, i) * B.E(i, c));
  return product;
}

// The product is formed in long double and rounded back to double entry by entry.
TDoubleArray TDoubleArray::ScalarMultiplyBy(long double S) const {
  TDoubleArray product(m(), n());
  for (int32_t i = 1; i <= m(); ++i)
    for (int32_t j = 1; j <= n(); ++j) product.SetE(i, j, static_cast<double>(S * E(i, j)));
  return product;
}

// Crout decomposition with implicit partial pivoting: the returned copy holds L below the diagonal
// (unit diagonal implied) and U on and above it, for the input with rows swapped. For each column
// j, indx gets the row swapped into row j. d ends at +1 or -1 for an even or odd number of swaps.
// The receiver is left unchanged.
TDoubleMatrix TDoubleMatrix::ludcmp(TSmallVector& indx, double& d) const {
  if (m() != n()) FatalError("ludcmp: Matrix is not square!");
  const int32_t size = n();
  indx.ReDim(size, 1);
  TDoubleMatrix a(*this);
  d = 1;
  TDoubleVector vv(size);  // the implicit scaling of each row
  for (int32_t i = 1; i <= size; ++i) {
    double big = 0;
    for (int32_t j = 1; j <= size; ++j) big = std::max(big, std::fabs(a.E(i, j)));
    // A zero row is reported and the decomposition goes on with an infinite scale factor.
    if (big == 0) UserPort().ShowMessage("pause in LUDCMP - singular matrix");
    // Pivots are compared by their size relative to the largest entry of their row, so a row
    // scaled by 1000 does not win by its scale alone.
    vv.SetE1(i, 1.0 / big);
  }
  for (int32_t j = 1; j <= size; ++j) {
    for (int32_t i = 1; i < j; ++i) {
      double sum = a.E(i, j);
      for (int32_t k = 1; k < i; ++k) sum -= a.E(i, k) * a.E(k, j);
      a.SetE(i, j, sum);
    }
    double big = 0;
    int32_t imax = j;
    for (int32_t i = j; i <= size; ++i) {
      double sum = a.E(i, j);
      for (int32_t k = 1; k < j; ++k) sum -= a.E(i, k) * a.E(k, j);
      a.SetE(i, j, sum);
      double dum = vv.E1(i) * std::fabs(sum);
      if (dum >= big) {  // ties go to the later row
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int32_t k = 1; k <= size; ++k) {
        double dum = a.E(imax, k);
        a.SetE(imax, k, a.E(j, k));
        a.SetE(j, k, dum);
      }
      d = -d;
      // Row j's values now sit at imax, so its scale factor moves with them.
      vv.SetE1(imax, vv.E1(j));
    }
    indx.SetE1(j, static_cast<int16_t>(imax));
    // A zero pivot is replaced by a tiny one so the division below stays finite.
    if (a.E(j, j) == 0) a.SetE(j, j, 1e-20);
    if (j != size) {
      double dum = 1.0 / a.E(j, j);
      for (int32_t i = j + 1; i <= size; ++i) a.SetE(i, j, a.E(i, j) * dum);
    }
  }
  return a;
}

// Solves a x = bb, where a and indx come from ludcmp. Size comes from the receiver's n(), so it is
// called on the matrix that was decomposed. A forward pass undoes the row swaps in indx order; a
// backward pass divides by U's diagonal.
TDoubleVector TDoubleMatrix::lubksb(const TDoubleMatrix& a, const TSmallVector& indx,
                                    const TDoubleVector& bb) const {
  const int32_t size = n();
  TDoubleVector b(bb);
  int32_t ii = 0;
  for (int32_t i = 1; i <= size; ++i) {
    int32_t ip = indx.E1(i);
    double sum = b.E1(ip);
    b.SetE1(ip, b.E1(i));
    if (ii != 0) {
      for (int32_t j = ii; j < i; ++j) sum -= a.E(i, j) * b.E1(j);
    } else if (sum != 0) {
      ii = i;  // leading zeros of the permuted right-hand side are skipped
    }
    b.SetE1(i, sum);
  }
  for (int32_t i = size; i >= 1; --i) {
    double sum = b.E1(i);
    for (int32_t j = i + 1; j <= size; ++j) sum -= a.E(i, j) * b.E1(j);
    b.SetE1(i, sum / a.E(i, i));
  }
  return b;
}

// Least-squares coefficients, one per column of A: the normal equations (AᵀA)x = Aᵀy are solved by
// LU. For example, a 10-by-3 A gives a 3-by-3 system and three coefficients.
TDoubleVector TDoubleVector::RegressOn(const TDoubleMatrix& A) const {
  if (A.m() != m()) FatalError("RegressOn: A.m<>n");
  std::unique_ptr<TArray> at = A.Transpose();
  const auto& a_transposed = static_cast<const TDoubleArray&>(*at);
  TDoubleMatrix normal;
  normal.Assign(a_transposed.PostMultiplyBy(A));
  TDoubleVector right;
  right.Assign(a_transposed.PostMultiplyBy(*this));
  TSmallVector indx;
  double d = 0;
  TDoubleMatrix lu = normal.ludcmp(indx, d);
  return normal.lubksb(lu, indx, right);
}
