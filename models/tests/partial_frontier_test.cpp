#include "models/PartialFrontier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Units as rows of inputs then outputs.
TDataset Units(const std::vector<std::vector<double>>& rows) {
  TDataset set(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows.front().size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    set.CaseNames.Add("u" + std::to_string(i + 1));
    for (size_t j = 0; j < rows[i].size(); ++j)
      set.SetE(static_cast<int32_t>(i) + 1, static_cast<int32_t>(j) + 1, rows[i][j]);
  }
  return set;
}

TDataset RandomUnits(int n, int inputs, int outputs, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(1, 10);
  std::vector<std::vector<double>> rows(n);
  for (auto& row : rows)
    for (int j = 0; j < inputs + outputs; ++j) row.push_back(std::round(u(gen)));  // with ties
  return Units(rows);
}

TLongVector NoneFixed(int n) { return TLongVector(n); }

// The ratios of the units that could replace unit i, straight from the definitions.
std::vector<double> DirectRatios(const TDataset& d, int n_inp, int i, bool input) {
  std::vector<double> ratios;
  for (int r = 1; r <= d.m(); ++r) {
    bool ok = true;
    double t = input ? 0 : HUGE_VAL;
    for (int j = 1; j <= d.n(); ++j) {
      if ((j <= n_inp) == input)
        t = input ? std::max(t, d.E(r, j) / d.E(i, j)) : std::min(t, d.E(r, j) / d.E(i, j));
      else if (j <= n_inp)
        ok = ok && d.E(r, j) <= d.E(i, j);
      else
        ok = ok && d.E(r, j) >= d.E(i, j);
    }
    if (ok) ratios.push_back(t);
  }
  return ratios;
}

// E[min] (input) or E[max] (output) of m draws, by enumerating every m-tuple.
double Enumerated(const std::vector<double>& ratios, int m, bool input) {
  const size_t N = ratios.size();
  std::vector<size_t> pick(m, 0);
  double total = 0;
  long count = 0;
  for (;;) {
    double best = ratios[pick[0]];
    for (int k = 1; k < m; ++k)
      best = input ? std::min(best, ratios[pick[k]]) : std::max(best, ratios[pick[k]]);
    total += best;
    ++count;
    int k = 0;
    while (k < m && ++pick[k] == N) pick[k++] = 0;
    if (k == m) break;
  }
  return total / count;
}

TEST(PartialFrontier, OrderMEqualsEnumerationOfEveryDraw) {
  // Hand-worked: unit (4, 2) against (3, 2) and (6, 3): ratios 0.75, 1, 1.5; for m = 2 the nine
  // pairs give (5 * 0.75 + 3 * 1 + 1.5) / 9.
  const TDataset tiny = Units({{2, 1}, {4, 2}, {3, 2}, {6, 3}, {5, 1}});
  const TPartialScores s = PartialFrontierScores(tiny, tiny, 1, NoneFixed(2), inp, {2}, 1.0, 1);
  EXPECT_NEAR(s.OrderM[1][0], 8.25 / 9, 1e-15);
  EXPECT_EQ(s.Dominating[1], 3);
  EXPECT_DOUBLE_EQ(s.OrderAlpha[1], 0.75);  // alpha = 1: the free disposal hull

  for (TSorient orient : {inp, outp}) {
    const bool input = orient == inp;
    const TDataset d = RandomUnits(12, 2, 2, input ? 7 : 8);
    const std::vector<int32_t> ms = {1, 2, 3, 4};
    const TPartialScores scores = PartialFrontierScores(d, d, 2, NoneFixed(4), orient, ms, 1, 2);
    for (int i = 1; i <= d.m(); ++i) {
      const std::vector<double> ratios = DirectRatios(d, 2, i, input);
      for (size_t k = 0; k < ms.size(); ++k) {
        const double e = Enumerated(ratios, ms[k], input);
        EXPECT_NEAR(scores.OrderM[i - 1][k], input ? e : 1 / e, 1e-12)
            << "unit " << i << " m " << ms[k] << " orientation " << orient;
      }
    }
  }
}

TEST(PartialFrontier, OrderAlphaIsTheConditionalQuantileWithTies) {
  // Ratios of unit 1 (x = 10, y = 1) against units producing at least 1: 1 (itself), and
  // 0.2, 0.2, 0.5, 0.5, 0.5, 0.8, 1.2, 1.2, 2 (ten in all, with ties).
  std::vector<std::vector<double>> rows = {{10, 1}};
  for (double x : {2, 2, 5, 5, 5, 8, 12, 12, 20}) rows.push_back({x, 1});
  const TDataset d = Units(rows);
  // share(t <= theta) must exceed 1 - alpha: sorted 0.2 0.2 0.5 0.5 0.5 0.8 1 1.2 1.2 2.
  const std::vector<std::pair<double, double>> cases = {
      {1.0, 0.2},   // the free disposal hull
      {0.95, 0.2},  // 0.5 units: rank 1
      {0.9, 0.2},   // exactly 1 unit: share must exceed 0.1, rank 2 (a tie at 0.2)
      {0.8, 0.5},   // exactly 2 units: rank 3
      {0.75, 0.5},  // 2.5 units: rank 3
      {0.55, 0.5},  // 4.5 units: rank 5
      {0.5, 0.8},   // exactly 5 units: rank 6
  };
  for (const auto& [alpha, expected] : cases) {
    const TPartialScores s = PartialFrontierScores(d, d, 1, NoneFixed(2), inp, {1}, alpha, 1);
    // Straight from the definition: the least ratio whose share of ratios at or below it
    // exceeds 1 - alpha.
    std::vector<double> t = DirectRatios(d, 1, 1, true);
    std::sort(t.begin(), t.end());
    double direct = NAN;
    for (double candidate : t) {
      const double share =
          static_cast<double>(std::count_if(t.begin(), t.end(), [&](double v) { return v <= candidate; })) / t.size();
      if (share > 1 - alpha + 1e-12) {
        direct = candidate;
        break;
      }
    }
    EXPECT_DOUBLE_EQ(s.OrderAlpha[0], direct) << "alpha " << alpha;
    EXPECT_DOUBLE_EQ(s.OrderAlpha[0], expected) << "alpha " << alpha;
  }
}

