// The dense simplex engine on small programmes with known answers.
#include "simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace effsolve {
namespace {

// A programme given by rows; the matrix is stored row by row with a stride wider than the
// programme, as the engine allows.
struct SmallLp {
  std::vector<std::vector<double>> a;  // rows
  std::vector<double> b;
  std::vector<int8_t> sense;  // +1 <=, -1 >=, 0 =
  std::vector<double> c;

  LpModel Model(std::vector<double>* storage) const {
    const int m = static_cast<int>(a.size());
    const int n = static_cast<int>(c.size());
    const int stride = n + 3;
    storage->assign(static_cast<size_t>(m) * stride, 0.0);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) (*storage)[static_cast<size_t>(i) * stride + j] = a[i][j];
    }
    LpModel lp;
    lp.Resize(m, n);
    lp.matrix = storage->data();
    lp.stride = stride;
    for (int j = 0; j < n; ++j) lp.cost[j] = c[j];
    lp.rhs = b;
    lp.slack_sign = sense;
    return lp;
  }
};

struct KnownCase {
  const char* name;
  SmallLp lp;
  LpStatus status;
  double objective;
};

// Catches cycling on degenerate vertices (the two classic examples on which Dantzig's rule with
// a smallest-index tie break cycles forever), redundant equality rows that leave an artificial in
// the basis, and wrong infeasible or unbounded verdicts.
// The certificate's matrices are filled by integer stores of the widened doubles: every kind of
// double must come out as the 80-bit conversion gives it, the subnormals (normal in extended
// precision) above all.
TEST(EffsolveSimplex, StoreExtendedWidensAsTheConversionDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  for (double v : {0.0, -0.0, 1.0, -2.5, 0.1, 1e-300, -1e300, tiny, -tiny, 3 * tiny,
                   std::numeric_limits<double>::min() / 3, std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max(), inf, -inf}) {
    long double stored = 7.0L;
    StoreExtended(v, &stored);
    const long double widened = v;
    EXPECT_EQ(stored, widened) << v;
    EXPECT_EQ(std::signbit(stored), std::signbit(widened)) << v;
  }
  long double stored = 0.0L;
  StoreExtended(std::nan(""), &stored);
  EXPECT_TRUE(std::isnan(stored));
}

TEST(EffsolveSimplex, KnownProgrammes) {
  const KnownCase cases[] = {
      {"Beale's cycling example",
       {{{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}, {0, 0, 1, 0}},
        {0, 0, 1},
        {1, 1, 1},
        {-0.75, 150, -0.02, 6}},
       LpStatus::kOptimal,
       -0.05},
      {"Chvatal's cycling example",
       {{{0.5, -5.5, -2.5, 9}, {0.5, -1.5, -0.5, 1}, {1, 0, 0, 0}},
        {0, 0, 1},
        {1, 1, 1},
        {-10, 57, 9, 24}},
       LpStatus::kOptimal,
       -1.0},
      {"redundant equality row",
       {{{1, 1}, {1, 1}, {2, 2}}, {1, 1, 2}, {0, 0, 0}, {1, 2}},
       LpStatus::kOptimal,
       1.0},
      {"equality with negative right-hand side and a >= row",
       {{{1, -1}, {1, 1}}, {-1, 3}, {0, -1}, {1, 1}},
       LpStatus::kOptimal,
       3.0},
      {"infeasible bounds", {{{1}, {1}}, {2, 1}, {-1, 1}, {1}}, LpStatus::kInfeasible, 0.0},
      {"negative sum of non-negatives", {{{1, 1}}, {-1}, {0}, {1, 1}}, LpStatus::kInfeasible, 0.0},
      {"unbounded ray", {{{1, -1}}, {1}, {1}, {-1, 0}}, LpStatus::kUnbounded, 0.0},
  };
  for (const KnownCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<double> storage;
    const LpModel lp = k.lp.Model(&storage);
    Simplex simplex;
    const LpStatus status = simplex.Solve(lp);
    ASSERT_EQ(status, k.status);
    if (status == LpStatus::kOptimal) {
      EXPECT_NEAR(simplex.Objective(), k.objective, 1e-12);
      EXPECT_EQ(simplex.Recoveries(), 0);
    }
  }
}

