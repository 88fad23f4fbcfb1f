// The graph measure, the directional distance, revenue and profit efficiency and non-decreasing
// returns in
// whole runs of the command line, on data whose answers are worked by hand.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "fixtures.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The measures of the tidy file's summary rows: value by (unit, quantity); a missing value is
// not-a-number.
std::map<std::pair<std::string, std::string>, double> SummaryValues(const std::string& file) {
  std::map<std::pair<std::string, std::string>, double> values;
  for (const std::string& line : CrLfLines(ReadFile(file))) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) cells.push_back(cell);
    if (line.back() == ',') cells.emplace_back();
    if (cells.size() != 6 || cells[2] != "Summary") continue;
    values[{cells[0], cells[3]}] = cells[5].empty() ? NAN : std::stod(cells[5]);
  }
  return values;
}

class NonRadial : public EffscopeCliTest {
 protected:
  // The vrs frontier of u1 (1, 1), u2 (2, 3), u3 (4, 4) is y = 2x - 1 on [1, 2] and
  // y = 2 + x / 2 on [2, 4]; u4 (4, 3.5) lies below it. The best ratio y / x is u2's 1.5.
  void SetUp() override {
    EffscopeCliTest::SetUp();
    WriteFile("farms.csv", "Farms\n,x-,y+\nu1,1,1\nu2,2,3\nu3,4,4\nu4,4,3.5\n");
  }
  std::map<std::pair<std::string, std::string>, double> RunFarms(
      const std::vector<std::string>& options) {
    std::vector<std::string> args = {"run", "farms.csv", "--tidy", "t.csv"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Run(args), 0) << err_.str();
    return SummaryValues("t.csv");
  }
};

TEST_F(NonRadial, GraphMeasureByScaleType) {
  struct Case {
    std::string dgp;
    double g;  // of u4
  };
  // vrs: (4d, 3.5/d) meets y = 2 + x/2 at 2d^2 + 2d - 3.5 = 0. crs: the square root of E1 =
  // 0.875 / 1.5. ndrs scales u2 up along its ray, as crs does; nirs holds the vrs frontier there.
  const double vrs_g = (-1 + 2 * std::sqrt(2.0)) / 2, crs_g = std::sqrt(0.875 / 1.5);
  for (const Case& c : std::vector<Case>{
           {"vrs:inp", vrs_g}, {"crs:inp", crs_g}, {"ndrs:inp", crs_g}, {"nirs:outp", vrs_g}}) {
    auto values = RunFarms({"--measures", "G", "--dgp", c.dgp});
    EXPECT_NEAR((values[{"u4", "G"}]), c.g, 1e-8) << c.dgp;
    EXPECT_NEAR((values[{"u2", "G"}]), 1.0, 1e-9) << c.dgp;
  }
  // The graph model writes its results file under its own name.
  EXPECT_TRUE(FileExists("farms nirs graph results.csv"));
}

TEST_F(NonRadial, DirectionalDistanceByDirection) {
  WriteFile("dir.csv", "Directions\n,x-,y+\nall,2,0\n");
  WriteFile("perunit.csv", "Directions\n,x-,y+\nu4,0,3.5\nu3,1,1\nu2,1,1\nu1,1,1\n");
  struct Case {
    std::string direction;
    double d;  // of u4
  };
  // both: (4 - 4b, 3.5 + 3.5b) meets y = 2 + x/2 at b = 1/11; in: 1 - E1 = 0.25; out: 1/E2 - 1
  // = 4/3.5 - 1; the file's (2, 0) reaches x = 3 at b = 0.5; u4's own row (0, 3.5) is "out".
  for (const Case& c : std::vector<Case>{{"both", 1.0 / 11},
                                         {"in", 0.25},
                                         {"out", 4 / 3.5 - 1},
                                         {"dir.csv", 0.5},
                                         {"perunit.csv", 4 / 3.5 - 1}}) {
    auto values = RunFarms({"--measures", "D", "--direction", c.direction});
    EXPECT_NEAR((values[{"u4", "D"}]), c.d, 1e-9) << c.direction;
    EXPECT_NEAR((values[{"u2", "D"}]), 0.0, 1e-9) << c.direction;
  }
}

