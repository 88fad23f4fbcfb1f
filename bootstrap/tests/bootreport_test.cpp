#include "bootstrap/bootreport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "test_support.h"

namespace {

const double kNaN = std::nan("");

const char* const kHeader =
    ",Estimate,CorrEst,Bias,StErrCorrEst,Lo0.005,Lo0.01,Lo0.025,Lo0.05,Lo0.1,Lo0.25,Median,"
    "Up0.25,Up0.1,Up0.05,Up0.025,Up0.01,Up0.005,MSE_CorrEst,MSE_Est,Dif,N";

TBootParameters Params(int32_t iterations, bool full_report = false) {
  TBootParameters params;
  params.Iterations = iterations;
  params.FullReport = full_report;
  return params;
}

TLongVector Grouper(const std::vector<int32_t>& groups) {
  TLongVector v(static_cast<int32_t>(groups.size()));
  for (size_t k = 0; k < groups.size(); ++k) v.SetE1(static_cast<int64_t>(k) + 1, groups[k]);
  return v;
}

// The sample variance by the two-pass formula, sum of squared deviations / (n - 1).
double SampleVariance(const std::vector<double>& x) {
  double mean = 0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double squares = 0;
  for (double v : x) squares += (v - mean) * (v - mean);
  return squares / static_cast<double>(x.size() - 1);
}

// The lines joined with CR LF, each one terminated.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// `value` repeated `count` times, comma-separated.
std::string Repeat(const std::string& value, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += (k > 0 ? "," : "") + value;
  return text;
}

// A row whose 21 cells are all empty.
std::string Empty(const std::string& name) { return name + std::string(21, ','); }

// The expected 21 columns of one row: Estimate, CorrEst, Bias, StErrCorrEst; the 13 interval
// columns Lo0.005 .. Up0.005; MSE_CorrEst, MSE_Est, Dif; N, the iterations with a value. NaN
// means a missing value.
struct TExpectedRow {
  std::array<double, 4> estimates;
  std::array<double, 13> intervals;
  std::array<double, 3> errors;
  double values;
};

// Expects the 21 columns of row i within 1e-12.
void ExpectColumns(const TBootReport& report, int32_t i, const TExpectedRow& row) {
  std::vector<double> expected(row.estimates.begin(), row.estimates.end());
  expected.insert(expected.end(), row.intervals.begin(), row.intervals.end());
  expected.insert(expected.end(), row.errors.begin(), row.errors.end());
  expected.push_back(row.values);
  for (int32_t j = 1; j <= 21; ++j) {
    SCOPED_TRACE(report.CaseNames[i - 1] + " / " + report.VarNames[j - 1]);
    const double e = expected[j - 1];
    if (std::isnan(e)) {
      EXPECT_TRUE(std::isnan(report.E(i, j))) << report.E(i, j);
    } else {
      EXPECT_NEAR(report.E(i, j), e, 1e-12);
    }
  }
}

// Runs each test in a fresh empty folder, one level below another fresh folder, so that a file
// name escaping to the parent is seen.
class BootReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "bootstrap-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ / "work");
    std::filesystem::current_path(root_ / "work");
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path old_dir_;
  std::filesystem::path root_;
};

// Shape and names: rows are units, average units, the seven summaries and one row per group;
// a wrong count or order would shift every later row of the report.
TEST(BootReport, RowsColumnsAndTitle) {
  TBootReport plain(3, 0, Params(4), {"u1", "u2", "u3"}, {}, TLongVector(), "Dea E1 Bootstrapped",
                    "E1 Boot");
  EXPECT_EQ(plain.m(), 10);
  EXPECT_EQ(plain.n(), 21);
  EXPECT_EQ(plain.CaseNames, (TNameList{"u1", "u2", "u3", "Count", "SD", "Mean", "Median",
                                        "GeoMean", "Min", "Max"}));
  EXPECT_EQ(
      plain.VarNames,
      (TNameList{"Estimate", "CorrEst", "Bias",    "StErrCorrEst", "Lo0.005", "Lo0.01", "Lo0.025",
                 "Lo0.05",   "Lo0.1",   "Lo0.25",  "Median",       "Up0.25",  "Up0.1",  "Up0.05",
                 "Up0.025",  "Up0.01",  "Up0.005", "MSE_CorrEst",  "MSE_Est", "Dif",    "N"}));
  EXPECT_EQ(plain.Name, "Dea E1 BootstrappedE1 Boot Bootstrap estimates with 4 iterations");
  EXPECT_EQ(plain.FileName, "E1 Boot");
  EXPECT_EQ(plain.mNet, 3);
  EXPECT_EQ(plain.GroupOf.Length(), 0);
  EXPECT_TRUE(plain.Descriptives);
  EXPECT_TRUE(plain.Adjust);
  EXPECT_FALSE(plain.FullBootReport);
  EXPECT_EQ(plain.Est().Length(), 10);
  ASSERT_EQ(plain.BootEst().size(), 4u);
  for (const std::vector<float>& iteration : plain.BootEst()) EXPECT_EQ(iteration.size(), 10u);

  TBootReport grouped(2, 1, Params(3, true), {"a", "b", "AU"}, {"North", "South"}, Grouper({2, 1}),
                      "R", "S");
  EXPECT_EQ(grouped.m(), 12);
  EXPECT_EQ(grouped.CaseNames,
            (TNameList{"a", "b", "AU", "Count", "SD", "Mean", "Median", "GeoMean", "Min", "Max",
                       "GroupMean_North", "GroupMean_South"}));
  EXPECT_EQ(grouped.mNet, 2);
  EXPECT_EQ(grouped.Groups, (TNameList{"North", "South"}));
  EXPECT_EQ(grouped.GroupOf.E1(1), 2);
  EXPECT_TRUE(grouped.FullBootReport);

  TBootReport none(1, 0, Params(0), {"u"}, {}, TLongVector(), "R", "S");
  EXPECT_TRUE(none.BootEst().empty());
  EXPECT_EQ(none.Name, "RS Bootstrap estimates with 0 iterations");
}

