// Radial (Farrell) efficiency: the envelopment programme solved by the dense simplex, and the free
// disposal hull by enumeration.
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
// Relative margins by which the second stage relaxes the radial value it holds.
constexpr double kHoldMargins[2] = {1e-12, 1e-10};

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
    stride_ = radial_ + 1;
    matrix_.assign(static_cast<size_t>(m_) * stride_, 0.0);
    for (int j = 0; j < p.n_var; ++j) {
      double* row = &matrix_[static_cast<size_t>(j) * stride_];
      for (int c = 0; c < radial_; ++c) row[c] = p.Ref(columns_[c], j) / p.scale[j];
    }
    if (conv_row_ >= 0) {
      double* row = &matrix_[static_cast<size_t>(conv_row_) * stride_];
      std::fill(row, row + radial_, 1.0);
    }
    lp_.Resize(m_, radial_ + 1);
    lp_.matrix = matrix_.data();
    lp_.stride = stride_;
    observed_.assign(static_cast<size_t>(p.n_var), 0.0);
    simplex_.UseCandidates(&candidates_);
  }

  CandidateSet& Candidates() { return candidates_; }
  int Columns() const { return radial_ + 1; }

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    const bool input = p.orient == Orientation::kInput;
    std::fill(lp_.cost.begin(), lp_.cost.end(), 0.0);
    std::fill(lp_.barred.begin(), lp_.barred.end(), 0);
    // Each variable row is divided by the unit's own value (by the reference units' mean where
    // that is 0), so that the unit's programme is measured in its own units whatever its size
    // relative to the others, and the tolerances are relative to it.
    double radial_norm = 0.0;
    for (int j = 0; j < p.n_var; ++j) {
      const double v = p.Obs(o, j) / p.scale[j];
      const bool radial = p.IsRadial(j);
      const double row_scale = v != 0.0 ? 1.0 / std::fabs(v) : 1.0;
      lp_.row_scale[j] = row_scale;
      observed_[j] = v;
      RadialEntry(j) = radial ? -v : 0.0;
      radial_norm = std::max(radial_norm, radial ? std::fabs(v) * row_scale : 0.0);
      lp_.rhs[j] = radial ? 0.0 : v * row_scale;
      lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
    }
    // Each weight's column divided by its largest entry in the unit's programme, so that the
    // tolerances on the weights and their reduced costs mean the same for a reference unit far
    // smaller or larger than the unit (under crs a small unit may take a very large weight).
    double* column_max = lp_.col_scale.data();
    std::fill(column_max, column_max + radial_, conv_row_ >= 0 ? 1.0 : 0.0);
    for (int j = 0; j < p.n_var; ++j) {
      const double* row = &matrix_[static_cast<size_t>(j) * stride_];
      const double rs = lp_.row_scale[j];
      for (int c = 0; c < radial_; ++c)
        column_max[c] = std::max(column_max[c], std::fabs(row[c]) * rs);
    }
    for (int c = 0; c < radial_; ++c)
      column_max[c] = column_max[c] > 0.0 ? 1.0 / column_max[c] : 1.0;
    // Every column now has entries of at most 1 (the radial one: -1, 0 or 1), up to round-off.
    lp_.entry_bound = 1.0 + 1e-12;
    if (conv_row_ >= 0) {
      RadialEntry(conv_row_) = 0.0;
      lp_.rhs[conv_row_] = 1.0;
      lp_.slack_sign[conv_row_] = p.stype == ScaleType::kNirs ? 1 : 0;
    }
    lp_.cost[radial_] = input ? 1.0 : -1.0;

    LpStatus status = StartBasis(&start_) ? simplex_.SolveFrom(lp_, start_) : simplex_.Solve(lp_);
    // With a positive radial value theta = 0 bounds the input programme: "unbounded" there is a
    // numerical failure. An optimum must pass an independent check in extended precision.
    // Failures are solved once more from a fresh start without the candidate columns (the
    // solver's own ladder of stricter settings runs within each solve), and checked again.
    const bool bounded = input;
    auto failed = [&] {
      return status == LpStatus::kFailed || (status == LpStatus::kUnbounded && bounded) ||
             (status == LpStatus::kOptimal && !simplex_.Certify());
    };
    if (failed()) {
      // The basis the solve ended with may be optimal, or a few extended-precision pivots from
      // it, although the double-precision checks could not show it (near-identical units make
      // it ill-conditioned).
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
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kFailed) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    if (status == LpStatus::kUnbounded) {  // a verified ray: phi unbounded
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    // A radial value whose contribution t * max|radial column| is below the zero threshold is
    // round-off of an exact 0 (e.g. phi = 0 when no reference unit produces the unit's outputs).
    const double t_fixed = simplex_.Value(radial_);
    double t = t_fixed;
    if (t * radial_norm <= kZeroValue) t = 0.0;
    out.e = SnapToOne(input ? t : 1.0 / t);

    // First-stage duals: v = -y (<= rows) and mu = y (>= rows), back in the caller's units.
    for (int j = 0; j < p.n_var; ++j) {
      const double y = simplex_.RowDual(j) * lp_.row_scale[j] / p.scale[j];
      out.shadow[j] = std::max(0.0, p.IsInput(j) ? -y : y);
    }
    out.shadow[p.n_var] = conv_row_ >= 0 ? simplex_.RowDual(conv_row_) : 0.0;

    if (!p.second_stage) return;
    // Second stage: t held at its optimum, maximise the total scaled slack of the non-fixed
    // variables (slack j of the row-scaled programme counts 1 / row_scale[j] of a scaled unit;
    // the weights are normalised to at most 1). It leaves the candidate set alone, so that the
    // first stages of the later units, and so their efficiencies, do not depend on whether
    // slacks and weights were asked for.
    // The radial value is held a hair on the feasible side of its certified optimum (a relative
    // kHoldMargins[0], then, should the slacks' programme still fail its check, [1]): rounded to
    // a double, the optimum itself may lie on the infeasible side, and near-identical reference
    // units magnify that by their ill-conditioning into a slacks' programme without a feasible
    // point. The margin moves the slacks by that relative amount at most, below the accuracy of
    // the reported slacks (1e-9 of the unit's values); E is not touched.
    if (!simplex_.FixVariable(lp_, radial_)) return SecondStageFailed(out);
    double largest = 0.0;
    for (int j = 0; j < p.n_var; ++j) {
      if (!p.fixed[j]) largest = std::max(largest, 1.0 / lp_.row_scale[j]);
    }
    for (int j = 0; j < p.n_var; ++j) {
      lp_.cost[radial_ + 1 + j] = p.fixed[j] ? 0.0 : -1.0 / lp_.row_scale[j] / largest;
    }
    lp_.cost[radial_] = 0.0;
    // The slack total is certified as the radial value is: the final basis checked in extended
    // precision (a few extended-precision pivots may finish it), else the fixed programme solved
    // afresh and checked again. A second stage that still fails loses its slacks and weights,
    // never its radial value. "Unbounded" (crs, a reference unit that produces without inputs)
    // is a second stage without a maximum.
    simplex_.UseCandidates(nullptr);
    LpStatus second = LpStatus::kFailed;
    auto second_certified = [&] {
      return (second == LpStatus::kOptimal || second == LpStatus::kFailed) && simplex_.Certify();
    };
    bool certified = false;
    double t_hold = t_fixed;
    for (int k = 0; k < 2 && !certified && second != LpStatus::kUnbounded; ++k) {
      const double held = t_fixed * (input ? 1.0 + kHoldMargins[k] : 1.0 - kHoldMargins[k]);
      for (int i = 0; i < m_; ++i) lp_.rhs[i] -= (held - t_hold) * lp_.Entry(i, radial_);
      t_hold = held;
      if (k == 0) {
        second = simplex_.Reoptimise(lp_);
        certified = second_certified();
      }
      if (!certified && second != LpStatus::kUnbounded) {
        second = simplex_.Solve(lp_);
        certified = second_certified();
      }
    }
    simplex_.UseCandidates(&candidates_);
    if (!certified) return SecondStageFailed(out);
    for (int j = 0; j < p.n_var; ++j) {
      const double s = simplex_.Value(radial_ + 1 + j);
      out.slacks[j] = s > kZeroValue ? s / lp_.row_scale[j] * p.scale[j] : 0.0;
    }
    if (p.stype == ScaleType::kNirs) {
      const double s = simplex_.Value(radial_ + 1 + conv_row_);
      out.slacks[p.n_var] = s > kZeroValue ? s : 0.0;
    }
    for (int pos = 0; pos < m_; ++pos) {
      const int j = simplex_.BasicVariable(pos);
      if (j >= radial_) continue;
      const double w = simplex_.Value(j) * lp_.col_scale[j];
      if (simplex_.Value(j) > kZeroValue) out.lambda.emplace_back(columns_[j], w);
    }
    if (!TargetsReproduced(o, t_hold, out)) return SecondStageFailed(out);
  }

 private:
  double& RadialEntry(int row) { return matrix_[static_cast<size_t>(row) * stride_ + radial_]; }

  // A feasible first basis from the one reference unit that does best on its own (the free
  // disposal hull's choice; under crs scaled to the least weight that reaches the unit's outputs,
  // or the most that its inputs allow): that weight, the radial variable in the row that limits
  // it, and the logicals of the other rows. It spares the programme its first phase. False when
  // no reference unit serves alone.
  bool StartBasis(std::vector<int>* start) const {
    const Problem& p = p_;
    const bool input = p.orient == Orientation::kInput;
    const bool crs = conv_row_ < 0;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    int best_column = -1;
    int best_t_row = -1;
    int best_weight_row = -1;
    double best_t = 0.0;
    for (int c = 0; c < radial_; ++c) {
      auto entry = [&](int j) { return matrix_[static_cast<size_t>(j) * stride_ + c]; };
      // The weight: 1, or under crs the scale set by the tightest output (input orientation) or
      // input (output orientation) row.
      double weight = 1.0;
      int weight_row = conv_row_;
      if (crs) {
        weight = input ? 0.0 : kInf;
        weight_row = -1;
        bool ok = true;
        for (int j = 0; j < p.n_var && ok; ++j) {
          const double a = entry(j);
          const double v = observed_[j];
          if (input && !p.IsInput(j) && v > 0.0) {
            ok = a > 0.0;
            if (ok && v / a > weight) {
              weight = v / a;
              weight_row = j;
            }
          } else if (!input && p.IsInput(j) && a > 0.0 && v / a < weight) {
            weight = v / a;
            weight_row = j;
          }
        }
        if (!ok || weight_row < 0) continue;
      }
      bool ok = true;
      int t_row = -1;
      double t = 0.0;
      for (int j = 0; j < p.n_var && ok; ++j) {
        const double a = weight * entry(j);
        const double v = observed_[j];
        if (p.IsRadial(j)) {
          if (v > 0.0) {
            const double ratio = a / v;
            if (t_row < 0 || (input ? ratio > t : ratio < t)) {
              t = ratio;
              t_row = j;
            }
          } else {
            ok = v == 0.0 && (input ? a == 0.0 : a >= 0.0);
          }
        } else {
          ok = p.IsInput(j) ? a <= v : a >= v;
        }
      }
      if (!ok || t_row < 0) continue;
      if (best_column < 0 || (input ? t < best_t : t > best_t)) {
        best_column = c;
        best_t = t;
        best_t_row = t_row;
        best_weight_row = weight_row;
      }
    }
    if (best_column < 0) return false;
    start->clear();
    for (int i = 0; i < m_; ++i) {
      start->push_back(i == best_t_row        ? radial_
                       : i == best_weight_row ? best_column
                                              : radial_ + 1 + i);
    }
    return true;
  }

  // An independent check of the reported second stage against the unit's own data: the weights
  // and slacks reproduce the targets, row by row (input orientation sum lambda x_r + s = t x_o,
  // outputs sum lambda y_r - s = y_o; output orientation alike with t on the outputs), and the
  // weights meet the convexity constraint, each within 1e-9 of the row's largest term (at least
  // the unit's own value, or the variable's scale where that is 0).
  bool TargetsReproduced(int o, double t, const UnitResult& out) const {
    const Problem& p = p_;
    constexpr double kResidual = 1e-9;
    for (int j = 0; j <= p.n_var; ++j) {
      const bool conv = j == p.n_var;
      if (conv && conv_row_ < 0) break;
      long double sum = 0.0L;
      long double size = 0.0L;
      for (const auto& [r, w] : out.lambda) {
        const long double term = static_cast<long double>(w) * (conv ? 1.0 : p.Ref(r, j));
        sum += term;
        size = std::max(size, std::fabs(term));
      }
      long double target = 1.0L;
      if (!conv) {
        const double xo = p.Obs(o, j);
        target = p.IsRadial(j) ? static_cast<long double>(t) * xo : xo;
        const long double s = out.slacks[j];
        sum += p.IsInput(j) ? s : -s;
        size = std::max({size, std::fabs(s),
                         static_cast<long double>(xo != 0.0 ? std::fabs(xo) : p.scale[j])});
      } else {
        sum += out.slacks[p.n_var];
        size = std::max(size, 1.0L);
      }
      if (!(std::fabs(sum - target) <= kResidual * size)) return false;
    }
    return true;
  }

  void SecondStageFailed(UnitResult& out) {
    out.flags |= EFFSOLVE_SECOND_STAGE_FAILED;
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    out.lambda.clear();
  }

  const Problem& p_;
  int m_ = 0;
  int conv_row_ = -1;
  int radial_ = 0;  // index of the radial column t
  int stride_ = 0;
  std::vector<int> columns_;  // reference unit of each weight column
  std::vector<double> matrix_;
  std::vector<double> observed_;  // the unit's scaled values
  std::vector<int> start_;
  LpModel lp_;
  CandidateSet candidates_;
  Simplex simplex_;
};

// The free disposal hull of one call by enumeration. Input orientation: theta = min over the
// reference units r that produce at least y_o (and use no more of the fixed inputs) of
// max_j x_rj / x_oj over the radial inputs. Output orientation: phi = max over the units r with
// x_r <= x_o (and at least the fixed outputs) of min_k y_rk / y_ok over the radial outputs.
// Among the units attaining the optimum, the one leaving the largest total scaled slack is
// chosen (lowest index on ties).
class RadialFdh {
 public:
  explicit RadialFdh(const Problem& p) : p_(p) {}
  CandidateSet& Candidates() { return unused_; }
  int Columns() const { return 0; }
  void Solve(int o, UnitResult& unit);

 private:
  const Problem& p_;
  CandidateSet unused_;  // enumeration prices nothing
};

}  // namespace

int32_t SolveRadialLp(const Problem& p, Outputs& out) { return SolveUnits<RadialLp>(p, out); }

int32_t SolveRadialFdh(const Problem& p, Outputs& out) { return SolveUnits<RadialFdh>(p, out); }

void RadialFdh::Solve(int o, UnitResult& unit) {
  const Problem& p = p_;
  const bool input = p.orient == Orientation::kInput;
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
    return;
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
}

}  // namespace effsolve
