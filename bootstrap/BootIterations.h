// What every bootstrap of the programs shares around its iterations: the iterations solved side
// by side by workers that each own their models, with the progress display and the cancel rule,
// and the memory available for the values they store.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "bootstrap/BootStatusU.h"

class TBootReport;

// One bootstrap iteration k of a worker: solves it, stores its values, names the last model
// solved in `last` and returns that solve's code.
using TIterationWork = std::function<int32_t(int32_t k, std::string& last)>;

// What a run of iterations ended with.
struct TIterationsDone {
  // Iterations 1..Completed are complete (with a cancel, the ones finished before it).
  int32_t Completed = 0;
  bool Cancelled = false;
  // The code of the last solve reported by a worker, or the code given when none was.
  int32_t LastCode = -1;
};

// Runs iterations 1..iterations on `threads` workers (0 = one per core, never more workers than
// iterations). `worker` is called once on each worker's thread to build that worker's own models
// and returns its iteration. Workers take iteration numbers in ascending order and always finish
// the one they took, so a cancel (the progress display's flag, looked at between iterations)
// leaves iterations 1..k complete. The calling thread shows "Running bootstrap iterations" and
// "Iteration: k/n" with the bar. An exception of a worker stops the hand-out and is raised again
// here once every worker has stopped.
//
// With a cluster of several ranks (every rank calls this with the same arguments), each rank
// runs only its share of the iterations; a cancel or a failure on one rank stops the others;
// the values of `reports` of iterations 1..Completed (those done on every rank) are gathered to
// rank 0's reports, and a failure on any rank raises EClusterFailure on every rank, naming the
// rank and its message. The progress shown is this rank's count times the ranks.
TIterationsDone RunBootIterations(TBootStatus& status, int32_t iterations, int32_t threads,
                                  const std::function<TIterationWork()>& worker,
                                  int32_t code_before, TBootCluster& cluster = SingleProcess(),
                                  const std::vector<TBootReport*>& reports = {});

// The memory this machine has available now (bytes), or 0 when unknown.
uint64_t SystemAvailableMemory();
// A size in bytes as whole megabytes, rounded up: "12 MB".
std::string MegabytesText(uint64_t bytes);
