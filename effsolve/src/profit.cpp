// Profit efficiency: the largest profit at the unit's own input and output prices over the whole
// technology, by the dense simplex or, for the free disposal hull, by enumeration; an unbounded
// maximum is reported only with a ray of positive profit checked in extended precision.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "problem.h"
#include "simplex.h"
#include "solve_units.h"

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Relative round-off of a sum of a few products in extended precision, with a wide margin.
constexpr long double kRayRoundOff = 1e-12L;
// An inefficiency within this fraction of the unit's value p.y + w.x is a profit-maximising unit.
constexpr double kZeroInefficiency = 1e-10;

// Profit of a row v (n_var values, inputs first) at unit o's prices over the non-fixed
// variables, in extended precision; *size receives the total of the terms' magnitudes.
long double ProfitAt(const Problem& p, int o, const double* v, long double* size) {
  long double profit = 0.0L, total = 0.0L;
  for (int j = 0; j < p.n_var; ++j) {
    if (p.fixed[j]) continue;
    const long double term =
        p.IsInput(j) ? -static_cast<long double>(p.Price(o, j)) * v[j]
                     : static_cast<long double>(
                           p.output_prices[static_cast<size_t>(o) * p.n_out + j - p.n_inp]) *
                           v[j];
    profit += term;
    total += std::fabs(term);
  }
  if (size != nullptr) *size = total;
  return profit;
}

// The unit's value at its prices, p.y_o + w.x_o over the non-fixed variables.
double ValueAt(const Problem& p, int o) {
  long double value = 0.0L;
  for (int j = 0; j < p.n_var; ++j) {
    if (p.fixed[j]) continue;
    const double price = p.IsInput(j)
                             ? p.Price(o, j)
                             : p.output_prices[static_cast<size_t>(o) * p.n_out + j - p.n_inp];
    value += static_cast<long double>(price) * p.Obs(o, j);
  }
  return static_cast<double>(value);
}

bool PricesUsable(const Problem& p, int o) {
  for (int j = 0; j < p.n_inp; ++j) {
    const double w = p.Price(o, j);
    if (!std::isfinite(w) || w < 0.0) return false;
  }
  for (int k = 0; k < p.n_out; ++k) {
    const double w = p.output_prices[static_cast<size_t>(o) * p.n_out + k];
    if (!std::isfinite(w) || w < 0.0) return false;
  }
  return true;
}

// Writes a bounded optimum: the plan (sum lambda v_r over the non-fixed variables, the unit's own
// values for the fixed ones) in the slack row's variable columns, the maximum profit in its last
// column, and the Nerlovian inefficiency (maximum - observed) / (p.y_o + w.x_o) as E.
void WriteOptimum(const Problem& p, int o, UnitResult& out) {
  std::vector<long double> plan(static_cast<size_t>(p.n_var), 0.0L);
  for (const auto& [r, w] : out.lambda) {
    for (int j = 0; j < p.n_var; ++j) {
      if (!p.fixed[j]) plan[j] += static_cast<long double>(w) * p.Ref(r, j);
    }
  }
  std::vector<double> row(static_cast<size_t>(p.n_var));
  for (int j = 0; j < p.n_var; ++j)
    row[j] = p.fixed[j] ? p.Obs(o, j) : static_cast<double>(plan[j]);
  std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
  std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
  std::copy(row.begin(), row.end(), out.slacks.begin());
  long double maximum = 0.0L;
  for (const auto& [r, w] : out.lambda)
    maximum += static_cast<long double>(w) *
               ProfitAt(p, o, &p.ref[static_cast<size_t>(r) * p.n_var], nullptr);
  out.slacks[p.n_var] = static_cast<double>(maximum);
  const long double observed = ProfitAt(p, o, &p.obs[static_cast<size_t>(o) * p.n_var], nullptr);
  const double value = ValueAt(p, o);
  if (!(value != 0.0)) {
    out.e = kNaN;  // no Nerlovian inefficiency without a value to measure it in
    return;
  }
  const double gap = static_cast<double>(maximum - observed);
  out.e = std::fabs(gap) <= kZeroInefficiency * std::fabs(value) ? 0.0 : gap / value;
}

