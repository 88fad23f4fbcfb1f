#include <gmock/gmock.h>

#include <cmath>

#include "prodshift/core/mainmalm.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A period file: a title, the header and one line per unit.
void WritePeriod(const std::string& name, const std::string& header,
                 const std::vector<std::string>& rows) {
  std::string text = "title " + name + "\n" + header + "\n";
  for (const std::string& row : rows) text += row + "\n";
  WriteFile(name, text);
}

// A summary file read back: the heading line's names and one row per unit; an empty cell is
// a missing value.
TDataset ReadSummary(const std::string& name) {
  const std::vector<std::string> lines = SplitLines(ReadFile(name));
  TDataset set;
  if (lines.size() < 2) return set;
  std::vector<std::string> header = SplitCsvItems(lines[1]);
  set.Init(static_cast<int32_t>(lines.size()) - 2, static_cast<int32_t>(header.size()) - 1);
  for (size_t j = 1; j < header.size(); ++j) set.VarNames.Add(header[j]);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> cells = SplitCsvItems(lines[i]);
    set.CaseNames.Add(cells[0]);
    for (size_t j = 1; j < header.size(); ++j) {
      const std::string cell = j < cells.size() ? cells[j] : "";
      set.SetE(static_cast<int32_t>(i) - 1, static_cast<int32_t>(j),
               cell.empty() ? NAN : ParseNumber(cell, '.'));
    }
  }
  return set;
}

double Cell(const TDataset& set, const std::string& unit, const std::string& column) {
  const int32_t i = set.CaseNames.IndexOf(unit) + 1, j = set.VarNames.IndexOf(column) + 1;
  EXPECT_GT(i, 0) << unit;
  EXPECT_GT(j, 0) << column;
  return i > 0 && j > 0 ? set.E(i, j) : NAN;
}

class Prodshift : public ScratchFolderTest {
 protected:
  // Opens the files and gives the program the settings; fails the test when a file is refused.
  void Open(const std::vector<std::string>& files) { ASSERT_TRUE(program_.OpenDataFiles(files)); }
  bool HasMessage(const std::string& text) const {
    for (const std::string& m : port_.messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : port_.messages) all += m + "\n";
    return all;
  }
  TMalmquistProgram program_;
};

// One input, one output: under constant returns a unit's efficiency is its ratio y/x over the
// best ratio of the front, so every number below is worked by hand.
//   period 1: A (1, 1), B (2, 1)   front ratio 1
//   period 2: A (1, 2), B (2, 2)   front ratio 2; pooled front ratio 2
void WriteTwoPeriods() {
  WritePeriod("p1.csv", ",x-,y+", {"A,1,1", "B,2,1"});
  WritePeriod("p2.csv", ",x-,y+", {"A,1,2", "B,2,2"});
}

TEST_F(Prodshift, LabelsAndPrefixFromFileNames) {
  struct Case {
    std::string base;
    int position;
    std::string label;
  };
  for (const Case& c : std::vector<Case>{{"data1997", 1, "97"},
                                         {"region3", 2, "3"},
                                         {"prod2000", 3, "00"},
                                         {"x12y", 1, "12"},
                                         {"plain", 4, "4"},
                                         {"a1b", 1, "1"}})
    EXPECT_EQ(TSet::SetIndex(c.position, c.base), c.label) << c.base;

  for (const char* name : {"prod2000.csv", "prod1998.csv", "prod1999.csv"})
    WritePeriod(name, ",x-,y+", {"A,1,1", "B,2,1"});
  Open({"prod2000.csv", "prod1999.csv", "prod1998.csv"});
  EXPECT_EQ(program_.FilePrefix, "prod");
  std::vector<std::string> labels;
  for (const TSet* set : program_.PathOrder()) labels.push_back(set->IndexEB);
  EXPECT_THAT(labels, ElementsAre("98", "99", "00"));
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  // The run orders the periods by label as text, and says so.
  EXPECT_THAT(std::vector<std::string>({program_.Set(1).Name, program_.Set(2).Name,
                                        program_.Set(3).Name, program_.Set(4).Name}),
              ElementsAre("00", "98", "99", "Pool"));
  EXPECT_TRUE(HasMessage("ordered by their labels as text (00, 98, 99)"));
  EXPECT_TRUE(FileExists("prod M Panel vrs inputsaving Annual Pooled.csv"));

  WritePeriod("data97.csv", ",x-,y+", {"A,1,1"});
  WritePeriod("other.csv", ",x-,y+", {"A,1,1"});
  Open({"data97.csv", "other.csv"});
  EXPECT_EQ(program_.FilePrefix, "data");
  EXPECT_EQ(program_.PathOrder()[1]->IndexEB, "2");
}

