// Radial (Farrell) efficiency: the envelopment programme solved by the dense simplex, and the free
// disposal hull by enumeration.
#include <algorithm>
#include <cmath>
#include <limits>

#include "problem.h"
#include "simplex.h"

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The envelopment programme of one call, in scaled units, with rows
//   variable j (inputs, then outputs) and, under vrs and nirs, the convexity row;
// columns: one weight lambda_r per usable reference unit, then the radial variable t.
// Input orientation:  min t   s.t. sum lambda x_r - t x_o + s = 0 (radial inputs),
//                                  sum lambda x_r + s = x_o (fixed inputs),
//                                  sum lambda y_r - s = y_o (outputs).
// Output orientation: min -t  s.t. sum lambda x_r + s = x_o (inputs),
//                                  sum lambda y_r - t y_o - s = 0 (radial outputs),
//                                  sum lambda y_r - s = y_o (fixed outputs).
// Convexity: sum lambda = 1 (vrs) or sum lambda + s = 1 (nirs).
class RadialLp {
 public:
  explicit RadialLp(const Problem& p) : p_(p) {
    conv_row_ = (p.stype == ScaleType::kVrs || p.stype == ScaleType::kNirs) ? p.n_var : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0);
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    radial_ = static_cast<int>(columns_.size());
    matrix_.assign(static_cast<size_t>(m_) * (radial_ + 1), 0.0);
    for (int c = 0; c < radial_; ++c) {
      double* col = &matrix_[static_cast<size_t>(c) * m_];
      for (int j = 0; j < p.n_var; ++j) col[j] = p.Ref(columns_[c], j) / p.scale[j];
      if (conv_row_ >= 0) col[conv_row_] = 1.0;
    }
    lp_.Resize(m_, radial_ + 1);
    lp_.matrix = matrix_.data();
  }

  void Solve(int o, bool second_stage, UnitResult& out) {
    const Problem& p = p_;
    const bool input = p.orient == Orientation::kInput;
    double* radial_col = &matrix_[static_cast<size_t>(radial_) * m_];
    std::fill(lp_.cost.begin(), lp_.cost.end(), 0.0);
    std::fill(lp_.barred.begin(), lp_.barred.end(), 0);
    for (int j = 0; j < p.n_var; ++j) {
      const double v = p.Obs(o, j) / p.scale[j];
      const bool radial = p.IsRadial(j);
      radial_col[j] = radial ? -v : 0.0;
      lp_.rhs[j] = radial ? 0.0 : v;
      lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
    }
    if (conv_row_ >= 0) {
      radial_col[conv_row_] = 0.0;
      lp_.rhs[conv_row_] = 1.0;
      lp_.slack_sign[conv_row_] = p.stype == ScaleType::kNirs ? 1 : 0;
    }
    lp_.cost[radial_] = input ? 1.0 : -1.0;

    const LpStatus status = simplex_.Solve(lp_);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kFailed) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    if (status == LpStatus::kUnbounded) {  // phi unbounded: no radial output to expand
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    // A radial value whose contribution t * max|radial column| is below the zero threshold is
    // round-off of an exact 0 (e.g. phi = 0 when no reference unit produces the unit's outputs).
    double radial_norm = 0.0;
    for (int j = 0; j < p.n_var; ++j) radial_norm = std::max(radial_norm, std::fabs(radial_col[j]));
    double t = simplex_.Value(radial_);
    if (t * radial_norm <= kZeroValue) t = 0.0;
    out.e = SnapToOne(input ? t : 1.0 / t);

    // First-stage duals: v = -y (<= rows) and mu = y (>= rows), back in the caller's units.
    for (int j = 0; j < p.n_var; ++j) {
      const double y = simplex_.RowDual(j) / p.scale[j];
      out.shadow[j] = std::max(0.0, p.IsInput(j) ? -y : y);
    }
    out.shadow[p.n_var] = conv_row_ >= 0 ? simplex_.RowDual(conv_row_) : 0.0;

    if (!second_stage) return;
    // Second stage: t held at its optimum, maximise the total scaled slack of the non-fixed
    // variables.
    if (!simplex_.FixVariable(lp_, radial_)) return SecondStageFailed(out);
    for (int j = 0; j < p.n_var; ++j) lp_.cost[radial_ + 1 + j] = p.fixed[j] ? 0.0 : -1.0;
    lp_.cost[radial_] = 0.0;
    if (simplex_.Reoptimise(lp_) != LpStatus::kOptimal) return SecondStageFailed(out);
    for (int j = 0; j < p.n_var; ++j) {
      const double s = simplex_.Value(radial_ + 1 + j);
      out.slacks[j] = s > kZeroValue ? s * p.scale[j] : 0.0;
    }
    if (p.stype == ScaleType::kNirs) {
      const double s = simplex_.Value(radial_ + 1 + conv_row_);
      out.slacks[p.n_var] = s > kZeroValue ? s : 0.0;
    }
    for (int pos = 0; pos < m_; ++pos) {
      const int j = simplex_.BasicVariable(pos);
      if (j >= radial_) continue;
      const double w = simplex_.Value(j);
      if (w > kZeroValue) out.lambda.emplace_back(columns_[j], w);
    }
  }

 private:
  void SecondStageFailed(UnitResult& out) {
    out.flags |= EFFSOLVE_SECOND_STAGE_FAILED;
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    out.lambda.clear();
  }

  const Problem& p_;
  int m_ = 0;
  int conv_row_ = -1;
  int radial_ = 0;            // index of the radial column t
  std::vector<int> columns_;  // reference unit of each weight column
  std::vector<double> matrix_;
  LpModel lp_;
  Simplex simplex_;
};

}  // namespace

