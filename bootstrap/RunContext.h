// What a run carries besides its choices: the seed of its random numbers, the threads it may use,
// the port its messages go to and its own random generator; and the floating-point mask a run
// works under. A front end fills one record per
// run (the window from its settings, the command line from its options) and hands it to the
// program's core, so that two runs in one process share nothing: not the generator, not the
// threads, not the port.
#pragma once

#include <cfenv>
#include <cstdint>

#include "bootstrap/Random.h"
#include "dmatrix/UserPort.h"

struct TRunContext {
  // The seed of the bootstrap's random numbers: 0 = a seed from the clock, taken when the
  // bootstrap starts; any other value gives the same draws, and so the same results, every time.
  uint32_t Seed = 0;
  // Threads for the run: the solver's threads outside the bootstrap and the number of bootstrap
  // workers (0 = every core). Results do not depend on it.
  int32_t Threads = 0;
  // Where the run's messages, status and progress go; null = the port installed on the thread
  // that starts the run.
  TUserPort* Port = nullptr;
  // The run's own generator, seeded once per bootstrap.
  TRandomGenerator Random;

  // Threads as a count: Threads, or every core (at least one) for 0.
  int32_t ThreadCount() const;
};

// Masks every floating-point exception for the life of a run and restores the caller's
// environment afterwards, so that a division by zero yields an infinity or not-a-number value
// that flows into the results as a missing value.
class TMaskedFloatingPoint {
 public:
  TMaskedFloatingPoint() { std::feholdexcept(&saved_); }
  ~TMaskedFloatingPoint() { std::fesetenv(&saved_); }
  TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
  TMaskedFloatingPoint& operator=(const TMaskedFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
};

// The run's port on the calling thread for the length of a run: installs `run.Port` when the run
// names one, and leaves the installed port otherwise.
class TRunPortScope {
 public:
  explicit TRunPortScope(const TRunContext& run);
  ~TRunPortScope();
  TRunPortScope(const TRunPortScope&) = delete;
  TRunPortScope& operator=(const TRunPortScope&) = delete;

 private:
  TUserPort* previous_;
};
