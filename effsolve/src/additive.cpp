// Pareto screening by the additive model, after a dominance filter.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "problem.h"
#include "simplex.h"

namespace effsolve {
namespace {

// Units not dominated by another unit. Unit d is dominated by unit u when u uses no more of any
// input, produces no less of any output and the total scaled difference exceeds the Pareto
// tolerance. Dominance is transitive and a dominating unit precedes the dominated one in the
// lexicographic order of (inputs ascending, outputs descending), so each unit in that order needs
// comparing with the undominated units found before it only.
std::vector<int> Undominated(const Problem& p, const std::vector<int>& units) {
  const double tolerance = kParetoTolerance * p.n_var;
  std::vector<int> order = units;
  auto key = [&](int u, int j) { return p.IsInput(j) ? p.Obs(u, j) : -p.Obs(u, j); };
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    for (int j = 0; j < p.n_var; ++j) {
      if (key(a, j) != key(b, j)) return key(a, j) < key(b, j);
    }
    return a < b;
  });
  std::vector<int> kept;
  for (int d : order) {
    bool dominated = false;
    for (int u : kept) {
      double margin = 0.0;
      bool weakly = true;
      for (int j = 0; j < p.n_var && weakly; ++j) {
        const double diff = key(d, j) - key(u, j);
        weakly = diff >= 0.0;
        margin += diff / p.scale[j];
      }
      if (weakly && margin > tolerance) {
        dominated = true;
        break;
      }
    }
    if (!dominated) kept.push_back(d);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The additive programme of unit o against the current columns, in scaled units:
//   min -(sum s- + sum s+)  s.t. sum lambda x_r + s- = x_o, sum lambda y_r - s+ = y_o, convexity.
class AdditiveLp {
 public:
  explicit AdditiveLp(const Problem& p) : p_(p) {
    conv_row_ = (p.stype == ScaleType::kVrs || p.stype == ScaleType::kNirs) ? p.n_var : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0);
  }

  void SetColumns(const std::vector<int>& units) {
    units_ = units;
    matrix_.assign(static_cast<size_t>(m_) * units.size(), 0.0);
    for (size_t c = 0; c < units.size(); ++c) FillColumn(c);
  }

  // Removes the column of unit u (the last column takes its place).
  void RemoveColumn(int u) {
    const auto it = std::find(units_.begin(), units_.end(), u);
    if (it == units_.end()) return;
    const size_t c = static_cast<size_t>(it - units_.begin());
    units_[c] = units_.back();
    units_.pop_back();
    std::copy_n(matrix_.begin() + static_cast<std::ptrdiff_t>(units_.size() * m_), m_,
                matrix_.begin() + static_cast<std::ptrdiff_t>(c * m_));
    matrix_.resize(units_.size() * m_);
  }

  // Status of unit o: optimal with the total scaled slack in *total, or unbounded (inefficient).
  LpStatus Solve(int o, double* total) {
    const Problem& p = p_;
    const int n = static_cast<int>(units_.size());
    lp_.Resize(m_, n);
    lp_.matrix = matrix_.data();
    for (int j = 0; j < p.n_var; ++j) {
      lp_.rhs[j] = p.Obs(o, j) / p.scale[j];
      lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
      lp_.cost[n + j] = -1.0;
    }
    if (conv_row_ >= 0) {
      lp_.rhs[conv_row_] = 1.0;
      lp_.slack_sign[conv_row_] = p.stype == ScaleType::kNirs ? 1 : 0;
    }
    // Start at lambda_o = 1 with zero slacks, which is feasible: unit o's own column replaces the
    // logical of the convexity row, or else of the row where its entry is largest.
    start_.clear();
    const auto it = std::find(units_.begin(), units_.end(), o);
    if (it != units_.end()) {
      const int c = static_cast<int>(it - units_.begin());
      int replaced = conv_row_;
      if (replaced < 0) {
        double largest = 0.0;
        for (int j = 0; j < p.n_var; ++j) {
          const double v = std::fabs(matrix_[static_cast<size_t>(c) * m_ + j]);
          if (v > largest) {
            largest = v;
            replaced = j;
          }
        }
      }
      if (replaced >= 0) {
        for (int i = 0; i < m_; ++i) start_.push_back(i == replaced ? c : n + i);
      }
    }
    const LpStatus status = simplex_.SolveFrom(lp_, start_);
    *total = -simplex_.Objective();
    return status;
  }

 private:
  void FillColumn(size_t c) {
    double* col = &matrix_[c * m_];
    for (int j = 0; j < p_.n_var; ++j) col[j] = p_.Obs(units_[c], j) / p_.scale[j];
    if (conv_row_ >= 0) col[conv_row_] = 1.0;
  }

  const Problem& p_;
  int m_ = 0;
  int conv_row_ = -1;
  std::vector<int> units_;
  std::vector<double> matrix_;
  std::vector<int> start_;
  LpModel lp_;
  Simplex simplex_;
};

}  // namespace

// A unit found inefficient with a finite optimum leaves the columns of later programmes: any
// combination that uses it does at least as well with the point that dominates it, so removing
// it changes no later result; a dominated unit never needs a column either. A unit whose
// programme is unbounded (free production under crs) keeps its column, since other units may
// need its ray to be unbounded too.
std::vector<int32_t> ParetoScreen(const Problem& p, int32_t* code) {
  std::vector<int> finite;
  for (int o = 0; o < p.n_obs; ++o) {
    if (p.ObsFinite(o)) {
      finite.push_back(o);
    } else {
      *code |= EFFSOLVE_INVALID_DATA;
    }
  }
  const std::vector<int> candidates = Undominated(p, finite);
  std::vector<int32_t> efficient;
  if (p.stype == ScaleType::kFdh) {
    efficient.assign(candidates.begin(), candidates.end());
    return efficient;
  }
  AdditiveLp lp(p);
  lp.SetColumns(candidates);
  const double tolerance = kParetoTolerance * p.n_var;
  for (int o : candidates) {
    double total = 0.0;
    const LpStatus status = lp.Solve(o, &total);
    bool is_efficient = true;
    if (status == LpStatus::kOptimal) {
      is_efficient = total <= tolerance;
    } else if (status == LpStatus::kUnbounded) {
      is_efficient = false;
    } else {
      *code |= EFFSOLVE_FAILED_UNITS;  // kept: a spare reference unit changes no efficiency
    }
    if (is_efficient) {
      efficient.push_back(o);
    } else if (status == LpStatus::kOptimal) {
      lp.RemoveColumn(o);
    }
  }
  return efficient;
}

}  // namespace effsolve
