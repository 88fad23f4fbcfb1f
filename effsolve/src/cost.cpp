// Cost efficiency: minimum cost at the unit's own prices over the technology, by the dense simplex
// or, for the free disposal hull, by enumeration.
#include <algorithm>
#include <cmath>
#include <limits>

#include "problem.h"
#include "simplex.h"
#include "solve_units.h"

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Cost of reference unit r's non-fixed inputs at unit o's prices.
double CostAt(const Problem& p, int o, const double* x) {
  double c = 0.0;
  for (int j = 0; j < p.n_inp; ++j) {
    if (!p.fixed[j]) c += p.Price(o, j) * x[j];
  }
  return c;
}

// E = minimum cost / observed cost; with nothing to spend (observed cost 0) a unit is efficient
// when the minimum is 0 too (`min_is_zero`: within the solver's tolerance).
double CostEfficiency(double min_cost, double observed, bool min_is_zero) {
  if (observed > 0.0) return SnapToOne(min_cost / observed);
  return min_is_zero ? 1.0 : kInf;
}

// Because prices are non-negative, the cost-minimising non-fixed inputs equal sum lambda x_r, so
// the programme needs only the weights:
//   min sum_r lambda_r c_r,  c_r = w_o . x_r (non-fixed inputs)
//   s.t. sum lambda y_r - s = y_o (outputs), sum lambda x_r + s = x_o (fixed inputs),
//        convexity (vrs: sum lambda = 1, nirs: sum lambda + s = 1).
// Rows are in scaled units; costs are divided by their mean over the reference units.
class CostLp {
 public:
  explicit CostLp(const Problem& p) : p_(p) {
    for (int j = 0; j < p.n_var; ++j) {
      if (!p.IsInput(j) || p.fixed[j]) rows_.push_back(j);
    }
    const bool convex = HasConvexityRow(p.stype);
    conv_row_ = convex ? static_cast<int>(rows_.size()) : -1;
    m_ = static_cast<int>(rows_.size()) + (convex ? 1 : 0);
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    n_ = static_cast<int>(columns_.size());
    matrix_.assign(static_cast<size_t>(m_) * n_, 0.0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      double* row = &matrix_[i * n_];
      for (int c = 0; c < n_; ++c) row[c] = p.Ref(columns_[c], rows_[i]) / p.scale[rows_[i]];
    }
    if (conv_row_ >= 0) {
      double* row = &matrix_[static_cast<size_t>(conv_row_) * n_];
      std::fill(row, row + n_, 1.0);
    }
    lp_.Resize(m_, n_);
    lp_.matrix = matrix_.data();
    lp_.stride = n_;
    simplex_.UseCandidates(&candidates_);
    for (size_t i = 0; i < rows_.size(); ++i) lp_.slack_sign[i] = p.IsInput(rows_[i]) ? 1 : -1;
    if (conv_row_ >= 0) lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
  }

  using Seed = CandidateSet;
  void StartBlock(const Seed* seed) {
    if (seed == nullptr) {
      candidates_.Reset(n_);
    } else {
      candidates_.Assign(*seed);
    }
  }
  void TakeSeed(Seed& seed) const { seed.Assign(candidates_); }

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    // Rows divided by the unit's own values (the reference units' mean where that is 0), weight
    // columns by their largest entry: the unit's programme in its own units, whatever its size
    // relative to the reference units.
    for (size_t i = 0; i < rows_.size(); ++i) {
      const double v = p.Obs(o, rows_[i]) / p.scale[rows_[i]];
      lp_.row_scale[i] = v != 0.0 ? 1.0 / std::fabs(v) : 1.0;
      lp_.rhs[i] = v * lp_.row_scale[i];
    }
    if (conv_row_ >= 0) lp_.rhs[conv_row_] = 1.0;
    double* column_max = lp_.col_scale.data();
    std::fill(column_max, column_max + n_, conv_row_ >= 0 ? 1.0 : 0.0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const double* row = &matrix_[i * n_];
      const double rs = lp_.row_scale[i];
      for (int c = 0; c < n_; ++c) column_max[c] = std::max(column_max[c], std::fabs(row[c]) * rs);
    }
    for (int c = 0; c < n_; ++c) column_max[c] = column_max[c] > 0.0 ? 1.0 / column_max[c] : 1.0;
    double cost_scale = 0.0;
    for (int c = 0; c < n_; ++c) {
      const double cr = CostAt(p, o, &p.ref[static_cast<size_t>(columns_[c]) * p.n_var]);
      lp_.cost[c] = cr * lp_.col_scale[c];
      cost_scale += std::fabs(lp_.cost[c]);
    }
    cost_scale = n_ > 0 ? cost_scale / n_ : 0.0;
    if (!(cost_scale > 0.0) || !std::isfinite(cost_scale)) cost_scale = 1.0;
    for (int c = 0; c < n_; ++c) lp_.cost[c] /= cost_scale;

