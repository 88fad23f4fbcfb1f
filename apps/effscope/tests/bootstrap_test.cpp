#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "effscope/cli/RunBatch.h"
#include "fixtures.h"
#include "shared/testkit/TestPorts.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Bootstrap : public EffscopeTest {
 protected:
  void SetUp() override {
    EffscopeTest::SetUp();
    saved_ = BootParams;
    program_.MainModel.OpenDataFile(std::string(EXAMPLES_DIR) + "/hospitals.csv");
    program_.MainModel.VarArray.back().Role = TRole::Excluded;  // region
    program_.Settings.Include = {MeasureType::E1, MeasureType::E4};
    program_.Settings.Bootstrap = true;
    BootParams = TBootParameters{};
    BootParams.Iterations = 40;
    program_.Run.Seed = 4242;
    BootParams.FullReport = true;
  }
  void TearDown() override {
    BootParams = saved_;
    EffscopeTest::TearDown();
  }
  // Runs and returns the files written (the run record left out) with their contents; the files
  // are removed afterwards.
  std::map<std::string, std::string> RunAndCollect(TRunOutcome expected) {
    EXPECT_EQ(program_.RunButtonClick(), expected);
    std::map<std::string, std::string> files;
    for (const std::string& name : program_.FilesWritten()) {
      if (name.find("Run record") == std::string::npos) files[name] = ReadFile(name);
      std::filesystem::remove(name);
    }
    return files;
  }
  TDeaProgram program_;
  TBootParameters saved_;
};

// The draws come from one seeding in iteration order, so the files are the same byte for byte
// whatever the number of threads that solve the iterations.
TEST_F(Bootstrap, SameSeedSameFilesOnOneAndTwoThreads) {
  for (const bool subsample : {false, true}) {
    BootParams.Homogenous = !subsample;
    BootParams.SubSample = subsample;
    program_.Run.Threads = 1;
    const auto one = RunAndCollect(TRunOutcome::kFinished);
    program_.Run.Threads = 2;
    const auto two = RunAndCollect(TRunOutcome::kFinished);
    EXPECT_EQ(one, two) << (subsample ? "subsample" : "smoothed");
    const std::string summary = one.at("hospitals Summary vrs inputsaving results.csv");
    EXPECT_THAT(summary, HasSubstr("hospitals E1 BootstrappedE1 Boot Bootstrap estimates with 40 "
                                   "iterations\r\n"));
    EXPECT_THAT(summary, HasSubstr("E4 Boot Bootstrap estimates with 40 iterations\r\n"));
    // Included measures only: E3 comes with E4, E2 is not included.
    EXPECT_THAT(summary, HasSubstr("E3 Boot Bootstrap"));
    EXPECT_THAT(summary, Not(HasSubstr("E2 Boot Bootstrap")));
    EXPECT_EQ(one.count("E1 Boot FullBootest.csv"), 1u);
    EXPECT_EQ(one.count("RandomTheta.csv"), subsample ? 0u : 1u);
  }
}

