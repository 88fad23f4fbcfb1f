// The model specification test: the main model (H0) against an alternate one.
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "effscope/cli/RunBatch.h"
#include "fixtures.h"
#include "shared/testkit/TestPorts.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kMain = "Main Boot Boot.csv";
constexpr const char* kAlt = "Alt Boot Boot.csv";
constexpr const char* kS2 = "S2 Boot Boot.csv";
constexpr const char* kSummary = "hospitals Test Summary.csv";

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(text)) rows.push_back(SplitCsvItems(line));
  return rows;
}

TVariables& Variable(TModelFrame& frame, const std::string& name) {
  for (TVariables& row : frame.VarArray)
    if (row.Name == name) return row;
  throw std::runtime_error("no variable " + name);
}

// The hospitals (3 inputs, 2 outputs, region excluded), crs input-saving as H0.
class ModelTest : public EffscopeTest {
 protected:
  void SetUp() override {
    EffscopeTest::SetUp();
    saved_ = BootParams;
    program_.MainModel.OpenDataFile(std::string(EXAMPLES_DIR) + "/hospitals.csv");
    Variable(program_.MainModel, "region").Role = TRole::Excluded;
    program_.MainModel.SetDGP({inp, crs});
    program_.OpenTest();
    BootParams = TBootParameters{};
    BootParams.Iterations = 20;
    program_.Run.Seed = 777;
    BootParams.FullReport = true;
  }
  void TearDown() override {
    BootParams = saved_;
    EffscopeTest::TearDown();
  }
  void UseSubsample() {
    BootParams.Homogenous = false;
    BootParams.SubSample = true;
    BootParams.SampleShare = 0.7;
  }
  // Tests and returns the files written (the run record left out) with their contents; the files
  // are removed afterwards.
  std::map<std::string, std::string> TestAndCollect(TRunOutcome expected) {
    EXPECT_EQ(program_.TestBtnClick(), expected);
    std::map<std::string, std::string> files;
    for (const std::string& name : program_.FilesWritten()) {
      if (name.find("Run record") == std::string::npos) files[name] = ReadFile(name);
      std::filesystem::remove(name);
    }
    return files;
  }
  // Every value of a report, on the data (k = 0) and in every iteration, for the unit rows.
  template <class Check>
  void ForEachValue(int which, Check check) {
    const TBootReport& report = *program_.TestReport(which);
    for (int32_t k = 0; k <= report.Iterations(); ++k)
      for (int32_t i = 1; i <= report.mNet + program_.n_AU; ++i) check(k, i, report.GetValue(k, i));
  }
  TDeaProgram program_;
  TBootParameters saved_;
};

// Identical models: S2 is 1 for every unit and average unit, on the data and in every iteration,
// with either procedure (the subsample's units are the same units in both models). The files
// hold one row per unit and average unit, then the summary rows.
TEST_F(ModelTest, IdenticalModelsGiveS2OfOneEverywhere) {
  program_.Settings.AverageUnit = true;
  for (const bool subsample : {false, true}) {
    if (subsample) UseSubsample();
    const auto files = TestAndCollect(TRunOutcome::kFinished);
    int values = 0;
    ForEachValue(2, [&](int32_t k, int32_t i, double s2) {
      EXPECT_EQ(s2, 1.0) << "iteration " << k << " row " << i;
      ++values;
    });
    EXPECT_EQ(values, 21 * 23);
    // The main model's values do change between iterations: the test is not vacuous.
    bool moved = false;
    ForEachValue(0, [&](int32_t k, int32_t i, double e) {
      moved = moved || (k > 0 && e != program_.TestReport(0)->GetValue(0, i));
    });
    EXPECT_TRUE(moved);
    for (const char* name : {kMain, kAlt, kS2, kSummary, "Main Boot FullBootest.csv",
                             "Alt Boot FullBootest.csv", "S2 Boot FullBootest.csv"})
      EXPECT_EQ(files.count(name), 1u) << name;
    const auto rows = CsvRows(files.at(kS2));
    ASSERT_EQ(rows.size(), 2u + 22 + 1 + 7);  // title, header, units, "AU", summaries
    EXPECT_EQ(SplitLines(files.at(kS2))[0],
              "hospitals S2 statistic BootstrappedS2 Boot Bootstrap estimates with 20 iterations");
    EXPECT_EQ(rows[2][0], "St Anne");
    EXPECT_EQ(rows.back()[0], "Max");
    // Without bias correction the corrected estimate is the bootstrap mean, 1.
    EXPECT_EQ(rows[2][1], "1");
    EXPECT_EQ(rows[2][2], "1");
    EXPECT_EQ(SplitLines(files.at(kMain))[0],
              "hospitals Main BootstrappedMain Boot Bootstrap estimates with 20 iterations");
  }
}

