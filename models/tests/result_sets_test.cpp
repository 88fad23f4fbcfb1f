#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixtures.h"

namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

TEST(AdjustedSet, SlackAdjustedValuesAndIndustryRow) {
  // Input orientation: targets E x - s of 8, 20, 15 for inputs 10, 20, 30.
  TDataset data = MakeSet(1, {{10, 1}, {20, 1}, {30, 1}, {0, 1}});
  auto model = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, false);
  model->Slacks.ReDim(4, 3);
  model->E.ReDim1(4);
  const double e[] = {0.8, 1, 0.5, 0.3};
  const double s[] = {0, 0, 0, 0};
  for (int i = 1; i <= 4; ++i) {
    model->E.SetE1(i, e[i - 1]);
    model->Slacks.SetE(i, 1, s[i - 1]);
  }
  TDataset adjusted = *model->AdjustedSet();
  EXPECT_EQ(adjusted.Name, "Slack adjusted efficiency");
  EXPECT_EQ(adjusted.CaseNames.back(), "Industry");
  EXPECT_EQ(adjusted.VarNames, (TNameList{"x1"}));
  // A zero input is adjusted to 1 whatever E and the slack are; it adds nothing to the sums.
  EXPECT_THAT(Values(adjusted),
              ElementsAre(DoubleNear(0.8, 1e-15), 1, 0.5, 1, DoubleNear(43.0 / 60, 1e-15)));

  // E = 0.8, x = 10, slack 1 gives 0.7; with an average unit the last unit leaves the sums.
  model->Slacks.SetE(1, 1, 1);
  model->AUIncluded = true;
  model->Obs_Data.SetE(4, 1, 1000);
  adjusted = *model->AdjustedSet();
  EXPECT_NEAR(adjusted.E(1, 1), 0.7, 1e-15);
  EXPECT_NEAR(adjusted.E(5, 1), 42.0 / 60, 1e-15);
  EXPECT_EQ(adjusted.mNet, 3);

  // Output orientation: E = 0.5, y = 4, slack 2: target 10, value 0.4.
  auto output = TSolveModel::Setup<TQuantityModel>(vrs, outp, 1, MakeSet(1, {{1, 4}}), nullptr,
                                                   false);
  output->Slacks.ReDim(1, 3);
  output->Slacks.SetE(1, 2, 2);
  output->E.ReDim1(1);
  output->E.SetE1(1, 0.5);
  EXPECT_THAT(Values(*output->AdjustedSet()), ElementsAre(0.4, 0.4));
  EXPECT_EQ(output->AdjustedSet()->VarNames, (TNameList{"y1"}));

  // Without slacks the set is absent.
  EXPECT_FALSE(TQuantityModel(vrs, 1, 1, 2).AdjustedSet());
}

TEST(TorgersenSet, SharesOfThePotentialSumToOne) {
  // u4 (4, 3.5) projects under vrs onto the middle of u2 and u3; under crs every unit projects
  // onto u2, the only efficient unit.
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {4, 4}, {4, 3.5}});
  auto vrs_model = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, false);
  vrs_model->ReportTorgersen = true;
  vrs_model->Solve();
  TDataset rho = *vrs_model->TorgersenSet();
  EXPECT_EQ(rho.Name, "Input saving potential referencing shares (Torgersen's rho)");
  EXPECT_EQ(rho.CaseNames, (TNameList{"u1", "u2", "u3"}));
  EXPECT_THAT(Values(rho), ElementsAre(DoubleNear(0, 1e-12), DoubleNear(0.5, 1e-12),
                                       DoubleNear(0.5, 1e-12)));
  auto crs_model = TSolveModel::Setup<TQuantityModel>(crs, inp, 1, data, nullptr, false);
  crs_model->ReportTorgersen = true;
  crs_model->Solve();
  EXPECT_THAT(Values(*crs_model->TorgersenSet()), ElementsAre(DoubleNear(1, 1e-12)));

  // Against a separate reference set larger than the evaluated units: one row per reference unit.
  auto against = TSolveModel::Setup<TQuantityModel>(vrs, outp, 1, MakeSet(1, {{3, 2}}), nullptr,
                                                    false);
  TDataset reference = MakeSet(1, {{1, 1}, {2, 3}, {4, 4}});
  against->Ref_Data.Assign(reference);
  against->RefCaseNames = reference.CaseNames;
  against->ReportTorgersen = true;
  against->Solve();
  TDataset out_rho = *against->TorgersenSet();
  EXPECT_EQ(out_rho.m(), 3);
  EXPECT_NEAR(out_rho.Column(1).Sum(), 1, 1e-12);
}

