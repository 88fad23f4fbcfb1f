// The hyperbolic graph measure: the smallest d with the unit's inputs scaled by d and its outputs
// by 1/d still inside the technology, by bisection on d over certified radial programmes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "effsolve.h"
#include "problem.h"

namespace effsolve {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The bisection stops when its bracket is this narrow relative to its upper end.
constexpr double kBracket = 1e-11;
// A bracket this narrow (relative) already gives G to the accuracy of the radial verdicts: a step
// inside it that the radial programme cannot decide (a point within its feasibility tolerance of
// the boundary) ends the bisection there instead of failing the unit.
constexpr double kAccepted = 1e-8;
// Below this the points (d x, y / d) lie too far from the data for the radial verdicts to be
// trusted (outputs 1e9 times the unit's): a unit whose feasible end falls below it is failed.
// Such a G means the technology reaches the unit's outputs with next to none of its inputs (for
// instance ndrs scaling up a unit that produces without inputs).
constexpr double kSmallest = 0x1p-30;
// Stands for d = infinity in a batch: non-fixed outputs 0, inputs as observed.
constexpr double kLimit = std::numeric_limits<double>::infinity();
// Doublings of d tried for a unit that is outside the technology at d = 1.
constexpr int kMaxDoublings = 64;

}  // namespace