// Two runs side by side in one process (as a language binding may start them) each draw from
// their own generator and speak through their own port: each writes, byte for byte, the files
// it writes alone, and each port hears its own run only.
TEST_F(Bootstrap, TwoRunsSideBySideShareNoGeneratorAndNoPort) {
  BootParams.FullReport = false;
  for (const char* name : {"north.csv", "south.csv"})
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/hospitals.csv", name);
  struct TRun {
    TRun(const std::string& file, uint32_t seed) {
      program.MainModel.OpenDataFile(file);
      program.MainModel.VarArray.back().Role = TRole::Excluded;  // region
      program.Settings.Include = {MeasureType::E1};
      program.Settings.Bootstrap = true;
      program.Run.Seed = seed;
      program.Run.Threads = 1;
      program.Run.Port = &port;
    }
    std::map<std::string, std::string> Files() const {
      std::map<std::string, std::string> files;
      for (const std::string& name : program.FilesWritten())
        if (name.find("Run record") == std::string::npos) files[name] = ReadFile(name);
      return files;
    }
    void RunIt() {
      try {
        outcome = program.RunButtonClick();
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    TDeaProgram program;
    TRecordingPort port;
    TRunOutcome outcome = TRunOutcome::kChecksFailed;
    std::string error;
  };
  TRun north_alone("north.csv", 11), south_alone("south.csv", 29);
  ASSERT_EQ(north_alone.program.RunButtonClick(), TRunOutcome::kFinished);
  const auto north_files = north_alone.Files();
  ASSERT_EQ(south_alone.program.RunButtonClick(), TRunOutcome::kFinished);
  const auto south_files = south_alone.Files();

  TRun north("north.csv", 11), south("south.csv", 29);
  std::thread other([&] { north.RunIt(); });
  south.RunIt();
  other.join();
  ASSERT_EQ(north.outcome, TRunOutcome::kFinished) << north.error;
  ASSERT_EQ(south.outcome, TRunOutcome::kFinished) << south.error;
  EXPECT_EQ(north.Files(), north_files);
  EXPECT_EQ(south.Files(), south_files);
  EXPECT_EQ(north.port.statuses, north_alone.port.statuses);
  EXPECT_EQ(south.port.statuses, south_alone.port.statuses);
  EXPECT_TRUE(port_.statuses.empty()) << "a run spoke through the test's own port";
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(text)) rows.push_back(SplitCsvItems(line));
  return rows;
}

// An iteration's values are the efficiencies of the observed units against that iteration's
// pseudo units: the projected units of "RadialSet.csv" with their inputs divided by the draws of
// "RandomTheta.csv". Solved here without the Pareto screening, which cannot change them.
TEST_F(Bootstrap, IterationValuesAreEfficienciesAgainstThePseudoUnits) {
  BootParams.Iterations = 20;
  const auto files = RunAndCollect(TRunOutcome::kFinished);
  const auto radial = CsvRows(files.at("RadialSet.csv"));
  const auto theta = CsvRows(files.at("RandomTheta.csv"));
  const auto full = CsvRows(files.at("E1 Boot FullBootest.csv"));
  const int32_t units = 22, inputs = 3, vars = 5;
  for (int32_t k : {1, 20}) {
    TDataset pseudo(units, vars);
    for (int32_t i = 1; i <= units; ++i) {
      const double t = std::stod(theta.at(1 + k).at(i));  // title, header, then "It1", ...
      for (int32_t j = 1; j <= vars; ++j) {
        const double v = std::stod(radial.at(1 + i).at(j));
        pseudo.SetE(i, j, j <= inputs ? v / t : v);
      }
    }
    TDataset observed;
    observed.ReadCSV(std::string(EXAMPLES_DIR) + "/hospitals.csv");
    TDataset obs(units, vars);
    for (int32_t i = 1; i <= units; ++i)
      for (int32_t j = 1; j <= vars; ++j) obs.SetE(i, j, observed.E(i, j));
    auto model = TSolveModel::Setup<TQuantityModel>(vrs, inp, inputs, obs, nullptr, false);
    model->Ref_Data.Assign(pseudo);
    model->Solve();
    ASSERT_EQ(full.at(1 + k).at(0), "iter" + std::to_string(k));
    for (int32_t i = 1; i <= units; ++i)
      EXPECT_NEAR(std::stod(full.at(1 + k).at(i)), model->E.E1(i), 1e-6) << "iteration " << k;
  }
}

// Cancel stops the hand-out of iterations; the reports cover the iterations completed, 1..k, and
// are those of a run asked for k iterations.
TEST_F(Bootstrap, CancelAfterSomeIterations) {
  BootParams.Iterations = 10000;
  BootParams.FullReport = true;
  program_.Run.Threads = 2;
  std::map<std::string, std::string> cancelled;
  {
    TCancelPort port(1);
    TScopedUserPort scope(&port);
    cancelled = RunAndCollect(TRunOutcome::kCancelled);
  }
  const int32_t k = program_.BootCompleted;
  ASSERT_GE(k, 1);
  ASSERT_LT(k, 10000);
  EXPECT_TRUE(program_.BootCancelled);
  const std::string summary = cancelled.at("hospitals Summary vrs inputsaving results.csv");
  const std::string title = " Bootstrap estimates with " + std::to_string(k) + " iterations";
  EXPECT_THAT(summary, HasSubstr("E1 Boot" + title + " (cancelled)\r\n"));

  BootParams.Iterations = k;
  const auto asked = RunAndCollect(TRunOutcome::kFinished);
  EXPECT_EQ(cancelled.at("E1 Boot FullBootest.csv"), asked.at("E1 Boot FullBootest.csv"));
  std::string expected = asked.at("hospitals Summary vrs inputsaving results.csv");
  for (size_t at = expected.find(title + "\r\n"); at != std::string::npos;
       at = expected.find(title + "\r\n", at + 1))
    expected.insert(at + title.size(), " (cancelled)");
  EXPECT_EQ(summary, expected);
}

// Units at the data's edge have no E2 value in some or all iterations under the input DGP (no
// pseudo hospital uses as few doctors as Summit, or as few nurses as North Valley): the
// statistics use the iterations with a value, column N counts them, a row with fewer than half
// keeps only its estimate and N, and warnings name the rows. Without "Draw Files" or "Full
// Iteration Results" the draws are not written.
TEST_F(Bootstrap, IterationsWithoutAValueAreCountedAndNamed) {
  program_.Settings.Include = {MeasureType::E1, MeasureType::E2};
  BootParams.FullReport = false;
  const auto files = RunAndCollect(TRunOutcome::kFinished);
  EXPECT_EQ(files.count("RandomTheta.csv"), 0u);
  EXPECT_EQ(files.count("RadialSet.csv"), 0u);
  const std::string summary = files.at("hospitals Summary vrs inputsaving results.csv");
  const size_t e2 = summary.find("E2 Boot Bootstrap estimates with 40 iterations");
  ASSERT_NE(e2, std::string::npos);
  const std::string e1_table = summary.substr(0, e2), e2_table = summary.substr(e2);
  EXPECT_THAT(e1_table, HasSubstr(",Dif,N\r\n"));
  // Every E1 row has all 40 values, and no warning names E1.
  for (const std::string& line : SplitLines(e1_table.substr(e1_table.find(",Estimate,")))) {
    const std::vector<std::string> cells = SplitCsvItems(line);
    if (cells.size() == 22 && cells[0] != "") {
      EXPECT_EQ(cells[21], "40") << line;
    }
  }
  for (const char* unit : {"\"North Valley\"", "Summit"})
    EXPECT_THAT(e2_table,
                HasSubstr(std::string("\r\n") + unit + ",1" + std::string(20, ',') + "0\r\n"));
  std::string warnings;
  for (const std::string& m : port_.messages) warnings += m + "\n";
  EXPECT_THAT(warnings, HasSubstr("a value in fewer than half of the 40 iterations"));
  EXPECT_THAT(warnings, HasSubstr("E2: North Valley (N = 0)"));
  EXPECT_THAT(warnings, HasSubstr("Summit (N = 0)"));
  EXPECT_THAT(warnings, Not(HasSubstr("E1:")));
}

// The preparation of the draws shows its progress and stops on a cancel: no iteration runs and
// no draws file is left.
TEST_F(Bootstrap, CancelDuringThePreparation) {
  BootParams.Iterations = 1000;
  BootParams.DrawFiles = true;
  struct TPreparationCancel : TRecordingPort {
    void SetProgressIterationLine(const std::string& text) override { lines.push_back(text); }
    bool CancelRequested() override {
      return !lines.empty() && lines.back().rfind("Drawing pseudo-efficiencies: ", 0) == 0;
    }
    std::vector<std::string> lines;
  } port;
  {
    TScopedUserPort scope(&port);
    RunAndCollect(TRunOutcome::kCancelled);
  }
  EXPECT_EQ(program_.BootCompleted, 0);
  EXPECT_THAT(port.lines, ::testing::Contains("Drawing pseudo-efficiencies: 1/1000"));
  EXPECT_FALSE(FileExists("RandomTheta.csv"));
  EXPECT_FALSE(FileExists("E1 Boot FullBootest.csv"));
}

// A cancel before the first iteration: the summary holds the measures but no bootstrap tables.
TEST_F(Bootstrap, CancelBeforeAnyIteration) {
  TCancelPort port(0);
  TScopedUserPort scope(&port);
  const auto files = RunAndCollect(TRunOutcome::kCancelled);
  EXPECT_EQ(program_.BootCompleted, 0);
  const std::string summary = files.at("hospitals Summary vrs inputsaving results.csv");
  EXPECT_THAT(summary, HasSubstr("\r\n\"St Anne\",0.734058055042906,"));
  EXPECT_THAT(summary, Not(HasSubstr("Bootstrap estimates")));
  EXPECT_EQ(files.count("E1 Boot FullBootest.csv"), 0u);
}

// A subsample needs at least max(10, inputs + outputs + 1) units (here 10 of 22 hospitals with 5
// variables); one of all units is the data itself.
TEST_F(Bootstrap, UnusableSampleSharesAreRefused) {
  BootParams.Homogenous = false;
  BootParams.SubSample = true;
  const std::vector<std::pair<double, std::string>> cases = {
      {0.01, "gives subsamples of 0 units: a subsample needs at least 10 units"},
      {0.05,
       "A sample share of 5% of the 22 reference units gives subsamples of 1 unit: a subsample "
       "needs at least 10 units (at least 10, and more than the 5 inputs and outputs); choose a "
       "share of at least 44%"},
      {0.43, "gives subsamples of 9 units"},
      {1.0, "gives subsamples of 22 units: every subsample would be the data itself"},
      {0.98, "gives subsamples of 22 units"}};
  for (const auto& [share, message] : cases) {
    BootParams.SampleShare = share;
    port_.messages.clear();
    EXPECT_EQ(program_.RunButtonClick(), TRunOutcome::kChecksFailed);
    ASSERT_EQ(port_.messages.size(), 1u);
    EXPECT_THAT(port_.messages[0], HasSubstr(message));
    EXPECT_FALSE(FileExists("hospitals Summary vrs inputsaving results.csv"));
  }
}

// A bootstrap that would outgrow the memory is refused before anything is solved, with the need
// and what is available.
TEST_F(Bootstrap, MemoryNeedBeyondWhatIsAvailableIsRefused) {
  BootParams.Iterations = 10000;
  program_.AvailableMemory = [] { return uint64_t{1} << 20; };
  EXPECT_EQ(program_.RunButtonClick(), TRunOutcome::kChecksFailed);
  ASSERT_EQ(port_.messages.size(), 1u);
  EXPECT_THAT(port_.messages[0], HasSubstr("The bootstrap needs about "));
  EXPECT_THAT(port_.messages[0], HasSubstr("but only 1 MB are available"));
  EXPECT_FALSE(FileExists("hospitals vrs inputsaving results.csv"));
  // The need grows with units, measures and iterations: 10,000 units, all 13 measures and 10,000
  // iterations need more than 13 x 10,000 x 10,000 single-precision values.
  program_.Settings.Include = {MeasureType::E1};
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  const uint64_t small = program_.BootstrapMemoryNeed();
  EXPECT_GT(small, uint64_t{3} * 30 * 10000 * 4);
  EXPECT_LT(small, uint64_t{200} << 20);
}

using BootstrapCli = EffscopeCliTest;

TEST_F(BootstrapCli, OptionsOutOfRangeAreUsageErrors) {
  WriteFile("d.csv", "t\n,x-,y+\nu1,1,1\nu2,2,3\nu3,4,4\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--iterations", "19"}, "--iterations takes a whole number from 20 to 10000, not '19'"},
      {{"--iterations", "10001"}, "--iterations takes a whole number from 20 to 10000"},
      {{"--iterations", "2e3"}, "--iterations takes a whole number"},
      {{"--sample-share", "0"}, "--sample-share takes a whole number from 1 to 1000"},
      {{"--smoothing", "1001"}, "--smoothing takes a whole number from 1 to 1000"},
      {{"--seed", "-1"}, "--seed takes a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed takes a whole number from 0 to 4294967295"},
      {{"--procedure", "jackknife"}, "--procedure takes smoothed or subsample"},
      {{"--smoother", "silverman"}, "--smoother takes table or simar-wilson, not 'silverman'"},
      {{"--bandwidth", "0"}, "--bandwidth takes rule, cv or a bandwidth from 0.000001 to 10"},
      {{"--bandwidth", "0.1x"}, "--bandwidth takes rule, cv or a bandwidth"},
      {{"--bandwidth", "nan"}, "--bandwidth takes rule, cv or a bandwidth"},
      {{"--interval-scale", "log"}, "--interval-scale takes score or reciprocal, not 'log'"},
      {{"--bandwidth", "cv"}, "--bandwidth chooses the bandwidth of --smoother simar-wilson"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = {"run", "d.csv", "--bootstrap"};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Run(args), kExitUsage) << message;
    EXPECT_THAT(err_.str(), HasSubstr(message));
  }
  EXPECT_FALSE(FileExists("d Summary vrs inputsaving results.csv"));
  EXPECT_EQ(Run({"--help"}), kExitFinished);
  for (const char* option :
       {"--bootstrap", "--procedure", "--iterations", "--sample-share", "--smoothing", "--smoother",
        "--bandwidth", "--interval-scale", "--full-report", "--draw-files", "--seed"})
    EXPECT_THAT(out_.str(), HasSubstr(option));
  // A usable option with an unusable share for these data is a check failure.
  EXPECT_EQ(
      Run({"run", "d.csv", "--bootstrap", "--procedure", "subsample", "--sample-share", "100"}),
      kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("3 reference units are too few for the subsample bootstrap"));
}

