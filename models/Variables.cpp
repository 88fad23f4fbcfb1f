#include "Variables.h"

TRole InitialRole(const std::string& name, int column) {
  if (!name.empty() && name.back() == '-') return TRole::Input;
  if (!name.empty() && name.back() == '+') return TRole::Output;
  return column == 1 ? TRole::Input : TRole::Output;
}
