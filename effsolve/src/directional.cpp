// The directional distance: the largest step b along a unit's direction (inputs down by b gx,
// outputs up by b gy) that stays inside the technology, by the dense simplex.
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

}  // namespace

// Solves lp with the recovery steps every programme of the library takes: an optimum is taken
// only when Certify holds (a failed solve whose final basis certifies counts); otherwise the
// programme is solved afresh without the candidate columns; a programme feasible only within the
// tolerance is solved with its right-hand sides moved onto the near points. kUnbounded stands
// only where `may_be_unbounded`.
LpStatus SolveCertified(Simplex& simplex, LpModel& lp, bool may_be_unbounded) {
  LpStatus status = simplex.Solve(lp);
  auto failed = [&] {
    return status == LpStatus::kFailed || (status == LpStatus::kUnbounded && !may_be_unbounded) ||
           (status == LpStatus::kOptimal && !simplex.Certify());
  };
  if (failed()) {
    if (status == LpStatus::kFailed && simplex.Certify()) {
      status = LpStatus::kOptimal;
    } else {
      status = simplex.Solve(lp);
      if (status == LpStatus::kFailed && simplex.Certify()) status = LpStatus::kOptimal;
      if (failed()) status = LpStatus::kFailed;
    }
  }
  if (status == LpStatus::kNearlyFeasible) {
    status = LpStatus::kFailed;
    if (simplex.MoveToNearPoint(lp)) {
      status = simplex.Solve(lp);
      if (status == LpStatus::kFailed && simplex.Certify()) status = LpStatus::kOptimal;
      if (failed() || status == LpStatus::kInfeasible || status == LpStatus::kNearlyFeasible)
        status = LpStatus::kFailed;
    }
  }
  return status;
}

namespace {

// A unit's direction is usable when every entry is finite and non-negative and some variable
// that is not fixed has a positive one.
bool DirectionUsable(const Problem& p, const double* g) {
  bool any = false;
  for (int j = 0; j < p.n_var; ++j) {
    if (!std::isfinite(g[j]) || g[j] < 0.0) return false;
    any = any || (!p.fixed[j] && g[j] > 0.0);
  }
  return any;
}

// Unit o's programme in scaled units, one row per variable and the convexity row; columns: the
// weights, then b+ and b- (b = b+ - b-, which may be negative for a unit outside the
// technology):
//   min -(b+ - b-)  s.t. sum lambda x_r + b gx + s = x_o (inputs),
//                        sum lambda y_r - b gy - s = y_o (outputs), convexity.
// Each variable row is divided by the unit's own value (the variable's mean where that is 0),
// each column by its largest entry.
class DirectionalLp {
 public:
  DirectionalLp(const Problem& p, const double* direction) : p_(p), direction_(direction) {
    conv_row_ = HasConvexityRow(p.stype) ? p.n_var : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0);
    for (int r = 0; r < p.n_ref; ++r) {
      if (p.ref_usable[r]) columns_.push_back(r);
    }
    n_ = static_cast<int>(columns_.size()) + 2;
    matrix_.assign(static_cast<size_t>(m_) * n_, 0.0);
    lp_.Resize(m_, n_);
    lp_.matrix = matrix_.data();
    lp_.stride = n_;
    for (int j = 0; j < p.n_var; ++j) lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
    if (conv_row_ >= 0) lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
  }

  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    const int weights = n_ - 2;
    const double* g = direction_ + static_cast<size_t>(o) * p.n_var;
    if (!DirectionUsable(p, g)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    for (int j = 0; j < p.n_var; ++j) {
      const double v = p.Obs(o, j);
      const double row_scale = 1.0 / (v != 0.0 ? std::fabs(v) : p.scale[j]);
      double* row = &matrix_[static_cast<size_t>(j) * n_];
      for (int c = 0; c < weights; ++c) row[c] = p.Ref(columns_[c], j) * row_scale;
      const double step = p.fixed[j] ? 0.0 : g[j] * row_scale;
      row[weights] = p.IsInput(j) ? step : -step;
      row[weights + 1] = -row[weights];
      lp_.rhs[j] = v * row_scale;
    }
    if (conv_row_ >= 0) {
      double* row = &matrix_[static_cast<size_t>(conv_row_) * n_];
      std::fill(row, row + weights, 1.0);
      lp_.rhs[conv_row_] = 1.0;
    }
    for (int c = 0; c < n_; ++c) {
      double largest = 0.0;
      for (int i = 0; i < m_; ++i)
        largest = std::max(largest, std::fabs(matrix_[static_cast<size_t>(i) * n_ + c]));
      lp_.col_scale[c] = largest > 0.0 ? 1.0 / largest : 1.0;
    }
    std::fill(lp_.cost.begin(), lp_.cost.end(), 0.0);
    lp_.cost[weights] = -lp_.col_scale[weights];
    lp_.cost[weights + 1] = lp_.col_scale[weights + 1];

    // A technology that reaches ever more output along the direction (crs or ndrs scaling a
    // reference unit that produces without the inputs the direction saves) has no largest b.
    const LpStatus status = SolveCertified(simplex_, lp_, true);
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kUnbounded) {
      out.MarkFailed(0);
      out.e = kInf;
      return;
    }
    if (status != LpStatus::kOptimal) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    out.e = -simplex_.Objective();
    if (std::fabs(out.e) <= kZeroValue) out.e = 0.0;
    for (int pos = 0; pos < m_; ++pos) {
      const int c = simplex_.BasicVariable(pos);
      if (c >= weights || !(simplex_.Value(c) > kZeroValue)) continue;
      out.lambda.emplace_back(columns_[c], simplex_.Value(c) * lp_.col_scale[c]);
    }
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
  }

 private:
  const Problem& p_;
  const double* direction_;
  int m_ = 0;
  int n_ = 0;
  int conv_row_ = -1;
  std::vector<int> columns_;
  std::vector<double> matrix_;
  LpModel lp_;
  Simplex simplex_;
};

