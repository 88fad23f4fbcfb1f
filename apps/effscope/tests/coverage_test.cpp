// The coverage of the second stage's intervals over repeated simulations with known
// coefficients (constant 0.5, z 0.5, sigma 1): a slow test, labelled "slow" in ctest. The
// environment variables EFF_COVERAGE_REPLICATIONS and EFF_COVERAGE_UNITS make it larger.
#include <gmock/gmock.h>

#include <cstdlib>
#include <map>

#include "fixtures.h"

namespace {

int Setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : fallback;
}

struct TInterval {
  double lo = NAN, up = NAN;
};

// The 95 % and 90 % intervals of each parameter in the second-stage file.
std::map<std::string, std::pair<TInterval, TInterval>> Intervals(const std::string& file) {
  std::map<std::string, std::pair<TInterval, TInterval>> result;
  const std::vector<std::string> lines = CrLfLines(ReadFile(file));
  size_t r = 0;
  while (r < lines.size() && lines[r].rfind(",Estimate", 0) != 0) ++r;
  const std::vector<std::string> headings = SplitCsvItems(lines.at(r));
  auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(headings.begin(), headings.end(), name) - headings.begin());
  };
  for (++r; r < lines.size() && !lines[r].empty(); ++r) {
    const std::vector<std::string> cells = SplitCsvItems(lines[r]);
    auto value = [&](const std::string& name) { return std::stod(cells.at(column(name))); };
    result[cells[0]] = {{value("Lo0.025"), value("Up0.025")}, {value("Lo0.05"), value("Up0.05")}};
  }
  return result;
}

using Coverage = EffscopeCliTest;

TEST_F(Coverage, SecondStageIntervalsCoverTheTrueCoefficients) {
  const int replications = Setting("EFF_COVERAGE_REPLICATIONS", 60);
  const int units = Setting("EFF_COVERAGE_UNITS", 100);
  const std::map<std::string, double> truth = {{"constant", 0.5}, {"z", 0.5}, {"sigma", 1.0}};
  for (const std::string algorithm : {"sw1", "sw2"}) {
    std::map<std::string, std::pair<int, int>> covered;  // 95 %, 90 %
    int runs = 0, without_table = 0;
    for (int r = 1; r <= replications; ++r) {
      WriteFile("sim.csv", SimulatedData(units, 1000 + r));
      const int code = Run({"run", "sim.csv", "--environment", "z", "--exclude", "w", "--dgp",
                            "vrs:outp", "--measures", "E2", "--second-stage", algorithm,
                            "--first-iterations", "50", "--iterations", "200", "--seed",
                            std::to_string(r)});
      // A sample whose likelihood has no finite maximum gets no table (exit 4, said why).
      if (code == kExitNoValue && err_.str().find("Second stage:") != std::string::npos) {
        std::printf("%s, replication %d: %s", algorithm.c_str(), r, err_.str().c_str());
        ++without_table;
        continue;
      }
      ASSERT_EQ(code, kExitFinished) << err_.str();
      ++runs;
      for (const auto& [name, intervals] : Intervals("sim Second stage.csv")) {
        const double t = truth.at(name);
        covered[name].first += intervals.first.lo <= t && t <= intervals.first.up;
        covered[name].second += intervals.second.lo <= t && t <= intervals.second.up;
      }
    }
    EXPECT_LE(without_table, std::max(1, replications / 50)) << algorithm;
    for (const auto& [name, counts] : covered) {
      const double c95 = static_cast<double>(counts.first) / runs;
      const double c90 = static_cast<double>(counts.second) / runs;
      std::printf("%s %s: coverage 95%% %.3f, 90%% %.3f over %d runs of %d units\n",
                  algorithm.c_str(), name.c_str(), c95, c90, runs, units);
      // The slope's intervals hold their level up to the simulation's noise (a binomial
      // standard error of about 0.03 at 60 runs); the constant and sigma carry the bias of the
      // estimated frontier in small samples and are reported only.
      if (name == "z") {
        EXPECT_GE(c95, 0.85) << algorithm << " " << name;
        EXPECT_GE(c90, 0.78) << algorithm << " " << name;
      }
    }
  }
}

}  // namespace
