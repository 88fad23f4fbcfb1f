// The bootstrap of the Malmquist indices: which reports are written, what the profiles resample,
// the actual data left intact, absent units, the seed and the threads, the memory check and
// Cancel.
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "prodshift/core/IndexFamilies.h"
#include "prodshift/core/mainmalm.h"
#include "shared/testkit/TestPorts.h"
#include "test_support.h"

namespace {

using ::testing::HasSubstr;

void WritePeriod(const std::string& name, const std::vector<std::string>& rows) {
  std::string text = "title " + name + "\n,x-,y+\n";
  for (const std::string& row : rows) text += row + "\n";
  WriteFile(name, text);
}

// Three periods labelled 1, 2, 3 of one input and one output; G is in periods 1 and 3 only.
void WriteThreePeriods() {
  WritePeriod("p1.csv", {"A,2,1", "B,3,2", "C,4,2.5", "D,5,2", "E,6,4", "F,3,1", "G,2,1.5"});
  WritePeriod("p2.csv", {"A,2,1.2", "B,3,2.1", "C,4,3", "D,5,2.2", "E,6,4.4", "F,3,1.3"});
  WritePeriod("p3.csv",
              {"A,2,1.5", "B,3,2.2", "C,4,3.5", "D,5,2.6", "E,6,4.5", "F,3,1.1", "G,2,1.7"});
}

class ProdshiftBoot : public ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    saved_ = BootParams;
    BootParams = TBootParameters{};
    BootParams.Iterations = 20;
    WriteThreePeriods();
  }
  void TearDown() override {
    BootParams = saved_;
    ScratchFolderTest::TearDown();
  }
  // Opens the three periods with the bootstrap on and the given profile and reference.
  void Open(TMalmquistProgram& program, TProfile profile = TProfile::Annual, bool pooled = true) {
    ASSERT_TRUE(program.OpenDataFiles({"p1.csv", "p2.csv", "p3.csv"}));
    program.Run.Seed = seed_;
    program.Settings.Bootstrap = true;
    program.Settings.Profile = profile;
    program.Settings.PooledBase = pooled;
    program.Settings.ModelScale = crs;
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : port_.messages) all += m + "\n";
    return all;
  }
  // The report with this short name, or null.
  static const TBootReport* Report(const TMalmquistProgram& program, const std::string& name) {
    for (const TBootFamilyReports& block : program.BootReports)
      for (const auto& report : block.reports)
        if (report && report->FileName == name) return report.get();
    return nullptr;
  }
  // Every file of the working folder but the run record, by name.
  static std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      if (entry.is_regular_file() &&
          entry.path().filename().string().find("Run record") == std::string::npos)
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
  }
  TBootParameters saved_;
  // The seed Open gives the program's run.
  uint32_t seed_ = 2025;
};

// Three periods, base period 1, the panel only: M for the pairs (1, 2), (1, 3), (2, 3) only, MF
// and MC for the same pairs only with the frontier decomposition, the cross productivities only
// with "Efficiencies"; with "Draw Files" each generator keeps its own files of draws.
TEST_F(ProdshiftBoot, WrittenReportsOfThreePeriodsWithBasePeriod1) {
  struct Case {
    bool decomp, efficiencies;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.decomp) + std::to_string(c.efficiencies));
    for (const auto& entry : std::filesystem::directory_iterator("."))
      if (entry.path().filename().string().find("Boot.csv") != std::string::npos)
        std::filesystem::remove(entry.path());
    TMalmquistProgram program;
    Open(program, TProfile::Annual, false);
    program.Settings.Decomp = c.decomp;
    program.Settings.Efficiencies = c.efficiencies;
    BootParams.DrawFiles = c.efficiencies;
    ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
    std::set<std::string> written, expected;
    for (const std::string& file : program.FilesWritten())
      if (file.find(" Boot.csv") != std::string::npos) written.insert(file);
    for (const char* pair : {"1_2", "1_3", "2_3"}) {
      expected.insert(std::string("P M_1_") + pair + " Boot.csv");
      if (c.decomp) {
        expected.insert(std::string("P MF_1_") + pair + " Boot.csv");
        expected.insert(std::string("P MC_") + pair + " Boot.csv");
      }
    }
    if (c.efficiencies)
      for (const char* r : {"1", "2", "3"})
        for (const char* o : {"1", "2", "3"})
          expected.insert(std::string("P E3_") + r + "_" + o + " Boot.csv");
    EXPECT_EQ(written, expected);
    for (const std::string& file : expected) EXPECT_TRUE(FileExists(file)) << file;
    for (const char* label : {"1", "2", "3"}) {
      EXPECT_EQ(FileExists(std::string("RadialSet ") + label + ".csv"), c.efficiencies);
      EXPECT_EQ(FileExists(std::string("RandomTheta ") + label + ".csv"), c.efficiencies);
    }
    EXPECT_FALSE(FileExists("RadialSet.csv"));
  }
  // The report's title, rows and estimates: the index of the actual data.
  const std::vector<std::string> lines = CrLfLines(ReadFile("P M_1_1_3 Boot.csv"));
  EXPECT_EQ(lines.at(0),
            "pPanel Technical productivity shiftP M_1_1_3 Bootstrap estimates with "
            "20 iterations");
  EXPECT_EQ(lines.at(1).substr(0, 25), ",Estimate,CorrEst,Bias,St");
  // M of A: E3(1, 3) / E3(1, 1) = (1.5/2) / (1/2).
  const std::vector<std::string> a = SplitCsvItems(lines.at(2));
  EXPECT_EQ(a.at(0), "A");
  EXPECT_NEAR(std::stod(a.at(1)), 1.5, 1e-9);
}

