// Radial (Farrell) efficiency: the envelopment programme solved by the dense simplex, and the free
// disposal hull by enumeration.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "problem.h"
#include "simplex.h"
#include "solve_units.h"

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Hinted or facet bases tried in a block before their share found feasible decides whether to
// go on trying them.
constexpr int kStartProbe = 8;
// Relative margins by which the second stage relaxes the radial value it holds.
constexpr double kHoldMargins[2] = {1e-12, 1e-10};

// out[c] = 1 / max(init, max_i |rows[i][c]| * scale[i]) over `m` rows (1 where that maximum is
// 0), for n columns: one pass over the columns with the rows' running maximum held in a
// register, taken in row order (a maximum is exact, so the order only has to be fixed).
template <int M>
__attribute__((always_inline)) inline void ScaleColumnsOf(const double* const* rows,
                                                          const double* scale, int n, double init,
                                                          double* __restrict out) {
  const double* __restrict r[M];
  double s[M];
  for (int i = 0; i < M; ++i) {
    r[i] = rows[i];
    s[i] = scale[i];
  }
  for (int c = 0; c < n; ++c) {
    double top = init;
    for (int i = 0; i < M; ++i) top = std::max(top, std::fabs(r[i][c]) * s[i]);
    out[c] = top;
  }
}

__attribute__((target_clones("avx2", "default"))) void ColumnScales(const double* const* rows,
                                                                    const double* scale, int m,
                                                                    int n, double init,
                                                                    double* __restrict out) {
  switch (m) {
    case 1:
      ScaleColumnsOf<1>(rows, scale, n, init, out);
      break;
    case 2:
      ScaleColumnsOf<2>(rows, scale, n, init, out);
      break;
    case 3:
      ScaleColumnsOf<3>(rows, scale, n, init, out);
      break;
    case 4:
      ScaleColumnsOf<4>(rows, scale, n, init, out);
      break;
    case 5:
      ScaleColumnsOf<5>(rows, scale, n, init, out);
      break;
    case 6:
      ScaleColumnsOf<6>(rows, scale, n, init, out);
      break;
    default: {
      std::fill(out, out + n, init);
      for (int i = 0; i < m; ++i) {
        const double* __restrict row = rows[i];
        const double si = scale[i];
        for (int c = 0; c < n; ++c) out[c] = std::max(out[c], std::fabs(row[c]) * si);
      }
    }
  }
  // (Two loops: a select and a division in one loop do not vectorise.)
  for (int c = 0; c < n; ++c) out[c] = out[c] > 0.0 ? out[c] : 1.0;
  for (int c = 0; c < n; ++c) out[c] = 1.0 / out[c];
}

// The bounds c_t (z . b) / (z . g) of n facets whose duals z are stored row by row (row i at
// z + i * stride), minus infinity for the facets that cannot be normalised (c_t (z . g) <= 0),
// in num (den: work space), and their largest as the result; in loops that vectorise, each sum
// formed in row order.
__attribute__((target_clones("avx2", "default"))) double FacetBounds(
    const double* z_rows, int stride, int m, int n, const double* b, const double* g, double c_t,
    double* __restrict num, double* __restrict den) {
  std::fill(num, num + n, 0.0);
  std::fill(den, den + n, 0.0);
  for (int i = 0; i < m; ++i) {
    const double* __restrict z = z_rows + static_cast<size_t>(i) * stride;
    const double bi = b[i], gi = g[i];
    if (bi != 0.0)
      for (int f = 0; f < n; ++f) num[f] += z[f] * bi;
    if (gi != 0.0)
      for (int f = 0; f < n; ++f) den[f] += z[f] * gi;
  }
  for (int f = 0; f < n; ++f) {
    const double d = c_t * den[f] > 0.0 ? den[f] : 0.0;
    num[f] = c_t * num[f] / d;
    den[f] = d;
  }
  for (int f = 0; f < n; ++f) num[f] = den[f] != 0.0 ? num[f] : -kInf;
  // Their largest, over eight lanes (a largest value is exact, whatever the order).
  double lanes[8] = {-kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf};
  int f8 = 0;
  for (; f8 + 8 <= n; f8 += 8) {
    for (int k = 0; k < 8; ++k) lanes[k] = std::max(lanes[k], num[f8 + k]);
  }
  double best = -kInf;
  for (int k = 0; k < 8; ++k) best = std::max(best, lanes[k]);
  for (; f8 < n; ++f8) best = std::max(best, num[f8]);
  return best;
}

