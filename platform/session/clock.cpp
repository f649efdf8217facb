#include "session/clock.h"

#include "options.h"

namespace rc {

Clock::Clock(Device& device, std::optional<long> time_limit_ms, bool headless) : device_(device) {
  if (time_limit_ms) time_limit_ = static_cast<double>(*time_limit_ms);
  else if (headless) time_limit_ = kDefaultHeadlessLimitMs;
}

// A delay ends at a deadline counted from the previous one, not from the
// moment it is called, so the time spent drawing between delays and the
// lateness of every wake-up do not add up: a thousand delay(1) take one
// second. After a longer pause (a key wait, a stall) the count starts afresh.
double Clock::delay_end(unsigned ms) {
  const double kCatchUpMs = 50;
  const double start = now();
  deadline_ = deadline_ >= start - kCatchUpMs ? deadline_ + ms : start + ms;
  return deadline_;
}

}  // namespace rc
