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
// few stores: its frame and the top of the stack; only a call deeper than
// any since the watchers last looked (session/routine_log.h) also notes
// how deep it went, out of line.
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

// The stack as the frames reach it.
struct RoutineStackState {
  // frames[1] to top are the active routines, outermost first; frames[0]
  // takes the lines of calls made outside every routine
  ActiveRoutine* top;
  // a frame past this one is deeper than `high`, or past the room
  ActiveRoutine* limit;
  ActiveRoutine* frames;
  uint32_t capacity;  // frames has room for frames[0] to frames[capacity - 1]
  uint32_t high;      // the deepest depth since it was last reset
};
extern RoutineStackState g_routine_stack;

// The frame one past the top, when it is past the limit: notes the new
// deepest, and makes room when the stack is full.
[[gnu::cold]] ActiveRoutine* deeper_routine_stack();
// Sets the deepest since now to the depth now.
void reset_routine_high();

// `routine` begins: it is on the stack until it leaves.
inline void enter_routine(const Routine& routine) {
  RoutineStackState& s = g_routine_stack;
  ActiveRoutine* top = s.top + 1;
  if (top > s.limit) [[unlikely]] top = deeper_routine_stack();
  *top = ActiveRoutine{&routine, routine.line};
  s.top = top;
}

// The innermost routine leaves.
inline void leave_routine() { --g_routine_stack.top; }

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
inline void routine_line(unsigned line) { g_routine_stack.top->line = line; }

// How many of the program's routines are active now (program_main counts 1).
inline uint32_t routine_depth() {
  return static_cast<uint32_t>(g_routine_stack.top - g_routine_stack.frames);
}

}  // namespace rc
