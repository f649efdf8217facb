#include "session/routine_log.h"

#include <algorithm>

namespace rc {

namespace {

// How many times the cycle of `length` frames from frames[at] (innermost
// first) repeats whole from there.
size_t repeats(const std::vector<const ActiveRoutine*>& frames, size_t at, size_t length) {
  size_t count = 1;
  while (at + (count + 1) * length <= frames.size()) {
    for (size_t k = 0; k < length; ++k)
      if (frames[at + count * length + k]->routine != frames[at + k]->routine) return count;
    ++count;
  }
  return count;
}

}  // namespace

std::vector<StackRow> stack_rows(const ActiveRoutine* frames, uint32_t depth) {
  std::vector<const ActiveRoutine*> innermost_first;
  innermost_first.reserve(depth);
  for (uint32_t d = depth; d >= 1; --d) innermost_first.push_back(&frames[d]);
  const auto& f = innermost_first;
  std::vector<StackRow> rows;
  for (size_t at = 0; at < f.size();) {
    // the cycle that folds the most frames from here, the shortest of equals
    size_t length = 1, count = 1;
    for (size_t candidate = 1; candidate <= kLongestCycle && at + 2 * candidate <= f.size(); ++candidate) {
      const size_t n = repeats(f, at, candidate);
      if (n >= 2 && n * candidate > count * length) {
        length = candidate;
        count = n;
      }
    }
    // the frames past the last whole cycle that begin it once more
    size_t partial = 0;
    const size_t folded = count * length;
    while (partial + 1 < length && at + folded + partial < f.size() &&
           f[at + folded + partial]->routine == f[at + partial]->routine)
      ++partial;
    for (size_t k = 0; k < length; ++k) {
      const Routine& routine = *f[at + k]->routine;
      rows.push_back(StackRow{routine.name, routine.file, f[at + k]->line, count + (k < partial ? 1 : 0)});
    }
    at += folded + partial;
  }
  return rows;
}

// A span takes in samples until it covers span_ms_; past kSpans spans,
// each two neighbours become one and spans cover twice as long.
void DepthSeries::add(double at, uint32_t low, uint32_t high) {
  if (!spans_.empty() && at < spans_.back().from_ms + span_ms_) {
    DepthSpan& last = spans_.back();
    last.to_ms = at;
    last.low = std::min(last.low, low);
    last.high = std::max(last.high, high);
  } else {
    spans_.push_back(DepthSpan{spans_.empty() ? 0 : spans_.back().to_ms, at, low, high});
    if (spans_.size() > kSpans) {
      std::vector<DepthSpan> joined;
      joined.reserve(kSpans);
      for (size_t i = 0; i < spans_.size(); i += 2) {
        DepthSpan span = spans_[i];
        if (i + 1 < spans_.size()) {
          const DepthSpan& next = spans_[i + 1];
          span.to_ms = next.to_ms;
          span.low = std::min(span.low, next.low);
          span.high = std::max(span.high, next.high);
        }
        joined.push_back(span);
      }
      spans_ = std::move(joined);
      span_ms_ *= 2;
    }
  }
  if (high > deepest_) {
    deepest_ = high;
    deepest_at_ = at;
  }
}

// The routines a run before left by an exception are gone with that run.
RoutineLog::RoutineLog() {
  g_routine_stack.depth = 0;
  reset_routine_high();
}

// The shallowest depth between two waits is not kept, which would cost
// every routine's return a comparison: a span's shallowest is that of the
// waits it holds.
void RoutineLog::sample(double at) {
  series_.add(at, routine_depth(), g_routine_stack.high);
  reset_routine_high();
}

uint32_t RoutineLog::deepest() const { return std::max(series_.deepest(), g_routine_stack.high); }

void RoutineLog::publish() {
  const RoutineStackState& s = g_routine_stack;
  std::vector<StackRow> rows = stack_rows(s.frames, routine_depth());
  std::lock_guard lock(mutex_);
  handed_.rows = std::move(rows);
  handed_.depth = routine_depth();
  handed_.deepest = deepest();
  // deeper than any wait has seen: reached since the latest of them
  const bool since_last_wait = s.high > series_.deepest();
  handed_.deepest_at = since_last_wait && !series_.spans().empty() ? series_.spans().back().to_ms : series_.deepest_at();
  handed_.series = series_.spans();
  ++handed_version_;
}

bool RoutineLog::latest(uint64_t& version, RoutineView& view) const {
  std::lock_guard lock(mutex_);
  if (handed_version_ == version) return false;
  version = handed_version_;
  view = handed_;
  return true;
}

}  // namespace rc
