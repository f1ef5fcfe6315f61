// The one-second clock event's schedule.
#include "pc/clock_schedule.h"

#include <algorithm>

namespace qv::pc {

int ClockSchedule::take(Time now) {
  if (!armed_ || now < armedAt_) return 0;
  // Counting whole periods from armedAt_ carries fractions over: 3.5 periods in with 1 taken, this
  // call returns 2.
  const std::int64_t due = (now - armedAt_) / kClockEventTime;
  const std::int64_t n = due - taken_;
  taken_ = due;
  return static_cast<int>(std::clamp<std::int64_t>(n, 0, 1 << 30));
}

}  // namespace qv::pc
