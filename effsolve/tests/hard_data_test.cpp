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
constexpr int kUnits = 100;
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

// Same value, bit for bit (not-a-number equal to not-a-number).
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(EffsolveHardData, EveryEfficiencyMatchesTheExactOptimum) {
  const std::vector<HardCase> cases = Cases();
  int wrong = 0;
  int missing = 0;
  int units = 0;
  int judged = 0;  // units the exact simplex had to decide
  for (size_t k = 0; k < cases.size(); ++k) {
    const HardCase& c = cases[k];
    SCOPED_TRACE(Label(c));
    const Data data = Generate(c, 9000u + static_cast<unsigned>(k));
    const std::vector<int32_t> fixed(static_cast<size_t>(data.Vars()), 0);
    const char* orient = c.input ? "inputsaving" : "outputincreasing";
    const RunResult full = RunDea(data, nullptr, c.stype, orient, fixed);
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
      } else if (!(std::fabs(full.e[o] - exact) <= 1e-9 * std::max(1.0, exact))) {
        ++wrong;
        ADD_FAILURE() << "unit " << o << ": E " << full.e[o] << ", exact " << exact;
      }
    }
  }
  std::printf("%d units, %d decided by the exact simplex, %d wrong, %d missing\n", units, judged,
              wrong, missing);
}

}  // namespace
}  // namespace effsolve_test