// Catches an infeasible verdict without a ray beyond the feasibility tolerance, and a programme
// feasible within the tolerance left without a value: x >= 1 + gap and x <= 1, min x.
TEST(EffsolveSimplex, InfeasibleOnlyBeyondTheTolerance) {
  const struct {
    double gap;
    LpStatus status;
  } cases[] = {{0.0, LpStatus::kOptimal},
               {5e-10, LpStatus::kNearlyFeasible},
               {1.5e-9, LpStatus::kNearlyFeasible},
               {3e-9, LpStatus::kInfeasible},
               {1e-3, LpStatus::kInfeasible}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.gap);
    const SmallLp small{{{1}, {1}}, {1 + k.gap, 1}, {-1, 1}, {1}};
    std::vector<double> storage;
    LpModel lp = small.Model(&storage);
    Simplex simplex;
    ASSERT_EQ(simplex.Solve(lp), k.status);
    const std::vector<double>& f = simplex.FarkasRay();
    if (k.status != LpStatus::kInfeasible) {
      EXPECT_TRUE(f.empty());
    } else {
      // f . a >= 0 for the column and both logicals, and f . b below minus the tolerance times
      // the sum of |f_i|.
      ASSERT_EQ(f.size(), 2u);
      EXPECT_GE(f[0] + f[1], -1e-15);
      EXPECT_GE(-f[0], 0.0);
      EXPECT_GE(f[1], 0.0);
      EXPECT_LT(f[0] * lp.rhs[0] + f[1] * lp.rhs[1] + 1e-9 * (std::fabs(f[0]) + std::fabs(f[1])),
                0.0);
    }
    if (k.status == LpStatus::kNearlyFeasible) {
      const std::vector<double> before = lp.rhs;
      ASSERT_TRUE(simplex.MoveToNearPoint(lp));
      for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LE(std::fabs(lp.rhs[i] - before[i]), 1e-9 + 1e-15);  // the tolerance, rounded
      ASSERT_EQ(simplex.Solve(lp), LpStatus::kOptimal);
      EXPECT_NEAR(simplex.Value(0), 1.0, 2e-9);
    }
  }
}

// Catches a second stage that loses the first-stage optimum: the fixed variable must leave the
// programme at its optimal value, with its contribution moved to the right-hand side.
TEST(EffsolveSimplex, FixVariableThenReoptimise) {
  // min t  s.t.  x1 >= 1,  x2 >= 1,  x1 - t <= 0,  x2 - 2t <= 0:  t = 1, x2 anywhere in [1, 2].
  const SmallLp small{
      {{1, 0, 0}, {0, 1, 0}, {1, 0, -1}, {0, 1, -2}}, {1, 1, 0, 0}, {-1, -1, 1, 1}, {0, 0, 1}};
  std::vector<double> storage;
  LpModel lp = small.Model(&storage);
  Simplex simplex;
  ASSERT_EQ(simplex.Solve(lp), LpStatus::kOptimal);
  ASSERT_NEAR(simplex.Value(2), 1.0, 1e-12);
  ASSERT_TRUE(simplex.FixVariable(lp, 2));
  EXPECT_NEAR(lp.rhs[2], 1.0, 1e-12);
  EXPECT_NEAR(lp.rhs[3], 2.0, 1e-12);
  // Second stage: maximise the surplus of x2 >= 1 (variable 3 + 1).
  lp.cost.assign(lp.cost.size(), 0.0);
  lp.cost[4] = -1.0;
  ASSERT_EQ(simplex.Reoptimise(lp), LpStatus::kOptimal);
  EXPECT_NEAR(simplex.Objective(), -1.0, 1e-12);
  EXPECT_NEAR(simplex.Value(0), 1.0, 1e-12);
  EXPECT_NEAR(simplex.Value(1), 2.0, 1e-12);
  EXPECT_EQ(simplex.Value(2), 0.0);  // left the programme
}