// The run record's command line repeats the run: the same summary, byte for byte.
TEST_F(BootstrapCli, RunRecordRepeatsTheRun) {
  WriteFile("d.csv",
            "t\n,x1,x2,y,g\nu1,1,4,1,1\nu2,2,2,3,2\nu3,4,1,4,1\nu4,4,3.5,3,2\nu5,3,3,2,1\n"
            "u6,2,5,2,2\n");
  ASSERT_EQ(Run({"run", "d.csv", "--input", "x2", "--group-by", "g", "--exclude", "g", "--measures",
                 "E1,E3", "--bootstrap", "--iterations", "25", "--smoothing", "150", "--threads",
                 "2", "--full-report"}),
            kExitFinished)
      << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("d Run record.csv\n"));
  const std::string first = ReadFile("d Summary vrs inputsaving results.csv");
  std::map<std::string, std::string> record;
  for (const std::string& line : SplitLines(ReadFile("d Run record.csv"))) {
    const std::vector<std::string> items = SplitCsvItems(line);
    ASSERT_EQ(items.size(), 2u) << line;
    record[items[0]] = items[1];
  }
  EXPECT_EQ(record["program"], "effscope");
  EXPECT_FALSE(record["version"].empty());
  EXPECT_EQ(record["Seed"], "0");
  EXPECT_NE(record["seed used"], "");
  EXPECT_EQ(record["Smoothing in %"], "150");
  EXPECT_EQ(record["variable g"], "excluded group by");
  std::vector<std::string> args;
  std::istringstream words(record["command line"]);
  for (std::string word; words >> word;) args.push_back(word);
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[0], "effscope");
  args.erase(args.begin());
  ASSERT_EQ(Run(args), kExitFinished) << err_.str();
  EXPECT_EQ(ReadFile("d Summary vrs inputsaving results.csv"), first);
}