TEST_F(NonRadial, DirectionFileProblemsAreRefused) {
  struct Case {
    std::string file;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"Directions\n,x-,y+\nu1,1,1\nu2,1,1\nu3,1,1\nu5,1,1\n", "has no row for unit u4"},
           {"Directions\n,x-,y+\nall,-1,1\n", "gives unit all the direction -1 for variable x-"},
           {"Directions\n,x-,y+\nall,0,0\n", "a direction of zeros on every variable"},
           {"Directions\n,x-\nall,1\n", "does not contain variable heading y+"}}) {
    WriteFile("bad.csv", c.file);
    EXPECT_EQ(Run({"run", "farms.csv", "--measures", "D", "--direction", "bad.csv"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
    EXPECT_THAT(err_.str(), HasSubstr("direction file bad.csv"));
    EXPECT_FALSE(FileExists("farms Summary vrs inputsaving results.csv"));
  }
  // A fixed variable takes no direction: the file need not give it.
  WriteFile("inputs.csv", "Directions\n,x-\nall,1\n");
  EXPECT_EQ(
      Run({"run", "farms.csv", "--measures", "D", "--direction", "inputs.csv", "--fixed", "y+"}), 0)
      << err_.str();
}

TEST_F(NonRadial, ZeroDirectionLeavesTheUnitMissing) {
  // u0 has no outputs: the direction "out" gives it nothing to move along.
  WriteFile("farms.csv", "Farms\n,x-,y+\nu0,1,0\nu1,1,1\nu2,2,3\nu3,4,4\n");
  EXPECT_EQ(Run({"run", "farms.csv", "--measures", "D", "--direction", "out", "--tidy", "t.csv"}),
            4);
  EXPECT_THAT(err_.str(), HasSubstr("Unit u0 has a direction of zeros"));
  EXPECT_TRUE(std::isnan((SummaryValues("t.csv")[{"u0", "D"}])));
}

// u4 (4, 3.5): under vrs every point of the frontier that dominates it lies on u2-u3, where
// (1 - s-/4) / (1 + s+/3.5) is least at (3, 3.5), the point the input-saving measure reaches too
// (0.75); the output-increasing one goes to u3's 4 (3.5/4). Under crs all of u2's ray between
// x = 7/3 and x = 4 gives 3.5/6. Catches the two columns swapped, the wrong orientation taken,
// and targets that are not the observed values less the slacks.
TEST_F(NonRadial, SlacksBasedMeasureAndItsOrientedColumn) {
  struct Case {
    std::string dgp, oriented;
    double sbm, sbm_oriented;  // of u4
  };
  // The tidy file quotes the oriented column's name, which holds a blank.
  for (const Case& c : std::vector<Case>{{"vrs:inp", "\"SBM in\"", 0.75, 0.75},
                                         {"vrs:outp", "\"SBM out\"", 0.75, 0.875},
                                         {"crs:outp", "\"SBM out\"", 3.5 / 6, 3.5 / 6}}) {
    auto values = RunFarms({"--measures", "SBM", "--dgp", c.dgp, "--report", "slacks"});
    EXPECT_NEAR((values[{"u4", "SBM"}]), c.sbm, 1e-12) << c.dgp;
    EXPECT_NEAR((values[{"u4", c.oriented}]), c.sbm_oriented, 1e-12) << c.dgp;
    EXPECT_EQ((values[{"u2", "SBM"}]), 1.0) << c.dgp;
    EXPECT_EQ((values[{"u2", c.oriented}]), 1.0) << c.dgp;
    EXPECT_EQ(values.count({"u2", c.dgp[4] == 'i' ? "\"SBM out\"" : "\"SBM in\""}), 0u) << c.dgp;
  }
  // The slacks report of the last run (crs) holds the targets: u4 projects onto u2's ray.
  const std::string results = ReadFile("farms crs sbm results.csv");
  EXPECT_THAT(results, HasSubstr(",SBM,\"SBM out\""));
  EXPECT_THAT(results, HasSubstr("Targets"));
  RunFarms({"--measures", "SBM", "--dgp", "vrs:inp", "--report", "slacks"});
  for (const std::string& line : CrLfLines(ReadFile("t.csv"))) {
    const double value = std::atof(line.substr(line.rfind(',') + 1).c_str());
    if (line.rfind("u4,,\"vrs sbm\",Targets,x-,", 0) == 0) {
      EXPECT_NEAR(value, 3.0, 1e-12);
    }
    if (line.rfind("u4,,\"vrs sbm\",Targets,y+,", 0) == 0) {
      EXPECT_NEAR(value, 3.5, 1e-12);
    }
  }
  EXPECT_THAT(ReadFile("t.csv"), HasSubstr("u4,,\"vrs sbm\",Targets,x-,"));
}

// A zero output cannot carry a relative slack: the unit is named with the output and left without
// SBM (exit 4), while its input-saving column, which counts no output slack, has its value
// (u0 saves all but u1's 1 of its 2: 0.5).
TEST_F(NonRadial, SlacksBasedMeasureOfAZeroOutputIsMissing) {
  WriteFile("farms.csv", "Farms\n,x-,y+\nu0,2,0\nu1,1,1\nu2,2,3\nu3,4,4\n");
  EXPECT_EQ(Run({"run", "farms.csv", "--measures", "SBM", "--tidy", "t.csv"}), 4);
  EXPECT_THAT(err_.str(), HasSubstr("Unit u0 has a zero y+ (output)"));
  auto values = SummaryValues("t.csv");
  EXPECT_TRUE(std::isnan((values[{"u0", "SBM"}])));
  EXPECT_NEAR((values[{"u0", "\"SBM in\""}]), 0.5, 1e-12);
  EXPECT_EQ((values[{"u1", "SBM"}]), 1.0);
  // A fixed output has no slack term: nothing is refused.
  EXPECT_EQ(Run({"run", "farms.csv", "--measures", "SBM", "--fixed", "y+"}), 0) << err_.str();
}

class Revenue : public EffscopeCliTest {
 protected:
  // One input of 1 for every unit, two outputs. At prices (1, 1) the best revenue is C's 6. E
  // (3, 1) earns 4: ER = 2/3; its ray meets the segment A-C at (27/7, 9/7), E2 = 7/9, so its
  // allocative part is 6/7.
  void SetUp() override {
    EffscopeCliTest::SetUp();
    WriteFile("shops.csv", "Shops\n,x-,a+,b+\nA,1,4,1\nB,1,1,4\nC,1,3,3\nE,1,3,1\n");
    WriteFile("p.csv", "Prices\n,a+,b+\nA,1,1\nB,1,1\nC,1,1\nE,1,1\n");
  }
};

TEST_F(Revenue, EfficiencyAndItsAllocativePart) {
  for (const std::string dgp : {"vrs:outp", "crs:outp", "ndrs:inp", "fdh:inp"}) {
    ASSERT_EQ(Run({"run", "shops.csv", "--measures", "ER,ERA", "--output-prices", "p.csv", "--dgp",
                   dgp, "--tidy", "t.csv", "--report", "optimal"}),
              0)
        << err_.str();
    auto values = SummaryValues("t.csv");
    EXPECT_NEAR((values[{"E", "ER"}]), 2.0 / 3, 1e-9) << dgp;
    EXPECT_NEAR((values[{"C", "ER"}]), 1.0, 1e-12) << dgp;
    // The free disposal hull has no segment A-C: A alone makes E output efficient (E2 = 1),
    // and E's best revenue is still C's.
    EXPECT_NEAR((values[{"E", "ERA"}]), dgp == "fdh:inp" ? 2.0 / 3 : 6.0 / 7, 1e-9) << dgp;
  }
  // The revenue model's results file holds the revenue-maximising outputs.
  EXPECT_THAT(ReadFile("shops fdh revenue results.csv"), HasSubstr("Optimal Output Quantities"));
}

TEST_F(Revenue, PriceFileChecks) {
  struct Case {
    std::string prices;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"Prices\n,a+,b+\nA,1,1\nB,1,1\nC,1,1\n",
            "Output price file does not have same number of cases as observation file"},
           {"Prices\n,a+\nA,1\nB,1\nC,1\nE,1\n",
            "Output price file does not contain output variable heading b+"},
           {"Prices\n,a+,b+\nA,1,1\nB,1,-2\nC,1,1\nE,1,1\n",
            "negative price -2 of output b+ for unit B"}}) {
    WriteFile("bad.csv", c.prices);
    EXPECT_EQ(Run({"run", "shops.csv", "--measures", "ER", "--output-prices", "bad.csv"}), 1);
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
  }
  EXPECT_EQ(Run({"run", "shops.csv", "--measures", "ERA"}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("--output-prices FILE"));
}

TEST_F(Revenue, NoRevenueAtAllIsNoValue) {
  // E earns nothing at its prices and nothing can be earned within its input: 0 / 0.
  WriteFile("p.csv", "Prices\n,a+,b+\nA,1,1\nB,1,1\nC,1,1\nE,0,0\n");
  ASSERT_EQ(
      Run({"run", "shops.csv", "--measures", "ER", "--output-prices", "p.csv", "--tidy", "t.csv"}),
      0);
  EXPECT_THAT(err_.str(), HasSubstr("Unit E earns no revenue"));
  EXPECT_TRUE(std::isnan((SummaryValues("t.csv")[{"E", "ER"}])));
}

class Profit : public EffscopeCliTest {
 protected:
  // One input, one output: A (1, 2), B (2, 4), C (4, 5), D (3, 2). At w = p = 1 the profits are
  // 1, 2, 1, -1 and B is the best plan under vrs, nirs and fdh: EP of D = (2 - (-1)) / (2 + 3),
  // of A (2 - 1) / (1 + 2), of B 0. Under crs and ndrs any of A, B, C scales up without bound.
  void SetUp() override {
    EffscopeCliTest::SetUp();
    WriteFile("firms.csv", "Firms\n,x-,y+\nA,1,2\nB,2,4\nC,4,5\nD,3,2\n");
    WriteFile("w.csv", "Input prices\n,x-\nA,1\nB,1\nC,1\nD,1\n");
    WriteFile("p.csv", "Output prices\n,y+\nA,1\nB,1\nC,1\nD,1\n");
  }
  int RunProfit(const std::string& dgp, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"run",      "firms.csv", "--measures",      "EP",
                                     "--prices", "w.csv",     "--output-prices", "p.csv",
                                     "--dgp",    dgp,         "--tidy",          "t.csv"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
};

TEST_F(Profit, NerlovianInefficiencyAndPlan) {
  for (const std::string dgp : {"vrs:inp", "nirs:outp", "fdh:inp"}) {
    ASSERT_EQ(RunProfit(dgp, {"--report", "optimal"}), 0) << err_.str();
    auto values = SummaryValues("t.csv");
    EXPECT_NEAR((values[{"D", "EP"}]), 0.6, 1e-12) << dgp;
    EXPECT_NEAR((values[{"A", "EP"}]), 1.0 / 3, 1e-12) << dgp;
    EXPECT_EQ((values[{"B", "EP"}]), 0.0) << dgp;
  }
  // The plan: B's quantities and profit for every unit, in the results file and the tidy file.
  const std::string results = ReadFile("firms fdh profit results.csv");
  EXPECT_THAT(results, HasSubstr("Optimal Input Quantities"));
  EXPECT_THAT(results, HasSubstr("Optimal Output Quantities"));
  EXPECT_THAT(results, HasSubstr("Maximum Profit"));
  EXPECT_THAT(ReadFile("t.csv"), HasSubstr("D,,\"fdh profit\",\"Maximum Profit\",Profit,2\r"));
  EXPECT_THAT(ReadFile("t.csv"),
              HasSubstr("D,,\"fdh profit\",\"Optimal Output Quantities\",y+,4\r"));
  EXPECT_THAT(ReadFile("firms Summary fdh inputsaving results.csv"), HasSubstr(",EP"));
}

TEST_F(Profit, UnboundedUnderCrsAndNdrsStopsBeforeAnyFile) {
  for (const std::string dgp : {"crs:inp", "ndrs:outp"}) {
    EXPECT_EQ(RunProfit(dgp), 1) << dgp;
    EXPECT_THAT(err_.str(),
                HasSubstr("Profit efficiency (EP) under " + dgp.substr(0, dgp.find(':')) +
                          " has no maximum: unit A makes a positive profit (1) at the "
                          "prices of unit A in the input price file w.csv and the "
                          "output price file p.csv"));
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("results"))) << dgp;
    EXPECT_FALSE(std::filesystem::exists("t.csv"));
  }
  // At w = 3 no unit makes a profit: crs keeps the origin (profit 0), ndrs the best unit A (-1).
  WriteFile("w.csv", "Input prices\n,x-\nA,3\nB,3\nC,3\nD,3\n");
  ASSERT_EQ(RunProfit("crs:inp"), 0) << err_.str();
  EXPECT_NEAR((SummaryValues("t.csv")[{"A", "EP"}]), (0.0 - (2 - 3)) / (2 + 3.0), 1e-12);
  ASSERT_EQ(RunProfit("ndrs:inp"), 0) << err_.str();
  EXPECT_EQ((SummaryValues("t.csv")[{"A", "EP"}]), 0.0);
  EXPECT_NEAR((SummaryValues("t.csv")[{"B", "EP"}]), (-1.0 - (4 - 6)) / (4 + 6.0), 1e-12);
  // At w = 0.3, p = 0.1 the firms on y = 3x make a profit of 0, which the doubles' rounding
  // (0.1 * 3 > 0.3) turns into 3e-17: not a profit that makes the run stop. Each firm's best is 0.
  WriteFile("firms.csv", "Firms\n,x-,y+\nA,1,3\nB,2,6\nC,2,3\nD,3,2\n");
  WriteFile("w.csv", "Input prices\n,x-\nA,0.3\nB,0.3\nC,0.3\nD,0.3\n");
  WriteFile("p.csv", "Output prices\n,y+\nA,0.1\nB,0.1\nC,0.1\nD,0.1\n");
  ASSERT_EQ(RunProfit("crs:inp"), 0) << err_.str();
  EXPECT_NEAR((SummaryValues("t.csv")[{"A", "EP"}]), 0.0, 1e-12);
  EXPECT_NEAR((SummaryValues("t.csv")[{"C", "EP"}]), 0.3 / 0.9, 1e-12);
}

