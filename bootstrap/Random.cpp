/*
 * Gives runs without a seed one from the clock's ticks, truncated to 32 bits.
 */
#include "bootstrap/Random.h"

#include <chrono>

uint32_t ClockSeed() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}
