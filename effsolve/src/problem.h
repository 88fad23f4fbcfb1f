// The data of one library call and the per-unit results, shared by the model solvers.
#ifndef EFFSOLVE_SRC_PROBLEM_H_
#define EFFSOLVE_SRC_PROBLEM_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "effsolve.h"

namespace effsolve {

enum class ScaleType { kFdh, kVrs, kNirs, kCrs, kNdrs };

// The programmes of vrs, nirs and ndrs have a convexity row on the weights: sum lambda = 1 (vrs),
// <= 1 (nirs, a logical of sign +1), >= 1 (ndrs, a logical of sign -1).
inline bool HasConvexityRow(ScaleType s) {
  return s == ScaleType::kVrs || s == ScaleType::kNirs || s == ScaleType::kNdrs;
}
inline int8_t ConvexitySlackSign(ScaleType s) {
  return s == ScaleType::kNirs ? 1 : s == ScaleType::kNdrs ? -1 : 0;
}
enum class Orientation { kInput, kOutput };
// The slacks-based measure's forms: both slack means, the input ones alone, the output ones alone.
enum class SbmForm { kNonOriented, kInput, kOutput };

// Parses "fdh", "vrs", "nirs", "crs", "ndrs" / "inputsaving", "outputincreasing" ignoring letter
// case.
bool ParseScaleType(const char* text, ScaleType* out);
bool ParseOrientation(const char* text, Orientation* out);
// "nonoriented", "inputsaving" or "outputincreasing", ignoring letter case.
bool ParseSbmForm(const char* text, SbmForm* out);

// A radial value within this relative distance of 1 is reported as exactly 1.
inline constexpr double kOneSnap = 1e-10;
// A basic weight or slack at or below this value (scaled) is reported as zero.
inline constexpr double kZeroValue = 1e-11;
// Additive optimum (total scaled slack) per variable below which a unit is Pareto-efficient.
inline constexpr double kParetoTolerance = 1e-9;

double SnapToOne(double e);

// Unit a dominates unit b (rows of n_var values, inputs first): no more of any input, no less of
// any output, and a total scaled difference above the Pareto tolerance. The one test of the
// screening, also offered to callers that screen by dominance themselves.
inline bool Dominates(const double* a, const double* b, int n_inp, int n_var, const double* scale) {
  double margin = 0.0;
  for (int j = 0; j < n_var; ++j) {
    const double gain = j < n_inp ? b[j] - a[j] : a[j] - b[j];
    if (!(gain >= 0.0)) return false;
    margin += scale != nullptr ? gain / scale[j] : gain;
  }
  return margin > kParetoTolerance * n_var;
}

// Read-only view of a call's data. Matrices are the caller's row-major arrays. Every variable is
// measured in units of its scale (the mean absolute value over the usable reference units) inside
// the programmes, so the units of measurement do not change any result.
struct Problem {
  ScaleType stype = ScaleType::kVrs;
  Orientation orient = Orientation::kInput;
  int n_inp = 0;
  int n_out = 0;
  int n_var = 0;
  int n_obs = 0;
  const double* obs = nullptr;
  int n_ref = 0;
  const double* ref = nullptr;  // the observed units when the caller gave no reference set
  const double* prices = nullptr;
  const double* direction = nullptr;      // directional distance: n_obs x n_var, or null
  const double* output_prices = nullptr;  // revenue and profit: n_obs x n_out, or null
  SbmForm sbm = SbmForm::kNonOriented;    // slacks-based measure: which form
  bool second_stage = true;              // dea: slacks or weights wanted (a second-stage programme)
  int threads = 0;                       // threads this call may use; 0 = the process setting
  int basis_width = 0;                   // entries per unit of start_units and optimum_units
  const int32_t* start_units = nullptr;  // n_obs x basis_width hinted reference units, or null
  int32_t* optimum_units = nullptr;      // n_obs x basis_width basic reference units, or null
  std::vector<uint8_t> fixed;            // n_var flags
  std::vector<double> scale;             // n_var
  std::vector<uint8_t> ref_usable;       // n_ref flags: all values finite

  // Fills fixed, scale and ref_usable. Returns true when some reference unit is unusable.
  bool Prepare(const int32_t* fixed_flags);

