/*
 * Runs a Malmquist productivity analysis over several period data files, each held as a TSet,
 * optionally with an input price file per period. OpenDataFiles and OpenPriceFiles read the files
 * in file-name order, which path_order_ keeps. RunButtonClick then checks the choices, orders the
 * sets by their labels and appends a pooled set when asked. PrepareDataSets builds each period's
 * Obs with its average units and the panel and sample index tables that match units across
 * periods. RunParetos must form the front of every reference set before RunEfficiencies solves
 * each period against them, filling the E3 and E1 tables that the Ef and Es accessors read.
 */
#include "prodshift/core/mainmalm.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "effsolve.h"
#include "models/SolveStatus.h"
#include "prodshift/core/IndexFamilies.h"

namespace {

// Marks efficiencies not yet solved or not available. E3 and E1 start filled with it, and
// ColumnMeans returns it when there are no rows.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reports at most this many units of one kind, then how many more there are.
constexpr size_t kMaxReported = 5;

// A name in lower case: names that differ only in case fold to one key.
std::string Folded(const std::string& name) {
  std::string folded = name;
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, which a plain char
  // would pass as negative.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The row (one-based) of each case name among rows 1..last, by folded name; the first row of a
// name wins.
std::unordered_map<std::string, int32_t> RowsByName(const TNameList& names, int32_t last) {
  std::unordered_map<std::string, int32_t> rows;
  // emplace leaves an existing key alone, so a later spelling never replaces the first. Example:
  // names "Ann", "ann", "Bo" with last 3 give {"ann": 1, "bo": 3}. The second bound stops at the
  // list's end when last exceeds it.
  for (int32_t i = 1; i <= last && i <= names.Count(); ++i) rows.emplace(Folded(names[i - 1]), i);
  return rows;
}

// The name of an average unit: "SAU", "PAU" or "GAU_" + a group.
bool AverageUnitName(const std::string& name) {
  // The size check keeps substr from running past a name shorter than the four-letter prefix.
  return SameText(name, "SAU") || SameText(name, "PAU") ||
         (name.size() >= 4 && SameText(name.substr(0, 4), "GAU_"));
}

// The group label of a value: its integer part, toward zero, in decimal.
std::string GroupLabel(double value) { return FloatText(std::trunc(value), '.'); }

// Adds `label` to a sorted list that ignores duplicates (text order, case-insensitive).
void AddSorted(TNameList& list, const std::string& label) {
  // The list must already be sorted by CompareText for lower_bound to find the right slot.
  // Example: the list [A, C] and the label "b" insert between them, and a second "B" is dropped.
  auto at = std::lower_bound(
      list.begin(), list.end(), label,
      [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  if (at == list.end() || CompareText(*at, label) != 0) list.insert(at, label);
}

// The mean of each column of `set` over the given rows; NaN when there are none.
std::vector<double> ColumnMeans(const TDataset& set, const std::vector<int32_t>& rows) {
  // Columns are one-based in TDataset and zero-based in the result. Summing in long double limits
  // rounding over many rows. Example: rows {1, 3} holding 2 and 4 give 3.
  std::vector<double> means(static_cast<size_t>(set.n()), kNaN);
  if (rows.empty()) return means;
  for (int32_t j = 1; j <= set.n(); ++j) {
    long double sum = 0;
    for (int32_t i : rows) sum += set.E(i, j);
    means[j - 1] = static_cast<double>(sum / static_cast<long double>(rows.size()));
  }
  return means;
}

// values must hold at least n entries, one per column of `set`.
void PutRow(TDataset& set, int32_t row, const std::vector<double>& values) {
  for (int32_t j = 1; j <= set.n(); ++j) set.SetE(row, j, values[j - 1]);
}

// The rows 1..mNet of `set` as a dataset of their own.
std::unique_ptr<TDataset> OwnRows(const TDataset& set, const std::string& name) {
  // When average units follow the own units, this copy holds only the units themselves, so the
  // averages do not shape a front.
  auto own = std::make_unique<TDataset>(set.mNet, set.n());
  own->Name = name;
  own->VarNames = set.VarNames;
  for (int32_t i = 1; i <= set.mNet; ++i) {
    own->AssignRow(i, set, i);
    own->CaseNames.Add(set.CaseNames[i - 1]);
  }
  return own;
}

// Turns a solver per-unit status into the reason given in SolveInto's message for a missing
// efficiency. Any code not listed gets the generic text.
std::string UnitStatusText(int32_t status) {
  switch (status) {
    case EFFSOLVE_UNIT_INFEASIBLE:
      return "its programme is infeasible (the unit lies outside that technology)";
    case EFFSOLVE_UNIT_FAILED:
      return "the solver could not certify an optimum";
    case EFFSOLVE_UNIT_INVALID_DATA:
      return "its data or prices are not usable";
    default:
      return "the solver gave no value";
  }
}

}  // namespace

std::string ProfileWord(TProfile profile) {
  switch (profile) {
    case TProfile::Annual:
      return "Annual";
    case TProfile::Accumulated:
      return "Accumulated";
    case TProfile::Common:
      return "Common";
  }
  // Reached only for a value outside the three named profiles.
  return "";
}

// ---------------------------------------------------------------------------------------------
// TSet

TSet::TSet(int32_t i, const std::string& SetName) : NameL(SetName) {
  // i is the file's position after the paths are sorted by name, so by default the first file is
  // the base period.
  BaseRB = i == 1;
  // The label comes from the file's base name; Name is set to it again on each run by SortSets.
  IndexEB = SetIndex(i, FileBaseName(SetName));
  Name = IndexEB;
  auto set = std::make_unique<TDataset>();
  set->ReadData(SetName);
  ObsSet = std::move(set);
}

// A pooled set reads no file. Its Obs and prices are built later by MakePooled, and i is not used.
std::unique_ptr<TSet> TSet::CreatePooled(int32_t i, const std::string& SetName) {
  (void)i;
  std::unique_ptr<TSet> set(new TSet());
  set->Name = SetName;
  set->IndexEB = SetName;
  set->pooled_ = true;
  return set;
}

// Scans from the end for the last digit and takes it together with the digit before it, if that is
// also a digit. Examples: "prod1998" gives "98", "data7" gives "7", "p12x3" gives "3". A name with
// no digit gets its position i, e.g. "2".
std::string TSet::SetIndex(int32_t i, const std::string& Filename) {
  for (size_t k = Filename.size(); k-- > 0;) {
    if (!std::isdigit(static_cast<unsigned char>(Filename[k]))) continue;
    if (k > 0 && std::isdigit(static_cast<unsigned char>(Filename[k - 1])))
      return Filename.substr(k - 1, 2);
    return Filename.substr(k, 1);
  }
  return std::to_string(i);
}

// Reading the prices leaves ObsSet untouched. Name is reset to the data file's label, not the
// price file's.
void TSet::AddPriceSet(int32_t i, const std::string& PriceSetName) {
  auto set = std::make_unique<TDataset>();
  set->ReadData(PriceSetName);
  PriceSet = std::move(set);
  PNameL = PriceSetName;
  PIndexEB = SetIndex(i, FileBaseName(PriceSetName));
  Name = IndexEB;
}

// A unit whose label is not in GroupNames gets group 0 and is counted in no group. Group numbers
// are one-based positions in GroupNames as ListGroups builds it.
void TSet::AssignGroups(int32_t GroupVar, const TNameList& GroupNames) {
  GroupOf.ReDim(ObsSet->m(), 1);
  GroupCount.ReDim(GroupNames.Count(), 1);
  for (int32_t r = 1; r <= ObsSet->m(); ++r) {
    const int32_t g = GroupNames.IndexOf(GroupLabel(ObsSet->E(r, GroupVar))) + 1;
    GroupOf.SetE1(r, g);
    if (g > 0) GroupCount.SetE1(g, GroupCount.E1(g) + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Opening files

void TMalmquistProgram::Status(const std::string& text) const { UserPort().ShowStatus(text); }

// Nothing of the current state changes until every check has passed: the new sets are built in a
// local vector and moved in only at the end.
bool TMalmquistProgram::OpenDataFiles(std::vector<std::string> paths) {
  if (static_cast<int32_t>(paths.size()) > kMaxSets) {
    return ShowWarning("Too many period files: " + std::to_string(paths.size()) +
                       " given, at most " + std::to_string(kMaxSets) + " (at most " +
                       std::to_string(kMaxSets - 1) + " when a pooled set is formed)");
  }
  // A stable case-insensitive sort of the paths fixes the set numbers passed to TSet, and so which
  // file starts as base.
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return CompareText(a, b) < 0;
  });
  std::vector<std::unique_ptr<TSet>> sets;
  for (size_t i = 0; i < paths.size(); ++i)
    sets.push_back(std::make_unique<TSet>(static_cast<int32_t>(i) + 1, paths[i]));
  // Only the first file's width is checked here; PrepareSet later finds each variable in every
  // file by name.
  if (!sets.empty() && sets[0]->ObsSet->n() > kMaxVars) {
    return ShowWarning("The file " + paths[0] + " has " + std::to_string(sets[0]->ObsSet->n()) +
                       " variables; at most " + std::to_string(kMaxVars) + " are possible");
  }
  Sets = std::move(sets);
  // path_order_ keeps the sets in file-name order for pairing price files and listing inputs,
  // because SortSets reorders Sets by label.
  path_order_.clear();
  for (const auto& set : Sets) path_order_.push_back(set.get());
  NumberOfFiles = static_cast<int32_t>(Sets.size());
  VarArray.clear();
  NumberOfVars = 0;
  FilePrefix.clear();
  if (Sets.empty()) return true;
  const TDataset& first = *Sets[0]->ObsSet;
  NumberOfVars = first.n();
  for (int32_t i = 1; i <= NumberOfVars; ++i) {
    // A file with fewer headings than columns leaves the remaining variables with empty names.
    const std::string name = i <= first.VarNames.Count() ? first.VarNames[i - 1] : "";
    VarArray.push_back({name, InitialRole(name, i), false, false});
  }
  // The prefix: the first file's base name before its label; digits left just before the label
  // (a year's century) go with it.
  const std::string base = FileBaseName(Sets[0]->NameL);
  // Example: base "prod1998" with label "98" is found at 6, giving "prod19"; the century digits
  // are stripped to "prod". If the label is absent, or the prefix would be empty, the whole base
  // name stays.
  const size_t at = base.find(Sets[0]->IndexEB);
  FilePrefix = base;
  if (at != std::string::npos) {
    std::string prefix = base.substr(0, at);
    while (!prefix.empty() && std::isdigit(static_cast<unsigned char>(prefix.back())))
      prefix.pop_back();
    if (!prefix.empty()) FilePrefix = prefix;
  }
  return true;
}

bool TMalmquistProgram::OpenPriceFiles(std::vector<std::string> paths) {
  // On a count mismatch nothing is read and any earlier prices stay attached.
  if (static_cast<int32_t>(paths.size()) != NumberOfFiles)
    return ShowWarning("The number of input price files must equal the number of data files (" +
                       std::to_string(paths.size()) + " price files for " +
                       std::to_string(NumberOfFiles) + " data files); no price file is attached");
  // Sorted the same way as the data paths, the i-th price file goes with the i-th data file by
  // name. Example: data a1, a2 and prices p2, p1 pair p1 with a1.
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return CompareText(a, b) < 0;
  });
  // Read every file before attaching any, so that a failed read leaves no half-attached prices.
  std::vector<std::unique_ptr<TDataset>> read;
  for (const std::string& path : paths) {
    read.push_back(std::make_unique<TDataset>());
    read.back()->ReadData(path);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    // path_order_ is used, not Sets, because Sets may already have been reordered by label in an
    // earlier run.
    TSet& set = *path_order_[i];
    set.PriceSet = std::move(read[i]);
    set.PNameL = paths[i];
    set.PIndexEB = TSet::SetIndex(static_cast<int32_t>(i) + 1, FileBaseName(paths[i]));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Ordering and checks

bool TMalmquistProgram::SortSets() {
  // Drop a pooled set of an earlier run.
  Sets.erase(std::remove_if(Sets.begin(), Sets.end(),
                            [](const std::unique_ptr<TSet>& s) { return s->IsPooled(); }),
             Sets.end());
  // Restores the file labels each run, so the order depends only on labels and not on an earlier
  // run's names.
  for (auto& set : Sets) set->Name = set->IndexEB;
  // The sort is text order, so "10" comes before "9". The warning below reports such an order when
  // it differs from the file order.
  std::stable_sort(Sets.begin(), Sets.end(),
                   [](const std::unique_ptr<TSet>& a, const std::unique_ptr<TSet>& b) {
                     return CompareText(a->Name, b->Name) < 0;
                   });
  bool ok = true;
  // After sorting, equal labels sit next to each other, so checking adjacent pairs finds every
  // duplicate; each pair is reported.
  for (size_t s = 1; s < Sets.size(); ++s) {
    if (SameText(Sets[s - 1]->Name, Sets[s]->Name))
      ok = ShowWarning("The periods " + Sets[s - 1]->NameL + " and " + Sets[s]->NameL +
                       " have the same label " + Sets[s]->Name +
                       "; each period needs a label of "
                       "its own");
  }
  // "Pool" is the name CreatePooled gives the pooled set, so a period with it could not be told
  // apart.
  for (const auto& set : Sets)
    if (SameText(set->Name, "Pool"))
      ok = ShowWarning("The period " + set->NameL +
                       " is labelled Pool, the label of the pooled "
                       "set; give it another label");
  // Only warns and leaves ok as it is: the label order is used either way.
  if (ok) {
    bool differs = false;
    for (size_t s = 0; s < Sets.size(); ++s) differs = differs || Sets[s].get() != path_order_[s];
    if (differs) {
      std::string order;
      for (const auto& set : Sets) order += (order.empty() ? "" : ", ") + set->Name;
      ShowWarning("The periods are ordered by their labels as text (" + order +
                  "), not in the order of their file names; give labels that sort in time order "
                  "if that is not what you mean");
    }
  }
  // The pooled set goes last, so it is always set NumberOfSets, which RunButtonClick must set
  // before calling this.
  if (Pooled) Sets.push_back(TSet::CreatePooled(NumberOfSets, "Pool"));
  return ok;
}

// Runs every check, even after one fails, so all problems are reported at once; ok takes the
// result of each warning.
bool TMalmquistProgram::CheckChoices() {
  bool ok = true;
  if (Settings.ModelScale == fdh)
    ok = ShowWarning("The FDH models have no Malmquist run: choose the DEA, NIRS or CRS row");
  if (Settings.ModelOrient != inp && Settings.ModelOrient != outp && Settings.ModelOrient != cost)
    ok = ShowWarning("The model's orientation must be input, output or cost");
  // NumberOfSets already counts the pooled set, which is why the limit can be exceeded with
  // kMaxSets files.
  if (NumberOfSets > kMaxSets)
    ok = ShowWarning(std::to_string(NumberOfFiles) + " period files" +
                     (Pooled ? " and the pooled set" : "") + " make " +
                     std::to_string(NumberOfSets) + " sets, but at most " +
                     std::to_string(kMaxSets) + " are possible" +
                     (Pooled ? " (use at most " + std::to_string(kMaxSets - 1) +
                                   " period files with a pooled base or the common profile)"
                             : ""));
  if (NumberOfVars > kMaxVars)
    ok = ShowWarning("The period files have " + std::to_string(NumberOfVars) +
                     " variables; at most " + std::to_string(kMaxVars) + " are possible");
  if (CostModel()) {
    // The price files are looked up in file order; with no files at all, all_of would pass on an
    // empty range, hence the extra count check.
    const bool all = std::all_of(path_order_.begin(), path_order_.end(),
                                 [](const TSet* s) { return s->PriceSet != nullptr; });
    if (!all || NumberOfFiles == 0)
      ok = ShowWarning("A cost model needs one input price file per period file");
  }
  return ok;
}

// columns holds VarArray indices, inputs first then outputs, the order the models read. The checks
// only warn and leave the set untouched until all have run.
bool TMalmquistProgram::PrepareSet(int32_t s, const std::vector<int32_t>& columns) {
  TSet& set = Set(s);
  const TDataset& file = *set.ObsSet;
  bool ok = true;
  // Columns of this file by the variables' names.
  std::vector<int32_t> own_columns;
  for (int32_t column : columns) {
    const std::string& name = VarArray[column - 1].Name;
    // A missing variable still pushes 0, so position t in own_columns keeps matching position t in
    // columns.
    const int32_t at = file.VarNames.IndexOf(name) + 1;
    if (at == 0)
      ok = ShowWarning("File " + set.NameL + " does not contain variable heading " + name);
    own_columns.push_back(at);
  }
  int32_t group_column = 0;
  if (GroupBy) {
    const std::string& name = VarArray[GroupVar - 1].Name;
    group_column = file.VarNames.IndexOf(name) + 1;
    if (group_column == 0)
      ok = ShowWarning("File " + set.NameL + " does not contain variable heading " + name);
  }
  if (file.m() == 0) ok = ShowWarning("File " + set.NameL + " holds no units");
  // Unit names identify a unit across periods: each once per period, none like an average unit.
  TNameList twice;
  // Each row whose first row under the folded name is another row marks a duplicate. The first
  // spelling is listed once: "Ann", "ann", "ANN" report "Ann" once.
  const auto first_rows = RowsByName(file.CaseNames, file.CaseNames.Count());
  for (int32_t i = 1; i <= file.CaseNames.Count(); ++i) {
    const int32_t first = first_rows.at(Folded(file.CaseNames[i - 1]));
    if (first != i && twice.IndexOf(file.CaseNames[first - 1]) < 0)
      twice.Add(file.CaseNames[first - 1]);
  }
  for (const std::string& name : twice)
    ok = ShowWarning("File " + set.NameL + " names the unit " + name +
                     " more than once; each unit needs a name of its own in a period");
  // MakePanel and the sample treat these names as average units, so a real unit named like one
  // would be taken for one.
  if (AverageUnit) {
    for (const std::string& name : file.CaseNames)
      if (AverageUnitName(name))
        ok = ShowWarning("File " + set.NameL + " has a unit named " + name +
                         ", a name of the average units (SAU, PAU, GAU_...); rename it or turn "
                         "the average units off");
  }
  // Inputs and outputs: none negative, and none zero for every unit of the period (its fronts
  // are formed from its units).
  ok = CheckQuantities(
           file, std::vector<int32_t>(own_columns.begin(), own_columns.begin() + NumberOfInputs),
           std::vector<int32_t>(own_columns.begin() + NumberOfInputs, own_columns.end()),
           "period file " + set.NameL, true) &&
       ok;
  // Prices: as many rows as units, in the same order, a column for every input by its name.
  if (CostModel() && set.PriceSet) {
    const TDataset& prices = *set.PriceSet;
    // Prices are matched to units by row, so the counts must agree before names are compared.
    if (prices.m() != file.m()) {
      ok = ShowWarning("Input price file does not have same number of cases as observation file (" +
                       set.PNameL + ": " + std::to_string(prices.m()) + ", " + set.NameL + ": " +
                       std::to_string(file.m()) + ")");
    } else {
      // Stops at the first row whose names differ, since later rows would all be reported as
      // shifted.
      for (int32_t p = 1; p <= file.m(); ++p) {
        if (!SameText(prices.CaseNames[p - 1], file.CaseNames[p - 1])) {
          ok = ShowWarning("Input price file does not contain Case " + file.CaseNames[p - 1] +
                           " (" + set.PNameL + ", row " + std::to_string(p) + ")");
          break;
        }
      }
    }
    // Counts negative prices over every input column. The first kMaxReported are shown one by one:
    // eight negatives show five, then "3 more".
    int negative = 0;
    for (int32_t k = 0; k < NumberOfInputs; ++k) {
      // The first NumberOfInputs entries of columns are the inputs, looked up in the price file by
      // name.
      const std::string& name = VarArray[columns[k] - 1].Name;
      const int32_t column = prices.VarNames.IndexOf(name) + 1;
      if (column == 0) {
        ok = ShowWarning("Input price file does not contain input variable heading " + name + " (" +
                         set.PNameL + ")");
        continue;
      }
      for (int32_t p = 1; p <= prices.m(); ++p) {
        if (prices.E(p, column) >= 0) continue;
        if (++negative <= static_cast<int>(kMaxReported))
          ShowWarning("Input price file " + set.PNameL + " holds a negative price " +
                      FloatText(prices.E(p, column), '.') + " of input " + name + " for unit " +
                      prices.CaseNames[p - 1] + "; prices must be zero or positive");
      }
    }
    if (negative > static_cast<int>(kMaxReported))
      ShowWarning(std::to_string(negative - static_cast<int>(kMaxReported)) +
                  " more negative prices in " + set.PNameL);
    // A negative price fails the set even though ok already holds the other price checks.
    ok = ok && negative == 0;
  }
  // ok also holds CheckQuantities, called before `&& ok` so it runs after earlier failures.
  // Returning here leaves TotalCases and the set as they were.
  if (!ok) return false;

  // The sum of all periods' own units sizes the pooled dataset in MakePooled.
  TotalCases += file.m();
  if (GroupBy) set.AssignGroups(group_column, GroupNames);
  const int32_t units = file.m();
  const int32_t n_var = NumberOfInputs + NumberOfOutputs;
  // Rows are laid out as own units 1..units, then SAU at units+1, PAU at units+2 and GAU_g at
  // units+2+g. Example: 10 units and 2 groups give n_AU 4, with SAU at 11, PAU at 12 and the
  // groups at 13 and 14.
  auto obs = std::make_unique<TDataset>(units + n_AU, n_var);
  // mNet separates the own units from the average rows that follow.
  obs->mNet = units;
  obs->Name = file.Name + " Set " + std::to_string(s);
  obs->CaseNames = file.CaseNames;
  obs->Groups = GroupNames;
  if (GroupBy) obs->GroupOf = set.GroupOf;
  for (int32_t t = 1; t <= n_var; ++t) {
    obs->VarNames.Add(VarArray[columns[t - 1] - 1].Name);
    for (int32_t i = 1; i <= units; ++i) obs->SetE(i, t, file.E(i, own_columns[t - 1]));
  }
  // NoData is indexed by row number directly, so element 0 is unused and the size is one more than
  // the row count.
  set.NoData.assign(static_cast<size_t>(units + n_AU) + 1, false);
  std::vector<int32_t> all_rows(static_cast<size_t>(units));
  for (int32_t i = 1; i <= units; ++i) all_rows[i - 1] = i;
  // Rows of each group's units.
  std::vector<std::vector<int32_t>> group_rows(static_cast<size_t>(nGroups));
  // Units of group 0 fall in no group and enter only SAU and PAU.
  for (int32_t i = 1; GroupBy && i <= units; ++i)
    if (set.GroupOf.E1(i) > 0) group_rows[set.GroupOf.E1(i) - 1].push_back(i);
  // Must run after the own rows are copied, since ColumnMeans reads rows 1..units of the same
  // dataset. An empty group gets a row of NaN.
  auto add_average_rows = [&](TDataset& data) {
    data.CaseNames.Add("SAU");
    data.CaseNames.Add("PAU");
    PutRow(data, units + 1, ColumnMeans(data, all_rows));
    // "PAU" is filled once the panel is known.
    for (int32_t g = 1; g <= nGroups; ++g) {
      data.CaseNames.Add("GAU_" + GroupNames[g - 1]);
      PutRow(data, units + 2 + g, ColumnMeans(data, group_rows[g - 1]));
    }
  };
  if (AverageUnit) {
    add_average_rows(*obs);
    // A group with no unit in this period has NaN data, so its row is left out of the solves.
    for (int32_t g = 1; g <= nGroups; ++g) set.NoData[units + 2 + g] = group_rows[g - 1].empty();
  }
  // Rebuilt for each set with the same result; it maps the fixed flags into the model's column
  // order.
  FixedColumns.ReDim(n_var, 1);
  for (int32_t t = 1; t <= n_var; ++t) FixedColumns.SetE1(t, FixedVars.E1(columns[t - 1]));

  // Clears the prices of an earlier run, so a non-cost run leaves no Price for MakePooled or
  // MakeCrossPrices to read.
  set.Price.reset();
  set.MeanPrice.clear();
  if (CostModel()) {
    const TDataset& prices = *set.PriceSet;
    auto price = std::make_unique<TDataset>(units + n_AU, NumberOfInputs);
    price->mNet = units;
    price->Name = prices.Name;
    price->CaseNames = file.CaseNames;
    for (int32_t k = 1; k <= NumberOfInputs; ++k) {
      const std::string& name = VarArray[columns[k - 1] - 1].Name;
      const int32_t column = prices.VarNames.IndexOf(name) + 1;
      price->VarNames.Add(name);
      // The column exists: a missing price heading made ok false and returned above.
      for (int32_t i = 1; i <= units; ++i) price->SetE(i, k, prices.E(i, column));
    }
    // The mean over own units only; MakePooled and MakeCrossPrices use it for a unit absent in
    // this period.
    set.MeanPrice = ColumnMeans(*price, all_rows);
    if (AverageUnit) add_average_rows(*price);
    set.Price = std::move(price);
  }
  // Without average units Obs holds only its own units, so no separate copy is made.
  set.fRef0 = AverageUnit ? OwnRows(*obs, file.Name + " Ref0 set " + std::to_string(s)) : nullptr;
  set.Obs = std::move(obs);
  // Fronts of an earlier run are dropped; RunParetos forms them again.
  set.Ref3.reset();
  set.fRef1.reset();
  // One column per reference set, pooled included, all NaN until RunEfficiencies fills them.
  set.E3.ReDim(set.Obs->m(), NumberOfSets);
  set.E1.ReDim(set.Obs->m(), NumberOfSets);
  for (TDoubleMatrix* table : {&set.E3, &set.E1})
    for (int64_t k = 1; k <= table->Length(); ++k) table->SetE1(k, kNaN);
  return true;
}

bool TMalmquistProgram::PrepareDataSets() {
  bool ok = true;
  AverageUnit = Settings.AverageUnit;
  GroupBy = false;
  GroupVar = 0;
  // At least one row, so ReDim is never asked for an empty matrix.
  FixedVars.ReDim(std::max(NumberOfVars, 1), 1);
  std::vector<int32_t> inputs, outputs;
  for (int32_t i = 1; i <= static_cast<int32_t>(VarArray.size()); ++i) {
    const TVariables& v = VarArray[i - 1];
    // If several variables are flagged, the last one groups.
    if (v.GroupBy) {
      GroupBy = true;
      GroupVar = i;
    }
    if (v.Fixed) FixedVars.SetE1(i, 1);
    if (v.Role == TRole::Input) inputs.push_back(i);
    if (v.Role == TRole::Output) outputs.push_back(i);
  }
  NumberOfInputs = static_cast<int32_t>(inputs.size());
  NumberOfOutputs = static_cast<int32_t>(outputs.size());
  if (NumberOfOutputs == 0) ok = ShowWarning("No outputs");
  if (NumberOfInputs == 0) ok = ShowWarning("No inputs");
  // A radial model needs something to scale.
  auto all_fixed = [&](const std::vector<int32_t>& columns) {
    // An empty list gives false here; that case is already reported as "No inputs" or "No
    // outputs".
    return !columns.empty() && std::all_of(columns.begin(), columns.end(),
                                           [&](int32_t c) { return FixedVars.E1(c) == 1; });
  };
  // Input and cost orientations scale inputs, so every input fixed leaves nothing to scale.
  if (Settings.ModelOrient != outp && all_fixed(inputs))
    ok = ShowWarning("Every input is fixed: nothing is left to scale radially");
  if (Settings.ModelOrient == outp && all_fixed(outputs))
    ok = ShowWarning("Every output is fixed: nothing is left to scale radially");
  if (!ok) return false;
  TotalCases = 0;
  GroupNames.clear();
  nGroups = 0;
  // ListGroups scans every file itself, so it is called once, as soon as one file holds the
  // column. A file without it is reported by PrepareSet.
  if (GroupBy) {
    for (int32_t f = 1; f <= NumberOfFiles; ++f) {
      const TDataset& file = *Set(f).ObsSet;
      if (file.VarNames.IndexOf(VarArray[GroupVar - 1].Name) < 0) continue;  // reported below
      ListGroups();
      break;
    }
  }
  // SAU and PAU plus one GAU per group.
  n_AU = AverageUnit ? nGroups + 2 : 0;
  std::vector<int32_t> columns = inputs;
  columns.insert(columns.end(), outputs.begin(), outputs.end());
  // Stops at the first failing period; later periods are then not prepared.
  for (int32_t s = 1; s <= NumberOfFiles; ++s)
    if (!PrepareSet(s, columns)) return false;
  // Needs every period's Obs, so it runs only after all are prepared.
  MakePanel();
  if (AverageUnit) {
    // "PAU": the mean over the panel's own units; no data when no unit is in every period.
    for (int32_t f = 1; f <= NumberOfFiles; ++f) {
      TSet& set = Set(f);
      std::vector<int32_t> rows;
      for (int32_t p = 1; p <= PanelCases.Count(); ++p) {
        const int32_t row = PanelIndex.E(p, f);
        // PanelIndex also matches the average units, whose rows lie above mNet, so they are kept
        // out of PAU's mean.
        if (row <= set.Obs->mNet) rows.push_back(row);
      }
      // PAU is the row after SAU, as add_average_rows left it.
      const int32_t pau = set.Obs->mNet + 2;
      PutRow(*set.Obs, pau, ColumnMeans(*set.Obs, rows));
      if (set.Price) PutRow(*set.Price, pau, ColumnMeans(*set.Price, rows));
      set.NoData[pau] = rows.empty();
    }
  }
  // MakePooled reads TotalCases and SampleIndex; it runs before MakeCrossPrices, which reads the
  // pooled set's Price.
  if (Pooled) MakePooled();
  if (CostModel()) MakeCrossPrices();
  return true;
}

// Collects the union of labels of every file that holds the group column, sorted and free of
// duplicates, so each group number means the same group in every period.
void TMalmquistProgram::ListGroups() {
  GroupNames.clear();
  const std::string& name = VarArray[GroupVar - 1].Name;
  for (int32_t f = 1; f <= NumberOfFiles; ++f) {
    const TDataset& file = *Set(f).ObsSet;
    const int32_t column = file.VarNames.IndexOf(name) + 1;
    if (column == 0) continue;
    for (int32_t i = 1; i <= file.m(); ++i) AddSorted(GroupNames, GroupLabel(file.E(i, column)));
  }
  nGroups = GroupNames.Count();
}

// Matching uses folded names, so case differences do not split a unit.
void TMalmquistProgram::MakePanel() {
  // The panel: set 1's rows found in every other period, in set 1's order.
  PanelCases.clear();
  std::vector<std::vector<int32_t>> panel_rows;
  const TDataset& first = *Set(1).Obs;
  // Each period's rows by name: its own units, then its average units.
  std::vector<std::unordered_map<std::string, int32_t>> own_rows, all_rows;
  for (int32_t f = 1; f <= NumberOfFiles; ++f) {
    own_rows.push_back(RowsByName(Set(f).Obs->CaseNames, Set(f).Obs->mNet));
    all_rows.push_back(RowsByName(Set(f).Obs->CaseNames, Set(f).Obs->m()));
  }
  // Set 1's average rows are included and match the same average names in the other periods.
  for (int32_t i = 1; i <= first.m(); ++i) {
    std::vector<int32_t> rows = {i};
    const std::string key = Folded(first.CaseNames[i - 1]);
    // The loop stops as soon as a period lacks the unit, since rows then stays shorter than f.
    for (int32_t f = 2; f <= NumberOfFiles && rows.size() == static_cast<size_t>(f - 1); ++f) {
      const auto at = all_rows[f - 1].find(key);
      if (at != all_rows[f - 1].end()) rows.push_back(at->second);
    }
    // A unit missing from any period is left out of the panel.
    if (rows.size() != static_cast<size_t>(NumberOfFiles)) continue;
    PanelCases.Add(first.CaseNames[i - 1]);
    panel_rows.push_back(rows);
  }
  PanelIndex.ReDim(PanelCases.Count(), NumberOfFiles);
  PanelGroupOf.ReDim(PanelCases.Count(), 1);
  for (int32_t p = 1; p <= PanelCases.Count(); ++p) {
    for (int32_t f = 1; f <= NumberOfFiles; ++f) {
      const int32_t row = panel_rows[p - 1][f - 1];
      PanelIndex.SetE(p, f, row);
      // Each period overwrites the group, so the last period in which the row is a real unit
      // decides it.
      if (GroupBy && row <= Set(f).Obs->mNet) PanelGroupOf.SetE1(p, Set(f).GroupOf.E1(row));
    }
  }
  // The sample: the real units of every period sorted by name, then the average units in the
  // panel's order.
  SampleCases.clear();
  // Each name is added once (case-insensitive), so a unit seen in any period appears once, in name
  // order.
  for (int32_t f = 1; f <= NumberOfFiles; ++f) {
    const TDataset& obs = *Set(f).Obs;
    for (int32_t i = 1; i <= obs.mNet; ++i) AddSorted(SampleCases, obs.CaseNames[i - 1]);
  }
  // The average names follow the real ones and are identical in every period.
  for (int32_t i = first.mNet + 1; i <= first.m(); ++i) SampleCases.Add(first.CaseNames[i - 1]);
  SampleIndex.ReDim(SampleCases.Count(), NumberOfSets);
  SampleGroupOf.ReDim(SampleCases.Count(), 1);
  for (int32_t u = 1; u <= SampleCases.Count(); ++u) {
    // The last n_AU entries are the average units, because AddSorted put all real names first.
    const bool average = u > SampleCases.Count() - n_AU;
    for (int32_t f = 1; f <= NumberOfFiles; ++f) {
      const TDataset& obs = *Set(f).Obs;
      int32_t row = 0;
      if (average) {
        // Example: mNet 10, n_AU 4 and 25 sample names give u = 22 position 1, so row 11, SAU.
        row = obs.mNet + (u - (SampleCases.Count() - n_AU));
      } else {
        const auto at = own_rows[f - 1].find(Folded(SampleCases[u - 1]));
        // A unit absent from period f keeps row 0, which InSet and the price code read as missing.
        if (at != own_rows[f - 1].end()) row = at->second;
      }
      SampleIndex.SetE(u, f, row);
      // As for the panel, the last period holding the unit decides its group.
      if (GroupBy && row > 0 && row <= obs.mNet) SampleGroupOf.SetE1(u, Set(f).GroupOf.E1(row));
    }
    // In the pooled column the row is the sample number itself, matching the row order of the
    // pooled prices.
    if (Pooled) SampleIndex.SetE(u, NumberOfSets, u);
  }
}

std::vector<std::string> TMalmquistProgram::IndexFileNames() const {
  // WriteIndexFiles relies on this order by position, and PlannedOutputs names the same files.
  std::vector<std::string> names = {"SampleCases.csv", "SampleIndex.csv", "PanelIndex.csv"};
  if (GroupBy) names.push_back("SampleGroupOf.csv");
  return names;
}

void TMalmquistProgram::WriteIndexFiles() {
  const std::vector<std::string> names = IndexFileNames();
  {
    // The writer's scope closes the file before the other index files are written.
    TTextWriter out(names[0]);
    for (const std::string& name : SampleCases) out.WriteLine(CsvCell(name));
    out.Close();
  }
  SampleIndex.SaveToFile(names[1]);
  PanelIndex.SaveToFile(names[2]);
  if (GroupBy) SampleGroupOf.SaveToFile(names[3]);
  // Recorded after writing, so files_written_ lists them in the order they were planned.
  for (const std::string& name : names) files_written_.push_back(name);
}

void TMalmquistProgram::MakePooled() {
  // Set NumberOfSets is the pooled set SortSets appended.
  TSet& pool = Set(NumberOfSets);
  const int32_t n_var = NumberOfInputs + NumberOfOutputs;
  auto data = std::make_unique<TDataset>(TotalCases, n_var);
  data->Name = "pooled data";
  data->VarNames = Set(1).Obs->VarNames;
  int32_t row = 0;
  for (int32_t f = 1; f <= NumberOfFiles; ++f) {
    const TDataset& obs = *Set(f).Obs;
    // Only own units enter; the average rows are not pooled.
    for (int32_t i = 1; i <= obs.mNet; ++i) {
      data->AssignRow(++row, obs, i);
      // The period label is added to the name, so the same unit in two periods stays distinct,
      // e.g. "Ann_98".
      data->CaseNames.Add(obs.CaseNames[i - 1] + "_" + Set(f).Name);
    }
  }
  pool.Obs = std::move(data);
  pool.fRef0.reset();
  pool.Ref3.reset();
  pool.fRef1.reset();
  // The pooled data has no average rows, so every row is solved.
  pool.NoData.assign(static_cast<size_t>(TotalCases) + 1, false);
  pool.E3.ReDim(TotalCases, NumberOfSets);
  pool.E1.ReDim(TotalCases, NumberOfSets);
  for (TDoubleMatrix* table : {&pool.E3, &pool.E1})
    for (int64_t k = 1; k <= table->Length(); ++k) table->SetE1(k, kNaN);
  pool.Price.reset();
  if (!CostModel()) return;
  // Pooled prices: per sample unit the mean over the periods of its price there; a period
  // without the unit contributes its mean own-unit prices.
  auto prices = std::make_unique<TDataset>(SampleCases.Count(), NumberOfInputs);
  prices->Name = "pooled prices";
  prices->CaseNames = SampleCases;
  prices->VarNames = Set(1).Price->VarNames;
  for (int32_t u = 1; u <= SampleCases.Count(); ++u) {
    for (int32_t k = 1; k <= NumberOfInputs; ++k) {
      long double sum = 0;
      for (int32_t f = 1; f <= NumberOfFiles; ++f) {
        // Average units have rows in every period, so their own average prices enter too.
        const int32_t at = SampleIndex.E(u, f);
        // Example: two periods, a price of 4 in period 1 and absence in period 2 with mean 6,
        // giving 5.
        sum += at > 0 ? Set(f).Price->E(at, k) : Set(f).MeanPrice[k - 1];
      }
      prices->SetE(u, k, static_cast<double>(sum / NumberOfFiles));
    }
  }
  pool.Price = std::move(prices);
}

void TMalmquistProgram::MakeCrossPrices() {
  // For each observed period and each reference set, gives every unit of the period the prices it
  // has in the reference: its own there, its pooled row, or the reference's mean price when it is
  // absent.
  for (int32_t s = 1; s <= NumberOfFiles; ++s) {
    TSet& S = Set(s);
    S.CrossPrice.assign(static_cast<size_t>(NumberOfSets), TDoubleMatrix());
    for (int32_t r = 1; r <= NumberOfSets; ++r) {
      const TSet& R = Set(r);
      TDoubleMatrix& cross = S.CrossPrice[r - 1];
      cross.ReDim(S.Obs->m(), NumberOfInputs);
      for (int32_t u = 1; u <= SampleCases.Count(); ++u) {
        // Only sample units present in period s fill rows. A row of S.Obs that no sample unit
        // points to is left as ReDim made it.
        const int32_t row = SampleIndex.E(u, s);
        if (row == 0) continue;
        // Pooled prices are in sample order, so the unit's number is its row.
        const int32_t at = R.IsPooled() ? u : SampleIndex.E(u, r);
        for (int32_t k = 1; k <= NumberOfInputs; ++k)
          cross.SetE(row, k, at > 0 ? R.Price->E(at, k) : R.MeanPrice[k - 1]);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The run

std::string TMalmquistProgram::StrAssumptions(TStype i, TSorient j) const {
  std::string text =
      StypeString(i) + " " + SorientString(j) + " " + ProfileWord(Settings.Profile) + " ";
  // A pooled base names no base period.
  if (Settings.PooledBase) return text + "Pooled";
  return text + "BasePeriod " +
         (BaseSet >= 1 && BaseSet <= static_cast<int32_t>(Sets.size()) ? Set(BaseSet).Name
                                                                       : std::string());
}

std::vector<std::string> TMalmquistProgram::InputFiles() const {
  std::vector<std::string> files;
  // In file-name order, each data file followed by its price file if any.
  for (const TSet* set : path_order_) {
    files.push_back(set->NameL);
    if (set->PriceSet) files.push_back(set->PNameL);
  }
  return files;
}

std::vector<std::string> TMalmquistProgram::PlannedOutputs() const {
  const TStype i = Settings.ModelScale;
  const TSorient j = Settings.ModelOrient;
  const bool common = Settings.Profile == TProfile::Common;
  std::vector<std::string> files;
  // A name the run writes more than once holds the same results each time (the constant-returns
  // front of the scale decomposition under crs): it is one output.
  auto plan = [&files](const std::string& file) {
    // Keeps the first occurrence only, so a file written twice is planned once.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  };
  for (const std::string& file : IndexFileNames()) plan(file);
  // The fronts (RunParetos) and the efficiencies (RunEfficiencies).
  for (int32_t r = 1; r <= NumberOfSets && Settings.Reference; ++r) {
    // Under the common profile only the pooled front is formed, named after the pooled set.
    if (common && r > 1) break;
    const std::string name = FilePrefix + " additive " + (common ? Set(NumberOfSets) : Set(r)).Name;
    plan(TSolveModel::ResultsFileName(name, crs, add));
    if (OwnTechnology()) plan(TSolveModel::ResultsFileName(name, i, add));
  }
  for (int32_t o = 1; o <= NumberOfFiles && Settings.Efficiencies; ++o) {
    const TSet& S = Set(o);
    // Under the common profile each period is solved only against the pooled set.
    for (int32_t r = common ? NumberOfSets : 1; r <= NumberOfSets; ++r)
      plan(TSolveModel::ResultsFileName(FilePrefix + " " + S.Name + " referred by " + Set(r).Name,
                                        crs, j));
    if (OwnTechnology())
      plan(TSolveModel::ResultsFileName(FilePrefix + " " + S.Name + " " + StypeString(i) + " own",
                                        i, j));
  }
  for (bool panel : {true, false}) {
    // The panel summaries follow Summaries and the sample ones follow Pairwise.
    if (panel ? !Settings.Summaries : !Settings.Pairwise) continue;
    for (const TIndexFamily* family : SummaryFamilies(Settings))
      plan(SummaryFileName(panel, *family, i, j));
  }
  if (Settings.Bootstrap) {
    for (int32_t s : BootGeneratorSets())
      for (const std::string& file : TBootFront(BootParams).FileNames(Set(s).Name)) plan(file);
    if (Settings.DebugFiles) plan(BootFrontCopyName());
    for (const TBootFamilyReports& block : MakeBootReports(0))
      for (const auto& report : block.reports)
        if (report)
          for (const std::string& file : report->FileNames()) plan(file);
  }
  // The files named by the user, and the record, are checked against all the others.
  if (!Settings.TidyFile.empty()) files.push_back(Settings.TidyFile);
  // The record and checksum files are written last by RunButtonClick, after all others.
  files.push_back(RunRecordFileName());
  files.push_back(ChecksumFileName());
  return files;
}

TRunOutcome TMalmquistProgram::RunButtonClick() {
  // Held for the whole run; its scope ends at each return.
  const TRunPortScope port(Run);
  TMaskedFloatingPoint masked;
  files_written_.clear();
  missing_.clear();
  infeasible_count_ = 0;
  tidy_.Clear();
  Status("Checking data sets.");
  // Both the pooled base and the common profile need the pooled set.
  Pooled = Settings.PooledBase || Settings.Profile == TProfile::Common;
  NumberOfSets = NumberOfFiles + (Pooled ? 1 : 0);
  bool ok = CheckChoices();
  // SortSets runs even when CheckChoices failed, so its warnings are shown too.
  ok = SortSets() && ok;
  // With a pooled base the pooled set, which is last, is the base.
  BaseSet = NumberOfSets;
  if (!Settings.PooledBase) {
    BaseSet = 0;
    for (int32_t s = 1; s <= NumberOfFiles; ++s)
      if (Set(s).BaseRB) BaseSet = s;
    if (BaseSet == 0) ok = ShowWarning("No period is chosen as the base period");
  }
  BootReports.clear();
  BootFronts.clear();
  BootIterations = 0;
  BootCompleted = 0;
  BootCancelled = false;
  BootRowsWithGaps = 0;
  ChecksFailedHere =
      !ok || NumberOfFiles == 0 || !PrepareDataSets() || (Settings.Bootstrap && !CheckBootstrap());
  // Every rank must pass its checks: if one fails, all stop together.
  if (!Cluster->AllTrue(!ChecksFailedHere)) {
    // With no files PrepareDataSets never ran, so its two warnings are given here.
    if (ok && NumberOfFiles == 0) {
      ShowWarning("No outputs");
      ShowWarning("No inputs");
    }
    Status("Finished running");
    return TRunOutcome::kChecksFailed;
  }
  const TStype i = Settings.ModelScale;
  const TSorient j = Settings.ModelOrient;
  // The other ranks of a job only run their share of the bootstrap's iterations.
  if (!Cluster->Root()) {
    if (Settings.Bootstrap) RunBootMalm(i);
    return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;
  }
  // Every file of the run is named, checked and locked before the first is written.
  Status("Checking the files to write.");
  // The session gets every input and planned output before any file is written.
  TOutputSession outputs(InputFiles(), PlannedOutputs(),
                         TOutputOptions{"prodshift run", WaitForOutputs});
  WriteIndexFiles();
  if (tidy_.Wanted(Settings.TidyFile)) {
    // The group of every sample unit, for the tidy file's group column.
    TDataset units(SampleCases.Count(), 0);
    units.CaseNames = SampleCases;
    units.mNet = SampleCases.Count() - n_AU;
    units.Groups = GroupNames;
    if (GroupBy) units.GroupOf = SampleGroupOf;
    tidy_.SetGroups(units);
  }
  // Every front must exist before any efficiency, since each period is solved against all
  // reference sets.
  for (int32_t r = 1; r <= NumberOfSets; ++r) RunParetos(i, r);
  for (int32_t o = 1; o <= NumberOfFiles; ++o) RunEfficiencies(i, j, o);
  if (tidy_.Wanted(Settings.TidyFile)) AddTidyEfficiencies(i, j);
  if (Settings.Summaries) PanelSummarize(i, j);
  if (Settings.Pairwise) SampleSummarize(i, j);
  if (Settings.Bootstrap) RunBootMalm(i);
  if (tidy_.Wanted(Settings.TidyFile)) {
    if (Settings.Bootstrap && BootCompleted > 0) AddTidyBootstrap(i, j);
    if (!Settings.TidyFile.empty()) files_written_.push_back(tidy_.Write(Settings.TidyFile));
  }
  // The record last, then the digests of every file: a folder holding the files of one whole run
  // passes `sha256sum -c`.
  files_written_.push_back(WriteRunRecord());
  files_written_.push_back(outputs.WriteChecksums(ChecksumFileName()));
  Status("Finished running");
  return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;
}

std::unique_ptr<TDataset> TMalmquistProgram::Accumulated(const TDataset& previous,
                                                         const TDataset& own) {
  // Rows of previous come first, then own's, with their names in the same order; columns follow
  // own.
  auto accumulated = std::make_unique<TDataset>(previous.m() + own.m(), own.n());
  accumulated->Name = own.Name;
  accumulated->VarNames = own.VarNames;
  for (int32_t k = 1; k <= previous.m(); ++k) {
    accumulated->AssignRow(k, previous, k);
    accumulated->CaseNames.Add(previous.CaseNames[k - 1]);
  }
  for (int32_t k = 1; k <= own.m(); ++k) {
    accumulated->AssignRow(previous.m() + k, own, k);
    accumulated->CaseNames.Add(own.CaseNames[k - 1]);
  }
  return accumulated;
}

void TMalmquistProgram::RunParetos(TStype i, int32_t r) {
  const bool common = Settings.Profile == TProfile::Common;
  // The common profile forms one front only, from the pooled set.
  if (common && r > 1) return;
  TSet& target = common ? Set(NumberOfSets) : Set(r);
  // The data the fronts are formed from.
  std::unique_ptr<TDataset> accumulated;
  const TDataset* data = &target.Ref0();
  // From period 2 on, the front is formed from the previous period's constant-returns front plus
  // this period's own units. This needs period r-1 to have run first, which the loop order
  // 1..NumberOfSets gives; the pooled set uses its own data.
  if (Settings.Profile == TProfile::Accumulated && r > 1 && r <= NumberOfFiles) {
    accumulated = Accumulated(*Set(r - 1).Ref3, Set(r).Ref0());
    data = accumulated.get();
  }
  auto front = [&](TStype st) {
    auto pareto = TSolveModel::Setup<TParetoModel>(st, add, NumberOfInputs, *data, nullptr, false);
    pareto->SetThreads(Run.ThreadCount());
    Status("Running additive model  " + pareto->Stype() + " File: " + target.Name);
    SolverCode = pareto->Solve();
    // The front is copied out, so it outlives the model.
    auto set = std::make_unique<TDataset>(pareto->ParetoSet());
    if (Settings.Reference) {
      // Under crs the scale decomposition's own front is the constant-returns front again.
      const std::string name = pareto->WriteResults(FilePrefix + " additive " + target.Name, true);
      // Under crs both fronts write the same name, and it is recorded once.
      if (std::find(files_written_.begin(), files_written_.end(), name) == files_written_.end())
        files_written_.push_back(name);
    }
    Status(ScreeningStatusText(*pareto) + " (front of " + target.Name + ")");
    return set;
  };
  target.Ref3 = front(crs);
  // Without an own technology there is no second front; RunEfficiencies then copies E3 into E1.
  target.fRef1 = OwnTechnology() ? front(i) : nullptr;
}

void TMalmquistProgram::SolveInto(TEfficiencyModel& model, const TSet& S,
                                  const std::vector<int32_t>& rows, TDoubleMatrix& table, int32_t r,
                                  const std::string& front) {
  SolverCode = model.Solve();
  // The whole column is cleared first, so rows left out of the solve, such as NoData rows, read as
  // NaN.
  for (int32_t row = 1; row <= S.Obs->m(); ++row) table.SetE(row, r, kNaN);
  for (int32_t k = 1; k <= static_cast<int32_t>(rows.size()); ++k) {
    const int32_t row = rows[k - 1];
    // The model numbers units by their position k in rows, so the value is stored back at
    // rows[k-1].
    const double value = model.E.E1(k);
    // A unit outside another period's technology has an infeasible programme: a normal outcome
    // of cross-period comparisons, counted but not a failure.
    if (std::isnan(value) && model.UnitStatus.E1(k) == EFFSOLVE_UNIT_INFEASIBLE)
      ++infeasible_count_;
    else if (std::isnan(value))
      missing_.push_back("Unit " + S.Obs->CaseNames[row - 1] + " of period " + S.Name +
                         " has no efficiency against the " + front + ": " +
                         UnitStatusText(model.UnitStatus.E1(k)));
    table.SetE(row, r, value);
  }
}

TSolvedRows::TSolvedRows(const TSet& S) {
  for (int32_t row = 1; row <= S.Obs->m(); ++row)
    if (!S.NoData[static_cast<size_t>(row)]) rows.push_back(row);
  obs = TDataset(Count(), S.Obs->n());
  obs.Name = S.Obs->Name;
  obs.VarNames = S.Obs->VarNames;
  if (S.Price) {
    prices = std::make_unique<TDataset>(Count(), S.Price->n());
    prices->VarNames = S.Price->VarNames;
  }
  for (int32_t k = 1; k <= Count(); ++k) {
    const int32_t row = rows[static_cast<size_t>(k) - 1];
    obs.AssignRow(k, *S.Obs, row);
    obs.CaseNames.Add(S.Obs->CaseNames[row - 1]);
    // The prices are compacted with the same rows, so a unit keeps its prices.
    if (prices) prices->AssignRow(k, *S.Price, row);
  }
}

// Selects from a matrix indexed by Obs rows, such as a cross-price table, the rows the solve
// keeps.
TDoubleMatrix TSolvedRows::Subset(const TDoubleMatrix& matrix) const {
  TDoubleMatrix subset;
  subset.ReDim(Count(), matrix.n());
  for (int32_t k = 1; k <= Count(); ++k)
    subset.AssignRow(k, matrix, rows[static_cast<size_t>(k) - 1]);
  return subset;
}

void TMalmquistProgram::RunEfficiencies(TStype i, TSorient j, int32_t o) {
  TSet& S = Set(o);
  const bool common = Settings.Profile == TProfile::Common;
  // Under the common profile only the pooled set is used as reference; the other columns are
  // copied from it at the end.
  const int32_t first = common ? NumberOfSets : 1;
  // Rows without data (an average unit of no unit) are left out of the solves.
  const TSolvedRows solved_rows(S);
  const std::vector<int32_t>& rows = solved_rows.rows;
  const TDataset& obs = solved_rows.obs;
  const std::unique_ptr<TDataset>& own_prices = solved_rows.prices;
  auto rows_of = [&](const TDoubleMatrix& prices) { return solved_rows.Subset(prices); };
  auto configure = [&](TEfficiencyModel& x, const TDataset& ref) {
    x.Ref_Data.Assign(ref);
    x.Original_Ref_Data.Assign(ref);
    x.RefCaseNames = ref.CaseNames;
    x.ReportSlacks = Settings.Slacks;
    x.ReportShadow = Settings.Shadow;
    x.ReportTorgersen = Settings.Torgersen;
    x.ReportSuper = Settings.Super;
    x.ReportLambda = Settings.Lambda;
    x.fixed = FixedColumns;
    if (auto* q = dynamic_cast<TQuantityModel*>(&x)) q->ReportAdjusted = Settings.Adjusted;
    if (auto* c = dynamic_cast<TCostModel*>(&x)) c->ReportSolx = Settings.Optimals;
  };
  auto make = [&](TStype st, const TDoubleMatrix* prices) -> std::unique_ptr<TEfficiencyModel> {
    if (j == cost) {
      // The model starts with the period's own prices; the crs solves replace them with the cross
      // prices of the reference.
      auto model =
          TSolveModel::Setup<TCostModel>(st, cost, NumberOfInputs, obs, own_prices.get(), false);
      if (prices != nullptr) model->Prices.Assign(rows_of(*prices));
      model->SetThreads(Run.ThreadCount());
      return model;
    }
    auto model = TSolveModel::Setup<TQuantityModel>(st, j, NumberOfInputs, obs, nullptr, false);
    model->SetThreads(Run.ThreadCount());
    return model;
  };
  for (int32_t r = first; r <= NumberOfSets; ++r) {
    const TSet& R = Set(r);
    // Each reference set gives the period's units that set's prices through CrossPrice.
    auto x = make(crs, j == cost ? &S.CrossPrice[r - 1] : nullptr);
    configure(*x, *R.Ref3);
    SolveInto(*x, S, rows, S.E3, r, "constant-returns front of " + R.Name);
    Status(SolveStatusText(
        x->Stype() + " " + OrientWords(j) + ", " + S.Name + " against the front of " + R.Name, *x));
    if (Settings.Efficiencies)
      files_written_.push_back(
          x->WriteResults(FilePrefix + " " + S.Name + " referred by " + R.Name, true));
    if (OwnTechnology()) {
      // Given no cross prices, a cost model here keeps the period's own prices.
      auto own = make(i, nullptr);
      // Under the common profile the own-technology front is also the pooled one.
      const TSet& own_ref = common ? Set(NumberOfSets) : R;
      configure(*own, own_ref.Ref1());
      SolveInto(*own, S, rows, S.E1, r, StypeString(i) + " front of " + R.Name);
      Status(SolveStatusText(own->Stype() + " " + OrientWords(j) + ", " + S.Name +
                                 " against the front of " + own_ref.Name,
                             *own));
      if (Settings.Efficiencies) {
        const std::string name =
            own->WriteResults(FilePrefix + " " + S.Name + " " + StypeString(i) + " own", true);
        if (std::find(files_written_.begin(), files_written_.end(), name) == files_written_.end())
          files_written_.push_back(name);
      }
    } else {
      // Copying E3 lets the accessors read E1 in the same way when no own technology is used.
      for (int32_t row = 1; row <= S.Obs->m(); ++row) S.E1.SetE(row, r, S.E3.E(row, r));
    }
  }
  if (common) {
    // Every period column gets the pooled result, so Ef3 and Es3 answer the same for any
    // reference.
    for (int32_t r = 1; r < NumberOfSets; ++r)
      for (int32_t row = 1; row <= S.Obs->m(); ++row) {
        S.E3.SetE(row, r, S.E3.E(row, NumberOfSets));
        S.E1.SetE(row, r, S.E1.E(row, NumberOfSets));
      }
  }
}

// ---------------------------------------------------------------------------------------------
// Accessors

double TMalmquistProgram::Ef3(int32_t RefSet, int32_t ObsSet, int32_t NumberInPanel) const {
  // Maps the panel number to the unit's row in period ObsSet, then reads the column of RefSet.
  // ObsSet must be a period, since PanelIndex has one column per file.
  return Set(ObsSet).E3.E(PanelIndex.E(NumberInPanel, ObsSet), RefSet);
}

double TMalmquistProgram::Ef1(int32_t RefSet, int32_t ObsSet, int32_t NumberInPanel) const {
  return Set(ObsSet).E1.E(PanelIndex.E(NumberInPanel, ObsSet), RefSet);
}

// A row of 0 in SampleIndex means the unit is absent from that set.
bool TMalmquistProgram::InSet(int32_t ObsSet, int32_t NumberInSample) const {
  return SampleIndex.E(NumberInSample, ObsSet) > 0;
}

double TMalmquistProgram::Es3(int32_t RefSet, int32_t ObsSet, int32_t NumberInSample) const {
  // An absent unit has no row to read, so NaN is returned without indexing.
  if (!InSet(ObsSet, NumberInSample)) return kNaN;
  return Set(ObsSet).E3.E(SampleIndex.E(NumberInSample, ObsSet), RefSet);
}

double TMalmquistProgram::Es1(int32_t RefSet, int32_t ObsSet, int32_t NumberInSample) const {
  // As for Es3, an absent unit gives NaN.
  if (!InSet(ObsSet, NumberInSample)) return kNaN;
  return Set(ObsSet).E1.E(SampleIndex.E(NumberInSample, ObsSet), RefSet);
}
