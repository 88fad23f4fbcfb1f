// The tidy results file: every number of a run as one long table with the columns
// unit, group, model, quantity, variable, value
// that R's read.csv and pandas.read_csv read as they are (a point as decimal mark whatever the
// locale, a missing value as an empty cell, infinities as Inf and -Inf).
//
// A run adds its result tables as it produces them; each table is a dataset whose rows are units
// (or reference units) and whose columns are variables, or, for a table without a quantity of
// its own (the summary of the measures), whose columns are the quantities themselves. Further
// results (bootstrap estimates, intervals) go in as further tables with their own quantity
// names, without changing the file's columns.
#pragma once

#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/models.h"

class TTidyResults {
 public:
  inline static const std::vector<std::string> kHeader = {"unit",     "group",    "model",
                                                          "quantity", "variable", "value"};

  // The group label of each unit, by name, for the group column: the units of `obs` (rows
  // 1..mNet) with their groups, and the group average units "GAU_" + label.
  void SetGroups(const TDataset& obs);
  // Adds a table: each cell (row i, column j) becomes one line with unit = case name i, model =
  // `model`, and quantity = `quantity` with variable = column name j, or, when `quantity` is
  // empty, quantity = column name j with an empty variable. Rows 1..m are taken (descriptive
  // rows are not part of a dataset).
  void Add(const std::string& model, const std::string& quantity, const TDataset& table);
  // Adds the tables a model writes to its results file (the efficiencies, and each reported set:
  // weights, shadow prices, slacks, Torgersen's rho, superefficiencies, slack-adjusted
  // efficiencies, optimal input quantities), under the model name "vrs inputsaving" and so on.
  void AddModel(const TEfficiencyModel& x);
  // Empties the table (the choice of KeepRows stays).
  void Clear();
  int64_t LineCount() const { return static_cast<int64_t>(lines_.size()); }

  // Writes the header and the lines to `file_name` (CR LF line ends); returns the name.
  // Raises EInOutError when the file cannot be written.
  std::string Write(const std::string& file_name) const;

  // The text form of a value in the tidy file.
  static std::string ValueText(double value);

  // The table's lines as values, one entry per line in every column, for a caller that takes the
  // results in memory (a language binding): kept from KeepRows(true) on, beside the text lines.
  struct TRows {
    std::vector<std::string> unit, group, model, quantity, variable;
    std::vector<double> value;
  };
  void KeepRows(bool keep) { keep_rows_ = keep; }
  const TRows& Rows() const { return rows_; }
  // The run collects the table when it writes the file `file_name` (not empty) or keeps the rows.
  bool Wanted(const std::string& file_name) const { return keep_rows_ || !file_name.empty(); }

 private:
  std::string GroupOf(const std::string& unit) const;
  TNameList units_;
  std::vector<std::string> unit_groups_;
  std::vector<std::string> lines_;
  bool keep_rows_ = false;
  TRows rows_;
};
