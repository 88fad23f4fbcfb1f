#include "bootstrap/ReflectedKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bootstrap/bootfront.h"

namespace {

TDoubleVector Vector(const std::vector<double>& values) {
  TDoubleVector v(static_cast<int32_t>(values.size()));
  for (size_t k = 0; k < values.size(); ++k) v.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  return v;
}

// The rule by hand for the inefficient scores 0.5 and 0.8 among n = 4: the mirrored set
// {0.5, 0.8, 1.5, 1.2} has sd 0.4397 and IQR 0.55 (quartiles 0.725 and 1.275, interpolated), so
// h0 = 0.9 min(0.4397, 0.4077) 4^(-1/5), rescaled by sd(0.5, 0.8, 1, 1) / 0.4397 (4/4)^(1/5).
// Efficient scores (and one just below 1 within the tolerance) stay out of the mirrored set.
TEST(ReflectedKernel, RuleBandwidthOverTheInefficientScores) {
  const std::vector<double> scores = {0.5, 0.8, 1.0, 1.0 - 1e-12};
  const double sd_mirrored = std::sqrt((0.25 + 0.04 + 0.25 + 0.04) / 3);
  ASSERT_LT(0.55 / 1.349, sd_mirrored);
  const double h0 = 0.9 * (0.55 / 1.349) * std::pow(4.0, -0.2);
  const double mean = 0.825;
  const double sd_all = std::sqrt(
      (std::pow(0.5 - mean, 2) + std::pow(0.8 - mean, 2) + 2 * std::pow(1 - mean, 2)) / 3);
  EXPECT_NEAR(TReflectedKernel::RuleBandwidth(scores), h0 * sd_all / sd_mirrored, 1e-11);
  // No inefficient unit: nothing to smooth.
  EXPECT_EQ(TReflectedKernel::RuleBandwidth({1.0, 1.0, 1.0}), 0.0);
  EXPECT_EQ(TReflectedKernel::CrossValidationBandwidth({1.0, 1.0}), 0.0);
}

// The cross-validation criterion against its definition evaluated directly for two points:
// integral of the squared estimate 1/(4 sqrt(pi) h) (1 + exp(-d^2/4h^2)), leave-one-out
// estimate at each point phi(d/h)/h.
TEST(ReflectedKernel, CrossValidationScoreOfTwoPoints) {
  const double d = 0.3, h = 0.2, u = d / h;
  const double square = (1 + std::exp(-u * u / 4)) / (4 * std::sqrt(M_PI) * h);
  const double leave = std::exp(-u * u / 2) / std::sqrt(2 * M_PI) / h;
  EXPECT_NEAR(TReflectedKernel::CrossValidationScore({0.1, 0.4}, h), square - 2 * leave, 1e-14);
}

// Draws stay in (0, 1]; a seed repeats them; the smoothing factor and a given bandwidth reach the
// bandwidth; with all scores 1 every draw is 1; scores that are not numbers stay out.
TEST(ReflectedKernel, DrawsAndBandwidthChoices) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TDoubleVector scores = Vector({0.3, 0.55, 0.7, 0.9, 1.0, 1.0, 0.62, nan});
  const TReflectedKernel rule(scores, 1.0, TBandwidthRule::Rule, 0);
  const TReflectedKernel wider(scores, 2.5, TBandwidthRule::Rule, 0);
  EXPECT_GT(rule.Bandwidth(), 0);
  EXPECT_DOUBLE_EQ(wider.Bandwidth(), 2.5 * rule.Bandwidth());
  EXPECT_EQ(rule.Inefficient(), 5);
  EXPECT_DOUBLE_EQ(TReflectedKernel(scores, 0.5, TBandwidthRule::Given, 0.2).Bandwidth(), 0.1);

  TRandomGenerator a, b;
  a.Seed(99);
  b.Seed(99);
  TDoubleVector first(400), second(400);
  for (int k = 0; k < 50; ++k) {
    wider.DrawRandom(first, a);
    wider.DrawRandom(second, b);
    for (int32_t i = 1; i <= 400; ++i) {
      ASSERT_GT(first.E1(i), 0);
      ASSERT_LE(first.E1(i), 1);
      ASSERT_EQ(first.E1(i), second.E1(i));
    }
  }

