#include "models/PartialFrontier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A score above 1 by more than rounding marks a unit beyond the partial frontier.
constexpr double kBeyondTolerance = 1e-12;

// The ratio of reference value a to the unit's value b; a zero over a zero does not bind.
double Ratio(double a, double b, double neutral) {
  if (a == 0 && b == 0) return neutral;
  return a / b;
}

struct TUnitScorer {
  const TDataset& obs;
  const TDataset& ref;
  int32_t n_inp;
  std::vector<bool> fixed;  // by column, 0-based
  bool input;
  const std::vector<int32_t>& ms;
  double alpha;

  // Scores row i (1-based) into `scores`; `ratios` is the caller's work space.
  void Score(int32_t i, TPartialScores& scores, std::vector<double>& ratios) const {
    const int32_t n_var = obs.n();
    ratios.clear();
    for (int32_t r = 1; r <= ref.m(); ++r) {
      bool replaces = true;
      double ratio = input ? 0.0 : kInf;
      for (int32_t j = 1; j <= n_var && replaces; ++j) {
        const double xo = obs.E(i, j), xr = ref.E(r, j);
        const bool is_input = j <= n_inp;
        if (is_input == input && !fixed[j - 1]) {
          // A scaled variable of the orientation: it gives the ratio.
          if (input)
            ratio = std::max(ratio, Ratio(xr, xo, 0.0));
          else
            ratio = std::min(ratio, Ratio(xr, xo, kInf));
        } else if (is_input) {
          replaces = xr <= xo;  // uses no more of the input
        } else {
          replaces = xr >= xo;  // produces at least the output
        }
      }
      if (replaces) ratios.push_back(input ? ratio : -ratio);
    }
    const size_t row = static_cast<size_t>(i - 1);
    const int32_t N = static_cast<int32_t>(ratios.size());
    scores.Dominating[row] = N;
    if (N == 0 || std::any_of(ratios.begin(), ratios.end(), [](double v) { return std::isnan(v); }))
      return;  // the scores stay not-a-number
    // Output ratios are negated, so that the expected maximum is minus an expected minimum.
    std::sort(ratios.begin(), ratios.end());
    auto score = [this](double value) {
      if (input) return value;
      return value == -kInf ? 0.0 : 1.0 / -value;
    };
    for (size_t k = 0; k < ms.size(); ++k) scores.OrderM[row][k] = score(ExpectedMinimum(ratios, ms[k]));
    scores.OrderAlpha[row] = score(ratios[static_cast<size_t>(OrderAlphaRank(N, alpha) - 1)]);
  }
};

}  // namespace

double ExpectedMinimum(const std::vector<double>& sorted, int32_t m) {
  const size_t N = sorted.size();
  if (N == 0) return kNaN;
  if (sorted.front() == -kInf) return -kInf;
  double e = sorted.front();
  const double n = static_cast<double>(N);
  for (size_t k = 1; k < N; ++k) {
    const double step = sorted[k] - sorted[k - 1];
    if (step == 0) continue;
    // P(min > sorted[k - 1]) = ((N - k) / N)^m, positive for every k < N.
    if (std::isinf(step)) return kInf;
    const double w = std::pow((n - static_cast<double>(k)) / n, m);
    // The remaining steps add at most (largest - sorted[k - 1]) w: stop once that is below the
    // rounding of e.
    if (w == 0 || (std::isfinite(sorted.back()) &&
                   (sorted.back() - sorted[k - 1]) * w <= 1e-17 * std::fabs(e)))
      break;
    e += step * w;
  }
  return e;
}

int32_t OrderAlphaRank(int32_t N, double alpha) {
  // floor((1 - alpha) N) + 1, with (1 - alpha) N taken to the integer it is within rounding of,
  // so that alpha = 0.95 and N = 100 give rank 6 whatever the binary form of 0.05.
  const double a = (1.0 - alpha) * N;
  const double nearest = std::round(a);
  const double whole = std::fabs(a - nearest) <= 1e-9 * std::max(1.0, a) ? nearest : std::floor(a);
  return std::min(N, static_cast<int32_t>(whole) + 1);
}

TPartialScores PartialFrontierScores(const TDataset& obs, const TDataset& ref, int32_t n_inp,
                                     const TLongVector& fixed, TSorient orient,
                                     const std::vector<int32_t>& ms, double alpha,
                                     int32_t threads) {
  const size_t rows = static_cast<size_t>(obs.m());
  TPartialScores scores;
  scores.OrderM.assign(rows, std::vector<double>(ms.size(), kNaN));
  scores.OrderAlpha.assign(rows, kNaN);
  scores.Dominating.assign(rows, 0);
  TUnitScorer scorer{obs, ref, n_inp, {}, orient != outp, ms, alpha};
  for (int32_t j = 1; j <= obs.n(); ++j)
    scorer.fixed.push_back(j <= fixed.Length() && fixed.E1(j) == 1);
  const int32_t workers =
      std::max(1, std::min<int32_t>(threads, static_cast<int32_t>(rows / 64) + 1));
  // Each worker scores every workers-th unit: its own rows of the result, nothing shared.
  auto work = [&](int32_t first) {
    std::vector<double> ratios;
    ratios.reserve(static_cast<size_t>(ref.m()));
    for (size_t i = static_cast<size_t>(first); i < rows; i += static_cast<size_t>(workers))
      scorer.Score(static_cast<int32_t>(i) + 1, scores, ratios);
  };
  std::vector<std::thread> pool;
  for (int32_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
  work(0);
  for (std::thread& t : pool) t.join();
  return scores;
}

std::vector<int32_t> OutlierOrders(int32_t units) {
  std::vector<int32_t> ms;
  for (int32_t m : {1, 2, 5, 10, 25, 50, 100, 200})
    if (m <= std::max(units, 1)) ms.push_back(m);
  return ms;
}

TOutlierView MakeOutlierView(const TPartialScores& scores, const std::vector<int32_t>& ms,
                             int32_t units) {
  TOutlierView view;
  view.ms = ms;
  view.beyond.assign(ms.size(), 0);
  for (int32_t i = 0; i < units && i < static_cast<int32_t>(scores.OrderM.size()); ++i) {
    const std::vector<double>& row = scores.OrderM[static_cast<size_t>(i)];
    if (row.empty() || std::isnan(row.back())) continue;
    ++view.scored;
    for (size_t k = 0; k < ms.size(); ++k)
      if (row[k] > 1 + kBeyondTolerance) ++view.beyond[k];
    if (row.back() > 1 + kBeyondTolerance) view.staying.push_back(i);
  }
  for (int32_t b : view.beyond)
    view.share.push_back(view.scored > 0 ? static_cast<double>(b) / view.scored : kNaN);
  std::stable_sort(view.staying.begin(), view.staying.end(), [&](int32_t a, int32_t b) {
    return scores.OrderM[static_cast<size_t>(a)].back() >
           scores.OrderM[static_cast<size_t>(b)].back();
  });
  return view;
}
