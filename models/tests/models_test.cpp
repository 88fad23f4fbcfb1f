#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "effsolve.h"
#include "model_fixtures.h"
#include "models/SolveStatus.h"
#include "test_support.h"

namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

TEST(TextForms, ScaleTypesAndOrientations) {
  EXPECT_EQ(StypeString(fdh), "fdh");
  EXPECT_EQ(StypeString(vrs), "vrs");
  EXPECT_EQ(StypeString(nirs), "nirs");
  EXPECT_EQ(StypeString(crs), "crs");
  EXPECT_EQ(StypeString(static_cast<TStype>(7)), "");
  EXPECT_EQ(SorientString(add), "additive_pareto");
  EXPECT_EQ(SorientString(inp), "inputsaving");
  EXPECT_EQ(SorientString(outp), "outputincreasing");
  EXPECT_EQ(SorientString(cost), "cost");
  EXPECT_EQ(SorientString(static_cast<TSorient>(9)), "");
}

// The status lines say in words what a solve did: how many units have a value and why the
// others do not.
TEST(SolveStatus, SolvesAndScreeningsInWords) {
  const TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {4, 4}, {4, 3.5}});
  auto model = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, false);
  model->Solve();
  EXPECT_EQ(SolveStatusText("vrs " + OrientWords(inp), *model), "vrs input-saving: 4 units solved");
  auto pareto = TSolveModel::Setup<TParetoModel>(vrs, add, 1, data, nullptr, false);
  pareto->Solve();
  EXPECT_EQ(ScreeningStatusText(*pareto), "vrs Pareto screening: 3 of 4 units Pareto-efficient");

  // A unit producing more than any reference unit has no input-saving programme.
  const TDataset outside = MakeSet(1, {{1, 1}, {3, 10}});
  const TDataset reference = MakeSet(1, {{1, 1}, {2, 3}});
  auto beyond = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, outside, nullptr, false);
  beyond->Ref_Data.Assign(reference);
  beyond->Solve();
  EXPECT_EQ(SolveStatusText("vrs input-saving", *beyond),
            "vrs input-saving: 1 of 2 units solved; 1 infeasible");

  // The other outcomes, as the solver reports them unit by unit.
  struct Case {
    std::vector<int32_t> statuses;  // a unit with status 0 or 4 has a value
    int32_t code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{0, 2, 3, 0},
       EFFSOLVE_FAILED_UNITS | EFFSOLVE_INVALID_DATA,
       "crs output-increasing: 2 of 4 units solved; 1 not certified by the solver; 1 with "
       "unusable data"},
      {{0, 4, 4, 0},
       EFFSOLVE_SECOND_STAGE_FAILED | EFFSOLVE_LAMBDA_TRUNCATED,
       "crs output-increasing: 4 units solved; the slacks of 2 units could not be maximised; the "
       "reference weights were cut short"},
      {{0, 0, 0, 0},
       EFFSOLVE_OUT_OF_MEMORY,
       "crs output-increasing: the solver ran out of memory; no unit was solved"},
  };
  for (const Case& c : cases) {
    auto x = TSolveModel::Setup<TQuantityModel>(crs, outp, 1, data, nullptr, false);
    x->Solve();
    x->ResultCode = c.code;
    for (int32_t i = 1; i <= 4; ++i) {
      const int32_t status = c.statuses[static_cast<size_t>(i - 1)];
      x->UnitStatus.SetE1(i, status);
      if (status != 0 && status != 4) x->E.SetE1(i, std::nan(""));
    }
    EXPECT_EQ(SolveStatusText("crs " + OrientWords(outp), *x), c.text);
  }
  // A value withdrawn after the solve (a unit whose inputs cost nothing) counts too.
  model->E.SetE1(3, std::nan(""));
  EXPECT_EQ(SolveStatusText("vrs cost", *model),
            "vrs cost: 3 of 4 units solved; 1 without a value");
}

TEST(SolveModel, WorkSpaceArgument) {
  EXPECT_EQ(TQuantityModel(vrs, 3, 2, 100).mem, 4000);
  EXPECT_EQ(TQuantityModel(vrs, 3, 2, 10000).mem, 10002);
  EXPECT_EQ(TQuantityModel(vrs, 3, 2, 10000).hWnd, -2);
}

