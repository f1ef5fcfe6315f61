// Host time from and to seconds and counts of other clocks.
#include "pc/host_time.h"

#include <cmath>

#include "picture/wide.h"

namespace qv::pc {

Time secondsToTime(double seconds) {
  return static_cast<Time>(std::llround(seconds * static_cast<double>(kTimeUnitsPerSecond)));
}

double timeToSeconds(Time t) {
  return static_cast<double>(t) / static_cast<double>(kTimeUnitsPerSecond);
}

Time countToTime(std::int64_t count, std::int64_t perSecond) {
  return static_cast<Time>(static_cast<Wide>(count) * kTimeUnitsPerSecond / perSecond);
}

}  // namespace qv::pc
