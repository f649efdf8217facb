// The run of short delays that two benchmarks time, one in-process and one
// in a window program: how many delays, how long each, and so how long the
// whole run should take, and how near that it should come.
#pragma once

namespace rc::bench {

constexpr int kDelays = 1000;
constexpr unsigned kDelayMs = 1;
constexpr double kMsPerSecond = 1000;
constexpr double kExpectedSeconds = kDelays * kDelayMs / kMsPerSecond;
constexpr double kTargetErrorPercent = 0.5;

}  // namespace rc::bench
