#include "bootstrap/BootCluster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A rank of a job whose other ranks' statuses are given.
class TFakeCluster : public TBootCluster {
 public:
  TFakeCluster(int32_t rank, std::vector<TShareStatus> statuses)
      : rank_(rank), statuses_(std::move(statuses)) {}
  int32_t Rank() const override { return rank_; }
  int32_t Ranks() const override { return static_cast<int32_t>(statuses_.size()); }

 protected:
  std::vector<TShareStatus> ExchangeStatus(const TShareStatus& mine) override {
    std::vector<TShareStatus> all = statuses_;
    all[static_cast<size_t>(rank_)] = mine;
    return all;
  }

 private:
  int32_t rank_;
  std::vector<TShareStatus> statuses_;
};

// The shares: iteration k on rank (k - 1) mod K, every iteration on exactly one rank, also when
// there are more ranks than iterations.
TEST(BootCluster, SharesCoverEveryIterationOnce) {
  for (int32_t ranks : {1, 2, 3, 7}) {
    for (int32_t iterations : {0, 1, 2, 20, 101}) {
      std::vector<int32_t> owner(static_cast<size_t>(iterations) + 1, -1);
      for (int32_t r = 0; r < ranks; ++r) {
        TFakeCluster cluster(r, std::vector<TShareStatus>(static_cast<size_t>(ranks)));
        for (int32_t j = 1; j <= cluster.ShareCount(iterations); ++j) {
          const int32_t k = cluster.ShareIteration(j);
          ASSERT_GE(k, 1);
          ASSERT_LE(k, iterations);
          EXPECT_EQ(owner[static_cast<size_t>(k)], -1) << "iteration " << k << " twice";
          owner[static_cast<size_t>(k)] = r;
          EXPECT_EQ((k - 1) % ranks, r);
        }
      }
      for (int32_t k = 1; k <= iterations; ++k)
        EXPECT_GE(owner[static_cast<size_t>(k)], 0) << ranks << " ranks, iteration " << k;
    }
  }
}

struct TFinishCase {
  const char* what;
  std::vector<int32_t> done;  // per rank, its first iterations completed
  bool cancel_on_rank_1;
  int32_t completed;  // of 10 iterations
  bool cancelled;
};

// What the ranks completed together is the prefix 1..m that every owner finished: a rank that
// stopped early caps it, whichever rank it is.
TEST(BootCluster, CompletedIterationsAreTheCommonPrefix) {
  const std::vector<TFinishCase> cases = {
      {"all done", {4, 3, 3}, false, 10, false},
      {"rank 1 stopped after 1 (iterations 2); rank 0 did 1, 4", {2, 1, 1}, true, 4, true},
      {"rank 0 did nothing", {0, 3, 3}, true, 0, true},
      {"rank 2 stopped after 2 (3, 6); 1..8 otherwise", {3, 3, 2}, false, 8, true},
      {"one rank, 7 of 10", {7}, false, 7, true},
  };
  for (const TFinishCase& c : cases) {
    std::vector<TShareStatus> statuses(c.done.size());
    for (size_t r = 0; r < c.done.size(); ++r) statuses[r].done = c.done[r];
    if (c.cancel_on_rank_1) statuses[1].cancelled = true;
    TFakeCluster cluster(0, statuses);
    const TClusterOutcome outcome = cluster.Finish(statuses[0], 10);
    EXPECT_EQ(outcome.completed, c.completed) << c.what;
    EXPECT_EQ(outcome.cancelled, c.cancelled) << c.what;
    EXPECT_EQ(outcome.failed_rank, -1) << c.what;
  }
}

// The lowest failed rank is named with its message, on every rank.
TEST(BootCluster, FailedRankNamedEverywhere) {
  std::vector<TShareStatus> statuses(4);
  statuses[2].failed = true;
  statuses[2].message = "not enough memory";
  statuses[3].failed = true;
  statuses[3].message = "later";
  for (int32_t rank = 0; rank < 4; ++rank) {
    TFakeCluster cluster(rank, statuses);
    const TClusterOutcome outcome = cluster.Finish(statuses[static_cast<size_t>(rank)], 10);
    EXPECT_EQ(outcome.failed_rank, 2);
    EXPECT_EQ(outcome.message, "not enough memory");
  }
}

}  // namespace
