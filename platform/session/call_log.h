// The latest service calls of a run, for a view that shows the program's
// source beside its picture: the line of the latest call highlighted, that
// call with its arguments under it and the calls before it. The log keeps
// the calls as the trace writes them, without their times, each with its
// program time and its site. It keeps them as the services made them and
// writes them out only when they are read: a fill makes calls by the
// hundred thousand, of which a view reads a few a frame.
//
// It is off until a back-end (or a test) turns it on through
// Session::log_calls; while it is on every traced service keeps its call
// here, and putpixel takes its checked path, as when traced. The program's
// thread adds the calls; any thread reads them, through a snapshot under a
// mutex, as Watchers::latest_frame hands over the picture.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "call_site.h"
#include "trace.h"

namespace rc {

// One call the log keeps.
struct LoggedCall {
  long ms = 0;       // the program time its trace line is stamped with
  std::string text;  // its trace line without the time: "putpixel 401 150 4", "getch -> 13"
  CallSite site;
};

class CallLog {
 public:
  // How many calls are kept: the latest and the seven before it.
  static constexpr size_t kKept = 8;

  bool on() const { return on_; }
  // Turning the log off forgets nothing; on again, it goes on from there.
  // Use Session::log_calls, which also tells the pixel views.
  void set_on(bool on) { on_ = on; }

  // Keeps a call, dropping the oldest beyond kKept. The program's thread only.
  void add(const TraceLine& line, const SourceLocation& site);

  // `before_call` runs on the program's thread at every call, just before
  // the call is kept: every call kept so far has done its work, and the
  // picture stands as they left it. A control that steps the program a
  // call at a time holds the program here. A call is kept when its trace
  // line is written: most calls before their work, getch, kbhit and the
  // readers once they have waited or looked for keys. Empty: nothing runs.
  void set_listener(std::function<void()> before_call) { before_call_ = std::move(before_call); }

  // The latest call kept; an empty one before the first. The program's thread only.
  LoggedCall newest() const;

  // The kept calls, oldest first, when calls were kept since `version` was
  // read (which it updates; start from 0). The version counts the calls
  // kept since the run began. Safe on any thread.
  bool latest(uint64_t& version, std::vector<LoggedCall>& calls) const;

 private:
  bool on_ = false;
  struct Kept {
    TraceLine line{0, {}};
    SourceLocation site = SourceLocation::current();
  };
  static LoggedCall written(const Kept& call);

  std::function<void()> before_call_;
  mutable std::mutex mutex_;
  std::array<Kept, kKept> ring_;  // call number n at ring_[n % kKept]
  uint64_t count_ = 0;                  // calls kept so far
};

}  // namespace rc
