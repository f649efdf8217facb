#include "session/call_log.h"

namespace rc {

// The listener runs before the lock is taken, so that it may hold the
// program there while another thread reads the log.
void CallLog::add(long ms, std::string_view text, CallSite site) {
  if (before_call_) before_call_();
  std::lock_guard lock(mutex_);
  LoggedCall& call = ring_[count_ % kKept];
  call.ms = ms;
  call.text.assign(text);  // reuses the string's room, so a full ring allocates no more
  call.site = site;
  ++count_;
}

const LoggedCall& CallLog::newest() const {
  static const LoggedCall kNone;
  return count_ == 0 ? kNone : ring_[(count_ - 1) % kKept];
}

bool CallLog::latest(uint64_t& version, std::vector<LoggedCall>& calls) const {
  std::lock_guard lock(mutex_);
  if (count_ == version) return false;
  version = count_;
  const uint64_t first = count_ > kKept ? count_ - kKept : 0;
  calls.clear();
  for (uint64_t n = first; n < count_; ++n) calls.push_back(ring_[n % kKept]);
  return true;
}

}  // namespace rc
