// The status lines of the solves, in words: what was solved and what became of the units
// ("vrs input-saving: 22 units solved"), rather than the solver's result code.
#pragma once

#include <cstdint>
#include <string>

#include "models/DeaLP.h"
#include "models/models.h"

// What a solver result code means, in words: "done", or one phrase per outcome bit set.
std::string SolverCodeText(int32_t code);

// An orientation as the status lines say it: "input-saving", "output-increasing", "cost",
// "Pareto screening".
std::string OrientWords(TSorient so);

// A model's solve in words, starting with `what` ("vrs input-saving", ...): "N units solved"
// when every unit has a value, else "S of N units solved" and how many are infeasible, were not
// certified by the solver, had unusable data or lack a value for another reason, and the units
// whose slacks could not be maximised; for a solve that failed as a whole, the code's meaning.
std::string SolveStatusText(const std::string& what, const TEfficiencyModel& model);

// A Pareto screening in words: "vrs Pareto screening: 9 of 22 units Pareto-efficient", or the
// code's meaning when the screening failed as a whole.
std::string ScreeningStatusText(const TParetoModel& model);