TEST_F(Prodshift, CrossEfficienciesAndIndicesByHand) {
  WriteTwoPeriods();
  Open({"p1.csv", "p2.csv"});
  program_.Settings.ModelScale = crs;
  program_.Settings.AverageUnit = false;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  ASSERT_EQ(program_.NumberOfSets, 3);
  // E3(r, o) of A and B: reference r, observed o.
  const double expected[2][3][2] = {{{1, 2}, {0.5, 1}, {0.5, 1}},           // A
                                    {{0.5, 1}, {0.25, 0.5}, {0.25, 0.5}}};  // B
  for (int32_t u = 1; u <= 2; ++u)
    for (int32_t r = 1; r <= 3; ++r)
      for (int32_t o = 1; o <= 2; ++o)
        EXPECT_NEAR(program_.Ef3(r, o, u), expected[u - 1][r - 1][o - 1], 1e-12)
            << "unit " << u << " ref " << r << " obs " << o;
  const TDataset m = ReadSummary("p M Panel crs inputsaving Annual Pooled.csv");
  EXPECT_THAT(m.VarNames, ElementsAre("M_Pool_1_1", "M_Pool_1_2", "M_Pool_2_1", "M_Pool_2_2"));
  EXPECT_NEAR(Cell(m, "A", "M_Pool_1_2"), 2, 1e-12);
  EXPECT_NEAR(Cell(m, "A", "M_Pool_2_1"), 0.5, 1e-12);
  const TDataset mc = ReadSummary("p MC Panel crs inputsaving Annual Pooled.csv");
  EXPECT_NEAR(Cell(mc, "B", "MC_1_2"), 1, 1e-12);
  const TDataset mf = ReadSummary("p MF Panel crs inputsaving Annual Pooled.csv");
  EXPECT_NEAR(Cell(mf, "B", "MF_Pool_1_2"), 2, 1e-12);
  const TDataset e3 = ReadSummary("p E3 Panel crs inputsaving Annual Pooled.csv");
  EXPECT_THAT(e3.VarNames,
              ElementsAre("E3_1_1", "E3_1_2", "E3_2_1", "E3_2_2", "E3_Pool_1", "E3_Pool_2"));
  EXPECT_EQ(program_.StrAssumptions(crs, inp), "crs inputsaving Annual Pooled");
  EXPECT_TRUE(program_.MissingValues().empty());
}

