// Partial frontiers: the expected frontier of order m and the quantile frontier of order alpha,
// both under free disposal and both computed exactly by sorting (no programmes, no Monte Carlo).
//
// A unit o is measured against the reference units that could replace it: in input orientation
// those that produce at least its outputs (and use no more of its fixed inputs), in output
// orientation those that use no more of its inputs (and produce at least its fixed outputs).
// Each such unit r gives a ratio: in input orientation t_r = max over the scaled inputs of
// x_r / x_o (the radial contraction of o's inputs that r attains), in output orientation
// u_r = min over the scaled outputs of y_r / y_o. A zero over a zero is neutral (0 for inputs,
// +inf for outputs): a unit using none of an input of which o uses none does not bind there.
//
// Order m, input: theta_m = E[min of m draws with replacement from the t_r], which over the
// sorted ratios t_(1) <= ... <= t_(N) is t_(1) + sum_k (t_(k+1) - t_(k)) ((N - k) / N)^m.
// Output: lambda_m = E[max of m draws from the u_r]; the score is 1 / lambda_m, on the scale of
// the output efficiency (observed over frontier output).
// Order alpha, input: theta_alpha = the smallest t with share(t_r <= t) > 1 - alpha, that is
// t_(k) with k = floor((1 - alpha) N) + 1 (ties counted with the units they tie); output:
// lambda_alpha = the largest u with share(u_r >= u) > 1 - alpha, and the score 1 / lambda_alpha.
// alpha = 1 and m -> infinity give the free disposal hull; scores above 1 mark units beyond the
// partial frontier.
#pragma once

#include <cstdint>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/DeaLP.h"

struct TPartialScores {
  // OrderM[i][k]: the order-m score of unit i (0-based row of the observations) for ms[k].
  std::vector<std::vector<double>> OrderM;
  std::vector<double> OrderAlpha;
  // The number of reference units that could replace each unit (0: no score).
  std::vector<int32_t> Dominating;
};

// Scores every row of `obs` against the rows of `ref` (the same columns: n_inp inputs, then the
// outputs; `fixed` flags the columns that are not scaled) in orientation `orient` (inp or outp)
// for each m of `ms` (each >= 1) and for `alpha` (in (0, 1]). A unit with no reference unit
// that could replace it has no score (not-a-number). Units are shared over `threads` threads
// (at least one); the result does not depend on their number.
TPartialScores PartialFrontierScores(const TDataset& obs, const TDataset& ref, int32_t n_inp,
                                     const TLongVector& fixed, TSorient orient,
                                     const std::vector<int32_t>& ms, double alpha,
                                     int32_t threads);

// E[min of m draws with replacement] over ascending `sorted` values (m >= 1).
double ExpectedMinimum(const std::vector<double>& sorted, int32_t m);
// The position (1-based) in the ascending input ratios of the order-alpha value for N ratios.
int32_t OrderAlphaRank(int32_t N, double alpha);

// The outlier view: for each m of a list, how many units lie beyond the order-m frontier (score
// above 1), and the units that stay beyond it at the largest m.
struct TOutlierView {
  std::vector<int32_t> ms;
  std::vector<int32_t> beyond;  // per m: units with a score above 1
  std::vector<double> share;    // per m: beyond / units with a score
  int32_t scored = 0;           // units with a score
  // Rows (0-based, of the units scored) beyond 1 at the largest m, by that score, largest first.
  std::vector<int32_t> staying;
};
// The values of m of the outlier view: 1, 2, 5, 10, 25, 50, 100, 200, those up to `units`.
std::vector<int32_t> OutlierOrders(int32_t units);
// The view from the scores of the first `units` rows of `scores` (computed for `ms`).
TOutlierView MakeOutlierView(const TPartialScores& scores, const std::vector<int32_t>& ms,
                             int32_t units);
