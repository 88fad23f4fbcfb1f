/*
 * Builds small linear programmes with GLPK that serve as reference answers for DEA-style
 * efficiency measures: two-stage radial, additive, cost, directional, revenue, SBM and profit.
 * Each public function sizes a GlpkLp, fills coefficient triplets and row and column bounds from
 * the observed data, the reference set, the stype string and the per-variable fixed flags, then
 * solves with the floating-point or the exact simplex. Variables are indexed inputs first (j <
 * n_inp), then outputs, and the convexity row, when present, comes after the variable rows. GlpkLp
 * loads its matrix only on the first solve, so every Set must come before it, while bounds and
 * objective may still change between solves, as GlpkRadial does.
 */
#include "oracle.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>

namespace effsolve_test {
namespace {

// Builds a GLPK problem from triplets and solves it with automatic scaling and tight tolerances;
// with the defaults GLPK accepts answers about 1e-7 from the optimum, and wrong ones on badly
// scaled data.
class GlpkLp {
 public:
  GlpkLp(int rows, int cols) : lp_(glp_create_prob()) {
    glp_term_out(GLP_OFF);
    glp_add_rows(lp_, rows);
    glp_add_cols(lp_, cols);
    // Every column starts nonnegative with no upper bound; FixColumn and FreeColumn override this
    // per column.
    for (int c = 1; c <= cols; ++c) glp_set_col_bnds(lp_, c, GLP_LO, 0.0, 0.0);
    // glp_load_matrix reads its triplet arrays from index 1, so each vector gets a dummy entry at
    // index 0.
    ia_.push_back(0);
    ja_.push_back(0);
    ar_.push_back(0.0);
  }
  ~GlpkLp() { glp_delete_prob(lp_); }
  GlpkLp(const GlpkLp&) = delete;
  GlpkLp& operator=(const GlpkLp&) = delete;

  // Rows and columns are 0-based here.
  void Set(int row, int col, double value) {
    // Zero coefficients are dropped, so a zero ConvexitySlack or direction entry adds nothing.
    // glp_load_matrix does not accept duplicate (row, col) pairs, so each pair may be Set only
    // once.
    if (value == 0.0) return;
    ia_.push_back(row + 1);
    ja_.push_back(col + 1);
    ar_.push_back(value);
  }
  // For GLP_UP and GLP_LO, GLPK ignores the unused bound argument, so 0.0 there is only a
  // placeholder.
  void RowEqual(int row, double b) { glp_set_row_bnds(lp_, row + 1, GLP_FX, b, b); }
  void RowAtMost(int row, double b) { glp_set_row_bnds(lp_, row + 1, GLP_UP, 0.0, b); }
  void RowAtLeast(int row, double b) { glp_set_row_bnds(lp_, row + 1, GLP_LO, b, 0.0); }
  void FixColumn(int col, double v) { glp_set_col_bnds(lp_, col + 1, GLP_FX, v, v); }
  void FreeColumn(int col) { glp_set_col_bnds(lp_, col + 1, GLP_FR, 0.0, 0.0); }
  void Objective(int col, double c) { glp_set_obj_coef(lp_, col + 1, c); }
  // Stops the floating-point simplex (an error) after this many iterations: on near-identical
  // units it can stall for a long time.
  void LimitIterations(int limit) { iteration_limit_ = limit; }
  void Maximise(bool max) { glp_set_obj_dir(lp_, max ? GLP_MAX : GLP_MIN); }
  double Value(int col) const { return glp_get_col_prim(lp_, col + 1); }
  double ColumnDual(int col) const { return glp_get_col_dual(lp_, col + 1); }

  // The floating-point simplex, then the exact one from its basis (from the standard basis when
  // the first gave up).
  Status SolveExact(double* value) {
    double ignored = 0.0;
    // When the floating-point run fails, the basis is reset to the standard one before glp_exact
    // runs. The first run's value is not kept, because Result reads it again after the exact run.
    if (Solve(&ignored) == Status::kError) glp_std_basis(lp_);
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    // A nonzero return means glp_exact could not run. Infeasible or unbounded outcomes still
    // return 0 and are classified by Result.
    if (glp_exact(lp_, &parm) != 0) return Status::kError;
    return Result(value);
  }

