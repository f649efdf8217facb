#include "session/call_log.h"

namespace rc {

// The listener runs before the lock is taken, so that it may hold the
// program there while another thread reads the log.
void CallLog::add(const TraceLine& line, const SourceLocation& site) {
  if (before_call_) before_call_();
  std::lock_guard lock(mutex_);
  Kept& call = ring_[count_ % kKept];
  call.line = line;
  call.site = site;
  ++count_;
}

LoggedCall CallLog::written(const Kept& call) {
  return LoggedCall{call.line.ms(), call.line.call(), call_site(call.site)};
}

LoggedCall CallLog::newest() const {
  return count_ == 0 ? LoggedCall{} : written(ring_[(count_ - 1) % kKept]);
}

bool CallLog::latest(uint64_t& version, std::vector<LoggedCall>& calls) const {
  std::lock_guard lock(mutex_);
  if (count_ == version) return false;
  version = count_;
  const uint64_t first = count_ > kKept ? count_ - kKept : 0;
  calls.clear();
  for (uint64_t n = first; n < count_; ++n) calls.push_back(written(ring_[n % kKept]));
  return true;
}

}  // namespace rc