// crs against vrs: the crs efficiency never exceeds the vrs one, on the data and in every
// iteration. The summary records both models' DGPs in the system's words.
TEST_F(ModelTest, SummaryNamesBothDGPs) {
  program_.AlternateModel.SetDGP({inp, vrs});
  TestAndCollect(TRunOutcome::kFinished);
  ForEachValue(2,
               [](int32_t k, int32_t i, double s2) { EXPECT_LE(s2, 1 + 1e-6) << k << " " << i; });
  Variable(program_.AlternateModel, "beds-").Role = TRole::Excluded;
  const auto files = TestAndCollect(TRunOutcome::kFinished);
  const std::string summary = files.at(kSummary);
  EXPECT_THAT(summary, HasSubstr("hospitals Test Summary\r\n\r\nNull hypthesis model DGP:\r\n"));
  EXPECT_THAT(summary, HasSubstr("DGP ScaleType: ,crs\r\nDGP radial inefficiency: ,inputsaving\r\n"
                                 "Inputs: ,doctors-,nurses-,beds-\r\n"));
  EXPECT_THAT(summary, HasSubstr("\r\n\r\nAlternate hypthesis model DGP:\r\n"));
  EXPECT_THAT(summary, HasSubstr("DGP ScaleType: ,vrs\r\nDGP radial inefficiency: ,inputsaving\r\n"
                                 "Inputs: ,doctors-,nurses-\r\n"));
}

// A variable only the alternate model uses (beds) keeps its observed values in the alternate
// reference data of every iteration: each iteration's alternate efficiencies are those against
// the pseudo units of "RadialSet.csv" / "RandomTheta.csv" with the observed beds beside them.
TEST_F(ModelTest, AlternateOnlyVariableKeepsItsObservedValues) {
  Variable(program_.MainModel, "beds-").Role = TRole::Excluded;
  program_.OpenTest();
  Variable(program_.AlternateModel, "beds-").Role = TRole::Input;
  const auto files = TestAndCollect(TRunOutcome::kFinished);
  const auto radial = CsvRows(files.at("RadialSet.csv"));  // doctors, nurses, in-, outpatients
  const auto theta = CsvRows(files.at("RandomTheta.csv"));
  const auto full = CsvRows(files.at("Alt Boot FullBootest.csv"));
  TDataset observed;
  observed.ReadCSV(std::string(EXAMPLES_DIR) + "/hospitals.csv");
  const int32_t units = 22;
  TDataset obs(units, 5);  // doctors, nurses, beds, inpatients, outpatients
  for (int32_t i = 1; i <= units; ++i)
    for (int32_t j = 1; j <= 5; ++j) obs.SetE(i, j, observed.E(i, j));
  for (int32_t k : {1, 7, 20}) {
    TDataset pseudo(units, 5);
    for (int32_t i = 1; i <= units; ++i) {
      const double t = std::stod(theta.at(1 + k).at(i));
      const auto& row = radial.at(1 + i);
      pseudo.SetE(i, 1, std::stod(row.at(1)) / t);
      pseudo.SetE(i, 2, std::stod(row.at(2)) / t);
      pseudo.SetE(i, 3, observed.E(i, 3));
      pseudo.SetE(i, 4, std::stod(row.at(3)));
      pseudo.SetE(i, 5, std::stod(row.at(4)));
    }
    auto model = TSolveModel::Setup<TQuantityModel>(crs, inp, 3, obs, nullptr, false);
    model->Ref_Data.Assign(pseudo);
    model->Solve();
    ASSERT_EQ(full.at(1 + k).at(0), "iter" + std::to_string(k));
    for (int32_t i = 1; i <= units; ++i)
      EXPECT_NEAR(std::stod(full.at(1 + k).at(i)), model->E.E1(i), 1e-6) << "iteration " << k;
  }
  // A further input can only raise a unit's efficiency against the same reference units: with
  // either procedure S2 <= 1 in every iteration.
  for (const bool subsample : {false, true}) {
    if (subsample) UseSubsample();
    TestAndCollect(TRunOutcome::kFinished);
    ForEachValue(2, [&](int32_t k, int32_t i, double s2) {
      EXPECT_LE(s2, 1 + 1e-6) << (subsample ? "subsample " : "smoothed ") << k << " " << i;
    });
  }
}

