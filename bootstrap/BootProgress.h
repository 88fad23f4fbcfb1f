// The bootstrap's progress display for the length of a bootstrap (of the measures or of the model
// test): shown from the preparation of the fronts on, hidden however the bootstrap ends.
#pragma once

#include <cstdint>

#include "BootStatusU.h"

class TBootProgressScope {
 public:
  TBootProgressScope(TBootStatus& status, int32_t iterations) : status_(status) {
    status.SetModelLine("Preparing bootstrapped reference sets");
    status.SetIterationLine("");
    status.SetBarPosition(0);
    status.SetBarMax(iterations);
    status.Show();
  }
  ~TBootProgressScope() { status_.Hide(); }
  TBootProgressScope(const TBootProgressScope&) = delete;
  TBootProgressScope& operator=(const TBootProgressScope&) = delete;

 private:
  TBootStatus& status_;
};