// A report keeps the settings it was created with: a later change of BootParams must not resize
// or reconfigure it.
TEST(BootReport, CopiesTheSettingsAtCreation) {
  const TBootParameters saved = BootParams;
  BootParams.Iterations = 3;
  BootParams.FullReport = true;
  TBootReport report(1, 0, BootParams, {"u"}, {}, TLongVector(), "R", "S");
  BootParams.Iterations = 50;
  BootParams.FullReport = false;
  EXPECT_EQ(report.Iterations(), 3);
  EXPECT_EQ(report.BootEst().size(), 3u);
  EXPECT_TRUE(report.FullBootReport);
  BootParams = saved;
}

// Bootstrap values are kept in single precision (half the memory of the largest structure of a
// run) while the estimates stay double; iteration k of row i must land at BootEst[k-1][i-1].
TEST(BootReport, IterationValuesAreSinglePrecision) {
  static_assert(
      std::is_same_v<std::remove_cvref_t<decltype(TBootReport().BootEst()[0][0])>, float>);
  TBootReport report(2, 0, Params(3), {"u1", "u2"}, {}, TLongVector(), "R", "S");
  report.PutValue(0, 1, 0.1);
  report.PutValue(2, 1, 0.1);
  report.PutValue(3, 2, 1e300);
  EXPECT_EQ(report.GetValue(0, 1), 0.1);
  EXPECT_EQ(report.GetValue(2, 1), static_cast<double>(0.1f));
  EXPECT_NEAR(report.GetValue(2, 1), 0.100000001490116, 1e-15);
  EXPECT_NE(report.GetValue(2, 1), 0.1);
  EXPECT_EQ(report.BootEst()[1][0], 0.1f);
  EXPECT_EQ(report.BootEst()[0][0], 0.0f);
  EXPECT_EQ(report.GetValue(3, 2), INFINITY) << "beyond the single range rounds to infinity";
  report.PutValue(1, 2, kNaN);
  EXPECT_TRUE(std::isnan(report.GetValue(1, 2)));
}

using BootReportFatalTest = BootReportFiles;

