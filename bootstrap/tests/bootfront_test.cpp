#include "bootstrap/bootfront.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "bootstrap/kde.h"
#include "test_support.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TDoubleVector Vector(const std::vector<double>& values) {
  TDoubleVector v(static_cast<int32_t>(values.size()));
  for (size_t k = 0; k < values.size(); ++k) v.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  return v;
}

TLongVector Flags(const std::vector<int32_t>& values) {
  TLongVector v(static_cast<int32_t>(values.size()));
  for (size_t k = 0; k < values.size(); ++k) v.SetE1(static_cast<int64_t>(k) + 1, values[k]);
  return v;
}

TDataset Units(const std::vector<std::vector<double>>& rows) {
  TDataset set(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
  for (size_t j = 0; j < rows[0].size(); ++j) set.VarNames.Add("v" + std::to_string(j + 1));
  for (size_t i = 0; i < rows.size(); ++i) {
    set.CaseNames.Add("u" + std::to_string(i + 1));
    for (size_t j = 0; j < rows[i].size(); ++j)
      set.SetE(static_cast<int32_t>(i) + 1, static_cast<int32_t>(j) + 1, rows[i][j]);
  }
  return set;
}

TBootParameters Smoothed(int32_t iterations) {
  TBootParameters params;
  params.Iterations = iterations;
  return params;
}

TBootParameters Subsample(int32_t iterations, double share) {
  TBootParameters params;
  params.Homogenous = false;
  params.SubSample = true;
  params.Iterations = iterations;
  params.SampleShare = share;
  return params;
}

// The generator's sequence, computed by hand from seed <- seed * 134775813 + 1 (mod 2^32): a
// wrong multiplier, a missing increment or a draw taken before the update all change it.
TEST(RandomGenerator, SequenceFromASeed) {
  TRandomGenerator random;
  random.Seed(1);
  EXPECT_EQ(random.Next(), 134775814u);
  EXPECT_EQ(random.Next(), 3698175007u);
  EXPECT_EQ(random.Next(), 870078620u);
  // A draw below n is the upper half of the 64-bit product of the updated seed and n.
  random.Seed(2024);
  for (int32_t expected : {5129, 2804, 1228, 5713, 3088}) EXPECT_EQ(random.Below(10000), expected);
}

TEST(KDE, TwoScoresWithReflection) {
  TRandomGenerator random;
  random.Seed(99);
  const TKDE kde(Vector({0.5, 1.0}), 1.0, true, Biweight, 17);
  EXPECT_EQ(kde.SampleLength(), 4);  // {0.5, 1, 1.5, 1}
  EXPECT_NEAR(kde.SampleSD(), 0.408248290463863, 1e-12);
  EXPECT_NEAR(kde.Bandwidth(), 0.309394348552813, 1e-12);
  EXPECT_NEAR(kde.GridLow(), 0.418350341907227, 1e-12);
  EXPECT_NEAR(kde.GridHigh(), 1.581649658092773, 1e-12);
  // The table has 10000 entries whatever size was asked for; entry 0 is the first grid point.
  ASSERT_EQ(kde.FRandomDrawArray().size(), 10000u);
  EXPECT_DOUBLE_EQ(kde.FRandomDrawArray()[0], kde.GridLow());
  EXPECT_EQ(kde.FRandomArraySize(), 17);
  TDoubleVector drawn(5000);
  kde.DrawRandom(drawn, random);
  for (int64_t i = 1; i <= drawn.Length(); ++i) {
    EXPECT_LE(drawn.E1(i), 1.0);
    EXPECT_GE(drawn.E1(i), 2 - kde.GridHigh());
  }
  // The draws spread: not one repeated value.
  EXPECT_GT(drawn.SD(), 0.05);
}

// Zero spread makes the bandwidth 0 and the kernel 0/0; every draw must be the common value.
TEST(KDE, AllScoresOneDrawOne) {
  TRandomGenerator random;
  random.Seed(5);
  const TKDE kde(Vector({1, 1, 1, 1}), 1.0, true, Gaussian, 10000);
  TDoubleVector drawn(1000);
  kde.DrawRandom(drawn, random);
  for (int64_t i = 1; i <= drawn.Length(); ++i) ASSERT_EQ(drawn.E1(i), 1.0);
}

// A failed unit's missing score stays out of the smoother: the table is that of the others.
TEST(KDE, MissingScoresStayOut) {
  const TKDE with_missing(Vector({0.5, kNaN, 1.0, INFINITY}), 1.0, true, Gaussian, 10000);
  const TKDE without(Vector({0.5, 1.0}), 1.0, true, Gaussian, 10000);
  EXPECT_EQ(with_missing.FRandomDrawArray(), without.FRandomDrawArray());
}

// Scores near 0 stretch the grid below zero; such a table entry would make negative or
// infinite pseudo inputs and must be drawn again.
TEST(KDE, NoDrawAtOrBelowZero) {
  TRandomGenerator random;
  random.Seed(11);
  const TKDE kde(Vector({0.01, 0.02, 0.03, 0.9, 1.0}), 1.0, true, Gaussian, 10000);
  const auto& table = kde.FRandomDrawArray();
  ASSERT_LT(*std::min_element(table.begin(), table.end()), 0.0);
  TDoubleVector drawn(20000);
  kde.DrawRandom(drawn, random);
  EXPECT_GT(drawn.MinE(), 0.0);
}

class BootFrontTest : public ScratchFolderTest {};

struct TProjectionCase {
  const char* what;
  TSorient orientation;
  std::vector<int32_t> fixed;
  double efficiency;
  double theta;
  std::vector<double> projected;
  std::vector<double> pseudo;
};

// Unit (inputs 4, 2; output 3) projected onto the frontier and pushed back by theta, in both
// orientations, with and without fixed variables; the additive orientation changes nothing.
TEST_F(BootFrontTest, ProjectedAndPseudoUnits) {
  const std::vector<TProjectionCase> cases = {
      {"input", inp, {0, 0, 0}, 0.5, 0.8, {2, 1, 3}, {2.5, 1.25, 3}},
      {"input, second input fixed", inp, {0, 1, 0}, 0.5, 0.8, {2, 2, 3}, {2.5, 2, 3}},
      {"cost", cost, {0, 0, 0}, 0.5, 0.8, {2, 1, 3}, {2.5, 1.25, 3}},
      {"output", outp, {0, 0, 0}, 0.75, 0.9, {4, 2, 4}, {4, 2, 3.6}},
      {"output, output fixed", outp, {0, 0, 1}, 0.75, 0.9, {4, 2, 3}, {4, 2, 3}},
      {"additive", add, {0, 0, 0}, 0.5, 0.8, {4, 2, 3}, {4, 2, 3}},
  };
  for (const TProjectionCase& c : cases) {
    TBootFront front(Smoothed(3));
    TRandomGenerator random;
    random.Seed(1);
    front.Prepare(Vector({c.efficiency, 1.0}), Units({{4, 2, 3}, {1, 1, 1}}), 2, Flags(c.fixed),
                  vrs, c.orientation, random);
    const TDataset& radial = front.RadialSet();
    TDataset pseudo;
    front.CalcHomogenousObsMat(Vector({c.theta, 1.0}), pseudo);
    for (int32_t j = 1; j <= 3; ++j) {
      EXPECT_DOUBLE_EQ(radial.E(1, j), c.projected[j - 1]) << c.what << " column " << j;
      EXPECT_DOUBLE_EQ(pseudo.E(1, j), c.pseudo[j - 1]) << c.what << " column " << j;
    }
    // An iteration's set is the projected set scaled by that iteration's draws.
    front.GetFrontSet(2, pseudo);
    const double theta = front.RandomMatrix().E(2, 1);
    if (c.orientation == inp) {
      EXPECT_DOUBLE_EQ(pseudo.E(1, 1), radial.E(1, 1) / theta);
    }
  }
}

// The projected set and the draws go to files only when asked for ("Draw Files", or "Full
// Iteration Results"); the draws file, written line by line, has the dataset writers' layout.
TEST_F(BootFrontTest, DrawFilesOnlyWhenAsked) {
  const TDataset data = Units({{4, 3}, {2, 2}, {1, 1}, {3, 1}});
  const TDoubleVector e = Vector({0.5, 0.8, 1.0, 0.4});
  for (const auto& [draw_files, full_report] :
       {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    std::remove("RadialSet.csv");
    std::remove("RandomTheta.csv");
    TBootParameters params = Smoothed(30);
    params.DrawFiles = draw_files;
    params.FullReport = full_report;
    TBootFront front(params);
    TRandomGenerator random;
    random.Seed(4);
    ASSERT_TRUE(front.Prepare(e, data, 1, Flags({0, 0}), vrs, inp, random));
    const bool written = draw_files || full_report;
    EXPECT_EQ(FileExists("RadialSet.csv"), written);
    EXPECT_EQ(FileExists("RandomTheta.csv"), written);
    EXPECT_EQ(front.FilesWritten().size(), written ? 2u : 0u);
    if (written) {
      front.RandomMatrix().WriteCSV("expected.csv");
      EXPECT_EQ(ReadFile("RandomTheta.csv"), ReadFile("expected.csv"));
    }
  }
}

// A preparation told to stop (a cancel) stops at once: while drawing, while summarising the
// draws (per unit) or while writing them, whose half-written file is removed.
TEST_F(BootFrontTest, PreparationStopsWhenTold) {
  const TDataset data = Units({{4, 3}, {2, 2}, {1, 1}, {3, 1}});
  const TDoubleVector e = Vector({0.5, 0.8, 1.0, 0.4});
  struct Case {
    TBootParameters params;
    std::string stop_at;  // the step being done when the stop comes
    int64_t total;        // its steps
    int64_t stop_after;   // the step told to stop
  };
  TBootParameters draws = Smoothed(50);
  draws.DrawFiles = true;
  const std::vector<Case> cases = {{draws, "Drawing pseudo-efficiencies", 50, 10},
                                   {draws, "Summarising the draws", 4, 4},
                                   {draws, "Writing RandomTheta.csv", 50, 10},
                                   {Subsample(50, 0.5), "Drawing subsamples", 50, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_at);
    TBootFront front(c.params);
    TRandomGenerator random;
    random.Seed(4);
    int64_t last = 0;
    const bool complete = front.Prepare(e, data, 1, Flags({0, 0}), vrs, inp, random, {},
                                        [&](const std::string& what, int64_t done, int64_t total) {
                                          if (what != c.stop_at) return true;
                                          EXPECT_EQ(total, c.total);
                                          EXPECT_GT(done, last);
                                          last = done;
                                          return done < c.stop_after;
                                        });
    EXPECT_FALSE(complete);
    EXPECT_EQ(last, c.stop_after);
    EXPECT_FALSE(FileExists("RandomTheta.csv"));
  }
}

// A unit whose efficiency is missing is left out of the projected set and every pseudo set.
TEST_F(BootFrontTest, UnitWithoutEfficiencyLeftOut) {
  TBootFront front(Smoothed(4));
  TRandomGenerator random;
  random.Seed(3);
  front.Prepare(Vector({0.5, kNaN, 1.0}), Units({{4, 3}, {2, 2}, {1, 1}}), 1, Flags({0, 0}), vrs,
                inp, random);
  EXPECT_EQ(front.RadialSet().m(), 2);
  EXPECT_THAT(front.RadialSet().CaseNames, ::testing::ElementsAre("u1", "u3"));
  TDataset pseudo;
  front.GetFrontSet(4, pseudo);
  EXPECT_EQ(pseudo.m(), 2);
  for (int64_t k = 1; k <= pseudo.Length(); ++k) EXPECT_TRUE(std::isfinite(pseudo.E1(k)));
}

std::vector<double> Values(const TDoubleArray& a) {
  std::vector<double> values;
  for (int64_t k = 1; k <= a.Length(); ++k) values.push_back(a.E1(k));
  return values;
}

// The same seed gives the same draws; a second Prepare changes nothing.
TEST_F(BootFrontTest, SeedFixesTheDraws) {
  const TDataset data = Units({{4, 3}, {2, 2}, {1, 1}, {3, 1}});
  const TDoubleVector e = Vector({0.5, 0.8, 1.0, 0.4});
  TRandomGenerator random;
  random.Seed(77);
  TBootFront first(Smoothed(20));
  first.Prepare(e, data, 1, Flags({0, 0}), vrs, inp, random);
  const std::vector<double> draws = Values(first.RandomMatrix());
  ASSERT_EQ(draws.size(), 80u);
  first.Prepare(Vector({1, 1, 1, 1}), data, 1, Flags({0, 0}), vrs, inp, random);
  EXPECT_EQ(Values(first.RandomMatrix()), draws);
  random.Seed(77);
  TBootFront second(Smoothed(20));
  second.Prepare(e, data, 1, Flags({0, 0}), vrs, inp, random);
  EXPECT_EQ(Values(second.RandomMatrix()), draws);
}

TEST(BootFront, SubSampleSizesRoundTiesToEven) {
  EXPECT_EQ(TBootFront::SubSampleSize(5, 0.5), 2);  // 2.5
  EXPECT_EQ(TBootFront::SubSampleSize(7, 0.5), 4);  // 3.5
  EXPECT_EQ(TBootFront::SubSampleSize(10, 0.9), 9);
}

// A subsample must hold at least max(10, inputs + outputs + 1) units and leave one out; the
// message gives the numbers and the smallest share that works.
TEST(BootFront, UnusableSampleShares) {
  struct Case {
    int32_t units;
    double share;
    int32_t n_var;
    std::string problem;  // empty: usable
  };
  const std::vector<Case> cases = {
      {22, 0.9, 5, ""},
      {22, 0.5, 5, ""},  // 11 units
      {22, 0.05, 5,
       "A sample share of 5% of the 22 reference units gives subsamples of 1 unit: a subsample "
       "needs at least 10 units (at least 10, and more than the 5 inputs and outputs); choose a "
       "share of at least 44%"},
      {100, 0.1, 12, "needs at least 13 units"},
      {100, 0.13, 12, ""},
      {22, 1.0, 5, "gives subsamples of 22 units: every subsample would be the data itself"},
      {22, 0.98, 5, "every subsample would be the data itself"},
      {10, 0.9, 2, "10 reference units are too few for the subsample bootstrap"},
  };
  for (const Case& c : cases) {
    const std::string problem = TBootFront::SampleShareProblem(c.units, c.share, c.n_var);
    if (c.problem.empty())
      EXPECT_EQ(problem, "") << c.units << " " << c.share;
    else
      EXPECT_THAT(problem, ::testing::HasSubstr(c.problem));
  }
}

// Every subsample holds distinct units in ascending order, and over the iterations every unit,
// the last included, is drawn.
TEST_F(BootFrontTest, SubsamplesDistinctAscendingAndComplete) {
  std::vector<std::vector<double>> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back({static_cast<double>(i), 1.0});
  TBootFront front(Subsample(200, 0.5));
  TRandomGenerator random;
  random.Seed(8);
  front.Prepare(Vector(std::vector<double>(7, kNaN)), Units(rows), 1, Flags({0, 0}), vrs, inp,
                random);
  EXPECT_EQ(front.SampleSize(), 4);
  std::set<double> seen;
  TDataset sample;
  for (int32_t k = 1; k <= 200; ++k) {
    front.GetFrontSet(k, sample);
    ASSERT_EQ(sample.m(), 4);
    for (int32_t i = 1; i <= 4; ++i) {
      seen.insert(sample.E(i, 1));
      if (i > 1) {
        ASSERT_LT(sample.E(i - 1, 1), sample.E(i, 1));
      }
      EXPECT_EQ(sample.CaseNames[i - 1], "u" + std::to_string(static_cast<int>(sample.E(i, 1))));
    }
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_FALSE(FileExists("RandomTheta.csv"));
}

}  // namespace

// A generator restored from another's prepared state (what the other ranks of a job receive)
// assembles the same set, names included, for every iteration, in both procedures and with a
// fixed variable; bytes that end early are refused instead of read past.
TEST_F(BootFrontTest, RestoredGeneratorAssemblesTheSameSets) {
  const TDataset data = Units({{4, 3, 2}, {2, 2, 1}, {1, 1, 5}, {3, 1, 2}, {5, 4, 4}});
  const TDoubleVector e = Vector({0.5, 0.8, 1.0, 0.4, 0.9});
  for (const TBootParameters& params : {Smoothed(25), Subsample(25, 0.6)}) {
    TRandomGenerator random;
    random.Seed(5);
    TBootFront prepared(params);
    prepared.Prepare(e, data, 2, Flags({0, 1, 0}), vrs, inp, random);
    const std::string bytes = prepared.SavePrepared();
    TBootFront restored(params);
    restored.RestorePrepared(bytes);
    EXPECT_TRUE(restored.Prepared());
    TDataset expected, got;
    for (int32_t k = 1; k <= 25; ++k) {
      prepared.GetFrontSet(k, expected);
      restored.GetFrontSet(k, got);
      ASSERT_EQ(Values(got), Values(expected)) << "iteration " << k;
      ASSERT_EQ(got.CaseNames, expected.CaseNames) << "iteration " << k;
      ASSERT_EQ(got.VarNames, expected.VarNames);
    }
    TBootFront cut(params);
    EXPECT_THROW(cut.RestorePrepared(bytes.substr(0, bytes.size() - 1)), std::runtime_error);
  }
}
