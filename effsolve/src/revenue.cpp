// Revenue efficiency: the largest revenue at the unit's own output prices with its inputs at most
// its own, by the dense simplex or, for the free disposal hull, by enumeration.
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

// Revenue of an output row y (n_var values, inputs first) at unit o's output prices, over the
// non-fixed outputs.
double RevenueAt(const Problem& p, int o, const double* y) {
  double r = 0.0;
  for (int k = 0; k < p.n_out; ++k) {
    if (!p.fixed[p.n_inp + k])
      r += p.output_prices[static_cast<size_t>(o) * p.n_out + k] * y[p.n_inp + k];
  }
  return r;
}

bool PricesUsable(const Problem& p, int o) {
  for (int k = 0; k < p.n_out; ++k) {
    const double w = p.output_prices[static_cast<size_t>(o) * p.n_out + k];
    if (!std::isfinite(w) || w < 0.0) return false;
  }
  return true;
}

// E = observed revenue / maximum revenue (1 when both are 0).
double RevenueEfficiency(double observed, double maximum) {
  if (maximum > 0.0) return SnapToOne(observed / maximum);
  return observed > 0.0 ? std::numeric_limits<double>::infinity() : 1.0;
}

// Because output prices are non-negative, the revenue-maximising non-fixed outputs equal
// sum lambda y_r, so the programme needs only the weights:
//   max sum_r lambda_r (p_o . y_r)  s.t. sum lambda x_r + s = x_o (all inputs),
//                                        sum lambda y_r - s = y_o (fixed outputs), convexity.
// Rows divided by the unit's own values (the variable's mean where that is 0), columns by their
// largest entry, revenues by their mean.
class RevenueLp {
 public:
  explicit RevenueLp(const Problem& p) : p_(p) {
    for (int j = 0; j < p.n_var; ++j) {
      if (p.IsInput(j) || p.fixed[j]) rows_.push_back(j);
    }
    conv_row_ = HasConvexityRow(p.stype) ? static_cast<int>(rows_.size()) : -1;
    m_ = static_cast<int>(rows_.size()) + (conv_row_ >= 0 ? 1 : 0);
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    n_ = static_cast<int>(columns_.size());
    matrix_.assign(static_cast<size_t>(m_) * n_, 0.0);
    for (size_t i = 0; i < rows_.size(); ++i) {
      for (int c = 0; c < n_; ++c)
        matrix_[i * n_ + c] = p.Ref(columns_[c], rows_[i]) / p.scale[rows_[i]];
    }
    if (conv_row_ >= 0) {
      std::fill(&matrix_[static_cast<size_t>(conv_row_) * n_],
                &matrix_[static_cast<size_t>(conv_row_) * n_] + n_, 1.0);
    }
    lp_.Resize(m_, n_);
    lp_.matrix = matrix_.data();
    lp_.stride = n_;
    for (size_t i = 0; i < rows_.size(); ++i) lp_.slack_sign[i] = p.IsInput(rows_[i]) ? 1 : -1;
    if (conv_row_ >= 0) lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
  }

  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!PricesUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const double v = p.Obs(o, rows_[i]) / p.scale[rows_[i]];
      lp_.row_scale[i] = v != 0.0 ? 1.0 / std::fabs(v) : 1.0;
      lp_.rhs[i] = v * lp_.row_scale[i];
    }
    if (conv_row_ >= 0) lp_.rhs[conv_row_] = 1.0;
    for (int c = 0; c < n_; ++c) {
      double largest = conv_row_ >= 0 ? 1.0 : 0.0;
      for (size_t i = 0; i < rows_.size(); ++i)
        largest = std::max(largest, std::fabs(matrix_[i * n_ + c]) * lp_.row_scale[i]);
      lp_.col_scale[c] = largest > 0.0 ? 1.0 / largest : 1.0;
    }
    double revenue_scale = 0.0;
    for (int c = 0; c < n_; ++c) {
      const double rv = RevenueAt(p, o, &p.ref[static_cast<size_t>(columns_[c]) * p.n_var]);
      lp_.cost[c] = -rv * lp_.col_scale[c];
      revenue_scale += std::fabs(lp_.cost[c]);
    }
    revenue_scale = n_ > 0 ? revenue_scale / n_ : 0.0;
    if (!(revenue_scale > 0.0) || !std::isfinite(revenue_scale)) revenue_scale = 1.0;
    for (int c = 0; c < n_; ++c) lp_.cost[c] /= revenue_scale;

    // Unbounded (crs or ndrs scaling up a reference unit that earns revenue without inputs):
    // no maximum revenue, E = 0.
    const LpStatus status = SolveCertified(simplex_, lp_, true);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kUnbounded) {
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    if (status != LpStatus::kOptimal) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    const double maximum = std::max(-simplex_.Objective() * revenue_scale, 0.0);
    const double observed = RevenueAt(p, o, &p.obs[static_cast<size_t>(o) * p.n_var]);
    out.e = RevenueEfficiency(
        observed, -simplex_.Objective() <= simplex_.Tolerances().primal_check ? 0.0 : maximum);
    solution_.assign(static_cast<size_t>(p.n_out), 0.0);
    for (int k = 0; k < p.n_out; ++k) {
      if (p.fixed[p.n_inp + k]) solution_[k] = p.Obs(o, p.n_inp + k);
    }
    for (int pos = 0; pos < m_; ++pos) {
      const int c = simplex_.BasicVariable(pos);
      if (c >= n_ || !(simplex_.Value(c) > kZeroValue)) continue;
      const double w = simplex_.Value(c) * lp_.col_scale[c];
      out.lambda.emplace_back(columns_[c], w);
      for (int k = 0; k < p.n_out; ++k) {
        if (!p.fixed[p.n_inp + k]) solution_[k] += w * p.Ref(columns_[c], p.n_inp + k);
      }
    }
    // The caller's solution array is n_obs x n_out: carried in the unit's slack row (outputs).
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    for (int k = 0; k < p.n_out; ++k) out.slacks[p.n_inp + k] = solution_[k];
    std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
  }

 private:
  const Problem& p_;
  int m_ = 0;
  int n_ = 0;
  int conv_row_ = -1;
  std::vector<int> rows_;
  std::vector<int> columns_;
  std::vector<double> matrix_;
  std::vector<double> solution_;
  LpModel lp_;
  Simplex simplex_;
};

