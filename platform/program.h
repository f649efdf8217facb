// The program as the platform runs it: its entry, its own thread (every
// program runs on a thread with a stack large enough for the recursive
// fills, which nest thousands of calls deep, while the thread that started
// it is free to serve a window), and the one argument a program may take
// besides the platform's options.
#pragma once
#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "program_end.h"

namespace rc {

class Session;

// The program's entry: program_main (console.h) for a real run.
using ProgramEntry = void (*)();

// A positional argument that a program takes, optionally, after the
// options: its name and help text as --help shows them.
struct ProgramArgument {
  const char* name;  // nullptr: the program takes no argument
  const char* help;
};

class ProgramThread {
 public:
  // Starts the program on its thread; `on_end` is called on that thread
  // once the program has ended and its run is finished. False if no thread
  // could be made.
  bool start(Session& session, ProgramEntry entry, std::function<void()> on_end = {});
  // Waits up to `ms` milliseconds (for ever when negative) for the program
  // to end; true when it has, and then the thread is joined.
  bool join(int ms = -1);
  // The program's exit code, once it has ended.
  int exit_code() const { return exit_code_; }

 private:
  static void* body(void* self);

  Session* session_ = nullptr;
  ProgramEntry entry_ = nullptr;
  std::function<void()> on_end_;
  pthread_t thread_{};
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  bool ended_ = false;
  bool joined_ = false;
  int exit_code_ = 0;
};

// The stack of the thread that runs the program: where it begins and how
// many bytes it holds. stackcheck measures the program's recursion against it.
struct ProgramStack {
  char* base = nullptr;  // null: not known, and stackcheck checks nothing
  size_t size = 0;
};
// The stack of the running program, set while it runs.
ProgramStack program_stack();
// Makes `stack` the one that stackcheck measures against (a test may give
// the program less of it).
void set_program_stack(ProgramStack stack);

// Runs the program on the calling thread, whose stack begins at
// `stack_base` and holds `stack_size` bytes, catching the end of the run,
// and finishes the run. Gives the exit code.
int run_program_here(Session& session, ProgramEntry entry, char* stack_base, size_t stack_size);

// Runs the program on its thread and waits for it to end: what back-ends
// without an event loop of their own do. A build without threads (the
// browser's) runs it on the calling thread, on the module's own stack.
// Gives the exit code.
int run_program_and_wait(Session& session, ProgramEntry entry);

}  // namespace rc

// The program's argument. The platform's own definition says there is none;
// a program that takes one defines it again, with a name (with this header
// included, so the definition has external linkage and replaces the
// platform's):
//   const rc::ProgramArgument program_argument{"FILE", "the file to read"};
extern const rc::ProgramArgument program_argument;
