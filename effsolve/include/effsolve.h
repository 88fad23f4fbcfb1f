/*
 * effsolve: the efficiency solver library.
 *
 * Solves the linear programmes of data envelopment analysis (DEA) and free disposal hull (FDH)
 * efficiency models for a whole set of units in one call. Plain C interface; the caller allocates
 * and owns every array. No function throws or aborts: each returns a result code (below) and marks
 * units it could not solve with a not-a-number efficiency.
 *
 * Conventions shared by all functions
 *  - Data matrices are row-major doubles, one unit per row, the n_inp inputs first, then the
 *    n_outp outputs (n_var = n_inp + n_outp columns).
 *  - Indices written back are 0-based.
 *  - A null output pointer means that output is not wanted (and is not computed).
 *  - Stype: "fdh", "vrs", "nirs", "crs" or "ndrs" (free disposal hull; variable, non-increasing,
 *    constant and non-decreasing returns to scale). The convexity constraint on the weights is
 *    sum lambda = 1 (vrs), <= 1 (nirs), >= 1 (ndrs), none (crs); below "convexity" means it.
 *    Sorient: "inputsaving" or "outputincreasing". Letter case is ignored.
 *  - hWnd and mem are accepted for compatibility with existing callers and ignored: the library
 *    shows no windows and sizes its own work space.
 *  - Results do not depend on the units of measurement nor on a unit's size relative to the
 *    others: each unit's radial and cost programme has its variable rows divided by the unit's own
 *    values (by the reference units' mean absolute value where a value is 0) and its weight
 *    columns by their largest entry, and the tolerances apply to those scaled values. Slack totals
 *    and the Pareto screening measure each variable in its mean absolute value over the reference
 *    units.
 *  - Every reported efficiency is certified: the final basis of its programme is checked in
 *    extended precision (bounds, reduced costs of every column); a unit that fails the check
 *    after the recovery steps (a few extended-precision pivots, a fresh restart with stricter
 *    settings) has a not-a-number E and EFFSOLVE_FAILED_UNITS. "Unbounded" is reported only
 *    after a verified ray, never for an input-oriented programme. The second stage (slacks and
 *    weights) is certified the same way, with the radial value held a relative 1e-12 (on a retry
 *    1e-10) on its feasible side so that its rounding cannot make the slacks' programme
 *    infeasible, and its weights and slacks are checked to reproduce the unit's targets; one that
 *    still fails has EFFSOLVE_SECOND_STAGE_FAILED, and E is never changed by it. The Pareto
 *    screening drops a unit only on a certified optimum or a feasible point, checked in extended
 *    precision, whose total slack exceeds the tolerance.
 *  - Feasibility, one rule for every programme: a programme has a value when some point holds each
 *    of its rows (scaled as above, so relative to the unit's own values) to within 1e-9; when no
 *    point holds them exactly, the value is the optimum with the right-hand sides moved onto such
 *    a point (by at most 1e-9 of the unit's values each). A programme is reported infeasible only
 *    with a Farkas certificate checked in extended precision: a combination of the rows that
 *    every column satisfies with the wrong sign, showing that no point holds every row even to
 *    within 1e-9. A programme for which neither is shown (after the same recovery steps as an
 *    uncertified optimum) is a failure, never an infeasible verdict.
 *  - Results are deterministic: the same input always gives the same output, whatever the thread
 *    setting.
 *
 * Result codes: 0 is success. A positive code is a bit set describing units with a special
 * outcome (the call itself completed); a negative code means the call did nothing useful.
 */
