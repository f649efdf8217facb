// Teaching controls on a clock of the test's own, for in-process tests of
// what the window and the page share.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "backends/controls.h"

namespace rc::test {

// Controls whose real time moves only when the test moves it, or when a
// wait sleeps to a deadline. A wait that would sleep for ever runs what the
// test has set to happen meanwhile (a person pressing a key, say).
class TestControls final : public TeachingControls {
 public:
  explicit TestControls(double speed = 1) : TeachingControls(speed) {}

  void advance(double ms) {
    std::lock_guard lock(mutex_);
    real_ += std::chrono::duration_cast<RealClock::duration>(std::chrono::duration<double, std::milli>(ms));
  }
  void key_dropped() override { ++dropped; }

  std::function<void()> meanwhile;
  int dropped = 0;
  int holds = 0;

 private:
  RealClock::time_point real_now() const override { return real_; }
  void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) override {
    if (until) {
      real_ = std::max(real_, *until);
      return;
    }
    ASSERT_TRUE(meanwhile) << "the wait would sleep for ever";
    auto happen = std::move(meanwhile);
    meanwhile = nullptr;
    lock.unlock();
    happen();
    lock.lock();
  }
  void held() override { ++holds; }

  RealClock::time_point real_{};
};

}  // namespace rc::test
