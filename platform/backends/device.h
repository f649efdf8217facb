// What the session talks to while the program runs, whichever back-end
// gives it: a clock, real keys, and whether a screen can be shown.
// Drawing, text and pages live in the core; a device only keeps time and
// delivers keys.
//
// Every wait of the program goes through Device::wait, so a back-end whose
// program runs on its own thread blocks there, and a single-threaded
// back-end can yield to its host's event loop there instead.
#pragma once
#include <atomic>
#include <limits>

#include "keys.h"

namespace rc {

constexpr double kForever = std::numeric_limits<double>::infinity();
// A screen shows at most this many pictures a second; the picture is handed
// over, and a single-threaded host gets its thread back, at most once a frame.
constexpr double kFrameMs = 1000.0 / 60;

enum class WaitEnd { Key, Deadline };

class Device {
 public:
  virtual ~Device() = default;
  // Whether graphics can be shown; initgraph fails without a screen.
  virtual bool has_display() const = 0;
  // Whether console text also goes to standard output.
  virtual bool echoes_console() const = 0;
  // Whether real keys can still arrive; false once none ever will.
  virtual bool has_keyboard() const = 0;
  // Whether the back-end records --record itself, in its own time; the
  // others leave it to the session, in program time.
  virtual bool records_itself() const { return false; }
  // Whether the back-end lets the user step back through the pictures
  // shown, so the session keeps their history even without --history.
  virtual bool wants_history() const { return false; }
  // The program's clock: milliseconds since the run began.
  virtual double now() = 0;
  // Waits until the clock reads `until` or real keys arrive, whichever is
  // first; with kForever it waits for keys alone. A wait whose deadline has
  // passed only looks whether keys are already there. On WaitEnd::Key the
  // keys are collected with next_key. With `keys_wanted` false (the
  // program's buffer is full) a device that holds its unread keys waits
  // for the deadline alone.
  virtual WaitEnd wait(double until, bool keys_wanted) = 0;
  // The next real key that has arrived, oldest first; false when none is left.
  virtual bool next_key(Key& key) = 0;
  // Whether keys that the program's buffer has no room for stay here until
  // it has, as typed-ahead input stays in a terminal or a pipe; otherwise
  // they are dropped when they arrive, as a keyboard's were.
  virtual bool holds_unread_keys() const { return false; }
  // Tells the user that a key was dropped because the keyboard buffer was full.
  virtual void key_dropped() = 0;
  // A traced service call is about to be kept in the call log, on the
  // program's thread, while steps_calls() is set; every call before it has
  // done its work. A device that steps the program a call at a time holds
  // it here.
  virtual void before_call() {}
  // Set while the device steps the program a call at a time. Read at every
  // call, so that a program calling on while nothing steps it pays one
  // load for before_call, not a call.
  const std::atomic<bool>& steps_calls() const { return steps_calls_; }

 protected:
  std::atomic<bool> steps_calls_ = false;
};

}  // namespace rc