// The group frontier comparison is reported as the plain bootstrap distribution; every other
// family is bias-corrected.
TEST_F(ProdshiftBoot, OnlyTheGroupFrontierReportsAreNotBiasCorrected) {
  TMalmquistProgram program;
  Open(program);
  program.Settings.Scale = true;
  program.Settings.GroupFront = true;
  program.Settings.Bias = true;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  int s1or2 = 0;
  for (const TBootFamilyReports& block : program.BootReports)
    for (const auto& report : block.reports) {
      if (!report) continue;
      const bool group = std::string(block.family->code) == "S1or2";
      s1or2 += group ? 1 : 0;
      EXPECT_EQ(report->Adjust, !group) << report->FileName;
    }
  EXPECT_EQ(s1or2, 9);
  // The scale efficiency shift reports carry the base label, as the summary's headings do.
  EXPECT_TRUE(FileExists("P MS_Pool_1_2 Boot.csv"));
  EXPECT_FALSE(FileExists("P MS_1_2 Boot.csv"));
  // Without correction CorrEst is the bootstrap mean and MSE_Est is empty.
  const std::vector<std::string> lines = CrLfLines(ReadFile("P S1or2_2_3 Boot.csv"));
  const std::vector<std::string> cells = SplitCsvItems(lines.at(2));
  EXPECT_EQ(cells.at(0), "A");
  EXPECT_EQ(cells.at(19), "");
  EXPECT_EQ(cells.at(21), "20");  // N: every iteration gave a value
  const TBootReport& report = *Report(program, "P S1or2_2_3");
  double mean = 0;
  for (int32_t k = 1; k <= 20; ++k) mean += report.GetValue(k, 1) / 20;
  EXPECT_NEAR(std::stod(cells.at(2)), mean, 1e-12);
}