// An unbounded maximum: E and the maximum +infinity, no plan, the ray as the weights.
void WriteUnbounded(const Problem& p, const std::vector<std::pair<int, double>>& ray,
                    UnitResult& out) {
  out.MarkFailed(EFFSOLVE_UNBOUNDED_UNITS);
  out.e = kInf;
  out.slacks[p.n_var] = kInf;
  out.lambda = ray;
}

// Checks in extended precision that `ray` (reference unit, weight >= 0) is a direction of the
// technology with positive profit at unit o's prices: the fixed inputs it uses total at most 0 and
// the fixed outputs it makes at least 0 (to round-off), and its profit exceeds the round-off of
// its terms. Under crs and ndrs every such direction can be added to any point of the technology
// without bound.
bool IsProfitRay(const Problem& p, int o, const std::vector<std::pair<int, double>>& ray) {
  if (ray.empty()) return false;
  for (const auto& [r, w] : ray) {
    if (!(w >= 0.0) || !std::isfinite(w)) return false;
  }
  for (int j = 0; j < p.n_var; ++j) {
    if (!p.fixed[j]) continue;
    long double sum = 0.0L, size = 0.0L;
    for (const auto& [r, w] : ray) {
      const long double term = static_cast<long double>(w) * p.Ref(r, j);
      sum += term;
      size += std::fabs(term);
    }
    if (p.IsInput(j) ? sum > kRayRoundOff * size : sum < -kRayRoundOff * size) return false;
  }
  long double profit = 0.0L, size = 0.0L;
  for (const auto& [r, w] : ray) {
    long double terms = 0.0L;
    profit += static_cast<long double>(w) *
              ProfitAt(p, o, &p.ref[static_cast<size_t>(r) * p.n_var], &terms);
    size += static_cast<long double>(w) * terms;
  }
  return profit > kRayRoundOff * size && profit > 0.0L;
}

