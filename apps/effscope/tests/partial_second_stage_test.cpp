// The partial frontiers (OM, OA), the order-m outlier file, the environmental variables and the
// second stage, through the command line.
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <random>

#include "fixtures.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using PartialCli = EffscopeCliTest;

// The table of a results file whose heading line starts with `first_heading`: by row name, the
// values of the columns named.
std::map<std::string, std::map<std::string, double>> Table(const std::string& file,
                                                           const std::string& first_heading) {
  std::map<std::string, std::map<std::string, double>> table;
  const std::vector<std::string> lines = CrLfLines(ReadFile(file));
  size_t r = 0;
  while (r < lines.size() && lines[r].rfind(first_heading, 0) != 0) ++r;
  if (r == lines.size()) return table;
  const std::vector<std::string> headings = SplitCsvItems(lines[r]);
  for (++r; r < lines.size() && !lines[r].empty(); ++r) {
    const std::vector<std::string> cells = SplitCsvItems(lines[r]);
    for (size_t j = 1; j < cells.size() && j < headings.size(); ++j)
      table[cells[0]][headings[j]] = cells[j].empty() ? NAN : std::stod(cells[j]);
  }
  return table;
}

std::string Hospitals() { return std::string(EXAMPLES_DIR) + "/hospitals.csv"; }

TEST_F(PartialCli, PartialFrontiersTendToTheFreeDisposalHull) {
  // m beyond any sample and alpha = 1 give the free disposal hull, which the run also computes
  // by its own enumeration (E1, E2 under fdh); a moderate m and alpha lie beyond it.
  for (const std::string orient : {"inp", "outp"}) {
    const std::string E = orient == "inp" ? "E1" : "E2";
    ASSERT_EQ(Run({"run", Hospitals(), "--exclude", "region", "--dgp", "fdh:" + orient,
                   "--measures", E + ",OM,OA", "--order-m", "100000", "--order-alpha", "1"}),
              kExitFinished)
        << err_.str();
    const std::string summary = "hospitals Summary fdh " +
                                std::string(orient == "inp" ? "inputsaving" : "outputincreasing") +
                                " results.csv";
    const auto limit = Table(summary, ",E1");
    ASSERT_EQ(limit.size(), 22u);
    for (const auto& [unit, values] : limit) {
      EXPECT_NEAR(values.at("OM"), values.at(E), 1e-12) << unit << " " << orient;
      EXPECT_NEAR(values.at("OA"), values.at(E), 1e-12) << unit << " " << orient;
    }
    ASSERT_EQ(Run({"run", Hospitals(), "--exclude", "region", "--dgp", "fdh:" + orient,
                   "--measures", E + ",OM,OA", "--order-m", "5", "--order-alpha", "0.9"}),
              kExitFinished);
    const auto partial = Table(summary, ",E1");
    int beyond = 0;
    for (const auto& [unit, values] : partial) {
      // Fewer units to be measured against: never a lower score than the full hull's.
      EXPECT_GE(values.at("OM"), values.at(E) - 1e-12) << unit;
      EXPECT_GE(values.at("OA"), values.at(E) - 1e-12) << unit;
      beyond += values.at("OM") > 1;
    }
    EXPECT_GT(beyond, 0) << orient;
  }
}

TEST_F(PartialCli, OutlierFileRecordAndTidy) {
  ASSERT_EQ(Run({"run", Hospitals(), "--exclude", "region", "--measures", "OM", "--order-m", "10",
                 "--tidy", "tidy.csv"}),
            kExitFinished)
      << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("hospitals Order-m outliers.csv\n"));
  // 22 units: m = 1, 2, 5, 10; the share beyond never grows with m.
  const auto shares = Table("hospitals Order-m outliers.csv", ",m,");
  ASSERT_EQ(shares.size(), 4u);
  double previous = 1;
  for (const std::string m : {"m=1", "m=2", "m=5", "m=10"}) {
    const double share = shares.at(m).at("Share beyond");
    EXPECT_LE(share, previous) << m;
    EXPECT_DOUBLE_EQ(share, shares.at(m).at("Units beyond") / 22) << m;
    previous = share;
  }
  // The units still beyond at m = 10 are listed with their scores, which fall as m grows, and
  // their m = 10 score is the summary's OM (the run's m is 10).
  const auto staying = Table("hospitals Order-m outliers.csv", ",m=1,");
  EXPECT_EQ(static_cast<double>(staying.size()), shares.at("m=10").at("Units beyond"));
  const auto summary = Table("hospitals Summary vrs inputsaving results.csv", ",E1");
  for (const auto& [unit, scores] : staying) {
    EXPECT_GT(scores.at("m=10"), 1);
    EXPECT_GE(scores.at("m=1"), scores.at("m=10"));
    EXPECT_DOUBLE_EQ(scores.at("m=10"), summary.at(unit).at("OM"));
  }
  EXPECT_THAT(ReadFile("hospitals Run record.csv"), HasSubstr("--measures OM --order-m 10"));
  EXPECT_THAT(ReadFile("tidy.csv"), HasSubstr("\r\n\"St Anne\",,Summary,OM,,"));
}

