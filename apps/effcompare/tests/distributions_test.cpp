// Tests of the distribution functions and critical values: values against closed forms and
// against independently computed distributions, the conditions they report, and the
// floating-point faults that end a computation.
#include "effcompare/core/distributions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "reference_distributions.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Every test records the messages shown to the user instead of showing them.
class DistributionsTest : public ::testing::Test {
 protected:
  TRecordingPort port_;
  TScopedUserPort scoped_{&port_};
};

// A wrong Lanczos coefficient or an off-by-one in the shift to x - 1 shows up as an error far
// above the series' 1e-10.
TEST_F(DistributionsTest, GammlnMatchesLogGamma) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {{1, 0},
                        {2, 0},
                        {0.5, std::log(std::sqrt(kPi))},
                        {1.5, std::log(std::sqrt(kPi) / 2)},
                        {3.7, std::lgamma(3.7)},
                        {10, std::log(362880.0)},
                        {50, std::lgamma(50.0)},
                        {171.3, std::lgamma(171.3)}};
  for (const Case& c : cases) {
    EXPECT_NEAR(GAMMLN(c.x), c.expected, 5e-10 * std::max(1.0, std::fabs(c.expected)))
        << "x = " << c.x;
  }
}

// Closed forms of I_x(a, b) for small parameters, on both sides of the switch point
// (a + 1) / (a + b + 2) where the symmetry relation takes over, and the ends x = 0 and 1.
TEST_F(DistributionsTest, BetaiMatchesClosedForms) {
  struct Case {
    double a, b, x, expected;
  };
  const Case cases[] = {
      {1, 1, 0.3, 0.3},
      {3, 1, 0.2, std::pow(0.2, 3)},
      {3, 1, 0.9, std::pow(0.9, 3)},
      {1, 4, 0.1, 1 - std::pow(0.9, 4)},
      {1, 4, 0.7, 1 - std::pow(0.3, 4)},
      // I_x(2, 2) = 3x^2 - 2x^3.
      {2, 2, 0.25, 3 * 0.0625 - 2 * 0.015625},
      {2, 2, 0.8, 3 * 0.64 - 2 * 0.512},
      // I_x(1/2, 1/2) = (2/pi) asin(sqrt x).
      {0.5, 0.5, 0.1, 2 / kPi * std::asin(std::sqrt(0.1))},
      {0.5, 0.5, 0.95, 2 / kPi * std::asin(std::sqrt(0.95))},
      {2.5, 4, 0, 0},
      {2.5, 4, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BETAI(c.a, c.b, c.x), c.expected, 1e-8)
        << "a = " << c.a << ", b = " << c.b << ", x = " << c.x;
  }
  EXPECT_TRUE(port_.messages.empty());
}

// TDIST must be exactly one half at t = 0 (the x = 1 end of the incomplete beta), symmetric, and
// agree with the closed forms for 1 and 2 degrees of freedom.
TEST_F(DistributionsTest, TdistValues) {
  for (double nu : {1.0, 2.0, 5.0, 10.0, 48.0, 1000.0}) {
    EXPECT_EQ(TDIST(nu, 0), 0.5) << "nu = " << nu;
    EXPECT_NEAR(TDIST(nu, -1.7), 1 - TDIST(nu, 1.7), 1e-12) << "nu = " << nu;
  }
  for (double t : {-30.0, -2.0, -0.3, 0.4, 1.0, 6.0, 500.0}) {
    EXPECT_NEAR(TDIST(1, t), 0.5 + std::atan(t) / kPi, 1e-8) << "t = " << t;
    EXPECT_NEAR(TDIST(2, t), 0.5 + t / (2 * std::sqrt(2 + t * t)), 1e-8) << "t = " << t;
  }
}

// FDIST: one half at f = 1 with equal degrees of freedom, 0 at f = 0, and f / (1 + f) for (2, 2).
TEST_F(DistributionsTest, FdistValues) {
  for (double nu : {1.0, 2.0, 7.0, 25.0, 50.0, 400.0}) {
    // Exact in theory; the continued fraction stops at a relative change of 3e-7.
    EXPECT_NEAR(FDIST(nu, nu, 1), 0.5, 3e-7) << "nu = " << nu;
    EXPECT_EQ(FDIST(nu, nu, 0), 0) << "nu = " << nu;
  }
  for (double f : {0.1, 1.0, 3.0, 40.0}) EXPECT_NEAR(FDIST(2, 2, f), f / (1 + f), 1e-9);
}

