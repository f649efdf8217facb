// The latest service calls of a run, for a view that shows the program's
// source beside its picture: the line of the latest call highlighted, that
// call with its arguments under it and the calls before it. The log keeps
// the calls as the trace writes them, without their times, each with its
// site and its number in the run. It keeps them as the
// services made them and writes them out only when they are read: a fill
// makes calls by the hundred thousand, of which a view reads a few a frame.
//
// It is off until a back-end (or a test) turns it on through
// Session::log_calls; while it is on every traced service keeps its call
// here, and putpixel takes its checked path, as when traced.
//
// The program's thread keeps the calls in a ring of its own, without a
// lock, and hands a copy over to the readers (publish()) when one has
// asked since the last copy, at its next call, and whenever it begins or
// ends a wait that a view shows as waiting, or is held: so a call that no
// view reads costs a few stores and two flags read, and a view that reads
// once a frame sees the calls of its last frame while the program runs,
// and exactly where it stands while it waits or is held. Readers on any
// thread read the copy under a mutex.
#pragma once
#include <array>
#include <atomic>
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
  std::string text;  // its trace line without the time: "putpixel 401 150 4", "getch -> 13"
  CallSite site;
  uint64_t number = 0;   // its number among the run's logged calls, from 1; 0 for none
  bool waiting = false;  // the program waits at this call now ("getch", before its key)
};

class CallLog {
 public:
  // How many calls are kept: the latest and the seven before it.
  static constexpr size_t kKept = 8;

  bool on() const { return on_; }
  // Turning the log off forgets nothing; on again, it goes on from there.
  // Use Session::log_calls, which also tells the pixel views.
  void set_on(bool on) { on_ = on; }

  // Where the next call's trace line is built, so that keeping it copies
  // nothing: in the ring, beyond the calls kept. The program's thread only.
  TraceLine& next_line() { return ring_[count_ % kRing].line; }
  // Keeps the call whose line next_line() holds, made at `site`; gives the
  // line. The program's thread only.
  const TraceLine& keep(const SourceLocation& site) {
    if (armed_->load(std::memory_order_relaxed)) [[unlikely]] before_call_();
    Kept& call = ring_[count_ % kRing];
    call.site = site;
    ++count_;
    waits_in_ = nullptr;
    if (wanted_.load(std::memory_order_relaxed)) [[unlikely]] publish();
    return call.line;
  }

  // `before_call` runs on the program's thread at every call while `armed`
  // is set, just before the call is kept: every call kept so far has done
  // its work, and the picture stands as they left it. A control that steps
  // the program a call at a time holds the program here. A call is kept
  // when its trace line is written: most calls before their work, getch,
  // kbhit and the readers once they have waited or looked for keys.
  // `armed` outlives the log.
  void set_listener(std::function<void()> before_call, const std::atomic<bool>* armed) {
    before_call_ = std::move(before_call);
    armed_ = armed;
  }

  // --- the program's waits, on its thread ---
  // The call `name` made at `site` is about to wait for keys (getch, the
  // readers), and is kept once it has them: until then, while the program
  // waits, the readers see it as the latest call.
  void about_to_wait(const char* name, const SourceLocation& site) {
    waits_in_ = name;
    waits_site_ = site;
  }
  // The program waits at its latest call, or at the call about to wait,
  // from now on (on), or no longer; the readers are told at once.
  void set_waiting(bool on);
  // Whether the program waits now. The program's thread only.
  bool waiting() const { return waiting_; }
  // Hands the calls kept so far to the readers.
  void publish();

  // The latest call kept; an empty one before the first. The program's thread only.
  LoggedCall newest() const;

  // The calls handed over, oldest first (the one waiting last), when any
  // were handed over since `version` was read (which it updates; start
  // from 0); asks for the calls to be handed over at the next call. Safe
  // on any thread.
  bool latest(uint64_t& version, std::vector<LoggedCall>& calls) const;

 private:
  struct Kept {
    TraceLine line{0, {}};
    SourceLocation site = SourceLocation::current();
  };
  // A copy of the program's state for the readers.
  struct Handed {
    std::array<Kept, kKept> ring;
    uint64_t count = 0;
    const char* waits_in = nullptr;
    SourceLocation waits_site = SourceLocation::current();
    bool waiting = false;
  };
  static LoggedCall written(const Kept& call, uint64_t number);

  bool on_ = false;
  // a listener that is never armed, until set_listener
  static constexpr std::atomic<bool> kNeverArmed{false};

  // The ring holds the calls kept and the next one, built in place.
  static constexpr size_t kRing = kKept + 1;

  // the program's thread's own
  std::function<void()> before_call_;
  const std::atomic<bool>* armed_ = &kNeverArmed;
  std::array<Kept, kRing> ring_;  // call number n at ring_[(n - 1) % kRing]
  uint64_t count_ = 0;            // calls kept so far
  const char* waits_in_ = nullptr;  // the name of the call about to wait, if one is
  SourceLocation waits_site_ = SourceLocation::current();
  bool waiting_ = false;

  // set by a reader that wants the calls handed over
  mutable std::atomic<bool> wanted_ = false;
  mutable std::mutex mutex_;
  Handed handed_;
  uint64_t handed_version_ = 0;  // copies handed over so far
};

}  // namespace rc