// Because the prices are non-negative, the profit-maximising non-fixed variables equal
// sum lambda v_r, so the programme needs only the weights:
//   max sum_r lambda_r pi_r   (pi_r = p_o . y_r - w_o . x_r over the non-fixed variables)
//   s.t. sum lambda x_rj + s = x_oj (fixed inputs), sum lambda y_rk - s = y_ok (fixed outputs),
//        convexity.
// Its rays (crs and ndrs) are the weights d >= 0 with sum d x_rj <= 0 on the fixed inputs,
// sum d y_rk >= 0 on the fixed outputs and positive profit; the ray programme finds one with
// sum d = 1. Rows divided by the unit's own values (the variable's mean where that is 0),
// columns by their largest entry, profits by their mean magnitude.
class ProfitLp {
 public:
  explicit ProfitLp(const Problem& p) : p_(p) {
    for (int j = 0; j < p.n_var; ++j) {
      if (p.fixed[j]) rows_.push_back(j);
    }
    const int fixed_rows = static_cast<int>(rows_.size());
    convex_ = HasConvexityRow(p.stype);
    may_be_unbounded_ = p.stype == ScaleType::kCrs || p.stype == ScaleType::kNdrs;
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    n_ = static_cast<int>(columns_.size());
    // The fixed rows, then a row of ones: the convexity row of the profit programme and the
    // normalisation of the ray programme.
    const int stored = fixed_rows + 1;
    matrix_.assign(static_cast<size_t>(stored) * n_, 0.0);
    for (int i = 0; i < fixed_rows; ++i) {
      for (int c = 0; c < n_; ++c)
        matrix_[static_cast<size_t>(i) * n_ + c] = p.Ref(columns_[c], rows_[i]) / p.scale[rows_[i]];
    }
    std::fill(&matrix_[static_cast<size_t>(fixed_rows) * n_],
              &matrix_[static_cast<size_t>(fixed_rows) * n_] + n_, 1.0);
    m_ = fixed_rows + (convex_ ? 1 : 0);
    SetUp(lp_, m_);
    if (convex_) lp_.slack_sign[fixed_rows] = ConvexitySlackSign(p.stype);
    if (may_be_unbounded_) {
      SetUp(ray_, stored);
      ray_.slack_sign[fixed_rows] = 0;
    }
  }

  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!PricesUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    const int fixed_rows = static_cast<int>(rows_.size());
    std::vector<double> row_scale(static_cast<size_t>(fixed_rows + 1), 1.0);
    for (int i = 0; i < fixed_rows; ++i) {
      const double v = p.Obs(o, rows_[i]) / p.scale[rows_[i]];
      row_scale[i] = v != 0.0 ? 1.0 / std::fabs(v) : 1.0;
    }
    col_scale_.assign(static_cast<size_t>(n_), 1.0);
    for (int c = 0; c < n_; ++c) {
      double largest = 1.0;  // the row of ones
      for (int i = 0; i < fixed_rows; ++i)
        largest =
            std::max(largest, std::fabs(matrix_[static_cast<size_t>(i) * n_ + c]) * row_scale[i]);
      col_scale_[c] = 1.0 / largest;
    }
    profit_.assign(static_cast<size_t>(n_), 0.0);
    double profit_scale = 0.0;
    for (int c = 0; c < n_; ++c) {
      profit_[c] = static_cast<double>(
          ProfitAt(p, o, &p.ref[static_cast<size_t>(columns_[c]) * p.n_var], nullptr));
      profit_scale += std::fabs(profit_[c] * col_scale_[c]);
    }
    profit_scale = n_ > 0 ? profit_scale / n_ : 0.0;
    if (!(profit_scale > 0.0) || !std::isfinite(profit_scale)) profit_scale = 1.0;

    if (m_ == 0) return SolveWithoutRows(o, out);

