// The process entry shared by every program: read the options, make the
// back-end, make the run's session over its device, and let the back-end
// run the program.
#include <cstdio>
#include <exception>
#include <memory>

#include "backends/factory.h"
#include "command_line.h"
#include "console.h"
#include "program.h"
#include "session/session.h"

// No argument, unless the program defines its own program_argument.
__attribute__((weak)) extern const rc::ProgramArgument program_argument{nullptr, nullptr};

int main(int argc, char** argv) {
  auto parsed = rc::parse_options(argc, argv, program_argument.name ? &program_argument : nullptr);
  if (const int* exit_code = std::get_if<int>(&parsed)) return *exit_code;
  rc::Options options = std::get<rc::Options>(std::move(parsed));
  std::string error = "no back-end could start";
  // made before the session and let go after it, which holds its device
  auto backend = options.backend.empty() ? rc::make_default_backend(options)
                                         : rc::make_backend(options.backend, options, &error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", options.program.c_str(), error.c_str());
    return rc::kExitUsage;
  }
  std::unique_ptr<rc::Session> session;
  try {
    session = std::make_unique<rc::Session>(options, backend->device());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", options.program.c_str(), e.what());
    return rc::kExitUsage;
  }
  rc::set_session(session.get());
  return backend->run(*session, program_main);
}
