#include "program.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten/stack.h>
#endif

#include "program_end.h"
#include "session/session.h"

namespace rc {

namespace {
constexpr size_t kProgramStackBytes = size_t{256} << 20;
// room kept below the limit for the platform's own calls, among them the
// path of the runtime error itself
constexpr size_t kStackReserve = 256 * 1024;
ProgramStack g_program_stack;
}  // namespace

ProgramStack program_stack() { return g_program_stack; }

void set_program_stack(ProgramStack stack) {
  g_program_stack = stack;
  const auto base = reinterpret_cast<uintptr_t>(stack.base);
  if (!stack.base) g_stack_limit = 0;
  else if (stack.size > kStackReserve) g_stack_limit = base - (stack.size - kStackReserve);
  else g_stack_limit = UINTPTR_MAX;  // no room even for the reserve: every check stops the program
}

int run_program_here(Session& session, ProgramEntry entry, char* stack_base, size_t stack_size) {
  set_program_stack(ProgramStack{stack_base, stack_size});
  int code = 0;
  try {
    entry();
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  // the limit belongs to this thread's stack; a fill run elsewhere afterwards is not measured against it
  set_program_stack(ProgramStack{});
  session.finish();
  return code;
}

void* ProgramThread::body(void* self) {
  auto& thread = *static_cast<ProgramThread*>(self);
  const int code = run_program_here(*thread.session_, thread.entry_, static_cast<char*>(__builtin_frame_address(0)),
                                    kProgramStackBytes);
  {
    std::lock_guard lock(thread.mutex_);
    thread.exit_code_ = code;
    thread.ended_ = true;
  }
  thread.ended_signal_.notify_all();
  if (thread.on_end_) thread.on_end_();
  return nullptr;
}

bool ProgramThread::start(Session& session, ProgramEntry entry, std::function<void()> on_end) {
  session_ = &session;
  entry_ = entry;
  on_end_ = std::move(on_end);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kProgramStackBytes);
  const bool started = pthread_create(&thread_, &attributes, body, this) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

bool ProgramThread::join(int ms) {
  {
    std::unique_lock lock(mutex_);
    if (ms < 0) ended_signal_.wait(lock, [&] { return ended_; });
    else if (!ended_signal_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return ended_; })) return false;
  }
  if (!joined_) pthread_join(thread_, nullptr);
  joined_ = true;
  return true;
}

int run_program_and_wait(Session& session, ProgramEntry entry) {
#ifdef __EMSCRIPTEN__
  const uintptr_t base = emscripten_stack_get_base();
  return run_program_here(session, entry, reinterpret_cast<char*>(base), base - emscripten_stack_get_end());
#else
  ProgramThread thread;
  if (!thread.start(session, entry)) {
    std::fprintf(stderr, "%s: cannot start the program's thread\n", session.options().program.c_str());
    return kExitUsage;
  }
  thread.join();
  return thread.exit_code();
#endif
}

}  // namespace rc

void rc::stack_overflow() {
  const int kStackOverflow = 202;  // the runtime error of a stack that runs out
  runerror(kStackOverflow, "stack overflow");
}
