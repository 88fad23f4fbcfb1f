/*
 * Checks the dense matrix routines on small cases worked by hand: products and scaling, LU
 * decomposition with back-substitution, and least-squares regression. Each test builds its
 * matrices with Mat and compares element values read in the same row-major order. Nonfatal
 * problems, such as a singular matrix, are checked through the recording user port. Shape errors
 * are checked as fatal messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

// Values go in by 1-based linear index, row after row: {1,2,3,4,5,6} as 2×3 gives rows 1 2 3 and 4
// 5 6. Elements past the end of values are not set.
TDoubleMatrix Mat(int32_t m, int32_t n, const std::vector<double>& values) {
  TDoubleMatrix a(m, n);
  for (size_t k = 0; k < values.size(); ++k) a.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  return a;
}

TEST(MatrixAlgebra, ProductsAndScaling) {
  TDoubleMatrix a = Mat(2, 3, {1, 2, 3, 4, 5, 6});
  TDoubleMatrix b = Mat(3, 2, {7, 8, 9, 10, 11, 12});
  TDoubleArray p = a.PostMultiplyBy(b);
  EXPECT_EQ(p.CoreForm(), (std::vector<double>{58, 64, 139, 154}));
  TDoubleArray empty = a.PostMultiplyBy(a);  // shapes do not fit: an empty result, no error
  EXPECT_EQ(empty.m(), 0);
  EXPECT_EQ(empty.n(), 0);
  EXPECT_EQ(a.ScalarMultiplyBy(0.5L).CoreForm(), (std::vector<double>{0.5, 1, 1.5, 2, 2.5, 3}));
}

// One row exchange: indx records row 2 at both steps and d flips to -1. The matrix swaps the
// components, so solving for (3,4) gives (4,3).
TEST(MatrixAlgebra, LuDecompositionExchangesRows) {
  TDoubleMatrix a = Mat(2, 2, {0, 1, 1, 0});
  TSmallVector indx;
  double d = 0;
  TDoubleMatrix lu = a.ludcmp(indx, d);
  EXPECT_EQ(indx.E1(1), 2);
  EXPECT_EQ(indx.E1(2), 2);
  EXPECT_EQ(d, -1);
  TDoubleVector rhs(2);
  rhs.SetE1(1, 3);
  rhs.SetE1(2, 4);
  TDoubleVector x = a.lubksb(lu, indx, rhs);
  EXPECT_EQ(x.CoreForm(), (std::vector<double>{4, 3}));
}

// Check: 2+1+2=5, 4-6=-2, -2+7+4=9.
TEST(MatrixAlgebra, LuSolvesAGeneralSystem) {
  TDoubleMatrix a = Mat(3, 3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
  TSmallVector indx;
  double d = 0;
  TDoubleMatrix lu = a.ludcmp(indx, d);
  TDoubleVector rhs(3);
  rhs.SetE1(1, 5);
  rhs.SetE1(2, -2);
  rhs.SetE1(3, 9);
  TDoubleVector x = a.lubksb(lu, indx, rhs);
  const std::vector<double> expected = {1, 1, 2};
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(x.E1(k), expected[k - 1], 1e-14);
}

// The test finishes only if ludcmp reports the singular row through the port and returns without
// waiting for the user.
TEST(MatrixAlgebra, SingularRowIsReportedWithoutWaiting) {
  TRecordingPort port;
  TScopedUserPort scope(&port);
  TSmallVector indx;
  double d = 0;
  Mat(2, 2, {0, 0, 1, 2}).ludcmp(indx, d);
  EXPECT_EQ(port.messages, (std::vector<std::string>{"pause in LUDCMP - singular matrix"}));
}

// Points (1,1), (2,2), (3,3), with a column of ones for the intercept, fit intercept 0 and slope
// 1.
TEST(MatrixAlgebra, RegressionRecoversALine) {
  TDoubleMatrix a = Mat(3, 2, {1, 1, 1, 2, 1, 3});
  TDoubleVector y(3);
  for (int k = 1; k <= 3; ++k) y.SetE1(k, k);
  TDoubleVector b = y.RegressOn(a);
  EXPECT_NEAR(b.E1(1), 0, 1e-13);
  EXPECT_NEAR(b.E1(2), 1, 1e-13);
}

using MatrixAlgebraFatalTest = ScratchFolderTest;

TEST_F(MatrixAlgebraFatalTest, ShapeErrorsAreFatal) {
  EXPECT_EQ(FatalMessage([] {
              TSmallVector indx;
              double d;
              Mat(2, 3, {}).ludcmp(indx, d);
            }),
            "ludcmp: Matrix is not square!");
  EXPECT_EQ(FatalMessage([] { TDoubleVector(2).RegressOn(Mat(3, 1, {})); }), "RegressOn: A.m<>n");
}

}  // namespace