#ifndef EFFSOLVE_H_
#define EFFSOLVE_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(EFFSOLVE_BUILDING)
#define EFFSOLVE_API __declspec(dllexport)
#else
#define EFFSOLVE_API __declspec(dllimport)
#endif
#else
#define EFFSOLVE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum EffsolveResult {
  EFFSOLVE_OK = 0,
  /* Some unit's programme is infeasible, certified (possible only for a unit outside its reference
     set, e.g. super-efficiency under vrs or a unit against another period's technology): no point
     holds its rows even to within 1e-9. Its E is not-a-number, its slack and shadow rows
     not-a-number, and it has no weights. A correct result, not a failure. */
  EFFSOLVE_INFEASIBLE_UNITS = 1,
  /* The solver could certify neither an optimum nor infeasibility for some unit even after its
     recovery steps (extended-precision pivots, restart without the candidate columns and from a
     slack basis, stricter pivoting): E is not-a-number and nothing is known of the unit. */
  EFFSOLVE_FAILED_UNITS = 2,
  /* The Lambda capacity given on entry was too small: records stop at the capacity. */
  EFFSOLVE_LAMBDA_TRUNCATED = 4,
  /* A data or price value is not finite (or a price is negative): the observed unit concerned gets
     a not-a-number E; a reference unit concerned is left out of the reference set. */
  EFFSOLVE_INVALID_DATA = 8,
  /* The radial value of some unit is valid but its second stage (maximum slacks) failed or has no
     maximum (under crs, a reference unit that produces without inputs): its slack row is
     not-a-number and it has no weights. */
  EFFSOLVE_SECOND_STAGE_FAILED = 16,
  /* Some unit's maximum has no bound (profit under crs or ndrs), certified by a ray checked in
     extended precision: see deaprofit_ex. */
  EFFSOLVE_UNBOUNDED_UNITS = 32,
  /* A required pointer is null, a count is negative, or Stype/Sorient is not recognised. */
  EFFSOLVE_INVALID_ARGUMENT = -1,
  EFFSOLVE_OUT_OF_MEMORY = -2,
  EFFSOLVE_INTERNAL_ERROR = -3
};

/* One reference weight: unit `unit` uses reference unit `ref_unit` with weight `weight` > 0. */
typedef struct EffsolveLambda {
  int32_t unit;
  int32_t ref_unit;
  double weight;
} EffsolveLambda;

/*
 * Pareto screening by the additive model: unit o is efficient when
 *   max sum_j s-_j / scale_j + sum_k s+_k / scale_k
 *   s.t. sum_r lambda_r x_r + s- = x_o, sum_r lambda_r y_r - s+ = y_o, lambda, s >= 0,
 *        convexity
 * is at most 1e-9 per variable (an unbounded programme means inefficient). The units are screened
 * against each other (Obs_Data is also the reference set). "fdh" screens by dominance alone.
 * On return *n_refp is the number of efficient units and punits[0..*n_refp-1] their indices in
 * ascending order. punits must hold n_obs entries.
 */
EFFSOLVE_API int32_t pareto(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp,
                            int32_t n_outp, int32_t n_obs, const double* Obs_Data, int32_t* n_refp,
                            int32_t* punits);

/*
 * Radial efficiency of the n_obs units of Obs_Data against the n_ref units of Ref_Data
 * (n_ref = 0, Ref_Data null: against the observed units themselves).
 *
 * Input orientation: E = min theta s.t. sum lambda x_r <= theta x_o (non-fixed inputs),
 *   <= x_o (fixed inputs), sum lambda y_r >= y_o, convexity (vrs: sum lambda = 1, nirs: <= 1,
 *   crs: none). Output orientation: phi = max phi s.t. sum lambda x_r <= x_o,
 *   sum lambda y_r >= phi y_o (non-fixed outputs), >= y_o (fixed outputs), convexity; E = 1/phi.
 * E <= 1 for a unit of the reference set; above 1 is possible outside it; not-a-number when the
 * programme is infeasible. A value within 1e-10 (relative) of 1 is returned as exactly 1.
 * A unit whose radial variables are all zero gets E = 0 (theta = 0 is optimal, or phi is
 * unbounded); its slack and shadow rows are then not-a-number when phi is unbounded. Output
 * orientation with phi = 0 (no reference unit within the unit's inputs produces any of its radial
 * outputs) gives E = +infinity.
 * "fdh" enumerates the reference units instead of solving a programme.
 *
 * fixed:    n_var flags, 1 = fixed (non-discretionary) variable, not scaled radially; null: none.
 * E:        n_obs efficiencies (required).
 * n_lambda, Lambda: *n_lambda is the capacity of Lambda in records on entry and the number
 *           written on return. Records hold the positive weights of the second stage, at most
 *           n_var + 1 per unit, ascending by unit and then by reference unit. Reference indices
 *           are rows of Ref_Data (of Obs_Data when n_ref = 0).
 * Slacks:   n_obs x (n_var + 1). Columns 0..n_var-1: the slacks of a second stage that maximises
 *           the total scaled slack of the non-fixed variables with the radial value held at its
 *           optimum. Targets: input orientation E x - s (inputs), y + s (outputs); output
 *           orientation x - s, y / E + s (fixed variables: x - s, y + s). Column n_var: the scale
 *           slack 1 - sum lambda under nirs, sum lambda - 1 under ndrs, 0 under vrs and crs.
 *           FDH: the slacks to the chosen
 *           dominating unit, scale slack 0.
 * Shadow:   n_obs x (n_var + 1). Columns 0..n_var-1: the optimal duals of the variable rows of
 *           the radial programme as non-negative multipliers (v for inputs, mu for outputs),
 *           normalised by v.x_o = 1 over the non-fixed inputs (input orientation) or
 *           mu.y_o = 1 over the non-fixed outputs (output orientation). Column n_var: u, the change
 *           of the minimised objective (theta, or -phi) per unit increase of the convexity
 *           right-hand side (0 under crs). Scale elasticities: input E / (E - u), output 1 + u E.
 *           FDH: not-a-number.
 */
