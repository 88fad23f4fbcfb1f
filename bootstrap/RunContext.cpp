/*
 * Resolves the thread count and installs a run's port on the calling thread, restoring the port
 * found at construction when the scope ends.
 */
#include "bootstrap/RunContext.h"

#include <algorithm>
#include <thread>

int32_t TRunContext::ThreadCount() const {
  if (Threads > 0) return Threads;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

TRunPortScope::TRunPortScope(const TRunContext& run) : previous_(&UserPort()) {
  if (run.Port != nullptr) InstallUserPort(run.Port);
}

TRunPortScope::~TRunPortScope() { InstallUserPort(previous_); }