// Indices outside the report and a case-name list of the wrong length are programming errors:
// they must raise a fatal error with a message naming the class and the indices, not write
// outside the store.
TEST_F(BootReportFatalTest, BadIndicesRaiseAFatalError) {
  struct Case {
    std::function<void()> action;
    std::string message;
  };
  auto report = [] {
    return TBootReport(3, 0, Params(4), {"a", "b", "c"}, {}, TLongVector(), "R", "S");
  };
  const std::vector<Case> cases = {
      {[&] { report().PutValue(5, 1, 0); },
       "TBootReport : Illegal bootstrap value: iter= 5 i= 1 iterations= 4 rows= 10"},
      {[&] { (void)report().GetValue(1, 11); },
       "TBootReport : Illegal bootstrap value: iter= 1 i= 11 iterations= 4 rows= 10"},
      {[&] { report().PutValue(-1, 1, 0); },
       "TBootReport : Illegal bootstrap value: iter= -1 i= 1 iterations= 4 rows= 10"},
      {[&] { (void)report().GetValue(0, 0); },
       "TBootReport : Illegal bootstrap value: iter= 0 i= 0 iterations= 4 rows= 10"},
      {[] {
         TBootReport r(3, 1, Params(4), {"a", "b", "c"}, {}, TLongVector(), "R", "S");
       },
       "TBootReport : InitSize needs n_obs + n_AU case names: n_obs= 3 n_AU= 1 names= 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.action), c.message);
}

// Three units in groups A, B, A, one average unit, four iterations; unit u2 is missing in
// iteration 4. The values are chosen so that the bootstrap values are exact in single precision.
//              u1     u2     u3     AU
//   estimate   0.8    0.5    1.0    0.7
//   iter 1     0.75   0.5    1.0    0.75
//   iter 2     0.875  0.625  1.0    0.75
//   iter 3     1.0    0.375  0.875  0.75
//   iter 4     0.75   NaN    1.0    0.5
class SmallReport : public ::testing::Test {
 protected:
  SmallReport()
      : report_(3, 1, Params(4), {"u1", "u2", "u3", "AU"}, {"A", "B"}, Grouper({1, 2, 1}),
                "Dea E1 Bootstrapped", "E1 Boot") {
    const double est[4] = {0.8, 0.5, 1.0, 0.7};
    const double boot[4][4] = {{0.75, 0.5, 1.0, 0.75},
                               {0.875, 0.625, 1.0, 0.75},
                               {1.0, 0.375, 0.875, 0.75},
                               {0.75, kNaN, 1.0, 0.5}};
    for (int32_t i = 1; i <= 4; ++i) {
      report_.PutValue(0, i, est[i - 1]);
      for (int32_t k = 1; k <= 4; ++k) report_.PutValue(k, i, boot[k - 1][i - 1]);
    }
  }
  TBootReport report_;
  static constexpr int32_t kCountRow = 5;
};

// The summary rows (count, SD, mean, median, geometric mean, min, max, group means) of the
// estimates and of every iteration come from the unit rows only: the average unit must not enter
// them, a missing unit value must leave the count and the group mean of its iteration, and the
// iteration summaries are stored in single precision like every bootstrap value.
TEST_F(SmallReport, SummaryRowsOfEstimatesAndIterations) {
  report_.CalcBootDescriptives();
  auto sd = [](std::vector<double> x) { return std::sqrt(SampleVariance(x)); };
  // Rows 5..13: Count, SD, Mean, Median, GeoMean, Min, Max, GroupMean_A, GroupMean_B.
  const std::vector<std::vector<double>> expected = {
      {3, sd({0.8, 0.5, 1.0}), 2.3 / 3, 0.8, std::cbrt(0.8 * 0.5 * 1.0), 0.5, 1.0, (0.8 + 1.0) / 2,
       0.5},
      {3, sd({0.75, 0.5, 1.0}), 0.75, 0.75, std::cbrt(0.75 * 0.5 * 1.0), 0.5, 1.0, (0.75 + 1.0) / 2,
       0.5},
      {3, sd({0.875, 0.625, 1.0}), 2.5 / 3, 0.875, std::cbrt(0.875 * 0.625 * 1.0), 0.625, 1.0,
       (0.875 + 1.0) / 2, 0.625},
      {3, sd({1.0, 0.375, 0.875}), 0.75, 0.875, std::cbrt(1.0 * 0.375 * 0.875), 0.375, 1.0,
       (1.0 + 0.875) / 2, 0.375},
      {2, sd({0.75, 1.0}), 0.875, 0.875, std::sqrt(0.75 * 1.0), 0.75, 1.0, (0.75 + 1.0) / 2, kNaN},
  };
  for (int32_t k = 0; k <= 4; ++k) {
    for (int32_t r = 0; r < 9; ++r) {
      SCOPED_TRACE("iteration " + std::to_string(k) + ", " + report_.CaseNames[kCountRow - 1 + r]);
      const double value = report_.GetValue(k, kCountRow + r);
      const double e = expected[k][r];
      if (std::isnan(e)) {
        EXPECT_TRUE(std::isnan(value)) << value;
        continue;
      }
      EXPECT_NEAR(value, e, k == 0 ? 1e-12 : 1e-7);
      if (k > 0) {
        EXPECT_EQ(value, static_cast<double>(static_cast<float>(value)));
      }
    }
  }
}

// With bias correction: Bias = m - E, CorrEst = 2E - m, the interval columns 2E - P(q) with the
// levels running from 0.995 down to 0.005, MSE_CorrEst = 4v, MSE_Est = v + d^2, Dif = 3v - d^2.
// P(q) of four values: the (floor(4q) + 1)-th smallest, or the mean of the 4q-th and next when 4q
// is whole (q = 0.25, 0.5, 0.75). A missing iteration value (u2) leaves the row's distribution.
TEST_F(SmallReport, ColumnsWithBiasCorrection) {
  report_.CalcBootDescriptives();
  // u1: sorted 0.75 0.75 0.875 1.0.
  const double m1 = (0.75 + 0.875 + 1.0 + 0.75) / 4;
  const double v1 = SampleVariance({0.75, 0.875, 1.0, 0.75});
  const double d1 = m1 - 0.8;
  const double lo1 = 1.6 - 1.0, up1 = 1.6 - 0.75;
  ExpectColumns(report_, 1,
                {{0.8, 0.8 - d1, d1, std::sqrt(v1)},
                 {lo1, lo1, lo1, lo1, lo1, 1.6 - (0.875 + 1.0) / 2, 1.6 - (0.75 + 0.875) / 2,
                  1.6 - (0.75 + 0.75) / 2, up1, up1, up1, up1, up1},
                 {4 * v1, v1 + d1 * d1, 3 * v1 - d1 * d1},
                 4});
  // u2: iteration 4 missing; sorted 0.375 0.5 0.625, three values, so P(q) is the
  // (floor(3q) + 1)-th smallest: the 3rd for q >= 0.75, the 2nd for 0.5, the 1st below.
  const double v2 = SampleVariance({0.5, 0.625, 0.375});
  const double lo2 = 1 - 0.625, up2 = 1 - 0.375;
  ExpectColumns(report_, 2,
                {{0.5, 0.5, 0.0, std::sqrt(v2)},
                 {lo2, lo2, lo2, lo2, lo2, lo2, 1 - 0.5, up2, up2, up2, up2, up2, up2},
                 {4 * v2, v2, 3 * v2},
                 3});
  // Count: estimate 3, iterations 3 3 3 2 (u2 missing in iteration 4): mean 2.75, v = 0.25;
  // sorted 2 3 3 3.
  ExpectColumns(report_, kCountRow,
                {{3, 3.25, -0.25, 0.5},
                 {6 - 3, 6 - 3, 6 - 3, 6 - 3, 6 - 3, 6 - 3, 6 - 3, 6 - 2.5, 6 - 2, 6 - 2, 6 - 2,
                  6 - 2, 6 - 2},
                 {4 * 0.25, 0.25 + 0.0625, 3 * 0.25 - 0.0625},
                 4});
}

// Without bias correction the plain distribution is reported: Bias = E - m, CorrEst = m, the
// interval columns P(q) with the levels ascending, and MSE_Est and Dif missing in every row.
// Recomputing after a first pass must not change the summary rows.
TEST_F(SmallReport, ColumnsWithoutBiasCorrection) {
  report_.CalcBootDescriptives();
  report_.Adjust = false;
  report_.CalcBootDescriptives();
  const double m1 = (0.75 + 0.875 + 1.0 + 0.75) / 4;
  const double v1 = SampleVariance({0.75, 0.875, 1.0, 0.75});
  ExpectColumns(
      report_, 1,
      {{0.8, m1, 0.8 - m1, std::sqrt(v1)},
       {0.75, 0.75, 0.75, 0.75, 0.75, 0.75, (0.75 + 0.875) / 2, (0.875 + 1.0) / 2, 1, 1, 1, 1, 1},
       {4 * v1, kNaN, kNaN},
       4});
  ExpectColumns(
      report_, kCountRow,
      {{3, 2.75, 0.25, 0.5}, {2, 2, 2, 2, 2, 2.5, 3, 3, 3, 3, 3, 3, 3}, {1, kNaN, kNaN}, 4});
  for (int32_t i = 1; i <= report_.m(); ++i) {
    EXPECT_TRUE(std::isnan(report_.E(i, 19))) << report_.CaseNames[i - 1];
    EXPECT_TRUE(std::isnan(report_.E(i, 20))) << report_.CaseNames[i - 1];
  }
}

// A report without iterations has an empty distribution: every column but the estimate missing.
// Catches statistics that depend on the threads they are shared over (a shared work vector, a
// range left out or done twice): a report with groups, an average unit and missing values gives
// the same table and the same iteration summaries, bit for bit, on one thread and on three.
TEST(BootReport, StatisticsSideBySideAreTheSame) {
  const int32_t units = 90, iterations = 120;
  TNameList names;
  for (int32_t i = 1; i <= units + 1; ++i) names.Add("u" + std::to_string(i));
  std::vector<int32_t> groups;
  for (int32_t i = 0; i < units; ++i) groups.push_back(1 + i % 3);
  TBootReport one(units, 1, Params(iterations), names, {"A", "B", "C"}, Grouper(groups), "", "r");
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  for (int32_t i = 1; i <= units + 1; ++i) {
    one.PutValue(0, i, next());
    for (int32_t k = 1; k <= iterations; ++k) one.PutValue(k, i, (i + k) % 17 == 0 ? kNaN : next());
  }
  TBootReport three = one;
  three.Threads = 3;
  one.CalcBootDescriptives();
  three.CalcBootDescriptives();
  auto bits = [](const auto& values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(values[0]));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  };
  EXPECT_EQ(bits(one.CoreForm()), bits(three.CoreForm()));
  for (int32_t k = 1; k <= iterations; ++k)
    EXPECT_EQ(bits(one.IterationValues(k)), bits(three.IterationValues(k))) << "iteration " << k;
}

// Catches percentiles or medians of the statistics that part from the arrays' own rule on
// longer series with many ties, with and without zeros, with negative and infinite values, on
// both scales: every interval column and every iteration's median must equal
// TDoubleVector::Percentile of the same values.
TEST(BootReport, PercentilesFollowTheArraysRule) {
  // Even counts: most levels fall on whole positions, where two values are averaged.
  const int32_t units = 8, iterations = 200;
  const std::array<double, 4> zero_share = {0.0, 0.1, 0.0, 0.0};
  for (size_t variant = 0; variant < zero_share.size(); ++variant) {
    SCOPED_TRACE("variant " + std::to_string(variant));
    TNameList names;
    for (int32_t i = 1; i <= units; ++i) names.Add("u" + std::to_string(i));
    TBootReport report(units, 0, Params(iterations), names, {}, TLongVector(), "", "r");
    report.Reciprocal = variant == 2;
    // Values on both sides of 0 (never 0 itself), and beyond the single range both ways.
    const double shift = variant == 3 ? -0.55 : 0.0;
    uint32_t state = 777u + static_cast<uint32_t>(variant);
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) / 16777216.0;
    };
    for (int32_t i = 1; i <= units; ++i) {
      report.PutValue(0, i, 0.9);
      for (int32_t k = 1; k <= iterations; ++k) {
        // Eight distinct values in steps of 1/8 (exact in single precision): many ties.
        double v = next() < zero_share[variant] ? 0.0 : (1 + std::floor(next() * 8)) / 8 + shift;
        if (variant == 3 && (i + k) % 37 == 0) v = (k % 2 == 0 ? 1 : -1) * 1e300;
        report.PutValue(k, i, v);
      }
    }
    report.CalcBootDescriptives();
    const int32_t median_row = units + 4;  // Count, SD, Mean, Median
    for (int32_t k = 1; k <= iterations; ++k) {
      TDoubleVector values(units);
      for (int32_t i = 1; i <= units; ++i) values.SetE1(i, report.GetValue(k, i));
      EXPECT_EQ(report.GetValue(k, median_row),
                static_cast<float>(static_cast<double>(values.Median())));
    }
    for (int32_t i = 1; i <= units; ++i) {
      TDoubleVector series(iterations);
      for (int32_t k = 1; k <= iterations; ++k) series.SetE1(k, report.GetValue(k, i));
      if (report.Reciprocal)
        for (int32_t k = 1; k <= iterations; ++k) series.SetE1(k, 1 / series.E1(k));
      for (int32_t c = 0; c < 13; ++c) {
        const long double level = std::array<long double, 13>{
            0.005L, 0.01L, 0.025L, 0.05L,  0.1L,  0.25L, 0.5L,
            0.75L,  0.9L,  0.95L,  0.975L, 0.99L, 0.995L}[report.Reciprocal ? c : 12 - c];
        const long double p = series.Percentile(level);
        const long double e = 0.9;  // the estimate, a double
        // On the distance scale a bound at or below 0 turns back into no score.
        const long double d = 2 * (1 / e) - p;
        const double expected = static_cast<double>(!report.Reciprocal ? 2 * e - p
                                                    : d > 0            ? 1 / d
                                                                       : NAN);
        const double value = report.E(i, 5 + c);
        EXPECT_TRUE(value == expected || (std::isnan(value) && std::isnan(expected)))
            << "unit " << i << " column " << c << ": " << value << " against " << expected;
      }
    }
  }
}