// Supporting hyperplanes of the reference set that earlier units' optima found. The duals y of a
// certified optimal basis, taken back to the call's row units (z_i = y_i times the unit's row
// scale), satisfy z . a_r <= 0 for every weight column and the sign of every logical: they are
// dual feasible for every unit of the call, whose programmes differ only in the radial column g
// and the right-hand side b. Scaled to the normalisation z . g = c_t (the radial variable's cost)
// they bound a unit's optimum from below by c_t (z . b) / (z . g); and when the basis that gave
// them is primal feasible for the unit, it is the unit's optimum. A unit whose ray meets the
// frontier on a known facet thus starts at its optimum.
class FacetCache {
 public:
  void Reset(int m) { known_.Reset(m, kMaxFacets); }
  int Size() const { return known_.Size(); }
  const int* Basis(int f) const { return known_.Basis(f); }

  // Adds a facet (m duals in row units, the m basic variables) unless its basis is known.
  void Add(const double* z, const int* basis) { known_.Add(z, basis); }

  // The facet with the largest bound c_t (z . b) / (z . g) among those that can be normalised
  // (c_t (z . g) > 0), or -1; of facets whose bounds agree to round-off (the same vertex seen
  // from several degenerate bases) the first found, so that the choice does not turn on
  // round-off (the units of measurement must not change a result). The duals are stored row by
  // row, so that the bounds of all facets are formed in loops that vectorise.
  int Best(const double* b, const double* g, double c_t) {
    const int n = known_.Size();
    num_.resize(static_cast<size_t>(n));
    den_.resize(static_cast<size_t>(n));
    double* num = num_.data();
    const double best_bound = FacetBounds(known_.DualRow(0), known_.Capacity(), known_.Rows(), n, b,
                                          g, c_t, num, den_.data());
    if (best_bound == -kInf) return -1;
    return KnownBases::FirstNearBest(num, n, best_bound);
  }

 private:
  static constexpr int kMaxFacets = 256;
  KnownBases known_;               // the facets' bases and duals (in row units)
  std::vector<double> num_, den_;  // Best's work space
};

