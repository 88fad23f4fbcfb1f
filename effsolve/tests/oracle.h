// The efficiency programmes solved by GLPK, as an independent check of the library.
#ifndef EFFSOLVE_TESTS_ORACLE_H_
#define EFFSOLVE_TESTS_ORACLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "test_data.h"

namespace effsolve_test {

enum class Status { kOptimal, kInfeasible, kUnbounded, kError };

struct OracleResult {
  Status status = Status::kError;
  double value = 0.0;        // theta, phi, additive total or minimum cost
  double slack_total = 0.0;  // second stage: total of the non-fixed slacks divided by their scales
  bool slack_unbounded = false;  // the second stage has no maximum (crs, a unit without inputs)
  double t_dual = 0.0;           // RadialSecondStage: the change of the slack total per unit of t
};

// stype "vrs", "nirs", "crs" or "ndrs"; input orientation when `input`.
OracleResult GlpkRadial(const Data& obs, int o, const Data& ref, const std::string& stype,
                        bool input, const std::vector<int32_t>& fixed,
                        const std::vector<double>& scales);
// The first stage alone (theta or phi in `value`) by GLPK's floating-point simplex; with `exact`,
// then by its exact rational simplex started from that basis: the optimum of the data as given,
// without round-off.
OracleResult RadialFirstStage(const Data& obs, int o, const Data& ref, const std::string& stype,
                              bool input, const std::vector<int32_t>& fixed, bool exact);
// The second stage alone with the radial variable held at t: the maximum total of the non-fixed
// slacks divided by their scales (in `slack_total`), by the floating-point simplex or, with
// `exact`, by the exact rational one.
OracleResult RadialSecondStage(const Data& obs, int o, const Data& ref, const std::string& stype,
                               bool input, const std::vector<int32_t>& fixed,
                               const std::vector<double>& scales, double t, bool exact);
// With `exact`, GLPK's exact rational simplex started from the floating-point one's basis.
OracleResult GlpkAdditive(const Data& obs, int o, const std::string& stype,
                          const std::vector<double>& scales, bool exact = false);
OracleResult GlpkCost(const Data& obs, int o, const std::vector<double>& prices, const Data& ref,
                      const std::string& stype, const std::vector<int32_t>& fixed,
                      bool exact = false);

// The directional distance: max b along `direction` (n_var entries; fixed variables none); with
// `exact`, by the exact rational simplex started from the floating-point one's basis.
OracleResult GlpkDirectional(const Data& obs, int o, const std::vector<double>& direction,
                             const Data& ref, const std::string& stype,
                             const std::vector<int32_t>& fixed, bool exact = false);

// The maximum revenue at output `prices` with the inputs at most the unit's, by the exact simplex.
OracleResult GlpkRevenue(const Data& obs, int o, const std::vector<double>& prices, const Data& ref,
                         const std::string& stype, const std::vector<int32_t>& fixed);

// The slacks-based measure rho by the floating-point simplex: form "nonoriented" (by the Charnes-Cooper
// programme), "inputsaving" or "outputincreasing"; zero inputs leave the input mean. kUnbounded
// when the output slacks have no maximum.
OracleResult GlpkSbm(const Data& obs, int o, const Data& ref, const std::string& stype,
                     const std::string& form, const std::vector<int32_t>& fixed);

// The maximum profit at input prices `w` and output prices `p` over the technology, the fixed
// variables at the unit's own values, by the exact simplex.
OracleResult GlpkProfit(const Data& obs, int o, const std::vector<double>& w,
                        const std::vector<double>& p, const Data& ref, const std::string& stype,
                        const std::vector<int32_t>& fixed);

}  // namespace effsolve_test

#endif  // EFFSOLVE_TESTS_ORACLE_H_