EFFSOLVE_API int32_t dea(int32_t hWnd, int32_t mem, const char* Stype, const char* Sorient,
                         int32_t n_inp, int32_t n_outp, int32_t n_obs, const double* Obs_Data,
                         int32_t n_ref, const double* Ref_Data, const int32_t* fixed, double* E,
                         int32_t* n_lambda, EffsolveLambda* Lambda, double* Slacks, double* Shadow);

/*
 * Cost efficiency at each unit's own input prices (Prices: n_obs x n_inp, non-negative):
 *   C = min sum_j w_oj x_j over the non-fixed inputs, s.t. sum lambda x_r <= x (non-fixed),
 *       sum lambda x_rj <= x_oj (fixed inputs), sum lambda y_r >= y_o, convexity;
 *   E = C / (observed cost sum_j w_oj x_oj) (1 when both are 0). "fdh": the cheapest reference
 *   unit with y_r >= y_o (and fixed inputs no larger than x_o).
 * solx:   n_obs x n_inp cost-minimising inputs (fixed inputs: the observed quantities).
 * Lambda: the optimal weights (at most n_var + 1 per unit; FDH: the cheapest unit, weight 1).
 * Slacks: columns of the inputs: 0 for non-fixed inputs, x_o - sum lambda x_r for fixed ones;
 *         outputs: sum lambda y_r - y_o; column n_var: 1 - sum lambda under nirs, sum lambda - 1
 *         under ndrs, else 0.
 * Shadow: the optimal duals divided by the observed cost: w_o / cost for non-fixed inputs, the
 *         duals of the fixed-input and output rows, and u = dE / d(convexity right-hand side)
 *         (0 under crs); not-a-number for FDH or a zero observed cost.
 */
EFFSOLVE_API int32_t deacost(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp,
                             int32_t n_outp, int32_t n_obs, const double* Obs_Data,
                             const double* Prices, int32_t n_ref, const double* Ref_Data,
                             const int32_t* fixed, double* E, int32_t* n_lambda,
                             EffsolveLambda* Lambda, double* Slacks, double* Shadow, double* solx);

/*
 * Options of one call of the _ex functions below. Set size to sizeof(EffsolveOptions): fields
 * added later keep their defaults for callers built against this version (a size that ends
 * before a field leaves that field at its default). A null options pointer means every default.
 *   threads:       threads this call may use; 0 = the process setting (effsolve_set_threads),
 *                  1 = the calling thread only. Callers that run calls side by side in their own
 *                  threads pass 1, so that the calls do not oversubscribe the cores.
 *   basis_width:   entries per observed unit in start_units and optimum_units (default 0: neither
 *                  is used). n_inp + n_outp + 1 holds every reference unit a basis can have.
 *   start_units:   dea_ex and deacost_ex: n_obs x basis_width rows of Ref_Data (of Obs_Data when
 *                  n_ref = 0), each row the reference units that unit's optimum is expected to
 *                  use, -1 for none (null: no hints). The unit's programme is solved from a
 *                  basis of these units as far as they serve: a series of similar programmes
 *                  (bootstrap pseudo data) then needs few iterations each. A hint that is wrong
 *                  or out of range costs time only: hints change the path to the optimum, never
 *                  the optimal value (values taken from a non-unique optimum, such as weights or
 *                  duals at a degenerate vertex, may differ).
 *   optimum_units: dea_ex and deacost_ex: n_obs x basis_width, written on return: the reference
 *                  units (rows as above) basic in each unit's certified optimum of the radial
 *                  (or cost) programme, in basis order, then -1 up to the width; all -1 for a
 *                  unit without one (null: not wanted). A call's optimum_units are the
 *                  start_units of a later call on similar data.
 */
