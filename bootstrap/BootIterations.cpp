#include "BootIterations.h"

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

TIterationsDone RunBootIterations(TBootStatus& status, int32_t iterations, int32_t threads,
                                  const std::function<TIterationWork()>& worker,
                                  int32_t code_before) {
  TIterationsDone result;
  result.LastCode = code_before;
  status.SetModelLine("Running bootstrap iterations");
  const int32_t cores =
      threads > 0 ? threads
                  : static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t workers = std::max(1, std::min(cores, iterations));
  std::atomic<int32_t> next{1};
  std::atomic<int32_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::exception_ptr failure;
  std::string last_model;

  auto work = [&]() {
    try {
      const TIterationWork iteration = worker();
      std::string last;
      while (!stop.load()) {
        const int32_t k = next.fetch_add(1);
        if (k > iterations) break;
        const int32_t code = iteration(k, last);
        {
          std::lock_guard<std::mutex> lock(mutex);
          last_model = last;
          result.LastCode = code;
        }
        done.fetch_add(1);
        changed.notify_one();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop.store(true);
      changed.notify_one();
    }
  };
  // A cancel given while the fronts were prepared stops the bootstrap before any iteration.
  if (status.Cancelled()) {
    result.Cancelled = true;
    return result;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(workers));
  for (int32_t w = 0; w < workers; ++w) pool.emplace_back(work);

  // The calling thread shows progress and watches for a cancel.
  {
    std::unique_lock<std::mutex> lock(mutex);
    int32_t shown = -1;
    while (true) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      const int32_t completed = done.load();
      if (completed != shown) {
        shown = completed;
        const std::string line = "Iteration: " + std::to_string(completed) + "/" +
                                 std::to_string(iterations) + " " + last_model;
        lock.unlock();
        status.SetBarPosition(completed);
        status.SetIterationLine(line);
        lock.lock();
      }
      if (failure || completed >= iterations) break;
      lock.unlock();
      const bool cancelled = status.Cancelled();
      lock.lock();
      if (cancelled) {
        stop.store(true);
        result.Cancelled = true;
        break;
      }
    }
  }
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  result.Completed = done.load();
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
