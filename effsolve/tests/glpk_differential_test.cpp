// The library against GLPK on seeded random data sets across scale types, orientations, fixed
// variables, separate reference sets and awkward data. GLPK runs with automatic scaling and
// tolerances of 1e-9, which agree with exact solutions to about 1e-12.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "oracle.h"
#include "run_helpers.h"

namespace effsolve_test {
namespace {

constexpr Nasty kNasty[] = {Nasty::kNone,      Nasty::kDuplicates, Nasty::kTies,
                            Nasty::kZeros,     Nasty::kCollinear,  Nasty::kBadlyScaled,
                            Nasty::kSingleUnit};
constexpr const char* kStypes[] = {"vrs", "nirs", "crs", "ndrs"};
constexpr int kStypeCount = 4;

// The suites run on one thread and on two: the units of a call are solved in blocks of 64, so the
// instances with more units than that spread over the threads.
class EffsolveGlpk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_EQ(effsolve_set_threads(GetParam()), GetParam()); }
  void TearDown() override { effsolve_set_threads(0); }
};

// One generated instance: the data, its reference set and the model choices.
struct Instance {
  Data obs;
  Data ref;            // equals obs when own_reference
  bool own_reference;  // n_ref = 0
  std::string stype;
  bool input;
  std::vector<int32_t> fixed;
  std::string label;
};

// Seeds from kLargeFrom on give instances of 150 to 250 units (several blocks).
constexpr int kRadialSeeds = 252;
constexpr int kLargeFrom = 240;

Instance MakeInstance(int seed) {
  std::mt19937 rng(static_cast<unsigned>(seed) * 7919u + 17u);
  Instance in;
  const Nasty nasty = kNasty[seed % 7];
  in.stype = kStypes[(seed / 7) % kStypeCount];
  in.input = (seed / 21) % 2 == 0;
  in.own_reference = (seed / 42) % 2 == 0;
  const int n_inp = 1 + static_cast<int>(rng() % 3);
  const int n_out = 1 + static_cast<int>(rng() % 3);
  const int rows =
      seed >= kLargeFrom ? 150 + static_cast<int>(rng() % 100) : 6 + static_cast<int>(rng() % 25);
  in.ref = RandomData(rng, n_inp, n_out, rows, nasty);
  if (in.own_reference) {
    in.obs = in.ref;
  } else {
    // Units drawn from the same process (some beyond the reference frontier) plus copies of two
    // reference units.
    in.obs =
        RandomData(rng, n_inp, n_out, (seed >= kLargeFrom ? 140 : 4) + static_cast<int>(rng() % 12),
                   nasty == Nasty::kSingleUnit ? Nasty::kNone : nasty);
    for (int c = 0; c < std::min(2, in.ref.rows); ++c) {
      in.obs.AddRow(std::vector<double>(in.ref.v.begin() + c * in.ref.Vars(),
                                        in.ref.v.begin() + (c + 1) * in.ref.Vars()));
    }
  }
  in.fixed.assign(n_inp + n_out, 0);
  if (seed % 5 == 1) in.fixed[rng() % (n_inp + n_out)] = 1;
  std::ostringstream label;
  label << "seed " << seed << ": " << in.stype << (in.input ? " input" : " output") << ", "
        << NastyName(nasty) << ", " << n_inp << "x" << n_out << ", " << in.obs.rows << " units"
        << (in.own_reference ? "" : " against a separate reference set") << ", fixed";
  for (int32_t f : in.fixed) label << ' ' << f;
  in.label = label.str();
  return in;
}

bool Near(double a, double b, double rel) {
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b));
}

struct Coverage {
  int units = 0;
  int infeasible = 0;
  int super_efficient = 0;
  int with_slack = 0;
};

