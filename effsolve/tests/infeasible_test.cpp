// Infeasible programmes on hard data, judged by GLPK's exact rational simplex: super-efficiencies
// (each unit against the others) of clustered and of spread data, and cross-period efficiencies
// of panels whose periods hold near-identical copies of the same units (a balanced panel of
// slowly changing units). Every verdict must be one of: a value within 1e-9 of the exact optimum
// (the programme is feasible), a certified infeasible verdict on an exactly infeasible programme,
// or a value for an exactly infeasible programme that is feasible within the tolerance (counted).
// A unit reported as a failure is always wrong here. Values of near-identical units may miss the
// exact optimum of the data by more than 1e-9: the programme's rows are scaled in double
// precision, and that round-off (1e-16 of an entry) is magnified by the near-singular bases;
// such values, up to 1e-6 off, are counted and printed, beyond that they are wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "oracle.h"
#include "run_helpers.h"

namespace effsolve_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kUnits = 30;
#else
constexpr int kUnits = 60;
#endif

struct Tally {
  int cells = 0;
  int infeasible = 0;  // certified infeasible, exactly infeasible
  int within = 0;      // a value, exactly infeasible: feasible within the tolerance
  int failed = 0;      // reported as a failure
  int wrong = 0;       // a wrong value, or infeasible where a point exists
  int round_off = 0;   // a value 1e-9 to 1e-6 (relative) from the exact optimum
  int exact_infeasible = 0;
};

// Judges the statuses and efficiencies of obs's units against ref (E only) by the exact optimum.
void Judge(const Data& obs, const Data& ref, const std::string& stype, bool input,
           const std::vector<int>& units, Tally& tally, const std::string& what) {
  const int n = obs.rows;
  std::vector<double> e(static_cast<size_t>(n), -7.0);
  std::vector<int32_t> status(static_cast<size_t>(n), -1);
  const int32_t code =
      dea_ex(-2, 4000, stype.c_str(), input ? "inputsaving" : "outputincreasing", obs.n_inp,
             obs.n_out, n, obs.v.data(), ref.rows, ref.v.data(), nullptr, e.data(), nullptr,
             nullptr, nullptr, nullptr, nullptr, status.data());
  ASSERT_GE(code, 0) << what;
  EXPECT_EQ((code & EFFSOLVE_FAILED_UNITS) != 0,
            std::count(status.begin(), status.end(), EFFSOLVE_UNIT_FAILED) > 0)
      << what;
  const std::vector<int32_t> fixed(static_cast<size_t>(obs.Vars()), 0);
  for (int o : units) {
    ++tally.cells;
    const OracleResult g = RadialFirstStage(obs, o, ref, stype, input, fixed, true);
    ASSERT_TRUE(g.status == Status::kOptimal || g.status == Status::kInfeasible)
        << what << ", unit " << o << ": the exact simplex gave status "
        << static_cast<int>(g.status);
    const bool exactly_infeasible = g.status == Status::kInfeasible;
    tally.exact_infeasible += exactly_infeasible ? 1 : 0;
    const double exact = exactly_infeasible ? std::nan("") : input ? g.value : 1.0 / g.value;
    switch (status[o]) {
      case EFFSOLVE_UNIT_FAILED:
        ++tally.failed;
        ADD_FAILURE() << what << ", unit " << o << ": reported as a failure; exactly "
                      << (exactly_infeasible ? "infeasible"
                                             : "feasible, E " + std::to_string(exact));
        break;
      case EFFSOLVE_UNIT_INFEASIBLE:
        EXPECT_TRUE(std::isnan(e[o])) << what << ", unit " << o;
        if (exactly_infeasible) {
          ++tally.infeasible;
        } else {
          ++tally.wrong;
          ADD_FAILURE() << what << ", unit " << o << ": infeasible, but the exact E is " << exact;
        }
        break;
      case EFFSOLVE_UNIT_SOLVED:
        if (exactly_infeasible) {
          ++tally.within;
        } else if (std::fabs(e[o] - exact) <= 1e-9 * std::max(1.0, std::fabs(exact))) {
        } else if (std::fabs(e[o] - exact) <= 1e-6 * std::max(1.0, std::fabs(exact))) {
          ++tally.round_off;
        } else {
          ++tally.wrong;
          ADD_FAILURE() << what << ", unit " << o << ": E " << e[o] << ", exact " << exact;
        }
        break;
      default:
        ++tally.wrong;
        ADD_FAILURE() << what << ", unit " << o << ": status " << status[o];
    }
  }
}

