// The C entry points: argument checks, dispatch to the model solvers, and the guarantee that no
// exception leaves the library.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "effsolve.h"
#include "parallel.h"
#include "problem.h"

namespace effsolve {
namespace {

// Runs the body and turns every exception into a status code: std::bad_alloc becomes
// EFFSOLVE_OUT_OF_MEMORY and anything else EFFSOLVE_INTERNAL_ERROR. Each C entry point that can
// allocate wraps its work in this, so no exception crosses the C boundary of a noexcept function.
template <typename Body>
int32_t Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return EFFSOLVE_OUT_OF_MEMORY;
  } catch (...) {
    return EFFSOLVE_INTERNAL_ERROR;
  }
}

// Common checks of the sizes and the data of dea and deacost; fills the problem view.
bool SetUpProblem(const char* stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                  const double* obs, int32_t n_ref, const double* ref, Problem* p) {
  // The scale type is checked first. Any failure here leaves the caller's problem view only partly
  // filled, so callers must give up as soon as this returns false.
  if (!ParseScaleType(stype, &p->stype)) return false;
  if (n_inp < 0 || n_outp < 0 || n_obs < 0 || n_ref < 0) return false;
  // The sum is formed in 64 bits so that two large counts cannot wrap around. For example,
  // 2147483647 + 1 would overflow in int32_t. Staying below the int32_t maximum also keeps n_var +
  // 1, the slack row width used further down, within range.
  if (static_cast<int64_t>(n_inp) + n_outp < 1 ||
      static_cast<int64_t>(n_inp) + n_outp >= std::numeric_limits<int32_t>::max()) {
    return false;
  }
  // A null data pointer is accepted only when its count is zero.
  if (n_obs > 0 && obs == nullptr) return false;
  if (n_ref > 0 && ref == nullptr) return false;
  p->n_inp = n_inp;
  p->n_out = n_outp;
  p->n_var = n_inp + n_outp;
  p->n_obs = n_obs;
  p->obs = obs;
  // Without a reference set (n_ref of 0), the observed units serve as their own reference set. For
  // example, dea with n_ref = 0 measures each unit against all n_obs observed units.
  p->n_ref = n_ref > 0 ? n_ref : n_obs;
  p->ref = n_ref > 0 ? ref : obs;
  return true;
}

// Reads the call's options into the problem; false when they are not valid.
bool ApplyOptions(const EffsolveOptions* options, Problem* p) {
  // Without options, the defaults already held in the Problem stay in force.
  if (options == nullptr) return true;
  // A field counts when the caller's record reaches its end.
  auto covers = [&](size_t offset, size_t bytes) {
    // The record is size-prefixed: a field is read only if the caller's declared size reaches the
    // field's last byte. A negative size covers no field, so it makes the options invalid at the
    // threads check.
    return options->size >= 0 && static_cast<size_t>(options->size) >= offset + bytes;
  };
  // The threads field is required. A record too short to hold it, or one with a negative count,
  // rejects the whole options record.
  if (!covers(offsetof(EffsolveOptions, threads), sizeof(int32_t)) || options->threads < 0)
    return false;
  p->threads = options->threads;
  // The basis fields are read as a group, and only when the record reaches the end of
  // optimum_units. A shorter record keeps the Problem's defaults for all of them.
  if (covers(offsetof(EffsolveOptions, optimum_units), sizeof(int32_t*))) {
    if (options->basis_width < 0) return false;
    p->basis_width = options->basis_width;
    p->start_units = options->start_units;
    p->optimum_units = options->optimum_units;
  }
  return true;
}

// The Lambda capacity is read from *n_lambda on entry, and a negative value counts as 0. If either
// n_lambda or Lambda is null, the capacity is 0.
void SetUpOutputs(double* e, int32_t* n_lambda, EffsolveLambda* lambda, double* slacks,
                  double* shadow, double* solx, Outputs* out) {
  out->e = e;
  out->n_lambda = n_lambda;
  out->lambda = lambda;
  out->slacks = slacks;
  out->shadow = shadow;
  out->solx = solx;
  out->capacity = (n_lambda != nullptr && lambda != nullptr) ? std::max(*n_lambda, 0) : 0;
}

}  // namespace
}  // namespace effsolve

using effsolve::Guarded;
using effsolve::Outputs;
using effsolve::Problem;

