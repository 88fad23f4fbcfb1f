// The dense simplex engine on small programmes with known answers.
#include "simplex.h"

#include <gtest/gtest.h>

#include <vector>

namespace effsolve {
namespace {

// A programme given by rows; the matrix is stored column-major as the engine expects.
struct SmallLp {
  std::vector<std::vector<double>> a;  // rows
  std::vector<double> b;
  std::vector<int8_t> sense;  // +1 <=, -1 >=, 0 =
  std::vector<double> c;

  LpModel Model(std::vector<double>* storage) const {
    const int m = static_cast<int>(a.size());
    const int n = static_cast<int>(c.size());
    storage->assign(static_cast<size_t>(m) * n, 0.0);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) (*storage)[static_cast<size_t>(j) * m + i] = a[i][j];
    }
    LpModel lp;
    lp.Resize(m, n);
    lp.matrix = storage->data();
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

}  // namespace
}  // namespace effsolve