// The reference unit with the largest revenue among those that use no more of any input and
// produce no less of the fixed outputs (lowest index among equals).
class RevenueFdh {
 public:
  explicit RevenueFdh(const Problem& p) : p_(p) {}
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!PricesUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    int chosen = -1;
    double best = 0.0;
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      bool serves = true;
      for (int j = 0; j < p.n_var && serves; ++j) {
        if (p.IsInput(j)) {
          serves = p.Ref(r, j) <= p.Obs(o, j);
        } else if (p.fixed[j]) {
          serves = p.Ref(r, j) >= p.Obs(o, j);
        }
      }
      if (!serves) continue;
      const double rv = RevenueAt(p, o, &p.ref[static_cast<size_t>(r) * p.n_var]);
      if (chosen < 0 || rv > best) {
        chosen = r;
        best = rv;
      }
    }
    if (chosen < 0) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    out.e = RevenueEfficiency(RevenueAt(p, o, &p.obs[static_cast<size_t>(o) * p.n_var]), best);
    out.lambda.emplace_back(chosen, 1.0);
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    for (int k = 0; k < p.n_out; ++k) {
      const int j = p.n_inp + k;
      out.slacks[j] = p.fixed[j] ? p.Obs(o, j) : p.Ref(chosen, j);
    }
    std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
  }

 private:
  const Problem& p_;
};

}  // namespace

int32_t SolveRevenue(const Problem& p, Outputs& out) {
  return p.stype == ScaleType::kFdh ? SolveUnits<RevenueFdh>(p, out)
                                    : SolveUnits<RevenueLp>(p, out);
}

}  // namespace effsolve
