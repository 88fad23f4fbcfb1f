#include "models/PartialFrontier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// x^m for a whole m >= 1 by repeated squaring: exact to rounding and much cheaper than pow, which
// the expected minimum calls once per ratio.
double WholePower(double x, int32_t m) {
  double result = 1;
  while (m > 0) {
    if (m & 1) result *= x;
    x *= x;
    m >>= 1;
  }
  return result;
}

// Sorts finite or infinite doubles (no not-a-number) ascending by their bit patterns, mapped so
// that unsigned order is numeric order: six passes of 11 bits, skipping a pass whose digit is
// the same for every value. Much faster than a comparison sort for the thousands of ratios of
// each unit of a large sample. `keys` and `spare` are work space.
void RadixSort(std::vector<double>& values, std::vector<uint64_t>& keys,
               std::vector<uint64_t>& spare) {
  const size_t n = values.size();
  if (n < 64) {
    std::sort(values.begin(), values.end());
    return;
  }
  keys.resize(n);
  spare.resize(n);
  for (size_t i = 0; i < n; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    keys[i] = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
  }
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  std::vector<size_t> count(kBuckets);
  for (int shift = 0; shift < 64; shift += kBits) {
    std::fill(count.begin(), count.end(), 0);
    for (uint64_t k : keys) ++count[(k >> shift) & (kBuckets - 1)];
    if (count[(keys[0] >> shift) & (kBuckets - 1)] == n) continue;  // one digit for all
    size_t total = 0;
    for (size_t& c : count) {
      const size_t here = c;
      c = total;
      total += here;
    }
    for (uint64_t k : keys) spare[count[(k >> shift) & (kBuckets - 1)]++] = k;
    keys.swap(spare);
  }
  for (size_t i = 0; i < n; ++i) {
    const uint64_t k = keys[i];
    const uint64_t bits = (k >> 63) ? k & ~(uint64_t{1} << 63) : ~k;
    std::memcpy(&values[i], &bits, sizeof bits);
  }
}

struct TUnitScorer {
  // The data as plain row-major arrays with the constraint columns first, then the ratio
  // columns: the scan over every pair of units is the hot loop. The reference rows are sorted by
  // their first constraint column, so that the units that could replace a unit on that column
  // form a prefix found by bisection.
  std::vector<double> obs, ref;
  int32_t n_var = 0, n_ref = 0;
  int32_t n_constraints = 0;
  // Per reordered constraint column: true when the reference value must not exceed the unit's
  // (an input), false when it must reach it (an output).
  std::vector<bool> at_most;
  bool input = true;
  std::vector<int32_t> ms;
  double alpha = 1;

  // Scores row i (0-based) into `scores`; `ratios` is the caller's work space.
  void Score(int32_t i, TPartialScores& scores, std::vector<double>& ratios,
             std::vector<uint64_t>& keys, std::vector<uint64_t>& spare) const {
    const size_t width = static_cast<size_t>(n_var);
    const double* o = &obs[static_cast<size_t>(i) * width];
    ratios.clear();
    int32_t candidates = n_ref;
    if (n_constraints > 0) {
      // Sorted ascending (at most) or descending (at least) on the first constraint column.
      int32_t lo = 0, hi = n_ref;
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const double v = ref[static_cast<size_t>(mid) * width];
        if (at_most[0] ? v <= o[0] : v >= o[0])
          lo = mid + 1;
        else
          hi = mid;
      }
      candidates = lo;
    }
    for (int32_t r = 0; r < candidates; ++r) {
      const double* x = &ref[static_cast<size_t>(r) * width];
      bool replaces = true;
      for (int32_t j = 1; j < n_constraints && replaces; ++j)
        replaces = at_most[static_cast<size_t>(j)] ? x[j] <= o[j] : x[j] >= o[j];
      if (!replaces) continue;
      double ratio = input ? 0.0 : kInf;
      for (int32_t j = n_constraints; j < n_var; ++j) {
        if (input)
          ratio = std::max(ratio, Ratio(x[j], o[j], 0.0));
        else
          ratio = std::min(ratio, Ratio(x[j], o[j], kInf));
      }
      ratios.push_back(input ? ratio : -ratio);
    }
    const size_t row = static_cast<size_t>(i);
    const int32_t N = static_cast<int32_t>(ratios.size());
    scores.Dominating[row] = N;
    if (N == 0 || std::any_of(ratios.begin(), ratios.end(), [](double v) { return std::isnan(v); }))
      return;  // the scores stay not-a-number
    // Output ratios are negated, so that the expected maximum is minus an expected minimum.
    RadixSort(ratios, keys, spare);
    auto score = [this](double value) {
      if (input) return value;
      return value == -kInf ? 0.0 : 1.0 / -value;
    };
    for (size_t k = 0; k < ms.size(); ++k)
      scores.OrderM[row][k] = score(ExpectedMinimum(ratios, ms[k]));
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
    const double w = WholePower((n - static_cast<double>(k)) / n, m);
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
  TUnitScorer scorer;
  scorer.n_var = obs.n();
  scorer.input = orient != outp;
  scorer.ms = ms;
  scorer.alpha = alpha;
  // The columns in scan order: the constraints, then the ratio columns.
  std::vector<int32_t> order, ratio_columns;
  for (int32_t j = 1; j <= obs.n(); ++j) {
    const bool is_input = j <= n_inp;
    const bool is_fixed = j <= fixed.Length() && fixed.E1(j) == 1;
    if (is_input == scorer.input && !is_fixed) {
      ratio_columns.push_back(j);
    } else {
      order.push_back(j);
      scorer.at_most.push_back(is_input);
    }
  }
  scorer.n_constraints = static_cast<int32_t>(order.size());
  order.insert(order.end(), ratio_columns.begin(), ratio_columns.end());
  for (int32_t i = 1; i <= obs.m(); ++i)
    for (int32_t j : order) scorer.obs.push_back(obs.E(i, j));
  std::vector<int32_t> kept;
  for (int32_t r = 1; r <= ref.m(); ++r) kept.push_back(r);
  // A reference unit with a missing value replaces no unit.
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](int32_t r) {
                              for (int32_t j = 1; j <= ref.n(); ++j)
                                if (std::isnan(ref.E(r, j))) return true;
                              return false;
                            }),
             kept.end());
  if (scorer.n_constraints > 0) {
    const int32_t key = order.front();
    const bool ascending = scorer.at_most.front();
    std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) {
      return ascending ? ref.E(a, key) < ref.E(b, key) : ref.E(a, key) > ref.E(b, key);
    });
  }
  scorer.n_ref = static_cast<int32_t>(kept.size());
  for (int32_t r : kept)
    for (int32_t j : order) scorer.ref.push_back(ref.E(r, j));
  const int32_t workers =
      std::max(1, std::min<int32_t>(threads, static_cast<int32_t>(rows / 64) + 1));
  // Each worker scores every workers-th unit: its own rows of the result, nothing shared.
  auto work = [&](int32_t first) {
    std::vector<double> ratios;
    std::vector<uint64_t> keys, spare;
    ratios.reserve(static_cast<size_t>(ref.m()));
    for (size_t i = static_cast<size_t>(first); i < rows; i += static_cast<size_t>(workers))
      scorer.Score(static_cast<int32_t>(i), scores, ratios, keys, spare);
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