TEST(PartialFrontier, OrderMAgreesWithMonteCarloAndTendsToTheFreeDisposalHull) {
  const TDataset d = RandomUnits(150, 2, 1, 11);
  const TPartialScores s =
      PartialFrontierScores(d, d, 2, NoneFixed(3), inp, {25, 100000}, 0.95, 2);
  std::mt19937_64 gen(5);
  for (int i = 1; i <= 20; ++i) {
    const std::vector<double> ratios = DirectRatios(d, 2, i, true);
    std::uniform_int_distribution<size_t> pick(0, ratios.size() - 1);
    const int draws = 20000;
    double sum = 0, sum2 = 0;
    for (int k = 0; k < draws; ++k) {
      double best = HUGE_VAL;
      for (int j = 0; j < 25; ++j) best = std::min(best, ratios[pick(gen)]);
      sum += best;
      sum2 += best * best;
    }
    const double mean = sum / draws;
    const double se = std::sqrt((sum2 / draws - mean * mean) / draws);
    EXPECT_NEAR(s.OrderM[i - 1][0], mean, 4 * se + 1e-12) << "unit " << i;
    // As m grows the expected minimum falls to the least ratio: the free disposal hull.
    EXPECT_NEAR(s.OrderM[i - 1][1], *std::min_element(ratios.begin(), ratios.end()), 1e-12);
    EXPECT_GE(s.OrderM[i - 1][0], s.OrderM[i - 1][1]);
  }
}

TEST(PartialFrontier, FixedVariablesZerosAndUnitsNobodyReplaces) {
  // Input 2 is fixed: a unit may replace unit 1 only with no more of it.
  const TDataset d = Units({{4, 2, 1}, {2, 3, 1}, {3, 1, 1}, {8, 1, 1}});
  TLongVector fixed(3);
  fixed.SetE1(2, 1);
  const TPartialScores s = PartialFrontierScores(d, d, 2, fixed, inp, {1}, 1.0, 1);
  EXPECT_EQ(s.Dominating[0], 3);                            // itself, units 3 and 4
  EXPECT_DOUBLE_EQ(s.OrderM[0][0], (1 + 0.75 + 2) / 3);    // the mean of the ratios for m = 1
  EXPECT_DOUBLE_EQ(s.OrderAlpha[0], 0.75);
  // Observations outside the reference data: a unit producing more than any reference unit has
  // no score; a zero input of which the replacing unit uses none does not bind.
  const TDataset obs = Units({{1, 1, 5}, {0, 2, 1}});
  const TDataset ref = Units({{2, 1, 1}, {0, 4, 1}});
  const TPartialScores t = PartialFrontierScores(obs, ref, 2, NoneFixed(3), inp, {3}, 0.95, 1);
  EXPECT_EQ(t.Dominating[0], 0);
  EXPECT_TRUE(std::isnan(t.OrderM[0][0]) && std::isnan(t.OrderAlpha[0]));
  // Unit 2 uses no input 1: reference 1 (2 of it) cannot be scaled to it (infinite ratio),
  // reference 2 binds on input 2 only (ratio 2).
  EXPECT_EQ(t.Dominating[1], 2);
  EXPECT_DOUBLE_EQ(t.OrderAlpha[1], 2);
  EXPECT_TRUE(std::isinf(t.OrderM[1][0]));
}

TEST(PartialFrontier, OutlierView) {
  EXPECT_EQ(OutlierOrders(30), (std::vector<int32_t>{1, 2, 5, 10, 25}));
  EXPECT_EQ(OutlierOrders(500), (std::vector<int32_t>{1, 2, 5, 10, 25, 50, 100, 200}));
  TPartialScores s;
  s.OrderM = {{1.5, 1.2}, {1.1, 0.9}, {0.8, 0.7}, {2.0, 1.4}, {NAN, NAN}};
  const TOutlierView view = MakeOutlierView(s, {1, 2}, 5);
  EXPECT_EQ(view.scored, 4);
  EXPECT_EQ(view.beyond, (std::vector<int32_t>{3, 2}));
  EXPECT_DOUBLE_EQ(view.share[1], 0.5);
  EXPECT_EQ(view.staying, (std::vector<int32_t>{3, 0}));  // by the score at the largest m
}

}  // namespace