// The point (d x, y / d) of unit o lies in the technology exactly when the input-oriented radial
// value of that point, h(d), is at most 1. h(d) = g(d) / d with g(d) the radial input value of
// (x, y / d), which does not increase with d, so feasibility is monotone in d and the set of
// feasible d is [G, infinity). The d = 1 programme gives the first bracket: with E = h(1), the
// point is feasible at max(1, E) and not beyond the boundary below min(1, E); under crs g(d) =
// E / d and G = sqrt(E) exactly. Every verdict is a certified radial value or a certified
// infeasibility, so the bracket [lo, hi] holds G; hi, the feasible end, is reported.
int32_t SolveGraph(const char* stype_text, const Problem& p, const int32_t* fixed, double* g_out,
                   int32_t* unit_status) {
  const int n_var = p.n_var;
  const int width = n_var + 1;
  std::vector<double> lo(static_cast<size_t>(p.n_obs), 0.0), hi(static_cast<size_t>(p.n_obs), 1.0);
  std::vector<int32_t> status(static_cast<size_t>(p.n_obs), EFFSOLVE_UNIT_SOLVED);
  std::vector<int32_t> hints(static_cast<size_t>(p.n_obs) * width, -1);
  // Under crs without fixed variables g(d) = g(1) / d: G = sqrt(E).
  const bool closed_form =
      p.stype == ScaleType::kCrs && std::find(p.fixed.begin(), p.fixed.end(), 1) == p.fixed.end();
  std::vector<uint8_t> done(static_cast<size_t>(p.n_obs), 0);
  int32_t code = 0;

  // One batch of radial programmes: the units in `units` at their values of d. Writes h(d) and
  // the status of each; returns a negative result code when the call failed as a whole.
  std::vector<double> data, e;
  std::vector<int32_t> st, starts, optimum;
  auto evaluate = [&](const std::vector<int>& units, const std::vector<double>& d) -> int32_t {
    const int n = static_cast<int>(units.size());
    data.assign(static_cast<size_t>(n) * n_var, 0.0);
    starts.assign(static_cast<size_t>(n) * width, -1);
    for (int k = 0; k < n; ++k) {
      const int o = units[k];
      for (int j = 0; j < n_var; ++j) {
        const double v = p.Obs(o, j);
        double scaled = v;
        if (!p.fixed[j]) scaled = p.IsInput(j) ? v : d[k] == kLimit ? 0.0 : v / d[k];
        if (!p.fixed[j] && p.IsInput(j) && d[k] != kLimit) scaled = v * d[k];
        data[static_cast<size_t>(k) * n_var + j] = scaled;
      }
      std::copy_n(&hints[static_cast<size_t>(o) * width], width,
                  &starts[static_cast<size_t>(k) * width]);
    }
    e.assign(static_cast<size_t>(n), kNaN);
    st.assign(static_cast<size_t>(n), 0);
    optimum.assign(static_cast<size_t>(n) * width, -1);
    EffsolveOptions options{};
    options.size = sizeof(EffsolveOptions);
    options.threads = p.threads;
    options.basis_width = width;
    options.start_units = starts.data();
    options.optimum_units = optimum.data();
    int32_t n_lambda = 0;
    const int32_t rc =
        dea_ex(0, 0, stype_text, "inputsaving", p.n_inp, p.n_out, n, data.data(), p.n_ref, p.ref,
               fixed, e.data(), &n_lambda, nullptr, nullptr, nullptr, &options, st.data());
    if (rc < 0) return rc;
    code |= rc & EFFSOLVE_INVALID_DATA;  // an unusable reference unit
    for (int k = 0; k < n; ++k) {
      if (st[k] == EFFSOLVE_UNIT_SOLVED) {
        std::copy_n(&optimum[static_cast<size_t>(k) * width], width,
                    &hints[static_cast<size_t>(units[k]) * width]);
      }
    }
    return 0;
  };

  std::vector<int> units;
  std::vector<double> d;
  for (int o = 0; o < p.n_obs; ++o) units.push_back(o);
  d.assign(units.size(), 1.0);
  if (const int32_t rc = evaluate(units, d); rc < 0) return rc;
  std::vector<int> outside;  // infeasible at d = 1
  for (int o = 0; o < p.n_obs; ++o) {
    const double h = e[o];
    if (st[o] == EFFSOLVE_UNIT_INFEASIBLE) {
      outside.push_back(o);
      lo[o] = 1.0;
    } else if (st[o] == EFFSOLVE_UNIT_SOLVED || st[o] == EFFSOLVE_UNIT_SECOND_STAGE_FAILED) {
      // Without non-fixed outputs to scale, h(d) = h(1) / d and G = h(1).
      bool outputs_zero = true;
      for (int j = p.n_inp; j < n_var; ++j)
        outputs_zero = outputs_zero && (p.fixed[j] || p.Obs(o, j) == 0.0);
      if (outputs_zero) {
        lo[o] = hi[o] = h;
        done[o] = 1;
      } else if ((closed_form && h > 0.0) || h == 1.0) {
        lo[o] = hi[o] = std::sqrt(h);
        done[o] = 1;
      } else {
        lo[o] = std::min(1.0, h);
        hi[o] = std::max(1.0, h);
      }
    } else {
      status[o] = st[o];
      done[o] = 1;
    }
  }
  // Units outside the technology at d = 1. The programme with the non-fixed outputs at 0 is
  // easier than the programme at any d (inputs free to grow, outputs at y / d >= 0, fixed rows
  // alike): when it is certified infeasible, so is every d. The others: d doubled until the point
  // is inside.
  if (!outside.empty()) {
    d.assign(outside.size(), kLimit);
    if (const int32_t rc = evaluate(outside, d); rc < 0) return rc;
    std::vector<int> still;
    for (size_t k = 0; k < outside.size(); ++k) {
      if (st[k] == EFFSOLVE_UNIT_INFEASIBLE) {
        status[outside[k]] = EFFSOLVE_UNIT_INFEASIBLE;
        done[outside[k]] = 1;
      } else {
        still.push_back(outside[k]);
      }
    }
    outside.swap(still);
  }
  for (int round = 0; round < kMaxDoublings && !outside.empty(); ++round) {
    d.clear();
    for (int o : outside) d.push_back(lo[o] * 2.0);
    if (const int32_t rc = evaluate(outside, d); rc < 0) return rc;
    std::vector<int> still;
    for (size_t k = 0; k < outside.size(); ++k) {
      const int o = outside[k];
      if (st[k] == EFFSOLVE_UNIT_INFEASIBLE || (st[k] == EFFSOLVE_UNIT_SOLVED && e[k] > 1.0)) {
        lo[o] = d[k];
        still.push_back(o);
      } else if (st[k] == EFFSOLVE_UNIT_SOLVED) {
        hi[o] = d[k];
      } else {
        status[o] = st[k];
        done[o] = 1;
      }
    }
    outside.swap(still);
  }
  // Still outside at d = 2^64: the point may never enter (outputs out of reach of the
  // technology however small they are made), but no single certificate shows it for every d.
  for (int o : outside) {
    status[o] = EFFSOLVE_UNIT_FAILED;
    done[o] = 1;
  }
  // Bisection, geometric while the lower end is positive.
  for (;;) {
    units.clear();
    d.clear();
    for (int o = 0; o < p.n_obs; ++o) {
      if (done[o] || hi[o] - lo[o] <= kBracket * hi[o]) continue;
      if (hi[o] < kSmallest) {
        status[o] = EFFSOLVE_UNIT_FAILED;
        done[o] = 1;
        continue;
      }
      units.push_back(o);
      // Without a positive lower end (radial inputs all zero, h = 0): halving d.
      d.push_back(lo[o] > 0.0 ? std::sqrt(lo[o]) * std::sqrt(hi[o]) : 0.5 * hi[o]);
    }
    if (units.empty()) break;
    if (const int32_t rc = evaluate(units, d); rc < 0) return rc;
    for (size_t k = 0; k < units.size(); ++k) {
      const int o = units[k];
      const double mid = std::min(std::max(d[k], lo[o]), hi[o]);
      if (st[k] == EFFSOLVE_UNIT_INFEASIBLE || (st[k] == EFFSOLVE_UNIT_SOLVED && e[k] > 1.0)) {
        if (mid == lo[o]) hi[o] = lo[o];  // the bracket cannot narrow further in doubles
        lo[o] = mid;
      } else if (st[k] == EFFSOLVE_UNIT_SOLVED) {
        if (mid == hi[o]) lo[o] = hi[o];
        hi[o] = mid;
      } else {
        if (!(hi[o] - lo[o] <= kAccepted * hi[o])) status[o] = st[k];
        done[o] = 1;
      }
    }
  }
  for (int o = 0; o < p.n_obs; ++o) {
    const bool solved = status[o] == EFFSOLVE_UNIT_SOLVED;
    g_out[o] = solved ? SnapToOne(hi[o]) : kNaN;
    if (unit_status != nullptr) unit_status[o] = status[o];
    if (status[o] == EFFSOLVE_UNIT_INFEASIBLE) code |= EFFSOLVE_INFEASIBLE_UNITS;
    if (status[o] == EFFSOLVE_UNIT_FAILED) code |= EFFSOLVE_FAILED_UNITS;
    if (status[o] == EFFSOLVE_UNIT_INVALID_DATA) code |= EFFSOLVE_INVALID_DATA;
  }
  return code;
}

}  // namespace effsolve
