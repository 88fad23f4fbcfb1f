// The C interface on hand-solved cases and on the properties callers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>

#include "effsolve.h"
#include "run_helpers.h"
#include "test_data.h"

namespace effsolve_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An options record of this version with every default but the threads.
EffsolveOptions Options(int32_t threads) {
  EffsolveOptions options{};
  options.size = sizeof(EffsolveOptions);
  options.threads = threads;
  return options;
}

Data MakeData(int n_inp, int n_out, const std::vector<std::vector<double>>& rows) {
  Data d;
  d.n_inp = n_inp;
  d.n_out = n_out;
  for (const auto& r : rows) d.AddRow(r);
  return d;
}

// Frontier y = 2x - 1 on [1, 2] and y = 2 + x/2 on [2, 4] (vrs).
const Data kElasticityRef = MakeData(1, 1, {{1, 1}, {2, 3}, {4, 4}});

struct ElasticityCase {
  double x, y;
  bool input;
  double e, v, mu, u, elasticity;
};

// The version is exported from the shared library (a caller that loads it at run time looks it
// up by name) and is the suite's own.
TEST(EffsolveInterface, VersionIsTheSuites) { EXPECT_STREQ(effsolve_version(), EFF_VERSION); }

// Catches sign or normalisation errors in the shadow prices and the convexity dual u, on which the
// scale elasticities rest (input E / (E - u), output 1 + u E).
TEST(EffsolveHand, ScaleElasticityExample) {
  const ElasticityCase cases[] = {
      {4, 3.5, true, 0.75, 0.25, 0.5, -1.0, 3.0 / 7.0},
      {2, 2, true, 0.75, 0.5, 0.25, 0.25, 1.5},
      {3, 2, false, 4.0 / 7.0, 0.25, 0.5, -1.0, 3.0 / 7.0},
      {1.5, 1, false, 0.5, 2.0, 1.0, 1.0, 1.5},
  };
  for (const ElasticityCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unit (" << c.x << ", " << c.y << ")");
    const Data obs = MakeData(1, 1, {{c.x, c.y}});
    const RunResult run =
        RunDea(obs, &kElasticityRef, "vrs", c.input ? "inputsaving" : "outputincreasing", {});
    ASSERT_EQ(run.code, 0);
    EXPECT_NEAR(run.e[0], c.e, 1e-14);
    EXPECT_NEAR(run.Shadow(0, 0, 2), c.v, 1e-14);
    EXPECT_NEAR(run.Shadow(0, 1, 2), c.mu, 1e-14);
    const double u = run.Shadow(0, 2, 2);
    EXPECT_NEAR(u, c.u, 1e-14);
    const double elasticity = c.input ? run.e[0] / (run.e[0] - u) : 1.0 + u * run.e[0];
    EXPECT_NEAR(elasticity, c.elasticity, 1e-14);
  }
}

struct RadialCase {
  const char* name;
  const char* stype;
  bool input;
  std::vector<std::vector<double>> ref;  // empty: the observed units themselves
  std::vector<std::vector<double>> obs;
  std::vector<double> e;  // NaN: infeasible
};

// Hand-solved radial cases: free disposal hull by enumeration, super-efficiency outside the
// reference set, and infeasibility. Catches wrong enumeration rules and a missing NaN.
TEST(EffsolveHand, RadialCases) {
  // Free disposal hull data: A(2,2) B(4,5) C(5,3) D(3,1).
  const std::vector<std::vector<double>> fdh = {{2, 2}, {4, 5}, {5, 3}, {3, 1}};
  const RadialCase cases[] = {
      {"fdh input", "fdh", true, {}, fdh, {1.0, 1.0, 0.8, 2.0 / 3.0}},
      {"fdh output", "fdh", false, {}, fdh, {1.0, 1.0, 0.6, 0.5}},
      {"fdh outside, nothing produces enough", "fdh", true, {{2, 2}}, {{1, 3}}, {kNaN}},
      {"vrs super-efficient input", "vrs", true, {{1, 1}, {2, 3}}, {{0.5, 0.5}}, {2.0}},
      {"vrs infeasible output", "vrs", false, {{1, 1}, {2, 3}}, {{0.5, 0.5}}, {kNaN}},
      {"crs outside input", "crs", true, {{1, 1}, {2, 3}}, {{0.5, 0.5}}, {2.0 / 3.0}},
      {"nirs outside input", "nirs", true, {{1, 1}, {2, 3}}, {{0.5, 0.5}}, {2.0 / 3.0}},
      {"crs super-efficient output", "crs", false, {{2, 3}}, {{1, 2}}, {4.0 / 3.0}},
      // Frontier y = 2x - 1 on [1, 2], then the ray y = 1.5 x of (2, 3) scaled up.
      {"ndrs input",
       "ndrs",
       true,
       {{1, 1}, {2, 3}, {4, 4}},
       {{4, 3.5}, {2, 2}, {0.5, 0.5}},
       {7.0 / 12.0, 0.75, 2.0}},
      {"ndrs output",
       "ndrs",
       false,
       {{1, 1}, {2, 3}, {4, 4}},
       {{4, 3.5}, {1.5, 1}},
       {7.0 / 12.0, 0.5}},
      {"ndrs infeasible output", "ndrs", false, {{1, 1}, {2, 3}}, {{0.5, 0.5}}, {kNaN}},
  };
  for (const RadialCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Data obs = MakeData(1, 1, c.obs);
    const Data ref = MakeData(1, 1, c.ref);
    const RunResult run = RunDea(obs, c.ref.empty() ? nullptr : &ref, c.stype,
                                 c.input ? "inputsaving" : "outputincreasing", {});
    ASSERT_GE(run.code, 0);
    for (int o = 0; o < obs.rows; ++o) {
      if (std::isnan(c.e[o])) {
        EXPECT_TRUE(std::isnan(run.e[o])) << "unit " << o;
        EXPECT_TRUE(run.code & EFFSOLVE_INFEASIBLE_UNITS);
      } else {
        EXPECT_NEAR(run.e[o], c.e[o], 1e-14) << "unit " << o;
      }
    }
  }
}

struct GraphCase {
  const char* name;
  const char* stype;
  std::vector<std::vector<double>> ref;
  std::vector<std::vector<double>> obs;
  std::vector<double> g;
};