// Checks unit o of a dea run against GLPK and against the optimality conditions of the radial
// programme (weights reproducing the targets, dual feasibility, strong duality).
void CheckRadialUnit(const Instance& in, const RunResult& run, int o,
                     const std::vector<double>& scales, Coverage* coverage) {
  const Data& obs = in.obs;
  const Data& ref = in.ref;
  const int n_var = obs.Vars();
  const OracleResult g = GlpkRadial(obs, o, ref, in.stype, in.input, in.fixed, scales);
  ASSERT_NE(g.status, Status::kError);
  const double e = run.e[o];
  ++coverage->units;
  if (g.status == Status::kInfeasible) {
    EXPECT_TRUE(std::isnan(e)) << "GLPK finds no feasible point, library E = " << e;
    EXPECT_TRUE(WeightsOf(run, o).empty());
    ++coverage->infeasible;
    return;
  }
  if (g.status == Status::kUnbounded) {
    EXPECT_EQ(e, 0.0) << "unbounded phi";
    return;
  }
  // Output orientation: compare the optimum phi itself; E = 1/phi is compared where that is well
  // conditioned (phi near 0 is round-off of 0 in either solver, E then huge or infinite).
  if (in.input) {
    ASSERT_TRUE(Near(e, g.value, 1e-9)) << "E " << e << " GLPK " << g.value;
  } else {
    ASSERT_TRUE(Near(1.0 / e, g.value, 1e-9)) << "phi " << 1.0 / e << " GLPK " << g.value;
    if (g.value > 1e-3) {
      ASSERT_TRUE(Near(e, 1.0 / g.value, 1e-9)) << "E " << e << " GLPK " << 1.0 / g.value;
    }
  }
  if (in.own_reference) {
    EXPECT_LE(e, 1.0);
  }
  if (e > 1.0) ++coverage->super_efficient;

  if (g.slack_unbounded) {
    // Free production (a reference unit without inputs, scaled up without limit): no maximal
    // slacks exist, and the library must say so rather than report some.
    EXPECT_TRUE(run.code & EFFSOLVE_SECOND_STAGE_FAILED);
    EXPECT_TRUE(std::isnan(run.Slack(o, 0, n_var)));
    EXPECT_TRUE(WeightsOf(run, o).empty());
    return;
  }
  // Second stage: same maximal total of scaled slacks.
  double total = 0.0;
  for (int j = 0; j < n_var; ++j) {
    const double s = run.Slack(o, j, n_var);
    EXPECT_GE(s, 0.0);
    if (!in.fixed[j]) total += s / scales[j];
  }
  EXPECT_NEAR(total, g.slack_total, 1e-8 * (1.0 + g.slack_total)) << "second-stage slack total";
  if (total > 1e-6) ++coverage->with_slack;

  // Weights: at most n_var + 1 positive ones, ascending, reproducing the targets.
  const std::vector<EffsolveLambda> w = WeightsOf(run, o);
  EXPECT_LE(static_cast<int>(w.size()), n_var + 1);
  double weight_sum = 0.0;
  for (size_t k = 0; k < w.size(); ++k) {
    EXPECT_GT(w[k].weight, 0.0);
    ASSERT_GE(w[k].ref_unit, 0);
    ASSERT_LT(w[k].ref_unit, ref.rows);
    if (k > 0) {
      EXPECT_LT(w[k - 1].ref_unit, w[k].ref_unit);
    }
    weight_sum += w[k].weight;
  }
  for (int j = 0; j < n_var; ++j) {
    const bool is_input = j < obs.n_inp;
    const bool radial = !in.fixed[j] && (in.input ? is_input : !is_input);
    const double s = run.Slack(o, j, n_var);
    const double v = obs.At(o, j);
    const double base = radial ? (in.input ? e * v : v / e) : v;
    const double target = is_input ? base - s : base + s;
    double combined = 0.0;
    for (const EffsolveLambda& l : w) combined += l.weight * ref.At(l.ref_unit, j);
    EXPECT_NEAR(combined, target, 1e-8 * (scales[j] + std::fabs(target))) << "variable " << j;
  }
  const double scale_slack = run.Slack(o, n_var, n_var);
  if (in.stype == "vrs") {
    EXPECT_NEAR(weight_sum, 1.0, 1e-9);
  }
  if (in.stype == "nirs") {
    EXPECT_NEAR(scale_slack, 1.0 - weight_sum, 1e-9);
  }
  if (in.stype == "ndrs") {
    EXPECT_GE(weight_sum, 1.0 - 1e-9);
    EXPECT_NEAR(scale_slack, weight_sum - 1.0, 1e-9);
  }
  if (in.stype != "nirs" && in.stype != "ndrs") {
    EXPECT_EQ(scale_slack, 0.0);
  }

  // Duals: v, mu >= 0; v.x_r - mu.y_r - u >= 0 for every reference unit; the dual objective
  // equals the optimum; the radial row is normalised to 1.
  const double u = run.Shadow(o, n_var, n_var);
  if (in.stype == "nirs") {
    EXPECT_LE(u, 1e-9);
  }
  if (in.stype == "ndrs") {
    EXPECT_GE(u, -1e-9);
  }
  if (in.stype == "crs") {
    EXPECT_EQ(u, 0.0);
  }
  for (int j = 0; j < n_var; ++j) {
    EXPECT_GE(run.Shadow(o, j, n_var), 0.0);
  }
  for (int r = 0; r < ref.rows; ++r) {
    double reduced = -u;
    double magnitude = std::fabs(u);
    for (int j = 0; j < n_var; ++j) {
      const double term = run.Shadow(o, j, n_var) * ref.At(r, j);
      reduced += j < obs.n_inp ? term : -term;
      magnitude += std::fabs(term);
    }
    EXPECT_GE(reduced, -1e-8 * (1.0 + magnitude)) << "dual infeasible at reference unit " << r;
  }
  double dual_objective = u;
  double normalisation = 0.0;
  double magnitude = std::fabs(u);
  for (int j = 0; j < n_var; ++j) {
    const bool is_input = j < obs.n_inp;
    const double term = run.Shadow(o, j, n_var) * obs.At(o, j);
    magnitude += std::fabs(term);
    const bool radial = !in.fixed[j] && (in.input ? is_input : !is_input);
    if (radial) {
      normalisation += term;
    } else {
      dual_objective += is_input ? -term : term;
    }
  }
  const double primal_objective = in.input ? g.value : -g.value;
  EXPECT_NEAR(dual_objective, primal_objective, 1e-8 * (1.0 + magnitude)) << "strong duality";
  if (e > 0.0 && std::isfinite(e)) {
    EXPECT_NEAR(normalisation, 1.0, 1e-8 * (1.0 + magnitude));
  }
}