// The bootstrap works on data of its own: the periods' data and the actual efficiency tables stay
// as they were, also without average units, where the reference data are the model data.
TEST_F(ProdshiftBoot, ActualDataStayIntact) {
  TMalmquistProgram plain;
  ASSERT_TRUE(plain.OpenDataFiles({"p1.csv", "p2.csv", "p3.csv"}));
  plain.Settings.ModelScale = crs;
  plain.Settings.AverageUnit = false;
  ASSERT_EQ(plain.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  TMalmquistProgram program;
  Open(program);
  program.Settings.AverageUnit = false;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  for (int32_t s = 1; s <= 4; ++s) {
    const TSet& a = plain.Set(s);
    const TSet& b = program.Set(s);
    EXPECT_EQ(&b.Ref0(), b.Obs.get());
    for (int32_t i = 1; i <= a.Obs->m(); ++i)
      for (int32_t j = 1; j <= a.Obs->n(); ++j) EXPECT_EQ(a.Obs->E(i, j), b.Obs->E(i, j));
    for (int64_t k = 1; k <= a.E3.Length(); ++k) {
      if (std::isnan(a.E3.E1(k))) continue;
      EXPECT_EQ(a.E3.E1(k), b.E3.E1(k)) << s << " " << k;
    }
  }
}

// Under the common profile only the pooled data are resampled, and every period is measured
// against the bootstrapped common front: in every iteration the frontier shift is 1 and every
// reference column holds the common front's values.
TEST_F(ProdshiftBoot, CommonProfileResamplesOnlyThePooledData) {
  TMalmquistProgram program;
  Open(program, TProfile::Common);
  program.Settings.Efficiencies = true;
  BootParams.DrawFiles = true;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_TRUE(FileExists("RadialSet Pool.csv"));
  EXPECT_FALSE(FileExists("RadialSet 1.csv"));
  const TBootReport& mf = *Report(program, "P MF_Pool_1_3");
  const TBootReport& e3_1 = *Report(program, "P E3_1_2");
  const TBootReport& e3_pool = *Report(program, "P E3_Pool_2");
  bool changed = false;
  for (int32_t k = 1; k <= 20; ++k)
    for (int32_t u = 1; u <= 6; ++u) {
      EXPECT_NEAR(mf.GetValue(k, u), 1, 1e-6) << k << " " << u;
      EXPECT_EQ(e3_1.GetValue(k, u), e3_pool.GetValue(k, u));
      changed = changed || std::fabs(e3_pool.GetValue(k, u) - e3_pool.GetValue(0, u)) > 1e-6;
    }
  EXPECT_TRUE(changed);
}

// With the pooled base the pooled front is formed anew in every iteration from the periods'
// pseudo data. Under constant returns with one input and one output a unit's E3 is its ratio y/x
// over the front's best ratio R, so E3(o, o) / E3(Pool, o) = max_p R_p / R_o, which is 1 for the
// period holding the best pseudo unit: against the actual pooled front it would not be.
TEST_F(ProdshiftBoot, PooledFrontRebuiltFromThePeriodsPseudoData) {
  for (bool subsample : {false, true}) {
    SCOPED_TRACE(subsample);
    BootParams.Homogenous = !subsample;
    BootParams.SubSample = subsample;
    // A subsample needs at least 10 units: the periods get five more (dominated) units.
    BootParams.SampleShare = 0.9;
    if (subsample) {
      const std::vector<std::string> more = {"H,8,1", "I,9,1", "J,10,1.5", "K,7,1", "L,9,2"};
      WritePeriod("p1.csv", {"A,2,1", "B,3,2", "C,4,2.5", "D,5,2", "E,6,4", "F,3,1", "G,2,1.5",
                             more[0], more[1], more[2], more[3], more[4]});
      WritePeriod("p2.csv", {"A,2,1.2", "B,3,2.1", "C,4,3", "D,5,2.2", "E,6,4.4", "F,3,1.3",
                             more[0], more[1], more[2], more[3], more[4]});
      WritePeriod("p3.csv", {"A,2,1.5", "B,3,2.2", "C,4,3.5", "D,5,2.6", "E,6,4.5", "F,3,1.1",
                             "G,2,1.7", more[0], more[1], more[2], more[3], more[4]});
    }
    TMalmquistProgram program;
    Open(program);
    program.Settings.Efficiencies = true;
    ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
    for (int32_t k = 1; k <= 20; ++k) {
      double lowest = INFINITY;
      for (const char* o : {"1", "2", "3"}) {
        const double own = Report(program, std::string("P E3_") + o + "_" + o)->GetValue(k, 1);
        const double pooled = Report(program, std::string("P E3_Pool_") + o)->GetValue(k, 1);
        EXPECT_GE(own / pooled, 1 - 1e-6);
        lowest = std::min(lowest, own / pooled);
      }
      EXPECT_NEAR(lowest, 1, 1e-6) << "iteration " << k;
    }
  }
}

// A unit absent from a period has missing values in the sample reports of the pairs with that
// period, and values in the others; the panel leaves it out.
TEST_F(ProdshiftBoot, UnitInSomePeriodsOnly) {
  TMalmquistProgram program;
  Open(program);
  program.Settings.Pairwise = true;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_EQ(program.PanelCases.IndexOf("G"), -1);
  const int32_t g = program.SampleCases.IndexOf("G") + 1;
  ASSERT_GT(g, 0);
  for (const char* pair : {"1_2", "2_3"}) {
    const TBootReport& report = *Report(program, std::string("S M_Pool_") + pair);
    for (int32_t k = 0; k <= 20; ++k) EXPECT_TRUE(std::isnan(report.GetValue(k, g))) << pair;
    EXPECT_TRUE(std::isnan(report.E(g, 1)));
    EXPECT_FALSE(std::isnan(report.GetValue(1, 1)));
  }
  const TBootReport& both = *Report(program, "S M_Pool_1_3");
  EXPECT_NEAR(both.GetValue(0, g), 1.7 / 1.5, 1e-9);
  for (int32_t k = 1; k <= 20; ++k) EXPECT_FALSE(std::isnan(both.GetValue(k, g)));
}

// The copy of the first iteration's pseudo front is written, and listed, only with "Debug files".
TEST_F(ProdshiftBoot, DebugCopyOnlyWhenAsked) {
  const std::string debug = "DEBUG p bootstrap front Pool iteration 1.csv";
  for (bool asked : {false, true}) {
    TMalmquistProgram program;
    Open(program);
    program.Settings.DebugFiles = asked;
    ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
    EXPECT_EQ(FileExists(debug), asked);
    const std::vector<std::string>& files = program.FilesWritten();
    EXPECT_EQ(std::find(files.begin(), files.end(), debug) != files.end(), asked);
  }
}

// The same seed gives the same files on one and on two threads (the run record aside), and the
// record names the seed; another seed gives other reports.
TEST_F(ProdshiftBoot, SameSeedSameFilesForOneAndTwoThreads) {
  std::map<std::string, std::string> runs[3];
  const std::filesystem::path home = std::filesystem::current_path();
  for (int run = 0; run < 3; ++run) {
    const std::filesystem::path folder = home / ("run" + std::to_string(run));
    std::filesystem::create_directory(folder);
    for (const char* file : {"p1.csv", "p2.csv", "p3.csv"})
      std::filesystem::copy_file(home / file, folder / file);
    std::filesystem::current_path(folder);
    seed_ = run == 2 ? 77 : 2025;
    TMalmquistProgram program;
    Open(program, TProfile::Accumulated);
    program.Settings.Pairwise = true;
    program.Settings.Bias = true;
    program.Settings.Scale = true;
    program.Run.Threads = run == 1 ? 2 : 1;
    ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished) << Messages();
    runs[run] = Files();
    EXPECT_THAT(ReadFile("p Run record.csv"),
                HasSubstr("\"seed used\"," + std::to_string(seed_) + "\r\n"));
    std::filesystem::current_path(home);
  }
  EXPECT_GT(runs[0].size(), 100u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0].at("P MC_1_2 Boot.csv"), runs[2].at("P MC_1_2 Boot.csv"));
}

