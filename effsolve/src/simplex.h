// Dense revised simplex for linear programmes with few rows and many columns.
//
// The efficiency programmes have one row per variable plus a convexity row (a handful) and one
// column per reference unit (up to tens of thousands). The basis is therefore a small dense m x m
// matrix whose explicit inverse is kept and updated by elementary row operations after each pivot,
// and recomputed from scratch (Gauss-Jordan with partial pivoting) at regular intervals and before
// any result is accepted. The work per iteration is dominated by pricing the columns, so pricing
// is layered: a short list of the most attractive columns of the last wider pass, then a caller's
// candidate set of columns that earlier solves needed, and only when both are exhausted one pass
// over every column, which either finds more columns or proves the basis optimal. That pass runs
// over the matrix stored row by row, so the reduced costs of all columns are computed with
// contiguous, vectorisable loops.
#ifndef EFFSOLVE_SRC_SIMPLEX_H_
#define EFFSOLVE_SRC_SIMPLEX_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace effsolve {

// kInfeasible: a Farkas ray, checked in extended precision, shows that no point holds every row
// to the feasibility tolerance (Simplex::FarkasRay).
// kNearlyFeasible: no point holds the rows exactly, but no Farkas ray reaches beyond the
// feasibility tolerance: Simplex::MoveToNearPoint moves the right-hand sides by at most the
// tolerance each so that points hold them, and a solve of the moved programme gives the value.
// kBelowLimit: phase two reached a primal feasible basis whose objective lies below the limit set
// by Simplex::SetObjectiveLimit (so the optimum does too); the solve stops there.
enum class LpStatus { kOptimal, kInfeasible, kNearlyFeasible, kUnbounded, kFailed, kBelowLimit };

// The programme  min c'x  s.t.  A x = b, x >= 0  with A = [D | L]. D holds `cols` dense structural
// columns stored row by row: entry (i, j) at row_scale[i] * matrix[i * stride + j] * col_scale[j]
// (the matrix is owned by the caller, who may rewrite a column between solves; the factors let
// one stored matrix serve programmes scaled for each evaluated unit). The costs and values of the
// structural variables are those of the scaled columns. L holds one logical column slack_sign[i] *
// e_i per row i: +1 for a <= row, -1 for a >= row, 0 for an equality row (no logical). Variable
// indices: 0..cols-1 structural, cols + i the logical of row i.
struct LpModel {
  int rows = 0;
  int cols = 0;
  const double* matrix = nullptr;
  int stride = 0;                  // >= cols
  std::vector<double> cost;        // cols + rows entries
  std::vector<double> rhs;         // rows entries
  std::vector<int8_t> slack_sign;  // rows entries
  std::vector<uint8_t> barred;     // cols + rows entries: 1 = held at zero, never enters
  std::vector<double> row_scale;   // rows entries, positive; 1 after Resize
  std::vector<double> col_scale;   // cols entries, positive; 1 after Resize
  // No scaled structural entry |Entry(i, j)| exceeds this; infinity when the model does not say.
  // The pricing uses it to skip the round-off test of clearly attractive columns.
  double entry_bound = std::numeric_limits<double>::infinity();

  void Resize(int n_rows, int n_cols);
  int Variables() const { return cols + rows; }
  double Entry(int i, int j) const {
    return row_scale[i] * matrix[static_cast<size_t>(i) * stride + j] * col_scale[j];
  }
};

// A growing set of structural columns that a simplex prices before the rest. The solves append
// the columns that a pass over all columns found attractive, so the set gathers the columns that
// the programmes of a series of similar units need (for the efficiency programmes: the frontier
// units near those units).
class CandidateSet {
 public:
  // Empties the set for a programme of `cols` structural columns.
  void Reset(int cols);
  void Add(int j);
  void Assign(const CandidateSet& other);
  const std::vector<int>& Columns() const { return columns_; }
  int Size() const { return static_cast<int>(columns_.size()); }

 private:
  std::vector<int> columns_;
  std::vector<uint8_t> member_;
};

// Optimal bases that earlier programmes of a series reached, each with its m duals, without
// repeats, up to a capacity: the starts of later programmes of the series whose duals stay
// feasible (see the radial facets and the additive screening). The duals are stored row by row
// (dual i of every basis in one row), so that a bound over all the bases is formed in loops that
// vectorise.
class KnownBases {
 public:
  void Reset(int m, int capacity);
  int Rows() const { return m_; }
  int Size() const { return count_; }
  int Capacity() const { return capacity_; }
  const int* Basis(int f) const { return &bases_[static_cast<size_t>(f) * m_]; }
  // Dual i of every basis: basis f's at [f].
  const double* DualRow(int i) const { return &duals_[static_cast<size_t>(i) * capacity_]; }
  // Adds the basis (its m basic variables, in position order) and its duals unless a basis of
  // the same variables is known or the capacity is reached; true when added.
  bool Add(const double* duals, const int* basis);
  // The first of n bounds that agrees with the largest, `best`, to round-off (a relative 1e-10),
  // or -1: of bases whose bounds tie (the same vertex seen from several degenerate bases) the
  // first known is chosen, so that the choice does not turn on round-off.
  static int FirstNearBest(const double* bounds, int n, double best);

