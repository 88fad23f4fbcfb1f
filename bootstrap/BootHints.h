// Starting hints for the solves of a bootstrap's iterations. On the observed data each unit's
// optimum uses a few reference units; the pseudo reference set of an iteration holds pseudo units
// that each come from one reference unit (pseudo unit j from unit j), and its frontier is near
// the observed one. Handing the solver, for each unit, the pseudo units that come from the
// reference units of its observed optimum lets most programmes of an iteration start at or next
// to their optimum. Hints change the solver's path only, never an optimal value.
//
// Hints name reference units by their row in the reference data (0-based), so that one table
// serves every iteration: an iteration maps it into its own screened pseudo set through the
// origin of that set's rows. The tables are made once (on rank 0 of a job) and travel with the
// prepared fronts, so that every process starts every programme alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "models/models.h"

class TBootFront;

// The origin of each row of a set: the row of the reference data (0-based) it comes from.
using TRowOrigin = std::vector<int32_t>;

// Whether a pseudo set whose undominated units number `units` is worth screening with the
// additive programmes (down to its Pareto-efficient units) before `solves` programmes are solved
// against it. Dropping the dominated units is cheap and always done; an additive programme costs
// a little more than a hinted radial one, and the units it drops shorten every programme solved
// against the set. Measured on Cobb-Douglas data (2 inputs, 2 outputs, vrs input, smoothed): with
// the solves 3.5 times the undominated units the additive programmes cost about what they saved
// and at 6 times they saved a third of the run.
inline bool ScreenFully(int32_t solves, int32_t units) {
  return static_cast<int64_t>(solves) >= 4 * static_cast<int64_t>(units);
}

// The origin of the rows of `screened`'s Pareto set, the rows of its Obs_Data having `origin`.
TRowOrigin ScreenedOrigin(const TParetoModel& screened, const TRowOrigin& origin);

// Hint tables: per model (scale type and orientation), the reference rows of each unit's
// optimum on the observed data; and the reference rows that the smoothed procedure's pseudo sets
// are made of.
class TBootHints {
 public:
  // Takes the optimum of `model` on the observed data (solved with KeepOptimumUnits) as the
  // hints of its scale type and orientation; `origin` is the origin of its Ref_Data's rows.
  void Take(TStype s, TSorient o, const TEfficiencyModel& model, const TRowOrigin& origin);
  // The reference rows the smoothed procedure kept (those with a finite efficiency), in order:
  // the origin of the rows of every pseudo set it assembles.
  void SetSmoothedRows(TRowOrigin rows) { smoothed_rows_ = std::move(rows); }

  // The origin of the rows of iteration k's pseudo set of `front`.
  void FrontOrigin(const TBootFront& front, int32_t k, TRowOrigin& origin) const;

  // Sets model.StartUnits from the hints of its scale type and orientation, mapped into its
  // Ref_Data, whose rows have `origin`; clears them when there are none. `references` bounds the
  // reference rows.
  void Apply(TEfficiencyModel& model, const TRowOrigin& origin, int32_t references) const;

  bool Empty() const { return tables_.empty(); }
  std::string Save() const;
  // Raises std::runtime_error on bytes that end early.
  void Restore(const std::string& bytes);

 private:
  struct TTable {
    int32_t slot = 0;
    int32_t width = 0;
    std::vector<int32_t> rows;  // units x width reference rows, -1 for none
  };
  static int32_t Slot(TStype s, TSorient o) { return static_cast<int32_t>(s) * kSorientCount + o; }
  const TTable* Find(TStype s, TSorient o) const;

  std::vector<TTable> tables_;
  TRowOrigin smoothed_rows_;
};
