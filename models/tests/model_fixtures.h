// Small datasets with hand-known efficiencies for the model tests.
#pragma once

#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/models.h"

// A dataset of the given rows, named u1, u2, ... with variables x1.., y1...
inline TDataset MakeSet(int32_t n_inp, const std::vector<std::vector<double>>& rows,
                        const std::string& title = "test data") {
  const int32_t n = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  TDataset d(static_cast<int32_t>(rows.size()), n);
  d.Name = title;
  for (int32_t j = 1; j <= n; ++j)
    d.VarNames.Add(j <= n_inp ? "x" + std::to_string(j) : "y" + std::to_string(j - n_inp));
  for (size_t i = 0; i < rows.size(); ++i) {
    d.CaseNames.Add("u" + std::to_string(i + 1));
    for (int32_t j = 1; j <= n; ++j) d.SetE(static_cast<int32_t>(i) + 1, j, rows[i][j - 1]);
  }
  return d;
}

inline std::vector<double> Values(const TDoubleArray& a) { return a.CoreForm(); }
