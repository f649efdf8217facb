/*
 * Copies the newest calls from the program thread's ring into a second ring under the mutex, and
 * turns that copy into text when a reader asks. A reader raises wanted_ in latest(); keep() sees
 * it at the next call and runs publish(), which lowers it and raises the version. A change of
 * waiting publishes unasked while the log is on.
 */
#include "session/call_log.h"

#include <algorithm>

namespace rc {

void CallLog::set_waiting(bool on) {
  waiting_ = on;
  if (on_) publish();
}

void CallLog::publish() {
  std::lock_guard lock(mutex_);
  wanted_.store(false, std::memory_order_relaxed);
  const uint64_t kept = std::min<uint64_t>(count_, kKept);
  // The rings differ in size, so call 10 goes from slot 0 of nine to slot 1 of eight.
  for (uint64_t n = count_ - kept + 1; n <= count_; ++n) handed_.ring[(n - 1) % kKept] = ring_[(n - 1) % kRing];
  handed_.count = count_;
  handed_.waits_in = waiting_ ? waits_in_ : nullptr;
  handed_.waits_site = waits_site_;
  handed_.waiting = waiting_;
  ++handed_version_;
}

LoggedCall CallLog::written(const Kept& call, uint64_t number) {
  return LoggedCall{call.line.call(), call_site(call.site), number, false};
}

LoggedCall CallLog::newest() const { return count_ == 0 ? LoggedCall{} : written(ring_[(count_ - 1) % kRing], count_); }

bool CallLog::latest(uint64_t& version, std::vector<LoggedCall>& calls) const {
  wanted_.store(true, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  if (handed_version_ == version) return false;
  version = handed_version_;
  const Handed& h = handed_;
  // a call that waits before it is kept stands last, and the oldest kept makes room for it
  const uint64_t room = h.waits_in ? kKept - 1 : kKept;
  // With 20 calls kept and a 21st about to wait, room is 7 and first is 14.
  const uint64_t first = h.count > room ? h.count - room + 1 : 1;
  calls.clear();
  for (uint64_t n = first; n <= h.count; ++n) calls.push_back(written(h.ring[(n - 1) % kKept], n));
  if (h.waits_in) {
    calls.push_back(LoggedCall{h.waits_in, call_site(h.waits_site), h.count + 1, true});
  } else if (h.waiting && !calls.empty()) {
    calls.back().waiting = true;
  }
  return true;
}

}  // namespace rc