typedef struct EffsolveOptions {
  int32_t size;
  int32_t threads;
  int32_t basis_width;
  const int32_t* start_units;
  int32_t* optimum_units;
} EffsolveOptions;

/* What happened to one observed unit; written to the optional unit_status array (n_obs entries). */
enum EffsolveUnitStatus {
  EFFSOLVE_UNIT_SOLVED = 0,              /* E certified (and the second stage, if wanted) */
  EFFSOLVE_UNIT_INFEASIBLE = 1,          /* infeasible, certified by a Farkas ray: E not-a-number */
  EFFSOLVE_UNIT_FAILED = 2,              /* neither an optimum nor infeasibility certified after
                                            recovery: E not-a-number */
  EFFSOLVE_UNIT_INVALID_DATA = 3,        /* the unit's data or prices are unusable */
  EFFSOLVE_UNIT_SECOND_STAGE_FAILED = 4, /* E certified, its slacks and weights are not */
  EFFSOLVE_UNIT_UNBOUNDED = 5            /* the maximum has no bound, certified by a ray checked
                                            in extended precision (deaprofit_ex) */
};

/*
 * dea, deacost and pareto with per-call options and, for dea and deacost, an optional per-unit
 * status array (null: not wanted). Otherwise exactly as the functions above; an options record
 * whose size does not cover the threads field, whose threads or basis_width is negative, is an
 * invalid argument. pareto_ex reads only threads.
 */
EFFSOLVE_API int32_t dea_ex(int32_t hWnd, int32_t mem, const char* Stype, const char* Sorient,
                            int32_t n_inp, int32_t n_outp, int32_t n_obs, const double* Obs_Data,
                            int32_t n_ref, const double* Ref_Data, const int32_t* fixed, double* E,
                            int32_t* n_lambda, EffsolveLambda* Lambda, double* Slacks,
                            double* Shadow, const EffsolveOptions* options, int32_t* unit_status);

EFFSOLVE_API int32_t deacost_ex(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp,
                                int32_t n_outp, int32_t n_obs, const double* Obs_Data,
                                const double* Prices, int32_t n_ref, const double* Ref_Data,
                                const int32_t* fixed, double* E, int32_t* n_lambda,
                                EffsolveLambda* Lambda, double* Slacks, double* Shadow,
                                double* solx, const EffsolveOptions* options, int32_t* unit_status);

EFFSOLVE_API int32_t pareto_ex(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp,
                               int32_t n_outp, int32_t n_obs, const double* Obs_Data,
                               int32_t* n_refp, int32_t* punits, const EffsolveOptions* options);

/*
 * The hyperbolic graph measure of the n_obs units of Obs_Data against the n_ref units of Ref_Data
 * (n_ref = 0, Ref_Data null: against the observed units themselves):
 *   G = min d  s.t. sum lambda x_r <= d x_o (non-fixed inputs), <= x_o (fixed inputs),
 *                   sum lambda y_r >= y_o / d (non-fixed outputs), >= y_o (fixed outputs),
 *                   convexity, lambda >= 0.
 * G <= 1 for a unit of the reference set; above 1 is possible outside it. Under crs without
 * fixed variables G is the square root of the input-oriented radial value E. Otherwise the
 * programme is not linear in d: G is found by bisection on d, each step a certified input-oriented
 * radial programme at the point (d x_o, y_o / d) (the point is in the technology when its radial
 * value is at most 1, and feasibility grows with d), until the bracket is narrower than 1e-11 of G,
 * or narrower than 1e-8 of G when a step so close to the boundary cannot be decided (a point within
 * the radial programme's feasibility tolerance of it); its feasible end is reported. So G is a d at
 * which the point holds the technology's rows under the one feasibility rule (to 1e-9 of the unit's
 * values each, of the variable's mean where the unit's value is 0): G agrees with the exact
 * value to a few 1e-9 where the unit's values are positive. "fdh" takes the enumerated radial
 * values at each step.
 * A unit whose every radial programme on the way is certified gets its G; a programme that fails
 * leaves the unit failed. A unit outside the technology at every d (certified by the programme
 * with its non-fixed outputs at 0, which every d's programme is harder than) is infeasible; one
 * still outside at d = 2^64 without that certificate is failed, as is one whose G would lie
 * below 2^-30 (points that far from the data are beyond the radial verdicts' accuracy). G and
 * unit_status (n_obs entries, optional) as for dea_ex; options as for dea_ex, threads only.
 */
