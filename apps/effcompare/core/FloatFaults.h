// Floating-point faults of the comparison tool.
//
// The tool does not mask floating-point faults: a division of a non-zero number by zero, an
// overflow or an invalid operation (a logarithm of a negative number, zero divided by zero) ends
// the computation in progress with an error, while underflow and precision loss do not. The
// processor itself carries on with an infinity or a NaN and raises a status flag, so the
// computations look at the flags after each result they produce and turn a raised flag into
// EMathError, which ends the current user action like any other platform error.
#pragma once

#include <cfenv>

#include "dmatrix/UserPort.h"

// A floating-point fault; the message names it ("Floating point division by zero", "Floating point
// overflow", "Invalid floating point operation").
class EMathError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// The faults that end a computation.
inline constexpr int kFloatFaults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

// Watches the fault flags from its construction on. It clears the flags on entry, so that a fault
// raised earlier by someone else is not taken for one of this computation, and gives those
// earlier flags back when it ends.
class TFloatFaultScope {
 public:
  TFloatFaultScope();
  ~TFloatFaultScope();
  TFloatFaultScope(const TFloatFaultScope&) = delete;
  TFloatFaultScope& operator=(const TFloatFaultScope&) = delete;

  // Returns `value` when no fault has been raised since the scope began; otherwise clears the
  // flags and raises EMathError naming the fault. Taking the value as an argument makes the
  // computation of it complete before the flags are read.
  double Check(double value) const;
  // As Check, for a point where no value is at hand.
  void CheckNow() const { Check(0.0); }

 private:
  std::fexcept_t saved_{};
};

// The message for a set of raised fault flags; when several are raised, the one that usually
// comes first (a division by zero or an overflow, before the invalid operation that follows from
// its infinity).
const char* FloatFaultText(int raised);
