// The shadow stack of the program's own routines: which of them are
// active now, innermost last, each with the line it stands at, so that a
// view can show the chain from program_main to the innermost and the
// recursion's depth as it grows and shrinks, and the trace can give each
// call's depth.
//
// The build puts the programs' routines on it (tools/routine_frames.py):
// each routine's body begins with enter_routine and leaves by
// leave_routine, at its end or at a return, each call of another routine
// stores its line with routine_line, and the table of a file's routines
// names them. A routine left by an exception, which ends the run, stays
// on the stack, where the run ended; a new run's log starts it afresh. The platform's own functions and the standard
// library's are never on it. A routine's call costs a few stores and a
// comparison: its frame's place, the depth, and the deepest and shallowest
// depth since the watchers last looked (session/routine_log.h).
//
// The program's thread alone writes it; another thread reads what the
// watchers hand over.
#pragma once
#include <cstdint>

namespace rc {

// One of the program's routines, as its table names it: "Link4",
// "rasterfill/rasterfill.cpp" (relative to the sources' root), line 105.
struct Routine {
  const char* name;
  const char* file;
  unsigned line;
};

// An active routine and the line it stands at: its latest call of another
// routine or of a service, its own line before the first.
struct ActiveRoutine {
  const Routine* routine;
  unsigned line;
};

// The stack as the frames reach it in one load.
struct RoutineStackState {
  // frames[1] to frames[depth] are the active routines, outermost first;
  // frames[0] takes the lines of calls made outside every routine
  ActiveRoutine* frames;
  uint32_t depth;
  uint32_t capacity;  // frames has room for frames[0] to frames[capacity - 1]
  // the deepest and the shallowest depth since they were last reset
  uint32_t high;
  uint32_t low;
};
extern RoutineStackState g_routine_stack;

// Makes room for a frame more, when the stack is full.
[[gnu::cold]] void grow_routine_stack();

// `routine` begins: it is on the stack until it leaves.
inline void enter_routine(const Routine& routine) {
  RoutineStackState& s = g_routine_stack;
  if (s.depth + 1 == s.capacity) [[unlikely]] grow_routine_stack();
  s.frames[++s.depth] = ActiveRoutine{&routine, routine.line};
  if (s.depth > s.high) s.high = s.depth;
}

// The innermost routine leaves.
inline void leave_routine() {
  RoutineStackState& s = g_routine_stack;
  if (--s.depth < s.low) s.low = s.depth;
}

// Leaves the innermost routine as it goes: made in the block of a return,
// it leaves once the return's value is made, and the calls that make it
// ran inside the routine.
struct RoutineLeave {
  RoutineLeave() = default;
  ~RoutineLeave() { leave_routine(); }
  RoutineLeave(const RoutineLeave&) = delete;
  RoutineLeave& operator=(const RoutineLeave&) = delete;
};

// The innermost routine now stands at `line`.
inline void routine_line(unsigned line) { g_routine_stack.frames[g_routine_stack.depth].line = line; }

// How many of the program's routines are active now (program_main counts 1).
inline uint32_t routine_depth() { return g_routine_stack.depth; }

}  // namespace rc
