#include "backends/headless/headless.h"

#include <cstdio>

#include "options.h"

namespace rc {

namespace {

class HeadlessDevice final : public Device {
 public:
  explicit HeadlessDevice(std::string program) : program_(std::move(program)) {}

  // Pictures exist only in memory and in snapshots, so graphics always start.
  bool has_display() const override { return true; }
  bool echoes_console() const override { return true; }
  // Keys come only from the script, which the session presses itself.
  bool has_keyboard() const override { return false; }
  double now() override { return clock_; }
  WaitEnd wait(double until, bool) override {
    if (until != kForever && until > clock_) clock_ = until;
    return WaitEnd::Deadline;
  }
  bool next_key(Key&) override { return false; }
  void key_dropped() override {
    std::fprintf(stderr, "%s: key dropped: the keyboard buffer is full\n", program_.c_str());
  }

 private:
  double clock_ = 0;
  std::string program_;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(const Options& options, std::string*) {
  return plain_host(std::make_unique<HeadlessDevice>(options.program));
}

}  // namespace rc