EFFSOLVE_API int32_t deagraph_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                                 const double* Obs_Data, int32_t n_ref, const double* Ref_Data,
                                 const int32_t* fixed, double* G, const EffsolveOptions* options,
                                 int32_t* unit_status);

/*
 * The directional distance of the n_obs units of Obs_Data against the n_ref units of Ref_Data
 * (n_ref = 0, Ref_Data null: against the observed units themselves), along each unit's own
 * direction (Direction: n_obs x n_var, gx for the inputs, gy for the outputs, non-negative):
 *   D = max b  s.t. sum lambda x_r <= x_o - b gx (inputs), sum lambda y_r >= y_o + b gy
 *                   (outputs), convexity, lambda >= 0, b free.
 * Fixed variables take no direction (their entries of Direction are ignored): x_o and y_o bound
 * them as they are. D >= 0 for a unit of the reference set, 0 on the frontier along the
 * direction; negative outside it; not-a-number when no b reaches the technology (certified
 * infeasible); +infinity when b has no maximum (crs or ndrs scaling up a reference unit that
 * produces the directed outputs without the directed inputs; then no weights). D is in units of
 * the direction: the direction (x_o, y_o) makes it the proportional change. A unit whose
 * direction is negative, not finite, or zero on every non-fixed variable has status invalid data
 * and D not-a-number. "fdh" enumerates: the reference unit with the largest b among those that
 * serve alone. n_lambda, Lambda: the optimal weights, as for dea (at most n_var + 1 per unit).
 * Certified like the radial programmes; options as for dea_ex (threads only).
 */
EFFSOLVE_API int32_t deadirectional_ex(const char* Stype, int32_t n_inp, int32_t n_outp,
                                       int32_t n_obs, const double* Obs_Data,
                                       const double* Direction, int32_t n_ref,
                                       const double* Ref_Data, const int32_t* fixed, double* D,
                                       int32_t* n_lambda, EffsolveLambda* Lambda,
                                       const EffsolveOptions* options, int32_t* unit_status);

/*
 * Revenue efficiency at each unit's own output prices (Output_Prices: n_obs x n_outp,
 * non-negative), against the n_ref units of Ref_Data (n_ref = 0: the observed units):
 *   R = max sum_k p_ok y_k over the non-fixed outputs, s.t. sum lambda y_r >= y (non-fixed),
 *       sum lambda y_rk >= y_ok (fixed outputs), sum lambda x_r <= x_o (every input),
 *       convexity;
 *   E = observed revenue sum_k p_ok y_ok / R (<= 1 for a unit of the reference set; 1 when
 *   both are 0; +infinity when only R is 0, possible only outside the reference set).
 *   "fdh": the reference unit with the largest revenue among those that use no more of any
 *   input and produce no less of the fixed outputs. R has no maximum when crs or ndrs scale up
 *   a reference unit that earns revenue without inputs: then E = 0 and no weights. A unit whose
 *   prices are negative or not finite has status invalid data.
 * soly:   n_obs x n_outp revenue-maximising outputs (fixed outputs: the observed quantities).
 * Lambda: the optimal weights (FDH: the chosen unit, weight 1). Certified like deacost; options
 *         as for dea_ex (threads only).
 */
