// The bootstrap's pseudo-random generator: a 32-bit linear congruential generator. Every random
// number of a bootstrap (kernel draws, subsample memberships) comes from the run's own generator
// (TRunContext), drawn in iteration order on one thread, so that a seed fixes the whole bootstrap
// whatever the number of threads that later solve the iterations.
#pragma once

#include <cstdint>

class TRandomGenerator {
 public:
  static constexpr uint32_t kMultiplier = 134775813u;

  void Seed(uint32_t seed) { seed_ = seed; }
  uint32_t State() const { return seed_; }
  // seed <- seed * 134775813 + 1 (mod 2^32); returns the new seed.
  uint32_t Next() {
    seed_ = seed_ * kMultiplier + 1u;
    return seed_;
  }
  // A uniform integer in 0..n-1 (n >= 1): the upper 32 bits of the 64-bit product of the updated
  // seed and n.
  int32_t Below(int32_t n) {
    Next();
    return static_cast<int32_t>((static_cast<uint64_t>(seed_) * static_cast<uint32_t>(n)) >> 32);
  }

 private:
  uint32_t seed_ = 0;
};

// A seed from the clock (the low 32 bits of the high-resolution clock), for runs that ask for no
// particular seed.
uint32_t ClockSeed();
