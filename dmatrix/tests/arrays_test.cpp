/*
 * Exercises the dmatrix array classes through their public calls: bounds checks that raise a fatal
 * error and append a report to error.log, row-major indexing, copy, assign and transpose, the
 * statistics of numeric arrays over each kind of storage, integer rounding, element text, sparse
 * slots, interchange forms, blocks, and the text-file format. Vec turns a list into a 1-based
 * double vector and is the common input of the statistics cases. Tests that write files run in the
 * ScratchFolderTest fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

// SetE1 counts from 1, so list entry k (counted from 0) lands at element k + 1.
TDoubleVector Vec(const std::vector<double>& values) {
  TDoubleVector v(static_cast<int32_t>(values.size()));
  for (size_t k = 0; k < values.size(); ++k) v.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  return v;
}

const double kNaN = std::nan("");

using ArrayFatalTest = ScratchFolderTest;

// An index outside the array must raise a fatal error with the class name, the index and the
// dimensions, and log the same text.
TEST_F(ArrayFatalTest, BoundsChecksRaiseAFatalErrorWithTheClassAndIndex) {
  struct Case {
    std::function<void()> access;
    std::string message;
  };
  TDoubleMatrix a(3, 2);
  TDoubleVector v(4);
  TLongVector l(2);
  TDataset d(1, 1);
  // A vector reports its shape as a column (TLongVector of 2 is m=2, n=1); the two-index forms
  // print i, j, m and n, while the linear forms print i and the length.
  const std::vector<Case> cases = {
      {[&] { (void)a.E(3, 3); }, "TDoubleMatrix : Illegal dimension: i= 3 j= 3 m= 3 n= 2"},
      {[&] { (void)a.E1(7); }, "TDoubleMatrix : Illegal dimension: i= 7 length= 6"},
      {[&] { (void)v.E1(5); }, "TDoubleVector : Illegal dimension: i= 5 length= 4"},
      {[&] { (void)l.E(0, 1); }, "TLongVector : Illegal dimension: i= 0 j= 1 m= 2 n= 1"},
      {[&] { d.SetE(2, 1, 0); }, "TDataset : Illegal dimension: i= 2 j= 1 m= 1 n= 1"},
      {[&] { (void)TDoubleArray().E1(1); }, "TDoubleArray : Illegal dimension: i= 1 length= 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.access), c.message);
  // Every fatal error appended one three-line block to the log of the working directory.
  std::vector<std::string> lines = SplitLines(ReadFile("error.log"));
  // Three lines per case: the count holds only if error.log had no earlier reports, and it shows
  // each failing call wrote exactly one block.
  ASSERT_EQ(lines.size(), 3 * cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    // The first line begins with the running program's path, so only the fixed " reports at " part
    // is checked.
    EXPECT_NE(lines[3 * k].find(" reports at "), std::string::npos);
    EXPECT_EQ(lines[3 * k + 1], cases[k].message);
    EXPECT_EQ(lines[3 * k + 2], "");
  }
}

TEST(Arrays, LinearIndexIsRowMajor) {
  TDoubleMatrix a(3, 2);
  // Row-major: element (2,2) of a 3×2 matrix is linear element (2-1)·2 + 2 = 4.
  a.SetE(2, 2, 7.5);
  EXPECT_EQ(a.E1(4), 7.5);
  EXPECT_EQ(a.ES(2, 2), "7.5");
  EXPECT_EQ(a.Length(), 6);
  // Six elements of 8-byte doubles give 48.
  EXPECT_EQ(a.CoreSize(), 48);
}

TEST(Arrays, ColumnOrientationAndTranspose) {
  TDoubleArray a;
  // A 5×1 array counts as a column, its 1×5 transpose as a row, and a true matrix stays mMatrix;
  // Transpose keeps the concrete class.
  a.Dim(5, 1);
  a.SetE1(3, 2.0);
  EXPECT_EQ(a.Orientation(), mColumn);
  std::unique_ptr<TArray> t = a.Transpose();
  EXPECT_STREQ(t->ClassName(), "TDoubleArray");
  EXPECT_EQ(t->m(), 1);
  EXPECT_EQ(t->n(), 5);
  EXPECT_EQ(t->Orientation(), mRow);
  EXPECT_EQ(t->ES(1, 3), "2");
  TDoubleMatrix b(2, 3);
  b.SetE(1, 3, 4);
  auto bt = b.Transpose();
  EXPECT_STREQ(bt->ClassName(), "TDoubleMatrix");
  EXPECT_EQ(bt->Orientation(), mMatrix);
  EXPECT_EQ(static_cast<TDoubleMatrix&>(*bt).E(3, 1), 4);
}

TEST(Arrays, CopyKeepsClassShapeAndContents) {
  TLongVector v(3);
  v.SetE1(2, 9);
  std::unique_ptr<TArray> copy = v.Copy();
  EXPECT_STREQ(copy->ClassName(), "TLongVector");
  EXPECT_EQ(copy->E1S(2), "  9.000000");
  // Changing the source after Copy must leave the copy's element 2 at 9.
  v.SetE1(2, 1);
  EXPECT_EQ(copy->E1S(2), "  9.000000");  // a deep copy
  TDoubleMatrix target(1, 1);
  TDoubleMatrix source(2, 2);
  source.SetE(2, 1, 3);
  // Assign redimensions the target from 1×1 to the source's 2×2 before copying.
  target.Assign(source);
  EXPECT_EQ(target.m(), 2);
  EXPECT_EQ(target.E(2, 1), 3);
}

TEST(Statistics, PercentilesAndMedianFollowTheWholeProductRule) {
  struct Case {
    std::vector<double> values;
    long double perc;
    double expected;
  };
  std::vector<double> twenty, ten;
  for (int k = 20; k >= 1; --k) twenty.push_back(k);
  for (int k = 10; k >= 1; --k) ten.push_back(k);
  std::vector<double> ninety;
  for (int k = 1; k <= 90; ++k) ninety.push_back(k);
  // The cases follow one rule: with n values and fraction p, when n·p is whole the result is the
  // mean of the (n·p)th and next smallest values, otherwise the ceil(n·p)th smallest. For 4 values
  // at 0.5, n·p = 2, so the mean of 2 and 3 is 2.5; for 10 at 0.95, 9.5 gives the 10th smallest,
  // 10; for {2,-1,2,-1,5,-1}, the sorted 3rd and 4th are -1 and 2, giving 0.5.
  const std::vector<Case> cases = {
      {{3, 1, 2}, 0.5L, 2},         {{4, 1, 3, 2}, 0.5L, 2.5},
      {twenty, 0.95L, 19.5},        {ten, 0.95L, 10},
      {ten, 0, 1},                  {ten, 1, 10},
      {{5}, 0.5L, 5},               {ten, 0.25L, 3},
      {ten, 0.2L, 2.5},
      // 0.7 times 90 is not whole in extended precision: the 63rd smallest, not a mean.
      {ninety, 0.7, 63},
      // Ties, negative values and a zero (which the sort index orders).
      {{2, -1, 2, -1, 5, 2}, 0.5L, 2},
      {{2, -1, 2, -1, 5, -1}, 0.5L, 0.5},
      {{0, 3, -1, 0}, 0.5L, 0},
  };
  for (const Case& c : cases) {
    TDoubleVector v = Vec(c.values);
    EXPECT_DOUBLE_EQ(static_cast<double>(v.Percentile(c.perc)), c.expected)
        << "perc " << static_cast<double>(c.perc) << " of " << c.values.size();
  }
  EXPECT_EQ(static_cast<double>(Vec({3, 1, 2}).Median()), 2);
  // An empty vector yields NaN, not an error.
  EXPECT_TRUE(std::isnan(TDoubleVector(0).Percentile(0.5L)));
}

TEST(Statistics, MissingValuesAndDegenerateCases) {
  // Count skips the missing middle value, but Mean still gives NaN; only ValidVector, which drops
  // missing elements, yields the mean (1+3)/2 = 2.
  TDoubleVector v = Vec({1, kNaN, 3});
  EXPECT_EQ(v.Count(), 2);
  EXPECT_TRUE(std::isnan(v.Mean()));
  TDoubleVector valid = v.ValidVector();
  EXPECT_EQ(valid.Count(), 2);
  EXPECT_EQ(valid.Mean(), 2);
  // MaxE and MinE skip NaN wherever it sits (first, between, last) and give NaN only when no
  // element is valid.
  EXPECT_TRUE(std::isnan(Vec({kNaN, kNaN}).MaxE()));
  EXPECT_EQ(Vec({kNaN, 2, 5}).MaxE(), 5);
  EXPECT_EQ(Vec({kNaN, 2, 5}).MinE(), 2);
  EXPECT_EQ(Vec({5, kNaN, 1, kNaN}).MinE(), 1);
  EXPECT_EQ(Vec({1, kNaN, 5, kNaN}).MaxE(), 5);
  // One value: the sample variance divides by n-1 = 0 and gives NaN, the population variance 0.
  EXPECT_TRUE(std::isnan(Vec({4}).Variance()));
  EXPECT_EQ(Vec({4}).VarianceP(), 0);
  // A constant second vector has no spread; the correlation comes out 0 rather than NaN.
  EXPECT_EQ(Vec({1, 2, 3}).Correlation(Vec({7, 7, 7})), 0);
  EXPECT_NEAR(static_cast<double>(Vec({1, 2, 3}).Correlation(Vec({2, 4, 6}))), 1, 1e-15);
  // Mean 2.5, squared deviations sum to 5: sample SD sqrt(5/3), population SD sqrt(5/4).
  EXPECT_NEAR(static_cast<double>(Vec({1, 2, 3, 4}).SD()), std::sqrt(5.0 / 3), 1e-15);
  EXPECT_NEAR(static_cast<double>(Vec({1, 2, 3, 4}).SDP()), std::sqrt(1.25), 1e-15);
  // Both means are 2; the deviation products sum to (-1)(-1) + 0·1 + 1·0 = 1, and over n-1 = 2
  // that gives 0.5.
  EXPECT_NEAR(static_cast<double>(Vec({1, 2, 3}).CoVariance(Vec({1, 3, 2}))), 0.5, 1e-15);
}

TEST(Statistics, GeoMean) {
  struct Case {
    std::vector<double> values;
    double expected;  // NaN: not defined
  };
  // A zero or negative value leaves the mean undefined; {2, 8, 4} has product 64 and cube root 4;
  // three values of 1e300 must give 1e300 although their plain product, 1e900, lies beyond the
  // double range.
  const std::vector<Case> cases = {
      {{1, 4}, 2}, {{0, 4}, kNaN}, {{-1, -4}, kNaN}, {{2, 8, 4}, 4}, {{1e300, 1e300, 1e300}, 1e300}};
  for (const Case& c : cases) {
    double g = static_cast<double>(Vec(c.values).GeoMean());
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(g));
    else
      EXPECT_NEAR(g, c.expected, 1e-13 * c.expected);
  }
}

// The one-pass moments must give exactly the statistics of the separate calls (reports switch
// between them without a change in their files), with the values that round differently.
TEST(Statistics, MomentsGiveTheSameValuesAsTheSeparateCalls) {
  // Values whose sums round differently, large terms that cancel, and a single value for the
  // degenerate variances.
  for (const std::vector<double>& values :
       {std::vector<double>{0.1, 0.7, 0.3, 1.0 / 3}, {1e16, 1, -1e16, 3}, {5}}) {
    const TDoubleVector v = Vec(values);
    const TNumericArray::TMoments moments = v.Moments();
    // NaN never equals itself, and the one-value SD is NaN, so both-NaN counts as the same.
    auto same = [](long double a, long double b) {
      return a == b || (std::isnan(a) && std::isnan(b));
    };
    EXPECT_EQ(moments.count, v.Count());
    EXPECT_TRUE(same(moments.sum, v.Sum()));
    EXPECT_TRUE(same(moments.sum_squares, v.SumSquares()));
    EXPECT_TRUE(same(moments.Mean(), v.Mean()));
    EXPECT_TRUE(same(moments.VarianceP(), v.VarianceP()));
    EXPECT_TRUE(same(moments.SD(), v.SD()));
    EXPECT_TRUE(same(v.GeoMean(moments.Mean(), moments.count), v.GeoMean()));
  }
}

TEST(Statistics, SortIndexIsTheHeapsortOrderAndIsCached) {
  TDoubleVector v = Vec({3, 1, 2, 1});
  TLongVector index = v.Index();
  std::vector<double> ascending;
  // Index holds 1-based element numbers in ascending order of value.
  for (int k = 1; k <= 4; ++k) ascending.push_back(v.E1(index.E1(k)));
  EXPECT_EQ(ascending, (std::vector<double>{1, 1, 2, 3}));
  // The order of equal elements is the one the heapsort gives (traced by hand): (2, 4, 3, 1).
  std::vector<int32_t> order;
  for (int k = 1; k <= 4; ++k) order.push_back(index.E1(k));
  EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 3, 1}));
  // Writing elements does not invalidate the cached index; dimensioning does.
  v.SetE1(1, -5);
  // The cached index still puts element 1 (formerly 3) last, so Sorted(4) reads its new value -5
  // without re-sorting.
  EXPECT_EQ(v.Sorted(4), -5);
  // ReDim1 drops the cache: the fresh index over two elements puts element 1, now 8, last.
  v.ReDim1(2);
  v.SetE1(1, 8);
  EXPECT_EQ(v.Sorted(2), 8);
  // SetSorted(1, …) writes the smallest element by the index, here element 2, not element 1.
  v.SetSorted(1, 4);
  EXPECT_EQ(v.E1(2), 4);
}

// A double array's statistics read its block directly; other storage reads element by element.
// Both ways must give the same numbers, also for a double array over a borrowed block.
TEST(Statistics, SameResultsOverEveryStorage) {
  // Sorted: -1, 2, 2, 3, 5, 7; sum 18, median the mean of the 3rd and 4th, 2.5; the single
  // negative value makes the geometric mean NaN.
  const std::vector<double> values = {3, -1, 2, 7, 2, 5};
  TDoubleVector plain = Vec(values);
  std::vector<double> block = values;
  TDoubleArray borrowed;
  // The array works on block in place, as the write below shows.
  borrowed.Init_PETArray(block.data(), static_cast<int32_t>(block.size()), 1);
  TLongVector whole(static_cast<int32_t>(values.size()));
  TSparseDoubleArray sparse(static_cast<int32_t>(values.size()), 1,
                            static_cast<int32_t>(values.size()));
  for (size_t k = 0; k < values.size(); ++k) {
    whole.SetE1(static_cast<int64_t>(k) + 1, static_cast<int32_t>(values[k]));
    sparse.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  }
  for (const TNumericArray* a : std::vector<const TNumericArray*>{&borrowed, &whole, &sparse}) {
    SCOPED_TRACE(a->ClassName());
    EXPECT_EQ(a->Sum(), plain.Sum());
    EXPECT_EQ(a->Sum(), 18);
    EXPECT_EQ(a->SumSquares(), plain.SumSquares());
    EXPECT_EQ(a->Count(), 6);
    EXPECT_EQ(a->MinE(), -1);
    EXPECT_EQ(a->MaxE(), 7);
    EXPECT_EQ(a->Variance(), plain.Variance());
    EXPECT_TRUE(std::isnan(a->GeoMean()));  // a negative product has no geometric mean
    EXPECT_EQ(a->Median(), 2.5);
    EXPECT_EQ(a->Sorted(1), -1);
    EXPECT_EQ(a->Sorted(6), 7);
  }
  // Writing through the array reaches the borrowed block, and the statistics see it.
  borrowed.SetE1(2, 1);
  EXPECT_EQ(block[1], 1);
  EXPECT_EQ(borrowed.Sum(), 20);
  // Detaching leaves an empty array whose sum is 0; block itself is still owned by the vector.
  borrowed.Done_PETArray();
  EXPECT_EQ(borrowed.Sum(), 0);
}

TEST(IntegerArrays, RoundTiesToEvenAndKeepLow16Bits) {
  struct Case {
    long double written;
    int32_t stored;
  };
  // Ties round to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2); other values round to
  // nearest.
  for (const Case& c : std::vector<Case>{{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {2.4999L, 2}, {7, 7}}) {
    TLongVector v(1);
    v.SetNumber(1, c.written);
    EXPECT_EQ(v.E1(1), c.stored) << static_cast<double>(c.written);
  }
  TSmallVector s(1);
  s.SetNumber(1, 70000);
  // 70000 does not fit 16 bits; 70000 - 65536 = 4464 is stored.
  EXPECT_EQ(s.E1(1), static_cast<int16_t>(70000 & 0xFFFF));
  TLongArray through_numeric(1, 1);
  // Written through the numeric base, the value still goes through the integer rule: 0.5 rounds to
  // 0.
  static_cast<TNumericArray&>(through_numeric).SetE(1, 1, 0.5L);
  EXPECT_EQ(through_numeric.E(1, 1), 0);
}

TEST(TextForms, ElementTextOfEachFamily) {
  TLongVector l(2);
  l.SetE1(1, 3);
  l.SetE1(2, 123);
  // Integer elements print right-aligned in ten characters with six decimals.
  EXPECT_EQ(l.E1S(1), "  3.000000");
  EXPECT_EQ(l.E1S(2), "123.000000");
  TBooleanVector b(3);
  b.SetE1(1, true);
  // Boolean text is five characters wide, with TRUE padded by a blank.
  EXPECT_EQ(b.E1S(1), "TRUE ");
  EXPECT_EQ(b.E1S(2), "FALSE");
  // A text counts as true when it begins with "true"; "TRU" is too short and reads false.
  b.SetE1S(3, "true and more");
  EXPECT_TRUE(b.E1(3));
  b.SetE1S(1, "TRU");
  EXPECT_FALSE(b.E1(1));
  TDoubleVector d(2);
  d.SetE1S(1, "-1.5e2");
  EXPECT_EQ(d.E1(1), -150);
  d.SetE1(2, kNaN);
  // A missing value prints as an empty text.
  EXPECT_EQ(d.E1S(2), "");
}

TEST(SparseArrays, SlotsAndDroppedValues) {
  // 3×4 with room for two nonzero elements; writing zero where nothing is stored takes no slot.
  TSparseDoubleArray s(3, 4, 2);
  s.SetE(2, 3, 0);  // nothing to add
  EXPECT_EQ(s.E(2, 3), 0);
  s.SetE(1, 4, 1.5);
  EXPECT_EQ(s.E1(4), 1.5);  // linear element n is (1, n)
  s.SetE(3, 1, 2.5);
  // Both slots hold (1,4) and (3,1), so the write is dropped without an error and the element
  // reads 0.
  s.SetE(2, 2, 9);  // no free slot: dropped
  EXPECT_EQ(s.E(2, 2), 0);
  // Writing zero releases the slot, and the next nonzero write fits.
  s.SetE(1, 4, 0);  // frees its slot
  s.SetE(2, 2, 9);
  EXPECT_EQ(s.E(2, 2), 9);
  EXPECT_EQ(s.CoreSize(), 32);
  TSparseDoubleArray copy;
  // Assign carries over the slot count (PostN) with the stored values.
  copy.Assign(s);
  EXPECT_EQ(copy.PostN(), 2);
  EXPECT_EQ(copy.E(3, 1), 2.5);
}

TEST(RowComparisons, DominanceTakesInputsFirst) {
  // (inputs 1, 2; output 3) against (inputs 2, 2; output 3): the first dominates the second.
  TDoubleVector a = Vec({1, 2, 3}), b = Vec({2, 2, 3}), c = Vec({1, 2, 4});
  // The first two columns are inputs and the rest are outputs; Dominated(x, y, 2) holds when x
  // uses no more of any input and yields no less of any output (a against b: input 1 against 2; c
  // against a: output 4 against 3).
  EXPECT_TRUE(Dominated(a, b, 2));
  EXPECT_FALSE(Dominated(b, a, 2));
  EXPECT_TRUE(Dominated(c, a, 2));
  EXPECT_FALSE(Dominated(a, c, 2));
  EXPECT_TRUE(SameVector(a, Vec({1, 2, 3})));
  EXPECT_FALSE(SameVector(a, b));
}

TEST(Interchange, FormsCarryTheElements) {
  TDoubleMatrix a(2, 3);
  for (int k = 1; k <= 6; ++k) a.SetE1(k, k * 1.5);
  EXPECT_EQ(a.CoreForm(), (std::vector<double>{1.5, 3, 4.5, 6, 7.5, 9}));
  TDoubleArray::TMata mata = a.PMataForm();
  EXPECT_EQ(mata.m, 2);
  EXPECT_EQ(mata.n, 3);
  TDoubleArray b;
  // Init_PMata rebuilds the 2×3 array from the descriptor; (2,3) is the last element, 6·1.5 = 9.
  b.Init_PMata(mata);
  EXPECT_EQ(b.E(2, 3), 9);
  TDoubleArray::realarr2 dyn = a.DynArrForm();
  // DynArrForm is indexed from 1 as [row][column]: [2][1] is element (2,1), 4·1.5 = 6.
  EXPECT_EQ(dyn[2][1], 6);
  TDoubleArray c;
  c.Init_DynArr2(dyn, 2, 3);
  EXPECT_EQ(c.E(1, 2), 3);
  // An array over a foreign block reads and writes that block, and gives it back untouched.
  double foreign[4] = {1, 2, 3, 4};
  {
    TDoubleArray over;
    over.Init_PETArray(foreign, 2, 2);
    // Row-major over {1, 2, 3, 4}: (2,1) is the third value.
    EXPECT_EQ(over.E(2, 1), 3);
    over.SetE(1, 1, 10);
    over.Done_PETArray();
    // After Done_PETArray the array no longer reads the block, which keeps the written 10.
    EXPECT_EQ(over.E(1, 1), 0);
  }
  EXPECT_EQ(foreign[0], 10);
  TDoubleVector v = Vec({4, 5});
  std::vector<long double> plain = v.ToDynArr();
  // ToDynArr leaves index 0 unused and stores element k at k, so two elements need size 3.
  EXPECT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[2], 5);
}

TEST(Blocks, RowsColumnsAndPicking) {
  TDoubleMatrix a(2, 3);
  for (int k = 1; k <= 6; ++k) a.SetE1(k, k);
  EXPECT_EQ(a.Row(2).CoreForm(), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(a.Column(3).CoreForm(), (std::vector<double>{3, 6}));
  // SubVector(from, to) takes linear elements 2 to 4; a reversed range gives an empty vector.
  EXPECT_EQ(a.SubVector(2, 4).CoreForm(), (std::vector<double>{2, 3, 4}));
  EXPECT_EQ(a.SubVector(4, 2).Length(), 0);
  TDoubleArray sub = a.SubMatrix(1, 2, 2, 3);
  EXPECT_EQ(sub.CoreForm(), (std::vector<double>{2, 3, 5, 6}));
  a.SetRow(1, Vec({7, 8, 9}));
  // The column write runs after the row write and replaces its first element, 7, with 0.
  a.SetColumn(1, Vec({0, 0}));
  EXPECT_EQ(a.CoreForm(), (std::vector<double>{0, 8, 9, 0, 5, 6}));
  TLongVector groups(3);
  groups.SetE1(1, 2);
  groups.SetE1(2, 1);
  groups.SetE1(3, 2);
  // PickVector keeps the elements whose group number equals 2 (positions 1 and 3); a group with no
  // members gives an empty vector.
  EXPECT_EQ(Vec({10, 20, 30}).PickVector(groups, 2).CoreForm(), (std::vector<double>{10, 30}));
  EXPECT_EQ(Vec({10, 20, 30}).PickVector(groups, 3).Length(), 0);
}

using ArrayFileTest = ScratchFolderTest;

TEST_F(ArrayFileTest, IntegerMatrixTextFile) {
  TLongMatrix a(1, 3);
  for (int k = 1; k <= 3; ++k) a.SetE1(k, k);
  a.SaveToFile("a.txt");
  // The first line holds m and n in ten-character fields, then one line per row in the integer
  // text form, all ending in CR LF.
  EXPECT_EQ(ReadFile("a.txt"),
            "         1         3\r\n  1.000000  2.000000  3.000000\r\n");
  TLongMatrix b(1, 3);
  b.LoadFromFile("a.txt");
  EXPECT_EQ(b.E(1, 3), 3);
  // Reading rounds through the integer rule.
  WriteFile("r.txt", "2 2\n0.5 1.5 junk\n2.5 -3.5\n");
  TLongMatrix c(2, 2);
  c.LoadFromFile("r.txt");
  EXPECT_EQ(c.E1(1), 0);
  EXPECT_EQ(c.E1(2), 2);
  EXPECT_EQ(c.E1(3), 2);
  EXPECT_EQ(c.E1(4), -4);
  EXPECT_THROW(TLongMatrix(1, 1).LoadFromFile("missing.txt"), EInOutError);
}

TEST_F(ArrayFileTest, BooleanLinesReadFiveCharactersPerElement) {
  // Booleans are read as fixed five-character fields, so FALSE needs no blank before the next one.
  WriteFile("b.txt", "1 3\nTRUE FALSEtrue \n");
  TBooleanMatrix b(1, 3);
  b.LoadFromFile("b.txt");
  EXPECT_TRUE(b.E(1, 1));
  EXPECT_FALSE(b.E(1, 2));
  EXPECT_TRUE(b.E(1, 3));
}

TEST_F(ArrayFileTest, WrongSizeIsFatal) {
  // The file announces 3×2 while the target is 2×2, which is a fatal error rather than an input
  // error.
  WriteFile("w.txt", "3 2\n1 2\n3 4\n5 6\n");
  EXPECT_THAT(FatalMessage([] { TDoubleMatrix(2, 2).LoadFromFile("w.txt"); }),
              ::testing::HasSubstr("TDoubleMatrix : Array is not correct size"));
}

}  // namespace
