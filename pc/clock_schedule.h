// The periodic one-second clock event's schedule, on host time.
#pragma once

#include "pc/host_time.h"

namespace qv::pc {

// The one-second clock event's schedule: armed at time a, events fall due at
// a + k * kClockEventTime, k = 1, 2, ...
class ClockSchedule {
 public:
  void arm(Time now) {
    armed_ = true;
    armedAt_ = now;
    taken_ = 0;
  }
  void disarm() { armed_ = false; }
  bool armed() const { return armed_; }
  // The events due by `now` and not yet taken.
  int take(Time now);
  // The time the next event falls due (only meaningful while armed).
  Time nextDue() const { return armedAt_ + (taken_ + 1) * kClockEventTime; }

 private:
  bool armed_ = false;
  Time armedAt_ = 0;
  std::int64_t taken_ = 0;
};

}  // namespace qv::pc