    // Every optimum certified in extended precision; a failure is solved once more from a fresh
    // start without the candidate columns. The cost programme is bounded (costs >= 0): an
    // "unbounded" verdict is a numerical failure.
    LpStatus status = StartBasis(&start_) ? simplex_.SolveFrom(lp_, start_) : simplex_.Solve(lp_);
    auto failed = [&] {
      return status == LpStatus::kFailed || status == LpStatus::kUnbounded ||
             (status == LpStatus::kOptimal && !simplex_.Certify());
    };
    if (failed()) {
      if (status == LpStatus::kFailed && simplex_.Certify()) {
        status = LpStatus::kOptimal;
      } else {
        simplex_.UseCandidates(nullptr);
        status = simplex_.Solve(lp_);
        simplex_.UseCandidates(&candidates_);
        if (status == LpStatus::kFailed && simplex_.Certify()) status = LpStatus::kOptimal;
        if (failed()) status = LpStatus::kFailed;
      }
    }
    // Feasible within the tolerance only: the optimum with the right-hand sides moved by at most
    // the tolerance each, towards the points that hold every row to it.
    if (status == LpStatus::kNearlyFeasible) {
      status = LpStatus::kFailed;
      if (simplex_.MoveToNearPoint(lp_)) {
        simplex_.UseCandidates(nullptr);
        status = simplex_.Solve(lp_);
        simplex_.UseCandidates(&candidates_);
        if (status == LpStatus::kFailed && simplex_.Certify()) status = LpStatus::kOptimal;
        if (failed() || status != LpStatus::kOptimal) status = LpStatus::kFailed;
      }
    }
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status != LpStatus::kOptimal) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);

    const double observed = CostAt(p, o, &p.obs[static_cast<size_t>(o) * p.n_var]);
    const double min_cost = simplex_.Objective() * cost_scale;
    out.e = CostEfficiency(std::max(min_cost, 0.0), observed,
                           simplex_.Objective() <= simplex_.Tolerances().primal_check);

    for (int j = 0; j < p.n_inp; ++j) out.solx[j] = p.fixed[j] ? p.Obs(o, j) : 0.0;
    for (int pos = 0; pos < m_; ++pos) {
      const int c = simplex_.BasicVariable(pos);
      if (c >= n_) continue;
      if (!(simplex_.Value(c) > kZeroValue)) continue;
      const double w = simplex_.Value(c) * lp_.col_scale[c];
      out.lambda.emplace_back(columns_[c], w);
      for (int j = 0; j < p.n_inp; ++j) {
        if (!p.fixed[j]) out.solx[j] += w * p.Ref(columns_[c], j);
      }
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
      const double s = simplex_.Value(n_ + static_cast<int>(i));
      out.slacks[rows_[i]] = s > kZeroValue ? s / lp_.row_scale[i] * p.scale[rows_[i]] : 0.0;
    }
    if (ConvexitySlackSign(p.stype) != 0) {  // nirs: 1 - sum lambda, ndrs: sum lambda - 1
      const double s = simplex_.Value(n_ + conv_row_);
      out.slacks[p.n_var] = s > kZeroValue ? s : 0.0;
    }
    // Duals relative to the observed cost, so that they are derivatives of E.
    const double to_e = observed > 0.0 ? cost_scale / observed : kNaN;
    for (int j = 0; j < p.n_inp; ++j) {
      if (!p.fixed[j]) out.shadow[j] = observed > 0.0 ? p.Price(o, j) / observed : kNaN;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
      const int j = rows_[i];
      const double y = simplex_.RowDual(static_cast<int>(i)) * lp_.row_scale[i] / p.scale[j] * to_e;
      out.shadow[j] = p.IsInput(j) ? std::max(0.0, -y) : std::max(0.0, y);
    }
    out.shadow[p.n_var] = conv_row_ >= 0 ? simplex_.RowDual(conv_row_) * to_e : 0.0;
  }

 private:
  // A feasible first basis from the cheapest reference unit that serves alone (weight 1, or under
  // crs the least weight that reaches the unit's outputs): its weight in the convexity row (crs:
  // the output row that sets the weight) and the logicals of the other rows. It spares the
  // programme its first phase. False when no reference unit serves alone.
  bool StartBasis(std::vector<int>* start) const {
    const bool crs = conv_row_ < 0;
    const int n_rows = static_cast<int>(rows_.size());
    int best_column = -1;
    int best_weight_row = -1;
    double best_cost = 0.0;
    for (int c = 0; c < n_; ++c) {
      double weight = 1.0;
      int weight_row = conv_row_;
      bool ok = true;
      if (crs) {
        weight = 0.0;
        weight_row = -1;
        for (int i = 0; i < n_rows && ok; ++i) {
          const double a = lp_.Entry(i, c);
          const double v = lp_.rhs[i];
          if (lp_.slack_sign[i] < 0 && v > 0.0) {
            ok = a > 0.0;
            if (ok && v / a > weight) {
              weight = v / a;
              weight_row = i;
            }
          }
        }
        if (!ok || weight_row < 0) continue;
      }
      for (int i = 0; i < n_rows && ok; ++i) {
        const double a = weight * lp_.Entry(i, c);
        ok = lp_.slack_sign[i] < 0 ? a >= lp_.rhs[i] : a <= lp_.rhs[i];
      }
      if (!ok) continue;
      const double cost = weight * lp_.cost[c];
      if (best_column < 0 || cost < best_cost) {
        best_column = c;
        best_cost = cost;
        best_weight_row = weight_row;
      }
    }
    if (best_column < 0) return false;
    start->clear();
    for (int i = 0; i < m_; ++i) start->push_back(i == best_weight_row ? best_column : n_ + i);
    return true;
  }

  const Problem& p_;
  int m_ = 0;
  int n_ = 0;
  int conv_row_ = -1;
  std::vector<int> rows_;     // variable of each row: outputs and fixed inputs
  std::vector<int> columns_;  // reference unit of each weight column
  std::vector<double> matrix_;
  std::vector<int> start_;
  LpModel lp_;
  CandidateSet candidates_;
  Simplex simplex_;
};