  double Obs(int o, int j) const { return obs[static_cast<size_t>(o) * n_var + j]; }
  double Ref(int r, int j) const { return ref[static_cast<size_t>(r) * n_var + j]; }
  double Price(int o, int j) const { return prices[static_cast<size_t>(o) * n_inp + j]; }
  bool ObsFinite(int o) const;
  bool IsInput(int j) const { return j < n_inp; }
  // The hinted reference units of unit o (basis_width entries), or null.
  const int32_t* StartUnits(int o) const {
    return start_units != nullptr && basis_width > 0
               ? start_units + static_cast<size_t>(o) * basis_width
               : nullptr;
  }
  // Unit o's row of optimum_units, or null.
  int32_t* OptimumUnits(int o) const {
    return optimum_units != nullptr && basis_width > 0
               ? optimum_units + static_cast<size_t>(o) * basis_width
               : nullptr;
  }
  // A variable that the radial factor multiplies under the current orientation.
  bool IsRadial(int j) const {
    return !fixed[j] && (orient == Orientation::kInput ? IsInput(j) : !IsInput(j));
  }
};

// Results of one unit. NaN entries mean "not available".
struct UnitResult {
  double e = 0.0;
  int32_t flags = 0;                           // EffsolveResult bits
  std::vector<double> slacks;                  // n_var + 1
  std::vector<double> shadow;                  // n_var + 1
  std::vector<double> solx;                    // n_inp
  std::vector<std::pair<int, double>> lambda;  // (reference unit, weight), any order

  void Reset(int n_var, int n_inp);
  void MarkFailed(int32_t flag);  // E, slacks, shadow and solx not-a-number, no weights
};

// The EffsolveUnitStatus of a unit with these result bits (the most serious one).
int32_t UnitStatus(int32_t flags);

// What the units of one block leave for the sequential end of a call: their result bits and
// their weight records, in unit order.
struct BlockResults {
  int32_t code = 0;
  std::vector<EffsolveLambda> lambda;
};

// The caller's output arrays; null members are not wanted.
struct Outputs {
  double* e = nullptr;
  int32_t* n_lambda = nullptr;
  EffsolveLambda* lambda = nullptr;
  double* slacks = nullptr;
  double* shadow = nullptr;
  double* solx = nullptr;
  int32_t* unit_status = nullptr;  // n_obs EffsolveUnitStatus values
  int32_t capacity = 0;
  int32_t written = 0;
  int32_t code = 0;

  bool WantLambda() const { return lambda != nullptr && n_lambda != nullptr; }
  // Copies the results of unit o into its rows of the arrays, and its result bits and weights
  // into its block's results (units of a block in ascending order). Safe to call for units of
  // different blocks at the same time.
  void Write(const Problem& p, int o, UnitResult& r, BlockResults& block) const;
  // Gathers the blocks' result bits and weight records, in block order, up to the capacity.
  void Collect(const std::vector<BlockResults>& blocks);
  void Finish();
};

// Model solvers: each fills the wanted outputs of every unit and returns 0, or a negative result
// code when the call failed as a whole.
int32_t SolveRadialLp(const Problem& p, Outputs& out);
int32_t SolveRadialFdh(const Problem& p, Outputs& out);
int32_t SolveCostLp(const Problem& p, Outputs& out);
int32_t SolveCostFdh(const Problem& p, Outputs& out);
// The directional distance of every unit along direction (n_obs x n_var); E holds b.
int32_t SolveDirectional(const Problem& p, const double* direction, Outputs& out);
// Revenue efficiency of every unit at p.output_prices; the revenue-maximising outputs in the
// output columns of each unit's slack row.
int32_t SolveRevenue(const Problem& p, Outputs& out);
// The slacks-based measure of every unit in the form p.sbm (see deasbm_ex).
int32_t SolveSbm(const Problem& p, Outputs& out);
// Profit efficiency of every unit at p.prices and p.output_prices: the Nerlovian inefficiency as
// E, the profit-maximising plan in the variable columns of each unit's slack row and the maximum
// profit in its last column.
int32_t SolveProfit(const Problem& p, Outputs& out);
// The graph measure of every unit (see deagraph_ex); stype_text is the caller's scale type.
int32_t SolveGraph(const char* stype_text, const Problem& p, const int32_t* fixed, double* g_out,
                   int32_t* unit_status);
// Fills *efficient with the indices of the Pareto-efficient units in ascending order; adds result
// bits to *code. Returns 0, or a negative result code when the call failed as a whole.
int32_t ParetoScreen(const Problem& p, std::vector<int32_t>* efficient, int32_t* code);

}  // namespace effsolve

#endif  // EFFSOLVE_SRC_PROBLEM_H_
