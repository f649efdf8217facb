// The process entry shared by every program: read the options, pick the
// back-end, and run the program on a thread with a large stack, since the
// recursive fills nest thousands of calls deep.
#include <pthread.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "console.h"
#include "session.h"

namespace {

constexpr size_t kProgramStackBytes = size_t{256} << 20;

struct Run {
  rc::Session* session;
  int exit_code = 0;
};

void* run_program(void* argument) {
  Run& run = *static_cast<Run*>(argument);
  run.session->stack_base = static_cast<char*>(__builtin_frame_address(0));
  run.session->stack_size = kProgramStackBytes;
  try {
    program_main();
  } catch (const rc::ProgramEnd& end) {
    run.exit_code = end.code;
  }
  run.session->finish();
  return nullptr;
}

// Runs the program on its own thread and gives its exit code.
int run_on_large_stack(rc::Session& session) {
  Run run{&session};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kProgramStackBytes);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run_program, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    std::fprintf(stderr, "%s: cannot start the program's thread\n", session.options().program.c_str());
    return rc::kExitUsage;
  }
  pthread_join(thread, nullptr);
  return run.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = rc::parse_options(argc, argv);
  if (const int* exit_code = std::get_if<int>(&parsed)) return *exit_code;
  rc::Options options = std::get<rc::Options>(std::move(parsed));
  if (options.backend.empty()) options.backend = rc::default_backend_name();

  std::string error;
  auto backend = rc::make_backend(options.backend, options, &error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", options.program.c_str(), error.c_str());
    return rc::kExitUsage;
  }
  std::unique_ptr<rc::Session> session;
  try {
    session = std::make_unique<rc::Session>(options, std::move(backend));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", options.program.c_str(), e.what());
    return rc::kExitUsage;
  }
  rc::set_session(session.get());
  return run_on_large_stack(*session);
}