 private:
  int m_ = 0;
  int capacity_ = 0;
  int count_ = 0;
  std::vector<double> duals_;   // m rows of capacity_
  std::vector<int> bases_;      // Size() x m
  std::vector<uint64_t> keys_;  // a hash of each basis's sorted variables
  std::vector<int> key_;        // Add's work space
};

// Tolerances on scaled data (every row of the efficiency programmes is scaled to values near 1).
struct SimplexTolerances {
  double primal = 1e-10;       // bound violation allowed to basic values during the iterations
  double primal_check = 1e-9;  // bound violation and residual accepted at the end
  double dual = 1e-10;         // a reduced cost below -dual makes a column attractive
  double dual_check = 1e-9;    // reduced-cost violation accepted at the end
  double certify = 1e-11;      // bound and reduced-cost violation accepted by Certify
  // A row may miss its right-hand side by this much (rows are scaled so that the unit's own
  // values are near 1): a programme with a point that holds every row to it has a value, and only
  // a Farkas ray beyond it makes a programme infeasible.
  double feasibility = 1e-9;
};

// Stores the double v, widened exactly, in the x87 extended-precision slot *out with integer
// stores (the 80-bit floating-point store is slow); NaNs keep their payload. For the x87 format
// of long double only.
inline void StoreExtended(double v, long double* out) {
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended precision");
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mantissa = 0;
  uint16_t top = sign;
  if (exponent == 0x7FF) {  // infinity or NaN
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
    top |= 0x7FFF;
  } else if (exponent != 0) {  // normal: the explicit integer bit, the exponent rebiased
    mantissa = (uint64_t{1} << 63) | (fraction << 11);
    top |= static_cast<uint16_t>(exponent - 1023 + 16383);
  } else if (fraction != 0) {                         // subnormal: normal in extended precision
    const int high = 63 - __builtin_clzll(fraction);  // fraction = 1.x times 2^high
    mantissa = fraction << (63 - high);
    top |= static_cast<uint16_t>(high - 1074 + 16383);
  }
  unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
  std::memcpy(bytes, &mantissa, sizeof mantissa);
  std::memcpy(bytes + sizeof mantissa, &top, sizeof top);
}

// An LU factorisation with partial pivoting in extended precision of a small dense matrix, for
// the checks that certify a basis: one factorisation solves with the matrix and its transpose.
class ExtendedLu {
 public:
  // Factors the m x m row-major matrix `a` in place; `a` must outlive the solves. False when the
  // matrix is singular.
  bool Factor(int m, std::vector<long double>& a);
  void Solve(std::vector<long double>& r) const;            // M z = r, z in r
  void SolveTransposed(std::vector<long double>& r) const;  // M' z = r, z in r

 private:
  int m_ = 0;
  const std::vector<long double>* a_ = nullptr;
  std::vector<int> pivot_;
};

class Simplex {
 public:
  Simplex() = default;

  // Solves from a crash basis (logicals where they are feasible, artificials elsewhere) by two
  // phases. If a phase fails (iteration limit, singular basis, a final check that does not hold),
  // the solve is repeated with stricter settings: refactorised basis and Dantzig pricing, then a
  // fresh crash basis with Bland's rule and a strict pivot threshold. kFailed only after all.
  LpStatus Solve(const LpModel& lp);

  // Solves from the basis made of the `rows` variables in `start` when it is nonsingular and
  // primal feasible (a warm start), else as Solve.
  LpStatus SolveFrom(const LpModel& lp, const std::vector<int>& start);

  // Makes the `rows` variables in `start` the basis when they form a nonsingular, primal feasible
  // one (true; SolveFromStart then solves from it), else false: a cheap test of a guessed basis
  // before the caller falls back to another start.
  bool SetStart(const LpModel& lp, const std::vector<int>& start);
  LpStatus SolveFromStart();