TEST_F(Profit, FixedInputAndMissingValues) {
  // z is fixed: only A profits, and it needs z, so B (z = 0) cannot copy it and crs is bounded;
  // C profits without z, which makes crs unbounded.
  WriteFile("firms.csv", "Firms\n,x-,z-,y+\nA,1,1,3\nB,1,0,0.5\n");
  WriteFile("w.csv", "Input prices\n,x-,z-\nA,1,1\nB,1,1\n");
  WriteFile("p.csv", "Output prices\n,y+\nA,1\nB,1\n");
  ASSERT_EQ(RunProfit("crs:inp", {"--fixed", "z-"}), 0) << err_.str();
  auto values = SummaryValues("t.csv");
  EXPECT_EQ((values[{"A", "EP"}]), 0.0);
  EXPECT_NEAR((values[{"B", "EP"}]), 0.5 / 1.5, 1e-12);
  WriteFile("firms.csv", "Firms\n,x-,z-,y+\nA,1,1,3\nB,1,0,0.5\nC,1,0,2\n");
  WriteFile("w.csv", "Input prices\n,x-,z-\nA,1,1\nB,1,1\nC,1,1\n");
  WriteFile("p.csv", "Output prices\n,y+\nA,1\nB,1\nC,0\n");
  EXPECT_EQ(RunProfit("crs:inp", {"--fixed", "z-"}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("unit C makes a positive profit (1) at the prices of unit A"));
  // Under vrs C's zero prices leave its value p.y + w.x at 0: its EP is missing (exit 4).
  WriteFile("w.csv", "Input prices\n,x-,z-\nA,1,1\nB,1,1\nC,0,0\n");
  EXPECT_EQ(RunProfit("vrs:inp", {"--fixed", "z-"}), 4);
  EXPECT_THAT(err_.str(), HasSubstr("Unit C has zero value p.y + w.x at its prices"));
  EXPECT_TRUE(std::isnan((SummaryValues("t.csv")[{"C", "EP"}])));
  // Both price files are needed.
  EXPECT_EQ(Run({"run", "firms.csv", "--measures", "EP", "--prices", "w.csv"}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("Profit efficiency (EP) needs an output price file"));
}

TEST_F(NonRadial, BootstrapTakesOnlyRadialTypeMeasures) {
  for (const std::string measure : {"D", "ER", "ERA", "SBM", "EP"}) {
    EXPECT_EQ(Run({"run", "farms.csv", "--measures", "E1," + measure, "--bootstrap"}), 2);
    EXPECT_THAT(err_.str(), HasSubstr("--bootstrap does not take " + measure));
  }
  WriteFile("many.csv", [] {
    std::string text = "Many\n,x-,y+\n";
    for (int i = 1; i <= 30; ++i)
      text += "u" + std::to_string(i) + "," + std::to_string(1 + i % 7) + "," +
              std::to_string(1 + (i * 5) % 11) + "\n";
    return text;
  }());
  EXPECT_EQ(Run({"run", "many.csv", "--measures", "G", "--bootstrap", "--iterations", "20",
                 "--seed", "7"}),
            0)
      << err_.str();
  EXPECT_THAT(ReadFile("many Summary vrs inputsaving results.csv"), HasSubstr("G Boot"));
}

TEST_F(NonRadial, NonDecreasingReturnsInEveryRadialMeasure) {
  // Under ndrs a unit's value is its vrs or its crs value: u1 (small, increasing returns) takes
  // its vrs value, u4 its crs value.
  auto ndrs = RunFarms({"--measures", "E1,E2,E4", "--dgp", "ndrs:inp"});
  EXPECT_THAT(ReadFile("farms Run record.csv"), HasSubstr("--dgp ndrs:inp"));
  auto vrs = RunFarms({"--measures", "E1,E2", "--dgp", "vrs:inp"});
  auto crs = RunFarms({"--measures", "E1,E2", "--dgp", "crs:inp"});
  EXPECT_NEAR((ndrs[{"u1", "E1"}]), (vrs[{"u1", "E1"}]), 1e-12);
  EXPECT_NEAR((ndrs[{"u4", "E1"}]), (crs[{"u4", "E1"}]), 1e-12);
  EXPECT_NEAR((ndrs[{"u4", "E2"}]), (crs[{"u4", "E2"}]), 1e-12);
  EXPECT_NEAR((ndrs[{"u4", "E4"}]), 1.0, 1e-12);
  EXPECT_TRUE(FileExists("farms ndrs inputsaving results.csv"));
  EXPECT_THAT(ReadFile("farms Summary ndrs inputsaving results.csv"),
              HasSubstr("DGP ScaleType: ,ndrs"));
}

// nirs and ndrs are not nested: a model test of one against the other screens each from the
// data, so u1, efficient under ndrs but not under nirs, keeps its place in the ndrs frontier.
TEST_F(NonRadial, TestOfNirsAgainstNdrsMatchesTheirRuns) {
  WriteFile("f.csv",
            "F\n,x-,y+\nu1,1,1\nu2,2,3\nu3,4,4\nu4,4,3.5\nu5,1.5,1.2\nu6,3,2.5\nu7,5,4.2\n"
            "u8,2.5,2.8\nu9,6,4.4\nu10,1.2,1.1\nu11,3.5,3.9\n");
  ASSERT_EQ(Run({"test", "f.csv", "--dgp", "nirs:inp", "--alt-dgp", "ndrs:inp", "--iterations",
                 "20", "--seed", "1"}),
            0)
      << err_.str();
  // The Estimate column of a bootstrap report, by unit.
  auto estimates = [](const std::string& file) {
    std::map<std::string, std::string> values;
    for (const std::string& line : CrLfLines(ReadFile(file))) {
      const size_t first = line.find(','), second = line.find(',', first + 1);
      if (first != std::string::npos && second != std::string::npos && line[0] == 'u')
        values[line.substr(0, first)] = line.substr(first + 1, second - first - 1);
    }
    return values;
  };
  const auto main = estimates("Main Boot Boot.csv"), alt = estimates("Alt Boot Boot.csv");
  for (const auto& [dgp, test] : {std::pair{"nirs:inp", main}, std::pair{"ndrs:inp", alt}}) {
    ASSERT_EQ(Run({"run", "f.csv", "--dgp", dgp, "--tidy", "t.csv"}), 0);
    auto values = SummaryValues("t.csv");
    ASSERT_EQ(test.size(), 11u);
    for (const auto& [unit, estimate] : test)
      EXPECT_NEAR(std::stod(estimate), (values[{unit, "E1"}]), 1e-12) << dgp << " " << unit;
  }
  EXPECT_EQ(alt.at("u1"), "1");
}

}  // namespace