EFFSOLVE_API int32_t dearevenue_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                                   const double* Obs_Data, const double* Output_Prices,
                                   int32_t n_ref, const double* Ref_Data, const int32_t* fixed,
                                   double* E, int32_t* n_lambda, EffsolveLambda* Lambda,
                                   double* soly, const EffsolveOptions* options,
                                   int32_t* unit_status);

/*
 * The slacks-based measure of the n_obs units of Obs_Data against the n_ref units of Ref_Data
 * (n_ref = 0, Ref_Data null: against the observed units themselves). Sform "nonoriented":
 *   rho = min (1 - (1/m) sum_i s-_i / x_oi) / (1 + (1/s) sum_k s+_k / y_ok)
 *         s.t. sum lambda x_r + s- = x_o, sum lambda y_r - s+ = y_o, convexity,
 *              lambda, s-, s+ >= 0,
 * solved as one linear programme by the change of variables t = 1 / (1 + (1/s) sum s+_k / y_ok),
 * L = t lambda, S- = t s-, S+ = t s+:
 *   min t - (1/m) sum_i S-_i / x_oi
 *   s.t. t + (1/s) sum_k S+_k / y_ok = 1, sum L x_r + S- = t x_o, sum L y_r - S+ = t y_o,
 *        convexity times t (sum L = t under vrs, <= t nirs, >= t ndrs, none crs),
 *        L, S-, S+ >= 0, t > 0.
 * "inputsaving": rho = min 1 - (1/m) sum_i s-_i / x_oi s.t. sum lambda x_r + s- = x_o,
 *   sum lambda y_r >= y_o (output slacks free, outside the measure), convexity.
 * "outputincreasing": rho = 1 / (1 + max (1/s) sum_k s+_k / y_ok) s.t. sum lambda x_r <= x_o,
 *   sum lambda y_r - s+ = y_o, convexity; 0 when the maximum does not exist (crs or ndrs scaling
 *   up a reference unit that produces without the unit's inputs; then no weights, slacks
 *   not-a-number).
 * Fixed variables have no slack term: their rows are sum lambda x_r <= x_o, sum lambda y_r >= y_o.
 * m counts the non-fixed inputs with x_oi > 0 (a zero input has no relative slack; its row still
 * holds the weights to zero use of it), s the non-fixed outputs; an empty mean is 0. A unit with a
 * negative value, or a zero non-fixed output where output slacks count (non-oriented,
 * "outputincreasing"), has status invalid data and E not-a-number; a reference unit with a
 * negative value is left out (EFFSOLVE_INVALID_DATA). 0 <= rho <= 1 for a unit of the reference
 * set, 1 exactly when it is Pareto-efficient in the measured variables; a unit outside it may be
 * infeasible (certified; not-a-number). "fdh" enumerates: the smallest rho over the reference
 * units that use no more of any input and produce no less of any output (weight 1).
 * E:        n_obs values of rho (required).
 * n_lambda, Lambda: the optimal weights lambda = L / t, as for dea (at most n_var + 1 per unit).
 * Slacks:   n_obs x (n_var + 1): x_o - sum lambda x_r (inputs), sum lambda y_r - y_o (outputs),
 *           for every variable, including the ones outside the measure; targets x_o - s-,
 *           y_o + s+. Column n_var: 1 - sum lambda (nirs), sum lambda - 1 (ndrs), else 0.
 * Certified like the radial programmes; options as for dea_ex (threads only); unit_status as for
 * dea_ex.
 */
EFFSOLVE_API int32_t deasbm_ex(const char* Stype, const char* Sform, int32_t n_inp, int32_t n_outp,
                               int32_t n_obs, const double* Obs_Data, int32_t n_ref,
                               const double* Ref_Data, const int32_t* fixed, double* E,
                               int32_t* n_lambda, EffsolveLambda* Lambda, double* Slacks,
                               const EffsolveOptions* options, int32_t* unit_status);