    Load(lp_, row_scale, profit_scale);
    for (int i = 0; i < fixed_rows; ++i)
      lp_.rhs[i] = p.Obs(o, rows_[i]) / p.scale[rows_[i]] * row_scale[i];
    if (convex_) lp_.rhs[fixed_rows] = 1.0;
    LpStatus status = SolveCertified(simplex_, lp_, may_be_unbounded_);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kOptimal) {
      for (int pos = 0; pos < m_; ++pos) {
        const int c = simplex_.BasicVariable(pos);
        if (c >= n_ || !(simplex_.Value(c) > kZeroValue)) continue;
        out.lambda.emplace_back(columns_[c], simplex_.Value(c) * col_scale_[c]);
      }
      return WriteOptimum(p, o, out);
    }
    // Unbounded or undecided under crs or ndrs: unbounded only with a certified point of the
    // technology and a ray checked on the data.
    if (!may_be_unbounded_) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    std::vector<std::pair<int, double>> ray;
    if (!FindRay(o, row_scale, profit_scale, &ray)) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    LpModel feasibility = lp_;
    std::fill(feasibility.cost.begin(), feasibility.cost.end(), 0.0);
    status = SolveCertified(simplex_, feasibility, false);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status != LpStatus::kOptimal) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    WriteUnbounded(p, ray, out);
  }

 private:
  void SetUp(LpModel& lp, int rows) {
    lp.Resize(rows, n_);
    lp.matrix = matrix_.data();
    lp.stride = n_;
    for (int i = 0; i < static_cast<int>(rows_.size()) && i < rows; ++i)
      lp.slack_sign[i] = p_.IsInput(rows_[i]) ? 1 : -1;
  }

  void Load(LpModel& lp, const std::vector<double>& row_scale, double profit_scale) {
    for (int i = 0; i < lp.rows; ++i) lp.row_scale[i] = row_scale[i];
    for (int c = 0; c < n_; ++c) {
      lp.col_scale[c] = col_scale_[c];
      lp.cost[c] = -profit_[c] * col_scale_[c] / profit_scale;
    }
  }

  // crs without fixed variables: the weights are free of constraints, so the maximum is 0 (the
  // origin) unless some reference unit makes a profit, which is then a ray.
  void SolveWithoutRows(int o, UnitResult& out) {
    const Problem& p = p_;
    int best = -1;
    long double best_profit = 0.0L;
    for (int c = 0; c < n_; ++c) {
      long double size = 0.0L;
      const long double profit =
          ProfitAt(p, o, &p.ref[static_cast<size_t>(columns_[c]) * p.n_var], &size);
      if (profit > kRayRoundOff * size && (best < 0 || profit > best_profit)) {
        best = c;
        best_profit = profit;
      }
    }
    if (best >= 0) {
      const std::vector<std::pair<int, double>> ray = {{columns_[best], 1.0}};
      if (IsProfitRay(p, o, ray)) return WriteUnbounded(p, ray, out);
      return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    }
    WriteOptimum(p, o, out);  // no weights: the origin
  }

  // Solves the ray programme  max sum d_r pi_r  s.t. the fixed rows with right-hand side 0,
  // sum d = 1; a certified optimum whose weights pass IsProfitRay is the ray.
  bool FindRay(int o, const std::vector<double>& row_scale, double profit_scale,
               std::vector<std::pair<int, double>>* ray) {
    const int fixed_rows = static_cast<int>(rows_.size());
    Load(ray_, row_scale, profit_scale);
    for (int i = 0; i < fixed_rows; ++i) ray_.rhs[i] = 0.0;
    ray_.rhs[fixed_rows] = 1.0;
    if (SolveCertified(simplex_, ray_, false) != LpStatus::kOptimal) return false;
    for (int pos = 0; pos < ray_.rows; ++pos) {
      const int c = simplex_.BasicVariable(pos);
      if (c >= n_ || !(simplex_.Value(c) > 0.0)) continue;
      ray->emplace_back(columns_[c], simplex_.Value(c) * col_scale_[c]);
    }
    std::sort(ray->begin(), ray->end());
    return IsProfitRay(p_, o, *ray);
  }

  const Problem& p_;
  int m_ = 0;
  int n_ = 0;
  bool convex_ = false;
  bool may_be_unbounded_ = false;
  std::vector<int> rows_;
  std::vector<int> columns_;
  std::vector<double> matrix_;
  std::vector<double> col_scale_;
  std::vector<double> profit_;
  LpModel lp_;
  LpModel ray_;
  Simplex simplex_;
};

// The reference unit with the largest profit among those that use no more of any fixed input
// and produce no less of any fixed output (lowest index among equals).
class ProfitFdh {
 public:
  explicit ProfitFdh(const Problem& p) : p_(p) {}
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!PricesUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    int chosen = -1;
    long double best = 0.0L;
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      bool serves = true;
      for (int j = 0; j < p.n_var && serves; ++j) {
        if (!p.fixed[j]) continue;
        serves = p.IsInput(j) ? p.Ref(r, j) <= p.Obs(o, j) : p.Ref(r, j) >= p.Obs(o, j);
      }
      if (!serves) continue;
      const long double profit = ProfitAt(p, o, &p.ref[static_cast<size_t>(r) * p.n_var], nullptr);
      if (chosen < 0 || profit > best) {
        chosen = r;
        best = profit;
      }
    }
    if (chosen < 0) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    out.lambda.emplace_back(chosen, 1.0);
    WriteOptimum(p, o, out);
  }

 private:
  const Problem& p_;
};

}  // namespace

int32_t SolveProfit(const Problem& p, Outputs& out) {
  return p.stype == ScaleType::kFdh ? SolveUnits<ProfitFdh>(p, out) : SolveUnits<ProfitLp>(p, out);
}

}  // namespace effsolve
