#include "bootstrap/BootIterations.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "dmatrix/UserPort.h"

TIterationsDone RunBootIterations(TBootStatus& status, int32_t iterations, int32_t threads,
                                  const std::function<TIterationWork()>& worker,
                                  int32_t code_before, TBootCluster& cluster,
                                  const std::vector<TBootReport*>& reports) {
  TIterationsDone result;
  result.LastCode = code_before;
  // This rank's share of the iterations (all of them in one process), handed out in ascending
  // order.
  const int32_t share = cluster.ShareCount(iterations);
  const int32_t ranks = cluster.Ranks();
  status.SetModelLine("Running bootstrap iterations");
  // The bar and line of the preparation start again for the iterations.
  status.SetIterationLine("");
  status.SetBarMax(iterations);
  status.SetBarPosition(0);
  const int32_t cores =
      threads > 0 ? threads
                  : static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t workers = std::max(1, std::min(cores, share));
  std::atomic<int32_t> next{1};
  std::atomic<int32_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::exception_ptr failure;
  std::string last_model;
  bool cancelled = false;

  // The workers speak through the caller's port.
  TUserPort* const port = &UserPort();
  auto work = [&]() {
    const TScopedUserPort worker_port(port);
    try {
      const TIterationWork iteration = worker();
      std::string last;
      while (!stop.load()) {
        const int32_t j = next.fetch_add(1);
        if (j > share) break;
        const int32_t code = iteration(cluster.ShareIteration(j), last);
        bool finished;
        {
          std::lock_guard<std::mutex> lock(mutex);
          last_model = last;
          result.LastCode = code;
          finished = done.fetch_add(1) + 1 >= share;
        }
        // The progress thread looks at the count every 100 ms on its own; waking it after every
        // iteration costs a system call each. Only the end of the share is told at once.
        if (finished) changed.notify_one();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop.store(true);
      changed.notify_one();
    }
  };
  cluster.Begin();
  // A cancel given while the fronts were prepared stops the bootstrap before any iteration.
  std::vector<std::thread> pool;
  if (status.Cancelled()) {
    cancelled = true;
    cluster.AnnounceStop();
  } else {
    pool.reserve(static_cast<size_t>(workers));
    for (int32_t w = 0; w < workers; ++w) pool.emplace_back(work);
  }

  // The calling thread shows progress and watches for a cancel here or a stop of another rank.
  if (!cancelled) {
    std::unique_lock<std::mutex> lock(mutex);
    int32_t shown = -1;
    while (true) {
      // The count grows under the mutex and the last iteration or a failure notifies, so the
      // end is seen at once even when it came while this thread was not waiting.
      changed.wait_for(lock, std::chrono::milliseconds(100),
                       [&] { return done.load() >= share || failure != nullptr; });
      const int32_t completed = done.load();
      if (completed != shown) {
        shown = completed;
        const int32_t overall = std::min(iterations, completed * ranks);
        const std::string line = "Iteration: " + std::to_string(overall) + "/" +
                                 std::to_string(iterations) + " " + last_model;
        lock.unlock();
        status.SetBarPosition(overall);
        status.SetIterationLine(line);
        lock.lock();
      }
      if (failure) {
        cluster.AnnounceStop();
        break;
      }
      if (completed >= share) break;
      lock.unlock();
      const bool cancel = status.Cancelled();
      const bool stopped = cancel || cluster.StopAnnounced();
      lock.lock();
      if (stopped) {
        stop.store(true);
        cancelled = cancel;
        if (cancel) cluster.AnnounceStop();
        break;
      }
    }
  }
  for (std::thread& thread : pool) thread.join();

  if (ranks == 1) {
    if (failure) std::rethrow_exception(failure);
    result.Completed = done.load();
    result.Cancelled = cancelled;
    return result;
  }
  // Every rank learns what the others did; a failed rank stops all of them without reports.
  TShareStatus mine;
  mine.done = done.load();
  mine.cancelled = cancelled;
  if (failure) {
    mine.failed = true;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      mine.message = e.what();
    } catch (...) {
      mine.message = "an unknown error";
    }
  }
  const TClusterOutcome outcome = cluster.Finish(mine, iterations);
  if (outcome.failed_rank >= 0)
    throw EClusterFailure("the bootstrap failed on rank " + std::to_string(outcome.failed_rank) +
                          " of " + std::to_string(ranks) + ": " + outcome.message +
                          "; no reports were written");
  cluster.GatherIterations(reports, outcome.completed);
  result.Completed = outcome.completed;
  result.Cancelled = outcome.cancelled;
  return result;
}

uint64_t SystemAvailableMemory() {
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  if (info != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, info) != nullptr) {
      unsigned long long kib = 0;
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        std::fclose(info);
        return static_cast<uint64_t>(kib) * 1024;
      }
    }
    std::fclose(info);
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
}

std::string MegabytesText(uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}
