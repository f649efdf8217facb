// The teaching controls that the window and the page give the user over a
// running program: Pause holds its clock, a step lets it run to the end of
// its current wait and holds it again, a step a call lets it run to its
// next traced service call and holds it once that call has done its work,
// the speed scales its clock against
// real time, and the keys typed for the program wait in an inbox until the
// program's next wait collects them. None of them ever reaches the program.
//
// The controls are the program's device: every wait of the program comes
// here, on the program's thread, while the back-end's own thread (the
// window's events, the page's calls) works the controls. A back-end says
// only how the program's thread sleeps: the window blocks it, the page
// yields to its event loop.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "backends/device.h"

namespace rc {

// The speeds that the speed keys step through, slowest first.
inline constexpr double kSpeedSteps[] = {0.25, 0.5, 1, 2, 4, 8, 16};
// The speed one step faster than `speed` on kSpeedSteps, or one step
// slower; `speed` itself when no step lies that way.
double next_speed(double speed, bool faster);

class TeachingControls : public Device {
 public:
  using RealClock = std::chrono::steady_clock;

  // The program's clock runs `speed` times as fast as real time.
  explicit TeachingControls(double speed);

  // --- the program's side: its device ---
  bool has_display() const override { return true; }
  // The console is drawn on the shown screen, not written to standard output.
  bool echoes_console() const override { return false; }
  bool has_keyboard() const override { return true; }
  double now() override;
  // While held every wait sleeps, so the program does not run on; a step
  // lets the current wait end at its deadline and then holds again.
  WaitEnd wait(double until, bool keys_wanted) override;
  bool next_key(Key& key) override;
  // Holds the program here, at the call after the one a step a call let it
  // make: that call has done its work, and the picture stands as it left it.
  void before_call() override;

  // --- the user's side ---
  // The program's clock starts now, with the program.
  void start();
  // From now on `show` is called, on the program's thread, when one of its
  // waits finds it held, before the wait sleeps: the back-end hands the
  // picture over there, so that what is shown while held is where the
  // program stands, and after a step, where the step ended.
  void show_when_held(std::function<void()> show);
  // A key typed for the program.
  void give(Key key);
  // Holds the program where it is, or lets it go on; either way a step
  // under way is forgotten.
  void pause(bool on);
  // Pause: holds the program, or lets it go on.
  void toggle_pause() { pause(!paused()); }
  // Runs the program to the end of its current wait, then holds it.
  void step();
  // Runs the program to its next traced service call, lets the call do its
  // work, then holds it, before the call after it.
  void step_call();
  // Later program time passes `speed` times as fast as real time, within --speed's range.
  void set_speed(double speed);
  double speed() const;
  bool paused() const;
  // Running to the end of a wait, or to a call, to be held there.
  bool stepping() const;
  // Ends the program at its next wait, held or not (exit code 130).
  void close();

 protected:
  // How the program's thread sleeps, with `lock` held, until the real time
  // `until` (for ever when none) or until the controls change.
  virtual void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) = 0;
  // A wait whose deadline has passed is about to end, with `lock` held.
  virtual void deadline_passed(std::unique_lock<std::mutex>&) {}
  // The program has just been held at the end of a step, with `lock` held.
  virtual void held() {}
  // The real time the program's clock runs against.
  virtual RealClock::time_point real_now() const { return RealClock::now(); }

  // Wakes the program's thread to look at the controls again.
  void changed() { changed_.notify_all(); }

  mutable std::mutex mutex_;
  std::condition_variable changed_;

 private:
  // The program's clock: real time times the speed, stopped while held.
  double program_time() const;
  RealClock::time_point real_time_of(double program_ms) const;
  void hold_at(double program_ms);
  void release();
  // Sleeps while held, having shown the held picture once; ends the run
  // when the controls close it. With `lock` held.
  void hold(std::unique_lock<std::mutex>& lock);

  std::function<void()> show_held_;
  std::deque<Key> inbox_;
  double speed_;
  bool paused_ = false;
  bool stepping_ = false;
  // During a step a call (the device's steps_calls_, set and cleared with
  // the lock held): its call has been kept, and the next call holds.
  bool step_call_made_ = false;
  bool closing_ = false;
  double clock_base_ = 0;  // the program time at real_base_
  RealClock::time_point real_base_ = RealClock::now();
};

}  // namespace rc