// Catches wrong radial values, second stages that stop short of the maximal slacks, weight sets
// that do not reproduce the targets or exceed n_var + 1 entries, and infeasible or non-optimal
// duals, across all scale types, orientations and awkward data.
TEST_P(EffsolveGlpk, RadialEfficiencyMatchesGlpk) {
  Coverage coverage;
  for (int seed = 0; seed < kRadialSeeds; ++seed) {
    const Instance in = MakeInstance(seed);
    SCOPED_TRACE(in.label);
    const RunResult run = RunDea(in.obs, in.own_reference ? nullptr : &in.ref, in.stype,
                                 in.input ? "inputsaving" : "outputincreasing", in.fixed);
    ASSERT_GE(run.code, 0);
    EXPECT_EQ(run.code & EFFSOLVE_FAILED_UNITS, 0);
    const std::vector<double> scales = Scales(in.ref, in.obs);
    for (int o = 0; o < in.obs.rows; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      CheckRadialUnit(in, run, o, scales, &coverage);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // The generator must reach the cases the checks are meant for.
  EXPECT_GT(coverage.infeasible, 5);
  EXPECT_GT(coverage.super_efficient, 20);
  EXPECT_GT(coverage.with_slack, 50);
}

// Catches units wrongly kept or dropped by the Pareto screening (including the dominance
// pre-filter and the removal of inefficient columns during the screening).
TEST_P(EffsolveGlpk, ParetoScreeningMatchesAdditiveProgrammes) {
  int efficient_seen = 0;
  int inefficient_seen = 0;
  for (int seed = 0; seed < 84; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed) + 1000u);
    const std::string stype = kStypes[seed % kStypeCount];
    const Nasty nasty = kNasty[(seed / 3) % 7];
    // The last seeds: 300 to 400 units, many more undominated ones than one block holds.
    const int rows =
        seed >= 78 ? 300 + static_cast<int>(rng() % 100) : 5 + static_cast<int>(rng() % 40);
    const Data obs = RandomData(rng, 1 + static_cast<int>(rng() % 3),
                                1 + static_cast<int>(rng() % 3), rows, nasty);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + stype + " " + NastyName(nasty));
    int32_t code = -1;
    const std::vector<int32_t> units = RunPareto(obs, stype, &code);
    EXPECT_EQ(code, 0);
    const std::vector<double> scales = Scales(obs, obs);
    std::vector<bool> listed(static_cast<size_t>(obs.rows), false);
    for (size_t k = 0; k < units.size(); ++k) {
      ASSERT_GE(units[k], 0);
      ASSERT_LT(units[k], obs.rows);
      if (k > 0) {
        EXPECT_LT(units[k - 1], units[k]);
      }
      listed[units[k]] = true;
    }
    for (int o = 0; o < obs.rows; ++o) {
      const OracleResult g = GlpkAdditive(obs, o, stype, scales);
      ASSERT_TRUE(g.status == Status::kOptimal || g.status == Status::kUnbounded);
      const bool efficient = g.status == Status::kOptimal && g.value <= 1e-9 * obs.Vars();
      EXPECT_EQ(listed[o], efficient) << "unit " << o << " additive total " << g.value;
      (efficient ? efficient_seen : inefficient_seen)++;
    }
  }
  EXPECT_GT(efficient_seen, 100);
  EXPECT_GT(inefficient_seen, 100);
}

// Catches wrong minimum costs, cost-minimising inputs that are infeasible or do not attain the
// minimum, and weights that do not produce the unit's outputs.
TEST_P(EffsolveGlpk, CostEfficiencyMatchesGlpk) {
  int infeasible_seen = 0;
  for (int seed = 0; seed < 90; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed) + 5000u);
    const std::string stype = kStypes[seed % kStypeCount];
    const Nasty nasty = kNasty[(seed / 3) % 7];
    const int n_inp = 1 + static_cast<int>(rng() % 3);
    const int n_out = 1 + static_cast<int>(rng() % 2);
    const bool large = seed >= 84;  // 150 to 250 units: several blocks
    const Data ref = RandomData(
        rng, n_inp, n_out,
        large ? 150 + static_cast<int>(rng() % 100) : 4 + static_cast<int>(rng() % 20), nasty);
    const bool own = seed % 2 == 0;
    const Data obs = own ? ref
                         : RandomData(rng, n_inp, n_out, large ? 150 : 8,
                                      nasty == Nasty::kSingleUnit ? Nasty::kNone : nasty);
    std::vector<int32_t> fixed(static_cast<size_t>(n_inp + n_out), 0);
    if (n_inp > 1 && seed % 4 == 1) fixed[0] = 1;
    std::uniform_real_distribution<double> price(0.5, 3.0);
    std::vector<double> prices;
    for (int i = 0; i < obs.rows * n_inp; ++i) prices.push_back(price(rng));
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + stype + " " + NastyName(nasty));

    const RunResult run = RunCost(obs, prices, own ? nullptr : &ref, stype, fixed);
    const std::vector<double> scales = Scales(ref, obs);
    ASSERT_GE(run.code, 0);
    EXPECT_EQ(run.code & EFFSOLVE_FAILED_UNITS, 0);
    for (int o = 0; o < obs.rows; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      const std::vector<double> w(prices.begin() + o * n_inp, prices.begin() + (o + 1) * n_inp);
      const OracleResult g = GlpkCost(obs, o, w, ref, stype, fixed);
      ASSERT_TRUE(g.status == Status::kOptimal || g.status == Status::kInfeasible);
      if (g.status == Status::kInfeasible) {
        EXPECT_TRUE(std::isnan(run.e[o]));
        ++infeasible_seen;
        continue;
      }
      double observed = 0.0;  // the programme prices the non-fixed inputs only
      for (int j = 0; j < n_inp; ++j) {
        if (!fixed[j]) observed += w[j] * obs.At(o, j);
      }
      const double expected = observed > 0.0     ? g.value / observed
                              : g.value <= 1e-12 ? 1.0
                                                 : INFINITY;
      EXPECT_TRUE(Near(run.e[o], expected, 1e-9)) << run.e[o] << " vs GLPK " << expected;
      if (own) {
        EXPECT_LE(run.e[o], 1.0);
      }
      double solx_cost = 0.0;
      for (int j = 0; j < n_inp; ++j) {
        if (!fixed[j]) solx_cost += w[j] * run.solx[o * n_inp + j];
      }
      if (observed > 0.0) {
        EXPECT_NEAR(solx_cost, run.e[o] * observed, 1e-9 * (1.0 + observed));
      }
      const std::vector<EffsolveLambda> lw = WeightsOf(run, o);
      EXPECT_LE(static_cast<int>(lw.size()), obs.Vars() + 1);
      for (int j = 0; j < obs.Vars(); ++j) {
        double combined = 0.0;
        for (const EffsolveLambda& l : lw) combined += l.weight * ref.At(l.ref_unit, j);
        const double scale = std::fabs(obs.At(o, j)) + 1e-9 * scales[j];
        if (j >= n_inp) {
          EXPECT_GE(combined, obs.At(o, j) - 1e-9 * scale) << "output " << j;
        } else if (fixed[j]) {
          EXPECT_LE(combined, obs.At(o, j) + 1e-9 * scale) << "fixed input " << j;
        } else {
          EXPECT_NEAR(combined, run.solx[o * n_inp + j], 1e-9 * (scale + combined));
        }
      }
    }
  }
  EXPECT_GT(infeasible_seen, 0);
}