TEST(BootReport, NoIterationsGiveMissingColumns) {
  TBootReport report(1, 0, Params(0), {"u"}, {}, TLongVector(), "R", "S");
  report.PutValue(0, 1, 0.5);
  report.CalcBootDescriptives();
  EXPECT_EQ(report.E(1, 1), 0.5);
  for (int32_t j = 2; j <= 20; ++j) EXPECT_TRUE(std::isnan(report.E(1, j))) << j;
  EXPECT_EQ(report.E(1, 21), 0);
}

// A row's statistics use the iterations that gave it a value, counted in N; with a value in fewer
// than half of them only its Estimate and N are given. The rows with gaps (an estimate, and
// fewer values than iterations) are found and named in warnings, the emptied ones apart.
TEST(BootReport, RowsWithFewValues) {
  // Six iterations: u1 has all, u2 four (statistics over the four), u3 two (too few), u4 none
  // and no estimate (no gap to report).
  TBootReport report(4, 0, Params(6), {"u1", "u2", "u3", "u4"}, {}, TLongVector(), "R", "E2 Boot");
  const double est[4] = {0.5, 0.8, 1.0, kNaN};
  const double boot[6][4] = {{0.5, 0.75, 1.0, kNaN},    {0.625, kNaN, kNaN, kNaN},
                             {0.5, 0.5, kNaN, kNaN},    {0.75, kNaN, 0.875, kNaN},
                             {0.625, 0.75, kNaN, kNaN}, {0.5, 0.625, kNaN, kNaN}};
  for (int32_t i = 1; i <= 4; ++i) {
    report.PutValue(0, i, est[i - 1]);
    for (int32_t k = 1; k <= 6; ++k) report.PutValue(k, i, boot[k - 1][i - 1]);
  }
  report.CalcBootDescriptives();
  const double m2 = (0.75 + 0.5 + 0.75 + 0.625) / 4, v2 = SampleVariance({0.75, 0.5, 0.75, 0.625});
  EXPECT_EQ(report.E(2, 21), 4);
  EXPECT_NEAR(report.E(2, 3), m2 - 0.8, 1e-12);
  EXPECT_NEAR(report.E(2, 4), std::sqrt(v2), 1e-12);
  EXPECT_EQ(report.E(3, 1), 1.0);
  EXPECT_EQ(report.E(3, 21), 2);
  for (int32_t j = 2; j <= 20; ++j) EXPECT_TRUE(std::isnan(report.E(3, j))) << j;
  EXPECT_EQ(report.E(4, 21), 0);

  // The summary rows are bootstrapped like units: iteration 2 has one unit value and no SD.
  const std::vector<TBootReport::TRowGap> gaps = report.RowsWithGaps();
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_EQ(gaps[0].row, 2);
  EXPECT_EQ(gaps[0].values, 4);
  EXPECT_EQ(gaps[1].row, 3);
  EXPECT_EQ(gaps[1].values, 2);
  EXPECT_EQ(report.CaseNames[gaps[2].row - 1], "SD");
  EXPECT_EQ(gaps[2].values, 5);

  TRecordingPort port;
  TScopedUserPort scope(&port);
  EXPECT_EQ(WarnBootGaps({{"E2", &report}}), 3);
  ASSERT_EQ(port.messages.size(), 2u);
  EXPECT_THAT(port.messages[0],
              ::testing::HasSubstr("1 row has a value in fewer than half of the 6 iterations"));
  EXPECT_THAT(port.messages[0], ::testing::HasSubstr("E2: u3 (N = 2)"));
  EXPECT_THAT(port.messages[1],
              ::testing::HasSubstr("2 rows have a value in fewer than all 6 iterations"));
  EXPECT_THAT(port.messages[1], ::testing::HasSubstr("E2: u2 (N = 4), SD (N = 5)"));
}

