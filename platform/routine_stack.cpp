#include "routine_stack.h"

#include <algorithm>
#include <vector>

namespace rc {

namespace {
// Room for the frames of most runs without an allocation: the seed fills
// nest a few thousand deep.
constexpr uint32_t kFirstCapacity = 8192;
ActiveRoutine g_first_frames[kFirstCapacity];
// the frames once they outgrow the first room
std::vector<ActiveRoutine> g_grown_frames;
}  // namespace

// Constant-initialized, so that a routine that runs before main (a static
// object's constructor) finds it ready.
RoutineStackState g_routine_stack{g_first_frames, 0, 0, kFirstCapacity, 0};

namespace {
// The limit for the deepest and the room as they stand.
void set_limit(RoutineStackState& s) { s.limit = std::min(s.high, s.capacity - 1); }
}  // namespace

// Doubles the room when it is full; a recursion that ends in runtime
// error 202 nests a few million deep at most, within the program's stack.
void deeper_routine_stack() {
  RoutineStackState& s = g_routine_stack;
  const uint32_t depth = s.depth + 1;
  if (depth >= s.capacity) {
    std::vector<ActiveRoutine> grown(size_t{s.capacity} * 2);
    std::copy(s.frames, s.frames + s.capacity, grown.begin());
    g_grown_frames = std::move(grown);
    s.frames = g_grown_frames.data();
    s.capacity = static_cast<uint32_t>(g_grown_frames.size());
  }
  s.high = std::max(s.high, depth);
  set_limit(s);
}

void reset_routine_high() {
  RoutineStackState& s = g_routine_stack;
  s.high = s.depth;
  set_limit(s);
}

}  // namespace rc