// The point (d x, y / d) of unit o (fixed variables unscaled) as a one-unit data set.
Data GraphPoint(const Instance& in, int o, double d) {
  Data point;
  point.n_inp = in.obs.n_inp;
  point.n_out = in.obs.n_out;
  std::vector<double> row;
  for (int j = 0; j < in.obs.Vars(); ++j) {
    const double v = in.obs.At(o, j);
    row.push_back(in.fixed[j] ? v : (j < in.obs.n_inp ? v * d : v / d));
  }
  point.AddRow(row);
  return point;
}

// GLPK judges the graph measure's bracket: the point at G (1 + 1e-8) lies in the technology
// (its radial input value is at most 1), the point at G (1 - 1e-8) does not. Catches a wrong
// bracket or side, a bisection that stops early, and a wrong crs closed form, across scale
// types, fixed variables and awkward data (fdh has no programme for GLPK and is left out).
TEST_P(EffsolveGlpk, GraphMeasureMatchesGlpk) {
  int solved = 0, above_one = 0;
  for (int seed = 0; seed < 112; ++seed) {
    const Instance in = MakeInstance(seed);
    SCOPED_TRACE(in.label);
    const int n = in.obs.rows;
    std::vector<double> g(n, -7.0);
    std::vector<int32_t> status(n, -7);
    EffsolveOptions options{};
    options.size = sizeof(EffsolveOptions);
    const int32_t code = deagraph_ex(in.stype.c_str(), in.obs.n_inp, in.obs.n_out, n,
                                     in.obs.v.data(), in.own_reference ? 0 : in.ref.rows,
                                     in.own_reference ? nullptr : in.ref.v.data(), in.fixed.data(),
                                     g.data(), &options, status.data());
    ASSERT_GE(code, 0);
    for (int o = 0; o < n; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      if (status[o] != EFFSOLVE_UNIT_SOLVED) {
        EXPECT_TRUE(std::isnan(g[o]));
        const Data far = GraphPoint(in, o, 0x1p-30);
        const OracleResult limit = RadialFirstStage(far, 0, in.ref, in.stype, true, in.fixed, true);
        if (status[o] == EFFSOLVE_UNIT_FAILED) {
          // Only a G below the bisection's floor: the point at 2^-30 is still inside.
          ASSERT_EQ(limit.status, Status::kOptimal);
          EXPECT_LE(limit.value, 1.0 + 1e-6);
        } else {
          ASSERT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
          const OracleResult at_big =
              RadialFirstStage(GraphPoint(in, o, 1e12), 0, in.ref, in.stype, true, in.fixed, false);
          EXPECT_EQ(at_big.status, Status::kInfeasible);
        }
        continue;
      }
      ASSERT_TRUE(g[o] >= 0.0 && std::isfinite(g[o])) << g[o];
      ++solved;
      above_one += g[o] > 1.0;
      if (g[o] == 0.0) {  // radial inputs all zero and no outputs to scale: G = E = 0
        const OracleResult at_zero =
            RadialFirstStage(GraphPoint(in, o, 1.0), 0, in.ref, in.stype, true, in.fixed, false);
        EXPECT_EQ(at_zero.status, Status::kOptimal);
        EXPECT_EQ(at_zero.value, 0.0);
        continue;
      }
      // A row whose unit value is 0 is held to 1e-9 of the variable's mean instead (the radial
      // programmes' feasibility rule), which moves G further on such data.
      bool zero = false;
      for (int j = 0; j < in.obs.Vars(); ++j) zero = zero || in.obs.At(o, j) == 0.0;
      const double margin = zero ? 1e-7 : 1e-8;
      const OracleResult inside = RadialFirstStage(GraphPoint(in, o, g[o] * (1.0 + margin)), 0,
                                                   in.ref, in.stype, true, in.fixed, false);
      ASSERT_EQ(inside.status, Status::kOptimal) << "G " << g[o];
      EXPECT_LE(inside.value, 1.0 + 1e-9) << "G " << g[o];
      const OracleResult outside = RadialFirstStage(GraphPoint(in, o, g[o] * (1.0 - 1e-8)), 0,
                                                    in.ref, in.stype, true, in.fixed, false);
      if (outside.status == Status::kOptimal) {
        EXPECT_GT(outside.value, 1.0) << "G " << g[o];
      } else {
        EXPECT_EQ(outside.status, Status::kInfeasible) << "G " << g[o];
      }
    }
  }
  EXPECT_GT(solved, 500);
  EXPECT_GT(above_one, 20);
}

