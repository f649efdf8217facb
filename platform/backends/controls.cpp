#include "backends/controls.h"

#include <algorithm>
#include <iterator>

#include "options.h"
#include "program_end.h"

namespace rc {

namespace {
using Milliseconds = std::chrono::duration<double, std::milli>;
}

double next_speed(double speed, bool faster) {
  if (faster) {
    for (const double step : kSpeedSteps)
      if (step > speed) return step;
  } else {
    for (auto step = std::rbegin(kSpeedSteps); step != std::rend(kSpeedSteps); ++step)
      if (*step < speed) return *step;
  }
  return speed;
}

TeachingControls::TeachingControls(double speed) : speed_(std::clamp(speed, kSlowestSpeed, kFastestSpeed)) {}

double TeachingControls::program_time() const {
  if (paused_) return clock_base_;
  return clock_base_ + Milliseconds(real_now() - real_base_).count() * speed_;
}

TeachingControls::RealClock::time_point TeachingControls::real_time_of(double program_ms) const {
  return real_base_ +
         std::chrono::duration_cast<RealClock::duration>(Milliseconds((program_ms - clock_base_) / speed_));
}

void TeachingControls::hold_at(double program_ms) {
  clock_base_ = program_ms;
  paused_ = true;
}

void TeachingControls::release() {
  real_base_ = real_now();
  paused_ = false;
  changed();
}

double TeachingControls::now() {
  std::lock_guard lock(mutex_);
  return program_time();
}

// Typed keys are handed over whether the buffer has room or not: what does
// not fit is dropped, as the PC's keyboard dropped it.
WaitEnd TeachingControls::wait(double until, bool) {
  std::unique_lock lock(mutex_);
  // the program may have read the clock up to here, late past the
  // deadline or held on its way to the wait: no step ends before it
  const double began = program_time();
  for (;;) {
    if (closing_) throw ProgramEnd{kExitInterrupted};
    if (paused_) {
      hold(lock);
      continue;
    }
    if (!inbox_.empty()) return WaitEnd::Key;
    if (until != kForever && program_time() >= until) {
      if (stepping_) {
        stepping_ = false;
        // held exactly at the deadline, so the step ends where the delay
        // does, or where a late wait began
        hold_at(std::max(until, began));
        held();
      } else {
        deadline_passed(lock);
      }
      return WaitEnd::Deadline;
    }
    if (until == kForever) sleep(lock, std::nullopt);
    else sleep(lock, real_time_of(until));
  }
}

// A step a call lets the first call after it pass and do its work (a delay
// waits its time, a getch has had its key), and holds at the one after.
// A run closed while the program calls on ends at its next wait, as
// without the step (or by the close's grace); only a hold here ends it.
void TeachingControls::before_call() {
  if (!steps_calls_.load(std::memory_order_relaxed)) return;
  std::unique_lock lock(mutex_);
  if (!steps_calls_) return;
  if (!step_call_made_) {
    step_call_made_ = true;
    return;
  }
  steps_calls_ = false;
  step_call_made_ = false;
  hold_at(program_time());
  held();
  hold(lock);
  // let go by another step a call: the call about to be kept is its call
  if (steps_calls_) step_call_made_ = true;
}

// Pictures are handed over at most once a frame, so the last one may be
// behind the program; the hold first shows where it stands.
void TeachingControls::hold(std::unique_lock<std::mutex>& lock) {
  bool held_shown = false;
  while (paused_ && !closing_) {
    if (!held_shown && show_held_) {
      held_shown = true;
      // the back-end's thread takes the picture meanwhile, and may work the controls
      lock.unlock();
      show_held_();
      lock.lock();
      continue;
    }
    sleep(lock, std::nullopt);
  }
  if (closing_) throw ProgramEnd{kExitInterrupted};
}

bool TeachingControls::next_key(Key& key) {
  std::lock_guard lock(mutex_);
  if (paused_ || inbox_.empty()) return false;
  key = inbox_.front();
  inbox_.pop_front();
  return true;
}

void TeachingControls::show_when_held(std::function<void()> show) {
  std::lock_guard lock(mutex_);
  show_held_ = std::move(show);
}

void TeachingControls::start() {
  std::lock_guard lock(mutex_);
  clock_base_ = 0;
  real_base_ = real_now();
}

// The inbox holds what was typed until the program's next wait, which puts
// it into the program's keyboard buffer: that buffer's limit is the one
// the user meets.
void TeachingControls::give(Key key) {
  std::lock_guard lock(mutex_);
  inbox_.push_back(key);
  changed();
}

void TeachingControls::pause(bool on) {
  std::lock_guard lock(mutex_);
  stepping_ = false;
  steps_calls_ = false;
  if (on && !paused_) {
    hold_at(program_time());
    // a wait under way looks again, and shows the held picture
    changed();
  } else if (!on && paused_) {
    release();
  }
}

void TeachingControls::step() {
  std::lock_guard lock(mutex_);
  stepping_ = true;
  steps_calls_ = false;
  if (paused_) release();
}

void TeachingControls::step_call() {
  std::lock_guard lock(mutex_);
  stepping_ = false;
  steps_calls_ = true;
  step_call_made_ = false;
  if (paused_) release();
}

void TeachingControls::set_speed(double speed) {
  std::lock_guard lock(mutex_);
  clock_base_ = program_time();
  real_base_ = real_now();
  speed_ = std::clamp(speed, kSlowestSpeed, kFastestSpeed);
  changed();
}

double TeachingControls::speed() const {
  std::lock_guard lock(mutex_);
  return speed_;
}

bool TeachingControls::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool TeachingControls::stepping() const {
  std::lock_guard lock(mutex_);
  return stepping_ || steps_calls_;
}

void TeachingControls::close() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  changed();
}

}  // namespace rc
