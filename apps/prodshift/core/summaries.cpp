// The panel and pairwise index summaries: Malmquist indices and their decompositions as ratios of
// the stored cross-period efficiencies, one file per index family.
#include "prodshift/core/IndexFamilies.h"

namespace {

using U = const TUnitEfficiencies&;

// Divisions run left to right inside each bracket, as written.
const TIndexFamily kE3 = {"E3",
                          " Cross Productivities Summary E3_reference_observed ",
                          "E3_",
                          true,
                          false,
                          false,
                          [](U e, int32_t, int32_t r, int32_t o) { return e.E3(r, o); },
                          "Cross productivity",
                          TTitleLabel::kNone,
                          false};
// Productivity change of a unit between periods o1 and o2, both measured against the base front b.
// For example, E3(b,o2) = 0.9 and E3(b,o1) = 0.75 give 1.2. A cell left missing (NaN) in either
// efficiency makes the index NaN.
const TIndexFamily kM = {
    "M",
    " Technical productivity M_base_observed1_observed2 ",
    "M_",
    false,
    false,
    true,
    [](U e, int32_t b, int32_t o1, int32_t o2) { return e.E3(b, o2) / e.E3(b, o1); },
    "Technical productivity shift",
    TTitleLabel::kNone,
    true};
// Ratio of each period's efficiency against its own front. For example, E3(o2,o2) = 0.8 and
// E3(o1,o1) = 0.8 give 1.0.
const TIndexFamily kMC = {
    "MC",
    " Gross Scale efficiency shift MC_observed1_observed2 ",
    "MC_",
    false,
    false,
    false,
    [](U e, int32_t, int32_t o1, int32_t o2) { return e.E3(o2, o2) / e.E3(o1, o1); },
    "Gross scale efficiency shift",
    TTitleLabel::kNone,
    false};
// MF is M divided by MC for the same base and pair, so M = MC × MF. For example, M = 1.2 with MC =
// 1.0 gives MF = 1.2.
const TIndexFamily kMF = {"MF",
                          " Frontier shift MF_base_observed1_observed2 ",
                          "MF_",
                          false,
                          false,
                          true,
                          [](U e, int32_t b, int32_t o1, int32_t o2) {
                            return (e.E3(b, o2) / e.E3(o2, o2)) / (e.E3(b, o1) / e.E3(o1, o1));
                          },
                          "Frontier shift",
                          TTitleLabel::kNone,
                          true};
// The value is called with a = o1 and c = r. At r = o2, MF1 × MB2 equals MF, since MF / MB2
// reduces to E3(o1,o1) / E3(o2,o1).
const TIndexFamily kMF1 = {
    "MF1",
    " Pure Frontier shift at mix observed1 MF1_observed1_observed2 ",
    "MF1_",
    false,
    true,
    false,
    [](U e, int32_t, int32_t o1, int32_t r) { return e.E3(o1, o1) / e.E3(r, o1); },
    "Pure frontier shift at mix ",
    TTitleLabel::kOuter,
    false};
// MB2 is MF divided by MF1(o1,o2): what remains of the frontier shift once the pure shift at o1's
// mix is taken out.
const TIndexFamily kMB2 = {"MB2",
                           " Technical bias of front 2 MB2_base_observed1_observed2 ",
                           "MB2_",
                           false,
                           false,
                           true,
                           [](U e, int32_t b, int32_t o1, int32_t o2) {
                             return (e.E3(b, o2) / e.E3(o2, o2)) / (e.E3(b, o1) / e.E3(o2, o1));
                           },
                           "Technical bias of front ",
                           TTitleLabel::kInner,
                           true};
// The value is called with a = r and c = o2. At r = o1, MF2 × MB1 equals MF, since MF / MB1
// reduces to E3(o1,o2) / E3(o2,o2).
const TIndexFamily kMF2 = {
    "MF2",
    " Pure Frontier shift at mix observed2 MF2_observed1_observed2 ",
    "MF2_",
    true,
    false,
    false,
    [](U e, int32_t, int32_t r, int32_t o2) { return e.E3(r, o2) / e.E3(o2, o2); },
    "Pure frontier shift at mix ",
    TTitleLabel::kInner,
    false};
// MB1 is MF divided by MF2(o1,o2): the frontier shift left after the pure shift at o2's mix.
const TIndexFamily kMB1 = {"MB1",
                           " Technical bias of front 1 MB1_base_observed1_observed2 ",
                           "MB1_",
                           false,
                           false,
                           true,
                           [](U e, int32_t b, int32_t o1, int32_t o2) {
                             return (e.E3(b, o2) / e.E3(o1, o2)) / (e.E3(b, o1) / e.E3(o1, o1));
                           },
                           "Technical bias of front ",
                           TTitleLabel::kOuter,
                           true};
// Reads the E1 tables, which hold values only when the own technology is solved, that is, with the
// scale decomposition on.
const TIndexFamily kE1or2 = {"E1or2",
                             " Cross Efficiencies Summary E1/2_reference_observed ",
                             "E1/2_",
                             false,
                             false,
                             false,
                             [](U e, int32_t, int32_t r, int32_t o) { return e.E1(r, o); },
                             "Cross efficiency summary",
                             TTitleLabel::kNone,
                             false};
// Scale efficiency from two fronts. For example, E3 = 0.72 and E1 = 0.9 give 0.8.
const TIndexFamily kE4or5 = {
    "E4or5",
    " Cross Scale Efficiencies Summary E4/5_reference_observed ",
    "E4/5_",
    false,
    false,
    false,
    [](U e, int32_t, int32_t r, int32_t o) { return e.E3(r, o) / e.E1(r, o); },
    "Cross scale efficiency summary",
    TTitleLabel::kNone,
    false};
// For example, E1(o1,o1) = 0.8 and E1(o2,o2) = 1.0 give 1.25.
const TIndexFamily kME = {
    "ME",
    " Pure Efficiency shift ME_observed1_observed2 ",
    "ME_",
    false,
    false,
    false,
    [](U e, int32_t, int32_t o1, int32_t o2) { return e.E1(o2, o2) / e.E1(o1, o1); },
    "Pure efficiency shift",
    TTitleLabel::kNone,
    false};
// The base label leads the headings and the bootstrap report's short name, as in the other
// families of the pair loops, although the value does not depend on the base.
const TIndexFamily kMS = {"MS",
                          " Scale efficiency shift MS_base_observed1_observed2 ",
                          "MS_",
                          false,
                          false,
                          true,
                          [](U e, int32_t, int32_t o1, int32_t o2) {
                            // MS is MC divided by ME, so MC = ME × MS. For example, MC = 1.0 with
                            // ME = 1.25 gives MS = 0.8.
                            return (e.E3(o2, o2) / e.E1(o2, o2)) / (e.E3(o1, o1) / e.E1(o1, o1));
                          },
                          "Scale efficiency shift",
                          TTitleLabel::kNone,
                          true};
// Efficiency against front r relative to the unit's own E1 front. For example, E1(r,o) = 0.6 and
// E1(o,o) = 0.8 give 0.75.
const TIndexFamily kS1or2 = {
    "S1or2",
    " Group frontier Summary E1/2_reference_observed ",
    "S1/2_",
    false,
    false,
    false,
    [](U e, int32_t, int32_t r, int32_t o) { return e.E1(r, o) / e.E1(o, o); },
    "Group Frontier summary",
    TTitleLabel::kNone,
    false};

}  // namespace

