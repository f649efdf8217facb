// The program's clock as the session keeps it: the device's time, the
// deadlines that delays end at, and the run's time limit.
#pragma once
#include <optional>

#include "backends/device.h"

namespace rc {

class Clock {
 public:
  // The device's clock, limited to `time_limit_ms` of program time when
  // given, else to kDefaultHeadlessLimitMs in a headless run, else not at all.
  Clock(Device& device, std::optional<long> time_limit_ms, bool headless);

  // Milliseconds of program time since the start.
  double now() const { return device_.now(); }
  // The same, whole, as the trace writes it.
  long ms() const { return static_cast<long>(now()); }

  // Where a delay of `ms` that starts now ends: at a deadline counted from
  // the previous one, so short delays add up exactly.
  double delay_end(unsigned ms);
  // A key wait is a pause of the program, not lateness of its delays: the
  // deadlines count afresh from now.
  void restart_deadlines() { deadline_ = now(); }

  double time_limit() const { return time_limit_; }

 private:
  Device& device_;
  double deadline_ = 0;  // where the delays' clock has got to
  double time_limit_ = kForever;
};

}  // namespace rc