  // Makes the `rows` variables in `start` the basis when they form a nonsingular basis whose
  // duals are feasible (no column attractive beyond the tolerance and its round-off), and moves
  // it by dual simplex pivots until it is primal feasible as well (true; SolveFromStart then
  // solves from it, which normally takes one pricing pass that finds it optimal); a basis that
  // is primal feasible already is taken as SetStart takes it. False when the
  // basis is singular or not dual feasible, or the pivots do not end at a primal feasible basis
  // within a few steps (a programme without a feasible point ends so too): the caller falls back
  // to another start. A dual feasible basis comes, for instance, from the optimum of a programme
  // that differs only in its right-hand side.
  bool SetDualStart(const LpModel& lp, const std::vector<int>& start);

  // Re-solves after the costs changed, from the current basis, which must be primal feasible for
  // `lp` (as after an optimal Solve followed by FixVariable). Falls back to a full Solve.
  LpStatus Reoptimise(const LpModel& lp);

  // Removes variable j from the programme at its current value v: b -= v a_j and j is barred. If
  // j is basic, it is replaced in the basis by the column with the largest entry in its row of
  // B^-1 A (a pivot with step zero), so the rest of the solution is unchanged. False if j is basic
  // and no column can replace it.
  bool FixVariable(LpModel& lp, int j);

  // Checks the final basis of the last solve independently, in extended precision: its primal
  // values (B x = b solved afresh) within the bounds, no artificial above zero, and every column's
  // reduced cost (from B'y = c_B) non-negative beyond the tolerance and the round-off of its
  // terms. On success the values and duals below are the extended-precision ones, rounded.
  bool Certify();

  // The Farkas ray of the last kInfeasible verdict: f with f . a_j >= 0 for every column of the
  // programme and f . b below minus the feasibility tolerance times the sum of |f_i| (both in
  // extended precision, to round-off); empty after other verdicts.
  const std::vector<double>& FarkasRay() const { return farkas_; }

  // After kNearlyFeasible: moves lp's right-hand sides (lp being the programme just solved) by at
  // most the feasibility tolerance each: by the tolerance in the direction the phase-one ray
  // needs (which leaves points with a margin when no other ray blocks them), or onto the point
  // phase one found. False after other verdicts.
  bool MoveToNearPoint(LpModel& lp) const;

  // Solution of the last successful solve.
  double Value(int j) const;
  double RowDual(int i) const { return y_[i]; }
  double Objective() const { return objective_; }
  int Rows() const { return m_; }
  int BasicVariable(int position) const { return basis_[position]; }
  bool IsArtificial(int j) const { return j >= n_ + m_; }

  int Iterations() const { return iterations_; }
  int Recoveries() const { return recoveries_; }

  SimplexTolerances& Tolerances() { return tol_; }

  // Later solves stop with kBelowLimit at a primal feasible basis (checked on a fresh
  // factorisation) whose objective is below `limit`: enough for a caller that only asks whether
  // the optimum is. Objective() is then that basis's objective. Minus infinity: no limit.
  void SetObjectiveLimit(double limit) { objective_limit_ = limit; }

  // Columns to price before the others in later solves (null: none); the set grows as described
  // above and must outlive those solves.
  void UseCandidates(CandidateSet* set) { candidate_set_ = set; }

  // Structural columns that the next solve prices first, before the short list and the
  // candidate set, while any of them is attractive: a caller's guess at the optimal basis (for
  // instance the optimum of a similar programme). Used by the next solve's first phase two.
  void PreferColumns(const std::vector<int>& columns) { preferred_ = columns; }

  // With `on`, the caller certifies every optimum it takes (Certify), so the first, fast attempt
  // of a solve ends phase two at the first basis that a pricing pass finds optimal, without the
  // double-precision checks on a fresh factorisation: Certify repeats them in extended precision
  // (and finishes the basis with a few extended-precision pivots where the pass erred). The
  // stricter attempts of the ladder keep their checks. A caller whose Certify fails solves again
  // with this off.
  void SetCertifiedByCaller(bool on) { certified_by_caller_ = on; }

  // For tests of the recovery path: the first `count` attempts of each later solve give up at
  // once, as a numerical failure would make them, so the stricter attempts must find the answer.
  void FailFirstAttemptsForTesting(int count) { fail_attempts_ = count; }

 private:
  enum class Phase { kOne, kTwo };
  struct Settings {
    bool bland = false;      // Bland's rule from the start
    bool harris = true;      // two-pass ratio test
    double pivot = 1e-9;     // smallest |alpha| accepted as a pivot
    bool candidates = true;  // price a short list of candidate columns first
  };