// Unit o's row removed.
Data Without(const Data& d, int o) {
  Data r;
  r.n_inp = d.n_inp;
  r.n_out = d.n_out;
  for (int k = 0; k < d.rows; ++k) {
    if (k == o) continue;
    std::vector<double> row(d.v.begin() + static_cast<ptrdiff_t>(k) * d.Vars(),
                            d.v.begin() + static_cast<ptrdiff_t>(k + 1) * d.Vars());
    r.AddRow(row);
  }
  return r;
}

Data OneUnit(const Data& d, int o) {
  Data r;
  r.n_inp = d.n_inp;
  r.n_out = d.n_out;
  r.AddRow(std::vector<double>(d.v.begin() + static_cast<ptrdiff_t>(o) * d.Vars(),
                               d.v.begin() + static_cast<ptrdiff_t>(o + 1) * d.Vars()));
  return r;
}

// The next period of a panel: every unit's every value times (1 + noise z), z standard normal.
Data NextPeriod(std::mt19937& rng, const Data& d, double noise) {
  std::normal_distribution<double> z(0.0, 1.0);
  Data next = d;
  for (double& v : next.v) v *= 1.0 + noise * z(rng);
  return next;
}

void Print(const char* title, const Tally& t) {
  std::printf(
      "%s: %d programmes, %d exactly infeasible: %d certified infeasible, %d given a value "
      "within the tolerance; %d failed, %d wrong, %d values 1e-9 to 1e-6 from the exact "
      "optimum\n",
      title, t.cells, t.exact_infeasible, t.infeasible, t.within, t.failed, t.wrong, t.round_off);
}

// Cross-period efficiencies of 3-period panels of near-identical periods, both ways between
// neighbouring periods.
TEST(EffsolveInfeasible, CrossPeriodProgrammesOfNearIdenticalPeriods) {
  Tally tally;
  unsigned seed = 700;
  for (double noise : {1e-9, 1e-8, 1e-7}) {
    for (const char* stype : {"vrs", "nirs", "crs"}) {
      for (bool input : {true, false}) {
        std::mt19937 rng(++seed);
        const int n_inp = 1 + static_cast<int>(rng() % 3);
        const int n_out = 1 + static_cast<int>(rng() % 2);
        std::vector<Data> periods = {RandomData(rng, n_inp, n_out, kUnits, Nasty::kNone)};
        for (int t = 1; t < 3; ++t) periods.push_back(NextPeriod(rng, periods.back(), noise));
        std::vector<int> all(static_cast<size_t>(kUnits));
        for (int o = 0; o < kUnits; ++o) all[o] = o;
        for (int t = 0; t + 1 < 3; ++t) {
          std::ostringstream what;
          what << "noise " << noise << ", " << stype << (input ? " input" : " output")
               << ", periods " << t << " and " << t + 1;
          Judge(periods[t + 1], periods[t], stype, input, all, tally, what.str());
          Judge(periods[t], periods[t + 1], stype, input, all, tally, what.str() + " reversed");
        }
      }
    }
  }
  Print("cross-period", tally);
  EXPECT_GT(tally.infeasible, 0);  // the panels do hold infeasible programmes
}

// Super-efficiencies: each unit against all the others, of clustered data (near-identical units)
// and of data whose unit sizes spread over 6 decades.
TEST(EffsolveInfeasible, SuperEfficienciesOfClusteredAndSpreadData) {
  Tally tally;
  unsigned seed = 800;
  struct Family {
    bool clusters;
    double parameter;
  };
  for (const Family f : {Family{true, 1e-9}, Family{true, 1e-7}, Family{false, 6.0}}) {
    for (const char* stype : {"vrs", "nirs", "crs"}) {
      for (bool input : {true, false}) {
        std::mt19937 rng(++seed);
        const int n_inp = 1 + static_cast<int>(rng() % 3);
        const int n_out = 1 + static_cast<int>(rng() % 2);
        const Data data = f.clusters ? ClusterData(rng, n_inp, n_out, kUnits, 8, f.parameter)
                                     : SizeSpreadData(rng, n_inp, n_out, kUnits, f.parameter);
        for (int o = 0; o < data.rows; ++o) {
          std::ostringstream what;
          what << (f.clusters ? "clusters, noise " : "spread, decades ") << f.parameter << ", "
               << stype << (input ? " input" : " output") << ", unit " << o;
          Judge(OneUnit(data, o), Without(data, o), stype, input, {0}, tally, what.str());
        }
      }
    }
  }
  Print("super-efficiency", tally);
  EXPECT_GT(tally.infeasible, 0);
}

}  // namespace
}  // namespace effsolve_test