TEST(TorgersenSet, CostSharesFollowTheWeights) {
  TDataset data = MakeSet(1, {{1, 1}, {2, 1}, {4, 1}});
  TDataset prices = MakeSet(1, {{1}, {1}, {1}});
  auto model = TSolveModel::Setup<TCostModel>(vrs, cost, 1, data, &prices, false);
  model->ReportTorgersen = true;
  model->Solve();
  TDataset rho = *model->TorgersenSet();
  EXPECT_EQ(rho.VarNames, (TNameList{"CostRho"}));
  EXPECT_EQ(rho.CaseNames, (TNameList{"u1"}));
  EXPECT_NEAR(rho.E(1, 1), 1, 1e-12);
}

// Super-efficiency of each reference unit equals its efficiency against all the other units.
TEST(SuperSet, EachUnitAgainstEveryOtherUnit) {
  TDataset data = MakeSet(1, {{2, 2}, {1, 1}, {3, 4}, {5, 5}, {4, 3}});
  auto model = TSolveModel::Setup<TQuantityModel>(crs, inp, 1, data, nullptr, false);
  model->Solve();
  TDataset super = model->SuperSet();
  EXPECT_EQ(super.Name, "SuperEfficiency");
  EXPECT_EQ(super.VarNames, (TNameList{"SE"}));
  for (int32_t k = 1; k <= 5; ++k) {
    double expected = model->E.E1(k);
    if (model->Efficient.E1(k)) {
      std::vector<std::vector<double>> others;
      for (int32_t r = 1; r <= 5; ++r)
        if (r != k) others.push_back({data.E(r, 1), data.E(r, 2)});
      auto direct = TSolveModel::Setup<TQuantityModel>(crs, inp, 1,
                                                       MakeSet(1, {{data.E(k, 1), data.E(k, 2)}}),
                                                       nullptr, false);
      direct->Ref_Data.Assign(MakeSet(1, others));
      direct->Solve();
      expected = direct->E.E1(1);
      EXPECT_GT(expected, 1);  // u3 (3, 4) has the best ratio
    }
    EXPECT_NEAR(super.E(k, 1), expected, 1e-12) << "u" << k;
  }
}

TEST(SuperSet, AverageUnitIsNeitherEvaluatedNorAReference) {
  // The average unit (3, 4) would otherwise be a strong reference for u1 (2, 2).
  TDataset data = MakeSet(1, {{2, 2}, {4, 6}});
  auto model = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, true);
  model->RefCaseNames = {"u1", "u2", "AU"};
  model->Solve();
  TDataset super = model->SuperSet();
  EXPECT_EQ(super.mNet, 2);
  EXPECT_EQ(super.E(3, 1), model->E.E1(3));  // the average unit keeps its E
  // u1 against u2 alone: 4 <= 2 theta gives theta = 2. u2 against u1 alone: u1's output 2 cannot
  // reach 6 under vrs, so the programme is infeasible.
  EXPECT_NEAR(super.E(1, 1), 2, 1e-12);
  EXPECT_TRUE(std::isnan(super.E(2, 1)));
}

TEST(SlackAndShadowSets, ScaleColumnExceptUnderConstantReturns) {
  TDataset data = MakeSet(1, {{1, 1}, {2, 3}, {4, 3.5}});
  for (TStype st : {fdh, vrs, nirs, crs}) {
    auto model = TSolveModel::Setup<TQuantityModel>(st, inp, 1, data, nullptr, false);
    model->ReportSlacks = true;
    model->ReportShadow = true;
    model->Solve();
    TDataset slacks = *model->SlackSet();
    TDataset shadows = *model->ShadowSet();
    const TNameList expected =
        st == crs ? TNameList{"x1", "y1"} : TNameList{"x1", "y1", "Scale"};
    EXPECT_EQ(slacks.VarNames, expected) << StypeString(st);
    EXPECT_EQ(shadows.VarNames, expected);
    EXPECT_EQ(slacks.n(), expected.Count());
    EXPECT_EQ(slacks.FileName, "np_slack.csv");
    EXPECT_EQ(shadows.Name, "Shadows");
  }
  TQuantityModel unsolved(vrs, 1, 1, 2);
  EXPECT_FALSE(unsolved.SlackSet());
  EXPECT_FALSE(unsolved.LambdaSet());
}

TEST(FrontMappedSet, RadialProjectionLeavesFixedVariables) {
  TDataset data = MakeSet(1, {{2, 3, 4}});  // one input, two outputs
  auto model = TSolveModel::Setup<TQuantityModel>(vrs, outp, 1, data, nullptr, false);
  model->fixed.Dim(3);
  model->fixed.SetE1(3, 1);
  model->E.ReDim1(1);
  model->E.SetE1(1, 0.5);
  EXPECT_THAT(Values(model->FrontMappedSet()), ElementsAre(2, 6, 4));
  auto input = TSolveModel::Setup<TQuantityModel>(vrs, inp, 1, data, nullptr, false);
  input->E.ReDim1(1);
  input->E.SetE1(1, 0.5);
  EXPECT_THAT(Values(input->FrontMappedSet()), ElementsAre(1, 3, 4));
}

}  // namespace