TEST_F(PartialCli, SecondStageBadInput) {
  WriteFile("sim.csv", SimulatedData(40, 1));
  WriteFile("flat.csv", SimulatedData(40, 1, true));
  // Every unit on the frontier: y = x exactly under constant returns.
  WriteFile("efficient.csv", "all on the frontier\n,x-,y+,z\nu1,1,1,1\nu2,2,2,3\nu3,3,3,2\n"
                             "u4,4,4,5\nu5,5,5,1\n");
  WriteFile("few.csv", "few units\n,x-,y+,z,w\nu1,1,1,1,2\nu2,2,1,3,1\nu3,3,2,2,5\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"run", "sim.csv", "--exclude", "z", "--exclude", "w", "--second-stage", "sw1"},
       kExitChecksFailed,
       "The second stage needs at least one environmental variable"},
      {{"run", "flat.csv", "--environment", "z", "--exclude", "w", "--second-stage", "sw1"},
       kExitChecksFailed,
       "The environmental variable z has the same value for every unit"},
      {{"run", "few.csv", "--environment", "z", "--environment", "w", "--second-stage", "sw1"},
       kExitChecksFailed,
       "estimates 4 parameters (a constant, 2 environmental variable(s) and sigma) but there are "
       "only 3 units"},
      {{"run", "sim.csv", "--obs", "sim.csv", "--environment", "z", "--exclude", "w",
        "--second-stage", "sw2"},
       kExitChecksFailed,
       "it needs the units of the data file, not an observation file"},
      {{"run", "efficient.csv", "--dgp", "crs:inp", "--environment", "z", "--second-stage", "sw1",
        "--seed", "1"},
       kExitNoValue,
       "Second stage: every unit is efficient: there is nothing to regress; no table is written"},
      {{"run", "sim.csv", "--order-alpha", "0.3"}, kExitUsage,
       "--order-alpha takes a number above 0.5 up to 1"},
      {{"run", "sim.csv", "--order-m", "0"}, kExitUsage, "--order-m takes a whole number"},
      {{"run", "sim.csv", "--second-stage", "sw3"}, kExitUsage, "--second-stage takes sw1 or sw2"},
      {{"test", "sim.csv", "--second-stage", "sw1"}, kExitUsage, "an option of run, not of test"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << c.message << "\n" << err_.str();
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
    EXPECT_FALSE(FileExists("sim Second stage.csv") || FileExists("efficient Second stage.csv") ||
                 FileExists("flat Second stage.csv") || FileExists("few Second stage.csv"))
        << c.message;
  }
  // The run's other results stand when the second stage has nothing to regress.
  EXPECT_TRUE(FileExists("efficient Summary crs inputsaving results.csv"));
}

TEST_F(PartialCli, SecondStageTableSameForAnyThreadCount) {
  WriteFile("sim.csv", SimulatedData(120, 7));
  std::string first;
  for (const std::string threads : {"1", "2", "3"}) {
    ASSERT_EQ(Run({"run", "sim.csv", "--environment", "z", "--environment", "w", "--dgp",
                   "vrs:outp", "--measures", "E2", "--second-stage", "sw2", "--first-iterations",
                   "30", "--iterations", "60", "--seed", "9", "--threads", threads, "--tidy",
                   "tidy.csv"}),
              kExitFinished)
        << err_.str();
    const std::string table = ReadFile("sim Second stage.csv");
    if (first.empty()) first = table;
    EXPECT_EQ(table, first) << threads << " threads";
  }
  const auto table = Table("sim Second stage.csv", ",Estimate");
  ASSERT_EQ(table.size(), 4u);
  for (const std::string row : {"constant", "z", "w", "sigma"}) {
    const auto& r = table.at(row);
    EXPECT_EQ(r.at("N"), 60);
    EXPECT_LE(r.at("Lo0.005"), r.at("Lo0.025"));
    EXPECT_LE(r.at("Lo0.025"), r.at("Lo0.05"));
    EXPECT_LE(r.at("Up0.05"), r.at("Up0.025"));
    EXPECT_LE(r.at("Up0.025"), r.at("Up0.005"));
  }
  // z drives the inefficiency (true coefficient 0.5), w does not (0): their intervals say so.
  EXPECT_EQ(table.at("z").at("ZeroIn0.005"), 0);
  EXPECT_GT(table.at("z").at("Estimate"), 0.2);
  EXPECT_LT(std::fabs(table.at("w").at("Estimate")), 0.3);
  EXPECT_TRUE(std::isnan(table.at("sigma").at("ZeroIn0.05")));
  EXPECT_THAT(ReadFile("tidy.csv"), HasSubstr("\r\nz,,\"Second stage sw2\",Estimate,,"));
  const std::string record = ReadFile("sim Run record.csv");
  EXPECT_THAT(record, HasSubstr("--environment z"));
  EXPECT_THAT(record, HasSubstr("--second-stage sw2 --first-iterations 30"));
  EXPECT_THAT(record, HasSubstr("--iterations 60"));
  EXPECT_THAT(record, HasSubstr("--seed 9"));
}

}  // namespace