// The order of this list is the order in which Summarize writes the summary files and records them
// in files_written_.
std::vector<const TIndexFamily*> SummaryFamilies(const TMalmquistSettings& settings) {
  std::vector<const TIndexFamily*> families = {&kE3, &kM, &kMC, &kMF};
  if (settings.Bias) families.insert(families.end(), {&kMF1, &kMB2, &kMF2, &kMB1});
  if (settings.Scale) families.insert(families.end(), {&kE1or2, &kE4or5, &kME, &kMS});
  if (settings.GroupFront) families.push_back(&kS1or2);
  return families;
}

// Holds the same families as SummaryFamilies for any settings, but MF comes before MC and the bias
// families come in a different order.
std::vector<const TIndexFamily*> BootFamilies(const TMalmquistSettings& settings) {
  std::vector<const TIndexFamily*> families = {&kE3, &kM, &kMF, &kMC};
  if (settings.Bias) families.insert(families.end(), {&kMF1, &kMF2, &kMB1, &kMB2});
  if (settings.Scale) families.insert(families.end(), {&kE1or2, &kE4or5, &kME, &kMS});
  if (settings.GroupFront) families.push_back(&kS1or2);
  return families;
}

std::string TMalmquistProgram::SummaryFileName(bool panel, const TIndexFamily& family, TStype i,
                                               TSorient j) const {
  return FilePrefix + " " + family.code + " " + (panel ? "Panel" : "Sample") + " " +
         StrAssumptions(i, j) + ".csv";
}

