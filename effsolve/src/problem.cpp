/*
 * Turns a call's option text into enums, prepares the per-variable scales and the usable reference
 * units, and moves per-unit results into the caller's arrays. Solvers Reset a UnitResult, fill it
 * or MarkFailed it, and Write it into their block's BlockResults. Collect then merges the blocks
 * in block order, and Finish reports how many weight records were stored.
 */
#include "problem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares the strings letter by letter while both continue, and is true only when both end
// together, so a prefix such as "vr" does not match "vrs".
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

}  // namespace

// On a false return, *out is left unchanged.
bool ParseScaleType(const char* text, ScaleType* out) {
  if (text == nullptr) return false;
  static const std::pair<const char*, ScaleType> kNames[] = {{"fdh", ScaleType::kFdh},
                                                             {"vrs", ScaleType::kVrs},
                                                             {"nirs", ScaleType::kNirs},
                                                             {"crs", ScaleType::kCrs},
                                                             {"ndrs", ScaleType::kNdrs}};
  for (const auto& [name, value] : kNames) {
    if (EqualNoCase(text, name)) {
      *out = value;
      return true;
    }
  }
  return false;
}

bool ParseOrientation(const char* text, Orientation* out) {
  if (text == nullptr) return false;
  if (EqualNoCase(text, "inputsaving")) {
    *out = Orientation::kInput;
    return true;
  }
  if (EqualNoCase(text, "outputincreasing")) {
    *out = Orientation::kOutput;
    return true;
  }
  return false;
}

// The two oriented names are tried through ParseOrientation first, and "nonoriented" is checked
// only after them.
bool ParseSbmForm(const char* text, SbmForm* out) {
  Orientation orient;
  if (ParseOrientation(text, &orient)) {
    *out = orient == Orientation::kInput ? SbmForm::kInput : SbmForm::kOutput;
    return true;
  }
  if (text == nullptr || !EqualNoCase(text, "nonoriented")) return false;
  *out = SbmForm::kNonOriented;
  return true;
}

// The distance is absolute: 0.99999999995 becomes 1.0, but 0.9999999998 stays as it is.
double SnapToOne(double e) { return std::fabs(e - 1.0) <= kOneSnap ? 1.0 : e; }

// Also false when prices are given and any input price of the unit is non-finite or negative.
bool Problem::ObsFinite(int o) const {
  for (int j = 0; j < n_var; ++j) {
    if (!std::isfinite(Obs(o, j))) return false;
  }
  if (prices != nullptr) {
    for (int j = 0; j < n_inp; ++j) {
      const double w = Price(o, j);
      if (!std::isfinite(w) || w < 0.0) return false;
    }
  }
  return true;
}

// A null fixed_flags leaves every variable unfixed. A reference unit with any non-finite value is
// excluded from the scales and flagged in ref_usable.
bool Problem::Prepare(const int32_t* fixed_flags) {
  fixed.assign(static_cast<size_t>(n_var), 0);
  if (fixed_flags != nullptr) {
    for (int j = 0; j < n_var; ++j) fixed[j] = fixed_flags[j] != 0;
  }
  bool unusable = false;
  ref_usable.assign(static_cast<size_t>(n_ref), 1);
  for (int r = 0; r < n_ref; ++r) {
    for (int j = 0; j < n_var; ++j) {
      if (!std::isfinite(Ref(r, j))) {
        ref_usable[r] = 0;
        unusable = true;
        break;
      }
    }
  }
  // Mean absolute value over the usable reference units; the observed units when those are all
  // zero in this variable; 1 when that is zero too.
  scale.assign(static_cast<size_t>(n_var), 0.0);
  for (int j = 0; j < n_var; ++j) {
    double sum = 0.0;
    int count = 0;
    for (int r = 0; r < n_ref; ++r) {
      if (!ref_usable[r]) continue;
      sum += std::fabs(Ref(r, j));
      ++count;
    }
    double s = count > 0 ? sum / count : 0.0;
    // Falls back to the finite observed values when the reference mean is zero, or when no
    // reference unit is usable. For example, refs all 0 and observed 1 and 3 give a scale of 2.
    if (!(s > 0.0)) {
      sum = 0.0;
      count = 0;
      for (int o = 0; o < n_obs; ++o) {
        const double v = Obs(o, j);
        if (std::isfinite(v)) {
          sum += std::fabs(v);
          ++count;
        }
      }
      s = count > 0 ? sum / count : 0.0;
    }
    // A zero mean, or an infinite one from an overflowing sum, becomes 1.
    scale[j] = (s > 0.0 && std::isfinite(s)) ? s : 1.0;
  }
  return unusable;
}

