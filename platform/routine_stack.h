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
// on the stack, where the run ended; a new run's log starts it afresh.
// A routine that calls nothing that could write a trace line is never on
// the stack at a call or a wait, and is left out. The platform's own functions and the standard
// library's are never on it. A routine's call costs a comparison and a
// few stores: its frame and the depth; only a call deeper than any since
// the watchers last looked (session/routine_log.h) also notes how deep it
// went, out of line.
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

// The stack as the frames reach it. It counts frames rather than pointing
// at them, so that a routine's depth names its frame wherever the room has
// moved to as the stack grew.
struct RoutineStackState {
  // frames[1] to frames[depth] are the active routines, outermost first;
  // frames[0] takes the lines of calls made outside every routine
  ActiveRoutine* frames;
  uint32_t depth;
  // a depth past this one is deeper than `high`, or past the room
  uint32_t limit;
  uint32_t capacity;  // frames has room for frames[0] to frames[capacity - 1]
  uint32_t high;      // the deepest depth since it was last reset
};
extern RoutineStackState g_routine_stack;

// Makes room for the frame one past the top, when it is past the limit,
// and notes the new deepest.
[[gnu::cold]] void deeper_routine_stack();
// Sets the deepest since now to the depth now.
void reset_routine_high();

// `routine` begins: it is on the stack until it leaves. Gives its depth,
// by which the routine's own calls and its leaving reach its frame: the
// routine keeps it in a register, so neither of them loads the top of the
// stack, and its leaving waits on no load at all.
inline uint32_t enter_routine(const Routine& routine) {
  RoutineStackState& s = g_routine_stack;
  const uint32_t depth = s.depth + 1;
  if (depth > s.limit) [[unlikely]] deeper_routine_stack();
  s.frames[depth] = ActiveRoutine{&routine, routine.line};
  s.depth = depth;
  return depth;
}

// The routine entered at `depth` leaves.
inline void leave_routine(uint32_t depth) { g_routine_stack.depth = depth - 1; }

// Leaves the routine entered at `depth` as it goes: made in the block of a
// return, it leaves once the return's value is made, and the calls that
// make it ran inside the routine.
struct RoutineLeave {
  explicit RoutineLeave(uint32_t depth) : depth(depth) {}
  ~RoutineLeave() { leave_routine(depth); }
  RoutineLeave(const RoutineLeave&) = delete;
  RoutineLeave& operator=(const RoutineLeave&) = delete;
  uint32_t depth;
};

// The routine entered at `depth` now stands at `line`.
inline void routine_line(uint32_t depth, unsigned line) { g_routine_stack.frames[depth].line = line; }

// The innermost routine now stands at `line`: for a call whose caller does
// not know its own depth (a lambda's, a service's).
inline void routine_line(unsigned line) { routine_line(g_routine_stack.depth, line); }

// How many of the program's routines are active now (program_main counts 1).
inline uint32_t routine_depth() { return g_routine_stack.depth; }

}  // namespace rc