// The reference quantiles themselves are checked against standard table values, so that a fault
// in them cannot hide one in the tool.
TEST_F(DistributionsTest, ReferenceQuantilesMatchStandardTables) {
  EXPECT_NEAR(RefTQuantile(10, 0.95), 1.8125, 5e-5);       // standard table value
  EXPECT_NEAR(RefTQuantile(1, 0.99), 31.821, 5e-4);        // standard table value
  EXPECT_NEAR(RefTQuantile(48, 0.99), 2.4066, 5e-5);       // standard table value
  EXPECT_NEAR(RefFQuantile(10, 10, 0.95), 2.9782, 5e-5);   // standard table value
  EXPECT_NEAR(RefFQuantile(5, 5, 0.99), 10.967, 5e-4);     // standard table value
  EXPECT_NEAR(RefFQuantile(1, 1, 0.99), 4052.2, 0.05);     // standard table value
  EXPECT_NEAR(RefKolmogorovQuantile(0.95), 1.3581, 5e-5);  // standard table value
  EXPECT_NEAR(RefKolmogorovQuantile(0.99), 1.6276, 5e-5);  // standard table value
}

// Critical values agree with independently computed quantiles wherever the root lies inside the
// search interval; a wrong bracket, tolerance or distribution argument order shows up here.
TEST_F(DistributionsTest, CriticalValuesMatchIndependentQuantiles) {
  const double levels[] = {0.9, 0.95, 0.99};
  for (double nu : {1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 48.0, 100.0, 400.0}) {
    for (double p : levels) {
      const double expected = RefTQuantile(nu, p);
      EXPECT_NEAR(TCRIT(nu, p), expected, 1e-6 * expected) << "t, nu = " << nu << ", p = " << p;
      // The lower tail by symmetry: the search interval is symmetric about 0.
      EXPECT_NEAR(TCRIT(nu, 1 - p), -expected, 1e-6 * expected) << "t, nu = " << nu;
    }
  }
  struct FCase {
    double nu1, nu2;
  };
  const FCase f_cases[] = {{1, 10}, {2, 2},   {3, 7},   {5, 5},    {10, 10},
                           {12, 4}, {25, 25}, {50, 50}, {200, 200}};
  for (const FCase& c : f_cases) {
    for (double p : levels) {
      const double expected = RefFQuantile(c.nu1, c.nu2, p);
      EXPECT_NEAR(FCRIT(c.nu1, c.nu2, p), expected, 1e-6 * expected)
          << "F, nu = " << c.nu1 << ", " << c.nu2 << ", p = " << p;
    }
  }
  for (double s : {0.5, 1.0, std::sqrt(12.5), 20.0}) {
    for (double p : levels) {
      const double expected = RefKolmogorovQuantile(p) / s;
      EXPECT_NEAR(KSCRIT(s, p), expected, 1e-6 * expected) << "KS, s = " << s << ", p = " << p;
    }
  }
  EXPECT_TRUE(port_.messages.empty());
}

// The Kolmogorov-Smirnov tail series: about 0.95 at d s = 1.36, exactly 0 at d s = 0 (the series
// does not settle and Q counts as 1), and exactly 1 far out where the first term underflows to 0
// (which stops the series at once).
TEST_F(DistributionsTest, KsdistSeries) {
  const double reference = static_cast<double>(RefKolmogorovCdf(1.36));
  EXPECT_NEAR(reference, 0.95, 1e-3);
  for (double s : {1.0, std::sqrt(12.5), 7.0}) {
    EXPECT_NEAR(KSDIST(1.36 / s, s), reference, 1e-7) << "s = " << s;
    EXPECT_EQ(KSDIST(0, s), 0.0) << "s = " << s;
    EXPECT_EQ(KSDIST(999, s), 1.0) << "s = " << s;
  }
  EXPECT_NEAR(KSDIST(0.5, 1), static_cast<double>(RefKolmogorovCdf(0.5)), 1e-7);
}

// The one-sided critical value in closed form, with its two ends.
TEST_F(DistributionsTest, KsplusCritical) {
  const double s = std::sqrt(12.5);
  EXPECT_NEAR(KSPLUSCRIT(s, 0.95), std::sqrt(-std::log(0.05) / 2) / s, 1e-15);
  EXPECT_NEAR(KSPLUSCRIT(1, 0.95), 1.2239, 5e-5);
  EXPECT_EQ(KSPLUSCRIT(s, 0), 0.0);
  EXPECT_EQ(KSPLUSCRIT(s, 1), 999.0);
  for (double p : {0.1, 0.9, 0.95, 0.99}) {
    EXPECT_NEAR(KSPLUSDIST(KSPLUSCRIT(s, p), s), p, 1e-14) << "p = " << p;
  }
}

