// The library on hard data as real studies produce it: unit sizes spread over 6 to 9 decades, and
// clusters of near-identical units (bootstrap pseudo data are full of them). Every efficiency is
// judged against GLPK's exact rational simplex; none may be missing or off by more than 1e-9, and
// asking for slacks and weights must not change any efficiency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "oracle.h"
#include "run_helpers.h"

namespace effsolve_test {
namespace {

struct HardCase {
  bool clusters;     // near-identical clusters; else a size spread
  double parameter;  // decades of the size spread, or the relative noise of the clusters
  std::string stype;
  bool input;
  int units;
};

std::string Label(const HardCase& c) {
  std::ostringstream s;
  s << (c.clusters ? "clusters, noise " : "size spread, decades ") << c.parameter << ", " << c.stype
    << (c.input ? " input" : " output") << ", " << c.units << " units";
  return s.str();
}

// Sets of 250 units; under the sanitizers (about ten times slower) sets of 100, which still span
// several blocks of units.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kUnits = 250;
#else
constexpr int kUnits = 250;
#endif

std::vector<HardCase> Cases() {
  std::vector<HardCase> cases;
  const char* stypes[] = {"vrs", "nirs", "crs"};
  for (const char* st : stypes) {
    for (bool input : {true, false}) {
      for (double decades : {6.0, 7.0, 8.0, 9.0})
        cases.push_back({false, decades, st, input, kUnits});
      for (double noise : {1e-9, 1e-7, 1e-5}) cases.push_back({true, noise, st, input, kUnits});
    }
  }
  return cases;
}

Data Generate(const HardCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  const int n_inp = 1 + static_cast<int>(rng() % 3);
  const int n_out = 1 + static_cast<int>(rng() % 2);
  return c.clusters ? ClusterData(rng, n_inp, n_out, c.units, 20, c.parameter)
                    : SizeSpreadData(rng, n_inp, n_out, c.units, c.parameter);
}

// Units of the cost and Pareto sets: fewer, as every unit's programme is solved by GLPK too.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSmallUnits = 60;
#else
constexpr int kSmallUnits = 150;
#endif

// Same value, bit for bit (not-a-number equal to not-a-number).
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SecondStageCheck {
  bool ok = true;
  int judged = 0;
  int short_of_maximum = 0;  // below the maximum by more than 1e-9, less than 1e-6 of the size
};

// The second stage of unit o (its E already judged): slacks present and non-negative, the weights
// and slacks reproduce the targets (E x - s, y + s; output orientation x - s, y / E + s) within
// 1e-9 of the unit's values, and the total scaled slack is the maximum with the radial value held
// (GLPK's floating-point simplex at E, the exact one at the exact radial optimum where they
// disagree), within 1e-9 of the unit's own total scaled size, widened by the maximum's change
// over the distance between the radial values held: slacks of near-identical units may depend
// strongly on the radial value. A total off by 1e-9 to 1e-6 of the size (where the slope at one
// point does not bound that change) is counted and printed; beyond, it fails.
SecondStageCheck CheckSecondStage(const Data& data, int o, const HardCase& c, const RunResult& run,
                                  const std::vector<double>& scales) {
  SecondStageCheck check;
  const int n_var = data.Vars();
  const double e = run.e[o];
  double total = 0.0;
  double size = 0.0;
  double radial_size = 0.0;
  std::vector<double> sum(static_cast<size_t>(n_var) + 1, 0.0);
  for (const EffsolveLambda& l : WeightsOf(run, o)) {
    for (int j = 0; j < n_var; ++j) sum[j] += l.weight * data.At(l.ref_unit, j);
    sum[n_var] += l.weight;
  }
  for (int j = 0; j < n_var; ++j) {
    const double s = run.Slack(o, j, n_var);
    const double x = data.At(o, j);
    if (!(s >= 0.0)) {
      ADD_FAILURE() << "unit " << o << ": slack " << j << " is " << s << " (code " << run.code
                    << ")";
      check.ok = false;
      return check;
    }
    const bool is_input = j < data.n_inp;
    const bool radial = c.input == is_input;
    const double target = radial ? (c.input ? e * x : x / e) : x;
    const double reached = is_input ? sum[j] + s : sum[j] - s;
    if (!(std::fabs(reached - target) <= 1e-9 * x)) {
      ADD_FAILURE() << "unit " << o << ": the weights reach " << reached << " for variable " << j
                    << ", the target is " << target;
      check.ok = false;
    }
    total += s / scales[j];
    size += x / scales[j];
    if (radial) radial_size += x / scales[j];
  }
  if (c.stype == "vrs" && !(std::fabs(sum[n_var] - 1.0) <= 1e-9)) {
    ADD_FAILURE() << "unit " << o << ": the weights sum to " << sum[n_var];
    check.ok = false;
  }
  double t = c.input ? e * (1.0 + 1e-9) : (1.0 / e) * (1.0 - 1e-9);
  double t_error = 2e-9 * t;
  const std::vector<int32_t> fixed(static_cast<size_t>(n_var), 0);
  // The allowance: 1e-9 of the unit's scaled size, and the change of the maximum over the
  // distance between the radial values held (its slope there, and the radial slacks that the
  // distance itself opens).
  auto within = [&](const OracleResult& g, double close) {
    const double moved = (std::fabs(g.t_dual) + 2.0 * radial_size) * t_error;
    return std::fabs(total - g.slack_total) <= close + moved;
  };
  OracleResult g = RadialSecondStage(data, o, data, c.stype, c.input, fixed, scales, t, false);
  if (g.status != Status::kOptimal || !within(g, 1e-9 * (1.0 + size))) {
    // The judge: the exact maximum with the radial value held a relative 1e-10 on the feasible
    // side of the exact first-stage optimum (as the library holds its own), the allowance
    // widened by the distance from there to the library's radial value.
    // Where that is infeasible (GLPK's exact simplex reports so for a few clusters), the radial
    // value held 1e-9 beyond E, as the fast check does.
    const OracleResult first = RadialFirstStage(data, o, data, c.stype, c.input, fixed, true);
    if (first.status == Status::kOptimal) {
      const double t_star = first.value * (c.input ? 1.0 + 1e-10 : 1.0 - 1e-10);
      g = RadialSecondStage(data, o, data, c.stype, c.input, fixed, scales, t_star, true);
      if (g.status == Status::kOptimal) {
        t = t_star;
        t_error = std::fabs(t - (c.input ? e : 1.0 / e)) + 2e-10 * t;
      }
    }
    if (g.status != Status::kOptimal)
      g = RadialSecondStage(data, o, data, c.stype, c.input, fixed, scales, t, true);
    ++check.judged;
    if (g.status == Status::kOptimal && !within(g, 1e-9 * (1.0 + size)) &&
        within(g, 1e-6 * (1.0 + size))) {
      ++check.short_of_maximum;
    } else if (g.status != Status::kOptimal) {
      ADD_FAILURE() << "unit " << o << ": the exact second stage failed, status "
                    << static_cast<int>(g.status);
      check.ok = false;
    } else if (!within(g, 1e-6 * (1.0 + size))) {
      ADD_FAILURE() << "unit " << o << ": slack total " << total << ", exact " << g.slack_total
                    << " (dual of the radial value " << g.t_dual << ")";
      check.ok = false;
    }
  }
  return check;
}

TEST(EffsolveHardData, EveryEfficiencyMatchesTheExactOptimum) {
  const std::vector<HardCase> cases = Cases();
  int wrong = 0;
  int missing = 0;
  int units = 0;
  int judged = 0;  // units the exact simplex had to decide
  int second_judged = 0;
  int second_wrong = 0;
  int second_short = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const HardCase& c = cases[k];
    SCOPED_TRACE(Label(c));
    const Data data = Generate(c, 9000u + static_cast<unsigned>(k));
    const std::vector<int32_t> fixed(static_cast<size_t>(data.Vars()), 0);
    const char* orient = c.input ? "inputsaving" : "outputincreasing";
    const RunResult full = RunDea(data, nullptr, c.stype, orient, fixed);
    const std::vector<double> scales = Scales(data, data);
    ASSERT_GE(full.code, 0);
    // E alone: no second stage, no duals.
    std::vector<double> e_only(static_cast<size_t>(data.rows), -7.0);
    const int32_t code =
        dea(-2, 4000, c.stype.c_str(), orient, data.n_inp, data.n_out, data.rows, data.v.data(), 0,
            nullptr, nullptr, e_only.data(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_GE(code, 0);
    for (int o = 0; o < data.rows; ++o) {
      EXPECT_TRUE(Same(full.e[o], e_only[o]))
          << "unit " << o << ": reports changed E from " << e_only[o] << " to " << full.e[o];
      // GLPK's floating-point simplex first; the exact one decides where the two fast answers
      // disagree (or GLPK gives up).
      double exact = std::nan("");
      const OracleResult fast = RadialFirstStage(data, o, data, c.stype, c.input, fixed, false);
      if (fast.status == Status::kOptimal) exact = c.input ? fast.value : 1.0 / fast.value;
      if (!(std::fabs(full.e[o] - exact) <= 1e-10 * std::max(1.0, std::fabs(exact)))) {
        const OracleResult g = RadialFirstStage(data, o, data, c.stype, c.input, fixed, true);
        ASSERT_EQ(g.status, Status::kOptimal) << "unit " << o;
        exact = c.input ? g.value : 1.0 / g.value;
        ++judged;
      }
      ++units;
      if (std::isnan(full.e[o])) {
        ++missing;
        ADD_FAILURE() << "unit " << o << " missing (code " << full.code << "), exact " << exact;
        continue;
      } else if (!(std::fabs(full.e[o] - exact) <= 1e-9 * std::max(1.0, exact))) {
        ++wrong;
        ADD_FAILURE() << "unit " << o << ": E " << full.e[o] << ", exact " << exact;
      }
      // The second stages of every fifth unit (each costs two more programmes, often exact).
      if (o % 5 != 0) continue;
      const SecondStageCheck second = CheckSecondStage(data, o, c, full, scales);
      second_judged += second.judged;
      second_short += second.short_of_maximum;
      if (!second.ok) ++second_wrong;
    }
  }
  std::printf("%d units, %d decided by the exact simplex, %d wrong, %d missing\n", units, judged,
              wrong, missing);
  std::printf(
      "second stages: %d decided by the exact simplex, %d wrong or missing, %d short of the "
      "maximum by 1e-9 to 1e-6 of the unit's size\n",
      second_judged, second_wrong, second_short);
}

// Unit o's cost weights produce its outputs to within 1e-14 (relative), their inputs are the
// reported cost-minimising inputs, their convexity holds, and those inputs cost E times the
// observed cost (within 1e-12).
bool WithinRoundOff(const Data& data, int o, const std::vector<double>& w, const RunResult& run,
                    const std::string& stype) {
  std::vector<double> reach(static_cast<size_t>(data.Vars()), 0.0);
  double weight_sum = 0.0;
  for (const EffsolveLambda& l : WeightsOf(run, o)) {
    weight_sum += l.weight;
    for (int j = 0; j < data.Vars(); ++j) reach[j] += l.weight * data.At(l.ref_unit, j);
  }
  if (stype != "crs" && weight_sum > 1.0 + 1e-14) return false;
  if (stype == "vrs" && weight_sum < 1.0 - 1e-14) return false;
  double cost = 0.0;
  double observed = 0.0;
  for (int j = 0; j < data.n_inp; ++j) {
    if (!(std::fabs(reach[j] - run.solx[static_cast<size_t>(o) * data.n_inp + j]) <=
          1e-12 * reach[j]))
      return false;
    cost += w[j] * reach[j];
    observed += w[j] * data.At(o, j);
  }
  for (int j = data.n_inp; j < data.Vars(); ++j) {
    if (!(reach[j] >= data.At(o, j) * (1.0 - 1e-14))) return false;
  }
  return std::fabs(cost / observed - run.e[o]) <= 1e-12;
}

// The cases of the cost and Pareto tests: every family, every scale type, smaller sets.
std::vector<HardCase> SmallCases() {
  std::vector<HardCase> cases;
  for (const char* st : {"vrs", "nirs", "crs"}) {
    for (double decades : {6.0, 7.0, 8.0, 9.0})
      cases.push_back({false, decades, st, true, kSmallUnits});
    for (double noise : {1e-9, 1e-7, 1e-5}) cases.push_back({true, noise, st, true, kSmallUnits});
  }
  return cases;
}

// Cost efficiency at each unit's own prices, which differ by unit and whose levels differ by
// input over 6 decades (the inputs' units of measurement), against the exact minimum cost.
// Within clusters at 1e-9 the exact minimum may move by more than 1e-9 when an output moves by
// its last bit (the rows' duals are huge): an E below the exact minimum by more than 1e-9 is then
// accepted when the unit's own weights produce its outputs to within 1e-14 (relative), use no
// more than its inputs' minimum-cost amounts, and cost E times its observed cost: the exact
// answer for data changed by round-off. Such units are counted and printed. An E above the exact
// minimum by more than 1e-9 is always wrong.
TEST(EffsolveHardData, EveryCostEfficiencyMatchesTheExactOptimum) {
  const std::vector<HardCase> cases = SmallCases();
  int wrong = 0;
  int missing = 0;
  int round_off = 0;
  int units = 0;
  int judged = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const HardCase& c = cases[k];
    SCOPED_TRACE(Label(c));
    const Data data = Generate(c, 9100u + static_cast<unsigned>(k));
    std::mt19937 rng(9200u + static_cast<unsigned>(k));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> level(static_cast<size_t>(data.n_inp));
    for (double& l : level) l = std::pow(10.0, -3.0 + 6.0 * unit(rng));
    std::vector<double> prices(static_cast<size_t>(data.rows) * data.n_inp);
    for (size_t i = 0; i < prices.size(); ++i)
      prices[i] = level[i % data.n_inp] * (0.5 + unit(rng));
    const std::vector<int32_t> fixed(static_cast<size_t>(data.Vars()), 0);
    const RunResult run = RunCost(data, prices, nullptr, c.stype, fixed);
    ASSERT_GE(run.code, 0);
    for (int o = 0; o < data.rows; ++o) {
      const std::vector<double> w(prices.begin() + static_cast<ptrdiff_t>(o) * data.n_inp,
                                  prices.begin() + static_cast<ptrdiff_t>(o + 1) * data.n_inp);
      double observed = 0.0;
      for (int j = 0; j < data.n_inp; ++j) observed += w[j] * data.At(o, j);
      double exact = std::nan("");
      const OracleResult fast = GlpkCost(data, o, w, data, c.stype, fixed);
      if (fast.status == Status::kOptimal) exact = fast.value / observed;
      if (!(std::fabs(run.e[o] - exact) <= 1e-10 * std::max(1.0, std::fabs(exact)))) {
        const OracleResult g = GlpkCost(data, o, w, data, c.stype, fixed, true);
        ASSERT_EQ(g.status, Status::kOptimal) << "unit " << o;
        exact = g.value / observed;
        ++judged;
      }
      ++units;
      if (std::isnan(run.e[o])) {
        ++missing;
        ADD_FAILURE() << "unit " << o << " missing (code " << run.code << "), exact " << exact;
      } else if (!(std::fabs(run.e[o] - exact) <= 1e-9 * std::max(1.0, exact))) {
        if (run.e[o] < exact && WithinRoundOff(data, o, w, run, c.stype)) {
          ++round_off;
        } else {
          ++wrong;
          ADD_FAILURE() << "unit " << o << ": cost E " << run.e[o] << ", exact " << exact;
        }
      }
    }
  }
  std::printf(
      "%d units, %d decided by the exact simplex, %d wrong, %d missing, %d below the "
      "exact minimum within the round-off of the data\n",
      units, judged, wrong, missing, round_off);
}

// The Pareto screening against the exact additive optimum of every unit (total scaled slack,
// efficient at most 1e-9 per variable): a unit clearly efficient must be kept, one clearly
// inefficient dropped. Within 1% of the threshold (or the round-off of the unit's own scaled
// size) the data as given cannot decide, and either answer is accepted. Dropping an efficient
// unit changes the efficiencies measured against the screened set; keeping an inefficient one
// changes none, so a unit kept with a total up to twice the threshold is counted and printed
// only.
TEST(EffsolveHardData, ParetoScreeningMatchesTheExactAdditiveOptimum) {
  const std::vector<HardCase> cases = SmallCases();
  int wrong = 0;
  int units = 0;
  int judged = 0;
  int kept_near = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const HardCase& c = cases[k];
    SCOPED_TRACE(Label(c));
    const Data data = Generate(c, 9300u + static_cast<unsigned>(k));
    const std::vector<double> scales = Scales(data, data);
    int32_t code = 0;
    const std::vector<int32_t> efficient = RunPareto(data, c.stype, &code);
    EXPECT_EQ(code, 0);
    std::vector<uint8_t> kept(static_cast<size_t>(data.rows), 0);
    for (int32_t u : efficient) kept[u] = 1;
    const double tolerance = 1e-9 * data.Vars();
    for (int o = 0; o < data.rows; ++o) {
      double size = 0.0;
      for (int j = 0; j < data.Vars(); ++j) size += data.At(o, j) / scales[j];
      const double margin = 1e-2 * tolerance + 1e-13 * size;
      // An additive total decides the unit when it is optimal and clear of the threshold.
      auto decides = [&](const OracleResult& g) {
        return g.status == Status::kOptimal && std::fabs(g.value - tolerance) > margin;
      };
      OracleResult g = GlpkAdditive(data, o, c.stype, scales);
      if (!decides(g) || (g.value <= tolerance) != static_cast<bool>(kept[o])) {
        g = GlpkAdditive(data, o, c.stype, scales, true);
        ASSERT_EQ(g.status, Status::kOptimal) << "unit " << o;
        ++judged;
      }
      ++units;
      if (decides(g) && kept[o] && g.value > tolerance && g.value <= 2.0 * tolerance) {
        ++kept_near;
      } else if (decides(g) && (g.value <= tolerance) != static_cast<bool>(kept[o])) {
        ++wrong;
        ADD_FAILURE() << "unit " << o << (kept[o] ? " kept" : " dropped")
                      << ", exact additive total " << g.value << " (threshold " << tolerance << ")";
      }
    }
  }
  std::printf(
      "%d units, %d decided by the exact simplex, %d wrong, %d kept with a total up to "
      "twice the threshold\n",
      units, judged, wrong, kept_near);
}

}  // namespace
}  // namespace effsolve_test