// The cheapest reference unit that produces at least y_o and uses no more of the fixed inputs
// (lowest index among equal costs).
class CostFdh {
 public:
  explicit CostFdh(const Problem& p) : p_(p) {}
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& unit);

 private:
  const Problem& p_;
};

void CostFdh::Solve(int o, UnitResult& unit) {
  const Problem& p = p_;
  int chosen = -1;
  double best = kInf;
  for (int r = 0; r < p.n_ref; ++r) {
    if (!p.ref_usable[r]) continue;
    bool serves = true;
    for (int j = 0; j < p.n_var && serves; ++j) {
      if (!p.IsInput(j)) {
        serves = p.Ref(r, j) >= p.Obs(o, j);
      } else if (p.fixed[j]) {
        serves = p.Ref(r, j) <= p.Obs(o, j);
      }
    }
    if (!serves) continue;
    const double c = CostAt(p, o, &p.ref[static_cast<size_t>(r) * p.n_var]);
    if (chosen < 0 || c < best) {
      chosen = r;
      best = c;
    }
  }
  if (chosen < 0) return unit.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
  const double observed = CostAt(p, o, &p.obs[static_cast<size_t>(o) * p.n_var]);
  unit.e = CostEfficiency(best, observed, best <= 0.0);
  for (int j = 0; j < p.n_var; ++j) {
    const double xr = p.Ref(chosen, j);
    const double xo = p.Obs(o, j);
    if (j < p.n_inp) unit.solx[j] = p.fixed[j] ? xo : xr;
    unit.slacks[j] = !p.IsInput(j) ? xr - xo : (p.fixed[j] ? xo - xr : 0.0);
  }
  unit.slacks[p.n_var] = 0.0;
  std::fill(unit.shadow.begin(), unit.shadow.end(), kNaN);
  unit.lambda.emplace_back(chosen, 1.0);
}

}  // namespace

int32_t SolveCostLp(const Problem& p, Outputs& out) { return SolveUnits<CostLp>(p, out); }

int32_t SolveCostFdh(const Problem& p, Outputs& out) { return SolveUnits<CostFdh>(p, out); }

}  // namespace effsolve