// The two-sample statistics on hand-worked samples: identical and disjoint samples, unsorted
// input, unequal sizes and ties between the samples (which advance both).
TEST_F(DistributionsTest, TwoSampleStatistics) {
  struct Case {
    std::vector<double> x, y;
    double d, d_plus;
  };
  const Case cases[] = {
      {{0.3, 0.9, 0.5}, {0.3, 0.9, 0.5}, 0, 0},
      {{1, 2, 3}, {4, 5, 6}, 1, 1},
      {{4, 5, 6}, {1, 2, 3}, 1, 0},
      {{3, 1, 2}, {6, 4, 5}, 1, 1},
      {{1, 2, 3, 4}, {2.5}, 0.5, 0.5},
      {{2.5}, {1, 2, 3, 4}, 0.5, 0.5},
      {{1, 2, 2}, {2, 3}, 0.5, 0.5},
      {{0.2, 0.6, 0.4, 0.8}, {0.5, 0.7, 0.9, 1.0}, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    const std::vector<double> x_before = c.x, y_before = c.y;
    EXPECT_DOUBLE_EQ(KSTWO(c.x, c.y), c.d) << "x[0] = " << c.x[0] << ", y[0] = " << c.y[0];
    EXPECT_DOUBLE_EQ(KSPLUS(c.x, c.y), c.d_plus) << "x[0] = " << c.x[0] << ", y[0] = " << c.y[0];
    EXPECT_EQ(c.x, x_before);
    EXPECT_EQ(c.y, y_before);
  }
}

TEST_F(DistributionsTest, ZbrentFindsBracketedRoots) {
  struct Case {
    const char* name;
    double (*f)(double);
    double x1, x2, root;
  };
  const Case cases[] = {
      {"x^2 - 2", [](double x) { return x * x - 2; }, 0, 2, std::sqrt(2.0)},
      {"cos x - x", [](double x) { return std::cos(x) - x; }, 0, 1, 0.7390851332151607},
      {"root at the lower end", [](double x) { return x - 1; }, 1, 3, 1},
      {"decreasing", [](double x) { return std::exp(-x) - 0.5; }, -5, 5, std::log(2.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ZBRENT(c.f, c.x1, c.x2, 1e-12), c.root, 1e-12) << c.name;
  }
  EXPECT_TRUE(port_.messages.empty());
}

// Each condition is shown once, with the routine and the problem, and the computation goes on
// with the value at hand.
TEST_F(DistributionsTest, ReportedConditionsGoOn) {
  ZBRENT([](double x) { return x * x + 1; }, -1, 2, 1e-8);
  // A sign change at 0 that is never met: the interval halves towards 0 for ever.
  ZBRENT([](double x) { return x > 0 ? 1.0 : -1.0; }, -1, 1, 0);
  const double fraction = BETACF(1e8, 1e8, 0.5);
  EXPECT_TRUE(std::isfinite(fraction));
  // F(1, 1) at 0.99 is about 4052, beyond the search interval [0, 999].
  const double f99 = FCRIT(1, 1, 0.99);
  EXPECT_GE(f99, 0.0);
  EXPECT_LE(f99, 999.0);
  EXPECT_EQ(port_.messages, (std::vector<std::string>{
                                "pause in routine ZBRENT\nroot must be bracketed",
                                "pause in routine ZBRENT\nmaximum number of iterations exceeded",
                                "pause in BETACF\na or b too big, or itmax too small",
                                "pause in routine ZBRENT\nroot must be bracketed"}));
}

// Floating-point faults are not masked: they end the computation with EMathError naming the
// fault, after any report that comes before them.
TEST_F(DistributionsTest, FaultsEndTheComputation) {
  auto fault_of = [](auto&& run) -> std::string {
    try {
      run();
    } catch (const EMathError& fault) {
      return fault.what();
    }
    return "no fault";
  };
  EXPECT_EQ(fault_of([] { TDIST(0, 0); }), "Invalid floating point operation");
  // Zero degrees of freedom: 0 / 0 in the incomplete beta's prefactor.
  EXPECT_EQ(fault_of([] { TCRIT(0, 0.9); }), "Invalid floating point operation");
  EXPECT_EQ(fault_of([] { GAMMLN(0); }), "Floating point division by zero");
  EXPECT_EQ(fault_of([] { KSPLUSCRIT(0, 0.95); }), "Floating point division by zero");
  EXPECT_EQ(fault_of([] { ZBRENT([](double x) { return 1 / x; }, 0, 1, 1e-8); }),
            "Floating point division by zero");
  EXPECT_TRUE(port_.messages.empty()) << port_.messages.front();

  // An x outside [0, 1] is reported, and the logarithm of the negative 1 - x then faults.
  EXPECT_EQ(fault_of([] { BETAI(2, 3, 1.5); }), "Invalid floating point operation");
  EXPECT_EQ(port_.messages, std::vector<std::string>{"pause in routine BETAI"});
}

// A fault flag raised before a call (by code that does not check its flags) is neither taken for
// a fault of the call nor lost by it.
TEST_F(DistributionsTest, EarlierFaultFlagsAreLeftAlone) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INVALID);
  EXPECT_NO_THROW(TCRIT(10, 0.95));
  EXPECT_NE(std::fetestexcept(FE_INVALID), 0);
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW), 0);
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
