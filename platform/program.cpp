#include "program.h"

#include <chrono>
#include <cstdio>

#include "session.h"

namespace rc {

namespace {
constexpr size_t kProgramStackBytes = size_t{256} << 20;
}

void* ProgramThread::body(void* self) {
  auto& thread = *static_cast<ProgramThread*>(self);
  Session& session = *thread.session_;
  session.stack_base = static_cast<char*>(__builtin_frame_address(0));
  session.stack_size = kProgramStackBytes;
  int code = 0;
  try {
    thread.entry_();
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  session.finish();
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
  ProgramThread thread;
  if (!thread.start(session, entry)) {
    std::fprintf(stderr, "%s: cannot start the program's thread\n", session.options().program.c_str());
    return kExitUsage;
  }
  thread.join();
  return thread.exit_code();
}

}  // namespace rc