  Status Solve(double* value) {
    // The matrix is loaded and scaled only once, so a later Solve reuses it together with the
    // current basis. Set calls made after the first solve are never loaded.
    if (!loaded_) {
      // The element count excludes the dummy entry at index 0.
      glp_load_matrix(lp_, static_cast<int>(ia_.size()) - 1, ia_.data(), ja_.data(), ar_.data());
      glp_scale_prob(lp_, GLP_SF_AUTO);
      loaded_ = true;
    }
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    // Both tolerances are tightened from GLPK's default of 1e-7.
    parm.tol_bnd = 1e-9;
    parm.tol_dj = 1e-9;
    parm.it_lim = iteration_limit_;
    // A nonzero return, for example when the iteration limit is reached, gives kError and leaves
    // *value unwritten.
    if (glp_simplex(lp_, &parm) != 0) return Status::kError;
    return Result(value);
  }

 private:
  // The objective value is written whatever the status is, so callers must check the returned
  // Status first. Only GLP_OPT counts as optimal; feasible-but-not-optimal and undefined solutions
  // map to kError.
  Status Result(double* value) const {
    *value = glp_get_obj_val(lp_);
    switch (glp_get_status(lp_)) {
      case GLP_OPT:
        return Status::kOptimal;
      case GLP_NOFEAS:
        return Status::kInfeasible;
      case GLP_UNBND:
        return Status::kUnbounded;
      default:
        return Status::kError;
    }
  }

  glp_prob* lp_;
  std::vector<int> ia_;
  std::vector<int> ja_;
  std::vector<double> ar_;
  bool loaded_ = false;
  // Effectively unlimited until LimitIterations is called.
  int iteration_limit_ = 1 << 30;
};

// Any other stype string adds no convexity row.
bool Convex(const std::string& stype) {
  return stype == "vrs" || stype == "nirs" || stype == "ndrs";
}
// The sign of the convexity row's slack column: sum lambda + s = 1 (nirs), sum lambda - s = 1
// (ndrs); 0 when the row has none.
double ConvexitySlack(const std::string& stype) {
  return stype == "nirs" ? 1.0 : stype == "ndrs" ? -1.0 : 0.0;
}

// The rows of unit o's radial programme against `ref` (columns: t, lambda_r, s_j, (nirs)
// convexity slack): each variable's row, with t on the radial ones, and the convexity row.
void SetRadialRows(GlpkLp& lp, const Data& obs, int o, const Data& ref, const std::string& stype,
                   bool input, const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  const int first_slack = 1 + ref.rows;
  for (int j = 0; j < n_var; ++j) {
    const bool is_input = j < obs.n_inp;
    // A variable is radial when it is not fixed and lies on the oriented side: inputs under input
    // orientation, outputs otherwise.
    const bool radial = !fixed[j] && (input ? is_input : !is_input);
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, 1 + r, ref.At(r, j));
    // With s_j >= 0, an input row reads sum lambda x + s = rhs and an output row reads sum lambda
    // y - s = rhs.
    lp.Set(j, first_slack + j, is_input ? 1.0 : -1.0);
    if (radial) {
      // A radial row moves t times the unit's value to the left, giving a right-hand side of 0.
      // For example, input x_o = 4 under input orientation puts -4 on t. A non-radial row equals
      // the unit's own value.
      lp.Set(j, 0, -obs.At(o, j));
      lp.RowEqual(j, 0.0);
    } else {
      lp.RowEqual(j, obs.At(o, j));
    }
  }
  if (Convex(stype)) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, 1 + r, 1.0);
    // For vrs, ConvexitySlack is 0 and Set drops the entry, so the row is sum lambda = 1. Under
    // nirs or ndrs the slack uses column first_slack + n_var, which exists only in those cases.
    lp.Set(n_var, first_slack + n_var, ConvexitySlack(stype));
    lp.RowEqual(n_var, 1.0);
  }
}

}  // namespace

