// The bootstrap's progress display for the length of a bootstrap (of the measures or of the model
// test): shown from the preparation of the fronts on, hidden however the bootstrap ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bootstrap/BootStatusU.h"
#include "bootstrap/bootfront.h"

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

// The progress of a bootstrap's preparation on the display: the iteration line
// "<prefix><what>: k/n" and the bar at k of n, shown at most every 100 ms and at the end; the
// preparation stops once the display is cancelled.
inline TPrepareProgress PreparationProgress(TBootStatus& status, const std::string& prefix = {}) {
  using Clock = std::chrono::steady_clock;
  auto last = std::make_shared<Clock::time_point>();
  return [&status, prefix, last](const std::string& what, int64_t done, int64_t total) {
    const Clock::time_point now = Clock::now();
    if (done == total || done == 1 || now - *last >= std::chrono::milliseconds(100)) {
      *last = now;
      status.SetIterationLine(prefix + what + ": " + std::to_string(done) + "/" +
                              std::to_string(total));
      status.SetBarMax(static_cast<int32_t>(total));
      status.SetBarPosition(static_cast<int32_t>(done));
    }
    return !status.Cancelled();
  };
}
