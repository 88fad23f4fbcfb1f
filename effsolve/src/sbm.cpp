// The slacks-based measure: the largest mean relative slacks of a unit's inputs and outputs at
// once, solved as one linear programme after the Charnes-Cooper change of variables (the
// oriented forms are linear as they stand).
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

// A unit can be measured when no value is negative and, wherever output slacks are counted
// (non-oriented and output-oriented), every non-fixed output is positive: s+_r / y_ro has no
// meaning at y_ro = 0.
bool SbmUsable(const Problem& p, int o) {
  for (int j = 0; j < p.n_var; ++j) {
    const double v = p.Obs(o, j);
    if (v < 0.0) return false;
    if (!p.IsInput(j) && !p.fixed[j] && v == 0.0 && p.sbm != SbmForm::kInput) return false;
  }
  return true;
}

// Which slacks enter the measure for unit o: the non-fixed inputs with a positive value (a zero
// input has no relative slack and leaves the mean; m counts the others) unless the measure is
// output-oriented, and the non-fixed outputs unless it is input-oriented.
bool SlackCounts(const Problem& p, int o, int j) {
  if (p.fixed[j]) return false;
  if (p.IsInput(j)) return p.sbm != SbmForm::kOutput && p.Obs(o, j) > 0.0;
  return p.sbm != SbmForm::kInput;
}

// The measure from the mean relative slacks (u: inputs, v: outputs) as the form defines it.
double Measure(SbmForm form, double u, double v) {
  switch (form) {
    case SbmForm::kInput:
      return 1.0 - u;
    case SbmForm::kOutput:
      return 1.0 / (1.0 + v);
    case SbmForm::kNonOriented:
      break;
  }
  return (1.0 - u) / (1.0 + v);
}

// Fills the unit's slacks (x_o - sum lambda x_r, sum lambda y_r - y_o) and scale slack from its
// weights. A slack within the round-off of the sums (1e-10 of the unit's value, of the variable's
// mean where that is 0) is 0.
void SlacksFromWeights(const Problem& p, int o, UnitResult& out) {
  double total = 0.0;
  for (const auto& [r, w] : out.lambda) total += w;
  for (int j = 0; j < p.n_var; ++j) {
    double reached = 0.0;
    for (const auto& [r, w] : out.lambda) reached += w * p.Ref(r, j);
    const double v = p.Obs(o, j);
    const double s = p.IsInput(j) ? v - reached : reached - v;
    out.slacks[j] = s > 1e-10 * (v != 0.0 ? v : p.scale[j]) ? s : 0.0;
  }
  out.slacks[p.n_var] = p.stype == ScaleType::kNirs   ? 1.0 - total
                        : p.stype == ScaleType::kNdrs ? total - 1.0
                                                      : 0.0;
  std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
}