// Columns: t, lambda_r, s_j, (nirs) convexity slack. Rows: variables, (vrs, nirs) convexity.
OracleResult GlpkRadial(const Data& obs, int o, const Data& ref, const std::string& stype,
                        bool input, const std::vector<int32_t>& fixed,
                        const std::vector<double>& scales) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  const int n_rows = n_var + (convex ? 1 : 0);
  const int first_slack = 1 + ref.rows;
  // For example, 2 reference units, 3 variables and nirs give 1 + 2 + 3 + 1 = 7 columns.
  const int n_cols = first_slack + n_var + (ConvexitySlack(stype) != 0.0 ? 1 : 0);
  GlpkLp lp(n_rows, n_cols);
  SetRadialRows(lp, obs, o, ref, stype, input, fixed);
  lp.Objective(0, 1.0);
  lp.Maximise(!input);
  OracleResult result;
  // First phase optimises t alone: minimised for input orientation, maximised for output
  // orientation.
  result.status = lp.Solve(&result.value);
  if (result.status != Status::kOptimal) return result;
  // Second phase: t is pinned at its optimum and the scaled slack sum is maximised on the already
  // loaded matrix, starting from the current basis. Slacks of fixed variables stay out of the
  // objective.
  lp.FixColumn(0, result.value);
  lp.Objective(0, 0.0);
  for (int j = 0; j < n_var; ++j) {
    if (!fixed[j]) lp.Objective(first_slack + j, 1.0 / scales[j]);
  }
  lp.Maximise(true);
  const Status second = lp.Solve(&result.slack_total);
  // An unbounded slack phase is reported through slack_unbounded while status stays optimal; any
  // other failure turns the whole result into kError.
  if (second == Status::kUnbounded) {
    result.slack_unbounded = true;
  } else if (second != Status::kOptimal) {
    result.status = Status::kError;
  }
  return result;
}

// Builds the radial programme in inequality form without slack columns. Under nirs and ndrs the
// convexity slack is replaced by a <= 1 or >= 1 row.
OracleResult RadialFirstStage(const Data& obs, int o, const Data& ref, const std::string& stype,
                              bool input, const std::vector<int32_t>& fixed, bool exact) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  const int n_rows = n_var + (convex ? 1 : 0);
  GlpkLp lp(n_rows, 1 + ref.rows);
  for (int j = 0; j < n_var; ++j) {
    const bool is_input = j < obs.n_inp;
    const bool radial = !fixed[j] && (input ? is_input : !is_input);
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, 1 + r, ref.At(r, j));
    if (radial) {
      lp.Set(j, 0, -obs.At(o, j));
      // Radial rows are sum lambda x - t x_o <= 0 for inputs and sum lambda y - t y_o >= 0 for
      // outputs.
      is_input ? lp.RowAtMost(j, 0.0) : lp.RowAtLeast(j, 0.0);
    } else {
      is_input ? lp.RowAtMost(j, obs.At(o, j)) : lp.RowAtLeast(j, obs.At(o, j));
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, 1 + r, 1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 1.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 1.0);
    } else {
      lp.RowEqual(n_var, 1.0);
    }
  }
  lp.Objective(0, 1.0);
  lp.Maximise(!input);
  // For example, 3 variables, vrs and 10 reference units allow 50 * (4 + 10) = 700 iterations.
  lp.LimitIterations(50 * (n_rows + ref.rows));
  OracleResult result;
  // With exact set, the rational simplex runs after a floating-point warm start.
  result.status = exact ? lp.SolveExact(&result.value) : lp.Solve(&result.value);
  return result;
}

// Columns: t, lambda_r, s_j, (nirs) convexity slack; t fixed.
OracleResult RadialSecondStage(const Data& obs, int o, const Data& ref, const std::string& stype,
                               bool input, const std::vector<int32_t>& fixed,
                               const std::vector<double>& scales, double t, bool exact) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  const int n_rows = n_var + (convex ? 1 : 0);
  const int first_slack = 1 + ref.rows;
  const int n_cols = first_slack + n_var + (ConvexitySlack(stype) != 0.0 ? 1 : 0);
  GlpkLp lp(n_rows, n_cols);
  SetRadialRows(lp, obs, o, ref, stype, input, fixed);
  for (int j = 0; j < n_var; ++j) {
    if (!fixed[j]) lp.Objective(first_slack + j, 1.0 / scales[j]);
  }
  // t is held at the caller's value, so only lambda and the slacks move. The objective is the sum
  // of the unfixed slacks weighted by 1 / scales[j].
  lp.FixColumn(0, t);
  lp.Maximise(true);
  lp.LimitIterations(50 * (n_rows + ref.rows));
  OracleResult result;
  result.status = exact ? lp.SolveExact(&result.slack_total) : lp.Solve(&result.slack_total);
  // value reports the given t rather than anything solved here.
  result.value = t;
  // The reduced cost of the pinned t column is the rate at which the optimal slack sum changes
  // with t.
  result.t_dual = lp.ColumnDual(0);
  return result;
}