TEST(SolveModel, SetupWithAverageUnitAndCostWeightedPrices) {
  TDataset data = MakeSet(1, {{1, 5}, {2, 5}, {3, 5}, {6, 5}});
  TDataset prices = MakeSet(1, {{1}, {1}, {1}, {4}});
  auto model = TSolveModel::Setup<TCostModel>(vrs, cost, 1, data, &prices, true);
  EXPECT_EQ(model->n_obs(), 5);
  EXPECT_TRUE(model->AUIncluded);
  EXPECT_EQ(model->CaseNames.back(), "AU");
  EXPECT_EQ(model->Obs_Data.E(5, 1), 3);
  EXPECT_EQ(model->Title, "test data");
  // (1 + 2 + 3 + 24) / (4 x 3)
  EXPECT_DOUBLE_EQ(model->Prices.E(5, 1), 30.0 / 12);
  EXPECT_EQ(model->Prices.E(4, 1), 4);
  auto plain = TSolveModel::Setup<TQuantityModel>(crs, outp, 1, data, nullptr, false);
  EXPECT_EQ(plain->n_obs(), 4);
  EXPECT_EQ(plain->Sorient(), "outputincreasing");
  EXPECT_EQ(plain->n_outp(), 1);
}

TEST(Lambda, RecordsReadAsASparseMatrix) {
  TLambda lambda(3, 4, 5);
  EXPECT_EQ(lambda.Count(), 5);  // the capacity handed to the solver
  TSparseDoubleRecord* records = lambda.MA();
  records[0] = {0, 1, 0.5};
  records[1] = {0, 3, 0.5};
  records[2] = {2, 1, 1.0};
  *lambda.CountAddress() = 3;  // as the solver leaves it
  EXPECT_EQ(lambda.GetE(1, 4), 0.5);
  EXPECT_EQ(lambda.GetE(2, 2), 0);  // a unit without records
  EXPECT_EQ(lambda.GetE(3, 3), 0);  // a reference unit the unit does not use
  TBooleanVector eff(4);
  lambda.SetEfficient(eff);
  EXPECT_FALSE(eff.E1(1));
  EXPECT_TRUE(eff.E1(2));
  EXPECT_TRUE(eff.E1(4));
  TDataset square = lambda.Square();
  EXPECT_EQ(square.m(), 3);
  EXPECT_EQ(square.E(3, 2), 1);
  TDataset compact = lambda.TransformLambda(eff);
  EXPECT_EQ(compact.n(), 2);
  EXPECT_THAT(Values(compact), ElementsAre(0.5, 0.5, 0, 0, 1, 0, 0, 0));  // one row per flag
}

using ModelFiles = ScratchFolderTest;

TEST_F(ModelFiles, ResultsFileHeaderAndBlocks) {
  TDataset data = MakeSet(1, {{2, 2}, {1, 1}, {4, 4}});
  auto model = TSolveModel::Setup<TQuantityModel>(crs, inp, 1, data, nullptr, false);
  model->fixed.Dim(2);
  model->Solve();
  EXPECT_EQ(model->WriteResults("farms", true), "farms crs inputsaving results.csv");
  const std::string expected =
      "test data\r\nScaleType: ,crs\r\nOrient: ,inputsaving\r\nInputs: ,x1\r\nOutputs: ,y1\r\n"
      "Fixed: \r\nEfficiency\r\n,E\r\nu1,1\r\nu2,1\r\nu3,1\r\n\r\nMean,1\r\nSD,0\r\nCount,3\r\n"
      "Median,1\r\nGeoMean,1\r\nMin,1\r\nMax,1\r\n";
  EXPECT_EQ(ReadFile("farms crs inputsaving results.csv"), expected);

  // A model without outputs still writes the "Outputs: " line.
  TDataset inputs_only = MakeSet(2, {{1, 2}});
  auto pareto = TSolveModel::Setup<TParetoModel>(vrs, add, 2, inputs_only, nullptr, false);
  pareto->WriteResults("p.csv", false);
  EXPECT_THAT(ReadFile("p.csv"), ::testing::HasSubstr("Inputs: ,x1,x2\r\nOutputs: \r\n"));
  // No Pareto-efficient units: the block keeps its name and headers.
  EXPECT_THAT(ReadFile("p.csv"), ::testing::HasSubstr("Pareto-efficient units\r\n,x1,x2\r\n\r\n"));
  EXPECT_THROW(model->WriteResults("no/such/folder/r.csv", false), EInOutError);
}