// Catches a stop at a basis that is not feasible or not below the limit, and a limit that
// changes a solve whose optimum it does not reach.
TEST(EffsolveSimplex, ObjectiveLimitStopsAtAFeasibleBasisBelowIt) {
  // min -(x1 + x2 + x3)  s.t.  x1 + x2 + x3 <= 10,  x1 <= 4,  x2 <= 3:  optimum -10.
  const SmallLp small{{{1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, {10, 4, 3}, {1, 1, 1}, {-1, -1, -1}};
  std::vector<double> storage;
  const LpModel lp = small.Model(&storage);
  for (double limit : {-1.0, -3.5, -9.0}) {
    SCOPED_TRACE(limit);
    Simplex simplex;
    simplex.SetObjectiveLimit(limit);
    ASSERT_EQ(simplex.Solve(lp), LpStatus::kBelowLimit);
    const double x1 = simplex.Value(0), x2 = simplex.Value(1), x3 = simplex.Value(2);
    EXPECT_LT(simplex.Objective(), limit);
    EXPECT_NEAR(simplex.Objective(), -(x1 + x2 + x3), 1e-12);
    EXPECT_LE(x1 + x2 + x3, 10.0 + 1e-12);
    EXPECT_LE(x1, 4.0 + 1e-12);
    EXPECT_LE(x2, 3.0 + 1e-12);
  }
  Simplex simplex;
  simplex.SetObjectiveLimit(-10.5);
  ASSERT_EQ(simplex.Solve(lp), LpStatus::kOptimal);
  EXPECT_NEAR(simplex.Objective(), -10.0, 1e-12);
}

// Catches a crash on programmes without rows (cost model with nothing to produce under crs).
TEST(EffsolveSimplex, NoRows) {
  std::vector<double> storage;
  LpModel lp;
  lp.Resize(0, 3);
  lp.cost = {1.0, 0.0, 2.0};
  lp.matrix = storage.data();
  Simplex simplex;
  EXPECT_EQ(simplex.Solve(lp), LpStatus::kOptimal);
  EXPECT_EQ(simplex.Objective(), 0.0);
  lp.cost[1] = -1.0;
  EXPECT_EQ(simplex.Solve(lp), LpStatus::kUnbounded);
}

// An input-oriented vrs envelopment programme of one unit against `units` random reference
// units (2 inputs, 2 outputs; the last column is theta): the shape the library solves most.
SmallLp RandomEnvelopment(std::mt19937& rng, int units) {
  std::uniform_real_distribution<double> uniform(0.5, 2.0);
  SmallLp lp;
  lp.a.assign(5, std::vector<double>(static_cast<size_t>(units) + 1, 0.0));
  for (int r = 0; r < units; ++r) {
    for (int i = 0; i < 4; ++i) lp.a[i][r] = uniform(rng);
    lp.a[4][r] = 1.0;
  }
  lp.a[0][units] = -uniform(rng);
  lp.a[1][units] = -uniform(rng);
  lp.b = {0.0, 0.0, uniform(rng) * 0.8, uniform(rng) * 0.8, 1.0};
  lp.sense = {1, 1, -1, -1, 0};
  lp.c.assign(static_cast<size_t>(units) + 1, 0.0);
  lp.c[units] = 1.0;
  return lp;
}

// Catches a basis declared optimal over the candidate set alone: a set of columns that the
// optimum does not use must still give the optimum over all columns, and the set must gather the
// columns that the full pricing passes brought in.
TEST(EffsolveSimplex, CandidateSetDoesNotChangeTheOptimum) {
  std::mt19937 rng(11u);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<double> storage;
    const LpModel lp = RandomEnvelopment(rng, 60).Model(&storage);
    Simplex plain;
    ASSERT_EQ(plain.Solve(lp), LpStatus::kOptimal);
    std::vector<int> used;
    for (int p = 0; p < plain.Rows(); ++p) used.push_back(plain.BasicVariable(p));
    CandidateSet set;
    set.Reset(lp.cols);
    for (int j = 0; j < lp.cols - 1 && set.Size() < 5; ++j) {
      if (std::find(used.begin(), used.end(), j) == used.end() && plain.Value(j) == 0.0) {
        set.Add(j);
      }
    }
    const int seeded = set.Size();
    Simplex layered;
    layered.UseCandidates(&set);
    ASSERT_EQ(layered.Solve(lp), LpStatus::kOptimal);
    EXPECT_NEAR(layered.Objective(), plain.Objective(), 1e-12);
    EXPECT_GT(set.Size(), seeded);
  }
}

// Catches a dual start that leaves the optimum: the optimal basis of one programme is dual
// feasible for every programme that differs from it only in the right-hand side; where it is not
// primal feasible there, the dual pivots must reach that programme's optimum (the same value as
// a solve from scratch, and a basis that Certify accepts).
TEST(EffsolveSimplex, DualStartReachesTheOptimum) {
  std::mt19937 rng(23u);
  std::uniform_real_distribution<double> uniform(0.5, 1.5);
  int dual_starts = 0;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    SmallLp first = RandomEnvelopment(rng, 40);
    std::vector<double> storage;
    const LpModel first_lp = first.Model(&storage);
    Simplex simplex;
    ASSERT_EQ(simplex.Solve(first_lp), LpStatus::kOptimal);
    std::vector<int> basis;
    for (int p = 0; p < simplex.Rows(); ++p) basis.push_back(simplex.BasicVariable(p));
    SmallLp second = first;
    second.b[2] = uniform(rng);
    second.b[3] = uniform(rng);
    std::vector<double> second_storage;
    const LpModel lp = second.Model(&second_storage);
    Simplex plain;
    const LpStatus expected = plain.Solve(lp);
    Simplex warm;
    if (warm.SetStart(lp, basis)) continue;  // primal feasible: nothing for the dual pivots
    const bool started = warm.SetDualStart(lp, basis);
    if (expected != LpStatus::kOptimal) {
      EXPECT_FALSE(started);
      continue;
    }
    ASSERT_TRUE(started);
    ++dual_starts;
    ASSERT_EQ(warm.SolveFromStart(), LpStatus::kOptimal);
    ASSERT_TRUE(warm.Certify());
    EXPECT_NEAR(warm.Objective(), plain.Objective(), 1e-12);
  }
  EXPECT_GE(dual_starts, 10);
}

