/*
 * Tests how a run's data sets are prepared from CSV files. The Preparation fixture writes text
 * into the scratch folder and opens it as the main model's data file. Each test then changes
 * roles, flags, settings or extra files, and calls InitialiseGlobals before every PrepareDataSets,
 * reruns included. It checks the data sets built and the messages and statuses the fixture's port
 * recorded. The first test covers InitialRole and the last the TSolveModels slot table.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "fixtures.h"

namespace {

using ::testing::ElementsAre;

// A trailing "-" gives Input and a trailing "+" gives Output. A name with neither sign takes Input
// only at position 1 and Output after it: "a", "b", "c" give Input, Output, Output.
TEST(Roles, InitialRoleFromTheNamesLastCharacter) {
  struct Case {
    std::vector<std::string> names;
    std::vector<TRole> roles;
  };
  using R = TRole;
  // In the first case "y2" has no sign but sits at position 4, so it becomes Output.
  const std::vector<Case> cases = {
      {{"x1-", "x2-", "y1+", "y2"}, {R::Input, R::Input, R::Output, R::Output}},
      {{"a", "b", "c"}, {R::Input, R::Output, R::Output}},
      {{"a+", "b-"}, {R::Output, R::Input}},
      {{"", ""}, {R::Input, R::Output}},
  };
  // The position passed is 1-based, hence j + 1.
  for (const Case& c : cases)
    for (size_t j = 0; j < c.names.size(); ++j)
      EXPECT_EQ(InitialRole(c.names[j], static_cast<int>(j) + 1), c.roles[j]) << c.names[j];
}

// Content is a title line, then the headings after an empty first cell, then one row per unit:
// "t\n,a,b\nu1,1,2" holds unit u1 with a = 1 and b = 2.
class Preparation : public EffscopeTest {
 protected:
  void Open(const std::string& content) {
    WriteFile("farms.csv", content);
    program_.MainModel.OpenDataFile("farms.csv");
  }
  TDeaProgram program_;
};

TEST_F(Preparation, MissingRolesAreReportedOutputsFirst) {
  Open("t\n,a,b\nu1,1,2\n");
  // With every variable excluded, preparation fails and reports the missing outputs before the
  // missing inputs.
  for (TVariables& row : program_.MainModel.VarArray) row.Role = TRole::Excluded;
  program_.InitialiseGlobals();
  EXPECT_FALSE(program_.PrepareDataSets());
  EXPECT_THAT(port_.messages, ElementsAre("No outputs", "No inputs"));
  EXPECT_THAT(port_.statuses, ElementsAre("Checking data sets."));
}

// Inputs come first in file order, then outputs: x1-, x2-, y+. CoreForm is unit by unit, so u1
// gives 1, 2, 5 and u2 gives 3, 4, 6.
TEST_F(Preparation, InputsFirstThenOutputsWithFixedFlagsInTheSameOrder) {
  Open("Farms 2004\n,y+,x1-,skip,x2-\nu1,5,1,9,2\nu2,6,3,9,4\n");
  // The model name comes from the file name, not from the title line.
  EXPECT_EQ(program_.MainModel.ModelName, "farms");
  EXPECT_EQ(program_.MainModel.Caption(), "effscope - farms");
  program_.MainModel.VarArray[2].Role = TRole::Excluded;
  program_.MainModel.VarArray[3].Fixed = true;
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  const TDataset& obs = *program_.MainModel.Obs;
  EXPECT_EQ(obs.VarNames, (TNameList{"x1-", "x2-", "y+"}));
  EXPECT_THAT(obs.CoreForm(), ElementsAre(1, 2, 5, 3, 4, 6));
  EXPECT_EQ(obs.Name, "Farms 2004");
  EXPECT_EQ(program_.MainModel.nn_inp, 2);
  std::vector<int32_t> fixed;
  // FixedVarsOrdered is 1-based and follows the reordered variables, so x2- (fixed at column 3)
  // lands at position 2.
  for (int k = 1; k <= 3; ++k) fixed.push_back(program_.MainModel.FixedVarsOrdered.E1(k));
  EXPECT_THAT(fixed, ElementsAre(0, 1, 0));
  // Without an observation file, the reference set has the same names and values as the
  // observations.
  EXPECT_EQ(program_.MainModel.Ref->VarNames, obs.VarNames);
  EXPECT_THAT(program_.MainModel.Ref->CoreForm(), ElementsAre(1, 2, 5, 3, 4, 6));
}

// Both marked columns are Group by; g is the later one, so GroupVar is 3. Each value falls into a
// group named by its whole part: 2.7 goes to "2" and 10.5 to "10". Sorting as text puts "10"
// before "2".
TEST_F(Preparation, AverageUnitsAndGroupsSortedAsText) {
  Open("t\n,x-,y+,g\nu1,1,2,2.7\nu2,3,4,1.2\nu3,5,6,2.1\nu4,7,8,10.5\n");
  program_.MainModel.VarArray[1].GroupBy = true;  // the later Group by row wins
  program_.MainModel.VarArray[2].Role = TRole::Excluded;
  program_.MainModel.VarArray[2].GroupBy = true;
  program_.Settings.AverageUnit = true;
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  EXPECT_EQ(program_.GroupVar, 3);
  EXPECT_EQ(program_.Groups, (TNameList{"1", "10", "2"}));
  std::vector<int32_t> group_of;
  for (int k = 1; k <= 4; ++k) group_of.push_back(program_.GroupOf.E1(k));
  // u1 (2.7) and u3 (2.1) fall in group 3 ("2"), u2 in group 1 ("1"), u4 in group 2 ("10").
  EXPECT_THAT(group_of, ElementsAre(3, 1, 3, 2));
  EXPECT_EQ(program_.n_AU, 4);
  const TDataset& obs = *program_.MainModel.Obs;
  // Four average rows (AU plus one per group) follow the four real units, which mNet counts.
  EXPECT_EQ(obs.m(), 8);
  EXPECT_EQ(obs.mNet, 4);
  EXPECT_EQ(obs.CaseNames, (TNameList{"u1", "u2", "u3", "u4", "AU", "GAU_1", "GAU_10", "GAU_2"}));
  EXPECT_EQ(obs.E(5, 1), 4);  // the mean of 1, 3, 5, 7
  EXPECT_EQ(obs.E(8, 1), 3);  // group "2": units 1 and 3
}

TEST_F(Preparation, PriceChecksOnlyForCostMeasures) {
  Open("t\n,x1-,x2-,y+\nu1,1,2,3\nu2,2,1,3\n");
  WriteFile("short.csv", "p\n,x1-,x2-\nu1,1,1\n");
  WriteFile("wrong.csv", "p\n,x1-,other\nu1,1,1\nu2,1,1\n");
  program_.OpenPriceFile("short.csv");
  program_.InitialiseGlobals();
  // The price file is checked only when a cost measure is included, so the short file goes
  // unnoticed here.
  EXPECT_TRUE(program_.PrepareDataSets());  // only E1: the price file is not checked
  EXPECT_EQ(program_.PriceSet, nullptr);

  program_.Settings.Include = {MeasureType::EA};
  program_.InitialiseGlobals();
  // With EA included, short.csv has 1 case against 2 and is refused. wrong.csv has both cases but
  // no x2- heading.
  EXPECT_FALSE(program_.PrepareDataSets());
  program_.OpenPriceFile("wrong.csv");
  program_.InitialiseGlobals();
  EXPECT_FALSE(program_.PrepareDataSets());
  EXPECT_THAT(port_.messages,
              ElementsAre("Input price file does not have same number of cases as observation file",
                          "Input price file does not contain input variable heading x2-"));
}

// A cost measure with no price file open fails with a single message.
TEST_F(Preparation, CostMeasuresWithoutPricesAreRefused) {
  Open("t\n,x-,y+\nu1,1,2\n");
  program_.Settings.Include = {MeasureType::EO};
  program_.InitialiseGlobals();
  EXPECT_FALSE(program_.PrepareDataSets());
  ASSERT_EQ(port_.messages.size(), 1u);
  EXPECT_THAT(port_.messages[0], ::testing::HasSubstr("need an input price file"));
}

// Price headings match case-insensitively (X2- matches x2-) and are reordered to follow the
// inputs. The AU row is the mean of each column: x1- (20+40)/2 = 30 and x2- (10+30)/2 = 20.
TEST_F(Preparation, PricesFollowTheInputsWithAverageUnits) {
  Open("t\n,x1-,x2-,y+\nu1,1,2,3\nu2,2,1,3\n");
  WriteFile("p.csv", "p\n,X2-,x1-\nu1,10,20\nu2,30,40\n");
  program_.OpenPriceFile("p.csv");
  program_.Settings.Include = {MeasureType::EC};
  program_.Settings.AverageUnit = true;
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  EXPECT_EQ(program_.PriceSet->VarNames, (TNameList{"x1-", "x2-"}));
  EXPECT_THAT(program_.PriceSet->CoreForm(), ElementsAre(20, 10, 40, 30, 30, 20));
  EXPECT_EQ(program_.PriceSet->CaseNames.back(), "AU");
}

// Every data variable must appear among the observation file's headings, and obs.csv first lacks
// y+. After the rewrite, "X-" matches x-, and the reference set takes the observation file's
// spelling.
TEST_F(Preparation, ObservationFileAgainstTheDataFile) {
  Open("t\n,x-,y+\nu1,1,2\nu2,2,3\n");
  WriteFile("obs.csv", "o\n,x-,z+\nv1,4,4\n");
  program_.OpenObservationFile("obs.csv");
  program_.InitialiseGlobals();
  EXPECT_FALSE(program_.PrepareDataSets());
  EXPECT_THAT(port_.messages, ElementsAre("Observation file does not contain variable heading y+"));

  port_.messages.clear();
  WriteFile("obs.csv", "o\n,X-,y+\nv1,4,4\n");
  program_.OpenObservationFile("obs.csv");
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  EXPECT_EQ(program_.MainModel.Obs->CaseNames, (TNameList{"v1"}));
  EXPECT_EQ(program_.MainModel.Ref->CaseNames, (TNameList{"u1", "u2"}));
  EXPECT_EQ(program_.MainModel.Ref->VarNames, (TNameList{"X-", "y+"}));

  // Columns are matched by name, whatever their order and whatever else the file holds.
  WriteFile("wide.csv", "o\n,z,Y+,x-\nv1,9,5,4\n");
  // The file is reopened and the globals reinitialised before each preparation. Column z is
  // ignored, and Obs keeps the data file's variable order while Ref keeps the data file's values.
  program_.OpenObservationFile("wide.csv");
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  EXPECT_EQ(program_.MainModel.Obs->VarNames, (TNameList{"x-", "Y+"}));
  EXPECT_THAT(program_.MainModel.Obs->CoreForm(), ElementsAre(4, 5));
  EXPECT_THAT(program_.MainModel.Ref->CoreForm(), ElementsAre(1, 2, 2, 3));
}

// The quantities a run solves with: a negative input or output (a fixed one too) in the data or
// observation file, or a variable zero for every unit of the data file, is refused naming the
// unit and variable; excluded and Group by columns are no quantities. Unit names are unique, and
// none is an average unit's name when average units are on.
TEST_F(Preparation, DataChecksNameTheUnitAndVariable) {
  // choose runs after the files are opened and before InitialiseGlobals, so it can change roles,
  // flags and settings.
  struct Case {
    std::string data;
    std::string obs;  // an observation file, or none
    std::function<void(TDeaProgram&)> choose;
    std::vector<std::string> messages;  // none: the run is prepared
  };
  auto none = [](TDeaProgram&) {};
  const std::vector<Case> cases = {
      {"t\n,x-,y+\nu1,1,2\nu2,-3,3\n",
       "",
       none,
       {"Input x- of unit u2 is -3 in the data file farms.csv: inputs and outputs must be zero or "
        "more"}},
      {"t\n,x-,y+,z+\nu1,1,2,-1\nu2,2,3,1\n",
       "",
       [](TDeaProgram& p) { p.MainModel.VarArray[2].Fixed = true; },
       {"Output z+ of unit u1 is -1 in the data file farms.csv: inputs and outputs must be zero "
        "or more"}},
      {"t\n,x-,y+,z+\nu1,1,2,0\nu2,2,3,0\n",
       "",
       none,
       {"Output z+ is zero for every unit of the data file farms.csv: a variable that is zero "
        "everywhere says nothing about the technology; leave it out"}},
      {"t\n,x-,y+,skip,g\nu1,1,2,-5,-1\nu2,2,3,-6,0\n",
       "",
       [](TDeaProgram& p) {
         // Negative values in an excluded column, or in a column used only for Group by, are
         // accepted.
         p.MainModel.VarArray[2].Role = TRole::Excluded;
         p.MainModel.VarArray[3].Role = TRole::Excluded;
         p.MainModel.VarArray[3].GroupBy = true;
       },
       {}},
      {"t\n,x-,y+\nu1,1,2\nU1,2,3\n",
       "",
       none,
       {"The data file farms.csv names the unit U1 more than once (rows 1 and 2); each unit needs "
        "a name of its own"}},
      {"t\n,x-,y+\nAU,1,2\nu2,2,3\n",
       "",
       [](TDeaProgram& p) { p.Settings.AverageUnit = true; },
       {"The data file farms.csv has a unit named AU, a name of the average units (AU, GAU_...); "
        "rename it or turn the average unit off"}},
      {"t\n,x-,y+\nu1,1,2\nu2,2,3\n",
       "o\n,x-,y+\nv1,4,-1\n",
       none,
       {"Output y+ of unit v1 is -1 in the observation file obs.csv: inputs and outputs must be "
        "zero or more"}},
      // Observations may all lack an output: it is the data that form the frontier.
      {"t\n,x-,y+\nu1,1,2\nu2,2,3\n", "o\n,x-,y+\nv1,4,0\nv2,5,0\n", none, {}},
      {"t\n,x-,y+\nu1,0,2\nu2,0,3\n",
       "o\n,x-,y+\nv1,4,1\n",
       none,
       {"Input x- is zero for every unit of the data file farms.csv: a variable that is zero "
        "everywhere says nothing about the technology; leave it out"}},
  };
  // Each case builds its own program so that no setting carries over. The recording port is the
  // fixture's, so its messages are cleared per case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data + " / " + c.obs);
    TDeaProgram program;
    WriteFile("farms.csv", c.data);
    program.MainModel.OpenDataFile("farms.csv");
    if (!c.obs.empty()) {
      WriteFile("obs.csv", c.obs);
      program.OpenObservationFile("obs.csv");
    }
    c.choose(program);
    port_.messages.clear();
    program.InitialiseGlobals();
    // Success is expected exactly when the case lists no messages.
    EXPECT_EQ(program.PrepareDataSets(), c.messages.empty());
    EXPECT_EQ(port_.messages, c.messages);
  }
}

// A run with many negative values names the first five and counts the rest.
TEST_F(Preparation, ManyNegativeValuesAreCounted) {
  // Eight units each carry x- = -1. Five are named, and one further message counts the other 8 - 5
  // = 3, giving 6 messages.
  std::string data = "t\n,x-,y+\n";
  for (int i = 1; i <= 8; ++i) data += "u" + std::to_string(i) + ",-1,1\n";
  Open(data);
  program_.InitialiseGlobals();
  EXPECT_FALSE(program_.PrepareDataSets());
  ASSERT_EQ(port_.messages.size(), 6u);
  EXPECT_EQ(port_.messages.back(), "3 more negative values in the data file farms.csv");
}

TEST_F(Preparation, ANewDataFileReplacesTheObservations) {
  Open("t\n,x-,y+\nu1,1,2\n");
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  // The second file replaces the observations: w1 and w2 stay, and u1 is dropped.
  Open("t\n,x-,y+\nw1,1,2\nw2,2,2\n");
  program_.InitialiseGlobals();
  ASSERT_TRUE(program_.PrepareDataSets());
  EXPECT_EQ(program_.MainModel.Obs->CaseNames, (TNameList{"w1", "w2"}));
}

// Put fills the slot for a (type, orientation) pair. AnyOfType and AnyOfOrient become true once
// any slot of that type or orientation is filled, while fInclude for another type stays false.
TEST(SolveModelsTable, SlotsAndQueries) {
  TSolveModels models;
  EXPECT_FALSE(models.AnyOfType(vrs));
  models.Put(vrs, add, std::make_unique<TParetoModel>(vrs, 1, 1, 1));
  EXPECT_TRUE(models.AnyOfType(vrs));
  EXPECT_TRUE(models.AnyOfOrient(add));
  EXPECT_FALSE(models.AnyOfOrient(inp));
  EXPECT_FALSE(models.fInclude(crs, add));
}

}  // namespace
