// The unit loop of dea and deacost: blocks of units spread over threads (see parallel.h).
#ifndef EFFSOLVE_SRC_SOLVE_UNITS_H_
#define EFFSOLVE_SRC_SOLVE_UNITS_H_

#include <algorithm>
#include <memory>
#include <vector>

#include "parallel.h"
#include "problem.h"
#include "simplex.h"

namespace effsolve {

// Solves lp by simplex.Solve with the library's recovery steps: an optimum only when Certify
// holds, else a fresh solve; a programme feasible only within the tolerance solved with its
// right-hand sides moved onto the near points. kUnbounded is returned only where
// `may_be_unbounded` (else it counts as a failure). For the programmes solved afresh per unit.
LpStatus SolveCertified(Simplex& simplex, LpModel& lp, bool may_be_unbounded);

// Solves every observed unit with one Solver per worker. A Solver is constructible from the
// Problem and offers Solve(o, UnitResult&), a type Seed (what it learns from the units of a block
// and carries from unit to unit: the candidate columns it prices first, and so on), StartBlock(
// seed) (starts a block from `seed`, or afresh when it is null) and TakeSeed(seed) (copies out
// what it learnt). Each block starts from what block 0 left, so a unit's result depends on its
// block alone, whatever the number of threads. Returns 0 or a negative result code.
template <typename Solver>
int32_t SolveUnits(const Problem& p, Outputs& out) {
  const int n_blocks = BlockCount(p.n_obs);
  const int n_workers = WorkerCount(n_blocks, p.threads);
  std::vector<std::unique_ptr<Solver>> solvers(static_cast<size_t>(n_workers));
  std::vector<BlockResults> results(static_cast<size_t>(n_blocks));
  typename Solver::Seed seed;
  const int32_t code = RunBlocks(n_blocks, n_workers, [&](int worker, int block) {
    if (!solvers[worker]) solvers[worker] = std::make_unique<Solver>(p);
    Solver& solver = *solvers[worker];
    solver.StartBlock(block == 0 ? nullptr : &seed);
    UnitResult unit;
    const int end = std::min(p.n_obs, (block + 1) * kBlockUnits);
    for (int o = block * kBlockUnits; o < end; ++o) {
      unit.Reset(p.n_var, p.n_inp);
      if (int32_t* optimum = p.OptimumUnits(o)) std::fill(optimum, optimum + p.basis_width, -1);
      if (!p.ObsFinite(o)) {
        unit.MarkFailed(EFFSOLVE_INVALID_DATA);
      } else {
        solver.Solve(o, unit);
      }
      out.Write(p, o, unit, results[block]);
    }
    if (block == 0) solver.TakeSeed(seed);
  });
  out.Collect(results);
  return code;
}

}  // namespace effsolve

#endif  // EFFSOLVE_SRC_SOLVE_UNITS_H_