// Hand-solved graph measures: the point (d x, y / d) meets the frontier. The vrs frontier of
// (1,1), (2,3), (4,4) is y = 2x - 1 on [1, 2] and y = 2 + x / 2 on [2, 4]; ndrs and crs follow
// y = 1.5 x beyond x = 2. Catches a wrong bracket (units inside, outside and beyond the
// technology at d = 1), a wrong side of the bracket reported, and a wrong closed form.
TEST(EffsolveHand, GraphMeasure) {
  const std::vector<std::vector<double>> ref = {{1, 1}, {2, 3}, {4, 4}};
  const GraphCase cases[] = {
      // 4d on [2, 4]: 3.5 / d = 2 + 2d; 2d on [1, 2]: 2 / d = 4d - 1.
      {"vrs inside",
       "vrs",
       ref,
       {{4, 3.5}, {2, 2}, {2, 3}},
       {(-2.0 + std::sqrt(32.0)) / 4.0, (1.0 + std::sqrt(33.0)) / 8.0, 1.0}},
      {"crs closed form",
       "crs",
       ref,
       {{2, 2}, {4, 3.5}},
       {std::sqrt(2.0 / 3.0), std::sqrt(7.0 / 12.0)}},
      // (0.5 d, 0.5 / d) needs x >= 1; (3 d, 4 / d) needs an output of at most 3 (vrs), or
      // 4 / d <= 4.5 d (ndrs).
      {"vrs outside", "vrs", {{1, 1}, {2, 3}}, {{0.5, 0.5}, {3, 4}}, {2.0, 4.0 / 3.0}},
      {"ndrs outside", "ndrs", {{1, 1}, {2, 3}}, {{3, 4}}, {std::sqrt(8.0 / 9.0)}},
      {"nirs inside", "nirs", ref, {{4, 3.5}}, {(-2.0 + std::sqrt(32.0)) / 4.0}},
      // min over the dominating units of max(x_r / x_o, y_o / y_r).
      {"fdh", "fdh", {{2, 2}, {4, 5}}, {{5, 3}}, {0.8}},
  };
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Data obs = MakeData(1, 1, c.obs);
    const Data r = MakeData(1, 1, c.ref);
    std::vector<double> g(obs.rows, -7.0);
    std::vector<int32_t> status(obs.rows, -7);
    const int32_t code = deagraph_ex(c.stype, 1, 1, obs.rows, obs.v.data(), r.rows, r.v.data(),
                                     nullptr, g.data(), nullptr, status.data());
    ASSERT_EQ(code, 0);
    for (int o = 0; o < obs.rows; ++o) {
      EXPECT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
      // To the feasibility tolerance of the radial programmes (1e-9 of the unit's values a row).
      EXPECT_NEAR(g[o], c.g[o], 5e-9 * c.g[o]) << "unit " << o;
    }
  }
  // Bad arguments and a unit with unusable data.
  const Data obs = MakeData(1, 1, {{2, 2}, {kNaN, 1}});
  std::vector<double> g(2, -7.0);
  std::vector<int32_t> status(2, -7);
  EXPECT_EQ(
      deagraph_ex("xrs", 1, 1, 2, obs.v.data(), 0, nullptr, nullptr, g.data(), nullptr, nullptr),
      EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(
      deagraph_ex("vrs", 1, 1, 2, obs.v.data(), 0, nullptr, nullptr, nullptr, nullptr, nullptr),
      EFFSOLVE_INVALID_ARGUMENT);
  const Data ref1 = MakeData(1, 1, {{1, 1}, {2, 3}});
  EXPECT_EQ(deagraph_ex("vrs", 1, 1, 2, obs.v.data(), 2, ref1.v.data(), nullptr, g.data(), nullptr,
                        status.data()),
            EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(status[1], EFFSOLVE_UNIT_INVALID_DATA);
  EXPECT_TRUE(std::isnan(g[1]));
  EXPECT_EQ(status[0], EFFSOLVE_UNIT_SOLVED);
}

struct DirectionalCase {
  const char* name;
  const char* stype;
  std::vector<std::vector<double>> ref;
  std::vector<double> obs;        // one unit
  std::vector<double> direction;  // gx, gy
  double d;                       // NaN: infeasible
};

// Hand-solved directional distances on the frontier above (vrs: y = 2x - 1 on [1, 2],
// y = 2 + x / 2 on [2, 4]; crs: y = 1.5 x). Catches a wrong sign of the direction in either
// row, a b held non-negative (a unit outside gets a negative distance), an unbounded programme
// reported as a number, and a zero direction taken as a programme.
TEST(EffsolveHand, DirectionalDistance) {
  const std::vector<std::vector<double>> ref = {{1, 1}, {2, 3}, {4, 4}};
  const double inf = std::numeric_limits<double>::infinity();
  const DirectionalCase cases[] = {
      // 3.5 + 3.5 b = 2 + (4 - 4b) / 2.
      {"vrs proportional", "vrs", ref, {4, 3.5}, {4, 3.5}, 1.0 / 11.0},
      {"vrs input only", "vrs", ref, {2, 2}, {1, 0}, 0.5},
      {"vrs output only", "vrs", ref, {2, 2}, {0, 1}, 1.0},
      // 2 + 2b = 1.5 (2 - 2b).
      {"crs", "crs", ref, {2, 2}, {2, 2}, 0.2},
      {"ndrs scaled up", "ndrs", ref, {4, 3.5}, {0, 1}, 2.5},
      {"vrs outside", "vrs", {{1, 1}, {2, 3}}, {0.5, 0.5}, {1, 1}, -0.5},
      {"vrs frontier", "vrs", ref, {2, 3}, {2, 3}, 0.0},
      {"vrs infeasible", "vrs", {{1, 1}, {2, 3}}, {0.5, 5}, {1, 0}, kNaN},
      {"crs unbounded", "crs", {{0, 1}, {2, 3}}, {2, 2}, {0, 1}, inf},
      // min over the units that serve alone of the step each allows.
      {"fdh", "fdh", {{2, 2}, {4, 5}}, {5, 3}, {1, 1}, 1.0},
  };
  for (const DirectionalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Data r = MakeData(1, 1, c.ref);
    double d = -7.0;
    int32_t status = -7;
    const int32_t code =
        deadirectional_ex(c.stype, 1, 1, 1, c.obs.data(), c.direction.data(), r.rows, r.v.data(),
                          nullptr, &d, nullptr, nullptr, nullptr, &status);
    if (std::isnan(c.d)) {
      EXPECT_EQ(code, EFFSOLVE_INFEASIBLE_UNITS);
      EXPECT_EQ(status, EFFSOLVE_UNIT_INFEASIBLE);
      EXPECT_TRUE(std::isnan(d));
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(status, EFFSOLVE_UNIT_SOLVED);
      if (std::isinf(c.d)) {
        EXPECT_EQ(d, c.d);
      } else {
        EXPECT_NEAR(d, c.d, 1e-12);
      }
    }
  }
  // A zero direction, and one on a fixed variable only, are refused for that unit alone.
  const Data obs = MakeData(1, 1, {{2, 2}, {3, 2}, {4, 3.5}});
  const Data r = MakeData(1, 1, ref);
  const std::vector<double> direction = {0, 0, 1, 0, 4, 3.5};
  const int32_t fixed[] = {1, 0};
  std::vector<double> d(3, -7.0);
  std::vector<int32_t> status(3, -7);
  EXPECT_EQ(deadirectional_ex("vrs", 1, 1, 3, obs.v.data(), direction.data(), r.rows, r.v.data(),
                              fixed, d.data(), nullptr, nullptr, nullptr, status.data()),
            EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(status, (std::vector<int32_t>{EFFSOLVE_UNIT_INVALID_DATA, EFFSOLVE_UNIT_INVALID_DATA,
                                          EFFSOLVE_UNIT_SOLVED}));
  // Input 4 fixed: the output rises to the frontier's 4.
  EXPECT_NEAR(d[2], 0.5 / 3.5, 1e-12);
  EXPECT_EQ(deadirectional_ex("vrs", 1, 1, 3, obs.v.data(), nullptr, 0, nullptr, nullptr, d.data(),
                              nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
}

// Hand-solved slacks-based measures of O(4 | 2) against A(1 | 1), B(2 | 3), C(4 | 4): the
// non-oriented value is B's (1 - 2/4) / (1 + 1/2) = 1/3 except where crs-like scaling reaches the
// same ratio; input-saving moves to the cheapest point with y >= 2, output-increasing to the
// largest output with x <= 4. Catches a slack term on the wrong side, a convexity row not scaled
// by t, and the enumeration of fdh taking the wrong extreme.
TEST(EffsolveHand, SlacksBasedMeasure) {
  struct Case {
    const char* stype;
    double non, in, out;
    std::vector<double> non_slacks;  // s-, s+ of the non-oriented optimum (empty: not unique)
  };
  const Case cases[] = {
      {"vrs", 1.0 / 3, 0.375, 0.5, {2, 1}}, {"crs", 1.0 / 3, 1.0 / 3, 1.0 / 3, {}},
      {"nirs", 1.0 / 3, 1.0 / 3, 0.5, {}},  {"ndrs", 1.0 / 3, 0.375, 1.0 / 3, {}},
      {"fdh", 1.0 / 3, 0.5, 0.5, {2, 1}},
  };
  const Data ref = MakeData(1, 1, {{1, 1}, {2, 3}, {4, 4}});
  const double obs[] = {4, 2};
  for (const Case& c : cases) {
    for (const char* form : {"nonoriented", "inputsaving", "outputincreasing"}) {
      SCOPED_TRACE(std::string(c.stype) + " " + form);
      double e = -7.0;
      int32_t status = -7;
      std::vector<double> slacks(3, -7.0);
      std::vector<EffsolveLambda> lambda(4);
      int32_t count = 4;
      ASSERT_EQ(deasbm_ex(c.stype, form, 1, 1, 1, obs, ref.rows, ref.v.data(), nullptr, &e, &count,
                          lambda.data(), slacks.data(), nullptr, &status),
                0);
      EXPECT_EQ(status, EFFSOLVE_UNIT_SOLVED);
      const double expected = form[0] == 'n' ? c.non : form[0] == 'i' ? c.in : c.out;
      EXPECT_NEAR(e, expected, 1e-12);
      // The weights reach the targets the slacks describe.
      double x = 0.0, y = 0.0;
      for (int k = 0; k < count; ++k) {
        x += lambda[k].weight * ref.At(lambda[k].ref_unit, 0);
        y += lambda[k].weight * ref.At(lambda[k].ref_unit, 1);
      }
      EXPECT_NEAR(x, obs[0] - slacks[0], 1e-12);
      EXPECT_NEAR(y, obs[1] + slacks[1], 1e-12);
      if (form[0] == 'n' && !c.non_slacks.empty()) {
        EXPECT_NEAR(slacks[0], c.non_slacks[0], 1e-12);
        EXPECT_NEAR(slacks[1], c.non_slacks[1], 1e-12);
      }
    }
  }
}

// Zero and negative values, fixed variables, infeasible and unbounded programmes.
TEST(EffsolveHand, SlacksBasedMeasureEdges) {
  auto run = [](const char* stype, const char* form, int n_inp, const Data& obs, const Data& ref,
                const int32_t* fixed, std::vector<double>* e, std::vector<int32_t>* status) {
    e->assign(obs.rows, -7.0);
    status->assign(obs.rows, -7);
    return deasbm_ex(stype, form, n_inp, obs.Vars() - n_inp, obs.rows, obs.v.data(), ref.rows,
                     ref.v.data(), fixed, e->data(), nullptr, nullptr, nullptr, nullptr,
                     status->data());
  };
  std::vector<double> e;
  std::vector<int32_t> status;
  // A zero input leaves the input mean (m = 1): only A uses none of it, saving 2 of the 4 of
  // the second input. A zero output cannot count its slack: refused where output slacks count.
  const Data ref2 = MakeData(2, 1, {{0, 2, 1}, {1, 1, 1}});
  const Data zero = MakeData(2, 1, {{0, 4, 1}, {1, 2, 0}, {1, -2, 1}});
  EXPECT_EQ(run("vrs", "inputsaving", 2, zero, ref2, nullptr, &e, &status), EFFSOLVE_INVALID_DATA);
  EXPECT_NEAR(e[0], 0.5, 1e-12);
  // Input-saving: the zero output's slack is outside the measure; A saves 1 of 1 and 0 of 2.
  EXPECT_EQ(status[1], EFFSOLVE_UNIT_SOLVED);
  EXPECT_NEAR(e[1], 0.5, 1e-12);
  EXPECT_EQ(status[2], EFFSOLVE_UNIT_INVALID_DATA);
  for (const char* form : {"nonoriented", "outputincreasing"}) {
    EXPECT_EQ(run("vrs", form, 2, zero, ref2, nullptr, &e, &status), EFFSOLVE_INVALID_DATA);
    EXPECT_EQ(status, (std::vector<int32_t>{EFFSOLVE_UNIT_SOLVED, EFFSOLVE_UNIT_INVALID_DATA,
                                            EFFSOLVE_UNIT_INVALID_DATA}));
    EXPECT_TRUE(std::isnan(e[1]) && std::isnan(e[2]));
  }
  // A fixed input has no slack term: O(4, 4 | 1) against A(1, 4 | 1), B(4, 1 | 1) saves only on
  // the second input (B: 3 of 4) when the first is fixed; A would save 3 of the first.
  const Data ref3 = MakeData(2, 1, {{1, 4, 1}, {4, 1, 1}});
  const Data o3 = MakeData(2, 1, {{4, 4, 1}});
  const int32_t fixed[] = {1, 0, 0};
  EXPECT_EQ(run("vrs", "nonoriented", 2, o3, ref3, fixed, &e, &status), 0);
  EXPECT_NEAR(e[0], 0.25, 1e-12);
  EXPECT_EQ(run("vrs", "nonoriented", 2, o3, ref3, nullptr, &e, &status), 0);
  EXPECT_NEAR(e[0], 1.0 - 0.5 * 0.75, 1e-12);
  // Outside the reference set: no point uses at most 0.5 (vrs, fdh); under crs the output slacks
  // of a unit producing without inputs have no bound (output-increasing: 0, no weights).
  const Data ref1 = MakeData(1, 1, {{1, 1}, {2, 3}});
  const Data outside = MakeData(1, 1, {{0.5, 5}});
  for (const char* stype : {"vrs", "fdh"}) {
    for (const char* form : {"nonoriented", "inputsaving", "outputincreasing"}) {
      SCOPED_TRACE(std::string(stype) + " " + form);
      EXPECT_EQ(run(stype, form, 1, outside, ref1, nullptr, &e, &status),
                EFFSOLVE_INFEASIBLE_UNITS);
      EXPECT_EQ(status[0], EFFSOLVE_UNIT_INFEASIBLE);
      EXPECT_TRUE(std::isnan(e[0]));
    }
  }
  const Data free_ref = MakeData(1, 1, {{0, 1}, {2, 3}});
  const Data o1 = MakeData(1, 1, {{2, 2}});
  EXPECT_EQ(run("crs", "outputincreasing", 1, o1, free_ref, nullptr, &e, &status), 0);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_EQ(status[0], EFFSOLVE_UNIT_SOLVED);
  EXPECT_EQ(run("crs", "nonoriented", 1, o1, free_ref, nullptr, &e, &status), 0);
  EXPECT_NEAR(e[0], 0.0, 1e-12);
  EXPECT_EQ(run("crs", "inputsaving", 1, o1, free_ref, nullptr, &e, &status), 0);
  EXPECT_NEAR(e[0], 0.0, 1e-12);  // 2 units of the free unit make the output without inputs
  EXPECT_EQ(run("vrs", "sideways", 1, o1, free_ref, nullptr, &e, &status),
            EFFSOLVE_INVALID_ARGUMENT);
}

// Units A(1 | 2, 1), B(1 | 1, 2), O(1 | 1, 1), C(2 | 1, 1) at prices (1, 1) for O and C: A or B
// earn 3 with one unit of input; crs and ndrs double A for C (6). Catches a technology of the
// wrong returns in the revenue programme, planned outputs that are not the weights' outputs,
// and unusable prices taken as numbers.
TEST(EffsolveHand, RevenueEfficiency) {
  const Data obs = MakeData(1, 2, {{1, 2, 1}, {1, 1, 2}, {1, 1, 1}, {2, 1, 1}});
  const std::vector<double> prices = {1, 1, 1, 1, 1, 1, 1, 1};
  const struct {
    const char* stype;
    double e_c;
  } cases[] = {{"vrs", 2.0 / 3.0},
               {"nirs", 2.0 / 3.0},
               {"crs", 1.0 / 3.0},
               {"ndrs", 1.0 / 3.0},
               {"fdh", 2.0 / 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stype);
    std::vector<double> e(4, -7.0), soly(8, -7.0);
    std::vector<int32_t> status(4, -7);
    const int32_t code =
        dearevenue_ex(c.stype, 1, 2, 4, obs.v.data(), prices.data(), 0, nullptr, nullptr, e.data(),
                      nullptr, nullptr, soly.data(), nullptr, status.data());
    ASSERT_EQ(code, 0);
    EXPECT_EQ(e[0], 1.0);
    EXPECT_NEAR(e[2], 2.0 / 3.0, 1e-14);
    EXPECT_NEAR(e[3], c.e_c, 1e-14);
    EXPECT_NEAR(soly[6] + soly[7], 1.0 / c.e_c * 2.0, 1e-12);
  }
  std::vector<double> bad = prices;
  bad[5] = -1.0;
  std::vector<double> e(4, -7.0);
  std::vector<int32_t> status(4, -7);
  EXPECT_EQ(dearevenue_ex("vrs", 1, 2, 4, obs.v.data(), bad.data(), 0, nullptr, nullptr, e.data(),
                          nullptr, nullptr, nullptr, nullptr, status.data()),
            EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(status[2], EFFSOLVE_UNIT_INVALID_DATA);
  EXPECT_TRUE(std::isnan(e[2]));
  EXPECT_EQ(status[3], EFFSOLVE_UNIT_SOLVED);
}

// One input and one output, A(1, 2), B(2, 4), C(4, 5), D(3, 2). At prices w = p = 1 the
// profits are 1, 2, 1, -1: B is the best unit, and crs or ndrs scale any of A, B, C up without
// bound. At w = 3 no unit makes a profit: crs and nirs keep the origin (profit 0), vrs, ndrs and
// fdh the best unit A (-1). Catches a technology of the wrong returns, a ray taken where none
// exists (or none reported where one does), plans that are not the weights' and a wrong
// Nerlovian denominator.
TEST(EffsolveHand, ProfitEfficiency) {
  const Data obs = MakeData(1, 1, {{1, 2}, {2, 4}, {4, 5}, {3, 2}});
  const struct {
    const char* stype;
    double w;
    double maximum;  // +infinity: unbounded
  } cases[] = {{"vrs", 1, 2},         {"nirs", 1, 2}, {"fdh", 1, 2},  {"crs", 1, INFINITY},
               {"ndrs", 1, INFINITY}, {"vrs", 3, -1}, {"nirs", 3, 0}, {"fdh", 3, -1},
               {"crs", 3, 0},         {"ndrs", 3, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stype) + " w " + std::to_string(c.w));
    const std::vector<double> w(4, c.w), p(4, 1.0);
    std::vector<double> e(4, -7.0), best(4, -7.0), solx(4, -7.0), soly(4, -7.0);
    std::vector<int32_t> status(4, -7);
    std::vector<EffsolveLambda> lambda(16);
    int32_t count = 16;
    const int32_t code = deaprofit_ex(
        c.stype, 1, 1, 4, obs.v.data(), w.data(), p.data(), 0, nullptr, nullptr, e.data(),
        best.data(), &count, lambda.data(), solx.data(), soly.data(), nullptr, status.data());
    for (int o = 0; o < 4; ++o) {
      SCOPED_TRACE("unit " + std::to_string(o));
      const double observed = obs.At(o, 1) - c.w * obs.At(o, 0);
      const double value = obs.At(o, 1) + c.w * obs.At(o, 0);
      if (std::isinf(c.maximum)) {
        EXPECT_EQ(code, EFFSOLVE_UNBOUNDED_UNITS);
        EXPECT_EQ(status[o], EFFSOLVE_UNIT_UNBOUNDED);
        EXPECT_EQ(best[o], INFINITY);
        EXPECT_EQ(e[o], INFINITY);
        EXPECT_TRUE(std::isnan(solx[o]) && std::isnan(soly[o]));
        // The ray: one unit of positive profit, weight 1.
        int rays = 0;
        for (int i = 0; i < count; ++i) {
          if (lambda[i].unit != o) continue;
          ++rays;
          EXPECT_GT(obs.At(lambda[i].ref_unit, 1) - obs.At(lambda[i].ref_unit, 0), 0.0);
          EXPECT_NEAR(lambda[i].weight, 1.0, 1e-15);
        }
        EXPECT_EQ(rays, 1);
        continue;
      }
      ASSERT_EQ(code, 0);
      ASSERT_EQ(status[o], EFFSOLVE_UNIT_SOLVED);
      EXPECT_NEAR(best[o], c.maximum, 1e-14);
      EXPECT_NEAR(soly[o] - c.w * solx[o], c.maximum, 1e-13);
      const double expected = (c.maximum - observed) / value;
      EXPECT_NEAR(e[o], expected, 1e-14);
    }
    if (!std::isinf(c.maximum) && c.maximum != 0.0) {
      EXPECT_EQ(e[c.w == 1 ? 1 : 0], 0.0);  // the profit-maximising unit, exactly 0
    }
  }
}

// A fixed input z stays at the unit's own value. Units (x, z | y): A(1, 1 | 3), B(1, 0 | 0.5) at
// w = p = 1: only A profits, and it needs z, so crs is bounded (A once within z = 1); adding
// C(1, 0 | 2), which profits without z, makes crs unbounded with C as the ray. Catches rays that
// use a fixed input, a fixed input taken into the plan's cost, and an unusable price taken as a
// number.
TEST(EffsolveHand, ProfitWithFixedInputAndBadPrices) {
  const std::vector<int32_t> fixed = {0, 1, 0};
  const std::vector<double> w = {1, 1, 1, 1, 1, 1}, p = {1, 1, 1};
  {
    const Data obs = MakeData(2, 1, {{1, 1, 3}, {1, 0, 0.5}});
    std::vector<double> e(2, -7.0), best(2, -7.0), solx(4, -7.0), soly(2, -7.0);
    std::vector<int32_t> status(2, -7);
    ASSERT_EQ(deaprofit_ex("crs", 2, 1, 2, obs.v.data(), w.data(), p.data(), 0, nullptr,
                           fixed.data(), e.data(), best.data(), nullptr, nullptr, solx.data(),
                           soly.data(), nullptr, status.data()),
              0);
    EXPECT_NEAR(best[0], 2.0, 1e-14);
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(solx[1], 1.0);           // z_A
    EXPECT_NEAR(best[1], 0.0, 1e-14);  // B with z = 0 cannot use A: the origin
    EXPECT_NEAR(e[1], (0.0 - (-0.5)) / 1.5, 1e-14);
    EXPECT_EQ(solx[3], 0.0);
  }
  {
    const Data obs = MakeData(2, 1, {{1, 1, 3}, {1, 0, 0.5}, {1, 0, 2}});
    std::vector<double> e(3, -7.0);
    std::vector<int32_t> status(3, -7);
    std::vector<EffsolveLambda> lambda(12);
    int32_t count = 12;
    ASSERT_EQ(deaprofit_ex("crs", 2, 1, 3, obs.v.data(), w.data(), p.data(), 0, nullptr,
                           fixed.data(), e.data(), nullptr, &count, lambda.data(), nullptr, nullptr,
                           nullptr, status.data()),
              EFFSOLVE_UNBOUNDED_UNITS);
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(status[i], EFFSOLVE_UNIT_UNBOUNDED);
      EXPECT_EQ(lambda[i].ref_unit, 2);
    }
  }
  const Data obs = MakeData(2, 1, {{1, 1, 3}, {1, 0, 0.5}});
  std::vector<double> bad = {1, 1, 1, -1};
  std::vector<double> e(2, -7.0);
  std::vector<int32_t> status(2, -7);
  EXPECT_EQ(
      deaprofit_ex("vrs", 2, 1, 2, obs.v.data(), bad.data(), p.data(), 0, nullptr, fixed.data(),
                   e.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, status.data()),
      EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(status[0], EFFSOLVE_UNIT_SOLVED);
  EXPECT_EQ(status[1], EFFSOLVE_UNIT_INVALID_DATA);
  EXPECT_TRUE(std::isnan(e[1]));
  EXPECT_EQ(deaprofit_ex("vrs", 2, 1, 2, obs.v.data(), w.data(), nullptr, 0, nullptr, nullptr,
                         e.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
}

// Catches FDH results that are not the single dominating unit: weight 1 on it, slacks measured
// against it, no scale slack and no shadow prices.
TEST(EffsolveHand, FdhWeightsAndSlacks) {
  const Data obs = MakeData(1, 1, {{2, 2}, {4, 5}, {5, 3}, {3, 1}});
  const RunResult in = RunDea(obs, nullptr, "fdh", "inputsaving", {});
  // D(3,1): A(2,2) gives theta 2/3 and an output slack of 1.
  const auto wd = WeightsOf(in, 3);
  ASSERT_EQ(wd.size(), 1u);
  EXPECT_EQ(wd[0].ref_unit, 0);
  EXPECT_EQ(wd[0].weight, 1.0);
  EXPECT_NEAR(in.Slack(3, 0, 2), 0.0, 1e-15);
  EXPECT_NEAR(in.Slack(3, 1, 2), 1.0, 1e-15);
  EXPECT_EQ(in.Slack(3, 2, 2), 0.0);
  EXPECT_TRUE(std::isnan(in.Shadow(3, 0, 2)));
  EXPECT_TRUE(std::isnan(in.Shadow(3, 2, 2)));
  const RunResult out = RunDea(obs, nullptr, "fdh", "outputincreasing", {});
  // D(3,1): A gives phi 2 and an input slack of 1.
  const auto wo = WeightsOf(out, 3);
  ASSERT_EQ(wo.size(), 1u);
  EXPECT_EQ(wo[0].ref_unit, 0);
  EXPECT_NEAR(out.Slack(3, 0, 2), 1.0, 1e-15);
  EXPECT_NEAR(out.Slack(3, 1, 2), 0.0, 1e-15);
}

struct CostCase {
  const char* stype;
  double e;
  double x1, x2;  // cost-minimising inputs
};

// Units A(1,1 | 1), B(4,4 | 3), O(3,3 | 2) at prices (1, 1): O can be produced by half A and half
// B (cost 5) under vrs and nirs, by twice A (cost 4) under crs, and only by itself among the
// units that produce at least 2 and cost less than B under fdh. Catches a wrong technology in
// the cost programme, wrong cost-minimising inputs and a wrong dual of the convexity row.
TEST(EffsolveHand, CostEfficiency) {
  const Data obs = MakeData(2, 1, {{1, 1, 1}, {4, 4, 3}, {3, 3, 2}});
  const std::vector<double> prices(6, 1.0);
  const CostCase cases[] = {{"vrs", 5.0 / 6.0, 2.5, 2.5},
                            {"nirs", 5.0 / 6.0, 2.5, 2.5},
                            {"crs", 4.0 / 6.0, 2.0, 2.0},
                            {"ndrs", 4.0 / 6.0, 2.0, 2.0},
                            {"fdh", 1.0, 3.0, 3.0}};
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.stype);
    const RunResult run = RunCost(obs, prices, nullptr, c.stype, {});
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.e[0], 1.0);
    EXPECT_NEAR(run.e[2], c.e, 1e-14);
    EXPECT_NEAR(run.solx[4], c.x1, 1e-14);
    EXPECT_NEAR(run.solx[5], c.x2, 1e-14);
  }
  // Under vrs the minimum cost is 6 - c for a convexity right-hand side c: u = -1/6 per unit of
  // observed cost.
  const RunResult vrs = RunCost(obs, prices, nullptr, "vrs", {});
  EXPECT_NEAR(vrs.Shadow(2, 3, 3), -1.0 / 6.0, 1e-14);
}

struct ParetoCase {
  const char* stype;
  std::vector<int32_t> efficient;
};

// A(1,1) B(2,3) C(4,4) D(3,3) dominated by B, E(2,3) a copy of B, F(4,3.5) dominated by C,
// G(5,4) only weakly efficient. Catches dominance errors, copies dropped as dominating each
// other, and weakly efficient units kept.
TEST(EffsolveHand, ParetoScreening) {
  const Data obs = MakeData(1, 1, {{1, 1}, {2, 3}, {4, 4}, {3, 3}, {2, 3}, {4, 3.5}, {5, 4}});
  const ParetoCase cases[] = {
      {"vrs", {0, 1, 2, 4}}, {"nirs", {1, 2, 4}}, {"crs", {1, 4}}, {"fdh", {0, 1, 2, 4}}};
  for (const ParetoCase& c : cases) {
    SCOPED_TRACE(c.stype);
    int32_t code = -1;
    EXPECT_EQ(RunPareto(obs, c.stype, &code), c.efficient);
    EXPECT_EQ(code, 0);
  }
}

// Every Pareto-efficient unit must get exactly 1.0, against all units and against the efficient
// set, and the efficiencies against the efficient set must equal those against all units (the
// programs pass the screened set as the reference set).
void CheckFrontierUnits(const Data& obs, const std::string& stype, const std::string& orient) {
  const std::vector<int32_t> efficient = RunPareto(obs, stype);
  ASSERT_FALSE(efficient.empty());
  Data ref;
  ref.n_inp = obs.n_inp;
  ref.n_out = obs.n_out;
  for (int32_t u : efficient) {
    ref.AddRow(
        std::vector<double>(obs.v.begin() + u * obs.Vars(), obs.v.begin() + (u + 1) * obs.Vars()));
  }
  const RunResult all = RunDea(obs, nullptr, stype, orient, {});
  const RunResult screened = RunDea(obs, &ref, stype, orient, {});
  ASSERT_EQ(all.code, 0);
  ASSERT_EQ(screened.code, 0);
  for (int32_t u : efficient) {
    EXPECT_EQ(all.e[u], 1.0) << "unit " << u;
    EXPECT_EQ(screened.e[u], 1.0) << "unit " << u;
  }
  for (int o = 0; o < obs.rows; ++o) {
    EXPECT_NEAR(all.e[o], screened.e[o], 1e-12 * all.e[o]) << "unit " << o;
  }
}

// The crs cone is the union of the nirs and ndrs technologies and the vrs one their
// intersection; a radial ray leaves an intersection where the later of the two leaves: so
// E(crs) = min(E(nirs), E(ndrs)) and E(vrs) = max(E(nirs), E(ndrs)), in either orientation.
// Catches a convexity row of the wrong sense, and a scale slack that is not sum lambda - 1.
TEST(EffsolveInterface, NonDecreasingReturnsLiesBetweenVrsAndCrs) {
  int below_vrs = 0, above_crs = 0;  // units where ndrs differs from each: the test reaches both
  for (int seed = 0; seed < 12; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed) + 777u);
    const std::string orient = seed % 2 == 0 ? "inputsaving" : "outputincreasing";
    const Data obs =
        RandomData(rng, 2, 1 + seed % 2, 35, seed % 3 == 2 ? Nasty::kTies : Nasty::kNone);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + orient);
    const RunResult vrs = RunDea(obs, nullptr, "vrs", orient, {});
    const RunResult nirs = RunDea(obs, nullptr, "nirs", orient, {});
    const RunResult crs = RunDea(obs, nullptr, "crs", orient, {});
    const RunResult ndrs = RunDea(obs, nullptr, "ndrs", orient, {});
    ASSERT_EQ(ndrs.code, 0);
    const int n_var = obs.Vars();
    for (int o = 0; o < obs.rows; ++o) {
      EXPECT_NEAR(crs.e[o], std::min(nirs.e[o], ndrs.e[o]), 1e-12) << "unit " << o;
      EXPECT_NEAR(vrs.e[o], std::max(nirs.e[o], ndrs.e[o]), 1e-12) << "unit " << o;
      below_vrs += ndrs.e[o] < vrs.e[o] - 1e-6;
      above_crs += ndrs.e[o] > crs.e[o] + 1e-6;
      double weight_sum = 0.0;
      for (const EffsolveLambda& l : WeightsOf(ndrs, o)) weight_sum += l.weight;
      EXPECT_GE(weight_sum, 1.0 - 1e-9);
      EXPECT_NEAR(ndrs.Slack(o, n_var, n_var), weight_sum - 1.0, 1e-9);
      EXPECT_GE(ndrs.Shadow(o, n_var, n_var), -1e-12);
    }
  }
  EXPECT_GT(below_vrs, 10);
  EXPECT_GT(above_crs, 10);
}