// One unit u1 (group A) with one average unit AU and five iterations. With a single unit, the
// summary rows equal the unit's values except Count (1) and SD (missing), so the whole file can be
// written out by hand.
//   u1: estimate 0.625, iterations 0.875 0.375 1.0 0.625 0.875
//       sorted 0.375 0.625 0.875 0.875 1.0, m = 0.75, v = 0.25 / 4 = 0.0625, sd = 0.25
//       five values: P(q) is the (floor(5q) + 1)-th smallest (5q is never whole for the levels)
//   AU: estimate 2, every iteration 2.
class OneUnitReport : public BootReportFiles {
 protected:
  void SetUp() override {
    BootReportFiles::SetUp();
    report_.InitSize(1, 1, Params(5), {"u1", "AU"}, {"A"}, Grouper({1}), "Dea E1 Bootstrapped",
                     "E1 Boot");
    report_.PutValue(0, 1, 0.625);
    report_.PutValue(0, 2, 2);
    const double u1[5] = {0.875, 0.375, 1.0, 0.625, 0.875};
    for (int32_t k = 1; k <= 5; ++k) {
      report_.PutValue(k, 1, u1[k - 1]);
      report_.PutValue(k, 2, 2);
    }
  }
  TBootReport report_;
  const std::string title_ = "Dea E1 BootstrappedE1 Boot Bootstrap estimates with 5 iterations";
};

