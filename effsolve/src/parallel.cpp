/*
 * Runs a call's blocks on several threads so that results do not depend on the thread count. Block
 * 0 always runs first and alone on the calling thread. The rest are handed out through a shared
 * atomic counter, so each block runs exactly once on whichever worker takes it. An exception in a
 * block becomes a result code, and a failure to start threads leaves the blocks to the threads
 * already running.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "effsolve.h"

namespace effsolve {
namespace {

std::atomic<int32_t> g_thread_setting{0};

// Runs one block, turning an exception into a result code.
int32_t RunGuarded(const std::function<void(int, int)>& run, int worker, int block) noexcept {
  try {
    run(worker, block);
    return 0;
  } catch (const std::bad_alloc&) {
    return EFFSOLVE_OUT_OF_MEMORY;
  } catch (...) {
    return EFFSOLVE_INTERNAL_ERROR;
  }
}

}  // namespace

void SetThreadSetting(int32_t n) { g_thread_setting.store(n); }

int ThreadsToUse(int call_threads) {
  if (call_threads > 0) return call_threads;
  const int32_t n = g_thread_setting.load();
  if (n > 0) return n;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

int WorkerCount(int n_blocks, int call_threads) {
  return std::max(1, std::min(ThreadsToUse(call_threads), n_blocks));
}

int32_t RunBlocks(int n_blocks, int n_workers, const std::function<void(int, int)>& run) {
  if (n_blocks <= 0) return 0;
  // Block 0 runs before any thread exists, so every later block starts from the state it left.
  std::atomic<int32_t> code{RunGuarded(run, 0, 0)};
  std::atomic<int> next{1};
  auto work = [&](int worker) {
    for (int block = next.fetch_add(1); block < n_blocks; block = next.fetch_add(1)) {
      const int32_t c = RunGuarded(run, worker, block);
      // Only one code is kept: when several blocks fail, the last one stored is returned.
      if (c != 0) code.store(c);
    }
  };
  std::vector<std::thread> threads;
  // The calling thread is worker 0 and block 0 is already done. For example, 4 workers and 3
  // blocks give min(4, 2) - 1 = 1 extra thread.
  const int extra = std::min(n_workers, n_blocks - 1) - 1;
  try {
    threads.reserve(static_cast<size_t>(std::max(extra, 0)));
    for (int w = 1; w <= extra; ++w) threads.emplace_back(work, w);
  } catch (...) {
    // No more threads to be had: the ones running share the blocks.
  }
  work(0);
  for (std::thread& t : threads) t.join();
  return code.load();
}

}  // namespace effsolve