TEST(Pareto, FreeDisposalScreeningKeepsDuplicatesAndDropsDominated) {
  // u2 dominates u1; u3 and u4 are equal; u5 produces less than u3 with the same input.
  TDataset data = MakeSet(1, {{2, 1}, {1, 1}, {3, 4}, {3, 4}, {3, 3}, {5, 5}});
  auto model = TSolveModel::Setup<TParetoModel>(fdh, add, 1, data, nullptr, false);
  EXPECT_EQ(model->Solve(), 1);
  EXPECT_EQ(model->n_refp, 4);
  std::vector<int32_t> units;
  for (int k = 1; k <= model->n_refp; ++k) units.push_back(model->punits.E1(k));
  EXPECT_THAT(units, ElementsAre(1, 2, 3, 5));
  TDataset set = model->ParetoSet();
  EXPECT_EQ(set.CaseNames, (TNameList{"u2", "u3", "u4", "u6"}));
  EXPECT_EQ(set.FileName, "np_add.csv");
}

TEST(Pareto, AdditiveScreeningThroughTheSolver) {
  // Under vrs u3 = (3, 2) is dominated by the mix of u2 and u4; under crs only the best ratio
  // survives.
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {3, 2}, {4, 4}});
  struct Case {
    TStype st;
    std::vector<bool> efficient;
  };
  for (const Case& c : std::vector<Case>{{vrs, {true, true, false, true}},
                                         {crs, {false, true, false, false}},
                                         {nirs, {false, true, false, true}}}) {
    auto model = TSolveModel::Setup<TParetoModel>(c.st, add, 1, data, nullptr, false);
    model->Solve();
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(model->Efficient.E1(i), c.efficient[i - 1]) << StypeString(c.st) << " u" << i;
  }
}

// Catches a dominance-only screening that drops an efficient unit (or keeps a dominated one),
// and one that changes an efficiency measured against the kept units: u3 = (3, 3.2) lies below
// the vrs frontier (3.5 at x = 3) but no single unit dominates it, so it stays; u5 = (4, 3) is
// dominated by u4.
TEST(Pareto, DominanceOnlyKeepsEveryEfficientUnit) {
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {3, 3.2}, {4, 4}, {4, 3}});
  for (TStype st : {vrs, nirs, crs}) {
    auto exact = TSolveModel::Setup<TParetoModel>(st, add, 1, data, nullptr, false);
    auto quick = TSolveModel::Setup<TParetoModel>(st, add, 1, data, nullptr, false);
    quick->DominanceOnly = true;
    exact->Solve();
    quick->Solve();
    for (int i = 1; i <= 5; ++i) {
      if (exact->Efficient.E1(i)) {
        EXPECT_TRUE(quick->Efficient.E1(i)) << StypeString(st) << " u" << i;
      }
    }
    EXPECT_EQ(quick->ParetoSet().CaseNames, (TNameList{"u1", "u2", "u3", "u4"}));
    for (TSorient so : {inp, outp}) {
      std::vector<double> e[2];
      for (int k = 0; k < 2; ++k) {
        auto model = TSolveModel::Setup<TQuantityModel>(st, so, 1, data, nullptr, false);
        model->Ref_Data.Assign((k == 0 ? exact : quick)->ParetoSet());
        model->Solve();
        e[k] = Values(model->E);
      }
      for (size_t i = 0; i < e[0].size(); ++i)
        EXPECT_NEAR(e[1][i], e[0][i], 1e-14) << StypeString(st) << " " << SorientString(so);
    }
  }
}