// With bias correction, d = 0.75 - 0.625 = 0.125: CorrEst 0.5; Lo0.005..Lo0.1 = 1.25 - 1 = 0.25;
// Lo0.25 = 1.25 - 0.875; Median = 1.25 - 0.875; Up0.25 = 1.25 - 0.625; Up0.1..Up0.005 = 1.25 -
// 0.375; MSE_CorrEst 0.25; MSE_Est 0.0625 + 0.015625; Dif 0.1875 - 0.015625. The descriptive rows
// of the 20 columns follow (one unit: SD missing, Count 1, the rest the unit's values).
TEST_F(OneUnitReport, TableFileWithBiasCorrection) {
  EXPECT_EQ(report_.Write(), "E1 Boot Boot.csv");
  const std::string u1 =
      "0.625,0.5,0.125,0.25,0.25,0.25,0.25,0.25,0.25,0.375,0.375,0.625,0.875,0.875,0.875,0.875,"
      "0.875,0.25,0.078125,0.171875,5";
  // The SD row has no value in any iteration (one unit): N 0 and nothing else.
  EXPECT_EQ(ReadFile("E1 Boot Boot.csv"), Lines({title_,
                                                 kHeader,
                                                 "u1," + u1,
                                                 "AU,2,2,0,0," + Repeat("2", 13) + ",0,0,0,5",
                                                 "Count,1,1,0,0," + Repeat("1", 13) + ",0,0,0,5",
                                                 "SD" + std::string(21, ',') + "0",
                                                 "Mean," + u1,
                                                 "Median," + u1,
                                                 "GeoMean," + u1,
                                                 "Min," + u1,
                                                 "Max," + u1,
                                                 "GroupMean_A," + u1,
                                                 "",
                                                 "Mean," + u1,
                                                 Empty("SD"),
                                                 "Count," + Repeat("1", 21),
                                                 "Median," + u1,
                                                 "GeoMean," + u1,
                                                 "Min," + u1,
                                                 "Max," + u1,
                                                 "GroupMean_A," + u1,
                                                 Empty("GroupSD_A"),
                                                 "GroupCount_A," + Repeat("1", 21)}));
  EXPECT_FALSE(std::filesystem::exists("E1 Boot FullBootest.csv"));
}