// Only the main model shapes the pseudo data: with the same seed, another alternate DGP leaves
// the draws, the projected units and the main model's values as they were, and changes the
// alternate model's.
TEST_F(ModelTest, AlternateDGPLeavesThePseudoDataUnchanged) {
  program_.AlternateModel.SetDGP({inp, vrs});
  const auto first = TestAndCollect(TRunOutcome::kFinished);
  program_.AlternateModel.SetDGP({outp, fdh});
  const auto second = TestAndCollect(TRunOutcome::kFinished);
  for (const char* name : {"RadialSet.csv", "RandomTheta.csv", kMain, "Main Boot FullBootest.csv"})
    EXPECT_EQ(first.at(name), second.at(name)) << name;
  EXPECT_NE(first.at(kAlt), second.at(kAlt));
  EXPECT_NE(first.at(kS2), second.at(kS2));
}

// With an observation file the fronts come from the reference data measured against itself, as
// in a run (the observed units' efficiencies belong to other units); the reports have one row per
// observed unit.
TEST_F(ModelTest, ObservationFileFrontsFromTheReferenceData) {
  WriteFile("obs.csv",
            "three\nHospital,outpatients+,inpatients+,doctors-,nurses-,beds-,region\n"
            "A,9000,2500,60,130,210,1\nB,12000,3300,70,150,260,2\nC,7000,1800,40,100,150,1\n");
  program_.OpenObservationFile("obs.csv");
  const auto files = TestAndCollect(TRunOutcome::kFinished);
  TDataset data;
  data.ReadCSV(std::string(EXAMPLES_DIR) + "/hospitals.csv");
  TDataset ref(22, 5);
  for (int32_t i = 1; i <= 22; ++i)
    for (int32_t j = 1; j <= 5; ++j) ref.SetE(i, j, data.E(i, j));
  auto model = TSolveModel::Setup<TQuantityModel>(crs, inp, 3, ref, nullptr, false);
  model->Solve();
  const auto radial = CsvRows(files.at("RadialSet.csv"));
  ASSERT_GE(radial.size(), 2u + 22);
  for (int32_t i = 1; i <= 22; ++i)
    EXPECT_NEAR(std::stod(radial.at(1 + i).at(1)), data.E(i, 1) * model->E.E1(i), 1e-9) << i;
  const auto s2 = CsvRows(files.at(kS2));
  ASSERT_EQ(s2.size(), 2u + 3 + 7);
  EXPECT_EQ(s2[2][0], "A");
  ForEachValue(2, [](int32_t k, int32_t i, double v) { EXPECT_EQ(v, 1.0) << k << " " << i; });
}

// Cancel stops the test between iterations: the reports cover the iterations completed and say
// so; a cancel before the first iteration writes the summary but no reports.
TEST_F(ModelTest, Cancel) {
  BootParams.Iterations = 10000;
  program_.Run.Threads = 2;
  {
    TCancelPort port(1);
    TScopedUserPort scope(&port);
    const auto files = TestAndCollect(TRunOutcome::kCancelled);
    const int32_t k = program_.BootCompleted;
    ASSERT_GE(k, 1);
    ASSERT_LT(k, 10000);
    EXPECT_THAT(files.at(kS2), HasSubstr("Bootstrap estimates with " + std::to_string(k) +
                                         " iterations (cancelled)\r\n"));
    EXPECT_EQ(program_.TestReport(2)->Iterations(), k);
  }
  {
    TCancelPort port(0);
    TScopedUserPort scope(&port);
    const auto files = TestAndCollect(TRunOutcome::kCancelled);
    EXPECT_EQ(program_.BootCompleted, 0);
    EXPECT_EQ(files.count(kS2), 0u);
    EXPECT_EQ(files.count(kSummary), 1u);
  }
}

// A preparation that fails shows its warnings and writes nothing.
TEST_F(ModelTest, FailedPreparationWritesNothing) {
  struct TCase {
    const char* what;
    std::function<void(TDeaProgram&)> change;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {"no alternate output",
       [](TDeaProgram& p) {
         for (TVariables& row : p.AlternateModel.VarArray)
           if (row.Role == TRole::Output) row.Role = TRole::Excluded;
       },
       "No outputs"},
      {"no alternate input",
       [](TDeaProgram& p) {
         for (TVariables& row : p.AlternateModel.VarArray)
           if (row.Role == TRole::Input) row.Role = TRole::Excluded;
       },
       "No inputs"},
      {"every alternate input fixed",
       [](TDeaProgram& p) {
         for (TVariables& row : p.AlternateModel.VarArray)
           if (row.Role == TRole::Input) row.Fixed = true;
       },
       "Every input of the alternate model is fixed"},
      {"no main output",
       [](TDeaProgram& p) {
         for (TVariables& row : p.MainModel.VarArray)
           if (row.Role == TRole::Output) row.Role = TRole::Excluded;
       },
       "No outputs"},
  };
  for (const TCase& c : cases) {
    program_.MainModel.OpenDataFile(std::string(EXAMPLES_DIR) + "/hospitals.csv");
    Variable(program_.MainModel, "region").Role = TRole::Excluded;
    program_.OpenTest();
    c.change(program_);
    port_.messages.clear();
    EXPECT_EQ(program_.TestBtnClick(), TRunOutcome::kChecksFailed) << c.what;
    ASSERT_EQ(port_.messages.size(), 1u) << c.what;
    EXPECT_THAT(port_.messages[0], HasSubstr(c.message)) << c.what;
    EXPECT_TRUE(program_.FilesWritten().empty());
    EXPECT_TRUE(std::filesystem::is_empty(".")) << c.what;
  }
}