// Catches a frontier unit coming out a rounding error away from 1, at vertices of random
// frontiers and in the middle of a facet whose coordinates are not exactly representable.
TEST(EffsolveHand, FrontierUnitsGetExactlyOne) {
  const std::string stypes[] = {"vrs", "nirs", "crs"};
  const std::string orients[] = {"inputsaving", "outputincreasing"};
  for (int seed = 0; seed < 24; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed) + 99u);
    const std::string& stype = stypes[seed % 3];
    const std::string& orient = orients[seed % 2];
    const Data obs = RandomData(rng, 2, 2, 40, seed % 4 == 3 ? Nasty::kTies : Nasty::kNone);
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + stype + " " + orient);
    CheckFrontierUnits(obs, stype, orient);
  }
  // C = 0.3 A + 0.7 B lies on the vrs facet from A to B.
  const Data facet = MakeData(
      1, 1, {{0.1, 0.3}, {0.7, 0.9}, {0.3 * 0.1 + 0.7 * 0.7, 0.3 * 0.3 + 0.7 * 0.9}, {0.8, 0.5}});
  for (const std::string& orient : orients) {
    SCOPED_TRACE("facet " + orient);
    EXPECT_EQ(RunPareto(facet, "vrs"), (std::vector<int32_t>{0, 1, 2}));
    CheckFrontierUnits(facet, "vrs", orient);
  }
}