// Several periods with the scale decomposition: the identities between the index files hold
// cell by cell, and the pair (o2, o1) is the reciprocal of (o1, o2).
TEST_F(Prodshift, IndexIdentitiesAndReciprocalPairs) {
  WritePeriod("f1.csv", ",x1-,x2-,y+,g", {"A,2,3,2,1", "B,4,1,3,1", "C,3,3,2.5,2", "D,5,4,4,2"});
  WritePeriod("f2.csv", ",x1-,x2-,y+,g",
              {"A,2,2,2.5,1", "B,4,1.5,3,1", "C,2,3,2.8,2", "D,5,3,4.2,2"});
  WritePeriod("f3.csv", ",x1-,x2-,y+,g",
              {"A,1.5,2,2.6,1", "B,3,1,3.4,1", "C,2,2.5,3,2", "D,4,3,4.5,2"});
  Open({"f1.csv", "f2.csv", "f3.csv"});
  program_.VarArray[3].Role = TRole::Excluded;
  program_.VarArray[3].GroupBy = true;
  program_.Settings.Scale = true;
  program_.Settings.Bias = true;
  program_.Settings.PooledBase = false;
  program_.Set(2).BaseRB = true;
  program_.Set(1).BaseRB = false;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  const std::string tail = " Panel vrs inputsaving Annual BasePeriod 2.csv";
  const TDataset M = ReadSummary("f M" + tail), MC = ReadSummary("f MC" + tail),
                 MF = ReadSummary("f MF" + tail), ME = ReadSummary("f ME" + tail),
                 MS = ReadSummary("f MS" + tail);
  EXPECT_THAT(M.CaseNames, ElementsAre("A", "B", "C", "D", "SAU", "PAU", "GAU_1", "GAU_2"));
  ASSERT_EQ(M.n(), 9);
  EXPECT_EQ(M.VarNames[1], "M_2_1_2");
  EXPECT_EQ(MS.VarNames[1], "MS_2_1_2");
  int checked = 0;
  for (int32_t u = 1; u <= M.m(); ++u) {
    for (int32_t o1 = 1; o1 <= 3; ++o1) {
      for (int32_t o2 = 1; o2 <= 3; ++o2) {
        const int32_t c = (o1 - 1) * 3 + o2, back = (o2 - 1) * 3 + o1;
        const double m = M.E(u, c), mc = MC.E(u, c), mf = MF.E(u, c);
        if (!std::isfinite(m) || !std::isfinite(ME.E(u, c))) continue;
        EXPECT_NEAR(m, mc * mf, 1e-12 * m) << M.CaseNames[u - 1] << " " << M.VarNames[c - 1];
        EXPECT_NEAR(mc, ME.E(u, c) * MS.E(u, c), 1e-12 * mc);
        EXPECT_NEAR(m * M.E(u, back), 1, 1e-12);
        if (o1 == o2) {
          EXPECT_EQ(m, 1);
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 40);
  // The bias files exist with their headings: MF1 runs over every set as reference.
  const TDataset mf1 = ReadSummary("f MF1" + tail);
  EXPECT_EQ(mf1.VarNames[0], "MF1_1_1");
  EXPECT_TRUE(FileExists("f MB1" + tail));
  EXPECT_TRUE(FileExists("f E4or5" + tail));
  EXPECT_EQ(program_.GroupNames.Count(), 2);
}

TEST_F(Prodshift, CommonProfileGivesEqualColumnsAndUnitFrontierShift) {
  WriteTwoPeriods();
  WritePeriod("p3.csv", ",x-,y+", {"A,2,3", "B,1,1"});
  Open({"p1.csv", "p2.csv", "p3.csv"});
  program_.Settings.Profile = TProfile::Common;
  program_.Settings.PooledBase = false;  // a pooled set is formed all the same
  program_.Settings.Scale = true;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_EQ(program_.NumberOfSets, 4);
  EXPECT_EQ(program_.StrAssumptions(vrs, inp), "vrs inputsaving Common BasePeriod 1");
  for (int32_t o = 1; o <= 3; ++o) {
    const TSet& set = program_.Set(o);
    for (int32_t row = 1; row <= set.Obs->m(); ++row)
      for (int32_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(set.E3.E(row, r), set.E3.E(row, 4));
        EXPECT_EQ(set.E1.E(row, r), set.E1.E(row, 4));
      }
  }
  const TDataset mf = ReadSummary("p MF Panel vrs inputsaving Common BasePeriod 1.csv");
  for (int32_t i = 1; i <= mf.m(); ++i)
    for (int32_t j = 1; j <= mf.n(); ++j) EXPECT_NEAR(mf.E(i, j), 1, 1e-12);
}

// Sequential fronts: period 2's constant-returns front is screened from period 1's front and
// period 2's units, so a period-1 unit that stays best remains on it.
TEST_F(Prodshift, AccumulatedFrontHoldsEarlierFrontUnits) {
  WritePeriod("s1.csv", ",x-,y+", {"A,1,3", "B,2,1"});
  WritePeriod("s2.csv", ",x-,y+", {"A,1,1", "B,1,2"});
  WritePeriod("s3.csv", ",x-,y+", {"A,1,4", "B,3,1"});
  Open({"s1.csv", "s2.csv", "s3.csv"});
  program_.Settings.Profile = TProfile::Accumulated;
  program_.Settings.AverageUnit = false;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_THAT(program_.Set(1).Ref3->CaseNames, ElementsAre("A"));
  // Period 2: period 1's front (A of period 1) followed by period 2's units; only it survives.
  EXPECT_THAT(program_.Set(2).Ref3->CaseNames, ElementsAre("A"));
  EXPECT_EQ(program_.Set(2).Ref3->E(1, 2), 3);
  // Period 3: A of period 3 (ratio 4) beats the accumulated front.
  EXPECT_THAT(program_.Set(3).Ref3->CaseNames, ElementsAre("A"));
  EXPECT_EQ(program_.Set(3).Ref3->E(1, 2), 4);
  // Period 2's B (ratio 2) against the accumulated front of period 2 (ratio 3).
  EXPECT_NEAR(program_.Ef3(2, 2, 2), 2.0 / 3, 1e-12);
  EXPECT_EQ(program_.StrAssumptions(vrs, inp), "vrs inputsaving Accumulated Pooled");
}

// A unit missing from one period: in the sample with NaN where a formula reads that period, not
// in the panel; average units listed after the sorted real units; "PAU" and an empty group's
// "GAU_" row hold no data and are neither solved nor given a value.
TEST_F(Prodshift, PanelAndSampleWithAMissingUnit) {
  WritePeriod("u1.csv", ",x-,y+,g", {"C,2,2,1", "A,1,1,1", "B,2,1,2"});
  WritePeriod("u2.csv", ",x-,y+,g", {"A,1,2,1", "C,2,3,1"});
  Open({"u1.csv", "u2.csv"});
  program_.VarArray[2].Role = TRole::Excluded;
  program_.VarArray[2].GroupBy = true;
  program_.Settings.ModelScale = crs;
  program_.Settings.Pairwise = true;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_THAT(program_.PanelCases, ElementsAre("C", "A", "SAU", "PAU", "GAU_1", "GAU_2"));
  EXPECT_THAT(program_.SampleCases, ElementsAre("A", "B", "C", "SAU", "PAU", "GAU_1", "GAU_2"));
  EXPECT_EQ(program_.SampleIndex.E(2, 1), 3);
  EXPECT_EQ(program_.SampleIndex.E(2, 2), 0);
  EXPECT_EQ(program_.SampleIndex.E(2, 3), 2);  // the pooled column indexes the sample
  EXPECT_TRUE(std::isnan(program_.Es3(1, 2, 2)));
  EXPECT_FALSE(std::isnan(program_.Es3(2, 1, 2)));
  EXPECT_EQ(program_.SampleGroupOf.E1(2), 2);
  for (const char* file :
       {"SampleCases.csv", "SampleIndex.csv", "PanelIndex.csv", "SampleGroupOf.csv"})
    EXPECT_TRUE(FileExists(file)) << file;
  EXPECT_EQ(ReadFile("SampleCases.csv"), "A\r\nB\r\nC\r\nSAU\r\nPAU\r\nGAU_1\r\nGAU_2\r\n");

  const TDataset m = ReadSummary("u M Sample crs inputsaving Annual Pooled.csv");
  EXPECT_THAT(m.CaseNames, ElementsAre("A", "B", "C", "SAU", "PAU", "GAU_1", "GAU_2"));
  EXPECT_TRUE(std::isnan(Cell(m, "B", "M_Pool_1_2")));
  EXPECT_EQ(Cell(m, "B", "M_Pool_1_1"), 1);
  EXPECT_NEAR(Cell(m, "A", "M_Pool_1_2"), 2, 1e-12);
  // Period 2 has no unit of group 2: its "GAU_2" row holds no data, so no index uses it.
  EXPECT_TRUE(program_.Set(2).NoData[program_.Set(2).Obs->mNet + 4]);
  EXPECT_TRUE(std::isnan(Cell(m, "GAU_2", "M_Pool_1_2")));
  EXPECT_EQ(Cell(m, "GAU_2", "M_Pool_1_1"), 1);
  // "SAU" of period 1 is the mean of its three units: (5/3, 4/3).
  EXPECT_NEAR(program_.Set(1).Obs->E(4, 1), 5.0 / 3, 1e-15);
  // "PAU" of period 1 is the mean over the panel's units C and A: (1.5, 1.5).
  EXPECT_NEAR(program_.Set(1).Obs->E(5, 2), 1.5, 1e-15);
  // Units absent from a period are not missing values of the run.
  EXPECT_TRUE(program_.MissingValues().empty());

  // No unit in every period: "PAU" has no data; the panel holds only the average units.
  WritePeriod("u2.csv", ",x-,y+,g", {"D,1,2,1"});
  Open({"u1.csv", "u2.csv"});
  program_.VarArray[2].Role = TRole::Excluded;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  EXPECT_THAT(program_.PanelCases, ElementsAre("SAU", "PAU"));
  EXPECT_TRUE(program_.Set(1).NoData[program_.Set(1).Obs->mNet + 2]);
  EXPECT_TRUE(std::isnan(program_.Ef3(1, 1, 2)));
}

// Every check of the data, with its message; nothing is solved after a failed check.
TEST_F(Prodshift, ChecksAndTheirMessages) {
  WritePeriod("a1.csv", ",x-,y+", {"A,1,1", "B,2,1"});
  WritePeriod("a2.csv", ",x-,y+", {"A,1,2", "B,2,2"});
  WritePeriod("c2.csv", ",x-,z+", {"A,1,1", "B,2,1"});
  WritePeriod("d2.csv", ",x-,y+", {"A,1,1", "a,2,1"});
  WritePeriod("s2.csv", ",x-,y+", {"SAU,1,1", "B,2,1"});
  WritePeriod("n1.csv", ",x-,y+,g", {"A,1,1,-1", "B,2,1,-2"});
  WritePeriod("n2.csv", ",x-,y+,g", {"A,1,2,-1", "B,-2,2,-3"});
  WritePeriod("z2.csv", ",x-,y+", {"A,1,0", "B,2,0"});
  WriteFile("pr5.csv", "t\n,x-\nA,1\nB,-0.5\n");
  WriteFile("pr1.csv", "t\n,x-\nA,1\nB,1\n");
  WriteFile("pr2.csv", "t\n,x-\nB,1\nA,1\n");
  WriteFile("pr3.csv", "t\n,w\nA,1\nB,1\n");
  WriteFile("pr4.csv", "t\n,x-\nA,1\n");
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> prices;
    std::function<void(TMalmquistProgram&)> choose;
    std::string message;
  };
  auto none = [](TMalmquistProgram&) {};
  auto cost_model = [](TMalmquistProgram& p) { p.Settings.ModelOrient = cost; };
  const std::vector<Case> cases = {
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) {
         for (TVariables& v : p.VarArray) v.Role = TRole::Excluded;
       },
       "No outputs"},
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) { p.VarArray[0].Role = TRole::Output; },
       "No inputs"},
      {{"a1.csv", "c2.csv"}, {}, none, "File c2.csv does not contain variable heading y+"},
      {{"a1.csv", "d2.csv"}, {}, none, "names the unit A more than once"},
      {{"a1.csv", "s2.csv"}, {}, none, "has a unit named SAU"},
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) { p.PathOrder()[1]->IndexEB = "1"; },
       "have the same label 1"},
      {{"a1.csv", "a2.csv"}, {}, cost_model, "A cost model needs one input price file per period"},
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) { p.Settings.ModelScale = fdh; },
       "The FDH models have no Malmquist run"},
      {{"a1.csv", "a2.csv"},
       {"pr1.csv", "pr2.csv"},
       cost_model,
       "Input price file does not contain Case A"},
      {{"a1.csv", "a2.csv"},
       {"pr1.csv", "pr3.csv"},
       cost_model,
       "Input price file does not contain input variable heading x-"},
      {{"a1.csv", "a2.csv"},
       {"pr1.csv", "pr4.csv"},
       cost_model,
       "Input price file does not have same number of cases as observation file"},
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) {
         p.Settings.Bootstrap = true;
         BootParams.Homogenous = false;
         BootParams.SubSample = true;
         BootParams.SampleShare = 1.0;
       },
       "Period 1: A sample share of 100% of the 2 reference units gives subsamples of 2 units: "
       "a subsample needs at least 10 units"},
      // Quantities: none negative (the excluded group variable g is no quantity), none zero for
      // every unit of a period; prices not negative.
      {{"n1.csv", "n2.csv"},
       {},
       [](TMalmquistProgram& p) { p.VarArray[2].Role = TRole::Excluded; },
       "Input x- of unit B is -2 in the period file n2.csv: inputs and outputs must be zero or "
       "more"},
      {{"a1.csv", "z2.csv"},
       {},
       none,
       "Output y+ is zero for every unit of the period file z2.csv: a variable that is zero "
       "everywhere says nothing about the technology"},
      {{"a1.csv", "a2.csv"},
       {"pr1.csv", "pr5.csv"},
       cost_model,
       "Input price file pr5.csv holds a negative price -0.5 of input x- for unit B"},
      {{"a1.csv", "a2.csv"},
       {},
       [](TMalmquistProgram& p) { p.VarArray[0].Fixed = true; },
       "Every input is fixed"},
  };
  for (const Case& c : cases) {
    port_.messages.clear();
    TMalmquistProgram program;
    ASSERT_TRUE(program.OpenDataFiles(c.files));
    if (!c.prices.empty()) {
      ASSERT_TRUE(program.OpenPriceFiles(c.prices));
    }
    c.choose(program);
    EXPECT_EQ(program.RunButtonClick(), TRunOutcome::kChecksFailed) << c.message;
    EXPECT_TRUE(HasMessage(c.message)) << c.message << "\ngot:\n" << Messages();
    EXPECT_FALSE(FileExists("a M Panel vrs inputsaving Annual Pooled.csv")) << c.message;
    BootParams = TBootParameters{};
  }

  // Limits: ten period files leave no place for the pooled set; eleven are refused at once;
  // thirteen variables are refused.
  std::vector<std::string> ten;
  for (int k = 0; k < 10; ++k) {
    ten.push_back("t" + std::to_string(k) + ".csv");
    WritePeriod(ten.back(), ",x-,y+", {"A,1,1"});
  }
  port_.messages.clear();
  TMalmquistProgram limits;
  ASSERT_TRUE(limits.OpenDataFiles(ten));
  EXPECT_EQ(limits.RunButtonClick(), TRunOutcome::kChecksFailed);
  EXPECT_TRUE(HasMessage("10 period files and the pooled set make 11 sets, but at most 10"));
  limits.Settings.PooledBase = false;
  EXPECT_EQ(limits.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  ten.push_back("a1.csv");
  EXPECT_FALSE(limits.OpenDataFiles(ten));
  EXPECT_TRUE(HasMessage("Too many period files: 11 given, at most 10"));
  WritePeriod("wide.csv", ",a,b,c,d,e,f,g,h,i,j,k,l,m", {"A,1,1,1,1,1,1,1,1,1,1,1,1,1"});
  EXPECT_FALSE(limits.OpenDataFiles({"wide.csv"}));
  EXPECT_TRUE(HasMessage("has 13 variables; at most 12"));

  // A wrong number of price files attaches none.
  TMalmquistProgram prices;
  ASSERT_TRUE(prices.OpenDataFiles({"a1.csv", "a2.csv"}));
  EXPECT_FALSE(prices.OpenPriceFiles({"pr1.csv"}));
  EXPECT_TRUE(HasMessage("The number of input price files must equal the number of data files"));
  for (const TSet* set : prices.PathOrder()) EXPECT_EQ(set->PriceSet, nullptr);
}

