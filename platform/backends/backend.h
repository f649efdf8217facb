// What a back-end gives a run, in two faces. The device is what the
// session talks to while the program runs: a clock, real keys, and whether
// a screen can be shown. The host is what the process entry talks to: it
// decides where the program runs (on a thread of its own while this one
// serves a window, or on the page's one thread) and gives its exit code.
// Drawing, text and pages live in the core; a back-end only keeps time,
// delivers keys and (in a window or on a page) presents what the core drew.
//
// Every wait of the program goes through Device::wait, so a back-end whose
// program runs on its own thread blocks there, and a single-threaded
// back-end can yield to its host's event loop there instead.
#pragma once
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keys.h"

namespace rc {

struct Options;
class Session;

constexpr double kForever = std::numeric_limits<double>::infinity();
// A screen shows at most this many pictures a second; the picture is handed
// over, and a single-threaded host gets its thread back, at most once a frame.
constexpr double kFrameMs = 1000.0 / 60;

enum class WaitEnd { Key, Deadline };

// The program's entry: program_main for a real run.
using ProgramEntry = void (*)();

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
  // program's thread; every call before it has done its work. A device that
  // steps the program a call at a time holds it here.
  virtual void before_call() {}
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Device& device() = 0;
  // Runs the program to its end and gives its exit code: on the program's
  // thread while this one serves a window, or however the host needs.
  virtual int run(Session& session, ProgramEntry entry) = 0;
};

// A back-end with no host of its own: the program runs on its thread, and
// the calling thread waits for it to end.
std::unique_ptr<Backend> plain_host(std::unique_ptr<Device> device);

// The back-ends by name, in order of preference for a plain run.
std::vector<std::string_view> backend_names();
// Makes the back-end of that name; null with a reason when it cannot start.
std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error);
// The back-end of a run that names none: the window when a display can be
// opened, else the terminal; in the browser build, the page. Headless is
// never chosen on its own.
std::unique_ptr<Backend> make_default_backend(Options& options);

}  // namespace rc
