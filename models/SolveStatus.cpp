/*
 * Turns solver result codes and per-unit statuses into status-line phrases. SolverCodeText reads a
 * negative code as one failure of the whole solve, and a non-negative code as a set of outcome
 * bits, each bit giving one phrase. SolveStatusText counts the units of an efficiency model by
 * value and unit status; when the whole solve failed it falls back to SolverCodeText.
 * ScreeningStatusText does the same for a Pareto screening, using its count of efficient units.
 * OrientWords supplies the orientation wording that the callers put in front.
 */
#include "models/SolveStatus.h"

#include <array>
#include <cmath>
#include <utility>

#include "effsolve.h"

std::string SolverCodeText(int32_t code) {
  // OK is tested first, so the bit loop below only ever sees other codes.
  if (code == EFFSOLVE_OK) return "done";
  switch (code) {
    case EFFSOLVE_INVALID_ARGUMENT:
      return "the solver was called with an invalid argument (a programming error)";
    case EFFSOLVE_OUT_OF_MEMORY:
      return "the solver ran out of memory; no unit was solved";
    case EFFSOLVE_INTERNAL_ERROR:
      return "the solver met an internal error; no unit was solved";
    default:
      break;
  }
  // Any other negative code is a failure of the whole solve and has no outcome bits to read.
  if (code < 0) return "unknown solver failure";
  static const std::array<std::pair<int32_t, const char*>, 6> kBits = {{
      {EFFSOLVE_INFEASIBLE_UNITS, "some unit's programme is infeasible (its value is missing)"},
      {EFFSOLVE_FAILED_UNITS,
       "the solver could not certify an optimum for some unit (its value "
       "is missing)"},
      {EFFSOLVE_LAMBDA_TRUNCATED, "the reference weights were cut short"},
      {EFFSOLVE_INVALID_DATA,
       "a data value or price is not usable (not finite, or a negative "
       "price): its unit has no value, or is left out of the reference set"},
      {EFFSOLVE_SECOND_STAGE_FAILED,
       "the slacks of some unit could not be maximised (its slacks "
       "and weights are missing)"},
      {EFFSOLVE_UNBOUNDED_UNITS,
       "some unit's maximum has no bound (a direction of the technology makes a profit; its value "
       "is missing)"},
  }};
  std::string text;
  // known gathers every listed bit, so that any bit outside the table can be reported afterwards.
  int32_t known = 0;
  for (const auto& [bit, meaning] : kBits) {
    known |= bit;
    if ((code & bit) == 0) continue;
    // Phrases are joined with "; " in table order, whatever the bits' numeric order.
    if (!text.empty()) text += "; ";
    text += meaning;
  }
  // Example: a code with the infeasible bit and one unlisted bit reads "some unit's programme is
  // infeasible (its value is missing); unknown outcome bits".
  if ((code & ~known) != 0) text += std::string(text.empty() ? "" : "; ") + "unknown outcome bits";
  return text;
}

std::string OrientWords(TSorient so) {
  switch (so) {
    case add:
      return "Pareto screening";
    case inp:
      return "input-saving";
    case outp:
      return "output-increasing";
    case cost:
      return "cost";
    case graph:
      return "graph";
    case directional:
      return "directional distance";
    case revenue:
      return "revenue";
    case sbm:
      return "slacks-based";
    case profit:
      return "profit";
  }
  // Reached for a value that matches no case; the empty text leaves the status line without
  // orientation words.
  return "";
}

namespace {

std::string Units(int64_t count) {
  // Example: 1 gives "1 unit" and 22 gives "22 units".
  return std::to_string(count) + (count == 1 ? " unit" : " units");
}

}  // namespace

std::string SolveStatusText(const std::string& what, const TEfficiencyModel& model) {
  const int32_t code = model.ResultCode;
  // A negative code means the solve failed as a whole, so no per-unit counts are made.
  if (code < 0) return what + ": " + SolverCodeText(code);
  const int32_t units = model.E.m();
  int64_t solved = 0, infeasible = 0, failed = 0, invalid = 0, unbounded = 0, other = 0,
          no_slacks = 0;
  for (int32_t i = 1; i <= units; ++i) {
    // A unit beyond the status vector is taken as solved for its status; its value still decides
    // the class below.
    const int32_t status =
        i <= model.UnitStatus.m() ? model.UnitStatus.E1(i) : EFFSOLVE_UNIT_SOLVED;
    // This count is separate from the value classes: a unit can have a value and still lack its
    // slacks.
    if (status == EFFSOLVE_UNIT_SECOND_STAGE_FAILED) ++no_slacks;
    // A finite value counts as solved whatever the status. Only a non-finite value is classed by
    // status, and a status not named here lands in other.
    if (std::isfinite(model.E.E1(i)))
      ++solved;
    else if (status == EFFSOLVE_UNIT_INFEASIBLE)
      ++infeasible;
    else if (status == EFFSOLVE_UNIT_FAILED)
      ++failed;
    else if (status == EFFSOLVE_UNIT_INVALID_DATA)
      ++invalid;
    else if (status == EFFSOLVE_UNIT_UNBOUNDED)
      ++unbounded;
    else
      ++other;
  }
  std::string text =
      what + ": " +
      (solved == units ? Units(units) : std::to_string(solved) + " of " + Units(units)) + " solved";
  if (infeasible > 0) text += "; " + std::to_string(infeasible) + " infeasible";
  if (failed > 0) text += "; " + std::to_string(failed) + " not certified by the solver";
  if (invalid > 0) text += "; " + std::to_string(invalid) + " with unusable data";
  if (unbounded > 0) text += "; " + std::to_string(unbounded) + " without a bounded maximum";
  if (other > 0) text += "; " + std::to_string(other) + " without a value";
  if (no_slacks > 0) text += "; the slacks of " + Units(no_slacks) + " could not be maximised";
  // Weight truncation is a whole-solve bit, so it is read from the code rather than from the
  // units.
  if ((code & EFFSOLVE_LAMBDA_TRUNCATED) != 0) text += "; the reference weights were cut short";
  return text;
}

std::string ScreeningStatusText(const TParetoModel& model) {
  // The model's scale type followed by "Pareto screening", for example "vrs Pareto screening".
  const std::string what = model.Stype() + " " + OrientWords(add);
  if (model.ResultCode < 0) return what + ": " + SolverCodeText(model.ResultCode);
  std::string text = what + ": " + std::to_string(model.n_refp) + " of " + Units(model.n_obs()) +
                     " Pareto-efficient";
  // Unusable data leaves units out of the screening without failing it, so it only adds a note.
  if ((model.ResultCode & EFFSOLVE_INVALID_DATA) != 0)
    text += "; units with unusable data are left out";
  return text;
}