// The statistics choices reach the record, its command line and the tidy file, and the command
// line repeats the run; they change the results (a default run would pass the last check).
TEST_F(BootstrapCli, StatisticsChoicesAreRecordedAndRepeat) {
  WriteFile("d.csv",
            "t\n,x1,x2,y\nu1,1,4,1\nu2,2,2,3\nu3,4,1,4\nu4,4,3.5,3\nu5,3,3,2\nu6,2,5,2\n"
            "u7,5,4,3\nu8,3,2,2.5\n");
  auto record_of = [this] {
    std::map<std::string, std::string> record;
    for (const std::string& line : SplitLines(ReadFile("d Run record.csv"))) {
      const std::vector<std::string> items = SplitCsvItems(line);
      if (items.size() == 2) record[items[0]] = items[1];
    }
    return record;
  };
  const std::vector<std::string> base = {"run",         "d.csv",        "--measures", "E1,E2",
                                         "--bootstrap", "--iterations", "40",         "--seed",
                                         "11",          "--tidy",       "t.csv"};
  ASSERT_EQ(Run(base), kExitFinished) << err_.str();
  const std::string table = ReadFile("d Summary vrs inputsaving results.csv");
  std::map<std::string, std::string> record = record_of();
  EXPECT_EQ(record["Smoother"], "Table");
  EXPECT_EQ(record["Interval scale"], "Score");
  EXPECT_THAT(record["command line"], Not(HasSubstr("--smoother")));
  EXPECT_THAT(ReadFile("t.csv"), HasSubstr(",,\"Bootstrap settings\",smoother,table,\r\n"));

  std::vector<std::string> args = base;
  for (const char* word :
       {"--smoother", "simar-wilson", "--bandwidth", "cv", "--interval-scale", "reciprocal"})
    args.push_back(word);
  ASSERT_EQ(Run(args), kExitFinished) << err_.str();
  const std::string chosen = ReadFile("d Summary vrs inputsaving results.csv");
  EXPECT_NE(chosen, table);
  record = record_of();
  EXPECT_EQ(record["Smoother"], "Simar-Wilson");
  EXPECT_EQ(record["Bandwidth"], "cross-validation");
  EXPECT_EQ(record["Interval scale"], "Reciprocal");
  const std::string tidy = ReadFile("t.csv");
  EXPECT_THAT(tidy, HasSubstr(",,\"Bootstrap settings\",smoother,simar-wilson,\r\n"));
  EXPECT_THAT(tidy, HasSubstr(",,\"Bootstrap settings\",bandwidth,cross-validation,0."));
  EXPECT_THAT(tidy, HasSubstr(",,\"Bootstrap settings\",\"interval scale\",reciprocal,\r\n"));
  std::vector<std::string> again;
  std::istringstream words(record["command line"]);
  for (std::string word; words >> word;) again.push_back(word);
  ASSERT_GE(again.size(), 2u);
  again.erase(again.begin());
  ASSERT_EQ(Run(again), kExitFinished) << err_.str();
  EXPECT_EQ(ReadFile("d Summary vrs inputsaving results.csv"), chosen);
}

}  // namespace