// Catches results that depend on the units of measurement: one column in billions, another in
// thousandths, give the same efficiencies, the same weights and slacks in the new units.
TEST(EffsolveInterface, UnitsOfMeasurementDoNotMatter) {
  for (int seed = 0; seed < 12; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed) + 4242u);
    const std::string stype = seed % 3 == 0 ? "vrs" : (seed % 3 == 1 ? "nirs" : "crs");
    const std::string orient = seed % 2 == 0 ? "inputsaving" : "outputincreasing";
    const Data obs = RandomData(rng, 2, 2, 30, Nasty::kNone);
    Data rescaled = obs;
    const double factor[] = {1e9, 1.0, 1.0, 1e-3};
    for (int r = 0; r < obs.rows; ++r) {
      for (int j = 0; j < 4; ++j) rescaled.At(r, j) *= factor[j];
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + stype + " " + orient);
    const RunResult a = RunDea(obs, nullptr, stype, orient, {});
    const RunResult b = RunDea(rescaled, nullptr, stype, orient, {});
    for (int o = 0; o < obs.rows; ++o) {
      EXPECT_NEAR(a.e[o], b.e[o], 1e-12) << "unit " << o;
      for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(a.Slack(o, j, 4) * factor[j], b.Slack(o, j, 4), 1e-9 * factor[j]);
        EXPECT_NEAR(a.Shadow(o, j, 4) / factor[j], b.Shadow(o, j, 4),
                    1e-9 * (a.Shadow(o, j, 4) + 1e-3) / factor[j]);
      }
    }
    ASSERT_EQ(a.lambda.size(), b.lambda.size());
    for (size_t k = 0; k < a.lambda.size(); ++k) {
      EXPECT_EQ(a.lambda[k].unit, b.lambda[k].unit);
      EXPECT_EQ(a.lambda[k].ref_unit, b.lambda[k].ref_unit);
      EXPECT_NEAR(a.lambda[k].weight, b.lambda[k].weight, 1e-9);
    }
  }
}