// Columns: lambda_r, s_j, (nirs) convexity slack.
OracleResult GlpkAdditive(const Data& obs, int o, const std::string& stype,
                          const std::vector<double>& scales, bool exact) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  // There is no t column: the lambda columns take indices 0 to rows - 1, and obs itself is the
  // reference set.
  const int n_cols = obs.rows + n_var + (ConvexitySlack(stype) != 0.0 ? 1 : 0);
  GlpkLp lp(n_var + (convex ? 1 : 0), n_cols);
  for (int j = 0; j < n_var; ++j) {
    for (int r = 0; r < obs.rows; ++r) lp.Set(j, r, obs.At(r, j));
    // Rows are sum lambda x + s = x_o for inputs and sum lambda y - s = y_o for outputs. Every
    // slack, fixed or not, is weighted 1 / scales[j].
    lp.Set(j, obs.rows + j, j < obs.n_inp ? 1.0 : -1.0);
    lp.RowEqual(j, obs.At(o, j));
    lp.Objective(obs.rows + j, 1.0 / scales[j]);
  }
  if (convex) {
    for (int r = 0; r < obs.rows; ++r) lp.Set(n_var, r, 1.0);
    // The convexity slack takes the last column.
    if (ConvexitySlack(stype) != 0.0) lp.Set(n_var, n_cols - 1, ConvexitySlack(stype));
    lp.RowEqual(n_var, 1.0);
  }
  lp.Maximise(true);
  lp.LimitIterations(50 * (n_var + 1 + obs.rows));
  OracleResult result;
  result.status = exact ? lp.SolveExact(&result.value) : lp.Solve(&result.value);
  return result;
}

// Columns: lambda_r, x_j (all inputs; fixed ones held at x_o). Rows: inputs, outputs, convexity.
OracleResult GlpkCost(const Data& obs, int o, const std::vector<double>& prices, const Data& ref,
                      const std::string& stype, const std::vector<int32_t>& fixed, bool exact) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  // Maximise is never called, so GLPK's default minimisation applies and the value is the minimum
  // cost.
  GlpkLp lp(n_var + (convex ? 1 : 0), ref.rows + obs.n_inp);
  for (int j = 0; j < n_var; ++j) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, r, ref.At(r, j));
    if (j < obs.n_inp) {
      // Input rows read sum lambda x - x_j <= 0, so x_j is the chosen input level. Fixed inputs
      // are pinned at x_o and carry no price.
      lp.Set(j, ref.rows + j, -1.0);
      lp.RowAtMost(j, 0.0);
      if (fixed[j]) {
        lp.FixColumn(ref.rows + j, obs.At(o, j));
      } else {
        lp.Objective(ref.rows + j, prices[j]);
      }
    } else {
      // Output rows get no extra column: sum lambda y >= y_o.
      lp.RowAtLeast(j, obs.At(o, j));
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, r, 1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 1.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 1.0);
    } else {
      lp.RowEqual(n_var, 1.0);
    }
  }
  lp.LimitIterations(50 * (n_var + 1 + ref.rows + obs.n_inp));
  OracleResult result;
  result.status = exact ? lp.SolveExact(&result.value) : lp.Solve(&result.value);
  return result;
}