  void Bind(const LpModel& lp);
  bool PlaceBasis(const LpModel& lp, const std::vector<int>& start);
  void CrashBasis();
  bool Refactorise();
  void ComputePrimal();
  void ComputeDuals();
  double CostOf(int j) const;
  double ReducedCost(int j) const;
  void ColumnTimesInverse(int j, double* out) const;
  double RowTimesColumn(const double* row, int j) const;
  int CombineRows(const double* w, const double* base, double* out,
                  double threshold = -std::numeric_limits<double>::infinity(),
                  uint8_t* flags = nullptr) const;
  double StructuralReducedCost(int j) const;
  double DualTermSize(int j) const;
  double DualSizeBound() const;
  bool Attractive(int j, double d, double threshold, double size_bound) const;
  void KeepBest(int j, double d);
  int TakeShortList();
  int Price();
  int PriceCandidateSet();
  int FullPrice();
  int RatioTest(double* step);
  int SmallPivotRatioTest(double* step) const;
  void Pivot(int position, int entering, double step);
  LpStatus RunPhase(Phase phase);
  LpStatus TwoPhases();
  LpStatus Attempts(bool from_current_basis);
  bool DriveOutArtificials();
  bool BelowLimit();
  enum class Check { kOptimal, kNotOptimal, kInaccurate };
  enum class Verdict { kFeasible, kInfeasible, kNearlyFeasible, kUnproved };
  bool ExtendedOptimum(bool* changed);
  Verdict DecideInfeasible();
  Check CheckOptimal();
  LpStatus SolvePhaseTwo();
  template <typename Visit>
  void ScanReducedCosts(double threshold, Visit visit);
  bool Eligible(int j) const;
  // Phase two may end without the final double-precision checks (SetCertifiedByCaller, first
  // attempt only).
  bool FastEnd() const { return certified_by_caller_ && settings_.candidates && !bland_active_; }
  double UpperBound(int position) const;

  const LpModel* lp_ = nullptr;
  int m_ = 0;
  int n_ = 0;  // structural columns
  Phase phase_ = Phase::kOne;
  Settings settings_;
  SimplexTolerances tol_;

  // Basis: basis_[p] is the variable at position p, where_[j] its position or -1. Variables
  // n_ + m_ + i are the artificials art_sign_[i] * e_i.
  std::vector<int> basis_;
  std::vector<int> where_;
  std::vector<double> art_sign_;
  std::vector<double> binv_;  // B^-1, row-major; row p belongs to basis position p
  std::vector<double> xb_;
  std::vector<double> y_;
  std::vector<double> alpha_;
  std::vector<double> work_;
  mutable std::vector<double> column_;  // one structural column gathered from the row-wise matrix
  std::vector<double> factor_;
  mutable std::vector<double> reduced_;  // d_j of the structural columns after a full pass
  std::vector<double> pivot_row_;        // SetDualStart: minus row p of B^-1 A, structural columns
  std::vector<double> dual_ratio_;       // SetDualStart: the ratio test's work space
  mutable std::vector<uint8_t> below_;   // flags of the columns below the pricing threshold, n_ + 8
  mutable std::vector<const double*> group_rows_;  // CombineRows: the rows with non-zero weight
  mutable std::vector<double> group_weights_;      // and their weights
  std::vector<long double> ext_matrix_, ext_x_, ext_y_, ext_v_;  // Certify's work space
  ExtendedLu ext_lu_;                                            // of ext_matrix_
  // reduced_ holds the reduced costs of basis priced_basis_ for the programme's own costs, from
  // the duals priced_y_ (set by a pricing pass that found the basis optimal; cleared by anything
  // that may change the basis, the costs or reduced_).
  bool priced_ = false;
  std::vector<int> priced_basis_;
  std::vector<double> priced_y_;
  std::vector<double> farkas_;
  std::vector<double> near_shift_;  // kNearlyFeasible: row i of phase one's point is b_i - shift_i
  std::vector<int> candidates_;     // short list of the last wider pass, most attractive first
  std::vector<int> preferred_;      // PreferColumns: the next phase two's first short list
  std::pair<double, int> best_[4];
  int best_count_ = 0;
  CandidateSet* candidate_set_ = nullptr;
  bool proved_by_full_pass_ = false;
  bool fresh_factor_ = false;  // B^-1 was computed from scratch for the current basis  // a full
                               // pass on fresh duals found nothing attractive
  int fail_attempts_ = 0;
  bool certified_by_caller_ = false;
  bool start_set_ = false;   // SetStart found its basis usable
  bool dual_start_ = false;  // and SetDualStart moved it there by pivots on the updated inverse
  int updates_ = 0;          // pivots since the last refactorisation
  bool bland_active_ = false;
  double objective_ = 0.0;
  double objective_limit_ = -std::numeric_limits<double>::infinity();
  double b_norm_ = 1.0;
  int iterations_ = 0;
  int recoveries_ = 0;
};

}  // namespace effsolve

#endif  // EFFSOLVE_SRC_SIMPLEX_H_