using ModelTestCli = EffscopeCliTest;

// `effscope test`: the alternate options, the files the same for any thread count, and the run
// record's command line repeating the test.
TEST_F(ModelTestCli, TestOnTheCommandLine) {
  const std::string data = std::string(EXAMPLES_DIR) + "/hospitals.csv";
  const std::vector<std::string> args = {
      "test",      data,      "--exclude",   "region",    "--dgp",          "crs:inp",
      "--alt-dgp", "vrs:inp", "--alt-fixed", "beds-",     "--iterations",   "20",
      "--seed",    "99",      "--procedure", "subsample", "--sample-share", "80"};
  std::map<std::string, std::string> first;
  for (const char* threads : {"1", "2"}) {
    std::vector<std::string> with_threads = args;
    with_threads.insert(with_threads.end(), {"--threads", threads});
    ASSERT_EQ(Run(with_threads), kExitFinished) << err_.str();
    std::map<std::string, std::string> files;
    for (const std::string& line : SplitLines(out_.str()))
      if (line.find("Run record") == std::string::npos) files[line] = ReadFile(line);
    if (first.empty())
      first = files;
    else
      EXPECT_EQ(files, first);
  }
  EXPECT_EQ(first.size(), 4u);  // three reports and the summary
  EXPECT_THAT(first.at(kSummary), HasSubstr("DGP ScaleType: ,vrs"));
  std::map<std::string, std::string> record;
  for (const std::string& line : SplitLines(ReadFile("hospitals Run record.csv"))) {
    const std::vector<std::string> items = SplitCsvItems(line);
    ASSERT_EQ(items.size(), 2u) << line;
    record[items[0]] = items[1];
  }
  EXPECT_EQ(record["alternate variable beds-"], "input fixed");
  EXPECT_EQ(record["alternate DGP"], "vrs:inp");
  std::vector<std::string> again;
  std::istringstream words(record["command line"]);
  for (std::string word; words >> word;) again.push_back(word);
  ASSERT_GE(again.size(), 2u);
  EXPECT_EQ(again[1], "test");
  again.erase(again.begin());
  ASSERT_EQ(Run(again), kExitFinished) << err_.str();
  EXPECT_EQ(ReadFile(kS2), first.at(kS2));
}

TEST_F(ModelTestCli, ErrorsAndHelp) {
  WriteFile("d.csv", "t\n,x-,y+,z+\nu1,1,1,2\nu2,2,3,1\nu3,4,4,4\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"test", "d.csv", "--measures", "E2"}, "--measures is an option of run, not of test"},
      {{"test", "d.csv", "--bootstrap"}, "--bootstrap is an option of run, not of test"},
      {{"run", "d.csv", "--alt-input", "x-"}, "--alt-input is an option of test, not of run"},
      {{"test", "d.csv", "--alt-output", "w"}, "--alt-output: the data file has no variable named"},
      {{"test", "d.csv", "--alt-dgp", "vrs"}, "--alt-dgp takes SCALE:ORIENT"},
      {{"test"}, "test needs a DATAFILE"},
  };
  for (const auto& [args, message] : usage) {
    EXPECT_EQ(Run(args), kExitUsage) << message;
    EXPECT_THAT(err_.str(), HasSubstr(message));
  }
  EXPECT_EQ(
      Run({"test", "d.csv", "--alt-exclude", "y+", "--alt-exclude", "z+", "--iterations", "20"}),
      kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("No outputs"));
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(FileExists("d Test Summary.csv"));
  // A variable only the alternate model uses is checked as the main model's are.
  WriteFile("n.csv", "t\n,x-,y+,z+\nu1,1,1,-2\nu2,2,3,1\nu3,4,4,4\n");
  EXPECT_EQ(Run({"test", "n.csv", "--exclude", "z+", "--alt-output", "z+", "--iterations", "20"}),
            kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("Output z+ of unit u1 is -2 in the data file n.csv"));
  EXPECT_EQ(Run({"--help"}), kExitFinished);
  for (const char* option : {"effscope test DATAFILE", "--alt-input", "--alt-output",
                             "--alt-exclude", "--alt-fixed", "--alt-not-fixed", "--alt-dgp"})
    EXPECT_THAT(out_.str(), HasSubstr(option));
}

}  // namespace
