// The roles of a data file's variables, shared by the programs that build models from data files:
// each variable is an input, an output or excluded, may be fixed (not scaled radially) and may
// define the groups of the units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"

// An environmental variable is neither an input nor an output: it describes the unit's setting
// and is carried to the second stage's regression.
enum class TRole { Input, Output, Excluded, Environment };

// One variable of the data file and the user's choices for it.
struct TVariables {
  std::string Name;
  TRole Role = TRole::Input;
  bool Fixed = false;
  bool GroupBy = false;
};

// The initial role of variable `column` (one-based) with this name: a name ending in "-" is an
// input, in "+" an output; otherwise the first variable is an input and every other an output.
TRole InitialRole(const std::string& name, int column);

// The inputs and outputs of a run in `set` (one-based columns): every value zero or more (a
// negative quantity has no meaning for the radial, cost and additive programmes, whose rows the
// solver scales by the unit's own values) and, with `all_zero`, no variable zero for every unit
// (it says nothing about the technology; check it in the data a frontier is formed from). Each
// problem is shown as a warning naming the unit, the variable and `what` (the file); false when
// one was found.
bool CheckQuantities(const TDataset& set, const std::vector<int32_t>& inputs,
                     const std::vector<int32_t>& outputs, const std::string& what, bool all_zero);
