/*
 * Gives a variable its first role from its name and position, and checks a dataset's input and
 * output columns: it names up to five negative values in warnings, counts the rest, and, when
 * asked, flags columns that are zero for every unit.
 */
#include "models/Variables.h"

#include <utility>

TRole InitialRole(const std::string& name, int column) {
  // The suffix wins over the position; for example, a first column named cost+ is an output.
  if (!name.empty() && name.back() == '-') return TRole::Input;
  if (!name.empty() && name.back() == '+') return TRole::Output;
  return column == 1 ? TRole::Input : TRole::Output;
}

bool CheckQuantities(const TDataset& set, const std::vector<int32_t>& inputs,
                     const std::vector<int32_t>& outputs, const std::string& what, bool all_zero) {
  // At most this many negative values are named, then counted.
  constexpr int kMaxNegative = 5;
  bool ok = true;
  int negative = 0;
  for (const auto& [columns, role] :
       {std::pair{&inputs, "Input "}, std::pair{&outputs, "Output "}}) {
    for (int32_t column : *columns) {
      // Column numbers outside 1..n are skipped without a warning.
      if (column < 1 || column > set.n()) continue;
      const std::string& name = set.VarNames[column - 1];
      // zero starts false when there are no rows, so an empty dataset is never called all zero.
      bool zero = set.m() > 0;
      for (int32_t i = 1; i <= set.m(); ++i) {
        const double v = set.E(i, column);
        zero = zero && v == 0;
        if (v >= 0) continue;
        if (++negative <= kMaxNegative)
          ShowWarning(role + name + " of unit " + set.CaseNames[i - 1] + " is " +
                      FloatText(v, '.') + " in the " + what +
                      ": inputs and outputs must be zero or more");
      }
      if (all_zero && zero)
        ok = ShowWarning(role + name + " is zero for every unit of the " + what +
                         ": a variable that is zero everywhere says nothing about the "
                         "technology; leave it out");
    }
  }
  // Example: seven negative values name five units, then add "2 more negative values in the" file;
  // any negative value makes the result false.
  if (negative > kMaxNegative)
    ShowWarning(std::to_string(negative - kMaxNegative) + " more negative values in the " + what);
  return ok && negative == 0;
}
