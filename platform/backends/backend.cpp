/*
 * Wraps a ready-made device as a back-end, leaving the run itself to run_program_and_wait.
 */
#include "backends/backend.h"

namespace rc {

namespace {

class PlainHost final : public Backend {
 public:
  explicit PlainHost(std::unique_ptr<Device> device) : device_(std::move(device)) {}
  // Dereferenced unchecked, so the device must not be null; the reference lasts only as long as
  // this host.
  Device& device() override { return *device_; }
  int run(Session& session, ProgramEntry entry) override { return run_program_and_wait(session, entry); }

 private:
  std::unique_ptr<Device> device_;
};

}  // namespace

std::unique_ptr<Backend> plain_host(std::unique_ptr<Device> device) {
  return std::make_unique<PlainHost>(std::move(device));
}

}  // namespace rc