// Catches wrong directional distances and wrong infeasible or unbounded verdicts across scale
// types, fixed variables and awkward data, along the units' own values (the proportional
// distance), along the outputs alone and along random directions.
TEST_P(EffsolveGlpk, DirectionalDistanceMatchesGlpk) {
  int positive = 0, negative = 0, infeasible = 0;
  for (int seed = 0; seed < 112; ++seed) {
    const Instance in = MakeInstance(seed);
    SCOPED_TRACE(in.label);
    const int n = in.obs.rows;
    const int n_var = in.obs.Vars();
    std::mt19937 rng(static_cast<unsigned>(seed) + 31u);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> direction(static_cast<size_t>(n) * n_var);
    for (int o = 0; o < n; ++o) {
      for (int j = 0; j < n_var; ++j) {
        double& g = direction[static_cast<size_t>(o) * n_var + j];
        switch (seed % 3) {
          case 0:
            g = std::fabs(in.obs.At(o, j));
            break;
          case 1:
            g = j < in.obs.n_inp ? 0.0 : 1.0;
            break;
          default:
            g = uniform(rng) < 0.3 ? 0.0 : uniform(rng);
            break;
        }
      }
    }
    std::vector<double> d(n, -7.0);
    std::vector<int32_t> status(n, -7);
    const int32_t code = deadirectional_ex(
        in.stype.c_str(), in.obs.n_inp, in.obs.n_out, n, in.obs.v.data(), direction.data(),
        in.own_reference ? 0 : in.ref.rows, in.own_reference ? nullptr : in.ref.v.data(),
        in.fixed.data(), d.data(), nullptr, nullptr, nullptr, status.data());
    ASSERT_GE(code, 0);
    EXPECT_EQ(code & EFFSOLVE_FAILED_UNITS, 0);
    for (int o = 0; o < n; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      const std::vector<double> g(direction.begin() + static_cast<size_t>(o) * n_var,
                                  direction.begin() + static_cast<size_t>(o + 1) * n_var);
      bool any = false;
      for (int j = 0; j < n_var; ++j) any = any || (!in.fixed[j] && g[j] > 0.0);
      if (!any) {
        EXPECT_EQ(status[o], EFFSOLVE_UNIT_INVALID_DATA);
        continue;
      }
      const OracleResult oracle = GlpkDirectional(in.obs, o, g, in.ref, in.stype, in.fixed, true);
      if (oracle.status == Status::kInfeasible) {
        EXPECT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
        ++infeasible;
        continue;
      }
      if (oracle.status == Status::kUnbounded) {
        EXPECT_EQ(d[o], std::numeric_limits<double>::infinity());
        continue;
      }
      ASSERT_EQ(oracle.status, Status::kOptimal);
      ASSERT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
      // The rows hold to 1e-9 of the unit's values (the variable's mean where a value is 0):
      // b is as accurate as the largest step b g_j / v_j it makes in a row.
      const std::vector<double> scales = Scales(in.ref, in.obs);
      double reach = 0.0;
      for (int j = 0; j < n_var; ++j) {
        const double v = std::fabs(in.obs.At(o, j));
        if (!in.fixed[j]) reach = std::max(reach, g[j] / (v > 0.0 ? v : scales[j]));
      }
      EXPECT_NEAR(d[o] * reach, oracle.value * reach,
                  1e-8 * (1.0 + std::fabs(oracle.value) * reach))
          << "D " << d[o] << " GLPK " << oracle.value;
      positive += d[o] > 1e-6;
      negative += d[o] < -1e-6;
    }
  }
  EXPECT_GT(positive, 300);
  EXPECT_GT(negative, 10);
  EXPECT_GT(infeasible, 5);
}