extern "C" {

// Delegates to pareto_ex with no options.
int32_t pareto(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp, int32_t n_outp,
               int32_t n_obs, const double* Obs_Data, int32_t* n_refp, int32_t* punits) {
  return pareto_ex(hWnd, mem, Stype, n_inp, n_outp, n_obs, Obs_Data, n_refp, punits, nullptr);
}

// hWnd and mem are accepted for the signature only and never used.
int32_t pareto_ex(int32_t /*hWnd*/, int32_t /*mem*/, const char* Stype, int32_t n_inp,
                  int32_t n_outp, int32_t n_obs, const double* Obs_Data, int32_t* n_refp,
                  int32_t* punits, const EffsolveOptions* options) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, 0, nullptr, &p) ||
        !effsolve::ApplyOptions(options, &p)) {
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    // n_refp is always required. punits is needed only when there are units to screen. The count
    // is zeroed before any work, so an early error return leaves it at 0.
    if (n_refp == nullptr || (n_obs > 0 && punits == nullptr)) return EFFSOLVE_INVALID_ARGUMENT;
    *n_refp = 0;
    p.Prepare(nullptr);  // non-finite units are reported by the screening itself
    int32_t code = 0;
    std::vector<int32_t> efficient;
    // A negative status is an error and is returned before punits is touched. Otherwise the
    // efficient unit indices are copied out, and the screening's own code, which may carry flags,
    // becomes the result.
    const int32_t status = effsolve::ParetoScreen(p, &efficient, &code);
    if (status < 0) return status;
    std::copy(efficient.begin(), efficient.end(), punits);
    *n_refp = static_cast<int32_t>(efficient.size());
    return code;
  });
}

int32_t dea(int32_t hWnd, int32_t mem, const char* Stype, const char* Sorient, int32_t n_inp,
            int32_t n_outp, int32_t n_obs, const double* Obs_Data, int32_t n_ref,
            const double* Ref_Data, const int32_t* fixed, double* E, int32_t* n_lambda,
            EffsolveLambda* Lambda, double* Slacks, double* Shadow) {
  return dea_ex(hWnd, mem, Stype, Sorient, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, fixed,
                E, n_lambda, Lambda, Slacks, Shadow, nullptr, nullptr);
}

// On invalid arguments *n_lambda is set to 0, so the caller does not read a stale lambda count.
int32_t dea_ex(int32_t /*hWnd*/, int32_t /*mem*/, const char* Stype, const char* Sorient,
               int32_t n_inp, int32_t n_outp, int32_t n_obs, const double* Obs_Data, int32_t n_ref,
               const double* Ref_Data, const int32_t* fixed, double* E, int32_t* n_lambda,
               EffsolveLambda* Lambda, double* Slacks, double* Shadow,
               const EffsolveOptions* options, int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        !effsolve::ParseOrientation(Sorient, &p.orient) || (n_obs > 0 && E == nullptr) ||
        !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    Outputs out;
    effsolve::SetUpOutputs(E, n_lambda, Lambda, Slacks, Shadow, nullptr, &out);
    out.unit_status = unit_status;
    // Prepare returns true when some data are unusable. The flag is ORed into the code, but the
    // solve still goes ahead for the rest.
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    // The second stage runs only when the caller asks for slacks or lambda weights.
    p.second_stage = Slacks != nullptr || out.WantLambda();
    // FDH scale types are solved by the enumerating solver, and all others by the LP solver.
    const int32_t status = p.stype == effsolve::ScaleType::kFdh ? effsolve::SolveRadialFdh(p, out)
                                                                : effsolve::SolveRadialLp(p, out);
    // Finish runs even after a failed solve. A negative solver status then replaces the
    // accumulated flags as the return value.
    out.Finish();
    return status < 0 ? status : out.code;
  });
}

int32_t deacost(int32_t hWnd, int32_t mem, const char* Stype, int32_t n_inp, int32_t n_outp,
                int32_t n_obs, const double* Obs_Data, const double* Prices, int32_t n_ref,
                const double* Ref_Data, const int32_t* fixed, double* E, int32_t* n_lambda,
                EffsolveLambda* Lambda, double* Slacks, double* Shadow, double* solx) {
  return deacost_ex(hWnd, mem, Stype, n_inp, n_outp, n_obs, Obs_Data, Prices, n_ref, Ref_Data,
                    fixed, E, n_lambda, Lambda, Slacks, Shadow, solx, nullptr, nullptr);
}

