#include "bootstrap/BootForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the program-wide settings of one test from leaking into the next.
class BootParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = BootParams; }
  void TearDown() override { BootParams = saved_; }
  TBootParameters saved_;
};

// A bootstrap run without the settings window ever being opened must use the homogeneous smoothed
// bootstrap with 2000 iterations, smoothing 1.0 and the Gaussian kernel; and the window's own
// defaults, once handed over, must give the same record (a drift between the two would change the
// settings the first time the user merely closes the window).
TEST_F(BootParamsTest, ProgramStartsWithTheWindowDefaults) {
  EXPECT_TRUE(BootParams.Homogenous);
  EXPECT_FALSE(BootParams.Heterogenous);
  EXPECT_FALSE(BootParams.SubSample);
  EXPECT_EQ(BootParams.KernelCore, Gaussian);
  EXPECT_EQ(BootParams.KernelArraySize, 10000);
  EXPECT_EQ(BootParams.Smoothing, 1.0);
  EXPECT_EQ(BootParams.SampleShare, 0.9);
  EXPECT_EQ(BootParams.Iterations, 2000);
  EXPECT_EQ(static_cast<int>(BootParams.ScaleAssumption), 0);
  EXPECT_FALSE(BootParams.TimeIndependent);
  EXPECT_FALSE(BootParams.PairTimeDependency);
  EXPECT_FALSE(BootParams.FullReport);

  const TBootParameters at_start = BootParams;
  BootParams = TBootParameters{};
  BootParams.Homogenous = false;
  BootParams.Iterations = 0;
  BootParamInit(TBootstrapSettings{});
  EXPECT_EQ(BootParams, at_start);
}

// Each row: the window's values and the record BootParamInit must make of them. Before every row
// BootParams holds values that BootParamInit must overwrite (Heterogenous, KernelArraySize) or
// must leave alone (the declared-only fields).
TEST_F(BootParamsTest, BootParamInitCopiesTheWindowSettings) {
  struct Case {
    const char* what;
    TBootstrapSettings settings;
    TBootParameters expected;
  };
  auto settings = [](auto edit) {
    TBootstrapSettings s;
    edit(s);
    return s;
  };
  auto expected = [](auto edit) {
    TBootParameters p;
    p.TimeIndependent = true;
    p.PairTimeDependency = true;
    edit(p);
    return p;
  };
  auto same = [](auto&) {};
  const std::vector<Case> cases = {
      {"window defaults", settings(same), expected(same)},
      {"subsample procedure", settings([](TBootstrapSettings& s) { s.Procedure = 0; }),
       expected([](TBootParameters& p) {
         p.SubSample = true;
         p.Homogenous = false;
       })},
      {"no procedure chosen: neither flag",
       settings([](TBootstrapSettings& s) { s.Procedure = -1; }),
       expected([](TBootParameters& p) { p.Homogenous = false; })},
      {"percentages become factors", settings([](TBootstrapSettings& s) {
         s.SampleSharePercent = 45;
         s.SmoothingPercent = 250;
       }),
       expected([](TBootParameters& p) {
         p.SampleShare = 0.45;
         p.Smoothing = 2.5;
       })},
      {"iterations and full report", settings([](TBootstrapSettings& s) {
         s.Iterations = 500;
         s.FullIterationResults = true;
       }),
       expected([](TBootParameters& p) {
         p.Iterations = 500;
         p.FullReport = true;
       })},
      {"kernel index 0", settings([](TBootstrapSettings& s) { s.KernelCore = 0; }),
       expected([](TBootParameters& p) { p.KernelCore = Biweight; })},
      {"kernel index 6", settings([](TBootstrapSettings& s) { s.KernelCore = 6; }),
       expected([](TBootParameters& p) { p.KernelCore = Triangular; })},
      {"kernel index past the list", settings([](TBootstrapSettings& s) { s.KernelCore = 7; }),
       expected(same)},
      {"below the spin ranges", settings([](TBootstrapSettings& s) {
         s.Iterations = 19;
         s.SampleSharePercent = 0;
         s.SmoothingPercent = -5;
       }),
       expected([](TBootParameters& p) {
         p.Iterations = 20;
         p.SampleShare = 0.01;
         p.Smoothing = 0.01;
       })},
      {"above the spin ranges", settings([](TBootstrapSettings& s) {
         s.Iterations = 10001;
         s.SampleSharePercent = 1001;
         s.SmoothingPercent = 5000;
       }),
       expected([](TBootParameters& p) {
         p.Iterations = 10000;
         p.SampleShare = 10.0;
         p.Smoothing = 10.0;
       })},
  };
  for (const Case& c : cases) {
    BootParams = TBootParameters{};
    BootParams.Heterogenous = true;
    BootParams.KernelArraySize = 5;
    BootParams.TimeIndependent = true;
    BootParams.PairTimeDependency = true;
    BootParamInit(c.settings);
    EXPECT_EQ(BootParams, c.expected) << c.what;
    EXPECT_FALSE(BootParams.SubSample && BootParams.Homogenous) << c.what;
  }
}

}  // namespace