// Catches wrong maximum revenues, revenue-maximising outputs that the weights do not produce or
// that miss the maximum, and wrong verdicts, across scale types, fixed variables and awkward
// data.
TEST_P(EffsolveGlpk, RevenueEfficiencyMatchesGlpk) {
  int below_one = 0;
  for (int seed = 0; seed < 112; ++seed) {
    const Instance in = MakeInstance(seed);
    SCOPED_TRACE(in.label);
    const int n = in.obs.rows;
    const int n_out = in.obs.n_out;
    std::mt19937 rng(static_cast<unsigned>(seed) + 57u);
    std::uniform_real_distribution<double> uniform(0.0, 2.0);
    std::vector<double> prices(static_cast<size_t>(n) * n_out);
    for (double& w : prices) w = uniform(rng) < 0.2 ? 0.0 : uniform(rng);
    std::vector<double> e(n, -7.0), soly(static_cast<size_t>(n) * n_out, -7.0);
    std::vector<int32_t> status(n, -7);
    std::vector<EffsolveLambda> lambda(static_cast<size_t>(n) * (in.obs.Vars() + 1));
    int32_t count = static_cast<int32_t>(lambda.size());
    const int32_t code = dearevenue_ex(
        in.stype.c_str(), in.obs.n_inp, n_out, n, in.obs.v.data(), prices.data(),
        in.own_reference ? 0 : in.ref.rows, in.own_reference ? nullptr : in.ref.v.data(),
        in.fixed.data(), e.data(), &count, lambda.data(), soly.data(), nullptr, status.data());
    ASSERT_GE(code, 0);
    EXPECT_EQ(code & EFFSOLVE_FAILED_UNITS, 0);
    lambda.resize(static_cast<size_t>(std::max(count, 0)));
    for (int o = 0; o < n; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      const std::vector<double> p(prices.begin() + static_cast<size_t>(o) * n_out,
                                  prices.begin() + static_cast<size_t>(o + 1) * n_out);
      const OracleResult oracle = GlpkRevenue(in.obs, o, p, in.ref, in.stype, in.fixed);
      if (oracle.status == Status::kInfeasible) {
        EXPECT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
        continue;
      }
      if (oracle.status == Status::kUnbounded) {
        EXPECT_EQ(e[o], 0.0);
        continue;
      }
      ASSERT_EQ(oracle.status, Status::kOptimal);
      ASSERT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
      double observed = 0.0, planned = 0.0, size = 0.0;
      for (int k = 0; k < n_out; ++k) {
        if (in.fixed[in.obs.n_inp + k]) continue;
        observed += p[k] * in.obs.At(o, in.obs.n_inp + k);
        planned += p[k] * soly[static_cast<size_t>(o) * n_out + k];
        size += p[k] * std::fabs(in.obs.At(o, in.obs.n_inp + k));
      }
      // The planned outputs earn the maximum, and the weights produce them.
      EXPECT_NEAR(planned, oracle.value, 1e-8 * (size + oracle.value));
      if (oracle.value > 1e-9 * (1.0 + size)) {
        EXPECT_NEAR(e[o], observed / oracle.value, 1e-8 * (1.0 + e[o]));
        below_one += e[o] < 1.0 - 1e-6;
      }
      for (int k = 0; k < n_out; ++k) {
        const int j = in.obs.n_inp + k;
        if (in.fixed[j]) continue;
        double made = 0.0;
        for (const EffsolveLambda& l : lambda) {
          if (l.unit == o) made += l.weight * in.ref.At(l.ref_unit, j);
        }
        EXPECT_NEAR(made, soly[static_cast<size_t>(o) * n_out + k], 1e-9 * (1.0 + made));
      }
    }
  }
  EXPECT_GT(below_one, 300);
}