// Input prices are required only when there are both inputs and units to evaluate.
int32_t deacost_ex(int32_t /*hWnd*/, int32_t /*mem*/, const char* Stype, int32_t n_inp,
                   int32_t n_outp, int32_t n_obs, const double* Obs_Data, const double* Prices,
                   int32_t n_ref, const double* Ref_Data, const int32_t* fixed, double* E,
                   int32_t* n_lambda, EffsolveLambda* Lambda, double* Slacks, double* Shadow,
                   double* solx, const EffsolveOptions* options, int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && (E == nullptr || (n_inp > 0 && Prices == nullptr))) ||
        !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    // The prices must be set on the problem before Prepare and the solver run.
    p.prices = Prices;
    Outputs out;
    effsolve::SetUpOutputs(E, n_lambda, Lambda, Slacks, Shadow, solx, &out);
    out.unit_status = unit_status;
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    const int32_t status = p.stype == effsolve::ScaleType::kFdh ? effsolve::SolveCostFdh(p, out)
                                                                : effsolve::SolveCostLp(p, out);
    out.Finish();
    return status < 0 ? status : out.code;
  });
}

// This entry point has no lambda outputs, so there is no n_lambda to clear on failure.
int32_t deagraph_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                    const double* Obs_Data, int32_t n_ref, const double* Ref_Data,
                    const int32_t* fixed, double* G, const EffsolveOptions* options,
                    int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && G == nullptr) || !effsolve::ApplyOptions(options, &p)) {
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    p.Prepare(fixed);
    // With no units, Prepare has still run but nothing is solved. The result is EFFSOLVE_OK, and G
    // is never written.
    if (n_obs == 0) return EFFSOLVE_OK;
    // The raw scale type string and fixed are passed again alongside the prepared problem.
    return effsolve::SolveGraph(Stype, p, fixed, G, unit_status);
  });
}

// Slacks and shadow prices are not produced here; only D and the lambda weights are.
int32_t deadirectional_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                          const double* Obs_Data, const double* Direction, int32_t n_ref,
                          const double* Ref_Data, const int32_t* fixed, double* D,
                          int32_t* n_lambda, EffsolveLambda* Lambda, const EffsolveOptions* options,
                          int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && (D == nullptr || Direction == nullptr)) ||
        !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    Outputs out;
    effsolve::SetUpOutputs(D, n_lambda, Lambda, nullptr, nullptr, nullptr, &out);
    out.unit_status = unit_status;
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    const int32_t status = effsolve::SolveDirectional(p, Direction, out);
    out.Finish();
    return status < 0 ? status : out.code;
  });
}

int32_t deasbm_ex(const char* Stype, const char* Sform, int32_t n_inp, int32_t n_outp,
                  int32_t n_obs, const double* Obs_Data, int32_t n_ref, const double* Ref_Data,
                  const int32_t* fixed, double* E, int32_t* n_lambda, EffsolveLambda* Lambda,
                  double* Slacks, const EffsolveOptions* options, int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    // The SBM form string is parsed before the shared checks, so an invalid form is rejected
    // before any size or data checks.
    if (!effsolve::ParseSbmForm(Sform, &p.sbm) ||
        !effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && E == nullptr) || !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    Outputs out;
    effsolve::SetUpOutputs(E, n_lambda, Lambda, Slacks, nullptr, nullptr, &out);
    out.unit_status = unit_status;
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    // A reference unit with a negative value is no point of the technology the measure assumes.
    for (int r = 0; r < p.n_ref; ++r) {
      for (int j = 0; j < p.n_var && p.ref_usable[r]; ++j) {
        if (p.Ref(r, j) < 0.0) {
          p.ref_usable[r] = 0;
          out.code |= EFFSOLVE_INVALID_DATA;
        }
      }
    }
    const int32_t status = effsolve::SolveSbm(p, out);
    out.Finish();
    return status < 0 ? status : out.code;
  });
}