void SolveRadialLp(const Problem& p, Outputs& out) {
  RadialLp lp(p);
  const bool second_stage = out.slacks != nullptr || out.WantLambda();
  UnitResult unit;
  for (int o = 0; o < p.n_obs; ++o) {
    unit.Reset(p.n_var, p.n_inp);
    if (!p.ObsFinite(o)) {
      unit.MarkFailed(EFFSOLVE_INVALID_DATA);
    } else {
      lp.Solve(o, second_stage, unit);
    }
    out.Write(p, o, unit);
  }
}

// Free disposal hull by enumeration. Input orientation: theta = min over the reference units r
// that produce at least y_o (and use no more of the fixed inputs) of max_j x_rj / x_oj over the
// radial inputs. Output orientation: phi = max over the units r with x_r <= x_o (and at least the
// fixed outputs) of min_k y_rk / y_ok over the radial outputs. Among the units attaining the
// optimum, the one leaving the largest total scaled slack is chosen (lowest index on ties).
void SolveRadialFdh(const Problem& p, Outputs& out) {
  const bool input = p.orient == Orientation::kInput;
  UnitResult unit;
  for (int o = 0; o < p.n_obs; ++o) {
    unit.Reset(p.n_var, p.n_inp);
    if (!p.ObsFinite(o)) {
      unit.MarkFailed(EFFSOLVE_INVALID_DATA);
      out.Write(p, o, unit);
      continue;
    }
    // Radial factor of reference unit r, or NaN when r cannot serve unit o.
    auto factor = [&](int r) {
      double f = input ? 0.0 : kInf;
      for (int j = 0; j < p.n_var; ++j) {
        const double xr = p.Ref(r, j);
        const double xo = p.Obs(o, j);
        if (!p.IsRadial(j)) {
          if (p.IsInput(j) ? xr > xo : xr < xo) return kNaN;
          continue;
        }
        const double ratio = xo != 0.0 ? xr / xo : (xr > 0.0 ? kInf : 0.0);
        f = input ? std::max(f, ratio) : std::min(f, ratio);
      }
      return f;
    };
    double best = input ? kInf : -kInf;
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      const double f = factor(r);
      if (std::isnan(f)) continue;
      best = input ? std::min(best, f) : std::max(best, f);
    }
    if (input ? best == kInf : best == -kInf) {
      unit.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
      out.Write(p, o, unit);
      continue;
    }
    // Slacks of unit o against reference unit r at radial factor best.
    auto slack = [&](int r, int j) {
      const double xr = p.Ref(r, j);
      const double xo = p.Obs(o, j);
      const double target = p.IsRadial(j) ? best * xo : xo;
      return p.IsInput(j) ? target - xr : xr - target;
    };
    int chosen = -1;
    double chosen_total = -kInf;
    const double tie = 1e-12 * std::max(1.0, std::fabs(best));
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      const double f = factor(r);
      if (std::isnan(f) || !(std::fabs(f - best) <= tie || f == best)) continue;
      double total = 0.0;
      if (std::isfinite(best)) {
        for (int j = 0; j < p.n_var; ++j) {
          if (!p.fixed[j]) total += slack(r, j) / p.scale[j];
        }
      }
      if (chosen < 0 || total > chosen_total) {
        chosen = r;
        chosen_total = total;
      }
    }
    unit.e = SnapToOne(input ? best : 1.0 / best);
    for (int j = 0; j < p.n_var; ++j) {
      unit.slacks[j] = std::isfinite(best) ? std::max(0.0, slack(chosen, j)) : kNaN;
    }
    unit.slacks[p.n_var] = 0.0;
    std::fill(unit.shadow.begin(), unit.shadow.end(), kNaN);
    unit.lambda.emplace_back(chosen, 1.0);
    out.Write(p, o, unit);
  }
}

}  // namespace effsolve