// Catches wrong slacks-based measures, weights that are not an optimum (the measure recomputed
// from the reported slacks differs) and wrong verdicts, in the three forms across scale types,
// fixed variables, zero values and separate reference sets.
TEST_P(EffsolveGlpk, SlacksBasedMeasureMatchesGlpk) {
  int below_one = 0, refused = 0, infeasible = 0;
  for (int seed = 0; seed < 112; ++seed) {
    const Instance in = MakeInstance(seed);
    SCOPED_TRACE(in.label);
    const int n = in.obs.rows;
    const int n_inp = in.obs.n_inp;
    const int n_var = in.obs.Vars();
    for (const std::string form : {"nonoriented", "inputsaving", "outputincreasing"}) {
      SCOPED_TRACE(form);
      std::vector<double> e(n, -7.0), slacks(static_cast<size_t>(n) * (n_var + 1), -7.0);
      std::vector<int32_t> status(n, -7);
      std::vector<EffsolveLambda> lambda(static_cast<size_t>(n) * (n_var + 2));
      int32_t count = static_cast<int32_t>(lambda.size());
      const int32_t code = deasbm_ex(
          in.stype.c_str(), form.c_str(), n_inp, in.obs.n_out, n, in.obs.v.data(),
          in.own_reference ? 0 : in.ref.rows, in.own_reference ? nullptr : in.ref.v.data(),
          in.fixed.data(), e.data(), &count, lambda.data(), slacks.data(), nullptr, status.data());
      ASSERT_GE(code, 0);
      EXPECT_EQ(code & EFFSOLVE_FAILED_UNITS, 0);
      lambda.resize(static_cast<size_t>(std::max(count, 0)));
      for (int o = 0; o < n; ++o) {
        SCOPED_TRACE("unit " + std::to_string(o));
        bool zero_output = false;
        for (int j = n_inp; j < n_var; ++j)
          zero_output = zero_output || (!in.fixed[j] && in.obs.At(o, j) == 0.0);
        if (zero_output && form != "inputsaving") {
          EXPECT_EQ(status[o], EFFSOLVE_UNIT_INVALID_DATA);
          ++refused;
          continue;
        }
        const OracleResult oracle = GlpkSbm(in.obs, o, in.ref, in.stype, form, in.fixed);
        if (oracle.status == Status::kInfeasible) {
          EXPECT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
          ++infeasible;
          continue;
        }
        if (oracle.status == Status::kUnbounded) {
          EXPECT_EQ(e[o], 0.0);
          continue;
        }
        ASSERT_EQ(oracle.status, Status::kOptimal);
        ASSERT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
        EXPECT_NEAR(e[o], oracle.value, 1e-8) << "SBM " << e[o] << " GLPK " << oracle.value;
        below_one += e[o] < 1.0 - 1e-6;
        if (!(e[o] > 1e-6)) continue;
        // The reported slacks are those of the weights and give the measure.
        double u = 0.0, v = 0.0;
        int m = 0, s = 0;
        for (int j = 0; j < n_var; ++j) {
          const double value = in.obs.At(o, j);
          const double slack = slacks[static_cast<size_t>(o) * (n_var + 1) + j];
          double reached = 0.0;
          for (const EffsolveLambda& l : lambda)
            if (l.unit == o) reached += l.weight * in.ref.At(l.ref_unit, j);
          const double target = j < n_inp ? value - slack : value + slack;
          EXPECT_NEAR(reached, target, 1e-8 * (1.0 + std::fabs(value)));
          EXPECT_GE(slack, 0.0);
          if (in.fixed[j]) continue;
          if (j < n_inp && form != "outputincreasing" && value > 0.0) {
            u += slack / value;
            ++m;
          } else if (j >= n_inp && form != "inputsaving") {
            v += slack / value;
            ++s;
          }
        }
        u = m > 0 ? u / m : 0.0;
        v = s > 0 ? v / s : 0.0;
        EXPECT_NEAR(e[o], (1.0 - u) / (1.0 + v), 1e-7) << "from the slacks";
      }
    }
  }
  EXPECT_GT(below_one, 1000);
  EXPECT_GT(refused, 20);
  EXPECT_GT(infeasible, 5);
}