// The envelopment programme of one call, in scaled units, with rows
//   variable j (inputs, then outputs) and, under vrs, nirs and ndrs, the convexity row;
// columns: one weight lambda_r per usable reference unit, then the radial variable t.
// Input orientation:  min t   s.t. sum lambda x_r - t x_o + s = 0 (radial inputs),
//                                  sum lambda x_r + s = x_o (fixed inputs),
//                                  sum lambda y_r - s = y_o (outputs).
// Output orientation: min -t  s.t. sum lambda x_r + s = x_o (inputs),
//                                  sum lambda y_r - t y_o - s = 0 (radial outputs),
//                                  sum lambda y_r - s = y_o (fixed outputs).
// Convexity: sum lambda = 1 (vrs), sum lambda + s = 1 (nirs) or sum lambda - s = 1 (ndrs).
class RadialLp {
 public:
  explicit RadialLp(const Problem& p) : p_(p) {
    conv_row_ = HasConvexityRow(p.stype) ? p.n_var : -1;
    m_ = p.n_var + (conv_row_ >= 0 ? 1 : 0);
    column_of_.assign(static_cast<size_t>(p.n_ref), -1);
    for (int r = 0; r < p.n_ref; ++r) {
      if (!p.ref_usable[r]) continue;
      column_of_[r] = static_cast<int>(columns_.size());
      columns_.push_back(r);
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
    facet_b_.assign(static_cast<size_t>(m_), 0.0);
    facet_g_.assign(static_cast<size_t>(m_), 0.0);
    facet_z_.assign(static_cast<size_t>(m_), 0.0);
    facet_basis_.assign(static_cast<size_t>(m_), 0);
    simplex_.UseCandidates(&candidates_);
    // Every optimum taken is certified below; a solve that fails its certificate is repeated
    // with every check of the simplex.
    simplex_.SetCertifiedByCaller(true);
  }

  // What a block learns: the candidate columns and the known facets.
  struct Seed {
    CandidateSet candidates;
    FacetCache facets;
  };
  void StartBlock(const Seed* seed) {
    if (seed == nullptr) {
      candidates_.Reset(radial_ + 1);
      facets_.Reset(m_);
    } else {
      candidates_.Assign(seed->candidates);
      facets_ = seed->facets;
    }
    hint_tries_ = hint_hits_ = 0;
    facet_tries_ = facet_hits_ = 0;
  }
  void TakeSeed(Seed& seed) const {
    seed.candidates.Assign(candidates_);
    seed.facets = facets_;
  }

  void Solve(int o, UnitResult& out) {
    const Problem& p = p_;
    const bool input = p.orient == Orientation::kInput;
    // Costs and barred variables as the first stage needs them (only a second stage changes
    // them).
    if (second_stage_ran_) {
      std::fill(lp_.cost.begin(), lp_.cost.end(), 0.0);
      std::fill(lp_.barred.begin(), lp_.barred.end(), 0);
      second_stage_ran_ = false;
    }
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
    rows_.resize(static_cast<size_t>(p.n_var));
    for (int j = 0; j < p.n_var; ++j) rows_[j] = &matrix_[static_cast<size_t>(j) * stride_];
    ColumnScales(rows_.data(), lp_.row_scale.data(), p.n_var, radial_, conv_row_ >= 0 ? 1.0 : 0.0,
                 lp_.col_scale.data());
    // Every column now has entries of at most 1 (the radial one: -1, 0 or 1), up to round-off.
    lp_.entry_bound = 1.0 + 1e-12;
    if (conv_row_ >= 0) {
      RadialEntry(conv_row_) = 0.0;
      lp_.rhs[conv_row_] = 1.0;
      lp_.slack_sign[conv_row_] = ConvexitySlackSign(p.stype);
    }
    lp_.cost[radial_] = input ? 1.0 : -1.0;

    bool start_certified = false;
    facet_tried_ = false;
    LpStatus status = SolveFromBestStart(o, &start_certified);
    // With a positive radial value theta = 0 bounds the input programme: "unbounded" there is a
    // numerical failure. An optimum must pass an independent check in extended precision (a
    // start that passed it already is taken as it is). Failures are solved once more from a
    // fresh start without the candidate columns (the solver's own ladder of stricter settings
    // runs within each solve), and checked again.
    const bool bounded = input;
    auto failed = [&] {
      const bool taken = start_certified;
      start_certified = false;
      return status == LpStatus::kFailed || (status == LpStatus::kUnbounded && bounded) ||
             (status == LpStatus::kOptimal && !taken && !simplex_.Certify());
    };
    if (failed()) {
      // The basis the solve ended with may be optimal, or a few extended-precision pivots from
      // it, although the double-precision checks could not show it (near-identical units make
      // it ill-conditioned).
      if (status == LpStatus::kFailed && simplex_.Certify()) {
        status = LpStatus::kOptimal;
      } else {
        simplex_.UseCandidates(nullptr);
        simplex_.SetCertifiedByCaller(false);
        status = simplex_.Solve(lp_);
        simplex_.SetCertifiedByCaller(true);
        simplex_.UseCandidates(&candidates_);
        if (status == LpStatus::kFailed && simplex_.Certify()) status = LpStatus::kOptimal;
        if (failed()) status = LpStatus::kFailed;
      }
    }
    // Feasible within the tolerance only (no point holds the rows exactly, and no Farkas ray
    // reaches beyond the tolerance): the value is the optimum with the right-hand sides moved by
    // at most the tolerance each, towards the points that hold every row to it.
    if (status == LpStatus::kNearlyFeasible) {
      status = LpStatus::kFailed;
      if (simplex_.MoveToNearPoint(lp_)) {
        simplex_.UseCandidates(nullptr);
        simplex_.SetCertifiedByCaller(false);
        status = simplex_.Solve(lp_);
        simplex_.SetCertifiedByCaller(true);
        simplex_.UseCandidates(&candidates_);
        if (status == LpStatus::kFailed && simplex_.Certify()) status = LpStatus::kOptimal;
        if (failed() || status == LpStatus::kInfeasible || status == LpStatus::kNearlyFeasible)
          status = LpStatus::kFailed;
      }
    }
    if (status == LpStatus::kInfeasible) return out.MarkFailed(EFFSOLVE_INFEASIBLE_UNITS);
    if (status == LpStatus::kFailed) return out.MarkFailed(EFFSOLVE_FAILED_UNITS);
    if (status == LpStatus::kUnbounded) {  // a verified ray: phi unbounded
      out.MarkFailed(0);
      out.e = 0.0;
      return;
    }
    // The optimum's duals in row units and its basis: a facet for the units that follow, unless
    // it is the known facet the unit started from.
    bool known = facet_tried_;
    for (int i = 0; i < m_; ++i) {
      facet_z_[i] = simplex_.RowDual(i) * lp_.row_scale[i];
      facet_basis_[i] = simplex_.BasicVariable(i);
      known = known && facet_basis_[i] == facet_start_[i];
    }
    if (!known) facets_.Add(facet_z_.data(), facet_basis_.data());
    if (int32_t* optimum = p.OptimumUnits(o)) {
      // The basic weights as reference units, the basic logicals as -2 - row.
      int k = 0;
      for (int pos = 0; pos < m_ && k < p.basis_width; ++pos) {
        const int j = simplex_.BasicVariable(pos);
        if (j < radial_) {
          optimum[k++] = columns_[j];
        } else if (j > radial_ && j <= radial_ + m_) {
          optimum[k++] = -2 - (j - radial_ - 1);
        }
      }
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
    second_stage_ran_ = true;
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
        simplex_.SetCertifiedByCaller(false);
        second = simplex_.Solve(lp_);
        simplex_.SetCertifiedByCaller(true);
        certified = second_certified();
      }
    }
    simplex_.UseCandidates(&candidates_);
    if (!certified) return SecondStageFailed(out);
    for (int j = 0; j < p.n_var; ++j) {
      const double s = simplex_.Value(radial_ + 1 + j);
      out.slacks[j] = s > kZeroValue ? s / lp_.row_scale[j] * p.scale[j] : 0.0;
    }
    if (ConvexitySlackSign(p.stype) != 0) {  // nirs: 1 - sum lambda, ndrs: sum lambda - 1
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

  // Solves unit o's programme from the first start that is feasible: the basis of the known facet
  // that bounds its optimum best (primal feasible, or reached from it by dual pivots), the basis
  // its hint suggests, or the best single reference unit.
  // Hinted or facet bases that are seldom feasible in a block (pseudo data far from the hints'
  // data, facets not yet met) are no longer tried for the rest of it: a failed try costs a
  // factorisation. The hinted weights are priced first whatever the start.
  LpStatus SolveFromBestStart(int o, bool* certified) {
    const Problem& p = p_;
    auto worth_trying = [](int tries, int hits, int share) {
      return tries < kStartProbe || share * hits >= tries;
    };
    bool started = false;
    if (facets_.Size() > 0 && worth_trying(facet_tries_, facet_hits_, 4)) {
      for (int i = 0; i < m_; ++i) {
        const bool radial = i < p.n_var && p.IsRadial(i);
        facet_b_[i] = i == conv_row_ ? 1.0 : radial ? 0.0 : observed_[i];
        facet_g_[i] = radial ? -observed_[i] : 0.0;
      }
      const double c_t = p.orient == Orientation::kInput ? 1.0 : -1.0;
      const int f = facets_.Best(facet_b_.data(), facet_g_.data(), c_t);
      if (f >= 0) {
        ++facet_tries_;
        facet_start_.assign(facets_.Basis(f), facets_.Basis(f) + m_);
        facet_tried_ = true;
        // The facet's basis is dual feasible for this unit: when its values are not feasible,
        // a few dual pivots lead from it to the optimum, fewer than from the hint or from a
        // single unit.
        started = simplex_.SetStart(lp_, facet_start_) || simplex_.SetDualStart(lp_, facet_start_);
        facet_hits_ += started ? 1 : 0;
        // The facet's duals priced every column for the unit that found it, and the dual pivots
        // keep them feasible: the basis is normally optimal already, so the certificate is tried
        // at once, before any pricing pass (its extended-precision pivots finish a basis that
        // the round-off left one step short). A basis it does not certify goes on to the solve.
        if (started && simplex_.Certify()) {
          *certified = true;
          return LpStatus::kOptimal;
        }
        started = false;
      }
    }
    // The hint (read only now: a unit that starts from a facet mostly needs none).
    const bool hinted = HintedStart(o);
    if (!started && hinted && worth_trying(hint_tries_, hint_hits_, 2)) {
      ++hint_tries_;
      started = simplex_.SetStart(lp_, start_);
      hint_hits_ += started ? 1 : 0;
    }
    simplex_.PreferColumns(preferred_);
    if (started) return simplex_.SolveFromStart();
    return StartBasis(&start_) ? simplex_.SolveFrom(lp_, start_) : simplex_.Solve(lp_);
  }

  // The basis suggested by unit o's hint in start_ (the radial variable, the hinted weights and
  // logicals, then the logicals of the remaining rows in order, as far as needed), and the
  // hinted weights in preferred_. False when there is no hint or it does not make m variables.
  bool HintedStart(int o) {
    preferred_.clear();
    const int32_t* hint = p_.StartUnits(o);
    if (hint == nullptr) return false;
    start_.assign(1, radial_);
    row_used_.assign(static_cast<size_t>(m_), 0);
    for (int k = 0; k < p_.basis_width; ++k) {
      const int32_t h = hint[k];
      int j = -1;
      if (h >= 0 && h < p_.n_ref && column_of_[h] >= 0) {
        j = column_of_[h];
        preferred_.push_back(j);
      } else if (h <= -2 && -2 - h < m_ && lp_.slack_sign[-2 - h] != 0) {
        row_used_[-2 - h] = 1;
        j = radial_ + 1 + (-2 - h);
      }
      if (j >= 0 && std::find(start_.begin(), start_.end(), j) == start_.end()) start_.push_back(j);
    }
    for (int i = 0; i < m_ && static_cast<int>(start_.size()) < m_; ++i) {
      if (!row_used_[i] && lp_.slack_sign[i] != 0) start_.push_back(radial_ + 1 + i);
    }
    return static_cast<int>(start_.size()) == m_;
  }

  // A feasible first basis from the one reference unit that does best on its own (the free
  // disposal hull's choice; under crs scaled to the least weight that reaches the unit's outputs,
  // or the most that its inputs allow): that weight, the radial variable in the row that limits
  // it, and the logicals of the other rows. It spares the programme its first phase. False when
  // no reference unit serves alone. The rows are taken one at a time over all columns (loops
  // that vectorise); ties go to the first column and the first row.
  bool StartBasis(std::vector<int>* start) {
    const Problem& p = p_;
    const bool input = p.orient == Orientation::kInput;
    const bool crs = conv_row_ < 0;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const int n = radial_;
    auto row_of = [&](int j) { return &matrix_[static_cast<size_t>(j) * stride_]; };
    // The radial rows with a positive value bound t; one with a negative value admits nothing.
    bool any_bound = false;
    for (int j = 0; j < p.n_var; ++j) {
      if (!p.IsRadial(j)) continue;
      if (observed_[j] < 0.0) return false;
      any_bound = any_bound || observed_[j] > 0.0;
    }
    if (!any_bound) return false;
    start_weight_.assign(static_cast<size_t>(n), 1.0);
    start_t_.assign(static_cast<size_t>(n), input ? -kInf : kInf);
    start_ok_.assign(static_cast<size_t>(n), 1);
    double* __restrict weight = start_weight_.data();
    double* __restrict t = start_t_.data();
    uint8_t* __restrict ok = start_ok_.data();
    if (crs) {
      // The weight: the largest v / a over the outputs the unit produces (each needs a > 0), or
      // the smallest over the inputs with a > 0; no such row leaves the column out.
      std::fill(weight, weight + n, input ? 0.0 : kInf);
      start_found_.assign(static_cast<size_t>(n), 0);
      uint8_t* __restrict found = start_found_.data();
      for (int j = 0; j < p.n_var; ++j) {
        const double* __restrict a = row_of(j);
        const double v = observed_[j];
        if (input && !p.IsInput(j) && v > 0.0) {
          for (int c = 0; c < n; ++c) {
            const bool positive = a[c] > 0.0;
            ok[c] &= static_cast<uint8_t>(positive);
            const double w = positive ? v / a[c] : 0.0;
            found[c] |= static_cast<uint8_t>(positive && w > weight[c]);
            weight[c] = positive && w > weight[c] ? w : weight[c];
          }
        } else if (!input && p.IsInput(j)) {
          for (int c = 0; c < n; ++c) {
            const bool positive = a[c] > 0.0;
            const double w = positive ? v / a[c] : kInf;
            found[c] |= static_cast<uint8_t>(positive && w < weight[c]);
            weight[c] = positive && w < weight[c] ? w : weight[c];
          }
        }
      }
      for (int c = 0; c < n; ++c) ok[c] &= found[c];
    }
    for (int j = 0; j < p.n_var; ++j) {
      const double* __restrict a = row_of(j);
      const double v = observed_[j];
      if (p.IsRadial(j)) {
        if (v > 0.0) {
          for (int c = 0; c < n; ++c) {
            const double ratio = weight[c] * a[c] / v;
            t[c] = (input ? ratio > t[c] : ratio < t[c]) ? ratio : t[c];
          }
        } else {  // v == 0: the column must not need the row (input) or must help it (output)
          for (int c = 0; c < n; ++c) {
            const double w = weight[c] * a[c];
            ok[c] &= static_cast<uint8_t>(input ? w == 0.0 : w >= 0.0);
          }
        }
      } else {
        for (int c = 0; c < n; ++c) {
          const double w = weight[c] * a[c];
          ok[c] &= static_cast<uint8_t>(p.IsInput(j) ? w <= v : w >= v);
        }
      }
    }
    int best = -1;
    for (int c = 0; c < n; ++c) {
      if (!ok[c]) continue;
      if (best < 0 || (input ? t[c] < t[best] : t[c] > t[best])) best = c;
    }
    if (best < 0) return false;
    // The rows that set the chosen column's radial value and its weight (the first of equals).
    int t_row = -1;
    double t_best = 0.0;
    int weight_row = conv_row_;
    double weight_best = input ? 0.0 : kInf;
    for (int j = 0; j < p.n_var; ++j) {
      const double a = row_of(j)[best];
      const double v = observed_[j];
      if (p.IsRadial(j) && v > 0.0) {
        const double ratio = weight[best] * a / v;
        if (t_row < 0 || (input ? ratio > t_best : ratio < t_best)) {
          t_best = ratio;
          t_row = j;
        }
      }
      if (crs && a > 0.0) {
        if (input && !p.IsInput(j) && v > 0.0 && v / a > weight_best) {
          weight_best = v / a;
          weight_row = j;
        } else if (!input && p.IsInput(j) && v / a < weight_best) {
          weight_best = v / a;
          weight_row = j;
        }
      }
    }
    start->clear();
    for (int i = 0; i < m_; ++i) {
      start->push_back(i == t_row ? radial_ : i == weight_row ? best : radial_ + 1 + i);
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
        size = std::max(
            {size, std::fabs(s), static_cast<long double>(xo != 0.0 ? std::fabs(xo) : p.scale[j])});
      } else {
        sum += ConvexitySlackSign(p.stype) * static_cast<long double>(out.slacks[p.n_var]);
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
  std::vector<int> columns_;       // reference unit of each weight column
  std::vector<int> column_of_;     // weight column of each reference unit, -1 when unusable
  std::vector<int> preferred_;     // the hinted columns of the unit being solved
  std::vector<uint8_t> row_used_;  // HintedStart: rows whose logical the hint names
  int hint_tries_ = 0;             // hinted bases tried in this block
  int hint_hits_ = 0;              // and found feasible
  FacetCache facets_;
  int facet_tries_ = 0;                              // facet bases tried in this block
  int facet_hits_ = 0;                               // and found feasible
  std::vector<double> facet_b_, facet_g_, facet_z_;  // the unit's b and g, an optimum's duals
  std::vector<int> facet_basis_;
  std::vector<int> facet_start_;  // the basis of the facet a unit starts from
  bool facet_tried_ = false;      // the unit started from a known facet (facet_start_)
  bool second_stage_ran_ = true;  // lp_'s costs and barred flags need setting afresh
  std::vector<double> matrix_;
  std::vector<const double*> rows_;  // the variable rows of matrix_
  std::vector<double> observed_;     // the unit's scaled values
  std::vector<int> start_;
  // StartBasis's work space, one entry per weight column.
  std::vector<double> start_weight_, start_t_;
  std::vector<uint8_t> start_ok_, start_found_;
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
  struct Seed {};
  void StartBlock(const Seed*) {}
  void TakeSeed(Seed&) const {}
  void Solve(int o, UnitResult& unit);

 private:
  const Problem& p_;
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