// Columns: b (free), lambda_r. Rows: variables (fixed ones without b), convexity.
OracleResult GlpkDirectional(const Data& obs, int o, const std::vector<double>& direction,
                             const Data& ref, const std::string& stype,
                             const std::vector<int32_t>& fixed, bool exact) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  GlpkLp lp(n_var + (convex ? 1 : 0), 1 + ref.rows);
  // The b column is free, so b may be negative.
  lp.FreeColumn(0);
  for (int j = 0; j < n_var; ++j) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, 1 + r, ref.At(r, j));
    // Fixed variables get a zero direction, so Set drops their b entry and their rows become plain
    // bounds at the unit's value.
    const double g = fixed[j] ? 0.0 : direction[j];
    if (j < obs.n_inp) {
      // Input rows read sum lambda x + b g <= x_o. For example, g = 2 and x_o = 10 with b = 1
      // require sum lambda x <= 8.
      lp.Set(j, 0, g);
      lp.RowAtMost(j, obs.At(o, j));
    } else {
      // Output rows read sum lambda y - b g >= y_o.
      lp.Set(j, 0, -g);
      lp.RowAtLeast(j, obs.At(o, j));
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, 1 + r, 1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 1.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 1.0);
    } else {
      lp.RowEqual(n_var, 1.0);
    }
  }
  lp.Objective(0, 1.0);
  lp.Maximise(true);
  lp.LimitIterations(50 * (n_var + 1 + ref.rows));
  OracleResult result;
  result.status = exact ? lp.SolveExact(&result.value) : lp.Solve(&result.value);
  return result;
}

// Columns: lambda_r, y_k (the outputs). Rows: inputs, outputs (fixed ones at y_o), convexity.
OracleResult GlpkRevenue(const Data& obs, int o, const std::vector<double>& prices, const Data& ref,
                         const std::string& stype, const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  GlpkLp lp(n_var + (convex ? 1 : 0), ref.rows + obs.n_out);
  for (int j = 0; j < n_var; ++j) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, r, ref.At(r, j));
    if (j < obs.n_inp) {
      lp.RowAtMost(j, obs.At(o, j));
    } else {
      // Output columns follow the lambda columns and are counted from the first output, so prices
      // use the same offset.
      const int col = ref.rows + (j - obs.n_inp);
      lp.Set(j, col, -1.0);
      // sum lambda y - y_k >= 0 bounds each revenue-bearing output by the reference combination.
      lp.RowAtLeast(j, 0.0);
      if (fixed[j]) {
        lp.FixColumn(col, obs.At(o, j));
      } else {
        lp.Objective(col, prices[j - obs.n_inp]);
      }
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, r, 1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 1.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 1.0);
    } else {
      lp.RowEqual(n_var, 1.0);
    }
  }
  lp.Maximise(true);
  lp.LimitIterations(50 * (n_var + 1 + ref.rows + obs.n_out));
  OracleResult result;
  // There is no exact flag here: the rational simplex is always used.
  result.status = lp.SolveExact(&result.value);
  return result;
}

