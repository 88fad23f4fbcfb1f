// The panel and pairwise index summaries: Malmquist indices and their decompositions as ratios of
// the stored cross-period efficiencies, one file per index family.
#include <functional>

#include "mainmalm.h"

namespace {

// An index family: its file code, title, heading prefix, the ranges of its two loops (all sets or
// the period files only), whether the base label leads its headings, and its formula from
// E3(r, o) and E1(r, o) of one unit, with a and b the outer and inner loop values.
struct TFamily {
  const char* code;
  const char* title;
  const char* heading;
  bool outer_all;
  bool inner_all;
  bool with_base;
  std::function<double(const std::function<double(int32_t, int32_t)>& E3,
                       const std::function<double(int32_t, int32_t)>& E1, int32_t b, int32_t a,
                       int32_t c)>
      value;
};

}  // namespace

void TMalmquistProgram::PanelSummarize(TStype i, TSorient j) { Summarize(true, i, j); }

void TMalmquistProgram::SampleSummarize(TStype i, TSorient j) { Summarize(false, i, j); }

void TMalmquistProgram::Summarize(bool panel, TStype i, TSorient j) {
  using E = const std::function<double(int32_t, int32_t)>&;
  // Divisions run left to right inside each bracket, as written.
  std::vector<TFamily> families = {
      {"E3", " Cross Productivities Summary E3_reference_observed ", "E3_", true, false, false,
       [](E E3, E, int32_t, int32_t r, int32_t o) { return E3(r, o); }},
      {"M", " Technical productivity M_base_observed1_observed2 ", "M_", false, false, true,
       [](E E3, E, int32_t b, int32_t o1, int32_t o2) { return E3(b, o2) / E3(b, o1); }},
      {"MC", " Gross Scale efficiency shift MC_observed1_observed2 ", "MC_", false, false, false,
       [](E E3, E, int32_t, int32_t o1, int32_t o2) { return E3(o2, o2) / E3(o1, o1); }},
      {"MF", " Frontier shift MF_base_observed1_observed2 ", "MF_", false, false, true,
       [](E E3, E, int32_t b, int32_t o1, int32_t o2) {
         return (E3(b, o2) / E3(o2, o2)) / (E3(b, o1) / E3(o1, o1));
       }},
  };
  if (Settings.Bias) {
    families.push_back({"MF1", " Pure Frontier shift at mix observed1 MF1_observed1_observed2 ",
                        "MF1_", false, true, false, [](E E3, E, int32_t, int32_t o1, int32_t r) {
                          return E3(o1, o1) / E3(r, o1);
                        }});
    families.push_back({"MB2", " Technical bias of front 2 MB2_base_observed1_observed2 ", "MB2_",
                        false, false, true, [](E E3, E, int32_t b, int32_t o1, int32_t o2) {
                          return (E3(b, o2) / E3(o2, o2)) / (E3(b, o1) / E3(o2, o1));
                        }});
    families.push_back({"MF2", " Pure Frontier shift at mix observed2 MF2_observed1_observed2 ",
                        "MF2_", true, false, false, [](E E3, E, int32_t, int32_t r, int32_t o2) {
                          return E3(r, o2) / E3(o2, o2);
                        }});
    families.push_back({"MB1", " Technical bias of front 1 MB1_base_observed1_observed2 ", "MB1_",
                        false, false, true, [](E E3, E, int32_t b, int32_t o1, int32_t o2) {
                          return (E3(b, o2) / E3(o1, o2)) / (E3(b, o1) / E3(o1, o1));
                        }});
  }
  if (Settings.Scale) {
    families.push_back({"E1or2", " Cross Efficiencies Summary E1/2_reference_observed ", "E1/2_",
                        false, false, false,
                        [](E, E E1, int32_t, int32_t r, int32_t o) { return E1(r, o); }});
    families.push_back(
        {"E4or5", " Cross Scale Efficiencies Summary E4/5_reference_observed ", "E4/5_", false,
         false, false,
         [](E E3, E E1, int32_t, int32_t r, int32_t o) { return E3(r, o) / E1(r, o); }});
    families.push_back(
        {"ME", " Pure Efficiency shift ME_observed1_observed2 ", "ME_", false, false, false,
         [](E, E E1, int32_t, int32_t o1, int32_t o2) { return E1(o2, o2) / E1(o1, o1); }});
    families.push_back({"MS", " Scale efficiency shift MS_base_observed1_observed2 ", "MS_", false,
                        false, true, [](E E3, E E1, int32_t, int32_t o1, int32_t o2) {
                          return (E3(o2, o2) / E1(o2, o2)) / (E3(o1, o1) / E1(o1, o1));
                        }});
  }
  if (Settings.GroupFront) {
    families.push_back(
        {"S1or2", " Group frontier Summary E1/2_reference_observed ", "S1/2_", false, false, false,
         [](E, E E1, int32_t, int32_t r, int32_t o) { return E1(r, o) / E1(o, o); }});
  }

  const TNameList& cases = panel ? PanelCases : SampleCases;
  const TLongVector& group_of = panel ? PanelGroupOf : SampleGroupOf;
  const std::string word = panel ? "Panel" : "Sample";
  const std::string assumptions = StrAssumptions(i, j);
  const int32_t rows = cases.Count();
  for (const TFamily& family : families) {
    const int32_t outer = family.outer_all ? NumberOfSets : NumberOfFiles;
    const int32_t inner = family.inner_all ? NumberOfSets : NumberOfFiles;
    TDataset summary(rows, outer * inner);
    summary.Name = FilePrefix + family.title + assumptions;
    summary.CaseNames = cases;
    summary.Descriptives = false;
    summary.mNet = AverageUnit ? rows - n_AU : rows;
    if (GroupBy) {
      summary.Groups = GroupNames;
      summary.GroupOf = group_of;
    }
    for (int32_t a = 1; a <= outer; ++a) {
      for (int32_t c = 1; c <= inner; ++c) {
        std::string heading = family.heading;
        if (family.with_base) heading += Set(BaseSet).Name + "_";
        heading += Set(a).Name + "_" + Set(c).Name;
        summary.VarNames.Add(heading);
        const int32_t column = (a - 1) * inner + c;
        for (int32_t u = 1; u <= rows; ++u) {
          auto e3 = [&](int32_t r, int32_t o) { return panel ? Ef3(r, o, u) : Es3(r, o, u); };
          auto e1 = [&](int32_t r, int32_t o) { return panel ? Ef1(r, o, u) : Es1(r, o, u); };
          summary.SetE(u, column, family.value(e3, e1, BaseSet, a, c));
        }
      }
    }
    const std::string file_name =
        FilePrefix + " " + family.code + " " + word + " " + assumptions + ".csv";
    summary.WriteCSV(file_name);
    files_written_.push_back(file_name);
    if (!Settings.TidyFile.empty()) tidy_.Add(word + " " + assumptions, family.code, summary);
  }
}

void TMalmquistProgram::AddTidyEfficiencies(TStype i, TSorient j) {
  // Each period's cross-period efficiencies, every row of its Obs against every set.
  const std::string model = StrAssumptions(i, j);
  for (int32_t o = 1; o <= NumberOfFiles; ++o) {
    const TSet& S = Set(o);
    for (const auto& [quantity, table] :
         {std::pair<std::string, const TDoubleMatrix*>{"E3", &S.E3}, {"E1or2", &S.E1}}) {
      if (quantity == "E1or2" && !Settings.Scale) continue;
      TDataset set(S.Obs->m(), NumberOfSets);
      set.CaseNames = S.Obs->CaseNames;
      for (int32_t r = 1; r <= NumberOfSets; ++r) {
        set.VarNames.Add((quantity == "E3" ? "E3_" : "E1/2_") + Set(r).Name + "_" + S.Name);
        for (int32_t row = 1; row <= S.Obs->m(); ++row) set.SetE(row, r, table->E(row, r));
      }
      tidy_.Add("Period " + S.Name + " " + model, quantity, set);
    }
  }
}
