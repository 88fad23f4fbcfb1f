// Dense revised simplex for linear programmes with few rows and many columns.
//
// The efficiency programmes have one row per variable plus a convexity row (a handful) and one
// column per reference unit (up to tens of thousands). The basis is therefore a small dense m x m
// matrix whose explicit inverse is kept and updated by elementary row operations after each pivot,
// and recomputed from scratch (Gauss-Jordan with partial pivoting) at regular intervals and before
// any result is accepted. The work per iteration is dominated by pricing the columns.
#ifndef EFFSOLVE_SRC_SIMPLEX_H_
#define EFFSOLVE_SRC_SIMPLEX_H_

#include <cstdint>
#include <vector>

namespace effsolve {

enum class LpStatus { kOptimal, kInfeasible, kUnbounded, kFailed };

// The programme  min c'x  s.t.  A x = b, x >= 0  with A = [D | L]. D holds `cols` dense structural
// columns, column-major with `rows` entries each (owned by the caller, who may rewrite a column
// between solves). L holds one logical column slack_sign[i] * e_i per row i: +1 for a <= row, -1
// for a >= row, 0 for an equality row (no logical). Variable indices: 0..cols-1 structural,
// cols + i the logical of row i.
struct LpModel {
  int rows = 0;
  int cols = 0;
  const double* matrix = nullptr;
  std::vector<double> cost;        // cols + rows entries
  std::vector<double> rhs;         // rows entries
  std::vector<int8_t> slack_sign;  // rows entries
  std::vector<uint8_t> barred;     // cols + rows entries: 1 = held at zero, never enters

  void Resize(int n_rows, int n_cols);
  int Variables() const { return cols + rows; }
};

// Tolerances on scaled data (every row of the efficiency programmes is scaled to values near 1).
struct SimplexTolerances {
  double primal = 1e-10;       // bound violation allowed to basic values during the iterations
  double primal_check = 1e-9;  // bound violation and residual accepted at the end
  double dual = 1e-10;         // a reduced cost below -dual makes a column attractive
  double dual_check = 1e-9;    // reduced-cost violation accepted at the end
  double infeasible = 1e-9;    // phase-one objective (per unit of |b|) above which b is unreachable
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

  // Re-solves after the costs changed, from the current basis, which must be primal feasible for
  // `lp` (as after an optimal Solve followed by FixVariable). Falls back to a full Solve.
  LpStatus Reoptimise(const LpModel& lp);

  // Removes variable j from the programme at its current value v: b -= v a_j and j is barred. If
  // j is basic, it is replaced in the basis by the column with the largest entry in its row of
  // B^-1 A (a pivot with step zero), so the rest of the solution is unchanged. False if j is basic
  // and no column can replace it.
  bool FixVariable(LpModel& lp, int j);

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

 private:
  enum class Phase { kOne, kTwo };
  struct Settings {
    bool bland = false;      // Bland's rule from the start
    bool harris = true;      // two-pass ratio test
    double pivot = 1e-9;     // smallest |alpha| accepted as a pivot
    bool candidates = true;  // price a short list of candidate columns first
  };

  void Bind(const LpModel& lp);
  void CrashBasis();
  bool Refactorise();
  void ComputePrimal();
  void ComputeDuals();
  double CostOf(int j) const;
  double ReducedCost(int j) const;
  void ColumnTimesInverse(int j, double* out) const;
  double RowTimesColumn(const double* row, int j) const;
  int Price();
  int FullPrice();
  int RatioTest(double* step);
  void Pivot(int position, int entering, double step);
  LpStatus RunPhase(Phase phase);
  LpStatus TwoPhases();
  LpStatus Attempts(bool from_current_basis);
  bool DriveOutArtificials();
  enum class Check { kOptimal, kNotOptimal, kInaccurate };
  Check CheckOptimal();
  LpStatus SolvePhaseTwo();
  template <typename Visit>
  void ScanReducedCosts(Visit visit) const;
  bool Eligible(int j) const;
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
  std::vector<double> factor_;
  std::vector<int> candidates_;
  int updates_ = 0;  // pivots since the last refactorisation
  bool bland_active_ = false;
  double objective_ = 0.0;
  double b_norm_ = 1.0;
  int iterations_ = 0;
  int recoveries_ = 0;
};

}  // namespace effsolve

#endif  // EFFSOLVE_SRC_SIMPLEX_H_