// Slacks and shadow hold one entry per variable plus one extra entry, and solx holds one per
// input.
void UnitResult::Reset(int n_var, int n_inp) {
  e = kNaN;
  flags = 0;
  slacks.assign(static_cast<size_t>(n_var + 1), 0.0);
  shadow.assign(static_cast<size_t>(n_var + 1), 0.0);
  solx.assign(static_cast<size_t>(n_inp), 0.0);
  lambda.clear();
}

// Flags are ORed, so a unit's earlier failure bits are kept.
void UnitResult::MarkFailed(int32_t flag) {
  e = kNaN;
  flags |= flag;
  std::fill(slacks.begin(), slacks.end(), kNaN);
  std::fill(shadow.begin(), shadow.end(), kNaN);
  std::fill(solx.begin(), solx.end(), kNaN);
  lambda.clear();
}

// Checks the bits from the most serious down, so the first one set decides the status.
int32_t UnitStatus(int32_t flags) {
  if (flags & EFFSOLVE_INVALID_DATA) return EFFSOLVE_UNIT_INVALID_DATA;
  if (flags & EFFSOLVE_FAILED_UNITS) return EFFSOLVE_UNIT_FAILED;
  if (flags & EFFSOLVE_INFEASIBLE_UNITS) return EFFSOLVE_UNIT_INFEASIBLE;
  if (flags & EFFSOLVE_UNBOUNDED_UNITS) return EFFSOLVE_UNIT_UNBOUNDED;
  if (flags & EFFSOLVE_SECOND_STAGE_FAILED) return EFFSOLVE_UNIT_SECOND_STAGE_FAILED;
  return EFFSOLVE_UNIT_SOLVED;
}

void Outputs::Write(const Problem& p, int o, UnitResult& r, BlockResults& block) const {
  block.code |= r.flags;
  if (unit_status != nullptr) unit_status[o] = UnitStatus(r.flags);
  e[o] = r.e;
  const size_t width = static_cast<size_t>(p.n_var) + 1;
  // Rows are n_var + 1 wide, matching the sizes that Reset gives.
  if (slacks != nullptr) std::copy(r.slacks.begin(), r.slacks.end(), slacks + o * width);
  if (shadow != nullptr) std::copy(r.shadow.begin(), r.shadow.end(), shadow + o * width);
  if (solx != nullptr) {
    std::copy(r.solx.begin(), r.solx.end(), solx + static_cast<size_t>(o) * p.n_inp);
  }
  if (WantLambda()) {
    // Sorting the pairs orders a unit's weights by reference index, so the records do not depend
    // on the order the solver found them in.
    std::sort(r.lambda.begin(), r.lambda.end());
    for (const auto& [unit, weight] : r.lambda) block.lambda.push_back({o, unit, weight});
  }
}

// When capacity runs out, the truncation bit is set and each later record is dropped, but the
// codes of the remaining blocks are still merged.
void Outputs::Collect(const std::vector<BlockResults>& blocks) {
  for (const BlockResults& block : blocks) {
    code |= block.code;
    if (!WantLambda()) continue;
    for (const EffsolveLambda& record : block.lambda) {
      if (written >= capacity) {
        code |= EFFSOLVE_LAMBDA_TRUNCATED;
        break;
      }
      lambda[written++] = record;
    }
  }
}

void Outputs::Finish() {
  // Reports 0 when lambda or n_lambda is null, even though n_lambda itself may be non-null.
  if (n_lambda != nullptr) *n_lambda = WantLambda() ? written : 0;
}

}  // namespace effsolve
