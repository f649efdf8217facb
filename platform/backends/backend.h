// What a back-end provides: a clock, real keys, and whether a screen can be
// shown. Drawing, text and pages live in the core; a back-end only keeps
// time, delivers keys and (in a window) presents what the core drew.
//
// Every wait of the program goes through wait(), so a back-end whose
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

constexpr double kForever = std::numeric_limits<double>::infinity();

enum class WaitEnd { Key, Deadline };

class Backend {
 public:
  virtual ~Backend() = default;
  // Whether graphics can be shown; initgraph fails without a screen.
  virtual bool has_display() const = 0;
  // Whether console text also goes to standard output.
  virtual bool echoes_console() const = 0;
  // Whether real keys can still arrive; false once none ever will.
  virtual bool has_keyboard() const = 0;
  // The back-end's clock: milliseconds since the run began.
  virtual double now() = 0;
  // Waits until the clock reads `until` or a real key arrives, whichever is
  // first; with kForever it waits for a key alone. A wait whose deadline has
  // passed only collects a key that is already there.
  virtual WaitEnd wait(double until, Key& key) = 0;
};

// The back-ends by name, in order of preference for a plain run.
std::vector<std::string_view> backend_names();
// Makes the back-end of that name; null with a reason when it cannot start.
std::unique_ptr<Backend> make_backend(std::string_view name, const Options& options, std::string* error);
// The back-end of a run that names none: the first that can start.
std::string_view default_backend_name();

}  // namespace rc
