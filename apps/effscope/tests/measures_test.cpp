#include <gmock/gmock.h>

#include <cfenv>
#include <cmath>

#include "fixtures.h"

namespace {

using ::testing::ElementsAre;
using M = MeasureType;

TEST(MeasureDependencies, ChosenMeasuresPullInWhatTheyNeed) {
  struct Case {
    TMeasureSet chosen;
    TMeasureSet included;
  };
  const std::vector<Case> cases = {
      {{M::E4}, {M::E1, M::E3, M::E4}},
      {{M::EA}, {M::E1, M::EC, M::EA}},
      {{M::E5}, {M::E2, M::E3, M::E5}},
      {{M::LA}, {M::E3, M::LA}},
      {{M::Eps3}, {M::E1, M::E2, M::Eps3}},
      {{M::Eps2}, {M::E2, M::Eps2}},
      {{M::Slack}, {M::E1, M::Slack}},  // the DGP is input-oriented
      {{}, {}},
  };
  for (const Case& c : cases) {
    TMeasures measures(c.chosen, TDGP{inp, vrs});
    TMeasureSet included;
    for (M MT : kAllMeasures)
      if (measures.GetInclude(MT)) included.insert(MT);
    EXPECT_EQ(included, c.included);
  }
}

class Run : public EffscopeTest {
 protected:
  // u4 (4, 3.5) lies below the frontier of u1 (1, 1), u2 (2, 3), u3 (4, 4).
  void SetUp() override {
    EffscopeTest::SetUp();
    WriteFile("farms.csv", "Farms\n,x-,y+\nu1,1,1\nu2,2,3\nu3,4,4\nu4,4,3.5\n");
    program_.MainModel.OpenDataFile("farms.csv");
  }
  // The models a run with these measures and this DGP sets up, as "scale/orientation" texts.
  std::vector<std::string> ModelsFor(const TMeasureSet& chosen, TDGP dgp) {
    program_.Settings.Include = chosen;
    program_.MainModel.SetDGP(dgp);
    program_.InitialiseGlobals();
    EXPECT_TRUE(program_.PrepareDataSets());
    program_.Measures->SetUpModels(program_);
    std::vector<std::string> slots;
    for (TStype s : {fdh, vrs, nirs, crs})
      for (TSorient o : {add, inp, outp, cost})
        if (program_.SolveModels->fInclude(s, o))
          slots.push_back(StypeString(s) + "/" + SorientString(o));
    return slots;
  }
  TDeaProgram program_;
};

TEST_F(Run, ModelsSetUpPerMeasure) {
  EXPECT_THAT(ModelsFor({M::E4}, {inp, vrs}),
              ElementsAre("vrs/additive_pareto", "vrs/inputsaving", "crs/additive_pareto",
                          "crs/inputsaving"));
  // Under a constant-returns DGP one model serves E1 and E3.
  EXPECT_THAT(ModelsFor({M::E4}, {inp, crs}),
              ElementsAre("crs/additive_pareto", "crs/inputsaving"));
  // The elasticities of a non-vrs DGP come from the vrs models themselves.
  EXPECT_THAT(ModelsFor({M::Eps1}, {inp, nirs}),
              ElementsAre("vrs/additive_pareto", "vrs/inputsaving", "nirs/additive_pareto",
                          "nirs/inputsaving"));
  EXPECT_TRUE(static_cast<TEfficiencyModel*>(program_.SolveModels->Model(vrs, inp))->CalcShadow);
  EXPECT_FALSE(static_cast<TEfficiencyModel*>(program_.SolveModels->Model(nirs, inp))->CalcShadow);
  EXPECT_THAT(ModelsFor({M::LA}, {outp, fdh}), ElementsAre("crs/additive_pareto",
                                                            "crs/outputincreasing"));
  EXPECT_TRUE(
      static_cast<TEfficiencyModel*>(program_.SolveModels->Model(crs, outp))->CalcBigLambda);
  EXPECT_THAT(ModelsFor({}, {inp, vrs}), ElementsAre());
}

// The measures built from other measures, on model results set by hand.
TEST_F(Run, MeasureFormulas) {
  ModelsFor({M::E4, M::E5, M::Eps1, M::Eps2, M::Eps3}, {inp, vrs});
  TSolveModels& models = *program_.SolveModels;
  for (auto [s, o] : {std::pair{vrs, inp}, std::pair{vrs, outp}, std::pair{crs, inp}})
    models.Model(s, o)->InitResults();
  auto& e1 = static_cast<TEfficiencyModel&>(*models.Model(vrs, inp));
  auto& e2 = static_cast<TEfficiencyModel&>(*models.Model(vrs, outp));
  auto& e3 = static_cast<TEfficiencyModel&>(*models.Model(crs, inp));
  // Unit 1: E1 0.8 with u -0.2; E2 0.5 with u 0.4; E3 0.4. Unit 2: efficient in the input model.
  e1.E.SetE1(1, 0.8);
  e1.Shadow.SetE(1, 3, -0.2);
  e2.E.SetE1(1, 0.5);
  e2.Shadow.SetE(1, 3, 0.4);
  e3.E.SetE1(1, 0.4);
  e1.E.SetE1(2, 1);
  e1.Efficient.SetE1(2, true);
  e2.E.SetE1(2, 1);
  e3.E.SetE1(2, 0);
  // Unit 3: E1 0.25, E2 0.5 gives Eps3 = ln 0.5 / ln 0.25 = 0.5.
  e1.E.SetE1(3, 0.25);
  e2.E.SetE1(3, 0.5);
  // Unit 4 on a vertical (horizontal) frontier segment: E1 - u and 1 + u E2 are round-off
  // residues of the solve, so Eps1 is infinite and Eps2 zero, not 5E15 and 2E-16.
  e1.E.SetE1(4, 1);
  e1.Shadow.SetE(4, 3, 1 + 2e-16);
  e2.E.SetE1(4, 0.5);
  e2.Shadow.SetE(4, 3, -2 + 4e-16);
  program_.Measures->Calculate(0, program_);
  auto value = [&](M MT, int i) { return program_.Measures->Measure[static_cast<int>(MT)]->GetValue(0, i); };
  EXPECT_DOUBLE_EQ(value(M::E4, 1), 0.5);
  EXPECT_DOUBLE_EQ(value(M::E5, 1), 0.8);
  EXPECT_DOUBLE_EQ(value(M::Eps1, 1), 0.8);
  EXPECT_DOUBLE_EQ(value(M::Eps2, 1), 1.2);
  EXPECT_DOUBLE_EQ(value(M::Eps3, 3), 0.5);
  EXPECT_TRUE(std::isnan(value(M::Eps3, 2)));
  EXPECT_EQ(value(M::E4, 2), 0);
  EXPECT_EQ(value(M::Eps1, 4), HUGE_VAL);
  EXPECT_EQ(value(M::Eps2, 4), 0);
}

TEST_F(Run, SolvedMeasuresOnTheSmallFarmData) {
  program_.Settings.Include = {M::E1, M::E3, M::LA, M::EA, M::Slack};
  WriteFile("p.csv", "prices\n,x-\nu1,1\nu2,1\nu3,1\nu4,2\n");
  program_.OpenPriceFile("p.csv");
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished);
  EXPECT_THAT(
      program_.FilesWritten(),
      ElementsAre("farms vrs inputsaving results.csv", "farms vrs cost results.csv",
                  "farms crs inputsaving results.csv", "farms Summary vrs inputsaving results.csv",
                  "farms Run record.csv", "farms Run record.sha256"));
  TDataset summary;
  // The summary block starts after the file name, the DGP lines and its empty title line.
  std::vector<std::string> lines = SplitLines(ReadFile("farms Summary vrs inputsaving results.csv"));
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "farms Summary vrs inputsaving results.csv");
  EXPECT_EQ(lines[1], "Data set file: ,farms.csv");
  EXPECT_EQ(lines[2], "DGP ScaleType: ,vrs");
  EXPECT_EQ(lines[3], "DGP radial inefficiency: ,inputsaving");
  EXPECT_EQ(lines[4], "Inputs: ,x-");
  EXPECT_EQ(lines[5], "Outputs: ,y+");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7],
            ",E1,E2,E3,E4,E5,EC,EA,EO,Lambda,Slack,\"Scale elasticity at input efficient\","
            "\"Scale elasticity at output efficient\",\"Scale elasticity as lnE2/lnE1\"");
  // u4: E1 = 0.75 (half u2, half u3); E3 = 3.5/1.5/4 and a crs weight of 3.5/3 on u2; with one
  // input its cost efficiency equals E1, so EA = 1; its vrs projection has no slack.
  std::vector<std::string> u4 = SplitCsvItems(lines[11]);
  ASSERT_EQ(u4.size(), 14u);
  EXPECT_EQ(u4[0], "u4");
  EXPECT_EQ(u4[1], "0.75");
  EXPECT_EQ(u4[2], "0");  // E2 not chosen: a zero column
  EXPECT_NEAR(std::stod(u4[3]), 3.5 / 1.5 / 4, 1e-14);
  EXPECT_NEAR(std::stod(u4[9]), 3.5 / 3, 1e-14);
  EXPECT_NEAR(std::stod(u4[6]), 0.75, 1e-14);
  EXPECT_NEAR(std::stod(u4[7]), 1, 1e-14);
  EXPECT_EQ(u4[10], "0");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13].rfind("Mean,", 0), 0u);
  EXPECT_THAT(port_.statuses,
              ElementsAre("Checking data sets.", "Checking the files to write.",
                          "Running additive model  vrs",
                          "vrs Pareto screening: 3 of 4 units Pareto-efficient",
                          "vrs input-saving: 4 units solved", "vrs cost: 4 units solved",
                          "Running additive model  crs",
                          // The constant-returns screening starts from the vrs-efficient units.
                          "crs Pareto screening: 1 of 3 units Pareto-efficient",
                          "crs input-saving: 4 units solved", "Finished running"));
}

