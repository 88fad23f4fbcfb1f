// Calls of the C interface as the programs make them: row-major arrays they own, full-size result
// arrays, a Lambda capacity of n_obs (n_var + 1) records.
#ifndef EFFSOLVE_TESTS_RUN_HELPERS_H_
#define EFFSOLVE_TESTS_RUN_HELPERS_H_

#include <algorithm>
#include <string>
#include <vector>

#include "effsolve.h"
#include "test_data.h"

namespace effsolve_test {

struct RunResult {
  int32_t code = 0;
  std::vector<double> e;
  std::vector<double> slacks;  // n_obs x (n_var + 1)
  std::vector<double> shadow;  // n_obs x (n_var + 1)
  std::vector<double> solx;    // n_obs x n_inp
  std::vector<EffsolveLambda> lambda;

  // Slacks and shadow hold n_var + 1 values per unit, row by row: with n_var = 3, Slack(2, 1, 3)
  // reads entry 2 * 4 + 1 = 9.
  double Slack(int o, int j, int n_var) const { return slacks[o * (n_var + 1) + j]; }
  double Shadow(int o, int j, int n_var) const { return shadow[o * (n_var + 1) + j]; }
};

// ref == nullptr: the observed units are their own reference set (n_ref = 0).
inline RunResult RunDea(const Data& obs, const Data* ref, const std::string& stype,
                        const std::string& orient, const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  RunResult run;
  // Every output starts at -7.0, so an entry that the call leaves unwritten stays visible to a
  // test as that value.
  run.e.assign(obs.rows, -7.0);
  run.slacks.assign(static_cast<size_t>(obs.rows) * (n_var + 1), -7.0);
  run.shadow.assign(static_cast<size_t>(obs.rows) * (n_var + 1), -7.0);
  run.lambda.resize(static_cast<size_t>(obs.rows) * (n_var + 1));
  // count goes in as the capacity of lambda, n_obs (n_var + 1) records, and comes back as the
  // number of records written.
  int32_t count = static_cast<int32_t>(run.lambda.size());
  // A null ref sends zero reference rows and a null pointer; an empty fixed list is sent as a null
  // pointer rather than an empty array.
  run.code = dea(-2, 4000, stype.c_str(), orient.c_str(), obs.n_inp, obs.n_out, obs.rows,
                 obs.v.data(), ref ? ref->rows : 0, ref ? ref->v.data() : nullptr,
                 fixed.empty() ? nullptr : fixed.data(), run.e.data(), &count, run.lambda.data(),
                 run.slacks.data(), run.shadow.data());
  // The records are trimmed to the returned count; a negative count is clamped to zero, so resize
  // never gets a wrapped size_t.
  run.lambda.resize(static_cast<size_t>(std::max(count, 0)));
  return run;
}

inline RunResult RunCost(const Data& obs, const std::vector<double>& prices, const Data* ref,
                         const std::string& stype, const std::vector<int32_t>& fixed) {
  const int n_var = obs.Vars();
  RunResult run;
  run.e.assign(obs.rows, -7.0);
  run.slacks.assign(static_cast<size_t>(obs.rows) * (n_var + 1), -7.0);
  run.shadow.assign(static_cast<size_t>(obs.rows) * (n_var + 1), -7.0);
  // solx holds n_inp values per unit, the layout that deacost writes its input solution in.
  run.solx.assign(static_cast<size_t>(obs.rows) * obs.n_inp, -7.0);
  run.lambda.resize(static_cast<size_t>(obs.rows) * (n_var + 1));
  int32_t count = static_cast<int32_t>(run.lambda.size());
  run.code = deacost(-2, 4000, stype.c_str(), obs.n_inp, obs.n_out, obs.rows, obs.v.data(),
                     prices.data(), ref ? ref->rows : 0, ref ? ref->v.data() : nullptr,
                     fixed.empty() ? nullptr : fixed.data(), run.e.data(), &count,
                     run.lambda.data(), run.slacks.data(), run.shadow.data(), run.solx.data());
  run.lambda.resize(static_cast<size_t>(std::max(count, 0)));
  return run;
}

inline std::vector<int32_t> RunPareto(const Data& obs, const std::string& stype,
                                      int32_t* code = nullptr) {
  // Room for every unit, each slot marked -1; pareto reports in count how many slots it filled.
  std::vector<int32_t> units(static_cast<size_t>(obs.rows), -1);
  int32_t count = 0;
  const int32_t rc = pareto(-2, 4000, stype.c_str(), obs.n_inp, obs.n_out, obs.rows, obs.v.data(),
                            &count, units.data());
  // The return code is passed back only when a pointer is given; the units come back either way.
  if (code != nullptr) *code = rc;
  units.resize(static_cast<size_t>(std::max(count, 0)));
  return units;
}

// The weights of unit o, in record order.
inline std::vector<EffsolveLambda> WeightsOf(const RunResult& run, int o) {
  std::vector<EffsolveLambda> w;
  for (const EffsolveLambda& l : run.lambda) {
    // Records of other units are skipped; the result is empty when unit o has none.
    if (l.unit == o) w.push_back(l);
  }
  return w;
}

}  // namespace effsolve_test

#endif  // EFFSOLVE_TESTS_RUN_HELPERS_H_