// Catches outputs computed differently when others are not wanted, writes through null
// pointers, and results that vary with the thread setting or between calls.
TEST(EffsolveInterface, NullOutputsAndRepeatability) {
  std::mt19937 rng(7u);
  const Data obs = RandomData(rng, 2, 1, 25, Nasty::kDuplicates);
  const RunResult full = RunDea(obs, nullptr, "vrs", "inputsaving", {});
  std::vector<double> e(obs.rows, -1.0);
  int32_t count = 99;
  ASSERT_EQ(dea(-2, 0, "vrs", "inputsaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                e.data(), &count, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(e, full.e);
  ASSERT_EQ(dea(-2, 0, "VRS", "InputSaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                e.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(e, full.e);

  EXPECT_EQ(effsolve_set_threads(1), 1);
  const RunResult one = RunDea(obs, nullptr, "vrs", "inputsaving", {});
  EXPECT_GE(effsolve_set_threads(0), 1);
  const RunResult all = RunDea(obs, nullptr, "vrs", "inputsaving", {});
  EXPECT_EQ(effsolve_set_threads(-1), EFFSOLVE_INVALID_ARGUMENT);
  for (const RunResult* r : {&one, &all}) {
    EXPECT_EQ(r->e, full.e);
    EXPECT_EQ(r->slacks, full.slacks);
    EXPECT_EQ(r->shadow, full.shadow);
    ASSERT_EQ(r->lambda.size(), full.lambda.size());
    for (size_t k = 0; k < full.lambda.size(); ++k) {
      EXPECT_EQ(r->lambda[k].ref_unit, full.lambda[k].ref_unit);
      EXPECT_EQ(r->lambda[k].weight, full.lambda[k].weight);
    }
  }
}

// Catches overrunning the caller's Lambda array and a wrong count when it is too small.
TEST(EffsolveInterface, LambdaCapacityIsRespected) {
  const Data obs = MakeData(1, 1, {{4, 3.5}, {2, 2}});
  std::vector<EffsolveLambda> records(3, EffsolveLambda{-1, -1, -1.0});
  int32_t count = 1;
  std::vector<double> e(2);
  const int32_t code =
      dea(-2, 0, "vrs", "inputsaving", 1, 1, 2, obs.v.data(), 3, kElasticityRef.v.data(), nullptr,
          e.data(), &count, records.data(), nullptr, nullptr);
  EXPECT_EQ(code, EFFSOLVE_LAMBDA_TRUNCATED);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(records[0].unit, 0);
  EXPECT_EQ(records[1].unit, -1);
  EXPECT_NEAR(e[1], 0.75, 1e-14);
}

// Catches crashes and silent garbage on bad arguments and non-finite data.
TEST(EffsolveInterface, BadArgumentsAndData) {
  const Data obs = MakeData(1, 1, {{1, 1}, {2, 3}, {4, 4}});
  std::vector<double> e(3, 0.0);
  std::vector<int32_t> units(3);
  int32_t n = 0;
  const double* data = obs.v.data();
  EXPECT_EQ(dea(-2, 0, "drs", "inputsaving", 1, 1, 3, data, 0, nullptr, nullptr, e.data(), nullptr,
                nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", "sideways", 1, 1, 3, data, 0, nullptr, nullptr, e.data(), nullptr,
                nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", nullptr, 1, 1, 3, data, 0, nullptr, nullptr, e.data(), nullptr,
                nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 0, 0, 3, data, 0, nullptr, nullptr, e.data(), nullptr,
                nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 1, 1, 3, nullptr, 0, nullptr, nullptr, e.data(),
                nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 1, 1, 3, data, 2, nullptr, nullptr, e.data(), nullptr,
                nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(deacost(-2, 0, "vrs", 1, 1, 3, data, nullptr, 0, nullptr, nullptr, e.data(), nullptr,
                    nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(pareto(-2, 0, "vrs", 1, 1, 3, data, nullptr, units.data()), EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(pareto(-2, 0, "vrs", -1, 1, 3, data, &n, units.data()), EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 1, 1, 0, nullptr, 0, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr),
            0);

  // A non-finite observed unit fails alone; a non-finite reference unit is left out.
  Data bad = obs;
  bad.At(1, 1) = kNaN;
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 1, 1, 3, bad.v.data(), 3, obs.v.data(), nullptr,
                e.data(), nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(e[0], 1.0);
  EXPECT_TRUE(std::isnan(e[1]));
  EXPECT_EQ(e[2], 1.0);
  EXPECT_EQ(dea(-2, 0, "vrs", "inputsaving", 1, 1, 3, obs.v.data(), 3, bad.v.data(), nullptr,
                e.data(), nullptr, nullptr, nullptr, nullptr),
            EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(e[0], 1.0);
  EXPECT_NEAR(e[1], 1.5, 1e-14);  // (2, 3) against (1, 1) and (4, 4) only
  EXPECT_EQ(e[2], 1.0);
  EXPECT_EQ(pareto(-2, 0, "vrs", 1, 1, 3, bad.v.data(), &n, units.data()), EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(n, 2);
}

// Bit-for-bit equality (not-a-number entries included).
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool SameRecords(const std::vector<EffsolveLambda>& a, const std::vector<EffsolveLambda>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].unit != b[k].unit || a[k].ref_unit != b[k].ref_unit ||
        std::memcmp(&a[k].weight, &b[k].weight, sizeof(double)) != 0) {
      return false;
    }
  }
  return true;
}

struct ThreadCase {
  const char* stype;
  const char* orient;  // "cost": deacost; "pareto": pareto
  Nasty nasty;
  bool own_reference;
  bool fixed_first_input;
};

// Catches results that depend on the number of threads or on which units share a thread (a
// candidate set or a warm start carried across the blocks that threads share out): every output
// of dea, deacost and pareto must be bit-identical on 1, 2 and 3 threads, on data of several
// blocks, with every scale type and orientation, fixed variables, separate reference sets and
// awkward data.
TEST(EffsolveThreads, ResultsAreIdenticalOnAnyNumberOfThreads) {
  const ThreadCase cases[] = {
      {"vrs", "inputsaving", Nasty::kNone, true, false},
      {"vrs", "outputincreasing", Nasty::kTies, false, false},
      {"nirs", "inputsaving", Nasty::kDuplicates, false, true},
      {"nirs", "outputincreasing", Nasty::kZeros, true, false},
      {"crs", "inputsaving", Nasty::kCollinear, false, false},
      {"crs", "outputincreasing", Nasty::kBadlyScaled, true, true},
      {"fdh", "inputsaving", Nasty::kTies, true, false},
      {"vrs", "cost", Nasty::kNone, false, true},
      {"crs", "cost", Nasty::kTies, true, false},
      {"fdh", "cost", Nasty::kNone, false, false},
      {"vrs", "pareto", Nasty::kNone, true, false},
      {"nirs", "pareto", Nasty::kTies, true, false},
      {"crs", "pareto", Nasty::kDuplicates, true, false},
  };
  int seed = 0;
  for (const ThreadCase& c : cases) {
    std::mt19937 rng(static_cast<unsigned>(++seed) * 31u);
    const std::string mode = c.orient;
    SCOPED_TRACE(std::string(c.stype) + " " + mode + " " + NastyName(c.nasty));
    const Data obs = RandomData(rng, 2, 2, 330, c.nasty);
    const Data ref = RandomData(rng, 2, 2, 260, c.nasty);
    std::vector<int32_t> fixed;
    if (c.fixed_first_input) fixed = {1, 0, 0, 0};
    std::uniform_real_distribution<double> price(0.5, 3.0);
    std::vector<double> prices;
    for (int i = 0; i < obs.rows * 2; ++i) prices.push_back(price(rng));
    std::vector<RunResult> runs;
    std::vector<std::vector<int32_t>> screened;
    for (int threads : {1, 2, 3}) {
      ASSERT_EQ(effsolve_set_threads(threads), threads);
      const Data* reference = c.own_reference ? nullptr : &ref;
      if (mode == "pareto") {
        int32_t code = -1;
        screened.push_back(RunPareto(obs, c.stype, &code));
        EXPECT_EQ(code, 0);
      } else if (mode == "cost") {
        runs.push_back(RunCost(obs, prices, reference, c.stype, fixed));
      } else {
        runs.push_back(RunDea(obs, reference, c.stype, mode, fixed));
      }
    }
    effsolve_set_threads(0);
    if (mode == "pareto") {
      ASSERT_GT(screened[0].size(), 1u);
      EXPECT_EQ(screened[1], screened[0]);
      EXPECT_EQ(screened[2], screened[0]);
      continue;
    }
    ASSERT_GE(runs[0].code, 0);
    ASSERT_FALSE(runs[0].lambda.empty());
    for (size_t k = 1; k < runs.size(); ++k) {
      SCOPED_TRACE("run on " + std::to_string(k + 1) + " threads");
      EXPECT_EQ(runs[k].code, runs[0].code);
      EXPECT_TRUE(SameBits(runs[k].e, runs[0].e));
      EXPECT_TRUE(SameBits(runs[k].slacks, runs[0].slacks));
      EXPECT_TRUE(SameBits(runs[k].shadow, runs[0].shadow));
      EXPECT_TRUE(SameBits(runs[k].solx, runs[0].solx));
      EXPECT_TRUE(SameRecords(runs[k].lambda, runs[0].lambda));
    }
  }
}

// Catches weight records out of unit order or lost when the blocks of units are gathered from
// several threads with a Lambda capacity that runs out part-way through a block.
TEST(EffsolveThreads, LambdaCapacityAcrossBlocks) {
  std::mt19937 rng(77u);
  const Data obs = RandomData(rng, 2, 1, 200, Nasty::kNone);
  ASSERT_EQ(effsolve_set_threads(1), 1);
  const RunResult full = RunDea(obs, nullptr, "vrs", "inputsaving", {});
  ASSERT_EQ(effsolve_set_threads(2), 2);
  const int32_t capacity = static_cast<int32_t>(full.lambda.size()) - 7;
  std::vector<EffsolveLambda> records(full.lambda.size(), EffsolveLambda{-1, -1, -1.0});
  std::vector<double> e(obs.rows);
  int32_t count = capacity;
  const int32_t code = dea(-2, 0, "vrs", "inputsaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr,
                           nullptr, e.data(), &count, records.data(), nullptr, nullptr);
  effsolve_set_threads(0);
  EXPECT_EQ(code, EFFSOLVE_LAMBDA_TRUNCATED);
  ASSERT_EQ(count, capacity);
  records.resize(static_cast<size_t>(capacity));
  EXPECT_TRUE(SameRecords(
      records, std::vector<EffsolveLambda>(full.lambda.begin(), full.lambda.begin() + capacity)));
  EXPECT_EQ(records.back().unit, full.lambda[capacity - 1].unit);
}

// Catches per-call options that are ignored or that leak into other calls: calls with threads = 1
// run side by side from the caller's own threads must give exactly the results of one call on the
// process setting; a malformed options record is refused.
TEST(EffsolveOptions, CallsSideBySideWithOneThreadEach) {
  std::mt19937 rng(5u);
  const Data obs = RandomData(rng, 2, 2, 300, Nasty::kTies);
  ASSERT_EQ(effsolve_set_threads(2), 2);
  std::vector<double> whole(obs.rows);
  ASSERT_EQ(dea(-2, 0, "vrs", "outputincreasing", 2, 2, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                whole.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  effsolve_set_threads(0);
  const EffsolveOptions one = Options(1);
  std::vector<std::vector<double>> e(3, std::vector<double>(obs.rows));
  std::vector<std::vector<int32_t>> status(3, std::vector<int32_t>(obs.rows, -1));
  std::vector<int32_t> codes(3, -9);
  std::vector<std::thread> callers;
  for (size_t k = 0; k < e.size(); ++k) {
    callers.emplace_back([&, k] {
      codes[k] =
          dea_ex(-2, 0, "vrs", "outputincreasing", 2, 2, obs.rows, obs.v.data(), 0, nullptr,
                 nullptr, e[k].data(), nullptr, nullptr, nullptr, nullptr, &one, status[k].data());
    });
  }
  for (std::thread& t : callers) t.join();
  for (size_t k = 0; k < e.size(); ++k) {
    EXPECT_EQ(codes[k], 0);
    EXPECT_TRUE(SameBits(e[k], whole));
    EXPECT_EQ(status[k], std::vector<int32_t>(obs.rows, EFFSOLVE_UNIT_SOLVED));
  }

  std::vector<double> e1(obs.rows);
  const EffsolveOptions short_record = [] {
    EffsolveOptions record = Options(1);
    record.size = 2;
    return record;
  }();
  const EffsolveOptions negative = Options(-1);
  for (const EffsolveOptions* bad : {&short_record, &negative}) {
    EXPECT_EQ(dea_ex(-2, 0, "vrs", "inputsaving", 2, 2, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                     e1.data(), nullptr, nullptr, nullptr, nullptr, bad, nullptr),
              EFFSOLVE_INVALID_ARGUMENT);
  }
  int32_t n = 0;
  std::vector<int32_t> units(obs.rows);
  EXPECT_EQ(pareto_ex(-2, 0, "vrs", 2, 2, obs.rows, obs.v.data(), &n, units.data(), &negative),
            EFFSOLVE_INVALID_ARGUMENT);
  EXPECT_EQ(pareto_ex(-2, 0, "vrs", 2, 2, obs.rows, obs.v.data(), &n, units.data(), &one), 0);
  EXPECT_GT(n, 0);
}

// The optimum bases of a dea_ex call (wanted or not) and its efficiencies.
struct HintedRun {
  std::vector<double> e;
  std::vector<int32_t> optimum;
  int32_t code = 0;
};

HintedRun RunHinted(const Data& obs, const Data& ref, const char* stype, const char* orient,
                    const std::vector<int32_t>* start) {
  const int width = obs.Vars() + 1;
  HintedRun run;
  run.e.assign(obs.rows, -7.0);
  run.optimum.assign(static_cast<size_t>(obs.rows) * width, 99);
  EffsolveOptions options = Options(1);
  options.basis_width = width;
  options.start_units = start != nullptr ? start->data() : nullptr;
  options.optimum_units = run.optimum.data();
  run.code = dea_ex(-2, 0, stype, orient, obs.n_inp, obs.n_out, obs.rows, obs.v.data(), ref.rows,
                    ref.v.data(), nullptr, run.e.data(), nullptr, nullptr, nullptr, nullptr,
                    &options, nullptr);
  return run;
}

// Catches hints that change an optimal value instead of only the path to it, optimum bases in the
// wrong form, and hints that are read beyond their rows: a pseudo reference set (every reference
// unit's inputs or outputs moved by a few percent, as a bootstrap draws them) is solved with the
// optimum bases of the observed data as hints, with hints that name units out of range, and
// without hints; every efficiency must agree, and the bases must name reference units (rows of
// Ref_Data, no unit twice) and logicals (-2 - row) before their -1 padding.
TEST(EffsolveOptions, HintsChangeThePathNotTheOptimum) {
  std::mt19937 rng(17u);
  std::uniform_real_distribution<double> shift(0.9, 1.0);
  for (const char* stype : {"vrs", "nirs", "crs"}) {
    for (const char* orient : {"inputsaving", "outputincreasing"}) {
      SCOPED_TRACE(std::string(stype) + " " + orient);
      const Data obs = RandomData(rng, 2, 2, 150, Nasty::kTies);
      Data pseudo = obs;
      const bool input = std::string(orient) == "inputsaving";
      for (int r = 0; r < obs.rows; ++r) {
        const double f = shift(rng);
        for (int j = 0; j < 4; ++j) pseudo.At(r, j) *= (j < 2) == input ? 1.0 / f : f;
      }
      const HintedRun observed = RunHinted(obs, obs, stype, orient, nullptr);
      ASSERT_EQ(observed.code, 0);
      const int width = obs.Vars() + 1;
      for (int o = 0; o < obs.rows; ++o) {
        const int32_t* row = &observed.optimum[static_cast<size_t>(o) * width];
        int k = 0;
        std::vector<int32_t> seen;
        for (; k < width && row[k] != -1; ++k) {
          EXPECT_TRUE((row[k] >= 0 && row[k] < obs.rows) || (row[k] <= -2 && row[k] >= -2 - 4))
              << "unit " << o << " entry " << row[k];
          EXPECT_EQ(std::count(seen.begin(), seen.end(), row[k]), 0) << "unit " << o;
          seen.push_back(row[k]);
        }
        EXPECT_LT(k, width) << "unit " << o << ": the radial variable is basic too";
        for (; k < width; ++k) EXPECT_EQ(row[k], -1) << "unit " << o;
      }
      std::vector<int32_t> wild(observed.optimum.size());
      for (size_t k = 0; k < wild.size(); ++k) wild[k] = static_cast<int32_t>(rng() % 400) - 200;
      const HintedRun plain = RunHinted(obs, pseudo, stype, orient, nullptr);
      const HintedRun hinted = RunHinted(obs, pseudo, stype, orient, &observed.optimum);
      const HintedRun wildly = RunHinted(obs, pseudo, stype, orient, &wild);
      for (const HintedRun* run : {&hinted, &wildly}) {
        EXPECT_EQ(run->code, plain.code);
        for (int o = 0; o < obs.rows; ++o) {
          if (std::isnan(plain.e[o])) {
            EXPECT_TRUE(std::isnan(run->e[o])) << "unit " << o;  // outside the pseudo hull
          } else {
            EXPECT_NEAR(run->e[o], plain.e[o], 1e-12 * std::fabs(plain.e[o])) << "unit " << o;
          }
        }
      }
    }
  }
}

// Catches an options record of an earlier, shorter layout whose missing fields are read anyway
// (its hint pointers lie beyond the caller's record), and a negative basis width that is not
// refused.
TEST(EffsolveOptions, ShorterRecordsKeepTheirMeaning) {
  std::mt19937 rng(23u);
  const Data obs = RandomData(rng, 2, 1, 40, Nasty::kNone);
  std::vector<double> e(obs.rows), e_short(obs.rows);
  ASSERT_EQ(dea(-2, 0, "vrs", "inputsaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                e.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  EffsolveOptions early = Options(1);
  early.size = static_cast<int32_t>(offsetof(EffsolveOptions, basis_width));
  early.basis_width = 1 << 20;
  early.start_units = reinterpret_cast<const int32_t*>(16);
  early.optimum_units = reinterpret_cast<int32_t*>(16);
  EXPECT_EQ(dea_ex(-2, 0, "vrs", "inputsaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                   e_short.data(), nullptr, nullptr, nullptr, nullptr, &early, nullptr),
            0);
  EXPECT_TRUE(SameBits(e_short, e));
  EffsolveOptions negative = Options(1);
  negative.basis_width = -1;
  EXPECT_EQ(dea_ex(-2, 0, "vrs", "inputsaving", 2, 1, obs.rows, obs.v.data(), 0, nullptr, nullptr,
                   e_short.data(), nullptr, nullptr, nullptr, nullptr, &negative, nullptr),
            EFFSOLVE_INVALID_ARGUMENT);
}

// Catches a unit status that does not say why a unit has no value: a unit that produces more than
// any convex combination of the reference units can (infeasible under vrs), a unit with unusable
// data, and a solved unit, for dea and deacost.
TEST(EffsolveOptions, UnitStatusSaysWhatHappened) {
  const Data ref = MakeData(1, 1, {{1, 1}, {2, 3}, {4, 4}});
  const Data obs = MakeData(1, 1, {{2, 2}, {1, 5}, {3, kNaN}});
  std::vector<double> e(3);
  std::vector<int32_t> status(3, -1);
  const int32_t code =
      dea_ex(-2, 0, "vrs", "inputsaving", 1, 1, 3, obs.v.data(), 3, ref.v.data(), nullptr, e.data(),
             nullptr, nullptr, nullptr, nullptr, nullptr, status.data());
  EXPECT_EQ(code, EFFSOLVE_INFEASIBLE_UNITS | EFFSOLVE_INVALID_DATA);
  EXPECT_EQ(status, (std::vector<int32_t>{EFFSOLVE_UNIT_SOLVED, EFFSOLVE_UNIT_INFEASIBLE,
                                          EFFSOLVE_UNIT_INVALID_DATA}));
  EXPECT_NEAR(e[0], 0.75, 1e-14);

  const std::vector<double> prices = {1.0, 2.0, 1.0};
  std::fill(status.begin(), status.end(), -1);
  deacost_ex(-2, 0, "vrs", 1, 1, 3, obs.v.data(), prices.data(), 3, ref.v.data(), nullptr, e.data(),
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, status.data());
  EXPECT_EQ(status, (std::vector<int32_t>{EFFSOLVE_UNIT_SOLVED, EFFSOLVE_UNIT_INFEASIBLE,
                                          EFFSOLVE_UNIT_INVALID_DATA}));
}

// Catches a dominance test that screens out an equal unit, ignores the tolerance of the Pareto
// screening (a difference of round-off size must not make a unit dominated), or lets a unit that
// is worse in one variable dominate.
TEST(EffsolveDominance, OneTestWithTheParetoTolerance) {
  const double scale[] = {10.0, 1.0};  // 1 input, 1 output
  struct Case {
    std::vector<double> a, b;
    int32_t expected;
  } cases[] = {
      {{2, 3}, {2, 3}, 0},          // equal units
      {{2, 3}, {2.5, 3}, 1},        // less input
      {{2, 3}, {2, 2.9}, 1},        // more output
      {{2, 3}, {2 + 1e-12, 3}, 0},  // within the tolerance
      {{2, 3}, {1, 2}, 0},          // more input, more output
      {{2, 3}, {3, 4}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(effsolve_dominates(1, 1, c.a.data(), c.b.data(), scale), c.expected)
        << c.a[0] << "," << c.a[1] << " over " << c.b[0] << "," << c.b[1];
  }
  EXPECT_EQ(effsolve_dominates(1, 1, nullptr, scale, scale), EFFSOLVE_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace effsolve_test