/*
 * Profit efficiency at each unit's own input prices (Prices: n_obs x n_inp) and output prices
 * (Output_Prices: n_obs x n_outp), all non-negative, against the n_ref units of Ref_Data
 * (n_ref = 0: the observed units), over the whole technology:
 *   P = max sum_k p_ok y_k - sum_j w_oj x_j over the non-fixed variables,
 *       s.t. sum lambda x_r <= x (non-fixed inputs), sum lambda y_r >= y (non-fixed outputs),
 *            sum lambda x_rj <= x_oj (fixed inputs), sum lambda y_rk >= y_ok (fixed outputs),
 *            convexity, lambda >= 0, x, y free;
 *   E = (P - observed profit) / (p_o . y_o + w_o . x_o), the unit's Nerlovian profit
 *   inefficiency (both profits and the value p_o . y_o + w_o . x_o over the non-fixed
 *   variables, so fixed variables stay at the unit's own values): 0 for a profit-maximising
 *   unit (a gap within 1e-10 of the value is 0), >= 0 for a unit of the reference set, in units
 *   of the unit's value at its prices. Not-a-number when that value is 0 (status solved: the
 *   maximum and the plan are still given).
 *   "fdh": the reference unit with the largest profit among those that use no more of the fixed
 *   inputs and produce no less of the fixed outputs. Under vrs, nirs (which holds the origin)
 *   and fdh P is bounded. Under crs and ndrs P has no maximum as soon as some direction of the
 *   technology makes a profit (without fixed variables: some reference unit has a positive
 *   profit at the unit's prices): the unit then has status EFFSOLVE_UNIT_UNBOUNDED, E and
 *   Max_Profit +infinity, solx and soly not-a-number, and its weights in Lambda are that ray,
 *   normalised to sum 1: weights d >= 0 whose fixed inputs total at most 0 and fixed outputs at
 *   least 0, with d . pi > 0 (pi_r the reference units' profits at the unit's prices), each
 *   checked in extended precision to round-off; the technology's point the ray starts from is
 *   certified as an optimum of the programme with zero costs. An unbounded verdict is never
 *   given without both. A unit whose prices are negative or not finite has status invalid data.
 * Max_Profit: n_obs maximum profits P (null: not wanted).
 * solx, soly: n_obs x n_inp and n_obs x n_outp, the profit-maximising plan: sum lambda x_r and
 *         sum lambda y_r for the non-fixed variables, the unit's own values for the fixed ones.
 * Lambda: the optimal weights (FDH: the chosen unit, weight 1; none when the origin is optimal).
 * Certified like deacost; options as for dea_ex (threads only).
 */
EFFSOLVE_API int32_t deaprofit_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                                  const double* Obs_Data, const double* Prices,
                                  const double* Output_Prices, int32_t n_ref,
                                  const double* Ref_Data, const int32_t* fixed, double* E,
                                  double* Max_Profit, int32_t* n_lambda, EffsolveLambda* Lambda,
                                  double* solx, double* soly, const EffsolveOptions* options,
                                  int32_t* unit_status);

/*
 * The dominance test of the Pareto screening, for callers that screen units themselves (the free
 * disposal hull): 1 when unit a dominates unit b, that is a uses no more of any input and produces
 * no less of any output than b, and the total of the differences, each divided by its variable's
 * scale, exceeds 1e-9 per variable; else 0 (never for two equal units). a, b: n_inp inputs then
 * n_outp outputs. scale: n_inp + n_outp positive numbers, the mean absolute value of each variable
 * over the units screened (null: 1 each). EFFSOLVE_INVALID_ARGUMENT for null units or negative
 * counts.
 */
EFFSOLVE_API int32_t effsolve_dominates(int32_t n_inp, int32_t n_outp, const double* a,
                                        const double* b, const double* scale);

/*
 * Sets the number of threads later calls may use (0 = all cores, the default) and returns the
 * number that will be used, or EFFSOLVE_INVALID_ARGUMENT for a negative n. A call spreads its
 * units over the threads in fixed blocks of consecutive units; results never depend on the
 * setting (they are bit-for-bit the same). The setting is shared by all callers in the process; a
 * call's options override it.
 */
EFFSOLVE_API int32_t effsolve_set_threads(int32_t n);

/*
 * The library's version, "MAJOR.MINOR" as the suite it was built with: a static string the caller
 * does not free. A caller that loads the library at run time can check it against the version it
 * was built against.
 */
EFFSOLVE_API const char* effsolve_version(void);

#ifdef __cplusplus
}
#endif

#endif /* EFFSOLVE_H_ */