// The worked scale-elasticity example: reference units (1,1), (2,3), (4,4) under vrs.
TEST(Quantity, EfficienciesAndConvexityDualsOfTheWorkedExample) {
  struct Case {
    TSorient so;
    double x, y, e, u;
  };
  const std::vector<Case> cases = {{inp, 4, 3.5, 0.75, -1},
                                   {inp, 2, 2, 0.75, 0.25},
                                   {outp, 3, 2, 4.0 / 7, -1},
                                   {outp, 1.5, 1, 0.5, 1}};
  TDataset reference = MakeSet(1, {{1, 1}, {2, 3}, {4, 4}});
  for (const Case& c : cases) {
    TDataset unit = MakeSet(1, {{c.x, c.y}});
    auto model = TSolveModel::Setup<TQuantityModel>(vrs, c.so, 1, unit, nullptr, false);
    model->Ref_Data.Assign(reference);
    model->RefCaseNames = reference.CaseNames;
    model->ReportShadow = true;
    model->Solve();
    EXPECT_NEAR(model->E.E1(1), c.e, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(model->Shadow.E(1, 3), c.u, 1e-12) << c.x << "," << c.y;
  }
}

TEST(Quantity, FrontierUnitsAreExactlyEfficientAndFlagged) {
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {4, 4}, {4, 3.5}});
  for (TStype st : {fdh, vrs, nirs, crs}) {
    auto model = TSolveModel::Setup<TQuantityModel>(st, inp, 1, data, nullptr, false);
    model->Solve();
    EXPECT_EQ(model->E.E1(2), 1.0) << StypeString(st);
    EXPECT_TRUE(model->Efficient.E1(2));
    // (4, 3.5) is inside the convex hull, but no single unit makes 3.5 with less input.
    EXPECT_EQ(model->Efficient.E1(4), st == fdh);
  }
  // The weights flag the reference units when they are reported against the units themselves.
  auto model = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, false);
  model->ReportLambda = true;
  model->Solve();
  TDataset lambda = *model->LambdaSet();
  EXPECT_EQ(lambda.VarNames, (TNameList{"u1", "u2", "u3"}));
  EXPECT_THAT(Values(lambda.Row(4)), ElementsAre(0, DoubleNear(0.5, 1e-12), DoubleNear(0.5, 1e-12)));
}

TEST(Quantity, FreeDisposalHullByEnumeration) {
  // Input orientation: u3 (3, 2) is covered by u2 (2, 3): theta = 2/3. Output: phi = 3/2.
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {3, 2}});
  auto input = TSolveModel::Setup<TQuantityModel>(fdh, inp, 1, data, nullptr, false);
  input->Solve();
  EXPECT_THAT(Values(input->E), ElementsAre(1, 1, DoubleNear(2.0 / 3, 1e-15)));
  auto output = TSolveModel::Setup<TQuantityModel>(fdh, outp, 1, data, nullptr, false);
  output->ReportShadow = true;
  output->Solve();
  EXPECT_NEAR(output->E.E1(3), 2.0 / 3, 1e-15);
  EXPECT_TRUE(std::isnan(output->Shadow.E(3, 1)));  // no duals without a programme
}

TEST(Cost, CostEfficiencyAndOptimalInputs) {
  // Unit prices: every efficient input mix costs 4; u4 spends 8.
  TDataset data = MakeSet(2, {{1, 3, 1}, {3, 1, 1}, {2, 2, 1}, {4, 4, 1}});
  TDataset prices = MakeSet(2, {{1, 1}, {1, 1}, {1, 1}, {1, 1}});
  for (TStype st : {fdh, vrs, crs}) {
    auto model = TSolveModel::Setup<TCostModel>(st, cost, 2, data, &prices, false);
    model->ReportSolx = true;
    model->Solve();
    EXPECT_THAT(Values(model->E), ElementsAre(DoubleNear(1, 1e-12), DoubleNear(1, 1e-12),
                                              DoubleNear(1, 1e-12), DoubleNear(0.5, 1e-12)))
        << StypeString(st);
    TDataset optimal = model->OptimalXSet();
    EXPECT_EQ(optimal.VarNames, (TNameList{"x1", "x2"}));
    EXPECT_NEAR(optimal.E(4, 1) + optimal.E(4, 2), 4, 1e-12);
  }
}

}  // namespace