// Unit o's programme in scaled units. Columns: the weights L_r, t, and one slack column per
// variable (barred where the slack does not count). Rows, each variable's divided by the unit's
// own value (by the variable's mean where that is 0):
//   sum L_r x_r + S-_i - t x_o = 0 (inputs; <= 0 without S-), sum L_r y_r - S+_k - t y_o = 0
//   (outputs; >= 0 without S+), convexity with t on its right-hand side, and
//   t + (1/s) sum S+_k / y_ok = 1;
//   min t - (1/m) sum S-_i / x_oi.
// The oriented forms hold t at 1 (its column barred, its terms moved to the right-hand sides) and
// drop the last row: min -(1/m) sum S-_i / x_oi (input) or -(1/s) sum S+_k / y_ok (output).
// Each column is divided by its largest entry.
class SbmLp {
 public:
  explicit SbmLp(const Problem& p) : p_(p) {
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    weights_ = static_cast<int>(columns_.size());
    conv_row_ = HasConvexityRow(p.stype) ? p.n_var : -1;
    norm_row_ = p.sbm == SbmForm::kNonOriented ? p.n_var + (conv_row_ >= 0 ? 1 : 0) : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0) + (norm_row_ >= 0 ? 1 : 0);
    n_ = weights_ + 1 + p.n_var;
    matrix_.assign(static_cast<size_t>(m_) * n_, 0.0);
    lp_.Resize(m_, n_);
    lp_.matrix = matrix_.data();
    lp_.stride = n_;
  }

  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!SbmUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    const bool nonoriented = p.sbm == SbmForm::kNonOriented;
    const int t_col = weights_;
    std::fill(matrix_.begin(), matrix_.end(), 0.0);
    std::fill(lp_.cost.begin(), lp_.cost.end(), 0.0);
    std::fill(lp_.barred.begin(), lp_.barred.end(), 0);
    std::fill(lp_.rhs.begin(), lp_.rhs.end(), 0.0);
    int m_count = 0, s_count = 0;
    for (int j = 0; j < p.n_var; ++j) {
      if (SlackCounts(p, o, j)) ++(p.IsInput(j) ? m_count : s_count);
    }
    for (int j = 0; j < p.n_var; ++j) {
      const double v = p.Obs(o, j);
      const double row_scale = 1.0 / (v != 0.0 ? v : p.scale[j]);
      double* row = &matrix_[static_cast<size_t>(j) * n_];
      for (int c = 0; c < weights_; ++c) row[c] = p.Ref(columns_[c], j) * row_scale;
      if (nonoriented) {
        row[t_col] = -v * row_scale;
      } else {
        lp_.rhs[j] = v * row_scale;
      }
      const int s_col = weights_ + 1 + j;
      if (SlackCounts(p, o, j)) {
        row[s_col] = p.IsInput(j) ? 1.0 : -1.0;
        lp_.slack_sign[j] = 0;
      } else {
        lp_.barred[s_col] = 1;
        lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
      }
    }
    if (conv_row_ >= 0) {
      double* row = &matrix_[static_cast<size_t>(conv_row_) * n_];
      std::fill(row, row + weights_, 1.0);
      if (nonoriented) {
        row[t_col] = -1.0;
      } else {
        lp_.rhs[conv_row_] = 1.0;
      }
      lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
    }
    if (norm_row_ >= 0) {
      double* row = &matrix_[static_cast<size_t>(norm_row_) * n_];
      row[t_col] = 1.0;
      for (int j = p.n_inp; j < p.n_var; ++j) {
        if (SlackCounts(p, o, j)) row[weights_ + 1 + j] = 1.0 / s_count;
      }
      lp_.rhs[norm_row_] = 1.0;
      lp_.slack_sign[norm_row_] = 0;
    } else {
      lp_.barred[t_col] = 1;
    }
    for (int c = 0; c < n_; ++c) {
      double largest = 0.0;
      for (int i = 0; i < m_; ++i)
        largest = std::max(largest, std::fabs(matrix_[static_cast<size_t>(i) * n_ + c]));
      lp_.col_scale[c] = largest > 0.0 ? 1.0 / largest : 1.0;
    }
    if (nonoriented) lp_.cost[t_col] = lp_.col_scale[t_col];
    for (int j = 0; j < p.n_var; ++j) {
      if (!SlackCounts(p, o, j)) continue;
      const int s_col = weights_ + 1 + j;
      if (p.IsInput(j)) {
        lp_.cost[s_col] = -lp_.col_scale[s_col] / m_count;
      } else if (p.sbm == SbmForm::kOutput) {
        lp_.cost[s_col] = -lp_.col_scale[s_col] / s_count;
      }
    }

    // Output slacks have no largest total when crs or ndrs scale up a reference unit that
    // produces without the unit's inputs: the output-oriented measure is then 0.
    const bool may_be_unbounded = p.sbm == SbmForm::kOutput;
    const LpStatus status = SolveCertified(simplex_, lp_, may_be_unbounded);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kUnbounded) {
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    if (status != LpStatus::kOptimal) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    const double objective = simplex_.Objective();
    double e = 0.0;
    switch (p.sbm) {
      case SbmForm::kNonOriented:
        e = objective;
        break;
      case SbmForm::kInput:
        e = 1.0 + objective;
        break;
      case SbmForm::kOutput:
        e = 1.0 / (1.0 - objective);
        break;
    }
    if (std::fabs(e) <= kZeroValue) e = 0.0;
    out.e = SnapToOne(e);
    const double t = nonoriented ? simplex_.Value(t_col) * lp_.col_scale[t_col] : 1.0;
    if (!(t > kZeroValue)) {
      // rho = 0 is approached but not reached (t -> 0: slacks without bound); no weights.
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    for (int pos = 0; pos < m_; ++pos) {
      const int c = simplex_.BasicVariable(pos);
      if (c >= weights_) continue;
      const double w = simplex_.Value(c) * lp_.col_scale[c] / t;
      if (w > kZeroValue) out.lambda.emplace_back(columns_[c], w);
    }
    std::sort(out.lambda.begin(), out.lambda.end());
    SlacksFromWeights(p, o, out);
  }

 private:
  const Problem& p_;
  int weights_ = 0;
  int m_ = 0;
  int n_ = 0;
  int conv_row_ = -1;
  int norm_row_ = -1;
  std::vector<int> columns_;
  std::vector<double> matrix_;
  LpModel lp_;
  Simplex simplex_;
};

// The free disposal hull: a single reference unit serves, and its slacks are the differences
// x_o - x_r and y_r - y_o; the measure is the smallest over the reference units that use no more
// of any input and produce no less of any output (ties: the first).
class SbmFdh {
 public:
  explicit SbmFdh(const Problem& p) : p_(p) {}
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    if (!SbmUsable(p, o)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    int m_count = 0, s_count = 0;
    for (int j = 0; j < p.n_var; ++j) {
      if (SlackCounts(p, o, j)) ++(p.IsInput(j) ? m_count : s_count);
    }
    int chosen = -1;
    double best = 0.0;
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      bool serves = true;
      double u = 0.0, v = 0.0;
      for (int j = 0; j < p.n_var && serves; ++j) {
        const double gap = p.IsInput(j) ? p.Obs(o, j) - p.Ref(r, j) : p.Ref(r, j) - p.Obs(o, j);
        serves = gap >= 0.0;
        if (serves && SlackCounts(p, o, j)) {
          (p.IsInput(j) ? u : v) += gap / p.Obs(o, j);
        }
      }
      if (!serves) continue;
      const double rho =
          Measure(p.sbm, m_count > 0 ? u / m_count : 0.0, s_count > 0 ? v / s_count : 0.0);
      if (chosen < 0 || rho < best) {
        best = rho;
        chosen = r;
      }
    }
    if (chosen < 0) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    out.e = SnapToOne(best);
    out.lambda.emplace_back(chosen, 1.0);
    SlacksFromWeights(p, o, out);
  }

 private:
  const Problem& p_;
};

}  // namespace

int32_t SolveSbm(const Problem& p, Outputs& out) {
  return p.stype == ScaleType::kFdh ? SolveUnits<SbmFdh>(p, out) : SolveUnits<SbmLp>(p, out);
}

}  // namespace effsolve