TEST_F(Run, ReferenceSetsAndNoMeasures) {
  program_.Settings.Include = {M::E1, M::E3};
  program_.Settings.ReportReference = true;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished);
  EXPECT_THAT(
      program_.FilesWritten(),
      ElementsAre("farms vrs additive_pareto results.csv", "farms vrs inputsaving results.csv",
                  "farms crs additive_pareto results.csv", "farms crs inputsaving results.csv",
                  "farms Summary vrs inputsaving results.csv", "farms Run record.csv",
                  "farms Run record.sha256"));
  // The crs screening starts from the vrs Pareto set: u4 is gone from it.
  EXPECT_THAT(ReadFile("farms crs additive_pareto results.csv"),
              ::testing::HasSubstr("Pareto-efficient units\r\n,x-,y+\r\nu2,2,3\r\n\r\n"));

  program_.Settings = TRunSettings{};
  program_.Settings.Include.clear();
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished);
  EXPECT_THAT(program_.FilesWritten(),
              ElementsAre("farms Summary vrs inputsaving results.csv", "farms Run record.csv",
                          "farms Run record.sha256"));
  EXPECT_THAT(ReadFile("farms Summary vrs inputsaving results.csv"),
              ::testing::HasSubstr("\r\nu1,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"));
}

// A division by zero inside the run must give a missing value, not a trap, even when the caller
// runs with traps enabled; the caller's setting is back afterwards.
TEST_F(Run, FloatingPointTrapsAreMaskedForTheRunOnly) {
  WriteFile("zero.csv", "t\n,x-,y+\nu1,0,0\nu2,1,1\n");
  program_.MainModel.OpenDataFile("zero.csv");
  program_.Settings.Include = {M::E4};
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  const TRunOutcome outcome = program_.RunButtonClick();
  const int enabled = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  ASSERT_EQ(outcome, TRunOutcome::kFinished);
  EXPECT_EQ(enabled, FE_DIVBYZERO | FE_INVALID);
  std::vector<std::string> lines = SplitLines(ReadFile("zero Summary vrs inputsaving results.csv"));
  std::vector<std::string> u1 = SplitCsvItems(lines[8]);
  EXPECT_EQ(u1[0], "u1");
  EXPECT_EQ(u1[4], "");  // E4 = E3 / E1 = 0 / 0 is missing
}

TEST_F(Run, FailedChecksWriteNoSummary) {
  for (TVariables& row : program_.MainModel.VarArray) row.Role = TRole::Output;
  EXPECT_EQ(program_.RunButtonClick(), TRunOutcome::kChecksFailed);
  EXPECT_THAT(port_.messages, ElementsAre("No inputs"));
  EXPECT_FALSE(FileExists("farms Summary vrs inputsaving results.csv"));
  EXPECT_EQ(program_.SolveModels, nullptr);  // the run's objects are released
}

}  // namespace
