// The roles of a data file's variables, shared by the programs that build models from data files:
// each variable is an input, an output or excluded, may be fixed (not scaled radially) and may
// define the groups of the units.
#pragma once

#include <string>

enum class TRole { Input, Output, Excluded };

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