// Without bias correction and without descriptive rows (as the measures write their tables):
// d = 0.625 - 0.75 = -0.125, CorrEst 0.75, intervals P(q) ascending, MSE_Est and Dif empty.
const std::string kOneUnitPlainU1 =
    "0.625,0.75,-0.125,0.25,0.375,0.375,0.375,0.375,0.375,0.625,0.875,0.875,1,1,1,1,1,0.25,,,5";

std::vector<std::string> OneUnitPlainTable(const std::string& title) {
  const std::string u1 = kOneUnitPlainU1;
  return {title,
          kHeader,
          "u1," + u1,
          "AU,2,2,0,0," + Repeat("2", 13) + ",0,,,5",
          "Count,1,1,0,0," + Repeat("1", 13) + ",0,,,5",
          "SD" + std::string(21, ',') + "0",
          "Mean," + u1,
          "Median," + u1,
          "GeoMean," + u1,
          "Min," + u1,
          "Max," + u1,
          "GroupMean_A," + u1};
}

TEST_F(OneUnitReport, TableFileWithoutBiasCorrection) {
  report_.Adjust = false;
  report_.Descriptives = false;
  report_.Write();
  EXPECT_EQ(ReadFile("E1 Boot Boot.csv"), Lines(OneUnitPlainTable(title_)));
}

// Append puts an empty line and then the same table into a file that is already open, computing
// the table first (nothing else filled it).
TEST_F(OneUnitReport, AppendAddsAnEmptyLineAndTheTable) {
  report_.Adjust = false;
  report_.Descriptives = false;
  {
    TTextWriter file("summary.csv");
    file.WriteLine("summary.csv");
    report_.Append(file);
    file.Close();
  }
  std::vector<std::string> expected = {"summary.csv", ""};
  for (const std::string& line : OneUnitPlainTable(title_)) expected.push_back(line);
  EXPECT_EQ(ReadFile("summary.csv"), Lines(expected));
}

// The per-iteration file: empty title, one column per report row, one row "iter<k>" per
// iteration holding that iteration's values (summary rows included), then the descriptive rows of
// every column. Write must produce it only when FullBootReport is set.
TEST_F(OneUnitReport, FullIterationFile) {
  report_.FullBootReport = true;
  report_.Write();
  ASSERT_TRUE(std::filesystem::exists("E1 Boot FullBootest.csv"));
  const std::vector<std::string> lines = SplitLines(ReadFile("E1 Boot FullBootest.csv"));
  auto row = [](const std::string& name, const std::string& u1, const std::string& au,
                const std::string& count, const std::string& sd) {
    return name + "," + u1 + "," + au + "," + count + "," + sd + "," + Repeat(u1, 6);
  };
  const std::vector<std::string> expected = {
      "",
      ",u1,AU,Count,SD,Mean,Median,GeoMean,Min,Max,GroupMean_A",
      row("iter1", "0.875", "2", "1", ""),
      row("iter2", "0.375", "2", "1", ""),
      row("iter3", "1", "2", "1", ""),
      row("iter4", "0.625", "2", "1", ""),
      row("iter5", "0.875", "2", "1", ""),
      "",
      row("Mean", "0.75", "2", "1", ""),
      row("SD", "0.25", "0", "0", ""),
      row("Count", "5", "5", "5", "0"),
      row("Median", "0.875", "2", "1", ""),
      "GeoMean",  // checked below
      row("Min", "0.375", "2", "1", ""),
      row("Max", "1", "2", "1", ""),
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    if (expected[k] != "GeoMean") {
      EXPECT_EQ(lines[k], expected[k]) << "line " << k + 1;
    }
  }
  // GeoMean of the unit's column: the fifth root of the product of its five values.
  const std::vector<std::string> geo = SplitCsvItems(lines[12]);
  ASSERT_EQ(geo.size(), 11u);
  EXPECT_EQ(geo[0], "GeoMean");
  const double g = std::pow(0.875 * 0.375 * 1.0 * 0.625 * 0.875, 0.2);
  for (size_t c : {1u, 5u, 6u, 7u, 8u, 9u, 10u}) EXPECT_NEAR(std::stod(geo[c]), g, 1e-14);
  EXPECT_EQ(geo[2], "2");
  EXPECT_EQ(geo[3], "1");
  EXPECT_EQ(geo[4], "");
}