// The cost model prices each period's units in the reference period: a unit's own price there,
// the reference period's mean price for a unit it lacks, and the pooled prices for the pooled
// front. Two inputs, one output (1), constant returns, worked by hand:
//   period 1: A x (1, 2) p (1, 1);  B x (2, 1) p (1, 1);  C x (2, 2) p (1, 1)
//   period 2: A x (1, 1) p (2, 1);  B x (2, 2) p (1, 3)
TEST_F(Prodshift, CostModelCrossPricesByHand) {
  WritePeriod("k1.csv", ",x1-,x2-,y+", {"A,1,2,1", "B,2,1,1", "C,2,2,1"});
  WritePeriod("k2.csv", ",x1-,x2-,y+", {"A,1,1,1", "B,2,2,1"});
  WriteFile("kp1.csv", "t\n,x2-,x1-\nA,1,1\nB,1,1\nC,1,1\n");  // columns by name, any order
  WriteFile("kp2.csv", "t\n,x1-,x2-\nA,2,1\nB,1,3\n");
  Open({"k2.csv", "k1.csv"});
  ASSERT_TRUE(program_.OpenPriceFiles({"kp2.csv", "kp1.csv"}));
  EXPECT_EQ(program_.PathOrder()[0]->PNameL, "kp1.csv");
  program_.Settings.ModelScale = crs;
  program_.Settings.ModelOrient = cost;
  program_.Settings.AverageUnit = false;
  program_.Settings.Pairwise = true;
  ASSERT_EQ(program_.RunButtonClick(), TRunOutcome::kFinished) << Messages();
  const TSet& one = program_.Set(1);
  // Period 1's units priced in period 2: A (2, 1), B (1, 3), C absent there: the mean (1.5, 2).
  const TDoubleMatrix& cross = one.CrossPrice[1];
  EXPECT_THAT(std::vector<double>({cross.E(1, 1), cross.E(1, 2), cross.E(2, 1), cross.E(2, 2),
                                   cross.E(3, 1), cross.E(3, 2)}),
              ElementsAre(2, 1, 1, 3, 1.5, 2));
  // Pooled prices: A (1.5, 1), B (1, 2), C (1 + 1.5, 1 + 2) / 2.
  const TDoubleMatrix& pooled = one.CrossPrice[2];
  EXPECT_THAT(std::vector<double>({pooled.E(1, 1), pooled.E(1, 2), pooled.E(3, 1), pooled.E(3, 2)}),
              ElementsAre(1.5, 1, 1.25, 1.5));
  // Cost efficiencies: least cost on the reference front over observed cost, both at the
  // cross prices. Period 2's front is A2 (1, 1); period 1's front costs 3 at (1, 1).
  const double sample_A = program_.SampleCases.IndexOf("A") + 1;
  const double sample_C = program_.SampleCases.IndexOf("C") + 1;
  EXPECT_NEAR(program_.Es3(2, 1, sample_A), 3.0 / 4, 1e-12);
  EXPECT_NEAR(program_.Es3(2, 1, sample_A + 1), 4.0 / 5, 1e-12);
  EXPECT_NEAR(program_.Es3(2, 1, sample_C), 3.5 / 7, 1e-12);
  EXPECT_NEAR(program_.Es3(1, 2, sample_A), 3.0 / 2, 1e-12);
  EXPECT_NEAR(program_.Es3(1, 2, sample_A + 1), 3.0 / 4, 1e-12);
  EXPECT_NEAR(program_.Es3(1, 1, sample_A), 1, 1e-12);
  EXPECT_NEAR(program_.Es3(2, 2, sample_A + 1), 0.5, 1e-12);
  // Against the pooled front (A2) at A's pooled prices (1.5, 1): 2.5 / 3.5.
  EXPECT_NEAR(program_.Es3(3, 1, sample_A), 2.5 / 3.5, 1e-12);
  EXPECT_TRUE(FileExists("k M Sample crs cost Annual Pooled.csv"));
}

}  // namespace
