// What a view reads of the shadow stack (routine_stack.h): the chain of
// the program's routines from program_main to the innermost, a recursion
// folded into one row with its count ("Link4 x 2,401"), the depth now and
// the deepest of the run, and the depth over program time for a meter.
//
// The program's thread samples the depth at every wait, into a series of
// at most kSpans spans of program time, each with the shallowest depth
// of its waits and the deepest of its whole time; when full, neighbouring spans are joined, so the
// series covers the whole run at a coarser grain. It hands the stack and
// the series over (publish()) whenever the call log hands its calls over,
// and readers on any thread read that copy under a mutex.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "routine_stack.h"

namespace rc {

// One row of the stack as a view shows it: a routine, the line it stands
// at (of the innermost of its frames that the row folds), and how many
// frames of it the row folds.
struct StackRow {
  std::string function;
  std::string file;  // relative to the sources' root: "rasterfill/rasterfill.cpp"
  unsigned line = 0;
  uint64_t count = 1;
  bool operator==(const StackRow&) const = default;
};

// The rows of the stack, innermost first. Frames that repeat a cycle of up
// to kLongestCycle routines are folded into a row for each routine of the
// cycle: a recursion of one routine is one row, one that goes through a
// helper and back ("LineFill", "LineFillNeighbour", "LineFill", ...) two.
constexpr size_t kLongestCycle = 3;
std::vector<StackRow> stack_rows(const ActiveRoutine* frames, uint32_t depth);

// A stretch of program time, the shallowest depth at its waits and the
// deepest in all of it.
struct DepthSpan {
  double from_ms = 0, to_ms = 0;
  uint32_t low = 0, high = 0;
  bool operator==(const DepthSpan&) const = default;
};

// The depth over program time, in at most kSpans spans.
class DepthSeries {
 public:
  static constexpr size_t kSpans = 512;
  // The depth was between `low` and `high` from the last sample until `at`.
  void add(double at, uint32_t low, uint32_t high);
  const std::vector<DepthSpan>& spans() const { return spans_; }
  // The deepest depth sampled, and the program time of the first sample that saw it.
  uint32_t deepest() const { return deepest_; }
  double deepest_at() const { return deepest_at_; }

 private:
  std::vector<DepthSpan> spans_;
  double span_ms_ = 1;  // the least time a span covers, doubled at every join
  uint32_t deepest_ = 0;
  double deepest_at_ = 0;
};

// What a view shows of the stack at one moment.
struct RoutineView {
  std::vector<StackRow> rows;  // innermost first
  uint32_t depth = 0;
  uint32_t deepest = 0;      // the deepest of the run so far
  double deepest_at = 0;     // when it was first reached, as far as the waits tell
  std::vector<DepthSpan> series;
};

class RoutineLog {
 public:
  // A log of a new run, whose stack starts empty: the deepest and
  // shallowest depth count from now.
  RoutineLog();
  // At a wait, at program time `at`: the depths since the last sample go
  // into the series. The program's thread only.
  void sample(double at);
  // Hands the stack as it stands and the series to the readers. The
  // program's thread only.
  void publish();
  // The stack handed over, when it was handed over since `version` was
  // read (which it updates; start from 0). Safe on any thread.
  bool latest(uint64_t& version, RoutineView& view) const;
  // The deepest depth of the run so far. The program's thread only.
  uint32_t deepest() const;

 private:
  DepthSeries series_;
  mutable std::mutex mutex_;
  RoutineView handed_;
  uint64_t handed_version_ = 0;
};

}  // namespace rc