// File names are built from the short name, which comes from labels: a name that would leave the
// working folder must be made safe for both files.
TEST_F(BootReportFiles, FileNamesStayInTheWorkingFolder) {
  TBootReport report(1, 0, Params(2, true), {"u"}, {}, TLongVector(), "R", "../x/E1 Boot");
  report.PutValue(0, 1, 1);
  const std::string written = report.Write();
  EXPECT_EQ(written, "__x_E1 Boot Boot.csv");
  EXPECT_TRUE(std::filesystem::exists("__x_E1 Boot Boot.csv"));
  EXPECT_TRUE(std::filesystem::exists("__x_E1 Boot FullBootest.csv"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_),
                          std::filesystem::directory_iterator()),
            1)
      << "only the working folder may exist beside it";
}

// A report of more than 16383 rows gives a per-iteration file of that many columns, which must be
// split into numbered files rather than written as one unreadable file.
TEST_F(BootReportFiles, WideFullIterationFileIsSplit) {
  const int32_t units = 16384 - 7;
  TNameList names;
  for (int32_t i = 1; i <= units; ++i) names.Add("u" + std::to_string(i));
  TBootReport report(units, 0, Params(1, true), names, {}, TLongVector(), "R", "E1 Boot");
  report.Write();
  EXPECT_FALSE(std::filesystem::exists("E1 Boot FullBootest.csv"));
  ASSERT_TRUE(std::filesystem::exists("E1 Boot FullBootest_2.csv"));
  const std::vector<std::string> second = SplitLines(ReadFile("E1 Boot FullBootest_2.csv"));
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(second[1], ",Max");
  EXPECT_EQ(second[2], "iter1,0");
}

}  // namespace

namespace {

// On the distance scale a row's statistics come from D = 1/E and D* = 1/E*, turned back: unit
// u1 has E = 0.8 and E* = 0.75, 0.875, 1, 0.75. A bound taken on the scores, or not turned back,
// or the two tails not swapped, differs here by 0.01 or more. The "Count" and "SD" rows, which
// are not scores, keep their statistics.
TEST_F(SmallReport, ReciprocalScaleTurnsDistanceStatisticsBack) {
  TBootReport scores = report_;
  scores.CalcBootDescriptives();
  report_.Reciprocal = true;
  report_.CalcBootDescriptives();

  const double d = 1 / 0.8;
  TDoubleVector boot(4);
  const double values[4] = {1 / 0.75, 1 / 0.875, 1.0, 1 / 0.75};
  for (int32_t k = 1; k <= 4; ++k) boot.SetE1(k, values[k - 1]);
  const double corrected = 1 / (2 * d - static_cast<double>(boot.Mean()));
  EXPECT_NEAR(report_.E(1, 1), 0.8, 1e-15);
  EXPECT_NEAR(report_.E(1, 2), corrected, 1e-12);
  EXPECT_NEAR(report_.E(1, 3), 0.8 - corrected, 1e-12);
  EXPECT_NEAR(report_.E(1, 4), scores.E(1, 4), 1e-15) << "standard error on the score scale";
  // Lo0.025 (column 7) and Up0.025 (column 15).
  EXPECT_NEAR(report_.E(1, 7), 1 / (2 * d - static_cast<double>(boot.Percentile(0.025L))), 1e-12);
  EXPECT_NEAR(report_.E(1, 15), 1 / (2 * d - static_cast<double>(boot.Percentile(0.975L))), 1e-12);
  EXPECT_LT(report_.E(1, 7), report_.E(1, 15));
  EXPECT_GT(std::fabs(report_.E(1, 2) - scores.E(1, 2)), 0.005);
  for (int32_t row : {kCountRow, kCountRow + 1})
    for (int32_t column = 1; column <= 21; ++column)
      EXPECT_EQ(report_.E(row, column), scores.E(row, column)) << row << " " << column;
}

}  // namespace