namespace {

// Rank 0 of a two-rank job whose other rank passes or fails the checks of the data, and then
// completes its share of the iterations or fails in them.
class TOtherRankCluster : public TBootCluster {
 public:
  TOtherRankCluster(bool checks_pass, bool fails) : checks_pass_(checks_pass), fails_(fails) {}
  int32_t Ranks() const override { return 2; }
  bool AllTrue(bool ok) override { return ok && checks_pass_; }

 protected:
  std::vector<TShareStatus> ExchangeStatus(const TShareStatus& mine) override {
    TShareStatus other;
    other.failed = fails_;
    other.message = fails_ ? "not enough memory" : "";
    return {mine, other};
  }

 private:
  bool checks_pass_;
  bool fails_;
};

}  // namespace

// A job's rank 0 writes no report when another rank failed its checks or its iterations, and
// says which; it ends with the code every rank ends with.
TEST_F(BootstrapCli, AnotherRankThatFailsStopsTheJobWithoutReports) {
  WriteFile("d.csv", "t\n,x1,x2,y\nu1,1,4,1\nu2,2,2,3\nu3,4,1,4\nu4,4,3.5,3\nu5,3,3,2\n");
  struct TCase {
    std::vector<std::string> args;
    bool checks_pass;
    int code;
    std::string message;
    std::string report;
  };
  const std::vector<std::string> run = {"run", "d.csv", "--bootstrap", "--iterations", "30"};
  const std::vector<std::string> test = {"test",    "d.csv",        "--alt-dgp",
                                         "crs:inp", "--iterations", "30"};
  const std::vector<TCase> cases = {
      {run, false, kExitChecksFailed, "failed on another rank",
       "d Summary vrs inputsaving results.csv"},
      {test, false, kExitChecksFailed, "failed on another rank", "S2 Boot Boot.csv"},
      {run, true, kExitFileError,
       "the bootstrap failed on rank 1 of 2: not enough memory; no reports were written",
       "d Summary vrs inputsaving results.csv"},
      {test, true, kExitFileError, "failed on rank 1 of 2: not enough memory", "S2 Boot Boot.csv"},
  };
  for (const TCase& c : cases) {
    TOtherRankCluster cluster(c.checks_pass, true);
    out_.str("");
    err_.str("");
    EXPECT_EQ(RunBatch(c.args, out_, err_, cluster), c.code) << c.message;
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
    EXPECT_FALSE(FileExists(c.report)) << c.report;
  }
}
