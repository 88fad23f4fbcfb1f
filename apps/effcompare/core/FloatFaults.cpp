/*
 * A scope that saves and clears the floating-point fault flags, turns a raised flag into
 * EMathError when checked, and restores the saved flags when it ends.
 */
#include "effcompare/core/FloatFaults.h"

TFloatFaultScope::TFloatFaultScope() {
  std::fegetexceptflag(&saved_, kFloatFaults);
  std::feclearexcept(kFloatFaults);
}

TFloatFaultScope::~TFloatFaultScope() { std::fesetexceptflag(&saved_, kFloatFaults); }

double TFloatFaultScope::Check(double value) const {
  int raised = std::fetestexcept(kFloatFaults);
  if (raised != 0) {
    // Cleared before throwing, so a later Check in the same scope does not report the same fault
    // again.
    std::feclearexcept(kFloatFaults);
    throw EMathError(FloatFaultText(raised));
  }
  return value;
}

const char* FloatFaultText(int raised) {
  // Tested in this order, so division by zero or overflow wins over the invalid operation that
  // often follows from it.
  if (raised & FE_DIVBYZERO) return "Floating point division by zero";
  if (raised & FE_OVERFLOW) return "Floating point overflow";
  if (raised & FE_INVALID) return "Invalid floating point operation";
  return "Floating point error";
}