// A bootstrap whose reports would outgrow the memory is refused before anything is solved,
// naming both figures.
TEST_F(ProdshiftBoot, MemoryBeyondTheMachineIsRefused) {
  TMalmquistProgram program;
  Open(program);
  BootParams.Iterations = 10000;
  program.AvailableMemory = [] { return uint64_t{1} << 20; };
  EXPECT_EQ(program.RunButtonClick(), TRunOutcome::kChecksFailed);
  EXPECT_THAT(Messages(), HasSubstr("The bootstrap of the indices needs about "));
  EXPECT_THAT(Messages(), HasSubstr(" but only 1 MB are available"));
  EXPECT_FALSE(FileExists("P M_Pool_1_2 Boot.csv"));
  EXPECT_FALSE(FileExists("p M Panel crs inputsaving Annual Pooled.csv"));
}

// Cancel stops the hand-out of iterations; the reports cover the iterations completed and say
// so in their titles.
TEST_F(ProdshiftBoot, CancelKeepsTheCompletedIterations) {
  BootParams.Iterations = 10000;
  TMalmquistProgram program;
  Open(program);
  program.Run.Threads = 2;
  {
    TCancelPort port(1);
    TScopedUserPort scope(&port);
    EXPECT_EQ(program.RunButtonClick(), TRunOutcome::kCancelled);
  }
  const int32_t k = program.BootCompleted;
  ASSERT_GE(k, 1);
  ASSERT_LT(k, 10000);
  EXPECT_EQ(Report(program, "P M_Pool_1_2")->Iterations(), k);
  EXPECT_THAT(
      ReadFile("P M_Pool_1_2 Boot.csv"),
      HasSubstr(" Bootstrap estimates with " + std::to_string(k) + " iterations (cancelled)\r\n"));
  EXPECT_THAT(ReadFile("p Run record.csv"), HasSubstr("cancelled,yes\r\n"));
}

}  // namespace
