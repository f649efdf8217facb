// A back-end as the process entry sees it: the host of a run, which
// decides where the program runs (on a thread of its own while this one
// serves a window, or on the page's one thread) and gives its exit code,
// and the device (device.h) that the run's session talks to meanwhile.
#pragma once
#include <memory>

#include "backends/device.h"
#include "program.h"

namespace rc {

class Session;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Device& device() = 0;
  // Runs the program to its end and gives its exit code: on the program's
  // thread while this one serves a window, or however the host needs.
  // `session` is the run's, made over device().
  virtual int run(Session& session, ProgramEntry entry) = 0;
};

// A back-end with no host of its own: the program runs on its thread, and
// the calling thread waits for it to end.
std::unique_ptr<Backend> plain_host(std::unique_ptr<Device> device);

}  // namespace rc
