#include "bootstrap/BootCluster.h"

#include <algorithm>

int32_t TBootCluster::ShareCount(int32_t iterations) const {
  if (iterations <= Rank()) return 0;
  return (iterations - Rank() - 1) / Ranks() + 1;
}

TClusterOutcome TBootCluster::Finish(const TShareStatus& mine, int32_t iterations) {
  const std::vector<TShareStatus> all = ExchangeStatus(mine);
  TClusterOutcome outcome;
  // Rank r did its first done_r iterations r+1, r+1+K, ...; its first iteration not done is
  // r+1+done_r*K, and the iterations done by every rank form the prefix below the smallest of
  // these.
  const int32_t ranks = static_cast<int32_t>(all.size());
  int64_t completed = iterations;
  for (int32_t r = 0; r < ranks; ++r) {
    const TShareStatus& status = all[static_cast<size_t>(r)];
    completed = std::min<int64_t>(completed, r + static_cast<int64_t>(status.done) * ranks);
    outcome.cancelled = outcome.cancelled || status.cancelled;
    if (status.failed && outcome.failed_rank < 0) {
      outcome.failed_rank = r;
      outcome.message = status.message;
    }
  }
  outcome.completed = static_cast<int32_t>(std::max<int64_t>(completed, 0));
  if (outcome.completed < iterations) outcome.cancelled = true;
  return outcome;
}

TBootCluster& SingleProcess() {
  static TBootCluster single;
  return single;
}
