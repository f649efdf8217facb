#include "backends/headless/headless.h"

#include <cstdio>

#include "options.h"
#include "program.h"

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
  void key_dropped() override {
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", program_.c_str());
  }
  int run(Session& session, ProgramEntry entry) override { return run_program_and_wait(session, entry); }

  explicit HeadlessBackend(std::string program) : program_(std::move(program)) {}

 private:
  double clock_ = 0;
  std::string program_;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(const Options& options) {
  return std::make_unique<HeadlessBackend>(options.program);
}

}  // namespace rc
