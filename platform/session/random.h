// The run's random numbers: splitmix64, small, fast and the same on every
// platform, so a seeded run draws the same numbers everywhere.
#pragma once
#include <cstdint>
#include <limits>

namespace rc {

class Random {
 public:
  void seed(uint64_t seed) { state_ = seed; }

  // A uniform integer from 0 to n - 1 (0 when n is not positive).
  int below(int n) {
    if (n <= 0) return 0;
    // draws past the largest multiple of n are redrawn, so every value is equally likely
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
    uint64_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int>(r % n);
  }

 private:
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  uint64_t state_ = 0;
};

}  // namespace rc
