// Pareto screening by the additive model, after a dominance filter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>

#include "parallel.h"
#include "problem.h"
#include "simplex.h"

namespace effsolve {
namespace {

// flags[k] = 1 when kept unit k's values (rows[j][k], j < n_var) are all at most d's, else 0;
// comparisons as wide as the values, so that they vectorise (and wider where the processor
// allows).
__attribute__((target_clones("avx2", "default"))) void WeaklyDominating(const double* const* rows,
                                                                        const double* d, int n_var,
                                                                        int len,
                                                                        double* __restrict flags) {
  std::fill(flags, flags + len, 1.0);
  for (int j = 0; j < n_var; ++j) {
    const double v = d[j];
    const double* __restrict values = rows[j];
    for (int k = 0; k < len; ++k) flags[k] = v >= values[k] ? flags[k] : 0.0;
  }
}

// Units not dominated by another unit. Unit d is dominated by unit u when u uses no more of any
// input, produces no less of any output and the total scaled difference exceeds the Pareto
// tolerance. That total is the difference of the units' keys sum_j (x_j or -y_j) / scale_j, so a
// dominating unit has the smaller key: in ascending key order each unit needs comparing with the
// undominated units before it only. Those are held variable by variable, so that one unit is
// compared with a chunk of them in contiguous loops.
std::vector<int> Undominated(const Problem& p, const std::vector<int>& units) {
  const int n_var = p.n_var;
  auto value = [&](int u, int j) { return p.IsInput(j) ? p.Obs(u, j) : -p.Obs(u, j); };
  std::vector<double> key(units.size(), 0.0);
  for (size_t k = 0; k < units.size(); ++k) {
    for (int j = 0; j < n_var; ++j) key[k] += value(units[k], j) / p.scale[j];
  }
  std::vector<int> order(units.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return key[a] != key[b] ? key[a] < key[b] : units[a] < units[b]; });
  // kept_values[j][k]: value j of the k-th undominated unit.
  std::vector<std::vector<double>> kept_values(static_cast<size_t>(n_var));
  std::vector<int> kept;
  constexpr int kChunk = 64;
  // 1 while the kept unit weakly dominates d in every variable so far, else 0: flags as wide as
  // the values, so that the comparisons vectorise.
  double weakly[kChunk + 4];
  std::vector<double> d_values(static_cast<size_t>(n_var));
  std::vector<const double*> value_rows(static_cast<size_t>(n_var));
  auto dominates = [&](int u, int d) {
    return Dominates(p.obs + static_cast<size_t>(u) * n_var, p.obs + static_cast<size_t>(d) * n_var,
                     p.n_inp, n_var, p.scale.data());
  };
  // The unit that dominated the last dominated unit: units near in key are often dominated by
  // the same unit, so it is tried first (whichever dominator is found, the unit is dropped).
  int last_dominator = -1;
  for (int position : order) {
    const int d = units[position];
    if (last_dominator >= 0 && dominates(last_dominator, d)) continue;
    for (int j = 0; j < n_var; ++j) d_values[j] = value(d, j);
    bool dominated = false;
    const int n_kept = static_cast<int>(kept.size());
    for (int start = 0; start < n_kept && !dominated; start += kChunk) {
      const int len = std::min(kChunk, n_kept - start);
      for (int j = 0; j < n_var; ++j) value_rows[j] = kept_values[j].data() + start;
      WeaklyDominating(value_rows.data(), d_values.data(), n_var, len, weakly);
      // Mostly no kept unit qualifies: four flags at a time (sums of zeros and ones) skip them.
      for (int k = len; k % 4 != 0; ++k) weakly[k] = 0.0;
      for (int k = 0; k < len && !dominated; ++k) {
        if (k % 4 == 0 && weakly[k] + weakly[k + 1] + weakly[k + 2] + weakly[k + 3] == 0.0) {
          k += 3;
          continue;
        }
        if (weakly[k] == 0.0) continue;
        const int u = kept[start + k];
        dominated = dominates(u, d);
        if (dominated) last_dominator = u;
      }
    }
    if (dominated) continue;
    kept.push_back(d);
    for (int j = 0; j < n_var; ++j) kept_values[j].push_back(d_values[j]);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Optimal bases of earlier units' additive programmes. The programmes of one screening differ only
// in their right-hand side (the unit's values), so the duals y of an optimal basis are dual
// feasible for every unit's programme and bound its optimum from below by y . b. The basis with the
// largest bound is normally the unit's optimal basis, or a few dual pivots from it.
class OptimalBases {
 public:
  void Reset(int m) { known_.Reset(m, kMax); }
  int Size() const { return known_.Size(); }
  const int* Basis(int f) const { return known_.Basis(f); }

  // Adds the basis with duals y (m each) unless it is known or the cache is full.
  void Add(const double* y, const int* basis) { known_.Add(y, basis); }

  // The basis with the largest bound y . b, or -1 when none is known; of bounds equal to round-off
  // the first, so that the choice does not turn on round-off.
  int Best(const double* b) {
    const int n = known_.Size();
    if (n == 0) return -1;
    bound_.assign(static_cast<size_t>(n), 0.0);
    double* __restrict bound = bound_.data();
    for (int i = 0; i < known_.Rows(); ++i) {
      const double* __restrict y = known_.DualRow(i);
      const double bi = b[i];
      for (int f = 0; f < n; ++f) bound[f] += y[f] * bi;
    }
    double best = -std::numeric_limits<double>::infinity();
    for (int f = 0; f < n; ++f) best = std::max(best, bound[f]);
    return KnownBases::FirstNearBest(bound, n, best);
  }

 private:
  static constexpr int kMax = 64;
  KnownBases known_;
  std::vector<double> bound_;  // Best's work space
};

// The additive programme of one unit against the undominated units, in scaled units:
//   min -(sum s- + sum s+)  s.t. sum lambda x_r + s- = x_o, sum lambda y_r - s+ = y_o, convexity.
// The matrix (row by row, one column per undominated unit) is shared by the workers.
class AdditiveLp {
 public:
  AdditiveLp(const Problem& p, const std::vector<int>& units, const std::vector<double>& matrix)
      : p_(p), units_(units) {
    conv_row_ = HasConvexityRow(p.stype) ? p.n_var : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0);
    n_ = static_cast<int>(units.size());
    lp_.Resize(m_, n_);
    lp_.matrix = matrix.data();
    lp_.stride = n_;
    lp_.entry_bound = 0.0;
    for (double v : matrix) lp_.entry_bound = std::max(lp_.entry_bound, std::fabs(v));
    for (int j = 0; j < p.n_var; ++j) {
      lp_.slack_sign[j] = p.IsInput(j) ? 1 : -1;
      lp_.cost[n_ + j] = -1.0;
    }
    if (conv_row_ >= 0) {
      lp_.rhs[conv_row_] = 1.0;
      lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
    }
    simplex_.UseCandidates(&candidates_);
    // A feasible basis with a total slack beyond the tolerance already shows the unit
    // inefficient: the solve need not go on to the optimum.
    simplex_.SetObjectiveLimit(-kParetoTolerance * p.n_var);
  }

  CandidateSet& Candidates() { return candidates_; }
  OptimalBases& Bases() { return bases_; }

  // Status of the unit of column c: optimal with the total scaled slack in *total, or unbounded
  // or below the objective limit (inefficient).
  LpStatus Solve(int c, double threshold, double* total) {
    const Problem& p = p_;
    const int o = units_[c];
    for (int j = 0; j < p.n_var; ++j) lp_.rhs[j] = p.Obs(o, j) / p.scale[j];
    // Start at lambda_o = 1 with zero slacks, which is feasible: the unit's own column replaces
    // the logical of the convexity row, or else of the row where its entry is largest.
    int replaced = conv_row_;
    if (replaced < 0) {
      double largest = 0.0;
      for (int j = 0; j < p.n_var; ++j) {
        const double v = std::fabs(lp_.Entry(j, c));
        if (v > largest) {
          largest = v;
          replaced = j;
        }
      }
    }
    start_.clear();
    if (replaced >= 0) {
      for (int i = 0; i < m_; ++i) start_.push_back(i == replaced ? c : n_ + i);
    }
    // A unit whose solution, made exactly feasible, leaves a total above the threshold is
    // inefficient whatever the optimum: no certificate is needed. Any other optimum is certified
    // in extended precision as the radial ones are; a failure is solved once more from a fresh
    // start without the candidate columns. The slack totals of near-identical units lie near the
    // threshold, where an uncertified optimum can drop an efficient unit.
    // An unbounded programme, or a feasible basis beyond the objective limit (checked on a fresh
    // factorisation by the simplex), shows the unit inefficient without an optimum.
    auto inefficient = [](LpStatus s) {
      return s == LpStatus::kUnbounded || s == LpStatus::kBelowLimit;
    };
    // First from the known optimal basis that bounds the optimum best: dual feasible for this
    // programme, so once primal feasible (at once or after a few dual pivots) it is normally
    // optimal, and no pricing pass is needed: the unit is shown inefficient by its point, or its
    // optimum certified. Anything else goes on to the solve from the unit's own column.
    const int f = bases_.Best(lp_.rhs.data());
    if (f >= 0) {
      known_.assign(bases_.Basis(f), bases_.Basis(f) + m_);
      const bool started = simplex_.SetStart(lp_, known_);
      const bool pivoted = !started && simplex_.SetDualStart(lp_, known_);
      if (started || pivoted) {
        if (ProvedAbove(threshold, total)) {
          // Dual pivots ended at the unit's optimal basis, which is dual feasible for every unit:
          // a start for the inefficient units that follow.
          if (pivoted) Learn();
          return LpStatus::kOptimal;
        }
        if (simplex_.Certify()) {
          *total = -simplex_.Objective();
          Learn();
          return LpStatus::kOptimal;
        }
      }
    }
    LpStatus status = simplex_.SolveFrom(lp_, start_);
    if (status == LpStatus::kOptimal && ProvedAbove(threshold, total)) return status;
    auto certified = [&] {
      const bool ok =
          (status == LpStatus::kOptimal || status == LpStatus::kFailed) && simplex_.Certify();
      if (ok) Learn();
      return ok;
    };
    if (!inefficient(status) && !certified()) {
      simplex_.UseCandidates(nullptr);
      status = simplex_.Solve(lp_);
      simplex_.UseCandidates(&candidates_);
      if (!inefficient(status)) status = certified() ? LpStatus::kOptimal : LpStatus::kFailed;
    } else if (!inefficient(status)) {
      status = LpStatus::kOptimal;
    }
    *total = -simplex_.Objective();
    return status;
  }

 private:
  // True when the last solution, with its weights normalised to meet the convexity constraint
  // and each slack set to the exact residual of its row (in extended precision), is a feasible
  // point (to the round-off of its rows) whose total slack (in *total) exceeds `threshold`: a
  // proof that the unit is inefficient.
  bool ProvedAbove(double threshold, double* total_out) const {
    const int n_var = p_.n_var;
    long double weight_sum = 0.0L;
    for (int pos = 0; pos < m_; ++pos) {
      const int j = simplex_.BasicVariable(pos);
      if (simplex_.IsArtificial(j) && simplex_.Value(j) > 0.0) return false;
      if (j < n_) weight_sum += simplex_.Value(j);
    }
    long double norm = 1.0L;
    if (conv_row_ >= 0) {
      if (!(weight_sum > 0.0L)) return false;
      const int8_t sign = ConvexitySlackSign(p_.stype);
      if (sign == 0 || (sign > 0 && weight_sum > 1.0L) || (sign < 0 && weight_sum < 1.0L))
        norm = 1.0L / weight_sum;
    }
    // A row that the point meets exactly (its slack non-basic) shows the round-off of the sum
    // as a slack a hair below zero: a slack within kRowRoundOff of the row's terms counts as
    // met, and adds nothing to the total.
    constexpr long double kRowRoundOff = 1e-12L;
    long double total = 0.0L;
    for (int i = 0; i < n_var; ++i) {
      long double reached = 0.0L;
      long double size = std::fabs(static_cast<long double>(lp_.rhs[i]));
      for (int pos = 0; pos < m_; ++pos) {
        const int j = simplex_.BasicVariable(pos);
        if (j >= n_) continue;
        const long double term = norm * simplex_.Value(j) * lp_.Entry(i, j);
        reached += term;
        size += std::fabs(term);
      }
      const long double slack = lp_.slack_sign[i] > 0 ? lp_.rhs[i] - reached : reached - lp_.rhs[i];
      if (slack < -kRowRoundOff * size) return false;
      total += std::max(slack, 0.0L);
    }
    *total_out = static_cast<double>(total);
    return total > threshold;
  }

  // Keeps the certified optimal basis just found, with its duals.
  void Learn() {
    duals_.resize(static_cast<size_t>(m_));
    basis_.resize(static_cast<size_t>(m_));
    for (int i = 0; i < m_; ++i) {
      duals_[i] = simplex_.RowDual(i);
      basis_[i] = simplex_.BasicVariable(i);
      if (simplex_.IsArtificial(basis_[i])) return;
    }
    bases_.Add(duals_.data(), basis_.data());
  }

  const Problem& p_;
  const std::vector<int>& units_;
  int m_ = 0;
  int n_ = 0;
  int conv_row_ = -1;
  std::vector<int> start_;
  std::vector<int> known_;  // the known optimal basis a unit starts from
  std::vector<int> basis_;  // Learn's work space
  std::vector<double> duals_;
  OptimalBases bases_;
  LpModel lp_;
  CandidateSet candidates_;
  Simplex simplex_;
};

}  // namespace

// A dominated unit is inefficient and never needed as a column: any combination that uses it
// does at least as well with the unit that dominates it. The undominated units are screened in
// blocks (see parallel.h); within a block the candidate set gathers the efficient units that the
// programmes turn to, so most iterations price a few columns rather than all of them.
int32_t ParetoScreen(const Problem& p, std::vector<int32_t>* efficient, int32_t* code) {
  efficient->clear();
  std::vector<int> finite;
  for (int o = 0; o < p.n_obs; ++o) {
    if (p.ObsFinite(o)) {
      finite.push_back(o);
    } else {
      *code |= EFFSOLVE_INVALID_DATA;
    }
  }
  const std::vector<int> units = Undominated(p, finite);
  if (p.stype == ScaleType::kFdh) {
    efficient->assign(units.begin(), units.end());
    return 0;
  }
  const int n = static_cast<int>(units.size());
  const bool convex = HasConvexityRow(p.stype);
  const int m = p.n_var + (convex ? 1 : 0);
  std::vector<double> matrix(static_cast<size_t>(m) * n, 1.0);  // the convexity row stays 1
  for (int j = 0; j < p.n_var; ++j) {
    double* row = &matrix[static_cast<size_t>(j) * n];
    for (int c = 0; c < n; ++c) row[c] = p.Obs(units[c], j) / p.scale[j];
  }

  const double tolerance = kParetoTolerance * p.n_var;
  const int n_blocks = BlockCount(n);
  const int n_workers = WorkerCount(n_blocks, p.threads);
  std::vector<std::unique_ptr<AdditiveLp>> solvers(static_cast<size_t>(n_workers));
  std::vector<uint8_t> is_efficient(static_cast<size_t>(n), 0);
  std::vector<int32_t> block_codes(static_cast<size_t>(n_blocks), 0);
  CandidateSet seed;
  OptimalBases seed_bases;
  const int32_t status = RunBlocks(n_blocks, n_workers, [&](int worker, int block) {
    if (!solvers[worker]) solvers[worker] = std::make_unique<AdditiveLp>(p, units, matrix);
    AdditiveLp& lp = *solvers[worker];
    if (block == 0) {
      lp.Candidates().Reset(n);
      lp.Bases().Reset(m);
    } else {
      lp.Candidates().Assign(seed);
      lp.Bases() = seed_bases;
    }
    const int end = std::min(n, (block + 1) * kBlockUnits);
    for (int c = block * kBlockUnits; c < end; ++c) {
      double total = 0.0;
      const LpStatus result = lp.Solve(c, tolerance, &total);
      if (result == LpStatus::kOptimal) {
        is_efficient[c] = total <= tolerance;
      } else if (result == LpStatus::kUnbounded || result == LpStatus::kBelowLimit) {
        is_efficient[c] = 0;
      } else {
        is_efficient[c] = 1;  // kept: a spare reference unit changes no efficiency
        block_codes[block] |= EFFSOLVE_FAILED_UNITS;
      }
    }
    if (block == 0) {
      seed.Assign(lp.Candidates());
      seed_bases = lp.Bases();
    }
  });
  for (int32_t c : block_codes) *code |= c;
  for (int c = 0; c < n; ++c) {
    if (is_efficient[c]) efficient->push_back(units[c]);
  }
  return status;
}

}  // namespace effsolve