// Catches a dual start taken from a basis it cannot serve: duals that are not feasible, and a
// programme without a feasible point (the dual pivots find no column to enter).
TEST(EffsolveSimplex, DualStartRefusesWhatItCannotSolve) {
  struct Case {
    const char* name;
    SmallLp lp;
    std::vector<int> start;
  };
  const Case cases[] = {
      // min -x1 s.t. x1 - x2 >= 1: the logical (value -1) leaves x1's reduced cost at -1.
      {"duals not feasible", {{{1, -1}}, {1}, {-1}, {-1, 0}}, {2}},
      // x1 >= 2 and x1 <= 1: the logicals are dual feasible (all costs 0) but nothing is primal.
      {"no feasible point", {{{1}, {1}}, {2, 1}, {-1, 1}, {0}}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> storage;
    const LpModel lp = c.lp.Model(&storage);
    Simplex simplex;
    EXPECT_FALSE(simplex.SetDualStart(lp, c.start));
    EXPECT_EQ(simplex.SolveFromStart(), LpStatus::kFailed);  // no start was set
  }
}

// Catches a recovery path that does not solve: when the first attempts fail (as a singular basis
// or a failed final check makes them), the stricter attempts (a refactorised basis with full
// Dantzig pricing; a fresh crash basis with Bland's rule) must reach the same optimum and count
// as recoveries; when every attempt fails the solve reports kFailed rather than a basis.
TEST(EffsolveSimplex, RecoveryAttemptsReachTheOptimum) {
  std::mt19937 rng(5u);
  std::vector<SmallLp> programmes;
  for (int k = 0; k < 8; ++k) programmes.push_back(RandomEnvelopment(rng, 30));
  // Beale's cycling example: Bland's rule must not cycle on it.
  programmes.push_back({{{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}, {0, 0, 1, 0}},
                        {0, 0, 1},
                        {1, 1, 1},
                        {-0.75, 150, -0.02, 6}});
  for (size_t k = 0; k < programmes.size(); ++k) {
    std::vector<double> storage;
    const LpModel lp = programmes[k].Model(&storage);
    Simplex normal;
    ASSERT_EQ(normal.Solve(lp), LpStatus::kOptimal);
    for (int failing = 1; failing <= 3; ++failing) {
      SCOPED_TRACE(::testing::Message() << "programme " << k << ", failing attempts " << failing);
      Simplex recovering;
      recovering.FailFirstAttemptsForTesting(failing);
      const LpStatus status = recovering.Solve(lp);
      if (failing == 3) {
        EXPECT_EQ(status, LpStatus::kFailed);
        continue;
      }
      ASSERT_EQ(status, LpStatus::kOptimal);
      EXPECT_NEAR(recovering.Objective(), normal.Objective(), 1e-12);
      EXPECT_EQ(recovering.Recoveries(), failing);
      // The warm-started path (second stage, Pareto screening) recovers the same way.
      std::vector<int> start;
      for (int p = 0; p < normal.Rows(); ++p) start.push_back(normal.BasicVariable(p));
      Simplex warm;
      warm.FailFirstAttemptsForTesting(failing);
      ASSERT_EQ(warm.SolveFrom(lp, start), LpStatus::kOptimal);
      EXPECT_NEAR(warm.Objective(), normal.Objective(), 1e-12);
    }
  }
}

}  // namespace
}  // namespace effsolve
