/*
 * Builds the tidy results table in memory and writes it as one CSV. SetGroups goes first: it
 * records each unit name with its group label, so that later Add calls can fill the group column
 * by name; without it every group cell is empty. Add turns each cell of a result table into one
 * text line, and also into the parallel TRows vectors while row keeping is on. AddModel chooses
 * which of a model's tables go in. Write puts the header before the collected lines, and Clear
 * empties lines, rows and groups but keeps the row-keeping choice.
 */
#include "models/TidyResults.h"

#include <cmath>

std::string TTidyResults::ValueText(double value) {
  // NaN, the missing value of the result arrays, becomes an empty cell; finite values are written
  // with a point as decimal mark.
  if (std::isnan(value)) return "";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return FloatText(value, '.');
}

void TTidyResults::SetGroups(const TDataset& obs) {
  units_.clear();
  unit_groups_.clear();
  // Only net units are taken, and no more than there are case names, so rows past mNet are left
  // out.
  for (int32_t i = 1; i <= obs.mNet && i <= obs.CaseNames.Count(); ++i) {
    // A group index outside 1..Groups.Count(), 0 included, gives an empty label.
    const int32_t g = i <= obs.GroupOf.m() ? obs.GroupOf.E1(i) : 0;
    units_.Add(obs.CaseNames[i - 1]);
    unit_groups_.push_back(g >= 1 && g <= obs.Groups.Count() ? obs.Groups[g - 1] : "");
  }
  for (const std::string& label : obs.Groups) {
    // Each group's average unit is "GAU_" plus the label and belongs to that group; for example,
    // label north gives unit GAU_north in group north.
    units_.Add("GAU_" + label);
    unit_groups_.push_back(label);
  }
}

std::string TTidyResults::GroupOf(const std::string& unit) const {
  // Unit names are matched exactly here: two units may differ only in letter case.
  for (size_t k = 0; k < units_.size(); ++k)
    if (units_[k] == unit) return unit_groups_[k];
  return "";
}

void TTidyResults::Add(const std::string& model, const std::string& quantity,
                       const TDataset& table) {
  for (int32_t i = 1; i <= table.m(); ++i) {
    // A row without a case name gets an empty unit, and therefore an empty group.
    const std::string unit = i <= table.CaseNames.Count() ? table.CaseNames[i - 1] : "";
    const std::string group = GroupOf(unit);
    const std::string head = CsvCell(unit) + "," + CsvCell(group) + "," + CsvCell(model) + ",";
    for (int32_t j = 1; j <= table.n(); ++j) {
      const std::string column = j <= table.VarNames.Count() ? table.VarNames[j - 1] : "";
      // Example: quantity "Slacks" with column x1 gives quantity Slacks and variable x1; an empty
      // quantity with column E gives quantity E and an empty variable.
      const std::string& q = quantity.empty() ? column : quantity;
      const std::string variable = quantity.empty() ? "" : column;
      lines_.push_back(head + CsvCell(q) + "," + CsvCell(variable) + "," +
                       ValueText(table.E(i, j)));
      // The value vector keeps the raw double rather than its text, so NaN and infinities stay
      // numbers in memory.
      if (keep_rows_) {
        rows_.unit.push_back(unit);
        rows_.group.push_back(group);
        rows_.model.push_back(model);
        rows_.quantity.push_back(q);
        rows_.variable.push_back(variable);
        rows_.value.push_back(table.E(i, j));
      }
    }
  }
}

void TTidyResults::AddModel(const TEfficiencyModel& x) {
  // The model name is the scale type, a blank and the orientation text.
  const std::string model = x.Stype() + " " + x.Sorient();
  auto add = [&](const std::optional<TDataset>& set) {
    // Each table's own dataset name becomes its quantity, so one model's tables differ in the
    // quantity column.
    if (set) Add(model, set->Name, *set);
  };
  // A slacks-based model replaces the efficiency table with its two-column measure, and adds its
  // targets only together with the slacks.
  const auto* sbm_model = dynamic_cast<const TSbmModel*>(&x);
  add(sbm_model != nullptr ? sbm_model->SbmSet() : x.EfficiencySet());
  if (x.ReportLambda) add(x.LambdaSet());
  if (x.ReportShadow) add(x.ShadowSet());
  if (x.ReportSlacks) add(x.SlackSet());
  if (sbm_model != nullptr && x.ReportSlacks) add(sbm_model->TargetSet());
  if (x.ReportTorgersen) add(x.TorgersenSet());
  if (x.ReportSuper) add(x.SuperSet());
  if (const auto* quantity = dynamic_cast<const TQuantityModel*>(&x);
      quantity != nullptr && quantity->ReportAdjusted)
    add(quantity->AdjustedSet());
  if (const auto* cost_model = dynamic_cast<const TCostModel*>(&x);
      cost_model != nullptr && cost_model->ReportSolx)
    add(cost_model->OptimalXSet());
  if (const auto* revenue_model = dynamic_cast<const TRevenueModel*>(&x);
      revenue_model != nullptr && revenue_model->ReportSoly)
    add(revenue_model->OptimalYSet());
  if (const auto* profit_model = dynamic_cast<const TProfitModel*>(&x);
      profit_model != nullptr && profit_model->ReportPlan) {
    add(profit_model->OptimalXSet());
    add(profit_model->OptimalYSet());
    add(profit_model->MaxProfitSet());
  }
  // The directions are added for every directional model; no report flag is checked.
  if (const auto* directional_model = dynamic_cast<const TDirectionalModel*>(&x))
    add(directional_model->DirectionSet());
}

void TTidyResults::Clear() {
  lines_.clear();
  // A fresh TRows empties all six column vectors together, so they stay the same length.
  rows_ = TRows();
  units_.clear();
  unit_groups_.clear();
}

std::string TTidyResults::Write(const std::string& file_name) const {
  TTextWriter out(file_name);
  std::string header;
  // Joins kHeader with commas: unit,group,model,quantity,variable,value.
  for (const std::string& column : kHeader) header += (header.empty() ? "" : ",") + column;
  out.WriteLine(header);
  for (const std::string& line : lines_) out.WriteLine(line);
  out.Close();
  // The name is returned unchanged once the writer has closed.
  return file_name;
}
