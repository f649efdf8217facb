#include "backends/headless/headless.h"

namespace rc {

namespace {

class HeadlessBackend final : public Backend {
 public:
  // Pictures exist only in memory and in snapshots, so graphics always start.
  bool has_display() const override { return true; }
  bool echoes_console() const override { return true; }
  // Keys come only from the script, which the session presses itself.
  bool has_keyboard() const override { return false; }
  double now() override { return clock_; }
  WaitEnd wait(double until, Key&) override {
    if (until != kForever && until > clock_) clock_ = until;
    return WaitEnd::Deadline;
  }

 private:
  double clock_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(const Options&) { return std::make_unique<HeadlessBackend>(); }

}  // namespace rc