// Catches wrong maximum profits, plans that the weights do not produce or that miss the maximum,
// wrong Nerlovian inefficiencies, and unbounded verdicts without a ray of positive profit (or
// missed ones), across every scale type, fixed variables and awkward data. Half the units get
// input prices at which no reference unit makes a profit, so that crs and ndrs also have bounded
// maxima.
TEST_P(EffsolveGlpk, ProfitEfficiencyMatchesGlpk) {
  int bounded = 0, unbounded = 0, inefficient = 0;
  for (int seed = 0; seed < 140; ++seed) {
    Instance in = MakeInstance(seed);
    if (seed % 5 == 4) in.stype = "fdh";
    SCOPED_TRACE(in.label + (in.stype == "fdh" ? " (as fdh)" : ""));
    const int n = in.obs.rows;
    const int n_inp = in.obs.n_inp;
    const int n_out = in.obs.n_out;
    std::mt19937 rng(static_cast<unsigned>(seed) + 91u);
    std::uniform_real_distribution<double> uniform(0.0, 2.0);
    std::vector<double> w(static_cast<size_t>(n) * n_inp), p(static_cast<size_t>(n) * n_out);
    for (double& v : p) v = uniform(rng) < 0.2 ? 0.0 : uniform(rng);
    for (int o = 0; o < n; ++o) {
      double* wo = &w[static_cast<size_t>(o) * n_inp];
      for (int j = 0; j < n_inp; ++j) wo[j] = uniform(rng) < 0.1 ? 0.0 : uniform(rng);
      if (o % 2 == 1) {
        double factor = 1.0;
        for (int r = 0; r < in.ref.rows; ++r) {
          double revenue = 0.0, cost = 0.0;
          for (int j = 0; j < n_inp; ++j) cost += wo[j] * in.ref.At(r, j);
          for (int k = 0; k < n_out; ++k)
            revenue += p[static_cast<size_t>(o) * n_out + k] * in.ref.At(r, n_inp + k);
          if (cost > 0.0) factor = std::max(factor, 1.25 * revenue / cost);
        }
        for (int j = 0; j < n_inp; ++j) wo[j] *= factor;
      }
    }
    std::vector<double> e(n, -7.0), best(n, -7.0);
    std::vector<double> solx(static_cast<size_t>(n) * n_inp, -7.0);
    std::vector<double> soly(static_cast<size_t>(n) * n_out, -7.0);
    std::vector<int32_t> status(n, -7);
    std::vector<EffsolveLambda> lambda(static_cast<size_t>(n) * (in.obs.Vars() + 1));
    int32_t count = static_cast<int32_t>(lambda.size());
    const int32_t code = deaprofit_ex(in.stype.c_str(), n_inp, n_out, n, in.obs.v.data(), w.data(),
                                      p.data(), in.own_reference ? 0 : in.ref.rows,
                                      in.own_reference ? nullptr : in.ref.v.data(), in.fixed.data(),
                                      e.data(), best.data(), &count, lambda.data(), solx.data(),
                                      soly.data(), nullptr, status.data());
    ASSERT_GE(code, 0);
    EXPECT_EQ(code & EFFSOLVE_FAILED_UNITS, 0);
    lambda.resize(static_cast<size_t>(std::max(count, 0)));
    for (int o = 0; o < n; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      const std::vector<double> wo(w.begin() + static_cast<size_t>(o) * n_inp,
                                   w.begin() + static_cast<size_t>(o + 1) * n_inp);
      const std::vector<double> po(p.begin() + static_cast<size_t>(o) * n_out,
                                   p.begin() + static_cast<size_t>(o + 1) * n_out);
      // Profit and its size of a row at the unit's prices, over the non-fixed variables.
      auto profit_of = [&](const Data& d, int r, double* size) {
        double profit = 0.0, total = 0.0;
        for (int j = 0; j < in.obs.Vars(); ++j) {
          if (in.fixed[j]) continue;
          const double t = j < n_inp ? -wo[j] * d.At(r, j) : po[j - n_inp] * d.At(r, j);
          profit += t;
          total += std::fabs(t);
        }
        if (size != nullptr) *size = total;
        return profit;
      };
      const OracleResult oracle = in.stype == "fdh"
                                      ? OracleResult{}
                                      : GlpkProfit(in.obs, o, wo, po, in.ref, in.stype, in.fixed);
      double maximum = 0.0;
      if (in.stype == "fdh") {
        // The best reference unit within the unit's fixed variables.
        bool any = false;
        for (int r = 0; r < in.ref.rows; ++r) {
          bool serves = true;
          for (int j = 0; j < in.obs.Vars(); ++j) {
            if (in.fixed[j])
              serves = serves && (j < n_inp ? in.ref.At(r, j) <= in.obs.At(o, j)
                                            : in.ref.At(r, j) >= in.obs.At(o, j));
          }
          if (!serves) continue;
          const double v = profit_of(in.ref, r, nullptr);
          maximum = any ? std::max(maximum, v) : v;
          any = true;
        }
        if (!any) {
          EXPECT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
          continue;
        }
      } else if (oracle.status == Status::kInfeasible) {
        EXPECT_EQ(status[o], EFFSOLVE_UNIT_INFEASIBLE);
        continue;
      } else if (oracle.status == Status::kUnbounded) {
        ASSERT_EQ(status[o], EFFSOLVE_UNIT_UNBOUNDED);
        EXPECT_TRUE(std::isinf(e[o]) && e[o] > 0.0);
        EXPECT_TRUE(std::isinf(best[o]));
        // The reported ray makes a profit and uses no fixed input.
        double ray_profit = 0.0;
        int terms = 0;
        for (const EffsolveLambda& l : lambda) {
          if (l.unit != o) continue;
          ++terms;
          EXPECT_GE(l.weight, 0.0);
          ray_profit += l.weight * profit_of(in.ref, l.ref_unit, nullptr);
          for (int j = 0; j < n_inp; ++j) {
            if (in.fixed[j]) {
              EXPECT_LE(in.ref.At(l.ref_unit, j), 0.0);
            }
          }
        }
        EXPECT_GT(terms, 0);
        EXPECT_GT(ray_profit, 0.0);
        ++unbounded;
        continue;
      } else {
        ASSERT_EQ(oracle.status, Status::kOptimal);
        maximum = oracle.value;  // fixed variables carry no price in either
      }
      ASSERT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
      ++bounded;
      double size = 0.0;
      const double observed = profit_of(in.obs, o, &size);
      EXPECT_NEAR(best[o], maximum, 1e-9 * (size + std::fabs(maximum) + 1e-300) + 1e-12);
      // The plan earns the maximum, the weights produce it, fixed variables stay the unit's own.
      double planned = 0.0;
      for (int j = 0; j < in.obs.Vars(); ++j) {
        const double v = j < n_inp ? solx[static_cast<size_t>(o) * n_inp + j]
                                   : soly[static_cast<size_t>(o) * n_out + j - n_inp];
        if (in.fixed[j]) {
          EXPECT_EQ(v, in.obs.At(o, j));
          continue;
        }
        planned += j < n_inp ? -wo[j] * v : po[j - n_inp] * v;
        double made = 0.0;
        for (const EffsolveLambda& l : lambda) {
          if (l.unit == o) made += l.weight * in.ref.At(l.ref_unit, j);
        }
        EXPECT_NEAR(made, v, 1e-9 * (1.0 + std::fabs(made)));
      }
      EXPECT_NEAR(planned, maximum, 1e-8 * (size + std::fabs(maximum)) + 1e-12);
      double value = 0.0;
      for (int j = 0; j < in.obs.Vars(); ++j) {
        if (!in.fixed[j]) value += (j < n_inp ? wo[j] : po[j - n_inp]) * in.obs.At(o, j);
      }
      if (value > 1e-9 * size && value > 0.0) {
        const double expected = (maximum - observed) / value;
        EXPECT_NEAR(e[o], expected, 1e-8 * (1.0 + std::fabs(expected)) + 1e-9 * size / value);
        if (in.own_reference) {
          EXPECT_GE(e[o], 0.0);
        }
        inefficient += e[o] > 1e-6;
      }
    }
  }
  EXPECT_GT(bounded, 1000);
  EXPECT_GT(unbounded, 100);
  EXPECT_GT(inefficient, 500);
}

INSTANTIATE_TEST_SUITE_P(Threads, EffsolveGlpk, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Threads" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace effsolve_test