  const TReflectedKernel ones(Vector({1, 1, 1}), 1.0, TBandwidthRule::Rule, 0);
  TDoubleVector drawn(5);
  ones.DrawRandom(drawn, a);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(drawn.E1(i), 1.0);
}

// The generator takes the smoother the settings choose, and the table smoother stays the default.
TEST(ReflectedKernel, BootFrontUsesTheChosenSmoother) {
  TDataset units(4, 2);
  units.VarNames = {"x", "y"};
  units.CaseNames = {"a", "b", "c", "d"};
  const double data[4][2] = {{2, 1}, {4, 2}, {3, 1}, {5, 1}};
  for (int32_t i = 1; i <= 4; ++i)
    for (int32_t j = 1; j <= 2; ++j) units.SetE(i, j, data[i - 1][j - 1]);
  TLongVector fixed(2);
  const TDoubleVector eff = Vector({1.0, 1.0, 0.667, 0.4});
  TRandomGenerator random;
  random.Seed(5);
  TBootParameters params;
  params.Iterations = 30;
  TBootFront table(params);
  table.Prepare(eff, units, 1, fixed, vrs, inp, random);
  EXPECT_TRUE(table.KDE().has_value());
  EXPECT_FALSE(table.Kernel().has_value());

  params.Smoother = TSmoother::SimarWilson;
  params.Bandwidth = TBandwidthRule::Given;
  params.GivenBandwidth = 0.05;
  params.Smoothing = 2.0;
  TBootFront kernel(params);
  kernel.Prepare(eff, units, 1, fixed, vrs, inp, random);
  ASSERT_TRUE(kernel.Kernel().has_value());
  EXPECT_DOUBLE_EQ(kernel.SmootherBandwidth(), 0.1);
  for (int32_t k = 1; k <= 30; ++k)
    for (int32_t j = 1; j <= 4; ++j) {
      EXPECT_GT(kernel.RandomMatrix().E(k, j), 0);
      EXPECT_LE(kernel.RandomMatrix().E(k, j), 1);
    }
}

// Joint draws keep the sign and rough size of the correlation of a unit's scores across periods
// (drawn period by period they would be uncorrelated), stay in (0, 1], and take the T-variate
// normal-reference bandwidth.
TEST(JointReflectedKernel, DrawsKeepTheCorrelationAcrossPeriods) {
  std::vector<std::vector<double>> scores;
  TRandomGenerator random;
  random.Seed(3);
  for (int i = 0; i < 60; ++i) {
    // Period 2 follows period 1 closely; period 3 moves against it.
    const double e = 0.5 + 0.45 * random.Below(1000) / 1000.0;
    const double wobble = 0.02 * (random.Below(1000) / 1000.0 - 0.5);
    scores.push_back({e, std::min(1.0, e + wobble), std::min(1.0, 1.45 - e + wobble)});
  }
  const TJointReflectedKernel kernel(scores, 1.0, TBandwidthRule::Rule, 0);
  EXPECT_NEAR(kernel.Bandwidth(), std::pow(4.0 / (5 * 60), 1.0 / 7), 1e-15);
  std::vector<std::vector<double>> drawn;
  double s1 = 0, s2 = 0, s3 = 0, s11 = 0, s22 = 0, s33 = 0, s12 = 0, s13 = 0;
  const int iterations = 300;
  for (int k = 0; k < iterations; ++k) {
    kernel.DrawRandom(drawn, random);
    ASSERT_EQ(drawn.size(), 60u);
    for (const auto& v : drawn) {
      for (double x : v) {
        ASSERT_GT(x, 0);
        ASSERT_LE(x, 1);
      }
      s1 += v[0], s2 += v[1], s3 += v[2];
      s11 += v[0] * v[0], s22 += v[1] * v[1], s33 += v[2] * v[2];
      s12 += v[0] * v[1], s13 += v[0] * v[2];
    }
  }
  const double n = 60.0 * iterations;
  auto corr = [n](double sa, double sb, double saa, double sbb, double sab) {
    return (sab / n - sa / n * sb / n) /
           std::sqrt((saa / n - sa * sa / n / n) * (sbb / n - sb * sb / n / n));
  };
  EXPECT_GT(corr(s1, s2, s11, s22, s12), 0.5);
  EXPECT_LT(corr(s1, s3, s11, s33, s13), -0.3);
}

}  // namespace