// The free disposal hull: b over the reference units r that serve alone, each giving the
// largest b with x_r <= x_o - b gx and y_r >= y_o + b gy (min over the rows with a direction;
// rows without one must hold as they are).
class DirectionalFdh {
 public:
  DirectionalFdh(const Problem& p, const double* direction) : p_(p), direction_(direction) {}
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    const double* g = direction_ + static_cast<size_t>(o) * p.n_var;
    if (!DirectionUsable(p, g)) return out.MarkFailed(EFFSOLVE_INVALID_DATA);
    int chosen = -1;
    double best = -kInf;
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      double b = kInf;
      bool serves = true;
      for (int j = 0; j < p.n_var && serves; ++j) {
        const double gap = p.IsInput(j) ? p.Obs(o, j) - p.Ref(r, j) : p.Ref(r, j) - p.Obs(o, j);
        const double step = p.fixed[j] ? 0.0 : g[j];
        if (step > 0.0) {
          b = std::min(b, gap / step);
        } else {
          serves = gap >= 0.0;
        }
      }
      if (serves && b > best) {
        best = b;
        chosen = r;
      }
    }
    if (chosen < 0) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    out.e = best;
    out.lambda.emplace_back(chosen, 1.0);
    std::fill(out.slacks.begin(), out.slacks.end(), kNaN);
    std::fill(out.shadow.begin(), out.shadow.end(), kNaN);
  }

 private:
  const Problem& p_;
  const double* direction_;
};

}  // namespace

int32_t SolveDirectional(const Problem& p, const double* direction, Outputs& out) {
  // SolveUnits builds each worker's solver from the problem alone: the direction goes with it.
  Problem q = p;
  struct Lp : DirectionalLp {
    explicit Lp(const Problem& p) : DirectionalLp(p, p.direction) {}
  };
  struct Fdh : DirectionalFdh {
    explicit Fdh(const Problem& p) : DirectionalFdh(p, p.direction) {}
  };
  q.direction = direction;
  return p.stype == ScaleType::kFdh ? SolveUnits<Fdh>(q, out) : SolveUnits<Lp>(q, out);
}

}  // namespace effsolve