// Output prices are required only when there are both outputs and units.
int32_t dearevenue_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                      const double* Obs_Data, const double* Output_Prices, int32_t n_ref,
                      const double* Ref_Data, const int32_t* fixed, double* E, int32_t* n_lambda,
                      EffsolveLambda* Lambda, double* soly, const EffsolveOptions* options,
                      int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && (E == nullptr || (n_outp > 0 && Output_Prices == nullptr))) ||
        !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    p.output_prices = Output_Prices;
    std::vector<double> rows;  // the solver leaves the outputs in each unit's slack row
    // Each unit gets a slack row of n_var + 1 values, zero-filled. The buffer is built only when
    // soly is requested.
    if (soly != nullptr) rows.assign(static_cast<size_t>(n_obs) * (p.n_var + 1), 0.0);
    Outputs out;
    effsolve::SetUpOutputs(E, n_lambda, Lambda, soly != nullptr ? rows.data() : nullptr, nullptr,
                           nullptr, &out);
    out.unit_status = unit_status;
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    const int32_t status = effsolve::SolveRevenue(p, out);
    out.Finish();
    if (soly != nullptr) {
      // Unit o's outputs start at offset n_inp within its row. For example, with 2 inputs and 1
      // output the row width is 4, so rows[o * 4 + 2] goes to soly[o]. This copy runs even after a
      // failed solve, leaving zeros where the solver wrote nothing.
      for (int o = 0; o < n_obs; ++o) {
        for (int k = 0; k < n_outp; ++k) {
          soly[static_cast<size_t>(o) * n_outp + k] =
              rows[static_cast<size_t>(o) * (p.n_var + 1) + n_inp + k];
        }
      }
    }
    return status < 0 ? status : out.code;
  });
}

int32_t deaprofit_ex(const char* Stype, int32_t n_inp, int32_t n_outp, int32_t n_obs,
                     const double* Obs_Data, const double* Prices, const double* Output_Prices,
                     int32_t n_ref, const double* Ref_Data, const int32_t* fixed, double* E,
                     double* Max_Profit, int32_t* n_lambda, EffsolveLambda* Lambda, double* solx,
                     double* soly, const EffsolveOptions* options, int32_t* unit_status) {
  return Guarded([&]() -> int32_t {
    Problem p;
    if (!effsolve::SetUpProblem(Stype, n_inp, n_outp, n_obs, Obs_Data, n_ref, Ref_Data, &p) ||
        (n_obs > 0 && (E == nullptr || (n_inp > 0 && Prices == nullptr) ||
                       (n_outp > 0 && Output_Prices == nullptr))) ||
        !effsolve::ApplyOptions(options, &p)) {
      if (n_lambda != nullptr) *n_lambda = 0;
      return EFFSOLVE_INVALID_ARGUMENT;
    }
    p.prices = Prices;
    p.output_prices = Output_Prices;
    // The solver leaves the plan and the maximum in each unit's slack row.
    const bool want_rows = solx != nullptr || soly != nullptr || Max_Profit != nullptr;
    std::vector<double> rows;
    if (want_rows) rows.assign(static_cast<size_t>(n_obs) * (p.n_var + 1), 0.0);
    Outputs out;
    effsolve::SetUpOutputs(E, n_lambda, Lambda, want_rows ? rows.data() : nullptr, nullptr, nullptr,
                           &out);
    out.unit_status = unit_status;
    if (p.Prepare(fixed)) out.code |= EFFSOLVE_INVALID_DATA;
    const int32_t status = effsolve::SolveProfit(p, out);
    out.Finish();
    // Row layout: inputs in [0, n_inp), outputs in [n_inp, n_var), and the maximum profit at index
    // n_var. As with revenue, the copy happens whatever the status.
    for (int o = 0; o < n_obs && want_rows; ++o) {
      const double* row = &rows[static_cast<size_t>(o) * (p.n_var + 1)];
      if (solx != nullptr) std::copy(row, row + n_inp, solx + static_cast<size_t>(o) * n_inp);
      if (soly != nullptr)
        std::copy(row + n_inp, row + p.n_var, soly + static_cast<size_t>(o) * n_outp);
      if (Max_Profit != nullptr) Max_Profit[o] = row[p.n_var];
    }
    return status < 0 ? status : out.code;
  });
}

// Not wrapped in Guarded. The result is 1 if a dominates b, 0 if not, or EFFSOLVE_INVALID_ARGUMENT
// for bad sizes or null unit vectors. scale is passed through as given.
int32_t effsolve_dominates(int32_t n_inp, int32_t n_outp, const double* a, const double* b,
                           const double* scale) {
  if (n_inp < 0 || n_outp < 0 || a == nullptr || b == nullptr) return EFFSOLVE_INVALID_ARGUMENT;
  return effsolve::Dominates(a, b, n_inp, n_inp + n_outp, scale) ? 1 : 0;
}

const char* effsolve_version(void) { return EFFSOLVE_VERSION; }

// Returns the number of threads actually in use after the setting, not n itself. A negative n is
// rejected before the setting changes.
int32_t effsolve_set_threads(int32_t n) {
  return Guarded([&]() -> int32_t {
    if (n < 0) return EFFSOLVE_INVALID_ARGUMENT;
    effsolve::SetThreadSetting(n);
    return effsolve::ThreadsToUse();
  });
}

}  // extern "C"