// Columns: t, lambda_r, one slack per variable in the measure. Rows: variables, convexity (times
// t), and the normalisation t + (1/s) sum s+_k / y_ok = 1 (the oriented forms: t = 1).
OracleResult GlpkSbm(const Data& obs, int o, const Data& ref, const std::string& stype,
                     const std::string& form, const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  // inputsaving counts only inputs, outputincreasing counts only outputs, and any other form
  // counts both.
  const bool inputs_count = form != "outputincreasing";
  const bool outputs_count = form != "inputsaving";
  std::vector<int> slack_col(n_var, -1);
  int cols = 1 + ref.rows, m = 0, s = 0;
  for (int j = 0; j < n_var; ++j) {
    if (fixed[j]) continue;
    // A counted input gets a slack only when x_o > 0, since its objective weight divides by x_o. A
    // counted output gets one in every case. m and s count input and output slacks.
    if (j < obs.n_inp ? inputs_count && obs.At(o, j) > 0.0 : outputs_count) {
      slack_col[j] = cols++;
      ++(j < obs.n_inp ? m : s);
    }
  }
  const int norm_row = n_var + (convex ? 1 : 0);
  GlpkLp lp(norm_row + 1, cols);
  for (int j = 0; j < n_var; ++j) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, 1 + r, ref.At(r, j));
    // Every row, slack or not, gets -v_oj on t, so all variable rows scale with t.
    lp.Set(j, 0, -obs.At(o, j));
    const bool input = j < obs.n_inp;
    if (slack_col[j] >= 0) {
      lp.Set(j, slack_col[j], input ? 1.0 : -1.0);
      lp.RowEqual(j, 0.0);
      // Each input slack is weighted -1/(m x_oj). Under nonoriented, adding t gives t - (1/m) sum
      // s-/x_o, which is minimised.
      if (input) lp.Objective(slack_col[j], -1.0 / (m * obs.At(o, j)));
      if (!input && form == "nonoriented") lp.Set(norm_row, slack_col[j], 1.0 / (s * obs.At(o, j)));
      if (!input && form == "outputincreasing")
        lp.Objective(slack_col[j], 1.0 / (s * obs.At(o, j)));
    } else if (input) {
      lp.RowAtMost(j, 0.0);
    } else {
      lp.RowAtLeast(j, 0.0);
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, 1 + r, 1.0);
    // The convexity row is scaled by t: sum lambda - t is compared with 0.
    lp.Set(n_var, 0, -1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 0.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 0.0);
    } else {
      lp.RowEqual(n_var, 0.0);
    }
  }
  // The oriented forms' normalisation row is t = 1.
  lp.Set(norm_row, 0, 1.0);
  lp.RowEqual(norm_row, 1.0);
  if (form == "nonoriented") lp.Objective(0, 1.0);
  // Every form is minimised except outputincreasing.
  lp.Maximise(form == "outputincreasing");
  lp.LimitIterations(50 * (cols + norm_row + 1));
  OracleResult result;
  // GLPK's floating-point simplex: its exact one (5.0) stops at a degenerate vertex above the
  // optimum on some of these programmes (rows with zero right-hand sides).
  result.status = lp.Solve(&result.value);
  if (result.status != Status::kOptimal) return result;
  // The input-saving objective leaves out the constant 1. For example, an optimum of -0.25 becomes
  // 0.75.
  if (form == "inputsaving") result.value += 1.0;
  // For example, a maximised output slack sum of 0.25 gives 1 / 1.25 = 0.8.
  if (form == "outputincreasing") result.value = 1.0 / (1.0 + result.value);
  return result;
}

// Columns: lambda_r, then one per variable (x_j, y_k). Rows: each variable, convexity.
OracleResult GlpkProfit(const Data& obs, int o, const std::vector<double>& w,
                        const std::vector<double>& p, const Data& ref, const std::string& stype,
                        const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  const bool convex = Convex(stype);
  GlpkLp lp(n_var + (convex ? 1 : 0), ref.rows + n_var);
  for (int j = 0; j < n_var; ++j) {
    const bool input = j < obs.n_inp;
    const int col = ref.rows + j;
    for (int r = 0; r < ref.rows; ++r) lp.Set(j, r, ref.At(r, j));
    // Each variable gets its own column: input rows read sum lambda x - x_j <= 0, output rows read
    // sum lambda y - y_k >= 0.
    lp.Set(j, col, -1.0);
    if (input) {
      lp.RowAtMost(j, 0.0);
    } else {
      lp.RowAtLeast(j, 0.0);
    }
    if (fixed[j]) {
      lp.FixColumn(col, obs.At(o, j));
    } else {
      // The objective is p·y - w·x over unfixed variables. Fixed ones are pinned at the unit's
      // value and add nothing to it.
      lp.Objective(col, input ? -w[j] : p[j - obs.n_inp]);
    }
  }
  if (convex) {
    for (int r = 0; r < ref.rows; ++r) lp.Set(n_var, r, 1.0);
    if (stype == "nirs") {
      lp.RowAtMost(n_var, 1.0);
    } else if (stype == "ndrs") {
      lp.RowAtLeast(n_var, 1.0);
    } else {
      lp.RowEqual(n_var, 1.0);
    }
  }
  lp.Maximise(true);
  // One column per variable plus the lambda columns gives 2 * n_var + 1 + ref.rows in the cap.
  lp.LimitIterations(50 * (2 * n_var + 1 + ref.rows));
  OracleResult result;
  result.status = lp.SolveExact(&result.value);
  return result;
}

}  // namespace effsolve_test