void TMalmquistProgram::PanelSummarize(TStype i, TSorient j) { Summarize(true, i, j); }

void TMalmquistProgram::SampleSummarize(TStype i, TSorient j) { Summarize(false, i, j); }

// The tables and each unit's efficiencies are gathered once, before the family loop, and shared by
// every family written.
void TMalmquistProgram::Summarize(bool panel, TStype i, TSorient j) {
  const TNameList& cases = panel ? PanelCases : SampleCases;
  const TLongVector& group_of = panel ? PanelGroupOf : SampleGroupOf;
  const std::string word = panel ? "Panel" : "Sample";
  const std::string assumptions = StrAssumptions(i, j);
  const int32_t rows = cases.Count();
  const std::vector<const TDoubleMatrix*> e3 = Tables(false), e1 = Tables(true);
  std::vector<TUnitEfficiencies> units;
  units.reserve(static_cast<size_t>(rows));
  for (int32_t u = 1; u <= rows; ++u) units.push_back(UnitEfficiencies(panel, u, e3, e1));
  for (const TIndexFamily* family : SummaryFamilies(Settings)) {
    // With a pooled set, NumberOfSets exceeds NumberOfFiles, so a loop over all sets also takes
    // the pooled front as a reference.
    const int32_t outer = family->outer_all ? NumberOfSets : NumberOfFiles;
    const int32_t inner = family->inner_all ? NumberOfSets : NumberOfFiles;
    TDataset summary(rows, outer * inner);
    summary.Name = FilePrefix + family->title + assumptions;
    summary.CaseNames = cases;
    summary.Descriptives = false;
    // The count of real units leaves out the n_AU average-unit rows.
    summary.mNet = AverageUnit ? rows - n_AU : rows;
    // Group names and memberships are copied only when grouping is on.
    if (GroupBy) {
      summary.Groups = GroupNames;
      summary.GroupOf = group_of;
    }
    for (int32_t a = 1; a <= outer; ++a) {
      for (int32_t c = 1; c <= inner; ++c) {
        std::string heading = family->heading;
        if (family->with_base) heading += Set(BaseSet).Name + "_";
        // For example, with base label 1 and sets 2 and 3, the heading is the family prefix
        // followed by "1_2_3". Families without a base get "2_3".
        heading += Set(a).Name + "_" + Set(c).Name;
        summary.VarNames.Add(heading);
        // Columns run outer-major. For example, with inner = 3, a = 2 and c = 1 give column 4.
        const int32_t column = (a - 1) * inner + c;
        for (int32_t u = 1; u <= rows; ++u)
          summary.SetE(u, column, family->value(units[static_cast<size_t>(u - 1)], BaseSet, a, c));
      }
    }
    const std::string file_name = SummaryFileName(panel, *family, i, j);
    summary.WriteCSV(file_name);
    files_written_.push_back(file_name);
    // Each family becomes its own block of the tidy results, keyed by "Panel" or "Sample" plus the
    // assumptions, when the tidy results are wanted.
    if (tidy_.Wanted(Settings.TidyFile)) tidy_.Add(word + " " + assumptions, family->code, summary);
  }
}

// Every row of Obs is taken, including the no-data rows, whose cells stay missing. There is one
// column per set, the pooled set included.
void TMalmquistProgram::AddTidyEfficiencies(TStype i, TSorient j) {
  // Each period's cross-period efficiencies, every row of its Obs against every set.
  const std::string model = StrAssumptions(i, j);
  for (int32_t o = 1; o <= NumberOfFiles; ++o) {
    const TSet& S = Set(o);
    for (const auto& [quantity, table] :
         {std::pair<std::string, const TDoubleMatrix*>{"E3", &S.E3}, {"E1or2", &S.E1}}) {
      // E1 is solved only with the own technology, which is on only with Settings.Scale. Without
      // it, the E1 table holds nothing worth adding.
      if (quantity == "E1or2" && !Settings.Scale) continue;
      TDataset set(S.Obs->m(), NumberOfSets);
      set.CaseNames = S.Obs->CaseNames;
      for (int32_t r = 1; r <= NumberOfSets; ++r) {
        // For example, reference set 2 and period 1 give the column name "E3_2_1" or "E1/2_2_1".
        set.VarNames.Add((quantity == "E3" ? "E3_" : "E1/2_") + Set(r).Name + "_" + S.Name);
        for (int32_t row = 1; row <= S.Obs->m(); ++row) set.SetE(row, r, table->E(row, r));
      }
      tidy_.Add("Period " + S.Name + " " + model, quantity, set);
    }
  }
}
