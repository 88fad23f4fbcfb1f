#include "bootstrap/BootHints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "bootstrap/Random.h"
#include "bootstrap/bootfront.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;

// A quantity model of `units` units with 1 input and 1 output (basis width 3) whose reference
// data has `references` rows.
std::unique_ptr<TQuantityModel> Model(int32_t units, int32_t references) {
  auto model = std::make_unique<TQuantityModel>(vrs, 1, 1, units);
  model->Ref_Data.ReDim(references, 2);
  return model;
}

// Catches hints that lose their reference units on the way into a pseudo set: the optimum bases of
// the observed data name rows of the screened observed set, which come from reference rows; an
// iteration's screened pseudo set holds some of those reference rows in another order, and may
// lack some. Logicals (-2 - row) pass unchanged, a missing unit becomes -1, and the tables survive
// the bytes that carry them to the other ranks of a job.
TEST(BootHints, FollowReferenceRowsIntoEveryPseudoSet) {
  auto observed = Model(2, 3);
  observed->OptimumUnits = {0, 2, -3, 1, -2, -1};
  TBootHints hints;
  // The observed model's reference rows 0, 1, 2 are the data's rows 4, 1, 7.
  hints.Take(vrs, inp, *observed, {4, 1, 7});
  auto pseudo = Model(2, 4);
  // The pseudo set's rows come from the data's rows 7, 4, 9, 3; row 1 is not in it.
  hints.Apply(*pseudo, {7, 4, 9, 3}, 10);
  EXPECT_THAT(pseudo->StartUnits, ElementsAre(1, 0, -3, -1, -2, -1));

  TBootHints restored;
  restored.Restore(hints.Save());
  auto again = Model(2, 4);
  restored.Apply(*again, {7, 4, 9, 3}, 10);
  EXPECT_EQ(again->StartUnits, pseudo->StartUnits);

  // A model of another scale type, or of another width, gets no hints.
  auto other = std::make_unique<TQuantityModel>(crs, 1, 1, 2);
  other->StartUnits = {5};
  hints.Apply(*other, {7, 4, 9, 3}, 10);
  EXPECT_TRUE(other->StartUnits.empty());
  EXPECT_THROW(restored.Restore(hints.Save().substr(0, 5)), std::runtime_error);
}

// Catches a pseudo set whose rows are taken to come from the wrong reference rows: the smoothed
// procedure's sets are made of the rows it kept, a subsample's of its drawn units in order.
TEST(BootHints, OriginOfThePseudoSets) {
  TBootHints hints;
  hints.SetSmoothedRows({0, 2, 3});
  TBootParameters smoothed;
  smoothed.Iterations = 2;
  TBootFront smoothed_front(smoothed);
  TRowOrigin origin;
  hints.FrontOrigin(smoothed_front, 1, origin);
  EXPECT_THAT(origin, ElementsAre(0, 2, 3));

  TBootParameters subsample;
  subsample.Homogenous = false;
  subsample.SubSample = true;
  subsample.Iterations = 3;
  subsample.SampleShare = 0.5;
  TBootFront front(subsample);
  TDataset data(4, 2);
  for (int32_t i = 1; i <= 4; ++i) {
    data.CaseNames.Add("u" + std::to_string(i));
    data.SetE(i, 1, i);
    data.SetE(i, 2, i);
  }
  TDoubleVector e(4);
  TLongVector fixed(2);
  TRandomGenerator random;
  random.Seed(7);
  front.Prepare(e, data, 1, fixed, vrs, inp, random);
  for (int32_t k = 1; k <= 3; ++k) {
    TDataset set;
    front.GetFrontSet(k, set);
    hints.FrontOrigin(front, k, origin);
    ASSERT_EQ(static_cast<int32_t>(origin.size()), set.m());
    for (int32_t r = 1; r <= set.m(); ++r)
      EXPECT_EQ(set.CaseNames[r - 1], data.CaseNames[origin[r - 1]]) << "iteration " << k;
  }
}

// Catches a screening rule that turns the wrong way: the additive programmes pay only when the
// solves are at least four times the units they would screen.
TEST(BootHints, ScreenFullyWhenTheSolvesAreMany) {
  EXPECT_FALSE(ScreenFully(200, 102));
  EXPECT_FALSE(ScreenFully(1000, 286));
  EXPECT_TRUE(ScreenFully(408, 102));
  EXPECT_TRUE(ScreenFully(5000, 837));
}

}  // namespace
