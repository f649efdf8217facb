// The program's own thread: every program runs on a thread with a stack
// large enough for the recursive fills, which nest thousands of calls deep,
// while the thread that started it is free to serve a window.
#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "backends/backend.h"

namespace rc {

class Session;


// Exit code of a run that the user ended by closing the window or Ctrl+C.
constexpr int kExitInterrupted = 130;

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

// Runs the program on its thread and waits for it to end: what back-ends
// without an event loop of their own do. Gives the exit code.
int run_program_and_wait(Session& session, ProgramEntry entry);

}  // namespace rc
